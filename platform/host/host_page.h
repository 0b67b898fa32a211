// The host's browser side: opens a browser window on an address, waits
// until its page has loaded, and saves the page as the input file the engine
// reads, the way the host copies it: the clipboard's "HTML Format" text with
// its "SourceURL:" line. The window belongs to the thread that opened it and
// is closed by the owner's destructor.
#pragma once

#include <string>

#include "ie/ie.h"

namespace pagelark::host {

class HostBrowser {
  public:
    HostBrowser() = default;
    ~HostBrowser();
    HostBrowser(const HostBrowser&) = delete;
    HostBrowser& operator=(const HostBrowser&) = delete;

    // Opens the window and waits for the page (at most timeoutMs on the
    // layer's clock). False with a reason when no window opens, the page
    // never completes, or its load failed (the browser's error page, or an
    // error status): then with the cause the layer noted.
    bool Open(const std::string& url, unsigned timeoutMs, std::string& error);

    HWND Window() const { return frame_; }
    IWebBrowser2* Browser() const { return tab_; }
    std::string Address() const;

    // The page as the clipboard holds it after select-all and copy: the body
    // markup of the page and of its frames, depth first, behind the
    // "HTML Format" header. Empty when there is no document.
    std::string ClipboardHtml() const;

  private:
    HWND frame_ = nullptr;
    IWebBrowser2* tab_ = nullptr;  // one reference, released with the window
};

// Writes bytes as the whole file by way of a new file in the same folder
// renamed over the name (never in place, never through a link); false with
// the reason in `why` (when given) when it cannot be written.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string* why = nullptr);
// Reads a whole file of the run's own; false when it cannot be read.
bool ReadFileWhole(const std::string& path, std::string& bytes);

// The value of the "SourceURL:" line of a saved page; empty without one.
std::string SourceUrlOf(const std::string& page);

}  // namespace pagelark::host
