// The choice of who answers, and the record of message boxes.
#include "ui/front_end.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win32/message_box.h"

namespace pagelark::ui {
namespace {

// A count rather than a flag, so nested scripted users balance: each SetScriptedUserActive(true)
// is undone by one (false).
std::atomic<int> gScripted{0};

std::mutex& LogMu() {
    // Allocated and never deleted, so the lock and the log are never destroyed at process exit.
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
    // "none" wins even over a real terminal; TERM unset, empty or "dumb", or a non-tty stdin or
    // stdout, also means no terminal.
    if (ui && std::strcmp(ui, "none") == 0) return false;
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

Answerer CurrentAnswerer() {
    // Precedence: a scripted user over a terminal, a terminal over nobody.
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

namespace {
std::vector<std::string>& Unanswered() {
    // Guarded by the same mutex as the message box log.
    static std::vector<std::string> captions;
    return captions;
}
}  // namespace

void RecordUnansweredDialog(const std::string& caption) {
    std::lock_guard<std::mutex> lock(LogMu());
    Unanswered().push_back(caption);
}

std::vector<std::string> RecordedUnansweredDialogs() {
    std::lock_guard<std::mutex> lock(LogMu());
    return Unanswered();
}

void ClearRecordedUnansweredDialogs() {
    std::lock_guard<std::mutex> lock(LogMu());
    Unanswered().clear();
}

int SafeAnswer(UINT type) {
    // The low four bits select the button set; e.g. MB_YESNOCANCEL falls to default and answers
    // IDCANCEL.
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

namespace {
std::atomic<PresentedTextWriter> g_presentedWriter{nullptr};

void WriteToStandardError(const std::string& output) {
    std::fwrite(output.data(), 1, output.size(), stderr);
    std::fflush(stderr);
}

// Control bytes of a window's text are not sent to the terminal.
std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Control bytes and DEL become blanks one for one, so lengths and frame widths are unchanged;
    // bytes from 0x80 pass through.
    for (unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
    return out;
}
}  // namespace

void SetPresentedTextWriter(PresentedTextWriter writer) { g_presentedWriter = writer; }

void PresentWindowText(const std::string& title, const std::vector<std::string>& texts) {
    const Answerer answerer = CurrentAnswerer();
    // Nothing is printed for a scripted user, nor for a window that drew no text, not even its
    // title.
    if (answerer == Answerer::Script || texts.empty()) return;
    const std::string caption = Printable(title);
    std::vector<std::string> lines;
    for (const std::string& t : texts) lines.push_back(Printable(t));
    std::string output;
    if (answerer == Answerer::Terminal) {
        // The width is that of the longest of the title and lines; e.g. "Save" with "ok" and
        // "hello" gives 5, rule "+-------+" and row "| ok    |".
        size_t width = caption.size();
        for (const std::string& l : lines) width = std::max(width, l.size());
        const std::string rule = std::string(1, '+').append(width + 2, '-').append("+\n");
        auto row = [&](const std::string& l) {
            return "| " + l + std::string(width - l.size(), ' ') + " |\n";
        };
        output = rule + row(caption) + rule;
        for (const std::string& l : lines) output += row(l);
        output += rule;
    } else {
        std::string joined;
        // Joined with single blanks after the title, e.g. "Save: ok hello".
        for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
        output = caption + ": " + joined + "\n";
    }
    // Loaded once, so the writer checked for null is the one called; null means standard error,
    // flushed at once.
    PresentedTextWriter writer = g_presentedWriter.load();
    (writer ? writer : WriteToStandardError)(output);
}

}  // namespace pagelark::ui
