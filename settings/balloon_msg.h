// CBalloonMsg: the balloon tip, a top-most shaped pop-up (a rounded body
// with a pointed tail) that shows one text next to a point and hides
// itself after a number of seconds or when clicked. One balloon at a time,
// named by g_pBalloon; its window is made at the first show and reused;
// destroying the window deletes the object. It never takes the
// activation or the focus, and its owner is a hidden pop-up, so it has no
// task-bar button. User-interface thread only.
#pragma once

#include "afx/afx.h"
#include "afx/balloon_support.h"

class CBalloonMsg : public CFrameWnd {
  public:
    CBalloonMsg();
    CBalloonMsg(LPCTSTR text, const LOGFONT& font, int shape);
    ~CBalloonMsg() override;

    void ShowBalloon(int x, int y, int width, int height, LPCTSTR text, int seconds,
                     int orientation);
    void Hide();
    void HideIfShown();
    void DestroyBalloon();
    BOOL CreateBalloonWindow();
    void ShowTimed(int seconds);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();

    int m_bWindowCreated = 0;
    int m_bShowing = 0;
    int m_nShape = 1;
    RECT m_rcText{};
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    CString m_strText;
    CFont m_font;
    CRgn m_rgnTail;
    CRgn m_rgnBody;
    CWnd m_wndOwner;
    // How the last paint laid the text out (DT_ flags), for the front end and tests.
    UINT m_nLastDrawFormat = 0;

  private:
    bool m_bCreating = false;

  public:
    DECLARE_MESSAGE_MAP()
};

extern CBalloonMsg* g_pBalloon;

// A new balloon (no window yet), also stored in g_pBalloon.
CBalloonMsg* CreateBalloon(LPCTSTR text, const LOGFONT& font, int shape);
