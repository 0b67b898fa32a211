// The registry: one file-backed store with the Reg* calls and Windows result codes.
#pragma once

#include "win32/types.h"
