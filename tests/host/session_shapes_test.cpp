// Captures through pagelark-host, as a process with the real engine, in
// both modes, of listings whose pages a run must take as a browser session
// does: a last page whose "Next" names the page itself (as it is, or with a
// fragment), a "Next" that reaches its page by a zero-delay refresh, and a
// search listing whose later pages need the session cookie that its first
// page set. Each ends at the listing's last page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;

std::string ShapesFolder() { return pagelark::testkit::FixturePath("shapes-session"); }

struct SessionCase {
    const char* name;
    const char* first;  // below the fixture folder, or the search of the session listing
    // Per page the run writes: its address below the site and a text shown on it.
    std::vector<std::pair<const char*, const char*>> pages;
    bool overFile = true;
};

const std::vector<SessionCase>& Cases() {
    static const std::vector<SessionCase> cases = {
        {"SelfLinkedLastPage", "self-1.html", {{"self-2.html", "Churchyard tidy-up"}}},
        {"SelfLinkedWithFragment", "top-1.html", {{"top-2.html", "back to the harbour"}}},
        {"NextByRefresh", "refresh-1.html", {{"refresh-2.html", "near the water butt"}}},
        // Served only: the cookie is the server's.
        {"SessionCookieListing",
         "search?q=boats",
         {{"search?q=boats&page=2", "Boats, page 2"},
          {"search?q=boats&page=3", "Boats, page 3"},
          {"search?q=boats&page=4", "Boats, page 4"}},
         false},
    };
    return cases;
}

using SessionRun = ModeRun<SessionCase>;

constexpr char kSessionId[] = "sid=k7Qw2";

// The search listing: page 1 starts the session; a later page without its
// cookie is the site's "session expired" page, which leads nowhere.
HttpResponse SearchAnswer(const HttpRequest& req) {
    const size_t at = req.target.find("page=");
    const int page = at == std::string::npos ? 1 : std::atoi(req.target.c_str() + at + 5);
    if (page == 1) {
        HttpResponse r = HttpResponse::Ok(ListingPage("Boats, page 1", "search?q=boats&page=2"));
        r.headers.push_back({"Set-Cookie", std::string(kSessionId) + "; Path=/"});
        return r;
    }
    if (req.Header("Cookie").find(kSessionId) == std::string::npos)
        return HttpResponse::Ok(
            "<html><head><title>Session expired</title></head><body><h1>Your session "
            "expired</h1><p>Please search again.</p></body></html>");
    const std::string next = page < 4 ? "search?q=boats&page=" + std::to_string(page + 1) : "";
    return HttpResponse::Ok(ListingPage("Boats, page " + std::to_string(page), next));
}

class SessionShapes : public ::testing::TestWithParam<SessionRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        server_.ServeFolder("/", ShapesFolder());
        server_.Route("/search", SearchAnswer);
    }
    std::string Address(const SessionRun& r, const std::string& path) const {
        return r.http ? server_.Url("/" + path) : "file://" + ShapesFolder() + "/" + path;
    }
    pagelark::testkit::HttpServer server_;
};

TEST_P(SessionShapes, EndsAtTheLastPage) {
    const SessionRun& r = GetParam();
    const SessionCase& c = *r.c;
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible));
    ChildResult run = RunCapture(install, Address(r, c.first));
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;

    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), c.pages.size()) << run.out << run.err;
    for (size_t i = 0; i < c.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string expected = Address(r, c.pages[i].first);
        EXPECT_EQ(lines[i].address, expected);
        const std::string markup = pagelark::testkit::ReadFileBytes(lines[i].markupPath);
        EXPECT_EQ(SourceUrlOf(markup), expected);
        const std::string text = pagelark::testkit::ReadFileBytes(lines[i].textPath);
        EXPECT_NE(text.find(c.pages[i].second), std::string::npos) << text;
        EXPECT_EQ(text.find("session expired"), std::string::npos) << text;
    }
    const std::string last = Address(r, c.pages.back().first);
    EXPECT_NE(run.err.find("pagelark-host: the listing ended: page " +
                           std::to_string(c.pages.size()) + " (" + last + ") has no next page\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(CapturedLine(static_cast<int>(c.pages.size()))), std::string::npos);

    if (r.http && std::string(c.first).rfind("search", 0) == 0) {
        // The browser's first page started the session; every later page
        // of either mode was asked for with its cookie.
        int later = 0;
        for (const HttpRequest& req : server_.Requests()) {
            if (req.path != "/search" || req.target.find("page=") == std::string::npos) continue;
            ++later;
            EXPECT_EQ(req.Header("Cookie"), kSessionId) << req.target;
        }
        EXPECT_GE(later, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SessionShapes, ::testing::ValuesIn(ModeRuns(Cases())),
                         [](const ::testing::TestParamInfo<SessionRun>& info) {
                             return ModeRunName(info.param);
                         });

}  // namespace
