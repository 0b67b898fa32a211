#include "seq_identifier.h"

#include "html_entities.h"
#include "item_pick_seam.h"
#include "logging.h"
#include "site_rules.h"
#include "text_functions.h"
#include "url_diff.h"
#include "url_functions.h"

namespace {

const char* const SeqNextKeywordTable[] = {
    "next", "next>",       "next>>",    "next >", "next >>", "next page",
    "...",  "next page >", "view next", ">",      ">>",
};

constexpr int kLongRun = 27;
constexpr int kShortestHref = 5;

// What an index outside the list reads.
const CString& NoText() {
    static const CString empty;
    return empty;
}

}  // namespace

// Comma, blank, bar, full stop, middle dot, brackets, no-break space.
const char kSeqSeparatorSet[] = ", |.\xB7[]\xA0";

CNextSeqElementIdentifier::~CNextSeqElementIdentifier() { ClearCandidates(); }

CString CNextSeqElementIdentifier::GetIdentifierName() { return "CNextSeqElementIdentifier"; }

void CNextSeqElementIdentifier::TrimSeparators(CString& text) {
    text.TrimLeft(kSeqSeparatorSet);
    text.TrimRight(kSeqSeparatorSet);
    text.TrimRight();
}

CPageItem* CNextSeqElementIdentifier::ItemAt(int i) const {
    return (m_items && i >= 0 && i < ItemCount()) ? m_items->GetAt(i) : nullptr;
}

const CString& CNextSeqElementIdentifier::ItemText(int i) const {
    CPageItem* item = ItemAt(i);
    return item ? item->GetText() : NoText();
}

const CString& CNextSeqElementIdentifier::ItemMarkup(int i) const {
    CPageItem* item = ItemAt(i);
    return item ? item->GetMarkup() : NoText();
}

const CString& CNextSeqElementIdentifier::ItemPrecedingText(int i) const {
    CPageItem* item = ItemAt(i);
    return item ? item->GetPrecedingText() : NoText();
}

CString CNextSeqElementIdentifier::DecodedTrimmedText(int i) {
    CString text = ItemText(i);
    DecodeHtmlEntities(text);
    TrimSeparators(text);
    return text;
}

SeqCandidate CNextSeqElementIdentifier::GetCandidate(int i) const {
    if (i < 0 || i >= GetCandidateCount()) return SeqCandidate();
    return *m_candidates.GetAt(i);
}

int CNextSeqElementIdentifier::GetNextElementIndex(CPageItemArray* items) {
    // 1-2: scan the list and choose a run.
    if (!items) return -1;
    LogMode0("In Gt Nxt SeqElmntIdX");
    m_items = items;
    ScanItems();
    int candidate = ChooseCandidate();
    // 3: resolve it to an item.
    int result = candidate >= 0 ? ResolveCandidate(&candidate) : -1;
    // 4: candidates live for one call.
    ClearCandidates();
    LogMode0("Out Gt Nxt SeqElmntIdX");
    return result;
}

void CNextSeqElementIdentifier::ScanItems() {
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        if (!ItemAt(i)) continue;
        if (!IsSequenceElement(DecodedTrimmedText(i))) continue;
        int position = i;
        int runCount = 0;
        int start = -1;
        int next = -1;
        if (CheckSequence(&position, &runCount, &start, &next) == 1)
            AddCandidate(runCount, start, next);
        // The scan goes on after where the check stopped, never backwards.
        if (position > i) i = position;
    }
}

void CNextSeqElementIdentifier::AddCandidate(int count, int start, int next) {
    SeqCandidate* candidate = new SeqCandidate;
    candidate->start = start;
    candidate->count = count;
    candidate->next = next;
    m_candidates.Add(candidate);
}

void CNextSeqElementIdentifier::ClearCandidates() {
    for (INT_PTR i = 0; i < m_candidates.GetSize(); ++i) delete m_candidates.GetAt(i);
    m_candidates.RemoveAll();
}

int CNextSeqElementIdentifier::ChooseCandidate() {
    const int candidates = GetCandidateCount();
    if (candidates == 0) return -1;
    if (candidates == 1) return 0;
    bool ignoreLongRuns = GetSourceUrl().Find(SiteRule21) >= 0;
    int best = -1;
    int bestCount = -1;
    for (int i = 0; i < candidates; ++i) {
        int count = m_candidates.GetAt(i)->count;
        if (count > kLongRun && ignoreLongRuns) continue;
        if (count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    return best;
}

int CNextSeqElementIdentifier::ResolveCandidate(int* candidate) {
    // 1: a position inside the list.
    if (!candidate || *candidate < 0 || *candidate >= GetCandidateCount()) return -1;
    const SeqCandidate chosen = *m_candidates.GetAt(*candidate);
    CNavigationContext* context = GetNavigationContext();
    // 2: the run check already knows the next item.
    if (chosen.next >= 0) {
        context->DisallowUserPick();
        return chosen.next;
    }
    // 3: the element after the one followed last, the current page's own
    // link, the address pattern, and once in the library's life the user.
    int result = FindNextElementAfter(GetStoredElementText(context), chosen.start);
    if (result == -1) result = FindNextByUrl(chosen.start);
    if (result == -1) result = FindByUrlDifference(chosen.start);
    if (result == -1 && context->IsUserPickAllowed()) result = AskUserToPick(*candidate);
    // 4: remember what was followed.
    StoreElementText(result, context);
    context->DisallowUserPick();
    return result;
}

int CNextSeqElementIdentifier::FindNextElementAfter(CString text, int start) {
    if (start < 0 || text.IsEmpty() || !IsSequenceElement(text)) return -1;
    text.Trim();
    for (int i = start; i < ItemCount(); ++i) {
        CString itemText = ItemText(i);
        itemText.Trim();
        if (!itemText.IsEmpty() && IsSequenceElement(itemText) && IsNeighbour(text, itemText))
            return i;
    }
    return -1;
}

int CNextSeqElementIdentifier::FindNextByUrl(int start) {
    // 1: a source address and a start inside the list.
    CString source = GetSourceUrl();
    const int count = ItemCount();
    if (source.IsEmpty() || start < 0 || start >= count) return -1;
    // 2: the current page's item among the run's elements.
    int current = -1;
    for (int i = start; i < count && IsSequenceElement(ItemText(i)); ++i) {
        if (IsSameUrl(ItemMarkup(i), source)) {
            current = i;
            break;
        }
    }
    // 3: the item after it. The current page's own link as the last item is
    // no next page: following it would load the same page again.
    if (current < 0 || current + 1 >= count) return -1;
    return IsSequenceElement(ItemText(current + 1)) ? current + 1 : -1;
}

int CNextSeqElementIdentifier::IsSameUrl(CString markup, CString address) {
    // 1: the href part of the markup.
    StripToHref(markup);
    // 2: both without their hosts.
    if (!ContainsJavascript(markup) && !ContainsJavascript(address)) {
        for (CString* url : {&markup, &address}) {
            CString host = GetUrlHost(*url);
            if (!host.IsEmpty() && *url != host) {
                int at = url->Find(host);
                if (at >= 0) *url = url->Mid(at + host.GetLength());
            }
        }
    }
    // 3-4: no scheme left in the markup; entities decoded.
    int scheme = markup.Find("http:");
    if (scheme >= 0) markup = markup.Mid(scheme + 5);
    DecodeHtmlEntities(markup);
    DecodeHtmlEntities(address);
    // 5: equal, or one is the tail of the other.
    if (markup.CompareNoCase(address) == 0) return 1;
    int at = address.Find(markup);
    if (at >= 0 && address.Mid(at).CompareNoCase(markup) == 0) return 1;
    at = markup.Find(address);
    if (at >= 0 && markup.Mid(at).CompareNoCase(address) == 0) return 1;
    return 0;
}

int CNextSeqElementIdentifier::FindByUrlDifference(int start) {
    // The pair needs two items inside the list.
    const int count = ItemCount();
    if (start < 0 || start + 1 >= count) return -1;
    // 1: the first letter or number item before the last two.
    int first = -1;
    for (int i = start; i < count - 2; ++i) {
        char letter = 0;
        CString text = ItemText(i);
        if (GetSingleLetter(text, letter) || IsNumberText(text)) {
            first = i;
            break;
        }
    }
    if (first < 0) first = count - 2;
    // 2-3: where the pair's addresses carry their texts, read from the
    // current page's address.
    CUrlDiff diff;
    diff.CompareSequenceUrls(ItemText(first), ItemMarkup(first), ItemText(first + 1),
                             ItemMarkup(first + 1));
    CString current = diff.DeriveUrl(GetSourceUrl());
    if (current.IsEmpty()) return -1;
    // 4: the element after it.
    return FindNextElementAfter(current, start);
}

int CNextSeqElementIdentifier::BuildChoiceList(int candidate, CStringArray& texts) {
    if (candidate < 0 || candidate >= GetCandidateCount()) return 0;
    const SeqCandidate* run = m_candidates.GetAt(candidate);
    int linked = 0;
    int unlinked = 0;
    for (int i = run->start; i < run->start + run->count; ++i) {
        if (i < 0 || i >= ItemCount()) continue;
        CString text = ItemText(i);
        DecodeHtmlEntities(text);
        texts.Add(text);
        CString markup = ItemMarkup(i);
        if (GetItemHref(markup)) {
            ++linked;
        } else {
            ++unlinked;
        }
    }
    return linked > unlinked ? 1 : 0;
}

int CNextSeqElementIdentifier::AskUserToPick(int candidate) {
    // 1: never for sites that must run unattended.
    if (GetSourceUrl().Find(SiteRule22) >= 0) return -1;
    // 2: only for a run made mostly of real links.
    CStringArray texts;
    if (!BuildChoiceList(candidate, texts)) return -1;
    // 3: the dialog.
    CString chosen;
    if (!PickItem(&texts, chosen)) return -1;
    return FindItemByText(chosen, m_candidates.GetAt(candidate)->start);
}

int CNextSeqElementIdentifier::FindItemByText(CString text, int start) {
    if (start < 0 || text.IsEmpty()) return -1;
    DecodeHtmlEntities(text);
    TrimSeparators(text);
    if (!IsSequenceElement(text)) return -1;
    for (int i = start; i < ItemCount(); ++i) {
        CString itemText = DecodedTrimmedText(i);
        if (!itemText.IsEmpty() && IsSequenceElement(itemText) && itemText == text) return i;
    }
    return -1;
}

int CNextSeqElementIdentifier::IsNextKeywordItem(CString text, int index, int* outIndex) {
    // 1: cleaned like a link caption.
    text.TrimLeft(" |");
    text.TrimRight();
    text.MakeLower();
    DecodeHtmlEntities(text);
    text.Replace("\r\n", "");
    // 2: a whole keyword.
    bool keyword = false;
    for (const char* row : SeqNextKeywordTable) {
        if (text.CompareNoCase(row) == 0) {
            keyword = true;
            break;
        }
    }
    if (!keyword) return 0;
    // 3: what stood before it: page text, or else the previous item.
    CString before = ItemPrecedingText(index);
    if (!before.IsEmpty()) {
        if (outIndex) *outIndex = index;
    } else if (index > 0) {
        before = ItemText(index - 1);
    }
    // 4: the keyword continues a sequence.
    return IsSequenceElement(before) ? 1 : 0;
}

void CNextSeqElementIdentifier::StoreElementText(int index, CNavigationContext* context) {
    if (context && ItemAt(index)) context->SetSeqElementText(ItemText(index));
}

CString CNextSeqElementIdentifier::GetStoredElementText(CNavigationContext* context) {
    return context ? context->GetSeqElementText() : CString();
}

CString CNextSeqElementIdentifier::GetNormalisedItemText(int index) {
    if (index < 0 || index >= ItemCount()) return CString();
    CString text = ItemText(index);
    if (!HasNoAlnum(text)) {
        TrimSeparators(text);
        DecodeHtmlEntities(text);
    }
    return text;
}

int CNextSeqElementIdentifier::GetItemHref(CString& markup) {
    markup = ExtractHref(markup);
    return markup.GetLength() > kShortestHref ? 1 : 0;
}
