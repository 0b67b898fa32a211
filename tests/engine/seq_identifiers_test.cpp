// The sequence identifiers (numbers, ranges, letters), their base's
// resolution, the factory and the navigation context, on item lists built
// here. "before" is the plain page text between the previous item and one.
#include <gtest/gtest.h>

#include <random>

#include "alpha_identifier.h"
#include "engine_test_support.h"
#include "num_identifiers.h"
#include "seq_identifier_factory.h"
#include "text_functions.h"

namespace {

using pagelark::enginetest::EngineStateTest;
using pagelark::enginetest::ItemList;
using pagelark::enginetest::ItemSpec;
using pagelark::enginetest::ScriptedPick;

// The fixture adds nothing of its own; the navigation context, source address, scripted pick and
// identifier factory all come through EngineStateTest. The tests read them as starting each test
// at their defaults: ScriptedPick::calls at 0 and the user pick allowed.
class SeqIdentifiers : public EngineStateTest {};

// A view of the identifier that stops before the resolution.
template <typename Base>
struct ScanView : Base {
    // Run points the protected m_items at the list before ScanItems, because the scan reads the
    // items through that member. It then copies every candidate out and clears them, so the caller
    // sees the raw candidates and no resolution step is ever called.
    std::vector<SeqCandidate> Run(CPageItemArray* items) {
        this->m_items = items;
        this->ScanItems();
        std::vector<SeqCandidate> out;
        for (int i = 0; i < this->GetCandidateCount(); ++i) out.push_back(this->GetCandidate(i));
        this->ClearCandidates();
        return out;
    }
};

// ---- page numbers ---------------------------------------------------------

TEST_F(SeqIdentifiers, NumberRunWithThePlainCurrentPage) {
    // Links 1-5, plain 6, links 7-10, then Next with nothing before it.
    ItemList items;
    ItemList::Numbers(items, 1, 5);
    items.Add({"7", "6"});
    ItemList::Numbers(items, 8, 10);
    items.Add({"Next"});
    // Traced: indices 0-4 hold links 1-5, index 5 is link "7" with plain "6" before it, indices
    // 6-8 hold 8-10, and index 9 is Next. The plain current page counts as an element, so the run
    // starting at 0 has count 10, and its next is the "7" link at index 5.
    ScanView<CNextNumIdentifier> view;
    auto found = view.Run(items.get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start, 0);
    EXPECT_EQ(found[0].count, 10);
    EXPECT_EQ(items.TextAt(found[0].next), "7");

    // Full resolution on the same list lands on the same "7" the scan reported as next.
    CNextNumIdentifier id;
    EXPECT_EQ(items.TextAt(id.GetNextElementIndex(items.get())), "7");
}

// Only the text before Next differs from the test above: a " | " there. The count drops from 10 to
// 9, and the candidate's next moves from "7" to the Next item.
TEST_F(SeqIdentifiers, NumberRunEndedByABarBeforeNext) {
    ItemList items;
    ItemList::Numbers(items, 1, 5);
    items.Add({"7", "6"});
    ItemList::Numbers(items, 8, 10);
    items.Add({"Next", " | "});
    ScanView<CNextNumIdentifier> view;
    auto found = view.Run(items.get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].count, 9);
    EXPECT_EQ(items.TextAt(found[0].next), "Next");
}

TEST_F(SeqIdentifiers, NumberCheckCases) {
    struct Case {
        const char* name;
        std::vector<ItemSpec> items;
        int candidates;
        int count;
        const char* next;
    } cases[] = {
        {"plain 1, link 2, Next", {{"2", "1"}, {"Next"}}, 1, 0, "2"},
        {"links 1 2 then Next", {{"1"}, {"2"}, {"Next"}}, 0, 0, ""},
        {"1 2 3 then 7", {{"1"}, {"2"}, {"3"}, {"7"}, {"x"}}, 0, 0, ""},
        {"1 2 3 then a word", {{"1"}, {"2"}, {"3"}, {"About"}}, 1, 3, "<none>"},
        {"3 4 5 6 8", {{"3"}, {"4"}, {"5"}, {"6"}, {"8"}, {"x"}}, 1, 4, "<none>"},
        {"run to the end", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, 0, 0, ""},
        {"plain 3 before 4", {{"4", "3"}, {"About"}}, 1, 0, "4"},
        {"run after plain 1", {{"2", "1"}, {"3"}, {"4"}, {"About"}}, 1, 3, "2"},
    };
    for (Case& c : cases) {
        ItemList items;
        for (const ItemSpec& s : c.items) items.Add(s);
        ScanView<CNextNumIdentifier> view;
        auto found = view.Run(items.get());
        ASSERT_EQ(static_cast<int>(found.size()), c.candidates) << c.name;
        // A row that expects no candidate checks only the number of candidates; its count and next
        // fields are not read.
        if (c.candidates == 0) continue;
        EXPECT_EQ(found[0].count, c.count) << c.name;
        EXPECT_EQ(items.TextAt(found[0].next), c.next) << c.name;
    }
}

// With "4" stored in the context, resolution returns the item after it. It writes that item's
// text, "5", back as the new stored element. It also leaves the user pick disallowed, so a stored
// element replaces the dialog from then on.
TEST_F(SeqIdentifiers, StoredElementLeadsTheNextPage) {
    ItemList items;
    ItemList::Numbers(items, 1, 10);
    items.Add({"About"});
    GetNavigationContext()->SetSeqElementText("4");
    CNextNumIdentifier id;
    EXPECT_EQ(items.TextAt(id.GetNextElementIndex(items.get())), "5");
    EXPECT_EQ(GetNavigationContext()->GetSeqElementText().str(), "5");
    EXPECT_EQ(GetNavigationContext()->IsUserPickAllowed(), 0);
}

// Items carry an address as their third field. With the source at list_2.html, the current page is
// found by address and the next item is "3", with no call to the scripted dialog.
TEST_F(SeqIdentifiers, CurrentPageByAddress) {
    ItemList items{{"1", "", "list_1.html"},
                   {"2", "", "list_2.html"},
                   {"3", "", "list_3.html"},
                   {"4", "", "list_4.html"},
                   {"About"}};
    SetSource("http://h.com/dir/list_2.html");
    CNextNumIdentifier id;
    EXPECT_EQ(items.TextAt(id.GetNextElementIndex(items.get())), "3");
    EXPECT_EQ(ScriptedPick::calls, 0);
}

TEST_F(SeqIdentifiers, CurrentPageOwnLinkAsLastItemIsNoNext) {
    // The own link is the last item: following it would load the same page.
    ItemList items{{"1", "", "list_1.html"},
                   {"2", "", "list_2.html"},
                   {"3", "", "list_3.html"},
                   {"4", "", "list_4.html"}};
    SetSource("http://h.com/dir/list_4.html");
    CNextNumIdentifier id;
    id.GetNextElementIndex(items.get());
    // Subclassing gives the test access to the protected m_items and to FindNextByUrl with a
    // chosen start index. A source matching the last item gives -1, and a source of list_2.html
    // gives index 2, the "3" item.
    struct Finder : CNextNumIdentifier {
        int Run(CPageItemArray* items, int start) {
            m_items = items;
            return FindNextByUrl(start);
        }
    } finder;
    EXPECT_EQ(finder.Run(items.get(), 0), -1);
    SetSource("http://h.com/dir/list_2.html");
    EXPECT_EQ(finder.Run(items.get(), 0), 2);
}

// The source carries a query, yet the results_N pattern still identifies item "3" as current, so
// the difference search returns the "4" item. Starting at index 5 (About) or at -1 gives -1.
TEST_F(SeqIdentifiers, AddressPatternGivesTheCurrentElement) {
    ItemList items{
        {"1", "", "http://h.com/r/results_1.html"}, {"2", "", "http://h.com/r/results_2.html"},
        {"3", "", "http://h.com/r/results_3.html"}, {"4", "", "http://h.com/r/results_4.html"},
        {"5", "", "http://h.com/r/results_5.html"}, {"About"}};
    SetSource("http://h.com/r/results_3.html?session=1");
    struct Finder : CNextNumIdentifier {
        int Run(CPageItemArray* items, int start) {
            m_items = items;
            return FindByUrlDifference(start);
        }
    } finder;
    EXPECT_EQ(items.TextAt(finder.Run(items.get(), 0)), "4");
    EXPECT_EQ(finder.Run(items.get(), 5), -1);  // no pair after the start
    EXPECT_EQ(finder.Run(items.get(), -1), -1);
}

// With no stored element, the dialog is offered the six number texts, not About. The chosen "3"
// becomes the result. After one pick the context disallows further picks, so a fresh identifier
// with the stored text cleared returns -1 without a second call.
TEST_F(SeqIdentifiers, UserIsAskedOnceInTheLibrarysLife) {
    ItemList items;
    ItemList::Numbers(items, 1, 6);
    items.Add({"About"});
    ScriptedPick::answer = true;
    ScriptedPick::chosen = "3";
    CNextNumIdentifier id;
    EXPECT_EQ(items.TextAt(id.GetNextElementIndex(items.get())), "3");
    EXPECT_EQ(ScriptedPick::calls, 1);
    EXPECT_EQ(ScriptedPick::offered.size(), 6u);
    EXPECT_EQ(GetNavigationContext()->IsUserPickAllowed(), 0);

    // Later resolutions never ask again.
    GetNavigationContext()->SetSeqElementText("");
    CNextNumIdentifier again;
    EXPECT_EQ(again.GetNextElementIndex(items.get()), -1);
    EXPECT_EQ(ScriptedPick::calls, 1);
}

// Items 1 and 2 link to a page, while 3-5 link only to "#". Such a run gets no dialog and resolves
// to -1. The items are made with new here and freed with DeleteNavItems.
TEST_F(SeqIdentifiers, NoDialogForMostlyUnlinkedRunsOrACancel) {
    CPageItemArray list;
    for (int i = 1; i <= 5; ++i) {
        CString n;
        n.Format("%d", i);
        list.Add(
            new CPageItem(i <= 2 ? CString("<a href=\"long_page.html\">") : CString("<a href=#>"),
                          n, "", kItemTextLink));
    }
    list.Add(new CPageItem("<a href=x>", "About", "", kItemTextLink));
    CNextNumIdentifier id;
    EXPECT_EQ(id.GetNextElementIndex(&list), -1);
    EXPECT_EQ(ScriptedPick::calls, 0);
    DeleteNavItems(list);

    // Resetting the context allows the user pick again, so this part can reach the dialog; a
    // cancelled dialog gives -1 after one call.
    ResetNavigationContext();
    ItemList items;
    ItemList::Numbers(items, 1, 6);
    items.Add({"About"});
    ScriptedPick::answer = false;
    CNextNumIdentifier cancelled;
    EXPECT_EQ(cancelled.GetNextElementIndex(items.get()), -1);
    EXPECT_EQ(ScriptedPick::calls, 1);

    // A chosen text that matches no item gives -1.
    ResetNavigationContext();
    ScriptedPick::answer = true;
    ScriptedPick::chosen = "42";
    CNextNumIdentifier unknown;
    EXPECT_EQ(unknown.GetNextElementIndex(items.get()), -1);
}

// Each candidate gets only a count, with start 0 and no next. Without a special source, the
// longest run wins and the earliest wins a tie: {4,6,6} gives 1. An empty list gives -1.
TEST_F(SeqIdentifiers, ChooseCandidateTakesTheLongestFirstRun) {
    struct Chooser : CNextNumIdentifier {
        int Choose(std::initializer_list<int> counts) {
            ClearCandidates();
            for (int c : counts) AddCandidate(c, 0, -1);
            int r = ChooseCandidate();
            ClearCandidates();
            return r;
        }
    } chooser;
    EXPECT_EQ(chooser.Choose({}), -1);
    EXPECT_EQ(chooser.Choose({40}), 0);
    EXPECT_EQ(chooser.Choose({4, 6, 6}), 1);
    EXPECT_EQ(chooser.Choose({0, 3}), 1);
    // Under this source the outcome changes. {28,5} picks 1 while {27,5} picks 0, {28,30} picks
    // none, and a lone 28 is still taken.
    SetSource("http://pagelark-rule21.invalid/x");
    EXPECT_EQ(chooser.Choose({28, 5}), 1);
    EXPECT_EQ(chooser.Choose({27, 5}), 0);
    EXPECT_EQ(chooser.Choose({28, 30}), -1);
    EXPECT_EQ(chooser.Choose({28}), 0);
}

// IsNextKeywordItem's return value and its out index are checked separately. "| Next &gt; " at
// index 1 returns 0 but sets out to 1. "..." at index 2 returns 1 with out 2. "Weiter" returns 0
// and leaves out at -1.
TEST_F(SeqIdentifiers, NextKeywordItemAndSmallOperations) {
    ItemList items{{"9"}, {"Next", "  "}, {"Next", "10"}};
    struct Probe : CNextNumIdentifier {
        CPageItemArray* list = nullptr;
        int Keyword(const char* text, int index, int* out) {
            m_items = list;
            return IsNextKeywordItem(text, index, out);
        }
    } probe;
    probe.list = items.get();
    int out = -1;
    EXPECT_EQ(probe.Keyword("| Next &gt; ", 1, &out),
              0);  // "next >" after blanks that are no element
    EXPECT_EQ(out, 1);
    out = -1;
    EXPECT_EQ(probe.Keyword("...", 2, &out), 1);
    EXPECT_EQ(out, 2);
    out = -1;
    EXPECT_EQ(probe.Keyword("Weiter", 2, &out), 0);
    EXPECT_EQ(out, -1);

    // TrimSeparators removes leading and trailing separator characters, including the high bytes
    // used here, and leaves only "12".
    CString text(" ,|12.\xB7] \xA0");
    probe.TrimSeparators(text);
    EXPECT_EQ(text.str(), "12");
    CString markup("<a href=\"page_2.html\">");
    // GetItemHref replaces the markup with its href value and returns 1. An href of "#" gives 0.
    EXPECT_EQ(probe.GetItemHref(markup), 1);
    EXPECT_EQ(markup.str(), "page_2.html");
    CString shortHref("<a href=#>");
    EXPECT_EQ(probe.GetItemHref(shortHref), 0);
    // IsSameUrl accepts an absolute href, one relative to the source's directory, and a
    // root-relative one whose path differs from the source only in letter case.
    EXPECT_EQ(probe.IsSameUrl("<a href=\"http://h.com/a/p2.html\">", "http://h.com/a/p2.html"), 1);
    EXPECT_EQ(probe.IsSameUrl("<a href=\"p2.html\">", "http://h.com/a/p2.html"), 1);
    EXPECT_EQ(probe.IsSameUrl("<a href=\"/a/p2.html\">", "http://h.com/A/P2.html"), 1);
    EXPECT_EQ(probe.IsSameUrl("<a href=\"p3.html\">", "http://h.com/a/p2.html"), 0);
}

// ---- number ranges --------------------------------------------------------

TEST_F(SeqIdentifiers, RangeCases) {
    struct Case {
        const char* name;
        std::vector<ItemSpec> items;
        int candidates;
        const char* next;
    } cases[] = {
        {"plain 1-10 then links", {{"11-20", "1-10"}, {"21-30"}, {"31-40"}, {"Next"}}, 1, "11-20"},
        {"lone second block", {{"11-20"}, {"About"}}, 1, "11-20"},
        {"plain range between", {{"1-10"}, {"21-30", "11-20"}}, 1, "21-30"},
        {"links only", {{"1-10"}, {"11-20"}, {"21-30"}, {"About"}}, 1, "<none>"},
        {"no run", {{"1-10"}, {"About"}}, 0, ""},
    };
    for (Case& c : cases) {
        ItemList items;
        for (const ItemSpec& s : c.items) items.Add(s);
        ScanView<CNextNumSetIdentifier> view;
        auto found = view.Run(items.get());
        ASSERT_EQ(static_cast<int>(found.size()), c.candidates) << c.name;
        if (c.candidates) {
            EXPECT_EQ(items.TextAt(found[0].next), c.next) << c.name;
        }
    }
}

// A parsed range gives size = to - from + 1, so "1 - 10" gives 10. A failed parse sets from to -1.
// "1-10-20" fails to parse yet still counts as a sequence element. An overflowing upper bound
// still parses with a positive size. Neighbours need the second range to start right after the
// first ends: 11 follows 10, but 12 does not.
TEST_F(SeqIdentifiers, ParseRange) {
    CNextNumSetIdentifier id;
    int from = 7, to = 7, size = 7;
    EXPECT_EQ(id.ParseRange("1 - 10", from, to, size), 1);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 10);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(id.ParseRange("1-10-20", from, to, size), 0);
    EXPECT_EQ(from, -1);
    EXPECT_EQ(id.IsSequenceElement("1-10-20"), 1);
    from = 7;
    EXPECT_EQ(id.ParseRange("--", from, to, size), 0);
    EXPECT_EQ(from, -1);
    EXPECT_EQ(id.ParseRange("1-99999999999999999999", from, to, size), 1);
    EXPECT_GT(size, 0);
    EXPECT_EQ(id.IsNeighbour("1-10", "11-20"), 1);
    EXPECT_EQ(id.IsNeighbour("1-10", "12-20"), 0);
}

// ---- letters --------------------------------------------------------------

std::vector<ItemSpec> Letters(char from, char to) {
    std::vector<ItemSpec> out;
    for (char c = from; c <= to; ++c) out.push_back({std::string(1, c)});
    return out;
}

TEST_F(SeqIdentifiers, LetterRuns) {
    auto az = Letters('A', 'Z');
    az.push_back({"Next"});
    auto gaps = std::vector<ItemSpec>{{"A"}, {"B"}, {"D"}, {"F"}, {"H"}, {"K"},
                                      {"M"}, {"P"}, {"S"}, {"T"}, {"W"}, {"Next"}};
    auto skip = Letters('A', 'M');
    skip.insert(skip.begin(), ItemSpec{"0-9"});
    auto hash = Letters('A', 'M');
    hash.insert(hash.begin(), ItemSpec{"#"});
    std::vector<ItemSpec> digits;
    for (int i = 0; i <= 9; ++i) digits.push_back({std::to_string(i)});
    for (const ItemSpec& s : Letters('A', 'Z')) digits.push_back(s);
    digits.push_back({"Next"});
    auto short8 = Letters('A', 'I');
    auto long10 = Letters('A', 'K');

    struct Case {
        const char* name;
        // The rows hold references to the vectors built above, so those vectors must outlive the
        // table.
        std::vector<ItemSpec>& items;
        int candidates;
        int start;
        int count;
    } cases[] = {
        {"A-Z then Next", az, 1, 0, 26},      {"letters with gaps", gaps, 1, 0, 11},
        {"0-9 leads", skip, 1, 0, 14},        {"# leads", hash, 1, 0, 14},
        {"digits lead", digits, 1, 0, 27},    {"A-I at the end", short8, 0, 0, 0},
        {"A-K at the end", long10, 1, 0, 11},
    };
    for (Case& c : cases) {
        ItemList items;
        for (const ItemSpec& s : c.items) items.Add(s);
        ScanView<CNextAlphaIdentifier> view;
        auto found = view.Run(items.get());
        ASSERT_EQ(static_cast<int>(found.size()), c.candidates) << c.name;
        if (!c.candidates) continue;
        EXPECT_EQ(found[0].start, c.start) << c.name;
        EXPECT_EQ(found[0].count, c.count) << c.name;
        EXPECT_EQ(found[0].next, -1) << c.name;
    }
}

// Stored "C" resolves to "D". FindNextElementAfter compares texts, so "Y" gives index 25, the "Z"
// item, while lower-case "c" gives -1.
TEST_F(SeqIdentifiers, LetterResolution) {
    ItemList items;
    for (const ItemSpec& s : Letters('A', 'Z')) items.Add(s);
    items.Add({"Next"});
    GetNavigationContext()->SetSeqElementText("C");
    CNextAlphaIdentifier id;
    EXPECT_EQ(items.TextAt(id.GetNextElementIndex(items.get())), "D");

    // A lower-case stored letter is below every capital: no item by text.
    struct Finder : CNextAlphaIdentifier {
        int After(CPageItemArray* list, const char* text) {
            m_items = list;
            return FindNextElementAfter(text, 0);
        }
    } finder;
    EXPECT_EQ(finder.After(items.get(), "c"), -1);
    EXPECT_EQ(finder.After(items.get(), "Y"), 25);

    // After "0-9" with skip seen: the first of A to E.
    ItemList skip{{"0-9"}};
    for (const ItemSpec& s : Letters('A', 'M')) skip.Add(s);
    ScanView<CNextAlphaIdentifier> view;
    view.Run(skip.get());
    EXPECT_EQ(view.IsSkipSeen(), 1);
    GetNavigationContext()->SetSeqElementText("0-9");
    CNextAlphaIdentifier skipper;
    EXPECT_EQ(skip.TextAt(skipper.GetNextElementIndex(skip.get())), "A");
}

// IsNeighbour is ordered, so "A" then "C" is accepted but "C" then "A" is not. A first text of
// "other" accepts "b" but not "d". LetterDistance gives -1 for equal letters. FirstLetter passes
// over a leading "0-9" and gives 0 when the text holds no letter.
TEST_F(SeqIdentifiers, LetterTests) {
    CNextAlphaIdentifier id;
    struct {
        const char* text;
        int element;
    } cases[] = {{"A", 1},   {"#", 1},    {"7", 1}, {"AB", 1}, {"A B C", 1}, {"12", 1},
                 {"0-9", 1}, {"Next", 0}, {"", 0},  {"AC", 0}, {"-", 0}};
    for (const auto& c : cases) EXPECT_EQ(id.IsSequenceElement(c.text), c.element) << c.text;
    EXPECT_EQ(id.IsNeighbour("A", "C"), 1);
    EXPECT_EQ(id.IsNeighbour("C", "A"), 0);
    EXPECT_EQ(id.IsNeighbour("other", "b"), 1);
    EXPECT_EQ(id.IsNeighbour("other", "d"), 0);
    EXPECT_EQ(id.LetterDistance('a', 'c'), 2);
    EXPECT_EQ(id.LetterDistance('c', 'c'), -1);
    EXPECT_EQ(id.FirstLetter("0-9x"), 'x');
    EXPECT_EQ(id.FirstLetter("09"), 0);
}

// ---- factory and context --------------------------------------------------

TEST_F(SeqIdentifiers, FactoryTriesEachSeenKindOnce) {
    // "Page 3" and "About" mark no kind, so only numbers and letters are seen. GetSequence offers
    // numbers first, then letters after a failure, then null once every seen kind has failed.
    // SafeDelete is called twice, and the test expects the second call to pass without harm.
    CSeqIdentifierFactory* factory = GetIdentifierFactory();
    for (const char* text : {"2", "3", "B", "Page 3", "About"}) factory->ClassifyItemText(text);
    EXPECT_EQ(factory->IsNumberSeen(), 1);
    EXPECT_EQ(factory->IsRangeSeen(), 0);
    EXPECT_EQ(factory->IsLetterSeen(), 1);

    CNextSeqElementIdentifier* first = factory->GetSequence();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetIdentifierName().str(), "CNextNumIdentifier");
    factory->OnSequenceFail();
    CNextSeqElementIdentifier* second = factory->GetSequence();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetIdentifierName().str(), "CNextAlphaIdentifier");
    factory->OnSequenceFail();
    EXPECT_EQ(factory->GetSequence(), nullptr);
    factory->SafeDelete();
    factory->SafeDelete();
}

// Surrounding blanks, commas and brackets are trimmed before classifying. After
// ResetIdentifierFactory the test keeps using the same pointer, with every kind flag cleared.
TEST_F(SeqIdentifiers, FactoryClassifiesAfterTrimming) {
    CSeqIdentifierFactory* factory = GetIdentifierFactory();
    factory->ClassifyItemText(" 12, ");
    EXPECT_EQ(factory->IsNumberSeen(), 1);
    factory->ClassifyItemText("[11-20]");
    EXPECT_EQ(factory->IsRangeSeen(), 1);
    ResetIdentifierFactory();
    factory->ClassifyItemText("Page 3");
    EXPECT_EQ(factory->IsNumberSeen() + factory->IsRangeSeen() + factory->IsLetterSeen(), 0);
}

TEST_F(SeqIdentifiers, FactoryKindIsTheFirstTestTheTrimmedTextPasses) {
    // The kind a text shows is that of the first of the number, single
    // letter and range tests its trimmed form passes, on generated texts
    // (a NUL ends the counted text, not the number test's).
    using namespace std::string_literals;
    // The fixed seed makes the 4000 texts repeatable. Each text has 0 to 6 pieces, so empty texts
    // occur. The "\0"s piece puts a NUL inside the counted text.
    const std::string pieces[] = {"1", "23", "a", "B", " ", ",", "-", "|", ".", "\0"s, "\xA0", "\xC3\xA9", "[", "x9"};
    std::mt19937 random(11);
    CSeqIdentifierFactory* factory = GetIdentifierFactory();
    for (int i = 0; i < 4000; ++i) {
        std::string t;
        for (int n = static_cast<int>(random() % 7); n > 0; --n)
            t += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        CString trimmed(std::string_view{t});
        // The trim here matches the factory's: separators off both ends, then the default
        // TrimRight. Number wins over letter, and letter over range.
        trimmed.TrimLeft(kSeqSeparatorSet);
        trimmed.TrimRight(kSeqSeparatorSet);
        trimmed.TrimRight();
        const int number = IsNumberText(trimmed);
        const int letter = !number && HasOneLetter(trimmed);
        const int range = !number && !letter && IsNumberRangeText(trimmed);
        // Resetting before each text makes the seen flags reflect that text alone.
        ResetIdentifierFactory();
        factory->ClassifyItemText(CString(std::string_view{t}));
        ASSERT_EQ(factory->IsNumberSeen(), number) << testing::PrintToString(t);
        ASSERT_EQ(factory->IsLetterSeen(), letter) << testing::PrintToString(t);
        ASSERT_EQ(factory->IsRangeSeen(), range) << testing::PrintToString(t);
    }
}

// After a letter sequence succeeds, letters become the live kind. GetSequence keeps offering the
// letter identifier after a number is classified, and even after a failure clears the letter flag.
TEST_F(SeqIdentifiers, FactoryKeepsTheLiveKind) {
    CSeqIdentifierFactory* factory = GetIdentifierFactory();
    factory->ClassifyItemText("B");
    ASSERT_NE(factory->GetSequence(), nullptr);
    factory->OnSequenceSuccess();
    EXPECT_EQ(factory->GetLiveType(), kSeqLetters);
    factory->ClassifyItemText("2");
    CNextSeqElementIdentifier* id = factory->GetSequence();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetIdentifierName().str(), "CNextAlphaIdentifier");
    factory->OnSequenceFail();
    EXPECT_EQ(factory->IsLetterSeen(), 0);
    id = factory->GetSequence();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetIdentifierName().str(), "CNextAlphaIdentifier");
    factory->SafeDelete();
}

// Repeated calls return the same context. GetNextLink returns 0 and leaves its arguments alone
// until SetNextLink stores a link. ResetNavigationContext restores the defaults of pick allowed
// and reattach 1 on that same object.
TEST_F(SeqIdentifiers, NavigationContext) {
    CNavigationContext* context = GetNavigationContext();
    EXPECT_EQ(context, GetNavigationContext());
    EXPECT_EQ(context->IsUserPickAllowed(), 1);
    EXPECT_EQ(context->GetReattach(), 1);
    CString address("kept"), text("kept");
    EXPECT_EQ(context->GetNextLink(address, text), 0);
    EXPECT_EQ(address.str(), "kept");
    context->SetNextLink(1, "http://h/p2", "Next");
    EXPECT_EQ(context->GetNextLink(address, text), 1);
    EXPECT_EQ(address.str(), "http://h/p2");
    EXPECT_EQ(text.str(), "Next");
    EXPECT_EQ(context->IsNextLinkFound(), 1);
    context->SetReattach(0);
    EXPECT_EQ(context->GetReattach(), 0);
    context->DisallowUserPick();
    ResetNavigationContext();
    EXPECT_EQ(context->IsUserPickAllowed(), 1);
    EXPECT_EQ(context->GetReattach(), 1);
}

}  // namespace
