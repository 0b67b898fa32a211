// Threads, events and waits on the layer's clock.
#pragma once

#include "win32/types.h"
