// The engine library as the host binds it: Larkcore.dll loaded by its full
// path and its exports taken by ordinal (1 initialise, 2 and 6 next page by
// window or by browser cookie, 3 and 7 test navigation, 4 no operation).
// The owner unloads the library when it goes; calls come from one thread.
#pragma once

#include <string>

#include "win32/types.h"

namespace pagelark::host {

using NavInitFn = int (*)();
using NavNextPageFn = int (*)(const char* inputPath, HWND browser, char* result);
using NavTestRunFn = int (*)(const char* inputPath, HWND browser, char* unused);
using NavNoOpFn = int (*)(const char* text);
using NavNextPageByCookieFn = int (*)(const char* inputPath, DWORD cookie, char* result);
using NavTestRunByCookieFn = int (*)(const char* inputPath, DWORD cookie, char* unused);

// The size of the buffer that receives the new markup file's path.
inline constexpr int kResultBufferSize = 260;

class EngineLibrary {
  public:
    EngineLibrary() = default;
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Loads the library and binds all six ordinals. False with a reason when
    // the library does not load or an ordinal is missing (the library is then
    // unloaded again).
    bool Load(const std::string& path, std::string& error);
    void Unload();

    NavInitFn init = nullptr;                      // 1
    NavNextPageFn nextPage = nullptr;              // 2
    NavTestRunFn testRun = nullptr;                // 3
    NavNoOpFn noOp = nullptr;                      // 4
    NavNextPageByCookieFn nextByCookie = nullptr;  // 6
    NavTestRunByCookieFn testByCookie = nullptr;   // 7

  private:
    HMODULE module_ = nullptr;
};

// Larkcore.dll in the folder of this program.
std::string EnginePathBesideProgram();

// The engine at path and the qorvik.dll it loads from its own folder, judged
// as the file gate will load them, so that a run whose code would be
// refused ends before it writes anything: the first refusal ("PATH is
// refused: REASON"), or empty. A missing module is left to its load.
std::string EngineModulesRefusal(const std::string& path);

}  // namespace pagelark::host
