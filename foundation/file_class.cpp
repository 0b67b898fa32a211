/*
 * Offers file helpers: folders derived from the running module or a working directory, whole-file
 * reads and replacements, line appends to a target file, emptying a folder, and decoding
 * key-masked text records from a table found by an exported symbol. GetDataPath caches its folder
 * in g_strDataFolder on the first call, so the working directory is looked up once.
 * CreateTargetFile or SetTargetFile must run before AppendLineToTarget, which returns -1 while no
 * target is set. Most methods return 1 on success and -1 for bad input or failure.
 */
#include "file_class.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "win32/file_gate.h"
#include "win32/step_record.h"
#include "work_dir.h"

// Path that AppendLineToTarget writes to; set by CreateTargetFile and SetTargetFile, both through
// GetDataPath.
CString g_strLogFile;
// Data folder ending in a separator, filled by the first GetDataPath call and reused by later
// calls.
CString g_strDataFolder;

// Cycled byte by byte over the encoded records by DecodeDbData; its size sets the cycle length.
const BYTE CFileClass::kDbDataKey[11] = {0x5A, 0x13, 0xC7, 0x2E, 0x81, 0x4F,
                                         0x96, 0x3B, 0xE2, 0x07, 0x6D};

CFileClass::~CFileClass() = default;

CString CFileClass::GetModuleFolder() {
    char name[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
    // GetModuleFileNameA returns the buffer size when it cuts the name, so a truncated path counts
    // as failure and gives an empty folder.
    if (n == 0 || n >= sizeof name) return CString();
    CString path(name);
    int sep = path.ReverseFind(PATH_SEP);
    // Keeps the trailing separator so callers can append a bare file name: "dir" + sep + "x.exe"
    // gives "dir" + sep.
    return sep < 0 ? CString() : path.Left(sep + 1);
}

CString CFileClass::GetModulePath(const char* fileName) {
    return GetModuleFolder() + (fileName ? fileName : "");
}

CString CFileClass::GetTestDirPath(const char* fileName) {
    return GetModuleFolder() + "TestDirectoryV" + PATH_SEP_STR + (fileName ? fileName : "");
}

CString CFileClass::GetDataPath(const char* fileName) {
    if (g_strDataFolder.IsEmpty()) {
        {
            CWorkDir workDir;
            char* buffer = g_strDataFolder.GetBuffer(MAX_PATH);
            workDir.GetWorkingDirectory("Kestrava", buffer, MAX_PATH);
            // ReleaseBuffer resets the length at the first NUL, so a directory that was not found
            // leaves the string empty.
            g_strDataFolder.ReleaseBuffer();
        }
        if (g_strDataFolder.IsEmpty()) {
            // The module folder already ends in a separator, so only the working-directory case
            // needs one added.
            g_strDataFolder = GetModuleFolder();
        } else if (g_strDataFolder[g_strDataFolder.GetLength() - 1] != PATH_SEP) {
            g_strDataFolder += PATH_SEP;
        }
    }
    return g_strDataFolder + (fileName ? fileName : "");
}

int CFileClass::ReadWholeFile(const char* path, CString& out) {
    // 1. A path.
    if (!path || !*path) return -1;
    // 2. Open for reading, denying other writers.
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return -1;
    try {
        // 3. The whole file; the text ends at its first NUL byte.
        CFileStatus status;
        if (!file.GetStatus(status)) {
            file.Abort();
            return -1;
        }
        // One byte extra for the NUL written after the bytes read.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[status.m_size + 1]);
        if (!buffer) {
            file.Abort();
            return -1;
        }
        UINT n = file.Read(buffer.get(), static_cast<UINT>(status.m_size));
        // Read may return fewer bytes than the status size, so the terminator goes after the count
        // actually read.
        buffer[n] = '\0';
        out = buffer.get();
        file.Close();
        return 1;
    } catch (CFileException* e) {
        // 4. A file error closes the file.
        e->Delete();
        file.Abort();
        return -1;
    }
}

int CFileClass::ReadFileBetween(const char* path, const char* startMarker, const char* endMarker,
                                CString& out) {
    CString text;
    int r = ReadWholeFile(path, text);
    if (r != 1) return r;
    // Both positions in the whole text, the first occurrence of each.
    int end = endMarker ? text.Find(endMarker) : -1;
    int start = startMarker ? text.Find(startMarker) : -1;
    // The text is cut at the end marker first, and the start position still applies. For example,
    // with "aSbEc", start "S" at 1 and end "E" at 3, Left(3) gives "aSb" and Mid(2) gives "b".
    if (end >= 0) text = text.Left(end);
    if (start >= 0) text = text.Mid(start + static_cast<int>(std::strlen(startMarker)));
    out = text;
    return 1;
}

int CFileClass::WriteWholeFile(const char* path, const CString& text) {
    // 1. A path and some text.
    if (!path || !*path || text.IsEmpty()) return -1;
    // 2-4. The bytes as they are; a reader never sees a cut file.
    return ReplaceWholeFile(path, text.GetString(), static_cast<size_t>(text.GetLength()));
}

int CFileClass::ReplaceWholeFile(const char* path, const char* data, size_t size) {
    if (!path || !*path) return -1;
    const pagelark::files::ReplaceResult r = pagelark::files::ReplaceFileWhole(
        path, std::string_view(data ? data : "", data ? size : 0));
    if (r.error == 0) return 1;
    pagelark::step::NoteWriteFailure(path, r.Reason());
    // The reason is recorded before returning: -1 when r.created was set, else 0.
    return r.created ? -1 : 0;
}

int CFileClass::FileExists(const char* path) {
    if (!path || !*path) return 0;
    // Folders count too: any path with attributes is reported as existing.
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

namespace {

// Opens an existing file in text mode (never creating it) and appends the
// text and "\r\n"; each LF lands as CR LF, so the line ends in CR CR LF.
int AppendTextLine(const char* path, const char* text) {
    CStdioFile file;
    // Without modeCreate, the open fails on a missing file and the result is -1.
    if (!file.Open(path, CFile::modeWrite | CFile::typeText)) return -1;
    try {
        file.SeekToEnd();
        file.WriteString(text);
        file.WriteString("\r\n");
        file.Close();
        return 1;
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return -1;
    }
}

}  // namespace

int CFileClass::AppendLine(const char* path, const char* text) {
    if (!path || !*path || !text || !*text) return -1;
    return AppendTextLine(path, text);
}

int CFileClass::CreateTargetFile(const char* fileName) {
    if (!fileName || !*fileName) return -1;
    g_strLogFile = GetDataPath(fileName);
    CStdioFile file;
    // modeCreate truncates an existing file; closing it at once leaves an empty target for later
    // appends.
    if (!file.Open(g_strLogFile, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return -1;
    file.Abort();
    return 1;
}

void CFileClass::SetTargetFile(const char* fileName) { g_strLogFile = GetDataPath(fileName); }

int CFileClass::AppendLineToTarget(const char* text) {
    if (g_strLogFile.IsEmpty()) return -1;
    return AppendTextLine(g_strLogFile, text ? text : "");
}

void CFileClass::ClearFolder(const char* folderPath) {
    try {
        // 1. Without trailing separators. An empty path or the root folder
        //    is refused: emptying it would delete files far outside the
        //    product's folders.
        if (!folderPath) return;
        CString path(folderPath);
        path.TrimRight(PATH_SEP);
        if (path.IsEmpty()) return;
        // 2. A new folder is empty already.
        if (CreateDirectoryA(path, nullptr)) return;
        // 3. Delete every file in it; subfolders stay.
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path + PATH_SEP_STR + "*.*", &data);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
                continue;
            // A failed delete is ignored, and the loop goes on to the next entry.
            DeleteFileA(path + PATH_SEP_STR + data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    } catch (...) {
        // 4. Nothing leaves this function.
    }
}

int CFileClass::DecodeDbData(const BYTE* data, size_t size, CString& out) {
    if (!data || size < 2) return 0;
    std::vector<BYTE> copy(data, data + size);
    // The first two bytes are a little-endian record count with its top bit masked off; for
    // example, 0x03 then 0x80 gives 3.
    size_t count = (copy[0] | (copy[1] << 8)) & 0x7FFF;
    size_t pos = 2;
    // keyPos is not reset per record, so each record's key position depends on every byte decoded
    // before it.
    size_t keyPos = 0;
    for (size_t record = 0; record < count && pos < size; ++record) {
        pos += 2;  // the record's word is not used
        std::string text;
        while (pos < size) {
            BYTE c = copy[pos++] ^ kDbDataKey[keyPos];
            keyPos = (keyPos + 1) % sizeof kDbDataKey;
            // A decoded zero ends the record. Running out of data also ends it, and the partial
            // text is still appended with "\r\n".
            if (c == 0) break;
            text += static_cast<char>(c);
        }
        out += CString(text.c_str(), static_cast<int>(text.size()));
        out += "\r\n";
    }
    // Returns 1 for any input of two or more bytes, even when fewer records than the count were
    // read.
    return 1;
}

int CFileClass::LoadDbDataResource(UINT id, CString& out) {
    return LoadDbDataResourceFrom(nullptr, id, out);
}

int CFileClass::LoadDbDataResourceFrom(HMODULE module, UINT id, CString& out) {
    if (!module) module = pagelark::module::CurrentModule();
    FARPROC table = GetProcAddress(module, PAGELARK_DBDATA_TABLE_SYMBOL);
    if (!table) return 0;
    auto* entry = reinterpret_cast<const PagelarkDbDataResource*>(reinterpret_cast<void*>(table));
    // The table ends at the first entry whose id is 0.
    for (; entry->id != 0; ++entry) {
        if (entry->id != id) continue;
        // A matching entry without data ends the search with 0 instead of looking further.
        if (!entry->data) return 0;
        // out is emptied only on a match, so a miss leaves the caller's text as it was.
        out.Empty();
        return DecodeDbData(entry->data, entry->size, out);
    }
    return 0;
}
