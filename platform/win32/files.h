// File system calls: folders, attributes, find-first/next, delete, move, and the path separator helpers.
#pragma once

#include "win32/types.h"
