// Whole lines onto a stream that two threads write to (standard error of
// pagelark-host: its run and its host window's thread). What one writer
// puts in is held until its line ends and then written at once, under one
// lock for every writer of the process, so the lines of two threads never
// mix. One writer per object; each thread has its own.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace pagelark::host {

class LineStream : public std::ostream {
  public:
    explicit LineStream(std::ostream& target);
    ~LineStream() override;
    LineStream(const LineStream&) = delete;
    LineStream& operator=(const LineStream&) = delete;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(std::ostream& target) : target_(target) {}
        // Writes what is held, a last unfinished line too.
        void Emit();

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

      private:
        void EmitWholeLines();
        std::ostream& target_;
        std::string held_;
    };
    Buffer buffer_;
};

}  // namespace pagelark::host
