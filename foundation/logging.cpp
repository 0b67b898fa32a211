#include "logging.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "win32/file_gate.h"
#include "win32/windows.h"

namespace {

constexpr int kPathCapacity = 260;
constexpr int kMessageCapacity = 5120;
constexpr int kKeyCapacity = 1024;
constexpr int kDefaultMaxSize = 500000;
constexpr int kBytesPerLine = 80;
constexpr time_t kIdleSeconds = 3600;

struct LogState {
    std::optional<std::string> path;  // present while the log is open
    int fd = -1;                      // the stream: an append descriptor, -1 while closed
    bool identified = false;          // device and inode below are the stream's file
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<std::string> maker;
    std::optional<std::string> product;
    int debugFlags = 0;
    int modeMask = 15;
    int maxSize = kDefaultMaxSize;
    int lineCount = 0;
    time_t lastWrite = 0;
    std::string entry;  // the entry being built; kept so its buffer is reused
};

LogState& State() {
    static LogState state;
    return state;
}

// Appends text as a text-mode stream writes it: every LF becomes CR LF.
void AppendText(std::string& out, const char* text) {
    for (const char* p = text;;) {
        const char* lf = std::strchr(p, '\n');
        if (!lf) {
            out.append(p);
            return;
        }
        out.append(p, static_cast<size_t>(lf - p));
        out.append("\r\n", 2);
        p = lf + 1;
    }
}

// Writes all of text; a write the file refuses drops the rest of the entry.
void WriteAll(int fd, std::string_view text) { (void)pagelark::files::WriteAll(fd, text); }

// The file size, or -1 when the file system reports none.
long long FileSize(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

// Decimal text from the registry as an int; a run of digits too long for an
// int saturates instead of overflowing.
int ParseDecimal(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-n);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// Appends "Mmm dd hh:mm:ss ": the ctime text without weekday, year and line
// end. The fields are set by hand; printf is kept only for values that do
// not fit two digits, which localtime never gives.
void AppendTimeField(std::string& out, time_t now) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm local {};
    localtime_r(&now, &local);
    const char* month = kMonths[local.tm_mon % 12];
    const int fields[] = {local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    char text[17];
    bool twoDigits = true;
    for (int v : fields) twoDigits = twoDigits && v >= 0 && v <= 99;
    if (!twoDigits) {
        std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d ", month, fields[0], fields[1],
                      fields[2], fields[3]);
        out.append(text);
        return;
    }
    std::memcpy(text, "Mmm dd hh:mm:ss ", 16);
    std::memcpy(text, month, 3);
    for (int i = 0; i < 4; ++i) {
        text[4 + 3 * i] = static_cast<char>('0' + fields[i] / 10);
        text[5 + 3 * i] = static_cast<char>('0' + fields[i] % 10);
    }
    out.append(text, 16);
}

// An append descriptor on the file, created when missing and emptied first
// when truncate is set, through the file gate: a link at the path is never
// followed, so the log cannot be pointed at another file, and neither is a
// second name of another file (a hard link) nor anything but a plain file,
// which is never opened in a way that waits (a pipe, a device), nor another
// user's file or one on a way another user could change. Such a refusal is
// said once, with the program's name; a log that merely cannot be opened (a
// folder at its name, no rights on it) is left to the program to name.
// Every write lands at the file's end, also when someone else has cut the
// file short.
int OpenNoFollow(const std::string& path, bool truncate) {
    namespace files = pagelark::files;
    files::GateResult r;
    files::ScopedFd fd = files::OpenToAppend(
        path, 0666, truncate ? files::Existing::kEmpty : files::Existing::kKeep, r);
    if (fd) return fd.Release();
    const bool folder = r.fault == files::GateFault::kNotRegular && r.error == EISDIR;
    if (r.fault != files::GateFault::kMissing && r.fault != files::GateFault::kError && !folder)
        files::SayOnce("the log " + path + " is refused: " + r.Reason() +
                       "; nothing is written to it");
    return -1;
}

bool StreamOpen(const std::string& path, const char* mode) {
    LogState& s = State();
    s.fd = OpenNoFollow(path, std::strcmp(mode, "w") == 0);
    s.identified = false;
    if (s.fd >= 0) {
        struct stat open;
        if (::fstat(s.fd, &open) == 0) {
            s.device = open.st_dev;
            s.inode = open.st_ino;
            s.identified = true;
        }
    }
    return s.fd >= 0;
}

// True when the open stream is on the very file at the path, so that closing
// and reopening it for appending would give the same stream back; size is
// then the file's size.
bool StreamStillOnPath(const std::string& path, long long& size) {
    LogState& s = State();
    if (s.fd < 0 || !s.identified) return false;
    struct stat onPath;
    if (::stat(path.c_str(), &onPath) != 0) return false;
    if (onPath.st_dev != s.device || onPath.st_ino != s.inode) return false;
    size = static_cast<long long>(onPath.st_size);
    return true;
}

// Idle close of the numbered levels when they write nothing.
void IdleCloseA() {
    LogState& s = State();
    if (pagelark::clock::Time() < s.lastWrite + kIdleSeconds) LogCloseFile();
}

void IdleCloseB() {
    LogState& s = State();
    if (s.lastWrite + kIdleSeconds < pagelark::clock::Time()) LogCloseFile();
}

int ModeLevel(int bitValue, const char* level, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

int ModeLevel(int bitValue, const char* level, const char* format, va_list args) {
    LogState& s = State();
    if ((s.debugFlags & bitValue) == 0 || !LogIsOpen()) {
        IdleCloseA();
        return 0;
    }
    return LogWriteLine(level, format, args);
}

}  // namespace

int LogOpen(const char* path, const char* maker, const char* product, const char* mode) {
    // 1-2. A path and exactly "w" or "a".
    if (!path || !mode) return 0;
    if (std::strcmp(mode, "w") != 0 && std::strcmp(mode, "a") != 0) return 0;
    // 3. Open the file.
    if (!LogOpenFile(path, mode)) return 0;
    // 4. The registry is read once per set of words.
    LogState& s = State();
    if (s.maker || s.product || !maker || !product) return 1;
    // 5. Both registry steps always run.
    int debug = LogReadDebugMode(maker, product, s.path->c_str());
    int size = LogReadLogSize(maker, product, s.path->c_str());
    return debug == 1 && size == 1 ? 1 : 0;
}

int LogOpenFile(const char* path, const char* mode) {
    if (!path || !mode) return 0;
    std::string name = path;
    size_t n = name.size();
    bool endsInLog = n >= 3 && (name[n - 3] | 0x20) == 'l' && (name[n - 2] | 0x20) == 'o' &&
                     (name[n - 1] | 0x20) == 'g';
    if (!endsInLog) name += ".log";
    // The name must fit the 260-byte path buffer; a longer one is refused.
    if (name.size() >= static_cast<size_t>(kPathCapacity)) return 0;
    LogState& s = State();
    // A log that is still open is closed first, so its stream is not lost.
    LogCloseFile();
    if (!StreamOpen(name, mode)) return 0;
    s.path = name;
    return 1;
}

int LogCloseFile() {
    LogState& s = State();
    if (s.fd < 0) return 0;
    ::close(s.fd);
    s.fd = -1;
    s.identified = false;
    return 1;
}

int LogFreeNames() {
    LogState& s = State();
    s.path.reset();
    s.maker.reset();
    s.product.reset();
    return 0;
}

int LogClose() {
    LogState& s = State();
    if (!s.path) return 0;
    LogCloseFile();
    if (FileSize(s.path->c_str()) == 0) (void)pagelark::files::RemoveFile(*s.path);
    LogFreeNames();
    return 0;
}

int LogIsOpen() { return State().path ? 1 : 0; }

int LogEstimateLines(const char* path) {
    long long size = path ? FileSize(path) : -1;
    if (size <= 0) return 0;
    long long lines = size / kBytesPerLine;
    return lines > INT_MAX ? INT_MAX : static_cast<int>(lines);
}

int LogModeBit(int n) {
    // Shifts outside an int's bits are not a level: 0, which no mask enables.
    if (n < 1 || n > 31) return 0;
    return static_cast<int>(1u << (n - 1));
}

int LogWriteLine(const char* level, const char* format, va_list args) {
    LogState& s = State();
    if (!s.path || !level || !format) return 0;
    // 1. Estimate the entries of a file we have not counted yet.
    if (s.lineCount == 0) s.lineCount = LogEstimateLines(s.path->c_str());
    // 2. Reopen an idle-closed stream; when that fails the entry is dropped
    //    and the next entry tries again.
    if (s.fd < 0 && !StreamOpen(*s.path, "a")) return 0;
    // 3. Count the entry and check the size on the estimate.
    ++s.lineCount;
    unsigned long long estimate =
        static_cast<unsigned long long>(static_cast<unsigned>(s.lineCount)) * kBytesPerLine;
    if (estimate > static_cast<unsigned>(s.maxSize)) {
        if (LogRollOver() == 2) s.lineCount = 0;
        if (s.fd < 0) return 0;
    }
    // 4. The time.
    time_t now = pagelark::clock::Time();
    // 5. Format the message from a copy of the argument list; a message that
    //    does not fit is cut.
    char message[kMessageCapacity];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(message, sizeof message, format, copy);
    va_end(copy);
    if (n < 0) return 0;
    // 6. Build the entry whole, line ends as the file holds them, and write
    //    it in one call: that call is the flush. Then remember the time.
    std::string& entry = s.entry;
    entry.clear();
    AppendText(entry, level);
    entry.append(" - ");
    AppendTimeField(entry, now);
    entry.append(" # ");
    AppendText(entry, message);
    entry.append("\r\n\r\n");
    WriteAll(s.fd, entry);
    s.lastWrite = now;
    return 1;
}

int LogRollOver() {
    LogState& s = State();
    if (!s.path) return 1;
    // 1. The roll-over name must fit its 260-byte buffer.
    std::string rollName = *s.path + ".1";
    const bool canRoll = rollName.size() < static_cast<size_t>(kPathCapacity);
    // Below the limit a stream on the same file carries on as it is: the
    // close and reopen of steps 2 and 4 would change nothing.
    long long openSize = -1;
    if (StreamStillOnPath(*s.path, openSize) &&
        !(canRoll && static_cast<unsigned long long>(openSize) > static_cast<unsigned>(s.maxSize)))
        return 1;
    // 2. Close the stream.
    LogCloseFile();
    // 3. Roll over when the real file has passed the limit.
    long long size = FileSize(s.path->c_str());
    if (canRoll && size >= 0 &&
        static_cast<unsigned long long>(size) > static_cast<unsigned>(s.maxSize)) {
        // A log that cannot become the roll-over file is kept and appended
        // to: emptying it would lose the generation it holds.
        if (!pagelark::files::RenameFile(*s.path, rollName, pagelark::files::Replacing::kReplace)
                 .ok()) {
            StreamOpen(*s.path, "a");
            return 1;
        }
        StreamOpen(*s.path, "w");
        const int old = OpenNoFollow(rollName, false);
        if (old >= 0) {
            WriteAll(old, "******** Log is being rolled over ******\r\n");
            ::close(old);
        }
        if (s.fd >= 0) WriteAll(s.fd, "********* Log continues from roll over ******\r\n\r\n");
        return 2;
    }
    // 4. Not yet: carry on appending.
    StreamOpen(*s.path, "a");
    return 1;
}

int LogError(const char* format, ...) {
    if (!LogIsOpen()) return 0;
    va_list args;
    va_start(args, format);
    int r = LogWriteLine("ERROR", format, args);
    va_end(args);
    return r;
}

int LogMode0(const char* format, ...) {
    if (!LogIsOpen()) return 0;
    va_list args;
    va_start(args, format);
    int r = LogWriteLine("MODE0", format, args);
    va_end(args);
    return r;
}

#define PAGELARK_LOG_MODE_LEVEL(fn, bit, level)      \
    int fn(const char* format, ...) {                \
        va_list args;                                \
        va_start(args, format);                      \
        int r = ModeLevel(bit, level, format, args); \
        va_end(args);                                \
        return r;                                    \
    }

PAGELARK_LOG_MODE_LEVEL(LogMode1, 1, "MODE1")
PAGELARK_LOG_MODE_LEVEL(LogMode2, 2, "MODE2")
PAGELARK_LOG_MODE_LEVEL(LogMode3, 4, "MODE3")
PAGELARK_LOG_MODE_LEVEL(LogMode4, 8, "MODE4")

int LogModeN(int n, const char* format, ...) {
    LogState& s = State();
    int bit = LogModeBit(n);
    if (bit == 0 || bit > s.modeMask || (s.debugFlags & bit) != bit || !LogIsOpen()) {
        IdleCloseB();
        return 0;
    }
    if (n >= 10000) return -1;
    char level[16];  // "MODE9999" at most
    std::snprintf(level, sizeof level, "MODE%d", n);
    va_list args;
    va_start(args, format);
    int r = LogWriteLine(level, format, args);
    va_end(args);
    return r;
}

int LogWarningBox(const char* caption, const char* format, ...) {
    if (!LogIsOpen() || !format) return 0;
    va_list args;
    va_start(args, format);
    va_list forLog;
    va_copy(forLog, args);
    LogWriteLine("WARN ", format, forLog);
    va_end(forLog);
    char text[kMessageCapacity] = {};
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return 0;
    MessageBoxA(nullptr, text, caption, MB_SYSTEMMODAL | MB_OK);
    return 1;
}

int LogGetDebugMode() { return State().debugFlags; }

int LogSetDebugMode(int flags) {
    LogState& s = State();
    if (!s.maker || !s.product || flags < 0 || flags > s.modeMask) return 0;
    return LogWriteDebugMode(s.maker->c_str(), s.product->c_str(), s.path ? s.path->c_str() : "",
                             flags);
}

int LogGetModeBitCount() {
    long long value = static_cast<long long>(State().modeMask) + 1;
    int count = 0;
    while (value > 1) {
        value /= 2;
        ++count;
    }
    return count;
}

int LogSetModeBitCount(int n) {
    if (n <= 4) return 0;
    // An int holds 31 level bits; a larger count gives all of them.
    State().modeMask = n >= 31 ? INT_MAX : static_cast<int>((1u << n) - 1);
    return 1;
}

int LogGetMaxSize() { return State().maxSize; }

int LogSetMaxSize(int n) {
    if (n <= 0) return 0;
    State().maxSize = n;
    return 1;
}

int LogBuildRegistryKey(const char* maker, const char* product, const char* path, char* out,
                        size_t capacity) {
    if (!out || capacity == 0) return 1;
    std::string key =
        std::string("SOFTWARE\\") + (maker ? maker : "") + "\\" + (product ? product : "");
    // The log base name: after the last separator, cut at the first ".log".
    std::string base(pagelark::files::BaseName(path ? path : ""));
    if (size_t cut = base.find(".log"); cut != std::string::npos) base.resize(cut);
    std::string piece = "\\" + base;
    if (key.find(piece) == std::string::npos) key += piece;
    std::snprintf(out, capacity, "%s", key.c_str());
    return 1;
}

int LogReadDebugMode(const char* maker, const char* product, const char* path) {
    LogState& s = State();
    // 1. Key and the current flags as text.
    char key[kKeyCapacity];
    LogBuildRegistryKey(maker, product, path, key, sizeof key);
    char text[20];
    std::snprintf(text, sizeof text, "%d", s.debugFlags);
    // 2. Create or open the key.
    HKEY hkey = nullptr;
    DWORD disposition = 0;
    int result = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &hkey, &disposition) == ERROR_SUCCESS) {
        auto writeCurrent = [&] {
            return RegSetValueExA(hkey, "DEBUGMODE", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS
                       ? 1
                       : 0;
        };
        if (disposition == REG_CREATED_NEW_KEY) {
            // 3. A new key gets the current flags.
            result = writeCurrent();
        } else {
            // 4. An existing key gives its flags when they are in range.
            char stored[21] = {};
            DWORD size = 20;
            if (RegQueryValueExA(hkey, "DEBUGMODE", nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(stored), &size) == ERROR_SUCCESS) {
                int flags = ParseDecimal(stored);
                if (flags >= 0 && flags <= s.modeMask) {
                    s.debugFlags = flags;
                    result = 1;
                }
            } else {
                result = writeCurrent();
            }
        }
        // 5. Close the key.
        RegCloseKey(hkey);
    }
    if (product) s.product = product;
    if (maker) s.maker = maker;
    return result;
}

int LogReadLogSize(const char* maker, const char* product, const char* path) {
    LogState& s = State();
    char key[kKeyCapacity];
    LogBuildRegistryKey(maker, product, path, key, sizeof key);
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS)
        return 1;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(hkey, "LOGSIZE", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS) {
        s.maxSize = kDefaultMaxSize;
    } else if (static_cast<int>(value) >= 1024) {
        s.maxSize = static_cast<int>(value);
    }
    RegCloseKey(hkey);
    return 1;
}

int LogWriteDebugMode(const char* maker, const char* product, const char* path, int flags) {
    char key[kKeyCapacity];
    LogBuildRegistryKey(maker, product, path, key, sizeof key);
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &hkey) != ERROR_SUCCESS) return 0;
    char text[20];
    std::snprintf(text, sizeof text, "%d", flags);
    int result = 0;
    if (RegSetValueExA(hkey, "DEBUGMODE", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS) {
        State().debugFlags = flags;
        result = 1;
    }
    RegCloseKey(hkey);
    return result;
}

namespace pagelark::logging {

void ResetForTests() {
    LogCloseFile();
    State() = LogState{};
}

}  // namespace pagelark::logging
