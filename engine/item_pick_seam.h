// How a sequence identifier asks the user to pick the next element: the
// item-pick dialog, shown modally without parent, behind one function
// pointer so that tests script the answer and never show a dialog. Engine
// calling thread only.
#pragma once

#include "afx/afx.h"

// Offers the texts; 1 and the chosen text when one was chosen, else 0.
typedef int (*ItemPicker)(CStringArray* items, CString& chosen);

// Shows the item-pick dialog (the picker in place at load).
int PickItemWithDialog(CStringArray* items, CString& chosen);
// Asks through the picker in place.
int PickItem(CStringArray* items, CString& chosen);
// Replaces the picker; null restores the dialog. Returns the one before.
ItemPicker SetItemPicker(ItemPicker picker);
