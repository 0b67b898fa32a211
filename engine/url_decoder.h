// CUrlDecoder: percent-decoding of addresses for comparison, over two maps
// between the codes 32 to 126 ("2f") and their characters ("/"), filled on
// first use. One process-wide instance (GetUrlDecoder), built at load;
// engine calling thread only.
#pragma once

#include "afx/afx.h"

class CUrlDecoder {
  public:
    CUrlDecoder() = default;
    virtual ~CUrlDecoder() = default;

    int BuildMaps();
    // Decodes in place every "%xx" of a printable code; the new length, 0 for
    // an empty text.
    int Decode(CString& text);
    // 0 when the two addresses are taken as equal, -1 when either is empty.
    int SameUrl(CString a, CString b);
    // Position of b in a after normalising both; -1 when absent or empty.
    int FindUrl(CString a, CString b);
    int Encode(CString& text, CString characters);
    int EncodeReserved(CString& text);

  private:
    CMapStringToString m_codeMap;  // "2f" -> "/"
    CMapStringToString m_charMap;  // "/" -> "2f"
    int m_built = 0;
};

// The process-wide decoder.
CUrlDecoder& GetUrlDecoder();
// Puts the decoder back to its state at load: empty maps (for tests).
void ResetUrlDecoder();
