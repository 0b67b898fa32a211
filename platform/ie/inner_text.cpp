/*
 * Turns the subtree of a parsed page element into innerText-style text, and into a collapsed title
 * text. Walk descends the Gumbo tree, skips hidden elements and <input>, and reports text runs,
 * block edges, <br> and table cells to TextBuilder. TextBuilder holds a pending break, tab or
 * blank and writes it only when the next character arrives, so no separator leads or trails.
 * Collect gathers every text node raw for CollapsedTextOf, which folds the white space afterwards.
 */
#include "ie/inner_text.h"

#include <gumbo.h>

#include "ie/page.h"

namespace pagelark::ie {
namespace {

// Elements whose content never shows as text; Walk drops them with their subtree, except for the
// element the text is asked of.
bool IsHidden(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
            return true;
        default:
            return false;
    }
}

// Elements that end a line before and after them; a run of these edges yields one CR LF, since
// Block only sets a pending flag.
bool IsBlock(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_DIR:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_HGROUP:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_P:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_LISTING:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_PLAINTEXT:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_LEGEND:
        case GUMBO_TAG_OPTION:
            return true;
        default:
            return false;
    }
}

// Only ASCII white space of the markup; a no-break space is not in it, so it never collapses.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A no-break space is the UTF-8 pair C2 A0; a C2 in the last byte is no match.
bool IsNoBreakSpace(const char* s, size_t n, size_t i) {
    return s[i] == '\xC2' && i + 1 < n && s[i + 1] == '\xA0';
}

class TextBuilder {
  public:
    explicit TextBuilder(NoBreakSpace noBreakSpace)
        : nbspAsBlank_(noBreakSpace == NoBreakSpace::kBlank) {}

    // Outside preformatted text, a white-space run only marks a blank, and only after text was
    // written and while no block break is pending, so "a   b" gives "a b". Inside it, CR is
    // dropped and LF becomes CR LF at once.
    void Text(const char* s, size_t n, bool preformatted) {
        for (size_t i = 0; i < n; ++i) {
            const char c = s[i];
            if (preformatted) {
                if (c == '\r') continue;
                if (c == '\n') {
                    Flush();
                    out_ += "\r\n";
                    started_ = true;
                    continue;
                }
                if (nbspAsBlank_ && IsNoBreakSpace(s, n, i)) {
                    Emit(' ');
                    ++i;
                    continue;
                }
                Emit(c);
                continue;
            }
            if (IsSpace(c)) {
                if (started_ && !break_) space_ = true;
                continue;
            }
            // A run of visible characters goes out in one append.
            size_t end = i + 1;
            while (end < n && !IsSpace(s[end])) ++end;
            Flush();
            AppendVisible(s + i, end - i);
            started_ = true;
            // Resumes at the blank that ended the run; the loop's ++i steps onto it.
            i = end - 1;
        }
    }
    // Marks a block edge without writing it: the break goes out only before later text, so nothing
    // is written at the end, and the edges of "<p>a</p><p>b</p>" give "a\r\nb".
    void Block() {
        if (started_) break_ = true;
        space_ = false;
        tab_ = false;
    }
    // Writes CR LF at once, unlike Block, so two <br> give two line breaks and a trailing <br>
    // still shows.
    void LineBreak() {
        Flush();
        out_ += "\r\n";
        started_ = true;
        space_ = false;
        tab_ = false;
    }
    // A tab appears only between cells of one row: a row is a block, and its pending break
    // suppresses the tab, so "<tr><td>x<td>y" gives "x\ty".
    void Cell() {
        if (started_ && !break_) tab_ = true;
        space_ = false;
    }
    std::string Take() { return std::move(out_); }

  private:
    // Writes a pending block break, tab or blank before the next character.
    void Flush() {
        // A break wins over a tab and a tab over a blank; at most one of them is written.
        if (break_) {
            out_ += "\r\n";
        } else if (tab_) {
            out_ += '\t';
        } else if (space_) {
            out_ += ' ';
        }
        break_ = space_ = tab_ = false;
    }
    // A run of visible characters, its no-break spaces as blanks.
    void AppendVisible(const char* s, size_t n) {
        // "a", C2 A0, "b" gives "a b": i steps past A0, and copying restarts after the pair.
        size_t from = 0;
        if (nbspAsBlank_) {
            for (size_t i = 0; i + 1 < n; ++i) {
                if (!IsNoBreakSpace(s, n, i)) continue;
                out_.append(s + from, i - from);
                out_ += ' ';
                from = ++i + 1;
            }
        }
        out_.append(s + from, n - from);
    }
    void Emit(char c) {
        Flush();
        out_ += c;
        started_ = true;
    }

    const bool nbspAsBlank_;
    std::string out_;
    bool started_ = false;  // something was written (no break before the first text)
    // A pending block edge; it absorbs blanks and tabs until Flush.
    bool break_ = false;
    bool space_ = false;
    bool tab_ = false;
};

// top is true only for the element asked of, so the text of a <script> asked for directly is still
// given; content at kMaxNesting depth or deeper is dropped.
void Walk(const GumboNode* node, TextBuilder& b, bool pre, bool top, int depth) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
        node->type == GUMBO_NODE_WHITESPACE) {
        const char* t = node->v.text.text;
        b.Text(t, std::char_traits<char>::length(t), pre);
        return;
    }
    // Comments and other node kinds add no text.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
    if (depth >= kMaxNesting) return;
    const GumboElement& el = node->v.element;
    if (!top && IsHidden(el.tag)) return;
    if (el.tag == GUMBO_TAG_BR) {
        b.LineBreak();
        return;
    }
    // An <input> and everything below it add nothing.
    if (el.tag == GUMBO_TAG_INPUT) return;
    const bool block = IsBlock(el.tag);
    const bool cell = el.tag == GUMBO_TAG_TD || el.tag == GUMBO_TAG_TH;
    // Block is called before and after the children, splitting the element's text from what
    // precedes and follows it.
    if (block) b.Block();
    if (cell) b.Cell();
    // Once an enclosing element starts preformatting, every descendant inherits it.
    const bool inPre = pre || el.tag == GUMBO_TAG_PRE || el.tag == GUMBO_TAG_TEXTAREA ||
                       el.tag == GUMBO_TAG_LISTING || el.tag == GUMBO_TAG_XMP ||
                       el.tag == GUMBO_TAG_PLAINTEXT;
    for (unsigned i = 0; i < el.children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(el.children.data[i]);
        // The parser drops the line feed right after <pre>; so does the text.
        Walk(child, b, inPre, false, depth + 1);
    }
    if (block) b.Block();
}

// Unlike Walk, keeps the text of hidden elements such as <script>, and enters only ELEMENT nodes,
// not templates.
void Collect(const GumboNode* node, std::string& out, int depth) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
        node->type == GUMBO_NODE_WHITESPACE) {
        out += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT || depth >= kMaxNesting) return;
    const GumboElement& el = node->v.element;
    for (unsigned i = 0; i < el.children.length; ++i) {
        Collect(static_cast<const GumboNode*>(el.children.data[i]), out, depth + 1);
    }
}

}  // namespace

std::string InnerTextOf(const Page& page, int element, NoBreakSpace noBreakSpace) {
    TextBuilder b(noBreakSpace);
    Walk(page.Node(element), b, false, true, 0);
    return b.Take();
}

std::string CollapsedTextOf(const Page& page, int element) {
    std::string raw;
    Collect(page.Node(element), raw, 0);
    std::string out;
    bool space = false;
    // Each white-space run becomes one blank before the next character; a leading run is dropped
    // because out is still empty, and a trailing one is never written, so "  My \n Title " gives
    // "My Title".
    for (char c : raw) {
        if (IsSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace pagelark::ie
