// The browser stand-in's loader: a local page is held to the bound of one
// page as a network page is, and read whole whatever size the system tells
// of it; over HTTP only the redirects a browser follows are followed (301,
// 302, 303, 307, 308), each with the method a browser sends, at most 20 and
// within the time of the whole load; any other answer is the page it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ie/loader.h"
#include "ie/page_bound.h"
#include "ie_test_util.h"
#include "testkit/http_server.h"
#include "win32/step_record.h"

namespace {

using namespace ie_test;
using pagelark::ie::kMaxPageBytes;
using pagelark::ie::LoadRequest;
using pagelark::ie::LoadResult;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

LoadResult LoadOnce(const std::string& url, bool post = false, const std::string& body = "") {
    LoadRequest request;
    request.url = url;
    request.post = post;
    request.body = body;
    return pagelark::ie::Load(request);
}

// A file of `size` bytes that takes no room: the bound is what is tried.
void WriteSparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

class IeLoader : public FilePagesTest {};

TEST_F(IeLoader, ALocalPageIsHeldToTheBoundOfOnePage) {
    const off_t bound = static_cast<off_t>(kMaxPageBytes);
    WriteSparse(pages_.Join("at.html"), bound);
    WriteSparse(pages_.Join("past.html"), bound + 1);
    const LoadResult at = LoadOnce(Url("at.html"));
    EXPECT_TRUE(at.ok) << at.error;
    EXPECT_EQ(at.bytes.size(), kMaxPageBytes);
    const LoadResult past = LoadOnce(Url("past.html"));
    EXPECT_FALSE(past.ok);
    EXPECT_TRUE(past.tooLarge);
    EXPECT_TRUE(past.bytes.empty());
    EXPECT_EQ(past.error, "the page is larger than 64 MB");
    // The browser shows its error page, and the capture learns the cause.
    pagelark::step::Clear();
    Window w(Url("past.html"));
    const auto failed = pagelark::step::BrowserLoadFailure();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->target, Url("past.html"));
    EXPECT_EQ(failed->cause, "the page is larger than 64 MB");
    EXPECT_NE(BodyText(DocumentOf(w.tab())).find("The page cannot be displayed"),
              std::string::npos);
    pagelark::step::Clear();
}

// A file whose size the system does not tell (it says 0) is read to its end.
TEST_F(IeLoader, AFileWhoseSizeIsNotToldIsReadToItsEnd) {
    const LoadResult r = LoadOnce("file:///proc/self/status");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.bytes.find("Name:"), std::string::npos);
    EXPECT_NE(r.bytes.find("VmRSS:"), std::string::npos);
}

TEST_F(IeLoader, OnlyTheRedirectsABrowserFollowsAreFollowed) {
    HttpServer server;
    server.Route("/to", HttpResponse::Ok("<body>the target</body>"));
    for (int status : {300, 301, 302, 303, 304, 305, 306, 307, 308, 399}) {
        SCOPED_TRACE(status);
        const std::string from = "/from" + std::to_string(status);
        HttpResponse answer = HttpResponse::Status(status, "<body>its own page</body>");
        answer.headers.emplace_back("Location", "/to");
        server.Route(from, answer);
        const bool followed =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        const LoadResult r = LoadOnce(server.Url(from));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.url, server.Url(followed ? "/to" : from));
        EXPECT_EQ(r.status, followed ? 200 : status);
        // A 304 has no body, whatever the server sends after it.
        EXPECT_EQ(r.bytes, followed        ? "<body>the target</body>"
                           : status == 304 ? ""
                                           : "<body>its own page</body>");
    }
    EXPECT_EQ(server.CountRequests("/to"), 5);
}

TEST_F(IeLoader, ARedirectSendsTheMethodABrowserSends) {
    HttpServer server;
    server.Route("/echo", [](const HttpRequest& q) {
        return HttpResponse::Ok(q.method + "|" + q.body + "|" + q.Header("Referer"));
    });
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        const std::string from = "/post" + std::to_string(status);
        server.Route(from, HttpResponse::Redirect(status, "/echo"));
        const LoadResult r = LoadOnce(server.Url(from), true, "page=2");
        ASSERT_TRUE(r.ok) << r.error;
        // 307 and 308 post again; the others become a GET without the body.
        // The address that redirected is the referrer, as the browser sends it.
        const bool again = status == 307 || status == 308;
        EXPECT_EQ(r.bytes, std::string(again ? "POST|page=2|" : "GET||") + server.Url(from));
    }
}

TEST_F(IeLoader, RedirectsEndAtTwentyAndWithinTheTimeOfTheLoad) {
    HttpServer server;
    server.Route("/end", HttpResponse::Ok("<body>end</body>"));
    for (int i = 0; i < 21; ++i) {
        server.Route("/r" + std::to_string(i),
                     HttpResponse::Redirect(302, i == 20 ? "/end" : "/r" + std::to_string(i + 1)));
    }
    const LoadResult twenty = LoadOnce(server.Url("/r1"));
    EXPECT_TRUE(twenty.ok) << twenty.error;
    EXPECT_EQ(twenty.url, server.Url("/end"));
    const LoadResult more = LoadOnce(server.Url("/r0"));
    EXPECT_FALSE(more.ok);
    EXPECT_EQ(more.error, "Maximum (20) redirects followed");
    EXPECT_EQ(server.CountRequests("/end"), 1);

    // Three answers of 150 ms each pass a load's 300 ms in all.
    for (int i = 0; i < 3; ++i) {
        HttpResponse slow = i < 2 ? HttpResponse::Redirect(302, "/slow" + std::to_string(i + 1))
                                  : HttpResponse::Ok("<body>late</body>");
        slow.delayMs = 150;
        server.Route("/slow" + std::to_string(i), slow);
    }
    LoadRequest request;
    request.url = server.Url("/slow0");
    request.timeoutMs = 300;
    const LoadResult late = pagelark::ie::Load(request);
    EXPECT_FALSE(late.ok);
    EXPECT_NE(late.error.find("timed out"), std::string::npos) << late.error;
}

// What a followed redirect's answer holds is no part of the page.
TEST_F(IeLoader, AFollowedRedirectsBodyIsNotThePage) {
    HttpServer server;
    HttpResponse heavy = HttpResponse::Redirect(302, "/to");
    heavy.body = "<body>moved</body>";
    server.Route("/heavy", heavy);
    server.Route("/to", HttpResponse::Ok("<body>the target</body>"));
    const LoadResult r = LoadOnce(server.Url("/heavy"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, "<body>the target</body>");
}

}  // namespace
