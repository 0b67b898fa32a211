// Profile (INI) files: GetPrivateProfileStringA and its siblings over real files.
#pragma once

#include "win32/types.h"
