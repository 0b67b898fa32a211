// Modules: the program file and the shared libraries of the process, with
// GetModuleFileNameA, GetModuleHandleA, LoadLibraryA, GetProcAddress and
// FreeLibrary over the dynamic loader. A module handle is the loader's handle
// of that object; a null handle is the program. LoadLibraryA loads a path as
// given (never a search path for a path with a separator); a bare name is
// looked for beside the program and then beside the calling module. Every
// module goes through the file gate, held to the rule of a settings file; a
// refused one is not loaded. A library
// that exports by ordinal exports one table, PagelarkOrdinalTable, that
// GetProcAddress(h, MAKEINTRESOURCE(n)) reads. Any thread.
#pragma once

#include <string>

#include "win32/types.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HMODULE GetModuleHandleA(LPCSTR moduleName);
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);

// Cast to the export's own type before calling (a void function type, so the
// cast draws no warning).
typedef void (*FARPROC)();
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
#define LoadLibrary LoadLibraryA

// One export by ordinal; a table ends with an entry of ordinal 0.
struct PagelarkOrdinalEntry {
    WORD ordinal;
    const char* name;
    void* proc;
};

#define PAGELARK_ORDINAL_TABLE_SYMBOL "PagelarkOrdinalTable"
// In one source file of a library:
//   PAGELARK_ORDINAL_TABLE(PAGELARK_ORDINAL(1, Start), PAGELARK_ORDINAL(2, Step))
#define PAGELARK_ORDINAL(n, fn) \
    PagelarkOrdinalEntry { (WORD)(n), #fn, reinterpret_cast<void*>(&fn) }
#define PAGELARK_ORDINAL_TABLE(...)                       \
    extern "C" __attribute__((visibility("default")))     \
    const PagelarkOrdinalEntry PagelarkOrdinalTable[] = { \
        __VA_ARGS__, PagelarkOrdinalEntry{0, nullptr, nullptr}}

namespace pagelark::module {

// The module whose code or data holds the address; null when none does.
HMODULE ModuleFromAddress(const void* address);

// The module that this call is compiled into (each module has its own copy
// of this function): a library's "own instance handle".
[[maybe_unused]] static HMODULE CurrentModule() {
    return ModuleFromAddress(reinterpret_cast<const void*>(&CurrentModule));
}

// The loader's text for the last failed LoadLibraryA of this thread; for a
// module the gate refused, "PATH is refused: REASON".
const char* LastLoadError();

// Every module is held to the rule of a settings file (win32/file_gate.h,
// LoadModule). The refusal of the first module refused in this process, as
// LastLoadError gave it, or empty: a program learns of a refusal within a
// module it loaded (a library that module loads) too.
std::string FirstRefusedModule();

// Why LoadLibraryA would refuse the module at path, judged as the gate
// would load it but without loading it, so that a program can refuse its
// run before it writes anything: "PATH is refused: REASON", or empty (a
// missing or unreadable module is left to its load to say).
std::string ModuleRefusal(const std::string& path);

// The libraries the loader took from the program's own folder, or from a
// folder below it, before the program ran, held to the same rule. No
// program or module has a run path, so the loader takes one from there only
// where the environment tells it to (LD_LIBRARY_PATH, LD_PRELOAD). This can
// only be judged after the fact: their code has run by then. The first
// refusal ("PATH is refused: REASON"), or empty; ProgramLibrariesPass says
// it.
std::string ProgramLibrariesRefusal();
bool ProgramLibrariesPass();

// Tests: the program's own file name as GetModuleFileNameA(NULL) reports it,
// so that settings read from the program folder come from a test's folder.
// An empty path goes back to the real program file.
void SetProgramPathForTest(const std::string& path);

}  // namespace pagelark::module
