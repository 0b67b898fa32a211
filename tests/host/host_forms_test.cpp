// Captures through pagelark-host, as a process against the loopback server,
// of listings whose next page is reached through a form (posted, and a GET
// form's Next button) when that page answers an error status: in both modes
// the failed load is never a captured page (no line on standard output, no
// file of it in PLNAVFILES, not counted), the pages before it stay, and the
// run ends with status 1 and the page's address and cause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

std::string FormsFolder() { return pagelark::testkit::FixturePath("shapes-forms"); }

struct FormFailureCase {
    std::string name;
    std::string method;  // "get" or "post": the fixture pages' form
    int visible;         // navigate.ini VISIBLE
    int status;          // the failing page's answer
    int failing;         // the page that answers it: 2 or 3 (the run's new page 1 or 2)
    // The server's own page, long enough for the browser to show it, in
    // place of the browser's error page.
    bool ownPage;
};

std::vector<FormFailureCase> Cases() {
    std::vector<FormFailureCase> cases;
    for (const char* method : {"get", "post"}) {
        for (int visible : {1, 0}) {
            const std::string mode = visible ? "Visible" : "Invisible";
            const std::string form = std::string(method) == "get" ? "GetForm" : "PostedForm";
            for (int status : {403, 404, 500, 501})
                cases.push_back(
                    {form + mode + std::to_string(status), method, visible, status, 2, false});
            cases.push_back({form + mode + "500OnPage2", method, visible, 500, 3, false});
            cases.push_back({form + mode + "500OwnPageOnPage2", method, visible, 500, 3, true});
        }
    }
    return cases;
}

class FormNextPageFails : public ::testing::TestWithParam<FormFailureCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(FormNextPageFails, NoPageOfTheFailedLoadAndStatusOne) {
    const FormFailureCase& c = GetParam();
    HttpServer server;
    auto page = [&](int n) { return "/" + c.method + "-" + std::to_string(n) + ".html"; };
    for (int n = 1; n < c.failing; ++n)
        server.Route(page(n),
                     HttpResponse::Ok(pagelark::testkit::ReadFileBytes(FormsFolder() + page(n))));
    HttpResponse failure = HttpResponse::Status(c.status, "<html><body>No</body></html>");
    if (c.ownPage) {
        failure = HttpResponse::Ok("<html><body><h1>Trouble</h1><p>" + std::string(600, 'x') +
                                   "</p></body></html>");
        failure.status = c.status;
    }
    server.Route(page(c.failing), failure);

    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(c.visible));
    ChildResult r = RunChild(install.Join("pagelark-host"),
                             {"--url", server.Url(page(1)), "--out", install.WorkFolder()},
                             ChildEnv(install), 120000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // The pages before the failing one, each with its files; nothing else.
    const int captured = c.failing - 2;
    const auto lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), static_cast<size_t>(captured)) << r.out;
    std::vector<std::string> files;
    for (int n = 1; n <= captured; ++n) {
        EXPECT_EQ(SourceUrlOf(pagelark::testkit::ReadFileBytes(lines[n - 1].markupPath))
                      .rfind(server.Url(page(n + 1)), 0),
                  0u);
        files.push_back("Tempfile" + std::to_string(n) + ".html");
        files.push_back("Tempfile" + std::to_string(n) + ".txt");
    }
    EXPECT_EQ(Names(install.OutputFolder()), files);

    // The stop names the failing address (a GET form's with its query) and
    // the status; the browser's error page is refused by the engine itself,
    // the server's own page by the host after the engine took it.
    const std::string address =
        server.Url(page(c.failing)) +
        (c.method == "get" ? "?start=" + std::to_string(2 * c.failing - 1) : "");
    const std::string stop = c.ownPage ? "page " + std::to_string(captured + 1) + " did not load: "
                                       : std::string("the next page did not load: ");
    EXPECT_NE(r.err.find("pagelark-host: " + stop + address + ": HTTP " + std::to_string(c.status) +
                         "\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(CapturedLine(captured)), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(page(c.failing)), std::string::npos) << r.out;
    const std::string log =
        pagelark::testkit::ReadFileBytes(install.WorkFolder() + "/Larkcore.log");
    EXPECT_EQ(log.find("nav over - fal - Err Pge") != std::string::npos, !c.ownPage);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormNextPageFails, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FormFailureCase>& info) {
                             return info.param.name;
                         });

// The same listings when every page answers: the form leads on to the end.
TEST(FormNextPage, EveryPageAnswersInBothModes) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (const char* method : {"get", "post"}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(method) + (visible ? " visible" : " invisible"));
            HttpServer server;
            for (int n = 1; n <= 2; ++n) {
                const std::string path =
                    "/" + std::string(method) + "-" + std::to_string(n) + ".html";
                server.Route(
                    path, HttpResponse::Ok(pagelark::testkit::ReadFileBytes(FormsFolder() + path)));
            }
            // The third page has no form: the listing ends there.
            server.Route("/" + std::string(method) + "-3.html",
                         HttpResponse::Ok(ListingPage("Berths, page 3", "")));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible));
            ChildResult r = RunChild(install.Join("pagelark-host"),
                                     {"--url", server.Url("/" + std::string(method) + "-1.html"),
                                      "--out", install.WorkFolder()},
                                     ChildEnv(install), 120000);
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
            EXPECT_NE(r.err.find("2 pages captured"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
