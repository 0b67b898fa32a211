// The Windows surface as the system's code includes it.
#pragma once

#include "win32/clipboard.h"
#include "win32/clock.h"
#include "win32/desktop_system.h"
#include "win32/files.h"
#include "win32/message_box.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/types.h"
#include "win32/window.h"
