// CDialog on a registered template: the message order from creation to
// destruction, message maps with reflection, data exchange, the keys of
// the dialog manager and PreTranslateMessage, EndDialog's result, and
// Cancel at once when nobody is there to answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afx.h"
#include "testkit/scripted_user.h"
#include "testkit/testkit.h"
#include "ui/front_end.h"

namespace {

using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;

// The template id under which the registrar below stores the dialog; CTestDlg hands it to CDialog,
// so DoModal looks this entry up. The control ids that follow match the items' ids, and DDX, the
// message maps and the ScriptedUser calls all address controls by these numbers.
constexpr int kTemplate = 7001;
constexpr int kEdit = 101;
constexpr int kCombo = 102;
constexpr int kApply = 103;
constexpr int kCheck = 104;

// The lambda runs at once during static initialization, so the template is registered before any
// test calls DoModal.
const pagelark::win::DialogTemplateRegistrar kRegistered([] {
    pagelark::win::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Test Dialog";
    t.cx = 200;
    t.cy = 100;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Every item gets the same 40 by 12 size; only the id, class, text and style differ.
    auto item = [](int id, const char* cls, const char* text, DWORD style) {
        pagelark::win::DialogItemTemplate i;
        i.id = id;
        i.className = cls;
        i.text = text;
        i.cx = 40;
        i.cy = 12;
        i.style = style;
        return i;
    };
    // The item order is the tab order the key cases count on: edit, combo, check, OK, Cancel,
    // Apply. The static item has id -1 and no WS_TABSTOP, so Tab skips it. BS_DEFPUSHBUTTON on OK
    // is what lets Enter give IDOK.
    t.items = {item(-1, "Static", "Name:", SS_LEFT),
               item(kEdit, "Edit", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
               item(kCombo, "ComboBox", "", WS_TABSTOP | CBS_DROPDOWNLIST),
               item(kCheck, "Button", "Check", WS_TABSTOP | BS_AUTOCHECKBOX),
               item(IDOK, "Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON),
               item(IDCANCEL, "Button", "Cancel", WS_TABSTOP),
               item(kApply, "Button", "Apply", WS_TABSTOP)};
    return t;
}());

// A combo box that handles its own selection change (reflection).
class CReflectingCombo : public CComboBox {
  public:
    // Counts the CBN_SELCHANGE notifications that were reflected back to the combo itself.
    int reflected = 0;

  protected:
    afx_msg void OnSelChange() { ++reflected; }
    DECLARE_MESSAGE_MAP()
};

// The REFLECT entry hands the parent's selection-change notification to the control.
// NotificationsAreReflectedToTheControlFirst expects the dialog's own ON_CBN_SELCHANGE handler
// then not to run.
BEGIN_MESSAGE_MAP(CReflectingCombo, CComboBox)
ON_CBN_SELCHANGE_REFLECT(OnSelChange)
END_MESSAGE_MAP()

class CTestDlg : public CDialog {
  public:
    CTestDlg() : CDialog(kTemplate) {}
    // Handlers append their names here, so the test can compare the call order against a fixed
    // list.
    std::vector<std::string> log;
    CString name = "initial";
    int checked = 0;
    int applies = 0;
    int swallowedF2 = 0;
    CReflectingCombo combo;
    CEdit edit;

  protected:
    // The controls are bound before DDX_Text and DDX_Check move data. The log entry comes last,
    // and the expected order puts "DDX load" after "OnInitDialog" and "DDX save" after "OnOK".
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, kCombo, combo);
        DDX_Control(dx, kEdit, edit);
        DDX_Text(dx, kEdit, name);
        DDX_Check(dx, kCheck, checked);
        log.push_back(dx->m_bSaveAndValidate ? "DDX save" : "DDX load");
    }
    // The log entry is made before the base call, so "OnInitDialog" precedes the load it triggers.
    // Strings are added afterwards because the combo is only bound once that load has run.
    BOOL OnInitDialog() override {
        log.push_back("OnInitDialog");
        CDialog::OnInitDialog();
        combo.AddString("one");
        combo.AddString("two");
        return TRUE;
    }
    // Returning TRUE for an F2 key-down keeps that key from reaching dispatch and the dialog
    // manager. Every other message goes through CDialog's handling, where Tab, Enter and Escape
    // take effect.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
            ++swallowedF2;
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }
    // The log entry is made before the base call, so "OnOK" comes ahead of the save exchange and
    // the destruction.
    void OnOK() override {
        log.push_back("OnOK");
        CDialog::OnOK();
    }
    void OnCancel() override {
        log.push_back("OnCancel");
        CDialog::OnCancel();
    }
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        log.push_back("OnCreate");
        return CDialog::OnCreate(cs);
    }
    afx_msg void OnShowWindow(BOOL show, UINT status) {
        log.push_back(show ? "OnShowWindow(1)" : "OnShowWindow(0)");
        CDialog::OnShowWindow(show, status);
    }
    afx_msg void OnDestroy() {
        log.push_back("OnDestroy");
        CDialog::OnDestroy();
    }
    afx_msg void OnApply() { ++applies; }
    afx_msg void OnComboChange() { log.push_back("parent sees CBN_SELCHANGE"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_WM_CREATE()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_BN_CLICKED(kApply, OnApply)
ON_CBN_SELCHANGE(kCombo, OnComboChange)
END_MESSAGE_MAP()

TEST(Dialog, MessageOrderFromCreationToEnd) {
    VirtualClock clock;
    CTestDlg dlg;
    ScriptedUser user;
    user.At(100).ExpectTitle("Test Dialog").Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const std::vector<std::string> want = {
        "OnCreate", "OnInitDialog", "DDX load", "OnShowWindow(1)", "OnOK", "DDX save", "OnDestroy"};
    EXPECT_EQ(dlg.log, want);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after DoModal";
    EXPECT_EQ(dlg.combo.m_hWnd, nullptr) << "bound controls let go of their windows";
}

TEST(Dialog, DataExchangeBothWays) {
    VirtualClock clock;
    CTestDlg dlg;
    dlg.name = "Ada";
    ScriptedUser user;
    user.At(50).Do([] {
        HWND d = GetForegroundWindow();
        char text[32] = "";
        GetDlgItemTextA(d, kEdit, text, sizeof text);
        EXPECT_STREQ(text, "Ada") << "loaded into the edit";
    });
    // Typing replaces the edit's text and the click sets the check. Enter then ends the dialog
    // with IDOK, which runs the save exchange that fills name and checked.
    user.At(100).Type(kEdit, "!").Click(kCheck).Key(VK_RETURN);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, "!") << "the edit's text was selected on focus, so typing replaced it";
    EXPECT_EQ(dlg.checked, 1);
}

// Worked example: focus starts in the edit. Five Tabs land on Apply, Enter clicks it once (applies
// 1), and Escape cancels. Eight Tabs over six stops wrap around to the check box; Space toggles
// it, and Apply is never pressed.
TEST(Dialog, KeysOfTheDialogManager) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        INT_PTR result;
        int applies;
    } cases[] = {
        {"Enter presses the default button", {VK_RETURN}, IDOK, 0},
        {"Escape gives IDCANCEL", {VK_ESCAPE}, IDCANCEL, 0},
        // Focus starts in the edit: Tab to combo, check, OK, Cancel, Apply.
        {"Enter presses the focused button",
         {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN, VK_ESCAPE},
         IDCANCEL,
         1},
        {"Tab wraps around",
         {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_SPACE, VK_ESCAPE},
         IDCANCEL,
         0},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        CTestDlg dlg;
        ScriptedUser user;
        // t starts at 100 and each key adds 10, so the keys come at 110, 120 and onward, in order.
        DWORD t = 100;
        for (int k : c.keys) user.At(t += 10).Key(k);
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_EQ(dlg.applies, c.applies) << c.name;
    }
}

TEST(Dialog, PreTranslateMessageSeesKeysFirst) {
    VirtualClock clock;
    CTestDlg dlg;
    ScriptedUser user;
    // Both F2 presses are swallowed; the Escape still passes through and cancels.
    user.At(100).Key(VK_F2).Key(VK_F2).Key(VK_ESCAPE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.swallowedF2, 2);
}

TEST(Dialog, NotificationsAreReflectedToTheControlFirst) {
    VirtualClock clock;
    CTestDlg dlg;
    ScriptedUser user;
    // Selecting index 1 ("two") raises CBN_SELCHANGE from the combo.
    user.At(100).Select(kCombo, 1).Key(VK_ESCAPE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.combo.reflected, 1);
    for (const auto& entry : dlg.log)
        EXPECT_NE(entry, "parent sees CBN_SELCHANGE") << "a reflected notification stops there";
}

TEST(Dialog, CloseBoxCancels) {
    VirtualClock clock;
    CTestDlg dlg;
    ScriptedUser user;
    // The system close command goes through OnCancel, so the result is IDCANCEL, with OnDestroy
    // logged last.
    user.At(100).Do([] { PostMessageA(GetForegroundWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.log.back(), "OnDestroy");
    EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), "OnCancel"), dlg.log.end());
}

TEST(Dialog, NobodyToAnswerGivesCancelWithoutMakingTheDialog) {
    // With nobody at the screen, DoModal must return IDCANCEL without creating a window and
    // without the virtual clock advancing. The recorded list is cleared first, so it then holds
    // only this dialog's caption.
    pagelark::testkit::NobodyAtTheScreen nobody;
    VirtualClock clock;
    CTestDlg dlg;
    pagelark::ui::ClearRecordedUnansweredDialogs();
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(GetTickCount64() - start, 0u);
    EXPECT_TRUE(dlg.log.empty()) << "not created, so nothing of it ran: " << dlg.log.front();
    EXPECT_EQ(FindWindowA(nullptr, "Test Dialog"), nullptr);
    EXPECT_EQ(pagelark::ui::RecordedUnansweredDialogs(), std::vector<std::string>{"Test Dialog"});
}

TEST(Dialog, MissingTemplateGivesMinusOne) {
    // No template is registered under 424242, so DoModal fails with -1.
    CDialog dlg(424242);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(Dialog, ModelessChildPage) {
    // A page created as a child of another window shows and takes its
    // place in the parent's children.
    pagelark::win::DialogTemplate page;
    // The id differs from kTemplate. WS_CHILD with DS_CONTROL makes the page a child of its
    // parent, and WS_VISIBLE shows it without a ShowWindow call.
    page.id = 7002;
    page.style = WS_CHILD | DS_CONTROL | WS_VISIBLE;
    page.cx = 50;
    page.cy = 20;
    pagelark::win::RegisterDialogTemplate(page);
    HWND host = CreateWindowExA(0, "Static", "host", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                nullptr, nullptr);
    // Attaching the raw host handle gives Create a CWnd parent; the host's DestroyWindow at the
    // end goes through that wrapper.
    CWnd hostWnd;
    hostWnd.Attach(host);
    CDialog pageDlg;
    ASSERT_TRUE(pageDlg.Create(7002, &hostWnd));
    EXPECT_EQ(GetParent(pageDlg.m_hWnd), host);
    EXPECT_TRUE(GetWindowLongA(pageDlg.m_hWnd, GWL_STYLE) & WS_VISIBLE);
    // The page is destroyed before its host window.
    pageDlg.DestroyWindow();
    hostWnd.DestroyWindow();
}

}  // namespace
