// A scripted user for tests on the virtual clock: at the times given
// (milliseconds after the user was made) it acts on the dialog or message
// box in front as a person would: it selects entries, types, clicks
// buttons and presses keys. Its input is posted to the dialog's thread,
// and each step waits until that thread has handled it. While it is
// installed, message boxes are shown and wait for it. When its steps have
// run out and a dialog still waits in front for longer than the give-up
// time, the test fails and the dialog is closed with Escape, so a test
// never hangs. Make it inside a testkit::VirtualClock scope.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/types.h"

namespace pagelark::testkit {

class ScriptedUser {
  public:
    ScriptedUser();
    // Fails the test for steps that never ran; waits for the user's thread.
    ~ScriptedUser();
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The time of the steps that follow, in ms after the user was made.
    ScriptedUser& At(DWORD ms);
    // Picks entry `index` of a combo box or list box, as from its list.
    ScriptedUser& Select(int controlId, int index);
    // Gives the focus to a control (as with a click on it).
    ScriptedUser& Focus(int controlId);
    // Focuses an edit and types the text, character by character.
    ScriptedUser& Type(int controlId, const std::string& text);
    // Clicks a button (also a message box's button: IDOK, IDYES, ...).
    ScriptedUser& Click(int controlId);
    // Presses and releases a key in the window that has the focus.
    ScriptedUser& Key(int virtualKey);
    // Checks the title of the window in front before the next steps.
    ScriptedUser& ExpectTitle(const std::string& title);
    // Runs any code on the user's thread at that time.
    ScriptedUser& Do(std::function<void()> action);
    // How long a dialog may wait after the steps ran out (default 120 s).
    ScriptedUser& GiveUpAfter(DWORD ms);

    // Starts acting (done by the first dialog's wait as well; call it when
    // steps are added before anything is shown and nothing else waits).
    void Start();
    // Steps run so far, and the titles of the windows they acted on.
    size_t StepsDone() const;
    std::vector<std::string> TitlesSeen() const;

  private:
    ScriptedUser& Add(std::string what, std::function<void(HWND)> act);
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pagelark::testkit
