// The built-in controls: the combo box's list and selection results, the
// edit's typing rules, undo and notifications, and the buttons' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afx.h"
#include "win32/module.h"

namespace {

// A parent that logs the notifications of its controls.
std::vector<std::string>* gNotes = nullptr;
// Logs each WM_COMMAND as "id:code:text", with the control's text read through DefWindowProcA on
// the control handle in lp. Text longer than 63 characters is cut off, and nothing is logged
// unless a Parent has set gNotes.
LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && gNotes) {
        char text[64] = "";
        DefWindowProcA(reinterpret_cast<HWND>(lp), WM_GETTEXT, sizeof text,
                       reinterpret_cast<LPARAM>(text));
        gNotes->push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)) + ":" +
                          text);
    }
    return DefWindowProcA(h, m, wp, lp);
}

// The class is registered once per process. Since gNotes is a single global, only the most
// recently built Parent receives notes, and its destructor stops logging.
struct Parent {
    HWND hwnd;
    std::vector<std::string> notes;
    Parent() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "PlControlsParent";
            RegisterClassA(&wc);
            registered = true;
        }
        hwnd = CreateWindowExA(0, "PlControlsParent", "p", WS_POPUP, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
        gNotes = &notes;
    }
    ~Parent() {
        gNotes = nullptr;
        DestroyWindow(hwnd);
    }
    // The id goes in the HMENU argument, which is how it comes back as LOWORD(wp) in the parent's
    // notes.
    HWND Child(const char* cls, DWORD style, int id) const {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 12, hwnd,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
};

TEST(Controls, ComboBoxListAndSelection) {
    Parent p;
    CComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(p.Child("ComboBox", CBS_DROPDOWNLIST, 5)));
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "nothing selected at first";
    EXPECT_EQ(combo.AddString("beta"), 0);
    EXPECT_EQ(combo.AddString("alpha"), 1) << "not sorted without CBS_SORT";
    // The list is now gamma, beta, alpha.
    EXPECT_EQ(combo.InsertString(0, "gamma"), 0);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "a bad index clears the selection";
    EXPECT_EQ(combo.SetCurSel(2), 2);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "alpha") << "a drop-down list shows its selection";
    combo.GetLBText(1, text);
    EXPECT_EQ(text, "beta");
    char buf[8] = "x";
    EXPECT_EQ(combo.GetLBText(9, buf), CB_ERR);
    // Index 0 is "gamma", 5 characters.
    EXPECT_EQ(combo.GetLBTextLen(0), 5);
    EXPECT_EQ(combo.FindStringExact(-1, "BETA"), 1) << "without case";
    // A prefix search from -1 starts at the top. Searching from 2 starts after index 2 and wraps
    // to "gamma" at 0.
    EXPECT_EQ(combo.FindString(-1, "al"), 2);
    EXPECT_EQ(combo.FindString(2, "g"), 0) << "the search wraps around";
    EXPECT_TRUE(p.notes.empty()) << "programmatic changes do not notify";
    // Returns the 2 items left. The deleted item was the selected one, so the selection is
    // cleared.
    EXPECT_EQ(combo.DeleteString(2), 2);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);

    CComboBox sorted;
    sorted.SubclassWindow(p.Child("ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 6));
    sorted.AddString("b");
    sorted.AddString("C");
    // Sorting ignores case: a, b, C. So "a" goes to 0 and "C" ends at 2.
    EXPECT_EQ(sorted.AddString("a"), 0);
    EXPECT_EQ(sorted.FindStringExact(-1, "C"), 2);
}

TEST(Controls, ComboBoxKeysNotifyTheParent) {
    Parent p;
    HWND c = p.Child("ComboBox", CBS_DROPDOWNLIST, 7);
    for (const char* s : {"one", "two", "three"})
        SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(c, CB_SETCURSEL, 0, 0);
    // Each VK_DOWN moves the selection and sends code 1 with the new text. From "one" the moves
    // give "two" and "three", and VK_HOME goes back to "one".
    SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);  // already at the end: nothing
    SendMessageA(c, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(p.notes, (std::vector<std::string>{"7:1:two", "7:1:three", "7:1:one"}));
    p.notes.clear();
    // From "one", the first item after it starting with 't' is "two".
    SendMessageA(c, WM_CHAR, 't', 0);
    EXPECT_EQ(p.notes, (std::vector<std::string>{"7:1:two"})) << "a typed letter selects";
}

TEST(Controls, EditTypingUndoAndNotifications) {
    Parent p;
    CEdit edit;
    edit.SubclassWindow(p.Child("Edit", ES_NUMBER, 9));
    edit.SetWindowText("12");
    // 1024 is EN_UPDATE (0x400) and 768 is EN_CHANGE (0x300). Text set by a message cannot be
    // undone, as the next check shows.
    EXPECT_EQ(p.notes, (std::vector<std::string>{"9:1024:12", "9:768:12"}))
        << "WM_SETTEXT raises EN_UPDATE then EN_CHANGE";
    EXPECT_FALSE(edit.CanUndo());
    p.notes.clear();
    edit.SetSel(2, 2);  // caret at the end
    SendMessageA(edit, WM_CHAR, 'x', 0);
    EXPECT_TRUE(p.notes.empty()) << "ES_NUMBER refuses a letter";
    SendMessageA(edit, WM_CHAR, '3', 0);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "123");
    // The accepted '3' sends an EN_UPDATE and an EN_CHANGE.
    EXPECT_EQ(p.notes.size(), 2u);
    EXPECT_TRUE(edit.CanUndo());
    EXPECT_TRUE(edit.Undo());
    edit.GetWindowText(text);
    EXPECT_EQ(text, "12") << "undo restores the text before the keystroke";
    edit.EmptyUndoBuffer();
    EXPECT_FALSE(edit.CanUndo());
    // An end of -1 selects everything, so GetSel reports 0 to 2 for "12".
    edit.SetSel(0, -1);
    int a = -1, b = -1;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    SendMessageA(edit, WM_CHAR, '7', 0);
    edit.GetWindowText(text);
    EXPECT_EQ(text, "7") << "typing replaces the selection";
    edit.SetReadOnly(TRUE);
    // A read-only edit ignores the keystroke and the text stays "7".
    SendMessageA(edit, WM_CHAR, '8', 0);
    edit.GetWindowText(text);
    EXPECT_EQ(text, "7");
}

// Code 0 in the notes is BN_CLICKED, and the text after the last colon is empty because the
// buttons have no text.
TEST(Controls, ButtonsCheckAndClick) {
    Parent p;
    CButton box;
    box.SubclassWindow(p.Child("Button", BS_AUTOCHECKBOX, 11));
    // WS_GROUP on r1 starts a group that r2 joins, so clicking r2 unchecks r1.
    HWND r1 = p.Child("Button", BS_AUTORADIOBUTTON | WS_GROUP, 12);
    HWND r2 = p.Child("Button", BS_AUTORADIOBUTTON, 13);
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    box.SendMessage(BM_CLICK);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    SendMessageA(r1, BM_CLICK, 0, 0);
    SendMessageA(r2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "one radio of a group";
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(p.notes, (std::vector<std::string>{"11:0:", "12:0:", "13:0:"}));
    EnableWindow(box, FALSE);
    box.SendMessage(BM_CLICK);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED) << "a disabled button ignores clicks";
}

// The application object of a library runs InitInstance at load time and
// ExitInstance at unload; this test program plays the library.
struct TestApp : CWinApp {
    TestApp() : CWinApp(nullptr) {}
    // Counts the runs, so the test below can check that InitInstance ran exactly once before any
    // test.
    BOOL InitInstance() override {
        ++inits;
        return CWinApp::InitInstance();
    }
    int inits = 0;
};
TestApp gTestApp;
AFX_LIBRARY_APP(gTestApp);

TEST(Controls, LibraryApplicationObject) {
    EXPECT_EQ(gTestApp.inits, 1) << "InitInstance ran at load";
    EXPECT_EQ(AfxGetApp(), &gTestApp);
    EXPECT_STREQ(AfxGetAppName(), "tests_platform") << "the module's name without extension";
    EXPECT_NE(AfxGetInstanceHandle(), nullptr);
}

// A library loaded by a program that has an application object keeps its own:
// its code sees its object and name, the program's code still sees the
// program's, before, during and after the library's life.
TEST(Controls, ProgramAndLibraryKeepTheirOwnApplicationObjects) {
    // LastLoadError gives the loader's reason if the library cannot be loaded.
    HMODULE module = LoadLibraryA((std::string(PAGELARK_BIN) + "/AppModule.dll").c_str());
    ASSERT_NE(module, nullptr) << pagelark::module::LastLoadError();
    auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "AppModuleAppName"));
    auto app = reinterpret_cast<void* (*)()>(GetProcAddress(module, "AppModuleApp"));
    auto own = reinterpret_cast<void* (*)()>(GetProcAddress(module, "AppModuleOwnObject"));
    ASSERT_TRUE(name && app && own);
    EXPECT_STREQ(name(), "ModuleApp");
    // The library's own code gets back its own application object from AfxGetApp.
    EXPECT_EQ(app(), own());
    EXPECT_EQ(AfxGetApp(), &gTestApp);
    EXPECT_STREQ(AfxGetAppName(), "tests_platform");
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(AfxGetApp(), &gTestApp);
    EXPECT_STREQ(AfxGetAppName(), "tests_platform");
}

}  // namespace
