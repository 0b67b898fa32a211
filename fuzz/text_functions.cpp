// The byte tests, recognisers and searches of the text functions over
// arbitrary bytes. The first bytes choose markers and limits, the rest is the
// text. Checks the promises that hold for every input: counts within the
// text's length, offsets inside the text, outputs written only as promised.
#include "text_functions.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"

// Input bytes are split into two markers of up to 8 bytes, a limit in -2..40, an nth count in
// -1..5, and the rest as the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string startMarker = in.ConsumeRandomLengthString(8);
    const std::string endMarker = in.ConsumeRandomLengthString(8);
    const int limit = in.ConsumeIntegralInRange<int>(-2, 40);
    const int nth = in.ConsumeIntegralInRange<int>(-1, 5);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    // Built from c_str, so the text ends at the first NUL byte in rest, and length counts only the
    // bytes before it.
    const CString text(rest.c_str());  // the NUL-terminated form the engine passes
    const int length = text.GetLength();
    const CString start(startMarker.c_str());
    const CString end(endMarker.c_str());

    FUZZ_REQUIRE(HasNoAlnum(text) == 0 || HasNoAlnum(text) == 1);
    const int digits = CountDigits(text);
    const int letters = CountLetters(text);
    FUZZ_REQUIRE(digits >= 0 && letters >= 0 && digits + letters <= length);
    int l = -1, d = -1, o = -1;
    // The return value must be the full length, and the letter and digit counts must match the
    // separate counters above.
    FUZZ_REQUIRE(CountCharClasses(text, l, d, o) == length);
    FUZZ_REQUIRE(l == letters && d == digits && o >= 0 && l + d + o <= length);
    int words = -1, digitWords = -1, letterWords = -1, mixedWords = -1;
    CountWordKinds(text, words, digitWords, letterWords, mixedWords);
    FUZZ_REQUIRE(words == digitWords + letterWords + mixedWords && words <= length);
    FUZZ_REQUIRE(GetDigitGroupCount(text, limit) <= digits);
    FUZZ_REQUIRE(DigitsOnly(text).GetLength() == digits);
    // An empty start marker has no first byte, so 'a' is counted instead.
    FUZZ_REQUIRE(CountChar(text, start.IsEmpty() ? 'a' : start[0]) <= length);
    (void)HasOneLetter(text);
    (void)HasLowercase(text);

    (void)IsNumberText(text);
    // -7 is a sentinel: a failed read must leave number untouched, and a successful one must give
    // a non-negative value.
    int number = -7;
    if (GetLeadingNumber(text, number) == 1) {
        FUZZ_REQUIRE(number >= 0);
    } else {
        FUZZ_REQUIRE(number == -7);
    }
    char letter = 'x';
    // A failure must set letter to 0 rather than leave the 'x', unlike GetLeadingNumber, which
    // leaves its output as it was.
    if (GetSingleLetter(text, letter) == 1) {
        FUZZ_REQUIRE(IsLetter(static_cast<unsigned char>(letter)) == 1);
    } else {
        FUZZ_REQUIRE(letter == 0);
    }
    (void)IsNumberRangeText(text);
    (void)IsOrdinalMarkerText(text);

    const int position = FindPosition(text, start);
    // A valid position is either -2 or an offset from 0 to length; null arguments must give -1
    // instead.
    FUZZ_REQUIRE(position == -2 || (position >= 0 && position <= length));
    FUZZ_REQUIRE(FindPosition(nullptr, start) == -1 && FindPosition(text, nullptr) == -1);
    FUZZ_REQUIRE(TextBetween(text, start, end).GetLength() <= length);
    const int found = FindText(text, start);
    FUZZ_REQUIRE(found >= -1 && found <= length);
    // The bound is length + 1 because an empty marker may match at every position, so "ab" has 3.
    FUZZ_REQUIRE(CountOccurrences(text, start) <= length + 1);
    const int whole = FindWholeWord(text, start);
    FUZZ_REQUIRE(whole >= -1 && whole <= length);

    CString nthText = text;
    int count = nth;
    // count is passed by address and nthText is a copy the call may change, so the result is
    // checked against nthText's length after the call.
    const int nthPosition = FindNthOccurrence(nthText, start, &count);
    FUZZ_REQUIRE(nthPosition >= -1 && nthPosition <= nthText.GetLength());

    CString href = text;
    FUZZ_REQUIRE(StripToHref(href) >= 0 && href.GetLength() <= length);

    CString title = "untouched";
    if (GetTitle(text, title) == 1) {
        FUZZ_REQUIRE(title.GetLength() <= length);
    } else {
        FUZZ_REQUIRE(title == CString("untouched"));
    }

    CStringArray array;
    array.Add(start);
    array.Add(end);
    // start was just added to the array, so a case-insensitive lookup must find it, even when it
    // is empty.
    FUZZ_REQUIRE(ArrayContainsNoCase(array, start) == 1);
    return 0;
}
