/*
 * Tests BSTR allocation and the pagelark::com text conversions between Windows-1252, UTF-16 and
 * UTF-8, then the Win32 converters and the owning wrappers _bstr_t and CComBSTR. Most tests walk a
 * table of cases and, where the conversion loses nothing, check both directions. Characters with
 * no Windows-1252 byte come out as "?", and malformed UTF-8 comes out as U+FFFD. The tests share
 * no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/com.h"

namespace {

using pagelark::com::AnsiFromUtf16;
using pagelark::com::Utf16FromAnsi;

TEST(Bstr, AllocLengthAndFree) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    // SysStringByteLen counts bytes, so three UTF-16 units give 6; the terminator at s[3] is not
    // counted in either length.
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[3], u'\0');
    SysFreeString(s);
    // A null BSTR reads as an empty string of length 0, and freeing null is expected to simply
    // return.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // The length is passed in, so the embedded null is kept and the length is 3 rather than
    // stopping at 1.
    BSTR embedded = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    SysFreeString(embedded);
    // A byte-length allocation keeps an odd count: 3 bytes, not rounded to whole UTF-16 units.
    BSTR bytes = SysAllocStringByteLen("xyz", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    SysFreeString(bytes);
}

TEST(Bstr, Windows1252RoundTrip) {
    struct Case {
        const char* ansi;
        std::u16string wide;
    };
    // Bytes 0x80 to 0x9F map to Windows-1252 punctuation such as U+20AC and U+201C, while the five
    // undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 code points of the same value,
    // so they round-trip too.
    const Case cases[] = {
        {"plain", u"plain"},
        {"caf\xe9", u"caf\u00e9"},
        {"\x80 euro", u"\u20ac euro"},
        {"\x93quoted\x94", u"\u201cquoted\u201d"},
        {"\x9b\xbb\xa0", u"\u203a\u00bb\u00a0"},
        {"\x81\x8d\x8f\x90\x9d", u"\u0081\u008d\u008f\u0090\u009d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(Utf16FromAnsi(c.ansi), c.wide);
        EXPECT_EQ(AnsiFromUtf16(c.wide), c.ansi);
    }
    std::string all;
    // All 255 nonzero bytes must come back unchanged through UTF-16, which holds only if each byte
    // has a UTF-16 unit of its own.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(AnsiFromUtf16(Utf16FromAnsi(all)), all);
}

TEST(Bstr, UnmappableBecomesQuestionMark) {
    // Omega and the CJK character have no Windows-1252 byte, so each becomes one "?" and the space
    // between them is kept.
    EXPECT_EQ(AnsiFromUtf16(u"\u03a9 \u4e2d"), "? ?");
    EXPECT_EQ(AnsiFromUtf16(u"a\U0001F600b"), "a?b");  // one pair, one "?"
    // A lone high surrogate gives one "?" and does not swallow the "x" after it.
    EXPECT_EQ(AnsiFromUtf16(std::u16string(1, char16_t(0xD800)) + u"x"), "?x");
    // Omega has no Windows-1252 byte and 0xFF starts no UTF-8 sequence, so each gives one "?".
    EXPECT_EQ(pagelark::com::AnsiFromUtf8("\xce\xa9\xff"), "??");
    EXPECT_EQ(pagelark::com::Utf8FromAnsi("\xe9"), "\xc3\xa9");
}

TEST(Bstr, Utf8ConversionsOfEveryKindOfSequence) {
    using pagelark::com::AnsiFromUtf8;
    using pagelark::com::Utf16FromUtf8;
    using pagelark::com::Utf8FromAnsi;
    using pagelark::com::Utf8FromUtf16;
    struct Case {
        const char* utf8;
        std::u16string wide;
    };
    // A sequence cut short gives one U+FFFD per byte read, as the three-byte and four-byte cuts
    // show. An overlong form, a surrogate or a value past U+10FFFF gives a single U+FFFD for the
    // whole sequence.
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xe2\x82\xac"
         "1",
         u"\u20ac1"},
        {"a\xf0\x9f\x98\x80"
         "b",
         u"a\U0001F600b"},                        // four bytes, two units
        {"\xff\xfe", u"\ufffd\ufffd"},            // no lead byte
        {"\xc3", u"\ufffd"},                      // cut short at the end
        {"\xe2\x82x", u"\ufffd\ufffdx"},          // cut short inside
        {"\xc0\xaf", u"\ufffd"},                  // overlong
        {"\xed\xa0\x80", u"\ufffd"},              // a surrogate
        {"\xf4\x90\x80\x80", u"\ufffd"},          // past U+10FFFF
        {"\xf0\x9f\x98", u"\ufffd\ufffd\ufffd"},  // four bytes cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.wide);
    }
    EXPECT_EQ(Utf8FromUtf16(u"a\u00e9\u20ac\U0001F600"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    // A lone low surrogate is written as U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xDC00))), "\xef\xbf\xbd");
    // Every byte survives Windows-1252 to UTF-8 and back, and through UTF-16.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Utf8FromAnsi(all);
    EXPECT_EQ(AnsiFromUtf8(utf8), all);
    EXPECT_EQ(AnsiFromUtf16(Utf16FromUtf8(utf8)), all);
    EXPECT_EQ(Utf8FromUtf16(Utf16FromAnsi(all)), utf8);
    // 0x80 is the euro sign U+20AC (E2 82 AC), and 0x9F is U+0178 (C5 B8).
    EXPECT_EQ(Utf8FromAnsi("\x80\x9f"), "\xe2\x82\xac\xc5\xb8");
}

// Bytes that may be UTF-8 or Windows-1252: a well-formed UTF-8 sequence is
// the character it spells, any other byte its Windows-1252 character.
TEST(Bstr, TextThatMayBeUtf8OrWindows1252) {
    struct Case {
        const char* bytes;
        const char* utf8;
        const char* ansi;
    };
    // In the mixed case, 0xFC followed by "-" is not UTF-8, so it is read as the Windows-1252
    // u-umlaut, while C3 BC is UTF-8 for the same letter; both sides come out alike.
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xe9"},       // UTF-8
        {"caf\xe9", "caf\xc3\xa9", "caf\xe9"},           // Windows-1252
        {"\xe4\xb8\x89", "\xe4\xb8\x89", "?"},           // CJK: no Windows-1252 byte
        {"\xd0\x94\xd0\xbe", "\xd0\x94\xd0\xbe", "??"},  // Cyrillic
        {"\x80", "\xe2\x82\xac", "\x80"},                // the euro sign of Windows-1252
        {"\xe2\x82\xac", "\xe2\x82\xac", "\x80"},        // and of UTF-8
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "?"},   // beyond UTF-16's first plane
        {"\xef\xbf\xbd", "\xef\xbf\xbd", "?"},           // U+FFFD written out
        // Not UTF-8: a cut sequence, an over-long one, a surrogate, a stray
        // continuation byte; each byte is a Windows-1252 character.
        {"\xe4\xb8", "\xc3\xa4\xc2\xb8", "\xe4\xb8"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf", "\xc0\xaf"},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac", "\xed\xa0\x80"},
        {"a\xa9"
         "b",
         "a\xc2\xa9"
         "b",
         "a\xa9"
         "b"},
        // Both in one text.
        {"\xfc-\xc3\xbc", "\xc3\xbc-\xc3\xbc", "\xfc-\xfc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagelark::com::Utf8FromAnsiOrUtf8(c.bytes), c.utf8) << c.bytes;
        EXPECT_EQ(pagelark::com::AnsiFromAnsiOrUtf8(c.bytes), c.ansi) << c.bytes;
    }
}

TEST(Bstr, FromUtf8HasTheLengthOfTheUnitsWritten) {
    const struct {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"caf\xc3\xa9 \xe2\x82\xac", u"caf\u00e9 \u20ac"},
        {"\xf0\x9f\x98\x80\xff", u"\U0001F600\ufffd"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        BSTR s = pagelark::com::AllocBstrFromUtf8(c.utf8);
        ASSERT_NE(s, nullptr);
        // The length is the number of UTF-16 units, not the input bytes: the five bytes F0 9F 98
        // 80 FF give 3 units, a surrogate pair plus U+FFFD.
        EXPECT_EQ(SysStringLen(s), c.wide.size());
        EXPECT_EQ(std::u16string(s, SysStringLen(s)), c.wide);
        // The allocation also ends with a null past its length, even when the text holds an
        // embedded null.
        EXPECT_EQ(s[SysStringLen(s)], u'\0');
        SysFreeString(s);
    }
}

// Pages are converted several characters at a time while they are ASCII: a
// character of any other kind at any place of a run reads as it does alone.
TEST(Bstr, ConversionsAtEveryPlaceOfAnAsciiRun) {
    using pagelark::com::Utf16FromUtf8;
    const struct {
        std::string utf8;
        std::u16string wide;
        std::string ansi;  // the wide text back in Windows-1252
    } specials[] = {
        {"\xc3\xa9", u"\u00e9", "\xe9"},
        {"\xe2\x82\xac", u"\u20ac", "\x80"},
        {"\xf0\x9f\x98\x80", u"\U0001F600", "?"},
        {"\xff", u"\ufffd", "?"},
        {"\xe2\x82", u"\ufffd\ufffd", "??"},  // cut short before the next character
        {std::string(1, '\0'), std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    // The 44 characters are enough for every before and after slice taken below, since neither
    // goes past index 40.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";
    for (const auto& sp : specials) {
        // Trying every length up to 40 and every position places the special character at each
        // offset of the converter's ASCII fast path, both in a full block and in a short tail.
        for (size_t length = 0; length <= 40; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                SCOPED_TRACE(sp.ansi + " at " + std::to_string(at) + " of " +
                             std::to_string(length));
                const std::string before = letters.substr(0, at);
                const std::string after = letters.substr(at, length - at);
                // ASCII bytes widen one to one, so the expected UTF-16 text is built by copying
                // the bytes.
                const std::u16string wideBefore(before.begin(), before.end());
                const std::u16string wideAfter(after.begin(), after.end());
                const std::u16string wide = wideBefore + sp.wide + wideAfter;
                EXPECT_EQ(Utf16FromUtf8(before + sp.utf8 + after), wide);
                const std::string ansi = before + sp.ansi + after;
                EXPECT_EQ(AnsiFromUtf16(wide), ansi);
                // The form that writes into the caller's room gives as much.
                std::string room(wide.size() + 1, '#');
                // The buffer form returns the number of bytes written, without a terminator.
                ASSERT_EQ(AnsiFromUtf16(wide, room.data()), ansi.size());
                EXPECT_EQ(room.substr(0, ansi.size()), ansi);
                EXPECT_EQ(room[wide.size()], '#');
            }
        }
    }
    // A lone surrogate inside an ASCII run.
    EXPECT_EQ(AnsiFromUtf16(u"abcd" + std::u16string(1, char16_t(0xDC00)) + u"efghij"),
              "abcd?efghij");
}

TEST(Bstr, Win32Converters) {
    WCHAR wide[16];
    // With a length of -1 the terminating null is counted, so "h" plus 0xE9 gives 3, and a null
    // buffer only asks for that size.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xe9", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xe9", -1, wide, 16), 3);
    EXPECT_EQ(std::u16string(wide), u"h\u00e9");
    char narrow[16];
    BOOL used = TRUE;
    // Omega becomes the default "?" and sets the flag; the result 3 is two bytes plus the
    // terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u03a9?", -1, narrow, 16, nullptr, &used), 3);
    EXPECT_STREQ(narrow, "??");
    EXPECT_TRUE(used);
    // A literal "?" in the input is not a substitution, so the flag stays false.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ok?", -1, narrow, 16, nullptr, &used), 4);
    EXPECT_FALSE(used);
    // Five bytes with the terminator do not fit in 2, so the call returns 0.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"long", -1, narrow, 2, nullptr, nullptr), 0);
}

TEST(Bstr, Owners) {
    _bstr_t a("caf\xe9");
    // Narrow text given to _bstr_t is read as Windows-1252, so 0xE9 is one character and the
    // length is 4.
    EXPECT_EQ(a.length(), 4u);
    EXPECT_STREQ(static_cast<const char*>(a), "caf\xe9");
    _bstr_t b = a;
    b += _bstr_t(" au lait");
    EXPECT_STREQ(static_cast<const char*>(b), "caf\xe9 au lait");
    // Appending to the copy b leaves a with its old text.
    EXPECT_STREQ(static_cast<const char*>(a), "caf\xe9");
    EXPECT_TRUE(!_bstr_t());
    BSTR raw = SysAllocString(u"x");
    // Passing false takes over raw without copying it, so GetBSTR returns the same pointer.
    _bstr_t owned(raw, false);
    EXPECT_EQ(owned.GetBSTR(), raw);
    // A move hands the pointer over and leaves the source null.
    _bstr_t moved(std::move(owned));
    EXPECT_EQ(moved.GetBSTR(), raw);
    EXPECT_EQ(owned.GetBSTR(), nullptr);

    CComBSTR c("abc");
    EXPECT_EQ(c.Length(), 3u);
    // Append reads its narrow text as Windows-1252, so 0x80 comes back unchanged from ToAnsi.
    EXPECT_EQ(c.Append(" \x80"), S_OK);
    EXPECT_EQ(c.ToAnsi(), "abc \x80");
    CComBSTR out;
    *&out = SysAllocString(u"filled");  // an out parameter
    EXPECT_EQ(out.ToAnsi(), "filled");
    BSTR copy = nullptr;
    EXPECT_EQ(out.CopyTo(&copy), S_OK);
    // CopyTo makes a separate allocation that the caller must free.
    EXPECT_NE(copy, out.m_str);
    SysFreeString(copy);
    EXPECT_EQ(out.CopyTo(nullptr), E_POINTER);
    // Detach gives up ownership: m_str becomes null and the caller frees the string.
    BSTR taken = out.Detach();
    EXPECT_EQ(out.m_str, nullptr);
    SysFreeString(taken);
}

}  // namespace
