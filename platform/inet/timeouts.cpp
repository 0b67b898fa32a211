/*
 * Scales per-handle time-outs by a process-wide factor, which ScopedTimeoutScale swaps in and
 * later restores.
 */
#include "inet/timeouts.h"

#include <algorithm>
#include <atomic>

namespace pagelark::inet {

namespace {
std::atomic<double> gScale{1.0};
}

DWORD EffectiveTimeout(DWORD ms) {
    // 0 and INFINITE pass unscaled. Other values are clamped to 1..INFINITE-1, so 180000 ms at
    // scale 0.001 gives 180.
    if (ms == 0 || ms == INFINITE) return ms;
    double scaled = static_cast<double>(ms) * gScale.load();
    return static_cast<DWORD>(std::clamp(scaled, 1.0, 4294967294.0));
}

ScopedTimeoutScale::ScopedTimeoutScale(double scale) : previous_(gScale.exchange(scale)) {}

ScopedTimeoutScale::~ScopedTimeoutScale() { gScale.store(previous_); }

}  // namespace pagelark::inet
