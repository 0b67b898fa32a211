// Kernel handles (threads, events, mutexes) and waits on the layer's clock.
#include "win32/sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/clock.h"

namespace pagelark::kernel {
namespace {

// Maps handle values to objects. next starts at 0x1000 and grows by 4, so no handle is 0 and no
// value is handed out twice. The Named map is also changed only under mu.
struct Table {
    std::mutex mu;
    std::map<uintptr_t, std::shared_ptr<Object>> objects;
    uintptr_t next = 0x1000;
};

// Never freed, so detached threads can still reach the table while the process exits.
Table& T() {
    static Table* t = new Table;  // never destroyed: threads may outlive statics
    return *t;
}

}  // namespace

// Hands out the first handle as 0x1000 and the next as 0x1004. The same object can sit under
// several handles (see DuplicateHandle).
HANDLE Insert(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(T().mu);
    uintptr_t h = T().next;
    T().next += 4;
    T().objects[h] = std::move(object);
    return reinterpret_cast<HANDLE>(h);
}

// Returns a shared owner, so the object stays usable after CloseHandle erases its entry. An
// unknown handle, a closed one or a pseudo-handle gives nullptr.
std::shared_ptr<Object> Lookup(HANDLE handle) {
    std::lock_guard<std::mutex> lock(T().mu);
    auto it = T().objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == T().objects.end() ? nullptr : it->second;
}

// The change runs under the table lock. clock::Notify is called only after the lock is released,
// so waiters that are woken can take the lock to re-test their objects.
void Locked(const std::function<void()>& change) {
    {
        std::lock_guard<std::mutex> lock(T().mu);
        change();
    }
    clock::Notify();
}

namespace {

// A thread: signalled once its function has returned (or it was marked
// ended by TerminateThread).
class ThreadObject : public Object {
  public:
    // Every field is read and written under the table lock. id stays 0 until RunThread sets it.
    // started tells a suspended thread that never ran apart from one that was already launched.
    bool Signalled() const override { return ended; }
    DWORD id = 0;
    bool ended = false;
    bool suspended = false;
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID param = nullptr;
};

class EventObject : public Object {
  public:
    bool Signalled() const override { return set; }
    // A manual-reset event stays set for every waiter; an auto-reset event is reset by the one
    // waiter that takes it.
    bool Acquire() override {
        if (!set) return false;
        if (!manual) set = false;
        return true;
    }
    bool manual = false;
    bool set = false;
};

class MutexObject : public Object {
  public:
    // Free (owner 0) or already owned by the caller, so the owner can take it again. Each Acquire
    // adds to count, and taking it twice needs two ReleaseMutex calls.
    bool Signalled() const override { return owner == 0 || owner == GetCurrentThreadId(); }
    bool Acquire() override {
        if (!Signalled()) return false;
        owner = GetCurrentThreadId();
        ++count;
        return true;
    }
    DWORD owner = 0;
    int count = 0;
};

// Backs the weak GetLastError and SetLastError below.
thread_local DWORD tlsLastError = 0;
// Set only on threads that RunThread runs. ExitThread and DuplicateHandle of GetCurrentThread rely
// on it being empty elsewhere.
thread_local std::shared_ptr<ThreadObject> tlsSelf;

// Maps a name to its handle. The create functions reuse an entry only while its handle is still in
// the table.
std::map<std::string, HANDLE>& Named() {
    static auto* m = new std::map<std::string, HANDLE>;
    return *m;
}

// ExitThread unwinds the thread's stack to its start with this.
struct ThreadExit {
    DWORD code;
};

// Publishes the thread id through Locked so that the wait in CreateThread for the id wakes. An
// exit code already set by TerminateThread is kept. The final Locked signals the handle for its
// waiters before the thread leaves the clock.
void RunThread(std::shared_ptr<ThreadObject> t) {
    clock::EnterReserved();
    tlsSelf = t;
    Locked([&] { t->id = GetCurrentThreadId(); });
    DWORD code = 0;
    try {
        code = t->start ? t->start(t->param) : 0;
    } catch (const ThreadExit& e) {
        code = e.code;
    }
    Locked([&] {
        if (!t->ended) t->exitCode = code;
        t->ended = true;
    });
    tlsSelf.reset();
    clock::LeaveParticipant();
}

// started is set and the participant is reserved before the std::thread exists, so the clock
// counts the thread before it runs. The copied shared_ptr keeps the object alive after the thread
// is detached.
void Launch(const std::shared_ptr<ThreadObject>& t) {
    t->started = true;
    clock::ReserveParticipant();
    std::thread(RunThread, t).detach();
}

}  // namespace
}  // namespace pagelark::kernel

using namespace pagelark::kernel;

// Cached per thread from gettid, which is never 0; MutexObject relies on that, since owner 0 means
// free.
DWORD GetCurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
// Pseudo-handles (-2 for the thread, -1 for the process) are never in the table, so Lookup gives
// nullptr for them.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// Stand-ins until the file layer's own definitions are linked in; theirs win.
__attribute__((weak)) DWORD GetLastError() { return tlsLastError; }
__attribute__((weak)) void SetLastError(DWORD error) { tlsLastError = error; }

// A null start fails with ERROR_INVALID_PARAMETER and creates no handle. With CREATE_SUSPENDED the
// thread is not launched until ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<ThreadObject>();
    t->start = start;
    t->param = param;
    t->suspended = (flags & CREATE_SUSPENDED) != 0;
    HANDLE h = Insert(t);
    if (!t->suspended) Launch(t);
    if (threadId) {
        // The id is known once the thread runs; wait for it on the clock.
        pagelark::clock::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(T().mu);
                // A suspended thread has not run, so *threadId is set to 0 for it instead of
                // waiting forever.
                return t->suspended || t->id != 0;
            },
            INFINITE);
        *threadId = t->id;
    }
    return h;
}

// Returns 1 when the thread was suspended, 0 when it was not, and -1 for a handle that is no
// thread. Launch runs at most once because of started.
DWORD ResumeThread(HANDLE thread) {
    auto t = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    if (!t) return static_cast<DWORD>(-1);
    bool launch = false;
    {
        std::lock_guard<std::mutex> lock(T().mu);
        if (t->suspended) {
            t->suspended = false;
            launch = !t->started;
        } else {
            return 0;
        }
    }
    if (launch) Launch(t);
    return 1;
}

// A thread that has not ended reports STILL_ACTIVE.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto t = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    if (!t || !exitCode) return FALSE;
    std::lock_guard<std::mutex> lock(T().mu);
    *exitCode = t->ended ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

// Only the first end sets the code; RunThread later keeps it. Locked wakes waiters on the handle.
BOOL TerminateThread(HANDLE thread, DWORD exitCode) {
    auto t = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    if (!t) return FALSE;
    Locked([&] {
        if (!t->ended) {
            t->ended = true;
            t->exitCode = exitCode;
        }
    });
    return TRUE;
}

// The priority is only stored. The pseudo-handle of the current thread gives TRUE without storing
// anything.
BOOL SetThreadPriority(HANDLE thread, int priority) {
    auto t = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    if (!t) return thread == GetCurrentThread();
    std::lock_guard<std::mutex> lock(T().mu);
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto t = std::dynamic_pointer_cast<ThreadObject>(Lookup(thread));
    if (!t) return THREAD_PRIORITY_NORMAL;
    std::lock_guard<std::mutex> lock(T().mu);
    return t->priority;
}

// An existing name returns the same handle with ERROR_ALREADY_EXISTS, and manualReset and
// initialState are ignored. A new event sets the last error to 0.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (name && *name) {
        std::lock_guard<std::mutex> lock(T().mu);
        auto it = Named().find(name);
        if (it != Named().end() && T().objects.count(reinterpret_cast<uintptr_t>(it->second))) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return it->second;
        }
    }
    auto e = std::make_shared<EventObject>();
    e->manual = manualReset != FALSE;
    e->set = initialState != FALSE;
    HANDLE h = Insert(e);
    if (name && *name) {
        std::lock_guard<std::mutex> lock(T().mu);
        Named()[name] = h;
    }
    SetLastError(0);
    return h;
}

BOOL SetEvent(HANDLE event) {
    auto e = std::dynamic_pointer_cast<EventObject>(Lookup(event));
    if (!e) return FALSE;
    Locked([&] { e->set = true; });
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto e = std::dynamic_pointer_cast<EventObject>(Lookup(event));
    if (!e) return FALSE;
    Locked([&] { e->set = false; });
    return TRUE;
}

// With initialOwner the caller owns the mutex once, so count is 1.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    if (name && *name) {
        std::lock_guard<std::mutex> lock(T().mu);
        auto it = Named().find(name);
        if (it != Named().end() && T().objects.count(reinterpret_cast<uintptr_t>(it->second))) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return it->second;
        }
    }
    auto m = std::make_shared<MutexObject>();
    if (initialOwner) {
        m->owner = GetCurrentThreadId();
        m->count = 1;
    }
    HANDLE h = Insert(m);
    if (name && *name) {
        std::lock_guard<std::mutex> lock(T().mu);
        Named()[name] = h;
    }
    SetLastError(0);
    return h;
}

// Fails for a thread that does not own the mutex. The owner is cleared when count reaches 0.
BOOL ReleaseMutex(HANDLE mutex) {
    auto m = std::dynamic_pointer_cast<MutexObject>(Lookup(mutex));
    if (!m) return FALSE;
    bool ok = false;
    Locked([&] {
        if (m->owner == GetCurrentThreadId() && m->count > 0) {
            ok = true;
            if (--m->count == 0) m->owner = 0;
        }
    });
    return ok;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
    return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs);
}

// Like WaitForMultipleObjects: with waitAll every object must be signalled
// at once; otherwise the lowest signalled index wins. Objects are taken
// (auto-reset events reset, mutexes owned) only when the wait succeeds.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
    // Fails for no handles or for more than 64 handles.
    if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Every handle is resolved first; one unknown handle fails the whole wait with
    // ERROR_INVALID_HANDLE.
    std::vector<std::shared_ptr<Object>> objs;
    for (DWORD i = 0; i < count; ++i) {
        auto o = Lookup(handles[i]);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objs.push_back(std::move(o));
    }
    // Only tests the objects and takes none; the objects are taken below.
    auto ready = [&]() -> bool {
        std::lock_guard<std::mutex> lock(T().mu);
        if (waitAll) {
            for (auto& o : objs)
                if (!o->Signalled()) return false;
            return true;
        }
        for (auto& o : objs)
            if (o->Signalled()) return true;
        return false;
    };
    const ULONGLONG start = pagelark::clock::NowMs();
    for (;;) {
        // The time left: with a timeout of 100 ms and 30 ms spent, left is 70; once the time is
        // spent, left is 0.
        DWORD left = timeoutMs;
        if (timeoutMs != INFINITE) {
            ULONGLONG spent = pagelark::clock::NowMs() - start;
            left = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
        }
        const bool ok = pagelark::clock::WaitUntil(ready, left);
        if (ok) {
            // Take the objects; another waiter may have been quicker.
            std::lock_guard<std::mutex> lock(T().mu);
            // The objects are checked again under the lock, because another waiter may have taken
            // one after WaitUntil returned. Nothing is taken unless every object is still
            // signalled.
            if (waitAll) {
                bool all = true;
                for (auto& o : objs) all = all && o->Signalled();
                if (all) {
                    for (auto& o : objs) o->Acquire();
                    return WAIT_OBJECT_0;
                }
            } else {
                // The lowest index that is signalled and can be acquired wins.
                for (DWORD i = 0; i < count; ++i)
                    if (objs[i]->Signalled() && objs[i]->Acquire()) return WAIT_OBJECT_0 + i;
            }
        }
        // A lost race after a successful wait loops again with the time left recomputed; an
        // unsuccessful wait with no time left returns WAIT_TIMEOUT.
        if (!ok && left == 0) return WAIT_TIMEOUT;
        if (!ok && timeoutMs != INFINITE && pagelark::clock::NowMs() - start >= timeoutMs)
            return WAIT_TIMEOUT;
    }
}

// Erases only this handle, plus any names that point to it; other handles to the same object stay
// valid. OnClose runs outside the lock.
BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<Object> o;
    {
        std::lock_guard<std::mutex> lock(T().mu);
        auto it = T().objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == T().objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        o = it->second;
        T().objects.erase(it);
        for (auto n = Named().begin(); n != Named().end();) {
            n = n->second == handle ? Named().erase(n) : std::next(n);
        }
    }
    o->OnClose();
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD) {
    if (!target) return FALSE;
    // The current-thread pseudo-handle becomes a real handle only on a thread started here; on
    // other threads it falls through to Lookup and fails. The process arguments are ignored.
    if (source == GetCurrentThread() && pagelark::kernel::tlsSelf) {
        *target = Insert(pagelark::kernel::tlsSelf);
        return TRUE;
    }
    auto o = Lookup(source);
    if (!o) return FALSE;
    *target = Insert(o);
    return TRUE;
}

// Ends a thread started through the layer, unwinding its stack (so its
// destructors run); on any other thread it does nothing.
void ExitThread(DWORD exitCode) {
    // RunThread catches the exception, so the thread's destructors run before it ends with
    // exitCode.
    if (pagelark::kernel::tlsSelf) throw pagelark::kernel::ThreadExit{exitCode};
}
