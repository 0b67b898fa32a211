// Characters a browser percent-encodes in an address, with pagelark-host as
// a process and the real engine, in both navigation modes, over the loopback
// server and over file://: a blank, '"', "<", ">", "`", "{" and "}" in a
// link's path, query and fragment, a "\" in a query, control bytes in a
// redirect's target, and a first page named by a plain path whose folders
// hold "#", "?" and "%". Both modes ask the server for the same address and
// print the one the browser shows; nothing printed or asked for holds one of
// those characters raw. The terminal never gets a bidirectional format
// character of the working folder's name.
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

// A listing page whose "Next >" leads to `next` as the markup writes it
// (inside double quotes; empty: no link).
std::string Page(const std::string& title, const std::string& next) {
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" +
           title + "</h1><ul class=\"results\"><li>" + title +
           " entry</li></ul><div class=\"pager\">&lt; Prev" +
           (next.empty() ? "" : " | <a href=\"" + next + "\">Next &gt;</a>") +
           "</div></body></html>";
}

struct SitePage {
    std::string path;  // below the site, as the file system names it
    std::string markup;
};

struct Redirect {
    const char* target;
    std::string location;
};

struct CharacterCase {
    const char* name;
    std::vector<SitePage> pages;  // the first one is where the run starts
    const char* shown;            // the new page's address below the site, as recorded
    const char* asked;            // the request target of the new page (http)
    const char* title;            // a text of the new page
    bool overFile = true;
    std::vector<Redirect> redirects = {};
};

const std::vector<CharacterCase>& Cases() {
    static const std::vector<CharacterCase> cases = {
        {"Blank",
         {{"c/page1.html", Page("One", "s p2.html")}, {"c/s p2.html", Page("Two", "")}},
         "c/s%20p2.html",
         "/c/s%20p2.html",
         "Two entry"},
        // The path set: each of them encoded, "|" and "^" kept as a browser keeps them.
        {"PathCharacters",
         {{"c/page1.html", Page("One", "b`{}&quot;<>|^ x.html")},
          {"c/b`{}\"<>|^ x.html", Page("Two", "")}},
         "c/b%60%7B%7D%22%3C%3E|^%20x.html",
         "/c/b%60%7B%7D%22%3C%3E|^%20x.html",
         "Two entry"},
        // The query set keeps "`", "{", "}" and "\" and encodes "'"; the
        // fragment set encodes "`" and keeps the braces; what a page wrote
        // encoded keeps its bytes, small letters too.
        {"QueryAndFragment",
         {{"c/page1.html", Page("One", "q2.html?a=x\\y&amp;b=&quot;<>`{} z'%7e#f &quot;<>`{}")},
          {"c/q2.html", Page("Two", "")}},
         "c/q2.html?a=x\\y&b=%22%3C%3E`{}%20z%27%7e#f%20%22%3C%3E%60{}",
         "/c/q2.html?a=x\\y&b=%22%3C%3E`{}%20z%27%7e",
         "Two entry",
         false},
        // A redirect whose target holds ESC, BEL, DEL and a blank is
        // followed, as a browser follows it, percent-encoded.
        {"ControlsInARedirect",
         {{"c/page1.html", Page("One", "/go")}, {"c/e\x1b\x07\x7f x.html", Page("Two", "")}},
         "c/e%1B%07%7F%20x.html",
         "/c/e%1B%07%7F%20x.html",
         "Two entry",
         false,
         {{"/go", "/c/e\x1b\x07\x7f x.html"}}},
    };
    return cases;
}

using CharacterRun = ModeRun<CharacterCase>;

std::vector<CharacterRun> Runs() { return ModeRuns(Cases()); }

std::string RunName(const CharacterRun& r) { return ModeRunName(r); }

// The first byte that a browser never leaves raw in an address it asks for
// or shows: a control byte, one beyond ASCII, a blank, '"', "<" or ">".
size_t FirstRawByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') return i;
    }
    return std::string::npos;
}

class AddressCharacters : public ::testing::TestWithParam<CharacterRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        for (const SitePage& p : GetParam().c->pages) {
            std::filesystem::create_directories(
                std::filesystem::path(site_.Join(p.path)).parent_path());
            site_.Write(p.path, p.markup);
        }
        server_.ServeFolder("/", site_.path());
        for (const Redirect& r : GetParam().c->redirects)
            server_.Route(r.target, HttpResponse::Redirect(302, r.location));
    }
    std::string At(const std::string& path) const {
        return GetParam().http ? server_.Url("/" + path) : "file://" + site_.Join(path);
    }
    pagelark::testkit::TempDir site_;
    HttpServer server_;
};

TEST_P(AddressCharacters, BothModesAskForAndPrintTheAddressABrowserWrites) {
    const CharacterRun& r = GetParam();
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    std::map<std::string, std::string> env = ChildEnv(install);
    const std::string trace = install.Join("trace.txt");
    env["PAGELARK_BROWSER_TRACE"] = trace;
    const ChildResult run =
        RunChild(install.Join("pagelark-host"),
                 {"--url", At(r.c->pages.front().path), "--out", install.WorkFolder()}, env, 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
    const std::string shown = At(r.c->shown);
    EXPECT_EQ(lines[0].address, shown);
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines[0].markupPath)), shown);
    EXPECT_NE(ReadFileBytes(lines[0].textPath).find(r.c->title), std::string::npos);
    EXPECT_NE(run.err.find("the listing ended: page 1 (" + shown + ") has no next page\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FirstRawByte(lines[0].address), std::string::npos);
    // The browser's own load, in visible mode, is of that address (or ended
    // there after a redirect).
    if (r.visible) {
        const std::string loads = ReadFileBytes(trace);
        EXPECT_TRUE(loads.find("GET " + shown + " 200\n") != std::string::npos ||
                    loads.find(" 200 " + shown + "\n") != std::string::npos)
            << loads;
    }
    if (!r.http) return;
    // What the server was asked for: the same target in both modes.
    bool asked = false;
    for (const auto& request : server_.Requests()) {
        EXPECT_EQ(FirstRawByte(request.target), std::string::npos) << request.target;
        asked = asked || request.target == r.c->asked;
    }
    EXPECT_TRUE(asked) << r.c->asked;
}

INSTANTIATE_TEST_SUITE_P(Characters, AddressCharacters, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<CharacterRun>& info) {
                             return RunName(info.param);
                         });

// A plain path names a file whatever its folders hold: "#", "?" and "%"
// are characters of its name there, encoded in the address it becomes.
TEST(AddressCharactersPaths, APlainPathWithAddressSyntaxInItsFoldersNamesItsFile) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::TempDir site;
    const std::string folder = "h#a?b%41 c";
    std::filesystem::create_directories(site.Join(folder));
    site.Write(folder + "/page1.html", Page("One", "page2.html"));
    site.Write(folder + "/page2.html", Page("Two", ""));
    const std::string encoded = "file://" + site.path() + "/h%23a%3Fb%2541%20c";
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        const std::string path = site.Join(folder + "/page1.html");
        const ChildResult run =
            RunChild(install.Join("pagelark-host"), {"--url", path, "--out", install.WorkFolder()},
                     ChildEnv(install), 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(install.WorkFolder() + "/PageInput.html")),
                  encoded + "/page1.html");
        const std::vector<PageLine> lines = ParsePageLines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
        EXPECT_EQ(lines[0].address, encoded + "/page2.html");
        EXPECT_NE(ReadFileBytes(lines[0].textPath).find("Two entry"), std::string::npos);
    }
}

// An http address given to --url with a blank in it is asked for and shown
// as a browser writes it, in both modes.
TEST(AddressCharactersPaths, AnHttpAddressWithABlankIsTheOneABrowserAsksFor) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    HttpServer server;
    server.Route("/c/s%20p1.html", HttpResponse::Ok(Page("One", "s p2.html")));
    server.Route("/c/s%20p2.html", HttpResponse::Ok(Page("Two", "")));
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        server.ClearRequests();
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        const ChildResult run =
            RunChild(install.Join("pagelark-host"),
                     {"--url", server.Url("/c/s p1.html"), "--out", install.WorkFolder()},
                     ChildEnv(install), 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("pagelark-host: opening " + server.Url("/c/s%20p1.html") + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(install.WorkFolder() + "/PageInput.html")),
                  server.Url("/c/s%20p1.html"));
        const std::vector<PageLine> lines = ParsePageLines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
        EXPECT_EQ(lines[0].address, server.Url("/c/s%20p2.html"));
        EXPECT_EQ(server.CountRequests("/c/s%20p2.html"), 1);
    }
}

// A working folder whose name holds the bidirectional format characters:
// standard error and the two file fields of standard output show each one
// escaped, as a control character is shown.
TEST(AddressCharactersTerminal, BidirectionalFormatCharactersOfTheWorkingFolderAreEscaped) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const std::string marks =
        "\xe2\x80\xae\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9\xd8\x9c";
    const std::string shownMarks = "\\u202E\\u200E\\u200F\\u202A\\u2066\\u2069\\u061C";
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        const std::string work = install.Join("w" + marks + "lmth.txt");
        const std::string shownWork = install.Join("w" + shownMarks + "lmth.txt");
        const ChildResult run = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", work, "--pages", "1"},
            ChildEnv(install), 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const std::string* text : {&run.out, &run.err}) {
            for (const char* mark : {"\xe2\x80", "\xe2\x81", "\xd8\x9c"})
                EXPECT_EQ(text->find(mark), std::string::npos) << *text;
        }
        EXPECT_NE(run.out.find("\t" + shownWork + "/PLNAVFILES/Tempfile1.html\t" + shownWork +
                               "/PLNAVFILES/Tempfile1.txt\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("1 page captured in " + shownWork + "/PLNAVFILES\n"),
                  std::string::npos)
            << run.err;
        // The pages are where the folder really is.
        EXPECT_FALSE(ReadFileBytes(work + "/PLNAVFILES/Tempfile1.txt").empty());
    }
}

}  // namespace
