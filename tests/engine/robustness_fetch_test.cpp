// The HTTP page fetcher of invisible navigation against a server that
// trickles one byte a second, and its markup-to-text step on pages that are
// huge or nested deep. The fetch gives the Internet-error result (-4) with
// its log line; the text step gives a text or -1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "http_page_fetcher.h"
#include "logging.h"
#include "platform/robustness_trickle_server.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"

namespace {

using pagelark::robustness::TrickleServer;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

class RobustnessFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::logging::ResetForTests();
        ASSERT_EQ(LogOpen(LogPath().c_str(), "Vantoria", "Pagelark", "a"), 1);
    }
    void TearDown() override { pagelark::logging::ResetForTests(); }
    std::string LogPath() const { return dir_.Join("Larkcore.log"); }
    std::string TakeLog() {
        LogClose();
        return ReadFileBytes(LogPath());
    }

    pagelark::testkit::RegistryScope registry_;
    TempDir dir_;
};

// The fetcher's 3-minute receive time-out scaled to 0.36 s: a gap of a
// second in the head or in the body ends the fetch as an Internet error.
TEST_F(RobustnessFetch, TricklingServerEndsInAnInternetError) {
    struct Case {
        const char* name;
        std::string atOnce;
        std::string trickled;
    };
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 40\r\n\r\n";
    const Case cases[] = {
        {"trickled head", "", head},
        {"trickled body", head, "<html><body>Next page</body></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrickleServer server(c.atOnce, c.trickled);
        pagelark::inet::ScopedTimeoutScale fast(0.002);
        CHttpPageFetcher fetcher;
        CString markup = "old";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(fetcher.GetNextPage(server.Url("/slow").c_str(), markup), -4);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  3.0);
        EXPECT_TRUE(markup.IsEmpty());
        EXPECT_NE(TakeLog().find("CIExce in GtNePg"), std::string::npos);
        std::remove(LogPath().c_str());
        LogOpen(LogPath().c_str(), "Vantoria", "Pagelark", "a");
    }
}

// Part of the body arrives, then the server falls silent for longer than
// the receive time-out: the page is incomplete, so the fetch must fail.
TEST_F(RobustnessFetch, BodyCutByATimeOutIsNoPage) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 40\r\n\r\n";
    TrickleServer server(head + "<html><body>", "Next page</body></html>");
    pagelark::inet::ScopedTimeoutScale fast(0.002);
    CHttpPageFetcher fetcher;
    CString markup = "old";
    EXPECT_EQ(fetcher.GetNextPage(server.Url("/slow").c_str(), markup), -4);
    EXPECT_TRUE(markup.IsEmpty());
}

// Ten megabytes: the in-process document of a page costs many times its
// size, and the 50 MB pages go through the extractor's tests.
TEST_F(RobustnessFetch, TextOfATenMegabytePage) {
    CString text;
    const std::string row = "<p>Record &amp; text</p>\r\n";
    const std::string huge =
        "<html><body>" + Repeat(row, (10u << 20) / row.size()) + "</body></html>";
    EXPECT_GT(CHttpPageFetcher::HtmlToText(huge.c_str(), text), 1);
    EXPECT_EQ(text.Left(13), CString("Record & text"));
}

TEST_F(RobustnessFetch, TextOfACutPage) {
    const std::string cut = "<html><body><p>Results <a href=\"p2";
    CString text = "left";
    const int length = CHttpPageFetcher::HtmlToText(cut.c_str(), text);
    EXPECT_TRUE(length == -1 || length == text.GetLength() + 1);
}

TEST_F(RobustnessFetch, TextOfADeeplyNestedPage) {
    // Far deeper than the document takes in: the excess nesting is cut before
    // the parse, and the text after the deep part is still there.
    const size_t depth = 100000;
    const std::string deep = "<html><body>" + Repeat("<div>", depth) + "Deep" +
                             Repeat("</div>", depth) + "<p>Next page</p></body></html>";
    CString text;
    const int length = CHttpPageFetcher::HtmlToText(deep.c_str(), text);
    EXPECT_EQ(length, text.GetLength() + 1);
    EXPECT_EQ(text.Right(9), CString("Next page"));
}

}  // namespace
