/*
 * Loads the engine library and fills EngineLibrary's function pointers by export ordinal. Unload
 * nulls them and frees the module, so the pointers are non-null only after a Load that succeeded.
 * The file also finds the engine beside the program and asks the module gate whether the engine or
 * its qorvik.dll would be refused, before anything loads.
 */
#include "host/host_engine.h"

#include <vector>

#include "win32/files.h"
#include "win32/module.h"
#include "win32/windows.h"

namespace pagelark::host {
namespace {

// MAKEINTRESOURCEA turns the ordinal into the form GetProcAddress takes for a lookup by ordinal.
template <class Fn>
bool Bind(HMODULE module, int ordinal, Fn& fn, std::string& error) {
    FARPROC proc = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    if (!proc) {
        error = "the engine library has no export " + std::to_string(ordinal);
        return false;
    }
    fn = reinterpret_cast<Fn>(proc);
    return true;
}

}  // namespace

EngineLibrary::~EngineLibrary() { Unload(); }

bool EngineLibrary::Load(const std::string& path, std::string& error) {
    // Unloading first means a second Load releases the module the first one held.
    Unload();
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        const char* why = pagelark::module::LastLoadError();
        // A refusal's text is already worded by the module layer and is passed on as it is.
        if (GetLastError() == ERROR_ACCESS_DENIED) {
            error = why;  // "PATH is refused: REASON"
            return false;
        }
        error = "cannot load " + path + (why && *why ? std::string(": ") + why : std::string());
        return false;
    }
    // A module the engine loaded as it started (qorvik.dll) that was
    // refused leaves the engine without it: the run does not go on.
    if (const std::string refused = pagelark::module::FirstRefusedModule(); !refused.empty()) {
        Unload();
        error = refused;
        return false;
    }
    // The || chain stops at the first missing ordinal, and that error is kept. Ordinal 5 is not
    // bound.
    if (!Bind(module_, 1, init, error) || !Bind(module_, 2, nextPage, error) ||
        !Bind(module_, 3, testRun, error) || !Bind(module_, 4, noOp, error) ||
        !Bind(module_, 6, nextByCookie, error) || !Bind(module_, 7, testByCookie, error)) {
        Unload();
        return false;
    }
    return true;
}

void EngineLibrary::Unload() {
    init = nullptr;
    nextPage = nullptr;
    testRun = nullptr;
    noOp = nullptr;
    nextByCookie = nullptr;
    testByCookie = nullptr;
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
}

std::string EnginePathBesideProgram() {
    char path[4096] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // When the name fills the whole buffer it may be cut short, so it is dropped and the folder
    // becomes ".".
    std::string program(path, n < sizeof path ? n : 0);
    size_t slash = program.rfind('/');
    std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
    return folder + "/Larkcore.dll";
}

std::string EngineModulesRefusal(const std::string& path) {
    std::vector<std::string> modules = {path};
    if (path.find('/') != std::string::npos)
        modules.push_back(std::string(pagelark::files::DirName(path)) + "/qorvik.dll");
    for (const std::string& module : modules) {
        if (std::string refused = pagelark::module::ModuleRefusal(module); !refused.empty())
            return refused;
    }
    return {};
}

}  // namespace pagelark::host
