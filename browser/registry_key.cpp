// CRegistryKey over the registry calls of the layer.
#include "registry_key.h"

#include <cstring>
#include <vector>

// A null handle means no key is held; every operation checks it first and answers 0 while it is
// null.
CRegistryKey::CRegistryKey() : m_hKey(nullptr) {}

CRegistryKey::~CRegistryKey() { Close(); }

// Resetting the handle after closing turns a second call, from Open or the destructor, into a
// no-op instead of a second RegCloseKey.
void CRegistryKey::Close() {
    if (m_hKey != nullptr) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

// The held key is released before the new open, so after a failed open the object holds no key.
// With create, RegCreateKeyA is used and access is not passed.
int CRegistryKey::Open(HKEY root, const char* subkey, DWORD access, BOOL create) {
    try {
        Close();
        HKEY key = nullptr;
        LSTATUS result = create ? RegCreateKeyA(root, subkey, &key)
                                : RegOpenKeyExA(root, subkey, 0, access, &key);
        if (result != ERROR_SUCCESS) return 0;
        m_hKey = key;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CRegistryKey::QueryString(const char* valueName, DWORD* type, CString& value) {
    try {
        if (m_hKey == nullptr) return 0;
        DWORD size = 0;
        // The first query, with no buffer, only learns the stored size; a missing value and an
        // empty one (size 0) both give 0.
        if (RegQueryValueExA(m_hKey, valueName, nullptr, nullptr, nullptr, &size) !=
                ERROR_SUCCESS ||
            size == 0)
            return 0;
        // One zero byte more than the value, so a value stored without its
        // terminating zero still ends as text.
        std::vector<BYTE> buffer(static_cast<size_t>(size) + 1, 0);
        DWORD read = size;
        if (RegQueryValueExA(m_hKey, valueName, nullptr, type, buffer.data(), &read) !=
            ERROR_SUCCESS)
            return 0;
        // The zero goes at the smaller of bytes read and first size, both inside the size + 1
        // buffer: for "abc" stored without a zero, size and read are 3 and buffer[3] ends it.
        buffer[read < size ? read : size] = 0;
        value = reinterpret_cast<const char*>(buffer.data());
        return 1;
    } catch (...) {
        return 0;
    }
}

int CRegistryKey::SetString(const char* valueName, DWORD type, const char* text) {
    try {
        if (m_hKey == nullptr || text == nullptr) return 0;
        return RegSetValueExA(m_hKey, valueName, 0, type, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>(std::strlen(text))) == ERROR_SUCCESS
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

int CRegistryKey::QueryDword(const char* valueName, DWORD* type, BYTE* data, DWORD* size) {
    try {
        if (m_hKey == nullptr) return 0;
        // size is in and out: the caller sets the buffer's capacity, and the call leaves the
        // value's length there.
        return RegQueryValueExA(m_hKey, valueName, nullptr, type, data, size) == ERROR_SUCCESS ? 1
                                                                                               : 0;
    } catch (...) {
        return 0;
    }
}

int CRegistryKey::SetDword(const char* valueName, DWORD type, const BYTE* data, DWORD size) {
    try {
        if (m_hKey == nullptr) return 0;
        return RegSetValueExA(m_hKey, valueName, 0, type, data, size) == ERROR_SUCCESS ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CRegistryKey::DeleteValue(const char* valueName) {
    try {
        if (m_hKey == nullptr) return 0;
        return RegDeleteValueA(m_hKey, valueName) == ERROR_SUCCESS ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
