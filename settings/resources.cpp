// Dialog templates 102, 129 and 130, toolbar 138 and the string table.
#include "resources.h"

#include <cstring>
#include <map>

#include "afx/afx.h"
#include "afx/toolbar_ctrl.h"
#include "resource.h"
#include "win32/commctrl.h"

namespace {

using pagelark::win::DialogItemTemplate;
using pagelark::win::DialogTemplate;

// Positions and sizes are in dialog units, and hidden is false unless given.
DialogItemTemplate Item(int id, const char* cls, const char* text, int x, int y, int cx, int cy,
                        DWORD style, bool hidden = false) {
    DialogItemTemplate i;
    i.id = id;
    i.className = cls;
    i.text = text;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    i.style = style;
    i.hidden = hidden;
    return i;
}

DialogTemplate MainDialog() {
    DialogTemplate t;
    t.id = IDD_PAGELARKSETTINGS_DIALOG;
    // The caption must stay equal to the title ActivateRunningInstance searches for with
    // FindWindowA, or a second start would not find the running dialog.
    t.caption = PL_OPTIONS_CAPTION;
    t.cx = 211;
    t.cy = 214;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.exStyle = WS_EX_APPWINDOW;
    t.fontName = "MS Sans Serif";
    // The tab spans 7 to 190 vertically, so the four buttons sit just below it at 193, each 48
    // units wide.
    t.items = {
        Item(IDC_TAB, WC_TABCONTROLA, "Tab1", 7, 7, 198, 183, WS_TABSTOP),
        Item(IDOK, "Button", "OK", 7, 193, 48, 14, BS_PUSHBUTTON | WS_TABSTOP),
        Item(IDCANCEL, "Button", "Cancel", 55, 193, 48, 14, BS_PUSHBUTTON | WS_TABSTOP),
        Item(IDC_APPLY, "Button", "&Apply", 109, 193, 48, 14, BS_PUSHBUTTON | WS_TABSTOP),
        Item(IDC_HELP_BUTTON, "Button", "Help", 157, 193, 48, 14, BS_PUSHBUTTON | WS_TABSTOP),
    };
    return t;
}

DialogTemplate AboutBox() {
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = "About PagelarkSettings";
    t.cx = 235;
    t.cy = 55;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.fontName = "MS Sans Serif";
    t.items = {
        Item(-1, "Static", "", 11, 17, 20, 20, SS_ICON),  // icon 128
        Item(IDC_ABOUT_VERSION, "Static", "PagelarkSettings Version 1.0", 40, 10, 119, 8,
             SS_LEFT | SS_NOPREFIX),
        Item(IDC_ABOUT_RIGHTS, "Static", "Copyright (C) Kestrava", 40, 25, 119, 8, SS_LEFT),
        Item(IDOK, "Button", "OK", 178, 7, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP),
    };
    return t;
}

// DS_CONTROL with WS_EX_CONTROLPARENT lets keyboard tabbing pass between this child page and the
// main dialog's controls.
DialogTemplate GeneralPage() {
    DialogTemplate t;
    t.id = IDD_GENERAL_PAGE;
    t.cx = 190;
    t.cy = 174;
    t.style = WS_CHILD | DS_CONTROL;
    t.exStyle = WS_EX_CONTROLPARENT;
    t.fontName = "MS Sans Serif";
    // ES_NUMBER lets the edits take digits only; the 1 to 100 and 0 to 1000 limits are enforced by
    // GeneralOptionDlg, not here.
    const DWORD edit = ES_NUMBER | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    t.items = {
        Item(-1, "Button", "Navigation Mode", 17, 9, 161, 45, BS_GROUPBOX),
        Item(IDC_STATIC_MODE, "Static", "Select the mode of navigation", 23, 25, 79, 20, SS_LEFT),
        Item(IDC_VISIBLE, "Button", "Visible", 114, 25, 36, 10,
             BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP),
        Item(IDC_INVISIBLE, "Button", "Invisible", 114, 35, 41, 10,
             BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
        Item(-1, "Button", "Maximum Pages", 17, 59, 161, 45, BS_GROUPBOX | WS_GROUP),
        Item(IDC_STATIC_MAXPAGES, "Static", "Maximum number of pages to  process", 23, 75, 79, 20,
             SS_LEFT),
        Item(IDC_MAXPAGES, "Edit", "", 114, 77, 40, 14, edit),
        // In character cells this group's edges round to a box one line
        // shorter than the two above, and its label at their width takes
        // three lines: one unit taller and eight wider, the box and its
        // label take the lines the other groups take.
        Item(-1, "Button", "Wait Time", 17, 110, 161, 46, BS_GROUPBOX),
        Item(IDC_STATIC_WAITTIME, "Static", "Time to wait on each page before navigation", 23, 126,
             87, 20, SS_LEFT),
        Item(IDC_WAITTIME, "Edit", "", 114, 127, 40, 14, edit),
    };
    return t;
}

DialogTemplate CustomizePage() {
    DialogTemplate t;
    t.id = IDD_CUSTOMIZE_PAGE;
    t.cx = 195;
    t.cy = 191;
    t.style = WS_CHILD | DS_CONTROL | DS_3DLOOK;
    t.exStyle = WS_EX_CONTROLPARENT;
    t.fontName = "MS Sans Serif";
    // The list is a single-selection report view whose labels can be edited in place; the group
    // box at its top right has no text.
    t.items = {
        Item(IDC_SITE_LIST, WC_LISTVIEWA, "", 1, 16, 191, 149,
             LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | LVS_EDITLABELS |
                 WS_BORDER | WS_TABSTOP),
        Item(IDC_TOOLBAR_PLACE, "Button", "", 126, 0, 67, 18, BS_GROUPBOX),
    };
    return t;
}

pagelark::afx::ToolBarResource EntriesToolbar() {
    pagelark::afx::ToolBarResource r;
    r.id = IDR_TOOLBAR_ENTRIES;
    r.imageWidth = 16;
    r.imageHeight = 13;
    // The four commands keep this order on the toolbar; their strings follow the MFC convention of
    // putting tooltip text after the newline.
    r.commands = {ID_ENTRY_ADD, ID_ENTRY_DELETE, ID_ENTRY_DOWN, ID_ENTRY_UP};
    return r;
}

// These objects are built during static initialisation before main runs, so every template is
// registered before any dialog asks for it.
const pagelark::win::DialogTemplateRegistrar aboutRegistrar(AboutBox());
const pagelark::win::DialogTemplateRegistrar mainRegistrar(MainDialog());
const pagelark::win::DialogTemplateRegistrar generalRegistrar(GeneralPage());
const pagelark::win::DialogTemplateRegistrar customizeRegistrar(CustomizePage());
const pagelark::afx::ToolBarResourceRegistrar toolbarRegistrar(EntriesToolbar());

const std::map<UINT, const char*>& Strings() {
    // A function-local static is built on first use, so lookups from other files' static
    // initialisers still find the table filled.
    static const std::map<UINT, const char*> strings = {
        {ID_ENTRY_UP, "\nUp"},
        {ID_ENTRY_DOWN, "\nDown"},
        {ID_ENTRY_DELETE, "\nDelete"},
        {ID_ENTRY_ADD, "For new Entries \nAdd"},
        {IDS_HELP_ADDRESS, "https://pagelark.example/help/options.html"},
    };
    return strings;
}

}  // namespace

// A null buffer or non-positive size returns 0 without writing. An unknown id yields an empty
// string and 0. Otherwise at most maxChars-1 characters are copied and the text is always
// terminated: "\nDelete" (7) with maxChars 4 gives "\nDe" and returns 3.
int LoadResourceString(UINT id, char* buffer, int maxChars) {
    if (!buffer || maxChars <= 0) return 0;
    auto it = Strings().find(id);
    if (it == Strings().end()) {
        buffer[0] = '\0';
        return 0;
    }
    const int n = std::min(static_cast<int>(std::strlen(it->second)), maxChars - 1);
    std::memcpy(buffer, it->second, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

CString LoadResourceString(UINT id) {
    // Strings longer than 1023 characters come back cut to that length.
    char buffer[1024];
    LoadResourceString(id, buffer, sizeof buffer);
    return CString(buffer);
}

// Every bitmap id yields null, so STM_SETIMAGE in CMyStatic sets no picture.
HBITMAP LoadResourceBitmap(UINT) { return nullptr; }
