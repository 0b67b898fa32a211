// An address as the anchor walk compares it: as the system's 8-bit text
// holds it (characters beyond ASCII as Windows-1252 bytes, whether the
// address wrote them percent-encoded or not), and decoded once by the
// process-wide decoder (then also lower-cased, "./" read as "/").
// A walk decodes the wanted address once and each anchor's address once,
// where the decoder's SameUrl and FindUrl decode both texts at every call;
// the answers are the decoder's own.
#pragma once

#include <string>

#include "afx/afx.h"

class CComparedUrl {
  public:
    // `charset`: that of the page whose anchor the address is, whose query
    // holds its bytes; empty for an address in the system's text.
    explicit CComparedUrl(const CString& url, const std::string& charset = {});

    // CUrlDecoder::SameUrl(*this, other): 0 when taken as equal, -1 when
    // either is empty.
    int SameUrl(const CComparedUrl& other) const;
    // CUrlDecoder::FindUrl(*this, other): the position of other in this
    // address; -1 when absent or either is empty.
    int FindUrl(const CComparedUrl& other) const;

  private:
    CString m_csText;
    CString m_csDecoded;
    CString m_csFolded;
};
