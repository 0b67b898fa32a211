// What bounds a capture before it starts: the page limit MAXPAGES of
// navigate.ini beside the program (read as the engine reads it: default
// 100, above 100 taken as 100, 0 or less no limit; the limit counts the
// host's own first page), and the engine's 260-byte path buffers, which the
// working folder's page files and log must fit. Pure reads; one thread.
#pragma once

#include <optional>
#include <string>

namespace pagelark::host {

struct PageLimit {
    bool inFile = false;  // navigate.ini names MAXPAGES
    int value = 100;      // as written (or the default)
    int effective = 100;  // as the engine applies it; 0: no limit
    // The new pages a run can reach under it (when there is a limit).
    int NewPages() const { return effective > 0 ? effective - 1 : 0; }
    // "MAXPAGES=3 in navigate.ini", with what the engine makes of it.
    std::string Describe() const;
};

PageLimit ReadPageLimit();

// The engine's paths hold at most this many bytes (260 with the NUL).
inline constexpr size_t kEnginePathLimit = 259;
// The page numbers a run without any bound is taken to reach.
inline constexpr int kUnboundedPages = 99999;

// Why the working folder's paths would not fit the engine's buffers for a
// run that writes up to `lastPage` pages (0: a test navigation, which writes
// none); nothing when they fit.
std::optional<std::string> PathLengthRefusal(const std::string& folder, int lastPage);

}  // namespace pagelark::host
