// The choice of who answers, and the record of message boxes.
#include "ui/front_end.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/message_box.h"

namespace pagelark::ui {
namespace {

std::atomic<int> gScripted{0};

std::mutex& LogMu() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<MessageBoxRecord>& Log() {
    static auto* v = new std::vector<MessageBoxRecord>;
    return *v;
}

}  // namespace

bool TerminalAvailable() {
    const char* ui = std::getenv("PAGELARK_UI");
    if (ui && std::strcmp(ui, "none") == 0) return false;
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

Answerer CurrentAnswerer() {
    if (gScripted.load() > 0) return Answerer::Script;
    if (TerminalAvailable()) return Answerer::Terminal;
    return Answerer::Nobody;
}

void SetScriptedUserActive(bool active) {
    if (active) {
        ++gScripted;
    } else {
        --gScripted;
    }
}

void RecordMessageBox(const MessageBoxRecord& record) {
    std::lock_guard<std::mutex> lock(LogMu());
    Log().push_back(record);
}

std::vector<MessageBoxRecord> RecordedMessageBoxes() {
    std::lock_guard<std::mutex> lock(LogMu());
    return Log();
}

void ClearRecordedMessageBoxes() {
    std::lock_guard<std::mutex> lock(LogMu());
    Log().clear();
}

int SafeAnswer(UINT type) {
    switch (type & 0xF) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDCANCEL;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
    }
}

}  // namespace pagelark::ui
