// ClipboardReader: reads one clipboard format at a time as text. It opens
// the clipboard when made and holds it open until Close or destruction, so
// a reader lives only for the few calls of one read. One thread.
#pragma once

#include "afx/cstring.h"
#include "win32/types.h"

class ClipboardReader {
  public:
    ClipboardReader();
    virtual ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    // The format's data as text to its first NUL (never past the data's
    // size); "" when the clipboard is not open or has no such data.
    CString GetFormatText(UINT format);
    CString GetText();
    CString GetRtf();
    // The HTML format's markup from its "<html" on (any case), 0xC2 bytes
    // blanked; data without "<html" stays whole.
    CString GetHtml();
    static CString BlankC2Bytes(const CString& text);
    // Closes the clipboard when this reader opened it; 1.
    int Close();

    bool IsOpen() const { return m_bOpen != 0; }

  private:
    UINT m_uRtfFormat = 0;
    UINT m_uHtmlFormat = 0;
    int m_bOpen = 0;
};
