// CInternetException: the error of the Internet classes, thrown as a
// pointer (`throw new CInternetException(code)`) and deleted by the catcher
// with Delete(), as the class library does. m_dwError is the WinInet error
// code (12002 time-out, 12007 name not resolved, 12029 cannot connect ...).
#pragma once

#include "afx/exception.h"
#include "inet/wininet_constants.h"

class CInternetException : public CException {
  public:
    explicit CInternetException(DWORD error, DWORD_PTR context = 1)
        : m_dwError(error), m_dwContext(context) {}

    // The error's text ("The operation timed out" ...); FALSE for a code
    // without one.
    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

// Throws a new CInternetException for the code; the layer's one throw site.
[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error);

namespace pagelark::inet {
// The text of a WinInet error code; empty for an unknown code.
const char* InternetErrorText(DWORD error);
}  // namespace pagelark::inet
