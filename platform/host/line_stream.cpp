/*
 * Holds each writer's text and writes only whole lines to the target, under one mutex shared by
 * the whole process, so lines from different threads never mix. Both overflow and xsputn append
 * and then write up to the last newline; the destructor writes any unfinished rest.
 */
#include "host/line_stream.h"

#include <mutex>

namespace pagelark::host {
namespace {

std::mutex& LinesLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// The base gets no buffer because buffer_ is built after it; rdbuf attaches it once it exists.
LineStream::LineStream(std::ostream& target) : std::ostream(nullptr), buffer_(target) {
    rdbuf(&buffer_);
}

LineStream::~LineStream() { buffer_.Emit(); }

void LineStream::Buffer::Emit() {
    if (held_.empty()) return;
    std::lock_guard guard(LinesLock());
    target_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
    target_.flush();
    held_.clear();
}

void LineStream::Buffer::EmitWholeLines() {
    // For held "a\nb\nc" this writes "a\nb\n" and keeps "c".
    const size_t end = held_.rfind('\n');
    if (end == std::string::npos) return;
    std::lock_guard guard(LinesLock());
    target_.write(held_.data(), static_cast<std::streamsize>(end + 1));
    target_.flush();
    held_.erase(0, end + 1);
}

LineStream::Buffer::int_type LineStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    held_ += traits_type::to_char_type(c);
    if (traits_type::to_char_type(c) == '\n') EmitWholeLines();
    return c;
}

std::streamsize LineStream::Buffer::xsputn(const char* s, std::streamsize n) {
    held_.append(s, static_cast<size_t>(n));
    EmitWholeLines();
    return n;
}

}  // namespace pagelark::host
