// Captures through pagelark-host, as a process, of listing pages of the
// shapes that real sites have and that once misled the engine: a slider's
// "next" arrow, a disabled next button, "#" and script "next" links beside a
// number pager, a next link that opens a new window, a page that declares
// its base address, protocol-relative pager links, an address whose query
// holds a path, and next links with tabs and line breaks inside their
// scheme. Each ends as a user expects: at the right next pages, or normally
// with no page written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;

std::string ShapesFolder() { return pagelark::testkit::FixturePath("shapes-engine"); }

struct ShapeCase {
    const char* name;
    const char* first;  // path below the fixture folder
    bool http;          // served by the loopback server (else file://)
    int visible;        // navigate.ini VISIBLE
    // Per page the run must write: its path and a text shown on it.
    std::vector<std::pair<const char*, const char*>> pages;
};

const std::vector<ShapeCase>& Cases() {
    static const std::vector<ShapeCase> cases = {
        // Carousel arrows, a "#" link and a button that only run scripts.
        {"SliderArrowOnly", "slider.html", false, 1, {}},
        {"DisabledNextButton", "disabled.html", false, 1, {}},
        // The pager leads on; at its last page the script "next" is dead.
        {"ScriptNextBesidePager",
         "dead-next-1.html",
         false,
         1,
         {{"dead-next-2.html", "Local story 84"}, {"dead-next-3.html", "Local story 81"}}},
        {"HashNextBesidePager",
         "dead-hash-1.html",
         false,
         1,
         {{"dead-hash-2.html", "Ride report 16"}}},
        // The attached browser stays where it was.
        {"NextOpensNewWindow", "blank-target.html", false, 1, {}},
        {"DeclaredBase",
         "forum/threads/pond-7/page-1.html",
         true,
         1,
         {{"forum/threads/pond-7/page-2.html", "Post 4 of the thread"},
          {"forum/threads/pond-7/page-3.html", "Post 7 of the thread"}}},
        {"DeclaredBaseInvisible",
         "forum/threads/pond-7/page-1.html",
         true,
         0,
         {{"forum/threads/pond-7/page-2.html", "Post 4 of the thread"},
          {"forum/threads/pond-7/page-3.html", "Post 7 of the thread"}}},
        {"ProtocolRelativePager",
         "proto-1.html",
         true,
         1,
         {{"proto-2.html", "Harbour views, page 2"}}},
        {"ProtocolRelativePagerInvisible",
         "proto-1.html",
         true,
         0,
         {{"proto-2.html", "Harbour views, page 2"}}},
        // The first page's query names a path; the links resolve against
        // the page's own path.
        {"SlashInTheQuery",
         "query/results.html?return=/home/shop",
         true,
         1,
         {{"query/results-2.html?return=/home/shop", "Walking boots, suede"},
          {"query/results-3.html", "Rubber boots, tall"}}},
        {"SlashInTheQueryInvisible",
         "query/results.html?return=/home/shop",
         true,
         0,
         {{"query/results-2.html?return=/home/shop", "Walking boots, suede"},
          {"query/results-3.html", "Rubber boots, tall"}}},
        // "ht&#9;tp:", "h&#13;&#10;ttp:" and "ht<tab>tp:": a browser drops
        // the tabs and line breaks of an address.
        {"TabsInTheScheme",
         "tab-1.html",
         true,
         1,
         {{"tab-2.html", "Bus timetable"},
          {"tab-3.html", "Library opening"},
          {"tab-4.html", "Street lights"}}},
        {"TabsInTheSchemeInvisible",
         "tab-1.html",
         true,
         0,
         {{"tab-2.html", "Bus timetable"},
          {"tab-3.html", "Library opening"},
          {"tab-4.html", "Street lights"}}},
    };
    return cases;
}

class EngineShapes : public ::testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        server_.ServeFolder("/", ShapesFolder());
        // The protocol-relative and tabbed links name the loopback host itself.
        for (const char* page : {"proto-1.html", "proto-2.html", "proto-3.html", "tab-1.html",
                                 "tab-2.html", "tab-3.html"}) {
            std::string body = pagelark::testkit::ReadFileBytes(ShapesFolder() + "/" + page);
            for (size_t at = body.find("{{host}}"); at != std::string::npos;
                 at = body.find("{{host}}", at))
                body.replace(at, 8, server_.HostPort());
            server_.Route(std::string("/") + page, pagelark::testkit::HttpResponse::Ok(body));
        }
    }
    std::string Address(const ShapeCase& c, const std::string& path) const {
        return c.http ? server_.Url("/" + path) : "file://" + ShapesFolder() + "/" + path;
    }
    pagelark::testkit::HttpServer server_;
};

TEST_P(EngineShapes, EndsWhereAUserExpects) {
    const ShapeCase& c = Cases()[GetParam()];
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(c.visible, 10));
    ChildResult r = RunChild(install.Join("pagelark-host"),
                             {"--url", Address(c, c.first), "--out", install.WorkFolder()},
                             ChildEnv(install), 60000);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut) << r.err;
    const std::string log =
        pagelark::testkit::ReadFileBytes(install.WorkFolder() + "/Larkcore.log");
    // No next page is a normal end.
    EXPECT_EQ(r.exitCode, 0) << r.err;

    const std::vector<PageLine> lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), c.pages.size()) << r.out << r.err << log;
    for (size_t i = 0; i < c.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string expected = Address(c, c.pages[i].first);
        EXPECT_EQ(lines[i].address, expected);
        const std::string n = std::to_string(i + 1);
        const std::string markup =
            pagelark::testkit::ReadFileBytes(install.OutputFolder() + "/Tempfile" + n + ".html");
        EXPECT_EQ(SourceUrlOf(markup), expected);
        const std::string text =
            pagelark::testkit::ReadFileBytes(install.OutputFolder() + "/Tempfile" + n + ".txt");
        EXPECT_NE(text.find(c.pages[i].second), std::string::npos) << text;
    }
    const std::string after = std::to_string(c.pages.size() + 1);
    EXPECT_FALSE(Exists(install.OutputFolder() + "/Tempfile" + after + ".html")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, EngineShapes, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(Cases()[info.param].name);
                         });

}  // namespace
