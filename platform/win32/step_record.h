// What went wrong inside the layer during one step of a capture, for the
// host, whose engine only answers 1 or 0: the latest page load of the
// browser (a top-level one, or a frame's own navigation) and the latest
// answer of the HTTP layer (each a failure or not: a later success clears
// an earlier failure of its kind), every failed write of a page file, the
// first address refused as the next page (a local file that a network page
// asked for, or one the page fetcher cannot fetch), pages whose markup
// nested too deep to parse whole, pages the page fetcher took only up to a
// NUL byte, the frames the latest top-level load left blank, and the frames
// of the latest page load that did not load. The loads of the frames that a
// page's own load brings do not fail the step, and reads of files are not
// noted. One record per process, cleared by the host before a step; any
// thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pagelark::step {

enum class FailureKind { kWrite, kRefused, kBrowserLoad, kHttpAnswer };

struct Failure {
    FailureKind kind = FailureKind::kWrite;
    std::string target;  // the address or the file's path
    // "HTTP 500", "No space left on device", a curl error...; for a refusal
    // why the address was refused: "is not an http address".
    std::string cause;
};

struct NestingCut {
    std::string url;  // the address the page was parsed for
    int bound = 0;    // the depth below which elements were left out
};

struct FramesLeftBlank {
    std::string url;    // the top-level page
    int count = 0;      // frames past the browser's bounds of frame loads, left blank
    int pastBytes = 0;  // frames left blank that would have taken the page past its bytes
};

// A frame that a page's own load brought, whose load failed: it shows its
// error document.
struct FailedFrame {
    std::string url;    // the address the frame asked for
    std::string cause;  // "HTTP 404", the connection's error...
};

void Clear();

// Within the scope, what the calling thread does is not the capture's own
// work (a live copy of another process's browser window loading its page),
// and nothing of it is noted.
class Unnoted {
  public:
    Unnoted();
    ~Unnoted();
    Unnoted(const Unnoted&) = delete;
    Unnoted& operator=(const Unnoted&) = delete;
};

// A page load of the browser ended (a top-level one, or a frame's own
// navigation): an empty failure text means it succeeded.
void NoteBrowserLoad(const std::string& url, const std::string& failure);
// An HTTP request of the Internet layer was answered or failed (empty: fine).
void NoteHttpAnswer(const std::string& url, const std::string& failure);
void NoteWriteFailure(const std::string& path, const std::string& cause);
void NoteNestingCut(const std::string& url, int bound);
// The page fetcher took the body of `url` as text up to a NUL byte, which
// left out what followed it.
void NoteNulByteCut(const std::string& url);
// A navigation to the local file `target`, asked for by the network page
// `page`, was refused.
void NoteLocalFileRefusal(const std::string& target, const std::string& page);
// The page fetcher was given `target`, which is no absolute http address.
void NoteNotHttpRefusal(const std::string& target);
// A load of `target` was refused for its authority: `fault` says why ("has a
// host that cannot be written in ASCII").
void NoteAddressRefusal(const std::string& target, const std::string& fault);
// A top-level load ended with `count` frames left blank by the bounds of
// frame loads and `pastBytes` by the bound of the page's bytes with all its
// frames (both 0: none, which clears an earlier note).
void NoteFramesLeftBlank(const std::string& url, int count, int pastBytes);
// A page load ended (a top-level one, or a frame's own navigation) with
// these frames of its page failed (none: clears an earlier note).
void NoteFailedFrames(std::vector<FailedFrame> frames);

// The failure that stopped the step: the first failed write, else the
// first refusal, else the browser's latest load when it failed, else the
// HTTP layer's latest answer.
std::optional<Failure> StepFailure();
// The first failed write.
std::optional<Failure> WriteFailure();
// The browser's latest page load, when it failed.
std::optional<Failure> BrowserLoadFailure();
// The first page whose nesting was cut since the record was cleared.
std::optional<NestingCut> FirstNestingCut();
// The address of the first page cut at a NUL byte since the record was cleared.
std::optional<std::string> FirstNulByteCut();
// The frames the latest top-level load left blank, when it left any.
std::optional<FramesLeftBlank> LatestFramesLeftBlank();
// The frames of the latest page load that failed, in the order they loaded.
std::vector<FailedFrame> LatestFailedFrames();

}  // namespace pagelark::step
