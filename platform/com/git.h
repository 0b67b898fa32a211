// The process's global interface table (CLSID_StdGlobalInterfaceTable): an
// interface registered by one thread can be taken out by any other with its
// DWORD cookie. The table holds one reference per registration until it is
// revoked. Cookies are never 0 and never reused. Like the real table, an
// unknown cookie gives E_INVALIDARG; taking out an interface the object
// lacks gives E_NOINTERFACE. Here objects are not marshalled: every thread
// gets the same object, which the layer's objects allow.
#pragma once

#include "com/unknown.h"

inline constexpr IID IID_IGlobalInterfaceTable = pagelark::com::MakeId(1, 2);
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = pagelark::com::MakeId(4, 1);

struct IGlobalInterfaceTable : IUnknown {
    using Base = IUnknown;
    virtual HRESULT RegisterInterfaceInGlobal(IUnknown* unk, REFIID riid, DWORD* cookie) = 0;
    virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
    virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** out) = 0;
};
PAGELARK_DECLARE_IID(IGlobalInterfaceTable, IID_IGlobalInterfaceTable);

namespace pagelark::com {
// Registrations still held, for tests.
size_t GlobalInterfaceCount();
}  // namespace pagelark::com
