// Modules: a library is loaded only from a file nobody else could change,
// by the descriptor that was judged.
#include <dlfcn.h>
#include <errno.h>

#include <mutex>
#include <vector>

#include "win32/file_gate_internal.h"

namespace pagelark::files {
using namespace gate;

namespace {

// A module file the loader was handed by its descriptor. The descriptor
// stays open while the process lives: the loader knows the module by that
// name, and a name that came back for another file would be taken for the
// module loaded before.
struct ModuleFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string loaderName;  // /proc/self/fd/N
    std::string path;        // as the first caller gave it
};

struct ModuleFiles {
    std::mutex lock;
    std::vector<ModuleFile> files;
};

ModuleFiles& Modules() {
    static ModuleFiles* m = new ModuleFiles;  // to the end of the process
    return *m;
}

// The module file opened and judged: the settings rule, and nobody else may
// write to the file itself.
ScopedFd OpenModuleFile(const std::string& path, GateResult& result, struct stat& st) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    ScopedFd fd = OpenSettings(path, result);
    if (!fd) return fd;
    if (::fstat(fd.Get(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    if ((st.st_mode & S_IWOTH) != 0 ||
        ((st.st_mode & S_IWGRP) != 0 && !GroupIsTheUsers(st.st_gid))) {
        result = WayFaultResult(WayFault::kOthersMayWrite, path, EACCES);
        return ScopedFd();
    }
    return fd;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void* LoadModule(const std::string& path, int flags, GateResult& result, std::string& loaderError) {
    loaderError.clear();
    struct stat st {};
    ScopedFd fd = OpenModuleFile(path, result, st);
    if (!fd) {
        if (!Refusal(result.fault))
            loaderError = path + ": cannot open shared object file: " + result.Reason();
        return nullptr;
    }
    // 1. The loader's name of the file: the descriptor kept for it, or this
    //    one, kept from now on. Not held during the load: a module's start
    //    may load another.
    std::string loaderName;
    {
        ModuleFiles& m = Modules();
        std::lock_guard guard(m.lock);
        for (const ModuleFile& file : m.files) {
            if (file.device == st.st_dev && file.inode == st.st_ino) loaderName = file.loaderName;
        }
        if (loaderName.empty()) {
            const int kept = fd.Release();
            loaderName = NameOfDescriptor(kept);
            m.files.push_back(ModuleFile{st.st_dev, st.st_ino, loaderName, path});
        }
    }
    // 2. The load of what was judged.
    void* handle = ::dlopen(loaderName.c_str(), flags);
    if (!handle) {
        const char* why = ::dlerror();
        loaderError = why ? why : "cannot load";
        ReplaceAll(loaderError, loaderName, path);
        result = Fault(GateFault::kError, ENOEXEC);
    }
    return handle;
}

GateResult JudgeModule(const std::string& path) {
    GateResult result;
    struct stat st {};
    (void)OpenModuleFile(path, result, st);
    return result;
}

std::string ModulePathOf(const std::string& loaderName) {
    ModuleFiles& m = Modules();
    std::lock_guard guard(m.lock);
    for (const ModuleFile& file : m.files) {
        if (file.loaderName == loaderName) return file.path;
    }
    return loaderName;
}

}  // namespace pagelark::files
