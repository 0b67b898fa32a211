/*
 * Keeps one record per process of what failed during a capture step, behind a single mutex: each
 * Note function fills one slot, and each query copies a slot out under the same lock. The slots
 * follow two rules. Browser, http, frames and failedFrames hold the latest note, which an empty
 * failure or zero counts clears. Write, refusal, nesting and nulByte keep only the first note
 * until Clear. Every Note returns at once while an Unnoted scope is open on the calling thread;
 * the queries ignore that scope.
 */
#include "win32/step_record.h"

#include <mutex>
#include <utility>

namespace pagelark::step {
namespace {

// Every field is read and written only while mu is held.
struct Record {
    std::mutex mu;
    std::optional<Failure> write;
    std::optional<Failure> refusal;
    std::optional<Failure> browser;
    std::optional<Failure> http;
    std::optional<NestingCut> nesting;
    std::optional<std::string> nulByte;
    std::optional<FramesLeftBlank> frames;
    std::vector<FailedFrame> failedFrames;
};

// Allocated once and never freed, so a Note from a thread still running at process exit never
// touches a destroyed record.
Record& R() {
    static Record* r = new Record;  // never destroyed: threads may outlive statics
    return *r;
}

// Unnoted scopes open on this thread.
thread_local int tUnnoted = 0;

// The caller holds mu. An empty failure resets the slot, so a load that fails with "HTTP 500" and
// is then loaded again successfully leaves no failure of that kind.
void Note(std::optional<Failure>& slot, FailureKind kind, const std::string& target,
          const std::string& failure) {
    if (failure.empty()) {
        slot.reset();
        return;
    }
    slot = Failure{kind, target, failure};
}

// The first refusal is the address the step chose; what follows from it
// does not replace it.
void NoteRefusal(const std::string& target, const std::string& why) {
    // The scope count belongs to this thread, so it is checked before the lock is taken.
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    // Only an empty slot is filled, so a second refusal in the same step is dropped.
    if (!r.refusal) r.refusal = Failure{FailureKind::kRefused, target, why};
}

}  // namespace

// The count nests: with two scopes open it is 2, and noting resumes only after both are destroyed.
Unnoted::Unnoted() { ++tUnnoted; }
Unnoted::~Unnoted() { --tUnnoted; }

void Clear() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    r.write.reset();
    r.refusal.reset();
    r.browser.reset();
    r.http.reset();
    r.nesting.reset();
    r.nulByte.reset();
    r.frames.reset();
    r.failedFrames.clear();
}

void NoteBrowserLoad(const std::string& url, const std::string& failure) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    Note(r.browser, FailureKind::kBrowserLoad, url, failure);
}

void NoteHttpAnswer(const std::string& url, const std::string& failure) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    Note(r.http, FailureKind::kHttpAnswer, url, failure);
}

// An empty cause is stored as "write failed" so the failure always carries a text.
void NoteWriteFailure(const std::string& path, const std::string& cause) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    // The first failed write is the one that cost the page; later ones follow from it.
    if (!r.write)
        r.write = Failure{FailureKind::kWrite, path, cause.empty() ? "write failed" : cause};
}

void NoteNestingCut(const std::string& url, int bound) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    if (!r.nesting) r.nesting = NestingCut{url, bound};
}

void NoteNulByteCut(const std::string& url) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    if (!r.nulByte) r.nulByte = url;
}

void NoteLocalFileRefusal(const std::string& target, const std::string& page) {
    NoteRefusal(target, "is a local file and " + page + " came from the network");
}

void NoteNotHttpRefusal(const std::string& target) {
    NoteRefusal(target, "is not an http address");
}

void NoteAddressRefusal(const std::string& target, const std::string& fault) {
    NoteRefusal(target, fault);
}

// Zero for both counts clears the note, so a later clean top-level load removes an earlier one.
void NoteFramesLeftBlank(const std::string& url, int count, int pastBytes) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    if (count > 0 || pastBytes > 0)
        r.frames = FramesLeftBlank{url, count, pastBytes};
    else
        r.frames.reset();
}

// Replaces the whole list; an empty vector clears it.
void NoteFailedFrames(std::vector<FailedFrame> frames) {
    if (tUnnoted > 0) return;
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    r.failedFrames = std::move(frames);
}

// The order is write, refusal, browser, http. Returns r.http even when it is empty, which yields
// no failure.
std::optional<Failure> StepFailure() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    if (r.write) return r.write;
    if (r.refusal) return r.refusal;
    if (r.browser) return r.browser;
    return r.http;
}

std::optional<Failure> WriteFailure() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.write;
}

std::optional<Failure> BrowserLoadFailure() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.browser;
}

std::optional<NestingCut> FirstNestingCut() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.nesting;
}

std::optional<std::string> FirstNulByteCut() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.nulByte;
}

std::optional<FramesLeftBlank> LatestFramesLeftBlank() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.frames;
}

std::vector<FailedFrame> LatestFailedFrames() {
    Record& r = R();
    std::lock_guard<std::mutex> lock(r.mu);
    return r.failedFrames;
}

}  // namespace pagelark::step
