/*
 * Turns each answer or transport failure of the Internet layer into the text a capture's step
 * record keeps for the address, through NoteHttpAnswer. A status below 300 is noted with empty
 * text; every other case gets a short reason.
 */
#include "inet/answer_note.h"

#include "ie/redirects.h"
#include "ie/url.h"
#include "inet/internet_exception.h"
#include "win32/step_record.h"

namespace pagelark::inet {

void NoteAnswer(const std::string& url, int status, const std::string& location) {
    std::string failure;
    // Error statuses, and 3xx codes that are not followed, are noted by their code alone, e.g.
    // "HTTP 404".
    if (status >= 400 || (status >= 300 && !pagelark::ie::IsFollowedRedirect(status))) {
        failure = "HTTP " + std::to_string(status);
    } else if (status >= 300) {
        // A followed redirect is still noted, so it stands as the cause if no later answer
        // replaces it: 302 with Location "/a b" gives "HTTP 302 to /a%20b: the redirects did not
        // end".
        failure = "HTTP " + std::to_string(status) +
                  (location.empty() ? " without a Location"
                                    : " to " + pagelark::ie::EncodeAddress(location) +
                                          ": the redirects did not end");
    }
    pagelark::step::NoteHttpAnswer(url, failure);
}

void NoteFailure(const std::string& url, DWORD error, const std::string& cause) {
    // The caller's cause wins over the code's text; when both are empty the bare code is written,
    // e.g. "Internet error 42".
    std::string text = cause.empty() ? InternetErrorText(error) : cause;
    if (text.empty()) text = "Internet error " + std::to_string(error);
    pagelark::step::NoteHttpAnswer(url, text);
}

}  // namespace pagelark::inet
