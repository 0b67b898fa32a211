// CDialog over a dialog template held as a resource (registered by id),
// with the MFC modal loop: DoModal creates the dialog, WM_INITDIALOG calls
// OnInitDialog (whose base exchanges data into the controls), every message
// is offered to PreTranslateMessage of the window it is for and its parents
// (the dialog's own runs the dialog keys), and EndDialog ends the loop
// with the result DoModal returns. Enter gives IDOK (or the focused or
// default button), Escape IDCANCEL; their base handlers end the dialog.
// CDataExchange and the DDX_ functions move data between members and
// controls. A dialog runs on the thread that calls DoModal. With nobody to
// answer (no scripted user, no person at the terminal) DoModal shows
// nothing and gives IDCANCEL at once, as a message box takes its safe
// answer.
#pragma once

#include "afx/exception.h"
#include "afx/wnd.h"

// Thrown by a failed data exchange; UpdateData catches it.
class CUserException : public CException {};

class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control's handle (null when the dialog has no such control).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Ends the exchange as failed, with the focus on the last control prepared.
    [[noreturn]] void Fail();

  private:
    HWND lastControl_ = nullptr;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);

class CDialog : public CWnd {
  public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // A modeless dialog (or a child page when the template says WS_CHILD).
    using CWnd::Create;  // the general window form stays callable beside this one
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

  protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    static INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()
};
