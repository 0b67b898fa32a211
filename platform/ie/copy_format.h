// What a select-all and copy in a browser window puts on the clipboard: the
// "HTML Format" text (header lines with byte offsets and "SourceURL:", then
// the page's body markup between fragment markers, after a context that
// carries the page's declared base address) and the plain text. Its
// "SourceURL:" is the address as a browser writes it, in ASCII.
// Windows-1252. The frame window copies on Ctrl+C after Ctrl+A: to the
// clipboard ("HTML Format" and CF_TEXT, each with a terminating zero), or
// to a writer that a test installs in its place.
#pragma once

#include <functional>
#include <string>

#include "win32/types.h"

struct IWebBrowser2;

namespace pagelark::ie {

// A base address (absolute) goes into the context before the fragment as
// <base href="...">, as the browser's own copy writes it, so that a reader of
// the copy resolves the fragment's relative links as the page did; an empty
// one writes no base element.
std::string HtmlFormatText(const std::string& bodyMarkup, const std::string& sourceUrl,
                           const std::string& baseUrl = "");
// The base address the browser's current page declares with <base href>,
// made absolute (Windows-1252); empty when the page declares none.
std::string DeclaredBaseUrl(IWebBrowser2* browser);

using ClipboardWriter = std::function<void(const std::string& htmlFormat, const std::string& text)>;
void SetClipboardWriter(ClipboardWriter writer);
// The copy a select-all of the browser's page gives, handed to the writer
// or, without one, put on the clipboard with the window as its owner; false
// when there is no page or the clipboard could not be opened.
bool CopyPage(IWebBrowser2* browser, HWND owner = nullptr);
// Puts the two texts on the clipboard as the browser's copy does.
bool PutCopyOnClipboard(const std::string& htmlFormat, const std::string& text, HWND owner);

}  // namespace pagelark::ie
