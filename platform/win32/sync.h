// Threads, events, mutexes and waits. Every wait runs on the layer's clock,
// so a test on the virtual clock never waits for real; threads started here
// take part in the virtual clock from before they run until they return.
// Like Windows: a thread handle is signalled when its thread has ended, an
// auto-reset event wakes one waiter and resets itself, a manual-reset event
// stays set; handles are closed with CloseHandle and never reused. Any
// thread may call these functions.
#pragma once

#include <functional>
#include <memory>

#include "win32/files.h"  // SECURITY_ATTRIBUTES, GetLastError, INVALID_HANDLE_VALUE
#include "win32/types.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID);

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004
#define MAXIMUM_WAIT_OBJECTS 64
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// A thread cannot be stopped from outside here: the handle is marked ended
// with the exit code and the thread runs on until its function returns.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
void ExitThread(DWORD exitCode);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
#define CreateEvent CreateEventA
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
#define CreateMutex CreateMutexA
BOOL ReleaseMutex(HANDLE mutex);

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);
BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);

namespace pagelark::kernel {

// A kernel object behind a HANDLE. Signalled() is called under the kernel
// lock and must only read state; Acquire() takes a signalled object for one
// waiter (resets an auto-reset event, owns a mutex) and says whether it could.
class Object {
  public:
    virtual ~Object() = default;
    virtual bool Signalled() const { return false; }
    virtual bool Acquire() { return Signalled(); }
    virtual void OnClose() {}
};

// Puts an object into the handle table; handles are never reused.
HANDLE Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HANDLE handle);
// Changes of an object's state go through here so that waiters wake up.
void Locked(const std::function<void()>& change);

}  // namespace pagelark::kernel
