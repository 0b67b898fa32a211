/*
 * Stores the keyword next link of the latest step and hands out the one process-wide context,
 * which is built on first call and reset by assignment.
 */
#include "navigation_context.h"

void CNavigationContext::SetNextLink(int found, const CString& address, const CString& text) {
    m_nextLinkFound = found;
    m_nextLinkAddress = address;
    m_nextLinkText = text;
}

int CNavigationContext::GetNextLink(CString& address, CString& text) const {
    // With any found value other than 1, the caller's strings keep whatever they held.
    if (m_nextLinkFound == 1) {
        address = m_nextLinkAddress;
        text = m_nextLinkText;
    }
    return m_nextLinkFound;
}

CNavigationContext* GetNavigationContext() {
    static CNavigationContext context;
    return &context;
}

// Assigning a default-built context restores every field, including the user-pick and re-attach
// flags.
void ResetNavigationContext() { *GetNavigationContext() = CNavigationContext(); }
