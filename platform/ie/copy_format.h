// What a select-all and copy in a browser window puts on the clipboard: the
// "HTML Format" text (header lines with byte offsets and "SourceURL:", then
// the page's body markup between fragment markers) and the plain text.
// Windows-1252. The clipboard itself belongs to the window layer: it
// installs a writer, which the frame window calls on Ctrl+C after Ctrl+A.
#pragma once

#include <functional>
#include <string>

struct IWebBrowser2;

namespace pagelark::ie {

std::string HtmlFormatText(const std::string& bodyMarkup, const std::string& sourceUrl);

using ClipboardWriter = std::function<void(const std::string& htmlFormat, const std::string& text)>;
void SetClipboardWriter(ClipboardWriter writer);
// The copy a select-all of the browser's page gives, handed to the writer;
// false when there is no writer or no page.
bool CopyPage(IWebBrowser2* browser);

}  // namespace pagelark::ie
