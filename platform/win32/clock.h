// The one clock of the layer behind Sleep, GetTickCount, time, timers and
// every timed wait. Programs run on real time. Tests switch to a virtual
// clock: it stands still while any taking-part thread runs and jumps to the
// earliest deadline once every taking-part thread waits, so a 300 s wait
// costs nothing and no test sleeps for real.
//
// Threads take part when they are the thread that switched the clock to
// virtual, a thread started through the layer, or a thread inside a
// clock::Busy scope (for example one doing real I/O that a waiting thread
// is waiting on). All waits of the layer go through clock::WaitUntil, so a
// state change that may end a wait must be followed by clock::Notify().
#pragma once

#include <ctime>
#include <functional>
#include <memory>

#include "win32/types.h"

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();

namespace pagelark::clock {

// Milliseconds on the monotonic clock (virtual in tests).
ULONGLONG NowMs();
// Seconds since 1970, like time(): the wall clock, or the virtual epoch
// plus the virtual time that has passed.
time_t Time(time_t* out = nullptr);

// Waits until pred() holds or timeoutMs has passed (INFINITE waits for
// ever); pred is evaluated under the clock's lock, so it must not call back
// into the clock. Returns pred()'s last value.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs);
// Wakes every waiter to test its condition again.
void Notify();

bool IsVirtual();
// Switches the process to the virtual clock, starting at the given wall time
// (seconds since 1970); the calling thread takes part.
void UseVirtual(time_t epoch = 1262304000 /* 2010-01-01 00:00:00 UTC */);
void UseReal();
// Moves virtual time on by hand (test code between steps).
void Advance(ULONGLONG ms);

// Scope in which the current thread takes part in the virtual clock: time
// does not jump while it runs.
class Participant {
public:
    Participant();
    ~Participant();
    Participant(const Participant&) = delete;
    Participant& operator=(const Participant&) = delete;
};
using Busy = Participant;

// A thread that takes part from the moment it is started (the parent
// counts it before it runs) until its function returns. Join waits on the
// clock, so time moves on while the joining thread waits.
class ParticipantThread {
public:
    explicit ParticipantThread(std::function<void()> fn);
    ~ParticipantThread();
    ParticipantThread(const ParticipantThread&) = delete;
    ParticipantThread& operator=(const ParticipantThread&) = delete;
    void Join();
    bool Finished() const;

private:
    struct Shared;
    Shared* shared_;
};

// Counts the calling thread in without a scope; for thread entry points
// that the layer starts after the parent reserved them.
void ReserveParticipant();   // in the parent, before the thread starts
void EnterReserved();        // first thing in the new thread
void LeaveParticipant();     // last thing in the new thread

// Called when every taking-part thread waits with no deadline: in tests this
// is a hang, reported and ended instead of waiting for ever.
using DeadlockHandler = std::function<void()>;
void SetDeadlockHandler(DeadlockHandler handler);

}  // namespace pagelark::clock
