// Forms that name their own charset and pages in a stateful charset, with
// pagelark-host as a process and the real engine, in both navigation modes
// over the loopback server (and visible mode over file://): a form sends
// its values in the first encoding its accept-charset names that a browser
// knows, else in the page's (UTF-16 as UTF-8); on an ISO-2022-JP page a
// link's path is the UTF-8 of its characters and its query is written as
// that charset's encoder writes it, its escape sequences percent-encoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

std::string Page(const std::string& charset, const std::string& title, const std::string& body) {
    return "<html><head><meta charset=\"" + charset + "\"><title>" + title +
           "</title></head><body><h1>" + title + "</h1><ul class=\"results\"><li>" + title +
           " entry</li></ul>" + body + "</body></html>";
}

ChildResult Capture(const Install& install, const std::string& url, int visible) {
    install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
    return RunChild(install.Join("pagelark-host"), {"--url", url, "--out", install.WorkFolder()},
                    ChildEnv(install), 60000);
}

struct FormCase {
    const char* name;
    const char* page;           // the page's charset
    const char* acceptCharset;  // the form's
    const char* value;          // in the page's bytes
    const char* sent;           // the value as the form sends it
};

const FormCase kForms[] = {
    // "Д" on a windows-1251 page, and on a UTF-8 one.
    {"Utf8FormOnWindows1251", "windows-1251", "utf-8", "\xC4", "%D0%94"},
    {"Windows1251FormOnUtf8", "utf-8", "windows-1251", "\xD0\x94", "%C4"},
    {"FirstKnownLabel", "windows-1251", " x-unheard-of\tUTF8 windows-1251", "\xC4", "%D0%94"},
    {"NoKnownLabel", "windows-1251", "x-unheard-of", "\xC4", "%C4"},
    {"Utf16AsUtf8", "windows-1251", "utf-16le", "\xC4", "%D0%94"},
    {"LabelOfAnotherName", "utf-8", "cp1251", "\xD0\x94", "%C4"},
    // "頁" on an ISO-2022-JP page: ESC $ B, its two bytes, ESC ( B.
    {"Iso2022JpPage", "iso-2022-jp", "", "\x1b$BJG\x1b(B", "%1B%24BJG%1B%28B"},
};

class FormCharsets : public ::testing::TestWithParam<int> {};

TEST_P(FormCharsets, AFormSendsItsValuesInTheEncodingItNames) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const int visible = GetParam();
    for (const FormCase& c : kForms) {
        for (const char* method : {"get", "post"}) {
            SCOPED_TRACE(std::string(c.name) + " " + method);
            HttpServer server;
            const std::string accept =
                *c.acceptCharset ? std::string(" accept-charset=\"") + c.acceptCharset + "\"" : "";
            const std::string form = std::string("<form method=\"") + method +
                                     "\" action=\"found.html\"" + accept +
                                     "><input type=\"hidden\" name=\"q\" value=\"" + c.value +
                                     "\"><input type=\"submit\" value=\"Next\"></form>";
            server.Route("/f/page1.html", HttpResponse::Ok(Page(c.page, "One", form)));
            server.Route("/f/found.html", HttpResponse::Ok(Page(c.page, "Found", "")));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            const ChildResult run = Capture(install, server.Url("/f/page1.html"), visible);
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.exitCode, 0) << run.err;
            ASSERT_EQ(ParsePageLines(run.out).size(), 1u) << run.out << run.err;
            const std::string data = std::string("q=") + c.sent;
            bool sent = false;
            for (const HttpRequest& request : server.Requests()) {
                if (request.path != "/f/found.html") continue;
                sent = std::string(method) == "get" ? request.target == "/f/found.html?" + data
                                                    : request.body == data;
                EXPECT_TRUE(sent) << request.target << " " << request.body;
            }
            EXPECT_TRUE(sent) << data;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FormCharsets, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "Visible" : "Invisible";
                         });

struct StatefulCase {
    const char* name;
    bool overFile;
};

const std::vector<StatefulCase> kStateful = {{"Iso2022Jp", true}};

// The engine's fetcher takes http pages only: over file:// the run is the
// browser's, in visible mode.
std::vector<ModeRun<StatefulCase>> StatefulRuns() {
    std::vector<ModeRun<StatefulCase>> runs;
    for (const ModeRun<StatefulCase>& r : ModeRuns(kStateful))
        if (r.http || r.visible) runs.push_back(r);
    return runs;
}

class StatefulCharsetLinks : public ::testing::TestWithParam<ModeRun<StatefulCase>> {};

// "頁.html?q=頁頁a頁" on an ISO-2022-JP page: the path in UTF-8, the query
// with one escape into JIS X 0208 for "頁頁" and a return to ASCII before
// "a" and at the end.
TEST_P(StatefulCharsetLinks, ALinkIsReadAsItsCharactersInBothModes) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const ModeRun<StatefulCase>& r = GetParam();
    const std::string jg = "\x1b$BJG\x1b(B";
    const std::string link = jg + ".html?q=\x1b$BJGJG\x1b(Ba" + jg;
    const std::string path = "/j/%E9%A0%81.html";
    const std::string query = "?q=%1B$BJGJG%1B(Ba%1B$BJG%1B(B";
    const std::string zero = Page("iso-2022-jp", "Zero",
                                  "<div class=\"pager\"><a href=\"one.html\">Next &gt;</a></div>");
    const std::string one = Page(
        "iso-2022-jp", "One", "<div class=\"pager\"><a href=\"" + link + "\">Next &gt;</a></div>");
    const std::string three = Page("iso-2022-jp", "Three", "");
    HttpServer server;
    TempDir files;
    std::string first, shown;
    if (r.http) {
        server.Route("/j/zero.html", HttpResponse::Ok(zero));
        server.Route("/j/one.html", HttpResponse::Ok(one));
        server.Route(path, HttpResponse::Ok(three));
        first = server.Url("/j/zero.html");
        shown = server.Url(path + query);
    } else {
        files.Write("zero.html", zero);
        files.Write("one.html", one);
        files.Write("\xe9\xa0\x81.html", three);
        first = "file://" + files.path() + "/zero.html";
        shown = "file://" + files.path() + "/%E9%A0%81.html" + query;
    }
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    const ChildResult run = Capture(install, first, r.visible);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
    EXPECT_EQ(lines[1].address, shown);
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines[1].markupPath)), shown);
    EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Three entry"), std::string::npos);
    if (r.http) {
        bool asked = false;
        for (const HttpRequest& request : server.Requests())
            asked = asked || request.target == path + query;
        EXPECT_TRUE(asked) << path + query;
    }
}

INSTANTIATE_TEST_SUITE_P(Charsets, StatefulCharsetLinks, ::testing::ValuesIn(StatefulRuns()),
                         [](const ::testing::TestParamInfo<ModeRun<StatefulCase>>& info) {
                             return ModeRunName(info.param);
                         });

}  // namespace
