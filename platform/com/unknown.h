// IUnknown and the layer's base for COM objects: an atomic reference count
// (the object deletes itself at zero) and QueryInterface over the listed
// interfaces and their bases. Like COM, QueryInterface for IUnknown always
// answers with the same pointer, so identity can be compared; AddRef and
// Release may be called from any thread.
#pragma once

#include <atomic>
#include <type_traits>

#include "com/guid.h"
#include "com/hresult.h"

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

inline constexpr IID IID_IUnknown = pagelark::com::MakeId(1, 0);

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

  protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;
PAGELARK_DECLARE_IID(IUnknown, IID_IUnknown);

namespace pagelark::com {

// Live COM objects of the layer, for tests that check nothing leaks.
long LiveObjects();
void CountObject(int delta);

namespace detail {
template <class I>
bool MatchChain(I* p, REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, __uuidof(I))) {
        *ppv = p;
        return true;
    }
    if constexpr (!std::is_same_v<I, IUnknown>) {
        using Base = typename I::Base;
        return MatchChain<Base>(static_cast<Base*>(p), riid, ppv);
    } else {
        return false;
    }
}
}  // namespace detail

// Implements IUnknown for a class deriving from the given interfaces. Each
// interface names its parent as `Base` (IUnknown's chain ends the walk).
// Exposes() lets an object refuse interfaces it only sometimes has.
template <class... Is>
class Object : public Is... {
  public:
    Object() { CountObject(1); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!Exposes(riid)) return E_NOINTERFACE;
        if ((detail::MatchChain<Is>(static_cast<Is*>(this), riid, ppv) || ...)) {
            AddRef();
            return S_OK;
        }
        if (QueryExtra(riid, ppv)) return S_OK;
        return E_NOINTERFACE;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    ULONG RefCount() const { return refs_.load(); }

    // The object's identity as IUnknown (its first interface).
    IUnknown* Identity() { return static_cast<FirstOf<Is...>*>(this); }

  protected:
    virtual ~Object() { CountObject(-1); }
    virtual bool Exposes(REFIID) { return true; }
    // Interfaces served by another object (tear-offs); must AddRef.
    virtual bool QueryExtra(REFIID, void**) { return false; }

  private:
    template <class F, class...>
    struct FirstT {
        using type = F;
    };
    template <class... X>
    using FirstOf = typename FirstT<X...>::type;

    std::atomic<ULONG> refs_{1};
};

}  // namespace pagelark::com
