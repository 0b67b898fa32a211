/*
 * Times one exchange on two clocks at once. Only the first call to Start acts; it records the
 * steady clock and the layer's clock. Passed is true once either clock has run the bound as
 * EffectiveTimeout scales it, and a bound of 0 or INFINITE never passes.
 */
#include "inet/exchange_bound.h"

#include "inet/timeouts.h"
#include "win32/clock.h"

namespace pagelark::inet {

void ExchangeBound::Start() {
    if (started_) return;
    started_ = true;
    effectiveMs_ = EffectiveTimeout(ms_);
    wallStart_ = std::chrono::steady_clock::now();
    clockStart_ = clock::NowMs();
}

bool ExchangeBound::Passed() const {
    if (!started_ || ms_ == 0 || ms_ == INFINITE) return false;
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - wallStart_);
    const ULONGLONG layer = clock::NowMs() - clockStart_;
    return wall.count() >= static_cast<long long>(effectiveMs_) || layer >= effectiveMs_;
}

std::string ExchangeBound::Cause() const {
    return "no complete answer in " + std::to_string(ms_ / 1000) + " s";
}

}  // namespace pagelark::inet
