#include "seq_identifier_factory.h"

#include <string_view>

#include "alpha_identifier.h"
#include "logging.h"
#include "num_identifiers.h"
#include "text_functions.h"

CSeqIdentifierFactory::~CSeqIdentifierFactory() {
    LogMode0(" Fact Destr");
    delete m_current;
}

CNextSeqElementIdentifier* CSeqIdentifierFactory::Create(int type) {
    switch (type) {
        case kSeqNumbers:
            return new CNextNumIdentifier;
        case kSeqRanges:
            return new CNextNumSetIdentifier;
        case kSeqLetters:
            return new CNextAlphaIdentifier;
        default:
            return nullptr;
    }
}

void CSeqIdentifierFactory::ClassifyItemText(const CString& item) {
    // Read through a view of the item's text: nothing is copied.
    // 1: without separators.
    const std::string_view separators(kSeqSeparatorSet);
    std::string_view text = item.view();
    while (!text.empty() && separators.find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    while (!text.empty() && separators.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    while (!text.empty() && pagelark::text::IsAsciiSpace(text.back())) text.remove_suffix(1);
    // 2: at most one kind per text, tested in the order number, single
    // letter, range, as IsNumberText, HasOneLetter and IsNumberRangeText
    // test it; the three read the same counts, taken once. A number text is
    // never a range.
    int letters = 0;
    int digits = 0;
    CountLettersAndDigits(text, letters, digits);
    if (letters + digits > 0 && IsDigitsBetweenBlanksAndCommas(text)) {
        m_numberSeen = 1;
    } else if (letters == 1) {
        m_letterSeen = 1;
    } else if (letters == 0 && digits >= 2 && digits <= 6) {
        m_rangeSeen = 1;
    }
}

CNextSeqElementIdentifier* CSeqIdentifierFactory::GetSequence() {
    // 1.
    LogMode0("In Get Seq");
    SafeDelete();
    // 2: a kind that succeeded before is used at once.
    if (m_liveType != -1) {
        LogMode0("Liv Seq is there");
        m_current = Create(m_liveType);
        return m_current;
    }
    // 3: the first kind seen, in the order numbers, ranges, letters.
    if (m_numberSeen) {
        LogMode0("Nxt Num Tryin");
        m_current = Create(kSeqNumbers);
        m_chosenType = kSeqNumbers;
    } else if (m_rangeSeen) {
        LogMode0("Nxt NumSet Tryin");
        m_current = Create(kSeqRanges);
        m_chosenType = kSeqRanges;
    } else if (m_letterSeen) {
        LogMode0("Nxt Alpha Tryin");
        m_current = Create(kSeqLetters);
        m_chosenType = kSeqLetters;
    }
    // 4.
    LogMode0("Out Get Seq");
    return m_current;
}

void CSeqIdentifierFactory::OnSequenceSuccess() {
    LogMode0("In Succ INt");
    m_liveType = m_chosenType;
}

void CSeqIdentifierFactory::OnSequenceFail() {
    LogMode0("In Fail Int");
    if (m_chosenType == kSeqNumbers) {
        m_numberSeen = 0;
    } else if (m_chosenType == kSeqRanges) {
        m_rangeSeen = 0;
    } else if (m_chosenType == kSeqLetters) {
        m_letterSeen = 0;
    }
    LogMode0("Out Fail Int");
}

void CSeqIdentifierFactory::SafeDelete() {
    if (m_current) {
        delete m_current;
        m_current = nullptr;
    }
    LogMode0("Out Saf Del");
}

void CSeqIdentifierFactory::Reset() {
    delete m_current;
    m_current = nullptr;
    m_numberSeen = m_rangeSeen = m_letterSeen = 0;
    m_liveType = -1;
    m_chosenType = 0;
}

void CSeqIdentifierFactory::ResetRunState() { Reset(); }

CSeqIdentifierFactory* GetIdentifierFactory() {
    static CSeqIdentifierFactory factory;
    return &factory;
}

void ResetIdentifierFactory() { GetIdentifierFactory()->Reset(); }
