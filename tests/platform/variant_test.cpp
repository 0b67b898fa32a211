/*
 * Tests the COM value layer. The first group covers VARIANT init and clear, which release the
 * string, the dispatch reference or the byte array a variant holds. Then comes conversion between
 * strings and numbers through VariantChangeType and _variant_t. Last is SAFEARRAY lifetime:
 * locking by access and unaccess, bounds and element type, and a deep copy that outlives its
 * source. Each test builds values by hand, then checks both the returned HRESULT and what the
 * values hold afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "com/com.h"

namespace {

// Adds nothing to DispatchObject; it exists only to watch RefCount move as a variant holding it is
// cleared.
class Counted final : public pagelark::com::DispatchObject<IDispatch> {};

TEST(Variant, InitAndClearFreeWhatTheyOwn) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"text");
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // By the test's numbers the object starts at one. AddRef takes it to two, the clear releases
    // back to one, and the closing Release gives up the test's own reference.
    auto* obj = new Counted;
    obj->AddRef();
    v.vt = VT_DISPATCH;
    v.pdispVal = obj;
    VariantClear(&v);
    EXPECT_EQ(obj->RefCount(), 1u);
    obj->Release();

    // The clear must free the byte array as well and still report success.
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, CopyAndChangeType) {
    _variant_t s("12");
    _variant_t copy(s);
    // The copy gets a string of its own, so clearing either one cannot free the other's text.
    EXPECT_NE(copy.bstrVal, s.bstrVal);
    VARIANT n;
    VariantInit(&n);
    EXPECT_EQ(VariantChangeType(&n, &s, 0, VT_I4), S_OK);
    EXPECT_EQ(n.vt, VT_I4);
    EXPECT_EQ(n.lVal, 12);
    _variant_t word("twelve");
    // A string that is not a number is refused with a type mismatch, not read as zero.
    EXPECT_EQ(VariantChangeType(&n, &word, 0, VT_I4), DISP_E_TYPEMISMATCH);
    _variant_t i(7);
    VARIANT b;
    VariantInit(&b);
    EXPECT_EQ(VariantChangeType(&b, &i, 0, VT_BSTR), S_OK);
    EXPECT_EQ(pagelark::com::AnsiFromBstr(b.bstrVal), "7");
    // Frees the string the conversion made.
    VariantClear(&b);
    EXPECT_EQ(_variant_t(true).boolVal, VARIANT_TRUE);
    // A long literal becomes a 4-byte integer variant.
    EXPECT_EQ(_variant_t(5L).vt, VT_I4);
}

TEST(SafeArray, BytesForPostedData) {
    const char body[] = "a=1&b=2";
    // The size leaves out the terminating NUL, so 7 bytes with a lower bound of 0 give an upper
    // bound of 6.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, sizeof body - 1);
    ASSERT_NE(a, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    std::memcpy(data, body, sizeof body - 1);
    // Destroy is refused while SafeArrayAccessData holds the lock. An unaccess with no lock left
    // fails with E_UNEXPECTED.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    LONG lb = -1, ub = -1;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &lb), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &ub), S_OK);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 6);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(a, &vt);
    EXPECT_EQ(vt, VT_UI1);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);

    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &ub), S_OK);
    // Upper bound = lower bound + count − 1 = 0 + 0 − 1 = −1.
    EXPECT_EQ(ub, -1);
    SafeArrayDestroy(empty);
}

TEST(SafeArray, VariantsAreClearedWithTheArray) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT* items = nullptr;
    SafeArrayAccessData(a, reinterpret_cast<void**>(&items));
    items[0].vt = VT_BSTR;
    items[0].bstrVal = SysAllocString(u"<p>markup</p>");
    SafeArrayUnaccessData(a);
    SAFEARRAY* copy = nullptr;
    // The copy is deep. The original is destroyed, and its variant cleared, before the copy is
    // read, yet the copy still yields the text.
    EXPECT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    VARIANT got;
    VariantInit(&got);
    LONG index = 0;
    // GetElement hands back a copy of the variant, which the caller must clear.
    EXPECT_EQ(SafeArrayGetElement(copy, &index, &got), S_OK);
    EXPECT_EQ(pagelark::com::AnsiFromBstr(got.bstrVal), "<p>markup</p>");
    VariantClear(&got);
    index = 1;
    // The array holds one element, so index 1 is out of range.
    EXPECT_EQ(SafeArrayGetElement(copy, &index, &got), DISP_E_BADINDEX);
    SafeArrayDestroy(copy);
    // A VARTYPE of 36 gives no array.
    EXPECT_EQ(SafeArrayCreateVector(static_cast<VARTYPE>(36), 0, 1), nullptr);
}

}  // namespace
