// BSTR: a counted UTF-16 string whose length prefix sits before the
// characters, as with SysAllocString; a null BSTR is an empty string.
// Owners: _bstr_t and CComBSTR free what they hold; their 8-bit faces
// convert from and to Windows-1252 (unmappable characters become "?").
// Any thread; an owner object is not shared between threads.
#pragma once

#include <string>
#include <string_view>

#include "com/codepage.h"
#include "com/hresult.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT chars);
// Bytes copied as they are (the BSTR's byte length is the given one).
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
int SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace pagelark::com {
// A new BSTR from 8-bit text (Windows-1252) or UTF-8; the caller frees it.
BSTR AllocBstrFromAnsi(std::string_view ansi);
BSTR AllocBstrFromUtf8(std::string_view utf8);
BSTR AllocBstr(std::u16string_view wide);
std::u16string_view BstrView(BSTR text);
std::string AnsiFromBstr(BSTR text);
}  // namespace pagelark::com

// Owner like the COM support library's _bstr_t. Copies are deep.
class _bstr_t {
  public:
    _bstr_t() = default;
    _bstr_t(const char* ansi);     // NOLINT: implicit as in the support library
    _bstr_t(const OLECHAR* wide);  // NOLINT
    _bstr_t(BSTR text, bool copy);
    _bstr_t(const _bstr_t& other);
    _bstr_t(_bstr_t&& other) noexcept;
    _bstr_t& operator=(const _bstr_t& other);
    _bstr_t& operator=(_bstr_t&& other) noexcept;
    _bstr_t& operator=(const char* ansi);
    _bstr_t& operator=(const OLECHAR* wide);
    ~_bstr_t();

    _bstr_t& operator+=(const _bstr_t& other);
    friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b);
    bool operator==(const _bstr_t& other) const;
    bool operator!=(const _bstr_t& other) const { return !(*this == other); }
    bool operator!() const { return length() == 0; }

    operator const OLECHAR*() const { return bstr_; }  // NOLINT
    operator OLECHAR*() const { return bstr_; }        // NOLINT
    operator const char*() const;                      // NOLINT: cached 8-bit copy
    BSTR GetBSTR() const { return bstr_; }
    BSTR copy(bool copyIt = true) const;
    unsigned int length() const { return SysStringLen(bstr_); }
    void Attach(BSTR text);
    BSTR Detach();
    // Frees the held string and gives its address for an out parameter.
    BSTR* GetAddress();
    void Assign(BSTR text);

  private:
    BSTR bstr_ = nullptr;
    mutable std::string ansi_;
    mutable bool ansiValid_ = false;
};

// Owner like ATL's CComBSTR: m_str is public, operator& gives it for an out
// parameter (the old string is expected to be empty, as in ATL).
class CComBSTR {
  public:
    CComBSTR() = default;
    CComBSTR(const char* ansi);  // NOLINT
    CComBSTR(LPCOLESTR wide);    // NOLINT
    CComBSTR(int chars, LPCOLESTR wide);
    CComBSTR(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const char* ansi);
    CComBSTR& operator=(LPCOLESTR wide);
    ~CComBSTR();

    operator BSTR() const { return m_str; }  // NOLINT
    BSTR* operator&() { return &m_str; }
    bool operator!() const { return m_str == nullptr; }
    bool operator==(const CComBSTR& other) const;
    unsigned int Length() const { return SysStringLen(m_str); }
    unsigned int ByteLength() const { return SysStringByteLen(m_str); }
    void Empty();
    void Attach(BSTR text);
    BSTR Detach();
    BSTR Copy() const;
    HRESULT CopyTo(BSTR* out) const;
    HRESULT Append(LPCOLESTR wide);
    HRESULT Append(const char* ansi);
    HRESULT Append(const CComBSTR& other);
    CComBSTR& operator+=(const CComBSTR& other);
    // 8-bit copy (Windows-1252).
    std::string ToAnsi() const { return pagelark::com::AnsiFromBstr(m_str); }

    BSTR m_str = nullptr;
};
