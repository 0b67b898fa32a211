// The pieces of drawing and framing that a shaped pop-up (the balloon
// tip) needs: font descriptions (LOGFONT, CFont), regions (CRgn: rectangle,
// rounded rectangle, polygon, union), window regions (SetWindowRgn: the
// window owns the region and is hit and shown only inside it), the system
// metrics of captions and frames, and CFrameWnd, whose PostNcDestroy
// deletes the object. Regions are kept as shapes and tested point by point;
// nothing is rasterised. Use on the window's thread.
#pragma once

#include <memory>
#include <vector>

#include "afx/wnd.h"

// ---- Fonts ----
#define LF_FACESIZE 32
#define OUT_DEFAULT_PRECIS 0
#define OUT_STROKE_PRECIS 3
#define DEFAULT_QUALITY 0
#define PROOF_QUALITY 2
#define FW_NORMAL 400

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;

class CFont {
  public:
    BOOL CreateFontIndirect(const LOGFONTA* description);
    const LOGFONTA& Description() const { return description_; }
    bool IsCreated() const { return created_; }

  private:
    LOGFONTA description_{};
    bool created_ = false;
};

// ---- Regions ----
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define ALTERNATE 1
#define WINDING 2

namespace pagelark::afx {
// One region as shapes; a point is inside when any shape holds it.
struct RegionShape {
    enum Kind { Rect, RoundRect, Polygon } kind = Rect;
    RECT box{};
    int ellipseWidth = 0, ellipseHeight = 0;
    std::vector<POINT> points;
    bool Contains(POINT p) const;
};
struct RegionData {
    std::vector<RegionShape> shapes;
    bool Contains(POINT p) const;
};
// Test hook: the next CombineRgn fails (as under low resources).
void FailNextRegionCombine();
}  // namespace pagelark::afx

class CRgn {
  public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                            int ellipseHeight);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // this := a combined with b; the region's kind, or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    BOOL PtInRegion(POINT p) const;
    BOOL DeleteObject();
    HRGN GetSafeHandle() const;
    operator HRGN() const { return GetSafeHandle(); }  // NOLINT: like MFC
    // Hands the region to its new owner (SetWindowRgn).
    HRGN Detach();
    const pagelark::afx::RegionData* Data() const { return data_.get(); }

  private:
    std::shared_ptr<pagelark::afx::RegionData> data_;
};

// The window's region: the window takes ownership; null removes it.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// A copy of the window's region shapes; false when it has none.
bool GetWindowRegionData(HWND hwnd, pagelark::afx::RegionData* out);

// ---- System metrics ----
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXFRAME 32
#define SM_CYFRAME 33
int GetSystemMetrics(int index);

// ---- Text drawing flags ----
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_VCENTER 0x0004
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define TRANSPARENT 1
#define RGB(r, g, b) ((DWORD)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))

// ---- Frame window ----
class CFrameWnd : public CWnd {
  public:
    using CWnd::Create;  // the general window form stays callable beside this one
    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                CWnd* parent = nullptr, LPCTSTR menuName = nullptr, DWORD exStyle = 0);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // A frame window deletes its object when its window has gone.
    void PostNcDestroy() override;
};
