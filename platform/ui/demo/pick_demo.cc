// pagelark-pick [--out FILE] TEXT...: the item-pick dialog over the texts;
// prints "chosen: <text>" or "nothing chosen" (and writes the chosen text
// to FILE when given). In a terminal a person answers (or the dialog
// confirms its choice by itself after its countdown); without one it is
// not shown and nothing is chosen.
#include <cstdio>
#include <cstring>
#include <string>

#include "item_pick_dialog.h"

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
        if (FILE* f = std::fopen(out.c_str(), "wb")) {
            std::fprintf(f, "%s|%d\n", got ? chosen.GetString() : "", static_cast<int>(result));
            std::fclose(f);
        }
    }
    return got ? 0 : 1;
}
