// The engine library's application object, its lookup and the bounded
// append that builds the log path.
#include "nav_engine_app.h"

#include <cstring>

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
