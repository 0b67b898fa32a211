// CRegistryKey: one open registry key and reads and writes of its values.
// The object owns the key handle and closes it when it opens another key or
// is destroyed. Every operation answers 1 on success and 0 on failure and
// throws nothing. Used on the engine's calling thread only.
#pragma once

#include "afx/afx.h"

class CRegistryKey {
  public:
    CRegistryKey();
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Closes the key held, then opens (or, with create, creates) root\subkey.
    int Open(HKEY root, const char* subkey, DWORD access, BOOL create);
    // Reads a value as text: the bytes up to the first zero, also when the
    // stored value has no terminating zero. A failure leaves value unchanged.
    int QueryString(const char* valueName, DWORD* type, CString& value);
    // Stores the text's bytes without a terminating zero.
    int SetString(const char* valueName, DWORD type, const char* text);
    // Raw reads and writes of a value of any type and size.
    int QueryDword(const char* valueName, DWORD* type, BYTE* data, DWORD* size);
    int SetDword(const char* valueName, DWORD type, const BYTE* data, DWORD size);
    int DeleteValue(const char* valueName);

  private:
    void Close();

    HKEY m_hKey;
};
