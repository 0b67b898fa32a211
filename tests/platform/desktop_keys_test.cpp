// Virtual keys and scan codes as the key strokes of a copy use them.
#include <gtest/gtest.h>

#include "win32/windows.h"

namespace {

// Each row holds a code, a mapping type and the result MapVirtualKeyA must give. Rows that want 0
// check the answer when there is nothing to map to.
TEST(MapVirtualKey, KeysAndScanCodesOfAUsKeyboard) {
    struct Case {
        UINT code;
        UINT type;
        UINT want;
    } cases[] = {
        {'A', MAPVK_VK_TO_VSC, 0x1E},
        {'C', MAPVK_VK_TO_VSC, 0x2E},
        {VK_CONTROL, MAPVK_VK_TO_VSC, 0x1D},
        {VK_HOME, MAPVK_VK_TO_VSC, 0x47},
        {VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36},
        {VK_F12, MAPVK_VK_TO_VSC, 0x58},
        {0xFF, MAPVK_VK_TO_VSC, 0},
        {0x1E, MAPVK_VSC_TO_VK, 'A'},
        {0x47, MAPVK_VSC_TO_VK, VK_HOME},
        {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},
        {0x2A, MAPVK_VSC_TO_VK_EX, VK_LSHIFT},
        {0x1D, MAPVK_VSC_TO_VK_EX, VK_LCONTROL},
        {0x7F, MAPVK_VSC_TO_VK, 0},
        {'A', MAPVK_VK_TO_CHAR, 'A'},
        {'7', MAPVK_VK_TO_CHAR, '7'},
        {0xBC, MAPVK_VK_TO_CHAR, ','},
        {0xDE, MAPVK_VK_TO_CHAR, '\''},
        {VK_HOME, MAPVK_VK_TO_CHAR, 0},
        {'A', 9, 0},
    };
    // std::hex stays in effect for the rest of the message, so the type is printed in hex too, and
    // a failing row can be matched to its table entry.
    for (const Case& c : cases) {
        EXPECT_EQ(MapVirtualKeyA(c.code, c.type), c.want)
            << "code " << std::hex << c.code << " type " << c.type;
    }
}

}  // namespace
