/*
 * Drives one browser window for the host. Opening polls until the browser and its document both
 * report complete, then refuses the load if the title is the error-page title or the step layer
 * noted a load failure. The step record is cleared first, so only this load's failures count.
 * ClipboardHtml joins the body markup of the document and its frames, and the layer's format
 * routine wraps it with the current address and declared base. The file helpers pass straight
 * through to the file gate.
 */
#include "host/host_page.h"

#include <cstring>
#include <optional>

#include "com/com.h"
#include "ie/copy_format.h"
#include "win32/file_gate.h"
#include "win32/step_record.h"
#include "win32/windows.h"

namespace pagelark::host {
namespace {

// Compared exactly with the document title; a match means the browser shows its own error page.
constexpr const char* kErrorPageTitle = "The page cannot be displayed";

// Takes ownership of the BSTR: it is converted, then freed, so callers must not free it again.
std::string Text(BSTR b) {
    std::string s = pagelark::com::AnsiFromBstr(b);
    SysFreeString(b);
    return s;
}

// The smart pointer holds its own reference, so the dispatch reference is released here; null when
// there is no browser or no document yet.
IHTMLDocument2Ptr DocumentOf(IWebBrowser2* browser) {
    IDispatch* disp = nullptr;
    if (!browser || FAILED(browser->get_Document(&disp)) || !disp) return nullptr;
    IHTMLDocument2Ptr doc(disp);  // queries for the document interface
    disp->Release();
    return doc;
}

// All three checks must pass (not busy, browser state complete, document readyState "complete");
// any failed query counts as not loaded, so the caller keeps polling.
bool Loaded(IWebBrowser2* browser) {
    VARIANT_BOOL busy = VARIANT_TRUE;
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (FAILED(browser->get_Busy(&busy)) || busy) return false;
    if (FAILED(browser->get_ReadyState(&state)) || state != READYSTATE_COMPLETE) return false;
    IHTMLDocument2Ptr doc = DocumentOf(browser);
    if (!doc) return false;
    BSTR ready = nullptr;
    if (FAILED(doc->get_readyState(&ready))) return false;
    return Text(ready) == "complete";
}

// Body markup of a document, then of each of its frames, depth first: what a
// select-all of a page made of frames gathers.
void AppendBodies(IHTMLDocument2* doc, std::string& markup, int depth) {
    // Frames are walked at most nine levels deep (depth 0 to 8); deeper ones add nothing.
    if (!doc || depth > 8) return;
    IHTMLElement* body = nullptr;
    if (SUCCEEDED(doc->get_body(&body)) && body) {
        BSTR html = nullptr;
        if (SUCCEEDED(body->get_innerHTML(&html))) markup += Text(html);
        body->Release();
    }
    IHTMLFramesCollection2* frames = nullptr;
    if (FAILED(doc->get_frames(&frames)) || !frames) return;
    long count = 0;
    // A failed length query leaves count at 0, so no frame is walked.
    frames->get_length(&count);
    for (long i = 0; i < count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        VARIANT item;
        VariantInit(&item);
        if (SUCCEEDED(frames->item(&index, &item)) && item.vt == VT_DISPATCH && item.pdispVal) {
            IHTMLWindow2Ptr window(item.pdispVal);
            IHTMLDocument2* frameDoc = nullptr;
            if (window && SUCCEEDED(window->get_document(&frameDoc)) && frameDoc) {
                // Parts are joined by CRLF, with no separator before the first non-empty markup.
                if (!markup.empty()) markup += "\r\n";
                AppendBodies(frameDoc, markup, depth + 1);
                frameDoc->Release();
            }
        }
        // Releases the item's reference whether or not it held a window.
        VariantClear(&item);
    }
    frames->Release();
}

}  // namespace

// The tab's reference is dropped before its window is closed.
HostBrowser::~HostBrowser() {
    if (tab_) tab_->Release();
    if (frame_ && IsWindow(frame_)) pagelark::ie::CloseBrowserWindow(frame_);
}

bool HostBrowser::Open(const std::string& url, unsigned timeoutMs, std::string& error) {
    pagelark::step::Clear();  // what the layer notes of this load tells its cause
    frame_ = pagelark::ie::OpenBrowserWindow(url, &tab_);
    if (!frame_ || !tab_) {
        error = "no browser window could be opened";
        return false;
    }
    const DWORD start = GetTickCount();
    while (!Loaded(tab_)) {
        // Unsigned subtraction stays correct across the tick counter's wrap: start 0xFFFFFF00, now
        // 0x100 gives 0x200 elapsed.
        if (GetTickCount() - start >= timeoutMs) {
            error = "the page did not finish loading";
            return false;
        }
        Sleep(100);
    }
    IHTMLDocument2Ptr doc = DocumentOf(tab_);
    BSTR title = nullptr;
    const bool errorPage =
        doc && SUCCEEDED(doc->get_title(&title)) && Text(title) == kErrorPageTitle;
    // Can report a failure even when the title looks normal.
    const std::optional<pagelark::step::Failure> failed = pagelark::step::BrowserLoadFailure();
    if (errorPage || failed) {
        error = "the page cannot be displayed";
        if (failed) {
            error += ": ";
            // The target is named only when it differs from the address asked for, giving "…:
            // target: cause".
            if (failed->target != url) error += failed->target + ": ";
            error += failed->cause;
        }
        return false;
    }
    return true;
}

std::string HostBrowser::Address() const {
    BSTR url = nullptr;
    if (!tab_ || FAILED(tab_->get_LocationURL(&url))) return "";
    return Text(url);
}

std::string HostBrowser::ClipboardHtml() const {
    IHTMLDocument2Ptr doc = DocumentOf(tab_);
    if (!doc) return "";
    std::string markup;
    AppendBodies(doc, markup, 0);
    return pagelark::ie::HtmlFormatText(markup, Address(), pagelark::ie::DeclaredBaseUrl(tab_));
}

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string* why) {
    const pagelark::files::ReplaceResult r = pagelark::files::ReplaceFileWhole(path, bytes);
    // The reason is set only on failure, and only when a pointer is given.
    if (r.error != 0 && why) *why = r.Reason();
    return r.error == 0;
}

bool ReadFileWhole(const std::string& path, std::string& bytes) {
    return pagelark::files::ReadWholeFile(path, pagelark::files::FileKind::kOwn, bytes).ok();
}

std::string SourceUrlOf(const std::string& page) {
    const std::string key = "SourceURL:";
    size_t at = page.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    size_t end = page.find_first_of("\r\n", at);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace pagelark::host
