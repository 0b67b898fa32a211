// The engine's address handling: the process-wide current source URL (the
// address of the page the engine works on, from the "SourceURL:" line of
// clipboard-format page text) and free functions on addresses and link
// markup. Plain text work; engine calling thread only (the source URL is
// process-wide and unguarded).
#pragma once

#include "afx/afx.h"

// Source URL.
CString GetSourceUrlFromClip(const char* pageText);
// Makes the page text's "SourceURL:" value current; a null or empty text
// leaves it as it is, a text without the line empties it.
void SetSourceUrl(const char* pageText);
CString GetSourceUrl();
// Changes whenever the current source URL is set or emptied, so what is
// derived from the address can be kept until the next page.
unsigned GetSourceUrlVersion();
// Empties the current source URL (for tests).
void ResetSourceUrl();

// Addresses and links.
CString GetUrlHost(const char* address);
// Makes link absolute against base in place; the result is the new length,
// 0 when nothing was built, -1 for a javascript link or an empty base.
// Its tests read the link without its tabs and line breaks, also those
// written as character references ("&#9;", "&#10;", "&#13;"); a link that
// starts with a scheme of its own stays as it is; the base's query and
// fragment never take part.
int MakeAbsoluteUrl(CString& link, const char* base);
// The address that MakeAbsoluteUrl built from `link` against `base`, made
// the one a browser resolves from them, as the browser resolves the page's
// anchors, when its path holds a "\" or a "." or ".." segment (a dot also
// written "%2e"), or when it is a link that starts with a character beyond
// ASCII and so was not placed: a "\" read as "/", dot segments removed, a
// ".." above the root dropped, a relative address placed against the base. Any other
// address, a javascript link, and a "./name" link left as written (whose
// anchor the browser resolves when it is clicked) keep their places. Then
// the address is written as a browser writes it (WriteAsBrowser); one in
// ASCII stays byte for byte.
// `charset`: that of the page's own bytes, when the link was read from them
// (a page the engine's fetcher got, see GetPageCharset); in a charset of its
// own, the path and fragment are first read in it, the query keeps its
// bytes, as the page sends it. Empty: the system's text.
void ResolveAsBrowser(CString& address, const CString& link, const char* base,
                      const CString& charset = CString());
// The engine's fetcher notes the charset of each page it got, by the
// address it came from: the engine's view of that page holds the page's own
// bytes. Only the last page noted is kept.
void NoteFetchedPageCharset(const CString& address, const CString& charset);
// The charset noted for the page at `address` (its fragment aside), else
// empty: the engine's view of any other page is the system's text.
CString GetPageCharset(const CString& address);
// The address in ASCII, as a browser writes it: each character beyond ASCII
// percent-encoded in UTF-8 before the query (bytes that form UTF-8 are
// taken as such, any other byte as its Windows-1252 character: the markup
// may be the system's text or the page's own bytes), the query's bytes as
// they are, control bytes encoded; tabs and line breaks stay for the reader
// that drops them, and an address encoded already keeps its bytes.
void WriteAsBrowser(CString& address);
// Drops every tab and line break: a browser reads an address without them.
void RemoveTabsAndLineBreaks(CString& address);
// The value of the tag's href attribute, or the tag unchanged without one.
CString ExtractHref(CString tag);
// The href of the first <base> element of the page text that has one, as
// written (trimmed); empty when the page declares no base address.
CString GetDeclaredBaseHref(const char* pageText);
int ContainsJavascript(CString text);
int LooksLikeUrl(CString text);
int IsErrorPageText(const char* pageText);
// The same test of the `length` bytes from pageText (one document of a page
// of frames), without a copy of them.
int IsErrorPageText(const char* pageText, int length);
// 0 when the link text and keyword are taken as equal, -1 when either is
// empty (or both normalise to nothing), else their case-blind ordering.
int CompareLinkText(CString text, CString keyword);
// -1 for no address, 0 for a parsed address of another service than HTTP,
// 1 for HTTP or an address that does not parse.
int IsHttpOrRelativeUrl(const char* address);

class CUrlParams {
  public:
    virtual ~CUrlParams() = default;
    // 1 and the value when text assigns a non-empty value to name (quotes of
    // either kind removed); else 0. The end of text is trimmed in place.
    static int GetUrlParameter(CString& text, const CString& name, CString& value);
};
