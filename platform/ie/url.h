// Addresses as the browser resolves them: a reference made absolute against
// a base (relative paths, "..", "//host", "?query", "#fragment"), a local
// path given as an address becomes a file:// address, and percent-decoding
// of file paths. Pure functions and an immutable split base, any thread.
#pragma once

#include <string>
#include <string_view>

namespace pagelark::ie {

// The scheme in lower case ("http", "file", "javascript"); empty when none.
std::string UrlScheme(std::string_view url);
// Whether the scheme (as UrlScheme gives it) is one of those a browser
// reads with a host: http, https, file, ftp, ws, wss.
bool IsSpecialScheme(std::string_view scheme);

// What the bytes of an address beyond ASCII stand for.
enum class AddressBytes {
    // Text: bytes that form UTF-8 are the characters they spell, any other
    // byte is its Windows-1252 character (the system's text, or a page's
    // own bytes).
    kText,
    // A path's bytes, as the file system names the file.
    kFileSystem,
};
// The address as a browser writes it, all ASCII, with the URL standard's
// percent-encode sets and upper-case digits ("%C3%A9", "%1B", "%20"): in
// the path each byte beyond ASCII, each control byte, the blank, '"', "<",
// ">", "`", "{" and "}"; in the query the same but "`", "{" and "}", with
// "'" for a special scheme (http, https, file); in the fragment the same
// as the path but "{" and "}"; in an opaque path ("javascript:...") only
// control bytes and those beyond ASCII. Before the query and in the
// fragment, text is written in UTF-8 (a path's bytes as they are); the
// query's bytes are taken as they are, as a page sends its query in its
// own charset. Every other byte stays as written: "%" and "\" too, so an
// address already encoded keeps its bytes, and the tabs and line breaks
// that a reader of an address drops. An address of a special scheme with a
// host has its scheme, slashes, user, host and port written as the URL
// standard writes them (WriteAuthority in ie/host_name.h), and an empty
// path as "/": "HTTP://LocalHost:80" is "http://localhost/". One whose host
// cannot be written keeps its authority as written (AddressAuthorityFault
// says why).
std::string EncodeAddress(std::string_view address, AddressBytes bytes = AddressBytes::kText);

// The reference is taken as a URL parser takes it (see TrimAddress); the
// address is written as EncodeAddress writes it, its query in UTF-8.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// A base address split into its parts once, for resolving many references
// against it (every link of a page): Resolve gives what ResolveUrl gives,
// with the query of a reference written in the charset of the page that
// holds it (see QueryInCharset).
class UrlBase {
  public:
    explicit UrlBase(std::string_view base = {}, std::string charset = "utf-8");
    std::string Resolve(std::string_view reference) const;

  private:
    std::string charset_;
    std::string scheme_;  // lower case, without ':'
    bool hasAuthority_ = false;
    std::string authority_;
    std::string path_;
    bool hasQuery_ = false;
    std::string query_;
};
// An address as written in markup, as a URL parser reads it: C0 controls
// and blanks around it stripped, every tab, LF and CR inside dropped.
std::string TrimAddress(std::string_view address);
// The file:// address of a local path, as a browser writes it: its bytes
// as the file system names the file, encoded where the path set asks and
// where they would be read as address syntax ("#" %23, "?" %3F, "%" %25).
std::string FileUrlOfPath(std::string_view path);
// What the address bar makes of a typed address: "/tmp/a.html" becomes
// "file:///tmp/a.html", "www.x.com/a" becomes "http://www.x.com/a"; a path
// and a file: address are encoded as a path's bytes, others as text.
std::string NormalizeTypedUrl(std::string_view typed);
// The path without its "." and ".." segments, as a browser resolves it
// (a ".." above the root stays at the root). A path of the file system:
// "%2e" is a name there, not a dot.
std::string RemoveDotSegments(std::string path);
// Whether an address's path holds a "." or ".." segment, also where a dot
// is written "%2e" or "%2E".
bool HasUrlDotSegment(std::string_view path);
// The file://, http:// or https:// address as a browser reads it: every
// "\" before its query and fragment read as "/", its path's "." and ".."
// segments removed, also where a dot is written "%2e" or "%2E" (as are
// those of every address ResolveUrl gives). The rest of it (its query and
// fragment too) stays as written; other addresses are returned as they are.
std::string WithoutDotSegments(std::string_view url);
// The host a file: address names ("tmp" of "file://tmp/x"); empty when it
// names none or "localhost" (in any case), or is no file: address.
std::string FileUrlHost(std::string_view url);
// The local path of a file:// address (decoded, without query or fragment);
// empty when it is not one, or when it names a host.
std::string FilePathFromUrl(std::string_view url);
std::string PercentDecode(std::string_view s);
// The address without its "#fragment".
std::string StripFragment(std::string_view url);

}  // namespace pagelark::ie
