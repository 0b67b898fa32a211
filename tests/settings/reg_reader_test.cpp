// The registry reader over an isolated registry store.
#include "reg_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/registry_scope.h"

namespace {

using pagelark::testkit::RegistryScope;

// Creates or opens the key under HKEY_LOCAL_MACHINE with full access. EXPECT_EQ is used rather
// than ASSERT_EQ so the helper can still return a value; if creation fails, the key stays nullptr.
// The caller owns the handle and must close it.
HKEY MakeKey(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

// withNul decides whether the byte count written includes the terminator. For example, 259
// characters make 260 bytes with it and 259 bytes without it. A failed ASSERT_EQ here ends only
// this helper, not the calling test.
void SetString(HKEY key, const char* name, const std::string& text, bool withNul = true) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + (withNul ? 1 : 0))),
              ERROR_SUCCESS);
}

TEST(RegReader, OpensAndReadsStrings) {
    RegistryScope scope;
    HKEY made = MakeKey("SOFTWARE\\Kestrava\\Pagelark");
    SetString(made, "Path", "/opt/pagelark");
    RegCloseKey(made);

    CRegReader reader;
    HKEY key = nullptr;
    // OpenKey reports success as 1 and writes the opened handle through its last argument.
    ASSERT_EQ(reader.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrava\\Pagelark", &key), 1);
    CString out = "old";
    EXPECT_EQ(reader.QueryString(key, "Path", out), 1);
    EXPECT_STREQ(out, "/opt/pagelark");
    out = "old";
    EXPECT_EQ(reader.QueryString(key, "Missing", out), 0);
    EXPECT_STREQ(out, "old");
    RegCloseKey(key);

    // The non-null sentinel shows that a failed OpenKey returns 0 and leaves the caller's handle
    // untouched.
    HKEY none = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(reader.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", &none), 0);
    EXPECT_EQ(none, reinterpret_cast<HKEY>(0x1234));
}

// The limit counts stored bytes including any NUL, so 259 characters pass and 260 fail, while 260
// raw bytes with no NUL are still read whole.
TEST(RegReader, LengthLimitOf260Bytes) {
    RegistryScope scope;
    HKEY key = MakeKey("SOFTWARE\\Long");
    SetString(key, "v259", std::string(259, 'a'));           // 260 bytes with NUL: read
    SetString(key, "v260", std::string(260, 'b'));           // 261 bytes: too long
    SetString(key, "raw260", std::string(260, 'c'), false);  // 260 bytes, no NUL: read whole
    CRegReader reader;
    CString out = "keep";
    EXPECT_EQ(reader.QueryString(key, "v259", out), 1);
    EXPECT_EQ(out.GetLength(), 259);
    out = "keep";
    EXPECT_EQ(reader.QueryString(key, "v260", out), 0);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(reader.QueryString(key, "raw260", out), 1);
    EXPECT_EQ(out.GetLength(), 260);
    RegCloseKey(key);
}

TEST(RegReader, NullKeysAndSubKeys) {
    RegistryScope scope;
    CRegReader reader;
    CString out = "x";
    // A null key yields 0 from both queries rather than a registry call's error.
    EXPECT_EQ(reader.QueryString(nullptr, "Path", out), 0);
    EXPECT_EQ(reader.GetSubKeyCount(nullptr), 0);

    HKEY root = MakeKey("SOFTWARE\\Tree");
    RegCloseKey(MakeKey("SOFTWARE\\Tree\\One"));
    RegCloseKey(MakeKey("SOFTWARE\\Tree\\Two"));
    EXPECT_EQ(reader.GetSubKeyCount(root), 2);

    char name[64];
    DWORD index = 0;
    DWORD length = sizeof name;
    // Index 0 yields "One", the first of the two subkeys made above.
    EXPECT_EQ(reader.EnumSubKey(&root, &index, name, &length), 1);
    EXPECT_STREQ(name, "One");
    // Index 5 lies past both subkeys. A null name buffer and a null key are also refused with 0.
    index = 5;
    // length is passed by pointer, so it is reset to the buffer size before the next call.
    length = sizeof name;
    EXPECT_EQ(reader.EnumSubKey(&root, &index, name, &length), 0);
    EXPECT_EQ(reader.EnumSubKey(&root, &index, nullptr, &length), 0);
    HKEY nullKey = nullptr;
    EXPECT_EQ(reader.EnumSubKey(&nullKey, &index, name, &length), 0);
    RegCloseKey(root);
}

}  // namespace
