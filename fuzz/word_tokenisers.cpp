// The word tokenisers, trims and splits over arbitrary bytes and positions:
// no fault for any position (inside, outside or negative), the tokeniser
// always moves forward, and no output is longer than the text.
#include "word_tokenisers.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int position = in.ConsumeIntegralInRange<int>(-3, 300);
    const int span = in.ConsumeIntegralInRange<int>(-3, 300);
    const int second = in.ConsumeIntegralInRange<int>(-3, 300);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const CString text(rest.c_str());
    const int length = text.GetLength();

    FUZZ_REQUIRE(TrimWordSeparators(text).GetLength() <= length);
    FUZZ_REQUIRE(TrimBlanksCommasColons(text).GetLength() <= length);
    CString copy = text;
    TrimWordSeparatorsInPlace(copy);
    copy = text;
    TrimBlanksCommasColonsInPlace(copy);

    CString before, middle, after;
    SplitAround(text, position, span, before, middle, after);
    // A negative span lets "after" start inside "before"; any other keeps
    // the three parts apart.
    if (span >= 0)
        FUZZ_REQUIRE(before.GetLength() + middle.GetLength() + after.GetLength() <= length);
    CString left, right;
    SplitAtPosition(text, position, left, right);
    FUZZ_REQUIRE(left.GetLength() + right.GetLength() <= length);
    left.Empty();
    right.Empty();
    SplitOutside(text, position, left, second, right);
    const int segment = SplitAtDelimiters(text, position, span, before, middle, after);
    FUZZ_REQUIRE(segment >= -1 && segment <= length);
    FUZZ_REQUIRE(SplitAtLastDelimiter(text, left, right) <= length);

    // The tokeniser: each word starts at or after the last one's end.
    int start = 0;
    int steps = 0;
    while (start < length && steps <= length) {
        int wordLength = 0;
        const int previous = start;
        CString word = GetNextWord(text, start, wordLength);
        FUZZ_REQUIRE(start >= previous && wordLength >= 0 && start + wordLength <= length);
        if (wordLength == 0) break;
        start += wordLength;
        ++steps;
    }
    FUZZ_REQUIRE(steps <= length);

    CString first;
    GetFirstWord(text, first);
    CStringArray words, runs, lines;
    SplitWords(text, words);
    SplitAlnumRuns(text, runs);
    SplitTextLines(text, lines);
    FUZZ_REQUIRE(words.GetSize() <= length && runs.GetSize() <= length);
    FUZZ_REQUIRE(lines.GetSize() <= length + 1);
    FUZZ_REQUIRE(CountWords(text) <= length);
    FUZZ_REQUIRE(CountSingleCharWords(text) <= length);
    (void)HasInitial(text);
    (void)IsTitleCaseText(text);
    int index = -9;
    (void)FindInArrayTrimmed(words, first, index);
    return 0;
}
