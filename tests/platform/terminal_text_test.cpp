// Outside text on a terminal line: control characters are shown as
// escapes, in ASCII, in UTF-8 and as lone bytes; the rest stays as it is.
#include "win32/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ControlsAreShownAsEscapes) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        // Nothing to show otherwise: byte for byte.
        {"", ""},
        {"/tmp/jobs/PLNAVFILES/Tempfile1.html", "/tmp/jobs/PLNAVFILES/Tempfile1.html"},
        {"/tmp/caf\xc3\xa9/uni\xe5\xad\x97 \xd0\x94", "/tmp/caf\xc3\xa9/uni\xe5\xad\x97 \xd0\x94"},
        {"a\\nb %1B \"q\"", "a\\nb %1B \"q\""},
        {"caf\xe9 \xa0\xff", "caf\xe9 \xa0\xff"},  // Windows-1252 text, no control
        // A line's own controls.
        {"/tmp/new\nline\ttab\r", "/tmp/new\\nline\\ttab\\r"},
        // What drives a terminal: ESC, BEL, DEL, other C0 bytes.
        {"/end/a\x1b]0;TITLE\x07\x1b[31mRED", "/end/a\\x1B]0;TITLE\\x07\\x1B[31mRED"},
        {"\x01\x7f\x1f", "\\x01\\x7F\\x1F"},
        // C1 controls: as a lone byte and in UTF-8.
        {"a\x9b"
         "31m",
         "a\\x9B31m"},
        {"a\xc2\x9b"
         "31m \xc2\x85",
         "a\\u009B31m \\u0085"},
        // Continuation bytes of UTF-8 in 0x80..0x9F are no controls.
        {"\xe4\xb8\x89 \xe2\x82\xac", "\xe4\xb8\x89 \xe2\x82\xac"},
        // The bidirectional format characters reorder the line: each one.
        {"/tmp/a\xe2\x80\xaetxt.html", "/tmp/a\\u202Etxt.html"},
        {"\xe2\x80\x8e\xe2\x80\x8f", "\\u200E\\u200F"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202A\\u202B\\u202C\\u202D"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"x\xd8\x9cy", "x\\u061Cy"},
        // Their neighbours are letters and marks that stay, and so do lone
        // bytes of Windows-1252 text that lead them in UTF-8.
        {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b\xd8\xa7",
         "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b\xd8\xa7"},
        {"\xe2t\xd8 caf\xe9", "\xe2t\xd8 caf\xe9"},
    };
    for (const Case& c : cases) EXPECT_EQ(pagelark::text::ForTerminal(c.text), c.shown) << c.text;
}

}  // namespace
