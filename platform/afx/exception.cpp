/*
 * Implements the exception base: each subclass fills a caller's buffer through CopyMessage, and
 * ReportError shows that text, or a fixed fallback when there is none, in a message box.
 */
#include "afx/exception.h"

#include <cstring>

#include "win32/message_box.h"

BOOL CException::CopyMessage(const CString& text, LPSTR error, UINT maxError) {
    if (!error || maxError == 0) return FALSE;
    // One byte is kept for the NUL. With maxError 4, "Out of memory." is copied as "Out".
    size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), maxError - 1);
    std::memcpy(error, text.GetString(), n);
    error[n] = '\0';
    return TRUE;
}

BOOL CException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    if (error && maxError) error[0] = '\0';
    return FALSE;
}

int CException::ReportError(UINT type, UINT) const {
    char text[512];
    if (!GetErrorMessage(text, sizeof text)) std::strcpy(text, "An unsupported operation was attempted.");
    return MessageBoxA(nullptr, text, nullptr, type);
}

BOOL CMemoryException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const {
    if (helpContext) *helpContext = 0;
    return CopyMessage("Out of memory.", error, maxError);
}
