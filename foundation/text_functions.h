// Free text functions the engine decides on: byte-class tests and counts
// (ASCII only; bytes 0x80 up are neither digits nor letters), recognisers
// for page numbers, ranges and single letters, and small searches. They keep
// no state and may run on any thread. The entity and character-reference
// conversions are in html_entities.h, included here.
#pragma once

#include <string_view>

#include "afx/collections.h"
#include "afx/cstring.h"
#include "html_entities.h"

// Byte tests: 1 or 0. Defined here: the counts and recognisers run them on
// every byte of every item text.
inline int IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline int IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline int IsNotAlnum(unsigned char c) { return !IsDigit(c) && !IsLetter(c); }
inline int IsAlnum(unsigned char c) { return IsDigit(c) || IsLetter(c); }

// Counts over NUL-terminated byte strings (a null text counts as empty).
int HasNoAlnum(const char* text);
int CountDigits(const char* text);
int CountLetters(const char* text);
int HasOneLetter(const CString& text);
int HasLowercase(const CString& text);
int CountChar(const char* text, char c);
// The total number of bytes; letters, digits and other printable ASCII bytes
// (0x21-0x7E) are counted into the three outputs.
int CountCharClasses(const char* text, int& letters, int& digits, int& others);
// Words are runs of alphanumeric bytes; each is a letter, digit or mixed word.
void CountWordKinds(const char* text, int& words, int& digitWords, int& letterWords,
                    int& mixedWords);
int GetDigitGroupCount(const CString& text, int limit);
CString DigitsOnly(const char* text);

// The pieces of the number and range tests, on a view: the letters and
// digits up to the first NUL (as the counts above stop there), and whether
// the text is digits only between its leading and trailing blanks and commas.
inline void CountLettersAndDigits(std::string_view text, int& letters, int& digits) {
    letters = digits = 0;
    for (char c : text.substr(0, text.find('\0'))) {
        letters += IsLetter(static_cast<unsigned char>(c));
        digits += IsDigit(static_cast<unsigned char>(c));
    }
}
bool IsDigitsBetweenBlanksAndCommas(std::string_view text);

// Recognisers.
int IsNumberText(const CString& text);
// 1 and the leading number (saturated at INT_MAX) when the trimmed text starts
// with a digit; 0 otherwise, leaving number as it was.
int GetLeadingNumber(const CString& text, int& number);
int GetSingleLetter(const CString& text, char& letter);
int IsNumberRangeText(const CString& text);
int IsOrdinalMarkerText(const CString& text);

// Searches and extraction.
// Offset of wanted in text; -2 when absent; -1 for a null argument.
int FindPosition(const char* text, const char* wanted);
CString TextBetween(const CString& text, const CString& start, const CString& end);
int StripToHref(CString& text);
int FindText(const CString& text, const CString& wanted);
int FindNthOccurrence(CString& text, const CString& wanted, int* count);
int CountOccurrences(const CString& text, const char* wanted);
int FindWholeWord(const CString& text, const CString& word);
int GetTitle(const CString& markup, CString& title);
int ArrayContainsNoCase(const CStringArray& array, const CString& text);
