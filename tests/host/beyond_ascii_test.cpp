// Addresses beyond ASCII, with pagelark-host as a process and the real
// engine, in both navigation modes, over the loopback server and over
// file://: folders, links, queries and redirects in CJK, Cyrillic and
// Latin-1, links written encoded already, and the shapes that led on before.
// Each run reaches the pages a browser reaches and records every address as
// a browser writes it: ASCII, characters beyond it percent-encoded in UTF-8
// (a query in the charset of its page), an encoded link byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "ie/url.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

// A listing page in UTF-8 (or the charset given) whose "Next >" leads to `next`.
std::string Page(const std::string& title, const std::string& next,
                 const std::string& charset = "utf-8") {
    return "<html><head><meta charset=\"" + charset + "\"><title>" + title +
           "</title></head><body><h1>" + title + "</h1><ul class=\"results\"><li>" + title +
           " entry</li></ul><div class=\"pager\">&lt; Prev" +
           (next.empty() ? "" : " | <a href=\"" + next + "\">Next &gt;</a>") +
           "</div></body></html>";
}

struct SitePage {
    const char* path;  // below the site, as the file system names it (UTF-8)
    std::string markup;
};

// An answer of the server for one target, as it is asked for: a page, or
// a redirect to a target written as the server writes it.
struct Answer {
    const char* target;
    std::string page;
    const char* location = nullptr;
};

struct AddressCase {
    const char* name;
    std::vector<SitePage> pages;
    const char* first;                // the first page, as a person types it
    std::vector<const char*> shown;   // each new page's address below the site, as recorded
    std::vector<const char*> titles;  // a text of each new page
    bool overFile = true;
    std::vector<Answer> answers = {};
};

const std::vector<AddressCase>& Cases() {
    static const std::vector<AddressCase> cases = {
        // Folders: the first page's address carries them.
        {"CjkFolder",
         {{"uni\xe5\xad\x97/page1.html", Page("One", "page2.html")},
          {"uni\xe5\xad\x97/page2.html", Page("Two", "")}},
         "uni\xe5\xad\x97/page1.html",
         {"uni%E5%AD%97/page2.html"},
         {"Two entry"}},
        {"CyrillicFolder",
         {{"\xd0\x94\xd0\xbe\xd0\xba/page1.html", Page("One", "page2.html")},
          {"\xd0\x94\xd0\xbe\xd0\xba/page2.html", Page("Two", "")}},
         "\xd0\x94\xd0\xbe\xd0\xba/page1.html",
         {"%D0%94%D0%BE%D0%BA/page2.html"},
         {"Two entry"}},
        {"Latin1Folder",
         {{"caf\xc3\xa9/page1.html", Page("One", "page2.html")},
          {"caf\xc3\xa9/page2.html", Page("Two", "")}},
         "caf\xc3\xa9/page1.html",
         {"caf%C3%A9/page2.html"},
         {"Two entry"}},
        // Links: Latin-1 from the first page, CJK from the next one.
        {"Latin1ThenCjkLinks",
         {{"u8/page1.html", Page("Eins", "zwei-\xc3\xbc.html")},
          {"u8/zwei-\xc3\xbc.html", Page("Zwei", "\xe4\xb8\x89.html")},
          {"u8/\xe4\xb8\x89.html", Page("Drei", "")}},
         "u8/page1.html",
         {"u8/zwei-%C3%BC.html", "u8/%E4%B8%89.html"},
         {"Zwei entry", "Drei entry"}},
        {"CyrillicLink",
         {{"ru/page1.html", Page("One", "page2.html")},
          {"ru/page2.html", Page("Two", "\xd0\x94\xd0\xbe\xd0\xba.html")},
          {"ru/\xd0\x94\xd0\xbe\xd0\xba.html", Page("Three", "")}},
         "ru/page1.html",
         {"ru/page2.html", "ru/%D0%94%D0%BE%D0%BA.html"},
         {"Two entry", "Three entry"}},
        // A page in Windows-1252: its link's path in UTF-8, its query in
        // the page's own charset.
        {"Windows1252Page",
         {{"w/page1.html", Page("One", "caf\xe9.html?q=caf\xe9", "windows-1252")},
          {"w/caf\xc3\xa9.html", Page("Two", "")}},
         "w/page1.html",
         {"w/caf%C3%A9.html?q=caf%E9"},
         {"Two entry"}},
        // Queries on a UTF-8 page: every character in UTF-8. (The first page
        // reaches the engine as Windows-1252 text, so with VISIBLE=0 the
        // query of its link goes in Windows-1252: see Windows1252Page.)
        {"QueriesInUtf8",
         {{"q/page1.html", Page("One", "list.html?at=1")}},
         "q/page1.html",
         {"q/list.html?at=1", "q/list.html?q=%E4%B8%89&r=%D0%94&s=%C3%A9"},
         {"List entry", "Found entry"},
         false,
         {{"/q/list.html?at=1", Page("List", "list.html?q=\xe4\xb8\x89&r=\xd0\x94&s=\xc3\xa9")},
          {"/q/list.html?q=%E4%B8%89&r=%D0%94&s=%C3%A9", Page("Found", "")}}},
        // Redirects: a target written as it is or encoded.
        {"RedirectsBeyondAscii",
         {{"r/page1.html", Page("One", "/go-cjk")},
          {"r/\xe4\xb8\x89.html", Page("Cjk", "/go-ru")},
          {"r/\xd0\x94\xd0\xbe\xd0\xba.html", Page("Ru", "/go-encoded")},
          {"r/caf\xc3\xa9.html", Page("Cafe", "")}},
         "r/page1.html",
         {"r/%E4%B8%89.html", "r/%D0%94%D0%BE%D0%BA.html?q=%D0%94", "r/caf%C3%A9.html"},
         {"Cjk entry", "Ru entry", "Cafe entry"},
         false,
         {{"/go-cjk", "", "/r/\xe4\xb8\x89.html"},
          {"/go-ru", "", "/r/\xd0\x94\xd0\xbe\xd0\xba.html?q=\xd0\x94"},
          {"/go-encoded", "", "/r/caf%C3%A9.html"}}},
        // Written encoded already: byte for byte, small letters kept.
        {"EncodedLinks",
         {{"e/page1.html", Page("One", "%E4%B8%89.html")},
          {"e/\xe4\xb8\x89.html", Page("Two", "caf%c3%a9.html")},
          {"e/caf\xc3\xa9.html", Page("Three", "")}},
         "e/page1.html",
         {"e/%E4%B8%89.html", "e/caf%c3%a9.html"},
         {"Two entry", "Three entry"}},
        // What led on before still does, as it did.
        {"AsciiLinks",
         {{"a/page1.html", Page("One", "page2.html")},
          {"a/page2.html", Page("Two", "pa&#9;ge3.ht&#10;ml")},
          {"a/page3.html", Page("Three", "")}},
         "a/page1.html",
         {"a/page2.html", "a/page3.html"},
         {"Two entry", "Three entry"}},
    };
    return cases;
}

using AddressRun = ModeRun<AddressCase>;

std::vector<AddressRun> Runs() { return ModeRuns(Cases()); }

std::string RunName(const AddressRun& r) { return ModeRunName(r); }

// The first byte that is no printable ASCII, other than the line's own
// tabs and line ends; npos when there is none.
size_t FirstNonAscii(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x7F || (c < 0x20 && c != '\n' && c != '\t')) return i;
    }
    return std::string::npos;
}

class BeyondAscii : public ::testing::TestWithParam<AddressRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        for (const SitePage& p : GetParam().c->pages) {
            std::filesystem::create_directories(
                std::filesystem::path(site_.Join(p.path)).parent_path());
            site_.Write(p.path, p.markup);
        }
        server_.ServeFolder("/", site_.path());
        for (const Answer& a : GetParam().c->answers)
            server_.Route(a.target, a.location ? HttpResponse::Redirect(302, a.location)
                                               : HttpResponse::Ok(a.page));
    }
    // The site's address of a page below it, written as given.
    std::string At(const std::string& path) const {
        return GetParam().http ? server_.Url("/" + path) : "file://" + site_.Join(path);
    }
    pagelark::testkit::TempDir site_;
    HttpServer server_;
};

TEST_P(BeyondAscii, EveryAddressIsTheOneABrowserWrites) {
    const AddressRun& r = GetParam();
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const ChildResult run = RunChild(install.Join("pagelark-host"),
                                     {"--url", At(r.c->first), "--out", install.WorkFolder()},
                                     ChildEnv(install), 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    const std::string log = ReadFileBytes(install.WorkFolder() + "/Larkcore.log");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first page as the browser names it: its folder encoded.
    const std::string shownFirst = At(pagelark::ie::EncodeAddress(r.c->first));
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(install.WorkFolder() + "/PageInput.html")), shownFirst);
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), r.c->shown.size()) << run.out << run.err << log;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(r.c->shown[i]);
        EXPECT_EQ(lines[i].address, At(r.c->shown[i]));
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines[i].markupPath)), At(r.c->shown[i]));
        EXPECT_NE(ReadFileBytes(lines[i].textPath).find(r.c->titles[i]), std::string::npos);
    }
    EXPECT_NE(run.err.find("the listing ended: page " + std::to_string(lines.size()) + " (" +
                           At(r.c->shown.back()) + ") has no next page"),
              std::string::npos)
        << run.err;
    // Nothing printed holds a byte beyond ASCII; no request either.
    EXPECT_EQ(FirstNonAscii(run.out), std::string::npos) << run.out;
    EXPECT_EQ(FirstNonAscii(run.err), std::string::npos) << run.err;
    for (const auto& request : server_.Requests())
        EXPECT_EQ(FirstNonAscii(request.target), std::string::npos) << request.target;
}

INSTANTIATE_TEST_SUITE_P(Addresses, BeyondAscii, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<AddressRun>& info) {
                             return RunName(info.param);
                         });

// A first page named by a plain path: the path is shown as it is, the
// address it becomes as a browser writes it, and the file it names is read
// whatever its name's bytes (UTF-8, or Latin-1 that spells no UTF-8).
TEST(BeyondAsciiPaths, APlainPathNamesItsFileByItsBytes) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (const char* folder : {"uni\xe5\xad\x97", "caf\xe9"}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(folder) + (visible ? " visible" : " invisible"));
            pagelark::testkit::TempDir site;
            std::filesystem::create_directories(site.Join(folder));
            site.Write(std::string(folder) + "/page1.html", Page("One", "page2.html"));
            site.Write(std::string(folder) + "/page2.html", Page("Two", ""));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
            const std::string path = site.Join(std::string(folder) + "/page1.html");
            const ChildResult run =
                RunChild(install.Join("pagelark-host"),
                         {"--url", path, "--out", install.WorkFolder()}, ChildEnv(install), 60000);
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find("pagelark-host: opening " + path + "\n"), std::string::npos)
                << run.err;
            const std::string encoded =
                "file://" + site.path() + "/" +
                pagelark::ie::EncodeAddress(folder, pagelark::ie::AddressBytes::kFileSystem);
            const std::vector<PageLine> lines = ParsePageLines(run.out);
            ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
            EXPECT_EQ(lines[0].address, encoded + "/page2.html");
            EXPECT_NE(ReadFileBytes(lines[0].textPath).find("Two entry"), std::string::npos);
        }
    }
}

}  // namespace
