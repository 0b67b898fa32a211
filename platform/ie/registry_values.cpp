// The registry values the browser's own behaviour follows: the user agent it
// sends ("User Agent" under the Internet Settings key of the current user)
// and its version ("IE" under the Version Vector key of the machine), with
// the system's defaults when they are missing.
#include <cstdlib>
#include <string>

#include "ie/objects.h"
#include "win32/registry.h"

namespace pagelark::ie {
namespace {

// A string value, or empty when the key or value is missing or not text.
std::string ReadString(HKEY root, const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    char buf[1024] = {};
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
    return std::string(buf, strnlen(buf, size));
}

}  // namespace

std::string BrowserUserAgent() {
    std::string agent =
        ReadString(HKEY_CURRENT_USER,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "User Agent");
    size_t b = agent.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "Mozilla/4.0 (compatible; MSIE 5.0; Win32)";
    agent = agent.substr(b, agent.find_last_not_of(" \t\r\n") - b + 1);
    // A header value must not carry line breaks.
    for (char& c : agent) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return agent;
}

int BrowserVersion() {
    std::string v = ReadString(HKEY_LOCAL_MACHINE,
                               "SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector", "IE");
    return static_cast<int>(std::strtod(v.c_str(), nullptr));
}

}  // namespace pagelark::ie
