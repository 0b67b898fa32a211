// The browser's texts read as 8-bit text straight into a CString.
#include "bstr_text.h"

#include <gtest/gtest.h>

namespace {

TEST(BstrText, ReadsAsTheSystemsText) {
    const struct {
        std::u16string wide;
        std::string ansi;
    } cases[] = {
        {u"", ""},
        {u"plain text of a page", "plain text of a page"},
        {u"caf\u00e9 \u20ac \u201cq\u201d", "caf\xe9 \x80 \x93q\x94"},
        {u"\u03a9 \u4e2d a\U0001F600b", "? ? a?b"},                      // unmappable: one "?" each
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},            // a NUL stays
        {std::u16string(1, char16_t(0xD800)) + u"xyz0123", "?xyz0123"},  // a lone surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ansi);
        CComBSTR bstr;
        bstr.Attach(pagelark::com::AllocBstr(c.wide));
        const CString text = AnsiText(bstr);
        EXPECT_EQ(text.str(), c.ansi);
        EXPECT_EQ(text.GetLength(), static_cast<int>(c.ansi.size()));
        EXPECT_EQ(text.str(), bstr.ToAnsi());
    }
    EXPECT_TRUE(AnsiText(nullptr).IsEmpty());
}

}  // namespace
