/*
 * Implements BSTR allocation over malloc, plus the owner classes _bstr_t and CComBSTR built on it.
 * Each BSTR points just past a UINT byte length inside one malloc block, so SysFreeString and the
 * length queries step back to that prefix. AllocBstrFromUtf8 lays out the same block itself; the
 * other allocators go through AllocRaw. The owners free what they hold when destroyed, copy
 * deeply, and join strings in a std::u16string before reallocating. _bstr_t also keeps a lazily
 * built 8-bit copy, which every mutating member marks stale.
 */
#include "com/bstr.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Layout: [byte length (UINT)][characters][two zero bytes].
BSTR AllocRaw(const void* data, UINT bytes) {
    // The block holds the prefix, the characters and three zero bytes. The third zero byte keeps a
    // whole zero UTF-16 unit after an odd byte length from SysAllocStringByteLen: for 5 bytes,
    // offsets 5 to 7 are zeroed, so the unit at offsets 6 and 7 ends the string.
    void* block = std::malloc(sizeof(UINT) + bytes + sizeof(OLECHAR) + 1);
    if (!block) return nullptr;
    *static_cast<UINT*>(block) = bytes;
    char* chars = static_cast<char*>(block) + sizeof(UINT);
    // A null source still yields a string of the requested length, with every character zero.
    if (data) {
        std::memcpy(chars, data, bytes);
    } else {
        std::memset(chars, 0, bytes);
    }
    chars[bytes] = 0;
    chars[bytes + 1] = 0;
    chars[bytes + 2] = 0;
    return reinterpret_cast<BSTR>(chars);
}

// The prefix sits directly before the characters, so only pointers returned by this file's
// allocators may be passed here.
UINT* Prefix(BSTR s) { return reinterpret_cast<UINT*>(reinterpret_cast<char*>(s) - sizeof(UINT)); }

size_t WideLen(const OLECHAR* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    // Counts units up to the first zero unit. A null text gives a null BSTR, not an empty one.
    return AllocRaw(text, static_cast<UINT>(WideLen(text) * sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT chars) {
    return AllocRaw(text, chars * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocRaw(bytes, length); }

int SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    // The new string is allocated before the old one is freed, so text may point into *target
    // itself. If allocation fails, *target is untouched and FALSE is returned. A null text frees
    // *target and leaves it null.
    BSTR fresh = SysAllocString(text);
    if (text && !fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text) std::free(Prefix(text));
}

UINT SysStringLen(BSTR text) {
    // Integer division drops an odd trailing byte: a 5-byte string reports 2 characters.
    return text ? *Prefix(text) / static_cast<UINT>(sizeof(OLECHAR)) : 0;
}

UINT SysStringByteLen(BSTR text) { return text ? *Prefix(text) : 0; }

namespace pagelark::com {

BSTR AllocBstr(std::u16string_view wide) {
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}
BSTR AllocBstrFromAnsi(std::string_view ansi) { return AllocBstr(Utf16FromAnsi(ansi)); }
BSTR AllocBstrFromUtf8(std::string_view utf8) {
    // Converted in place into a block with room for the longest outcome,
    // then cut to the units written: a page is not copied a second time.
    if (utf8.size() > (UINT_MAX - sizeof(UINT) - 3) / sizeof(OLECHAR)) return nullptr;
    // The size check above keeps room, the prefix and the three trailing bytes within UINT, so the
    // stored byte length cannot wrap. Utf16FromUtf8 writes at most one unit per input byte. For
    // "h\xC3\xA9llo" (6 bytes), room is 12 bytes, 5 units are written and the prefix stores 10.
    const size_t room = utf8.size() * sizeof(OLECHAR);
    void* block = std::malloc(sizeof(UINT) + room + sizeof(OLECHAR) + 1);
    if (!block) return nullptr;
    char16_t* chars = reinterpret_cast<char16_t*>(static_cast<char*>(block) + sizeof(UINT));
    const size_t units = Utf16FromUtf8(utf8, chars);
    const UINT bytes = static_cast<UINT>(units * sizeof(OLECHAR));
    *static_cast<UINT*>(block) = bytes;
    // The terminator goes right after the units written. The unused rest of the block stays
    // allocated and is freed along with it.
    char* tail = reinterpret_cast<char*>(chars) + bytes;
    tail[0] = tail[1] = tail[2] = 0;
    return reinterpret_cast<BSTR>(chars);
}
std::u16string_view BstrView(BSTR text) {
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}
std::string AnsiFromBstr(BSTR text) { return AnsiFromUtf16(BstrView(text)); }

}  // namespace pagelark::com

using pagelark::com::AllocBstrFromAnsi;
using pagelark::com::BstrView;

// _bstr_t

_bstr_t::_bstr_t(const char* ansi) : bstr_(ansi ? AllocBstrFromAnsi(ansi) : nullptr) {}
_bstr_t::_bstr_t(const OLECHAR* wide) : bstr_(SysAllocString(wide)) {}
// With copy false, text is adopted and this object will free it later.
_bstr_t::_bstr_t(BSTR text, bool copy)
    : bstr_(copy ? SysAllocStringLen(text, SysStringLen(text)) : text) {
    // SysAllocStringLen with a null text still returns an empty, non-null block, so that block is
    // dropped to keep a null source null.
    if (copy && !text) {
        SysFreeString(bstr_);
        bstr_ = nullptr;
    }
}
_bstr_t::_bstr_t(const _bstr_t& other) : _bstr_t(other.bstr_, true) {}
_bstr_t::_bstr_t(_bstr_t&& other) noexcept : bstr_(other.bstr_) { other.bstr_ = nullptr; }
_bstr_t& _bstr_t::operator=(const _bstr_t& other) {
    // Assign copies before freeing and clears the cached 8-bit copy.
    if (this != &other) Assign(other.bstr_);
    return *this;
}
_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept {
    if (this != &other) {
        SysFreeString(bstr_);
        bstr_ = other.bstr_;
        other.bstr_ = nullptr;
        ansiValid_ = false;
    }
    return *this;
}
_bstr_t& _bstr_t::operator=(const char* ansi) {
    SysFreeString(bstr_);
    // The old string is freed first, so a failed conversion leaves the object null rather than
    // holding its old value.
    bstr_ = ansi ? AllocBstrFromAnsi(ansi) : nullptr;
    ansiValid_ = false;
    return *this;
}
_bstr_t& _bstr_t::operator=(const OLECHAR* wide) {
    // Allocating before freeing lets wide point into the string held here.
    BSTR fresh = SysAllocString(wide);
    SysFreeString(bstr_);
    bstr_ = fresh;
    ansiValid_ = false;
    return *this;
}
_bstr_t::~_bstr_t() { SysFreeString(bstr_); }

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    // Even two null operands produce a non-null empty BSTR here.
    std::u16string joined(BstrView(bstr_));
    joined += BstrView(other.bstr_);
    SysFreeString(bstr_);
    bstr_ = pagelark::com::AllocBstr(joined);
    ansiValid_ = false;
    return *this;
}
_bstr_t operator+(const _bstr_t& a, const _bstr_t& b) {
    _bstr_t r(a);
    r += b;
    return r;
}
bool _bstr_t::operator==(const _bstr_t& other) const {
    return BstrView(bstr_) == BstrView(other.bstr_);
}
// The cache is rebuilt only after a mutating member clears ansiValid_. The returned pointer stays
// valid until the next such change or until destruction.
_bstr_t::operator const char*() const {
    if (!bstr_) return nullptr;
    if (!ansiValid_) {
        ansi_ = pagelark::com::AnsiFromBstr(bstr_);
        ansiValid_ = true;
    }
    return ansi_.c_str();
}
// copy(false) hands out the held pointer without giving up ownership, so the caller must not free
// it.
BSTR _bstr_t::copy(bool copyIt) const {
    return copyIt ? (bstr_ ? SysAllocStringLen(bstr_, SysStringLen(bstr_)) : nullptr) : bstr_;
}
void _bstr_t::Attach(BSTR text) {
    SysFreeString(bstr_);
    bstr_ = text;
    ansiValid_ = false;
}
BSTR _bstr_t::Detach() {
    BSTR t = bstr_;
    bstr_ = nullptr;
    ansiValid_ = false;
    return t;
}
BSTR* _bstr_t::GetAddress() {
    // The current string is freed first, so a callee writing through the returned address does not
    // leak it.
    Attach(nullptr);
    return &bstr_;
}
void _bstr_t::Assign(BSTR text) {
    BSTR fresh = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    SysFreeString(bstr_);
    bstr_ = fresh;
    ansiValid_ = false;
}

// CComBSTR

CComBSTR::CComBSTR(const char* ansi) : m_str(ansi ? AllocBstrFromAnsi(ansi) : nullptr) {}
CComBSTR::CComBSTR(LPCOLESTR wide) : m_str(SysAllocString(wide)) {}
// A count of zero or less gives a non-null empty string, not null. A null wide gives that many
// zero units.
CComBSTR::CComBSTR(int chars, LPCOLESTR wide)
    : m_str(SysAllocStringLen(wide, chars > 0 ? static_cast<UINT>(chars) : 0)) {}
CComBSTR::CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
CComBSTR::CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
CComBSTR& CComBSTR::operator=(const CComBSTR& other) {
    if (this != std::addressof(other)) {
        BSTR fresh = other.Copy();
        SysFreeString(m_str);
        m_str = fresh;
    }
    return *this;
}
CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) {
        SysFreeString(m_str);
        m_str = other.m_str;
        other.m_str = nullptr;
    }
    return *this;
}
CComBSTR& CComBSTR::operator=(const char* ansi) {
    SysFreeString(m_str);
    m_str = ansi ? AllocBstrFromAnsi(ansi) : nullptr;
    return *this;
}
CComBSTR& CComBSTR::operator=(LPCOLESTR wide) {
    BSTR fresh = SysAllocString(wide);
    SysFreeString(m_str);
    m_str = fresh;
    return *this;
}
CComBSTR::~CComBSTR() { SysFreeString(m_str); }
bool CComBSTR::operator==(const CComBSTR& other) const {
    return BstrView(m_str) == BstrView(other.m_str);
}
void CComBSTR::Empty() {
    SysFreeString(m_str);
    m_str = nullptr;
}
void CComBSTR::Attach(BSTR text) {
    // Attaching the pointer already held must not free it, or m_str would dangle.
    if (text != m_str) SysFreeString(m_str);
    m_str = text;
}
BSTR CComBSTR::Detach() {
    BSTR t = m_str;
    m_str = nullptr;
    return t;
}
BSTR CComBSTR::Copy() const {
    return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr;
}
HRESULT CComBSTR::CopyTo(BSTR* out) const {
    if (!out) return E_POINTER;
    *out = Copy();
    // A null source copies to null with S_OK. Only a failed copy of a non-null string reports
    // E_OUTOFMEMORY.
    return (m_str && !*out) ? E_OUTOFMEMORY : S_OK;
}
HRESULT CComBSTR::Append(LPCOLESTR wide) {
    if (!wide) return S_OK;
    std::u16string joined(BstrView(m_str));
    joined += wide;
    BSTR fresh = pagelark::com::AllocBstr(joined);
    // On allocation failure m_str is left unchanged.
    if (!fresh) return E_OUTOFMEMORY;
    SysFreeString(m_str);
    m_str = fresh;
    return S_OK;
}
HRESULT CComBSTR::Append(const char* ansi) {
    if (!ansi) return S_OK;
    return Append(pagelark::com::Utf16FromAnsi(ansi).c_str());
}
HRESULT CComBSTR::Append(const CComBSTR& other) {
    // The join is built before m_str is freed, so appending an object to itself doubles it.
    std::u16string joined(BstrView(m_str));
    joined += BstrView(other.m_str);
    BSTR fresh = pagelark::com::AllocBstr(joined);
    if (!fresh) return E_OUTOFMEMORY;
    SysFreeString(m_str);
    m_str = fresh;
    return S_OK;
}
CComBSTR& CComBSTR::operator+=(const CComBSTR& other) {
    // The HRESULT is dropped, so on failure the string simply stays as it was.
    Append(other);
    return *this;
}
