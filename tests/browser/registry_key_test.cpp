// CRegistryKey: opening, text reads (with and without a terminating zero),
// raw reads and writes, deletes, and the 0 results without an open key.
#include "registry_key.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testkit/registry_scope.h"

namespace {

using pagelark::testkit::RegistryScope;

// Every test writes and reads under this key, which lies below HKEY_LOCAL_MACHINE; the Missing,
// Other and Nowhere paths sit beside it.
const char kKey[] = "SOFTWARE\\Pagelark\\KeyTest";

// Writes a value through the Win32 calls directly, not through CRegistryKey, so the read tests see
// exactly the given bytes and size. For example, a size that leaves off the terminating zero is
// stored as given. A failing ASSERT_EQ here returns only from this helper, not from the calling
// test.
void PutRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    // Only this handle is closed; CRegistryKey opens the key again on its own.
    RegCloseKey(key);
}

// A default-constructed CRegistryKey has no key, so every call returns 0.
TEST(RegistryKey, WithoutAnOpenKeyEveryOperationFails) {
    RegistryScope scope;
    CRegistryKey key;
    // The value is preset so the test can show that a failing read leaves its output untouched.
    CString value("kept");
    DWORD type = 0;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(key.QueryString("IE", &type, value), 0);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(key.SetString("IE", REG_SZ, "8"), 0);
    EXPECT_EQ(key.QueryDword("IE", &type, data, &size), 0);
    EXPECT_EQ(key.SetDword("IE", REG_DWORD, data, size), 0);
    EXPECT_EQ(key.DeleteValue("IE"), 0);

    // A failed open leaves no key open either.
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pagelark\\Missing", KEY_READ, FALSE), 0);
    // After the failed Open, reads still return 0 and leave the output alone, just as before any
    // Open.
    EXPECT_EQ(key.QueryString("IE", &type, value), 0);
    EXPECT_EQ(value, "kept");
}

TEST(RegistryKey, TextValuesReadWholeWithOrWithoutTheirZero) {
    RegistryScope scope;
    // Size 4 stores the zero and size 3 does not; both must read back as the whole text.
    PutRaw("Zeroed", REG_SZ, "8.0\0", 4);
    PutRaw("Unzeroed", REG_SZ, "7.1", 3);
    // The binary value has a zero inside it, so QueryString copies only "ab" and reports
    // REG_BINARY as the type.
    PutRaw("Binary", REG_BINARY, "ab\0cd", 5);
    PutRaw("Empty", REG_SZ, "", 0);

    // The failing cases expect "before" and type 0, which means that on failure both outputs stay
    // as the caller set them.
    struct Case {
        const char* name;
        int result;
        const char* value;
        DWORD type;
    };
    const Case cases[] = {
        {"Zeroed", 1, "8.0", REG_SZ},    {"Unzeroed", 1, "7.1", REG_SZ},
        {"Binary", 1, "ab", REG_BINARY},  // copied up to its first zero byte
        {"Empty", 0, "before", 0},        // size 0 is a failure, not an empty text
        {"Absent", 0, "before", 0},
    };
    CRegistryKey key;
    // With FALSE, a missing key is not made, as the Missing path in the first test shows.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_READ, FALSE), 1);
    for (const Case& c : cases) {
        CString value("before");
        DWORD type = 0;
        EXPECT_EQ(key.QueryString(c.name, &type, value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST(RegistryKey, SetStringStoresTheTextWithoutItsZeroAndReadsBack) {
    RegistryScope scope;
    CRegistryKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, TRUE), 1);
    // The stored bytes are the text without its terminating zero.
    EXPECT_EQ(key.SetString("Name", REG_SZ, "value \xE9"), 1);
    EXPECT_EQ(key.SetString("Null", REG_SZ, nullptr), 0);

    BYTE raw[16] = {};
    DWORD size = sizeof raw;
    DWORD type = 0;
    // QueryDword reads the raw bytes of any value, so it shows the exact size that SetString
    // stored.
    EXPECT_EQ(key.QueryDword("Name", &type, raw, &size), 1);
    // The size is 7: six characters of "value " plus one more byte, and no zero.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(std::memcmp(raw, "value \xE9", 7), 0);

    CString value;
    // QueryString still reads the whole text back, although no zero was stored.
    EXPECT_EQ(key.QueryString("Name", &type, value), 1);
    EXPECT_EQ(value, "value \xE9");
}

TEST(RegistryKey, RawValuesOfAnySizeAndDeletes) {
    RegistryScope scope;
    CRegistryKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_ALL_ACCESS, TRUE), 1);
    const BYTE blob[6] = {1, 2, 3, 4, 5, 6};
    // Despite its name, SetDword stores any type and size; here it stores six bytes as REG_BINARY.
    EXPECT_EQ(key.SetDword("Blob", REG_BINARY, blob, sizeof blob), 1);

    BYTE small[2] = {};
    DWORD size = sizeof small;
    DWORD type = 0;
    // A 2-byte buffer for the 6-byte value gives 0.
    EXPECT_EQ(key.QueryDword("Blob", &type, small, &size), 0);  // too small a buffer
    BYTE out[8] = {};
    // size is both the buffer's capacity going in and the value's length coming out, so it is
    // reset before each call.
    size = sizeof out;
    EXPECT_EQ(key.QueryDword("Blob", &type, out, &size), 1);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(out, blob, 6), 0);

    EXPECT_EQ(key.DeleteValue("Blob"), 1);
    // Deleting a name that is already gone returns 0.
    EXPECT_EQ(key.DeleteValue("Blob"), 0);
    size = sizeof out;
    EXPECT_EQ(key.QueryDword("Blob", &type, out, &size), 0);
}

TEST(RegistryKey, OpeningASecondKeyClosesTheFirst) {
    RegistryScope scope;
    // "first" is stored with its zero (6 bytes) and "second" with its zero (7 bytes).
    PutRaw("Which", REG_SZ, "first", 6);
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pagelark\\Other", &other),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(other, "Which", 0, REG_SZ, reinterpret_cast<const BYTE*>("second"), 7),
              ERROR_SUCCESS);
    RegCloseKey(other);

    CRegistryKey key;
    CString value;
    DWORD type = 0;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_READ, FALSE), 1);
    ASSERT_EQ(key.QueryString("Which", &type, value), 1);
    EXPECT_EQ(value, "first");
    // The second Open replaces the first, so the same name now reads from the Other key.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pagelark\\Other", KEY_READ, FALSE), 1);
    ASSERT_EQ(key.QueryString("Which", &type, value), 1);
    EXPECT_EQ(value, "second");
    // A failed open after a good one leaves nothing open.
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pagelark\\Nowhere", KEY_READ, FALSE), 0);
    // The failed Open also dropped the Other key, so this read fails.
    EXPECT_EQ(key.QueryString("Which", &type, value), 0);
}

TEST(RegistryKey, DeniedKeyCannotBeOpened) {
    RegistryScope scope;
    PutRaw("V", REG_SZ, "x", 2);
    // DenyAccess takes the full path, including the root's name, and the access mask to refuse.
    pagelark::registry::DenyAccess("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pagelark\\KeyTest", KEY_READ);
    CRegistryKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_READ, FALSE), 0);
    // This runs even when the EXPECT above fails, because EXPECT does not end the test.
    pagelark::registry::AllowAllAccess();
}

}  // namespace
