/*
 * Keeps a process-wide map from CLSID to a context mask and a factory, guarded by one mutex, and
 * serves CoCreateInstance from it. Registering replaces any earlier entry. ScopedClass remembers
 * the entry it replaced and restores it on destruction, so nested scopes for one CLSID must end in
 * reverse order.
 */
#include "com/class_registry.h"

#include <map>
#include <mutex>
#include <tuple>

namespace pagelark::com {
namespace {

struct Entry {
    DWORD contexts;
    ClassFactory factory;
};

struct Less {
    // Orders CLSIDs by raw bytes; the map only needs a consistent strict order.
    bool operator()(const CLSID& a, const CLSID& b) const {
        return std::memcmp(&a, &b, sizeof a) < 0;
    }
};

struct Registry {
    std::mutex mu;
    std::map<CLSID, Entry, Less> classes;
};

Registry& R() {
    static Registry* r = new Registry;  // never destroyed: used from static registrations
    return *r;
}

}  // namespace

void RegisterComClass(REFCLSID clsid, DWORD contexts, ClassFactory factory) {
    std::lock_guard<std::mutex> lock(R().mu);
    R().classes[clsid] = Entry{contexts, std::move(factory)};
}

void UnregisterComClass(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(R().mu);
    R().classes.erase(clsid);
}

bool IsClassRegistered(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(R().mu);
    return R().classes.count(clsid) != 0;
}

ScopedClass::ScopedClass(REFCLSID clsid, DWORD contexts, ClassFactory factory) : clsid_(clsid) {
    {
        // This lock is released before RegisterComClass, which locks the same non-recursive mutex
        // again.
        std::lock_guard<std::mutex> lock(R().mu);
        auto it = R().classes.find(clsid);
        if (it != R().classes.end()) {
            hadOld_ = true;
            oldContexts_ = it->second.contexts;
            old_ = it->second.factory;
        }
    }
    RegisterComClass(clsid, contexts, std::move(factory));
}

ScopedClass::~ScopedClass() {
    if (hadOld_) {
        RegisterComClass(clsid_, oldContexts_, old_);
    } else {
        UnregisterComClass(clsid_);
    }
}

}  // namespace pagelark::com

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    pagelark::com::ClassFactory factory;
    {
        auto& r = pagelark::com::R();
        std::lock_guard<std::mutex> lock(r.mu);
        auto it = r.classes.find(clsid);
        // The requested mask must share a bit with the registered one. A class registered with
        // CLSCTX_INPROC_SERVER (0x1) is found for CLSCTX_ALL but not for CLSCTX_LOCAL_SERVER
        // (0x4).
        if (it == r.classes.end() || (it->second.contexts & context) == 0)
            return REGDB_E_CLASSNOTREG;
        factory = it->second.factory;
    }
    // The factory is copied out and called after the lock is released, so it may itself create or
    // register classes.
    IUnknown* object = factory ? factory() : nullptr;
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, out);
    // Release drops the reference the factory handed over; on success *out keeps the one
    // QueryInterface added.
    object->Release();
    return hr;
}
