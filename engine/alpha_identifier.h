// CNextAlphaIdentifier: the sequence identifier of alphabetical indexes (one
// page per letter, letters without entries often left out, the row often
// led by "0-9", "#" or digits). Any later letter counts as the next one.
// Created by the identifier factory for one pass; engine calling thread only.
#pragma once

#include "seq_identifier.h"

class CNextAlphaIdentifier : public CNextSeqElementIdentifier {
  public:
    ~CNextAlphaIdentifier() override = default;

    CString GetIdentifierName() override;
    int FindNextElementAfter(CString text, int start) override;
    int CheckSequence(int* index, int* count, int* start, int* next) override;
    int IsSequenceElement(CString text) override;
    int IsNeighbour(CString a, CString b) override;

    // Walks a row of numbers in front of the letters up to one of A to E.
    int CheckPreAlphaNumbers(int* count, int* position, int* preStart);
    int IsSkipText(const CString& text);
    int IsConsecutiveRun(CString text);
    char FirstLetter(const CString& text);
    int LetterDistance(char a, char b);

    int IsSkipSeen() const { return m_skipSeen; }

  private:
    int m_skipSeen = 0;  // the neighbour test joined a skip text to the first letters
};
