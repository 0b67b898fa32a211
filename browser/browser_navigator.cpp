// CBrowserNavigator: the page step through the browser connector or the
// HTTP page fetcher, with the built-in per-site click rules.
#include "browser_navigator.h"

int CBrowserNavigator::m_bVisibleMode = 1;

namespace {
CString& LocalRecordRange() {
    static CString csRange;
    return csRange;
}
}  // namespace

CString GetRecordRangeText() { return LocalRecordRange(); }

void SetRecordRangeText(const CString& csRange) { LocalRecordRange() = csRange; }

CBrowserNavigator::CBrowserNavigator() : m_bRangeSeen(0) {}

CBrowserNavigator::~CBrowserNavigator() = default;

int CBrowserNavigator::Attach(HWND hIeWnd) {
    int nResult = m_Connector.Init(hIeWnd);
    return nResult > 0 ? nResult : 0;
}

int CBrowserNavigator::AttachByCookie(DWORD dwCookie) {
    int nResult = m_Connector.GetBrowserFromCookie(dwCookie);
    return nResult > 0 ? nResult : 0;
}

void CBrowserNavigator::Detach() { m_Connector.UnInitialize(); }

void CBrowserNavigator::SetVisibleMode(int nVisible) { m_bVisibleMode = nVisible; }

int CBrowserNavigator::NavigateTo(CString&, CString&, CString, CString&, CString&) { return 0; }

int CBrowserNavigator::ClickButtonAndVerify(CString, CString&, CString, CString&, CString&) {
    return 0;
}

int CBrowserNavigator::WrapPage(CString&, CString) { return 1; }

void CBrowserNavigator::ResetRunState() { m_bRangeSeen = 0; }

int CBrowserNavigator::RecordRangeStep(CString&, CString&, CString&, CString&, CString&) {
    return 0;
}
