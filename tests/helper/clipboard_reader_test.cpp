// The clipboard reader: the HTML format cut at its markup, 0xC2 bytes
// blanked, formats that are missing, data that ends without a zero, and the
// clipboard held only while a reader lives.
#include "clipboard_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "helper_test_support.h"
#include "win32/windows.h"

namespace {

using helper_test::DesktopScope;

// Copies the bytes into a movable global block without adding a terminating zero, so each case
// decides for itself whether its data ends in a zero. The block goes to SetClipboardData and is
// not freed here.
HGLOBAL Block(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Puts the formats on the clipboard as one copy of a program would.
void PutOnClipboard(const std::string& html, const std::string& text = "",
                    const std::string& rtf = "") {
    // An opener without a window may not set data after emptying: a window does.
    HWND owner =
        CreateWindowExA(0, "Static", "owner", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    // An empty argument puts no format at all. HTML and RTF go on without a zero after them, while
    // text gets one appended, so "only text" has no HTML or RTF format to read.
    if (!html.empty()) SetClipboardData(RegisterClipboardFormatA("HTML Format"), Block(html));
    if (!text.empty()) SetClipboardData(CF_TEXT, Block(text + std::string(1, '\0')));
    if (!rtf.empty()) SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), Block(rtf));
    CloseClipboard();
}

// Builds the string from pointer and length rather than from a terminated copy, so blanked bytes
// and lengths are compared exactly.
std::string Bytes(const CString& s) {
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

TEST(ClipboardReader, HtmlStartsAtTheMarkup) {
    DesktopScope desktop;
    // The StartHTML and EndHTML numbers play no part in the cases below: the expected result
    // depends only on where "<html" first appears, in any letter case. The "html" inside
    // "<!DOCTYPE html>" does not count, because it has no "<" right before it.
    const std::string header =
        "Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000170\r\n"
        "SourceURL:http://example.test/list?page=1\r\n";
    struct Case {
        std::string data;
        std::string html;
        const char* what;
    };
    // Worked example: "\xC3\xA9\xC2\xA0" becomes "\xC3\xA9 \xA0". Only the 0xC2 byte turns into a
    // blank, the byte after it stays, and the length does not change.
    const Case cases[] = {
        {header + "<html><body>a</body></html>", "<html><body>a</body></html>", "lower case"},
        {header + "<HTML><BODY>a</BODY></HTML>", "<HTML><BODY>a</BODY></HTML>", "upper case"},
        {header + "<!DOCTYPE html><Html lang=en>x</Html>", "<Html lang=en>x</Html>",
         "mixed case after a doctype"},
        {header + "<body>no html element</body>", header + "<body>no html element</body>",
         "without \"<html\" the data stays whole, header included"},
        {header + "<html>caf\xC3\xA9\xC2\xA0x\xC2\xBB</html>",
         "<html>caf\xC3\xA9 \xA0x \xBB</html>", "0xC2 bytes become blanks, other bytes stay"},
        {"\xC2" + header + "<body>\xC2</body>", " " + header + "<body> </body>",
         "blanked without markup too"},
    };
    // Each pass needs the previous reader destroyed, because a living reader holds the clipboard
    // and PutOnClipboard could not open it.
    for (const Case& c : cases) {
        PutOnClipboard(c.data);
        ClipboardReader reader;
        ASSERT_TRUE(reader.IsOpen()) << c.what;
        EXPECT_EQ(Bytes(reader.GetHtml()), c.html) << c.what;
    }
}

TEST(ClipboardReader, ReadsEachFormatAndMissingOnesAsEmpty) {
    DesktopScope desktop;
    PutOnClipboard("<html>h</html>", "plain text", "{\\rtf1 r}");
    {
        ClipboardReader reader;
        EXPECT_EQ(Bytes(reader.GetText()), "plain text");
        EXPECT_EQ(Bytes(reader.GetRtf()), "{\\rtf1 r}");
        EXPECT_EQ(Bytes(reader.GetHtml()), "<html>h</html>");
        // A registered format that was never put on the clipboard reads as an empty string, not as
        // a failure.
        EXPECT_EQ(Bytes(reader.GetFormatText(RegisterClipboardFormatA("Not There"))), "");
    }
    PutOnClipboard("", "only text");
    ClipboardReader reader;
    EXPECT_EQ(Bytes(reader.GetHtml()), "");
    EXPECT_EQ(Bytes(reader.GetRtf()), "");
    EXPECT_EQ(Bytes(reader.GetText()), "only text");
}

TEST(ClipboardReader, ReadsNoFurtherThanTheDataOrItsFirstZero) {
    DesktopScope desktop;
    struct Case {
        std::string data;
        std::string text;
    };
    // No zero: the whole block is read. A zero after "<html>a" cuts the result to those 7 bytes. A
    // leading zero gives the empty string.
    const Case cases[] = {
        {"<html>no zero at the end</html>", "<html>no zero at the end</html>"},
        {std::string("<html>a\0b</html>", 15), "<html>a"},
        {std::string("\0<html>", 7), ""},
    };
    for (const Case& c : cases) {
        PutOnClipboard(c.data);
        ClipboardReader reader;
        const CString html = reader.GetFormatText(RegisterClipboardFormatA("HTML Format"));
        EXPECT_EQ(Bytes(html), c.text) << c.text;
    }
}

TEST(ClipboardReader, HoldsTheClipboardWhileItLives) {
    DesktopScope desktop;
    PutOnClipboard("<html>h</html>");
    // Probes from a thread of its own, so the clipboard counts as held even when the test thread
    // is the one holding it.
    auto openElsewhere = [] {
        bool opened = false;
        std::thread other([&] {
            opened = OpenClipboard(nullptr) != FALSE;
            if (opened) CloseClipboard();
        });
        other.join();
        return opened;
    };
    {
        ClipboardReader reader;
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_FALSE(openElsewhere());
        // Close returns 1 both when it releases the clipboard and, as below, when there is nothing
        // left to release.
        EXPECT_EQ(reader.Close(), 1);
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_TRUE(openElsewhere());
        EXPECT_EQ(Bytes(reader.GetHtml()), "") << "a closed reader reads nothing";
        EXPECT_EQ(reader.Close(), 1) << "closing twice is harmless";
    }
    // A reader made while another thread holds the clipboard reads nothing.
    {
        // The test thread takes the clipboard first. readerOpen starts true and html starts as
        // "x", so the checks below prove the other thread overwrote both.
        ASSERT_TRUE(OpenClipboard(nullptr));
        bool readerOpen = true;
        std::string html = "x";
        std::thread other([&] {
            ClipboardReader reader;
            readerOpen = reader.IsOpen();
            html = Bytes(reader.GetHtml());
        });
        other.join();
        CloseClipboard();
        EXPECT_FALSE(readerOpen);
        EXPECT_EQ(html, "");
    }
    // This passes only if neither block left the clipboard open.
    EXPECT_TRUE(openElsewhere()) << "the destructor closed nothing it did not open";
}

TEST(ClipboardReader, BlankC2BytesKeepsEverythingElse) {
    std::string all;
    // The bytes run from 1 to 255, so 0xC2 (194) sits at index 193.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string expected = all;
    expected[0xC2 - 1] = ' ';
    EXPECT_EQ(
        Bytes(ClipboardReader::BlankC2Bytes(CString(all.data(), static_cast<int>(all.size())))),
        expected);
    // Empty input gives empty output.
    EXPECT_EQ(Bytes(ClipboardReader::BlankC2Bytes("")), "");
}

}  // namespace
