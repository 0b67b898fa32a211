// The command line of pagelark-host: good lines give their options, bad
// ones an error text, never a crash.
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using pagelark::host::ParseCommandLine;

TEST(HostOptions, GoodLines) {
    struct Case {
        std::vector<std::string> args;
        std::string url;
        int pages;
        bool cookie, test, help;
        std::string out;
    };
    // A plain relative path is a file of the current folder.
    const std::string x = std::filesystem::current_path().string() + "/x";
    const Case cases[] = {
        {{"--url", "file:///s/page1.html"}, "file:///s/page1.html", 0, false, false, false, ""},
        {{"--url=http://a/b", "--pages", "3"}, "http://a/b", 3, false, false, false, ""},
        {{"--pages=1", "--url", "x", "--cookie"}, x, 1, true, false, false, ""},
        {{"--url", "x", "--test", "--cookie"}, x, 0, true, true, false, ""},
        {{"--url", "x", "--out", "/tmp/cap"}, x, 0, false, false, false, "/tmp/cap"},
        {{"--help"}, "", 0, false, false, true, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto r = ParseCommandLine(c.args);
        ASSERT_TRUE(r.ok) << "case " << i << ": " << r.error;
        EXPECT_EQ(r.options.url, c.url) << "case " << i;
        EXPECT_EQ(r.options.pages, c.pages) << "case " << i;
        EXPECT_EQ(r.options.cookie, c.cookie) << "case " << i;
        EXPECT_EQ(r.options.test, c.test) << "case " << i;
        EXPECT_EQ(r.options.help, c.help) << "case " << i;
        EXPECT_EQ(r.options.out, c.out) << "case " << i;
    }
}

TEST(HostOptions, RelativeOutIsMadeAbsolute) {
    auto r = ParseCommandLine({"--url", "x", "--out", "cap/run1"});
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(r.options.out.empty());
    EXPECT_EQ(r.options.out[0], '/');
    EXPECT_NE(r.options.out.find("cap/run1"), std::string::npos);
}

TEST(HostOptions, BadLines) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--pages", "3"},
        {"--url"},
        {"--url", ""},
        {"--url="},
        {"--url", "a", "--url", "b"},
        {"--url", "a", "--pages"},
        {"--url", "a", "--pages", "0"},
        {"--url", "a", "--pages", "-2"},
        {"--url", "a", "--pages", "3x"},
        {"--url", "a", "--pages", "99999999999999999999"},
        {"--url", "a", "--pages", "2", "--pages", "3"},
        {"--url", "a", "--out"},
        {"--url", "a", "--out", ""},
        {"--url", "a", "--frobnicate"},
        {"--url", "a", "extra"},
        {"--url", "a\nb"},
        {"--url", "a", "--test", "--pages", "2"},
        {"--cookie=1", "--url", "a"},
        {"-h", "--bogus"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto r = ParseCommandLine(cases[i]);
        EXPECT_FALSE(r.ok) << "case " << i;
        EXPECT_FALSE(r.error.empty()) << "case " << i;
    }
}

// Only pages the browser can capture are taken: file, http and https
// addresses and plain paths, which are files (a relative one of the current
// folder). Any other scheme is a bad command line that names it.
TEST(HostOptions, AddressesByScheme) {
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::string given;
        std::string url;      // empty: refused
        std::string refusal;  // in the error text
    };
    const Case cases[] = {
        {"HTTPS://a/b", "https://a/b", ""},
        {"file:///s/p.html", "file:///s/p.html", ""},
        {"/abs/p.html", "/abs/p.html", ""},
        {"samples/p1.html", here + "/samples/p1.html", ""},
        {"p1.html?page=2", here + "/p1.html?page=2", ""},
        {"C:list.html", here + "/C:list.html", ""},  // one letter is no scheme
        // Dot segments go, of a path and of an address's path; ".." above
        // the root stays there; the query and the fragment stay as written.
        {"../p.html", (std::filesystem::path(here) / "../p.html").lexically_normal().string(), ""},
        {"./sub/./p.html", here + "/sub/p.html", ""},
        {"/a/sub/../p.html", "/a/p.html", ""},
        {"  /a/sub/../p.html", "/a/p.html", ""},
        {"/../../p.html", "/p.html", ""},
        {"file:///a/sub/../p.html", "file:///a/p.html", ""},
        {"file:///a/sub/..", "file:///a/", ""},
        {"http://h/a/./b/../p.html?x=/../y#/../z", "http://h/a/p.html?x=/../y#/../z", ""},
        {"HTTP://h/../p.html", "http://h/p.html", ""},
        // An address's path is read as the browser reads it: a dot written
        // "%2e" is a dot, a "\" a "/"; a plain path keeps both as names.
        {"http://h/a/%2E%2e/p.html", "http://h/p.html", ""},
        {"file:///a\\sub\\..\\p.html", "file:///a/p.html", ""},
        {"/a/%2e%2e/p\\..\\q.html", "/a/%2e%2e/p\\..\\q.html", ""},
        {"javascript:alert(1)", "", "not javascript:"},
        {"JavaScript:location='x'", "", "not javascript:"},
        {"  javascript:void(0)", "", "not javascript:"},
        {"ftp://127.0.0.1/list.html", "", "not ftp:"},
        {"about:blank", "", "not about:"},
        {"data:text/html,<a>", "", "not data:"},
        {"mailto:a@b.example", "", "not mailto:"},
    };
    for (const Case& c : cases) {
        auto r = ParseCommandLine({"--url", c.given});
        if (c.url.empty()) {
            EXPECT_FALSE(r.ok) << c.given;
            EXPECT_NE(r.error.find(c.refusal), std::string::npos) << c.given << ": " << r.error;
        } else {
            ASSERT_TRUE(r.ok) << c.given << ": " << r.error;
            EXPECT_EQ(r.options.url, c.url);
        }
    }
}

TEST(HostOptions, PageCountsTooLargeToCountSaySo) {
    struct Case {
        const char* pages;
        int value;            // 0: refused
        const char* refusal;  // in the error text
    };
    const Case cases[] = {
        {"2147483647", 2147483647, ""},
        {"0002", 2, ""},
        {"2147483648", 0, "--pages is too large: at most 2147483647"},
        {"99999999999999999999999", 0, "--pages is too large"},
        {"0", 0, "--pages needs a whole number from 1 on"},
        {"12x", 0, "--pages needs a whole number from 1 on"},
        {"99999999999x", 0, "--pages needs a whole number from 1 on"},
    };
    for (const Case& c : cases) {
        auto r = ParseCommandLine({"--url", "/p.html", "--pages", c.pages});
        if (c.value == 0) {
            EXPECT_FALSE(r.ok) << c.pages;
            EXPECT_NE(r.error.find(c.refusal), std::string::npos) << c.pages << ": " << r.error;
        } else {
            ASSERT_TRUE(r.ok) << c.pages << ": " << r.error;
            EXPECT_EQ(r.options.pages, c.value);
        }
    }
}

TEST(HostOptions, ArgvFormSkipsTheProgramNameAndNullArguments) {
    const char* argv[] = {"pagelark-host", "--url", "file:///x", nullptr};
    auto r = ParseCommandLine(3, argv);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.url, "file:///x");
    EXPECT_FALSE(ParseCommandLine(0, nullptr).ok);
}

TEST(HostOptions, UsageNamesEveryOption) {
    const std::string usage = pagelark::host::UsageText("pagelark-host");
    for (const char* option : {"--url", "--pages", "--cookie", "--test", "--out", "PLNAVFILES"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
