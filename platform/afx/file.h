// CFile, CStdioFile and CFileException over a POSIX file descriptor. A CFile
// owns its descriptor (closed by Close or the destructor) and is used by one
// thread at a time. Like MFC: Open returns FALSE and fills the exception
// object it is given; Read, Write, Seek and the constructor that opens throw
// a CFileException* that the catcher deletes. CStdioFile in text mode (the
// default) writes each LF as CR LF and reads CR LF back as LF; CFile is
// always binary. Share modes are accepted and not enforced.
#pragma once

#include <string>
#include <string_view>

#include "afx/cstring.h"
#include "afx/exception.h"
#include "win32/types.h"

class CFileException : public CException {
  public:
    enum {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);

    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    // The cause that goes with a Windows error code (GetLastError value).
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);
    [[noreturn]] static void ThrowErrno(int err, LPCSTR fileName = nullptr);

    int m_cause;
    LONG m_lOsError;  // the Windows error code, -1 when none
    CString m_strFileName;
};

struct CFileStatus {
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CFile {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens or throws a CFileException*.
    CFile(LPCSTR fileName, UINT openFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();
    // Closes; a close error throws. Abort closes and never throws.
    virtual void Close();
    virtual void Abort();
    BOOL GetStatus(CFileStatus& status) const;

    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;
    BOOL IsOpen() const { return m_hFile != hFileNull; }

    static void Remove(LPCSTR fileName);
    static void Rename(LPCSTR oldName, LPCSTR newName);

    int m_hFile = hFileNull;

  protected:
    [[noreturn]] void ThrowLastErrno() const;
    void RequireOpen() const;
    // Raw descriptor I/O; counts of bytes.
    UINT RawRead(void* buffer, UINT count);
    void RawWrite(const void* buffer, size_t count);

    CString m_strFileName;
    UINT m_openFlags = 0;
};

class CStdioFile : public CFile {
  public:
    CStdioFile() = default;
    CStdioFile(LPCSTR fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    // Up to max - 1 bytes, stopping after a line end (kept, as LF in text
    // mode); NULL at the end of the file.
    LPSTR ReadString(LPSTR buffer, UINT max);
    // The next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    void WriteString(LPCSTR text);

  private:
    bool TextMode() const { return (m_openFlags & typeBinary) == 0; }
    // Next byte after the text-mode translation, -1 at the end.
    int GetByte();
    int PeekRaw();
    void DropReadBuffer();

    char buf_[4096];
    size_t bufPos_ = 0;
    size_t bufLen_ = 0;
};

namespace pagelark::afx {

// The bytes a text-mode CStdioFile writes for text: each LF as CR LF.
std::string TextModeBytes(std::string_view text);

}  // namespace pagelark::afx
