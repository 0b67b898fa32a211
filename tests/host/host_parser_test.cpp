// A page the HTML parser once aborted on (tests/fixtures/parser/), as
// pagelark-host runs it against the loopback server and on file://, in both
// modes: as the first page, as a later page and as a frame of one, the run
// ends as on any page without a next control, with its summary line, the
// pages before it captured and nothing lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpServer;

enum class Where {
    kFirst,  // the page the run opens
    kLater,  // the page a listing's "Next" leads to
    kFrame,  // a frame of that page
};

struct ParserCase {
    const char* name;
    bool http;
    bool visible;
    Where where;
};

class PageTheParserAbortedOn : public ::testing::TestWithParam<ParserCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(PageTheParserAbortedOn, EndsTheRunAsAPageWithoutANextControl) {
    const ParserCase& c = GetParam();
    const std::string page = pagelark::testkit::ReadFileBytes(
        pagelark::testkit::FixturePath("parser/gumbo-0.10-assert.html"));
    ASSERT_FALSE(page.empty());
    pagelark::testkit::TempDir site;
    site.Write("odd.html", page);
    site.Write("list1.html", ListingPage("One", "list2.html"));
    std::string two = ListingPage("Two " + std::string(2000, 't'), "");
    two.insert(two.find("</body>"), "<iframe src=\"odd.html\"></iframe>");
    site.Write("list2.html", c.where == Where::kFrame ? two : page);
    HttpServer server;
    server.ServeFolder("/site/", site.path());
    const std::string base = c.http ? server.Url("/site/") : "file://" + site.path() + "/";
    const std::string first = base + (c.where == Where::kFirst ? "odd.html" : "list1.html");

    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(c.visible ? 1 : 0));
    ChildResult r = RunCapture(install, first);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const size_t captured = c.where == Where::kFirst ? 0 : 1;
    const std::vector<PageLine> lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), captured) << r.out;
    std::vector<std::string> files;
    if (captured) {
        files = {"Tempfile1.html", "Tempfile1.txt"};
        EXPECT_EQ(lines[0].address, base + "list2.html");
        EXPECT_EQ(SourceUrlOf(pagelark::testkit::ReadFileBytes(lines[0].markupPath)),
                  base + "list2.html");
    }
    EXPECT_EQ(Names(install.OutputFolder()), files);
    const std::string ended =
        captured ? "page 1 (" + base + "list2.html)" : "the first page (" + first + ")";
    EXPECT_NE(r.err.find("pagelark-host: the listing ended: " + ended + " has no next page\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(CapturedLine(static_cast<int>(captured))), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Parser, PageTheParserAbortedOn,
    ::testing::Values(ParserCase{"FileFirstVisible", false, true, Where::kFirst},
                      ParserCase{"FileFirstInvisible", false, false, Where::kFirst},
                      ParserCase{"HttpFirstVisible", true, true, Where::kFirst},
                      ParserCase{"HttpFirstInvisible", true, false, Where::kFirst},
                      ParserCase{"FileLaterVisible", false, true, Where::kLater},
                      ParserCase{"HttpLaterVisible", true, true, Where::kLater},
                      ParserCase{"HttpLaterInvisible", true, false, Where::kLater},
                      ParserCase{"FileFrameVisible", false, true, Where::kFrame},
                      ParserCase{"HttpFrameInvisible", true, false, Where::kFrame},
                      ParserCase{"HttpFrameVisible", true, true, Where::kFrame}),
    [](const ::testing::TestParamInfo<ParserCase>& info) { return info.param.name; });

}  // namespace
