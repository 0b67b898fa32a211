// The item extractor over arbitrary page bytes: the scan always reaches the
// end of the page (the fuzzer's time-out catches a scan that stops moving),
// every item is a real element of the page and the lists own what they hold
// (the leak checker sees an item that nobody deletes).
#include "item_extractor.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "page_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    CPageItemArray links;
    CPageItemArray buttons;
    CNavItemExtractor extractor;
    const int result = extractor.PopulateNavItems(page.c_str(), links, buttons);
    FUZZ_REQUIRE(result == 0 || result == 1);
    FUZZ_REQUIRE(result == 1 || (links.GetSize() == 0 && buttons.GetSize() == 0));
    for (INT_PTR i = 0; i < buttons.GetSize(); ++i) {
        FUZZ_REQUIRE(buttons[i]->GetKind() == 2);
    }
    for (INT_PTR i = 0; i < links.GetSize(); ++i) {
        FUZZ_REQUIRE(links[i]->GetKind() != 2);
    }
    // No item without a tag: a page of n bytes has fewer than n elements.
    FUZZ_REQUIRE(links.GetSize() + buttons.GetSize() <= static_cast<INT_PTR>(size));
    DeleteNavItems(links);
    DeleteNavItems(buttons);
    return 0;
}
