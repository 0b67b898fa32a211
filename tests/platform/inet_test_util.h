// Helpers shared by the tests of the Internet classes.
#pragma once

#include "inet/inet.h"

namespace inet_test {

// The WinInet code of the exception a call throws; 0 when it throws none.
template <typename F>
DWORD ThrownCode(F&& call) {
    try {
        call();
    } catch (CInternetException* e) {
        DWORD code = e->m_dwError;
        e->Delete();
        return code;
    }
    return 0;
}

}  // namespace inet_test
