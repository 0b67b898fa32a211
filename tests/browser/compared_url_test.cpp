// The addresses of the anchor walk, decoded once: SameUrl and FindUrl give
// the decoder's answers on the same two texts as the system's 8-bit text
// holds them, both ways round.
#include "compared_url.h"

#include <gtest/gtest.h>

#include "url_decoder.h"

namespace {

TEST(ComparedUrl, AnswersAsTheDecoder) {
    struct Address {
        const char* written;
        const char* asText;  // as the system's 8-bit text holds it
    };
    const Address addresses[] = {
        {"", ""},
        {"   ", "   "},
        {"http://h.com/a/b", "http://h.com/a/b"},
        {"http://h.com/a%2Fb", "http://h.com/a%2Fb"},
        {"HTTP://H.COM/A/B", "HTTP://H.COM/A/B"},
        {"http://h.com/a/./b", "http://h.com/a/./b"},
        {"./b", "./b"},
        {"/b", "/b"},
        {"b", "b"},
        {"http://h.com/list%20a.html?p=2", "http://h.com/list%20a.html?p=2"},
        {"/LIST a.html?P=2", "/LIST a.html?P=2"},
        {"http://h.com/%2541", "http://h.com/%2541"},
        {"http://h.com/%41", "http://h.com/%41"},
        {"http://h.com/A", "http://h.com/A"},
        {"http://h.com/%7e%7E%zz%2", "http://h.com/%7e%7E%zz%2"},
        {" http://h.com/a/b ", " http://h.com/a/b "},
        {"page2.html", "page2.html"},
        {"file:///tmp/clicks/page2.html", "file:///tmp/clicks/page2.html"},
        // Beyond ASCII: the characters, encoded or not, as Windows-1252 bytes.
        {"http://h.com/%e9t%C3%A9", "http://h.com/\xe9t\xe9"},
        {"http://h.com/caf\xe9.html", "http://h.com/caf\xe9.html"},
        {"http://h.com/%E4%B8%89.html?q=%D0%94", "http://h.com/?.html?q=?"},
    };
    CUrlDecoder& decoder = GetUrlDecoder();
    for (const Address& a : addresses) {
        for (const Address& b : addresses) {
            SCOPED_TRACE(std::string("[") + a.written + "] [" + b.written + "]");
            const CComparedUrl ca{CString(a.written)};
            const CComparedUrl cb{CString(b.written)};
            EXPECT_EQ(ca.SameUrl(cb), decoder.SameUrl(a.asText, b.asText));
            EXPECT_EQ(ca.FindUrl(cb), decoder.FindUrl(a.asText, b.asText));
        }
    }
}

// The browser writes its anchors' addresses in ASCII; the engine reads a
// link from the page's 8-bit markup, where a character Windows-1252 lacks
// is "?". The two are the same address, as they were when both were 8-bit.
TEST(ComparedUrl, AnAnchorBeyondAsciiIsTheLinkOfTheMarkup) {
    struct Pair {
        const char* anchor;
        const char* link;
        bool same;
    };
    const Pair pairs[] = {
        {"http://h/u8/zwei-%C3%BC.html", "http://h/u8/zwei-\xfc.html", true},
        {"http://h/u8/zwei-%C3%BC.html", "http://h/u8/zwei-%C3%BC.html", true},
        {"http://h/u8/%E4%B8%89.html", "http://h/u8/?.html", true},
        {"http://h/%D0%94%D0%BE%D0%BA/p.html",
         "http://h/?"
         "?"
         "?/p.html",
         true},
        // A query in the page's charset and one written in UTF-8.
        {"http://h/l?q=caf%E9", "http://h/l?q=caf%C3%A9", true},
        {"http://h/caf%C3%A9.html", "http://h/caf%C3%A8.html", false},
        {"http://h/%E4%B8%89.html", "http://h/%E4%B8%8A.html", true},  // both "?" to 8-bit text
        {"http://h/%E4%B8%89.html", "http://h/x.html", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.anchor) + " " + p.link);
        const CComparedUrl anchor{CString(p.anchor)};
        const CComparedUrl link{CString(p.link)};
        EXPECT_EQ(anchor.SameUrl(link) == 0, p.same);
        EXPECT_EQ(link.SameUrl(anchor) == 0, p.same);
    }
}

}  // namespace
