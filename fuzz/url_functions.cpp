// The URL functions over arbitrary addresses, links and tags: the source URL
// reader, host, absolute links, href and attribute values, the tests, the
// link-text comparison, the percent decoder and the address difference
// learner. The first bytes split the input into several texts. Results keep
// their promised ranges; nothing faults or loops.
#include "url_functions.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "url_decoder.h"
#include "url_diff.h"

namespace {
CString Text(FuzzedDataProvider& in, size_t max) {
    return CString(in.ConsumeRandomLengthString(max).c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const CString base = Text(in, 200);
    const CString link = Text(in, 200);
    const CString name = Text(in, 16);
    const CString textA = Text(in, 16);
    const CString textB = Text(in, 16);
    const CString markupB = Text(in, 200);
    const CString page(in.ConsumeRemainingBytesAsString().c_str());

    // Source URL of clipboard-format page text.
    const CString source = GetSourceUrlFromClip(page);
    FUZZ_REQUIRE(source.GetLength() <= page.GetLength());
    SetSourceUrl(page);
    FUZZ_REQUIRE(GetSourceUrl() == source);
    SetSourceUrl(nullptr);
    FUZZ_REQUIRE(GetSourceUrl() == source);
    ResetSourceUrl();

    FUZZ_REQUIRE(GetUrlHost(base).GetLength() <= base.GetLength());
    FUZZ_REQUIRE(GetUrlHost(link).GetLength() <= link.GetLength());
    CString absolute = link;
    const int built = MakeAbsoluteUrl(absolute, base);
    FUZZ_REQUIRE(built >= -1);
    CString trimmed = link;  // the link is trimmed first, whatever follows
    trimmed.Trim();
    if (built <= 0) FUZZ_REQUIRE(absolute == trimmed);
    if (built > 0) FUZZ_REQUIRE(built == absolute.GetLength());
    FUZZ_REQUIRE(ExtractHref(link).GetLength() <= link.GetLength());
    FUZZ_REQUIRE(ExtractHref(page).GetLength() <= page.GetLength());
    const int js = ContainsJavascript(link);
    FUZZ_REQUIRE(js == 0 || js == 1);
    const int urlish = LooksLikeUrl(link);
    FUZZ_REQUIRE(urlish == 0 || urlish == 1);
    const int error = IsErrorPageText(page);
    FUZZ_REQUIRE(error == 0 || error == 1);
    if (page.GetLength() > 2000) FUZZ_REQUIRE(error == 0);
    // The test of a stretch of a text agrees with the test of the text.
    FUZZ_REQUIRE(IsErrorPageText(page.GetString(), page.GetLength()) == error);
    (void)CompareLinkText(link, name);
    (void)IsHttpOrRelativeUrl(base);
    CString tag = link;
    CString value = "untouched";
    if (CUrlParams::GetUrlParameter(tag, name, value) == 1) {
        FUZZ_REQUIRE(!value.IsEmpty() && value.GetLength() <= link.GetLength());
    }

    CUrlDecoder& decoder = GetUrlDecoder();
    CString decoded = base;
    const int decodedLength = decoder.Decode(decoded);
    FUZZ_REQUIRE(decodedLength == 0 || decodedLength == decoded.GetLength());
    FUZZ_REQUIRE(decoded.GetLength() <= base.GetLength());
    (void)decoder.SameUrl(base, link);
    const int at = decoder.FindUrl(base, link);
    FUZZ_REQUIRE(at >= -1 && at <= base.GetLength());
    CString encoded = link;
    (void)decoder.EncodeReserved(encoded);
    FUZZ_REQUIRE(encoded.GetLength() <= 3 * link.GetLength());
    encoded = link;
    (void)decoder.Encode(encoded, name);

    CUrlDiff diff;
    diff.CompareSequenceUrls(textA, link, textB, markupB);
    const CString element = diff.DeriveUrl(base);
    FUZZ_REQUIRE(element.GetLength() <= base.GetLength());
    CUrlDiff again;
    again.SetPrefixAndSuffix(base, textA);
    (void)again.DeriveUrl(link);
    return 0;
}
