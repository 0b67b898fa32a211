// The controls the engine reads are the ones a browser shows, read alike in
// both modes: pagelark-host as a process with the real engine, VISIBLE=1
// and VISIBLE=0, over the loopback server and over file://. A table of
// markup that a browser shows no link for (the run ends on the page that
// holds it, and nothing asks for the address inside it), and a table of
// links whose texts and addresses are written with character references
// (the run follows them to the page a browser reaches).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

// A listing page in UTF-8 whose pager is `pager`.
std::string Page(const std::string& title, const std::string& pager, const std::string& head = "") {
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + head +
           "</head><body><h1>" + title + "</h1><ul><li>" + title + " entry</li></ul>" + pager +
           "</body></html>";
}

std::string NextTo(const std::string& address) {
    return "<p class=\"pager\"><a href=\"" + address + "\">Next &gt;</a></p>";
}

std::string Nested(int depth, const std::string& inside) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<div>";
        close += "</div>";
    }
    return open + inside + close;
}

// ---- markup that a browser shows no link for --------------------------------

struct HiddenCase {
    const char* name;
    std::string pager;      // the second page's pager: its only "Next" is not shown
    std::string head = "";  // or in its head
    bool overFile = true;
};

const std::vector<HiddenCase>& HiddenCases() {
    const std::string hidden = "<a href=\"hidden.html\">Next &gt;</a>";
    static const std::vector<HiddenCase> cases = {
        {"Comment", "<!-- <div class=\"pager\"> " + hidden + " </div> -->"},
        {"Textarea", "<form><textarea name=t><div>" + hidden + "</div></textarea></form>"},
        {"Title", "", "<title>" + hidden + "</title>"},
        {"Template", "<template><div class=\"pager\">" + hidden + "</div></template>"},
        {"Noscript", "<noscript><div class=\"pager\">" + hidden + "</div></noscript>"},
        {"BelowTheDepthLeftOut", Nested(2100, hidden)},
        {"ScriptText", "<script>document.write('<div>" + hidden + "</div>');</script>"},
    };
    return cases;
}

using HiddenRun = ModeRun<HiddenCase>;

class HiddenControls : public ::testing::TestWithParam<HiddenRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        const HiddenCase& c = *GetParam().c;
        site_.Write("page1.html", Page("One", NextTo("page2.html")));
        site_.Write("page2.html", Page("Two", c.pager, c.head));
        site_.Write("hidden.html", Page("Hidden", ""));
        server_.ServeFolder("/", site_.path());
    }
    std::string At(const std::string& path) const {
        return GetParam().http ? server_.Url("/" + path) : "file://" + site_.Join(path);
    }
    pagelark::testkit::TempDir site_;
    HttpServer server_;
};

TEST_P(HiddenControls, TheRunEndsOnThePageThatHoldsThem) {
    const HiddenRun& r = GetParam();
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const std::string trace = install.Join("trace.txt");
    auto env = ChildEnv(install);
    env["PAGELARK_BROWSER_TRACE"] = trace;
    const ChildResult run =
        RunChild(install.Join("pagelark-host"),
                 {"--url", At("page1.html"), "--out", install.WorkFolder()}, env, 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
    EXPECT_EQ(lines[0].address, At("page2.html"));
    EXPECT_NE(run.err.find("the listing ended: page 1 (" + At("page2.html") + ") has no next page"),
              std::string::npos)
        << run.err;
    // Nothing asked for the address that no browser shows.
    EXPECT_EQ(ReadFileBytes(trace).find("hidden.html"), std::string::npos) << ReadFileBytes(trace);
    if (r.http) {
        EXPECT_EQ(server_.CountRequests("/hidden.html"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HiddenControls, ::testing::ValuesIn(ModeRuns(HiddenCases())),
                         [](const ::testing::TestParamInfo<HiddenRun>& info) {
                             return ModeRunName(info.param);
                         });

// A commented-out pager before the real one: the real one leads on.
TEST(HiddenControlsBefore, ACommentedPagerBeforeTheRealOneDoesNotStopTheRun) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::TempDir site;
    const std::string old =
        "<!-- <div class=\"pager\"><a href=\"old-2.html\">Next &gt;</a></div> -->";
    site.Write("page1.html", Page("One", old + NextTo("page2.html")));
    site.Write("page2.html", Page("Two", old + NextTo("page3.html")));
    site.Write("page3.html", Page("Three", old));
    site.Write("old-2.html", Page("Old", ""));
    HttpServer server;
    server.ServeFolder("/", site.path());
    for (bool http : {true, false}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(http ? "http" : "file") +
                         (visible ? " visible" : " invisible"));
            const auto at = [&](const std::string& path) {
                return http ? server.Url("/" + path) : "file://" + site.Join(path);
            };
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
            const ChildResult run =
                RunChild(install.Join("pagelark-host"),
                         {"--url", at("page1.html"), "--out", install.WorkFolder()},
                         ChildEnv(install), 60000);
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const std::vector<PageLine> lines = ParsePageLines(run.out);
            ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
            EXPECT_EQ(lines[0].address, at("page2.html"));
            EXPECT_EQ(lines[1].address, at("page3.html"));
        }
    }
    EXPECT_EQ(server.CountRequests("/old-2.html"), 0);
}

// ---- character references ----------------------------------------------------

struct ReferenceCase {
    const char* name;
    // The pager of the first and of the second page, each leading to the
    // file named next; the file names below the site as written on disk.
    std::string pager1, file2, pager2, file3;
    // The addresses recorded below the site.
    std::vector<const char*> shown;
    bool overFile = true;
    // Whether the first page holds the shape too; else its pager is a
    // plain "Next >" to the first file, and only the second page does.
    bool onFirstPage = true;
};

std::string Link(const std::string& href, const std::string& text, char quote = '"') {
    return "<p class=\"pager\"><a href=" + std::string(1, quote) + href + std::string(1, quote) +
           ">" + text + "</a></p>";
}

std::string SubmitTo(const std::string& action, const std::string& page, const std::string& value) {
    return "<form action=\"" + action +
           "\" method=\"get\"><input type=\"hidden\" name=\"p\" value=\"" + page +
           "\"><input type=\"submit\" value=\"" + value + "\"></form>";
}

// An end tag "</" NUL "a>": the parser reads it as a comment, so the
// anchor before it stays open, a link.
const char kNulEndTag[] = "<p><a href=\"page3.html\">Next &gt;</\0a></p>";

const std::vector<ReferenceCase>& ReferenceCases() {
    static const std::vector<ReferenceCase> cases = {
        {"NamedArrows",
         Link("page2.html", "Next &rsaquo;"),
         "page2.html",
         Link("page3.html", "Next &rarr;"),
         "page3.html",
         {"page2.html", "page3.html"}},
        {"NumericArrows",
         Link("page2.html", "Next &#8250;"),
         "page2.html",
         Link("page3.html", "Next &#x3e;"),
         "page3.html",
         {"page2.html", "page3.html"}},
        {"NoBreakSpaceAndQuote",
         Link("page2.html", "Next&#160;&#187;"),
         "page2.html",
         Link("page3.html", "Next\xc2\xa0\xc2\xbb"),
         "page3.html",
         {"page2.html", "page3.html"}},
        {"RawArrow",
         Link("page2.html", "Next \xe2\x80\xba"),
         "page2.html",
         Link("page3.html", "&lrm;Next &gt;"),
         "page3.html",
         {"page2.html", "page3.html"}},
        {"HrefInReferences",
         Link(".&#x2f;page2.html", "Next &gt;"),
         "page2.html",
         Link("&#x70;age3&#x2e;html", "Next &gt;"),
         "page3.html",
         {"page2.html", "page3.html"}},
        {"AmpersandReference",
         Link("list.html?n=2&#x26;q=1", "Next &gt;"),
         "",
         Link("list.html?n=3&amp;q=1", "Next &gt;"),
         "",
         {"list.html?n=2&q=1", "list.html?n=3&q=1"},
         false},
        // From the second page on: the first reaches the engine as the
        // system's text, which holds neither "\xc2\xa4" in UTF-8 nor U+FFFD.
        {"LegacyReferenceInAttribute",
         Link("list.html?a=1&curren_page=2", "Next &gt;"),
         "",
         Link("list.html?a=1&curren_page=3", "Next &gt;"),
         "",
         {"list.html?a=1%C2%A4_page=2", "list.html?a=1%C2%A4_page=3"},
         false,
         false},
        {"BlanksInQuotedHrefs",
         Link("s p2.html", "Next &gt;", '\''),
         "s p2.html",
         Link("s p3.html", "Next &gt;", '\''),
         "s p3.html",
         {"s%20p2.html", "s%20p3.html"}},
        {"BlanksInTheQuery",
         Link("s p2.html?q=a b", "Next &gt;", '\''),
         "",
         Link("s p3.html?q=a b", "Next &gt;", '\''),
         "",
         {"s%20p2.html?q=a%20b", "s%20p3.html?q=a%20b"},
         false},
        {"InvalidUtf8",
         Link("caf\xe9-2.html", "Next &gt;"),
         "caf\xef\xbf\xbd-2.html",
         Link("caf\xe9-3.html", "Next &gt;"),
         "caf\xef\xbf\xbd-3.html",
         {"caf%EF%BF%BD-2.html", "caf%EF%BF%BD-3.html"},
         true,
         false},
        {"SubmitButtons",
         SubmitTo("page2.html", "2", "Next &raquo;"),
         "page2.html",
         SubmitTo("page3.html", "3", "Next \xe2\x86\x92"),
         "page3.html",
         {"page2.html?p=2", "page3.html?p=3"}},
        // A later page that the engine's fetcher reads with VISIBLE=0: its
        // button's text in UTF-8 (the page before is the browser's after a
        // submit).
        {"SubmitQuoteOnAFetchedPage",
         "",
         "page2.html",
         SubmitTo("page3.html", "3", "Next \xc2\xbb"),
         "page3.html",
         {"page2.html", "page3.html?p=3"},
         true,
         false},
        {"SubmitRsaquoOnAFetchedPage",
         "",
         "page2.html",
         SubmitTo("page3.html", "3", "Next \xe2\x80\xba"),
         "page3.html",
         {"page2.html", "page3.html?p=3"},
         true,
         false},
        {"SubmitArrowOnAFetchedPage",
         "",
         "page2.html",
         SubmitTo("page3.html", "3", "Next \xe2\x86\x92"),
         "page3.html",
         {"page2.html", "page3.html?p=3"},
         true,
         false},
        {"EndTagWithANul",
         Link("page2.html", "Next &gt;"),
         "page2.html",
         std::string(kNulEndTag, sizeof kNulEndTag - 1),
         "page3.html",
         {"page2.html", "page3.html"}},
    };
    return cases;
}

using ReferenceRun = ModeRun<ReferenceCase>;

class ReferencedControls : public ::testing::TestWithParam<ReferenceRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        const ReferenceCase& c = *GetParam().c;
        site_.Write("page1.html", Page("One", c.onFirstPage ? c.pager1 : NextTo(c.shown[0])));
        const std::string two = Page("Two", c.pager2);
        const std::string three = Page("Three", "");
        if (!c.file2.empty()) site_.Write(c.file2, two);
        if (!c.file3.empty()) site_.Write(c.file3, three);
        server_.ServeFolder("/", site_.path());
        // Pages asked for with a query answer from routes of their own.
        if (c.file2.empty())
            server_.Route(std::string("/") + c.shown[0], pagelark::testkit::HttpResponse::Ok(two));
        if (c.file3.empty())
            server_.Route(std::string("/") + c.shown[1],
                          pagelark::testkit::HttpResponse::Ok(three));
    }
    std::string At(const std::string& path) const {
        return GetParam().http ? server_.Url("/" + path) : "file://" + site_.Join(path);
    }
    pagelark::testkit::TempDir site_;
    HttpServer server_;
};

TEST_P(ReferencedControls, TheLinkIsFollowedToThePageABrowserReaches) {
    const ReferenceRun& r = GetParam();
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const ChildResult run = RunChild(install.Join("pagelark-host"),
                                     {"--url", At("page1.html"), "--out", install.WorkFolder()},
                                     ChildEnv(install), 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), r.c->shown.size()) << run.out << run.err;
    const char* const titles[] = {"Two entry", "Three entry"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(r.c->shown[i]);
        EXPECT_EQ(lines[i].address, At(r.c->shown[i]));
        EXPECT_NE(ReadFileBytes(lines[i].textPath).find(titles[i]), std::string::npos);
    }
    EXPECT_NE(run.err.find("the listing ended: page 2 (" + At(r.c->shown[1]) + ")"),
              std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(References, ReferencedControls,
                         ::testing::ValuesIn(ModeRuns(ReferenceCases())),
                         [](const ::testing::TestParamInfo<ReferenceRun>& info) {
                             return ModeRunName(info.param);
                         });

}  // namespace
