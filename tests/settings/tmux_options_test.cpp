// The options program used by a person in a terminal: the real program
// runs in a tmux pane of a fixed size from a program folder of its own,
// keys are sent as a person types them, and each step waits (a bounded
// poll of the pane) until the screen shows that the program has taken the
// previous one. At the end both settings files are read back whole. The
// pages' labels are looked for inside their group boxes on the screen. The
// only real-time waits here are those polls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kept_settings_file.h"
#include "platform/robustness_support.h"
#include "resource.h"
#include "testkit/testkit.h"
#include "win32/windows.h"

namespace {

std::string Run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

bool HaveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// One tmux server and pane for the test; the server is ended with the
// object, so a failing test leaves nothing running.
class Pane {
  public:
    Pane() : socket_("pagelark-options-test-" + std::to_string(getpid())) {}
    ~Pane() { Run(Tmux("kill-server") + " 2>/dev/null"); }

    // Starts the command in a detached session of 100 x 40 cells.
    bool Start(const std::string& command) {
        int status = 0;
        Run(Tmux("new-session -d -x 100 -y 40 " + Quote(command)) + " 2>&1", &status);
        return status == 0;
    }
    std::string Screen() const { return Run(Tmux("capture-pane -p") + " 2>/dev/null"); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Screen());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The cursor's cell (x, y).
    std::pair<int, int> Cursor() const {
        int x = -1, y = -1;
        std::sscanf(Run(Tmux("display -p '#{cursor_x} #{cursor_y}'")).c_str(), "%d %d", &x, &y);
        return {x, y};
    }
    // A key by its tmux name, or text typed as it stands.
    void Key(const std::string& name) const { Run(Tmux("send-keys " + name) + " 2>/dev/null"); }
    void Type(const std::string& text) const {
        Run(Tmux("send-keys -l " + Quote(text)) + " 2>/dev/null");
    }

  private:
    std::string Tmux(const std::string& args) const {
        return "tmux -f /dev/null -L " + socket_ + " " + args;
    }
    std::string socket_;
};

// Polls until the condition holds, at most timeoutMs of real time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// The line of the screen that holds the text, or -1.
int LineOf(const Pane& pane, const std::string& text) {
    const auto lines = pane.Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}
// The column where the text begins on the screen, or -1.
int ColumnOf(const Pane& pane, const std::string& text) {
    for (const auto& line : pane.Lines()) {
        const size_t at = line.find(text);
        if (at != std::string::npos) return static_cast<int>(at);
    }
    return -1;
}

bool Shows(const Pane& pane, const std::string& text) {
    return pane.Screen().find(text) != std::string::npos;
}

// A program folder of the test's own in dir, so that the settings files
// beside the program are the test's: its path, empty when the copy failed.
std::string ProgramFolder(const pagelark::testkit::TempDir& dir) {
    const std::string bin = PAGELARK_BIN;
    const std::string folder = dir.Join("program");
    if (mkdir(folder.c_str(), 0700) != 0) return "";
    const std::string to = folder + "/PagelarkSettings";
    pagelark::testkit::WriteFileBytes(to,
                                      pagelark::testkit::ReadFileBytes(bin + "/PagelarkSettings"));
    chmod(to.c_str(), 0700);
    return folder;
}

// The options program started in its folder for a person in the pane, with
// registry and desktop in dir; the pane shows its exit code when it ends.
std::string OptionsCommand(const pagelark::testkit::TempDir& dir, const std::string& folder) {
    return "cd " + Quote(folder) +
           " && env -u PAGELARK_UI PAGELARK_REGISTRY=" + Quote(dir.Join("registry")) +
           " PAGELARK_DESKTOP=" + Quote(dir.Join("desktop")) +
           " ./PagelarkSettings; echo EXIT=$?; sleep 30";
}

// Hints the front end shows under the dialog for the control in focus.
constexpr char kListHint[] = "Enter/F2: edit";
constexpr char kToolbarHint[] = "Enter/Space: press";
constexpr char kCellHint[] = "Type the cell";

TEST(OptionsInTerminal, APersonSetsThePageLimitAndAddsARule) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string bin = PAGELARK_BIN;
    if (access((bin + "/PagelarkSettings").c_str(), X_OK) != 0)
        GTEST_SKIP() << "PagelarkSettings is not built";

    pagelark::testkit::TempDir dir;
    const std::string folder = ProgramFolder(dir);
    ASSERT_FALSE(folder.empty());
    Pane pane;
    if (!pane.Start(OptionsCommand(dir, folder)))
        GTEST_SKIP() << "tmux cannot start a session here";
    auto screen = [&] {
        const auto [x, y] = pane.Cursor();
        return "\ncursor at " + std::to_string(x) + "," + std::to_string(y) + "\n" + pane.Screen();
    };

    // The General page, with the page limit of a missing file.
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "Maximum number of") && Shows(pane, "100"); }))
        << screen();

    // Shift+Tab twice from the tab control: Wait Time, then Maximum Pages.
    pane.Key("BTab");
    ASSERT_TRUE(WaitUntil([&] {
        return pane.Cursor().second == LineOf(pane, "Time to wait on each");
    })) << screen();
    pane.Key("BTab");
    ASSERT_TRUE(WaitUntil([&] { return pane.Cursor().second == LineOf(pane, "pages to process"); }))
        << screen();
    // Its text is selected, so typing replaces it.
    pane.Type("25");
    ASSERT_TRUE(WaitUntil([&] {
        return !Shows(pane, "100") &&
               pane.Lines()[LineOf(pane, "pages to process")].find(" 25 ") != std::string::npos;
    })) << screen();

    // F6 switches to the Customize page. The focus stays in the General
    // page, now hidden, so Tab goes to the first control shown: the rule
    // list; the next Tab reaches the toolbar.
    pane.Key("F6");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "[Customize Option]"); })) << screen();
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "Add Delete Down Up"); }))
        << "the toolbar named by its tool tips" << screen();
    pane.Key("Tab");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kListHint); })) << screen();
    pane.Key("Tab");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kToolbarHint); })) << screen();
    ASSERT_EQ(pane.Cursor().first, ColumnOf(pane, "Add Delete")) << "the first button" << screen();

    // Add: a new row with the editor on its website cell.
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kCellHint); })) << screen();
    pane.Type("example.org");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "example.org"); })) << screen();
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kListHint); })) << screen();

    // Right to the keyword column; Enter opens its editor.
    const int keywordColumn = ColumnOf(pane, "|Navigation") + 1;
    pane.Key("Right");
    ASSERT_TRUE(WaitUntil([&] { return pane.Cursor().first == keywordColumn; })) << screen();
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kCellHint); })) << screen();
    pane.Type("next");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "|next"); })) << screen();
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kListHint); })) << screen();

    // Right to the type column; Enter opens its drop-down list; Down picks
    // the second choice and Enter takes it.
    const int typeColumn = ColumnOf(pane, "|Type") + 1;
    pane.Key("Right");
    ASSERT_TRUE(WaitUntil([&] { return pane.Cursor().first == typeColumn; })) << screen();
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "image"); })) << screen();
    pane.Key("Down");
    ASSERT_TRUE(WaitUntil([&] {
        return pane.Lines()[LineOf(pane, "example.org")].find("button") != std::string::npos;
    })) << screen();
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kListHint) && !Shows(pane, "image"); }))
        << screen();
    ASSERT_NE(pane.Lines()[LineOf(pane, "example.org")].find("|next"), std::string::npos);

    // F6 from the rule list goes to the General page and F6 again back,
    // each a single switch; Tab then finds the list again.
    pane.Key("F6");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "[General Settings]"); })) << screen();
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, " 25 "); }))
        << "the page limit typed" << screen();
    pane.Key("F6");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "[Customize Option]"); })) << screen();
    pane.Key("Tab");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kListHint); })) << screen();

    // Tab on through the toolbar and the tab control to OK, and press it.
    pane.Key("Tab");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, kToolbarHint); })) << screen();
    pane.Key("Tab");
    ASSERT_TRUE(WaitUntil([&] {
        return pane.Cursor().second == LineOf(pane, "[Customize Option]");
    })) << screen();
    pane.Key("Tab");
    ASSERT_TRUE(WaitUntil([&] {
        return pane.Cursor() == std::make_pair(ColumnOf(pane, "[    OK"), LineOf(pane, "[    OK"));
    })) << screen();
    pane.Key("Enter");
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "EXIT="); })) << screen();
    EXPECT_TRUE(Shows(pane, "EXIT=0")) << screen();

    EXPECT_EQ(pagelark::testkit::ReadFileBytes(folder + "/navigate.ini"),
              "[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=25\r\nHOLDTIME=0\r\n");
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(folder + "/customnavigate.ini"),
              "example.org = next\xB6"
              "button\r\r\n");
}

// A person changes the page limit and presses OK, with the settings files
// kept private, one of them as a link to a file in another folder: both are
// saved with the bytes a save writes, private, and the link stays a link.
TEST(OptionsInTerminal, ASaveKeepsPrivateSettingsFilesAndTheirLinks) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (access((std::string(PAGELARK_BIN) + "/PagelarkSettings").c_str(), X_OK) != 0)
        GTEST_SKIP() << "PagelarkSettings is not built";
    using pagelark::kept_settings::Kept;
    struct Case {
        Kept navigate;
        Kept rules;
    } cases[] = {{Kept::kPrivateFile, Kept::kLinkToPrivateFile},
                 {Kept::kLinkToPrivateFile, Kept::kPrivateFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("navigate.ini: ") + pagelark::kept_settings::Describe(c.navigate) +
                     "; customnavigate.ini: " + pagelark::kept_settings::Describe(c.rules));
        pagelark::testkit::TempDir dir;
        const std::string folder = ProgramFolder(dir);
        ASSERT_FALSE(folder.empty());
        pagelark::kept_settings::KeptSettingsFile navigate(
            folder + "/navigate.ini", c.navigate,
            "[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=7\r\nHOLDTIME=3\r\n");
        pagelark::kept_settings::KeptSettingsFile rules(folder + "/customnavigate.ini", c.rules,
                                                        "Example.org=more\xB6"
                                                        "link\r\n");
        const auto before = pagelark::robustness::ListFolder(folder);
        Pane pane;
        if (!pane.Start(OptionsCommand(dir, folder)))
            GTEST_SKIP() << "tmux cannot start a session here";
        auto screen = [&] { return "\n" + pane.Screen(); };
        auto pageLimitShows = [&](const std::string& text) {
            const int line = LineOf(pane, "pages to process");
            return line >= 0 && pane.Lines()[line].find(" " + text + " ") != std::string::npos;
        };
        ASSERT_TRUE(WaitUntil([&] { return pageLimitShows("7"); })) << screen();
        // Shift+Tab twice from the tab control reaches Maximum Pages; Enter
        // goes on to Wait Time, then to OK, which the third Enter presses.
        pane.Key("BTab");
        ASSERT_TRUE(WaitUntil([&] {
            return pane.Cursor().second == LineOf(pane, "Time to wait on each");
        })) << screen();
        pane.Key("BTab");
        ASSERT_TRUE(WaitUntil([&] {
            return pane.Cursor().second == LineOf(pane, "pages to process");
        })) << screen();
        pane.Type("25");
        ASSERT_TRUE(WaitUntil([&] { return pageLimitShows("25"); })) << screen();
        pane.Key("Enter");
        ASSERT_TRUE(WaitUntil([&] {
            return pane.Cursor().second == LineOf(pane, "Time to wait on each");
        })) << screen();
        pane.Key("Enter");
        ASSERT_TRUE(WaitUntil([&] { return pane.Cursor().second == LineOf(pane, "[    OK"); }))
            << screen();
        pane.Key("Enter");
        ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "EXIT="); })) << screen();
        EXPECT_TRUE(Shows(pane, "EXIT=0")) << screen();

        EXPECT_EQ(navigate.Text(), "[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=25\r\nHOLDTIME=3\r\n");
        EXPECT_EQ(rules.Text(),
                  "example.org = more\xB6"
                  "link\r\r\n");
        navigate.ExpectKept();
        rules.ExpectKept();
        EXPECT_EQ(pagelark::robustness::ListFolder(folder), before) << "nothing left beside them";
    }
}

// A group box of a page template with a caption, and the texts of the
// labels (static controls) that lie inside it in dialog units.
struct LabelledGroup {
    std::string caption;
    std::vector<std::string> labels;
};

std::vector<LabelledGroup> LabelledGroups(int templateId) {
    std::vector<LabelledGroup> groups;
    pagelark::win::DialogTemplate page;
    if (!pagelark::win::FindDialogTemplate(templateId, &page)) return groups;
    auto lower = [](std::string s) {
        for (char& ch : s)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        return s;
    };
    for (const auto& box : page.items) {
        if (lower(box.className) != "button" || (box.style & BS_TYPEMASK) != BS_GROUPBOX ||
            box.text.empty())
            continue;
        LabelledGroup group{box.text, {}};
        for (const auto& item : page.items) {
            if (lower(item.className) != "static" || item.text.empty()) continue;
            if (item.x >= box.x && item.y >= box.y && item.x + item.cx <= box.x + box.cx &&
                item.y + item.cy <= box.y + box.cy)
                group.labels.push_back(item.text);
        }
        groups.push_back(group);
    }
    return groups;
}

// The screen's lines with the line-drawing characters as the terminal's
// alternate set names them (l k m j for the corners, q and x for the lines).
std::vector<std::string> FrameLines(const Pane& pane) {
    const std::pair<const char*, char> drawn[] = {{"\u250c", 'l'}, {"\u2510", 'k'},
                                                  {"\u2514", 'm'}, {"\u2518", 'j'},
                                                  {"\u2500", 'q'}, {"\u2502", 'x'}};
    std::vector<std::string> lines = pane.Lines();
    for (std::string& line : lines)
        for (const auto& [glyph, letter] : drawn)
            for (size_t at; (at = line.find(glyph)) != std::string::npos;)
                line.replace(at, std::string(glyph).size(), 1, letter);
    return lines;
}

// Why the group's frame on the screen is broken or does not hold each of
// its labels whole (every word, in order, on the lines between its top and
// bottom edges and between its sides); empty when it holds them.
std::string GroupFault(const std::vector<std::string>& lines, const LabelledGroup& group) {
    for (size_t top = 0; top < lines.size(); ++top) {
        const size_t left = lines[top].find("l" + group.caption);
        if (left == std::string::npos) continue;
        const size_t right = lines[top].find('k', left + 1 + group.caption.size());
        if (right == std::string::npos) return "the top edge has no right corner";
        const size_t width = right - left + 1;
        // The lines inside, down to the first line that is not a side.
        std::string inside;
        size_t bottom = top + 1;
        for (; bottom < lines.size(); ++bottom) {
            const std::string& line = lines[bottom];
            if (line.size() <= right || line[left] != 'x' || line[right] != 'x') break;
            inside += line.substr(left + 1, width - 2) + " ";
        }
        const std::string edge = "m" + std::string(width - 2, 'q') + "j";
        if (bottom >= lines.size() || lines[bottom].compare(left, width, edge) != 0)
            return "the bottom edge is not whole";
        for (const std::string& label : group.labels) {
            size_t from = 0;
            std::istringstream words(label);
            for (std::string word; words >> word;) {
                from = inside.find(word, from);
                if (from == std::string::npos) return "\"" + word + "\" of \"" + label + "\"";
                from += word.size();
            }
        }
        return "";
    }
    return "not on the screen";
}

// Every label of the options dialog's pages lies inside its group box in
// the terminal, as in dialog units: all its lines between the box's edges,
// none drawn on its border.
TEST(OptionsInTerminal, EveryLabelFitsInsideItsGroupBox) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (access((std::string(PAGELARK_BIN) + "/PagelarkSettings").c_str(), X_OK) != 0)
        GTEST_SKIP() << "PagelarkSettings is not built";
    struct Page {
        int id;
        const char* tab;  // the key that shows it, none for the first
    };
    const Page pages[] = {{IDD_GENERAL_PAGE, nullptr}, {IDD_CUSTOMIZE_PAGE, "F6"}};
    pagelark::testkit::TempDir dir;
    const std::string folder = ProgramFolder(dir);
    ASSERT_FALSE(folder.empty());
    Pane pane;
    if (!pane.Start(OptionsCommand(dir, folder)))
        GTEST_SKIP() << "tmux cannot start a session here";
    auto screen = [&] { return "\n" + pane.Screen(); };
    ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "[General Settings]"); })) << screen();
    size_t labelled = 0;
    for (const Page& page : pages) {
        const std::vector<LabelledGroup> groups = LabelledGroups(page.id);
        if (page.tab) {
            pane.Key(page.tab);
            ASSERT_TRUE(WaitUntil([&] { return Shows(pane, "[Customize Option]"); })) << screen();
        }
        for (const LabelledGroup& group : groups) {
            SCOPED_TRACE(group.caption);
            labelled += group.labels.size();
            // Poll until the page is drawn whole; the last screen is judged.
            std::string fault;
            WaitUntil([&] { return (fault = GroupFault(FrameLines(pane), group)).empty(); }, 5000);
            EXPECT_EQ(fault, "") << screen();
        }
    }
    EXPECT_GT(labelled, 0u) << "the templates hold labelled group boxes";
}

}  // namespace
