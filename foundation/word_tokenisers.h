// Word-level text functions: the byte class that separates words, trims with
// fixed byte sets, splits of a text around a position or at delimiters, word
// and line tokenisers, and three recognisers built on words. Free functions
// without state over CString and plain byte strings; every byte test is ASCII
// only. Arrays are appended to and never emptied first.
#pragma once

#include "afx/afx.h"

// 1 unless the byte is a digit, a letter, one of / \ ( ) - _ ' . @ : # or a
// byte from 0x80 up.
int IsWordSeparator(char ch);

// Trims: the bytes of the set go from both ends; the inside stays as it is.
CString TrimWordSeparators(const char* text);
CString TrimWordSeparatorsInPlace(CString& text);
// Trims bytes 0x00 to 0x20, bytes from 0x80 up, "," and ":".
CString TrimBlanksCommasColons(const char* text);
CString TrimBlanksCommasColonsInPlace(CString& text);

// Splits. Every part that is produced is trimmed of word separators.
void SplitAround(CString text, int position, int length, CString& before, CString& middle,
                 CString& after);
// The byte at the position belongs to neither side.
void SplitAtPosition(CString text, int position, CString& left, CString& right);
// left: the bytes before firstPosition; right: the bytes after secondPosition.
// An output whose position lies outside the text keeps its content (trimmed).
void SplitOutside(CString text, int firstPosition, CString& left, int secondPosition,
                  CString& right);
// Splits out the segment between the delimiters of SegmentDelimiters around
// [position, position + length); returns the start of the segment, or -1 with
// all outputs emptied when the position lies outside the text.
int SplitAtDelimiters(CString text, int position, int length, CString& before, CString& middle,
                      CString& after);
// Splits at the last delimiter; returns the split position (-1 when there is
// none, with the whole text in right); -1 and outputs untouched for "".
int SplitAtLastDelimiter(CString text, CString& left, CString& right);

// The delimiters that SplitAtDelimiters and SplitAtLastDelimiter look for,
// in the order they are tried.
extern const char* const SegmentDelimiters[15];

// Tokenisers. GetNextWord moves start over separators and sets length; the
// caller continues with start + length.
CString GetNextWord(const char* text, int& start, int& length);
void GetFirstWord(const CString& text, CString& word);
void SplitWords(const CString& text, CStringArray& words);
void SplitAlnumRuns(const CString& text, CStringArray& runs);
void SplitTextLines(const CString& text, CStringArray& lines);
int CountWords(const CString& text);
int CountSingleCharWords(const CString& text);

// Recognisers.
int HasInitial(const CString& text);
int IsTitleCaseText(const CString& text);
int FindInArrayTrimmed(const CStringArray& array, CString text, int& index);
