/*
 * Keeps the layer's one clock: a single State behind one mutex that is never destroyed. Each
 * thread counts its participation in a thread-local counter, and the whole process counts it in
 * State. A participating thread that waits in WaitUntil registers its predicate and any finite
 * deadline. MaybeJump moves virtual time only when every counted participant is inside such a wait
 * and none of their predicates holds. Counting must come before a thread runs: ReserveParticipant
 * in the parent, then EnterReserved and LeaveParticipant in the child.
 */
#include "win32/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <map>
#include <vector>
#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>

namespace pagelark::clock {
namespace {

struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool isVirtual = false;
    ULONGLONG virtualNow = 0;
    time_t epoch = 0;
    int participants = 0;
    // Time may jump only when waiting reaches participants; a participant that is still running
    // keeps the clock still.
    int waiting = 0;                       // participants inside a wait
    // Only the key is used; the multimap allows equal deadlines, and each waiter erases its own
    // entry through the iterator it got back.
    std::multimap<ULONGLONG, int> deadlines;  // finite deadlines of waiting participants
    std::vector<const std::function<bool()>*> conditions;  // of waiting participants
    DeadlockHandler onDeadlock;
    bool fromEnvironment = false;  // a program run by a test on the virtual clock
};

State& S() {
    static State* s = new State;  // never destroyed: threads may outlive statics
    return *s;
}

// Nested scopes on one thread add up here; any value above zero makes this thread's waits count as
// participant waits.
thread_local int tlsParticipation = 0;

ULONGLONG RealNowMs() {
    using namespace std::chrono;
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// With every participant waiting, time jumps to the nearest deadline.
void MaybeJump(State& s, std::unique_lock<std::mutex>& lock) {
    if (!s.isVirtual || s.participants == 0 || s.waiting < s.participants) return;
    // A waiter whose condition already holds is about to run: no jump.
    for (const auto* cond : s.conditions) {
        // Called under s.mu, which is why the header forbids predicates that call back into the
        // clock.
        if ((*cond)()) {
            s.cv.notify_all();
            return;
        }
    }
    // No finite deadline is left, so every participant waits with INFINITE and nothing can ever
    // wake them.
    if (s.deadlines.empty()) {
        // A program run by a test may wait for ever on another process:
        // that is no hang of its own.
        if (s.fromEnvironment && !s.onDeadlock) return;
        DeadlockHandler h = s.onDeadlock;
        // The handler runs unlocked, so it may call back into the clock without deadlocking on
        // s.mu.
        lock.unlock();
        if (h) {
            h();
        } else {
            std::fprintf(stderr, "virtual clock: every thread waits for ever\n");
            std::abort();
        }
        lock.lock();
        return;
    }
    // Example: with virtualNow 1000 and deadlines {1300, 5000}, time becomes 1300; that waiter
    // ends and the others wait again.
    ULONGLONG next = s.deadlines.begin()->first;
    // A deadline may already be at or behind now when its waiter has not yet woken; time never
    // moves backward.
    if (next > s.virtualNow) s.virtualNow = next;
    s.cv.notify_all();
}

// PAGELARK_CLOCK=virtual: a test runs the program on the virtual clock,
// starting at the wall time of its start, the main thread taking part (the
// platform library is loaded, and this runs, on the main thread). Without
// it programs run on real time.
struct ClockFromEnvironment {
    // A namespace-scope object, so this runs during static initialisation, before main.
    ClockFromEnvironment() {
        const char* mode = std::getenv("PAGELARK_CLOCK");
        if (!mode || std::string_view(mode) != "virtual") return;
        UseVirtual(std::time(nullptr));
        State& s = S();
        std::lock_guard<std::mutex> lock(s.mu);
        s.fromEnvironment = true;
    }
} clockFromEnvironment;

}  // namespace

ULONGLONG NowMs() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.isVirtual ? s.virtualNow : RealNowMs();
}

time_t Time(time_t* out) {
    State& s = S();
    time_t t;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        // Example: with virtualNow 2500 the result is epoch + 2, because whole seconds are
        // truncated.
        t = s.isVirtual ? s.epoch + static_cast<time_t>(s.virtualNow / 1000) : std::time(nullptr);
    }
    if (out) *out = t;
    return t;
}

bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mu);
    if (pred()) return true;
    // A zero timeout is a plain poll of pred under the lock.
    if (timeoutMs == 0) return false;
    const bool finite = timeoutMs != INFINITE;
    if (!s.isVirtual) {
        if (!finite) {
            s.cv.wait(lock, [&] { return pred(); });
            return true;
        }
        return s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(); });
    }
    const bool counts = tlsParticipation > 0;
    // Example: now 1000 with a timeout of 300 gives 1300. For INFINITE the value is never used.
    const ULONGLONG deadline = s.virtualNow + (finite ? timeoutMs : 0);
    std::multimap<ULONGLONG, int>::iterator slot = s.deadlines.end();
    if (counts) {
        ++s.waiting;
        s.conditions.push_back(&pred);
        if (finite) slot = s.deadlines.emplace(deadline, 0);
    }
    bool ok = false;
    for (;;) {
        if (pred()) {
            ok = true;
            break;
        }
        if (finite && s.virtualNow >= deadline) break;
        // The jump may move time, run the deadlock handler, or wake others, so pred and the
        // deadline are checked again before sleeping.
        if (counts) MaybeJump(s, lock);
        if (pred()) {
            ok = true;
            break;
        }
        if (finite && s.virtualNow >= deadline) break;
        // A thread that does not take part polls so that it sees time move.
        if (counts) {
            // Virtual time moves only through a jump, Advance, or a switch of mode, and each of
            // these calls notify_all, so there is no timeout here.
            s.cv.wait(lock);
        } else {
            s.cv.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    if (counts) {
        --s.waiting;
        // The stored pointer refers to the caller's function object; it must be removed before
        // return, while that object still lives.
        s.conditions.erase(std::find(s.conditions.begin(), s.conditions.end(), &pred));
        if (slot != s.deadlines.end()) s.deadlines.erase(slot);
    }
    return ok;
}

void Notify() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.cv.notify_all();
}

bool IsVirtual() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.isVirtual;
}

void UseVirtual(time_t epoch) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    // Repeated calls only reset the epoch; the calling thread is counted once.
    if (!s.isVirtual) {
        s.isVirtual = true;
        s.virtualNow = 0;
        ++tlsParticipation;
        ++s.participants;
    }
    s.epoch = epoch;
    s.cv.notify_all();
}

void UseReal() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.isVirtual) {
        s.isVirtual = false;
        // Only a calling thread that takes part gives its count back.
        if (tlsParticipation > 0) {
            --tlsParticipation;
            --s.participants;
        }
    }
    s.cv.notify_all();
}

void Advance(ULONGLONG ms) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.isVirtual) s.virtualNow += ms;
    s.cv.notify_all();
}

Participant::Participant() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    ++tlsParticipation;
    ++s.participants;
}

Participant::~Participant() {
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mu);
    --tlsParticipation;
    --s.participants;
    s.cv.notify_all();
    // Leaving may leave every remaining participant waiting, so a jump is tried here.
    MaybeJump(s, lock);
}

void ReserveParticipant() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    // Counted before the thread exists, so time cannot jump in the gap before the new thread runs
    // EnterReserved.
    ++s.participants;
}

void EnterReserved() { ++tlsParticipation; }

void LeaveParticipant() {
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mu);
    --tlsParticipation;
    --s.participants;
    s.cv.notify_all();
    MaybeJump(s, lock);
}

struct ParticipantThread::Shared {
    std::thread thread;
    std::atomic<bool> finished{false};
};

ParticipantThread::ParticipantThread(std::function<void()> fn) : shared_(new Shared) {
    ReserveParticipant();
    Shared* sh = shared_;
    // The raw pointer stays valid because the destructor joins before it deletes Shared.
    sh->thread = std::thread([sh, fn = std::move(fn)] {
        EnterReserved();
        fn();
        // Set before LeaveParticipant, whose notify_all wakes Join's wait to see it.
        sh->finished = true;
        LeaveParticipant();
    });
}

ParticipantThread::~ParticipantThread() {
    Join();
    delete shared_;
}

void ParticipantThread::Join() {
    if (!shared_->thread.joinable()) return;
    // Waiting through the clock counts the joining thread as waiting, so time can move on while
    // the child still sleeps.
    WaitUntil([this] { return shared_->finished.load(); }, INFINITE);
    shared_->thread.join();
}

bool ParticipantThread::Finished() const { return shared_->finished.load(); }

void SetDeadlockHandler(DeadlockHandler handler) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.onDeadlock = std::move(handler);
}

}  // namespace pagelark::clock

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (!pagelark::clock::IsVirtual()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    // The predicate never holds, so the wait ends only at its deadline.
    pagelark::clock::WaitUntil([] { return false; }, milliseconds);
}

// Truncated to 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(pagelark::clock::NowMs()); }
ULONGLONG GetTickCount64() { return pagelark::clock::NowMs(); }
