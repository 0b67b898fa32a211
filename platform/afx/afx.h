// The MFC surface as the system's code includes it.
#pragma once

#include "win32/windows.h"
#include "afx/cstring.h"
#include "afx/collections.h"
#include "afx/exception.h"
#include "afx/file.h"
