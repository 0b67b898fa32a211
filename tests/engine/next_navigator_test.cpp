// The next-page navigator: real page steps through the browser stand-in
// over the listing fixtures (page numbers, ranges, letters, keyword link,
// next button, per-site templates of customnavigate.ini), the order of the
// strategies and their log lines, the visited check, and the address
// building and template searches on item lists made here.
#include "next_navigator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "browser_navigator.h"
#include "engine_test_support.h"
#include "file_class.h"
#include "ie/copy_format.h"
#include "ie/url.h"
#include "item_extractor.h"
#include "logging.h"
#include "navigation_context.h"
#include "seq_identifier_factory.h"
#include "site_rules.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"
#include "url_functions.h"
#include "win32/windows.h"

namespace {

using pagelark::enginetest::EngineStateTest;
using pagelark::enginetest::ItemList;
using pagelark::enginetest::ItemSpec;
using pagelark::enginetest::ScriptedExtraKeyword;
using pagelark::enginetest::ScriptedPick;

std::string Url(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("engine-nav/" + name);
}

std::string Str(const CString& s) { return s.str(); }

// The address of a page in the written form ("SourceURL:" line first).
std::string SourceOf(const std::string& page) { return Str(GetSourceUrlFromClip(page.c_str())); }

// Everything a page step needs: the virtual clock, an own registry, a
// program folder of its own (customnavigate.ini, navigate.ini), the log in
// a temporary folder, and the browser windows closed at the end.
class NextNavigatorTest : public EngineStateTest {
  protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        OleInitialize(nullptr);
        CBrowserNavigator::SetVisibleMode(1);
        logPath_ = program_.dir().Join("Larkcore.log");
        LogOpen(logPath_.c_str(), "Pagelark", "Larkcore", "w");
    }
    void TearDown() override {
        for (HWND frame : pagelark::ie::BrowserWindows()) pagelark::ie::CloseBrowserWindow(frame);
        pagelark::ie::ResetKnobs();
        LogClose();
        OleUninitialize();
        EngineStateTest::TearDown();
    }

    std::string Log() {
        LogClose();
        std::string text = pagelark::testkit::ReadFileBytes(logPath_);
        LogOpen(logPath_.c_str(), "Pagelark", "Larkcore", "a");
        return text;
    }
    void ClearLog() {
        LogClose();
        pagelark::testkit::WriteFileBytes(logPath_, "");
        LogOpen(logPath_.c_str(), "Pagelark", "Larkcore", "a");
    }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static bool Has(const std::string& log, const std::string& part) {
        return log.find(part) != std::string::npos;
    }
    // True when the parts stand in the log in this order.
    static bool InOrder(const std::string& log, const std::vector<std::string>& parts) {
        size_t at = 0;
        for (const std::string& p : parts) {
            at = log.find(p, at);
            if (at == std::string::npos) return false;
            at += p.size();
        }
        return true;
    }

    // The per-site rules as the options program writes them.
    void WriteRules(const std::vector<std::pair<std::string, std::string>>& rules) {
        std::string text;
        for (const auto& [key, value] : rules) text += key + " = " + value + "\r\r\n";
        program_.dir().Write("customnavigate.ini", text);
    }

    // One run as the navigation manager drives it: the page address stays
    // the first page's, the current source URL and the markup follow the
    // pages reached.
    class Run {
      public:
        explicit Run(const std::string& first, CNextNavigator* shared = nullptr)
            : nav_(shared ? shared : &own_), firstUrl_(Url(first)) {
            Open(first);
        }
        ~Run() { nav_->DetachBrowser(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // A new browser window on the page, attached; the next step starts
        // from its saved markup.
        void Open(const std::string& name) {
            HWND frame = pagelark::ie::OpenBrowserWindow(Url(name));
            ASSERT_NE(frame, nullptr) << name;
            EXPECT_EQ(nav_->AttachBrowser(frame), 1) << name;
            markup_ = "Version:0.9\r\nSourceURL:" + Url(name) + "\r\n" +
                      pagelark::testkit::ReadFileBytes(
                          pagelark::testkit::FixturePath("engine-nav/" + name));
        }
        int Step() {
            SetSourceUrl(markup_.c_str());
            GetNavigationContext()->SetReattach(1);
            CString newMarkup, newText;
            int result =
                nav_->NavigateToNextPage(markup_.c_str(), firstUrl_.c_str(), newMarkup, newText);
            if (result == 1) {
                markup_ = Str(newMarkup);
                text_ = Str(newText);
            }
            return result;
        }
        // The address of the page reached last (the first page before).
        std::string Current() const { return SourceOf(markup_); }
        const std::string& Text() const { return text_; }
        CNextNavigator& nav() { return *nav_; }

      private:
        CNextNavigator own_;
        CNextNavigator* nav_;
        std::string firstUrl_;
        std::string markup_;
        std::string text_;
    };

    pagelark::testkit::VirtualClock clock_;
    pagelark::testkit::RegistryScope registry_;
    pagelark::testkit::ProgramFolderScope program_;
    std::string logPath_;
};

// ---- sequences ------------------------------------------------------------

TEST_F(NextNavigatorTest, PageNumbersLeadBeforeTheNextLinkToTheLastPage) {
    // Every page also has a "Next" link to another page: the number after
    // the plain current page is followed first.
    Run run("pages-2.html");
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("pages-3.html"));
    EXPECT_TRUE(Has(run.Text(), "Lamps, page 3")) << run.Text();
    std::string log = Log();
    EXPECT_TRUE(InOrder(
        log, {"In LK", "In Pop NI", "Aft PN Items", "In Nav Wit Tmpl", "Aft Nav wit Tmpl Fld",
              "Nxt Num Tryin", "CNextNumIdentifier", Url("pages-3.html"), "Aft url WL", "Seq Succ",
              "Aft all Nav", "LK - Nav Succ"}))
        << log;
    EXPECT_FALSE(Has(log, "Nav Nxt Lnk Succ"));
    EXPECT_FALSE(Has(log, "Aft Nav NT Lnk Fld"));

    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("pages-4.html"));
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("pages-5.html"));

    // The last page: no number after the current one, no keyword link and
    // no button.
    ClearLog();
    EXPECT_EQ(run.Step(), 0);
    EXPECT_EQ(run.Current(), Url("pages-5.html"));
    log = Log();
    EXPECT_TRUE(
        InOrder(log, {"Aft Nav wit Tmpl Fld", "Al Lnks Failed", "Aft Nav NT Lnk Fld",
                      "Nav thro btn fails - no emts", "Aft all Nav", "LK - All Nav Faild "}))
        << log;
    EXPECT_EQ(ScriptedPick::calls, 0);
}

TEST_F(NextNavigatorTest, NumberRangeAfterThePlainCurrentRange) {
    Run run("ranges-1.html");
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("ranges-2.html"));
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"Nxt NumSet Tryin", "CNextNumSetIdentifier", "Seq Succ"})) << log;
}

TEST_F(NextNavigatorTest, LetterIndexPagesWithinALetterBeforeTheNextLetter) {
    // B: no next link or button, so the letter after the current one.
    Run run("letters-b.html");
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("letters-c.html"));
    std::string log = Log();
    EXPECT_TRUE(
        InOrder(log, {"Nxt Alpha Tryin", "B4 url WL", "Aft url WL", "Aft Nav NT Lnk Fld B4 Alp Seq",
                      "Nav thro btn fails - no emts", "Aft Nav NT Ele Fld B4 Alp Seq",
                      "CNextAlphaIdentifier", Url("letters-c.html"), "Seq Succ", "LK - Nav Succ"}))
        << log;

    // C, page 1: its "Next" link pages within the letter.
    ClearLog();
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("letters-c2.html"));
    log = Log();
    EXPECT_TRUE(InOrder(log, {"B4 url WL", Url("letters-c2.html"), "Aft url WL", "Nxt Lnk Succ",
                              "Aft all Nav", "LK - Nav Succ"}))
        << log;
    EXPECT_FALSE(Has(log, "Seq Succ"));

    // C, page 2: no next link any more; the letter after the one followed
    // last (C) is D.
    ClearLog();
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("letters-d.html"));
    log = Log();
    EXPECT_TRUE(InOrder(log, {"Aft Nav NT Ele Fld B4 Alp Seq", "Seq Succ"})) << log;
    // The letter pass has tried the button; the step does not try it again.
    EXPECT_FALSE(Has(log, "Aft Nav NT Lnk Fld\r"));
    EXPECT_EQ(ScriptedPick::calls, 0);
}

TEST_F(NextNavigatorTest, LetterPassWithoutAnyWayOnFailsWithoutASecondButtonTry) {
    // C, page 2 in a fresh run: nothing tells the current letter, and the
    // user declines to pick one.
    Run run("letters-c2.html");
    GetNavigationContext()->DisallowUserPick();
    EXPECT_EQ(run.Step(), 0);
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"Aft Nav NT Ele Fld B4 Alp Seq", "In Fail Int", "Aft all Nav",
                              "LK - All Nav Faild "}))
        << log;
    EXPECT_FALSE(Has(log, "Al Lnks Failed"));
    EXPECT_FALSE(Has(log, "Aft Nav NT Lnk Fld\r"));
    EXPECT_EQ(Count(log, "Nav thro btn fails - no emts"), 1);
}

TEST_F(NextNavigatorTest, LetterPassAsksTheScriptedUserOnce) {
    // C, page 2 in a fresh run: the page does not tell the current letter,
    // so the user is offered the row and picks D.
    ScriptedPick::answer = true;
    ScriptedPick::chosen = "D";
    Run run("letters-c2.html");
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("letters-d.html"));
    EXPECT_EQ(ScriptedPick::calls, 1);
    const std::vector<std::string> row = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
    EXPECT_EQ(ScriptedPick::offered, row);
    EXPECT_TRUE(InOrder(Log(), {"Aft Nav NT Ele Fld B4 Alp Seq", "Seq Succ"}));
}

// ---- keyword link and next button -----------------------------------------

TEST_F(NextNavigatorTest, KeywordNextLinkWhenThereIsNoSequence) {
    Run run("keyword-1.html");
    ASSERT_EQ(run.Step(), 1);
    EXPECT_EQ(run.Current(), Url("keyword-2.html"));
    EXPECT_TRUE(Has(run.Text(), "Cafe week returns"));
    const std::string log = Log();
    EXPECT_TRUE(
        InOrder(log, {"Aft Nav wit Tmpl Fld", "Out Get Seq", Url("keyword-2.html"), "Aft url WL",
                      "about to nav", "Nav Nxt Lnk Succ", "Aft all Nav", "LK - Nav Succ"}))
        << log;
    EXPECT_FALSE(Has(log, "Aft Nav NT Lnk Fld"));
}

TEST_F(NextNavigatorTest, NextButtonAfterTheLinksFailed) {
    Run run("button-1.html");
    ASSERT_EQ(run.Step(), 1);
    // A clicked button's page carries the address its form submitted to.
    EXPECT_EQ(run.Current(), Url("button-2.html") + "?page=2&next=Next");
    EXPECT_TRUE(Has(run.Text(), "Catalogue, page 2")) << run.Text();
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"Aft Nav wit Tmpl Fld", "Al Lnks Failed", "Aft Nav NT Lnk Fld",
                              "Nav thro btn sucs", "Aft all Nav", "LK - Nav Succ"}))
        << log;
}

TEST_F(NextNavigatorTest, PagesWithoutAnyItemOrWithoutANextControl) {
    {
        // No item at all: no strategy runs.
        CNextNavigator nav;
        CString markup("kept"), text("kept");
        EXPECT_EQ(nav.NavigateToNextPage("<html><body><p>Nothing here</p></body></html>",
                                         Url("none.html").c_str(), markup, text),
                  0);
        EXPECT_EQ(nav.NavigateToNextPage(nullptr, "", markup, text), 0);
        EXPECT_EQ(nav.GetLinkItems().GetSize(), 0);
        const std::string log = Log();
        EXPECT_TRUE(Has(log, "In LK"));
        EXPECT_FALSE(Has(log, "Aft PN Items"));
    }
    ClearLog();
    Run run("no-next.html");
    EXPECT_EQ(run.Step(), 0);
    const std::string log = Log();
    EXPECT_TRUE(
        InOrder(log, {"Al Lnks Failed", "Nav thro btn fails - no emts", "LK - All Nav Faild "}))
        << log;
    EXPECT_TRUE(Has(log, "Aft Nav NT Lnk Fld\r")) << log;
    // Only the empty keyword link went to the browser, which found nothing.
    EXPECT_EQ(Count(log, "about to nav"), 1) << log;
    EXPECT_FALSE(Has(log, "nav sucs"));
}

TEST_F(NextNavigatorTest, ALinkToThePageItselfIsNeverFollowed) {
    // The link's address differs from the page address only in case.
    Run run("self-next.html");
    EXPECT_EQ(run.Step(), 0);
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "Al Lnks Failed")) << log;
    EXPECT_FALSE(Has(log, "about to nav"));
    EXPECT_EQ(run.nav().GetVisitedUrls().GetSize(), 0);
}

// ---- what a step keeps while the new page loads ---------------------------

TEST_F(NextNavigatorTest, LinkItemsAreGoneWhileTheLinkIsFollowed) {
    // The sequence link and the keyword link are followed from copies: the
    // page's link items are let go before the new page loads beside the old.
    struct Case {
        const char* first;
        const char* reached;
    };
    const Case cases[] = {{"pages-2.html", "pages-3.html"}, {"keyword-1.html", "keyword-2.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        pagelark::ie::LoadKnobs slow;
        slow.delayMs = 4000;
        pagelark::ie::AddUrlKnobs(c.reached, slow);
        Run run(c.first);
        std::atomic<bool> stepDone{false};
        std::atomic<INT_PTR> itemsWhileLoading{-1};
        std::atomic<bool> sampledInStep{false};
        pagelark::clock::ParticipantThread sampler([&] {
            Sleep(500);
            itemsWhileLoading = run.nav().GetLinkItems().GetSize();
            sampledInStep = !stepDone.load();
        });
        const int result = run.Step();
        stepDone = true;
        sampler.Join();
        pagelark::ie::ClearUrlKnobs();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(run.Current(), Url(c.reached));
        EXPECT_TRUE(sampledInStep.load()) << "the step did not wait for the new page";
        EXPECT_EQ(itemsWhileLoading.load(), 0);
    }
}

// ---- visited addresses ----------------------------------------------------

TEST_F(NextNavigatorTest, VisitedCheckStopsACycleOnlyWhenOn) {
    for (int on = 0; on <= 1; ++on) {
        SCOPED_TRACE(on ? "duplicate check on" : "duplicate check off");
        ClearLog();
        Run run("cycle-1.html");
        if (on) run.nav().SetDuplicateCheckOn();
        EXPECT_EQ(run.nav().IsDuplicateCheckOn(), on);
        ASSERT_EQ(run.Step(), 1);
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url("cycle-3.html"));
        // cycle-3 leads back to cycle-2, which was reached before.
        EXPECT_EQ(run.Step(), on ? 0 : 1);
        EXPECT_EQ(run.Current(), Url(on ? "cycle-3.html" : "cycle-2.html"));
        EXPECT_EQ(Has(Log(), "dup url"), on == 1);
    }
}

TEST_F(NextNavigatorTest, VisitedAddressesAndAttachments) {
    CNextNavigator nav;
    EXPECT_EQ(nav.IsDuplicateCheckOn(), 0);
    nav.SetDuplicateCheckOn();
    EXPECT_EQ(nav.IsDuplicateCheckOn(), 1);

    // Without a browser the hand-over fails, but the address counts as
    // visited; an address without letters or digits is not kept.
    CString text("Next"), url("http://lark.example/List?p=2");
    CString markup, newText;
    EXPECT_EQ(nav.NavigateToUrl(text, url, "http://lark.example/list", markup, newText), 0);
    ASSERT_EQ(nav.GetVisitedUrls().GetSize(), 1);
    EXPECT_EQ(nav.IsVisitedUrl("HTTP://LARK.EXAMPLE/list?P=2"), 1);
    EXPECT_EQ(nav.IsVisitedUrl("http://lark.example/list?p=3"), 0);
    EXPECT_TRUE(Has(Log(), "dup url"));

    CString hash("#");
    EXPECT_EQ(nav.NavigateToUrl(text, hash, "http://lark.example/list", markup, newText), 0);
    EXPECT_EQ(Str(hash), "");
    EXPECT_EQ(nav.GetVisitedUrls().GetSize(), 1);

    // With the check on, a visited address is refused before the browser;
    // a script address is never refused for that.
    ClearLog();
    CString again("http://lark.example/list?P=2");
    EXPECT_EQ(nav.NavigateToUrl(text, again, "http://lark.example/list", markup, newText), 0);
    std::string log = Log();
    EXPECT_TRUE(Has(log, "dup url"));
    EXPECT_FALSE(Has(log, "about to nav"));
    CString script("javascript:next()");
    EXPECT_EQ(nav.NavigateToUrl(text, script, "http://lark.example/list", markup, newText), 0);
    EXPECT_EQ(nav.NavigateToUrl(text, script, "http://lark.example/list", markup, newText), 0);
    log = Log();
    EXPECT_EQ(Count(log, "about to nav"), 2) << log;

    // The page address itself, in any case, is refused and not kept.
    CString self("HTTP://LARK.EXAMPLE/LIST");
    const int before = static_cast<int>(nav.GetVisitedUrls().GetSize());
    EXPECT_EQ(nav.NavigateToUrl(text, self, "http://lark.example/list", markup, newText), 0);
    EXPECT_EQ(nav.GetVisitedUrls().GetSize(), before);
    // So is the page the step stands on, a later one than the first: the
    // same document whatever fragment either address names, its entities
    // read as the browser navigator reads them.
    SetSourceUrl("SourceURL:http://lark.example/list?p=3&amp;s=d#top\r\n<html></html>");
    ClearLog();
    for (const char* own :
         {"http://lark.example/list?p=3&s=d", "http://lark.example/list?p=3&amp;s=d",
          "HTTP://lark.example/list?P=3&s=D#results"}) {
        SCOPED_TRACE(own);
        CString link(own);
        EXPECT_EQ(nav.NavigateToUrl(text, link, "http://lark.example/list", markup, newText), 0);
    }
    EXPECT_EQ(nav.GetVisitedUrls().GetSize(), before);
    EXPECT_FALSE(Has(Log(), "about to nav"));
    ResetSourceUrl();

    // Every attachment forgets the visited addresses.
    EXPECT_EQ(nav.AttachBrowser(nullptr), 0);
    EXPECT_EQ(nav.GetVisitedUrls().GetSize(), 0);
    CString url2("http://lark.example/b");
    nav.NavigateToUrl(text, url2, "x", markup, newText);
    nav.AttachBrowserByCookie(0xBAD);
    EXPECT_EQ(nav.GetVisitedUrls().GetSize(), 0);
    nav.NavigateToUrl(text, url2, "x", markup, newText);
    nav.DetachBrowser();
    EXPECT_EQ(nav.GetVisitedUrls().GetSize(), 0);
    nav.SetDuplicateCheckOff();
    EXPECT_EQ(nav.IsDuplicateCheckOn(), 0);
}

TEST_F(NextNavigatorTest, ResetRunStateClearsTheRangeSeenFlag) {
    CNextNavigator nav;
    nav.GetBrowserNavigator().m_bRangeSeen = 1;
    nav.ResetRunState();
    EXPECT_EQ(nav.GetBrowserNavigator().m_bRangeSeen, 0);
}

// ---- per-site templates ---------------------------------------------------

TEST_F(NextNavigatorTest, LinkTemplates) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rules;
        const char* reached;
        bool byTemplate;
    };
    const Case cases[] = {
        {"text link",
         {{"template-links",
           "more results\xB6"
           "anchor"}},
         "tl-more.html",
         true},
        {"keyword case ignored",
         {{"template-links",
           "MORE RESULTS\xB6"
           "anchor"}},
         "tl-more.html",
         true},
        {"second keyword",
         {{"template-links",
           "zzz,more results\xB6"
           "anchor"}},
         "tl-more.html",
         true},
        {"image link by its tag", {{"template-links", "more.gif\xB6image"}}, "tl-image.html", true},
        {"no type", {{"template-links", "more results"}}, "tl-more.html", true},
        {"first key that occurs wins",
         {{"engine-nav/template", "more.gif\xB6image"}, {"template-links", "more results"}},
         "tl-image.html",
         true},
        // No keyword matches: nothing is clicked, the keyword link follows.
        {"no match",
         {{"template-links",
           "zzz\xB6"
           "anchor"}},
         "tl-next.html",
         false},
        {"no key in the address",
         {{"other-site",
           "more results\xB6"
           "anchor"}},
         "tl-next.html",
         false},
        {"no rule file", {}, "tl-next.html", false},
        // An empty keyword names nothing (it would occur in the image tag).
        {"empty keyword",
         {{"template-links",
           "zzz, \xB6"
           "anchor"}},
         "tl-next.html",
         false},
        {"empty keyword at the end",
         {{"template-links", "zzz,  \xB6image"}},
         "tl-next.html",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program_.dir().Write("customnavigate.ini", "");
        if (!c.rules.empty()) WriteRules(c.rules);
        ClearLog();
        Run run("template-links.html");
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url(c.reached));
        const std::string log = Log();
        EXPECT_EQ(Has(log, "Aft Nav wit Tmpl Fld"), !c.byTemplate) << log;
        if (!c.byTemplate) {
            EXPECT_TRUE(Has(log, "Nav Nxt Lnk Succ")) << log;
            // The template clicked nothing before the keyword link.
            EXPECT_EQ(Count(log, "about to nav"), 1) << log;
        }
    }
}

TEST_F(NextNavigatorTest, ButtonTemplates) {
    struct Case {
        const char* name;
        const char* value;
        const char* reached;  // the button whose page was reached
        bool byTemplate;
    };
    const Case cases[] = {
        // Pass 1: the last button whose text equals a keyword.
        {"exact text",
         "go\xB6"
         "Button",
         "Go", true},
        {"type in capitals",
         "GO\xB6"
         "BUTTON",
         "Go", true},
        // From the bottom up; the keyword order decides only per button.
        {"last equal button",
         "go,next\xB6"
         "button",
         "Next", true},
        // Pass 2: none equal, the last whose text contains a keyword.
        {"contained text",
         "on\xB6"
         "button",
         "Go on", true},
        // Pass 2 is case-sensitive.
        {"contained text, other case",
         "ON\xB6"
         "button",
         "Next", false},
        // Nothing matches: the ordinary next button.
        {"no match",
         "zzz\xB6"
         "button",
         "Next", false},
        // An empty keyword occurs in every text, but names no button.
        {"empty keyword",
         "zzz, \xB6"
         "button",
         "Next", false},
        // A link template on a page of buttons finds no link.
        {"link type",
         "go\xB6"
         "anchor",
         "Next", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRules({{"template-buttons", c.value}});
        ClearLog();
        Run run("template-buttons.html");
        ASSERT_EQ(run.Step(), 1);
        EXPECT_TRUE(Has(run.Text(), std::string("Page of the ") + c.reached + " button"))
            << run.Text();
        const std::string log = Log();
        EXPECT_EQ(Has(log, "Nav thro Tmplate btn sucs"), c.byTemplate) << log;
        EXPECT_EQ(Has(log, "Nav thro btn sucs"), !c.byTemplate) << log;
    }
}

TEST_F(NextNavigatorTest, RulesAreReadAgainAtEveryStep) {
    CNextNavigator nav;
    WriteRules({{"template-links",
                 "more results\xB6"
                 "anchor"}});
    {
        Run run("template-links.html", &nav);
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url("tl-more.html"));
    }
    // The options program saves other rules between two steps.
    WriteRules({{"template-links", "more.gif\xB6image"}});
    {
        Run run("template-links.html", &nav);
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url("tl-image.html"));
    }
    // The file removed: no rules at all.
    std::remove(program_.dir().Join("customnavigate.ini").c_str());
    {
        Run run("template-links.html", &nav);
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url("tl-next.html"));
        EXPECT_EQ(nav.GetRuleList().GetKeys()->GetSize(), 0);
    }
}

TEST_F(NextNavigatorTest, ExtraKeywordIsReadAtTheStartOfEveryStep) {
    // "More results" stands before "Next" and weighs the same once the
    // host names it as its extra keyword.
    CNextNavigator nav;
    ScriptedExtraKeyword::value = "more results";
    {
        Run run("template-links.html", &nav);
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url("tl-more.html"));
    }
    const int reads = ScriptedExtraKeyword::reads;
    EXPECT_GE(reads, 1);
    ScriptedExtraKeyword::value.clear();
    {
        Run run("template-links.html", &nav);
        ASSERT_EQ(run.Step(), 1);
        EXPECT_EQ(run.Current(), Url("tl-next.html"));
    }
    EXPECT_EQ(ScriptedExtraKeyword::reads, reads + 1);
}

// ---- next button rule of the site that marks its current page --------------

TEST_F(NextNavigatorTest, ButtonAfterTheDisabledCurrentPageForItsSite) {
    for (bool site : {false, true}) {
        SCOPED_TRACE(site ? "rule site" : "other site");
        ClearLog();
        HWND frame = pagelark::ie::OpenBrowserWindow(Url("rule01-buttons.html"));
        ASSERT_NE(frame, nullptr);
        CNextNavigator nav;
        ASSERT_EQ(nav.AttachBrowser(frame), 1);
        const std::string markup = pagelark::testkit::ReadFileBytes(
            pagelark::testkit::FixturePath("engine-nav/rule01-buttons.html"));
        const std::string pageUrl =
            site ? std::string("http://") + SiteRule01 + "/list" : Url("rule01-buttons.html");
        CString newMarkup, newText;
        ASSERT_EQ(nav.NavigateToNextPage(markup.c_str(), pageUrl.c_str(), newMarkup, newText), 1);
        EXPECT_TRUE(Has(Str(newText), site ? "Button page 2" : "Page of the Next button"))
            << Str(newText);
        nav.DetachBrowser();
    }
}

// ---- searches on item lists -----------------------------------------------

// A navigator whose link and button lists are filled here.
struct Lists {
    CNextNavigator nav;
    void Link(const std::string& text, const std::string& href, char kind = kItemTextLink) {
        nav.GetLinkItems().Add(new CPageItem(CString(std::string_view("<a href=\"" + href + "\">")),
                                             CString(std::string_view(text)), "", kind));
    }
    void Button(const std::string& text, char kind = kItemButton) {
        nav.GetButtonItems().Add(new CPageItem(
            CString(std::string_view("<input type=\"submit\" value=\"" + text + "\">")),
            CString(std::string_view(text)), "", kind));
    }
    static CStringArray Keywords(std::initializer_list<const char*> words) {
        CStringArray out;
        for (const char* w : words) out.Add(w);
        return out;
    }
};

TEST_F(NextNavigatorTest, BuildLinkUrlCases) {
    struct Case {
        const char* href;
        const char* pageUrl;
        int result;
        const char* url;
    };
    const std::string rule04 = std::string("http://") + SiteRule04;
    const Case cases[] = {
        {"page2.html", "http://lark.example/dir/list.html", 1,
         "http://lark.example/dir/page2.html"},
        {"/top/page2.html", "http://lark.example/dir/list.html", 1,
         "http://lark.example/top/page2.html"},
        // Already absolute in these two spellings: left as it is, its scheme
        // written in lower case as a browser writes it.
        {"http://other.example/p2", "http://lark.example/dir/list.html", 1,
         "http://other.example/p2"},
        {"HTTP://other.example/p2", "http://lark.example/dir/list.html", 1,
         "http://other.example/p2"},
        // Another mix of capitals goes through the absolute maker, which
        // keeps it: it begins with a scheme of its own, as "mailto:" does;
        // the browser writes the scheme in lower case.
        {"HtTp://other.example/p2", "http://lark.example/dir/list.html", 1,
         "http://other.example/p2"},
        {"mailto:x@h.example", "http://lark.example/dir/list.html", 1, "mailto:x@h.example"},
        // A tab in the scheme, as a character reference, leaves the link
        // absolute, as written; the page's query is no part of its folder.
        {"ht&#9;tp://other.example/p2", "http://lark.example/dir/list.html", 1,
         "ht&#9;tp://other.example/p2"},
        {"page2.html", "http://lark.example/dir/list.html?from=/home", 1,
         "http://lark.example/dir/page2.html"},
        {"JavaScript:next()", "http://lark.example/dir/list.html", 1, "JavaScript:next()"},
        {"  page2.html  ", "http://lark.example/dir/list.html", 1,
         "http://lark.example/dir/page2.html"},
        // No letter or digit: nothing built.
        {"#", "http://lark.example/dir/list.html", 0, "#"},
        {"", "http://lark.example/dir/list.html", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        Lists l;
        l.Link("Next", c.href);
        l.nav.SetChosenIndex(0);
        CString url, text;
        EXPECT_EQ(l.nav.BuildLinkUrl(c.pageUrl, url, text), c.result);
        EXPECT_EQ(Str(url), c.url);
        EXPECT_EQ(Str(text), "Next");
    }
    {
        // The site whose addresses carry "../source/".
        Lists l;
        l.Link("Next", rule04 + "/../source/a/../source/p2.html");
        l.nav.SetChosenIndex(0);
        CString url, text;
        EXPECT_EQ(l.nav.BuildLinkUrl("http://x/", url, text), 1);
        EXPECT_EQ(Str(url), rule04 + "/a/p2.html");
    }
    {
        // No chosen item, an index outside the list; a button leaves the
        // text as it was.
        Lists l;
        l.Link("Next", "p2.html");
        l.Link("Go", "p3.html", kItemButton);
        CString url("kept"), text("kept");
        for (int index : {-1, 2, 7}) {
            l.nav.SetChosenIndex(index);
            EXPECT_EQ(l.nav.BuildLinkUrl("http://lark.example/", url, text), 0) << index;
        }
        EXPECT_EQ(Str(url), "kept");
        l.nav.SetChosenIndex(1);
        EXPECT_EQ(l.nav.BuildLinkUrl("http://lark.example/", url, text), 1);
        EXPECT_EQ(Str(url), "http://lark.example/p3.html");
        EXPECT_EQ(Str(text), "kept");
    }
}

// How a chosen link's address is resolved: against the page address, or
// against the base address the page text declares (the browser's copy
// carries it in its context), itself made absolute against the page.
TEST_F(NextNavigatorTest, LinkResolutionTable) {
    const std::string page = "http://lark.example/forum/threads/pond-7/page-1.html";
    struct Case {
        const char* name;
        std::string pageText;
        const char* href;
        const char* url;
    };
    const auto copied = [&](const std::string& base) {
        return pagelark::ie::HtmlFormatText("<a href=\"x.html\">x</a>", page, base);
    };
    const Case cases[] = {
        {"relative", copied(""), "page-2.html",
         "http://lark.example/forum/threads/pond-7/page-2.html"},
        {"base-relative", copied("http://lark.example/forum/"), "threads/pond-7/page-2.html",
         "http://lark.example/forum/threads/pond-7/page-2.html"},
        {"root-relative under a base on another host", copied("http://cdn.example/a/"),
         "/b/page-2.html", "http://cdn.example/b/page-2.html"},
        {"root-relative base", "SourceURL:" + page + "\r\n<head><base href=\"/forum/\"></head>",
         "threads/pond-7/page-2.html", "http://lark.example/forum/threads/pond-7/page-2.html"},
        {"protocol-relative base", "SourceURL:" + page + "\r\n<base href=\"//cdn.example/list/\">",
         "page-2.html", "http://cdn.example/list/page-2.html"},
        {"protocol-relative", copied(""), "//cdn.example/threads/page-2.html",
         "http://cdn.example/threads/page-2.html"},
        {"protocol-relative under a base", copied("http://lark.example/forum/"),
         "//cdn.example/page-2.html", "http://cdn.example/page-2.html"},
        {"absolute", copied("http://lark.example/forum/"), "http://other.example/p2.html",
         "http://other.example/p2.html"},
        {"fragment-only", copied("http://lark.example/forum/"), "#page-2", "#page-2"},
        {"empty base", "SourceURL:" + page + "\r\n<base href=\"\">", "page-2.html",
         "http://lark.example/forum/threads/pond-7/page-2.html"},
        {"base without href", "SourceURL:" + page + "\r\n<base target=\"_blank\">", "page-2.html",
         "http://lark.example/forum/threads/pond-7/page-2.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists l;
        l.nav.NoteDeclaredBase(c.pageText.c_str(), page.c_str());
        l.Link("2", c.href);
        l.nav.SetChosenIndex(0);
        CString url, text;
        EXPECT_EQ(l.nav.BuildLinkUrl(page.c_str(), url, text), 1);
        EXPECT_EQ(Str(url), c.url);
    }
}

// A link whose built address holds dot segments, a "\" or a dot written
// "%2e" goes on as the address a browser resolves from it and the page's
// address, the one the page's anchors carry; any other link goes on as
// MakeAbsoluteUrl built it, byte for byte.
TEST_F(NextNavigatorTest, LinksWithDotSegmentsGoOnAsTheBrowserResolvesThem) {
    const char* a = "http://lark.example/c/a/list.html";
    const char* b = "http://lark.example/c/a/b/list.html";
    const char* file = "file:///srv/site/c/a/list.html";
    const char* digits = "http://lark.example/list/10/20";
    struct Case {
        const char* href;
        const char* page;
        const char* url;
        bool asAnchor;  // the same as the browser's anchor for the link
    };
    const Case cases[] = {
        {"../../tgt.html", b, "http://lark.example/c/tgt.html", true},
        {"x/../tgt.html", a, "http://lark.example/c/a/tgt.html", true},
        {"./x/../tgt.html", a, "http://lark.example/c/a/tgt.html", true},
        {".hidden/../tgt.html", a, "http://lark.example/c/a/tgt.html", true},
        {"/./sch/./tgt.html", a, "http://lark.example/sch/tgt.html", true},
        {"../../../sch/tgt.html", a, "http://lark.example/sch/tgt.html", true},
        {"/../../../sch/tgt.html", a, "http://lark.example/sch/tgt.html", true},
        {"%2e%2e/tgt.html", b, "http://lark.example/c/a/tgt.html", true},
        {"x/%2E%2E/tgt.html", a, "http://lark.example/c/a/tgt.html", true},
        {"x\\..\\tgt.html", a, "http://lark.example/c/a/tgt.html", true},
        {"..\\..\\tgt.html", b, "http://lark.example/c/tgt.html", true},
        {"http://other.example/a/../b.html", a, "http://other.example/b.html", true},
        {"x/../tgt.html?from=/a/../b", a, "http://lark.example/c/a/tgt.html?from=/a/../b", true},
        {"../x/../tgt.html", file, "file:///srv/site/c/tgt.html", true},
        {"x/../tgt.html", digits, "http://lark.example/list/10/tgt.html", true},
        // As built: no dot segment is left in the address.
        {"../tgt.html", b, "http://lark.example/c/a/tgt.html", true},
        {"tgt.html", digits, "http://lark.example/list/tgt.html", false},
        {"..hidden/tgt.html", a, "http://lark.example/c/hidden/tgt.html", false},
        {"?page=2", a, "?page=2", false},
        {"2tgt.html", a, "2tgt.html", false},
        // Left as written, as before: the browser's anchor for it is clicked.
        {"./tgt.html", a, "./tgt.html", false},
        {"list.html?to=../x", a, "http://lark.example/c/a/list.html?to=../x", true},
        {"javascript:go('../x')", a, "javascript:go('../x')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.href) + " on " + c.page);
        Lists l;
        l.Link("Next", c.href);
        l.nav.SetChosenIndex(0);
        CString url, text;
        EXPECT_EQ(l.nav.BuildLinkUrl(c.page, url, text), 1);
        EXPECT_EQ(Str(url), c.url);
        if (c.asAnchor) {
            EXPECT_EQ(pagelark::ie::ResolveUrl(c.page, c.href), c.url);
        }
    }
}

// Each page has the base it declares itself, else its own address: the base
// that the run's first page declared does not serve a later page, which is
// resolved against its own address ("SourceURL:"); attaching the browser
// afresh for a new run forgets the base.
TEST_F(NextNavigatorTest, EachPageHasItsOwnBase) {
    const std::string page = "http://lark.example/forum/threads/pond-7/page-1.html";
    CNextNavigator nav;
    nav.NoteDeclaredBase(
        pagelark::ie::HtmlFormatText("<p>1</p>", page, "http://lark.example/forum/").c_str(),
        page.c_str());
    EXPECT_EQ(Str(nav.GetBaseUrl()), "http://lark.example/forum/");
    const std::string read =
        "SourceURL:http://lark.example/forum/threads/pond-7/page-2.html\r\n"
        "<html><body><p>2</p></body></html>";
    nav.NoteDeclaredBase(read.c_str(), page.c_str());
    EXPECT_EQ(Str(nav.GetBaseUrl()), "http://lark.example/forum/threads/pond-7/page-2.html");
    // A relative base resolves against the address of the page that declares it.
    const std::string other =
        "SourceURL:http://lark.example/board/list/p3.html\r\n"
        "<head><base href=\"../\"></head>";
    nav.NoteDeclaredBase(other.c_str(), page.c_str());
    EXPECT_EQ(Str(nav.GetBaseUrl()), "http://lark.example/board/");
    nav.AttachBrowser(nullptr);
    EXPECT_EQ(Str(nav.GetBaseUrl()), "");
}

// A page the browser read from several documents (a frameset's frames)
// keeps each document's base: a link is resolved against the frame that
// holds it, not against the frameset or the run's first page. Another page
// text, which is not the page read, has its own address alone.
TEST_F(NextNavigatorTest, ALinkIsResolvedAgainstTheDocumentThatHoldsIt) {
    CNextNavigator nav;
    const CString list = "<body><a href=\"next.html\">Next &gt;</a></body>";
    const CString menu = "<body><a href=\"more.html\">More</a></body>";
    CBrowserNavigator& browser = nav.GetBrowserNavigator();
    browser.m_Connector.m_arrReadBases = {{0, "http://lark.example/list/one.html"},
                                          {list.GetLength(), "http://cdn.example/menu/"}};
    CString page = list + menu;
    browser.WrapPage(page, "http://lark.example/set/frames.html");
    const char* first = "http://lark.example/start/index.html";
    nav.NoteDeclaredBase(page, first);
    CNavItemExtractor extractor;
    ASSERT_EQ(extractor.PopulateNavItems(page, nav.GetLinkItems(), nav.GetButtonItems()), 1);
    ASSERT_EQ(nav.GetLinkItems().GetSize(), 2);
    const char* expected[] = {"http://lark.example/list/next.html",
                              "http://cdn.example/menu/more.html"};
    for (int i = 0; i < 2; ++i) {
        nav.SetChosenIndex(i);
        CString url, text;
        EXPECT_EQ(nav.BuildLinkUrl(first, url, text), 1);
        EXPECT_EQ(Str(url), expected[i]);
    }
    // The same markup under another address is another page.
    const CString other = "SourceURL:http://lark.example/other/p.html\r\n" + list;
    nav.NoteDeclaredBase(other, first);
    EXPECT_EQ(Str(nav.GetBaseUrl()), "http://lark.example/other/p.html");
    DeleteNavItems(nav.GetLinkItems());
    ASSERT_EQ(extractor.PopulateNavItems(other, nav.GetLinkItems(), nav.GetButtonItems()), 1);
    nav.SetChosenIndex(0);
    CString url, text;
    EXPECT_EQ(nav.BuildLinkUrl(first, url, text), 1);
    EXPECT_EQ(Str(url), "http://lark.example/other/next.html");
}

TEST_F(NextNavigatorTest, FindNextLinkAndTheSiteWithoutScriptLinks) {
    for (bool site : {false, true}) {
        Lists l;
        l.Link("Home", "index.html");
        l.Link("Next", "javascript:go('next')");
        const std::string page =
            site ? std::string("http://") + SiteRule02 + "/list" : "http://lark.example/list";
        CString url, text;
        EXPECT_EQ(l.nav.FindNextLink(page.c_str(), url, text), site ? 0 : 1) << page;
        EXPECT_EQ(Str(url), site ? "" : "javascript:go('next')");
        EXPECT_EQ(Str(text), site ? "" : "Next");
        EXPECT_EQ(l.nav.GetChosenIndex(), 1);
    }
    Lists none;
    none.Link("Home", "index.html");
    CString url, text;
    EXPECT_EQ(none.nav.FindNextLink("http://lark.example/list", url, text), 0);
    EXPECT_EQ(none.nav.GetChosenIndex(), -1);
}

TEST_F(NextNavigatorTest, LinkKeywordSearch) {
    struct Case {
        const char* name;
        std::vector<const char*> keywords;
        int chosen;
    };
    const Case cases[] = {
        {"text equal, case ignored", {"MORE  results"}, -1},
        {"normalised text equal", {"more results"}, 1},
        {"first item wins over keyword order", {"zzz", "next", "more results"}, 1},
        {"text links need the whole text", {"more"}, 3},
        {"image tag holds the keyword", {"more.gif"}, 3},
        {"image tag, case-sensitive", {"MORE.GIF"}, -1},
        {"no keyword", {}, -1},
        {"empty keyword names nothing", {""}, -1},
        {"empty keyword then a good one", {"", "next"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists l;
        l.Link("Previous", "p0.html");
        l.Link("More\r\n  results", "more.html");
        l.Link("[Next]", "next.html");
        l.Link("<img src=\"more.gif\">", "image.html", kItemImageLink);
        CStringArray keywords;
        for (const char* k : c.keywords) keywords.Add(k);
        l.nav.SetChosenIndex(5);
        l.nav.FindLinkByKeywords(keywords);
        EXPECT_EQ(l.nav.GetChosenIndex(), c.chosen);
    }
}

TEST_F(NextNavigatorTest, MatchTemplateLinkForTheTemplateOnlySite) {
    Lists l;
    l.Link("Previous", "p0.html");
    CStringArray keywords = Lists::Keywords({"next"});
    CString url, text;
    EXPECT_EQ(l.nav.MatchTemplateLink("http://lark.example/list", url, text, keywords), 0);
    const std::string site = std::string("http://lark.example/") + SiteRule03;
    EXPECT_EQ(l.nav.MatchTemplateLink(site.c_str(), url, text, keywords), 1);
    EXPECT_EQ(Str(url), "");
}

TEST_F(NextNavigatorTest, ButtonKeywordSearch) {
    struct Case {
        const char* name;
        std::vector<const char*> keywords;
        int index;
    };
    // Buttons: 0 "Go", 1 "Go on", 2 "[Next page]", 3 "Go", 4 of image kind.
    const Case cases[] = {
        {"last equal text", {"go"}, 3},
        {"equal after normalising", {"next page"}, 2},
        {"equal wins over a later contained text", {"GO ON"}, 1},
        {"contained text from the bottom", {"on"}, 1},
        {"contained text is case-sensitive", {"ON"}, -1},
        {"image kind by its stored text", {"arrow.gif"}, 4},
        {"no keyword", {}, -1},
        {"empty keyword names nothing", {""}, -1},
        {"blank keyword names nothing", {"  "}, -1},
        {"keyword that normalises to nothing", {"[ ]"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists l;
        l.Button("Go");
        l.Button("Go on");
        l.Button("[Next page]");
        l.Button("Go");
        l.Button("<img src=arrow.gif>", kItemImageLink);
        CStringArray keywords;
        for (const char* k : c.keywords) keywords.Add(k);
        EXPECT_EQ(l.nav.FindTemplateButtonIndex(keywords), c.index);
        CString markup("kept"), text("kept");
        EXPECT_EQ(l.nav.FindTemplateButton(markup, text, keywords), c.index >= 0 ? 1 : 0);
        if (c.index >= 0) {
            EXPECT_EQ(Str(text), Str(l.nav.GetButtonItems().GetAt(c.index)->GetText()));
            EXPECT_EQ(Str(markup), Str(l.nav.GetButtonItems().GetAt(c.index)->GetMarkup()));
        } else {
            EXPECT_EQ(Str(markup), "kept");
        }
    }
}

TEST_F(NextNavigatorTest, NextButtonWithoutAUsableButton) {
    CString markup, text;
    {
        Lists l;
        l.Button("Search");
        EXPECT_EQ(l.nav.NavigateByNextButton("http://lark.example/", markup, text), 0);
        EXPECT_TRUE(Has(Log(), "Nav thro btn fails - no emts"));
    }
    {
        // The site's rule names the entry after the disabled input: a null
        // entry here.
        Lists l;
        l.nav.GetButtonItems().Add(
            new CPageItem("<input disabled type=submit value=1>", "1", "", kItemButton));
        l.nav.GetButtonItems().Add(nullptr);
        const std::string site = std::string("http://") + SiteRule01 + "/";
        EXPECT_EQ(l.nav.NavigateByNextButton(site.c_str(), markup, text), 0);
        EXPECT_TRUE(Has(Log(), "Nav thro btn fails - no vld emt"));
    }
    {
        // A button that is found but cannot be clicked (no browser).
        Lists l;
        l.Button("Next");
        EXPECT_EQ(l.nav.NavigateByNextButton("http://lark.example/", markup, text), 0);
        EXPECT_TRUE(Has(Log(), "Nav thro btn fails - nav flre"));
    }
}

TEST_F(NextNavigatorTest, OlderSequencePassOnlyBuildsTheAddress) {
    auto fill = [](Lists& l) {
        l.Link("1", "p1.html");
        l.nav.GetLinkItems().Add(new CPageItem("<a href=\"p3.html\">", "3", "2", kItemTextLink));
        l.Link("4", "p4.html");
        l.Link("5", "p5.html");
        l.Link("Home", "index.html");
        for (const char* t : {"1", "3", "4", "5"}) GetIdentifierFactory()->ClassifyItemText(t);
    };
    {
        Lists l;
        fill(l);
        CString url, text;
        EXPECT_EQ(l.nav.GetUrlFromSequence("http://lark.example/list/p2.html", url, text), 1);
        EXPECT_EQ(Str(url), "http://lark.example/list/p3.html");
        EXPECT_EQ(Str(text), "3");
        const std::string log = Log();
        EXPECT_TRUE(InOrder(log, {"In Url Frm Seq", "Nxt Num Tryin", "In Succ INt", "Out Saf Del",
                                  "Out Url Frm Seq"}))
            << log;
    }
    {
        // With a keyword next link at hand the number pass gives up.
        ResetIdentifierFactory();
        GetNavigationContext()->SetNextLink(1, "http://lark.example/next", "Next");
        Lists l;
        fill(l);
        CString url, text;
        EXPECT_EQ(l.nav.GetUrlFromSequence("http://lark.example/list/p2.html", url, text), 0);
        EXPECT_EQ(Str(url), "");
        EXPECT_EQ(GetIdentifierFactory()->IsNumberSeen(), 0);
    }
    {
        // Nothing seen: no identifier.
        ResetIdentifierFactory();
        Lists l;
        CString url, text;
        EXPECT_EQ(l.nav.GetUrlFromSequence("http://lark.example/", url, text), 0);
    }
}

}  // namespace
