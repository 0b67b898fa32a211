// PageCapture: copies the page of a browser window through the clipboard
// and keeps the HTML, rich-text and plain texts of the copy. It drives a
// WindowCopier and reads with a ClipboardReader; all waits are on the
// layer's clock. Made once per test run; one thread.
#pragma once

#include "afx/cstring.h"
#include "window_copier.h"

class PageCapture {
  public:
    PageCapture() = default;
    virtual ~PageCapture() = default;

    // Mode 1: the select-all copy; 0: the plain copy; any other: both, the
    // plain copy first. 0 without a window; else the copy step's result.
    int Capture(HWND window, int mode);
    int CopyAndRead(bool copyOnly);
    // 1 read; -1 the clipboard stayed empty or busy for the whole wait.
    int ReadClipboard(CString& html, CString& rtf, CString& text, DWORD waitMs);
    // 1 once the clipboard holds data and can be opened; 0 after the wait.
    int WaitForClipboard(DWORD waitMs);

    CString GetHtml() const { return m_strHtml; }
    CString GetRtf() const { return m_strRtf; }
    CString GetText() const { return m_strText; }
    CString GetCopyHtml() const { return m_strCopyHtml; }
    CString GetCopyRtf() const { return m_strCopyRtf; }
    CString GetCopyText() const { return m_strCopyText; }

    int ClearWindow();
    int Prepare();

  private:
    CString m_strHtml;
    CString m_strRtf;
    CString m_strText;
    CString m_strCopyHtml;
    CString m_strCopyRtf;
    CString m_strCopyText;
    WindowCopier m_copier;
    HWND m_hFallbackWnd = nullptr;
};

// Waits of the capture, in milliseconds.
#define CAPTURE_POLL_MS 50
#define CAPTURE_COPY_WAIT_MS 2000
#define CAPTURE_SELECT_ALL_WAIT_MS 12000
