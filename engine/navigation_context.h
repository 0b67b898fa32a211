// CNavigationContext: the one record of navigation state that outlives a
// page step (the sequence element followed last, the user-pick permission,
// the keyword next link of the latest step, the re-attach flag). One
// instance per process through GetNavigationContext; engine calling thread
// only, no lock.
#pragma once

#include "afx/afx.h"

class CNavigationContext {
  public:
    CNavigationContext() = default;
    virtual ~CNavigationContext() = default;

    void SetSeqElementText(const CString& text) { m_seqElementText = text; }
    CString GetSeqElementText() const { return m_seqElementText; }

    int IsUserPickAllowed() const { return m_userPickAllowed; }
    void DisallowUserPick() { m_userPickAllowed = 0; }

    void SetNextLink(int found, const CString& address, const CString& text);
    // Copies address and text out only when a link was found; returns found.
    int GetNextLink(CString& address, CString& text) const;
    int IsNextLinkFound() const { return m_nextLinkFound; }

    void SetReattach(int reattach) { m_reattach = reattach; }

    // A new run does not continue the sequence of the run before.
    void ResetRunState() { m_seqElementText.Empty(); }
    int GetReattach() const { return m_reattach; }

  private:
    CString m_seqElementText;
    CString m_nextLinkText;
    CString m_nextLinkAddress;
    int m_userPickAllowed = 1;
    int m_nextLinkFound = 0;
    int m_reattach = 1;
};

// The process-wide context, built on first call; callers never delete it.
CNavigationContext* GetNavigationContext();
// Puts the context back to its state at load (for tests).
void ResetNavigationContext();
