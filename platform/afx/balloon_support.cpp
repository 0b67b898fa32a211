// Fonts, regions, window regions, system metrics and the frame window.
#include "afx/balloon_support.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace pagelark::afx {
namespace {
// Set by FailNextRegionCombine and cleared by the one CombineRgn call that consumes it, so exactly
// one later combine fails.
std::atomic<bool> failNextCombine{false};

// One lock guards both handle maps below; the function-local static is built on first use, so
// regions made during static construction still find it.
std::mutex& Mu() {
    static std::mutex mu;
    return mu;
}
// Regions by handle: handed out by CRgn, owned by a window after SetWindowRgn.
std::map<HRGN, std::shared_ptr<RegionData>>& Handles() {
    static std::map<HRGN, std::shared_ptr<RegionData>> h;
    return h;
}
std::map<HWND, std::shared_ptr<RegionData>>& WindowRegions() {
    static std::map<HWND, std::shared_ptr<RegionData>> w;
    return w;
}
// A handle is the address of the region's data. Registering it keeps a reference, so the data
// stays alive after the CRgn lets go (Detach), until DeleteObject erases it or SetWindowRgn looks
// it up.
HRGN HandleOf(const std::shared_ptr<RegionData>& d) {
    HRGN h = reinterpret_cast<HRGN>(d.get());
    std::lock_guard<std::mutex> lock(Mu());
    Handles()[h] = d;
    return h;
}
}  // namespace

void FailNextRegionCombine() { failNextCombine = true; }

// Boxes are half-open: left and top are inside, right and bottom are not, as in GDI.
bool RegionShape::Contains(POINT p) const {
    switch (kind) {
        case Rect:
            return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
        case RoundRect: {
            if (!(p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom))
                return false;
            // Corners are quarter ellipses of the given size.
            const double rx = ellipseWidth / 2.0, ry = ellipseHeight / 2.0;
            // A zero or negative ellipse size leaves square corners, so the box test alone
            // decides.
            if (rx <= 0 || ry <= 0) return true;
            // The point is clamped into the inner box shrunk by the radii, and then tested against
            // the ellipse around that clamped centre. With box 0,0,100,50 and ellipse 20 by 10,
            // rx=10 and ry=5. Point (0,0) gives centre (10,5) and dx=dy=-1, a sum of 2, so it is
            // outside. Point (3,5) gives dx=-0.7 and dy=0, a sum of 0.49, so it is inside.
            const double cx = p.x < box.left + rx    ? box.left + rx
                              : p.x > box.right - rx ? box.right - rx
                                                     : p.x;
            const double cy = p.y < box.top + ry      ? box.top + ry
                              : p.y > box.bottom - ry ? box.bottom - ry
                                                      : p.y;
            const double dx = (p.x - cx) / rx, dy = (p.y - cy) / ry;
            return dx * dx + dy * dy <= 1.0;
        }
        case Polygon: {
            // Even-odd rule (the alternate fill mode).
            bool inside = false;
            const size_t n = points.size();
            // Casts a ray to the right and flips on each edge that straddles p.y and is crossed
            // right of p. The straddle test ensures a.y differs from b.y, so the division is never
            // by zero.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const POINT a = points[i], b = points[j];
                if ((a.y > p.y) != (b.y > p.y) &&
                    p.x < (b.x - a.x) * static_cast<double>(p.y - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            return inside;
        }
    }
    return false;
}

bool RegionData::Contains(POINT p) const {
    for (const auto& s : shapes)
        if (s.Contains(p)) return true;
    return false;
}
}  // namespace pagelark::afx

using pagelark::afx::RegionData;
using pagelark::afx::RegionShape;

BOOL CFont::CreateFontIndirect(const LOGFONTA* description) {
    // A font is created at most once; a second call fails and keeps the first description.
    if (!description || created_) return FALSE;
    description_ = *description;
    created_ = true;
    return TRUE;
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    if (data_) return FALSE;
    data_ = std::make_shared<RegionData>();
    // An empty or inverted rectangle still succeeds, but as a region with no shapes, which
    // CombineRgn reports as NULLREGION.
    if (right > left && bottom > top) {
        RegionShape s;
        s.box = RECT{left, top, right, bottom};
        data_->shapes.push_back(s);
    }
    return TRUE;
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
    if (data_) return FALSE;
    data_ = std::make_shared<RegionData>();
    RegionShape s;
    s.kind = RegionShape::RoundRect;
    s.box = RECT{left, top, right, bottom};
    s.ellipseWidth = ew;
    s.ellipseHeight = eh;
    data_->shapes.push_back(s);
    return TRUE;
}

// The fill mode is ignored: Contains always uses the even-odd rule.
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int) {
    if (data_ || !points || count < 3) return FALSE;
    data_ = std::make_shared<RegionData>();
    RegionShape s;
    s.kind = RegionShape::Polygon;
    s.points.assign(points, points + count);
    data_->shapes.push_back(s);
    return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    // Only union is supported, and the target must already be created. The hook is checked after
    // the argument checks, so a call rejected for its arguments does not use it up.
    if (!data_ || !a || !b || !a->data_ || !b->data_ || mode != RGN_OR) return ERROR;
    if (pagelark::afx::failNextCombine.exchange(false)) return ERROR;
    // The union is built in a fresh object first, so this may also be a or b. Shapes are appended,
    // not merged: two overlapping rectangles give COMPLEXREGION.
    auto combined = std::make_shared<RegionData>();
    for (const auto& s : a->data_->shapes) combined->shapes.push_back(s);
    for (const auto& s : b->data_->shapes) combined->shapes.push_back(s);
    *data_ = *combined;
    if (data_->shapes.empty()) return NULLREGION;
    return data_->shapes.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(POINT p) const { return data_ && data_->Contains(p); }

BOOL CRgn::DeleteObject() {
    if (!data_) return FALSE;
    {
        std::lock_guard<std::mutex> lock(pagelark::afx::Mu());
        // After erasure the handle is unknown to SetWindowRgn, but a window that already took the
        // region keeps its own reference.
        pagelark::afx::Handles().erase(reinterpret_cast<HRGN>(data_.get()));
    }
    data_.reset();
    return TRUE;
}

HRGN CRgn::GetSafeHandle() const { return data_ ? pagelark::afx::HandleOf(data_) : nullptr; }

HRGN CRgn::Detach() {
    HRGN h = GetSafeHandle();
    data_.reset();
    return h;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    if (!IsWindow(hwnd)) return 0;
    std::shared_ptr<RegionData> data;
    {
        std::lock_guard<std::mutex> lock(pagelark::afx::Mu());
        auto& handles = pagelark::afx::Handles();
        auto it = handles.find(region);
        // A non-null handle that is not registered fails with 0. A null handle removes the
        // window's region.
        if (region && it == handles.end()) return 0;
        if (region) data = it->second;
        if (data)
            pagelark::afx::WindowRegions()[hwnd] = data;
        else
            pagelark::afx::WindowRegions().erase(hwnd);
    }
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

bool GetWindowRegionData(HWND hwnd, RegionData* out) {
    std::lock_guard<std::mutex> lock(pagelark::afx::Mu());
    auto it = pagelark::afx::WindowRegions().find(hwnd);
    // Also false for a window that no longer exists. A null out only tests whether a region is
    // present.
    if (it == pagelark::afx::WindowRegions().end() || !IsWindow(hwnd)) return false;
    if (out) *out = *it->second;
    return true;
}

int GetSystemMetrics(int index) {
    switch (index) {
        // A screen of 640 by 400 pixels. Any index not listed yields 0.
        case SM_CXSCREEN:
            return 80 * 8;
        case SM_CYSCREEN:
            return 25 * 16;
        case SM_CYCAPTION:
            return 16;  // one row of the terminal
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        default:
            return 0;
    }
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, LPCTSTR, DWORD exStyle) {
    // An overlapped frame always gets a caption, as the system gives it one.
    if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
    // The rectangle becomes a position plus width and height.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

// The object must therefore have been allocated with new.
void CFrameWnd::PostNcDestroy() { delete this; }
