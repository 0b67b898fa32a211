// Who answers the dialogs and message boxes of this process: a scripted
// user (tests install one), else a person at the terminal (when stdin and
// stdout are terminals, TERM is set and PAGELARK_UI is not "none"), else
// nobody: dialogs then run unattended and message boxes take their safe
// answer at once. Also the record of every message box, for tests.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

namespace pagelark::ui {

enum class Answerer { Nobody, Script, Terminal };

Answerer CurrentAnswerer();
// The terminal test: isatty on stdin and stdout, TERM set, PAGELARK_UI not "none".
bool TerminalAvailable();
// Set while a scripted user is installed (nests).
void SetScriptedUserActive(bool active);

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
    Answerer answeredBy = Answerer::Nobody;
};
void RecordMessageBox(const MessageBoxRecord& record);
std::vector<MessageBoxRecord> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

// The captions of the modal dialogs that nobody was there to answer and
// that closed as with Cancel, for tests.
void RecordUnansweredDialog(const std::string& caption);
std::vector<std::string> RecordedUnansweredDialogs();
void ClearRecordedUnansweredDialogs();

// What a plain top-level window painted (its title and the texts it drew):
// a person at the terminal sees it in a frame, otherwise it is printed as
// one line "title: text" on standard error. With a scripted user it is left
// to the paint record. The writer can be replaced for tests (null: back to
// standard error).
void PresentWindowText(const std::string& title, const std::vector<std::string>& texts);
using PresentedTextWriter = void (*)(const std::string& output);
void SetPresentedTextWriter(PresentedTextWriter writer);

// The answer of a box that nobody answers: Cancel where the box has it,
// No for Yes/No, Abort for Abort/Retry/Ignore, OK for OK alone.
int SafeAnswer(UINT type);

}  // namespace pagelark::ui
