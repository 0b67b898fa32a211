#include "inet/error_dlg.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "inet/http_file.h"
#include "win32/file_gate.h"
#include "win32/terminal_text.h"

namespace pagelark::inet {

namespace {

std::mutex gPromptMutex;
CredentialsPrompt& Installed() {
    static CredentialsPrompt prompt;
    return prompt;
}

// Text from the server goes to the terminal with its controls escaped, so a
// realm cannot move the cursor or change the terminal's state.
std::string Printable(const std::string& s) {
    return pagelark::text::ForTerminal(s.substr(0, 200));
}

// Reads one line from the terminal, at most 255 bytes; false on end or error.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (line.size() < 255) {
        ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return !line.empty();
        if (c == '\n' || c == '\r') return true;
        line += c;
    }
    return true;
}

void Say(int fd, const std::string& text) {
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
}

std::optional<Credentials> AskPerson(const CredentialsQuestion& q) {
    // The terminal through the file gate: opened without waiting, and only
    // when it is one; its reads wait for the person, which is the question.
    pagelark::files::GateResult opened;
    pagelark::files::ScopedFd terminal = pagelark::files::OpenTerminal(opened);
    if (!terminal) return std::nullopt;
    const int fd = terminal.Release();
    Say(fd, "\r\nThe server " + Printable(q.server) + " asks for a user name and password.\r\n");
    if (!q.realm.empty()) Say(fd, "Realm: " + Printable(q.realm) + "\r\n");
    Say(fd, "User name (empty line cancels): ");
    Credentials c;
    if (!ReadLine(fd, c.user) || c.user.empty()) {
        ::close(fd);
        return std::nullopt;
    }
    Say(fd, "Password: ");
    termios saved{};
    bool quiet = ::tcgetattr(fd, &saved) == 0;
    if (quiet) {
        termios noEcho = saved;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &noEcho);
    }
    bool ok = ReadLine(fd, c.password) || c.password.empty();
    if (quiet) ::tcsetattr(fd, TCSAFLUSH, &saved);
    Say(fd, "\r\n");
    ::close(fd);
    if (!ok) return std::nullopt;
    return c;
}

}  // namespace

void SetCredentialsPrompt(CredentialsPrompt prompt) {
    std::lock_guard<std::mutex> lock(gPromptMutex);
    Installed() = std::move(prompt);
}

bool PersonCanAnswer() {
    const char* ui = std::getenv("PAGELARK_UI");
    if (ui && std::strcmp(ui, "none") == 0) return false;
    return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace pagelark::inet

DWORD InternetErrorDlg(HWND /*window*/, HINTERNET request, DWORD error, DWORD flags,
                       LPVOID* /*data*/) {
    using namespace pagelark::inet;
    CHttpFile* file = CHttpFile::FromHandle(request);
    if (!file) return ERROR_INVALID_HANDLE;
    DWORD status = 0;
    bool challenged = file->QueryInfoStatusCode(status) &&
                      (status == HTTP_STATUS_DENIED || status == HTTP_STATUS_PROXY_AUTH_REQ);
    if (error == ERROR_SUCCESS && (flags & FLAGS_ERROR_UI_FILTER_FOR_ERRORS) && !challenged)
        return ERROR_SUCCESS;
    bool asksCredentials = error == ERROR_INTERNET_INCORRECT_PASSWORD ||
                           error == ERROR_INTERNET_INCORRECT_USER_NAME ||
                           (error == ERROR_SUCCESS && challenged);
    // Only the credentials question is asked here; anything else, and any
    // question nobody may see, is the safe answer.
    if (!asksCredentials || !challenged || (flags & FLAGS_ERROR_UI_FLAGS_NO_UI))
        return ERROR_CANCELLED;

    CredentialsQuestion q;
    q.server = file->GetServerName().str();
    q.realm = file->GetAuthRealm().str();
    q.status = static_cast<int>(status);
    CredentialsPrompt prompt;
    {
        std::lock_guard<std::mutex> lock(gPromptMutex);
        prompt = Installed();
    }
    std::optional<Credentials> answer;
    if (prompt)
        answer = prompt(q);
    else if (PersonCanAnswer())
        answer = AskPerson(q);
    if (!answer) return ERROR_CANCELLED;
    if (flags & FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS)
        file->SetCredentials(CString(std::string_view(answer->user)),
                             CString(std::string_view(answer->password)));
    return ERROR_INTERNET_FORCE_RETRY;
}
