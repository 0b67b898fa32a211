// The first page of a letter index, in the forms such a bar takes on real
// sites: which of them the letter identifier resolves by itself (the
// current page's own link, or the letter read out of the page's address)
// and which leave it to the user, whom the item-pick dialog asks once
// (and, with nobody at the screen, does not ask at all).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alpha_identifier.h"
#include "engine_test_support.h"
#include "navigation_context.h"
#include "testkit/testkit.h"

namespace {

using pagelark::enginetest::EngineStateTest;
using pagelark::enginetest::ItemList;
using pagelark::enginetest::ScriptedPick;

class LetterBarForms : public EngineStateTest {};

// "%L" in a pattern stands for the letter as the link shows it (capital),
// "%l" for it in small letters.
std::string Href(std::string pattern, char letter) {
    const std::string capital(1, letter);
    const std::string small(1, static_cast<char>(letter - 'A' + 'a'));
    for (size_t at = pattern.find("%L"); at != std::string::npos; at = pattern.find("%L"))
        pattern.replace(at, 2, capital);
    for (size_t at = pattern.find("%l"); at != std::string::npos; at = pattern.find("%l"))
        pattern.replace(at, 2, small);
    return pattern;
}

// A directory page under the letter `current`: two entries, the bar A to Z
// (the current letter plain text or a link to the page itself), and the
// footer links.
void BuildPage(ItemList& items, char current, bool currentLinked, const std::string& pattern) {
    items.Add({"Acorn Joinery", "", "firm-0.html"});
    items.Add({"Alder Dental Practice", "", "firm-1.html"});
    std::string plain = "Browse by letter: ";
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (c == current && !currentLinked) {
            plain.append(1, c).append(1, ' ');
            continue;
        }
        items.Add({std::string(1, c), plain, Href(pattern, c)});
        plain.assign(1, ' ');
    }
    items.Add({"About us", "", "about.html"});
    items.Add({"Contact", "", "contact.html"});
}

TEST_F(LetterBarForms, FirstPageOfARun) {
    struct Case {
        const char* name;
        char current;
        bool currentLinked;
        const char* pattern;
        const char* source;
        const char* next;  // the text of the item chosen, "<none>" for none
        int asked;         // times the user was asked
    } cases[] = {
        // The current page's own link tells where the run stands.
        {"own link, file", 'A', true, "%l.html", "file:///srv/letters/a.html", "B", 0},
        {"own link, loopback", 'A', true, "%l.html", "http://127.0.0.1:8080/letters/a.html", "B",
         0},
        {"own link in the middle", 'C', true, "%l.html", "file:///srv/letters/c.html", "D", 0},
        {"own link, absolute", 'A', true, "http://dir.example/letters/%l.html",
         "http://dir.example/letters/a.html", "B", 0},
        // The letter read from the address: a fixed text before it in the
        // page name (or the link's path), in the case the link shows.
        {"prefixed page name", 'A', false, "list-%L.html", "file:///srv/letters/list-A.html", "B",
         0},
        {"prefixed page name, loopback", 'A', false, "list-%L.html",
         "http://127.0.0.1:8080/letters/list-A.html", "B", 0},
        {"root-relative path", 'A', false, "/letters/%L.html", "http://dir.example/letters/A.html",
         "B", 0},
        {"query after a page name", 'A', false, "list.html?letter=%L",
         "http://dir.example/list.html?letter=A", "B", 0},
        // Nothing on the page or in its address that the bar can be read by:
        // the user is asked (and declines here).
        {"page named by the letter alone", 'A', false, "%l.html", "file:///srv/letters/a.html",
         "<none>", 1},
        {"capital page name alone", 'A', false, "%L.html", "file:///srv/letters/A.html", "<none>",
         1},
        {"absolute links, letter alone", 'A', false, "http://dir.example/letters/%L.html",
         "http://dir.example/letters/A.html", "<none>", 1},
        // Small letters in the address never follow capitals by code.
        {"prefixed small letter", 'A', false, "list-%l.html", "file:///srv/letters/list-a.html",
         "<none>", 1},
        {"query with a small letter", 'A', false, "list.html?letter=%l",
         "http://dir.example/list.html?letter=a", "<none>", 1},
    };
    for (const Case& c : cases) {
        ResetAll();
        SetSource(c.source);
        ItemList items;
        BuildPage(items, c.current, c.currentLinked, c.pattern);
        CNextAlphaIdentifier id;
        const int index = id.GetNextElementIndex(items.get());
        EXPECT_EQ(items.TextAt(index), c.next) << c.name;
        EXPECT_EQ(ScriptedPick::calls, c.asked) << c.name;
        // The letter followed leads the next page's search.
        if (index >= 0) {
            EXPECT_EQ(GetNavigationContext()->GetSeqElementText().str(), c.next) << c.name;
        }
        EXPECT_EQ(GetNavigationContext()->IsUserPickAllowed(), 0) << c.name;
    }
}

TEST_F(LetterBarForms, WithNobodyAtTheScreenTheDialogDeclinesAtOnce) {
    // The real item-pick dialog, not the scripted answer: the forms that
    // leave it to the user go on as after a Cancel, without a countdown.
    struct Case {
        const char* name;
        const char* pattern;
        const char* source;
    } cases[] = {
        {"page named by the letter alone", "%l.html", "file:///srv/letters/a.html"},
        {"absolute links, letter alone", "http://dir.example/letters/%L.html",
         "http://dir.example/letters/A.html"},
        {"prefixed small letter", "list-%l.html", "file:///srv/letters/list-a.html"},
    };
    for (const Case& c : cases) {
        ResetAll();
        SetItemPicker(nullptr);
        pagelark::testkit::NobodyAtTheScreen nobody;
        pagelark::testkit::VirtualClock clock;
        SetSource(c.source);
        ItemList items;
        BuildPage(items, 'A', false, c.pattern);
        const ULONGLONG start = GetTickCount64();
        CNextAlphaIdentifier id;
        const int index = id.GetNextElementIndex(items.get());
        EXPECT_EQ(GetTickCount64() - start, 0u) << c.name << ": nothing waited";
        EXPECT_EQ(items.TextAt(index), "<none>") << c.name << ": no letter guessed";
        EXPECT_EQ(ScriptedPick::calls, 0) << c.name;
        EXPECT_EQ(GetNavigationContext()->IsUserPickAllowed(), 0) << c.name;
        EXPECT_EQ(GetNavigationContext()->GetSeqElementText().str(), "") << c.name;
    }
}

TEST_F(LetterBarForms, LaterPagesFollowTheLetterFollowedLast) {
    // Once a letter was followed, a bar in any form leads on by text alone,
    // even one whose current letter is plain text and whose page names say
    // nothing.
    GetNavigationContext()->SetSeqElementText("B");
    GetNavigationContext()->DisallowUserPick();
    SetSource("file:///srv/letters/b.html");
    ItemList items;
    BuildPage(items, 'B', false, "%l.html");
    CNextAlphaIdentifier id;
    EXPECT_EQ(items.TextAt(id.GetNextElementIndex(items.get())), "C");
    EXPECT_EQ(ScriptedPick::calls, 0);
}

}  // namespace
