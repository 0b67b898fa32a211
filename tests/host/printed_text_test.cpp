// Outside text on pagelark-host's lines, with the host as a process and the
// real engine, in both navigation modes: a next link or a server's target
// holding terminal controls reaches standard error percent-encoded, as a
// browser writes an address; a working folder whose name holds a line break
// or a tab keeps each line of standard output one line of four fields; the
// names of a refused desktop or registry store show their controls escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "win32/terminal_text.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

// What sets a terminal's title and colour.
const std::string kControls = "\x1b]0;TITLE\x07\x1b[31mRED";
const std::string kControlsEncoded = "%1B]0;TITLE%07%1B[31mRED";

// The first byte that would drive a terminal: a control other than the
// line's own line end, a C1 control as a byte or in UTF-8.
size_t FirstControl(const std::string& text, bool tabs = false) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (tabs && c == '\t')) continue;
        const unsigned char before = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0 && (before < 0x80 || before == 0xC2)))
            return i;
    }
    return std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class PrintedText : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        ASSERT_TRUE(install_.ok());
    }
    ChildResult Run(int visible, const std::vector<std::string>& args,
                    std::map<std::string, std::string> extra = {}) {
        install_.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        auto env = ChildEnv(install_);
        for (const auto& [name, value] : extra) env[name] = value;
        return RunChild(install_.Join("pagelark-host"), args, env, 60000);
    }
    Install install_{kRealEngine};
};

TEST_F(PrintedText, ALinkWithTerminalControlsIsPrintedPercentEncoded) {
    HttpServer server;
    server.Route("/list.html", HttpResponse::Ok(ListingPage("Listing", "/end/a" + kControls)));
    pagelark::testkit::TempDir site;
    site.Write("list.html", ListingPage("Listing", "end/a" + kControls));
    for (const bool http : {true, false}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(http ? "http" : "file") +
                         (visible ? " visible" : " invisible"));
            const std::string first =
                http ? server.Url("/list.html") : "file://" + site.Join("list.html");
            const std::string work =
                install_.Join("work-" + std::to_string(http) + std::to_string(visible));
            const ChildResult run = Run(visible, {"--url", first, "--out", work});
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(FirstControl(run.err), std::string::npos) << run.err;
            EXPECT_EQ(FirstControl(run.out, true), std::string::npos) << run.out;
            EXPECT_TRUE(ParsePageLines(run.out).empty()) << run.out;
            // Both modes ask for the page as a browser writes its address,
            // and name it so when it is not there.
            if (http) {
                EXPECT_EQ(run.exitCode, 1) << run.err;
                EXPECT_NE(run.err.find("the next page did not load: " + server.Url("/end/a") +
                                       kControlsEncoded + ": HTTP 404"),
                          std::string::npos)
                    << run.err;
            }
        }
    }
    EXPECT_EQ(server.CountRequests("/end/a" + kControlsEncoded), 2);
    for (const auto& request : server.Requests())
        EXPECT_EQ(FirstControl(request.target), std::string::npos) << request.target;
}

TEST_F(PrintedText, AServersTargetWithTerminalControlsIsPrintedPercentEncoded) {
    HttpServer server;
    server.Route("/list.html", HttpResponse::Ok(ListingPage("Listing", "/moved")));
    HttpResponse answer = HttpResponse::Redirect(300, "/there" + kControls);
    answer.body = "<html><body>Choices</body></html>";
    server.Route("/moved", answer);
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        const ChildResult run = Run(visible, {"--url", server.Url("/list.html"), "--out",
                                              install_.Join("work" + std::to_string(visible))});
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(FirstControl(run.err), std::string::npos) << run.err;
        EXPECT_EQ(FirstControl(run.out, true), std::string::npos) << run.out;
    }
}

// A working folder named with a line break and a tab: standard output has
// one line of four fields per page, each path showing them escaped; the
// files are where the folder is.
TEST_F(PrintedText, AWorkingFolderWithALineBreakAndATabKeepsEachLineWhole) {
    HttpServer server;
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "p3.html")));
    server.Route("/p3.html", HttpResponse::Ok(ListingPage("Three", "")));
    pagelark::testkit::TempDir site;
    site.Write("p1.html", ListingPage("One", "p2.html"));
    site.Write("p2.html", ListingPage("Two", "p3.html"));
    site.Write("p3.html", ListingPage("Three", ""));
    for (const bool http : {true, false}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(http ? "http" : "file") +
                         (visible ? " visible" : " invisible"));
            const std::string name =
                std::string("new\nline\ttab") + (http ? "h" : "f") + std::to_string(visible);
            const std::string work = install_.Join(name);
            const std::string shown = install_.Join(pagelark::text::ForTerminal(name));
            const std::string first =
                http ? server.Url("/p1.html") : "file://" + site.Join("p1.html");
            const ChildResult run = Run(visible, {"--url", first, "--out", work});
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const std::vector<std::string> out = Lines(run.out);
            ASSERT_EQ(out.size(), 2u) << run.out;
            for (size_t i = 0; i < out.size(); ++i) {
                const std::string n = std::to_string(i + 1);
                EXPECT_EQ(out[i], n + "\t" +
                                      (http ? server.Url("/p" + std::to_string(i + 2) + ".html")
                                            : "file://" + site.Join("p" + std::to_string(i + 2) +
                                                                    ".html")) +
                                      "\t" + shown + "/PLNAVFILES/Tempfile" + n + ".html\t" +
                                      shown + "/PLNAVFILES/Tempfile" + n + ".txt");
                EXPECT_TRUE(Exists(work + "/PLNAVFILES/Tempfile" + n + ".txt"));
            }
            EXPECT_EQ(FirstControl(run.err), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("pagelark-host: 2 pages captured in " + shown + "/PLNAVFILES\n"),
                      std::string::npos)
                << run.err;
        }
    }
}

// The desktop and the registry store are named by the environment: when
// one is refused, its name shows its controls escaped.
TEST_F(PrintedText, ARefusedDesktopOrRegistryStoreIsNamedWithItsControlsEscaped) {
    const std::string site = "file://" + SampleFolder() + "/numbered/page1.html";
    const std::string open = install_.Join("open" + kControls);
    ASSERT_TRUE(std::filesystem::create_directory(open));
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string shownOpen = install_.Join("open" + pagelark::text::ForTerminal(kControls));

    const ChildResult desk =
        Run(1, {"--url", site, "--out", install_.Join("work-desk"), "--pages", "1"},
            {{"PAGELARK_DESKTOP", open}});
    ASSERT_FALSE(desk.timedOut) << desk.err;
    EXPECT_EQ(FirstControl(desk.err), std::string::npos) << desk.err;
    EXPECT_NE(desk.err.find("pagelark desktop: the folder " + shownOpen + " is refused"),
              std::string::npos)
        << desk.err;

    const ChildResult store = Run(1, {"--url", site, "--out", install_.Join("work-store")},
                                  {{"PAGELARK_REGISTRY", open + "/registry.txt"}});
    ASSERT_FALSE(store.timedOut) << store.err;
    EXPECT_EQ(store.exitCode, 1) << store.err;
    EXPECT_EQ(FirstControl(store.err), std::string::npos) << store.err;
    EXPECT_NE(store.err.find(shownOpen), std::string::npos) << store.err;
}

}  // namespace
