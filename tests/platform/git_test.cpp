/*
 * Tests the process-wide global interface table of the COM layer. An object registered in the
 * table gets a nonzero cookie, which another thread can use to fetch the object and which is
 * revoked afterwards. The first test checks that live objects and table entries return to their
 * starting counts after the revoke. The second checks bad arguments and that cookies are not
 * handed out again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "com/com.h"

namespace {

// The smallest object the tests need. After new it holds the one reference the test owns, which is
// why registering it brings RefCount to 2.
class Item final : public pagelark::com::DispatchObject<IDispatch> {};

// Each call goes through CoCreateInstance again. It checks with EXPECT rather than ASSERT because
// gtest's ASSERT macros can only be used in functions that return void.
CComPtr<IGlobalInterfaceTable> Table() {
    CComPtr<IGlobalInterfaceTable> git;
    EXPECT_EQ(git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER),
              S_OK);
    return git;
}

TEST(GlobalInterfaceTable, RegisterGetRevokeAcrossThreads) {
    Table();  // the process's one table, made on first use, is not counted below
    const long before = pagelark::com::LiveObjects();
    const size_t held = pagelark::com::GlobalInterfaceCount();
    auto* item = new Item;
    DWORD cookie = 0;
    ASSERT_EQ(Table()->RegisterInterfaceInGlobal(item, IID_IDispatch, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(item->RefCount(), 2u);  // the table holds one reference
    // Drops the test's own reference, so from here only the table keeps the item alive, and the
    // revoke at the end is what frees it.
    item->Release();
    // The cookie is captured by value, and the thread sets up COM for itself before it asks the
    // table for the object.
    std::thread([cookie] {
        CoInitialize(nullptr);
        IDispatch* got = nullptr;
        EXPECT_EQ(
            Table()->GetInterfaceFromGlobal(cookie, IID_IDispatch, reinterpret_cast<void**>(&got)),
            S_OK);
        ASSERT_NE(got, nullptr);
        got->Release();
        CoUninitialize();
    }).join();
    void* wrong = nullptr;
    // The cookie is still valid here, but the item does not offer this interface id.
    EXPECT_EQ(Table()->GetInterfaceFromGlobal(cookie, pagelark::com::MakeId(99, 9), &wrong),
              E_NOINTERFACE);
    EXPECT_EQ(Table()->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(pagelark::com::LiveObjects(), before);
    EXPECT_EQ(pagelark::com::GlobalInterfaceCount(), held);
    // A revoked cookie is unknown to the table, so a second revoke fails.
    EXPECT_EQ(Table()->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
    void* gone = nullptr;
    EXPECT_EQ(Table()->GetInterfaceFromGlobal(cookie, IID_IDispatch, &gone), E_INVALIDARG);
    // The out pointer stays null when the lookup fails.
    EXPECT_EQ(gone, nullptr);
}

TEST(GlobalInterfaceTable, BadArgumentsAndFreshCookies) {
    // Starts at 5 so the check below shows that a failed registration writes 0.
    DWORD cookie = 5;
    EXPECT_EQ(Table()->RegisterInterfaceInGlobal(nullptr, IID_IDispatch, &cookie), E_INVALIDARG);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(Table()->GetInterfaceFromGlobal(0, IID_IDispatch, nullptr), E_INVALIDARG);
    auto* item = new Item;
    DWORD a = 0, b = 0;
    Table()->RegisterInterfaceInGlobal(item, IID_IDispatch, &a);
    Table()->RevokeInterfaceFromGlobal(a);
    Table()->RegisterInterfaceInGlobal(item, IID_IUnknown, &b);
    EXPECT_NE(a, b);  // never reused
    // The item does not offer this id, so registration fails with E_NOINTERFACE.
    EXPECT_EQ(Table()->RegisterInterfaceInGlobal(item, pagelark::com::MakeId(99, 9), &a),
              E_NOINTERFACE);
    Table()->RevokeInterfaceFromGlobal(b);
    // Both registrations are revoked by now, so this releases the last reference.
    item->Release();
}

}  // namespace
