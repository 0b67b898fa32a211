// The terminal front end, driven like a person would through tmux: the
// item-pick dialog is drawn in a pane, keys are sent, the screen is read
// and the program's answer checked. The only real-time waits of the tests
// are the bounded polls of the tmux screen here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "testkit/testkit.h"
#include "ui/front_end.h"

namespace {

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string DemoPath() { return std::string(PAGELARK_BIN) + "/pagelark-pick"; }

class TmuxPane {
  public:
    // Each pane has a tmux server of its own, so a closing one never
    // stands in the way of the next.
    explicit TmuxPane(const std::string& command)
        : socket_("pagelark-ui-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
        Run("tmux -L " + socket_ + " new-session -d -x 80 -y 24 '" + command + "' 2>&1");
    }
    ~TmuxPane() { Run("tmux -L " + socket_ + " kill-server 2>/dev/null"); }
    std::string Screen() const {
        return Run("tmux -L " + socket_ + " capture-pane -p 2>/dev/null");
    }
    void Keys(const std::string& keys) const {
        Run("tmux -L " + socket_ + " send-keys " + keys + " 2>/dev/null");
    }
    // Polls the screen until it holds the text (at most timeoutMs of real time).
    bool WaitFor(const std::string& text, int timeoutMs = 10000) const {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    static inline int count_ = 0;
    std::string socket_;
};

bool WaitForFile(const std::string& path, std::string* content, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        *content = pagelark::testkit::ReadFileBytes(path);
        if (!content->empty() && content->back() == '\n') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(TerminalFrontEnd, APersonPicksAnItemWithTheKeyboard) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (access(DemoPath().c_str(), X_OK) != 0) GTEST_SKIP() << "pagelark-pick is not built";
    struct Case {
        const char* name;
        const char* keys;       // tmux key names, sent one by one
        const char* seenAfter;  // what the screen shows then, or ""
        const char* lastKey;    // the key that answers, or ""
        const char* answer;     // chosen text | DoModal result
    } cases[] = {
        {"arrow down then Enter", "Down", "Beta", "Enter", "Beta|1"},
        {"two arrows, Tab to OK, Space", "Down Down Tab", "Gamma", "Space", "Gamma|1"},
        {"Tab to Cancel and Enter", "Tab Tab", "", "Enter", "|2"},
        {"Escape", "Escape", "", "", "|2"},
    };
    for (const Case& c : cases) {
        pagelark::testkit::TempDir dir;
        const std::string out = dir.Join("answer");
        TmuxPane pane("env -u PAGELARK_UI " + DemoPath() + " --out " + out +
                      " Alpha Beta Gamma; sleep 30");
        ASSERT_TRUE(pane.WaitFor("Item picked to Click")) << c.name << "\n" << pane.Screen();
        ASSERT_TRUE(pane.WaitFor("more Secs")) << c.name << "\n" << pane.Screen();
        EXPECT_NE(pane.Screen().find("Alpha"), std::string::npos)
            << "the first entry is preselected";
        std::string keys = c.keys;
        size_t start = 0;
        while (start < keys.size()) {
            size_t sp = keys.find(' ', start);
            pane.Keys(keys.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (sp == std::string::npos) break;
            start = sp + 1;
        }
        if (*c.seenAfter) {
            EXPECT_TRUE(pane.WaitFor(c.seenAfter)) << c.name << "\n" << pane.Screen();
        }
        if (*c.lastKey) pane.Keys(c.lastKey);
        std::string answer;
        ASSERT_TRUE(WaitForFile(out, &answer)) << c.name << "\n" << pane.Screen();
        EXPECT_EQ(answer, std::string(c.answer) + "\n") << c.name;
    }
}

TEST(TerminalFrontEnd, TurnedOffByTheEnvironment) {
    const char* old = std::getenv("PAGELARK_UI");
    std::string saved = old ? old : "";
    setenv("PAGELARK_UI", "none", 1);
    EXPECT_FALSE(pagelark::ui::TerminalAvailable());
    if (old) {
        setenv("PAGELARK_UI", saved.c_str(), 1);
    } else {
        unsetenv("PAGELARK_UI");
    }
}

}  // namespace
