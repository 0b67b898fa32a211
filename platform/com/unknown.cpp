/*
 * Counts the layer's live COM objects and gives an IEnumUnknown over a fixed list of interface
 * pointers. The enumerator holds a reference on each non-null pointer from its construction until
 * it is destroyed. A cursor pos_ is moved by Next and Skip, reset by Reset and copied by Clone.
 * _com_error's message and _com_issue_error, which throws it, are defined here too.
 */
#include <atomic>
#include <cstdio>
#include <vector>

#include "com/comptr.h"
#include "com/ole.h"

namespace pagelark::com {
namespace {

// Changed only through CountObject; LiveObjects reads it.
std::atomic<long> live{0};

class EnumUnknown final : public Object<IEnumUnknown> {
  public:
    // Null entries are left out, so items_ can be shorter than count, and Next never hands out a
    // null pointer.
    EnumUnknown(IUnknown* const* objects, size_t count, size_t pos) : pos_(pos) {
        for (size_t i = 0; i < count; ++i) {
            if (objects[i]) {
                objects[i]->AddRef();
                items_.push_back(objects[i]);
            }
        }
    }
    HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) override {
        // fetched may be null only when at most one item is asked for. Each pointer handed out
        // gains a reference that the caller must release.
        if (!objects || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && pos_ < items_.size()) {
            objects[n] = items_[pos_++];
            objects[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        // With 5 items, pos_ 3 and count 4, two are fetched and S_FALSE is returned.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // Skipping past the end stops at the end: with 3 items, pos_ 2 and Skip(5), pos_ becomes 3
        // and S_FALSE is returned.
        pos_ += count;
        if (pos_ > items_.size()) {
            pos_ = items_.size();
            return S_FALSE;
        }
        return S_OK;
    }
    HRESULT Reset() override {
        pos_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown** out) override {
        if (!out) return E_POINTER;
        *out = new EnumUnknown(items_.data(), items_.size(), pos_);
        return S_OK;
    }

  private:
    // Private, so the object goes only through Release reaching zero. It drops the references the
    // constructor took.
    ~EnumUnknown() override {
        for (IUnknown* u : items_) u->Release();
    }
    std::vector<IUnknown*> items_;
    size_t pos_;
};

}  // namespace

long LiveObjects() { return live.load(); }
void CountObject(int delta) { live += delta; }

// The caller owns the single reference a new Object starts with.
IEnumUnknown* NewEnumUnknown(IUnknown* const* objects, size_t count) {
    return new EnumUnknown(objects, count, 0);
}

}  // namespace pagelark::com

const char* _com_error::ErrorMessage() const {
    // The text stays valid until the next call on the same thread. An hr of 0x8000ABCD reads
    // "IDispatch error #0x8000ABCD".
    thread_local char text[64];
    std::snprintf(text, sizeof text, "IDispatch error #0x%08X", static_cast<unsigned>(hr_));
    return text;
}

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
