/*
 * Builds the clipboard's "HTML Format" text around a page body's markup and puts it, with plain
 * text, on the clipboard, or hands both to a ClipboardWriter installed by SetClipboardWriter.
 * CopyPage reads the current document's body markup and text, converts them to ANSI, and wraps the
 * markup with HtmlFormatText. HtmlFormatText uses the page address and the base from
 * DeclaredBaseUrl. The writer slot is shared state guarded by mu: CopyPage copies it under the
 * lock and calls the copy after releasing it.
 */
#include "ie/copy_format.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ie/objects.h"
#include "ie/url.h"
#include "win32/clipboard.h"

namespace pagelark::ie {
namespace {

// Guards the writer slot for SetClipboardWriter and CopyPage.
std::mutex mu;
ClipboardWriter& Writer() {
    // Allocated once and never freed.
    static ClipboardWriter* w = new ClipboardWriter;
    return *w;
}

}  // namespace

namespace {

// An attribute value in double quotes, as a serializer writes it.
std::string QuotedAttribute(const std::string& value) {
    // Only "&" and the double quote are escaped, and CR or LF become a space: a"b gives a&quot;b.
    std::string out;
    for (char c : value) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\r' || c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string HtmlFormatText(const std::string& bodyMarkup, const std::string& sourceUrl,
                           const std::string& baseUrl) {
    const std::string head =
        baseUrl.empty() ? "" : "<head><base href=\"" + QuotedAttribute(baseUrl) + "\"></head>";
    const std::string before = "<html>" + head + "<body>\r\n<!--StartFragment-->";
    const std::string after = "<!--EndFragment-->\r\n</body>\r\n</html>";
    // The address as a browser writes it, on one line.
    std::string url = EncodeAddress(sourceUrl);
    for (char& c : url) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // Offsets are fixed-width, so the header's length is known before they are.
    const size_t headerLength =
        std::string(
            "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
            "StartFragment:0000000000\r\nEndFragment:0000000000\r\nSourceURL:")
            .size() +
        url.size() + 2;
    // Offsets count bytes from the start of the whole result. The fixed header text is 115 bytes;
    // with a 20-byte URL plus CRLF, StartHTML is 137. Without a base, "before" is 34 bytes, so
    // StartFragment is 171.
    const size_t startHtml = headerLength;
    const size_t startFragment = startHtml + before.size();
    const size_t endFragment = startFragment + bodyMarkup.size();
    const size_t endHtml = endFragment + after.size();
    // %010zu keeps each offset at exactly ten digits, matching the zeros counted in headerLength.
    // The URL is appended after the buffer, so the buffer never holds it.
    char header[160];
    std::snprintf(header, sizeof header,
                  "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                  "EndFragment:%010zu\r\nSourceURL:",
                  startHtml, endHtml, startFragment, endFragment);
    return std::string(header) + url + "\r\n" + before + bodyMarkup + after;
}

void SetClipboardWriter(ClipboardWriter writer) {
    std::lock_guard<std::mutex> lock(mu);
    Writer() = std::move(writer);
}

namespace {
bool SetText(UINT format, const std::string& bytes) {
    // Room for the bytes plus a terminating zero. Once SetClipboardData succeeds the clipboard
    // owns the handle; on failure it is freed here.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!h) return false;
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, bytes.data(), bytes.size());
    p[bytes.size()] = 0;
    GlobalUnlock(h);
    if (SetClipboardData(format, h)) return true;
    GlobalFree(h);
    return false;
}
}  // namespace

bool PutCopyOnClipboard(const std::string& htmlFormat, const std::string& text, HWND owner) {
    if (!OpenClipboard(owner)) return false;
    // The chained ok stops at the first failed step; the clipboard is closed whenever it was
    // opened.
    bool ok = EmptyClipboard() != FALSE;
    const UINT html = RegisterClipboardFormatA("HTML Format");
    ok = ok && html && SetText(html, htmlFormat);
    ok = ok && SetText(CF_TEXT, text);
    CloseClipboard();
    return ok;
}

std::string DeclaredBaseUrl(IWebBrowser2* browser) {
    Browser* b = Browser::From(browser);
    Document* doc = b ? b->CurrentDocument() : nullptr;
    if (!doc) return "";
    const Page& page = doc->GetPage();
    // The page's own address when it declares no base.
    if (page.BaseUrl() == page.Url()) return "";
    return pagelark::com::AnsiFromUtf8(page.BaseUrl());
}

bool CopyPage(IWebBrowser2* browser, HWND owner) {
    Browser* b = Browser::From(browser);
    Document* doc = b ? b->CurrentDocument() : nullptr;
    if (!doc) return false;
    const Page& page = doc->GetPage();
    int body = page.Body();
    // With no body (index below 0) markup and text are empty, but the copy still goes ahead.
    std::string markup = body >= 0 ? pagelark::com::AnsiFromUtf8(page.InnerHtml(body)) : "";
    std::string text = body >= 0 ? pagelark::com::AnsiFromUtf8(page.InnerText(body)) : "";
    ClipboardWriter w;
    {
        std::lock_guard<std::mutex> lock(mu);
        // Copied under the lock and called outside it, so a writer may itself call
        // SetClipboardWriter without blocking on mu.
        w = Writer();
    }
    std::string htmlFormat =
        HtmlFormatText(markup, pagelark::com::AnsiFromUtf8(page.Url()), DeclaredBaseUrl(browser));
    if (!w) return PutCopyOnClipboard(htmlFormat, text, owner);
    // With a writer installed, the result is true whatever the writer does.
    w(htmlFormat, text);
    return true;
}

}  // namespace pagelark::ie
