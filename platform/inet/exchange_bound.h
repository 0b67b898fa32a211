// The bound of one whole exchange: how long the requests made from a handle
// may take together, from the first one's connection to the last byte read,
// with the redirects and the credentials prompts between them. It is the
// layer's own option (kOptionExchangeTimeout); WinInet bounds only each
// connection attempt and each receive. Time counts on the wall clock, which
// the network runs on, and on the layer's clock, on which a person answers
// the credentials dialog (outside tests the two are one). Shared by the
// handles made from the one it was set on; one thread at a time.
#pragma once

#include <chrono>
#include <string>

#include "win32/types.h"

namespace pagelark::inet {

class ExchangeBound {
  public:
    explicit ExchangeBound(DWORD ms) : ms_(ms) {}

    // The first request's connection starts the bound; later ones keep it.
    void Start();
    // Whether the bound has passed since the start (never before it).
    bool Passed() const;
    DWORD Ms() const { return ms_; }
    // The cause of an exchange it ended: "no complete answer in 180 s".
    std::string Cause() const;

  private:
    DWORD ms_;
    bool started_ = false;
    DWORD effectiveMs_ = 0;  // the bound as the time-out scale makes it
    std::chrono::steady_clock::time_point wallStart_;
    ULONGLONG clockStart_ = 0;
};

}  // namespace pagelark::inet
