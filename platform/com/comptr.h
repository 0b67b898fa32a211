// Smart pointers for COM interfaces. CComPtr holds one reference (copies
// AddRef, moves steal, assignment releases the previous one), like ATL's;
// CComQIPtr queries on construction from another interface. _com_ptr_t is
// the COM support library's flavour, whose CreateInstance and cross-type
// assignment query for the interface; _com_error is what its throwing
// helpers raise. Not shared between threads without the global interface table.
#pragma once

#include <utility>

#include "com/class_registry.h"
#include "com/unknown.h"

template <class T>
class CComPtr {
  public:
    CComPtr() = default;
    CComPtr(std::nullptr_t) {}  // NOLINT
    CComPtr(T* q) : p(q) {      // NOLINT: adds a reference, as in ATL
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& o) : CComPtr(o.p) {}
    CComPtr(CComPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~CComPtr() { Release(); }
    CComPtr& operator=(const CComPtr& o) {
        if (o.p != p) CComPtr(o).Swap(*this);
        return *this;
    }
    CComPtr& operator=(CComPtr&& o) noexcept {
        if (this != &o) {
            Release();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }
    CComPtr& operator=(T* q) {
        if (q != p) CComPtr(q).Swap(*this);
        return *this;
    }
    CComPtr& operator=(std::nullptr_t) {
        Release();
        return *this;
    }

    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    operator T*() const { return p; }  // NOLINT
    // For an out parameter; the pointer is expected to be empty, as in ATL.
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }
    explicit operator bool() const { return p != nullptr; }

    void Release() {
        T* q = p;
        p = nullptr;
        if (q) q->Release();
    }
    void Attach(T* q) {
        Release();
        p = q;
    }
    T* Detach() {
        T* q = p;
        p = nullptr;
        return q;
    }
    HRESULT CopyTo(T** out) const {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!p) return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr,
                             DWORD context = CLSCTX_ALL) {
        Release();
        return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    bool IsEqualObject(IUnknown* other) const;
    void Swap(CComPtr& o) noexcept { std::swap(p, o.p); }

    T* p = nullptr;  // public, as in ATL
};

template <class T>
bool CComPtr<T>::IsEqualObject(IUnknown* other) const {
    if (!p && !other) return true;
    if (!p || !other) return false;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    const bool same = a && a == b;
    if (a) a->Release();
    if (b) b->Release();
    return same;
}

template <class T>
class CComQIPtr : public CComPtr<T> {
  public:
    using CComPtr<T>::CComPtr;
    using CComPtr<T>::operator=;
    CComQIPtr() = default;
    CComQIPtr(T* p) : CComPtr<T>(p) {}  // NOLINT
    CComQIPtr(IUnknown* u) {            // NOLINT: queries for T
        if (u) u->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&this->p));
    }
    CComQIPtr& operator=(IUnknown* u) {
        CComQIPtr fresh(u);
        this->Swap(fresh);
        return *this;
    }
};

// The COM support library's error object.
class _com_error {
  public:
    explicit _com_error(HRESULT hr) : hr_(hr) {}
    HRESULT Error() const { return hr_; }
    // The message text of the error, as FormatMessage would give it.
    const char* ErrorMessage() const;

  private:
    HRESULT hr_;
};
[[noreturn]] void _com_issue_error(HRESULT hr);

// Smart pointer like _com_ptr_t: construction or assignment from another
// interface queries for T (an empty pointer when T is missing).
template <class T>
class _com_ptr_t {
  public:
    _com_ptr_t() = default;
    _com_ptr_t(std::nullptr_t) {}                   // NOLINT
    _com_ptr_t(T* p, bool addRef = true) : p_(p) {  // NOLINT
        if (p_ && addRef) p_->AddRef();
    }
    template <class Q>
    _com_ptr_t(Q* other) {  // NOLINT: queries for T
        if (other) other->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&p_));
    }
    template <class Q>
    _com_ptr_t(const _com_ptr_t<Q>& other) : _com_ptr_t(other.GetInterfacePtr()) {}
    explicit _com_ptr_t(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        CreateInstance(clsid, outer, context);
    }
    _com_ptr_t(const _com_ptr_t& o) : _com_ptr_t(o.p_, true) {}
    _com_ptr_t(_com_ptr_t&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~_com_ptr_t() { Release(); }
    _com_ptr_t& operator=(const _com_ptr_t& o) {
        if (o.p_ != p_) {
            _com_ptr_t fresh(o);
            std::swap(p_, fresh.p_);
        }
        return *this;
    }
    _com_ptr_t& operator=(_com_ptr_t&& o) noexcept {
        if (this != &o) {
            Release();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    _com_ptr_t& operator=(T* p) {
        _com_ptr_t fresh(p);
        std::swap(p_, fresh.p_);
        return *this;
    }
    template <class Q>
    _com_ptr_t& operator=(Q* other) {
        _com_ptr_t fresh(other);
        std::swap(p_, fresh.p_);
        return *this;
    }
    template <class Q>
    _com_ptr_t& operator=(const _com_ptr_t<Q>& other) {
        return *this = other.GetInterfacePtr();
    }
    _com_ptr_t& operator=(std::nullptr_t) {
        Release();
        return *this;
    }

    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        Release();
        return ::CoCreateInstance(clsid, outer, context, __uuidof(T),
                                  reinterpret_cast<void**>(&p_));
    }
    template <class Q>
    HRESULT QueryInterface(REFIID riid, Q** out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(riid, reinterpret_cast<void**>(out));
    }

    T* operator->() const {
        if (!p_) _com_issue_error(E_POINTER);
        return p_;
    }
    T& operator*() const { return *operator->(); }
    operator T*() const { return p_; }  // NOLINT
    T** operator&() {
        Release();
        return &p_;
    }
    bool operator!() const { return p_ == nullptr; }
    explicit operator bool() const { return p_ != nullptr; }
    T* GetInterfacePtr() const { return p_; }
    void Attach(T* p) {
        Release();
        p_ = p;
    }
    T* Detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void Release() {
        T* p = p_;
        p_ = nullptr;
        if (p) p->Release();
    }
    ULONG AddRef() {
        if (!p_) _com_issue_error(E_POINTER);
        return p_->AddRef();
    }

  private:
    T* p_ = nullptr;
};

// Declares the smart pointer type "<I>Ptr" for an interface.
#define _COM_SMARTPTR_TYPEDEF(I, iid) typedef _com_ptr_t<I> I##Ptr

_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);
