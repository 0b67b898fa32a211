// Pages in other charsets than the system's, and bodies that are no page
// as they come, with pagelark-host as a process and the real engine, in
// both navigation modes, over the loopback server: windows-1251, Shift_JIS
// and GBK declared by <meta charset> and by the answer's header, a later
// page's link with a path, query and fragment beyond ASCII, a form's value
// sent by GET and POST; a body compressed without being asked for, one in
// UTF-16 (with its byte order mark, or declared), and hostile ones. A link's
// path and fragment are asked for in UTF-8 of the characters the page's
// bytes mean, its query and a form's values in the page's own charset, in
// both modes alike.
#include <gtest/gtest.h>
#ifdef PAGELARK_HAVE_ZLIB
#include <zlib.h>
#endif

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

// A listing page in `charset`, its text given in that charset's bytes.
std::string Page(const std::string& title, const std::string& next, const std::string& meta,
                 const std::string& extra = "") {
    return "<html><head>" + meta + "<title>" + title + "</title></head><body><h1>" + title +
           "</h1><ul class=\"results\"><li>" + title + " entry</li></ul>" + extra +
           "<div class=\"pager\">&lt; Prev" +
           (next.empty() ? "" : " | <a href=\"" + next + "\">Next &gt;</a>") +
           "</div></body></html>";
}

struct CharsetCase {
    const char* charset;
    const char* word;     // in the charset's bytes
    const char* inUtf8;   // the word percent-encoded in UTF-8
    const char* inQuery;  // the word as a query of the page writes it
    const char* inForm;   // the word as a form of the page sends it
};

const CharsetCase kCharsets[] = {
    {"windows-1251", "\xC4\xEE\xEC", "%D0%94%D0%BE%D0%BC", "%C4%EE%EC", "%C4%EE%EC"},
    // The second byte of its first character is "\" (0x5C): a query keeps it.
    {"shift_jis", "\x95\x5C\x8E\xA6", "%E8%A1%A8%E7%A4%BA", "%95\\%8E%A6", "%95%5C%8E%A6"},
    {"gbk", "\xCF\xC2\xD2\xB3", "%E4%B8%8B%E9%A1%B5", "%CF%C2%D2%B3", "%CF%C2%D2%B3"},
};

struct CharsetRun {
    const CharsetCase* c;
    bool byHeader;  // else by <meta charset>
    int visible;
};

std::vector<CharsetRun> Runs() {
    std::vector<CharsetRun> runs;
    for (const CharsetCase& c : kCharsets)
        for (bool byHeader : {false, true})
            for (int visible : {1, 0}) runs.push_back({&c, byHeader, visible});
    return runs;
}

std::string RunName(const CharsetRun& r) {
    std::string name = r.c->charset;
    for (char& ch : name)
        if (ch == '-' || ch == '_') ch = 'x';
    return name + (r.byHeader ? "ByHeader" : "ByMeta") + (r.visible ? "Visible" : "Invisible");
}

void PrintTo(const CharsetRun& r, std::ostream* os) { *os << RunName(r); }

ChildResult Capture(const Install& install, const std::string& url, int visible) {
    install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
    return RunChild(install.Join("pagelark-host"), {"--url", url, "--out", install.WorkFolder()},
                    ChildEnv(install), 60000);
}

class CharsetPages : public ::testing::TestWithParam<CharsetRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
    // A page of the charset, declared as the run asks.
    HttpResponse Answer(const std::string& title, const std::string& next,
                        const std::string& extra = "") const {
        const CharsetRun& r = GetParam();
        const std::string meta =
            r.byHeader ? "" : std::string("<meta charset=\"") + r.c->charset + "\">";
        return HttpResponse::Ok(Page(title, next, meta, extra),
                                r.byHeader ? std::string("text/html; charset=") + r.c->charset
                                           : std::string("text/html"));
    }
    HttpServer server_;
};

// The first page leads to a second one in the same charset, whose link
// holds the word in its path, query and fragment.
TEST_P(CharsetPages, ALaterPagesLinkIsAskedForAsABrowserWritesIt) {
    const CharsetRun& r = GetParam();
    const std::string word = r.c->word;
    const std::string target = std::string("/w/") + r.c->inUtf8 + ".html";
    const std::string query = std::string("?q=") + r.c->inQuery;
    server_.Route("/w/page1.html", Answer("One", "page2.html"));
    server_.Route("/w/page2.html", Answer("Two", word + ".html?q=" + word + "#" + word));
    server_.Route(target, Answer("Three", ""));
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    const ChildResult run = Capture(install, server_.Url("/w/page1.html"), r.visible);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
    const std::string shown = server_.Url(target + query + "#" + r.c->inUtf8);
    EXPECT_EQ(lines[1].address, shown);
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines[1].markupPath)), shown);
    EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Three entry"), std::string::npos);
    EXPECT_NE(run.err.find("the listing ended: page 2 (" + shown + ") has no next page"),
              std::string::npos)
        << run.err;
    bool asked = false;
    for (const HttpRequest& request : server_.Requests())
        asked = asked || request.target == target + query;
    EXPECT_TRUE(asked) << target + query;
}

// A form of the first page sends its value beyond ASCII in the page's
// charset, by GET and by POST; a character the charset lacks goes as the
// character reference a browser writes.
TEST_P(CharsetPages, AFormSendsItsValuesInThePagesCharset) {
    const CharsetRun& r = GetParam();
    for (const char* method : {"get", "post"}) {
        SCOPED_TRACE(method);
        server_.ClearRequests();
        const std::string form = std::string("<form method=\"") + method +
                                 "\" action=\"found.html\"><input type=\"hidden\" name=\"q\" "
                                 "value=\"" +
                                 r.c->word +
                                 "\"><input type=\"hidden\" name=\"x\" value=\"&#x0E01;\">"
                                 "<input type=\"submit\" value=\"Next\"></form>";
        server_.Route("/f/page1.html", Answer("One", "", form));
        server_.Route("/f/found.html", Answer("Found", ""));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        const ChildResult run = Capture(install, server_.Url("/f/page1.html"), r.visible);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(ParsePageLines(run.out).size(), 1u) << run.out << run.err;
        // U+0E01 is in none of the three charsets.
        const std::string data = std::string("q=") + r.c->inForm + "&x=%26%233585%3B";
        bool sent = false;
        for (const HttpRequest& request : server_.Requests()) {
            if (request.path != "/f/found.html") continue;
            sent = std::string(method) == "get" ? request.target == "/f/found.html?" + data
                                                : request.method == "POST" && request.body == data;
            EXPECT_TRUE(sent) << request.method << " " << request.target << " " << request.body;
        }
        EXPECT_TRUE(sent) << data;
    }
}

INSTANTIATE_TEST_SUITE_P(Charsets, CharsetPages, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<CharsetRun>& info) {
                             return RunName(info.param);
                         });

#ifdef PAGELARK_HAVE_ZLIB
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
#endif

std::string Utf16(const std::string& ascii, bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

// What the server answers for the second page, and what the run makes of it.
struct BodyCase {
    const char* name;
    HttpResponse answer;
    const char* text;   // a text of the captured page; null: the load failed
    const char* cause;  // with the failure's cause, or a line that a captured page gets
};

std::vector<BodyCase> BodyCases() {
    const std::string two = Page("Two", "", "");
    auto with = [](std::string body, std::string type, pagelark::testkit::HttpHeaders headers) {
        HttpResponse a = HttpResponse::Ok(std::move(body), std::move(type));
        a.headers = std::move(headers);
        return a;
    };
    std::string nul = two;
    nul.insert(nul.find("<ul"), std::string("\0", 1));
    std::vector<BodyCase> cases = {
        {"Utf16LittleWithItsMark", with(Utf16(two, true, true), "text/html", {}), "Two entry",
         nullptr},
        {"Utf16BigWithItsMark", with(Utf16(two, false, true), "text/html", {}), "Two entry",
         nullptr},
        {"Utf16Declared", with(Utf16(two, true, false), "text/html; charset=utf-16le", {}),
         "Two entry", nullptr},
        // A NUL the page really holds is still said, and cuts it there.
        {"Utf16WithANul", with(Utf16(nul, true, true), "text/html", {}), "Two",
         "its markup holds a NUL byte"},
        {"GzipThatIsNone",
         with("\x1f\x8b\x08 not compressed at all", "text/html", {{"Content-Encoding", "gzip"}}),
         nullptr, ""},
        {"AnEncodingNobodyReads", with(two, "text/html", {{"Content-Encoding", "x-unheard-of"}}),
         nullptr, ""},
    };
#ifdef PAGELARK_HAVE_ZLIB
    cases.push_back({"GzipNotAskedFor",
                     with(Gzip(two), "text/html", {{"Content-Encoding", "gzip"}}), "Two entry",
                     nullptr});
    cases.push_back(
        {"GzipPastTheBound",
         with(Gzip("<html><body>" + std::string((size_t{65} << 20), 'a') + "</body></html>"),
              "text/html", {{"Content-Encoding", "gzip"}}),
         nullptr, "the page is larger than 64 MB"});
#endif
    return cases;
}

class HostileBodies : public ::testing::TestWithParam<int> {};

TEST_P(HostileBodies, WhatTheFetcherGetsIsAPageOnlyWhenItIsOne) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const int visible = GetParam();
    for (const BodyCase& c : BodyCases()) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.Route("/b/page1.html", HttpResponse::Ok(Page("One", "/b/two", "")));
        server.Route("/b/two", c.answer);
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        const ChildResult run = Capture(install, server.Url("/b/page1.html"), visible);
        ASSERT_FALSE(run.timedOut) << run.err;
        const std::vector<PageLine> lines = ParsePageLines(run.out);
        if (c.text) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
            const std::string text = ReadFileBytes(lines[0].textPath);
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
            EXPECT_EQ(text.find('\0'), std::string::npos);
            EXPECT_EQ(ReadFileBytes(lines[0].markupPath).find("\x1f\x8b"), std::string::npos);
            if (c.cause && !visible) {
                EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.err.find("NUL"), std::string::npos) << run.err;
            }
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_TRUE(lines.empty()) << run.out;
            EXPECT_NE(run.err.find("the next page did not load: " + server.Url("/b/two") + ": " +
                                   c.cause),
                      std::string::npos)
                << run.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostileBodies, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Visible" : "Invisible");
                         });

}  // namespace
