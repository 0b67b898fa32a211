#include "host/host_options.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace pagelark::host {
namespace {

// A positive decimal count without sign or trailing bytes.
bool ParseCount(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    long n = 0;
    for (unsigned char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return ".";
    return buffer;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return CurrentFolder() + "/" + path;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    bool haveUrl = false, havePages = false, haveOut = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The value of an option that takes one: "--opt VALUE" or "--opt=VALUE".
        auto value = [&](const char* name, std::string& out) -> bool {
            const std::string n = name;
            if (a == n) {
                if (i + 1 >= args.size()) {
                    r.error = n + " needs a value";
                    return false;
                }
                out = args[++i];
                return true;
            }
            out = a.substr(n.size() + 1);
            return true;
        };
        auto is = [&](const char* name) {
            const std::string n = name;
            return a == n || a.rfind(n + "=", 0) == 0;
        };
        if (a == "--help" || a == "-h") {
            r.options.help = true;
        } else if (is("--url")) {
            if (haveUrl) {
                r.error = "--url is given twice";
                return r;
            }
            if (!value("--url", r.options.url)) return r;
            if (r.options.url.empty()) {
                r.error = "--url needs an address";
                return r;
            }
            for (unsigned char c : r.options.url) {
                if (c < 0x20 || c == 0x7F) {
                    r.error = "the address holds a control character";
                    return r;
                }
            }
            haveUrl = true;
        } else if (is("--pages")) {
            std::string text;
            if (havePages) {
                r.error = "--pages is given twice";
                return r;
            }
            if (!value("--pages", text)) return r;
            if (!ParseCount(text, r.options.pages)) {
                r.error = "--pages needs a whole number from 1 on";
                return r;
            }
            havePages = true;
        } else if (a == "--cookie") {
            r.options.cookie = true;
        } else if (a == "--test") {
            r.options.test = true;
        } else if (is("--out")) {
            if (haveOut) {
                r.error = "--out is given twice";
                return r;
            }
            if (!value("--out", r.options.out)) return r;
            if (r.options.out.empty()) {
                r.error = "--out needs a folder";
                return r;
            }
            haveOut = true;
        } else {
            r.error = "unknown argument: " + a;
            return r;
        }
    }
    if (r.options.help) {
        r.ok = true;
        return r;
    }
    if (!haveUrl) {
        r.error = "--url is missing";
        return r;
    }
    if (r.options.test && havePages) {
        r.error = "--pages does not go with --test (a test navigation runs five pages)";
        return r;
    }
    if (!r.options.out.empty()) r.options.out = Absolute(r.options.out);
    r.ok = true;
    return r;
}

ParseResult ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return ParseCommandLine(args);
}

std::string UsageText(const std::string& program) {
    return "usage: " + program +
           " --url ADDRESS [--pages N] [--cookie] [--test] [--out DIR]\n"
           "\n"
           "Opens a browser window on ADDRESS (file://, http:// or https://; a plain path\n"
           "is taken as a file), saves the page, and lets Larkcore.dll beside this program\n"
           "move on to the next page of the listing, page after page.\n"
           "\n"
           "  --url ADDRESS  the first page of the listing\n"
           "  --pages N      stop after N new pages (default: until there is no next page)\n"
           "  --cookie       hand the browser over through the COM global interface table\n"
           "  --test         run the engine's test navigation (five pages in a row); no files\n"
           "  --out DIR      working folder: the saved first page and the engine's output\n"
           "                 folder DIR/PLNAVFILES (default: $PAGELARK_WORKDIR when set,\n"
           "                 else ./pagelark-capture)\n"
           "\n"
           "Each new page is printed as one line: number, address, markup file, text file,\n"
           "separated by tabs. Exit status: 0 the run ended normally, 1 a failure (browser,\n"
           "engine load or bind, input file), 2 a bad command line.\n";
}

std::string DefaultWorkFolder() {
    const char* env = std::getenv("PAGELARK_WORKDIR");
    if (env && *env) return Absolute(env);
    return Absolute("pagelark-capture");
}

}  // namespace pagelark::host
