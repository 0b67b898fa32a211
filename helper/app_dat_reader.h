// AppDatReader: finds the host product through the program folder's
// appdat.ini (the path of its registry key) and the values of that key
// under HKEY_LOCAL_MACHINE. No state; instances live on the stack. One
// thread.
#pragma once

#include "afx/cstring.h"

#define APPDAT_FILE_NAME "appdat.ini"
#define APPDAT_SETTINGS_SECTION "SETTINGS"
#define APPDAT_PRODUCT_SECTION "PAGELARK"
#define APPDAT_AUTO_NAVIGATE_KEY "AutoNavigate"
#define APPDAT_ACTUAL_INFO_KEY "ActualInfo"
#define HOST_PRODUCT_NAME_VALUE "ProductName"
#define HOST_WINDOW_CLASS_VALUE "WindowClass"

class AppDatReader {
  public:
    AppDatReader() = default;
    virtual ~AppDatReader() = default;

    // The key's value in section "PAGELARK" of appdat.ini, at most 259
    // characters; "" when missing.
    CString ReadValue(const char* key);
    // ProductName and WindowClass of the host's key; "" when anything is missing.
    CString GetProductName();
    CString GetWindowClass();

  private:
    CString ReadHostValue(const char* valueName);
};
