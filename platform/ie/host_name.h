// The host of an address as a browser reads and writes it: percent-decoded,
// a domain made ASCII by UTS #46 (non-transitional: "пример.рф" is
// "xn--e1afmkfd.xn--p1ai", "ＬｏｃａｌＨｏｓｔ" and "LocalHost" are "localhost"),
// an IPv4 address in any of its forms written in dotted decimal ("2130706433",
// "127.1", "0x7f.0.0.1", "0177.0.0.1" and "127.0.0.1." are all
// "127.0.0.1"), an IPv6 address in brackets written compressed in lower case
// ("[0:0::1]" is "[::1]"). Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagelark::ie {

struct WrittenHost {
    std::string host;   // as a browser writes it, when it is one
    std::string fault;  // why it is none ("cannot be written in ASCII", ...); empty when it is
};

// The host of an address of a special scheme (http, https, file, ftp, ws,
// wss), as it stands between "//" and the port; its text is UTF-8.
WrittenHost WriteHost(std::string_view host);

// The authority and the slashes before it of an address of a special
// scheme, as a browser writes them.
struct WrittenAuthority {
    bool ok = false;
    std::string head;       // "http://user@host:8080" (file: "file://host"), when ok
    std::string_view rest;  // what follows the authority: path, query, fragment
    std::string fault;      // why the address is none, when !ok and it names a special scheme
};
// For an address whose scheme is special: its slashes as the URL standard
// takes them ("http:\\x", "http:/x" and "http:///x" name the host "x"), its
// user name and password percent-encoded with the userinfo set, its host
// as WriteHost writes it, its port without a scheme's default ("http://x:80"
// is "http://x") or leading zeros; "file://localhost/" is "file:///" (a
// file: address without "//" names no host and is not ok). Not ok
// for any other address (no fault), and for one whose host, port or user
// cannot be written (the fault says why). `text` makes bytes beyond ASCII
// in the user and host UTF-8 as EncodeAddress's text does.
WrittenAuthority WriteAuthority(std::string_view address, bool text);

// Why a browser takes the address for none, by its authority ("has a host
// that cannot be written in ASCII", "has a port that is not valid" ...):
// empty for an address it takes, and for one of a scheme that is not
// special.
std::string AddressAuthorityFault(std::string_view address);

}  // namespace pagelark::ie
