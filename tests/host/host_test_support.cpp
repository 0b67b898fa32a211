/*
 * Provides the host tests' helpers: an installation copied into a temporary folder, child runs
 * with their output captured in files and a bounded wait, sample addresses, pages and settings
 * text, and readers of what a run printed or saved. RunCapture and RunHostAsNonRoot both build
 * their environment with ChildEnv and start the program through RunChild. AsOtherUser,
 * InASharedGroup and the setpriv path of RunHostAsNonRoot act for kOtherUser, which needs root.
 */
#include "host/host_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "win32/folder_way.h"

// The test's own environment, which RunChild copies so the child inherits everything it does not
// override.
extern char** environ;

namespace host_test {

namespace fs = std::filesystem;

std::string BinPath(const std::string& name) { return std::string(PAGELARK_BIN) + "/" + name; }

bool Exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns an unreadable path into false rather than an exception.
    return fs::exists(path, ec);
}

bool HaveRealEngine() { return Exists(BinPath(kRealEngine)); }

Install::Install(const std::string& engine) {
    std::error_code ec;
    // Starts true and is cleared by any failed copy; the loop still tries the remaining files.
    ok_ = true;
    const std::pair<std::string, std::string> files[] = {
        {"pagelark-host", "pagelark-host"},
        {engine, "Larkcore.dll"},
        {"qorvik.dll", "qorvik.dll"},
    };
    for (const auto& [from, to] : files) {
        // Whichever engine is given is saved as Larkcore.dll, so FakeLarkcore.dll runs under the
        // real engine's name.
        fs::copy_file(BinPath(from), dir_.Join(to), fs::copy_options::overwrite_existing, ec);
        if (ec) ok_ = false;
    }
    // Errors in making or restricting the desktop folder are ignored and do not clear ok_.
    fs::create_directories(dir_.Join("desktop"), ec);
    fs::permissions(dir_.Join("desktop"), fs::perms::owner_all, ec);
}

// An empty value makes RunChild drop that name, so PAGELARK_WORKDIR is removed from the child's
// environment rather than set to nothing.
std::map<std::string, std::string> ChildEnv(const Install& install) {
    return {
        {"PAGELARK_REGISTRY", install.Join("registry.txt")},
        {"PAGELARK_DESKTOP", install.Join("desktop")},
        {"PAGELARK_UI", "none"},
        {"PAGELARK_WORKDIR", ""},
        // Its waits (page loads, clicks, the watchdog) on the virtual clock.
        {"PAGELARK_CLOCK", "virtual"},
    };
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs) {
    ChildResult result;
    pagelark::testkit::TempDir io;
    const std::string outPath = io.Join("stdout"), errPath = io.Join("stderr");

    // The environment: the test's own, with the given names replaced (an
    // empty value removes the name).
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // An inherited entry whose name appears in env is dropped here so that it is replaced, not
        // duplicated.
        if (!env.count(name)) envText.push_back(entry);
    }
    for (const auto& [name, value] : env) {
        // An empty value only removes the name; for example {"HOME", ""} leaves the child with no
        // HOME.
        if (!value.empty()) envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // envp and argv point into envText and argText, which must stay alive until posix_spawn
    // returns.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a child that reads its input gets end of file at once
    // instead of blocking.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // When the spawn fails the result reports started false and exitCode -1.
    if (rc != 0) return result;
    result.started = true;

    // The child is waited for on a thread, so the wait can be bounded.
    std::promise<int> done;
    std::future<int> status = done.get_future();
    std::thread waiter([pid, &done] {
        int s = 0;
        // Retries only on EINTR; any other error leaves s at 0.
        while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
        done.set_value(s);
    });
    if (status.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        result.timedOut = true;
        // After the kill the waiter still reaps the child, so the get below returns once the
        // process is gone.
        kill(pid, SIGKILL);
    }
    const int s = status.get();
    waiter.join();
    // exitCode stays -1 for a child ended by a signal, including the kill on time-out.
    if (WIFEXITED(s)) result.exitCode = WEXITSTATUS(s);
    // Read only after the child has been reaped, so both files are complete.
    result.out = pagelark::testkit::ReadFileBytes(outPath);
    result.err = pagelark::testkit::ReadFileBytes(errPath);
    return result;
}

std::string SampleFolder() { return PAGELARK_SAMPLES; }

std::string SampleFileUrl(const std::string& site, const std::string& page) {
    return "file://" + SampleFolder() + "/" + site + "/" + page;
}

std::vector<PageLine> ParsePageLines(const std::string& out) {
    std::vector<PageLine> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        std::string field;
        while (std::getline(f, field, '\t')) fields.push_back(field);
        // getline drops a trailing empty field, so a line ending in a tab has three fields and is
        // skipped like any other line without exactly four.
        if (fields.size() != 4) continue;
        PageLine p;
        // atoi yields 0 for a field that is not a number.
        p.number = std::atoi(fields[0].c_str());
        p.address = fields[1];
        p.markupPath = fields[2];
        p.textPath = fields[3];
        lines.push_back(p);
    }
    return lines;
}

std::string SourceUrlOf(const std::string& page) {
    const std::string key = "SourceURL:";
    size_t at = page.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    size_t end = page.find_first_of("\r\n", at);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string ListingPage(const std::string& title, const std::string& next) {
    std::string page = "<html><head><title>" + title + "</title></head><body><h1>" + title +
                       "</h1><ul class=\"results\"><li>" + title +
                       " entry</li></ul><div class=\"pager\">&lt; Prev";
    // The "< Prev" text is always present but never a link; only "Next >" is linked.
    if (!next.empty()) page += " | <a href=\"" + next + "\">Next &gt;</a>";
    return page + "</div></body></html>";
}

ChildResult RunCapture(const Install& install, const std::string& url, int timeoutMs) {
    return RunChild(install.Join("pagelark-host"), {"--url", url, "--out", install.WorkFolder()},
                    ChildEnv(install), timeoutMs);
}

std::string CapturedLine(int count) {
    // CapturedLine(1) gives "pagelark-host: 1 page captured in", and any other count uses "pages".
    return "pagelark-host: " + std::to_string(count) + (count == 1 ? " page" : " pages") +
           " captured in";
}

bool AsOtherUser(const std::function<bool()>& work) {
    if (geteuid() != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The group is set before the user, because after setuid a non-root process may no longer
        // change its group. Exit 3 means the switch failed and exit 4 means work returned false.
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(3);
        _exit(work() ? 0 : 4);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildResult RunHostAsNonRoot(const Install& install, std::vector<std::string> args,
                             const std::vector<std::string>& theirs, int timeoutMs,
                             const std::map<std::string, std::string>& extra) {
    auto env = ChildEnv(install);
    for (const auto& [name, value] : extra) env[name] = value;
    std::string program = install.Join("pagelark-host");
    // For a user other than root the host runs as that user, with none of the changes below.
    if (geteuid() == 0) {
        const std::string home = install.Join("home");
        // mkdir fails when home already exists, so a second call on one installation returns a
        // result that never started.
        if (mkdir(home.c_str(), 0700) != 0) return {};
        std::vector<std::string> given = theirs;
        given.push_back(home);
        for (const std::string& path : given)
            if (chown(path.c_str(), kOtherUser, kOtherUser) != 0) return {};
        // Lets kOtherUser pass through the installation folder to reach the programs.
        if (chmod(install.Folder().c_str(), 0755) != 0) return {};
        env["PAGELARK_REGISTRY"] = home + "/registry.txt";
        env["PAGELARK_DESKTOP"] = "off";
        // setpriv takes its own options, then the host's path, then the host's arguments.
        args.insert(args.begin(),
                    {"--reuid=" + std::to_string(kOtherUser),
                     "--regid=" + std::to_string(kOtherUser), "--clear-groups", program});
        program = "/usr/bin/setpriv";
    }
    return RunChild(program, args, env, timeoutMs);
}

bool InASharedGroup(const std::string& path) {
    // The owner argument of -1 keeps the owner and changes only the group.
    if (geteuid() == 0) return chown(path.c_str(), static_cast<uid_t>(-1), kOtherUser) == 0;
    return !pagelark::files::GroupIsTheUsers(getegid());
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // On a missing folder the iterator ends at once, giving an empty list.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int ModeOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return -1;
    // The setuid, setgid and sticky bits are kept, so a folder made 01777 reads as 01777.
    return static_cast<int>(st.st_mode & 07777);
}

std::string NavigateIni(int visible, int maxPages) {
    // NavigateIni(1, 100) gives "[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=100\r\nHOLDTIME=0\r\n".
    return "[SETTINGS]\r\nVISIBLE=" + std::to_string(visible) +
           "\r\nMAXPAGES=" + std::to_string(maxPages) + "\r\nHOLDTIME=0\r\n";
}

}  // namespace host_test
