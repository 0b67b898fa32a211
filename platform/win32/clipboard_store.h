// The clipboard's content as it is kept: the formats in the order they were
// set, each with its bytes and their exact size (data without a terminating
// zero stays as it is), the owner window and the sequence number; written to
// and read from the desktop's "clipboard" file. And the table of registered
// format names ("clipboard-formats" in the folder, or in the process), so a
// name has the same id in every process. Private to win32/clipboard*.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

namespace pagelark::clipboard {

struct Entry {
    UINT format = 0;
    bool hasData = false;  // false: announced without data
    std::string bytes;
};

struct Content {
    std::vector<Entry> entries;
    HWND owner = nullptr;
    DWORD sequence = 0;
    std::string stamp;  // changes with every write, so readers know their copy is old
};

std::string Serialize(const Content& c);
// False (and an empty content) for data that is not a whole clipboard file.
bool Parse(const std::string& data, Content* out);

// The registered format table: the id of a name (made on first use; 0 for a
// name that cannot be registered) and the name of an id ("" when none).
UINT RegisterFormat(const std::string& folder, const std::string& name);
std::string FormatName(const std::string& folder, UINT id);

}  // namespace pagelark::clipboard
