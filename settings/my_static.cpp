// The static control that shows a picture under the mouse.
#include "my_static.h"

#include "resource.h"
#include "resources.h"

BEGIN_MESSAGE_MAP(CMyStatic, CStatic)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CMyStatic::OnMouseMove(UINT flags, CPoint point) {
    SendMessage(STM_SETIMAGE, 0 /* a bitmap */,
                reinterpret_cast<LPARAM>(LoadResourceBitmap(IDB_MYSTATIC_PICTURE)));
    EnableWindow(TRUE);
    CStatic::OnMouseMove(flags, point);
}
