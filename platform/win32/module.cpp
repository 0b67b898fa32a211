// Modules over dlopen, dladdr and the loader's list of loaded objects.
#include "win32/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "win32/file_gate.h"
#include "win32/files.h"

namespace {

thread_local std::string t_loadError;
thread_local bool t_refused = false;

// The loader's list of loaded objects starts with the program.
link_map* ProgramMap() { return _r_debug.r_map; }

std::mutex g_refusedMutex;
std::string g_firstRefused;

// True when the handle is one of the loaded objects (so it is safe to use).
bool IsLoaded(HMODULE module) {
    for (link_map* m = ProgramMap(); m; m = m->l_next) {
        if (reinterpret_cast<HMODULE>(m) == module) return true;
    }
    return false;
}

std::mutex g_programPathMutex;
std::string g_programPathForTest;

std::string ProgramPath() {
    {
        std::lock_guard<std::mutex> lock(g_programPathMutex);
        if (!g_programPathForTest.empty()) return g_programPathForTest;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string PathOf(HMODULE module) {
    if (!module || reinterpret_cast<link_map*>(module) == ProgramMap()) return ProgramPath();
    if (!IsLoaded(module)) return {};
    const char* name = reinterpret_cast<link_map*>(module)->l_name;
    if (!name || !*name) return {};
    // A module the gate handed to the loader by its descriptor.
    if (name[0] == '/') return pagelark::files::ModulePathOf(name);
    char real[PATH_MAX];
    return ::realpath(name, real) ? std::string(real) : std::string(name);
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// A module through the gate, held to the rule of a settings file: a refused
// one is not loaded, and its refusal is kept for the program to say.
HMODULE Open(const std::string& path) {
    pagelark::files::GateResult gate;
    std::string why;
    void* h = pagelark::files::LoadModule(path, RTLD_NOW | RTLD_LOCAL, gate, why);
    t_refused = !h && why.empty();
    if (!h && !why.empty()) {
        t_loadError = why;
    } else if (!h) {
        t_loadError = path + " is refused: " + gate.Reason();
        std::lock_guard<std::mutex> lock(g_refusedMutex);
        if (g_firstRefused.empty()) g_firstRefused = t_loadError;
    }
    return static_cast<HMODULE>(h);
}

bool IsFile(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

namespace pagelark::module {

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return nullptr;
    return reinterpret_cast<HMODULE>(map);
}

const char* LastLoadError() { return t_loadError.c_str(); }

std::string FirstRefusedModule() {
    std::lock_guard<std::mutex> lock(g_refusedMutex);
    return g_firstRefused;
}

std::string ModuleRefusal(const std::string& path) {
    using pagelark::files::GateFault;
    const pagelark::files::GateResult r = pagelark::files::JudgeModule(path);
    if (r.ok() || r.fault == GateFault::kMissing || r.fault == GateFault::kError ||
        r.fault == GateFault::kBusy)
        return {};
    return path + " is refused: " + r.Reason();
}

std::string ProgramLibrariesRefusal() {
    // The program's folder by its real path.
    char real[PATH_MAX];
    const std::string program = ProgramPath();
    if (program.empty() ||
        !::realpath(std::string(pagelark::files::DirName(program)).c_str(), real))
        return {};
    // A folder of the loader's search path comes with the folders below it
    // that it knows for the machine (glibc-hwcaps/x86-64-v3, tls, ...): a
    // library from any of them is one of the program folder's.
    const std::string folder =
        std::strcmp(real, "/") == 0 ? std::string("/") : real + std::string("/");
    for (link_map* m = ProgramMap(); m; m = m->l_next) {
        if (!m->l_name || m->l_name[0] != '/') continue;
        const std::string path = m->l_name;
        if (path.compare(0, folder.size(), folder) != 0) continue;
        if (std::string refused = ModuleRefusal(path); !refused.empty()) return refused;
    }
    return {};
}

bool ProgramLibrariesPass() {
    const std::string refused = ProgramLibrariesRefusal();
    if (refused.empty()) return true;
    pagelark::files::Say(refused);
    return false;
}

void SetProgramPathForTest(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_programPathMutex);
    g_programPathForTest = path;
}

}  // namespace pagelark::module

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path = PathOf(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Like Windows: a short buffer gets the name cut, NUL-terminated, the
    // result is the buffer size and the last error says so.
    if (path.size() + 1 > size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return reinterpret_cast<HMODULE>(ProgramMap());
    std::string_view wanted(moduleName);
    bool byPath = wanted.find(PATH_SEP) != std::string_view::npos;
    for (link_map* m = ProgramMap(); m; m = m->l_next) {
        std::string path = PathOf(reinterpret_cast<HMODULE>(m));
        if (path.empty()) continue;
        std::string_view candidate =
            byPath ? std::string_view(path) : pagelark::files::BaseName(path);
        if (byPath ? candidate == wanted : SameNameNoCase(candidate, wanted))
            return reinterpret_cast<HMODULE>(m);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name(fileName);
    HMODULE h = nullptr;
    t_refused = false;
    if (name.find(PATH_SEP) != std::string::npos) {
        // A path is loaded as given, never searched for.
        h = Open(name);
    } else {
        // A bare name: beside the program, then beside the calling module.
        std::string beside =
            pagelark::files::JoinPath(pagelark::files::DirName(ProgramPath()), name);
        if (IsFile(beside)) {
            h = Open(beside);
        } else {
            HMODULE caller = pagelark::module::ModuleFromAddress(__builtin_return_address(0));
            std::string callerPath = PathOf(caller);
            std::string inCallerFolder =
                pagelark::files::JoinPath(pagelark::files::DirName(callerPath), name);
            if (!callerPath.empty() && IsFile(inCallerFolder)) {
                h = Open(inCallerFolder);
            } else {
                t_loadError = name + ": not found beside the program or the calling module";
            }
        }
    }
    if (!h) SetLastError(t_refused ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND);
    return h;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || !IsLoaded(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    void* handle = module ? static_cast<void*>(module) : static_cast<void*>(ProgramMap());
    if (!IsLoaded(static_cast<HMODULE>(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!procName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* proc = nullptr;
    if (IS_INTRESOURCE(procName)) {
        WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName));
        auto* table =
            static_cast<const PagelarkOrdinalEntry*>(dlsym(handle, PAGELARK_ORDINAL_TABLE_SYMBOL));
        // Only the module's own table counts, not one of a library it uses.
        if (table && pagelark::module::ModuleFromAddress(table) == static_cast<HMODULE>(handle)) {
            for (; table->ordinal != 0; ++table) {
                if (table->ordinal == ordinal) {
                    proc = table->proc;
                    break;
                }
            }
        }
    } else {
        proc = dlsym(handle, procName);
    }
    // The loader also searches the libraries a module uses; an export counts
    // only when it lies in the module itself.
    if (proc && pagelark::module::ModuleFromAddress(proc) != static_cast<HMODULE>(handle))
        proc = nullptr;
    if (!proc) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(proc);
}
