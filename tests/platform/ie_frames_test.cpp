// Frames of the browser stand-in as a browser loads them: a frame that names
// nothing or a page it is part of shows about:blank and loads nothing, and
// the frame loads below one load of a page are bounded in all and in depth,
// with a trace line for each frame a bound left blank, one for the page, and
// the count of them in the capture's step record; a page with all its frames
// is held to the bytes of one page, from files and over HTTP alike.
#include <gtest/gtest.h>

#include <map>

#include "ie/page_bound.h"
#include "ie_test_util.h"
#include "testkit/http_server.h"
#include "win32/step_record.h"

namespace {

using namespace ie_test;

class IeFrames : public FilePagesTest {};

TEST_F(IeFrames, AFrameThatNamesNothingOrItsOwnPageStaysBlank) {
    struct Case {
        const char* name;
        std::string body;
        int frames;
    };
    std::string sixEmpty;
    for (int i = 0; i < 6; ++i) sixEmpty += "<iframe src=\"\" width=300></iframe>";
    const Case cases[] = {
        {"six-empty.html", sixEmpty, 6},
        {"no-src.html", "<iframe></iframe><iframe name=x></iframe>", 2},
        {"blank-src.html", "<iframe src='  '></iframe><iframe src='&#9;'></iframe>", 2},
        {"own.html", "<iframe src='own.html'></iframe>", 1},
        {"own-fragment.html", "<iframe src='own-fragment.html#part'></iframe><iframe src='#x'>", 2},
        {"own-frameset.html",
         "<frameset cols='50%,50%'><frame src='own-frameset.html'><frame src=''></frameset>", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool frameset = c.body.rfind("<frameset", 0) == 0;
        pages_.Write(c.name, "<html><head><title>T</title></head>" +
                                 (frameset ? c.body : "<body>" + c.body + "</body>") + "</html>");
        const int before = trace_.Count("GET ");
        Window w(Url(c.name));
        const auto frames = FramesOf(DocumentOf(w.tab()));
        ASSERT_EQ(static_cast<int>(frames.size()), c.frames);
        for (const auto& f : frames) {
            EXPECT_EQ(LocationUrl(f), "about:blank");
            EXPECT_EQ(BodyText(DocumentOf(f)), "");
            VARIANT_BOOL busy = VARIANT_TRUE;
            EXPECT_EQ(f->get_Busy(&busy), S_OK);
            EXPECT_EQ(busy, VARIANT_FALSE);
        }
        // The page itself is the only load.
        EXPECT_EQ(trace_.Count("GET ") - before, 1);
    }
}

TEST_F(IeFrames, AFrameNamingAnAncestorStaysBlank) {
    // a frames b, b frames a again and c: a is loaded once, c below b.
    pages_.Write("a.html", "<body>A<iframe src='b.html'></iframe></body>");
    pages_.Write("b.html", "<body>B<iframe src='a.html#top'></iframe><iframe src='c.html'></body>");
    pages_.Write("c.html", "<body>C<iframe src='b.html'></iframe></body>");
    Window w(Url("a.html"));
    auto top = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(LocationUrl(top[0]), Url("b.html"));
    auto inB = FramesOf(DocumentOf(top[0]));
    ASSERT_EQ(inB.size(), 2u);
    EXPECT_EQ(LocationUrl(inB[0]), "about:blank");
    EXPECT_EQ(LocationUrl(inB[1]), Url("c.html"));
    auto inC = FramesOf(DocumentOf(inB[1]));
    ASSERT_EQ(inC.size(), 1u);
    EXPECT_EQ(LocationUrl(inC[0]), "about:blank");
    EXPECT_EQ(trace_.Count("GET "), 3);
    // A frame of another page of the same folder still loads.
    pages_.Write("other.html", "<body><iframe src='c.html'></iframe></body>");
    Window o(Url("other.html"));
    auto frames = FramesOf(DocumentOf(o.tab()));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(LocationUrl(frames[0]), Url("c.html"));
}

// Ten frames of ten frames each, below the page `top`: 110 loads unbounded,
// across two levels that each stay below the count of frames one document
// may make.
void WriteTenByTen(const pagelark::testkit::TempDir& pages, const std::string& top) {
    std::string outer, inner;
    for (int i = 0; i < 10; ++i) {
        outer += "<iframe src='mid.html?" + std::to_string(i) + "'></iframe>";
        inner += "<iframe src='leaf.html?" + std::to_string(i) + "'></iframe>";
    }
    pages.Write(top, "<body>top" + outer + "</body>");
    pages.Write("mid.html", "<body>mid" + inner + "</body>");
    pages.Write("leaf.html", "<body>leaf</body>");
}

TEST_F(IeFrames, FrameLoadsOfOnePageAreBoundedInAll) {
    WriteTenByTen(pages_, "top.html");
    Window w(Url("top.html"));
    EXPECT_EQ(trace_.Count("GET "), 1 + 64);
    const std::vector<std::string> bounded = {"FRAMES " + Url("top.html") +
                                              " frame loads bounded at 64: 6 frames left blank"};
    std::vector<std::string> frameLines;
    for (const std::string& line : trace_.Lines()) {
        if (line.rfind("FRAMES ", 0) == 0) frameLines.push_back(line);
    }
    EXPECT_EQ(frameLines, bounded);
    // Frames past the bound are there, blank.
    auto mids = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(mids.size(), 10u);
    EXPECT_EQ(LocationUrl(mids[5]), Url("mid.html?5"));
    EXPECT_EQ(LocationUrl(mids[6]), "about:blank");
    EXPECT_EQ(FramesOf(DocumentOf(mids[6])).size(), 0u);

    // The next load of a page has a bound of its own.
    CComBSTR again(Url("top.html").c_str());
    ASSERT_EQ(w.tab()->Navigate(again, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(trace_.Count("GET "), 2 * (1 + 64));
    EXPECT_EQ(trace_.Count("FRAMES "), 2);

    // A page below the bound writes no such line.
    pages_.Write("small.html", "<body><iframe src='mid.html'></iframe></body>");
    CComBSTR small(Url("small.html").c_str());
    ASSERT_EQ(w.tab()->Navigate(small, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(trace_.Count("FRAMES "), 2);
}

// The frames the latest top-level load left blank, as the step record has them.
int NotedBlankFrames(const std::string& url) {
    const auto noted = pagelark::step::LatestFramesLeftBlank();
    if (!noted) return 0;
    EXPECT_EQ(noted->url, url);
    return noted->count;
}

TEST_F(IeFrames, EveryFramePastTheBoundsIsTracedAndCounted) {
    // A frameset of 70 frames, each of its own page: the listing is in the
    // 70th. And frames within frames, 7 deep, the listing in the deepest.
    std::string frameset = "<html><frameset rows='*'>";
    for (int i = 1; i <= 70; ++i) frameset += "<frame src='f.html?" + std::to_string(i) + "'>";
    pages_.Write("seventy.html", frameset + "</frameset></html>");
    pages_.Write("f.html", "<body>a frame</body>");
    for (int d = 0; d < 7; ++d) {
        pages_.Write("d" + std::to_string(d) + ".html",
                     "<body>level " + std::to_string(d) + "<iframe src='d" + std::to_string(d + 1) +
                         ".html'></iframe></body>");
    }
    pages_.Write("d7.html", "<body>the listing <a href='next.html'>Next</a></body>");
    // Ten frames of ten frames each: the loads run out in the sixth.
    WriteTenByTen(pages_, "tens.html");
    struct Case {
        std::string page;
        int loads;                       // frames loaded
        std::vector<std::string> blank;  // the frames left blank, a line each
        std::string reason;              // of each such line
        std::string bounded;             // the page's own line
    } cases[] = {
        {"seventy.html",
         64,
         {"f.html?65", "f.html?66", "f.html?67", "f.html?68", "f.html?69", "f.html?70"},
         "frame loads bounded at 64",
         "frame loads bounded at 64: 6 frames left blank"},
        {"d0.html",
         6,
         {"d7.html"},
         "frames bounded at 6 deep",
         "frames bounded at 6 deep: 1 frames left blank"},
        {"tens.html",
         64,
         {"leaf.html?8", "leaf.html?9", "mid.html?6", "mid.html?7", "mid.html?8", "mid.html?9"},
         "frame loads bounded at 64",
         "frame loads bounded at 64: 6 frames left blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const size_t seen = trace_.Lines().size();
        pagelark::step::Clear();
        Window w(Url(c.page));
        const std::vector<std::string> all = trace_.Lines();
        std::vector<std::string> lines(all.begin() + static_cast<long>(seen), all.end());
        std::vector<std::string> frameLines;
        int loads = 0;
        for (const std::string& line : lines) {
            if (line.rfind("FRAME", 0) == 0) frameLines.push_back(line);
            loads += line.rfind("GET ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(loads, 1 + c.loads);
        std::vector<std::string> expected;
        for (const std::string& frame : c.blank)
            expected.push_back("FRAME " + Url(frame) + " left blank: " + c.reason);
        expected.push_back("FRAMES " + Url(c.page) + " " + c.bounded);
        EXPECT_EQ(frameLines, expected);
        EXPECT_EQ(NotedBlankFrames(Url(c.page)), static_cast<int>(c.blank.size()));
    }
    // The 64 frames that loaded, and the chain down to the sixth level.
    Window w(Url("seventy.html"));
    EXPECT_EQ(FramesOf(DocumentOf(w.tab())).size(), 64u);
    Window d(Url("d0.html"));
    CComPtr<IWebBrowser2> level = d.tab();
    for (int depth = 1; depth <= 6; ++depth) {
        auto frames = FramesOf(DocumentOf(level));
        ASSERT_EQ(frames.size(), 1u) << depth;
        level = frames[0];
    }
    EXPECT_EQ(LocationUrl(level), Url("d6.html"));
    EXPECT_TRUE(FramesOf(DocumentOf(level)).empty());

    // A page within the bounds, and frames that name nothing, leave no note.
    pages_.Write("plain.html", "<body><iframe src='f.html'></iframe><iframe></iframe></body>");
    CComBSTR plain(Url("plain.html").c_str());
    ASSERT_EQ(d.tab()->Navigate(plain, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_FALSE(pagelark::step::LatestFramesLeftBlank());
    pagelark::step::Clear();
}

// A page of `megabytes` MB (a comment, which parses fastest), then the
// markup after it.
std::string BigPage(int megabytes, const std::string& after = "") {
    return "<html><body><!--" + std::string((static_cast<size_t>(megabytes) << 20) - 7, 'x') +
           "-->" + after + "</body></html>";
}

// The loads that a page's own load brings its frames are not the capture's
// (a frame that fails there shows its error page); a frame's own load, by
// a link or form of the frame, is, as a top-level load is: its failure and
// a refused redirect are noted, and a later load that succeeds clears them.
TEST_F(IeFrames, AFramesOwnLoadIsNotedAsAPagesLoad) {
    pages_.Write("holder.html",
                 "<body><iframe src='missing.html'></iframe><iframe src='list.html'></iframe>"
                 "</body>");
    pages_.Write("list.html", "<body><a id=n href='gone.html'>Next</a></body>");
    pagelark::step::Clear();
    Window w(Url("holder.html"));
    EXPECT_FALSE(pagelark::step::StepFailure());
    auto frames = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_TRUE(ById(DocumentOf(frames[1]), "n"));
    ASSERT_EQ(ById(DocumentOf(frames[1]), "n")->click(), S_OK);
    auto failed = pagelark::step::BrowserLoadFailure();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->target, Url("gone.html"));
    EXPECT_EQ(failed->cause, "file not found");
    CComBSTR list(Url("list.html").c_str());
    ASSERT_EQ(frames[1]->Navigate(list, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_FALSE(pagelark::step::BrowserLoadFailure());

    pagelark::testkit::HttpServer server;
    using pagelark::testkit::HttpResponse;
    server.Route("/holder.html",
                 HttpResponse::Ok("<body><iframe src='/list.html'></iframe></body>"));
    server.Route("/list.html", HttpResponse::Ok("<body><a id=n href='/jump.html'>Next</a>"
                                                "<a id=e href='/error.html'>Error</a></body>"));
    server.Route("/jump.html", HttpResponse::Redirect(302, Url("list.html")));
    server.Route("/error.html", HttpResponse::Status(500, "<body>no</body>"));
    pagelark::step::Clear();
    Window net(server.Url("/holder.html"));
    frames = FramesOf(DocumentOf(net.tab()));
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(ById(DocumentOf(frames[0]), "e"));
    ASSERT_EQ(ById(DocumentOf(frames[0]), "e")->click(), S_OK);
    failed = pagelark::step::StepFailure();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->target, server.Url("/error.html"));
    EXPECT_EQ(failed->cause, "HTTP 500");
    CComBSTR again(server.Url("/list.html").c_str());
    ASSERT_EQ(frames[0]->Navigate(again, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_FALSE(pagelark::step::StepFailure());
    ASSERT_TRUE(ById(DocumentOf(frames[0]), "n"));
    ASSERT_EQ(ById(DocumentOf(frames[0]), "n")->click(), S_OK);
    failed = pagelark::step::StepFailure();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, pagelark::step::FailureKind::kRefused);
    EXPECT_EQ(failed->target, Url("list.html"));
    pagelark::step::Clear();
}

// The frames that failed with their page's load are noted for the capture,
// in the order they loaded, each with its address and cause; the page's
// next load of its own replaces them. A frame inside <noscript> is text to
// a browser that runs scripts: it makes no frame and loads nothing.
TEST_F(IeFrames, FramesThatFailWithTheirPageAreNotedInOrder) {
    pages_.Write("inner.html", "<body><iframe src='deeper-missing.html'></iframe></body>");
    pages_.Write("failing.html",
                 "<body><iframe src='gone.html'></iframe><iframe src='inner.html'></iframe>"
                 "<noscript><iframe src='tags-missing.html'></iframe></noscript>"
                 "<iframe src='about:blank'></iframe></body>");
    pages_.Write("plain.html", "<body><iframe src='inner-ok.html'></iframe></body>");
    pages_.Write("inner-ok.html", "<body>ok</body>");
    pagelark::step::Clear();
    Window w(Url("failing.html"));
    EXPECT_FALSE(pagelark::step::StepFailure());
    EXPECT_EQ(FramesOf(DocumentOf(w.tab())).size(), 3u);
    const auto failed = pagelark::step::LatestFailedFrames();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].url, Url("gone.html"));
    EXPECT_EQ(failed[0].cause, "file not found");
    EXPECT_EQ(failed[1].url, Url("deeper-missing.html"));
    EXPECT_EQ(trace_.Count("GET " + Url("tags-missing.html")), 0);
    EXPECT_EQ(trace_.Count("GET " + Url("gone.html")), 1);

    CComBSTR plain(Url("plain.html").c_str());
    ASSERT_EQ(w.tab()->Navigate(plain, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(pagelark::step::LatestFailedFrames().empty());
    pagelark::step::Clear();
}

std::string Iframes(const std::vector<std::string>& sources) {
    std::string r;
    for (const std::string& src : sources) r += "<iframe src='" + src + "'></iframe>";
    return r;
}

TEST_F(IeFrames, APageWithAllItsFramesIsHeldToTheBytesOfOnePage) {
    ASSERT_EQ(pagelark::ie::kMaxPageBytes, size_t{64} << 20);
    // A frame of 30 MB leaves too little for one of 40 MB, at any depth:
    // that one stays blank, smaller ones after it still load. A frame
    // larger than the bound alone stays blank too.
    const std::map<std::string, std::string> pages = {
        {"thirty.html", BigPage(30)},
        {"forty.html", BigPage(40)},
        {"seventy.html", BigPage(70)},
        {"small.html", "<body>small</body>"},
        {"one.html", "<body>" + Iframes({"thirty.html", "forty.html", "small.html"}) + "</body>"},
        {"nested.html",
         "<body>" + Iframes({"holder.html", "forty.html?2", "small.html?2"}) + "</body>"},
        {"holder.html",
         "<body>" + Iframes({"thirty.html", "forty.html", "small.html"}) + "</body>"},
        {"alone.html", "<body>" + Iframes({"seventy.html", "small.html"}) + "</body>"},
    };
    pagelark::testkit::HttpServer server;
    for (const auto& [name, bytes] : pages) {
        pages_.Write(name, bytes);
        server.Route("/" + name, pagelark::testkit::HttpResponse::Ok(bytes));
    }
    struct Case {
        std::string page;
        std::vector<std::string> loaded;  // frames that loaded, in order of their loads
        std::vector<std::string> blank;   // frames left blank by the bound, in order
    } cases[] = {
        {"one.html", {"thirty.html", "small.html"}, {"forty.html"}},
        {"nested.html",
         {"holder.html", "thirty.html", "small.html", "small.html?2"},
         {"forty.html", "forty.html?2"}},
        {"alone.html", {"small.html"}, {"seventy.html"}},
    };
    const std::string bound = "frames bounded at 64 MB in all";
    for (const bool http : {false, true}) {
        auto address = [&](const std::string& name) {
            return http ? server.Url("/" + name) : Url(name);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE((http ? "http " : "file ") + c.page);
            const size_t seen = trace_.Lines().size();
            pagelark::step::Clear();
            Window w(address(c.page));
            const std::vector<std::string> all = trace_.Lines();
            std::vector<std::string> loads, frameLines;
            for (size_t i = seen; i < all.size(); ++i) {
                if (all[i].rfind("GET ", 0) == 0) loads.push_back(all[i]);
                if (all[i].rfind("FRAME", 0) == 0) frameLines.push_back(all[i]);
            }
            std::vector<std::string> expectedLoads = {"GET " + address(c.page) + " 200"};
            for (const std::string& f : c.loaded)
                expectedLoads.push_back("GET " + address(f) + " 200");
            EXPECT_EQ(loads, expectedLoads);
            std::vector<std::string> expected;
            for (const std::string& f : c.blank)
                expected.push_back("FRAME " + address(f) + " left blank: " + bound);
            expected.push_back("FRAMES " + address(c.page) + " " + bound + ": " +
                               std::to_string(c.blank.size()) + " frames left blank");
            EXPECT_EQ(frameLines, expected);
            const auto noted = pagelark::step::LatestFramesLeftBlank();
            ASSERT_TRUE(noted);
            EXPECT_EQ(noted->url, address(c.page));
            EXPECT_EQ(noted->count, 0);
            EXPECT_EQ(noted->pastBytes, static_cast<int>(c.blank.size()));
            if (c.page == "one.html") {
                // The frame left blank shows about:blank, and nothing of its page.
                const auto frames = FramesOf(DocumentOf(w.tab()));
                ASSERT_EQ(frames.size(), 3u);
                EXPECT_EQ(LocationUrl(frames[0]), address("thirty.html"));
                EXPECT_EQ(LocationUrl(frames[1]), "about:blank");
                EXPECT_EQ(BodyText(DocumentOf(frames[1])), "");
                EXPECT_EQ(LocationUrl(frames[2]), address("small.html"));
            }
        }
    }
    // A load of a frame of its own has the bound of one page again.
    Window w(Url("one.html"));
    const auto frames = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(frames.size(), 3u);
    CComBSTR forty(Url("forty.html").c_str());
    ASSERT_EQ(frames[2]->Navigate(forty, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(LocationUrl(frames[2]), Url("forty.html"));
    pagelark::step::Clear();
}

}  // namespace
