// CFileClass: the system's file and folder functions as static members: the
// program folder and names in it, the product's data folder, whole-file reads
// and writes, appended lines, folder emptying, scrambled string-list
// resources. Paths are built and cut at the platform's separator. Results are
// int statuses; no file exception leaves a member. Each program calls these
// from one thread (the three strings below are process-wide, without lock).
#pragma once

#include "afx/afx.h"

// Target file of AppendLineToTarget; empty unless set.
extern CString g_strLogFile;
// The cached data folder of GetDataPath, with a trailing separator once set.
extern CString g_strDataFolder;

// One string-list resource of a module: the resources a module carries are
// one exported table, PagelarkDbDataResources, ended by an entry of id 0.
struct PagelarkDbDataResource {
    UINT id;
    const BYTE* data;
    size_t size;
};
#define PAGELARK_DBDATA_TABLE_SYMBOL "PagelarkDbDataResources"

class CFileClass {
  public:
    virtual ~CFileClass();

    static CString GetModuleFolder();
    static CString GetModulePath(const char* fileName);
    static CString GetTestDirPath(const char* fileName);
    static CString GetDataPath(const char* fileName);

    static int ReadWholeFile(const char* path, CString& out);
    static int ReadFileBetween(const char* path, const char* startMarker, const char* endMarker,
                               CString& out);
    static int WriteWholeFile(const char* path, const CString& text);
    // The bytes as the whole file (none: an empty file), never written in
    // place or through a link: a new file of the same folder takes the name
    // once it is whole. 1 written; 0 the new file could not be made; -1 a
    // later step failed (the old file, or none, stays). A failure is noted in
    // the layer's step record with the system's reason.
    static int ReplaceWholeFile(const char* path, const char* data, size_t size);
    static int FileExists(const char* path);
    static int AppendLine(const char* path, const char* text);

    static int CreateTargetFile(const char* fileName);
    static void SetTargetFile(const char* fileName);
    static int AppendLineToTarget(const char* text);

    static void ClearFolder(const char* folderPath);

    static int LoadDbDataResource(UINT id, CString& out);
    static int LoadDbDataResourceFrom(HMODULE module, UINT id, CString& out);

    // The program's 11-byte key of the scrambled strings, and the records'
    // decoding as the two loaders do it.
    static const BYTE kDbDataKey[11];
    static int DecodeDbData(const BYTE* data, size_t size, CString& out);
};
