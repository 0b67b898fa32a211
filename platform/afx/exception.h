// The MFC exception base. The layer throws exceptions as pointers, as MFC
// does (`throw new CFileException(...)`), and the catcher calls Delete().
#pragma once

#include "afx/cstring.h"

class CException {
public:
    CException() = default;
    virtual ~CException() = default;
    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;

    void Delete() { delete this; }
    // Writes the message (cut to fit, always NUL-terminated); FALSE when the
    // exception has none.
    virtual BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const;
    virtual int ReportError(UINT type = 0, UINT messageId = 0) const;

protected:
    static BOOL CopyMessage(const CString& text, LPSTR error, UINT maxError);
};

class CMemoryException : public CException {
public:
    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

class CInvalidArgException : public CException {};
class CNotSupportedException : public CException {};
