#include "compared_url.h"

#include "url_decoder.h"

CComparedUrl::CComparedUrl(const CString& url) : m_csText(url), m_csDecoded(url) {
    if (m_csText.IsEmpty()) return;
    GetUrlDecoder().Decode(m_csDecoded);
    m_csFolded = m_csDecoded;
    m_csFolded.MakeLower();
    m_csFolded.Replace("./", "/");
}

int CComparedUrl::SameUrl(const CComparedUrl& other) const {
    if (m_csText.IsEmpty() || other.m_csText.IsEmpty()) return -1;
    if (m_csText == other.m_csText || m_csText.CompareNoCase(other.m_csText) == 0) return 0;
    return m_csDecoded.CompareNoCase(other.m_csDecoded);
}

int CComparedUrl::FindUrl(const CComparedUrl& other) const {
    if (m_csText.IsEmpty() || other.m_csText.IsEmpty()) return -1;
    return m_csFolded.Find(other.m_csFolded);
}
