/*
 * Sends each pick through one replaceable function pointer that starts as the modal dialog.
 * SetItemPicker swaps it and returns the old one, and null brings the dialog back. Built without
 * the dialog header, the dialog picker answers 0.
 */
#include "item_pick_seam.h"

#if __has_include("item_pick_dialog.h")
#include "item_pick_dialog.h"
#define PAGELARK_HAS_ITEM_PICK_DIALOG 1
#endif

namespace {

ItemPicker& CurrentPicker() {
    static ItemPicker picker = &PickItemWithDialog;
    return picker;
}

}  // namespace

int PickItemWithDialog(CStringArray* items, CString& chosen) {
#ifdef PAGELARK_HAS_ITEM_PICK_DIALOG
    CItemPickDlg dialog(nullptr);
    dialog.SetItems(items);
    dialog.DoModal();
    return dialog.GetChosen(chosen);
#else
    // Built without the dialog: nobody can be asked.
    (void)items;
    (void)chosen;
    return 0;
#endif
}

int PickItem(CStringArray* items, CString& chosen) { return CurrentPicker()(items, chosen); }

ItemPicker SetItemPicker(ItemPicker picker) {
    ItemPicker previous = CurrentPicker();
    // Null is mapped back to the dialog, so PickItem never calls through a null pointer.
    CurrentPicker() = picker ? picker : &PickItemWithDialog;
    return previous;
}
