/*
 * Implements the VARIANT helpers and _variant_t. VariantInit zeroes a variant, and VariantClear
 * frees what its tag says it owns and then reinitialises it. VariantCopy builds a duplicate in a
 * temporary before storing it. VariantChangeType converts through a double taken by AsDouble.
 * _variant_t's constructors and assignments route through these helpers, so each payload has one
 * owner and is freed once. Moves, Attach and Detach hand over the raw bits and reset the source to
 * VT_EMPTY.
 */
#include "com/variant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com/dispatch.h"
#include "com/safearray.h"

void VariantInit(VARIANT* v) {
    if (!v) return;
    // The whole union is zeroed, so every field of a fresh variant reads as zero.
    std::memset(v, 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    HRESULT hr = S_OK;
    // A by-reference variant owns nothing, so only its tag is reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) hr = SafeArrayDestroy(v->parray);
        } else {
            switch (v->vt) {
                case VT_BSTR:
                    SysFreeString(v->bstrVal);
                    break;
                case VT_DISPATCH:
                    if (v->pdispVal) v->pdispVal->Release();
                    break;
                case VT_UNKNOWN:
                    if (v->punkVal) v->punkVal->Release();
                    break;
                default:
                    break;
            }
        }
    }
    // If destroying the array fails, the variant keeps its tag and contents.
    if (FAILED(hr)) return hr;
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
    if (!dst || !src) return E_INVALIDARG;
    // Without this, clearing dst would free the payload that src still points at.
    if (dst == src) return S_OK;
    HRESULT hr = VariantClear(dst);
    if (FAILED(hr)) return hr;
    // tmp starts as a bitwise copy, and each owned payload is then swapped for a duplicate. dst is
    // already cleared, so if duplication fails dst is left VT_EMPTY.
    VARIANT tmp = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            tmp.parray = nullptr;
            if (src->parray) {
                hr = SafeArrayCopy(src->parray, &tmp.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (src->vt == VT_BSTR) {
            // Copying by SysStringLen keeps embedded NULs.
            tmp.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal))
                                       : nullptr;
            if (src->bstrVal && !tmp.bstrVal) return E_OUTOFMEMORY;
        } else if (src->vt == VT_DISPATCH) {
            if (tmp.pdispVal) tmp.pdispVal->AddRef();
        } else if (src->vt == VT_UNKNOWN) {
            if (tmp.punkVal) tmp.punkVal->AddRef();
        }
    }
    *dst = tmp;
    return S_OK;
}

namespace {

// The numeric value of a plain variant, or false when it has none.
bool AsDouble(const VARIANT& v, double& out) {
    // VT_EMPTY counts as 0, and VT_BOOL true counts as -1.
    switch (v.vt) {
        case VT_EMPTY:
            out = 0;
            return true;
        case VT_I2:
            out = v.iVal;
            return true;
        case VT_I4:
        case VT_INT:
            out = v.lVal;
            return true;
        case VT_UI1:
            out = v.bVal;
            return true;
        case VT_UI4:
        case VT_UINT:
            out = v.ulVal;
            return true;
        case VT_I8:
            out = static_cast<double>(v.llVal);
            return true;
        case VT_R4:
            out = v.fltVal;
            return true;
        case VT_R8:
            out = v.dblVal;
            return true;
        case VT_BOOL:
            out = v.boolVal ? -1 : 0;
            return true;
        case VT_BSTR: {
            std::string s = pagelark::com::AnsiFromBstr(v.bstrVal);
            char* end = nullptr;
            out = std::strtod(s.c_str(), &end);
            while (end && *end == ' ') ++end;
            // strtod skips leading blanks, and trailing spaces are allowed here: "12.5  " gives
            // 12.5 and true, while "12x" and "" give false.
            return !s.empty() && end && *end == '\0';
        }
        default:
            return false;
    }
}

}  // namespace

// The flags are ignored. The result is built in out so that dst may be src.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT, VARTYPE vt) {
    if (!dst || !src) return E_INVALIDARG;
    VARIANT out;
    VariantInit(&out);
    if (src->vt == vt) {
        HRESULT hr = VariantCopy(&out, src);
        if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
        double d = 0;
        if (src->vt == VT_BOOL) {
            // A bool becomes "True" or "False" rather than its number.
            out.bstrVal = pagelark::com::AllocBstrFromAnsi(src->boolVal ? "True" : "False");
        } else if (AsDouble(*src, d)) {
            char buf[64];
            // For example, 3 gives "3", 0.1 gives "0.1" and 1e20 gives "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", d);
            out.bstrVal = pagelark::com::AllocBstrFromAnsi(buf);
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        out.vt = VT_BSTR;
    } else {
        double d = 0;
        if (!AsDouble(*src, d)) return DISP_E_TYPEMISMATCH;
        switch (vt) {
            case VT_I4:
                // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
                out.lVal = static_cast<LONG>(d);
                break;
            case VT_I2:
                out.iVal = static_cast<SHORT>(d);
                break;
            case VT_UI1:
                out.bVal = static_cast<BYTE>(d);
                break;
            case VT_R8:
                out.dblVal = d;
                break;
            case VT_BOOL:
                // Any nonzero value is true, so the text "0.5" becomes VARIANT_TRUE.
                out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            default:
                // The source is checked first, so a non-numeric source reports DISP_E_TYPEMISMATCH
                // even when the target type is unsupported.
                return DISP_E_BADVARTYPE;
        }
        out.vt = vt;
    }
    if (dst == src) {
        // out holds its own copy, so clearing the source here leaves the result intact.
        VariantClear(dst);
    } else {
        HRESULT hr = VariantClear(dst);
        if (FAILED(hr)) {
            VariantClear(&out);
            return hr;
        }
    }
    *dst = out;
    return S_OK;
}

_variant_t::_variant_t(const VARIANT& v) {
    // dst must be valid before VariantCopy, because VariantCopy clears dst first.
    VariantInit(this);
    VariantCopy(this, &v);
}
_variant_t::_variant_t(const _variant_t& v) : _variant_t(static_cast<const VARIANT&>(v)) {}
// The source is reset, so only one destructor frees the payload.
_variant_t::_variant_t(_variant_t&& v) noexcept {
    *static_cast<VARIANT*>(this) = v;
    VariantInit(&v);
}
_variant_t::_variant_t(long value, VARTYPE vt) {
    VariantInit(this);
    // Any vt other than VT_I2 gives VT_I4.
    this->vt = vt == VT_I2 ? VT_I2 : VT_I4;
    if (vt == VT_I2) {
        iVal = static_cast<SHORT>(value);
    } else {
        lVal = static_cast<LONG>(value);
    }
}
_variant_t::_variant_t(int value) {
    VariantInit(this);
    vt = VT_I4;
    lVal = value;
}
_variant_t::_variant_t(bool value) {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
_variant_t::_variant_t(double value) {
    VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}
_variant_t::_variant_t(const char* ansi) {
    VariantInit(this);
    vt = VT_BSTR;
    // A null string becomes an empty BSTR rather than a null one.
    bstrVal = pagelark::com::AllocBstrFromAnsi(ansi ? ansi : "");
}
_variant_t::_variant_t(const OLECHAR* wide) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(wide ? wide : u"");
}
_variant_t::_variant_t(const _bstr_t& text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = text.copy();
}
_variant_t::_variant_t(IDispatch* disp, bool addRef) {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = disp;
    // With addRef false, the variant adopts the caller's reference.
    if (disp && addRef) disp->AddRef();
}
_variant_t::_variant_t(IUnknown* unk, bool addRef) {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = unk;
    if (unk && addRef) unk->AddRef();
}
_variant_t& _variant_t::operator=(const _variant_t& v) {
    // VariantCopy clears the old value and handles self-assignment.
    VariantCopy(this, &v);
    return *this;
}
_variant_t& _variant_t::operator=(_variant_t&& v) noexcept {
    if (this != &v) {
        // The old payload is freed before it is overwritten.
        VariantClear(this);
        *static_cast<VARIANT*>(this) = v;
        VariantInit(&v);
    }
    return *this;
}
_variant_t& _variant_t::operator=(const VARIANT& v) {
    VariantCopy(this, &v);
    return *this;
}
void _variant_t::Attach(VARIANT& v) {
    // Takes over v's payload, and v is left VT_EMPTY.
    VariantClear(this);
    *static_cast<VARIANT*>(this) = v;
    VariantInit(&v);
}
VARIANT _variant_t::Detach() {
    // The caller now owns the returned payload and must clear it.
    VARIANT v = *this;
    VariantInit(this);
    return v;
}
