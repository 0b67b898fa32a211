// VARIANT with the VT_ type tags and Windows values. VariantClear frees what
// the variant owns (BSTR, interface reference, SAFEARRAY) and leaves
// VT_EMPTY; a by-reference variant owns nothing. _variant_t and CComVariant
// clear themselves when destroyed. Any thread; a variant is not shared.
#pragma once

#include "com/bstr.h"
#include "com/unknown.h"

struct IDispatch;
struct SAFEARRAY;

typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef short SHORT;
typedef unsigned short USHORT;
typedef float FLOAT;
typedef double DOUBLE;
typedef double DATE;
typedef DWORD LCID;
typedef LONG SCODE;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        LONG* plVal;
        BSTR* pbstrVal;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ARRAY(v) ((v)->parray)
#define V_VARIANTREF(v) ((v)->pvarVal)

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
// Deep copy: a BSTR is copied, an interface gains a reference, an array is copied.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// Conversions between VT_I4, VT_I2, VT_UI1, VT_BOOL, VT_BSTR and VT_R8 only.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt);

// Owner like the COM support library's _variant_t.
class _variant_t : public VARIANT {
  public:
    _variant_t() { VariantInit(this); }
    _variant_t(const VARIANT& v);  // NOLINT: deep copy
    _variant_t(const _variant_t& v);
    _variant_t(_variant_t&& v) noexcept;
    _variant_t(long value, VARTYPE vt = VT_I4);  // NOLINT
    _variant_t(int value);                       // NOLINT
    _variant_t(bool value);                      // NOLINT
    _variant_t(double value);                    // NOLINT
    _variant_t(const char* ansi);                // NOLINT
    _variant_t(const OLECHAR* wide);             // NOLINT
    _variant_t(const _bstr_t& text);             // NOLINT
    _variant_t(IDispatch* disp, bool addRef = true);
    _variant_t(IUnknown* unk, bool addRef = true);
    ~_variant_t() { VariantClear(this); }
    _variant_t& operator=(const _variant_t& v);
    _variant_t& operator=(_variant_t&& v) noexcept;
    _variant_t& operator=(const VARIANT& v);
    void Clear() { VariantClear(this); }
    void Attach(VARIANT& v);
    VARIANT Detach();
};

// Owner like ATL's CComVariant.
class CComVariant : public _variant_t {
  public:
    using _variant_t::_variant_t;
    CComVariant() = default;
    HRESULT CopyTo(VARIANT* out) const { return out ? VariantCopy(out, this) : E_POINTER; }
};
