/*
 * Implements one-dimensional SAFEARRAYs. Each header sits inside a heap Block behind the element
 * VARTYPE, so BlockOf recovers the type from the pointer callers hold, and the element data lives
 * in a separate calloc'd buffer. Element types that own something (VARIANT, BSTR, interfaces) are
 * deep-copied on put, get and copy, and cleared on destroy; other types are copied byte for byte.
 * Lock and AccessData share one lock counter.
 */
#include "com/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "com/dispatch.h"

namespace {

// vt sits in front of the SAFEARRAY, and callers only ever see &array, so freeing must go through
// BlockOf.
struct Block {
    VARTYPE vt;
    SAFEARRAY array;
};

Block* BlockOf(SAFEARRAY* a) {
    // This works only for arrays made by SafeArrayCreateVector, because it steps back from array
    // by its offset inside Block.
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(a) - offsetof(Block, array));
}

// Zero marks a type these arrays cannot hold, which makes creation fail. BSTR and interface slots
// each hold one pointer.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            return 8;
        case VT_BSTR:
            return sizeof(BSTR);
        case VT_UNKNOWN:
        case VT_DISPATCH:
            return sizeof(void*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

USHORT FeaturesFor(VARTYPE vt) {
    USHORT f = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) f |= FADF_BSTR;
    if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
    if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
    if (vt == VT_VARIANT) f |= FADF_VARIANT;
    return f;
}

// Each slot is left null or cleared, so freeing the buffer afterwards drops no owner twice. Plain
// types need no work.
void ClearElements(SAFEARRAY* a) {
    const VARTYPE vt = BlockOf(a)->vt;
    const ULONG n = a->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        char* p = static_cast<char*>(a->pvData) + static_cast<size_t>(i) * a->cbElements;
        if (vt == VT_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(p));
        } else if (vt == VT_BSTR) {
            SysFreeString(*reinterpret_cast<BSTR*>(p));
            *reinterpret_cast<BSTR*>(p) = nullptr;
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            IUnknown* u = *reinterpret_cast<IUnknown**>(p);
            if (u) u->Release();
            *reinterpret_cast<IUnknown**>(p) = nullptr;
        }
    }
}

// The element's address, or null when the index is out of bounds.
char* ElementAt(SAFEARRAY* a, LONG index) {
    const LONG lb = a->rgsabound[0].lLbound;
    // Comparing index - lb against cElements gives the upper check. For example, with lLbound 1
    // and 3 elements, indices 1 to 3 are accepted; index 4 gives 3 >= 3 and so null.
    if (index < lb || static_cast<ULONGLONG>(index - lb) >= a->rgsabound[0].cElements)
        return nullptr;
    return static_cast<char*>(a->pvData) + static_cast<size_t>(index - lb) * a->cbElements;
}

HRESULT CopyElement(VARTYPE vt, void* dst, const void* src, ULONG size) {
    if (vt == VT_VARIANT) {
        VARIANT* d = static_cast<VARIANT*>(dst);
        // dst may be uninitialised memory, so it is made a valid VARIANT before VariantCopy writes
        // into it.
        VariantInit(d);
        return VariantCopy(d, static_cast<const VARIANT*>(src));
    }
    if (vt == VT_BSTR) {
        BSTR s = *static_cast<const BSTR*>(src);
        // A null BSTR stays null. A non-null one is copied with its full length, so embedded nulls
        // survive.
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(dst) = c;
        return S_OK;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        IUnknown* u = *static_cast<IUnknown* const*>(src);
        if (u) u->AddRef();
        *static_cast<IUnknown**>(dst) = u;
        return S_OK;
    }
    std::memcpy(dst, src, size);
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    const ULONG size = ElementSize(vt);
    if (size == 0) return nullptr;
    // calloc starts cLocks at zero and clears the rest of the header.
    auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
    if (!block) return nullptr;
    block->vt = vt;
    SAFEARRAY* a = &block->array;
    a->cDims = 1;
    a->fFeatures = FeaturesFor(vt);
    a->cbElements = size;
    a->rgsabound[0].cElements = elements;
    a->rgsabound[0].lLbound = lowerBound;
    // An empty array still gets a one-element buffer, so pvData is not null. calloc also starts
    // BSTR and interface slots as null.
    a->pvData = std::calloc(elements ? elements : 1, size);
    if (!a->pvData) {
        std::free(block);
        return nullptr;
    }
    if (vt == VT_VARIANT) {
        // Each VARIANT slot starts empty, so a later clear or overwrite of it is valid.
        for (ULONG i = 0; i < elements; ++i) VariantInit(static_cast<VARIANT*>(a->pvData) + i);
    }
    return a;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    if (dims != 1 || !bounds) return nullptr;
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    // A locked array is left whole, elements included, so data a caller is accessing stays valid.
    if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    ClearElements(a);
    std::free(a->pvData);
    std::free(BlockOf(a));
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    // Locks nest: each Lock or AccessData must be matched by one Unlock or UnaccessData.
    ++a->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    // Unlocking an array with no locks is refused rather than wrapping the unsigned counter.
    if (a->cLocks == 0) return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!a || !data) return E_INVALIDARG;
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound + static_cast<LONG>(a->rgsabound[0].cElements) - 1;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    *vt = BlockOf(a)->vt;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* index, void* value) {
    if (!a || !index || !value) return E_INVALIDARG;
    char* p = ElementAt(a, *index);
    if (!p) return DISP_E_BADINDEX;
    const VARTYPE vt = BlockOf(a)->vt;
    // Element types that own something take a copy; the old one is freed.
    if (vt == VT_VARIANT) {
        VARIANT fresh;
        // The copy is made before the old element is cleared, so a failed copy leaves the slot
        // unchanged.
        HRESULT hr = CopyElement(vt, &fresh, value, a->cbElements);
        if (FAILED(hr)) return hr;
        VariantClear(reinterpret_cast<VARIANT*>(p));
        *reinterpret_cast<VARIANT*>(p) = fresh;
        return S_OK;
    }
    if (vt == VT_BSTR) {
        BSTR fresh = nullptr;
        BSTR src = static_cast<BSTR>(value);  // a BSTR element is passed as the BSTR itself
        if (src) fresh = SysAllocStringLen(src, SysStringLen(src));
        // The new copy already exists, so putting the very string already stored in this slot
        // still works.
        SysFreeString(*reinterpret_cast<BSTR*>(p));
        *reinterpret_cast<BSTR*>(p) = fresh;
        return S_OK;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        IUnknown* u = static_cast<IUnknown*>(value);  // passed as the interface pointer
        // The new reference is taken before the old one is released, so storing the same pointer
        // again cannot drop its count to zero.
        u->AddRef();
        IUnknown* old = *reinterpret_cast<IUnknown**>(p);
        if (old) old->Release();
        *reinterpret_cast<IUnknown**>(p) = u;
        return S_OK;
    }
    // For plain types, value points at the element's bytes.
    std::memcpy(p, value, a->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* index, void* value) {
    if (!a || !index || !value) return E_INVALIDARG;
    char* p = ElementAt(a, *index);
    if (!p) return DISP_E_BADINDEX;
    // The caller gets its own copy and must free it: a BSTR to free, a VARIANT to clear or a
    // reference to release.
    return CopyElement(BlockOf(a)->vt, value, p, a->cbElements);
}

HRESULT SafeArrayCopy(SAFEARRAY* a, SAFEARRAY** out) {
    if (!a || !out) return E_INVALIDARG;
    *out = nullptr;
    const VARTYPE vt = BlockOf(a)->vt;
    // The copy keeps the source's element type, lower bound and length.
    SAFEARRAY* c = SafeArrayCreateVector(vt, a->rgsabound[0].lLbound, a->rgsabound[0].cElements);
    if (!c) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) {
        const size_t off = static_cast<size_t>(i) * a->cbElements;
        HRESULT hr = CopyElement(vt, static_cast<char*>(c->pvData) + off,
                                 static_cast<char*>(a->pvData) + off, a->cbElements);
        if (FAILED(hr)) {
            // Slots not yet copied are still null or empty, so destroying the partly filled copy
            // frees only what was copied.
            SafeArrayDestroy(c);
            return hr;
        }
    }
    *out = c;
    return S_OK;
}
