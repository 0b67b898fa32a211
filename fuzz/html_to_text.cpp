// Markup to text as the fetcher does it for a fetched page (the in-process
// document): any bytes give a text and its length + 1, or -1, never a fault.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "http_page_fetcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string markup(reinterpret_cast<const char*>(data), size);
    CString text = "left";
    const int length = CHttpPageFetcher::HtmlToText(markup.c_str(), text);
    FUZZ_REQUIRE(length == -1 || length == text.GetLength() + 1);
    if (length == -1) FUZZ_REQUIRE(text == CString("left"));
    return 0;
}
