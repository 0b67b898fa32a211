// Dialogs built from templates held as resources: a template gives the
// dialog's caption, styles and size and its controls in dialog units, in
// tab order. Like Windows: the dialog window is created, then its controls
// in template order, then WM_INITDIALOG is sent (TRUE puts the focus on the
// first tab stop), then it is shown when its style says so; a modal dialog
// runs its own message loop until EndDialog. Templates are registered by
// id once per process (usually by a static registrar beside the dialog).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/types.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
struct MSG;
typedef MSG* LPMSG;

namespace pagelark::win {

struct DialogItemTemplate {
    int id = -1;
    std::string
        className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", or a registered class
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;                   // WS_CHILD is added, and WS_VISIBLE unless hidden
    DWORD exStyle = 0;
    bool hidden = false;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string fontName;
    int pointSize = 8;
    std::vector<DialogItemTemplate> items;
};

// Registers (or replaces) a template under its id.
void RegisterDialogTemplate(const DialogTemplate& tmpl);
// The template of that id; false when there is none.
bool FindDialogTemplate(int id, DialogTemplate* out);

// Registers a template at static-initialisation time.
struct DialogTemplateRegistrar {
    explicit DialogTemplateRegistrar(const DialogTemplate& tmpl) { RegisterDialogTemplate(tmpl); }
};

// Creates a dialog from a template that is not registered (message boxes).
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param);
// The modal loop of DialogBoxParam on an already created dialog: disables
// the owner, shows the dialog, pumps messages until EndDialog, re-enables
// the owner and returns the EndDialog result (-1 when the loop ended for
// WM_QUIT or the dialog went away). Each message is first offered to
// preTranslate (true: handled); without one IsDialogMessage is used. The
// dialog is not destroyed here.
INT_PTR RunModalDialog(HWND dialog, HWND owner, const std::function<bool(MSG*)>& preTranslate = {});
// True once EndDialog was called on the dialog; its result in *result.
bool DialogEnded(HWND dialog, INT_PTR* result);
// Pixels per dialog unit: a unit is a quarter of the base width across and
// an eighth of the base height down (the base is one character cell).
constexpr int kBaseUnitX = 8;
constexpr int kBaseUnitY = 16;

}  // namespace pagelark::win

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
#define CreateDialogA(inst, name, parent, proc) CreateDialogParamA(inst, name, parent, proc, 0)
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
#define DialogBoxA(inst, name, parent, proc) DialogBoxParamA(inst, name, parent, proc, 0)
#define CreateDialogParam CreateDialogParamA
#define CreateDialog CreateDialogA
#define DialogBoxParam DialogBoxParamA
#define DialogBox DialogBoxA
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
#define DefDlgProc DefDlgProcA
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageA
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Like CheckRadioButton: checks the button `check` and clears every other
// button of the dialog whose id lies in first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
