// CWinThread and AfxBeginThread.
#include "afx/thread.h"

#include "afx/app.h"

namespace {
// Set by Start for as long as the thread runs and null on every other thread, so on the
// application's own thread AfxGetThread falls back to the application.
thread_local CWinThread* tlsThread = nullptr;
}

CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
    if (m_hThread) ::CloseHandle(m_hThread);
}

// The entry point for every thread made by CreateThread. It records the id first, then runs the
// worker function if one was given, else InitInstance and Run; a failed InitInstance goes straight
// to ExitInstance. The pointer is cleared before Delete, and self must not be touched after that.
DWORD CWinThread::Start(LPVOID selfPtr) {
    auto* self = static_cast<CWinThread*>(selfPtr);
    tlsThread = self;
    self->m_nThreadID = ::GetCurrentThreadId();
    DWORD code = 0;
    if (self->m_pfnThreadProc) {
        code = self->m_pfnThreadProc(self->m_pThreadParams);
    } else if (self->InitInstance()) {
        code = static_cast<DWORD>(self->Run());
    } else {
        code = static_cast<DWORD>(self->ExitInstance());
    }
    tlsThread = nullptr;
    if (self->m_bAutoDelete) self->Delete();
    return code;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
    // A second call, while a handle is held, starts no thread.
    if (m_hThread) return FALSE;
    // Started suspended so that the handle and id are in place before it runs.
    m_hThread =
        ::CreateThread(security, stackSize, &CWinThread::Start, this, CREATE_SUSPENDED, nullptr);
    if (!m_hThread) return FALSE;
    // Resumed here unless the caller asked for a suspended thread.
    if (!(flags & CREATE_SUSPENDED)) ResumeThread();
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    // The id is known once the thread runs; the handle stays valid meanwhile.
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int priority) {
    return ::SetThreadPriority(m_hThread, priority);
}
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::InitInstance() { return FALSE; }
// The exit code is the wParam of the last message pumped, which is WM_QUIT's code after Run; it is
// 0 when nothing was pumped.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(nullptr, msg); }

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
    // A TRUE result means the message was consumed, so it is neither translated nor dispatched.
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

int CWinThread::Run() {
    while (PumpMessage()) {
    }
    return ExitInstance();
}

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD flags, LPSECURITY_ATTRIBUTES security) {
    if (!proc) return nullptr;
    auto* t = new CWinThread(proc, param);
    // Always created suspended, so the priority is set before any of the thread's code runs; it is
    // resumed below unless the caller asked for suspension.
    if (!t->CreateThread(CREATE_SUSPENDED, stackSize, security)) {
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(priority);
    if (!(flags & CREATE_SUSPENDED)) t->ResumeThread();
    return t;
}

void AfxEndThread(UINT exitCode, BOOL deleteThread) {
    if (CWinThread* t = tlsThread) {
        // With deleteThread FALSE the flag is cleared so the object outlives its thread; on a
        // thread with no CWinThread nothing is changed.
        if (!deleteThread) t->m_bAutoDelete = FALSE;
    }
    ::ExitThread(exitCode);
}

CWinThread* AfxGetThread() {
    if (tlsThread) return tlsThread;
    return AfxGetApp();
}
