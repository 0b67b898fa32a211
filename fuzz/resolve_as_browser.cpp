// The address a browser resolves, as the navigator builds it from a link
// and its page's address (MakeAbsoluteUrl, then ResolveAsBrowser), for any
// link and base, read in any charset of the page: it is written in ASCII
// with no control byte (the tabs and line breaks stay for the reader that
// drops them); an address that holds nothing a browser encodes, and whose
// scheme, host and port are written as a browser writes them, keeps its
// bytes; writing it again, or resolving it again from the same link,
// changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz_check.h"
#include "ie/host_name.h"
#include "url_functions.h"

namespace {

// What a browser's address may hold.
bool Written(const CString& address) {
    for (const char ch : address.view()) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t' || c == '\r' || c == '\n') continue;
        if (c < 0x20 || c >= 0x7F) return false;
    }
    return true;
}

// Nothing a browser encodes in any part of an address: printable ASCII
// without the blank and '"', "<", ">", "`", "{", "}", "'".
bool Plain(const CString& address) {
    if (!Written(address)) return false;
    for (const char c : address.view()) {
        if (c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
            c == '\'')
            return false;
    }
    return true;
}

// Whether the scheme, slashes, user, host and port of an address of a
// special scheme are as a browser writes them, with a path after them;
// any other address has none to write.
bool AuthorityWritten(const CString& address) {
    const pagelark::ie::WrittenAuthority a = pagelark::ie::WriteAuthority(address.view(), true);
    if (!a.ok) return true;
    const std::string_view text = address.view();
    const bool path = !a.rest.empty() && a.rest[0] != '?' && a.rest[0] != '#';
    return path && text.substr(0, text.size() - a.rest.size()) == a.head;
}

// Charsets of the page the link is read on: the system's text, UTF-8, and
// some of their own, one stateful.
constexpr const char* kCharsets[] = {"",    "utf-8", "windows-1251", "shift_jis",
                                     "gbk", "big5",  "euc-kr",       "iso-2022-jp"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const CString charset(
        kCharsets[in.ConsumeIntegralInRange<size_t>(0, std::size(kCharsets) - 1)]);
    const CString base(in.ConsumeRandomLengthString(300).c_str());
    const CString link(in.ConsumeRemainingBytesAsString().c_str());

    CString address = link;
    (void)MakeAbsoluteUrl(address, base);
    const CString built = address;
    ResolveAsBrowser(address, link, base, charset);
    FUZZ_REQUIRE(Written(address));

    // Written again, and resolved again from the same link, it stays.
    CString again = address;
    WriteAsBrowser(again);
    FUZZ_REQUIRE(again == address);
    // (A "./name" link is kept as the link was written, for the browser's
    // own anchor; written, it is no longer that link.)
    if (!address.view().starts_with("./")) {
        again = address;
        ResolveAsBrowser(again, link, base, charset);
        FUZZ_REQUIRE(again == address);
    }

    // An address written already keeps its bytes.
    CString plain = built;
    WriteAsBrowser(plain);
    FUZZ_REQUIRE(Written(plain));
    if (Plain(built) && AuthorityWritten(built)) FUZZ_REQUIRE(plain == built);
    CString raw = link;
    WriteAsBrowser(raw);
    FUZZ_REQUIRE(Written(raw));
    if (Plain(link) && AuthorityWritten(link)) FUZZ_REQUIRE(raw == link);
    return 0;
}
