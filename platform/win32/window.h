// The window manager: window handles, classes, messages, queues, timers, focus and z-order.
#pragma once

#include "win32/types.h"
