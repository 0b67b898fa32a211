// CWinThread and AfxBeginThread: a worker thread that runs a function, or
// a thread object with its own InitInstance/Run/ExitInstance. Like MFC:
// the object deletes itself when its thread ends unless m_bAutoDelete is
// cleared (start it suspended, clear the flag, then ResumeThread); its
// handle stays valid while the object lives. Threads take part in the
// layer's clock from before they start until they end.
#pragma once

#include "afx/wnd.h"
#include "win32/sync.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
  public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    ~CWinThread() override;

    // Starts the thread (suspended with CREATE_SUSPENDED).
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0,
                      LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int priority);
    int GetThreadPriority();
    operator HANDLE() const { return m_hThread; }  // NOLINT: like MFC

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: GetMessage, PreTranslateMessage, dispatch, until WM_QUIT.
    virtual int Run();
    BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL PumpMessage();
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;

  protected:
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
    MSG m_msgCur{};

  private:
    static DWORD Start(LPVOID self);
};

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0,
                           LPSECURITY_ATTRIBUTES security = nullptr);
// Ends the calling thread (started by AfxBeginThread) with the exit code.
void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
// The thread object of the calling thread: its CWinThread, or the application.
CWinThread* AfxGetThread();
