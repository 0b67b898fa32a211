// Shared set-up of the browser connector tests: the virtual clock, an own
// registry store, a log file in a temporary folder, and fixture addresses.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "http_connector_ie_open.h"
#include "logging.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"

namespace connector_test {

// Everything a connector test runs in. The browser windows it opens are
// closed at the end.
class ConnectorEnv {
  public:
    ConnectorEnv() {
        OleInitialize(nullptr);
        logPath_ = dir_.Join("Larkcore.log");
        LogOpen(logPath_.c_str(), "Pagelark", "Larkcore", "w");
    }
    ~ConnectorEnv() {
        for (HWND frame : pagelark::ie::BrowserWindows()) pagelark::ie::CloseBrowserWindow(frame);
        pagelark::ie::ResetKnobs();
        LogClose();
        OleUninitialize();
    }
    ConnectorEnv(const ConnectorEnv&) = delete;
    ConnectorEnv& operator=(const ConnectorEnv&) = delete;

    // The log as written so far (the log is closed and opened again for
    // appending, so everything is on disk).
    std::string Log() {
        LogClose();
        std::string text = pagelark::testkit::ReadFileBytes(logPath_);
        LogOpen(logPath_.c_str(), "Pagelark", "Larkcore", "a");
        return text;
    }
    // Forgets what was logged so far.
    void ClearLog() {
        LogClose();
        pagelark::testkit::WriteFileBytes(logPath_, "");
        LogOpen(logPath_.c_str(), "Pagelark", "Larkcore", "a");
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    const pagelark::testkit::TempDir& dir() const { return dir_; }

  private:
    pagelark::testkit::VirtualClock clock_;
    pagelark::testkit::RegistryScope registry_;
    pagelark::testkit::TempDir dir_;
    std::string logPath_;
};

inline std::string FixtureUrl(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("browser/" + name);
}

// The installed browser version as the registry tells it; null removes it.
inline void SetBrowserVersion(const char* version) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE,
                            "SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector", &key),
              ERROR_SUCCESS);
    if (version)
        RegSetValueExA(key, "IE", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>(std::string(version).size() + 1));
    else
        RegDeleteValueA(key, "IE");
    RegCloseKey(key);
}

}  // namespace connector_test
