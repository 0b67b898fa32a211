// The wait before each page read: key HOLDTIME of section SETTINGS of the
// given navigate.ini, in seconds, read afresh at every call. Missing, zero
// or negative values mean no wait; values above the options program's
// limit of 1000 s are held at that limit, so a hand-edited file cannot make
// the product in milliseconds overflow.
#pragma once

#include "win32/types.h"

DWORD ReadHoldTimeMs(const char* iniPath);
