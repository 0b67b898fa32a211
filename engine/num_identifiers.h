// The sequence identifiers of numbered pages: CNextNumIdentifier follows
// page numbers (1, 2, 3), CNextNumSetIdentifier number ranges (1-10,
// 11-20). The current page usually stands as plain text between the links
// of the others; the run check spots that gap and names the link after it.
// Created by the identifier factory for one pass; engine calling thread only.
#pragma once

#include "seq_identifier.h"

class CNextNumIdentifier : public CNextSeqElementIdentifier {
  public:
    ~CNextNumIdentifier() override = default;

    CString GetIdentifierName() override;
    int CheckSequence(int* index, int* count, int* start, int* next) override;
    int IsSequenceElement(CString text) override;
    int IsNeighbour(CString a, CString b) override;
    // start when the current page stands as plain text just before the run.
    virtual int NextAtRunStart(int* start);

    int FollowsCurrentNumber(int index);
    int FollowsCurrentNumberPlain(int index);
};

class CNextNumSetIdentifier : public CNextNumIdentifier {
  public:
    ~CNextNumSetIdentifier() override = default;

    CString GetIdentifierName() override;
    int CheckSequence(int* index, int* count, int* start, int* next) override;
    int IsSequenceElement(CString text) override;
    int IsNeighbour(CString a, CString b) override;

    // Reads "from-to"; 1 with exactly two digit groups, else 0 and all -1.
    int ParseRange(CString text, int& from, int& to, int& size);
    CString GetRangeItemText(int index);
    int FollowsRange(int index);
    int SkipsOneRange(int index);
    int IsAfterCurrentRange(int index);
    int NextAtRangeRunStart(int start);
};
