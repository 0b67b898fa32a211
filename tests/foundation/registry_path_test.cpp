/*
 * Exercises registry functions that take one path string: a predefined root written out in full in
 * any case, then the key path, then a value name as the last part for the value functions. Most
 * return 0 on success, -1 when the path cannot be split, and otherwise a Windows error code. The
 * searches differ: they finish with ERROR_NO_MORE_ITEMS or 0 and use ERROR_BADKEY for an unusable
 * path or for no hits. RegistryPathTest supplies the private store and read helpers, and
 * RegistryTreeTest adds a small key tree for the delete and search tests.
 */
#include "registry_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/registry_scope.h"
#include "testkit/testkit.h"

namespace {

// GetNext returns the entry at pos and moves pos on, and the walk ends when pos comes back null;
// each entry is copied into a vector so it can be compared.
std::vector<std::string> Items(const CStringList& list) {
    std::vector<std::string> v;
    for (POSITION pos = list.GetHeadPosition(); pos;) v.emplace_back(list.GetNext(pos).GetString());
    return v;
}

// Every test works on a store of its own in a temporary folder.
class RegistryPathTest : public ::testing::Test {
  protected:
    // The buffer is filled with 'x' first, so a string left without a NUL would show as trailing
    // x's. A failure becomes "error N", for example "error 2" for a missing value.
    static std::string Read(const char* path) {
        char buffer[kRegistryStringSize];
        std::memset(buffer, 'x', sizeof buffer);
        const int rc = GetRegistryString(path, buffer);
        return rc == 0 ? std::string(buffer) : "error " + std::to_string(rc);
    }
    // The key is opened for reading only and closed at once; a failed open counts as absent.
    static bool KeyExists(HKEY root, const char* key) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
        RegCloseKey(h);
        return true;
    }

    pagelark::testkit::RegistryScope store_;
};

TEST_F(RegistryPathTest, EveryRootInAnyCase) {
    const struct {
        const char* name;
        HKEY key;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
    };
    // Each root is written in upper case and read back in lower case as well, so root names
    // compare without regard to case.
    for (const auto& root : roots) {
        const std::string upper = std::string(root.name) + "\\Software\\Pagelark Test\\Name";
        CString lower(upper.c_str());
        lower.MakeLower();
        ASSERT_EQ(SetRegistryString(upper.c_str(), root.name, FALSE), 0) << upper;
        EXPECT_EQ(Read(upper.c_str()), root.name) << upper;
        EXPECT_EQ(Read(lower), root.name) << lower.GetString();
        // The value really lives under that predefined key.
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyExA(root.key, "Software\\Pagelark Test", 0, KEY_READ, &h), 0) << upper;
        char data[64] = {};
        DWORD type = 0, size = sizeof data;
        EXPECT_EQ(RegQueryValueExA(h, "Name", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
                  0);
        EXPECT_STREQ(data, root.name);
        EXPECT_EQ(type, REG_SZ);
        // The stored size counts the NUL, so SetRegistryString keeps REG_SZ data with its
        // terminator.
        EXPECT_EQ(size, std::strlen(root.name) + 1);
        RegCloseKey(h);
    }
}

TEST_F(RegistryPathTest, PathsThatCannotBeParsed) {
    const char* bad[] = {
        "HKCU\\Software\\X\\Y",             // no short forms
        "HKEY_CURRENT_USERS\\Software\\X",  // not in the table
        "NoBackslashAtAll",
        "HKEY_CURRENT_USER\\Y",  // no key path
        "\\Software\\X\\Y",
        "",
    };
    for (const char* path : bad) {
        DWORD dword = 7, type = 0, size = 4;
        char buffer[kRegistryStringSize] = "untouched";
        // Every unparsable path gives -1 from each function, and the buffer is left unchanged.
        EXPECT_EQ(SetRegistryString(path, "v", FALSE), -1) << path;
        EXPECT_EQ(SetRegistryDword(path, 1, FALSE), -1) << path;
        EXPECT_EQ(GetRegistryValue(path, &dword, &type, &size), -1) << path;
        EXPECT_EQ(GetRegistryString(path, buffer), -1) << path;
        EXPECT_STREQ(buffer, "untouched") << path;
        EXPECT_EQ(DeleteRegistryValue(path), -1) << path;
        EXPECT_EQ(DeleteRegistryKey(path, TRUE), -1) << path;
        EXPECT_EQ(DeleteRegistryKey(path, FALSE), -1) << path;
    }
    CStringList list;
    EXPECT_EQ(FindRegistryValues("HKCU\\Software", "x", list), -1);
    EXPECT_EQ(FindRegistryValues("NoBackslash", "x", list), -1);
    // For an unparsable path this search reports ERROR_BADKEY rather than -1, and it adds nothing
    // to the list.
    EXPECT_EQ(FindRegistryKeysByValue("HKCU\\Software", "x", "y", list), ERROR_BADKEY);
    EXPECT_TRUE(list.IsEmpty());
    // Nothing was written by any of them.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software"));
}

TEST_F(RegistryPathTest, ValuesRoundTrip) {
    const char* path = "HKEY_CURRENT_USER\\Software\\Vendor\\App\\Level";
    EXPECT_EQ(SetRegistryDword(path, 0xA1B2C3D4u, TRUE), 0);
    DWORD value = 0;
    EXPECT_EQ(GetRegistryDword(path, value), 0);
    EXPECT_EQ(value, 0xA1B2C3D4u);

    // Raw data of any type keeps its bytes, type and size.
    const BYTE raw[5] = {0, 1, 2, 0xFE, 0xFF};
    ASSERT_EQ(
        SetRegistryValue("HKEY_CURRENT_USER\\Software\\Vendor\\Raw", raw, REG_BINARY, 5, FALSE), 0);
    BYTE back[16] = {};
    DWORD type = 0, size = sizeof back;
    EXPECT_EQ(GetRegistryValue("HKEY_CURRENT_USER\\Software\\Vendor\\Raw", back, &type, &size), 0);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(back, raw, 5), 0);

    // A buffer that is too small gives ERROR_MORE_DATA and the size needed.
    EXPECT_EQ(SetRegistryString(path, "a longer text", FALSE), 0);
    char small[4];
    size = sizeof small;
    // "a longer text" is 13 characters plus the NUL, so 4 bytes are too few and size comes back as
    // the 14 needed.
    EXPECT_EQ(GetRegistryValue(path, small, &type, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(Read(path), "a longer text");

    // An empty text is stored with its NUL.
    EXPECT_EQ(SetRegistryString(path, "", FALSE), 0);
    EXPECT_EQ(Read(path), "");
}

TEST_F(RegistryPathTest, MissingKeysAndValues) {
    // A missing key: the open's code, an empty text, size 0 and REG_SZ.
    char buffer[32] = "old text";
    DWORD type = REG_BINARY, size = sizeof buffer;
    EXPECT_EQ(GetRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody\\Value", buffer, &type, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(type, REG_SZ);

    // A missing value of an existing key: the read's code.
    ASSERT_EQ(SetRegistryString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Somebody\\Here", "x", FALSE), 0);
    // Error 2 is ERROR_FILE_NOT_FOUND, the code from the value read once the key itself has
    // opened.
    EXPECT_EQ(Read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Somebody\\Missing"), "error 2");

    // The DWORD form keeps the caller's default when nothing can be read.
    DWORD value = 0x1234;
    EXPECT_EQ(GetRegistryDword("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody\\Value", value),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, 0x1234u);

    EXPECT_EQ(DeleteRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Somebody\\Missing"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody\\Value"),
              ERROR_FILE_NOT_FOUND);
    // Deleting the last value of a key removes only the value; the key stays.
    EXPECT_EQ(DeleteRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Somebody\\Here"), 0);
    EXPECT_EQ(Read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Somebody\\Here"), "error 2");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Somebody"));  // the key stays
}

TEST_F(RegistryPathTest, StringsAreAlwaysTerminated) {
    // Data stored without a NUL, and data that fills the whole buffer.
    ASSERT_EQ(SetRegistryValue("HKEY_CURRENT_USER\\S\\Bare", "abc", REG_SZ, 3, FALSE), 0);
    // Three bytes stored without a NUL still come back terminated.
    EXPECT_EQ(Read("HKEY_CURRENT_USER\\S\\Bare"), "abc");
    const std::string full(kRegistryStringSize, 'f');
    ASSERT_EQ(SetRegistryValue("HKEY_CURRENT_USER\\S\\Full", full.data(), REG_SZ,
                               kRegistryStringSize, FALSE),
              0);
    // Data that fills the whole buffer loses its last byte to the NUL, so kRegistryStringSize
    // bytes of 'f' read back as one fewer.
    EXPECT_EQ(Read("HKEY_CURRENT_USER\\S\\Full"), std::string(kRegistryStringSize - 1, 'f'));
    EXPECT_EQ(GetRegistryString("HKEY_CURRENT_USER\\S\\Full", nullptr), -1);
}

TEST_F(RegistryPathTest, ReadingNeedsWriteRights) {
    ASSERT_EQ(SetRegistryString("HKEY_CURRENT_USER\\Locked\\Key\\Value", "v", FALSE), 0);
    pagelark::registry::DenyAccess("HKEY_CURRENT_USER\\Locked\\Key", KEY_SET_VALUE);
    // Denying only KEY_SET_VALUE makes the read fail with 5, ERROR_ACCESS_DENIED, so
    // GetRegistryString asks for write rights when it opens the key.
    EXPECT_EQ(Read("HKEY_CURRENT_USER\\Locked\\Key\\Value"), "error 5");
    EXPECT_EQ(SetRegistryString("HKEY_CURRENT_USER\\Locked\\Key\\Value", "w", FALSE),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteRegistryValue("HKEY_CURRENT_USER\\Locked\\Key\\Value"), ERROR_ACCESS_DENIED);
    // The search only reads, so it still sees the value.
    CStringList list;
    // The search ends with ERROR_NO_MORE_ITEMS when it completes, and it matches the value name
    // "value" against "Value" without regard to case.
    EXPECT_EQ(FindRegistryValues("HKEY_CURRENT_USER\\Locked", "value", list), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"HKEY_CURRENT_USER\\Locked\\Key\\Value"}));
}

class RegistryTreeTest : public RegistryPathTest {
  protected:
    // Name values in various cases hold "wanted" at several depths, but A1's Name is then
    // overwritten with "other". A11 holds a differently named value, and Sibling lies outside
    // Tree.
    void SetUp() override {
        RegistryPathTest::SetUp();
        for (const char* path : {
                 "HKEY_CURRENT_USER\\Software\\Tree\\Top",
                 "HKEY_CURRENT_USER\\Software\\Tree\\A\\Name",
                 "HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\Name",
                 "HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\A11\\Other",
                 "HKEY_CURRENT_USER\\Software\\Tree\\B\\NAME",
                 "HKEY_CURRENT_USER\\Software\\Tree\\B\\B1\\B11\\B111\\name",
                 "HKEY_CURRENT_USER\\Software\\Sibling\\Name",
             }) {
            ASSERT_EQ(SetRegistryString(path, "wanted", FALSE), 0) << path;
        }
        ASSERT_EQ(
            SetRegistryString("HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\Name", "other", FALSE), 0);
    }
};

TEST_F(RegistryTreeTest, DeleteKeyWholeOrAlone) {
    // Alone, a key with subkeys cannot go.
    EXPECT_NE(DeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Tree", TRUE), 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree\\A\\A1\\A11"));
    // A leaf can.
    EXPECT_EQ(DeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\A11", TRUE), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree\\A\\A1\\A11"));

    // Whole, everything below goes with it; the sibling stays.
    EXPECT_EQ(DeleteRegistryKey("hkey_current_user\\Software\\Tree", FALSE), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Sibling"));
    EXPECT_EQ(Read("HKEY_CURRENT_USER\\Software\\Sibling\\Name"), "wanted");

    // Gone already.
    EXPECT_EQ(DeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Tree", FALSE), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Tree", TRUE), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTreeTest, DeleteTreeByHandle) {
    // An empty subkey gives ERROR_BADKEY instead of deleting the key behind the handle itself.
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, ""), ERROR_BADKEY);
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, "Software\\Nothing"), ERROR_FILE_NOT_FOUND);
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), 0);
    // The subkey is given relative to the open handle, and "tree\b" finds Tree\B despite its case.
    EXPECT_EQ(DeleteRegistryKeyTree(software, "tree\\b"), 0);
    RegCloseKey(software);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree\\B"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree\\A\\A1"));
}

TEST_F(RegistryTreeTest, DeleteTreeStopsAtASubkeyThatCannotGo) {
    pagelark::registry::DenyAccess("HKEY_CURRENT_USER\\Software\\Tree\\A\\A1", DELETE);
    EXPECT_EQ(DeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Tree", FALSE), ERROR_ACCESS_DENIED);
    // The refused key and the keys above it are still there.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree\\A\\A1"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
    // With the denial lifted, the same call removes the whole tree.
    pagelark::registry::AllowAllAccess();
    EXPECT_EQ(DeleteRegistryKey("HKEY_CURRENT_USER\\Software\\Tree", FALSE), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tree"));
}

TEST_F(RegistryTreeTest, FindValuesAtEveryDepth) {
    CStringList list;
    list.AddTail("earlier entry");
    // Value names match at every depth without regard to case, and each hit is appended as a full
    // path. Hits come in no fixed order, so they are sorted without case before comparing.
    EXPECT_EQ(FindRegistryValues("hkey_current_user\\Software\\Tree", "nAmE", list),
              ERROR_NO_MORE_ITEMS);
    std::vector<std::string> found = Items(list);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], "earlier entry");  // appended to, never emptied
    found.erase(found.begin());
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return CString(a.c_str()).CompareNoCase(b.c_str()) < 0;
    });
    EXPECT_EQ(found, (std::vector<std::string>{
                         "HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\Name",
                         "HKEY_CURRENT_USER\\Software\\Tree\\A\\Name",
                         "HKEY_CURRENT_USER\\Software\\Tree\\B\\B1\\B11\\B111\\name",
                         "HKEY_CURRENT_USER\\Software\\Tree\\B\\NAME",
                     }));

    CStringList none;
    EXPECT_EQ(FindRegistryValues("HKEY_CURRENT_USER\\Software\\Missing", "Name", none),
              ERROR_FILE_NOT_FOUND);
    // A trailing backslash leaves an empty key path, which gives ERROR_BADKEY.
    EXPECT_EQ(FindRegistryValues("HKEY_CURRENT_USER\\", "Name", none), ERROR_BADKEY);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(RegistryTreeTest, FindKeysByValue) {
    CStringList list;
    // Each hit is recorded as the key holding the value, with the value name dropped. A1 is
    // missing because its Name holds "other", and 0 is the result when something was found.
    EXPECT_EQ(FindRegistryKeysByValue("HKEY_CURRENT_USER\\Software\\Tree", "name", "wanted", list),
              0);
    std::vector<std::string> keys = Items(list);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "HKEY_CURRENT_USER\\Software\\Tree\\A",
                        "HKEY_CURRENT_USER\\Software\\Tree\\B",
                        "HKEY_CURRENT_USER\\Software\\Tree\\B\\B1\\B11\\B111",
                    }));

    // The data must match exactly, case included.
    CStringList empty;
    // When no key matches, the result is ERROR_BADKEY.
    EXPECT_EQ(FindRegistryKeysByValue("HKEY_CURRENT_USER\\Software\\Tree", "Name", "WANTED", empty),
              ERROR_BADKEY);
    EXPECT_TRUE(empty.IsEmpty());

    // Entries that were there before are checked the same way.
    CStringList mixed;
    mixed.AddTail("HKEY_CURRENT_USER\\Software\\Sibling\\Name");
    mixed.AddTail("not a registry path");
    mixed.AddTail("HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\Name");
    // Sibling\Name holds "wanted" and is turned into its key path. The unparsable entry and
    // A1\Name, which holds "other", are dropped. The search under A1 then adds A11 for its "Other"
    // value.
    EXPECT_EQ(FindRegistryKeysByValue("HKEY_CURRENT_USER\\Software\\Tree\\A\\A1", "Other", "wanted",
                                      mixed),
              0);
    EXPECT_EQ(Items(mixed), (std::vector<std::string>{
                                "HKEY_CURRENT_USER\\Software\\Sibling",
                                "HKEY_CURRENT_USER\\Software\\Tree\\A\\A1\\A11",
                            }));
}

}  // namespace
