// The engine library's application object, its lookup and the bounded
// append that builds the log path.
#include "nav_engine_app.h"

#include <cstring>

#include "file_class.h"
#include "logging.h"
#include "nav_manager.h"
#include "work_dir.h"

namespace {
// The application object of this module (the library, or a test that makes
// one); its constructor sets it and its destructor clears it.
CNavEngineApp* gEngineApp = nullptr;

// Size of every path buffer that AppendBounded fills.
constexpr int kBufferSize = MAX_PATH;

// The system's 8-bit code page (Windows-1252) has no double-byte
// characters; a lead byte would start a two-byte character that must not be
// split.
bool IsLeadByte(unsigned char) { return false; }
}  // namespace

BEGIN_MESSAGE_MAP(CNavEngineApp, CWinApp)
END_MESSAGE_MAP()

CNavEngineApp::CNavEngineApp() : m_navManager(std::make_unique<CNavManager>()) {
    gEngineApp = this;
}

CNavEngineApp::~CNavEngineApp() {
    // The manager first: it releases the browser while the rest still stands.
    m_navManager.reset();
    if (gEngineApp == this) gEngineApp = nullptr;
}

BOOL CNavEngineApp::InitInstance() {
    // 1. The product's working folder.
    {
        CWorkDir workDir;
        char* buffer = m_workingFolder.GetBuffer(kBufferSize);
        workDir.GetWorkingDirectory("Kestrava", buffer, kBufferSize);
        m_workingFolder.ReleaseBuffer();
    }
    // 2. Else the host program's folder; always with one trailing separator.
    if (m_workingFolder.IsEmpty()) {
        m_workingFolder = CFileClass::GetModuleFolder();
    } else if (m_workingFolder[m_workingFolder.GetLength() - 1] != PATH_SEP) {
        m_workingFolder += PATH_SEP;
    }
    // 3. The log path, bounded to the buffer: a folder too long for the name
    //    gives a cut path, and then no log rather than a file elsewhere.
    char logPath[kBufferSize] = "";
    std::strncpy(logPath, m_workingFolder.GetString(), kBufferSize - 1);
    logPath[kBufferSize - 1] = '\0';
    AppendBounded(logPath, "Larkcore.log", 12);
    // 4-5.
    if (std::strlen(logPath) == static_cast<size_t>(m_workingFolder.GetLength()) + 12)
        LogOpen(logPath, "Kestrava", "VT-App", "a");
    LogMode0("--- Init Instance ---");
    // 6. The library loads whether or not the log could be opened.
    return CWinApp::InitInstance();
}

int CNavEngineApp::ExitInstance() {
    LogMode0("In ext ins");
    LogClose();
    return CWinApp::ExitInstance();
}

CNavEngineApp* GetEngineApp() { return gEngineApp; }

char* AppendBounded(char* buffer, const char* name, int limit) {
    if (!buffer) return buffer;
    int used = static_cast<int>(strnlen(buffer, kBufferSize - 1));
    buffer[used] = '\0';
    if (!name || limit <= 0) return buffer;
    // The room left before the terminator bounds the limit.
    int room = kBufferSize - 1 - used;
    if (limit > room) limit = room;
    int taken = 0;
    while (taken < limit && name[taken] != '\0') {
        int width = IsLeadByte(static_cast<unsigned char>(name[taken])) && name[taken + 1] ? 2 : 1;
        if (taken + width > limit) break;
        taken += width;
    }
    memcpy(buffer + used, name, static_cast<size_t>(taken));
    buffer[used + taken] = '\0';
    return buffer;
}
