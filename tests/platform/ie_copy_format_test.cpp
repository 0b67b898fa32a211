// The "HTML Format" copy of a page: header offsets that point at the html
// start, the fragment and the end, and the context that carries the page's
// declared base address, from the text builder and from a select-all and
// copy in the frame window.
#include <gtest/gtest.h>

#include <cstring>

#include "ie/copy_format.h"
#include "ie_test_util.h"
#include "win32/window.h"

namespace {

using namespace ie_test;

// The value of one of the header's offsets.
size_t Offset(const std::string& html, const char* name) {
    const size_t p = html.find(name);
    return p == std::string::npos ? std::string::npos
                                  : std::stoul(html.substr(p + std::strlen(name), 10));
}

// The offsets say where the html, the fragment and the end are.
void ExpectOffsetsRight(const std::string& html, const std::string& fragment) {
    EXPECT_EQ(html.compare(Offset(html, "StartHTML:"), 6, "<html>"), 0) << html;
    const size_t start = Offset(html, "StartFragment:");
    const size_t end = Offset(html, "EndFragment:");
    ASSERT_LE(start, end);
    EXPECT_EQ(html.substr(start, end - start), fragment);
    EXPECT_EQ(html.compare(start - 20, 20, "<!--StartFragment-->"), 0) << html;
    EXPECT_EQ(html.compare(end, 18, "<!--EndFragment-->"), 0) << html;
    EXPECT_EQ(Offset(html, "EndHTML:"), html.size());
}

TEST(CopyFormat, TextTable) {
    struct Case {
        const char* base;
        const char* context;  // what stands between the SourceURL line and the fragment
    };
    const Case cases[] = {
        {"", "<html><body>\r\n<!--StartFragment-->"},
        {"http://h.example/forum/",
         "<html><head><base href=\"http://h.example/forum/\"></head><body>\r\n"
         "<!--StartFragment-->"},
        // The attribute is written as a serializer writes it.
        {"http://h.example/a?x=1&y=\"2\"",
         "<html><head><base href=\"http://h.example/a?x=1&amp;y=&quot;2&quot;\"></head><body>\r\n"
         "<!--StartFragment-->"},
    };
    const std::string fragment = "<p>One</p><a href=\"p2.html\">2</a>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const std::string html =
            pagelark::ie::HtmlFormatText(fragment, "http://h.example/forum/t/1.html", c.base);
        const std::string line = "SourceURL:http://h.example/forum/t/1.html\r\n";
        const size_t at = html.find(line);
        ASSERT_NE(at, std::string::npos) << html;
        EXPECT_EQ(html.compare(at + line.size(), std::strlen(c.context), c.context), 0) << html;
        ExpectOffsetsRight(html, fragment);
    }
}

class CopyFormatOfPage : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
    }
    void TearDown() override {
        pagelark::ie::SetClipboardWriter(nullptr);
        OleUninitialize();
        pagelark::ie::ResetKnobs();
    }
    // Ctrl+A, Ctrl+C in the window, as a person copies the page.
    static std::string Copy(const Window& w) {
        std::string html;
        pagelark::ie::SetClipboardWriter(
            [&](const std::string& h, const std::string&) { html = h; });
        SetForegroundWindow(w.frame());
        SetFocus(w.frame());
        for (BYTE k : {'A', 'C'}) {
            keybd_event(VK_CONTROL, 0, 0, 0);
            keybd_event(k, 0, 0, 0);
            keybd_event(k, 0, KEYEVENTF_KEYUP, 0);
            keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        pagelark::ie::SetClipboardWriter(nullptr);
        return html;
    }
    IsolatedRegistry registry_;
};

TEST_F(CopyFormatOfPage, DeclaredBaseGoesBeforeTheFragment) {
    Window w(FixtureUrl("based.html"));
    ASSERT_TRUE(w.tab());
    // Declared relative, the base is made absolute against the page, and
    // written as a browser writes it ('"' of its query encoded).
    const std::string base = FixtureUrl("sub/?a=1&b=%222%22");
    EXPECT_EQ(pagelark::ie::DeclaredBaseUrl(w.tab()), base);
    const std::string html = Copy(w);
    const std::string context = "<html><head><base href=\"" + FixtureUrl("sub/") +
                                "?a=1&amp;b=%222%22\"></head><body>\r\n"
                                "<!--StartFragment-->";
    EXPECT_NE(html.find("SourceURL:" + FixtureUrl("based.html") + "\r\n" + context),
              std::string::npos)
        << html;
    ExpectOffsetsRight(html, "\n<p>Listing</p><a href=\"page2.html\">Next</a>\n");
}

TEST_F(CopyFormatOfPage, PageWithoutBaseHasNone) {
    Window w(FixtureUrl("page2.html"));
    ASSERT_TRUE(w.tab());
    EXPECT_EQ(pagelark::ie::DeclaredBaseUrl(w.tab()), "");
    const std::string html = Copy(w);
    EXPECT_EQ(html.find("<base"), std::string::npos) << html;
    EXPECT_NE(html.find("\r\n<html><body>\r\n<!--StartFragment-->"), std::string::npos) << html;
    EXPECT_EQ(pagelark::ie::DeclaredBaseUrl(nullptr), "");
}

}  // namespace
