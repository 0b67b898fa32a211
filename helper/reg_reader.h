// CRegReader: read-only access to keys and string values of the registry
// (the host's key under HKEY_LOCAL_MACHINE). No state; instances live on
// the stack. A key that OpenKey opened belongs to the caller, who closes it.
// Any thread may call it.
#pragma once

#include "afx/cstring.h"
#include "win32/registry.h"

class CRegReader {
  public:
    CRegReader() = default;
    virtual ~CRegReader() = default;

    // 1 when the subkey of root opens for reading (*key receives it), else 0.
    int OpenKey(HKEY root, LPCSTR subKey, HKEY* key);
    // 0 for a null key or a value that cannot be read into 260 bytes;
    // else out := the value's text (to its first NUL) and 1.
    int QueryString(HKEY key, LPCSTR valueName, CString& out);
    // 0 for a null key; the number of subkeys; -1 when the query fails.
    int GetSubKeyCount(HKEY key);
    // 1 when the subkey at *index is read into name (*nameLength in and out), else 0.
    int EnumSubKey(HKEY* key, DWORD* index, LPSTR name, DWORD* nameLength);
};
