/*
 * Applies the local-file rule by scheme alone. A refused navigation is traced and also noted in
 * the step record, while other refusals are only traced.
 */
#include "ie/local_files.h"

#include "ie/trace.h"
#include "ie/url.h"
#include "win32/step_record.h"

namespace pagelark::ie {

bool RefusedAsLocal(std::string_view page, std::string_view target) {
    const std::string from = UrlScheme(page);
    // Any other page scheme, file included, passes, and the target's scheme is compared exactly as
    // UrlScheme returns it.
    return (from == "http" || from == "https") && UrlScheme(target) == "file";
}

void TraceLocalRefusal(const std::string& page, const std::string& target) {
    TraceLoad("GET", target, "refused: a local file named by the network page " + page);
}

void RefuseLocalNavigation(const std::string& page, const std::string& target) {
    TraceLocalRefusal(page, target);
    pagelark::step::NoteLocalFileRefusal(target, page);
}

}  // namespace pagelark::ie
