// Time-outs of the Internet layer. Like WinInet, connect and receive
// time-outs are set per handle in milliseconds; they are real time (the
// network does not run on the virtual clock). Tests scale them down with
// ScopedTimeoutScale so a 180 s time-out against a silent server costs a
// fraction of a second. The scale is process-wide; set it on the test thread.
#pragma once

#include "win32/types.h"

namespace pagelark::inet {

// WinInet's defaults when nothing is set.
constexpr DWORD kDefaultConnectTimeoutMs = 60000;
constexpr DWORD kDefaultReceiveTimeoutMs = 30000;

// The layer's own option, with no WinInet number: the time in ms that all
// requests made from a handle may take together (see ExchangeBound); unset,
// they are bounded only one by one.
constexpr DWORD kOptionExchangeTimeout = 0x7E000001;

// The time-out that actually applies: ms times the scale, at least 1 ms.
DWORD EffectiveTimeout(DWORD ms);

class ScopedTimeoutScale {
  public:
    explicit ScopedTimeoutScale(double scale);
    ~ScopedTimeoutScale();
    ScopedTimeoutScale(const ScopedTimeoutScale&) = delete;
    ScopedTimeoutScale& operator=(const ScopedTimeoutScale&) = delete;

  private:
    double previous_;
};

}  // namespace pagelark::inet
