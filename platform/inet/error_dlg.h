// InternetErrorDlg and its credentials prompt. For a request answered with
// 401 or 407 the dialog asks for a user name and password, showing the
// server and the realm; with an answer it attaches them to the request and
// returns ERROR_INTERNET_FORCE_RETRY (send again), otherwise ERROR_CANCELLED.
// Who answers: a prompt installed by a test; else a person at the terminal
// (standard input is a terminal and PAGELARK_UI is not "none"); else nobody,
// which is Cancel. Call it on the thread that owns the request.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "inet/wininet_constants.h"

DWORD InternetErrorDlg(HWND window, HINTERNET request, DWORD error, DWORD flags, LPVOID* data);

namespace pagelark::inet {

struct CredentialsQuestion {
    std::string server;  // host name of the request
    std::string realm;   // from the server's challenge; may be empty
    int status = 0;      // 401 or 407
};

struct Credentials {
    std::string user;
    std::string password;
};

// nullopt answers Cancel.
using CredentialsPrompt = std::function<std::optional<Credentials>(const CredentialsQuestion&)>;

// Installs the prompt that answers every credentials dialog of the process
// (tests); an empty function gives the question back to the person.
void SetCredentialsPrompt(CredentialsPrompt prompt);

// True when a person can answer at the terminal.
bool PersonCanAnswer();

}  // namespace pagelark::inet
