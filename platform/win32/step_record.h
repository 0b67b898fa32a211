// What went wrong inside the layer during one step of a capture, for the
// host, whose engine only answers 1 or 0: the latest top-level page load of
// the browser and the latest answer of the HTTP layer (each a failure or
// not: a later success clears an earlier failure of its kind), every failed
// write of a page file, and pages whose markup nested too deep to parse
// whole. Loads of frames and reads of files are not noted. One record per
// process, cleared by the host before a step; any thread.
#pragma once

#include <optional>
#include <string>

namespace pagelark::step {

enum class FailureKind { kWrite, kBrowserLoad, kHttpAnswer };

struct Failure {
    FailureKind kind = FailureKind::kWrite;
    std::string target;  // the address or the file's path
    std::string cause;   // "HTTP 500", "No space left on device", a curl error...
};

struct NestingCut {
    std::string url;  // the address the page was parsed for
    int bound = 0;    // the depth below which elements were left out
};

void Clear();

// A top-level browser load ended: an empty failure text means it succeeded.
void NoteBrowserLoad(const std::string& url, const std::string& failure);
// An HTTP request of the Internet layer was answered or failed (empty: fine).
void NoteHttpAnswer(const std::string& url, const std::string& failure);
void NoteWriteFailure(const std::string& path, const std::string& cause);
void NoteNestingCut(const std::string& url, int bound);

// The failure that stopped the step: the first failed write, else the
// browser's latest load when it failed, else the HTTP layer's latest answer.
std::optional<Failure> StepFailure();
// The first failed write.
std::optional<Failure> WriteFailure();
// The latest top-level browser load, when it failed.
std::optional<Failure> BrowserLoadFailure();
// The first page whose nesting was cut since the record was cleared.
std::optional<NestingCut> FirstNestingCut();

}  // namespace pagelark::step
