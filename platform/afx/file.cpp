// CFile and CFileException over POSIX descriptors; errno turns into a Windows
// code (files::ErrorFromErrno) and that into an exception cause here.
#include "afx/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "win32/file_gate.h"
#include "win32/files.h"

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

// Windows codes with no listed case become genericException. ERROR_INVALID_PARAMETER, for example,
// reads as badPath.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
        case ERROR_SUCCESS:
            return none;
        case ERROR_FILE_NOT_FOUND:
            return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_PARAMETER:
        case ERROR_BAD_PATHNAME:
            return badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
            return accessDenied;
        case ERROR_INVALID_HANDLE:
            return invalidFile;
        case ERROR_SHARING_VIOLATION:
            return sharingViolation;
        case ERROR_DISK_FULL:
            return diskFull;
        case ERROR_HANDLE_EOF:
            return endOfFile;
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
            return hardIO;
        default:
            return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCSTR fileName) {
    // The exception is thrown as a heap pointer, so the catcher must call Delete().
    throw new CFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int err, LPCSTR fileName) {
    // errno is turned into a Windows code first, so m_lOsError holds the same kind of code that
    // ThrowOsError receives.
    ThrowOsError(static_cast<LONG>(pagelark::files::ErrorFromErrno(err)), fileName);
}

BOOL CFileException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    // The formatted text is cut to the caller's buffer by CopyMessage.
    const char* name = m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString();
    const char* what = nullptr;
    switch (m_cause) {
        case none:
            what = "No error occurred with %s.";
            break;
        case fileNotFound:
            what = "%s was not found.";
            break;
        case badPath:
            what = "%s contains an invalid path.";
            break;
        case tooManyOpenFiles:
            what = "%s could not be opened because there are too many open files.";
            break;
        case accessDenied:
            what = "Access to %s was denied.";
            break;
        case invalidFile:
            what = "An unsupported operation was attempted on %s.";
            break;
        case removeCurrentDir:
            what = "%s could not be removed because it is the current folder.";
            break;
        case directoryFull:
            what = "%s could not be created because the folder is full.";
            break;
        case badSeek:
            what = "Seek failed on %s.";
            break;
        case hardIO:
            what = "A hardware I/O error was reported while accessing %s.";
            break;
        case sharingViolation:
            what = "A sharing violation occurred while accessing %s.";
            break;
        case lockViolation:
            what = "A locking violation occurred while accessing %s.";
            break;
        case diskFull:
            what = "Disk full while accessing %s.";
            break;
        case endOfFile:
            what = "An attempt was made to access %s past its end.";
            break;
        default:
            what = "An unexpected error occurred while accessing %s.";
            break;
    }
    CString text;
    text.Format(what, name);
    return CopyMessage(text, error, maxError);
}

// --- CFile ---------------------------------------------------------------

CFile::CFile(LPCSTR fileName, UINT openFlags) {
    CFileException error;
    // Open reports failure into a stack object. Because CException cannot be copied, a fresh heap
    // exception carrying the same fields is thrown.
    if (!Open(fileName, openFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CFile::~CFile() {
    // The destructor closes without reporting errors.
    if (m_hFile != hFileNull) ::close(m_hFile);
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    // Reopening closes any previous descriptor first, without raising an error.
    if (m_hFile != hFileNull) Abort();
    m_strFileName = fileName;
    m_openFlags = openFlags;
    // The lambda fills the caller's exception when one is given and sets the last error. It always
    // returns FALSE, so every failure path can return through it.
    auto fail = [&](LONG osError) {
        if (error) {
            error->m_cause = CFileException::OsErrorToException(osError);
            error->m_lOsError = osError;
            error->m_strFileName = fileName;
        }
        SetLastError(static_cast<DWORD>(osError));
        return FALSE;
    };
    // A null or empty name fails as a path that was not found.
    if (!fileName || !*fileName) return fail(ERROR_PATH_NOT_FOUND);
    // The low two bits must equal one of the three access modes. Any other combination fails as an
    // invalid parameter.
    const UINT access = openFlags & 3;
    if (access != modeRead && access != modeWrite && access != modeReadWrite)
        return fail(ERROR_INVALID_PARAMETER);
    // Every file a CFile opens is one the programs keep for themselves.
    pagelark::files::GateResult gate;
    pagelark::files::ScopedFd opened;
    if (access == modeRead) {
        opened = pagelark::files::OpenToRead(fileName, pagelark::files::FileKind::kOwn, gate);
    } else {
        // With modeCreate, a missing file is made. When modeNoTruncate is also absent, an existing
        // file is emptied. Without modeCreate, the file must already exist and its contents are
        // kept.
        const bool create = (openFlags & modeCreate) != 0;
        opened = pagelark::files::OpenToWrite(
            fileName, access == modeReadWrite,
            create ? pagelark::files::Making::kMake : pagelark::files::Making::kNever,
            create && (openFlags & modeNoTruncate) == 0 ? pagelark::files::Existing::kEmpty
                                                        : pagelark::files::Existing::kKeep,
            0666, gate);
    }
    if (!opened) {
        // A folder at the name is denied, and a missing folder on the way
        // reads as a bad path, as on Windows.
        if (gate.fault == pagelark::files::GateFault::kNotRegular) return fail(ERROR_ACCESS_DENIED);
        const int e = gate.Errno();
        if (e == ENOENT && (openFlags & modeCreate)) return fail(ERROR_PATH_NOT_FOUND);
        return fail(static_cast<LONG>(pagelark::files::ErrorFromErrno(e)));
    }
    // Release passes the descriptor to this object, so the ScopedFd does not close it at the end
    // of the scope.
    const int fd = opened.Release();
    m_hFile = fd;
    return TRUE;
}

// errno must be read straight after the failing call, before anything else can change it.
void CFile::ThrowLastErrno() const { CFileException::ThrowErrno(errno, m_strFileName); }

void CFile::RequireOpen() const {
    // An unopened file reports ERROR_INVALID_HANDLE, which maps to the invalidFile cause.
    if (m_hFile == hFileNull) CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
}

UINT CFile::RawRead(void* buffer, UINT count) {
    RequireOpen();
    if (count == 0) return 0;
    if (!buffer) CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    size_t done = 0;
    // The loop reads until count bytes arrive or the file ends, retrying after EINTR, so a short
    // result means end of file. Asking for 100 bytes with 60 left returns 60.
    while (done < count) {
        ssize_t n = ::read(m_hFile, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // EBADF, as on a descriptor opened only for writing, is reported as access denied.
            if (errno == EBADF) CFileException::ThrowOsError(ERROR_ACCESS_DENIED, m_strFileName);
            ThrowLastErrno();
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::RawWrite(const void* buffer, size_t count) {
    RequireOpen();
    if (count == 0) return;
    if (!buffer) CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(m_hFile, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == EBADF) CFileException::ThrowOsError(ERROR_ACCESS_DENIED, m_strFileName);
            ThrowLastErrno();
        }
        // A write that accepts no bytes is treated as a full disk, so the loop cannot spin
        // forever.
        if (n == 0) CFileException::ThrowOsError(ERROR_DISK_FULL, m_strFileName);
        done += static_cast<size_t>(n);
    }
}

UINT CFile::Read(void* buffer, UINT count) { return RawRead(buffer, count); }

void CFile::Write(const void* buffer, UINT count) { RawWrite(buffer, count); }

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    RequireOpen();
    int whence = from == begin     ? SEEK_SET
                 : from == current ? SEEK_CUR
                 : from == end     ? SEEK_END
                                   : -1;
    // An unknown origin throws before lseek runs. A failed lseek, such as seeking to -10 from the
    // beginning, throws badSeek.
    if (whence < 0) CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (pos < 0)
        throw new CFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
    RequireOpen();
    off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0) ThrowLastErrno();
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    RequireOpen();
    struct stat st;
    if (::fstat(m_hFile, &st) != 0) ThrowLastErrno();
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length) {
    RequireOpen();
    if (::ftruncate(m_hFile, static_cast<off_t>(length)) != 0) ThrowLastErrno();
}

// Writes go straight to the descriptor, so there is nothing to flush; only the open state is
// checked.
void CFile::Flush() { RequireOpen(); }

void CFile::Close() {
    if (m_hFile == hFileNull) return;
    int fd = m_hFile;
    // The handle is cleared before closing, so a close that throws still leaves the object closed
    // and the destructor will not close the descriptor again.
    m_hFile = hFileNull;
    if (::close(fd) != 0 && errno != EINTR) ThrowLastErrno();
}

void CFile::Abort() {
    if (m_hFile == hFileNull) return;
    ::close(m_hFile);
    m_hFile = hFileNull;
}

BOOL CFile::GetStatus(CFileStatus& status) const {
    if (m_hFile == hFileNull) return FALSE;
    struct stat st;
    if (::fstat(m_hFile, &st) != 0) return FALSE;
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    // The file counts as read-only when the owner's write bit is clear.
    status.m_attribute = (st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY;
    // The name is stored as given to Open, cut to fit the status buffer.
    std::snprintf(status.m_szFullName, sizeof status.m_szFullName, "%s", m_strFileName.GetString());
    return TRUE;
}

CString CFile::GetFileName() const {
    // Only the part of the name after the last separator is returned.
    return CString(pagelark::files::BaseName(m_strFileName.view()));
}

void CFile::Remove(LPCSTR fileName) {
    // The cause comes from the last error that DeleteFileA set.
    if (!DeleteFileA(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
    if (!MoveFileA(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

// --- CStdioFile ----------------------------------------------------------

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    // Read-ahead from an earlier file must not survive a reopen.
    bufPos_ = bufLen_ = 0;
    return CFile::Open(fileName, openFlags, error);
}

// Gives back what was read ahead, so the descriptor's position is the
// caller's position again.
void CStdioFile::DropReadBuffer() {
    // For example, if 100 bytes were read ahead and 30 were consumed, this seeks back 70.
    if (bufPos_ < bufLen_ && m_hFile != hFileNull) {
        ::lseek(m_hFile, -static_cast<off_t>(bufLen_ - bufPos_), SEEK_CUR);
    }
    bufPos_ = bufLen_ = 0;
}

int CStdioFile::PeekRaw() {
    // The buffer refills only when it is used up, and -1 signals the end of the file. Casting to
    // unsigned char keeps the byte 0xFF from looking like -1.
    if (bufPos_ == bufLen_) {
        bufPos_ = 0;
        bufLen_ = RawRead(buf_, sizeof buf_);
        if (bufLen_ == 0) return -1;
    }
    return static_cast<unsigned char>(buf_[bufPos_]);
}

int CStdioFile::GetByte() {
    int c = PeekRaw();
    if (c < 0) return -1;
    ++bufPos_;
    // In text mode, CR LF becomes LF, while a lone CR is kept. PeekRaw refills the buffer if
    // needed, so a pair split across two refills still joins.
    if (c == '\r' && TextMode() && PeekRaw() == '\n') {
        ++bufPos_;
        return '\n';
    }
    return c;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    RequireOpen();
    if (count == 0) return 0;
    if (!buffer) CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    char* out = static_cast<char*>(buffer);
    UINT n = 0;
    // Reading byte by byte through GetByte applies the text translation and stops at the end of
    // the file.
    for (int c; n < count && (c = GetByte()) >= 0;) out[n++] = static_cast<char>(c);
    return n;
}

void CStdioFile::Write(const void* buffer, UINT count) {
    RequireOpen();
    // The read-ahead is given back first so that written bytes land at the caller's position, not
    // after the buffered bytes.
    DropReadBuffer();
    if (!TextMode()) {
        RawWrite(buffer, count);
        return;
    }
    if (count == 0) return;
    if (!buffer) CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    const std::string text =
        pagelark::afx::TextModeBytes(std::string_view(static_cast<const char*>(buffer), count));
    RawWrite(text.data(), text.size());
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
    RequireOpen();
    DropReadBuffer();
    return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
    // Bytes read ahead but not yet consumed are subtracted, so the result is the caller's
    // position.
    return CFile::GetPosition() - static_cast<ULONGLONG>(bufLen_ - bufPos_);
}

ULONGLONG CStdioFile::GetLength() const { return CFile::GetLength(); }

void CStdioFile::Flush() {
    RequireOpen();
    // Flushing only gives back the read-ahead.
    DropReadBuffer();
}

void CStdioFile::Close() {
    bufPos_ = bufLen_ = 0;
    CFile::Close();
}

void CStdioFile::Abort() {
    bufPos_ = bufLen_ = 0;
    CFile::Abort();
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT max) {
    RequireOpen();
    if (!buffer || max == 0) return nullptr;
    UINT n = 0;
    // At most max-1 bytes are read, and the newline is kept. With max 5 and the line "abcdef\n",
    // the buffer receives "abcd".
    while (n + 1 < max) {
        int c = GetByte();
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    // At the end of the file with nothing read, the result is null. With max 1, nothing can be
    // read, so the empty buffer is returned instead.
    return n == 0 && max > 1 ? nullptr : buffer;
}

BOOL CStdioFile::ReadString(CString& line) {
    RequireOpen();
    std::string text;
    bool any = false;
    for (int c; (c = GetByte()) >= 0;) {
        any = true;
        // The newline ends the line but is not stored. An empty line therefore returns TRUE with
        // empty text; FALSE comes only when the end of the file is reached before any byte.
        if (c == '\n') break;
        text += static_cast<char>(c);
    }
    line = CString(text);
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(LPCSTR text) {
    // A null string throws, while an empty one writes nothing.
    if (!text) CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    Write(text, static_cast<UINT>(std::strlen(text)));
}

namespace pagelark::afx {

std::string TextModeBytes(std::string_view text) {
    std::string bytes;
    // The reserve guesses about one line break per 16 bytes. Each LF gets a CR before it whatever
    // precedes it, so "a\nb" becomes "a\r\nb".
    bytes.reserve(text.size() + text.size() / 16 + 1);
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

}  // namespace pagelark::afx
