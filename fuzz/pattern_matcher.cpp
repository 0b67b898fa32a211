// The pattern matcher over arbitrary patterns and texts: compiling never
// faults, a match stays inside the text and inside its work bounds, the
// copies fit the buffers they are given, and the search functions keep to
// their 1024-byte buffer.
#include "pattern_matcher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int caseSensitive = in.ConsumeBool() ? 1 : 0;
    const std::string pattern = in.ConsumeRandomLengthString(64);
    const std::string replaceTemplate = in.ConsumeRandomLengthString(16);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const int length = static_cast<int>(strlen(text.c_str()));

    CTextPattern matcher;
    if (matcher.Compile(pattern.c_str(), caseSensitive) != nullptr) {
        const int at = matcher.Match(text.c_str());
        FUZZ_REQUIRE(at >= -1 && at <= length);
        if (at >= 0) {
            const int matchLength = matcher.GetMatchLength();
            FUZZ_REQUIRE(matchLength >= 0 && at + matchLength <= length);
            const int needed = matcher.GetMatch(nullptr, 0);
            FUZZ_REQUIRE(needed >= 0);
            std::unique_ptr<char[]> copy(new char[needed + 1]);
            matcher.GetMatch(copy.get(), needed + 1);
            FUZZ_REQUIRE(strlen(copy.get()) <= static_cast<size_t>(needed));
            char tiny[2];
            matcher.GetMatch(tiny, 2);
            FUZZ_REQUIRE(strlen(tiny) <= 1);
            std::unique_ptr<char[]> replaced(matcher.GetReplaceString(replaceTemplate.c_str()));
            FUZZ_REQUIRE(replaced != nullptr);
        }
    } else {
        FUZZ_REQUIRE(matcher.Match(text.c_str()) == -1);
    }

    // The search functions copy at most 1023 bytes and a NUL.
    std::unique_ptr<char[]> buffer(new char[1024]);
    int position = -5;
    const int result = FindPatternMatch(text.c_str(), position, buffer.get(), pattern.c_str());
    FUZZ_REQUIRE(result == 1 || result == -1);
    if (result == 1) FUZZ_REQUIRE(position == -2 || (position >= 0 && position <= length));
    int matchLength = -5;
    (void)FindPatternMatchWithLength(text.c_str(), position, matchLength, buffer.get(),
                                     pattern.c_str());
    const char* patterns[] = {pattern.c_str(), replaceTemplate.c_str()};
    (void)FindFirstPatternMatch(text.c_str(), position, buffer.get(), patterns, 2);
    return 0;
}
