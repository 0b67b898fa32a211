/*
 * Finds the first statement of a few navigating forms in a script text. ParseNavigationScript
 * tries each position where an identifier starts, and TryAt tests the forms there in a fixed
 * order. The helpers skip leading blanks and move the caller's position only when they match, so a
 * failed try leaves the position where it was.
 */
#include "ie/script_forms.h"

#include <cctype>

namespace pagelark::ie {
namespace {

bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

void SkipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

// Blanks are skipped only before the word, so "location . href" matches ".href" but "window .
// location" does not match the prefix "window.".
bool Eat(std::string_view s, size_t& i, std::string_view word) {
    size_t j = i;
    SkipBlanks(s, j);
    if (s.substr(j, word.size()) != word) return false;
    i = j + word.size();
    return true;
}

// A backslash takes the next character as it is, with no escape translation ("\n" gives "n"). An
// unterminated string fails and changes neither `out` nor `i`.
bool QuotedString(std::string_view s, size_t& i, std::string& out) {
    size_t j = i;
    SkipBlanks(s, j);
    if (j >= s.size() || (s[j] != '\'' && s[j] != '"')) return false;
    const char q = s[j++];
    std::string v;
    while (j < s.size() && s[j] != q) {
        if (s[j] == '\\' && j + 1 < s.size()) ++j;
        v += s[j++];
    }
    if (j >= s.size()) return false;
    out = v;
    i = j + 1;
    return true;
}

// Tries the statement forms at position i (the start of an identifier).
bool TryAt(std::string_view s, size_t i, ScriptAction& a) {
    size_t p = i;
    bool top = false;
    if (Eat(s, p, "this.form.submit") && Eat(s, p, "(") && Eat(s, p, ")")) {
        a.kind = ScriptAction::kSubmitForm;
        a.thisForm = true;
        return true;
    }
    p = i;
    if (Eat(s, p, "document.forms")) {
        size_t q = p;
        if (Eat(s, q, "[")) {
            std::string name;
            size_t r = q;
            SkipBlanks(s, r);
            int index = -1;
            // Digits build the index, for example "12" gives 1*10+2 = 12, and the name stays
            // empty; a quoted name leaves the index at -1.
            if (r < s.size() && std::isdigit(static_cast<unsigned char>(s[r]))) {
                index = 0;
                while (r < s.size() && std::isdigit(static_cast<unsigned char>(s[r])))
                    index = index * 10 + (s[r++] - '0');
            } else if (!QuotedString(s, r, name)) {
                // Any other index fails the whole try. The document.NAME form below is not tried
                // here.
                return false;
            }
            if (Eat(s, r, "]") && Eat(s, r, ".submit") && Eat(s, r, "(") && Eat(s, r, ")")) {
                a.kind = ScriptAction::kSubmitForm;
                a.formIndex = index;
                a.formName = name;
                return true;
            }
        }
        return false;
    }
    p = i;
    // At most one prefix is taken, the first that matches. Only "top." sets the top-level target.
    for (std::string_view prefix : {"window.", "self.", "top.", "document.", "parent."}) {
        size_t q = p;
        if (Eat(s, q, prefix)) {
            top = prefix == "top.";
            p = q;
            break;
        }
    }
    if (Eat(s, p, "location")) {
        // A longer identifier such as "locationbar" is not location.
        if (p < s.size() && IsIdent(s[p])) return false;
        size_t q = p;
        if (Eat(s, q, ".href")) p = q;
        q = p;
        if (Eat(s, q, ".assign") || Eat(s, q, ".replace")) {
            std::string url;
            if (Eat(s, q, "(") && QuotedString(s, q, url) && Eat(s, q, ")")) {
                a.kind = ScriptAction::kNavigate;
                a.url = url;
                a.top = top;
                return true;
            }
            return false;
        }
        q = p;
        SkipBlanks(s, q);
        // A single "=" only, so a comparison "location == '...'" is no navigation.
        if (q < s.size() && s[q] == '=' && (q + 1 >= s.size() || s[q + 1] != '=')) {
            ++q;
            std::string url;
            if (QuotedString(s, q, url)) {
                a.kind = ScriptAction::kNavigate;
                a.url = url;
                a.top = top;
                return true;
            }
        }
        return false;
    }
    // document.NAME.submit()
    p = i;
    // Reached when "document." is not followed by forms or location, for example
    // "document.f1.submit()" names the form "f1".
    if (Eat(s, p, "document.")) {
        size_t b = p;
        while (p < s.size() && IsIdent(s[p])) ++p;
        if (p == b) return false;
        std::string name(s.substr(b, p - b));
        if (Eat(s, p, ".submit") && Eat(s, p, "(") && Eat(s, p, ")")) {
            a.kind = ScriptAction::kSubmitForm;
            a.formName = name;
            return true;
        }
    }
    return false;
}

}  // namespace

ScriptAction ParseNavigationScript(std::string_view script) {
    ScriptAction a;
    for (size_t i = 0; i < script.size(); ++i) {
        // A position inside an identifier or right after a dot is skipped, so "x.location = 'u'"
        // never matches as a bare location.
        if (i > 0 && (IsIdent(script[i - 1]) || script[i - 1] == '.')) continue;
        if (!IsIdent(script[i])) continue;
        if (TryAt(script, i, a)) return a;
        a = ScriptAction();
    }
    return a;
}

}  // namespace pagelark::ie
