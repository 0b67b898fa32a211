// COM and OLE initialisation, counted per thread like the real calls: the
// first CoInitialize(Ex) of a thread gives S_OK, later ones S_FALSE (each
// must be balanced by CoUninitialize), asking for the other apartment kind
// gives RPC_E_CHANGED_MODE without counting. OleInitialize initialises COM
// as a single-threaded apartment and counts itself as well.
#pragma once

#include "com/unknown.h"

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

namespace pagelark::com {
// The calling thread's counts, for tests.
int ComInitCount();
int OleInitCount();
}  // namespace pagelark::com
