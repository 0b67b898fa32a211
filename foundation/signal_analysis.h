// Numeric routines of the foundation: CMaskMatcher pairs two lists of 32-bit
// masks so that the pairs share as many set bits as possible (exhaustive,
// order-keeping), a discrete Fourier transform with its inverse, a routine
// that writes a forward and inverse transform of samples to "SignalFile.txt",
// and the mean of an array. No state beyond the matcher's own members.
#pragma once

#include "afx/afx.h"

class CMaskMatcher {
  public:
    static constexpr int kCapacity = 10;

    // Fills result with the best assignment: for each element of the second
    // list the index of its partner in the first list, or -1. Returns 1; 0
    // (result untouched) when either list holds more than kCapacity masks.
    int Match(const CDWordArray& first, const CDWordArray& second, CDWordArray& result);
    int Search(int i, int j);
    int Evaluate();

  private:
    int best_[kCapacity] = {};
    int current_[kCapacity] = {};
    int firstCount_ = 0;
    int secondCount_ = 0;
    DWORD firstMasks_[kCapacity] = {};
    DWORD secondMasks_[kCapacity] = {};
    unsigned bestPairs_ = 0;
    unsigned bestScore_ = 0;
};

// Transforms re/im in place: direction 1 is the forward transform (scaled by
// 1/n), any other direction the unscaled inverse (callers use -1). 1 when
// done; 0 when the work arrays cannot be had or n or the arrays are unusable.
int DiscreteFourierTransform(int direction, int n, double* re, double* im);

// Writes the samples, then their forward and inverse transform, to
// "SignalFile.txt" in the current folder (text mode: CR LF line ends), and
// replaces each sample by the truncated imaginary part after the round trip.
// 1 when written; 0 when the file cannot be created or written.
int WriteSignalFile(CUIntArray& samples);

// Arithmetic mean; 0 for no values.
double MeanOfValues(const double* values, int count);
