#include "ie/nesting_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

namespace pagelark::ie {
namespace {

// What the parser's tree rules need to know of a tag name in HTML content.
enum TagFlag : uint32_t {
    kVoid = 1u << 0,             // never opens an element
    kRawText = 1u << 1,          // text up to its own end tag (RAWTEXT, RCDATA)
    kScriptData = 1u << 2,       // script text, with its comment escapes
    kPlaintext = 1u << 3,        // the rest of the page is text
    kFormatting = 1u << 4,       // kept in the list of formatting elements
    kMarker = 1u << 5,           // puts a marker on that list
    kScopeBoundary = 1u << 6,    // ends an "in scope" search
    kTableScope = 1u << 7,       // ends an "in table scope" search
    kSpecial = 1u << 8,          // the parser's special category
    kClosesP = 1u << 9,          // its start tag closes a p in button scope
    kHeading = 1u << 10,         // h1 to h6
    kTableSection = 1u << 11,    // tbody, thead, tfoot
    kBreakout = 1u << 12,        // its start tag leaves foreign content
    kIgnoredStart = 1u << 13,    // html, head, body, frameset, frame: no element opens
    kForeignRoot = 1u << 14,     // svg, math
    kCell = 1u << 15,            // td, th
    kButtonBoundary = 1u << 16,  // ends a "button scope" search besides the scope boundaries
    kListBoundary = 1u << 17,    // ends a "list item scope" search besides them (ol, ul)
    kLiPassable = 1u << 18,      // special, yet an li or dd start tag looks past it
    kIntegration = 1u << 19,     // in foreign content: its content is HTML
};

const std::unordered_map<std::string_view, uint32_t>& KnownTags() {
    static const std::unordered_map<std::string_view, uint32_t> table = [] {
        std::unordered_map<std::string_view, uint32_t> t;
        auto add = [&t](std::initializer_list<std::string_view> names, uint32_t flag) {
            for (std::string_view n : names) t[n] |= flag;
        };
        add({"area", "base", "basefont", "bgsound", "br", "col", "embed", "hr", "img", "image",
             "input", "keygen", "link", "meta", "param", "source", "track", "wbr"},
            kVoid);
        add({"style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"}, kRawText);
        add({"script"}, kScriptData);
        add({"plaintext"}, kPlaintext);
        add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong",
             "tt", "u"},
            kFormatting);
        add({"applet", "marquee", "object", "td", "th", "caption", "template"}, kMarker);
        add({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"},
            kScopeBoundary);
        add({"html", "table", "template"}, kTableScope);
        add({"address",  "applet",     "area",     "article",    "aside",    "base",     "basefont",
             "bgsound",  "blockquote", "body",     "br",         "button",   "caption",  "center",
             "col",      "colgroup",   "dd",       "details",    "dir",      "div",      "dl",
             "dt",       "embed",      "fieldset", "figcaption", "figure",   "footer",   "form",
             "frame",    "frameset",   "h1",       "h2",         "h3",       "h4",       "h5",
             "h6",       "head",       "header",   "hgroup",     "hr",       "html",     "iframe",
             "img",      "input",      "li",       "link",       "listing",  "main",     "marquee",
             "menu",     "meta",       "nav",      "noembed",    "noframes", "noscript", "object",
             "ol",       "p",          "param",    "plaintext",  "pre",      "script",   "section",
             "select",   "source",     "style",    "summary",    "table",    "tbody",    "td",
             "template", "textarea",   "tfoot",    "th",         "thead",    "title",    "tr",
             "track",    "ul",         "wbr",      "xmp"},
            kSpecial);
        add({"address",   "article", "aside", "blockquote", "center",     "details", "dialog",
             "dir",       "div",     "dl",    "fieldset",   "figcaption", "figure",  "footer",
             "header",    "hgroup",  "main",  "menu",       "nav",        "ol",      "p",
             "section",   "summary", "ul",    "h1",         "h2",         "h3",      "h4",
             "h5",        "h6",      "pre",   "listing",    "form",       "hr",      "xmp",
             "plaintext", "li",      "dd",    "dt"},
            kClosesP);
        add({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
        add({"tbody", "thead", "tfoot"}, kTableSection);
        add({"b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
             "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
             "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
             "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
             "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"},
            kBreakout);
        add({"html", "head", "body", "frame"}, kIgnoredStart);
        add({"svg", "math"}, kForeignRoot);
        add({"td", "th"}, kCell);
        add({"button"}, kButtonBoundary);
        add({"ol", "ul"}, kListBoundary);
        add({"address", "div", "p"}, kLiPassable);
        add({"foreignobject", "desc", "title", "annotation-xml", "mi", "mo", "mn", "ms", "mtext"},
            kIntegration);
        return t;
    }();
    return table;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// One tag as the tokenizer reads it: from "<" to its ">".
struct Tag {
    size_t start = 0;
    size_t end = 0;  // one past ">"
    std::string name;
    bool selfClosing = false;
};

class Scanner {
  public:
    Scanner(std::string_view src, int bound, bool budget)
        : src_(src), bound_(bound), budget_(budget) {
        p_ = Intern("p");
        li_ = Intern("li");
        dd_ = Intern("dd");
        dt_ = Intern("dt");
        option_ = Intern("option");
        optgroup_ = Intern("optgroup");
        select_ = Intern("select");
        button_ = Intern("button");
        a_ = Intern("a");
        nobr_ = Intern("nobr");
        form_ = Intern("form");
        table_ = Intern("table");
        tr_ = Intern("tr");
        td_ = Intern("td");
        th_ = Intern("th");
        tbody_ = Intern("tbody");
        thead_ = Intern("thead");
        tfoot_ = Intern("tfoot");
        caption_ = Intern("caption");
        colgroup_ = Intern("colgroup");
        template_ = Intern("template");
        for (const char* h : {"h1", "h2", "h3", "h4", "h5", "h6"}) headings_.push_back(Intern(h));
        levels_.emplace_back();
        // The parser's stack starts as html and body.
        Push(Intern("html"), false);
        Push(Intern("body"), false);
    }

    std::optional<NestingCut> Run() {
        const size_t n = src_.size();
        size_t i = 0;
        while (i < n) {
            const void* found = std::memchr(src_.data() + i, '<', n - i);
            if (!found) break;
            const size_t at = static_cast<size_t>(static_cast<const char*>(found) - src_.data());
            if (at + 1 >= n) break;
            const char c = src_[at + 1];
            if (c == '!') {
                i = SkipMarkupDeclaration(at);
            } else if (c == '?') {
                i = SkipToGreater(at + 2);
            } else if (c == '/') {
                if (at + 2 >= n) break;
                if (IsAsciiAlpha(src_[at + 2])) {
                    Tag t;
                    if (!ReadTag(at, at + 2, t)) break;  // the page ends inside the tag
                    EndTag(t);
                    i = t.end;
                } else if (src_[at + 2] == '>') {
                    i = at + 3;
                } else {
                    i = SkipToGreater(at + 2);
                }
            } else if (IsAsciiAlpha(c)) {
                Tag t;
                if (!ReadTag(at, at + 1, t)) break;
                i = StartTag(t);
            } else {
                i = at + 1;
            }
        }
        if (cut_.blankedTags == 0) return std::nullopt;
        return std::move(cut_);
    }

    int Deepest() const { return deepest_; }

  private:
    struct Entry {
        int name = 0;
        bool foreign = false;
        bool integration = false;
        bool marker = false;
        bool gone = false;  // taken off the parser's stack; kept here so indices stay
        // Index of the nearest entry at or below this one that ends each search.
        int nearScope = -1, nearButton = -1, nearList = -1, nearTable = -1, nearSpecial = -1,
            nearLiStop = -1, nearHtml = -1, nearHtmlNs = -1;
        // Its entry in the list of formatting elements, if any.
        int formatLevel = -1, formatSlot = -1;
    };
    struct NameInfo {
        uint32_t flags = 0;
        std::vector<int> open;  // stack indices of the open elements of this name
        int excess = 0;         // blanked elements of this name whose end tags are still to come
    };
    // The list of formatting elements from one marker on, in order; entries
    // that left it stay as holes until the list is packed.
    struct ActiveEntry {
        int name;
        size_t key;      // hash of the start tag's text: the parser keeps three alike at most
        int stackIndex;  // -1 once the element left the stack (the parser may reopen it)
        bool alive;
    };
    struct Level {
        int total = 0;  // live entries
        std::vector<ActiveEntry> list;
        std::unordered_map<size_t, int> keys;  // live entries per key
    };

    int Intern(const std::string& name) {
        auto it = ids_.find(name);
        if (it != ids_.end()) return it->second;
        const int id = static_cast<int>(names_.size());
        NameInfo info;
        auto known = KnownTags().find(name);
        if (known != KnownTags().end()) info.flags = known->second;
        names_.push_back(std::move(info));
        ids_.emplace(name, id);
        return id;
    }

    const Entry& Top() const { return stack_.back(); }
    int Latest(int id) const {
        const std::vector<int>& open = names_[id].open;
        return open.empty() ? -1 : open.back();
    }
    bool InForeign() const { return Top().foreign && !Top().integration; }
    int Bound() const {
        return budget_ && work_ > kParseWorkBudget ? std::min(bound_, kLowParseDepth) : bound_;
    }
    int Depth() const { return static_cast<int>(stack_.size()) - gone_; }
    // Room for one more element, counting the formatting elements that the
    // parser may reopen on top of the stack.
    bool Room() const {
        return static_cast<long long>(Depth()) + levels_.back().total + 1 <= Bound();
    }
    // The parser's searches at a tag look down to the nearest scope boundary.
    void Work() { work_ += static_cast<long long>(stack_.size()) - Top().nearScope; }

    void Push(int id, bool foreign) {
        const uint32_t html = names_[id].flags;
        Entry e;
        e.name = id;
        e.foreign = foreign;
        e.integration = foreign && (html & kIntegration);
        const uint32_t f = foreign ? (e.integration ? kScopeBoundary | kSpecial : 0u) : html;
        e.marker = !foreign && (f & kMarker);
        const int i = static_cast<int>(stack_.size());
        const Entry* below = stack_.empty() ? nullptr : &stack_.back();
        auto near = [&](bool here, int Entry::*field) {
            return here ? i : (below ? below->*field : -1);
        };
        e.nearScope = near(f & kScopeBoundary, &Entry::nearScope);
        e.nearButton = near(f & (kScopeBoundary | kButtonBoundary), &Entry::nearButton);
        e.nearList = near(f & (kScopeBoundary | kListBoundary), &Entry::nearList);
        e.nearTable = near(!foreign && (f & kTableScope), &Entry::nearTable);
        e.nearSpecial = near(f & kSpecial, &Entry::nearSpecial);
        e.nearLiStop = near((f & kSpecial) && !(f & kLiPassable), &Entry::nearLiStop);
        e.nearHtml = near(!foreign || e.integration, &Entry::nearHtml);
        e.nearHtmlNs = near(!foreign, &Entry::nearHtmlNs);
        stack_.push_back(e);
        names_[id].open.push_back(i);
        if (e.marker) levels_.emplace_back();
        deepest_ = std::max(deepest_, Depth() + levels_.back().total);
    }

    void PopTo(int size) {
        if (size < 1) size = 1;  // html stays
        while (static_cast<int>(stack_.size()) > size) {
            const Entry& e = stack_.back();
            if (e.gone) {
                --gone_;
            } else {
                names_[e.name].open.pop_back();
            }
            if (e.formatLevel >= 0) levels_[e.formatLevel].list[e.formatSlot].stackIndex = -1;
            if (e.marker) levels_.pop_back();
            stack_.pop_back();
        }
        // The blanked elements lay inside what was just closed.
        if (excessBase_ >= 0 && static_cast<int>(stack_.size()) < excessBase_) {
            for (int id : excessNames_) names_[id].excess = 0;
            excessNames_.clear();
            excessBase_ = -1;
        }
    }

    void DropEntry(Level& level, int slot) {
        ActiveEntry& a = level.list[slot];
        if (a.stackIndex >= 0) stack_[a.stackIndex].formatLevel = -1;
        a.alive = false;
        --level.keys[a.key];
        --level.total;
    }

    static int LastOf(const Level& level, int id) {
        for (int k = static_cast<int>(level.list.size()) - 1; k >= 0; --k) {
            if (level.list[k].alive && level.list[k].name == id) return k;
        }
        return -1;
    }

    // Takes an element off the stack from below the top (the parser can).
    void Remove(int at) {
        Entry& e = stack_[at];
        e.gone = true;
        e.formatLevel = -1;
        ++gone_;
        std::vector<int>& open = names_[e.name].open;
        auto found = std::find(open.rbegin(), open.rend(), at);
        if (found != open.rend()) open.erase(std::next(found).base());
    }

    void AddFormatting(const Tag& t) {
        Level& level = levels_.back();
        const size_t key = std::hash<std::string_view>{}(src_.substr(t.start, t.end - t.start));
        if (level.keys[key] >= 3) {
            // A fourth alike: the parser drops the oldest of them.
            for (int k = 0; k < static_cast<int>(level.list.size()); ++k) {
                if (level.list[k].alive && level.list[k].key == key) {
                    DropEntry(level, k);
                    break;
                }
            }
        }
        ++level.keys[key];
        ++level.total;
        level.list.push_back({Top().name, key, static_cast<int>(stack_.size()) - 1, true});
        stack_.back().formatLevel = static_cast<int>(levels_.size()) - 1;
        stack_.back().formatSlot = static_cast<int>(level.list.size()) - 1;
        if (level.list.size() >= 2 * static_cast<size_t>(kMaxActiveFormatting) &&
            level.total * 2 < static_cast<int>(level.list.size())) {
            std::vector<ActiveEntry> live;
            for (const ActiveEntry& a : level.list) {
                if (!a.alive) continue;
                if (a.stackIndex >= 0)
                    stack_[a.stackIndex].formatSlot = static_cast<int>(live.size());
                live.push_back(a);
            }
            level.list.swap(live);
        }
    }

    // The end of a formatting element by its end tag, or by a new <a> or
    // <nobr> (startTag): false when the list holds none of that name.
    bool EndFormatting(int id, bool startTag) {
        Level& level = levels_.back();
        const int slot = LastOf(level, id);
        if (slot < 0) return false;
        const int at = level.list[slot].stackIndex;
        if (at < 0) {  // only the list held it
            DropEntry(level, slot);
            return true;
        }
        if (at < Top().nearScope) {
            // Not in scope: an end tag is ignored; a start tag takes the old
            // element off the stack all the same.
            if (startTag) {
                DropEntry(level, slot);
                Remove(at);
            }
            return true;
        }
        DropEntry(level, slot);
        if (at > Top().nearSpecial) {
            PopTo(at);
            return true;
        }
        // A special element stands above it: the parser takes it off the
        // stack and moves what followed it into a copy, which it closes
        // again (the elements between stay here, on the deep side).
        Remove(at);
        return true;
    }

    void ClosePInButtonScope() {
        const int at = Latest(p_);
        if (at >= 0 && at >= Top().nearButton) PopTo(at);
    }
    // The table whose modes the parser is in, or -1 (none, or in a cell).
    int TableInMode() const {
        const int table = Latest(table_);
        int cell = std::max(Latest(td_), Latest(th_));
        cell = std::max(cell, std::max(Latest(caption_), Latest(template_)));
        return table > cell ? table : -1;
    }
    void CloseCellInTableScope() {
        const int at = std::max(Latest(td_), Latest(th_));
        if (at >= 0 && at > Top().nearTable) PopTo(at);
    }
    bool TopIs(int id) const { return Top().name == id && !Top().foreign; }
    bool TopHas(uint32_t flag) const { return !Top().foreign && (names_[Top().name].flags & flag); }

    void Blank(const Tag& t, int id, bool start) {
        if (cut_.blankedTags == 0) {
            cut_.markup.assign(src_.data(), src_.size());
            cut_.firstOffset = t.start;
            cut_.bound = Bound();
        }
        std::memset(cut_.markup.data() + t.start, 0, t.end - t.start);
        ++cut_.blankedTags;
        if (!start) return;
        if (names_[id].excess++ == 0) excessNames_.push_back(id);
        if (excessBase_ < 0) excessBase_ = static_cast<int>(stack_.size());
    }

    size_t StartTag(const Tag& t) {
        const int id = Intern(t.name);
        const uint32_t f = names_[id].flags;
        Work();
        const bool foreignContext = InForeign();
        const bool foreign = foreignContext ? !(f & kBreakout) : (f & kForeignRoot) != 0;
        if (foreign) {
            if (t.selfClosing) return t.end;
            if (!Room()) {
                Blank(t, id, true);
                return t.end;
            }
            Push(id, true);
            return t.end;
        }
        const bool opens = !(f & (kVoid | kIgnoredStart | kRawText | kScriptData | kPlaintext));
        // The cap spares links: a new <a> takes the one before off the list.
        const bool overCap =
            (f & kFormatting) && id != a_ && levels_.back().total >= kMaxActiveFormatting;
        if (opens && (!Room() || overCap)) {
            Blank(t, id, true);
            return t.end;
        }
        if (foreignContext) PopTo(Top().nearHtml + 1);  // a breakout tag leaves foreign content
        return HtmlStart(t, id, f);
    }

    size_t HtmlStart(const Tag& t, int id, uint32_t f) {
        if (f & kIgnoredStart) return t.end;
        if (id == form_ && Latest(form_) >= 0) return t.end;  // a form in a form is dropped
        if (f & kPlaintext) {
            ClosePInButtonScope();
            return src_.size();
        }
        if (f & kScriptData) return SkipScript(t.end);
        if (f & kRawText) {
            if (f & kClosesP) ClosePInButtonScope();  // xmp
            return SkipRawText(t.end, t.name);
        }
        if (id == li_ || id == dd_ || id == dt_) {
            const int at = id == li_ ? Latest(li_) : std::max(Latest(dd_), Latest(dt_));
            if (at >= 0 && at >= Top().nearLiStop) PopTo(at);
        }
        if (f & kClosesP) ClosePInButtonScope();
        if (f & kVoid) return t.end;
        if ((f & kHeading) && TopHas(kHeading)) PopTo(static_cast<int>(stack_.size()) - 1);
        if (id == option_ || id == optgroup_) {
            if (TopIs(option_)) PopTo(static_cast<int>(stack_.size()) - 1);
            if (id == optgroup_ && TopIs(optgroup_) && Latest(select_) >= 0)
                PopTo(static_cast<int>(stack_.size()) - 1);
        }
        if (id == select_ && Latest(select_) >= 0 &&
            (TopIs(select_) || TopIs(option_) || TopIs(optgroup_))) {
            PopTo(Latest(select_));  // a select in a select ends it
            return t.end;
        }
        if (id == button_) {
            const int at = Latest(button_);
            if (at >= 0 && at >= Top().nearScope) PopTo(at);
        }
        if (id == a_) EndFormatting(a_, true);
        if (id == nobr_) {
            const int at = Latest(nobr_);
            if (at >= 0 && at >= Top().nearScope) EndFormatting(nobr_, true);
        }
        // Inside a table but in none of its cells the parser is in its table
        // modes, whatever stands on top (elements it put before the table).
        if (id == table_ && TableInMode() >= 0) PopTo(TableInMode());  // a table in a table ends it
        const bool cell = (f & kCell) != 0;
        if ((f & kTableSection) || cell || id == tr_ || id == caption_ || id == colgroup_) {
            CloseCellInTableScope();
            const int table = TableInMode();
            if (table >= 0) {
                // Back to the table's context: a row keeps its section, a
                // cell its row.
                int context = table;
                int section = -1;
                for (int s : {tbody_, thead_, tfoot_}) section = std::max(section, Latest(s));
                if ((id == tr_ || cell) && section > context) context = section;
                if (cell && Latest(tr_) > context) context = Latest(tr_);
                PopTo(context + 1);
                // The parser makes up the tbody and tr that a row or a cell needs.
                if ((id == tr_ || cell) && TopIs(table_)) Push(tbody_, false);
                if (cell && TopHas(kTableSection)) Push(tr_, false);
            }
        }
        Push(id, false);
        if (f & kFormatting) AddFormatting(t);
        return t.end;
    }

    void EndTag(const Tag& t) {
        const int id = Intern(t.name);
        NameInfo& info = names_[id];
        Work();
        if (info.excess > 0) {
            --info.excess;
            Blank(t, id, false);
            return;
        }
        const int at = Latest(id);
        if (Top().foreign) {
            // In foreign content an end tag closes the nearest element of its
            // name above the nearest HTML element.
            if (at >= 0 && at > Top().nearHtmlNs) {
                PopTo(at);
                return;
            }
        }
        const uint32_t f = info.flags;
        if (f & kIgnoredStart) return;  // </body>, </html>
        if (id == p_) {
            if (at >= 0 && at >= Top().nearButton) PopTo(at);
            return;
        }
        if (id == li_) {
            if (at >= 0 && at >= Top().nearList) PopTo(at);
            return;
        }
        if (f & kHeading) {
            int last = -1;
            for (int h : headings_) last = std::max(last, Latest(h));
            if (last >= 0 && last >= Top().nearScope) PopTo(last);
            return;
        }
        if (id == form_) {
            if (TopIs(form_)) PopTo(static_cast<int>(stack_.size()) - 1);
            return;
        }
        if (id == table_ || id == tr_ || (f & (kTableSection | kCell)) || id == caption_ ||
            id == colgroup_) {
            if (at >= 0 && at >= Top().nearTable) PopTo(at);
            return;
        }
        if (id == select_) {
            if (at >= 0) PopTo(at);
            return;
        }
        if (f & kFormatting) {
            if (EndFormatting(id, false)) return;
        } else if (f & kSpecial) {
            if (at >= 0 && at >= Top().nearScope) PopTo(at);
            return;
        }
        // Any other end tag closes its element unless a special one stands above it.
        if (at >= 0 && at > Top().nearSpecial) PopTo(at);
    }

    // Reads a tag from "<" (at) whose name starts at nameStart, through its
    // attributes to ">". False when the page ends inside it.
    bool ReadTag(size_t at, size_t nameStart, Tag& t) {
        const size_t n = src_.size();
        t.start = at;
        size_t k = nameStart;
        while (k < n && !IsBlank(src_[k]) && src_[k] != '/' && src_[k] != '>') {
            if (t.name.size() < 64) t.name += Lower(src_[k]);
            ++k;
        }
        enum { kBefore, kName, kAfterName, kBeforeValue, kAfterQuoted, kSolidus } state = kBefore;
        while (k < n) {
            const char c = src_[k];
            switch (state) {
                case kBefore:
                case kAfterName:
                    if (c == '>') {
                        t.end = k + 1;
                        return true;
                    }
                    if (c == '/') {
                        state = kSolidus;
                    } else if (c == '=' && state == kAfterName) {
                        state = kBeforeValue;
                    } else if (!IsBlank(c)) {
                        state = kName;
                    }
                    ++k;
                    break;
                case kName:
                    if (IsBlank(c)) {
                        state = kAfterName;
                    } else if (c == '=') {
                        state = kBeforeValue;
                    } else if (c == '/') {
                        state = kSolidus;
                    } else if (c == '>') {
                        t.end = k + 1;
                        return true;
                    }
                    ++k;
                    break;
                case kBeforeValue:
                    if (IsBlank(c)) {
                        ++k;
                    } else if (c == '"' || c == '\'') {
                        const void* close = std::memchr(src_.data() + k + 1, c, n - k - 1);
                        if (!close) return false;
                        k = static_cast<size_t>(static_cast<const char*>(close) - src_.data()) + 1;
                        state = kAfterQuoted;
                    } else if (c == '>') {
                        t.end = k + 1;
                        return true;
                    } else {
                        while (k < n && !IsBlank(src_[k]) && src_[k] != '>') ++k;
                        state = kBefore;
                    }
                    break;
                case kAfterQuoted:
                    state = kBefore;  // the next byte is read as before an attribute
                    break;
                case kSolidus:
                    if (c == '>') {
                        t.selfClosing = true;
                        t.end = k + 1;
                        return true;
                    }
                    state = kBefore;  // read again as before an attribute
                    break;
            }
        }
        return false;
    }

    size_t SkipToGreater(size_t from) {
        if (from >= src_.size()) return src_.size();
        const void* gt = std::memchr(src_.data() + from, '>', src_.size() - from);
        return gt ? static_cast<size_t>(static_cast<const char*>(gt) - src_.data()) + 1
                  : src_.size();
    }

    size_t SkipMarkupDeclaration(size_t at) {
        const size_t n = src_.size();
        if (src_.compare(at, 4, "<!--") == 0) {
            const size_t body = at + 4;
            if (body < n && src_[body] == '>') return body + 1;  // <!-->
            if (src_.compare(body, 2, "->") == 0) return body + 2;
            for (size_t q = src_.find("--", body); q != std::string_view::npos;
                 q = src_.find("--", q + 1)) {
                if (q + 2 < n && src_[q + 2] == '>') return q + 3;
                if (q + 3 < n && src_[q + 2] == '!' && src_[q + 3] == '>') return q + 4;
            }
            return n;
        }
        if (InForeign() && src_.compare(at, 9, "<![CDATA[") == 0) {
            const size_t end = src_.find("]]>", at + 9);
            return end == std::string_view::npos ? n : end + 3;
        }
        return SkipToGreater(at + 2);
    }

    // True when the name follows at `at` (any case) and ends there.
    bool NameAt(size_t at, std::string_view name) const {
        if (at + name.size() >= src_.size()) return false;
        for (size_t k = 0; k < name.size(); ++k)
            if (Lower(src_[at + k]) != name[k]) return false;
        const char after = src_[at + name.size()];
        return IsBlank(after) || after == '/' || after == '>';
    }

    // Text of a RAWTEXT or RCDATA element up to its end tag; returns the
    // offset after that tag.
    size_t SkipRawText(size_t from, const std::string& name) {
        for (size_t q = src_.find("</", from); q != std::string_view::npos;
             q = src_.find("</", q + 2)) {
            if (!NameAt(q + 2, name)) continue;
            Tag t;
            return ReadTag(q, q + 2, t) ? t.end : src_.size();
        }
        return src_.size();
    }

    // Script text up to its end tag, through its "<!--" escapes, in which a
    // nested "<script>" makes the next "</script>" part of the text.
    size_t SkipScript(size_t from) {
        enum { kData, kEscaped, kDoubleEscaped } state = kData;
        size_t q = from;
        for (;;) {
            const size_t r = src_.find_first_of("<-", q);
            if (r == std::string_view::npos) return src_.size();
            if (src_[r] == '-') {
                if (state != kData && src_.compare(r, 3, "-->") == 0) {
                    state = kData;
                    q = r + 3;
                } else {
                    q = r + 1;
                }
                continue;
            }
            if (state == kData && src_.compare(r, 4, "<!--") == 0) {
                state = kEscaped;
                q = r + 2;  // "<!-->" ends the escape at once
                continue;
            }
            if (r + 1 < src_.size() && src_[r + 1] == '/' && NameAt(r + 2, "script")) {
                if (state == kDoubleEscaped) {
                    state = kEscaped;
                    q = r + 8;
                    continue;
                }
                Tag t;
                return ReadTag(r, r + 2, t) ? t.end : src_.size();
            }
            if (state == kEscaped && NameAt(r + 1, "script")) {
                state = kDoubleEscaped;
                q = r + 7;
                continue;
            }
            q = r + 1;
        }
    }

    std::string_view src_;
    const int bound_;
    const bool budget_;
    int gone_ = 0;
    int deepest_ = 0;
    std::unordered_map<std::string, int> ids_;
    std::vector<NameInfo> names_;
    std::vector<Entry> stack_;
    std::vector<Level> levels_;
    std::vector<int> excessNames_;
    int excessBase_ = -1;
    long long work_ = 0;
    NestingCut cut_;
    int p_, li_, dd_, dt_, option_, optgroup_, select_, button_, a_, nobr_, form_, table_, tr_, td_,
        th_, tbody_, thead_, tfoot_, caption_, colgroup_, template_;
    std::vector<int> headings_;
};

}  // namespace

std::optional<NestingCut> BoundNesting(std::string_view markup) {
    return Scanner(markup, kMaxParseDepth, true).Run();
}

int ScanNestingDepth(std::string_view markup) {
    Scanner scanner(markup, std::numeric_limits<int>::max() / 2, false);
    scanner.Run();
    return scanner.Deepest();
}

}  // namespace pagelark::ie
