/*
 * Checks CTextPattern, a compiler and matcher for a pattern syntax of its own: < > groups, |
 * alternatives, % for any one character, the *, + and ? repeats, [ ] sets, ^ and $ anchors, and {
 * } marks whose covered text GetMatch joins. Compile returns null on failure and Match returns the
 * offset of the first match or -1. GetMatch, GetMatchLength and GetReplaceString read only the
 * last successful Match, and a failed Compile or Match clears it. The tests also cover the limits
 * on program size, group count, backtracking work and loop depth. They also cover the
 * FindPatternMatch helpers, which run patterns over a text and copy the result into a 1024-byte
 * buffer.
 */
#include "pattern_matcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Groups and the whole match are read back through replacement strings.
std::string Replaced(CTextPattern& p, const std::string& replaceTemplate) {
    // The caller owns the array GetReplaceString returns, and it is freed here as char[]; a null
    // result means there was no match to read, and it becomes "<null>" so that a failure shows in
    // the expectation's message.
    std::unique_ptr<char[]> s(p.GetReplaceString(replaceTemplate.c_str()));
    return s ? std::string(s.get()) : std::string("<null>");
}
// Group n is read back through the template "\" followed by n in digits, so n = 3 gives "\3".
std::string Group(CTextPattern& p, int n) { return Replaced(p, std::string(1, '\\') += std::to_string(n)); }
// In a template, "&" stands for the whole match.
std::string WholeMatch(CTextPattern& p) { return Replaced(p, "&"); }

// Each case must fail to compile and leave Match at -1: a null pattern, a repeat with nothing
// before it or stacked on another repeat, unbalanced < > or [ ], an empty or reversed set, a
// trailing backslash, a repeat of something that can match nothing (<a*>*, <>*, {}*, ^*), and ten
// groups, whether nested or side by side.
TEST(TextPatternTest, CompileFailures) {
    const std::string ten = "<<<<<<<<<<a>>>>>>>>>>";
    const std::string tenFlat = "<a><b><c><d><e><f><g><h><i><j>";
    const char* cases[] = {
        nullptr, "*a",   "+",     "?",     "a**",       "a*+",           "a?*",   "a+?",
        "<a",    "a>",   "<a>>",  "<a|b",  "a<b",       "[abc",          "[z-a]", "[]",
        "abc\\", "\\",   "<a*>*", "<>*",   "<a|>+",     "{}*",           "^*",    "$+",
        "a|*",   "<|>*", "}+",    "<a?>+", ten.c_str(), tenFlat.c_str(),
    };
    for (const char* pattern : cases) {
        CTextPattern p;
        EXPECT_EQ(p.Compile(pattern, 1), nullptr) << (pattern ? pattern : "(null)");
        EXPECT_EQ(p.Match("abc"), -1) << (pattern ? pattern : "(null)");
    }
    // The empty pattern compiles and matches at offset 0 of any text.
    CTextPattern empty;
    EXPECT_NE(empty.Compile("", 1), nullptr);
    EXPECT_EQ(empty.Match("abc"), 0);
}

// Nine groups is the most that compiles. When nested, all nine capture the same "a"; when flat,
// group g captures the digit g.
TEST(TextPatternTest, NineGroupsCompileTenDoNot) {
    CTextPattern p;
    ASSERT_NE(p.Compile("<<<<<<<<<a>>>>>>>>>", 1), nullptr);
    ASSERT_EQ(p.Match("xa"), 1);
    for (int g = 1; g <= 9; ++g) EXPECT_EQ(Group(p, g), "a") << g;
    ASSERT_NE(p.Compile("<1><2><3><4><5><6><7><8><9>", 1), nullptr);
    ASSERT_EQ(p.Match("123456789"), 0);
    for (int g = 1; g <= 9; ++g) EXPECT_EQ(Group(p, g), std::to_string(g)) << g;
}

// A failed Compile throws away the earlier program as well, so Match gives -1 and the length reads
// 0 until another Compile succeeds.
TEST(TextPatternTest, FailedCompileLeavesNothingUsable) {
    CTextPattern p;
    ASSERT_NE(p.Compile("abc", 1), nullptr);
    ASSERT_EQ(p.Match("xabc"), 1);
    EXPECT_EQ(p.Compile("abc<", 1), nullptr);
    EXPECT_EQ(p.Match("xabc"), -1);
    EXPECT_EQ(p.GetMatchLength(), 0);
    ASSERT_NE(p.Compile("bc", 1), nullptr);
    EXPECT_EQ(p.Match("xabc"), 2);
}

TEST(TextPatternTest, ProgramsBeyondSixteenBitOffsetsDoNotCompile) {
    // Branch, literal node, its bytes and NUL, end: 10 bytes of nodes.
    const std::string fits(CTextPattern::kMaxProgramSize - 10, 'q');
    // One byte more than fits pushes the program past kMaxProgramSize, so Compile returns null.
    const std::string tooLong(CTextPattern::kMaxProgramSize - 9, 'q');
    CTextPattern p;
    ASSERT_NE(p.Compile(fits.c_str(), 1), nullptr);
    EXPECT_EQ(p.Match(("x" + fits).c_str()), 1);
    EXPECT_EQ(p.Compile(tooLong.c_str(), 1), nullptr);

    // Twelve thousand one-character % items make a short pattern, but their nodes together are too
    // large to compile.
    std::string manyNodes;
    for (int i = 0; i < 12000; ++i) manyNodes += "%";
    EXPECT_EQ(p.Compile(manyNodes.c_str(), 1), nullptr);

    // A loop whose way back spans most of the program still links.
    const std::string loop = std::string(1, '<').append(30000, 'a').append(">+b");
    // 60000 a's followed by b run the 30000-a group through two rounds, so the jump back from the
    // + must reach across the whole group body.
    ASSERT_NE(p.Compile(loop.c_str(), 1), nullptr);
    EXPECT_EQ(p.Match((std::string(60000, 'a') + "b").c_str()), 0);
}

// Each row gives the pattern, the case flag (1 compares exactly), the text, the expected offset or
// -1, the whole match and group 1. The rows show that "." and "(" are literal and that "\d" is
// just "d". Case folding applies to literals but not to set ranges. A "]" first in a set, or a "-"
// at either end, is literal. "a%*b" runs to the last b, while "a[^b]*b" stops at the first.
TEST(TextPatternTest, MatchTable) {
    struct Case {
        const char* pattern;
        int caseSensitive;
        const char* text;
        int offset;
        const char* match;   // whole match when offset >= 0
        const char* group1;  // null: not checked
    } cases[] = {
        {"next%page", 1, "next page", 0, "next page", nullptr},
        {"next%page", 1, "go next-page", 3, "next-page", nullptr},
        {"Page <1|2|3>", 1, "see Page 2 of 3", 4, "Page 2", "2"},
        {"a.b", 1, "axb a.b", 4, "a.b", nullptr},
        {"(x)", 1, "f(x)", 1, "(x)", nullptr},
        {"\\%", 1, "50%", 2, "%", nullptr},
        {"\\d", 1, "a1d", 2, "d", nullptr},  // no class escapes
        {"\\<\\>", 1, "a<>", 1, "<>", nullptr},
        {"ab*c", 1, "ac", 0, "ac", nullptr},
        {"ab*c", 1, "xabbbc", 1, "abbbc", nullptr},
        {"ab+c", 1, "ac", -1, nullptr, nullptr},
        {"ab+c", 1, "abbc", 0, "abbc", nullptr},
        {"ab?c", 1, "abc ac", 0, "abc", nullptr},
        {"colou?r", 1, "color", 0, "color", nullptr},
        {"<a|b>*", 1, "xyz", 0, "", nullptr},
        {"^abc", 1, "xabc", -1, nullptr, nullptr},
        {"^abc", 1, "abcx", 0, "abc", nullptr},
        {"abc$", 1, "abcabc", 3, "abc", nullptr},
        {"^$", 1, "", 0, "", nullptr},
        {"%*", 1, "", 0, "", nullptr},
        {"x$", 1, "x\ny", -1, nullptr, nullptr},  // no line mode
        {"NEXT", 0, "the next", 4, "next", nullptr},
        {"NEXT", 1, "the next", -1, nullptr, nullptr},
        {"a*B", 0, "aab", 0, "aab", nullptr},
        {"a*B", 1, "aab", -1, nullptr, nullptr},
        {"%*NEXT", 0, "go next", 0, "go next", nullptr},
        {"[A-Z]", 0, "abc", -1, nullptr, nullptr},  // sets compare exactly
        {"[0-9]+", 1, "ab123c", 2, "123", nullptr},
        {"[^ ]+", 1, "  word x", 2, "word", nullptr},
        {"[]x]+", 1, "a]x]", 1, "]x]", nullptr},
        {"[-a]+", 1, "b-a-", 1, "-a-", nullptr},
        {"[a-]+", 1, "b-a-", 1, "-a-", nullptr},
        {"[^]]", 1, "]]x", 2, "x", nullptr},
        {"[^a]", 1, "a", -1, nullptr, nullptr},  // never the end of the text
        {"[a-cx-z]+", 1, "dbcyq", 1, "bcy", nullptr},
        {"[\x80-\xff]+", 1, "caf\xe9\xe8!", 3, "\xe9\xe8", nullptr},
        {"a%*b", 1, "xaqqbqqb", 1, "aqqbqqb", nullptr},
        {"a[^b]*b", 1, "xaqqbqqb", 1, "aqqb", nullptr},
        {"<ab>+", 1, "xababab", 1, "ababab", "ab"},
        {"<[a-z]>+!", 1, "abc!", 0, "abc!", "c"},  // a repeated group keeps its last round
        {"<ab>*c", 1, "ababc", 0, "ababc", "ab"},
        {"cat|dog", 1, "hotdog", 3, "dog", nullptr},
        {"a<b|>c", 1, "ac", 0, "ac", ""},
        {"a<b|>c", 1, "abc", 0, "abc", "b"},
        {"<<a>b>", 1, "ab", 0, "ab", "ab"},
        {"x<y>?z", 1, "xz", 0, "xz", ""},
        {"one|two|three", 1, "a three", 2, "three", nullptr},
        {"<one|two>%<three|four>", 1, "two four", 0, "two four", "two"},
    };
    // When either offset is negative there is no match to read, so only the offset is compared;
    // otherwise the whole match, its length and, when given, group 1 are checked too.
    for (const Case& c : cases) {
        CTextPattern p;
        ASSERT_NE(p.Compile(c.pattern, c.caseSensitive), nullptr) << c.pattern;
        const int offset = p.Match(c.text);
        EXPECT_EQ(offset, c.offset) << c.pattern << " on '" << c.text << "'";
        if (offset < 0 || c.offset < 0) continue;
        EXPECT_EQ(WholeMatch(p), c.match) << c.pattern << " on '" << c.text << "'";
        // The expected length is taken from the expected match, so "abbbc" gives 5.
        EXPECT_EQ(p.GetMatchLength(), static_cast<int>(std::string(c.match).size())) << c.pattern;
        if (c.group1) {
            EXPECT_EQ(Group(p, 1), c.group1) << c.pattern;
        }
    }
}

TEST(TextPatternTest, MarkedPartsAreJoined) {
    CTextPattern p;
    ASSERT_NE(p.Compile("Results {[0-9]+} to {[0-9]+}", 1), nullptr);
    const char* text = "Results 11 to 20 of 95";
    ASSERT_EQ(p.Match(text), 0);
    char buffer[64];
    // The marked parts "11" and "20" join to "1120". With no buffer or a zero size nothing is
    // copied, but the full joined length, 4, is still returned.
    EXPECT_EQ(p.GetMatch(nullptr, 0), 4);
    EXPECT_EQ(p.GetMatch(buffer, 0), 4);
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "1120");

    // A part that does not fit is cut to leave room for the NUL, and the
    // result is then the buffer size.
    EXPECT_EQ(p.GetMatch(buffer, 3), 3);
    EXPECT_STREQ(buffer, "11");
    EXPECT_EQ(p.GetMatch(buffer, 2), 2);
    EXPECT_STREQ(buffer, "1");

    // At most four marks count.
    ASSERT_NE(p.Compile("{a}{b}{c}{d}{e}", 1), nullptr);
    ASSERT_EQ(p.Match("abcde"), 0);
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "abcd");

    // Marks that cover nothing leave the whole match.
    ASSERT_NE(p.Compile("x{}yz", 1), nullptr);
    ASSERT_EQ(p.Match("axyz"), 1);
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "xyz");

    // Marks in an alternative that failed do not count.
    ASSERT_NE(p.Compile("<{a}q|a{b}>", 1), nullptr);
    ASSERT_EQ(p.Match("ab"), 0);
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "b");
}

TEST(TextPatternTest, WholeMatchCopies) {
    CTextPattern p;
    char buffer[8];
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 0);  // nothing matched yet
    ASSERT_NE(p.Compile("h%*o", 1), nullptr);
    ASSERT_EQ(p.Match("say hello"), 4);
    EXPECT_EQ(p.GetMatch(nullptr, 5), 5);
    // Without marks the whole match is copied and cut to fit, but the result stays the full
    // length, 5, not the buffer size as in the marked form.
    EXPECT_EQ(p.GetMatch(buffer, 3), 5);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    // A failed match forgets the previous one.
    EXPECT_EQ(p.Match("nothing"), -1);
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 0);
    EXPECT_EQ(p.GetMatchLength(), 0);
    EXPECT_EQ(p.GetReplaceString("&"), nullptr);
    // A null text counts as a failed match.
    EXPECT_EQ(p.Match(nullptr), -1);
}

TEST(TextPatternTest, ReplaceStrings) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replaceTemplate;
        const char* want;
    } cases[] = {
        {"x<y>z", "xyz", "[&] \\1 \\\\ \\&", "[xyz] y \\ &"},
        {"x<y>z", "axyzb", "\\0-\\1-\\2", "xyz-y-"},  // unset group 2 gives nothing
        {"<a>?b", "b", "(\\1)", "()"},
        {"<[0-9]+>-<[0-9]+>", "pages 11-20", "\\2 to \\1", "20 to 11"},
        {"abc", "abc", "\\q\\", "\\q\\"},  // a "\" before anything else stays
        {"abc", "abc", "", ""},
        {"<b>", "abc", "&&", "bb"},
    };
    for (const Case& c : cases) {
        CTextPattern p;
        ASSERT_NE(p.Compile(c.pattern, 1), nullptr) << c.pattern;
        ASSERT_GE(p.Match(c.text), 0) << c.pattern;
        std::unique_ptr<char[]> s(p.GetReplaceString(c.replaceTemplate));
        ASSERT_NE(s, nullptr) << c.pattern;
        EXPECT_STREQ(s.get(), c.want) << c.pattern << " / " << c.replaceTemplate;
    }
    CTextPattern p;
    ASSERT_NE(p.Compile("a", 1), nullptr);
    ASSERT_EQ(p.Match("a"), 0);
    // A null template gives a null result even after a successful match.
    EXPECT_EQ(p.GetReplaceString(nullptr), nullptr);
}

// When the work limit is exceeded, Match returns -1 just as it does for no match, so a -1 here
// does not prove that the text holds no match.
TEST(TextPatternTest, RunawayBacktrackingGivesUp) {
    struct Case {
        const char* pattern;
        std::string text;
    } cases[] = {
        // Nested repetitions: exponential ways to split the run of a's.
        {"<<a|aa>+>+b", std::string(1, 'b').append(60, 'a')},
        // Stacked single-byte loops: a polynomial of high degree.
        {"x%*%*%*%*%*%*y", std::string(1, 'x').append(3000, 'a').append(1, 'y').append(3000, 'a')},
        {"x%*%*%*%*%*%*z", std::string(1, 'y').append(3000, 'x')},
    };
    for (const Case& c : cases) {
        CTextPattern p;
        ASSERT_NE(p.Compile(c.pattern, 1), nullptr) << c.pattern;
        // The second text holds a match, but the stacked loops would try
        // every split of the run before reaching it: the work runs out first.
        EXPECT_EQ(p.Match(c.text.c_str()), -1) << c.pattern;
        // The object stays usable.
        EXPECT_EQ(p.Match(c.pattern[0] == 'x' ? "xay z y" : "aab"), 0) << c.pattern;
    }
}

TEST(TextPatternTest, DeepLoopsStopInsteadOfOverflowingTheStack) {
    CTextPattern p;
    ASSERT_NE(p.Compile("<ab>*c", 1), nullptr);
    std::string modest;
    for (int i = 0; i < 1000; ++i) modest += "ab";
    EXPECT_EQ(p.Match((modest + "c").c_str()), 0);
    EXPECT_EQ(p.GetMatchLength(), 2001);

    std::string huge;
    for (int i = 0; i < 500000; ++i) huge += "ab";
    // Half a million rounds of the group go deeper than the matcher allows, and the result is -1
    // as for no match.
    EXPECT_EQ(p.Match((huge + "c").c_str()), -1);
}

TEST(TextPatternTest, WorkAllowanceGrowsWithTheText) {
    // No first byte, no required text: an attempt at every one of five
    // million positions, a few steps each; more than the fixed allowance.
    const std::string text = std::string(5'000'000, 'a') + "bcdz";
    CTextPattern p;
    ASSERT_NE(p.Compile("%%%z", 1), nullptr);
    // The match starts at "bcdz", where the three % items take b, c and d.
    EXPECT_EQ(p.Match(text.c_str()), 5'000'000);
}

TEST(TextPatternTest, LongTextsWithQuickRejection) {
    const std::string hay = std::string(200000, 'n') + "needle";
    CTextPattern p;
    ASSERT_NE(p.Compile("needle", 1), nullptr);
    EXPECT_EQ(p.Match(hay.c_str()), 200000);
    ASSERT_NE(p.Compile("NEEDLE", 0), nullptr);
    EXPECT_EQ(p.Match(hay.c_str()), 200000);
    // No text contains "needlf", so the result is -1.
    ASSERT_NE(p.Compile("%*needlf", 1), nullptr);  // required text missing
    EXPECT_EQ(p.Match(hay.c_str()), -1);
    // "%*" takes all 200000 n's from offset 0, and the mark covers only the first e of "needle",
    // so GetMatch copies "e" and returns 1.
    ASSERT_NE(p.Compile("%*ne{e}dle$", 1), nullptr);
    EXPECT_EQ(p.Match(hay.c_str()), 0);
    char buffer[4];
    EXPECT_EQ(p.GetMatch(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "e");
}

TEST(PatternSearchTest, FindFirstPatternMatch) {
    const char* patterns[] = {"<bad", "zzz", "Page {[0-9]+}", "Page"};
    int position = 99;
    char buffer[1024] = "untouched";
    // "<bad" fails to compile and is skipped, "zzz" finds nothing, and "Page {[0-9]+}" matches.
    // The result is 1, the buffer gets the marked "12", and the position is 11, where "12" occurs
    // in the text.
    EXPECT_EQ(FindFirstPatternMatch("go to Page 12", position, buffer, patterns, 4), 1);
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(position, 11);

    // The position is where the matched text first occurs, which can lie
    // before the match; joined marks that do not occur give -2.
    const char* marks[] = {"c{ab}"};
    // The match is "cab" at 3, but its marked "ab" first occurs at 0, and that is the position
    // reported.
    EXPECT_EQ(FindFirstPatternMatch("ab cab", position, buffer, marks, 1), 1);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(position, 0);
    const char* results[] = {"Results {[0-9]+} to {[0-9]+}"};
    EXPECT_EQ(FindFirstPatternMatch("Results 11 to 20 of 95", position, buffer, results, 1), 1);
    EXPECT_STREQ(buffer, "1120");
    // The joined "1120" occurs nowhere in the text, so the position is -2.
    EXPECT_EQ(position, -2);

    // No match, bad arguments.
    position = 5;
    EXPECT_EQ(FindFirstPatternMatch("nothing here", position, buffer, patterns, 4), -1);
    // When the patterns compile but none matches, the position is set to -1.
    EXPECT_EQ(position, -1);
    EXPECT_EQ(FindFirstPatternMatch(nullptr, position, buffer, patterns, 4), -1);
    EXPECT_EQ(FindFirstPatternMatch("x", position, buffer, nullptr, 4), -1);
    EXPECT_EQ(FindFirstPatternMatch("x", position, buffer, patterns, 0), -1);
    const char* onlyBad[] = {nullptr, "*"};
    position = 7;
    EXPECT_EQ(FindFirstPatternMatch("x", position, buffer, onlyBad, 2), -1);
    // When no pattern compiles, the result is -1 and the position keeps its old value, 7.
    EXPECT_EQ(position, 7);
}

TEST(PatternSearchTest, BufferTakesAtMost1023Bytes) {
    const std::string text = std::string(1, '<').append(3000, 'w').append(1, '>');
    int position = 0;
    int length = 0;
    char buffer[1024];
    // "w+" matches all 3000 w's from offset 1, but only 1023 are copied so the NUL still fits, and
    // the length reports the copied 1023, not 3000.
    ASSERT_EQ(FindPatternMatchWithLength(text.c_str(), position, length, buffer, "w+"), 1);
    EXPECT_EQ(std::string(buffer), std::string(1023, 'w'));
    EXPECT_EQ(length, 1023);
    EXPECT_EQ(position, 1);
    // The text from a mark is cut to 1023 bytes in the same way.
    ASSERT_EQ(FindPatternMatch(text.c_str(), position, buffer, "\\<{w+}\\>"), 1);
    EXPECT_EQ(std::string(buffer), std::string(1023, 'w'));
}

TEST(PatternSearchTest, OnePatternForms) {
    int position = 0;
    int length = 9;
    char buffer[1024];
    // With no marks, the buffer gets the whole match and the position is its offset.
    EXPECT_EQ(FindPatternMatch("see next page", position, buffer, "next%page"), 1);
    EXPECT_STREQ(buffer, "next page");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(FindPatternMatch("see next page", position, buffer, "prev"), -1);
    EXPECT_EQ(FindPatternMatch(nullptr, position, buffer, "x"), -1);
    EXPECT_EQ(FindPatternMatch("x", position, buffer, nullptr), -1);

    EXPECT_EQ(FindPatternMatchWithLength("11 to 20", position, length, buffer, "{[0-9]+}%to"), 1);
    EXPECT_STREQ(buffer, "11");
    EXPECT_EQ(position, 0);
    // The length is that of the copied text, here the marked "11".
    EXPECT_EQ(length, 2);
    EXPECT_EQ(FindPatternMatchWithLength("abc", position, length, buffer, "z"), -1);
    // A failed search sets the length to 0.
    EXPECT_EQ(length, 0);
    // A pattern that does not compile gives -1, the same as no match.
    EXPECT_EQ(FindPatternMatchWithLength("abc", position, length, buffer, "<z"), -1);
}

}  // namespace
