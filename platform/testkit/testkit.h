// Test seams shared by every test binary: the virtual clock for a scope and
// a temporary folder that is removed afterwards.
#pragma once

#include <string>

#include "win32/clock.h"

namespace pagelark::testkit {

// Runs the scope on the virtual clock; a wait that can never end fails the
// test instead of hanging it.
class VirtualClock {
public:
    explicit VirtualClock(time_t epoch = 1262304000);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
};

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the scope. path() has no trailing separator.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string Join(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

// Makes a fresh temporary folder the program folder for the scope: the
// program's file name (GetModuleFileNameA(NULL)) is reported in it, so the
// settings files the system keeps beside the program are the test's own.
// Bare library names are then looked for in that folder first, too.
class ProgramFolderScope {
public:
    ProgramFolderScope();
    ~ProgramFolderScope();
    ProgramFolderScope(const ProgramFolderScope&) = delete;
    ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;
    const TempDir& dir() const { return dir_; }
    // The folder with its trailing separator, as CFileClass reports it.
    std::string Folder() const { return dir_.path() + "/"; }

private:
    TempDir dir_;
};

// PAGELARK_UI=none for the scope, the old value back afterwards: no dialog
// of the test reaches a terminal it was started from, and none waits unless
// a scripted user is there to answer.
class NobodyAtTheScreen {
public:
    NobodyAtTheScreen();
    ~NobodyAtTheScreen();
    NobodyAtTheScreen(const NobodyAtTheScreen&) = delete;
    NobodyAtTheScreen& operator=(const NobodyAtTheScreen&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// Reads a whole file; empty when missing.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string FixturePath(const std::string& relative);

}  // namespace pagelark::testkit
