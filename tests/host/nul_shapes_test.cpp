// Pages holding NUL bytes where they change what the browser's parser makes
// of a link, with pagelark-host as a process and the real engine, in both
// navigation modes, over the loopback server and over file://: the engine
// takes what the browser's tree holds. A NUL in an anchor's tag name makes
// another element, which is no link, also where the engine's fetcher takes
// the page block by block and the NUL ends a block; a NUL after "&" leaves
// the "&" as text, so the link's text is the one the browser shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using namespace std::string_literals;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

// The listing's second page: `shape` where a note stands, then filler, then
// the pager (`pager` in place of the usual next link when it is given).
std::string ShapePage(const std::string& shape, const std::string& pager) {
    std::string page =
        "<html><head><title>Nul page</title></head><body><h1>Nul page</h1><p class=\"note\">" +
        shape + "</p>";
    for (int line = 1; line <= 24; ++line)
        page += "<p>The list goes on past the note, line " + std::to_string(line) + ".</p>";
    return page + "<ul class=\"results\"><li>Nul page entry</li></ul><div class=\"pager\">" +
           (pager.empty() ? "&lt; Prev | <a href=\"end.html\">Next &gt;</a>" : pager) +
           "</div></body></html>";
}

// The shape placed so that its NUL is the last byte of the fetcher's first
// block of 1023 bytes.
std::string AtTheFirstBlockEnd(const std::string& before, const std::string& shapeToNul,
                               const std::string& afterNul) {
    std::string page = "<html><head><title>Nul page</title></head><body><h1>Nul page</h1>" + before;
    const size_t nulAt = 1022;
    const size_t fill = nulAt - page.size() - shapeToNul.size() - std::string("<p></p>").size();
    page += "<p>" + std::string(fill, 'x') + "</p>" + shapeToNul + '\0' + afterNul;
    return page +
           "<ul class=\"results\"><li>Nul page entry</li></ul><div class=\"pager\">&lt; Prev | "
           "<a href=\"end.html\">Next &gt;</a></div></body></html>";
}

struct NulShape {
    const char* name;
    std::string page;
    bool invisibleOverHttp;  // the fetcher's blocks keep the shape's link
};

std::vector<NulShape> Shapes() {
    return {
        {"InAnAnchorsName", ShapePage("<a\0 href=\"stop.html\">Next &gt;</a>"s, ""), true},
        {"InAnAnchorsNameAtABlockEnd",
         AtTheFirstBlockEnd("", "<a", " href=\"stop.html\">Next &gt;</a>"), true},
        // The link's text is "Next &gt;" as written: the "&" is text.
        {"AfterAnAmpersand", ShapePage("", "&lt; Prev | <a href=\"end.html\">Next &\0gt;</a>"s),
         false},
    };
}

struct NulRun {
    const NulShape* shape;
    bool http;
    int visible;
};

std::vector<NulRun> NulRuns() {
    static const std::vector<NulShape> shapes = Shapes();
    std::vector<NulRun> runs;
    for (const NulShape& s : shapes) {
        for (int visible : {1, 0}) {
            if (visible || s.invisibleOverHttp) runs.push_back({&s, true, visible});
            runs.push_back({&s, false, visible});
        }
    }
    return runs;
}

std::string RunName(const NulRun& r) {
    return std::string(r.shape->name) + (r.http ? "Http" : "File") +
           (r.visible ? "Visible" : "Invisible");
}

void PrintTo(const NulRun& r, std::ostream* os) { *os << RunName(r); }

class NulShapes : public ::testing::TestWithParam<NulRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(NulShapes, TheEngineTakesWhatTheBrowsersTreeHolds) {
    const NulRun& r = GetParam();
    const std::string pages[][2] = {
        {"first.html", ListingPage("Nul start", "nul.html")},
        {"nul.html", r.shape->page},
        {"end.html", ListingPage("Nul end", "")},
        {"stop.html", ListingPage("Wrong page", "")},
    };
    HttpServer server;
    pagelark::testkit::TempDir site;
    for (const auto& page : pages) {
        if (r.http) {
            server.Route("/" + page[0], HttpResponse::Ok(page[1]));
        } else {
            site.Write(page[0], page[1]);
        }
    }
    auto address = [&](const std::string& name) {
        return r.http ? server.Url("/" + name) : "file://" + site.Join(name);
    };
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const ChildResult run = RunCapture(install, address("first.html"), 60000);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err
                                << ReadFileBytes(install.WorkFolder() + "/Larkcore.log");
    EXPECT_EQ(lines[0].address, address("nul.html"));
    EXPECT_EQ(lines[1].address, address("end.html"));
    EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Nul end entry"), std::string::npos);
    EXPECT_NE(
        run.err.find("the listing ended: page 2 (" + address("end.html") + ") has no next page"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(server.CountRequests("/stop.html"), 0);
    EXPECT_EQ(ReadFileBytes(lines[0].markupPath).find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NulShapes, ::testing::ValuesIn(NulRuns()),
                         [](const ::testing::TestParamInfo<NulRun>& info) {
                             return RunName(info.param);
                         });

}  // namespace
