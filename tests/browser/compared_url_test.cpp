// The addresses of the anchor walk, decoded once: SameUrl and FindUrl give
// the decoder's answers on the same two texts, both ways round.
#include "compared_url.h"

#include <gtest/gtest.h>

#include "url_decoder.h"

namespace {

TEST(ComparedUrl, AnswersAsTheDecoder) {
    const char* addresses[] = {
        "",
        "   ",
        "http://h.com/a/b",
        "http://h.com/a%2Fb",
        "HTTP://H.COM/A/B",
        "http://h.com/a/./b",
        "./b",
        "/b",
        "b",
        "http://h.com/list%20a.html?p=2",
        "/LIST a.html?P=2",
        "http://h.com/%2541",
        "http://h.com/%41",
        "http://h.com/A",
        "http://h.com/%7e%7E%zz%2",
        " http://h.com/a/b ",
        "page2.html",
        "file:///tmp/clicks/page2.html",
        "http://h.com/%e9t%C3%A9",
    };
    CUrlDecoder& decoder = GetUrlDecoder();
    for (const char* a : addresses) {
        for (const char* b : addresses) {
            SCOPED_TRACE(std::string("[") + a + "] [" + b + "]");
            const CComparedUrl ca{CString(a)};
            const CComparedUrl cb{CString(b)};
            EXPECT_EQ(ca.SameUrl(cb), decoder.SameUrl(a, b));
            EXPECT_EQ(ca.FindUrl(cb), decoder.FindUrl(a, b));
        }
    }
}

}  // namespace
