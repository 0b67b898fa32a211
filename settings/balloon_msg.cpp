// The balloon tip window.
#include "balloon_msg.h"

#include <cstdlib>

#include "resource.h"
#include "win32/commctrl.h"

// Set by CreateBalloon and cleared by DestroyBalloon. Hide acts only while it is non-null.
CBalloonMsg* g_pBalloon = nullptr;

namespace {
constexpr UINT_PTR kHideTimer = 100;
// Fractional products are computed in floating point and truncated.
int Part(double factor, int value) { return static_cast<int>(factor * value); }
}  // namespace

// Only builds the object; the window is made on the first ShowBalloon.
CBalloonMsg* CreateBalloon(LPCTSTR text, const LOGFONT& font, int shape) {
    g_pBalloon = new CBalloonMsg(text, font, shape);
    return g_pBalloon;
}

CBalloonMsg::CBalloonMsg() = default;

CBalloonMsg::CBalloonMsg(LPCTSTR text, const LOGFONT& font, int shape)
    : m_nShape(shape), m_strText(text) {
    m_font.CreateFontIndirect(&font);
}

CBalloonMsg::~CBalloonMsg() {
    // Also destroys the hidden popup that owns the balloon window.
    if (m_wndOwner.m_hWnd) m_wndOwner.DestroyWindow();
}

BEGIN_MESSAGE_MAP(CBalloonMsg, CFrameWnd)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

void CBalloonMsg::ShowBalloon(int x, int y, int w, int h, LPCTSTR text, int seconds,
                              int orientation) {
    // 1. A balloon on show keeps its text, place and timer.
    if (m_bShowing) return;
    // 2.
    m_strText = text;
    m_bShowing = 1;
    // 3. The point is at the tail's tip: the body lies above it or below it.
    int left, top, right, bottom;
    // Example: x=200, y=300, w=100, h=50 with orientation set gives left 135, top 250, right 235,
    // bottom 300. After the offsets below, this becomes 95, 150, 195, 200.
    if (orientation) {
        left = static_cast<int>(x - 0.65 * w);
        top = y - h;
        right = static_cast<int>(x + 0.35 * w);
        bottom = y;
    } else {
        left = static_cast<int>(x - 0.35 * w);
        top = y;
        right = static_cast<int>(x + 0.65 * w);
        bottom = y + h;
    }
    // 4.
    m_nLeft = left - 40;
    m_nTop = top - 100;
    m_nRight = right - 40;
    m_nBottom = bottom - 100;
    // 5.
    if (!m_bWindowCreated) CreateBalloonWindow();
    // 6.
    ShowTimed(seconds);
}

BOOL CBalloonMsg::CreateBalloonWindow() {
    // The flag is set before Create, so even a failed creation is never retried by ShowBalloon.
    m_bWindowCreated = 1;
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    // A creation that fails destroys the half-made window; the object must
    // outlive that, since g_pBalloon and the caller still hold it.
    m_bCreating = true;
    const BOOL ok =
        Create(cls, "", 0, CRect(m_nLeft, m_nTop, m_nRight, m_nBottom), nullptr, nullptr);
    m_bCreating = false;
    return ok;
}

BOOL CBalloonMsg::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    // Makes a hidden zero-size popup once. As the hwndParent of the balloon it owns the balloon
    // window.
    if (!m_wndOwner.m_hWnd) {
        if (!m_wndOwner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr))
            return FALSE;
    }
    cs.hwndParent = m_wndOwner.m_hWnd;
    return TRUE;
}

int CBalloonMsg::OnCreate(LPCREATESTRUCT cs) {
    // 1.
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    // 2.
    ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0, 0);
    // 3.
    CRect client;
    GetClientRect(&client);
    const int L = 0, T = 0, R = client.Width(), B = client.Height();
    const int W = R, H = B;
    // 4.
    POINT tail[3];
    // Example with shape set, W=200 and H=100: the body runs from (0,0) to (200,75) with 36x25
    // corner ellipses. The tail runs through (186,60), (130,100) and (140,60), pointing down from
    // the body.
    if (m_nShape) {
        m_rcText = RECT{Part(0.1, W), Part(0.1, H), Part(0.9, W), Part(0.7, H)};
        m_rgnBody.CreateRoundRectRgn(L, T, R, B - Part(0.25, H), Part(0.18, std::abs(L - R)),
                                     Part(0.25, H));
        tail[0] = POINT{L + Part(0.93, W), B - Part(0.4, H)};
        tail[1] = POINT{L + Part(0.65, W), B};
        tail[2] = POINT{L + Part(0.7, W), B - Part(0.4, H)};
    } else {
        m_rcText = RECT{Part(0.1, W), Part(0.37, H), Part(0.9, W), Part(0.9, H)};
        m_rgnBody.CreateRoundRectRgn(L, B - Part(0.75, H), R, B, Part(0.18, std::abs(L - R)),
                                     Part(0.25, H));
        tail[0] = POINT{L + Part(0.07, W), Part(0.4, H)};
        tail[1] = POINT{L + Part(0.35, W), B - H};
        tail[2] = POINT{L + Part(0.3, W), Part(0.4, H)};
    }
    m_rgnTail.CreatePolygonRgn(tail, 3, ALTERNATE);
    // 5.
    CRgn combined;
    combined.CreateRectRgn(0, 0, 0, 0);
    if (combined.CombineRgn(&m_rgnBody, &m_rgnTail, RGN_OR) == ERROR) {
        AfxMessageBox("ERROR in Combining Region", MB_OK);
        return -1;
    }
    // After SetWindowRgn succeeds the system owns the region, so it is detached from the CRgn
    // wrapper.
    SetWindowRgn(m_hWnd, combined.Detach(), TRUE);
    return 0;
}

void CBalloonMsg::ShowTimed(int seconds) {
    // 1.
    SetTimer(kHideTimer, static_cast<UINT>(seconds) * 1000u);
    // 2.
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int frame = GetSystemMetrics(SM_CYFRAME);
    // 3. The size passed is the rectangle's right and bottom coordinates
    //    themselves; only the region shows, so the extra size is unseen.
    const int y = m_nShape ? m_nTop + caption + 2 * frame : m_nTop - frame;
    // If the window was never created, only the timer is set.
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_nLeft, y, m_nRight, m_nBottom,
                       SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// Goes through g_pBalloon, so once DestroyBalloon has cleared it, the balloon is no longer hidden
// here.
void CBalloonMsg::Hide() {
    if (g_pBalloon && m_hWnd) {
        g_pBalloon->ShowWindow(SW_HIDE);
        m_bShowing = 0;
    }
}

void CBalloonMsg::HideIfShown() {
    if (m_bShowing) {
        Hide();
        m_bShowing = 0;
    }
}

void CBalloonMsg::DestroyBalloon() {
    if (!g_pBalloon || !m_hWnd) return;
    // The pointer is kept locally and the global is cleared before destruction, so Hide no longer
    // reaches the object.
    CBalloonMsg* balloon = g_pBalloon;
    balloon->KillTimer(kHideTimer);
    g_pBalloon = nullptr;
    // Destroying the window deletes the object: nothing of it is touched after.
    balloon->DestroyWindow();
}

void CBalloonMsg::PostNcDestroy() {
    // During a failed Create, the base call, which ends the object's life, is skipped.
    if (m_bCreating) return;
    m_bShowing = 0;
    CFrameWnd::PostNcDestroy();
}

// Expiry of the timer and either mouse click all hide the balloon; the window itself stays.
void CBalloonMsg::OnTimer(UINT_PTR) { Hide(); }
void CBalloonMsg::OnLButtonDown(UINT, CPoint) { Hide(); }
void CBalloonMsg::OnRButtonDown(UINT, CPoint) { Hide(); }

void CBalloonMsg::OnPaint() {
    // 1.
    CRgn region;
    // The body and tail regions are combined again on each paint.
    region.CreateRectRgn(0, 0, 0, 0);
    if (region.CombineRgn(&m_rgnBody, &m_rgnTail, RGN_OR) == ERROR) {
        AfxMessageBox("ERROR in Combining Region", MB_OK);
        return;
    }
    // 2.-5. Fill RGB(255, 255, 225), frame black, text black on a transparent
    //    background: one centred line when it fits, else word-wrapped.
    const int width = pagelark::win::TextWidthPixels(m_strText);
    // Example: text 150 pixels wide in a text rectangle 160 wide gets the single-line format. The
    // chosen format is only stored, and painting is left to Default().
    m_nLastDrawFormat = width < m_rcText.right - m_rcText.left
                            ? (DT_CENTER | DT_VCENTER | DT_SINGLELINE)
                            : (DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    Default();
}
