// Frames of a listing as pagelark-host runs them, with the real engine, in
// both modes, over the loopback server and over file://.
// - A frame that fails (an advert or widget that answers an error or cuts
//   the connection, a host nobody answers on, an unknown host, a data:
//   page, a missing file) loses nothing: the page is as a browser shows it,
//   the frame holding its error document, one line names the frame and its
//   cause, and the run goes on, on the first page as on a later one, in an
//   iframe as in a frameset, after the page's end too. A tag manager's
//   <noscript> iframe and about:blank load nothing that could fail.
// - A frame or iframe in another folder, on the first page or a later one,
//   has its links resolved against itself in both modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

enum class Kind {
    k404,
    k500,
    kDropped,
    kRefused,      // nobody answers on the port, as behind an ad blocker
    kUnknownHost,  // the name does not resolve
    kData,
    kMissingFile,  // a widget file the saved listing names, not there
    kNoscript,     // a tag manager's <noscript><iframe>
    kAboutBlank,
    kLate,  // after the end of the page
};

enum class Where {
    kFirstPage,        // an iframe of the first page
    kSecondPage,       // an iframe of page 2
    kFramesetBanner,   // page 2 is a frameset, its banner frame fails
    kFramesetListing,  // page 2 is a frameset, its listing frame fails
};

struct FrameCase {
    std::string name;
    Kind kind;
    Where where;
    bool overFile;
};

// "{S}" in an address stands for the loopback server's root.
std::string FrameAddress(Kind kind) {
    switch (kind) {
        case Kind::k404:
            return "{S}/ads/404.html";
        case Kind::k500:
            return "{S}/ads/500.html";
        case Kind::kDropped:
            return "{S}/ads/dropped.html";
        case Kind::kRefused:
            return "http://127.0.0.1:1/ad.html";
        case Kind::kUnknownHost:
            return "http://ads.pagelark.invalid/ad.html";
        case Kind::kData:
            return "data:text/html,%3Cp%3EWidget%3C%2Fp%3E";
        case Kind::kMissingFile:
            return "widget-missing.html";
        case Kind::kNoscript:
            return "{S}/ns.html?id=GTM-X1";
        case Kind::kAboutBlank:
            return "about:blank";
        case Kind::kLate:
            return "{S}/ads/404.html";
    }
    return "";
}

// The cause the line gives, or its start when the connection's own words
// follow; "" when the frame loads nothing that could fail.
std::string CauseOf(Kind kind, bool http) {
    switch (kind) {
        case Kind::k404:
        case Kind::kLate:
            return "HTTP 404";
        case Kind::k500:
            return "HTTP 500";
        case Kind::kDropped:
            return "Empty reply from server";
        case Kind::kData:
            return "unsupported address";
        case Kind::kMissingFile:
            return http ? "HTTP 404" : "file not found";
        case Kind::kRefused:
        case Kind::kUnknownHost:
            return "?";
        case Kind::kNoscript:
        case Kind::kAboutBlank:
            return "";
    }
    return "";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The listing page with the case's frame written into it.
std::string WithFrame(const std::string& page, Kind kind, const std::string& src) {
    std::string out = page;
    if (kind == Kind::kLate) return out + "<iframe src=\"" + src + "\"></iframe>";
    std::string frame = "<iframe src=\"" + src + "\" width=\"300\" height=\"250\"></iframe>";
    if (kind == Kind::kNoscript)
        frame = "<noscript><iframe src=\"" + src +
                "\" height=\"0\" width=\"0\" style=\"display:none\"></iframe></noscript>";
    return out.insert(out.find("</body>"), frame);
}

std::string Frameset(const std::string& banner, const std::string& listing) {
    return "<html><head><title>Records</title></head><frameset rows=\"20,*\"><frame "
           "name=\"banner\" src=\"" +
           banner + "\"><frame name=\"listing\" src=\"" + listing + "\"></frameset></html>";
}

using FrameRun = ModeRun<FrameCase>;

class FailingFrame : public ::testing::TestWithParam<FrameRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(FailingFrame, LosesNoPage) {
    const FrameRun& r = GetParam();
    const FrameCase& c = *r.c;
    HttpServer server;
    server.Route("/ads/404.html", HttpResponse::Status(404));
    server.Route("/ads/500.html",
                 HttpResponse::Status(500, "<html><body>Server Error</body></html>"));
    HttpResponse dropped;
    dropped.dropConnection = true;
    server.Route("/ads/dropped.html", dropped);
    server.Route("/ns.html", HttpResponse::Status(404));
    server.Route("/site/banner.html", HttpResponse::Ok("<html><body>Records</body></html>"));

    // The frame the case names, absolute but for the missing file.
    const std::string src = Replaced(FrameAddress(c.kind), "{S}", server.Url(""));
    pagelark::testkit::TempDir site;
    auto write = [&](const std::string& name, const std::string& body) {
        if (r.http)
            server.Route("/site/" + name, HttpResponse::Ok(body));
        else
            site.Write(name, body);
    };
    if (!r.http) site.Write("banner.html", "<html><body>Records</body></html>");
    const std::string one = ListingPage("One", "p2.html");
    const std::string two = ListingPage("Two", "p3.html");
    write("p1.html", c.where == Where::kFirstPage ? WithFrame(one, c.kind, src) : one);
    switch (c.where) {
        case Where::kFirstPage:
            write("p2.html", two);
            break;
        case Where::kSecondPage:
            write("p2.html", WithFrame(two, c.kind, src));
            break;
        case Where::kFramesetBanner:
            write("p2.html", Frameset(src, "list2.html"));
            write("list2.html", two);
            break;
        case Where::kFramesetListing:
            write("p2.html", Frameset("banner.html", src));
            break;
    }
    write("p3.html", ListingPage("Three", ""));
    const std::string base = r.http ? server.Url("/site/") : "file://" + site.path() + "/";
    const std::string frameUrl = src.find(':') == std::string::npos ? base + src : src;

    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible));
    const ChildResult run = RunCapture(install, base + "p1.html", 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // The frame is named on the page that holds it.
    const std::string cause = CauseOf(c.kind, r.http);
    const std::string page = c.where == Where::kFirstPage ? "the first page (" + base + "p1.html"
                                                          : "page 1 (" + base + "p2.html";
    const std::string said =
        "pagelark-host: " + page + "): its frame " + frameUrl + " did not load: ";
    if (cause.empty()) {
        EXPECT_EQ(run.err.find("): its frame "), std::string::npos) << run.err;
    } else {
        const size_t at = run.err.find(said);
        ASSERT_NE(at, std::string::npos) << run.err;
        if (cause != "?") {
            EXPECT_EQ(run.err.substr(at + said.size(), cause.size() + 1), cause + "\n") << run.err;
        }
        EXPECT_EQ(run.err.find("): its frame ", at + said.size()), std::string::npos) << run.err;
    }
    // A browser that runs scripts never loads what <noscript> holds.
    EXPECT_EQ(server.CountRequests("/ns.html"), 0);

    // The page that holds the frame is captured; the run ends where the
    // listing ends.
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    if (c.where == Where::kFramesetListing) {
        // The listing's frame shows its error document: no next control.
        ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
        EXPECT_EQ(lines[0].address, base + "p2.html");
        EXPECT_NE(run.err.find("pagelark-host: the listing ended: page 1 (" + base +
                               "p2.html) has no next page\n"),
                  std::string::npos)
            << run.err;
        return;
    }
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
    EXPECT_NE(ReadFileBytes(lines[0].textPath).find("Two entry"), std::string::npos);
    EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Three entry"), std::string::npos);
    EXPECT_NE(run.err.find("pagelark-host: the listing ended: page 2 ("), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(CapturedLine(2)), std::string::npos) << run.err;
}

std::vector<FrameCase> FrameCases() {
    std::vector<FrameCase> cases;
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"Answers404", Kind::k404},
        {"Answers500", Kind::k500},
        {"CutsTheConnection", Kind::kDropped},
        {"NobodyAnswers", Kind::kRefused},
        {"UnknownHost", Kind::kUnknownHost},
        {"DataPage", Kind::kData},
        {"MissingFile", Kind::kMissingFile},
        {"NoscriptTagManager", Kind::kNoscript},
        {"AboutBlank", Kind::kAboutBlank},
        {"AfterThePage", Kind::kLate},
    };
    for (const auto& k : kinds) {
        for (Where where : {Where::kFirstPage, Where::kSecondPage}) {
            cases.push_back(
                {std::string(k.name) + (where == Where::kFirstPage ? "OnTheFirstPage" : "OnPage2"),
                 k.kind, where, true});
        }
    }
    cases.push_back({"FramesetBannerAnswers404", Kind::k404, Where::kFramesetBanner, true});
    cases.push_back(
        {"FramesetBannerMissingFile", Kind::kMissingFile, Where::kFramesetBanner, true});
    cases.push_back({"FramesetListingAnswers500", Kind::k500, Where::kFramesetListing, true});
    cases.push_back(
        {"FramesetListingMissingFile", Kind::kMissingFile, Where::kFramesetListing, true});
    return cases;
}

const std::vector<FrameCase>& AllFrameCases() {
    static const std::vector<FrameCase> cases = FrameCases();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, FailingFrame, ::testing::ValuesIn(ModeRuns(AllFrameCases())),
                         [](const ::testing::TestParamInfo<FrameRun>& info) {
                             return ModeRunName(info.param);
                         });

// A listing shown in a frame or an iframe of another folder. Every address
// is relative, so the same pages serve over file://.
struct Shape {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pages;  // name below the site, body
    const char* first;
    std::vector<std::string> reached;  // what the captured pages' texts hold, in order
    std::vector<std::string> asked;    // pages the links lead to, as a browser resolves them
    std::vector<std::string> never;    // what resolving against another document would ask
    bool overFile = true;
};

std::vector<Shape> Shapes() {
    const std::string iframe =
        "<html><head><title>Records</title></head><body><h1>Records</h1>"
        "<iframe name=\"listing\" src=\"";
    const std::string iframeEnd = "\"></iframe></body></html>";
    return {
        {"FirstPageFrameset",
         {{"H/fs/index.html", Frameset("banner.html", "../../L/fs/list/p1.html")},
          {"H/fs/banner.html", "<html><body>Records</body></html>"},
          {"L/fs/list/p1.html", ListingPage("One", "p2.html")},
          {"L/fs/list/p2.html", ListingPage("Two", "p3.html")},
          {"L/fs/list/p3.html", ListingPage("Three", "")}},
         "H/fs/index.html",
         {"Two entry", "Three entry"},
         {"L/fs/list/p2.html", "L/fs/list/p3.html"},
         {"H/fs/p2.html", "H/fs/p3.html"}},
        {"FirstPageIframe",
         {{"H/if/index.html", iframe + "../../L/if/list/p1.html" + iframeEnd},
          {"L/if/list/p1.html", ListingPage("One", "p2.html")},
          {"L/if/list/p2.html", ListingPage("Two", "p3.html")},
          {"L/if/list/p3.html", ListingPage("Three", "")}},
         "H/if/index.html",
         {"Two entry", "Three entry"},
         {"L/if/list/p2.html", "L/if/list/p3.html"},
         {"H/if/p2.html", "H/if/p3.html"}},
        {"LaterPageIframe",
         {{"I/p1.html", ListingPage("One", "p2.html")},
          {"I/p2.html", iframe + "../L/i2/list/q2.html" + iframeEnd},
          {"L/i2/list/q2.html", ListingPage("Two", "q3.html")},
          {"L/i2/list/q3.html", ListingPage("Three", "")}},
         "I/p1.html",
         {"Two entry", "Three entry"},
         {"L/i2/list/q3.html"},
         {"I/q3.html"}},
        {"LaterPageFrameset",
         {{"S/p1.html", ListingPage("One", "p2.html")},
          {"S/p2.html", Frameset("banner.html", "../L/s2/list/q2.html")},
          {"S/banner.html", "<html><body>Records</body></html>"},
          {"L/s2/list/q2.html", ListingPage("Two", "q3.html")},
          {"L/s2/list/q3.html", ListingPage("Three", "")}},
         "S/p1.html",
         {"Two entry", "Three entry"},
         {"L/s2/list/q3.html"},
         {"S/q3.html"}},
    };
}

using ShapeRun = ModeRun<Shape>;

class FrameInAnotherFolder : public ::testing::TestWithParam<ShapeRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(FrameInAnotherFolder, ResolvesItsOwnLinks) {
    const ShapeRun& r = GetParam();
    const Shape& s = *r.c;
    HttpServer server;
    pagelark::testkit::TempDir site;
    for (const auto& [name, body] : s.pages) {
        if (r.http) {
            server.Route("/" + name, HttpResponse::Ok(body));
        } else {
            std::filesystem::create_directories(
                std::filesystem::path(site.Join(name)).parent_path());
            site.Write(name, body);
        }
    }
    const std::string base = r.http ? server.Url("/") : "file://" + site.path() + "/";

    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible));
    const ChildResult run = RunCapture(install, base + s.first, 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), s.reached.size()) << run.out << run.err;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(ReadFileBytes(lines[i].textPath).find(s.reached[i]), std::string::npos)
            << s.reached[i];
    }
    EXPECT_NE(run.err.find("pagelark-host: the listing ended: page " +
                           std::to_string(lines.size()) + " ("),
              std::string::npos)
        << run.err;
    if (r.http) {
        for (const std::string& name : s.asked)
            EXPECT_GE(server.CountRequests("/" + name), 1) << name;
        for (const std::string& name : s.never)
            EXPECT_EQ(server.CountRequests("/" + name), 0) << name;
    }
}

const std::vector<Shape>& AllShapes() {
    static const std::vector<Shape> shapes = Shapes();
    return shapes;
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameInAnotherFolder, ::testing::ValuesIn(ModeRuns(AllShapes())),
                         [](const ::testing::TestParamInfo<ShapeRun>& info) {
                             return ModeRunName(info.param);
                         });

}  // namespace
