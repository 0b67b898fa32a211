/*
 * Keeps one global interface table for the whole process and registers its factory under
 * CLSID_StdGlobalInterfaceTable during static initialisation. Registering queries the object for
 * the requested interface and stores that reference, with the IID, in a map keyed by cookie.
 * Lookups and revokes find the cookie while holding mu_ and do their reference counting after
 * releasing it.
 */
#include "com/git.h"

#include <map>
#include <mutex>

#include "com/class_registry.h"

namespace pagelark::com {
namespace {

struct Slot {
    IUnknown* object;
    IID iid;
};

class GlobalTable final : public Object<IGlobalInterfaceTable> {
  public:
    HRESULT RegisterInterfaceInGlobal(IUnknown* unk, REFIID riid, DWORD* cookie) override {
        if (!cookie) return E_INVALIDARG;
        *cookie = 0;
        if (!unk) return E_INVALIDARG;
        void* p = nullptr;
        // The reference this query adds is the one the slot keeps until the cookie is revoked.
        HRESULT hr = unk->QueryInterface(riid, &p);
        if (FAILED(hr) || !p) return E_NOINTERFACE;
        std::lock_guard<std::mutex> lock(mu_);
        // Cookies count up from 0x100, so the first registration gets 0x100 and the next gets
        // 0x101.
        const DWORD c = next_++;
        slots_[c] = Slot{static_cast<IUnknown*>(p), riid};
        *cookie = c;
        return S_OK;
    }
    HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
        IUnknown* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto it = slots_.find(cookie);
            if (it == slots_.end()) return E_INVALIDARG;
            object = it->second.object;
            slots_.erase(it);
        }
        // The object is released after the lock is dropped, so a release that calls back into the
        // table does not try to take mu_ again.
        object->Release();
        return S_OK;
    }
    HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        IUnknown* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(mu_);
            auto it = slots_.find(cookie);
            if (it == slots_.end()) return E_INVALIDARG;
            object = it->second.object;
            // The extra reference keeps the object alive if another thread revokes the cookie
            // before the query below runs.
            object->AddRef();
        }
        HRESULT hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mu_);
        return slots_.size();
    }

    // The one table lives for the whole process, whatever its callers release.
    ULONG Release() override { return 1; }
    ULONG AddRef() override { return 2; }

  private:
    std::mutex mu_;
    std::map<DWORD, Slot> slots_;
    DWORD next_ = 0x100;
};

GlobalTable& Table() {
    // The table is never deleted, so it outlives static destructors that may still call into it.
    static GlobalTable* t = new GlobalTable;
    return *t;
}

const bool registered = [] {
    RegisterComClass(CLSID_StdGlobalInterfaceTable, CLSCTX_INPROC_SERVER,
                     []() -> IUnknown* { return &Table(); });
    return true;
}();

}  // namespace

size_t GlobalInterfaceCount() { return Table().Count(); }

}  // namespace pagelark::com
