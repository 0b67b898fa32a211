// CWorkDir: asks the installation's qorvik.dll, found beside the module that
// holds this code, for the product's working folder. An object holds the
// library loaded for its own lifetime; one thread uses it.
#pragma once

#include "win32/types.h"

class CWorkDir {
  public:
    CWorkDir();
    virtual ~CWorkDir();
    CWorkDir(const CWorkDir&) = delete;
    CWorkDir& operator=(const CWorkDir&) = delete;

    // Empties the buffer, lets qorvik.dll fill it, and gives the length of
    // the text + 1; 0 for a null buffer.
    int GetWorkingDirectory(const char* key, char* buffer, int size);
    int IsWin2k();

  private:
    typedef int (*GetWorkingDirectoryFn)(const char* key, char* buffer, int size);
    typedef int (*IsWin2kFn)();

    HMODULE m_hModule;
    GetWorkingDirectoryFn m_pfnGetWorkingDirectory;
    IsWin2kFn m_pfnIsWin2k;
};
