// EngineLoader: loads Larkcore.dll by full path from one folder (the
// helper's own program folder), binds its exports 1 to 4 by ordinal and runs
// the test navigation of ordinal 3. It owns the library handle and frees it
// on Unload or destruction. One thread.
#pragma once

#include "afx/cstring.h"
#include "engine_entry_points.h"

class EngineLoader {
  public:
    EngineLoader() = default;
    virtual ~EngineLoader();
    EngineLoader(const EngineLoader&) = delete;
    EngineLoader& operator=(const EngineLoader&) = delete;

    // The folder to load from, with its trailing separator.
    void SetFolder(const char* folder);
    // 1 when the library is loaded and ordinals 1, 2 and 3 are bound; 0
    // otherwise. A failed bind leaves the library loaded until Unload.
    int Load();
    // The result of ordinal 3; -1 when it is not bound.
    int RunTestNavigation(const char* pagePath, HWND browser, char* buffer);
    // Frees the library when loaded; handle and entry points become null.
    void Unload();

    HMODULE GetModule() const { return m_hModule; }

  private:
    HMODULE m_hModule = nullptr;
    NavEngineInitProc m_pfnInit = nullptr;
    NavEngineNextPageProc m_pfnNextPage = nullptr;
    NavEngineTestRunProc m_pfnTestRun = nullptr;
    NavEngineNoOpProc m_pfnNoOp = nullptr;
    CString m_strFolder;
};
