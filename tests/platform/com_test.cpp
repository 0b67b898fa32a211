/*
 * Tests the COM layer: HRESULT values, QueryInterface identity and reference counts on a
 * DispatchObject, the smart pointer types, per-thread initialisation counts, and creation through
 * a class registry. Thing implements both test interfaces through DispatchObject. Each object test
 * compares LiveObjects with a baseline to show that every object it made has been freed.
 */
#include "com/com.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// MakeId(99, n) gives a distinct test id for each n. MakeId(99, 9) is used below as an id that
// nothing implements.
inline constexpr IID IID_ITestThing = pagelark::com::MakeId(99, 1);
inline constexpr IID IID_ITestOther = pagelark::com::MakeId(99, 2);
inline constexpr CLSID CLSID_TestThing = pagelark::com::MakeId(99, 3);

struct ITestThing : IDispatch {
    using Base = IDispatch;
    virtual int Value() = 0;
};
struct ITestOther : IUnknown {
    using Base = IUnknown;
    virtual int Other() = 0;
};

}  // namespace
// Ties each interface type to its id, which the typed QueryInterface(&other) overload at 119
// relies on.
PAGELARK_DECLARE_IID(ITestThing, IID_ITestThing);
PAGELARK_DECLARE_IID(ITestOther, IID_ITestOther);

namespace {

class Thing final : public pagelark::com::DispatchObject<ITestThing, ITestOther> {
  public:
    int Value() override { return 42; }
    int Other() override { return 7; }
};

TEST(Com, HresultTests) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // Each check fixes the exact 32-bit pattern. HRESULT_FROM_WIN32(2) sets the failure bit and
    // FACILITY_WIN32 around code 2, giving 0x80070002.
    EXPECT_EQ(static_cast<uint32_t>(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(static_cast<uint32_t>(E_POINTER), 0x80004003u);
    EXPECT_EQ(static_cast<uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(static_cast<uint32_t>(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(static_cast<uint32_t>(RPC_E_CHANGED_MODE), 0x80010106u);
    EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(2)), 0x80070002u);
}

TEST(Com, QueryInterfaceAndReferenceCounts) {
    // A baseline, so objects left alive by other tests do not affect the counts.
    const long before = pagelark::com::LiveObjects();
    auto* thing = new Thing;
    EXPECT_EQ(pagelark::com::LiveObjects(), before + 1);
    IUnknown* unk1 = nullptr;
    IUnknown* unk2 = nullptr;
    ITestOther* other = nullptr;
    IDispatch* disp = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk1)), S_OK);
    ASSERT_EQ(thing->QueryInterface(&other), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk2)), S_OK);
    EXPECT_EQ(unk1, unk2);  // one identity, whichever interface asks
    EXPECT_EQ(other->Other(), 7);
    ASSERT_EQ(other->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
    // 5 is the reference from new plus one for each of the four successful queries: unk1, other,
    // unk2 and disp.
    EXPECT_EQ(thing->RefCount(), 5u);
    // A non-null seed, so the test can see that a failed query sets the out pointer to null.
    void* none = reinterpret_cast<void*>(1);
    // Neither failed query (this one or the null out pointer) adds a reference.
    EXPECT_EQ(thing->QueryInterface(pagelark::com::MakeId(99, 9), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(thing->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    unk1->Release();
    unk2->Release();
    other->Release();
    disp->Release();
    // After the four query references are released, this Release drops the one from new, returns 0
    // and frees the object.
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(pagelark::com::LiveObjects(), before);
}

TEST(Com, SmartPointers) {
    const long before = pagelark::com::LiveObjects();
    {
        CComPtr<ITestThing> a;
        // Attach takes the new object's reference without adding one, so the count is 1. The copy
        // into b makes it 2.
        a.Attach(new Thing);
        CComPtr<ITestThing> b = a;
        EXPECT_EQ(static_cast<Thing*>(a.p)->RefCount(), 2u);
        // The move hands b's reference to c without changing the count and leaves b empty.
        CComPtr<ITestThing> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(static_cast<Thing*>(a.p)->RefCount(), 2u);
        // Building from a.p queries for ITestOther. IsEqualObject then compares the two pointers'
        // IUnknown identities.
        CComQIPtr<ITestOther> other(a.p);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->Other(), 7);
        EXPECT_TRUE(a.IsEqualObject(other));
        // Assigning nullptr releases c's reference.
        c = nullptr;
        _com_ptr_t<ITestOther> p2(a.p);  // queries
        EXPECT_TRUE(p2);
        _com_ptr_t<ITestThing> p3 = p2;  // queries back
        EXPECT_EQ(p3->Value(), 42);
        _com_ptr_t<ITestThing> empty;
        // operator-> on an empty _com_ptr_t throws _com_error.
        EXPECT_THROW(empty->Value(), _com_error);
    }
    EXPECT_EQ(pagelark::com::LiveObjects(), before);
}

// Counts are per thread and this thread starts at 0. OleInitialize counts one COM and one OLE
// initialisation, and the second CoInitialize returns S_FALSE but still counts. Asking for the
// multithreaded model afterwards fails with RPC_E_CHANGED_MODE and does not count, which leaves 2.
TEST(Com, InitialisationCountsPerThread) {
    EXPECT_EQ(pagelark::com::ComInitCount(), 0);
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(pagelark::com::ComInitCount(), 2);
    EXPECT_EQ(pagelark::com::OleInitCount(), 1);
    // A new thread starts with its own count of 0, so the multithreaded model is accepted there.
    std::thread([] {
        EXPECT_EQ(pagelark::com::ComInitCount(), 0);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
    // One CoUninitialize and one OleUninitialize bring both counts back to 0.
    CoUninitialize();
    OleUninitialize();
    EXPECT_EQ(pagelark::com::ComInitCount(), 0);
    EXPECT_EQ(pagelark::com::OleInitCount(), 0);
    CoUninitialize();  // unbalanced: stays at 0
    EXPECT_EQ(pagelark::com::ComInitCount(), 0);
}

TEST(Com, CreateInstanceOverTheClassRegistry) {
    CComPtr<ITestThing> p;
    // No class is registered yet.
    EXPECT_EQ(p.CoCreateInstance(CLSID_TestThing), REGDB_E_CLASSNOTREG);
    {
        pagelark::com::ScopedClass cls(CLSID_TestThing, CLSCTX_INPROC_SERVER,
                                       [] { return static_cast<ITestThing*>(new Thing); });
        // The class is registered for CLSCTX_INPROC_SERVER only, so asking for CLSCTX_LOCAL_SERVER
        // finds nothing.
        EXPECT_EQ(p.CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_LOCAL_SERVER),
                  REGDB_E_CLASSNOTREG);
        // Context 7 is INPROC_SERVER | INPROC_HANDLER | LOCAL_SERVER, which includes the
        // registered in-process bit.
        ASSERT_EQ(p.CoCreateInstance(CLSID_TestThing, nullptr, 7), S_OK);
        EXPECT_EQ(p->Value(), 42);
        void* out = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, 1, pagelark::com::MakeId(99, 9), &out),
                  E_NOINTERFACE);
        // Passing p as the outer object asks for aggregation, which the registered class refuses.
        EXPECT_EQ(CoCreateInstance(CLSID_TestThing, p, 1, IID_IUnknown, &out),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, 1, IID_IUnknown, nullptr), E_POINTER);
    }
    // Leaving the ScopedClass's scope removes the registration.
    EXPECT_FALSE(pagelark::com::IsClassRegistered(CLSID_TestThing));
}

}  // namespace
