#include "work_dir.h"

#include <cstring>
#include <string>

#include "win32/windows.h"

CWorkDir::CWorkDir()
    : m_hModule(nullptr), m_pfnGetWorkingDirectory(nullptr), m_pfnIsWin2k(nullptr) {
    // 1-2. The folder of the module that holds this code.
    char name[1024];
    DWORD n = GetModuleFileNameA(pagelark::module::CurrentModule(), name, sizeof name);
    if (n == 0 || n >= sizeof name) return;
    char* sep = std::strrchr(name, PATH_SEP);
    if (!sep) return;
    // 3. qorvik.dll beside it, by full path.
    std::string path(name, static_cast<size_t>(sep - name + 1));
    path += "qorvik.dll";
    m_hModule = LoadLibraryA(path.c_str());
    if (!m_hModule) return;
    // 4. Its two exports by name.
    m_pfnGetWorkingDirectory =
        reinterpret_cast<GetWorkingDirectoryFn>(GetProcAddress(m_hModule, "QvGetWorkingDirectory"));
    m_pfnIsWin2k = reinterpret_cast<IsWin2kFn>(GetProcAddress(m_hModule, "QvIsWin2k"));
}

CWorkDir::~CWorkDir() {
    if (m_hModule) FreeLibrary(m_hModule);
}

int CWorkDir::GetWorkingDirectory(const char* key, char* buffer, int size) {
    if (!buffer) return 0;
    if (size <= 0) return 1;
    buffer[0] = '\0';
    if (m_pfnGetWorkingDirectory) m_pfnGetWorkingDirectory(key, buffer, size);
    // The library is outside the system: never read past the buffer.
    buffer[size - 1] = '\0';
    return static_cast<int>(std::strlen(buffer)) + 1;
}

int CWorkDir::IsWin2k() { return m_pfnIsWin2k ? m_pfnIsWin2k() : 0; }
