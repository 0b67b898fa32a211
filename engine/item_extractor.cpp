#include "item_extractor.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "com/codepage.h"
#include "html_entities.h"
#include "ie/charset.h"
#include "keyword_finders.h"
#include "logging.h"
#include "seq_identifier_factory.h"
#include "site_rules.h"
#include "text_functions.h"
#include "url_functions.h"
#include "win32/message_box.h"

namespace {

// Trimmed from both ends of a page text piece: comma, blank, bar, full
// stop, middle dot and brackets.
const char kTextPieceTrim[] = ", |.\xB7[]";

// A "<" that is not followed by a blank starts a tag.
bool AtTag(const char* p) { return p[0] == '<' && p[1] != ' '; }

bool StartsWithText(const CString& text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

char AsciiUpper(char c) { return pagelark::text::AsciiUpper(c); }

// What may follow a tag's name: a blank, "/", ">", or the end of the text.
bool EndsTagName(unsigned char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' ||
           c == '>';
}

// A text of the tree as an item holds it: in the system's text, and in the
// form of the page's own text, which its readers decode once (an "&" of
// the text written "&#38;", which that decoding gives back as it is).
CString TextAsItsItem(const std::string& utf8) {
    CString text(pagelark::com::AnsiFromUtf8(utf8));
    if (text.Find('&') >= 0) text.Replace("&", "&#38;");
    return text;
}

// Appends a token to the list without copying its text.
void AddToken(CStringArray& tokens, CString&& token) {
    tokens.ElementAt(tokens.Add(CString())) = std::move(token);
}

}  // namespace

int CNavItemExtractor::PopulateNavItems(const char* pageText, CPageItemArray& links,
                                        CPageItemArray& buttons) {
    // 1-2.
    LogMode0("In Pop NI");
    m_cursor = pageText ? pageText : "";
    m_pageStart = m_itemStart = m_cursor;
    ReadPageTree(pageText);
    CPageItem* item = GetNextNavItem();
    // 3: pages that the per-site template alone navigates.
    if (pageText && std::strstr(pageText, SiteRule03)) {
        delete item;
        return 1;
    }
    // 4.
    if (!item) {
        LogMode0("Out Pop NI");
        return 0;
    }
    // 5.
    while (item) {
        m_precedingText.Empty();
        if (item->GetKind() == kItemButton) {
            buttons.Add(item);
        } else {
            links.Add(item);
        }
        item = GetNextNavItem();
    }
    LogMode0("Out Pop NI");
    return 1;
}

CPageItem* CNavItemExtractor::GetNextNavItem() {
    // 1.
    LogMode0("Gt Nxt Nav Item");
    CString markup, text;
    char kind = kItemTextLink;
    // 2.
    if (!ReadNextItem(markup, text, kind)) return nullptr;
    if (markup.IsEmpty() && text.IsEmpty()) return nullptr;
    // 3: the factory notes which sequences the page shows, reading the
    // item's own text. The preceding text goes to the item: the next item
    // starts from none (PopulateNavItems clears it after every item).
    CPageItem* item =
        new CPageItem(std::move(markup), std::move(text), std::move(m_precedingText), kind);
    m_precedingText.Empty();
    if (m_itemStart >= m_pageStart)
        item->SetSourceOffset(static_cast<int>(m_itemStart - m_pageStart));
    if (m_bItemHref) item->SetHref(std::move(m_csItemHref));
    GetIdentifierFactory()->ClassifyItemText(item->GetText());
    // 4.
    LogMode0(" out Gt Nxt Nav Item");
    return item;
}

bool CNavItemExtractor::ReadNextItem(CString& markup, CString& text, char& kind) {
    CStringArray& tokens = m_tokens;
    tokens.RemoveAll();
    int code = 0;
    m_pTreeControl = nullptr;
    m_bItemHref = false;
    m_csItemHref.Empty();
    if (GtNxtNavElmtBkTns(tokens, code) != 1) return false;
    if (m_pTreeControl != nullptr) {
        BuildTreeItem(tokens, markup, text, kind);
    } else if (code == 0) {
        BuildAnchorItemText(tokens, markup, text, kind);
    } else if (code == 1) {
        BuildInputItemText(tokens, markup, text, kind);
    } else {
        BuildButtonItemText(tokens, markup, text, kind);
    }
    return true;
}

int CNavItemExtractor::GtNxtNavElmtBkTns(CStringArray& tokens, int& code) {
    try {
        while (*m_cursor) {
            if (m_bTree && m_nextControl < m_controls.size() &&
                m_controls[m_nextControl].offset < static_cast<size_t>(m_cursor - m_pageStart)) {
                // A control the scan passed over (inside another element's
                // tags, a script the scan skipped) is one all the same.
                if (TakeTreeControl(m_controls[m_nextControl++], false, tokens, code)) return 1;
                continue;
            }
            if (AtTag(m_cursor)) {
                // The four names start with four different letters: only the
                // one with the tag's first letter can match.
                const char* name = m_cursor[1] == '/' ? m_cursor + 2 : m_cursor + 1;
                const char first = AsciiUpper(*name);
                m_itemStart = m_cursor;
                if (m_bTree) {
                    // Only the tree's own controls are items: a tag of one
                    // that the document holds as text (a comment, a
                    // textarea, a title) or does not show is as any other.
                    if (m_nextControl < m_controls.size() &&
                        m_controls[m_nextControl].offset ==
                            static_cast<size_t>(m_cursor - m_pageStart)) {
                        if (TakeTreeControl(m_controls[m_nextControl++], true, tokens, code))
                            return 1;
                        continue;
                    }
                } else if (first == 'A' && IsCrntTkn(m_cursor, "A")) {
                    if (CollectElement("A", tokens) == 0) continue;
                    if (!tokens.IsEmpty()) {
                        code = 0;
                        return 1;
                    }
                    continue;
                } else if (first == 'I' && IsCrntTkn(m_cursor, "INPUT")) {
                    CString tag;
                    TakeTagText("INPUT", tag);
                    if (IsClickableInput(tag)) {
                        AddToken(tokens, std::move(tag));
                        code = 1;
                        return 1;
                    }
                    continue;
                } else if (first == 'B' && IsCrntTkn(m_cursor, "BUTTON")) {
                    CollectElement("BUTTON", tokens);
                    if (!tokens.IsEmpty()) {
                        code = 2;
                        return 1;
                    }
                    continue;
                }
                if (first == 'S' && IsCrntTkn(m_cursor, "SCRIPT")) {
                    SkipElement("SCRIPT");
                } else {
                    ++m_cursor;
                    if (*m_cursor == '/') ++m_cursor;
                    SkipTag();
                }
                continue;
            }
            // Page text: cleaned, it becomes the text before the next item.
            CString text;
            // Blank runs between tags are most of the pieces: nothing to clean.
            if (!ExtCrntTxtTk(text)) continue;
            DecodeHtmlEntities(text);
            text.TrimRight();
            text.TrimLeft();
            text.TrimLeft(kTextPieceTrim);
            text.TrimRight(kTextPieceTrim);
            text.Remove('\xA0');
            NormaliseItemText(text);
            if (!text.IsEmpty()) m_precedingText = std::move(text);
        }
    } catch (...) {
        LogMode0("EXCEPTION Raised In GtNxtNavElmtBkTns");
        return 0;
    }
    return 0;
}

void CNavItemExtractor::ReadPageTree(const char* pageText) {
    m_bTree = false;
    m_controls.clear();
    m_nextControl = 0;
    m_pTreeControl = nullptr;
    if (pageText == nullptr) return;
    try {
        const std::string_view text(pageText);
        // The page's bytes are in the charset the fetcher read them in, or
        // the system's text.
        m_csCharset = GetPageCharset(GetSourceUrl());
        std::vector<size_t> starts{0};
        for (int start : m_documentStarts) {
            if (start > 0 && static_cast<size_t>(start) < text.size() &&
                static_cast<size_t>(start) > starts.back())
                starts.push_back(static_cast<size_t>(start));
        }
        starts.push_back(text.size());
        for (size_t d = 0; d + 1 < starts.size(); ++d) {
            std::vector<pagelark::ie::PageControl> part = pagelark::ie::PageControls(
                text.substr(starts[d], starts[d + 1] - starts[d]), m_csCharset.str());
            for (pagelark::ie::PageControl& control : part) {
                control.offset += starts[d];
                control.end += starts[d];
                for (size_t& image : control.images) image += starts[d];
                m_controls.push_back(std::move(control));
            }
        }
        m_bTree = true;
    } catch (...) {
        // The scan alone reads the page.
        m_controls.clear();
    }
}

bool CNavItemExtractor::TakeTreeControl(const pagelark::ie::PageControl& control, bool here,
                                        CStringArray& tokens, int& code) {
    using Kind = pagelark::ie::PageControl::Kind;
    tokens.RemoveAll();
    m_itemStart = m_pageStart + control.offset;
    if (control.kind == Kind::kInput) {
        CString tag = TagTextAt(control.offset);
        if (here) {
            SkipTagQuoted();
        }
        if (!IsClickableInput(tag)) return false;
        AddToken(tokens, std::move(tag));
        m_pTreeControl = &control;
        code = 1;
        return true;
    }
    if (here) {
        // Past the element as the document has it, so that its text is no
        // page text before the next item.
        SkipTagQuoted();
        const char* end = m_pageStart + control.end;
        if (end > m_cursor) m_cursor = end;
    }
    AddToken(tokens, TagTextAt(control.offset));
    m_pTreeControl = &control;
    code = control.kind == Kind::kAnchor ? 0 : 2;
    return true;
}

void CNavItemExtractor::BuildTreeItem(CStringArray& tokens, CString& markup, CString& text,
                                      char& kind) {
    using Kind = pagelark::ie::PageControl::Kind;
    const pagelark::ie::PageControl& control = *m_pTreeControl;
    if (control.kind == Kind::kInput) {
        CString tag;
        BuildInputItemText(tokens, markup, tag, kind);
        // The value, else the name, as the document has it, in the case
        // the lower-cased tag gives.
        text = TextAsItsItem(control.hasValue && !control.value.empty() ? control.value
                                                                        : control.name);
        text.MakeLower();
        return;
    }
    markup = tokens.IsEmpty() ? CString() : std::move(tokens.ElementAt(0));
    markup.TrimLeft();
    // The text the browser shows.
    text = TextAsItsItem(control.text);
    if (text.IsEmpty()) {
        // No text: the last image tag inside stands for it.
        for (auto it = control.images.rbegin(); it != control.images.rend(); ++it) {
            CString image = TagTextAt(*it);
            if (StartsWithText(image, "<img ") || StartsWithText(image, "<IMG ")) {
                text = std::move(image);
                break;
            }
        }
        kind = control.kind == Kind::kAnchor ? kItemImageLink : kItemButton;
    } else {
        kind = control.kind == Kind::kAnchor ? kItemTextLink : kItemButton;
    }
    // An anchor without an href is read from its markup, as ever.
    if (control.kind == Kind::kAnchor && control.hasHref) {
        CString href = InPageText(control.href);
        // An address is read without the blanks and controls around it.
        href.Trim(" \t\r\n\f");
        m_csItemHref = std::move(href);
        m_bItemHref = true;
    }
}

CString CNavItemExtractor::TagTextAt(size_t offset) {
    const char* cursor = m_cursor;
    m_cursor = m_pageStart + offset;
    CString tag;
    TakeTagText("", tag);
    m_cursor = cursor;
    return tag;
}

CString CNavItemExtractor::InPageText(const std::string& utf8) const {
    const std::string charset = m_csCharset.str();
    if (charset.empty() || !pagelark::ie::IsCharsetOfItsOwn(charset)) {
        if (pagelark::ie::IsUnicodeCharset(charset)) return CString(utf8);
        return CString(pagelark::com::AnsiFromUtf8(utf8));
    }
    return CString(pagelark::ie::BytesInCharset(utf8, charset));
}

int CNavItemExtractor::IsCrntTkn(const char* position, const char* name) {
    try {
        if (!position || position[0] != '<' || position[1] == ' ' || position[1] == '\0') return 0;
        const char* p = position + 1;
        if (*p == '/') ++p;
        for (const char* n = name; *n; ++n, ++p) {
            // Names are written in capitals; the page may use either case.
            if (*p != *n && *p != *n + 32) return 0;
        }
        // The name ends where a tag's name ends: "<a?" (an "a" and a
        // character the page could not give) or "<a-b>" names another
        // element.
        return EndsTagName(static_cast<unsigned char>(*p)) ? 1 : 0;
    } catch (...) {
        LogMode0("Exception Raised in IsCrntTkn");
        return 0;
    }
}

int CNavItemExtractor::IsTgThRqrdOne(const char* name) {
    try {
        const char* p = m_cursor;
        if (*p == '<') ++p;
        if (*p == '/') ++p;
        for (const char* n = name; *n; ++n, ++p) {
            if (AsciiUpper(*p) != AsciiUpper(*n)) return 0;
        }
        if (IsAlnum(static_cast<unsigned char>(*p))) return 0;
        m_cursor = p;
        return 1;
    } catch (...) {
        LogMode0("Exception Raised in IsTgThRqrdOne");
        return 0;
    }
}

int CNavItemExtractor::ExtCrntTxtTk(CString& text) {
    try {
        const char* start = m_cursor;
        if (!*start) return 0;
        // At least one character; a "<" followed by a blank is text.
        const char* p = start + 1;
        for (;;) {
            p = std::strchr(p, '<');
            if (!p) {
                p = start + std::strlen(start);
                break;
            }
            if (p[1] != ' ') break;
            ++p;
        }
        m_cursor = p;
        text = CString(start, static_cast<int>(p - start));
        text.TrimLeft();
        return text.IsEmpty() ? 0 : 1;
    } catch (...) {
        LogMode0("Exception Raised in ExtCrntTxtTk");
        return 0;
    }
}

void CNavItemExtractor::SkipTag() {
    const char* close = std::strchr(m_cursor, '>');
    m_cursor = close ? close + 1 : m_cursor + std::strlen(m_cursor);
}

void CNavItemExtractor::SkipTagQuoted() {
    const char* p = m_cursor;
    while (*p) {
        if (*p == '>') {
            m_cursor = p + 1;
            return;
        }
        if (*p == '"' || *p == '\'') {
            const char* close = std::strchr(p + 1, *p);
            if (!close) break;
            p = close;
        }
        ++p;
    }
    m_cursor = p + std::strlen(p);
}

int CNavItemExtractor::TakeTextFrom(const char* start, CString& text) {
    if (!start || start > m_cursor) return 0;
    text = CString(start, static_cast<int>(m_cursor - start));
    return text.IsEmpty() ? 0 : 1;
}

int CNavItemExtractor::TakeTagText(const char* name, CString& tag) {
    (void)name;
    const char* start = m_cursor;
    SkipTagQuoted();
    TakeTextFrom(start, tag);
    tag.TrimLeft();
    return tag.IsEmpty() ? 0 : 1;
}

int CNavItemExtractor::CollectElement(const char* name, CStringArray& tokens) {
    for (;;) {
        // 1.
        if (!*m_cursor) return 0;
        // 2: tags.
        if (AtTag(m_cursor)) {
            if (m_cursor[1] == '/') {
                if (IsCrntTkn(m_cursor, name)) break;
                SkipTag();  // another element's closing tag
                continue;
            }
            const char* start = m_cursor;
            SkipTagQuoted();
            CString tag;
            TakeTextFrom(start, tag);
            if (tag.CompareNoCase("<A>") == 0) return 0;  // a new bare anchor: abandon this one
            AddToken(tokens, std::move(tag));
            continue;
        }
        // 3: text pieces.
        CString piece;
        if (ExtCrntTxtTk(piece)) AddToken(tokens, std::move(piece));
    }
    SkipTag();
    return 1;
}

int CNavItemExtractor::SkipElement(const char* name) {
    // The closing tag in any case; without one, the rest of the text.
    const size_t length = std::strlen(name);
    for (const char* p = std::strchr(m_cursor, '<'); p; p = std::strchr(p + 1, '<')) {
        if (p[1] != '/') continue;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i)
            same = AsciiUpper(p[2 + i]) == AsciiUpper(name[i]);
        if (!same) continue;
        m_cursor = p;
        SkipTag();
        return 1;
    }
    m_cursor += std::strlen(m_cursor);
    return 0;
}

int CNavItemExtractor::IsClickableInput(CString& tag) {
    tag.MakeLower();
    CString type;
    if (!CUrlParams::GetUrlParameter(tag, "type", type)) return 0;
    return type.CompareNoCase("submit") == 0 || type.CompareNoCase("button") == 0 ||
                   type.CompareNoCase("image") == 0
               ? 1
               : 0;
}

void CNavItemExtractor::BuildAnchorItemText(CStringArray& tokens, CString& markup, CString& text,
                                            char& kind) {
    markup = tokens.IsEmpty() ? CString() : std::move(tokens.ElementAt(0));
    markup.TrimLeft();
    text.Empty();
    const auto isText = [](const CString& token) {
        return token.GetLength() == 0 || token[0] != '<';
    };
    // Room for the text pieces and their blanks, taken once.
    int room = 0;
    for (INT_PTR i = 1; i < tokens.GetSize(); ++i) {
        if (isText(tokens[i])) room += 1 + tokens[i].GetLength();
    }
    text.Preallocate(room);
    CString lastImage;
    for (INT_PTR i = 1; i < tokens.GetSize(); ++i) {
        const CString& token = tokens[i];
        if (isText(token)) {
            text += " ";
            text += token;
        } else if (StartsWithText(token, "<img ") || StartsWithText(token, "<IMG ")) {
            lastImage = std::move(tokens.ElementAt(i));  // nothing reads the tokens after
        }
    }
    text.TrimLeft();
    if (text.IsEmpty()) {
        text = std::move(lastImage);
        kind = kItemImageLink;
    } else {
        kind = kItemTextLink;
    }
}

void CNavItemExtractor::BuildButtonItemText(CStringArray& tokens, CString& markup, CString& text,
                                            char& kind) {
    BuildAnchorItemText(tokens, markup, text, kind);
    kind = kItemButton;
}

void CNavItemExtractor::BuildInputItemText(CStringArray& tokens, CString& markup, CString& text,
                                           char& kind) {
    markup.Empty();
    if (tokens.GetSize() == 1) {
        markup = std::move(tokens.ElementAt(0));
    } else {
        for (const CString& token : tokens) markup += token;
    }
    markup.Replace("\r\n", " ");
    markup.MakeLower();
    CString tag(markup);
    if (!CUrlParams::GetUrlParameter(tag, "value", text)) {
        tag = markup;
        text.Empty();
        CUrlParams::GetUrlParameter(tag, "name", text);
    }
    kind = kItemButton;
}

void CNavItemExtractor::DumpItems(CPageItemArray& items) {
    CString listing;
    for (CPageItem* item : items) {
        if (!item) continue;
        listing += item->GetMarkup() + "\r\n" + item->GetText() + "\r\n" +
                   item->GetPrecedingText() + "\r\n";
        listing += item->GetKind() == kItemTextLink ? ".Text"
                   : item->GetKind() == kItemButton ? ".Button"
                                                    : ".Image";
        listing += "\r\n";
    }
    MessageBoxA(nullptr, listing, "Pagelark", MB_OK);
}

void CNavItemExtractor::DumpWeightedItems(CPageItemArray& items, CUIntArray& weights,
                                          CUIntArray& candidates) {
    CString listing;
    for (INT_PTR c = 0; c < candidates.GetSize(); ++c) {
        CPageItem* item = items.GetAt(static_cast<INT_PTR>(candidates.GetAt(c)));
        if (!item) continue;
        listing += item->GetMarkup() + "\r\n" + item->GetText() + "\r\n" +
                   item->GetPrecedingText() + "\r\n";
        listing += item->GetKind() == kItemTextLink ? ".Text"
                   : item->GetKind() == kItemButton ? ".Button"
                                                    : ".Image";
        listing.AppendFormat("\r\nWeight:%u\r\n", weights.GetAt(c));
    }
    MessageBoxA(nullptr, listing, "Pagelark", MB_OK);
}
