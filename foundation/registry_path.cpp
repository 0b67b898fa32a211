#include "registry_path.h"

#include <cstring>

namespace {

// Key and value names read by enumeration.
constexpr DWORD kNameSize = 1024;

struct RootName {
    const char* name;
    HKEY key;
};

const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// The parts of a registry path.
struct RegistryPath {
    HKEY root = nullptr;
    CString rootName;   // upper-cased
    CString rest;       // everything after the root and its "\"
    CString keyPath;    // between the first and the last "\"
    CString valueName;  // after the last "\"
    bool hasKeyPath = false;
};

// Splits off the root; false for a path without "\" or an unknown root.
bool ParseRegistryPath(const CString& path, RegistryPath& out) {
    const int first = path.Find('\\');
    if (first < 0) return false;
    out.rootName = path.Left(first);
    out.rootName.MakeUpper();
    out.root = nullptr;
    for (const RootName& r : kRoots) {
        if (out.rootName == r.name) out.root = r.key;
    }
    if (!out.root) return false;
    out.rest = path.Mid(first + 1);
    const int last = path.ReverseFind('\\');
    out.hasKeyPath = last != first;
    if (out.hasKeyPath) {
        out.keyPath = path.Mid(first + 1, last - first - 1);
        out.valueName = path.Mid(last + 1);
    }
    return true;
}

// An open key, closed at the end of the scope.
class OpenKey {
  public:
    OpenKey() = default;
    ~OpenKey() { Close(); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* Out() { return &key_; }
    HKEY get() const { return key_; }
    void Close() {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

  private:
    HKEY key_ = nullptr;
};

}  // namespace

int SetRegistryValue(CString path, const void* data, DWORD type, DWORD size, BOOL flush) {
    RegistryPath p;
    if (!ParseRegistryPath(path, p) || !p.hasKeyPath) return -1;
    OpenKey key;
    DWORD disposition = 0;
    char keyClass[] = "String";
    LONG rc = RegCreateKeyExA(p.root, p.keyPath, 0, keyClass, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, key.Out(), &disposition);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExA(key.get(), p.valueName, 0, type, static_cast<const BYTE*>(data), size);
    // The predefined root is flushed, not the key just written.
    if (flush) RegFlushKey(p.root);
    return rc;
}

int GetRegistryValue(CString path, void* data, DWORD* type, DWORD* size) {
    RegistryPath p;
    if (!ParseRegistryPath(path, p) || !p.hasKeyPath) return -1;
    OpenKey key;
    const LONG rc = RegOpenKeyExA(p.root, p.keyPath, 0, KEY_ALL_ACCESS, key.Out());
    if (rc != ERROR_SUCCESS) {
        // An empty text, as far as the caller's buffer has room for one.
        if (data && size && *size > 0) static_cast<char*>(data)[0] = '\0';
        if (size) *size = 0;
        if (type) *type = REG_SZ;
        return rc;
    }
    return RegQueryValueExA(key.get(), p.valueName, nullptr, type, static_cast<BYTE*>(data), size);
}

int DeleteRegistryKey(CString path, BOOL singleKey) {
    RegistryPath p;
    // A key directly below the root cannot be named: the path needs a second "\".
    if (!ParseRegistryPath(path, p) || !p.hasKeyPath) return -1;
    if (singleKey) return RegDeleteKeyA(p.root, p.rest);
    return DeleteRegistryKeyTree(p.root, p.rest);
}

int DeleteRegistryKeyTree(HKEY parent, CString name) {
    // 1. Something to delete.
    if (name.IsEmpty()) return ERROR_BADKEY;

    // 2. The key, open for enumeration and deletion.
    OpenKey key;
    LONG rc = RegOpenKeyExA(parent, name, 0, KEY_ENUMERATE_SUB_KEYS | DELETE, key.Out());
    if (rc != ERROR_SUCCESS) return rc;

    // 3. The first subkey goes, until there is none; then the key itself. A
    //    subkey that cannot be deleted would stay first for ever, so its
    //    error ends the walk.
    for (;;) {
        char subkey[kNameSize];
        DWORD length = kNameSize;
        rc = RegEnumKeyExA(key.get(), 0, subkey, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            key.Close();
            rc = RegDeleteKeyA(parent, name);
            break;
        }
        if (rc != ERROR_SUCCESS) break;
        rc = DeleteRegistryKeyTree(key.get(), subkey);
        if (rc != ERROR_SUCCESS) break;
    }

    // 4. The last code.
    return rc;
}

int DeleteRegistryValue(CString path) {
    RegistryPath p;
    if (!ParseRegistryPath(path, p) || !p.hasKeyPath) return -1;
    OpenKey key;
    const LONG rc = RegOpenKeyExA(p.root, p.keyPath, 0, KEY_ALL_ACCESS, key.Out());
    if (rc != ERROR_SUCCESS) return rc;
    return RegDeleteValueA(key.get(), p.valueName);
}

int FindRegistryValues(CString path, CString valueName, CStringList& list) {
    RegistryPath p;
    if (!ParseRegistryPath(path, p)) return -1;
    return FindRegistryValuesUnder(p.root, p.rest, valueName, list, p.rootName);
}

int FindRegistryValuesUnder(HKEY parent, CString name, CString valueName, CStringList& list,
                            CString prefix) {
    // 1. and 2. The key, open for reading.
    if (name.IsEmpty()) return ERROR_BADKEY;
    OpenKey key;
    LONG rc = RegOpenKeyExA(parent, name, 0, KEY_READ, key.Out());
    if (rc != ERROR_SUCCESS) return rc;

    // 3. This key's path; strings grow, so no path is too long.
    const CString here = prefix + "\\" + name;

    // 4. Its values with the wanted name, in any case. A name too long for
    //    the buffer is passed over.
    for (DWORD i = 0;; ++i) {
        char value[kNameSize];
        DWORD length = kNameSize;
        rc = RegEnumValueA(key.get(), i, value, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        if (valueName.CompareNoCase(value) == 0) list.AddTail(here + "\\" + value);
    }

    // 5. Every subkey, searched in turn; their results are not kept.
    for (DWORD i = 0;; ++i) {
        char subkey[kNameSize];
        DWORD length = kNameSize;
        rc = RegEnumKeyExA(key.get(), i, subkey, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        FindRegistryValuesUnder(key.get(), subkey, valueName, list, here);
    }

    // 6. The code that ended the subkey walk.
    return rc;
}

int FindRegistryKeysByValue(CString path, CString valueName, CString valueData, CStringList& list) {
    // 1. Every value path with the wanted name.
    FindRegistryValues(path, valueName, list);

    // 2. Entries whose text is the wanted one become their key path; the
    //    others go.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION current = pos;
        const CString entry = list.GetNext(pos);
        char text[kRegistryStringSize];
        if (GetRegistryString(entry, text) == ERROR_SUCCESS && valueData == text)
            list.SetAt(current, entry.Left(entry.ReverseFind('\\')));
        else
            list.RemoveAt(current);
    }

    // 3. Found or not.
    return list.IsEmpty() ? ERROR_BADKEY : ERROR_SUCCESS;
}

int GetRegistryDword(CString path, DWORD& value) {
    // Read into a copy so that a failure cannot clobber the caller's default.
    DWORD read = value;
    DWORD type = REG_DWORD;
    DWORD size = sizeof(DWORD);
    const int rc = GetRegistryValue(path, &read, &type, &size);
    if (rc == ERROR_SUCCESS) value = read;
    return rc;
}

int SetRegistryDword(CString path, DWORD value, BOOL flush) {
    return SetRegistryValue(path, &value, REG_DWORD, sizeof(DWORD), flush);
}

int GetRegistryString(CString path, char* buffer) {
    if (!buffer) return -1;
    DWORD type = REG_SZ;
    DWORD size = kRegistryStringSize;
    const int rc = GetRegistryValue(path, buffer, &type, &size);
    // Stored data need not end with a NUL; the caller reads a text.
    if (rc == ERROR_SUCCESS)
        buffer[size < kRegistryStringSize ? size : kRegistryStringSize - 1] = '\0';
    return rc;
}

int SetRegistryString(CString path, CString value, BOOL flush) {
    return SetRegistryValue(path, value.GetString(), REG_SZ,
                            static_cast<DWORD>(value.GetLength() + 1), flush);
}
