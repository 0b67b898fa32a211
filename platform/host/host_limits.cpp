/*
 * Reads the engine's page limit from navigate.ini beside the program and clamps it as the engine
 * does. PageLimit keeps both the written value and the effective one, so Describe can report a
 * difference. PathLengthRefusal checks that the working folder plus its longest engine path fits
 * the engine's buffer.
 */
#include "host/host_limits.h"

#include "host/host_work_folder.h"
#include "win32/windows.h"

namespace pagelark::host {
namespace {

constexpr const char* kSettingsFile = "navigate.ini";
constexpr const char* kSection = "SETTINGS";
constexpr const char* kMaxPagesKey = "MAXPAGES";
constexpr int kDefaultMaxPages = 100;
constexpr int kHighestMaxPages = 100;

// navigate.ini in the folder of the program, where the engine reads it.
std::string SettingsPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // When the program's name is unavailable or may be cut short, the bare file name is used.
    if (n == 0 || n >= sizeof path) return kSettingsFile;
    std::string program(path, n);
    const size_t slash = program.rfind('/');
    // Keeping the slash lets the file name be appended directly.
    return (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) +
           kSettingsFile;
}

}  // namespace

std::string PageLimit::Describe() const {
    std::string text = "MAXPAGES=" + std::to_string(value);
    text += inFile ? std::string(" in ") + kSettingsFile
                   : std::string(", the default (") + kSettingsFile + " sets none)";
    // For example, a value of 250 in the file reads "MAXPAGES=250 in navigate.ini, taken as 100",
    // and -5 ends with ", taken as 0".
    if (effective != value) text += ", taken as " + std::to_string(effective);
    return text;
}

PageLimit ReadPageLimit() {
    const std::string ini = SettingsPath();
    PageLimit limit;
    char text[32] = {};
    // With an empty default, empty text means the key is absent, and so does a key written with no
    // value.
    GetPrivateProfileStringA(kSection, kMaxPagesKey, "", text, sizeof text, ini.c_str());
    limit.inFile = text[0] != '\0';
    // When the key is missing, the default of 100 is returned.
    limit.value = static_cast<int>(
        GetPrivateProfileIntA(kSection, kMaxPagesKey, kDefaultMaxPages, ini.c_str()));
    // Values above 100 become 100, values below 0 become 0, and 0 stays 0, meaning no limit.
    limit.effective = limit.value > kHighestMaxPages ? kHighestMaxPages : limit.value;
    if (limit.effective < 0) limit.effective = 0;
    return limit;
}

std::optional<std::string> PathLengthRefusal(const std::string& folder, int lastPage) {
    // The log is written by every run; the page files by a run that captures.
    // The longest is named inside the folder, which the message names once.
    std::string longest = kLogFileName;
    if (lastPage > 0) {
        const std::string page =
            std::string(kPageFolderName) + "/Tempfile" + std::to_string(lastPage) + ".html";
        if (page.size() > longest.size()) longest = page;
    }
    // The 1 is the slash between the folder and the name. A 240-byte folder with a 20-byte name
    // needs 261 bytes, which is over 259 and refused.
    const size_t length = folder.size() + 1 + longest.size();
    if (length <= kEnginePathLimit) return std::nullopt;
    return "the working folder " + folder + " is too long: the engine's paths hold at most " +
           std::to_string(kEnginePathLimit) + " bytes, and its " + longest + " would take " +
           std::to_string(length);
}

}  // namespace pagelark::host
