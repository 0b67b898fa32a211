// GUIDs as interface and class identifiers. The layer's identifiers are its
// own values: only their identity matters, as with IIDs and CLSIDs.
// __uuidof(I) gives the identifier declared for an interface type.
#pragma once

#include <cstring>

#include "win32/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace pagelark::com {
// The layer's identifiers: one family number, one running number.
constexpr GUID MakeId(WORD family, WORD n) {
    return GUID{0x504C4B00u, family, n, {0x9A, 0x3C, 0x50, 0x4C, 0x41, 0x52, 0x4B, 0x01}};
}
template <class I>
struct InterfaceId;  // specialised by PAGELARK_DECLARE_IID
}  // namespace pagelark::com

// Declares the identifier of an interface for __uuidof and the COM helpers.
#define PAGELARK_DECLARE_IID(I, iidConst)              \
    template <>                                        \
    struct pagelark::com::InterfaceId<I> {             \
        static const IID& value() { return iidConst; } \
    }

#define __uuidof(I) (::pagelark::com::InterfaceId<I>::value())
