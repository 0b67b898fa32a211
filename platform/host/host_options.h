// The command line of pagelark-host: which address to open, how many pages
// to capture, whether the browser is handed to the engine by cookie, whether
// to run a test navigation, and the working folder. Parsing never throws and
// never reads past its arguments; a bad line gives an error text.
#pragma once

#include <string>
#include <vector>

namespace pagelark::host {

struct HostOptions {
    std::string url;
    int pages = 0;  // 0: until the engine finds no next page
    bool cookie = false;
    bool test = false;
    std::string out;  // empty: the default working folder (see UsageText)
    bool help = false;
};

struct ParseResult {
    bool ok = false;
    HostOptions options;
    std::string error;  // why the line was refused, when !ok
};

// The arguments after the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);
ParseResult ParseCommandLine(int argc, const char* const* argv);

std::string UsageText(const std::string& program);

// The working folder the run uses: --out, else PAGELARK_WORKDIR when set,
// else "pagelark-capture" in the current folder; made absolute.
std::string DefaultWorkFolder();

}  // namespace pagelark::host
