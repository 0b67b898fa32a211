// The scripted user's thread: waits on the clock for each step's time and
// for a dialog in front, posts its input, waits until the dialog's thread
// is idle again; afterwards it watches for dialogs left waiting.
#include "testkit/scripted_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "ui/front_end.h"
#include "win32/clock.h"
#include "win32/window.h"
#include "win32/window_internal.h"

namespace pagelark::testkit {

namespace {

// The time-out of RunStep's wait for a dialog; when it lapses, the step fails and every remaining
// step is marked done.
constexpr DWORD kFindWait = 600000;  // how long a step waits for a dialog to appear

std::string TitleOf(HWND h) {
    // Starts empty, so a failed read yields ""; longer titles are cut to fit 256 bytes.
    char buf[256] = "";
    ::GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// The top-level window in front that waits for input, or null.
HWND DialogInFront() {
    // Only tests that the foreground window is visible; callers add the check that its thread is
    // idle.
    HWND fg = ::GetForegroundWindow();
    if (!fg || !::IsWindowVisible(fg)) return nullptr;
    return fg;
}

// The id of the thread that created the window, used with win::ThreadIdle.
DWORD ThreadOf(HWND h) { return ::GetWindowThreadProcessId(h, nullptr); }

}  // namespace

// Shared by the ScriptedUser and its thread through a shared_ptr; mu guards steps, done and
// titles, while stop and started are atomic.
struct ScriptedUser::State {
    struct Step {
        // Milliseconds after startMs, taken from nextAt when the step is added.
        DWORD at;
        std::string what;
        std::function<void(HWND dialog)> act;
        // False only for Do steps, which get a null dialog.
        bool needsDialog = true;
    };
    std::mutex mu;
    std::vector<Step> steps;
    // Index of the next step; also set to steps.size() when a step finds no dialog.
    size_t done = 0;
    std::vector<std::string> titles;
    DWORD nextAt = 0;
    // How long a dialog may wait in front after the script has run out before the test fails.
    DWORD giveUpMs = 120000;
    ULONGLONG startMs = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::unique_ptr<clock::ParticipantThread> thread;

    void Run();
    void RunStep();
    bool Pending();
    bool WaitUntilTime(ULONGLONG when);
    void WaitHandled(HWND dialog);
};

// Waits until the dialog's thread has handled the input (it waits for
// messages again), or the dialog has gone, or the user is told to stop.
void ScriptedUser::State::WaitHandled(HWND dialog) {
    // The thread is looked up once, before the dialog can close.
    const DWORD tid = ThreadOf(dialog);
    clock::WaitUntil(
        [this, dialog, tid] {
            // Any of these ends the wait, so a dialog that closes or hides itself in answer to the
            // input does not block the user.
            return stop.load() || !::IsWindow(dialog) || !::IsWindowVisible(dialog) ||
                   win::ThreadIdle(tid);
        },
        INFINITE);
}

bool ScriptedUser::State::WaitUntilTime(ULONGLONG when) {
    // Loops because WaitUntil can return early on any notification: with when = startMs+500 and
    // now = startMs+200 it waits up to 300 ms, then checks again.
    for (;;) {
        const ULONGLONG now = clock::NowMs();
        if (stop) return false;
        if (now >= when) return true;
        clock::WaitUntil([this] { return stop.load(); }, static_cast<DWORD>(when - now));
    }
}

bool ScriptedUser::State::Pending() {
    std::lock_guard<std::mutex> lock(mu);
    return done < steps.size();
}

void ScriptedUser::State::Run() {
    while (!stop) {
        // Steps run one at a time; the watch below begins only when none is pending.
        if (Pending()) {
            RunStep();
            continue;
        }
        // The script has run out: a dialog that waits in front too long
        // fails the test. New steps end the watch.
        HWND seen = nullptr;
        // First finds a dialog in front whose thread is idle; stop or a new step ends this wait
        // too.
        clock::WaitUntil(
            [this, &seen] {
                if (stop || Pending()) return true;
                HWND d = DialogInFront();
                if (d && win::ThreadIdle(ThreadOf(d))) {
                    seen = d;
                    return true;
                }
                return false;
            },
            INFINITE);
        if (stop || Pending() || !seen) continue;
        // Left is true when another window comes to the front within giveUpMs.
        const bool left = clock::WaitUntil(
            [this, seen] { return stop.load() || Pending() || DialogInFront() != seen; }, giveUpMs);
        if (left || stop || Pending()) continue;
        ADD_FAILURE() << "scripted user: the script ran out while \"" << TitleOf(seen)
                      << "\" waits for an answer";
        // Posted as a click on Cancel, so the dialog's thread handles it like user input.
        PostMessageA(seen, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        WaitHandled(seen);
        // Still there (a box without Cancel): close it.
        if (IsWindow(seen) && DialogInFront() == seen) PostMessageA(seen, WM_CLOSE, 0, 0);
        // Waits for the dialog to leave so the same one is not reported again at once.
        clock::WaitUntil([this, seen] { return stop.load() || DialogInFront() != seen; }, giveUpMs);
    }
}

void ScriptedUser::State::RunStep() {
    Step step;
    {
        std::lock_guard<std::mutex> lock(mu);
        // Copied under the lock because Add may grow the vector from the test thread meanwhile.
        step = steps[done];
    }
    // On stop, done is not advanced, so the destructor counts this step as never run.
    if (!WaitUntilTime(startMs + step.at)) return;
    HWND dialog = nullptr;
    if (step.needsDialog) {
        // A dialog in front whose thread waits for input.
        clock::WaitUntil(
            [this, &dialog] {
                if (stop) return true;
                HWND d = DialogInFront();
                if (!d || !win::ThreadIdle(ThreadOf(d))) return false;
                dialog = d;
                return true;
            },
            kFindWait);
        // Checked before the null dialog so a stopping user reports no failure.
        if (stop) return;
        if (!dialog) {
            ADD_FAILURE() << "scripted user: no dialog in front for step '" << step.what << "'";
            std::lock_guard<std::mutex> lock(mu);
            // Marking every step done ends the script: Run turns to its watch, and the destructor
            // reports no steps left.
            done = steps.size();
            return;
        }
        std::lock_guard<std::mutex> lock(mu);
        titles.push_back(TitleOf(dialog));
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        // A step counts as done once it starts; act runs outside the lock.
        ++done;
    }
    step.act(dialog);
    // The next step begins only after the dialog's thread has handled this input.
    if (dialog) WaitHandled(dialog);
}

ScriptedUser::ScriptedUser() : state_(std::make_shared<State>()) {
    // Step times count from here, not from Start.
    state_->startMs = clock::NowMs();
    ui::SetScriptedUserActive(true);
    Start();
}

ScriptedUser::~ScriptedUser() {
    // Notify wakes every clock::WaitUntil so its predicate sees stop before Join.
    state_->stop = true;
    clock::Notify();
    if (state_->thread) state_->thread->Join();
    size_t left;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        // Counts steps that never started, including one stopped while waiting for its time.
        left = state_->steps.size() - state_->done;
    }
    ui::SetScriptedUserActive(false);
    if (left) ADD_FAILURE() << "scripted user: " << left << " step(s) never ran";
}

void ScriptedUser::Start() {
    // exchange makes Start take effect once; the thread holds its own copy of the shared State.
    if (state_->started.exchange(true)) return;
    auto s = state_;
    s->thread = std::make_unique<clock::ParticipantThread>([s] { s->Run(); });
}

ScriptedUser& ScriptedUser::At(DWORD ms) {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Applies to every later step until the next At; times are from construction, not from the
    // previous step.
    state_->nextAt = ms;
    return *this;
}

namespace {
void FocusIn(HWND dialog, int id) {
    HWND c = ::GetDlgItem(dialog, id);
    // With lParam TRUE, wParam is the control's handle; posting keeps the focus change ordered
    // before input posted after it.
    if (c) ::PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
}
}  // namespace

ScriptedUser& ScriptedUser::Add(std::string what, std::function<void(HWND)> act) {
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        state_->steps.push_back({state_->nextAt, std::move(what), std::move(act), true});
    }
    // Wakes Run so a pending step ends its watch for waiting dialogs.
    clock::Notify();
    return *this;
}

ScriptedUser& ScriptedUser::Select(int id, int index) {
    return Add("select " + std::to_string(index) + " in " + std::to_string(id),
               [id, index](HWND d) {
                   FocusIn(d, id);
                   if (HWND c = ::GetDlgItem(d, id))
                       ::PostMessageA(c, win::kUserSelect, static_cast<WPARAM>(index), 0);
                   else
                       ADD_FAILURE() << "scripted user: no control " << id << " to select in";
               });
}

ScriptedUser& ScriptedUser::Focus(int id) {
    return Add("focus " + std::to_string(id), [id](HWND d) { FocusIn(d, id); });
}

ScriptedUser& ScriptedUser::Type(int id, const std::string& text) {
    return Add("type '" + text + "' in " + std::to_string(id), [id, text](HWND d) {
        HWND c = ::GetDlgItem(d, id);
        if (!c) {
            ADD_FAILURE() << "scripted user: no control " << id << " to type in";
            return;
        }
        FocusIn(d, id);
        // One WM_CHAR per byte; unsigned char keeps bytes above 127 from becoming negative.
        for (unsigned char ch : text) ::PostMessageA(c, WM_CHAR, ch, 1);
    });
}

ScriptedUser& ScriptedUser::Click(int id) {
    return Add("click " + std::to_string(id), [id](HWND d) {
        if (HWND c = ::GetDlgItem(d, id))
            ::PostMessageA(c, BM_CLICK, 0, 0);
        else
            ADD_FAILURE() << "scripted user: no button " << id << " to click";
    });
}

ScriptedUser& ScriptedUser::Key(int vk) {
    return Add("key " + std::to_string(vk), [vk](HWND) {
        // Sent through win::PostInput rather than to the dialog, so the dialog found for the step
        // is not used.
        win::PostInput(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        win::PostInput(WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
    });
}

ScriptedUser& ScriptedUser::ExpectTitle(const std::string& title) {
    return Add("expect title " + title,
               [title](HWND d) { EXPECT_EQ(TitleOf(d), title) << "window in front"; });
}

ScriptedUser& ScriptedUser::Do(std::function<void()> action) {
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        // Needs no dialog, so it neither waits for one nor for the dialog's thread afterwards.
        state_->steps.push_back({state_->nextAt, "action", [action](HWND) { action(); }, false});
    }
    clock::Notify();
    return *this;
}

ScriptedUser& ScriptedUser::GiveUpAfter(DWORD ms) {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Read by Run without the lock when it starts a watch.
    state_->giveUpMs = ms;
    return *this;
}

size_t ScriptedUser::StepsDone() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Includes a step that has started but whose input may not yet be handled.
    return state_->done;
}

std::vector<std::string> ScriptedUser::TitlesSeen() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->titles;
}

}  // namespace pagelark::testkit
