// Modules: GetModuleFileNameA, LoadLibraryA, GetProcAddress (by name and by ordinal), FreeLibrary.
#pragma once

#include "win32/types.h"
