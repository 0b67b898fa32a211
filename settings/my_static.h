// CMyStatic: a static control that, when the mouse moves over it, shows
// bitmap 135 and enables itself. The program defines it but creates none;
// bitmap 135 is not among its resources, so the picture it sets is empty.
// UI thread only.
#pragma once

#include "afx/afx.h"

class CMyStatic : public CStatic {
  public:
    afx_msg void OnMouseMove(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()
};
