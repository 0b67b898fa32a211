/*
 * Implements CString over a single std::string member s_, and every const char* argument goes
 * through View so that a null pointer acts as empty text. Searches turn npos into -1, and
 * out-of-range positions and counts are clamped to the string rather than rejected; GetAt and
 * SetAt are the exceptions, returning NUL or doing nothing. Case handling uses the ASCII helpers
 * in pagelark::text, so bytes above 0x7F are never changed. Formatting measures its output with
 * vsnprintf before writing into s_. GetBuffer hands out s_'s storage for direct writes, and
 * ReleaseBuffer then sets the length.
 */
#include "afx/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pagelark::text {
// Compares byte by byte after ASCII lowercasing, as unsigned char, so bytes of 0x80 and above sort
// after ASCII. If one text is a prefix of the other, the shorter sorts first: "ab" against "ABC"
// gives -1, and "abc" against "ABD" gives -1 at the third byte.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
}  // namespace pagelark::text

namespace {
// Gives a null pointer the same empty view as "", which lets every const char* member accept null.
std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// The trim sets are a few characters long: a loop, not a call per byte.
bool InSet(char c, std::string_view set) {
    // An empty or null set contains nothing. So trims leave the string as it is, SpanIncluding
    // returns empty and SpanExcluding returns the whole string.
    for (char member : set) {
        if (member == c) return true;
    }
    return false;
}

// The first position of a non-empty text from pos on: its first byte found
// with memchr, the rest compared in place (the texts replaced are a few
// bytes long, so a call per candidate would cost more than the compare).
size_t FindText(std::string_view s, std::string_view text, size_t pos) {
    // Needs a non-empty text because text[0] is read; Replace checks this before it calls.
    const size_t m = text.size();
    const char* data = s.data();
    while (pos + m <= s.size()) {
        // Scans only up to the last start where a whole match still fits. With s of 10 bytes, m =
        // 3 and pos = 2, it searches 6 bytes, starts 2 to 7.
        const void* at = std::memchr(data + pos, text[0], s.size() - m + 1 - pos);
        if (!at) break;
        const size_t i = static_cast<size_t>(static_cast<const char*>(at) - data);
        size_t k = 1;
        while (k < m && data[i + k] == text[k]) ++k;
        if (k == m) return i;
        // Resumes one past the failed candidate, so overlapping starts are still tried: in "aab",
        // looking for "ab" fails at 0 and then matches at 1.
        pos = i + 1;
    }
    return std::string_view::npos;
}
}  // namespace

CString::CString(const char* s) : s_(View(s)) {}

// A null s or a length of zero or less gives an empty string; otherwise exactly length bytes are
// copied from s.
CString::CString(const char* s, int length) {
    if (s && length > 0) s_.assign(s, static_cast<size_t>(length));
}

// A repeat count of zero or less gives an empty string.
CString::CString(char ch, int repeat) {
    if (repeat > 0) s_.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* s) {
    s_ = std::string(View(s));
    return *this;
}

CString& CString::operator=(char ch) {
    s_.assign(1, ch);
    return *this;
}

// An index outside the string gives '\0' rather than failing, and operator[] inherits this.
char CString::GetAt(int i) const {
    if (i < 0 || i >= GetLength()) return '\0';
    return s_[static_cast<size_t>(i)];
}

// Writes outside the string are ignored, so SetAt never grows the string.
void CString::SetAt(int i, char ch) {
    if (i >= 0 && i < GetLength()) s_[static_cast<size_t>(i)] = ch;
}

CString& CString::operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
}
CString& CString::operator+=(const char* s) {
    s_ += View(s);
    return *this;
}
CString& CString::operator+=(char ch) {
    s_ += ch;
    return *this;
}
CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}
// r(a) uses the (char, repeat = 1) constructor, so r starts as that one character.
CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

// Folds std::string::compare's result to -1, 0 or 1; a null s compares as empty.
int CString::Compare(const char* s) const {
    int c = s_.compare(View(s));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* s) const { return pagelark::text::CompareNoCase(s_, View(s)); }

int CString::Find(char ch, int start) const {
    if (start < 0) start = 0;
    // Clamps a negative start to 0, and a start at or past the end finds nothing.
    if (start >= GetLength()) return -1;
    size_t p = s_.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
    if (start < 0) start = 0;
    // A start equal to the length is allowed, so an empty sub is found there: "abc".Find("", 3)
    // gives 3.
    if (start > GetLength()) return -1;
    size_t p = s_.find(View(sub), static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
    size_t p = s_.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
    std::string_view v = View(set);
    // A null or empty set matches nothing and gives -1.
    if (v.empty()) return -1;
    size_t p = s_.find_first_of(v);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

// Passes the full length as count; Mid then clips it to what remains after first.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    int len = GetLength();
    // Clips both values into the string: "hello".Mid(3, 10) gives "lo", and Mid(7, 2) clips first
    // to 5 and count to 0, giving "".
    if (first > len) first = len;
    if (count > len - first) count = len - first;
    return CString(std::string_view(s_).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    if (count < 0) count = 0;
    int len = GetLength();
    if (count > len) count = len;
    // Takes the last count bytes: "hello".Right(3) becomes Mid(2, 3), which is "llo".
    return Mid(len - count, count);
}

CString CString::SpanIncluding(const char* set) const {
    std::string_view v = View(set);
    size_t n = 0;
    while (n < s_.size() && InSet(s_[n], v)) ++n;
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(const char* set) const {
    std::string_view v = View(set);
    size_t n = 0;
    while (n < s_.size() && !InSet(s_[n], v)) ++n;
    return Left(static_cast<int>(n));
}

// start is in-out: it is read as the scan position and left just past the token's delimiter, or at
// -1 once no token remains. For "a,,b" with ",", the calls give "a" (start 2), then "b" (start 4),
// then "" (start -1). Empty runs between delimiters are skipped, never returned.
CString CString::Tokenize(const char* tokens, int& start) const {
    std::string_view set = View(tokens);
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    size_t i = static_cast<size_t>(start);
    while (i < s_.size() && InSet(s_[i], set)) ++i;
    if (i >= s_.size()) {
        start = -1;
        return CString();
    }
    size_t j = i;
    while (j < s_.size() && !InSet(s_[j], set)) ++j;
    // Steps over the delimiter that ended the token; at the end of the string it leaves start at
    // the length, so the next call reports -1.
    start = static_cast<int>(j < s_.size() ? j + 1 : j);
    return CString(std::string_view(s_).substr(i, j - i));
}

CString& CString::MakeUpper() {
    for (char& c : s_) c = pagelark::text::AsciiUpper(c);
    return *this;
}
CString& CString::MakeLower() {
    for (char& c : s_) c = pagelark::text::AsciiLower(c);
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
}

int CString::Replace(char oldCh, char newCh) {
    int n = 0;
    for (char& c : s_) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

// Replaces non-overlapping matches from left to right and resumes after each one, so inserted text
// is never searched again. "aaa" with "aa" to "b" becomes "ba" and returns 1. s_ is swapped with
// the new text only when at least one match was found.
int CString::Replace(const char* oldText, const char* newText) {
    std::string_view from = View(oldText);
    std::string_view to = View(newText);
    // An empty search text would match at every position, so the call replaces nothing and returns
    // 0.
    if (from.empty()) return 0;
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = FindText(s_, from, pos);
        if (hit == std::string::npos) break;
        // Reserves space only once the first match is found, so a call without matches allocates
        // nothing.
        if (n == 0) out.reserve(s_.size());
        out.append(s_, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++n;
    }
    if (n == 0) return 0;
    out.append(s_, pos, std::string::npos);
    s_.swap(out);
    return n;
}

int CString::Remove(char ch) {
    size_t before = s_.size();
    // Erase-remove keeps the order of the remaining bytes; the count is the drop in size.
    s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
    return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, char ch) {
    // Clamps the index into [0, length]: "abc".Insert(10, 'x') appends and returns 4.
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    s_.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* s) {
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    s_.insert(static_cast<size_t>(index), View(s));
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // erase clips a count that runs past the end: "hello".Delete(3, 10) leaves "hel" and returns
    // 3; an index at or past the end changes nothing.
    if (count > 0 && index < GetLength()) {
        s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && pagelark::text::IsAsciiSpace(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(char ch) {
    size_t i = 0;
    while (i < s_.size() && s_[i] == ch) ++i;
    s_.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(const char* set) {
    std::string_view v = View(set);
    size_t i = 0;
    while (i < s_.size() && InSet(s_[i], v)) ++i;
    s_.erase(0, i);
    return *this;
}
CString& CString::TrimRight() {
    size_t n = s_.size();
    while (n > 0 && pagelark::text::IsAsciiSpace(s_[n - 1])) --n;
    s_.resize(n);
    return *this;
}
CString& CString::TrimRight(char ch) {
    size_t n = s_.size();
    while (n > 0 && s_[n - 1] == ch) --n;
    s_.resize(n);
    return *this;
}
CString& CString::TrimRight(const char* set) {
    std::string_view v = View(set);
    size_t n = s_.size();
    while (n > 0 && InSet(s_[n - 1], v)) --n;
    s_.resize(n);
    return *this;
}
// Trims the right side and then the left; either order gives the same result.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

// Clears s_ first, so Format shares AppendFormatV's measuring path. Output that is empty or fails
// leaves s_ empty.
void CString::FormatV(const char* format, va_list args) {
    s_.clear();
    AppendFormatV(format, args);
}

void CString::AppendFormatV(const char* format, va_list args) {
    if (!format) return;
    va_list probe;
    // vsnprintf consumes a va_list, so the size probe runs on a copy and args stays unread for the
    // real write.
    va_copy(probe, args);
    int n = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (n <= 0) return;
    size_t old = s_.size();
    // Makes room for n bytes plus the NUL that vsnprintf writes, then drops the NUL. "x=" with
    // "%d" and 42: n = 2, the size goes to 5, "42" and the NUL land at 2, and the size is cut back
    // to 4.
    s_.resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(&s_[old], static_cast<size_t>(n) + 1, format, args);
    s_.resize(old + static_cast<size_t>(n));
}

char* CString::GetBuffer(int minLength) {
    // Only grows s_, never shrinks it. The caller writes into the buffer and must then call
    // ReleaseBuffer to set the real length.
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

char* CString::GetBufferSetLength(int length) {
    // Sets exactly length bytes; a negative length gives an empty buffer.
    s_.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // Cuts the length at the first NUL the caller wrote. A newLength beyond the current size
        // is ignored.
        s_.resize(std::strlen(s_.c_str()));
    } else if (static_cast<size_t>(newLength) <= s_.size()) {
        s_.resize(static_cast<size_t>(newLength));
    }
}

bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
// Mixed forms go through Compare, so a null pointer equals an empty CString.
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }
bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return b < a; }
bool operator<=(const CString& a, const CString& b) { return !(b < a); }
bool operator>=(const CString& a, const CString& b) { return !(a < b); }
