// Read-only registry access by key and value name.
#include "reg_reader.h"

#include <cstring>

namespace {
constexpr DWORD kValueBufferSize = 260;
}

int CRegReader::OpenKey(HKEY root, LPCSTR subKey, HKEY* key) {
    if (key == nullptr) return 0;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0;
    *key = opened;
    return 1;
}

int CRegReader::QueryString(HKEY key, LPCSTR valueName, CString& out) {
    if (key == nullptr) return 0;
    // One byte more than the registry may fill, so that a value of exactly
    // 260 bytes without its own NUL still ends inside the buffer.
    char buffer[kValueBufferSize + 1];
    std::memset(buffer, 0, sizeof buffer);
    DWORD length = kValueBufferSize;
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer),
                         &length) != ERROR_SUCCESS)
        return 0;
    // The value's type is not looked at; the text runs to its first NUL.
    out = buffer;
    return 1;
}

int CRegReader::GetSubKeyCount(HKEY key) {
    if (key == nullptr) return 0;
    DWORD count = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(count);
}

int CRegReader::EnumSubKey(HKEY* key, DWORD* index, LPSTR name, DWORD* nameLength) {
    if (name == nullptr || key == nullptr || *key == nullptr || index == nullptr ||
        nameLength == nullptr)
        return 0;
    if (RegEnumKeyExA(*key, *index, name, nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    return 1;
}
