// pagelark-pick [--out FILE] TEXT...: the item-pick dialog over the texts;
// prints "chosen: <text>" or "nothing chosen" (and writes the chosen text
// to FILE when given). In a terminal a person answers (or the dialog
// confirms its choice by itself after its countdown); without one it is
// not shown and nothing is chosen.
#include <cstdio>
#include <cstring>
#include <string>

#include "item_pick_dialog.h"
#include "win32/file_gate.h"

int main(int argc, char** argv) {
    std::string out;
    CStringArray items;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            items.Add(argv[i]);
        }
    }
    CItemPickDlg dialog(nullptr);
    dialog.SetItems(&items);
    const INT_PTR result = dialog.DoModal();
    CString chosen;
    const int got = dialog.GetChosen(chosen);
    if (got) {
        std::printf("chosen: %s\n", chosen.GetString());
    } else {
        std::printf("nothing chosen\n");
    }
    if (!out.empty()) {
        const std::string line = std::string(got ? chosen.GetString() : "") + "|" +
                                 std::to_string(static_cast<int>(result)) + "\n";
        (void)pagelark::files::ReplaceFileWhole(out, line);
    }
    return got ? 0 : 1;
}
