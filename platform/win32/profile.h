// Profile (INI) files: GetPrivateProfileStringA and its siblings over real
// files, with the Windows rules: section and key names without case, the
// default for what is missing, surrounding quotes stripped from values, name
// lists for a null section or key, buffers cut the way Windows cuts them.
// A write rewrites the whole file (CR LF lines) into a temporary file that is
// renamed over the old one; like a change in place, it keeps the file's
// rights, and a link stays a link (the file it leads to is the one
// replaced). A write that fails sets the last error, leaves the system's
// reason (the errno of the step that failed) in errno, and is said unless
// its caller says it (CallerSaysFailedWrites). Any thread;
// calls in one process are serialised.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

namespace pagelark::profile {

// Why the last write of the calling thread that failed was not saved, for a
// message: the folder or link at fault as the gate words it ("F on its way
// belongs to another user", "others may write to F", "L on its way is a
// link of another user"), "it belongs to another user", "not a regular
// file" (a pipe, a device or a socket at the name), or the system's reason
// for the step that failed.
std::string LastWriteReason();

// A write that fails is said on standard error, once per file and reason
// and process ("F could not be saved: REASON"), so that one whose result
// nobody reads is not lost unsaid: a refusal (a way or a file another user
// could change, something that is not a regular file) and every failure but
// the system's denial of the user's right to write there (EACCES, EPERM,
// EROFS: a program folder the user may only read). While one of these
// lives on a thread, the thread's caller says its failed writes itself and
// they are not.
class CallerSaysFailedWrites {
  public:
    CallerSaysFailedWrites();
    ~CallerSaysFailedWrites();
    CallerSaysFailedWrites(const CallerSaysFailedWrites&) = delete;
    CallerSaysFailedWrites& operator=(const CallerSaysFailedWrites&) = delete;
};

// The text a reader takes from a settings file's bytes: UTF-16 with its byte
// order mark (either order) becomes the system's 8-bit text, where a
// character that Windows-1252 cannot hold becomes "?" (an odd last byte is
// left out); a UTF-8 mark is skipped. Any other file is its bytes.
std::string SettingsText(std::string bytes);

// Whether a text begins as a byte order mark does (FF FE, FE FF or
// EF BB BF): SettingsText would take such a file for another text, so a
// save of it marks the file first.
bool BeginsAsAMark(std::string_view text);

}  // namespace pagelark::profile

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
#define GetPrivateProfileSection GetPrivateProfileSectionA
#define WritePrivateProfileSection WritePrivateProfileSectionA
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesA
