// Turns the bytes of a page into UTF-8 for the parser, from the charset of
// the response header, a byte-order mark or a <meta> in the first 1024
// bytes, in that order of strength after the mark; without any, the page is
// taken as Windows-1252, as the browser does for a Western system. Other
// charsets go through iconv; bytes it cannot read become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace pagelark::ie {

// The charset named in a Content-Type value ("text/html; charset=utf-8"),
// lower-cased; empty when it names none.
std::string CharsetFromContentType(std::string_view contentType);
// The charset of a <meta charset> or <meta http-equiv content> near the start.
std::string CharsetFromMeta(std::string_view bytes);

// The query of an address as a page in `charset` sends it: each character
// beyond ASCII as its bytes in that charset, percent-encoded, and each one
// the charset cannot hold as the character reference "&#N;" percent-encoded
// ("%26%23" N "%3B"), as a browser writes it. A page in UTF-8 or UTF-16
// sends UTF-8, left as it is here; so is the query's ASCII.
std::string QueryInCharset(std::string_view utf8, const std::string& charset);

// The charset a page's bytes are read in: its byte-order mark, else the
// charset of the response header, else that of a <meta> near its start,
// else Windows-1252; lower-cased.
std::string PageCharset(std::string_view bytes, std::string_view headerCharset);
// Whether the charset writes escape sequences that change how the bytes
// after them are read (ISO-2022-JP): its bytes are all ASCII, so its text
// is read as characters before an address is taken from it.
bool IsStatefulCharset(const std::string& charset);
// Whether the charset is UTF-8 (by either label) or UTF-16, in any case:
// text in it reaches the program as UTF-8.
bool IsUnicodeCharset(const std::string& charset);
// Whether text in the charset is read by its own table: one that iconv
// knows and that is neither Western (Windows-1252 and its kin, read as the
// system's text) nor UTF-8 or UTF-16.
bool IsCharsetOfItsOwn(const std::string& charset);
// The UTF-8 of text in `charset` (U+FFFD for a byte it cannot read); in a
// charset that is not one of its own, bytes that form UTF-8 are taken as
// such and any other byte as its Windows-1252 character.
std::string Utf8FromCharset(std::string_view bytes, const std::string& charset);

// The text as a form of a page in `charset` sends it, before it is
// encoded: each character as its bytes in that charset, and each one the
// charset cannot hold as the character reference "&#N;". A page in UTF-8 or
// UTF-16 sends UTF-8, and so does one in a charset iconv does not know.
std::string BytesInCharset(std::string_view utf8, const std::string& charset);

// The charset a form sends its values in: the first label of its
// accept-charset (separated by blanks) that names an encoding a browser
// knows (UTF-16 as UTF-8), else the page's.
std::string FormCharset(std::string_view acceptCharset, const std::string& pageCharset);

struct DecodedPage {
    std::string utf8;
    std::string charset;  // the charset used, lower-cased
};
DecodedPage DecodePage(std::string_view bytes, std::string_view headerCharset);

}  // namespace pagelark::ie
