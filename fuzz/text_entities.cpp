// Entity decoding and UTF-8 character references over arbitrary bytes: no
// fault, the decoded text never grows, the worker never writes past the
// 4 * n + 11 bytes it is promised, and the in-place form agrees with it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "html_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const int n = static_cast<int>(size);

    CString decoded(bytes, n);
    FUZZ_REQUIRE(DecodeHtmlEntities(decoded) == 1);
    FUZZ_REQUIRE(decoded.GetLength() <= n);  // every replacement is one byte

    CString xml(bytes, n);
    FUZZ_REQUIRE(ReplaceXmlEntities(xml) == 1);

    // The worker gets a heap buffer of exactly the promised size, so a
    // write past it is caught by the address checker.
    const size_t capacity = 4 * size + 11;
    std::unique_ptr<char[]> out(new char[capacity]);
    FUZZ_REQUIRE(Utf8ToCharRefsBuffer(bytes, n, out.get()) == 1);
    const size_t written = strnlen(out.get(), capacity);
    FUZZ_REQUIRE(written < capacity);

    CString refs(bytes, n);
    const int result = Utf8ToCharRefs(refs);
    FUZZ_REQUIRE(result == (size == 0 ? 0 : 1));
    FUZZ_REQUIRE(size == 0 || refs.str() == std::string(out.get(), written));

    CString folded(bytes, n);
    FoldToAscii(folded);
    FUZZ_REQUIRE(folded.GetLength() == n);
    CString plain = ReplaceNonAscii(decoded);
    for (unsigned char c : plain.str()) {
        FUZZ_REQUIRE(c < 0x80);
    }
    return 0;
}
