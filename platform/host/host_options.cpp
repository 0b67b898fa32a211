/*
 * Parses pagelark-host's arguments into Options. It checks each option's value and rejects
 * repeats, unknown arguments and conflicting options, stopping at the first error. After the loop,
 * --out is made absolute, and --url is turned into an absolute file path or a normalised address.
 * The argc/argv overload drops the program name and feeds the vector form. The file also holds the
 * usage text and the default working folder.
 */
#include "host/host_options.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "ie/url.h"

namespace pagelark::host {
namespace {

// kTooLarge is kept apart so that the message can name the upper bound.
enum class Count { kOk, kNotACount, kTooLarge };

// A positive decimal count without sign or trailing bytes.
Count ParseCount(const std::string& text, int& value) {
    if (text.empty()) return Count::kNotACount;
    long long n = 0;
    bool tooLarge = false;
    // Only digits pass, so a sign is rejected. n is capped at INT_MAX so that long input cannot
    // overflow, while scanning goes on. "99999999999" is kTooLarge, but "99999999999x" is
    // kNotACount, since the bad byte returns first.
    for (unsigned char c : text) {
        if (c < '0' || c > '9') return Count::kNotACount;
        n = n * 10 + (c - '0');
        if (n > INT_MAX) {
            tooLarge = true;
            n = INT_MAX;
        }
    }
    if (tooLarge) return Count::kTooLarge;
    // "0" and "000" are not counts.
    if (n < 1) return Count::kNotACount;
    // value is written only on success.
    value = static_cast<int>(n);
    return Count::kOk;
}

// The scheme of an address ("http", "javascript"), lower case; empty for a
// plain path. One letter before a colon is no scheme, as in the address bar.
std::string SchemeOf(const std::string& url) {
    size_t i = 0;
    while (i < url.size() && std::isalpha(static_cast<unsigned char>(url[i]))) ++i;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                              url[i] == '-' || url[i] == '.'))
        ++i;
    if (i < 2 || i >= url.size() || url[i] != ':' ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return "";
    std::string scheme = url.substr(0, i);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    // If getcwd fails, "." is used, so a relative path becomes "./path".
    if (!getcwd(buffer, sizeof buffer)) return ".";
    return buffer;
}

std::string Absolute(const std::string& path) {
    // Only prefixes the current folder; "." and ".." are left in.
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
            // "--url" and "--url=x" match, but "--urlx" does not and is reported as unknown.
            return a == n || a.rfind(n + "=", 0) == 0;
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a later bad argument is still an error.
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
                // Bytes from 0x80 up are allowed. Tabs are rejected here, so only spaces can lead
                // the address.
                if (c < 0x20 || c == 0x7F) {
                    r.error = "the address holds a control character";
                    return r;
                }
            }
            // The browser reads an address with the blanks around it dropped.
            const size_t first = r.options.url.find_first_not_of(' ');
            const std::string scheme =
                first == std::string::npos ? "" : SchemeOf(r.options.url.substr(first));
            // "javascript:x" and "mailto:x" are refused. A drive-like "C:/x" has no scheme and is
            // taken as a path.
            if (!scheme.empty() && scheme != "file" && scheme != "http" && scheme != "https") {
                r.error = "--url takes a file://, http:// or https:// address or a path, not " +
                          scheme + ":";
                return r;
            }
            haveUrl = true;
        } else if (is("--pages")) {
            std::string text;
            if (havePages) {
                r.error = "--pages is given twice";
                return r;
            }
            if (!value("--pages", text)) return r;
            const Count count = ParseCount(text, r.options.pages);
            if (count == Count::kTooLarge) {
                r.error = "--pages is too large: at most " + std::to_string(INT_MAX);
                return r;
            }
            if (count != Count::kOk) {
                r.error = "--pages needs a whole number from 1 on";
                return r;
            }
            havePages = true;
        } else if (a == "--cookie") {
            // --cookie and --test are bare flags. Repeating them is allowed, but "--test=1" is
            // unknown.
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
    // Help needs no address, and the later checks are skipped.
    if (r.options.help) {
        r.ok = true;
        return r;
    }
    if (!haveUrl) {
        r.error = "--url is missing";
        return r;
    }
    // --test and --out go together; --test and --pages do not.
    if (r.options.test && havePages) {
        r.error = "--pages does not go with --test (a test navigation runs five pages)";
        return r;
    }
    // Resolved against the current folder at parse time.
    if (!r.options.out.empty()) r.options.out = Absolute(r.options.out);
    // A path without a scheme is a file; a relative one lies in the current
    // folder. Its "." and ".." segments go, as the browser drops them from
    // an address; so do those of an address's path, which is written as a
    // browser writes it (a file: address names the file by its bytes).
    const size_t first = r.options.url.find_first_not_of(' ');
    // An address of blanks only is left as given.
    if (first != std::string::npos) {
        const std::string typed = r.options.url.substr(first);
        const std::string scheme = SchemeOf(typed);
        const std::string address =
            scheme.empty() ? pagelark::ie::RemoveDotSegments(Absolute(typed))
                           : pagelark::ie::EncodeAddress(
                                 pagelark::ie::WithoutDotSegments(typed),
                                 scheme == "file" ? pagelark::ie::AddressBytes::kFileSystem
                                                  : pagelark::ie::AddressBytes::kText);
        // When the normalised form equals the blank-stripped text, the option keeps any leading
        // blanks it had.
        if (address != typed) r.options.url = address;
    }
    r.ok = true;
    return r;
}

ParseResult ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null argv gives no arguments, and a null entry becomes "".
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
           "                 else ./pagelark-capture); made with mode 0700 when missing,\n"
           "                 refused when another user owns it or others may write to it,\n"
           "                 used by one capture at a time\n"
           "\n"
           "Each new page is printed as one line: number, address, markup file, text file,\n"
           "separated by tabs. Exit status: 0 the listing ended (no next page) or the page\n"
           "limit (MAXPAGES of navigate.ini) or the --pages count was reached; 1 a failure\n"
           "(a working folder refused or in use, a page that did not load, a file that could\n"
           "not be written, the engine did not load or bind); 2 a bad command line.\n";
}

std::string DefaultWorkFolder() {
    const char* env = std::getenv("PAGELARK_WORKDIR");
    // An empty variable is ignored, and a relative value is taken from the current folder.
    if (env && *env) return Absolute(env);
    return Absolute("pagelark-capture");
}

}  // namespace pagelark::host
