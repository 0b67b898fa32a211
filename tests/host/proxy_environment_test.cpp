// Captures through pagelark-host, as a process with the real engine, in
// both modes, under the proxy settings of the environment: a listing on a
// named host is asked for through the proxy that http_proxy names, one on
// the loopback address and one on a host that no_proxy names are asked for
// directly. The proxy is a loopback server of the test's that answers for
// the named host; the named host is never looked up unless no_proxy names
// it, and then only in a mount namespace whose hosts file holds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

constexpr char kHost[] = "pagelark.test";

enum class Way { kProxy, kDirect };

struct ProxyCase {
    const char* name;
    bool namedHost;  // the listing on kHost, else on the loopback address
    bool noProxy;    // no_proxy names kHost (a hosts file maps it to loopback)
    Way way;
};

class ProxyEnvironment : public ::testing::TestWithParam<std::pair<ProxyCase, int>> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        for (const char* page : {"/list-1.html", "/list-2.html"}) {
            const HttpResponse answer = Page(page);
            site_.Route(page, answer);
            // The proxy is asked for the whole address.
            proxy_.Route(NamedUrl(page), answer);
        }
    }
    static HttpResponse Page(const std::string& path) {
        return HttpResponse::Ok(path == "/list-1.html"
                                    ? ListingPage("Moorings, page 1", "list-2.html")
                                    : ListingPage("Moorings, page 2", ""));
    }
    std::string NamedUrl(const std::string& path) const {
        return std::string("http://") + kHost + ":" + std::to_string(site_.Port()) + path;
    }
    std::string Address(const ProxyCase& c, const std::string& path) const {
        return c.namedHost ? NamedUrl(path) : site_.Url(path);
    }

    HttpServer site_;
    HttpServer proxy_;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

const ProxyCase kCases[] = {
    {"NamedHostThroughTheProxy", true, false, Way::kProxy},
    {"LoopbackDirect", false, false, Way::kDirect},
    {"NoProxyHostDirect", true, true, Way::kDirect},
};

std::vector<std::pair<ProxyCase, int>> Runs() {
    std::vector<std::pair<ProxyCase, int>> runs;
    for (const ProxyCase& c : kCases)
        for (int visible : {1, 0}) runs.push_back({c, visible});
    return runs;
}

TEST_P(ProxyEnvironment, EachPageGoesTheWayTheEnvironmentSays) {
    const auto& [c, visible] = GetParam();
    if (c.noProxy && (geteuid() != 0 || !Exists("/usr/bin/unshare")))
        GTEST_SKIP() << "a hosts file of its own needs root and unshare";
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(visible));
    std::map<std::string, std::string> env = ChildEnv(install);
    env["http_proxy"] = "http://" + proxy_.HostPort();
    // Only what the case names: none of the test's own settings.
    for (const char* name : {"HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        env[name] = "";
    if (c.noProxy) env["no_proxy"] = std::string("example.org, ") + kHost;

    std::vector<std::string> host = {install.Join("pagelark-host"), "--url",
                                     Address(c, "/list-1.html"), "--out", install.WorkFolder()};
    ChildResult run;
    if (c.noProxy) {
        install.WriteSetting("hosts",
                             std::string("127.0.0.1 localhost\n127.0.0.1 ") + kHost + "\n");
        std::vector<std::string> args = {"--mount",
                                         "--propagation",
                                         "private",
                                         "/bin/sh",
                                         "-c",
                                         "mount --bind \"$0\" /etc/hosts || exit 90\nexec \"$@\"",
                                         install.Join("hosts")};
        args.insert(args.end(), host.begin(), host.end());
        run = RunChild("/usr/bin/unshare", args, env, 120000);
        if (run.exitCode == 90) GTEST_SKIP() << "no mount namespace: " << run.err;
    } else {
        run = RunChild(host[0], {host.begin() + 1, host.end()}, env, 120000);
    }
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
    EXPECT_EQ(lines[0].address, Address(c, "/list-2.html"));
    const std::string text = pagelark::testkit::ReadFileBytes(lines[0].textPath);
    EXPECT_NE(text.find("Moorings, page 2"), std::string::npos) << text;

    // Both pages went the one way, each asked for once.
    HttpServer& used = c.way == Way::kProxy ? proxy_ : site_;
    HttpServer& unused = c.way == Way::kProxy ? site_ : proxy_;
    std::vector<std::string> targets;
    for (const auto& req : used.Requests()) targets.push_back(req.target);
    const std::vector<std::string> expected =
        c.way == Way::kProxy
            ? std::vector<std::string>{NamedUrl("/list-1.html"), NamedUrl("/list-2.html")}
            : std::vector<std::string>{"/list-1.html", "/list-2.html"};
    EXPECT_EQ(targets, expected);
    EXPECT_TRUE(unused.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Proxies, ProxyEnvironment, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<std::pair<ProxyCase, int>>& info) {
                             return std::string(info.param.first.name) +
                                    (info.param.second ? "Visible" : "Invisible");
                         });

}  // namespace
