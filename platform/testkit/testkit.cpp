/*
 * Scoped test seams: each constructor changes process-wide state and its destructor undoes it.
 * They switch the clock to virtual time with a deadlock handler, make and later remove a unique
 * temporary folder, point the program path into one, and force PAGELARK_UI to "none", restoring
 * the old value. Helpers read and write whole files in binary and build fixture paths.
 */
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "win32/module.h"

namespace pagelark::testkit {

VirtualClock::VirtualClock(time_t epoch) {
    clock::SetDeadlockHandler([] {
        // Records the failure and then aborts, because returning would leave every thread of the
        // test waiting.
        ADD_FAILURE() << "every thread of the test waits for ever";
        std::abort();
    });
    clock::UseVirtual(epoch);
}

VirtualClock::~VirtualClock() {
    clock::UseReal();
    clock::SetDeadlockHandler(nullptr);
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pagelark-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so tmpl holds the created folder's name afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ProgramFolderScope::ProgramFolderScope() {
    pagelark::module::SetProgramPathForTest(dir_.Join("program"));
}

ProgramFolderScope::~ProgramFolderScope() { pagelark::module::SetProgramPathForTest(""); }

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added first so remove_all can also delete contents a test made read-only;
    // errors go to ec and are ignored.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(Join(name), bytes);
}

std::string TempDir::Read(const std::string& name) const { return ReadFileBytes(Join(name)); }

NobodyAtTheScreen::NobodyAtTheScreen() {
    const char* old = std::getenv("PAGELARK_UI");
    had_ = old != nullptr;
    // Copied now, since the pointer that getenv returns need not stay valid after setenv.
    if (had_) saved_ = old;
    setenv("PAGELARK_UI", "none", 1);
}

NobodyAtTheScreen::~NobodyAtTheScreen() {
    if (had_) {
        setenv("PAGELARK_UI", saved_.c_str(), 1);
    } else {
        unsetenv("PAGELARK_UI");
    }
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string FixturePath(const std::string& relative) {
#ifdef PAGELARK_FIXTURES
    // A root fixed at build time wins; otherwise the environment variable is used, else
    // tests/fixtures relative to the working directory.
    return std::string(PAGELARK_FIXTURES) + "/" + relative;
#else
    const char* root = std::getenv("PAGELARK_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/" + relative;
#endif
}

}  // namespace pagelark::testkit
