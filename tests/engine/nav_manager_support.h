// Set-up shared by the navigation manager and export tests: the virtual
// clock, an own registry store, a temporary program folder (navigate.ini,
// QVDPagelark.ini, Pl.ini) and working folder (PAGELARK_WORKDIR, the output
// folder PLNAVFILES), the engine's process-wide state put back, and input
// pages built from the member-list fixtures shown in the browser stand-in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "afx/afx.h"
#include "com/com.h"
#include "file_class.h"
#include "ie/ie.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"

namespace pagelark::mgrtest {

inline std::string ListUrl(const std::string& name) {
    return "file://" + testkit::FixturePath("engine-mgr/" + name);
}

// The page file a host saves: the clipboard's header lines with the
// "SourceURL:" line, then the page's markup.
inline std::string InputPageText(const std::string& name, const std::string& extraHeader = "") {
    return "Version:0.9\r\n" + extraHeader + "SourceURL:" + ListUrl(name) + "\r\n" +
           testkit::ReadFileBytes(testkit::FixturePath("engine-mgr/" + name));
}

inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The folders and settings of one test; the working folder is named before
// anything asks for it. Not the clock or the log: each test binary's own
// fixture adds those.
class Folders {
  public:
    explicit Folders(bool withWorkDir = true) {
        if (const char* old = std::getenv("PAGELARK_WORKDIR")) oldWorkDir_ = old;
        if (withWorkDir)
            setenv("PAGELARK_WORKDIR", work_.path().c_str(), 1);
        else
            unsetenv("PAGELARK_WORKDIR");
        g_strDataFolder.Empty();
        // qorvik.dll is installed beside the program; the engine code linked
        // into a test finds it in the test's program folder.
        symlink((std::string(PAGELARK_BIN) + "/qorvik.dll").c_str(),
                ProgramFile("qorvik.dll").c_str());
    }
    ~Folders() {
        g_strDataFolder.Empty();
        if (oldWorkDir_.empty())
            unsetenv("PAGELARK_WORKDIR");
        else
            setenv("PAGELARK_WORKDIR", oldWorkDir_.c_str(), 1);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    const testkit::TempDir& work() const { return work_; }
    std::string ProgramFolder() const { return program_.Folder(); }
    std::string ProgramFile(const std::string& name) const { return program_.dir().Join(name); }
    std::string OutputFolder() const { return work_.Join("PLNAVFILES") + "/"; }
    std::string Output(const std::string& name) const { return OutputFolder() + name; }
    bool OutputExists(const std::string& name) const {
        return ::access(Output(name).c_str(), F_OK) == 0;
    }

    // navigate.ini with MAXPAGES (none when empty) and VISIBLE 1.
    void WriteNavigateIni(const std::string& maxPages) const {
        std::string text = "[SETTINGS]\r\nVISIBLE=1\r\n";
        if (!maxPages.empty()) text += "MAXPAGES=" + maxPages + "\r\n";
        testkit::WriteFileBytes(ProgramFile("navigate.ini"), text);
    }
    // An input page file in the input folder.
    std::string WriteInput(const std::string& fixture, const std::string& extraHeader = "") const {
        std::string path = input_.Join(fixture + ".input");
        testkit::WriteFileBytes(path, InputPageText(fixture, extraHeader));
        return path;
    }
    const testkit::TempDir& input() const { return input_; }

  private:
    testkit::RegistryScope registry_;
    testkit::ProgramFolderScope program_;
    testkit::TempDir work_;
    testkit::TempDir input_;
    std::string oldWorkDir_;
};

// A browser window on a fixture page, closed at the end of the scope.
class Browser {
  public:
    explicit Browser(const std::string& fixture) {
        IWebBrowser2* tab = nullptr;
        frame_ = ie::OpenBrowserWindow(ListUrl(fixture), &tab);
        tab_.Attach(tab);
    }
    ~Browser() {
        tab_ = nullptr;
        if (frame_) ie::CloseBrowserWindow(frame_);
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    HWND frame() const { return frame_; }
    IWebBrowser2* tab() const { return tab_.GetInterfacePtr(); }
    std::string Url() const {
        CComBSTR url;
        if (!tab_ || FAILED(tab_->get_LocationURL(&url))) return "";
        return url.ToAnsi();
    }

  private:
    HWND frame_ = nullptr;
    IWebBrowser2Ptr tab_;
};

// The browser's IWebBrowser2 registered in the COM global interface table,
// as a host thread hands it over; revoked at the end of the scope.
class GitCookie {
  public:
    explicit GitCookie(IWebBrowser2* browser) {
        table_.CreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER);
        if (table_ && browser)
            table_->RegisterInterfaceInGlobal(browser, IID_IWebBrowser2, &cookie_);
    }
    ~GitCookie() {
        if (table_ && cookie_) table_->RevokeInterfaceFromGlobal(cookie_);
    }
    GitCookie(const GitCookie&) = delete;
    GitCookie& operator=(const GitCookie&) = delete;
    DWORD cookie() const { return cookie_; }

  private:
    IGlobalInterfaceTablePtr table_;
    DWORD cookie_ = 0;
};

}  // namespace pagelark::mgrtest
