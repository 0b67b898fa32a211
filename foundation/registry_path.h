// Registry access by one path text: root name (one of the six HKEY_ names,
// in any case), "\", key path, "\", value name. Every call parses the path,
// opens or creates the key it needs, does one job and closes the key again;
// no state is kept between calls and no lock is taken. Results are the
// registry's error codes (0 success), -1 for a path that cannot be parsed or
// names an unknown root, and ERROR_BADKEY (1010) for an empty key name in the
// tree operations and for a key search that finds nothing.
#pragma once

#include "afx/afx.h"

#ifndef ERROR_BADKEY
#define ERROR_BADKEY 1010L
#endif

// Writes a value, creating its key when missing; with flush set the root key
// is flushed.
int SetRegistryValue(CString path, const void* data, DWORD type, DWORD size, BOOL flush);
// Reads a value into data (capacity *size); type and size are updated. A
// key that cannot be opened leaves data an empty text, *size 0, *type REG_SZ.
// The key is opened with full access, so reading needs write rights.
int GetRegistryValue(CString path, void* data, DWORD* type, DWORD* size);
// Deletes the key named by everything after the root: alone (fails on a key
// with subkeys) with singleKey set, else with everything below it.
int DeleteRegistryKey(CString path, BOOL singleKey);
// Deletes name below parent with all its subkeys; stops with the error of
// the first subkey that cannot be deleted.
int DeleteRegistryKeyTree(HKEY parent, CString name);
int DeleteRegistryValue(CString path);

// Appends to list the path (upper-cased root, keys, value name) of every
// value named valueName (any case) at or below the key path. The result is
// the code that ended the walk of the first key's subkeys (259 when all seen).
int FindRegistryValues(CString path, CString valueName, CStringList& list);
int FindRegistryValuesUnder(HKEY parent, CString name, CString valueName, CStringList& list,
                            CString prefix);
// Collects the values as FindRegistryValues does, then keeps (as its key
// path) every entry of the list whose text equals valueData exactly and
// drops the others, also entries that were there before. 0 when entries
// remain, ERROR_BADKEY when the list ends empty.
int FindRegistryKeysByValue(CString path, CString valueName, CString valueData, CStringList& list);

// Typed forms. GetRegistryDword leaves value untouched on failure;
// GetRegistryString needs a buffer of kRegistryStringSize bytes and always
// leaves it NUL-terminated.
constexpr DWORD kRegistryStringSize = 1000;
int GetRegistryDword(CString path, DWORD& value);
int SetRegistryDword(CString path, DWORD value, BOOL flush);
int GetRegistryString(CString path, char* buffer);
int SetRegistryString(CString path, CString value, BOOL flush);
