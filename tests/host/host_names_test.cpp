// Host names as a browser writes them, with pagelark-host as a process and
// the real engine, in both navigation modes: a table of hosts written in a
// link of the first page (a file:// page), in a link of a later page (over
// the loopback server) and in --url. A host beyond ASCII is asked for in
// ASCII (full-width letters as their ASCII, "пример" as Punycode under
// "localhost", which the resolver takes as the loopback), capitals go, an
// IPv4 address in any form is written in dotted decimal; both modes print,
// record and ask for the same address. A host that cannot be written is a
// refused address, said, with exit status 1, in a link or a redirect. The
// first page's address is written as the URL standard writes it.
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

struct HostCase {
    const char* name;
    const char* written;            // the host as the markup or --url writes it (UTF-8)
    const char* shown;              // as a browser writes it; null: refused
    const char* fault;              // what the refusal says of it
    const char* printed = nullptr;  // the refused host as printed, when not as written
};

const HostCase kHosts[] = {
    {"FullWidth",
     "\xef\xbd\x8c\xef\xbd\x8f\xef\xbd\x83\xef\xbd\x81\xef\xbd\x8c\xef\xbd\x88\xef\xbd"
     "\x8f\xef\xbd\x93\xef\xbd\x94",
     "localhost", nullptr},
    {"Cyrillic", "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.localhost",
     "xn--e1afmkfd.localhost", nullptr},
    {"Capitals", "LocalHost", "localhost", nullptr},
    {"OneNumber", "2130706433", "127.0.0.1", nullptr},
    {"TwoParts", "127.1", "127.0.0.1", nullptr},
    {"Hexadecimal", "0x7f.0.0.1", "127.0.0.1", nullptr},
    {"Octal", "0177.0.0.1", "127.0.0.1", nullptr},
    {"TrailingDot", "127.0.0.1.", "127.0.0.1", nullptr},
    {"BadPunycode", "xn--zz", nullptr, "has a host that cannot be written in ASCII"},
    {"ABlank", "exa mple", nullptr, "has a host that holds a character no host may hold",
     "exa%20mple"},
    {"PastIpv4", "256.0.0.1", nullptr, "has a host that is no valid IPv4 address"},
};

// Where the host stands: the first page's link, a later page's, --url.
enum class Place { kFirstPage, kLaterPage, kUrl };

struct HostRun {
    const HostCase* c;
    Place place;
    int visible;
};

std::vector<HostRun> Runs() {
    std::vector<HostRun> runs;
    for (const HostCase& c : kHosts)
        for (Place place : {Place::kFirstPage, Place::kLaterPage, Place::kUrl})
            for (int visible : {1, 0}) runs.push_back({&c, place, visible});
    return runs;
}

std::string RunName(const HostRun& r) {
    const char* place = r.place == Place::kFirstPage   ? "FirstPageOverFile"
                        : r.place == Place::kLaterPage ? "LaterPageOverHttp"
                                                       : "Url";
    return std::string(r.c->name) + place + (r.visible ? "Visible" : "Invisible");
}

void PrintTo(const HostRun& r, std::ostream* os) { *os << RunName(r); }

class HostNames : public ::testing::TestWithParam<HostRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
    // "http://HOST:PORT/h/three.html" with the host as given.
    std::string Three(const std::string& host) const {
        return "http://" + host + ":" + std::to_string(server_.Port()) + "/h/three.html";
    }
    HttpServer server_;
    TempDir files_;
};

TEST_P(HostNames, AreWrittenAsABrowserWritesThemInBothModes) {
    const HostRun& r = GetParam();
    const std::string written = Three(r.c->written);
    const std::string page = "<meta charset=\"utf-8\">" + ListingPage("One", written);
    server_.Route("/h/one.html", HttpResponse::Ok(ListingPage("One", "two.html")));
    server_.Route("/h/two.html", HttpResponse::Ok(page));
    server_.Route("/h/three.html", HttpResponse::Ok(ListingPage("Three", "")));
    files_.Write("one.html", page);
    std::string first;
    int before = 0;  // pages captured before the host's
    switch (r.place) {
        case Place::kFirstPage:
            first = "file://" + files_.Join("one.html");
            break;
        case Place::kLaterPage:
            first = server_.Url("/h/one.html");
            before = 1;
            break;
        case Place::kUrl:
            first = written;
            before = -1;
            break;
    }
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const ChildResult run = RunCapture(install, first, 60000);
    ASSERT_FALSE(run.timedOut) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    if (!r.c->shown) {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string encoded = Three(r.c->printed ? r.c->printed : r.c->written);
        if (r.place == Place::kUrl) {
            EXPECT_NE(run.err.find(encoded +
                                   ": the page cannot be displayed: the address was "
                                   "refused: it " +
                                   r.c->fault),
                      std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(lines.size(), static_cast<size_t>(before)) << run.out;
            EXPECT_NE(run.err.find("the next page was refused: " + encoded + " " + r.c->fault),
                      std::string::npos)
                << run.err;
        }
        for (const HttpRequest& request : server_.Requests())
            EXPECT_NE(request.path, "/h/three.html");
        return;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string shown = Three(r.c->shown);
    // The last page is the host's: printed, recorded and asked for as the
    // browser writes it.
    ASSERT_EQ(lines.size(), static_cast<size_t>(before + 1)) << run.out << run.err;
    if (r.place == Place::kUrl) {
        EXPECT_NE(run.err.find("opening " + shown + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the listing ended: the first page (" + shown + ")"),
                  std::string::npos)
            << run.err;
    } else {
        EXPECT_EQ(lines.back().address, shown);
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines.back().markupPath)), shown);
        EXPECT_NE(ReadFileBytes(lines.back().textPath).find("Three entry"), std::string::npos);
    }
    bool asked = false;
    for (const HttpRequest& request : server_.Requests()) {
        if (request.path != "/h/three.html") continue;
        asked = true;
        EXPECT_EQ(request.Header("Host"),
                  std::string(r.c->shown) + ":" + std::to_string(server_.Port()));
    }
    EXPECT_TRUE(asked);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostNames, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<HostRun>& info) {
                             return RunName(info.param);
                         });

}  // namespace

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

class HostNamesOfRedirects : public ::testing::TestWithParam<int> {};

// A redirect to a host that cannot be written is refused as a link to it
// is; one to a host beyond ASCII is followed at its ASCII name.
TEST_P(HostNamesOfRedirects, AreTakenAsALinksAre) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const int visible = GetParam();
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "followed");
        HttpServer server;
        const std::string port = std::to_string(server.Port());
        const std::string written =
            refused ? "xn--zz" : "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.localhost";
        const std::string shown = refused ? "xn--zz" : "xn--e1afmkfd.localhost";
        server.Route("/r/one.html", HttpResponse::Ok(ListingPage("One", "two.html")));
        server.Route("/r/two.html", HttpResponse::Redirect(
                                        302, "http://" + written + ":" + port + "/r/three.html"));
        server.Route("/r/three.html", HttpResponse::Ok(ListingPage("Three", "")));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        const ChildResult run = RunCapture(install, server.Url("/r/one.html"), 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        const std::string target = "http://" + shown + ":" + port + "/r/three.html";
        const std::vector<PageLine> lines = ParsePageLines(run.out);
        if (refused) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_TRUE(lines.empty()) << run.out;
            EXPECT_NE(run.err.find("the next page was refused: " + target +
                                   " has a host that cannot be written in ASCII"),
                      std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
            EXPECT_EQ(lines[0].address, target);
        }
        bool asked = false;
        for (const HttpRequest& request : server.Requests())
            asked = asked || request.path == "/r/three.html";
        EXPECT_EQ(asked, !refused);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostNamesOfRedirects, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "Visible" : "Invisible";
                         });

}  // namespace

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::TempDir;

class UrlSerialisations : public ::testing::TestWithParam<int> {};

// The first page's address as the URL standard writes it: the scheme in
// small letters, an empty path as "/", the slashes after a special scheme,
// a user's password percent-encoded, file://localhost/ as file:///.
TEST_P(UrlSerialisations, AreOpenedAndShownAsABrowserWritesThem) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const int visible = GetParam();
    HttpServer server;
    server.Route("/", HttpResponse::Ok(ListingPage("Root", "")));
    server.Route("/h/three.html", HttpResponse::Ok(ListingPage("Three", "")));
    TempDir files;
    files.Write("three.html", ListingPage("Three", ""));
    const std::string at = server.HostPort();
    struct Case {
        std::string given, shown;
    };
    const Case cases[] = {
        {"HTTP://" + at, "http://" + at + "/"},
        {"http:/" + at + "/h/three.html", "http://" + at + "/h/three.html"},
        {"http:\\\\" + at + "\\h\\three.html", "http://" + at + "/h/three.html"},
        {"http://us er:p@ss@" + at + "/h/three.html",
         "http://us%20er:p%40ss@" + at + "/h/three.html"},
        {"file://localhost" + files.Join("three.html"), "file://" + files.Join("three.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        const ChildResult run = RunCapture(install, c.given, 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("opening " + c.shown + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the listing ended: the first page (" + c.shown + ")"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(
            SourceUrlOf(pagelark::testkit::ReadFileBytes(install.WorkFolder() + "/PageInput.html")),
            c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UrlSerialisations, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "Visible" : "Invisible";
                         });

}  // namespace
