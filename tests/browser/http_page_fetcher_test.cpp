// The HTTP page fetcher against the loopback test server.
#include "http_page_fetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "logging.h"
#include "platform/robustness_trickle_server.h"
#include "testkit/http_server.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"
#include "win32/clock.h"
#include "win32/step_record.h"

namespace {

using pagelark::inet::Credentials;
using pagelark::inet::CredentialsQuestion;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

constexpr const char* kPage = "<html><body><p>Results 11-20</p></body></html>";

// Every test: no person is asked, the 3-minute time-outs last 180 ms, and
// the log goes to a file of the test's own.
class HttpPageFetcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::logging::ResetForTests();
        ASSERT_EQ(LogOpen(LogPath().c_str(), "Vantoria", "Pagelark", "a"), 1);
        pagelark::inet::SetCredentialsPrompt(
            [this](const CredentialsQuestion& q) -> std::optional<Credentials> {
                ++prompts_;
                lastQuestion_ = q;
                return answer_;
            });
    }
    void TearDown() override {
        pagelark::inet::SetCredentialsPrompt(nullptr);
        pagelark::logging::ResetForTests();
    }

    std::string LogPath() const { return dir_.Join("Larkcore.log"); }
    // The log written since the last call; the log starts afresh.
    std::string TakeLog() {
        LogClose();
        std::string text = pagelark::testkit::ReadFileBytes(LogPath());
        std::remove(LogPath().c_str());
        LogOpen(LogPath().c_str(), "Vantoria", "Pagelark", "a");
        return text;
    }

    pagelark::testkit::RegistryScope registry_;
    pagelark::testkit::TempDir dir_;

    HttpServer server_;
    // 180 s becomes 1.8 s: short against the silent server, yet long enough
    // that a loaded machine never stalls a good transfer that long.
    pagelark::inet::ScopedTimeoutScale fast_{0.01};
    std::optional<Credentials> answer_;  // nullopt: the prompt is cancelled
    int prompts_ = 0;
    CredentialsQuestion lastQuestion_;
};

HttpResponse Raw(const std::string& bytes) {
    HttpResponse r;
    r.raw = bytes;
    return r;
}

TEST_F(HttpPageFetcherTest, ResultCodes) {
    HttpServer& s = server_;
    s.Route("/ok", HttpResponse::Ok(kPage));
    s.Route("/missing", HttpResponse::Status(404, "<html>not here</html>"));
    s.Route("/empty", HttpResponse::Ok(""));
    s.Route("/error", HttpResponse::Status(500, "<html>oops</html>"));
    s.Route("/nocontent", HttpResponse::Status(204));
    s.Route("/weird", Raw("HTTP/1.1 999 Odd\r\nContent-Length: 4\r\n\r\nbody"));
    s.Route("/relative", HttpResponse::Redirect(302, "ok"));
    s.Route("/rooted", HttpResponse::Redirect(301, "/ok"));
    s.Route("/seeother", HttpResponse::Redirect(303, s.Url("/ok")));
    s.Route("/protocolrelative", HttpResponse::Redirect(302, "//" + s.HostPort() + "/ok"));
    s.Route("/lower", Raw("HTTP/1.1 302 Found\r\nlocation: /ok\r\nContent-Length: 0\r\n\r\n"));
    s.Route("/loop1", HttpResponse::Redirect(302, "/loop2"));
    s.Route("/loop2", HttpResponse::Redirect(302, "/loop3"));
    s.Route("/loop3", HttpResponse::Redirect(302, "/ok"));
    s.Route("/nolocation", HttpResponse::RedirectWithoutLocation(301));
    HttpResponse contentLocation = HttpResponse::RedirectWithoutLocation(302);
    contentLocation.headers.emplace_back("Content-Location", "/ok");
    s.Route("/contentlocation", contentLocation);
    s.Route("/tohttps", HttpResponse::Redirect(302, "https://127.0.0.1/secure"));
    s.Route("/control",
            Raw("HTTP/1.1 302 Found\r\nLocation: /o\x01k\r\nContent-Length: 0\r\n\r\n"));
    s.Route("/tabbed", HttpResponse::Redirect(302, "ht\ttp://" + s.HostPort() + "/ok"));
    s.Route("/tofile", HttpResponse::Redirect(302, "file:///etc/hostname"));
    s.Route("/q/list", HttpResponse::Redirect(302, "ok"));
    s.Route("/q/ok", HttpResponse::Ok(kPage));
    s.RouteBasicAuth("/private", "ann", "pw", "Members", HttpResponse::Ok(kPage));
    s.Route("/quiet", HttpResponse::Silent());
    HttpResponse drop;
    drop.dropConnection = true;
    s.Route("/drop", drop);

    INTERNET_PORT closedPort;
    {
        HttpServer gone;
        closedPort = gone.Port();
    }
    std::string closed = "http://127.0.0.1:" + std::to_string(closedPort) + "/";

    const char* fail0 = "Catch iret Entered, Failure Value = 0";
    const char* failed = "GtNtPg - returned -1";
    const char* success = "GetNxtPg - returned success";
    const char* internet = "CIExce in GtNePg";
    struct Case {
        std::string address;
        int result;
        const char* markup;  // expected markup afterwards
        const char* final;   // expected final address path, "" when not set
        const char* log;     // a line the log must hold
    } cases[] = {
        {"", 0, "", "", "GetNt - ul is empty"},
        {s.Url("/ok"), 1, kPage, "/ok", success},
        {"https://127.0.0.1:1/ok", 0, "", "", fail0},
        {"/ok", 0, "", "", fail0},
        {"www.example.com/ok", 0, "", "", fail0},
        {s.Url("/missing"), 0, "", "", fail0},
        // An empty body is a page, as the browser shows an empty page.
        {s.Url("/empty"), 1, "", "/empty", success},
        {s.Url("/error"), -1, "", "", failed},
        {s.Url("/nocontent"), -1, "", "", failed},
        {s.Url("/weird"), -1, "", "", "Catch iret Entered, Failure Value = -1"},
        {s.Url("/relative"), 1, kPage, "/ok", "Dl Html successful"},
        {s.Url("/rooted"), 1, kPage, "/ok", success},
        {s.Url("/seeother"), 1, kPage, "/ok", success},
        // A target without scheme names its host: the scheme of the request.
        {s.Url("/protocolrelative"), 1, kPage, "/ok", success},
        {s.Url("/lower"), 1, kPage, "/ok", success},
        {s.Url("/loop2"), 1, kPage, "/ok", success},  // two redirects are followed
        {s.Url("/loop1"), -1, "", "", failed},        // the third one ends the exchange
        {s.Url("/nolocation"), -3, "", "", "Catch iret Entered, Failure Value = -3"},
        {s.Url("/contentlocation"), -3, "", "", "Catch iret Entered, Failure Value = -3"},
        {s.Url("/tohttps"), 0, "", "", fail0},
        {s.Url("/control"), 0, "", "", fail0},
        // A tab in the target's scheme is no part of it; a target with a
        // scheme of its own stays as it is, and is no HTTP address.
        {s.Url("/tabbed"), 1, kPage, "/ok", success},
        {s.Url("/tofile"), 0, "", "", fail0},
        // The current address's query takes no part in a relative target.
        {s.Url("/q/list?from=/a/b"), 1, kPage, "/q/ok", success},
        {s.Url("/ok\r\nX-Injected: 1"), 0, "", "", fail0},
        {s.Url("/private"), -4, "", "", "Catch iret Entered, Failure Value = -4"},  // cancelled
        {s.Url("/quiet"), -4, "", "", internet},                                    // time-out
        {s.Url("/drop"), -4, "", "", internet},  // connection aborted
        {closed, -4, "", "", internet},          // nobody listens
    };
    for (const auto& c : cases) {
        CHttpPageFetcher fetcher;
        CString markup = "<html>markup of the previous page</html>";
        CString final = "unchanged";
        auto start = std::chrono::steady_clock::now();
        int result = fetcher.GetNextPage(c.address.c_str(), markup, final);
        EXPECT_EQ(result, c.result) << c.address;
        EXPECT_STREQ(markup, c.markup) << c.address;
        std::string expectedFinal = *c.final ? s.Url(c.final) : "unchanged";
        EXPECT_STREQ(final, expectedFinal.c_str()) << c.address;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.address;
        std::string log = TakeLog();
        EXPECT_NE(log.find("Entered GetNt Page"), std::string::npos) << c.address;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.address << "\n" << log;
    }
    // Nothing with a control byte reached the server.
    for (const auto& r : s.Requests()) {
        EXPECT_EQ(r.path.find('\x01'), std::string::npos);
        EXPECT_EQ(r.path.find("file:"), std::string::npos) << r.path;
    }
    EXPECT_EQ(s.CountRequests("/ok\r\nX-Injected: 1"), 0);
}

// What ended a fetch that found no page, as the capture's step record has
// it: the kind, the address and the cause.
struct Noted {
    pagelark::step::FailureKind kind;
    std::string target, cause;
    bool operator==(const Noted&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Noted& n) {
    return out << static_cast<int>(n.kind) << " " << n.target << ": " << n.cause;
}
std::optional<Noted> NotedFailure() {
    const auto f = pagelark::step::StepFailure();
    if (!f) return std::nullopt;
    return Noted{f->kind, f->target, f->cause};
}

TEST_F(HttpPageFetcherTest, AnAddressItCannotFetchIsNotedAsRefused) {
    using pagelark::step::FailureKind;
    HttpServer& s = server_;
    s.Route("/tohttps", HttpResponse::Redirect(302, "https://127.0.0.1/secure"));
    s.Route("/missing", HttpResponse::Status(404));
    const char* why = "is not an http address";
    struct Case {
        std::string address;
        std::optional<Noted> noted;
    } cases[] = {
        {"", std::nullopt},
        {"https://127.0.0.1:1/ok", Noted{FailureKind::kRefused, "https://127.0.0.1:1/ok", why}},
        {"/ok", Noted{FailureKind::kRefused, "/ok", why}},
        {"www.example.com/ok", Noted{FailureKind::kRefused, "www.example.com/ok", why}},
        {"file:///etc/hostname", Noted{FailureKind::kRefused, "file:///etc/hostname", why}},
        {"ftp://127.0.0.1/list.html",
         Noted{FailureKind::kRefused, "ftp://127.0.0.1/list.html", why}},
        // A redirect's target is refused as the first address is.
        {s.Url("/tohttps"), Noted{FailureKind::kRefused, "https://127.0.0.1/secure", why}},
        // A page that is not there is no refusal.
        {s.Url("/missing"), Noted{FailureKind::kHttpAnswer, s.Url("/missing"), "HTTP 404"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        pagelark::step::Clear();
        CHttpPageFetcher fetcher;
        CString markup;
        EXPECT_EQ(fetcher.GetNextPage(c.address.c_str(), markup), 0);
        EXPECT_EQ(NotedFailure(), c.noted);
    }
    pagelark::step::Clear();
}

TEST_F(HttpPageFetcherTest, AThirdRedirectNamesTheFetchersLimit) {
    server_.Route("/loop1", HttpResponse::Redirect(302, "/loop2"));
    server_.Route("/loop2", HttpResponse::Redirect(302, "/loop3"));
    server_.Route("/loop3", HttpResponse::Redirect(302, "/ok"));
    pagelark::step::Clear();
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/loop1").c_str(), markup), -1);
    EXPECT_EQ(NotedFailure(),
              (Noted{pagelark::step::FailureKind::kHttpAnswer, server_.Url("/loop3"),
                     "the redirects did not end: the fetcher follows at most two"}));
    EXPECT_EQ(server_.CountRequests("/ok"), 0);
    pagelark::step::Clear();
}

// A redirect's target goes on as a browser resolves it against the address
// that answered: the server is never asked for a dot segment.
TEST_F(HttpPageFetcherTest, ARedirectGoesOnAtTheAddressABrowserResolves) {
    HttpServer& s = server_;
    s.Route("/ok", HttpResponse::Ok(kPage));
    const std::pair<const char*, const char*> redirects[] = {
        {"/c/a/dots", "../x/../../ok"},
        {"/c/a/back", "..\\..\\ok"},
        {"/c/a/encoded", "/%2e%2e/c/%2E%2E/ok"},
        {"/c/a/above", "../../../../ok"},
        {"/c/a/absolute", "http://{host}/c/./a/../../ok"},
    };
    for (const auto& [from, to] : redirects) {
        SCOPED_TRACE(from);
        std::string location = to;
        if (const size_t at = location.find("{host}"); at != std::string::npos)
            location.replace(at, 6, s.HostPort());
        s.Route(from, HttpResponse::Redirect(302, location));
        CHttpPageFetcher fetcher;
        CString markup, final;
        EXPECT_EQ(fetcher.GetNextPage(s.Url(from).c_str(), markup, final), 1);
        EXPECT_STREQ(final, s.Url("/ok").c_str());
        EXPECT_STREQ(markup, kPage);
    }
    for (const auto& r : s.Requests()) {
        EXPECT_EQ(r.target.find("/."), std::string::npos) << r.target;
        EXPECT_EQ(r.target.find('\\'), std::string::npos) << r.target;
        EXPECT_EQ(r.target.find("%2"), std::string::npos) << r.target;
    }
}

// A 307 or 308 keeps the request's method; the fetcher follows neither, and
// the capture is told so with the address that answered it.
TEST_F(HttpPageFetcherTest, A307Or308IsNotFollowedAndSaidSo) {
    HttpServer& s = server_;
    s.Route("/ok", HttpResponse::Ok(kPage));
    s.Route("/t307", HttpResponse::Redirect(307, "/ok"));
    s.Route("/t308", HttpResponse::Redirect(308, "/ok"));
    s.Route("/hop", HttpResponse::Redirect(302, "/t308"));
    const struct {
        const char* from;
        const char* answered;
        const char* cause;
    } cases[] = {
        {"/t307", "/t307", "HTTP 307: the fetcher follows only 301, 302 and 303 redirects"},
        {"/t308", "/t308", "HTTP 308: the fetcher follows only 301, 302 and 303 redirects"},
        {"/hop", "/t308", "HTTP 308: the fetcher follows only 301, 302 and 303 redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        pagelark::step::Clear();
        CHttpPageFetcher fetcher;
        CString markup;
        EXPECT_EQ(fetcher.GetNextPage(s.Url(c.from).c_str(), markup), -1);
        EXPECT_EQ(NotedFailure(),
                  (Noted{pagelark::step::FailureKind::kHttpAnswer, s.Url(c.answered), c.cause}));
    }
    EXPECT_EQ(s.CountRequests("/ok"), 0);
    pagelark::step::Clear();
}

// A 3xx that sends no client on (300, 304, 305, 306, an unknown one) is an
// answer of its own, with a Location or not: the fetcher reads only a 200
// body, and the capture is told the status, not that redirects went on.
TEST_F(HttpPageFetcherTest, AnotherThreeHundredIsSaidAsTheStatusItIs) {
    HttpServer& s = server_;
    s.Route("/ok", HttpResponse::Ok(kPage));
    for (int status : {300, 304, 305, 306, 399}) {
        for (bool location : {true, false}) {
            SCOPED_TRACE(std::to_string(status) + (location ? " with" : " without"));
            const std::string path = "/s" + std::to_string(status) + (location ? "l" : "");
            HttpResponse answer = HttpResponse::Status(status, "<html>choices</html>");
            if (location) answer.headers.emplace_back("Location", "/ok");
            s.Route(path, answer);
            pagelark::step::Clear();
            CHttpPageFetcher fetcher;
            CString markup;
            EXPECT_EQ(fetcher.GetNextPage(s.Url(path).c_str(), markup), -1);
            EXPECT_TRUE(markup.IsEmpty());
            EXPECT_EQ(NotedFailure(), (Noted{pagelark::step::FailureKind::kHttpAnswer, s.Url(path),
                                             "HTTP " + std::to_string(status)}));
        }
    }
    EXPECT_EQ(s.CountRequests("/ok"), 0);
    pagelark::step::Clear();
}

TEST_F(HttpPageFetcherTest, TheWholeFetchIsBoundedAtThreeMinutes) {
    // A byte every 50 ms keeps each receive short of its time-out; the whole
    // body would take 100 s. 180 s become 360 ms.
    pagelark::inet::ScopedTimeoutScale faster(0.002);
    const std::string body(2000, 's');
    pagelark::robustness::TrickleServer slow(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2000\r\n\r\n", body, 50);
    pagelark::step::Clear();
    CHttpPageFetcher fetcher;
    CString markup = "<html>markup of the previous page</html>";
    EXPECT_EQ(fetcher.GetNextPage(slow.Url("/slow").c_str(), markup), -4);
    EXPECT_STREQ(markup, "");
    EXPECT_LT(slow.Sent(), 2000);
    EXPECT_EQ(NotedFailure(), (Noted{pagelark::step::FailureKind::kHttpAnswer, slow.Url("/slow"),
                                     "no complete answer in 180 s"}));
    EXPECT_NE(TakeLog().find("CIExce in GtNePg"), std::string::npos);
    pagelark::step::Clear();
}

TEST_F(HttpPageFetcherTest, ThePromptsTimeCountsTowardsTheBound) {
    // The person takes three minutes and more over the credentials: the
    // request is not sent again.
    pagelark::testkit::VirtualClock clock;
    server_.RouteBasicAuth("/private", "ann", "pw", "Members", HttpResponse::Ok(kPage));
    pagelark::inet::SetCredentialsPrompt(
        [this](const CredentialsQuestion&) -> std::optional<Credentials> {
            ++prompts_;
            Sleep(pagelark::inet::EffectiveTimeout(181000));
            return Credentials{"ann", "pw"};
        });
    pagelark::step::Clear();
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/private").c_str(), markup), -4);
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(server_.CountRequests("/private"), 1);
    EXPECT_EQ(NotedFailure(), (Noted{pagelark::step::FailureKind::kHttpAnswer,
                                     server_.Url("/private"), "no complete answer in 180 s"}));
    pagelark::step::Clear();
}

TEST_F(HttpPageFetcherTest, ABodyOver64MBEndsTheFetch) {
    // 64 MB take a while on a loaded machine: the time-outs as they are.
    pagelark::inet::ScopedTimeoutScale realTime(1.0);
    server_.Route("/huge", HttpResponse::Ok(std::string((64u << 20) + 1, 'h')));
    pagelark::step::Clear();
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/huge").c_str(), markup), -4);
    EXPECT_STREQ(markup, "");
    EXPECT_EQ(NotedFailure(), (Noted{pagelark::step::FailureKind::kHttpAnswer, server_.Url("/huge"),
                                     "the page is larger than 64 MB"}));
    pagelark::step::Clear();
}

TEST_F(HttpPageFetcherTest, RunsOnTheVirtualClock) {
    // The network is real time; a test on the virtual clock sees a fetch and
    // its time-out end without the clock moving (the thread in the request
    // holds it busy) and without a wait that never ends.
    pagelark::testkit::VirtualClock vc;
    server_.Route("/ok", HttpResponse::Ok(kPage));
    server_.Route("/quiet", HttpResponse::Silent());
    ULONGLONG t0 = pagelark::clock::NowMs();
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/ok").c_str(), markup), 1);
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/quiet").c_str(), markup), -4);
    EXPECT_EQ(pagelark::clock::NowMs(), t0);
}

TEST_F(HttpPageFetcherTest, SendsTheStandardHeaders) {
    server_.Route("/list", HttpResponse::Ok(kPage));
    CHttpPageFetcher fetcher;
    CString markup;
    ASSERT_EQ(fetcher.GetNextPage(server_.Url("/list?page=2").c_str(), markup), 1);
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& q = requests[0];
    EXPECT_EQ(q.method, "GET");
    EXPECT_EQ(q.target, "/list?page=2");
    EXPECT_EQ(q.Header("Accept"), "text/*");
    EXPECT_EQ(q.Header("User-Agent"), CHttpPageFetcher::GetUserAgent().GetString());
    EXPECT_EQ(q.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(q.body.empty());
}

TEST_F(HttpPageFetcherTest, CredentialsAnsweredAreSentAgain) {
    server_.RouteBasicAuth("/private", "ann", "pw", "Members", HttpResponse::Ok(kPage));
    answer_ = Credentials{"ann", "pw"};
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/private").c_str(), markup), 1);
    EXPECT_STREQ(markup, kPage);
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(lastQuestion_.server, "127.0.0.1");
    EXPECT_EQ(lastQuestion_.realm, "Members");
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"),
              "Basic " + HttpServer::BasicCredentials("ann", "pw"));
}

TEST_F(HttpPageFetcherTest, ThirdPromptEndsTheExchange) {
    server_.RouteBasicAuth("/private", "ann", "pw", "Members", HttpResponse::Ok(kPage));
    answer_ = Credentials{"ann", "wrong"};
    CHttpPageFetcher fetcher;
    CString markup = "<html>old</html>";
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/private").c_str(), markup), -1);
    EXPECT_STREQ(markup, "");
    EXPECT_EQ(prompts_, 3);
    EXPECT_EQ(server_.CountRequests("/private"), 3);
}

TEST_F(HttpPageFetcherTest, CancelledPromptIsMinusFour) {
    server_.RouteBasicAuth("/private", "ann", "pw", "Members", HttpResponse::Ok(kPage));
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/private").c_str(), markup), -4);
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(server_.CountRequests("/private"), 1);
}

TEST_F(HttpPageFetcherTest, BodiesAreReadWhole) {
    auto body = [](size_t n) {
        std::string b = "<html><body>";
        while (b.size() < n - 14) b += static_cast<char>('a' + b.size() % 26);
        return b + "</body></html>";
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool chunked;
    } cases[] = {
        {"1023 bytes", body(1023), false},
        {"1024 bytes", body(1024), false},
        {"2046 bytes", body(2046), false},
        {"2047 bytes chunked", body(2047), true},
        {"large chunked", body(700 * 1024 + 5), true},
    };
    for (const auto& c : cases) {
        HttpResponse r = HttpResponse::Ok(c.bytes);
        r.chunked = c.chunked;
        r.chunkSize = 1000;
        server_.Route("/body", r);
        CHttpPageFetcher fetcher;
        CString markup;
        EXPECT_EQ(fetcher.GetNextPage(server_.Url("/body").c_str(), markup), 1) << c.what;
        EXPECT_EQ(markup.GetLength(), static_cast<int>(c.bytes.size())) << c.what;
        EXPECT_TRUE(markup == c.bytes.c_str()) << c.what;
    }
}

TEST_F(HttpPageFetcherTest, ANulByteEndsItsChunkOnly) {
    using namespace std::string_literals;
    // Each 1023-byte read is taken as text up to its first NUL.
    std::string first(1023, 'a');
    first[10] = '\0';
    server_.Route("/nul", HttpResponse::Ok(first + "tail"));
    // A NUL in a later chunk, or a body without one.
    std::string later = std::string(1023, 'b') + "c\0d"s;
    server_.Route("/later", HttpResponse::Ok(later));
    server_.Route("/none", HttpResponse::Ok(std::string(2000, 'e')));
    CHttpPageFetcher fetcher;
    CString markup;
    pagelark::step::Clear();
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/nul").c_str(), markup), 1);
    EXPECT_STREQ(markup, "aaaaaaaaaatail");
    // The capture learns that the page lost what followed its NUL.
    EXPECT_EQ(pagelark::step::FirstNulByteCut(), server_.Url("/nul"));
    pagelark::step::Clear();
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/later").c_str(), markup), 1);
    EXPECT_EQ(std::string(markup.GetString()), std::string(1023, 'b') + "c");
    EXPECT_EQ(pagelark::step::FirstNulByteCut(), server_.Url("/later"));
    pagelark::step::Clear();
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/none").c_str(), markup), 1);
    EXPECT_FALSE(pagelark::step::FirstNulByteCut());
    // A NUL as the first byte leaves an empty page, and it too is said.
    server_.Route("/first", HttpResponse::Ok("\0<html><body>lost</body></html>"s));
    pagelark::step::Clear();
    EXPECT_EQ(fetcher.GetNextPage(server_.Url("/first").c_str(), markup), 1);
    EXPECT_TRUE(markup.IsEmpty());
    EXPECT_EQ(pagelark::step::FirstNulByteCut(), server_.Url("/first"));
}

TEST_F(HttpPageFetcherTest, InnerStepsWithoutObjects) {
    CHttpPageFetcher f;
    CHttpConnection* noConnection = nullptr;
    CHttpFile* noRequest = nullptr;
    CString text;
    struct Case {
        const char* step;
        int result;
        int expected;
    } cases[] = {
        {"OpenRequest without connection", f.OpenRequest(nullptr, noRequest, "/", 0), -1},
        {"AddStandardHeaders", f.AddStandardHeaders(nullptr, text), -2},
        {"SendGetRequest", f.SendGetRequest(nullptr), -2},
        {"SendPostRequest", f.SendPostRequest(nullptr, "a=1", ""), -2},
        {"DownloadHtml", f.DownloadHtml(nullptr, text), -2},
        {"FollowRedirect", f.FollowRedirect(noConnection, noRequest, text), -2},
        {"HandleAuthentication without connection", f.HandleAuthentication(nullptr, nullptr), -1},
        {"CloseRequest of nothing", f.CloseRequest(noConnection, noRequest), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.step;

    CInternetSession session;
    CHttpConnection* connection = nullptr;
    CString object;
    EXPECT_EQ(f.OpenConnection(session, connection, "http://127.0.0.1:8/a?b", object), 1);
    EXPECT_STREQ(object, "/a?b");
    CHttpFile* request = nullptr;
    EXPECT_EQ(f.OpenRequest(connection, request, "/", 2), 0);  // neither GET nor POST
    EXPECT_EQ(request, nullptr);
    EXPECT_EQ(f.HandleAuthentication(connection, nullptr), -2);
    EXPECT_EQ(f.CloseRequest(connection, request), 1);
    EXPECT_EQ(connection, nullptr);
}

TEST_F(HttpPageFetcherTest, PostTwinSendsBodyAndHeaders) {
    server_.Route("/search", HttpResponse::Ok(kPage));
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(
        fetcher.PostNextPage(server_.Url("/ignored").c_str(), "/search", "q=lark&page=2", markup),
        1);
    EXPECT_STREQ(markup, kPage);
    auto q = server_.Requests().at(0);
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.target, "/search");
    EXPECT_EQ(q.body, "q=lark&page=2");
    EXPECT_EQ(q.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(fetcher.PostNextPage(server_.Url("/x").c_str(), "/search", "", markup), 0);
    EXPECT_EQ(fetcher.PostNextPage("", "/search", "a=1", markup), 0);
}

std::string RefreshPage(const std::string& content, bool hidden = false) {
    const std::string meta = "<meta http-equiv=\"Refresh\" content=\"" + content + "\">";
    return "<html><head>" + (hidden ? "<noscript>" + meta + "</noscript>" : meta) +
           "</head><body>One moment</body></html>";
}

// A page that refreshes at once to another address is left for that page,
// as the browser leaves it: by a GET, each hop with the fetcher's own
// limits, five hops at most; a refresh to the address asked for, a later
// one, one inside <noscript> and one to a local file stay on their page.
TEST_F(HttpPageFetcherTest, ARefreshAtOnceIsFollowedAsTheBrowserFollowsIt) {
    HttpServer& s = server_;
    s.Route("/list2", HttpResponse::Ok(kPage));
    s.Route("/go", HttpResponse::Ok(RefreshPage("0; url=list2")));
    s.Route("/self", HttpResponse::Ok(RefreshPage("0; URL='/self'")));
    s.Route("/later", HttpResponse::Ok(RefreshPage("5; url=/list2")));
    s.Route("/hidden", HttpResponse::Ok(RefreshPage("0; url=/list2", true)));
    s.Route("/local", HttpResponse::Ok(RefreshPage("0; url=file:///etc/hostname")));
    for (int i = 1; i <= 7; ++i)
        s.Route("/hop" + std::to_string(i),
                HttpResponse::Ok(RefreshPage("0; url=/hop" + std::to_string(i + 1))));
    // Each hop may be redirected twice.
    s.Route("/moved", HttpResponse::Redirect(302, "/moved2"));
    s.Route("/moved2", HttpResponse::Redirect(302, "/moving"));
    s.Route("/moving", HttpResponse::Ok(RefreshPage("0;url=/again")));
    s.Route("/again", HttpResponse::Redirect(301, "/again2"));
    s.Route("/again2", HttpResponse::Redirect(303, "/list2"));
    struct Case {
        const char* first;
        const char* final;  // where the fetch ends; its page is the markup
    } cases[] = {
        {"/go", "/list2"},    {"/self", "/self"}, {"/later", "/later"}, {"/hidden", "/hidden"},
        {"/local", "/local"}, {"/hop1", "/hop6"}, {"/moved", "/list2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        CHttpPageFetcher fetcher;
        CString markup, final;
        EXPECT_EQ(fetcher.GetNextPage(s.Url(c.first).c_str(), markup, final), 1);
        EXPECT_STREQ(final, s.Url(c.final).c_str());
        // The page the fetch ended on: the listing, or the refresh page itself.
        const std::string text = std::string(c.final) == "/list2" ? "Results 11-20" : "One moment";
        EXPECT_NE(std::string(markup.GetString()).find(text), std::string::npos)
            << markup.GetString();
    }
    EXPECT_EQ(s.CountRequests("/hop7"), 0);
    EXPECT_EQ(s.CountRequests("/self"), 1);
    // The posted twin's refresh is a GET of the page it names.
    s.ClearRequests();
    CHttpPageFetcher fetcher;
    CString markup;
    EXPECT_EQ(fetcher.PostNextPage(s.Url("/go").c_str(), "/go", "q=lark", markup), 1);
    EXPECT_STREQ(markup, kPage);
    const auto requests = s.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/list2");
    // A refresh to an address the fetcher cannot fetch is refused as such.
    s.Route("/secure", HttpResponse::Ok(RefreshPage("0; url=https://127.0.0.1:1/ok")));
    pagelark::step::Clear();
    EXPECT_EQ(fetcher.GetNextPage(s.Url("/secure").c_str(), markup), 0);
    EXPECT_EQ(NotedFailure(), (Noted{pagelark::step::FailureKind::kRefused,
                                     "https://127.0.0.1:1/ok", "is not an http address"}));
    pagelark::step::Clear();
}

// The cookies an answer set, on a redirect as on a page, go with every
// later request of the process, from any fetcher, as the cookie rules let
// them; a fetch of the process's other sessions sees them too.
TEST_F(HttpPageFetcherTest, CookiesLastForTheProcess) {
    HttpServer& s = server_;
    const auto setting = [](const char* cookie, HttpResponse r) {
        r.headers.push_back({"Set-Cookie", cookie});
        return r;
    };
    s.Route("/start", setting("sid=r1; Path=/", HttpResponse::Redirect(302, "/list/1")));
    s.Route("/list/1", setting("view=dense; Path=/list", HttpResponse::Ok(kPage)));
    s.Route("/list/2", HttpResponse::Ok(kPage));
    s.Route("/other", HttpResponse::Ok(kPage));
    s.Route("/logout", setting("sid=; Max-Age=0; Path=/", HttpResponse::Ok(kPage)));
    CString markup;
    EXPECT_EQ(CHttpPageFetcher().GetNextPage(s.Url("/start").c_str(), markup), 1);
    EXPECT_EQ(CHttpPageFetcher().GetNextPage(s.Url("/list/2").c_str(), markup), 1);
    EXPECT_EQ(CHttpPageFetcher().GetNextPage(s.Url("/other").c_str(), markup), 1);
    EXPECT_EQ(CHttpPageFetcher().GetNextPage(s.Url("/logout").c_str(), markup), 1);
    EXPECT_EQ(CHttpPageFetcher().GetNextPage(s.Url("/list/2").c_str(), markup), 1);
    std::vector<std::pair<std::string, std::string>> sent;
    for (const HttpRequest& q : s.Requests()) sent.push_back({q.target, q.Header("Cookie")});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/start", ""},       {"/list/1", "sid=r1"}, {"/list/2", "view=dense; sid=r1"},
        {"/other", "sid=r1"}, {"/logout", "sid=r1"}, {"/list/2", "view=dense"},
    };
    EXPECT_EQ(sent, expected);
}

TEST(HttpPageFetcherNamesTest, OsNames) {
    struct Case {
        BOOL ok;
        DWORD platform, major, minor;
        const char* name;
    } cases[] = {
        {FALSE, 2, 5, 1, "Windows"},       {TRUE, 1, 4, 0, "Windows 95"},
        {TRUE, 1, 4, 10, "Windows 98"},    {TRUE, 1, 4, 90, "Windows Me"},
        {TRUE, 1, 4, 3, "Windows"},        {TRUE, 2, 3, 51, "Windows NT 4.0"},
        {TRUE, 2, 4, 0, "Windows NT 4.0"}, {TRUE, 2, 5, 0, "Windows NT 5.0"},
        {TRUE, 2, 5, 1, "Windows NT 5.1"}, {TRUE, 2, 5, 2, "Windows NT 5.0"},
        {TRUE, 2, 6, 1, "Windows"},        {TRUE, 7, 5, 1, "Windows"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CHttpPageFetcher::OsNameFromVersion(c.ok, c.platform, c.major, c.minor),
                     c.name)
            << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(HttpPageFetcherNamesTest, UserAgentFromTheRegistry) {
    pagelark::testkit::RegistryScope registry;
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    CString os = CHttpPageFetcher::GetOsName();
    // No value: the built-in agent with the system's name.
    EXPECT_STREQ(CHttpPageFetcher::GetUserAgent(),
                 "Mozilla/4.0 (compatible; MSIE 5.0; " + os + ")");
    HKEY h = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
        ERROR_SUCCESS);
    auto set = [h](const std::string& value) {
        RegSetValueExA(h, "User Agent", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    };
    set("  Lark/2.0 (Win32; Win32)  ");
    EXPECT_STREQ(CHttpPageFetcher::GetUserAgent(), "Lark/2.0 (" + os + "; " + os + ")");
    set("   ");
    EXPECT_STREQ(CHttpPageFetcher::GetUserAgent(),
                 "Mozilla/4.0 (compatible; MSIE 5.0; " + os + ")");
    set(std::string(300, 'x'));  // does not fit: as if there were none
    EXPECT_STREQ(CHttpPageFetcher::GetUserAgent(),
                 "Mozilla/4.0 (compatible; MSIE 5.0; " + os + ")");
    RegCloseKey(h);
}

TEST(HttpPageFetcherTextTest, MarkupToText) {
    struct Case {
        const char* what;
        const char* markup;
        int result;
        const char* text;  // nullptr: the text is left as it was
    } cases[] = {
        {"null markup", nullptr, -1, nullptr},
        {"empty markup", "", -1, nullptr},
        {"no body text", "<html><head><title>T</title></head><body></body></html>", 1, ""},
        {"one paragraph", "<html><body><p>Page 2 of 9</p></body></html>", 12, "Page 2 of 9"},
        {"script and style left out",
         "<html><body><script>var x = 1;</script><style>p{}</style>Shown</body></html>", 6,
         "Shown"},
        {"entities decoded", "<html><body>Tom &amp; Jerry</body></html>", 12, "Tom & Jerry"},
    };
    for (const auto& c : cases) {
        CString text = "before";
        int result = CHttpPageFetcher::HtmlToText(c.markup, text);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_STREQ(text, c.text ? c.text : "before") << c.what;
    }
}

TEST_F(HttpPageFetcherTest, FetchedListingTurnsIntoText) {
    server_.ServeFolder("/site/", pagelark::testkit::FixturePath("inet"));
    CHttpPageFetcher fetcher;
    CString markup;
    ASSERT_EQ(fetcher.GetNextPage(server_.Url("/site/listing.html").c_str(), markup), 1);
    CString text;
    int result = CHttpPageFetcher::HtmlToText(markup, text);
    EXPECT_EQ(result, text.GetLength() + 1);
    EXPECT_GE(text.Find("Members 11-20 of 48"), 0) << text.GetString();
    EXPECT_GE(text.Find("Ada Byron"), 0) << text.GetString();
    EXPECT_LT(text.Find("trackVisit"), 0) << text.GetString();  // no script text
    EXPECT_LT(text.Find("<a"), 0) << text.GetString();
}

}  // namespace
