// The MFC surface as the system's code includes it.
#pragma once

#include "win32/windows.h"
#include "afx/cstring.h"
#include "afx/collections.h"
#include "afx/exception.h"
#include "afx/file.h"
#include "afx/wnd.h"
#include "afx/dialog.h"
#include "afx/controls.h"
#include "afx/thread.h"
#include "afx/app.h"
