// The OLE container interfaces through which a document hands out its
// embedded objects (frames), and the service provider through which a
// window reaches its browser. Enumerators are snapshots taken when made.
#pragma once

#include "com/bstr.h"
#include "com/unknown.h"

#define OLECONTF_EMBEDDINGS 1
#define OLECONTF_LINKS 2
#define OLECONTF_OTHERS 4
#define OLECONTF_ONLYUSER 8
#define OLECONTF_ONLYIFRUNNING 16

struct IBindCtx;
struct IMoniker;

inline constexpr IID IID_IEnumUnknown = pagelark::com::MakeId(1, 3);
inline constexpr IID IID_IParseDisplayName = pagelark::com::MakeId(1, 4);
inline constexpr IID IID_IOleContainer = pagelark::com::MakeId(1, 5);
inline constexpr IID IID_IServiceProvider = pagelark::com::MakeId(1, 6);

struct IEnumUnknown : IUnknown {
    using Base = IUnknown;
    // Gives up to count objects (each with a reference); S_FALSE when fewer.
    virtual HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown** out) = 0;
};
PAGELARK_DECLARE_IID(IEnumUnknown, IID_IEnumUnknown);

struct IParseDisplayName : IUnknown {
    using Base = IUnknown;
    virtual HRESULT ParseDisplayName(IBindCtx* ctx, LPOLESTR name, ULONG* eaten,
                                     IMoniker** out) = 0;
};
PAGELARK_DECLARE_IID(IParseDisplayName, IID_IParseDisplayName);

struct IOleContainer : IParseDisplayName {
    using Base = IParseDisplayName;
    virtual HRESULT EnumObjects(DWORD flags, IEnumUnknown** out) = 0;
    virtual HRESULT LockContainer(BOOL lock) = 0;
};
PAGELARK_DECLARE_IID(IOleContainer, IID_IOleContainer);

struct IServiceProvider : IUnknown {
    using Base = IUnknown;
    virtual HRESULT QueryService(REFGUID service, REFIID riid, void** out) = 0;
};
PAGELARK_DECLARE_IID(IServiceProvider, IID_IServiceProvider);

namespace pagelark::com {
// An enumerator over a fixed list of objects (it holds a reference to each).
IEnumUnknown* NewEnumUnknown(IUnknown* const* objects, size_t count);
}  // namespace pagelark::com
