// The clipboard: open and owner rules, the formats and their data, the
// text formats made from one another, and the desktop's clipboard file
// (held open under an exclusive lock of "clipboard.lock").
#include "win32/clipboard.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "com/codepage.h"
#include "win32/clipboard_store.h"
#include "win32/desktop_internal.h"
#include "win32/file_gate.h"
#include "win32/files.h"
#include "win32/sync.h"
#include "win32/terminal_text.h"
#include "win32/window.h"

namespace pagelark::clipboard {
namespace {

struct State {
    std::mutex mu;
    std::string folder;  // the desktop folder the state belongs to, "" in the process
    bool folderKnown = false;
    Content local;   // the content without a desktop
    Content cached;  // the last content read or written on the desktop
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    bool emptiedWithoutWindow = false;
    int lockFd = -1;
    // Handles GetClipboardData gave out (and handles SetClipboardData took),
    // for the content of handleStamp; freed when the content changes.
    std::map<UINT, HGLOBAL> handles;
    std::string handleStamp;
    unsigned long writes = 0;
};

State& St() {
    static State* s = new State;  // never destroyed: handles may be used late
    return *s;
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT; }

void FreeHandlesLocked(State& s) {
    for (auto& [f, h] : s.handles) GlobalFree(h);
    s.handles.clear();
}

// Follows a change of the desktop folder: the old state is left behind.
void SyncFolderLocked(State& s) {
    const std::string folder = desktop::Folder();
    if (s.folderKnown && folder == s.folder) return;
    if (s.lockFd >= 0) {
        close(s.lockFd);
        s.lockFd = -1;
    }
    s.openThread = 0;
    s.openWindow = nullptr;
    FreeHandlesLocked(s);
    s.handleStamp.clear();
    s.cached = Content{};
    s.folder = folder;
    s.folderKnown = true;
}

std::string DataPath(const State& s) { return s.folder + "/clipboard"; }

// The current content: the process's own, or the desktop's file.
Content LoadLocked(State& s) {
    if (s.folder.empty()) return s.local;
    std::string data;
    Content c;
    if (desktop::detail::ReadWholeFile(DataPath(s), &data) && !Parse(data, &c)) {
        pagelark::files::Say(DataPath(s) + " is not a clipboard file; it reads as empty");
    }
    return c;
}

bool SaveLocked(State& s, Content& c) {
    ++c.sequence;
    c.stamp = std::to_string(getpid()) + ":" + std::to_string(++s.writes);
    s.handleStamp = c.stamp;
    if (s.folder.empty()) {
        s.local = c;
        return true;
    }
    s.cached = c;
    if (!desktop::detail::WriteFileAtomically(DataPath(s), Serialize(c))) {
        // Said once: every copy to the clipboard saves it again.
        const int error = errno;
        if (pagelark::files::FirstFailedSave(DataPath(s)))
            pagelark::files::Say("cannot write " + DataPath(s) + ": " + std::strerror(error));
        return false;
    }
    return true;
}

// The content the opener works on (read once when it opened).
Content& WorkingLocked(State& s) { return s.folder.empty() ? s.local : s.cached; }

// The content for a caller that may not have the clipboard open.
Content ViewLocked(State& s) {
    if (s.openThread == GetCurrentThreadId()) return WorkingLocked(s);
    return LoadLocked(s);
}

bool OpenedByCallerLocked(const State& s) {
    if (s.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}

const Entry* FindEntry(const Content& c, UINT format) {
    for (const Entry& e : c.entries)
        if (e.format == format) return &e;
    return nullptr;
}

// The formats as EnumClipboardFormats lists them: those set, then the text
// formats that can be made from a text format that was set.
std::vector<UINT> FormatsOf(const Content& c) {
    std::vector<UINT> out;
    bool text = false;
    for (const Entry& e : c.entries) {
        out.push_back(e.format);
        text = text || IsText(e.format);
    }
    if (text) {
        for (UINT f : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
            if (!FindEntry(c, f)) out.push_back(f);
    }
    return out;
}

// Text up to its zero (or the data's end).
std::string UpToZero(const std::string& bytes) {
    size_t z = bytes.find('\0');
    return z == std::string::npos ? bytes : bytes.substr(0, z);
}

std::u16string WideUpToZero(const std::string& bytes) {
    std::u16string w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (!c) break;
        w += c;
    }
    return w;
}

std::string WideBytes(const std::u16string& w) {
    std::string out;
    for (char16_t c : w) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    out.append(2, '\0');
    return out;
}

// The OEM code page keeps ASCII; other bytes have no sure match: "?".
std::string OemFromAnsi(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

// Makes one text format from another one that was set.
bool Synthesize(const Content& c, UINT format, std::string* out) {
    const Entry* source = nullptr;
    for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
        const Entry* e = FindEntry(c, f);
        if (e && e->hasData) {
            source = e;
            break;
        }
    }
    if (!source) return false;
    std::string ansi;
    if (source->format == CF_UNICODETEXT) {
        ansi = pagelark::com::AnsiFromUtf16(WideUpToZero(source->bytes));
    } else {
        ansi = UpToZero(source->bytes);
    }
    if (format == CF_UNICODETEXT) {
        *out = WideBytes(pagelark::com::Utf16FromAnsi(ansi));
    } else if (format == CF_OEMTEXT) {
        *out = OemFromAnsi(ansi) + std::string(1, '\0');
    } else {
        *out = ansi + std::string(1, '\0');
    }
    return true;
}

HGLOBAL BlockOf(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h) return nullptr;
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

}  // namespace
}  // namespace pagelark::clipboard

using namespace pagelark::clipboard;

BOOL OpenClipboard(HWND newOwner) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    const DWORD self = GetCurrentThreadId();
    if (s.openThread == self) {
        s.openWindow = newOwner;
        return TRUE;
    }
    if (s.openThread != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!s.folder.empty()) {
        const std::string path = s.folder + "/clipboard.lock";
        // Only a lock: never emptied, never reached through a link, and a
        // pipe or another user's file at its name is no lock. Another
        // process holds the clipboard open: fail at once, as Windows does.
        pagelark::files::GateResult r;
        pagelark::files::ScopedFd fd = pagelark::files::TakeLockFile(path, 0, r);
        if (!fd) {
            if (r.fault != pagelark::files::GateFault::kBusy)
                pagelark::files::Say(pagelark::files::UnmadeText(path, r));
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        s.lockFd = fd.Release();
        s.cached = LoadLocked(s);
    }
    s.openThread = self;
    s.openWindow = newOwner;
    s.emptiedWithoutWindow = false;
    return TRUE;
}

BOOL CloseClipboard() {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    if (!OpenedByCallerLocked(s)) return FALSE;
    if (s.lockFd >= 0) {
        close(s.lockFd);  // lets go of the lock
        s.lockFd = -1;
    }
    s.openThread = 0;
    s.openWindow = nullptr;
    s.emptiedWithoutWindow = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    HWND oldOwner = nullptr;
    {
        State& s = St();
        std::lock_guard<std::mutex> lock(s.mu);
        SyncFolderLocked(s);
        if (!OpenedByCallerLocked(s)) return FALSE;
        Content& c = WorkingLocked(s);
        oldOwner = c.owner;
        c.entries.clear();
        c.owner = s.openWindow;
        s.emptiedWithoutWindow = s.openWindow == nullptr;
        FreeHandlesLocked(s);
        if (!SaveLocked(s, c)) return FALSE;
    }
    // The old owner hears that its data is gone (this process's windows only).
    if (oldOwner && !pagelark::desktop::IsForeignHandle(oldOwner) && IsWindow(oldOwner))
        SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    if (!OpenedByCallerLocked(s)) return nullptr;
    if (s.emptiedWithoutWindow || format == 0) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    Entry e;
    e.format = format;
    if (memory) {
        const SIZE_T size = GlobalSize(memory);
        const void* p = GlobalLock(memory);
        if (!p) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        e.hasData = true;
        e.bytes.assign(static_cast<const char*>(p), size);
        GlobalUnlock(memory);
    }
    Content& c = WorkingLocked(s);
    const bool sameContent = s.handleStamp == c.stamp;
    auto it = std::find_if(c.entries.begin(), c.entries.end(),
                           [format](const Entry& x) { return x.format == format; });
    if (it != c.entries.end()) {
        *it = std::move(e);
    } else {
        c.entries.push_back(std::move(e));
    }
    // Handles of the content before stay valid; a text format set anew makes
    // the text formats made from the old one stale.
    std::map<UINT, HGLOBAL> keep;
    if (sameContent) keep.swap(s.handles);
    for (auto& [f, h] : keep) {
        if (f == format || (IsText(format) && IsText(f))) {
            if (h != memory) GlobalFree(h);
        } else {
            s.handles[f] = h;
        }
    }
    if (!sameContent) FreeHandlesLocked(s);
    if (!SaveLocked(s, c)) return nullptr;
    if (memory) s.handles[format] = memory;  // the clipboard owns it now
    return memory;
}

HANDLE GetClipboardData(UINT format) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    if (!OpenedByCallerLocked(s)) return nullptr;
    Content& c = WorkingLocked(s);
    if (s.handleStamp != c.stamp) {
        FreeHandlesLocked(s);
        s.handleStamp = c.stamp;
    }
    auto h = s.handles.find(format);
    if (h != s.handles.end()) return h->second;
    std::string bytes;
    const Entry* e = FindEntry(c, format);
    if (e) {
        if (!e->hasData) return nullptr;
        bytes = e->bytes;
    } else if (!IsText(format) || !Synthesize(c, format, &bytes)) {
        return nullptr;
    }
    HGLOBAL block = BlockOf(bytes);
    if (block) s.handles[format] = block;
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    auto formats = FormatsOf(ViewLocked(s));
    return std::find(formats.begin(), formats.end(), format) != formats.end() ? TRUE : FALSE;
}

int CountClipboardFormats() {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    return static_cast<int>(FormatsOf(ViewLocked(s)).size());
}

UINT EnumClipboardFormats(UINT format) {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    if (!OpenedByCallerLocked(s)) return 0;
    auto formats = FormatsOf(WorkingLocked(s));
    SetLastError(NO_ERROR);
    if (format == 0) return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), format);
    if (it == formats.end() || ++it == formats.end()) return 0;
    return *it;
}

UINT RegisterClipboardFormatA(LPCSTR formatName) {
    if (!formatName || !*formatName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT id = RegisterFormat(pagelark::desktop::Folder(), formatName);
    if (!id) SetLastError(ERROR_INVALID_PARAMETER);
    return id;
}

int GetClipboardFormatNameA(UINT format, LPSTR name, int maxCount) {
    if (!name || maxCount <= 0) return 0;
    std::string n = FormatName(pagelark::desktop::Folder(), format);
    int len = std::min<int>(static_cast<int>(n.size()), maxCount - 1);
    std::memcpy(name, n.data(), static_cast<size_t>(len));
    name[len] = 0;
    return len;
}

HWND GetClipboardOwner() {
    HWND owner;
    {
        State& s = St();
        std::lock_guard<std::mutex> lock(s.mu);
        SyncFolderLocked(s);
        owner = ViewLocked(s).owner;
    }
    return owner && IsWindow(owner) ? owner : nullptr;
}

HWND GetOpenClipboardWindow() {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    return s.openThread ? s.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() {
    State& s = St();
    std::lock_guard<std::mutex> lock(s.mu);
    SyncFolderLocked(s);
    return ViewLocked(s).sequence;
}
