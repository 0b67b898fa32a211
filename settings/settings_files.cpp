// The settings folder and the report of a failed write.
#include "settings_files.h"

#include <mutex>

#include "afx/afx.h"
#include "file_class.h"

namespace {
// Function-local statics, so the mutex and the override exist on first use, whatever order files
// are initialised in.
std::mutex& Mu() {
    static std::mutex mu;
    return mu;
}
CString& Override() {
    static CString folder;
    return folder;
}
}  // namespace

CString SettingsFolder() {
    {
        std::lock_guard<std::mutex> lock(Mu());
        // The override is copied out while the lock is held; an empty override falls through to
        // the program file's folder.
        if (!Override().IsEmpty()) return Override();
    }
    return CFileClass::GetModuleFolder();
}

// A null name gives the folder alone.
CString SettingsFilePath(const char* name) { return SettingsFolder() + (name ? name : ""); }

void SetSettingsFolderForTest(const char* folder) {
    std::lock_guard<std::mutex> lock(Mu());
    Override() = folder ? folder : "";
}

void ReportSettingsWriteFailure(const char* fileName, const CString& reason) {
    CString text;
    text.Format(
        "The settings could not be saved in %s%s%s.\r\nYour changes are kept; please try again.",
        fileName, reason.IsEmpty() ? "" : ": ", reason.GetString());
    // Without a main window the box has no owner.
    CWnd* main = AfxGetMainWnd();
    MessageBoxA(main ? main->m_hWnd : nullptr, text, PL_WARNING_CAPTION, MB_OK | MB_ICONWARNING);
}
