// AfxParseURL: good and bad addresses in one table.
#include "inet/parse_url.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* url;
    BOOL ok;
    DWORD service;
    const char* server;
    const char* object;
    INTERNET_PORT port;
};

TEST(ParseUrlTest, CracksAddresses) {
    const Case cases[] = {
        {"http://www.example.com/dir/list.html", TRUE, AFX_INET_SERVICE_HTTP, "www.example.com",
         "/dir/list.html", 80},
        {"http://www.example.com", TRUE, AFX_INET_SERVICE_HTTP, "www.example.com", "/", 80},
        {"HTTP://Host.Example:8080/a?b=1&c=2#top", TRUE, AFX_INET_SERVICE_HTTP, "Host.Example",
         "/a?b=1&c=2#top", 8080},
        {"http://host?page=2", TRUE, AFX_INET_SERVICE_HTTP, "host", "/?page=2", 80},
        {"https://secure.example/login", TRUE, AFX_INET_SERVICE_HTTPS, "secure.example", "/login",
         443},
        {"ftp://files.example/pub/", TRUE, AFX_INET_SERVICE_FTP, "files.example", "/pub/", 21},
        {"http://ann:pw@host:81/x", TRUE, AFX_INET_SERVICE_HTTP, "host", "/x", 81},
        {"http://[::1]:8000/v6", TRUE, AFX_INET_SERVICE_HTTP, "[::1]", "/v6", 8000},
        {"  http://host/trimmed  \r\n", TRUE, AFX_INET_SERVICE_HTTP, "host", "/trimmed", 80},
        {"file:///tmp/page.html", TRUE, AFX_INET_SERVICE_FILE, "", "/tmp/page.html", 0},
        {"mailto:someone@example.com", TRUE, AFX_INET_SERVICE_MAILTO, "", "someone@example.com", 0},
        // Addresses that do not parse.
        {"www.example.com/page.html", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"/dir/page.html", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"./page.html", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"page.html", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http:", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"https:", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http:/host/x", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http:///nohost", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://host:99999/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://host:8x/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"javascript:next()", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://host/a\r\nX-Injected: 1", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://ho\x01st/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
    };
    for (const auto& c : cases) {
        DWORD service = 12345;
        CString server = "old", object = "old";
        INTERNET_PORT port = 7;
        BOOL ok = AfxParseURL(c.url, service, server, object, port);
        EXPECT_EQ(ok, c.ok) << c.url;
        EXPECT_EQ(service, c.service) << c.url;
        EXPECT_STREQ(server, c.server) << c.url;
        EXPECT_STREQ(object, c.object) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

TEST(ParseUrlTest, NullAddressFails) {
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
    EXPECT_EQ(service, static_cast<DWORD>(AFX_INET_SERVICE_UNK));
}

TEST(ParseUrlTest, ExGivesUserAndPassword) {
    DWORD service = 0;
    CString server, object, user, password;
    INTERNET_PORT port = 0;
    ASSERT_TRUE(
        AfxParseURLEx("http://ann:s3cret@host/p", service, server, object, port, user, password));
    EXPECT_STREQ(user, "ann");
    EXPECT_STREQ(password, "s3cret");
    EXPECT_STREQ(server, "host");
}

}  // namespace
