// CSeqIdentifierFactory: notes while a page is read whether it shows page
// numbers, number ranges or single letters, and creates the matching
// sequence identifier for each pass of the navigator's sequence step. A
// kind that failed is dropped until seen again; a kind that succeeded is
// used from then on. One factory per process (GetIdentifierFactory), which
// owns the current identifier. Engine calling thread only.
#pragma once

#include "afx/afx.h"
#include "seq_identifier.h"

// Kinds of sequence.
enum SeqType { kSeqNumbers = 1, kSeqRanges = 2, kSeqLetters = 3 };

class CSeqIdentifierFactory {
  public:
    CSeqIdentifierFactory() = default;
    CSeqIdentifierFactory(const CSeqIdentifierFactory&) = delete;
    CSeqIdentifierFactory& operator=(const CSeqIdentifierFactory&) = delete;
    virtual ~CSeqIdentifierFactory();

    void ClassifyItemText(const CString& text);
    // The new current identifier (owned by the factory), or null.
    CNextSeqElementIdentifier* GetSequence();
    void OnSequenceSuccess();
    void OnSequenceFail();
    void SafeDelete();

    // Back to the state at load (for tests).
    void Reset();
    // A new run: no kind of sequence chosen or seen on the run before.
    void ResetRunState();
    int IsNumberSeen() const { return m_numberSeen; }
    int IsRangeSeen() const { return m_rangeSeen; }
    int IsLetterSeen() const { return m_letterSeen; }
    int GetLiveType() const { return m_liveType; }
    int GetChosenType() const { return m_chosenType; }

  private:
    static CNextSeqElementIdentifier* Create(int type);

    int m_numberSeen = 0;
    int m_rangeSeen = 0;
    int m_letterSeen = 0;
    CNextSeqElementIdentifier* m_current = nullptr;
    int m_liveType = -1;
    int m_chosenType = 0;
};

// The process-wide factory, built on first call.
CSeqIdentifierFactory* GetIdentifierFactory();
// Puts the factory back to its state at load (for tests).
void ResetIdentifierFactory();
