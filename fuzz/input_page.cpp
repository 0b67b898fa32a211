// The input page file as the navigation manager takes it in at the first
// page of a run, over any bytes: the whole-file read (up to the first NUL),
// the address of its "SourceURL:" line, the selection test of its head, the
// character references that a page with a selection gets, the current source
// URL and the item extractor on the result. Nothing may fault or hang; the
// address is the trimmed rest of that line; the selection test looks at the
// first 500 bytes only.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_class.h"
#include "fuzz_check.h"
#include "html_entities.h"
#include "item_extractor.h"
#include "nav_manager.h"
#include "page_item.h"
#include "url_functions.h"

namespace {

std::string g_path;

void Cleanup() { unlink(g_path.c_str()); }

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The "SourceURL:" value as the clipboard text gives it.
std::string ExpectedAddress(const std::string& text) {
    const size_t at = text.find("SourceURL:");
    if (at == std::string::npos) return "";
    const size_t from = at + 10;
    size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    size_t b = from, e = end;
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool ExpectedSelection(const std::string& text) {
    std::string head = text.substr(0, 500);
    for (char& c : head) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return head.find("startselection") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char path[] = "/tmp/pagelark-fuzz-input-XXXXXX";
    const int fd = mkstemp(path);
    FUZZ_REQUIRE(fd >= 0);
    close(fd);
    g_path = path;
    setenv("PAGELARK_UI", "none", 1);
    atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNavManager manager;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* file = std::fopen(g_path.c_str(), "wb");
    FUZZ_REQUIRE(file != nullptr);
    FUZZ_REQUIRE(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    const std::string text = bytes.substr(0, bytes.find('\0'));

    // The file, read whole.
    CString markup = "left over";
    FUZZ_REQUIRE(CFileClass::ReadWholeFile(g_path.c_str(), markup) == 1);
    FUZZ_REQUIRE(markup.str() == text);

    // The run's address from its "SourceURL:" line.
    const CString address = GetSourceUrlFromClip(markup);
    FUZZ_REQUIRE(address.str() == ExpectedAddress(text));

    // A page copied with its selection markers has its UTF-8 turned into
    // character references; text without bytes from 0x80 stays as it is.
    const int selection = manager.HasStartSelection(markup);
    FUZZ_REQUIRE(selection == (ExpectedSelection(text) ? 1 : 0));
    if (selection) {
        Utf8ToCharRefs(markup);
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) FUZZ_REQUIRE(markup.str() == text);
    }

    // A page that is not empty becomes the current source URL (an empty one
    // ends the step before), then the items are extracted from it.
    ResetSourceUrl();
    SetSourceUrl(markup);
    FUZZ_REQUIRE(GetSourceUrl() == (markup.IsEmpty() ? CString() : GetSourceUrlFromClip(markup)));
    CPageItemArray links;
    CPageItemArray buttons;
    CNavItemExtractor extractor;
    const int result = extractor.PopulateNavItems(markup, links, buttons);
    FUZZ_REQUIRE(result == 0 || result == 1);
    DeleteNavItems(links);
    DeleteNavItems(buttons);
    return 0;
}
