// Inside the desktop: file helpers, process liveness and the message
// socket's listener. Private to win32/desktop*.cpp and win32/clipboard*.cpp.
#pragma once

#include <string>

#include "win32/desktop.h"

namespace pagelark::desktop::detail {

std::string Escape(const std::string& s);  // CR, LF and "\" as "\r", "\n", "\\"
std::string Unescape(const std::string& s);
// The start time of a process (clock ticks after boot), 0 when unknown.
unsigned long long ProcessStart(DWORD pid);
// Running, and (when start is not 0) the same process that wrote start.
bool ProcessAlive(DWORD pid, unsigned long long start);
unsigned long long OwnStart();
ULONGLONG RealMs();
// Writes a new file beside path (made exclusively, never through a link,
// mode 0600) and renames it over path; false with errno set when a step
// failed, and path is then as it was.
bool WriteFileAtomically(const std::string& path, const std::string& data);
bool ReadWholeFile(const std::string& path, std::string* out);
// The rest of an open file, from where the descriptor stands.
bool ReadWholeFd(int fd, std::string* out);
std::string HandleText(HWND hwnd);  // 16 hex digits
HWND HandleFromText(const std::string& s);

// The message socket of a process on the desktop.
std::string SocketPath(const std::string& folder, DWORD pid, unsigned long long start);
// Starts this process's listener on the folder unless it runs there.
void EnsureListener(const std::string& folder);
// Stops the listener and starts it on the folder ("" only stops it).
void RestartListener(const std::string& folder);

}  // namespace pagelark::desktop::detail
