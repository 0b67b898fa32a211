// Reading appdat.ini and the host product's registry key.
#include "app_dat_reader.h"

#include "file_class.h"
#include "reg_reader.h"
#include "win32/profile.h"
#include "win32/registry.h"

CString AppDatReader::ReadValue(const char* key) {
    const CString path = CFileClass::GetModulePath(APPDAT_FILE_NAME);
    char value[MAX_PATH];
    value[0] = 0;
    GetPrivateProfileStringA(APPDAT_PRODUCT_SECTION, key, "", value, sizeof value, path);
    return CString(value);
}

CString AppDatReader::GetProductName() { return ReadHostValue(HOST_PRODUCT_NAME_VALUE); }

CString AppDatReader::GetWindowClass() { return ReadHostValue(HOST_WINDOW_CLASS_VALUE); }

CString AppDatReader::ReadHostValue(const char* valueName) {
    // 1. The key's path under HKEY_LOCAL_MACHINE.
    const CString subKey = ReadValue(APPDAT_ACTUAL_INFO_KEY);
    // 2. The value, when the key opens.
    CString result;
    CRegReader reader;
    HKEY key = nullptr;
    if (reader.OpenKey(HKEY_LOCAL_MACHINE, subKey, &key) == 1) {
        reader.QueryString(key, valueName, result);
        RegCloseKey(key);
    }
    // 3. "" when the key or the value is missing.
    return result;
}
