/*
 * Counts COM and OLE initialisation per thread in thread-local state. Each OLE count also holds
 * one COM count, which OleUninitialize gives back.
 */
#include "com/init.h"

namespace {

struct ThreadInit {
    int com = 0;
    int ole = 0;
    // Set by the thread's first call; every later call must ask for the same apartment kind.
    bool apartment = false;
};

thread_local ThreadInit tls;

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    const bool apartment = (coInit & COINIT_APARTMENTTHREADED) != 0;
    if (tls.com > 0) {
        if (tls.apartment != apartment) return RPC_E_CHANGED_MODE;
        ++tls.com;
        return S_FALSE;
    }
    tls.com = 1;
    tls.apartment = apartment;
    return S_OK;
}

void CoUninitialize() {
    if (tls.com > 0) --tls.com;
}

HRESULT OleInitialize(LPVOID) {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) return hr;
    ++tls.ole;
    // The result is S_OK only for the first OLE call on a thread where COM was not already
    // initialised. After an earlier CoInitialize, hr is S_FALSE, and so is the result.
    return tls.ole == 1 && hr == S_OK ? S_OK : S_FALSE;
}

void OleUninitialize() {
    if (tls.ole <= 0) return;
    --tls.ole;
    CoUninitialize();
}

namespace pagelark::com {
int ComInitCount() { return tls.com; }
int OleInitCount() { return tls.ole; }
}  // namespace pagelark::com
