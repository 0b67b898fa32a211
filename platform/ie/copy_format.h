// What a select-all and copy in a browser window puts on the clipboard: the
// "HTML Format" text (header lines with byte offsets and "SourceURL:", then
// the page's body markup between fragment markers) and the plain text.
// Windows-1252. The frame window copies on Ctrl+C after Ctrl+A: to the
// clipboard ("HTML Format" and CF_TEXT, each with a terminating zero), or
// to a writer that a test installs in its place.
#pragma once

#include <functional>
#include <string>

#include "win32/types.h"

struct IWebBrowser2;

namespace pagelark::ie {

std::string HtmlFormatText(const std::string& bodyMarkup, const std::string& sourceUrl);

using ClipboardWriter = std::function<void(const std::string& htmlFormat, const std::string& text)>;
void SetClipboardWriter(ClipboardWriter writer);
// The copy a select-all of the browser's page gives, handed to the writer
// or, without one, put on the clipboard with the window as its owner; false
// when there is no page or the clipboard could not be opened.
bool CopyPage(IWebBrowser2* browser, HWND owner = nullptr);
// Puts the two texts on the clipboard as the browser's copy does.
bool PutCopyOnClipboard(const std::string& htmlFormat, const std::string& text, HWND owner);

}  // namespace pagelark::ie
