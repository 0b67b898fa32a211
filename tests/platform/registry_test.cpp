// The registry store: value types, sizes, enumeration, access and the file.
#include "win32/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/kept_settings_file.h"
#include "platform/robustness_support.h"
#include "testkit/registry_scope.h"
#include "win32/clock.h"
#include "win32/file_gate.h"

namespace {

using pagelark::testkit::RegistryScope;

// Creates or opens `path` below `root` with every right and reports a failure as a non-fatal
// expectation naming the path. The key then stays null, so later calls in the same test fail
// against a null handle rather than stopping the test here. `disposition` may be null; when it is
// given it receives `REG_CREATED_NEW_KEY` or `REG_OPENED_EXISTING_KEY`.
HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, disposition),
              ERROR_SUCCESS)
        << path;
    return key;
}

// Copies every byte of `s`, embedded NULs included, because callers build `s` with an explicit
// length: `std::string("hello\0", 6)` gives six bytes, the last being 0.
std::vector<BYTE> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes one value of each kind through one handle, then reads all of them back through a second
// store loaded from a copy of the written file. A value that did not survive the text round trip
// in type, size or bytes fails here.
TEST(Registry, EveryValueTypeReadsBackWithItsTypeAndBytes) {
    RegistryScope scope;
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Split into bytes lowest first below, so the stored `REG_DWORD` data is 0x78, 0x56, 0x34,
    // 0x12.
    DWORD dword = 0x12345678;
    // The cases cover a zero-length value, a name holding a quote and a backslash, data holding CR
    // LF, a byte above 0x7f and a quote, and the empty name. The odd string is 16 bytes: "line" 4,
    // CR LF 2, "break " 6, then the high byte, the quote, 'q' and the NUL.
    const Case cases[] = {
        {"Text", REG_SZ, Bytes(std::string("hello\0", 6))},
        {"Expand", REG_EXPAND_SZ, Bytes(std::string("%HOME%\\x\0", 9))},
        {"Number",
         REG_DWORD,
         {BYTE(dword), BYTE(dword >> 8), BYTE(dword >> 16), BYTE(dword >> 24)}},
        {"Blob", REG_BINARY, {0x00, 0xff, 0x0a, 0x0d, 0x22}},
        {"Multi", REG_MULTI_SZ, Bytes(std::string("one\0two\0\0", 9))},
        {"Empty", REG_BINARY, {}},
        {"Odd\"name\\", REG_SZ, Bytes(std::string("line\r\nbreak \xe9\"q\0", 16))},
        {"", REG_SZ, Bytes(std::string("default\0", 8))},
    };
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Pagelark\\Types");
    for (const Case& c : cases) {
        // The size is the vector's own length, so "Empty" is stored with size 0 and must come back
        // with size 0, not as a missing value.
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.data.data(), c.data.size()),
                  ERROR_SUCCESS)
            << c.name;
    }
    // Closed before the store path changes, so no open handle refers to the first store.
    RegCloseKey(key);

    // Read through a fresh load of the file, as another process would.
    pagelark::registry::SetStorePath(scope.path() + ".copy");
    // The path is switched first and the copy written after it; the open below is the first access
    // to the new path, so it loads the copied text. The open then asks in different letter case
    // than the key was created with.
    pagelark::testkit::WriteFileBytes(scope.path() + ".copy", scope.Text());
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\pagelark\\TYPES", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (const Case& c : cases) {
        DWORD type = 0, size = 0;
        // With a null data pointer only the type and the size needed are reported, which sizes the
        // buffer for the second query.
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        ASSERT_EQ(size, c.data.size()) << c.name;
        // One byte more than needed, filled with 0xcc, while `bufSize` grants exactly `size`, so
        // the copy has to fit the stated size exactly. The spare byte is cut off before comparing.
        std::vector<BYTE> got(size + 1, 0xcc);
        DWORD bufSize = size;
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, got.data(), &bufSize),
                  ERROR_SUCCESS)
            << c.name;
        got.resize(size);
        EXPECT_EQ(got, c.data) << c.name;
    }
    RegCloseKey(key);
}

// Checks the file layout: a bracketed section named by the full root and path, then one line per
// value as quoted name `=` kind `:` data. 1024 is 0x400, written as eight hex digits `00000400`.
// The `REG_SZ` is stored with size 2, its NUL included, yet the text shows only `"0"`.
TEST(Registry, TextFileIsReadable) {
    RegistryScope scope;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrava\\VT-App\\Larkcore");
    RegSetValueExA(key, "DEBUGMODE", 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
    DWORD size = 1024;
    RegSetValueExA(key, "LOGSIZE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size), 4);
    RegCloseKey(key);
    std::string text = scope.Text();
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrava\\VT-App\\Larkcore]\n"
                        "\"DEBUGMODE\"=sz:\"0\"\n"
                        "\"LOGSIZE\"=dword:00000400\n"),
              std::string::npos)
        << text;
}

// "abcdef" is stored with size 7, its NUL counted. A 4-byte buffer gets `ERROR_MORE_DATA`, with
// `size` raised to 7 and the type still filled in; a 7-byte buffer then succeeds. Value names
// match without regard to case ("name", "NAME", "Name").
TEST(Registry, ShortBufferGivesMoreDataAndTheSizeNeeded) {
    RegistryScope scope;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Pagelark");
    RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // `buf` is pre-filled with 'x' so that the successful read below has to supply its own
    // terminator for `EXPECT_STREQ` to pass.
    DWORD size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, REG_SZ);
    size = 7;
    EXPECT_EQ(RegQueryValueExA(key, "NAME", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "abcdef");
    // A buffer without its size is refused.
    EXPECT_EQ(
        RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
        ERROR_INVALID_PARAMETER);
    // A missing value is reported even when only its size is asked for.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// Only three bytes, "abc", are stored, with no NUL after them.
TEST(Registry, StringStoredWithoutNulIsNeverReadPastItsSize) {
    RegistryScope scope;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Pagelark");
    RegSetValueExA(key, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcXYZ"), 3);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // With `size` exactly 3, the fourth byte of `buf` must keep its 'x': the reader adds nothing
    // beyond the stored length when there is no room.
    DWORD size = 3;
    ASSERT_EQ(RegQueryValueExA(key, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(buf, 4), "abcx");  // exactly the stored bytes, nothing after
    // With 8 bytes offered, the reported size stays 3 (the stored length), and a NUL is still
    // written after the data because it fits.
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(key, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(buf, "abc");  // terminated when there is room
    RegCloseKey(key);
}

// Creating the same path twice, in different case, reports new then existing, and each call
// returns its own handle. Subkeys open relative to an opened key, and `HKEY_LOCAL_MACHINE` is a
// tree apart from `HKEY_CURRENT_USER`.
TEST(Registry, CreateReportsNewOrExistingAndOpenFindsNamesWithoutCase) {
    RegistryScope scope;
    DWORD disposition = 0;
    HKEY a = Create(HKEY_CURRENT_USER, "Software\\A\\B", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY b = Create(HKEY_CURRENT_USER, "software\\a\\b", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_NE(a, b);  // handles are never shared
    RegCloseKey(a);
    RegCloseKey(b);
    HKEY c = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\A", 0, KEY_READ, &c), ERROR_SUCCESS);
    HKEY d = nullptr;
    EXPECT_EQ(RegOpenKeyExA(c, "b", 0, KEY_READ, &d), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(c, "missing", 0, KEY_READ, &d), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &d),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(c), ERROR_SUCCESS);
    // A handle is valid for one close only; the second close of `c` is refused. `d` is never
    // closed here.
    EXPECT_EQ(RegCloseKey(c), ERROR_INVALID_HANDLE);
}

// Creating "gamma\\deep" makes "gamma" an immediate child, so three subkeys are listed; "deep" is
// not. Keys come back in the order checked below, while values come back in the order they were
// set, "second" before "first".
TEST(Registry, EnumerationByIndexEndsWithNoMoreItems) {
    RegistryScope scope;
    HKEY root = Create(HKEY_CURRENT_USER, "Software\\Enum");
    for (const char* sub : {"beta", "Alpha", "gamma\\deep"}) RegCloseKey(Create(root, sub));
    RegSetValueExA(root, "second", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
    RegSetValueExA(root, "first", 0, REG_SZ, reinterpret_cast<const BYTE*>("11"), 3);

    std::vector<std::string> keys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // `size` is reset on every pass because each call overwrites it with the name's length,
        // which leaves out the NUL: for "Alpha", 5.
        DWORD size = sizeof name;
        LSTATUS rc = RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(size, std::strlen(name));
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // Index 0 is "Alpha", which needs 6 bytes with its NUL, so a 3-byte buffer is refused with
    // `ERROR_MORE_DATA`.
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyExA(root, 0, name, &small, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name, type = 0;
        BYTE data[8];
        DWORD dataSize = sizeof data;
        LSTATUS rc = RegEnumValueA(root, i, name, &nameSize, nullptr, &type, data, &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        // `data` is read as a C string, relying on the NUL stored with each value ("2" with size
        // 2, "11" with size 3).
        values.push_back(std::string(name) + "=" + reinterpret_cast<char*>(data));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"second=2", "first=11"}));
    // Index 1 is "first", whose data "11" plus NUL is 3 bytes. A 1-byte buffer gets
    // `ERROR_MORE_DATA`, and `dataSize` reports the 3 needed.
    DWORD nameSize = sizeof name, dataSize = 1;
    BYTE data[1];
    EXPECT_EQ(RegEnumValueA(root, 1, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 3u);

    // The counts follow from the keys and values above: 3 subkeys; the longest subkey name is 5
    // ("Alpha", "gamma"); 2 values; the longest value name is 6 ("second"); the largest data is 3
    // bytes ("11" plus NUL). Name lengths leave out the NUL.
    DWORD subKeys = 0, maxSub = 0, count = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(root, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &count,
                               &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 3u);
    EXPECT_EQ(RegFlushKey(root), ERROR_SUCCESS);
    RegCloseKey(root);
}

// A value is deleted by a name in other case, and a second delete finds nothing. A key with a
// subkey cannot be deleted and gets `ERROR_ACCESS_DENIED`. Deleting the child by a two-part path
// in other case frees the parent, which then deletes once and is missing afterwards.
TEST(Registry, DeleteValueAndKeysButNotKeysWithSubkeys) {
    RegistryScope scope;
    HKEY root = Create(HKEY_CURRENT_USER, "Software\\Del");
    RegCloseKey(Create(root, "parent\\child"));
    RegSetValueExA(root, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    EXPECT_EQ(RegDeleteValueA(root, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(root, "v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(root, "parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(root, "PARENT\\Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "parent"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "parent"), ERROR_FILE_NOT_FOUND);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExA(root, "parent", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    RegCloseKey(root);
}

// Rights work at two levels. A handle opened with `KEY_QUERY_VALUE` alone can neither set values
// nor create subkeys. After that, `DenyAccess` forbids `KEY_SET_VALUE` on a key named in lower
// case with its full root.
TEST(Registry, HandleRightsAndDeniedKeys) {
    RegistryScope scope;
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Inner"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    pagelark::registry::DenyAccess("HKEY_LOCAL_MACHINE\\software\\locked", KEY_SET_VALUE);
    // `KEY_READ` asks for no right that was denied, so the open still succeeds.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // `KEY_ALL_ACCESS`, and `KEY_WRITE` below, both include `KEY_SET_VALUE`. The denial therefore
    // refuses them on the key, on its subkey "Inner", and on creating a new subkey "Other" below
    // it.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", 0, KEY_ALL_ACCESS, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Inner", 0, KEY_WRITE, &key),
              ERROR_ACCESS_DENIED);
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked\\Other", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_ACCESS_DENIED);
    // Drops the denial, so the same open succeeds again.
    pagelark::registry::AllowAllAccess();
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Locked", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Parsing skips what it cannot read one line at a time rather than dropping the whole file. The
// garbage line is ignored, and the section under an unknown root is skipped along with its value,
// so "X" never appears under `HKEY_CURRENT_USER`. In "Ok", the dword "zz" is dropped while
// "good"=7 is kept.
TEST(Registry, MissingOrCorruptStoreFileIsAnEmptyStore) {
    RegistryScope scope;
    pagelark::testkit::WriteFileBytes(
        scope.path(),
        "garbage\n[HKEY_NOWHERE\\X]\n\"a\"=sz:\"1\"\n"
        "[HKEY_CURRENT_USER\\Ok]\n\"bad\"=dword:zz\n\"good\"=dword:7\n");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Ok", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD n = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "bad", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key, "good", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(n, 7u);
    RegCloseKey(key);
}

// Clearing the set path makes the store fall back to the `PAGELARK_REGISTRY` variable. It is read
// when the key is created after `setenv` (which overwrites, flag 1), so the new key lands in that
// file and `StorePath` reports it.
TEST(Registry, StorePathComesFromTheEnvironmentAtEachOpen) {
    RegistryScope scope;
    pagelark::testkit::TempDir dir;
    pagelark::registry::SetStorePath("");
    setenv("PAGELARK_REGISTRY", dir.Join("env-store").c_str(), 1);
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\FromEnv"));
    EXPECT_NE(dir.Read("env-store").find("[HKEY_CURRENT_USER\\Software\\FromEnv]"),
              std::string::npos);
    EXPECT_EQ(pagelark::registry::StorePath(), dir.Join("env-store"));
}

}  // namespace

namespace {

// The file is replaced by rename, as another process would replace it: a new file under the same
// name. Text appended at the end falls into the last section, here "Software\\Shared". The handle
// opened before the rename still sees "theirs", so the store is read again when its file changes.
TEST(Registry, ChangesOfAnotherProcessAreSeenAndKept) {
    RegistryScope scope;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Shared");
    RegSetValueExA(key, "mine", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    // Another process replaces the file with a value of its own.
    std::string text = scope.Text() + "\"theirs\"=sz:\"2\"\n";
    pagelark::testkit::WriteFileBytes(scope.path() + ".new", text);
    ASSERT_EQ(std::rename((scope.path() + ".new").c_str(), scope.path().c_str()), 0);
    char buf[8];
    DWORD size = sizeof buf;
    ASSERT_EQ(
        RegQueryValueExA(key, "theirs", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(buf, "2");
    // A write of ours keeps theirs.
    RegSetValueExA(key, "more", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2);
    EXPECT_NE(scope.Text().find("\"theirs\"=sz:\"2\""), std::string::npos);
    RegCloseKey(key);
}

// A handle outlives its key. Queries and writes through it report `ERROR_KEY_DELETED`, yet closing
// it succeeds, and closing a predefined root reports success too.
TEST(Registry, HandleOfADeletedKey) {
    RegistryScope scope;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Gone");
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Gone"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // roots close quietly
}

}  // namespace

namespace {

using pagelark::kept_settings::Kept;
using pagelark::kept_settings::KeptSettingsFile;

// The store file replaced by a write keeps its rights, and a store that is
// a link stays one; a loop of links refuses the write and changes nothing.
TEST(Registry, AWriteKeepsTheStoresRightsAndItsLink) {
    // Runs once per kind from `kEveryKind`, each in a fresh scope. `KeptSettingsFile` prepares the
    // store in that kind with one old section. After the write, both the old section and the new
    // key's section must be in the file, and `ExpectKept` checks the kind was kept.
    for (const Kept kind : pagelark::kept_settings::kEveryKind) {
        SCOPED_TRACE(pagelark::kept_settings::Describe(kind));
        RegistryScope scope;
        KeptSettingsFile store(scope.path(), kind,
                               "; Pagelark registry store\n\n[HKEY_CURRENT_USER\\Keep]\n"
                               "\"old\"=sz:\"1\"\n");
        HKEY key = Create(HKEY_CURRENT_USER, "Software\\Private");
        EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        store.ExpectKept();
        EXPECT_NE(store.Text().find("[HKEY_CURRENT_USER\\Keep]\n\"old\"=sz:\"1\"\n"),
                  std::string::npos)
            << store.Text();
        EXPECT_NE(store.Text().find("[HKEY_CURRENT_USER\\Software\\Private]\n\"v\"=sz:\"2\"\n"),
                  std::string::npos)
            << store.Text();
    }
    RegistryScope scope;
    // A link that names itself can never be resolved. Creating a key is refused with
    // `ERROR_ACCESS_DENIED`, and the link is left naming itself.
    ASSERT_EQ(::symlink(scope.path().c_str(), scope.path().c_str()), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Loop", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(pagelark::kept_settings::LinkText(scope.path()), scope.path());
}

}  // namespace

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr char kTheirText[] = "; Pagelark registry store\n\n[HKEY_LOCAL_MACHINE\\Theirs]\n";

// A file of the other user's that anybody may write, as they would leave one.
void TheirFile(const std::string& path) {
    // The `chown` succeeds only when run as root, and its result is not checked. `chmod` 0666 lets
    // anybody write to the file.
    pagelark::testkit::WriteFileBytes(path, kTheirText);
    ::chown(path.c_str(), kOtherUser, kOtherUser);
    ::chmod(path.c_str(), 0666);
}

// Every file below a folder with its owner, mode and text.
std::vector<std::string> Stats(const std::string& folder) {
    // `lstat` describes a link itself rather than what it leads to, so a changed link target or
    // owner shows up. `st_mode` carries the file kind as well as the permission bits. Each line
    // holds the path, owner and mode, plus the contents for regular files only. The list is sorted
    // so the comparison does not depend on the directory walk's order.
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        all.push_back(entry.path().string() + " " + std::to_string(st.st_uid) + " " +
                      std::to_string(st.st_mode) + " " +
                      (S_ISREG(st.st_mode) ? pagelark::testkit::ReadFileBytes(entry.path()) : ""));
    }
    std::sort(all.begin(), all.end());
    return all;
}

// A store whose way another user could change is refused: it reads as an
// empty registry, every write fails and nothing is made beside it, and the
// refusal is said once on standard error.
TEST(Registry, AStoreAnotherUserCouldTurnIsNeitherReadNorWritten) {
    // `why` holds at most one `{W}`, which is replaced by the `where` the case's `setUp` filled
    // in.
    struct Case {
        const char* name;
        bool needsRoot;
        // Sets up the store's place in dir; the store's path, and the
        // folder or link that the refusal names.
        void (*setUp)(const pagelark::testkit::TempDir& dir, std::string& store,
                      std::string& where);
        const char* why;  // with {W} for where
    };
    const Case cases[] = {
        {"in a folder others may write to", false,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             where = d.Join("open");
             ::mkdir(where.c_str(), 0700);
             ::chmod(where.c_str(), 0777);
             // The store file is never made. The folder's open mode alone refuses it; the 0777 is
             // set by `chmod` because `mkdir`'s mode is reduced by the umask.
             store = where + "/registry";
         },
         "others may write to {W}"},
        {"in a folder of another user, with their link at its name", true,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             where = d.Join("theirs");
             ::mkdir(where.c_str(), 0755);
             // The folder and a link at the store's name both belong to the other user, and the
             // link leads to the test's private "root-only" file.
             store = where + "/registry";
             ::symlink(d.Join("root-only").c_str(), store.c_str());
             ::lchown(store.c_str(), kOtherUser, kOtherUser);
             ::chown(where.c_str(), kOtherUser, kOtherUser);
         },
         "{W} on its way belongs to another user"},
        {"a link of another user at its name in a sticky folder", true,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             // Mode 01777 (sticky, writable by all) is set by `chmod` after `mkdir`, so the umask
             // cannot strip bits from it.
             const std::string sticky = d.Join("sticky");
             ::mkdir(sticky.c_str(), 0700);
             ::chmod(sticky.c_str(), 01777);
             store = where = sticky + "/registry";
             ::symlink(d.Join("root-only").c_str(), store.c_str());
             ::lchown(store.c_str(), kOtherUser, kOtherUser);
         },
         "{W} on its way is a link of another user"},
        {"a link of another user at its lock's name", true,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             // The store itself is a plain file of the test's own; only the name with ".lock"
             // appended is the other user's link.
             store = d.Join("registry");
             pagelark::testkit::WriteFileBytes(store, "; Pagelark registry store\n");
             where = store + ".lock";
             ::symlink(d.Join("root-only").c_str(), where.c_str());
             ::lchown(where.c_str(), kOtherUser, kOtherUser);
         },
         "{W} on its way is a link of another user"},
        {"a file of another user at its name in a sticky folder", true,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             const std::string sticky = d.Join("sticky");
             ::mkdir(sticky.c_str(), 0700);
             ::chmod(sticky.c_str(), 01777);
             store = where = sticky + "/registry";
             TheirFile(store);
         },
         "it belongs to another user"},
        {"root's link to a file of another user", true,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             // The link at the store's name is made by the test (running as root); what it leads
             // to is the other user's world-writable file, and that target is what `where` names.
             const std::string sticky = d.Join("sticky");
             ::mkdir(sticky.c_str(), 0700);
             ::chmod(sticky.c_str(), 01777);
             where = sticky + "/theirs";
             TheirFile(where);
             store = d.Join("registry");
             ::symlink(where.c_str(), store.c_str());
         },
         "it leads to {W}, which belongs to another user"},
        {"a lock of another user in a sticky folder", true,
         [](const pagelark::testkit::TempDir& d, std::string& store, std::string& where) {
             const std::string sticky = d.Join("sticky");
             ::mkdir(sticky.c_str(), 0700);
             ::chmod(sticky.c_str(), 01777);
             // Only the lock belongs to the other user; the store itself is a plain file of the
             // test's own.
             store = sticky + "/registry";
             pagelark::testkit::WriteFileBytes(store, "; Pagelark registry store\n");
             where = store + ".lock";
             TheirFile(where);
         },
         "its lock {W} belongs to another user"},
    };
    // If the store were read through a link to this file, "Software" would be found under
    // `HKEY_CURRENT_USER`; the open below must still miss it.
    const std::string rootOnly = "; Pagelark registry store\n\n[HKEY_CURRENT_USER\\Software]\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that hand files to another user need `chown`, so they run only as root.
        if (c.needsRoot && ::geteuid() != 0) continue;
        RegistryScope scope;
        pagelark::testkit::TempDir dir;
        dir.Write("root-only", rootOnly);
        ::chmod(dir.Join("root-only").c_str(), 0600);
        std::string store, where;
        c.setUp(dir, store, where);
        // The refusal text is already available from `StoreRefusal` before any registry call is
        // made.
        pagelark::registry::SetStorePath(store);
        std::string why = c.why;
        if (const size_t at = why.find("{W}"); at != std::string::npos) why.replace(at, 3, where);
        const std::string line = "the registry store " + store + " is refused: " + why;
        EXPECT_EQ(pagelark::registry::StoreRefusal(), line);

        // Lists the names in the temporary folder and in each subfolder the cases may make, to
        // show the calls create neither a store nor a lock.
        auto everything = [&dir] {
            std::vector<std::string> all;
            for (const char* folder : {"", "open", "theirs", "sticky"}) {
                for (const std::string& name : pagelark::robustness::ListFolder(dir.Join(folder)))
                    all.push_back(std::string(folder) + "/" + name);
            }
            return all;
        };
        const std::vector<std::string> before = everything();
        const std::vector<std::string> stats = Stats(dir.path());
        // Three failing calls are made while stderr is captured; the refusal must appear exactly
        // once, prefixed by the program name.
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED);
        const BYTE one[] = {'1', 0};
        // A value set directly on the root handle is refused just as a key creation is.
        EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, one, sizeof one),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  pagelark::files::ProgramName() + ": " + line + "\n");
        EXPECT_EQ(everything(), before) << "no store and no lock made";
        EXPECT_EQ(Stats(dir.path()), stats) << "every file as it was, with its owner and mode";
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(dir.Join("root-only")), rootOnly);
    }
}

}  // namespace

namespace {

// Another process's hold on the store's lock is waited for a few seconds on
// the layer's clock, then said; the store is not used again by the process
// (every later call fails at once, as a refused store's does), and nothing
// is written to it.
TEST(Registry, ALockHeldPastTheWaitIsSaidAndTheStoreIsNotUsed) {
    RegistryScope scope;
    const std::string text = "; Pagelark registry store\n\n[HKEY_CURRENT_USER\\Kept]\n";
    pagelark::testkit::WriteFileBytes(scope.path(), text);
    const std::string lock = scope.path() + ".lock";
    // The other process's hold: an open file description of its own.
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // With the virtual clock, the wait advances `clock::NowMs` instead of taking real seconds. The
    // expectations below require it to be between 3000 and 3100 ms.
    pagelark::testkit::VirtualClock clock;
    testing::internal::CaptureStderr();
    const ULONGLONG start = pagelark::clock::NowMs();
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, one, sizeof one),
              ERROR_ACCESS_DENIED);
    const ULONGLONG waited = pagelark::clock::NowMs() - start;
    EXPECT_GE(waited, 3000u);
    EXPECT_LT(waited, 3100u);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // "Kept" is in the file, yet it is not found: after the failed wait the store is treated as
    // unusable, not as readable.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // No time passes in the two calls after the first, so the store is not waited on a second
    // time.
    EXPECT_EQ(pagelark::clock::NowMs() - start, waited) << "no second wait";
    const std::string line = "the registry store " + scope.path() +
                             " cannot be used: another process has held " + lock + " for 3 s";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              pagelark::files::ProgramName() + ": " + line + "\n");
    EXPECT_EQ(pagelark::registry::StoreRefusal(), line);
    // The lock holder's file is left byte for byte as written.
    EXPECT_EQ(scope.Text(), text);
    ::close(held);
}

}  // namespace

namespace {

// Makes something that is not a file of the user's at path: a pipe, a
// folder, a socket, a device (root makes one; others get their own link to
// /dev/null, which a settings name follows), a link of the user's to a
// private file, or a second name of that file. False when it could not be
// made here.
bool MakeShape(const std::string& shape, const std::string& path, const std::string& privateFile) {
    // Each shape returns whether its system call succeeded, so a caller can print `errno`. An
    // unknown shape returns false; "full" is handled by its caller instead.
    if (shape == "pipe") return ::mkfifo(path.c_str(), 0600) == 0;
    if (shape == "folder") return ::mkdir(path.c_str(), 0700) == 0;
    if (shape == "device") {
        // Only root can make a device node with `mknod`; any other user makes a link to /dev/null,
        // so that case is a link, not a device.
        if (::geteuid() == 0) return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        return ::symlink("/dev/null", path.c_str()) == 0;
    }
    if (shape == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // `sun_path` must hold the path and its NUL, so a path of `sizeof sun_path` or more bytes
        // cannot be bound. The descriptor is checked here, after the address is filled in.
        if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // Closing the socket leaves the bound socket file in place at `path`, which is the shape
        // wanted.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    if (shape == "link") return ::symlink(privateFile.c_str(), path.c_str()) == 0;
    // A hard link: a second name of the same file, not a link that the name leads through.
    if (shape == "second name") return ::link(privateFile.c_str(), path.c_str()) == 0;
    return false;
}

// Counts matches that may overlap, since each search restarts one byte past the last match:
// counting "aa" in "aaa" gives 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A save that fails is said once per process, with the store and the
// reason, whatever is at the store's name: the change is never lost
// unsaid. A full disk is a file size limit here.
TEST(Registry, EverySaveThatFailsIsSaidOnceWithTheStoreAndItsReason) {
    struct Case {
        // "full" places a plain store file and writes under a 1024-byte file size limit. The other
        // shapes are made at the store's own name by `MakeShape`.
        const char* shape;  // at the store's name; "full": a file size limit
        const char* reason;
    };
    // The folder and "full" reasons are the system's texts for a directory and for exceeding the
    // file size limit. "not a regular file" is the store's own wording.
    const Case cases[] = {
        {"pipe", "not a regular file"},   {"device", "not a regular file"},
        {"socket", "not a regular file"}, {"folder", "Is a directory"},
        {"full", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        RegistryScope scope;
        const std::string shape = c.shape;
        if (shape == "full") {
            pagelark::testkit::WriteFileBytes(scope.path(), "; Pagelark registry store\n");
        } else {
            // No private file is needed, because none of these shapes is a link or a second name.
            ASSERT_TRUE(MakeShape(shape, scope.path(), "")) << std::strerror(errno);
        }
        // The first byte is '1' and the rest are zero. 4096 bytes is well past the 1024-byte limit
        // of the "full" case.
        const BYTE big[4096] = {'1'};
        testing::internal::CaptureStderr();
        {
            // The limit is set only for "full" and is dropped when the block ends, before stderr
            // is read and before the folder is listed.
            std::optional<pagelark::robustness::FileSizeLimit> limit;
            if (shape == "full") limit.emplace(1024);
            EXPECT_NE(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_BINARY, big, sizeof big),
                      ERROR_SUCCESS);
            // A second failing save must not repeat the message; the count below must be exactly
            // 1.
            EXPECT_NE(RegSetValueExA(HKEY_CURRENT_USER, "w", 0, REG_BINARY, big, sizeof big),
                      ERROR_SUCCESS);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(errors, pagelark::files::ProgramName() + ": the registry store " +
                                    scope.path() + " could not be saved: " + c.reason + "\n"),
                  1u)
            << errors;
        // The store's folder is everything before the last '/'. No file whose name holds ".part"
        // may remain after a failed save.
        const std::string folder = scope.path().substr(0, scope.path().rfind('/'));
        for (const std::string& name : pagelark::robustness::ListFolder(folder))
            EXPECT_EQ(name.find(".part"), std::string::npos) << "no new file is left: " << name;
    }
}

// The new file of a save takes a name nobody can foresee: names made
// beforehand in a shared sticky folder, as the new files were once named
// (".NAME.<pid>-<n>.part"), neither stop the save nor change.
TEST(Registry, ASaveTakesANameNobodyCouldForeseeAndNoTakenNameStopsIt) {
    RegistryScope scope;
    pagelark::testkit::TempDir dir;
    const std::string shared = dir.Join("shared");
    // `chmod` after `mkdir` gives exactly 01777, because `mkdir`'s mode would be reduced by the
    // umask.
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string store = shared + "/reg.txt";
    std::vector<std::string> planted;
    // Plants 300 files under the names `.reg.txt.<pid>-<n>.part` for n from 0 to 299, each holding
    // "theirs". As root, each is handed to the other user.
    for (int n = 0; n < 300; ++n) {
        const std::string name =
            ".reg.txt." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
        pagelark::testkit::WriteFileBytes(shared + "/" + name, "theirs");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((shared + "/" + name).c_str(), kOtherUser, kOtherUser), 0);
        }
        planted.push_back(name);
    }
    pagelark::registry::SetStorePath(store);
    const BYTE one[] = {'1', 0};
    // Three saves in a row must all succeed despite the planted names.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, one, sizeof one),
                  ERROR_SUCCESS);
    }
    // Afterwards the folder holds exactly the planted files, the store and its lock, so no save
    // file is left behind. Each planted file still reads "theirs", and the store holds the value.
    std::vector<std::string> expected = planted;
    expected.push_back("reg.txt");
    expected.push_back("reg.txt.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pagelark::robustness::ListFolder(shared), expected);
    for (const std::string& name : planted)
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(shared + "/" + name), "theirs") << name;
    EXPECT_NE(pagelark::testkit::ReadFileBytes(store).find("\"v\"=sz:\"1\""), std::string::npos);
}

// The store's lock is a file of the program's own: never a pipe, a folder,
// a socket or a device, never reached through a link or a second name. A
// lock that cannot be taken so refuses the store, which is said; nothing is
// written, unlocked or otherwise, and the file a link or second name leads
// to is neither opened to write nor changed.
TEST(Registry, ALockThatIsNoFileOfTheProgramsOwnRefusesTheStore) {
    struct Case {
        const char* shape;
        const char* why;  // after "its lock L"
    };
    // `why` is appended after "its lock" and the lock's path. A folder is "not a regular file"
    // here, while a save onto a folder reports "Is a directory".
    const Case cases[] = {
        {"pipe", " is not a regular file"},
        {"folder", " is not a regular file"},
        {"socket", " is not a regular file"},
        {"device", ""},
        {"link", " is a link"},
        {"second name", " has another name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        RegistryScope scope;
        const std::string text = "; Pagelark registry store\n\n[HKEY_CURRENT_USER\\Kept]\n";
        pagelark::testkit::WriteFileBytes(scope.path(), text);
        pagelark::testkit::TempDir dir;
        const std::string secret = dir.Join("secret");
        pagelark::testkit::WriteFileBytes(secret, "private\n");
        // The file reached by a link or second name is private to the test, mode 0600, and must
        // come through unread-for-write and unchanged.
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const std::string lock = scope.path() + ".lock";
        ASSERT_TRUE(MakeShape(c.shape, lock, secret)) << std::strerror(errno);
        // A device is made by root; the user's link to one is a link.
        const std::string why = std::string(c.shape) != "device" ? c.why
                                : ::geteuid() == 0               ? " is not a regular file"
                                                                 : " is a link";
        const std::string line =
            "the registry store " + scope.path() + " is refused: its lock " + lock + why;
        testing::internal::CaptureStderr();
        const BYTE one[] = {'1', 0};
        EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, one, sizeof one),
                  ERROR_ACCESS_DENIED);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  pagelark::files::ProgramName() + ": " + line + "\n");
        EXPECT_EQ(pagelark::registry::StoreRefusal(), line);
        // Neither the store nor the private file changes, whichever shape the lock had.
        EXPECT_EQ(scope.Text(), text);
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(secret), "private\n");
        // Nobody holds the file the lock's name leads to.
        const int fd = ::open(secret.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // A non-blocking exclusive lock on the private file succeeds, so nothing opened and locked
        // it through the lock's name.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
}

}  // namespace
