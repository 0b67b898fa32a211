// CNavEngineApp: the application object of the engine library. The one
// instance (theApp, in the library's export unit) lives from the library's
// load to its unload: InitInstance opens the log in the working folder,
// ExitInstance closes it. It owns the one navigation manager behind the
// exports and the record-range text that the engine compares between pages.
// Engine calling thread only, no lock.
#pragma once

#include <memory>

#include "afx/afx.h"

class CNavManager;

class CNavEngineApp : public CWinApp {
  public:
    CNavEngineApp();
    ~CNavEngineApp() override;
    CNavEngineApp(const CNavEngineApp&) = delete;
    CNavEngineApp& operator=(const CNavEngineApp&) = delete;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The navigation manager, built with the application object.
    CNavManager& GetNavManager() { return *m_navManager; }

    // Folder of the log file and of the output folder, ending in a separator.
    CString m_workingFolder;
    // The listing's record range as the engine last saw it ("11 - 20 of 93"
    // and the like); empty at load and at the start of every run.
    CString m_recordRangeText;

    const CString& GetRecordRangeText() const { return m_recordRangeText; }
    void SetRecordRangeText(const CString& text) { m_recordRangeText = text; }

  protected:
    // No messages of its own.
    DECLARE_MESSAGE_MAP()

  private:
    // Destroyed first, before the two strings (it releases the browser).
    std::unique_ptr<CNavManager> m_navManager;
};

// The CNavEngineApp of this module: the library's theApp while it is
// loaded. Kept per module rather than taken from the process's current
// application, which a program that loads the library has of its own. Null
// when the module has none: the test binaries that link the engine code
// statically have none unless a test makes one, so every caller checks.
CNavEngineApp* GetEngineApp();

// Appends at most limit bytes of name to the zero-terminated text in the
// 260-byte buffer, never splitting a double-byte character, and terminates
// it. The limit is also held to the room left in the buffer, so nothing is
// ever written past its 260 bytes.
char* AppendBounded(char* buffer, const char* name, int limit);
