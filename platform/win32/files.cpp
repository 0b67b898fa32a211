// File system calls over POSIX, with errno turned into Windows codes in one
// place and the last error kept per thread.
#include "win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "win32/file_gate.h"

namespace {

// Each thread has its own last error, so one thread's failure never changes what GetLastError
// reports on another.
thread_local DWORD t_lastError = 0;

// Returns FALSE so callers can record the code and return in one statement: `return Fail(code);`.
BOOL Fail(DWORD error) {
    t_lastError = error;
    return FALSE;
}

// Must be called before anything else changes errno, since it reads the errno of the call that
// just failed.
BOOL FailErrno() { return Fail(pagelark::files::ErrorFromErrno(errno)); }

// Seconds and nanoseconds since 1970 as a FILETIME (100 ns since 1601).
FILETIME ToFileTime(const timespec& ts) {
    // This constant is the 1601-to-1970 offset in 100 ns units. Example: {tv_sec 1, tv_nsec 500}
    // gives 116444736000000000 + 10000000 + 5 = 116444736010000005. The low 32 bits go to the
    // first field and the high 32 bits to the second.
    constexpr ULONGLONG kEpochDiff = 116444736000000000ULL;
    ULONGLONG t = kEpochDiff + ULONGLONG(ts.tv_sec) * 10000000ULL + ULONGLONG(ts.tv_nsec) / 100;
    return FILETIME{DWORD(t), DWORD(t >> 32)};
}

// Anything that is neither a folder nor a regular file counts as a device. A leading dot marks a
// name as hidden, except "." and "..". Example: a writable regular ".bashrc" gets only HIDDEN,
// while a writable regular "notes" gets ARCHIVE.
DWORD AttributesOf(const struct stat& st, const std::string& name) {
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attrs |= FILE_ATTRIBUTE_DEVICE;
    if ((st.st_mode & S_IWUSR) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attrs |= FILE_ATTRIBUTE_HIDDEN;
    if (attrs == 0) attrs = S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL;
    return attrs;
}

// lstat is used, so a dangling link still counts as existing.
bool Exists(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0;
}

// The gate's fault as an errno, for the Windows code of the last error.
bool FailedWith(const pagelark::files::GateResult& r) {
    // Leaves the gate's errno in errno so that the caller's FailErrno turns it into the Windows
    // code.
    errno = r.Errno();
    return false;
}

// The file's bytes under the other name, made whole beside it and renamed
// over it, so a failed copy leaves no half file under the target's name.
bool CopyBytes(const char* from, const char* to, bool exclusive) {
    // The source is read as an own file, and all of it is held in memory before anything is
    // written.
    pagelark::files::GateResult gate;
    pagelark::files::ScopedFd in =
        pagelark::files::OpenToRead(from, pagelark::files::FileKind::kOwn, gate);
    if (!in) return FailedWith(gate);
    struct stat st;
    if (::fstat(in.Get(), &st) != 0) return false;
    std::string bytes;
    if (const int e = pagelark::files::ReadAll(in.Get(), bytes); e != 0) {
        errno = e;
        return false;
    }
    // With `exclusive`, the target is checked only after the read. The copy itself then goes
    // through ReplaceFileWhole, which renames over whatever is at `to`.
    if (exclusive && Exists(to)) {
        errno = EEXIST;
        return false;
    }
    // The source's permission bits, less the umask, become the new file's mode. A failed step
    // leaves errno set to that step's error.
    const pagelark::files::ReplaceResult r =
        pagelark::files::ReplaceFileWhole(to, bytes, st.st_mode & 0777);
    if (r.error != 0) {
        errno = r.error;
        return false;
    }
    return true;
}

// Find handles are pointers to this state. Its destructor closes the listing, so FindClose only
// has to delete it.
struct FindState {
    std::string folder;
    std::string pattern;
    DIR* dir = nullptr;
    ~FindState() {
        if (dir) ::closedir(dir);
    }
};

// The next entry of the folder that matches; false at the end.
bool NextMatch(FindState& f, LPWIN32_FIND_DATAA data) {
    // Skips entries that don't match, that cannot be stat'ed, or whose name would not fit
    // `cFileName` with its terminator.
    while (dirent* e = ::readdir(f.dir)) {
        std::string name = e->d_name;
        if (!pagelark::files::WildcardMatch(f.pattern, name)) continue;
        struct stat st;
        const int at = ::dirfd(f.dir);
        // The target of a link is stat'ed first. A dangling link falls back to the link itself, so
        // it is still listed.
        if (::fstatat(at, name.c_str(), &st, 0) != 0 &&
            ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (name.size() >= MAX_PATH) continue;
        std::memset(data, 0, sizeof *data);
        data->dwFileAttributes = AttributesOf(st, name);
        // The status change time fills the creation time.
        data->ftCreationTime = ToFileTime(st.st_ctim);
        data->ftLastAccessTime = ToFileTime(st.st_atim);
        data->ftLastWriteTime = ToFileTime(st.st_mtim);
        ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : ULONGLONG(st.st_size);
        data->nFileSizeHigh = DWORD(size >> 32);
        data->nFileSizeLow = DWORD(size);
        std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

namespace pagelark::files {

// Several errno values collapse into ERROR_ACCESS_DENIED, including EISDIR and EBUSY. Any errno
// not listed here becomes ERROR_INVALID_FUNCTION.
DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EBUSY:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
        case ENAMETOOLONG:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EIO:
            return ERROR_WRITE_FAULT;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

// An empty `a` returns `b` unchanged. Otherwise leading separators of `b` are dropped and exactly
// one is put between the two. Example with '/' as PATH_SEP: "x/" and "/y" give "x/y".
std::string JoinPath(std::string_view a, std::string_view b) {
    std::string out(a);
    if (out.empty()) return std::string(b);
    while (!b.empty() && b.front() == PATH_SEP) b.remove_prefix(1);
    if (out.back() != PATH_SEP) out += PATH_SEP;
    out += b;
    return out;
}

size_t LastSeparator(std::string_view path) { return path.rfind(PATH_SEP); }

// A name with no separator has an empty folder. A name with its only separator at index 0 also
// gives an empty result, which callers such as FindFirstFileA handle themselves.
std::string_view DirName(std::string_view path) {
    size_t cut = LastSeparator(path);
    if (cut == std::string_view::npos) return {};
    return path.substr(0, cut);
}

std::string_view BaseName(std::string_view path) {
    size_t cut = LastSeparator(path);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // "*.*" matches names without a dot too, as on Windows.
    if (pattern == "*.*") pattern = "*";
    // Only ASCII letters are folded, so matching is case-insensitive for A–Z alone.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    // Iterative match with one backtrack point for the last star.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    // A miss after a star moves the star's match one character further and starts again from just
    // after the star. Example: "a*c" against "abbc" tries "c" at 'b', then at the second 'b', then
    // matches the final 'c'.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace pagelark::files

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES /*security*/) {
    if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
    // A missing parent folder is reported as ERROR_PATH_NOT_FOUND, not as FILE_NOT_FOUND.
    const pagelark::files::GateResult r = pagelark::files::MakeFolder(path, 0777);
    if (!r.ok()) {
        if (r.Errno() == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
        return Fail(pagelark::files::ErrorFromErrno(r.Errno()));
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
    const pagelark::files::GateResult r = pagelark::files::RemoveFolder(path);
    if (!r.ok()) {
        const int error = r.Errno();
        // A folder that is not empty can come back as EEXIST instead of ENOTEMPTY; both end as
        // ERROR_DIR_NOT_EMPTY.
        if (error == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
        return Fail(pagelark::files::ErrorFromErrno(error));
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
    const pagelark::files::GateResult r = pagelark::files::RemoveFile(path);
    if (!r.ok()) return Fail(pagelark::files::ErrorFromErrno(r.Errno()));
    return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    using pagelark::files::Replacing;
    if (!from || !to || !*from || !*to) return Fail(ERROR_PATH_NOT_FOUND);
    // A dangling link at `from` passes this check, since Exists uses lstat.
    if (!Exists(from)) return Fail(ERROR_FILE_NOT_FOUND);
    pagelark::files::GateResult r;
    // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
        r = pagelark::files::RenameFile(from, to, Replacing::kKeep);
        if (r.ok()) return TRUE;
        // Any failure while the target exists is reported as ERROR_ALREADY_EXISTS, whatever the
        // errno was.
        if (r.Errno() == EEXIST || Exists(to)) return Fail(ERROR_ALREADY_EXISTS);
        // Folders and file systems without hard links: rename when free.
        if (r.Errno() != EXDEV && r.fault == pagelark::files::GateFault::kError) {
            r = pagelark::files::RenameFile(from, to, Replacing::kReplace);
            if (r.ok()) return TRUE;
        }
    } else {
        struct stat st;
        // stat follows links, so a link to a folder at the target is refused as well.
        if (::stat(to, &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
        r = pagelark::files::RenameFile(from, to, Replacing::kReplace);
        if (r.ok()) return TRUE;
    }
    // When the move crosses file systems, it becomes a copy followed by deleting the source. If
    // that deletion fails, the copy stays at `to` and the call still reports failure.
    if (r.Errno() == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
        if (!CopyBytes(from, to, (flags & MOVEFILE_REPLACE_EXISTING) == 0)) return FailErrno();
        return DeleteFileA(from);
    }
    return Fail(pagelark::files::ErrorFromErrno(r.Errno()));
}

// Moves across file systems by copying, but never replaces an existing target.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (!from || !to || !*from || !*to) return Fail(ERROR_PATH_NOT_FOUND);
    // Checked here for the early answer and again inside CopyBytes after the read. Either way an
    // existing target ends as ERROR_FILE_EXISTS.
    if (failIfExists && Exists(to)) return Fail(ERROR_FILE_EXISTS);
    if (!CopyBytes(from, to, failIfExists != FALSE)) {
        return errno == EEXIST ? Fail(ERROR_FILE_EXISTS) : FailErrno();
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path || !*path) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st;
    if (::stat(path, &st) != 0) {
        FailErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    // The attributes of the link's target are reported, while "hidden" comes from the last part of
    // the name as given.
    return AttributesOf(st, std::string(pagelark::files::BaseName(path)));
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !*pattern || !data) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto f = std::make_unique<FindState>();
    std::string_view all(pattern);
    f->folder = std::string(pagelark::files::DirName(all));
    // For "/x", DirName is empty but the folder is the root. A pattern with no separator lists the
    // current folder. A pattern that ends in a separator has nothing to match and fails.
    if (pagelark::files::LastSeparator(all) == 0) f->folder.assign(1, PATH_SEP);
    f->pattern = std::string(pagelark::files::BaseName(all));
    if (f->pattern.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A folder the run holds is listed through its descriptor.
    pagelark::files::GateResult opened;
    pagelark::files::ScopedFd fd =
        pagelark::files::OpenFolderToList(f->folder.empty() ? "." : f->folder, opened);
    // The gate's kFolderMoved fault is reported as access denied rather than through its errno.
    if (opened.fault == pagelark::files::GateFault::kFolderMoved) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int error = fd ? 0 : opened.Errno();
    if (fd) {
        // On success fdopendir takes over the descriptor, so the ScopedFd must release it.
        // Otherwise it would be closed twice.
        f->dir = ::fdopendir(fd.Get());
        if (f->dir)
            (void)fd.Release();
        else
            error = errno;
    }
    if (!f->dir) {
        Fail(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                 : pagelark::files::ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    if (!NextMatch(*f, data)) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The handle is the FindState itself; ownership passes to the caller until FindClose.
    return f.release();
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    if (!find || find == INVALID_HANDLE_VALUE || !data) return Fail(ERROR_INVALID_HANDLE);
    if (!NextMatch(*static_cast<FindState*>(find), data)) return Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (!find || find == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
    delete static_cast<FindState*>(find);
    return TRUE;
}

// TMPDIR, TMP and TEMP are tried in that order, and empty values are skipped. The result always
// ends in a separator. Example: with none set, "/tmp/" is used. A size of 5 returns 6, the size
// needed; a size of 6 copies it and returns 5, the length without the terminator.
DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    std::string path;
    for (const char* var : {"TMPDIR", "TMP", "TEMP"}) {
        if (const char* v = std::getenv(var); v && *v) {
            path = v;
            break;
        }
    }
    if (path.empty()) path = "/tmp";
    if (path.back() != PATH_SEP) path += PATH_SEP;
    if (!buffer || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
