#include "ini_array_manager.h"

#include <cstring>
#include <string>
#include <string_view>

#include "com/codepage.h"
#include "file_class.h"
#include "win32/file_gate.h"
#include "win32/profile.h"

namespace {

constexpr char kTypeMark = static_cast<char>(0xB6);

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

CINIArrayManager::CINIArrayManager() = default;

CINIArrayManager::~CINIArrayManager() = default;

int CINIArrayManager::LoadFile(const char* fileName) {
    // 1. A name.
    if (!fileName || !*fileName) return -1;
    // 2. A bare name lives in the program folder.
    m_strFilePath =
        std::strchr(fileName, PATH_SEP) ? CString(fileName) : CFileClass::GetModulePath(fileName);
    // 3. The whole text, up to its first NUL byte; a failed read, or a name
    //    that holds anything but a regular file, leaves it empty. It is read
    //    as every settings file is: UTF-16 with its mark, a UTF-8 mark skipped.
    //    A file marked as UTF-8 writes its rules' mark (0xB6 of the system's
    //    text) in UTF-8 as well, so its text becomes the system's text.
    std::string bytes;
    (void)pagelark::files::ReadSettingsFile(m_strFilePath.GetString(), bytes);
    const bool utf8 = std::string_view(bytes).starts_with("\xEF\xBB\xBF");
    bytes = pagelark::profile::SettingsText(std::move(bytes));
    if (utf8) bytes = pagelark::com::AnsiFromAnsiOrUtf8(bytes);
    const CString text(bytes.c_str());
    if (text.IsEmpty()) return -1;
    // 4. Its lines.
    CStringArray lines;
    SplitLines(text, lines);
    if (lines.IsEmpty()) return -1;
    // 5. Pairs appended to what the object holds.
    ParseLines(lines);
    return 1;
}

int CINIArrayManager::SaveFile() {
    // 1. The lists must match.
    if (m_arrKeys.GetSize() != m_arrValues.GetSize()) return -1;
    // 2. One line per pair, in list order, as a text-mode stream writes it.
    std::string text;
    for (INT_PTR i = 0; i < m_arrKeys.GetSize(); ++i) {
        CString line;
        line.Format("%s = %s\r\n", m_arrKeys[i].GetString(), m_arrValues[i].GetString());
        text += line.view();
    }
    // 3. The whole text replaces the file, which keeps its rights (a link
    //    stays a link); a write that fails leaves the old file as it was.
    //    A text that begins as a byte order mark does (a rule whose key
    //    begins with those bytes first) would read back as another text, the
    //    reader taking them for the file's encoding: such a text is written
    //    in UTF-8 after a UTF-8 mark, which reads back as exactly this text.
    std::string bytes = pagelark::afx::TextModeBytes(text);
    if (pagelark::profile::BeginsAsAMark(bytes))
        bytes = "\xEF\xBB\xBF" + pagelark::com::Utf8FromAnsi(bytes);
    const pagelark::files::ReplaceResult r =
        pagelark::files::ReplaceSettingsFile(m_strFilePath.GetString(), bytes);
    if (r.error == 0) return 1;
    // A way or a file that another user could change is named, and so is
    // something that is not a regular file; anything else keeps the
    // system's reason.
    m_strSaveFailure = r.FailureText().c_str();
    return -1;
}

int CINIArrayManager::FindKeyIndex(const char* text) {
    if (!text) return -1;
    CString haystack(text);
    for (INT_PTR i = 0; i < m_arrKeys.GetSize(); ++i) {
        if (haystack.Find(m_arrKeys[i]) >= 0) return static_cast<int>(i);
    }
    return -1;
}

int CINIArrayManager::LookupValue(const char* text, CString& before, CString& after) {
    int i = FindKeyIndex(text);
    if (i < 0) return 0;
    before = m_arrValues.GetAt(i);
    int mark = before.Find(kTypeMark);
    if (mark >= 0) {
        after = before.Mid(mark + 1);
        before = before.Left(mark);
    }
    return 1;
}

int CINIArrayManager::GetValue(const char* text, CString& before, CString& after) {
    before.Empty();
    return LookupValue(text, before, after);
}

int CINIArrayManager::LookupValueList(const char* text, CStringArray& tokens,
                                      const char* delimiters, CString& after) {
    tokens.RemoveAll();
    CString value;
    if (!LookupValue(text, value, after)) return 0;
    TokenizeValue(value, tokens, delimiters);
    return 1;
}

void CINIArrayManager::TokenizeValue(const char* value, CStringArray& out, const char* delimiters) {
    // As strtok cuts: runs of delimiters give no empty pieces, delimiters at
    // either end are ignored.
    if (!value) return;
    std::string_view rest(value);
    std::string_view delims(delimiters ? delimiters : "");
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(delims);
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(delims);
        CString piece(rest.substr(0, end));
        piece.Trim();
        out.Add(piece);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
}

void CINIArrayManager::AddOrMerge(CString& key, CString& value) {
    // 1. No empty keys.
    if (key.IsEmpty()) return;
    // 2. Lower case, in the caller's strings too.
    key.MakeLower();
    value.MakeLower();
    // 3-4. A rule merges only into the rule for the same website; a longer
    //      website text that merely contains an earlier one keeps its own
    //      rule instead of being lost inside the earlier one.
    for (INT_PTR i = 0; i < m_arrKeys.GetSize(); ++i) {
        if (m_arrKeys[i].CompareNoCase(key) == 0) {
            MergeValue(value, static_cast<int>(i));
            return;
        }
    }
    m_arrKeys.Add(key);
    m_arrValues.Add(value);
}

void CINIArrayManager::MergeValue(const char* value, int index) {
    if (index < 0 || index >= m_arrValues.GetSize()) return;
    CString current = m_arrValues[index];
    AppendIfNew(current, value);
    m_arrValues[index] = current;
}

void CINIArrayManager::AppendIfNew(CString& current, const char* addition) {
    if (!addition || !*addition || ContainsToken(current, addition)) return;
    CString merged;
    merged.Format("%s , %s", current.GetString(), addition);
    current = merged;
}

int CINIArrayManager::ContainsToken(const char* current, const char* addition) {
    CStringArray tokens;
    SplitCommaList(current, tokens);
    return IsTokenInList(tokens, addition);
}

void CINIArrayManager::SplitCommaList(const char* text, CStringArray& out) {
    out.RemoveAll();
    CString rest(text);
    for (int comma; (comma = rest.Find(',')) >= 0;) {
        CString piece = rest.Left(comma);
        piece.Trim();
        out.Add(piece);
        rest = rest.Mid(comma + 1);
    }
    rest.Trim();
    out.Add(rest);
}

int CINIArrayManager::IsTokenInList(const CStringArray& list, const char* text) {
    if (!text) return 0;
    for (const CString& item : list) {
        if (item == text) return 1;
    }
    return 0;
}

void CINIArrayManager::SplitLines(const char* text, CStringArray& out) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        // Separator characters at a line's start.
        while (*p && IsSeparatorChar(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        // The line runs to the next CR or LF.
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n') ++end;
        CString line(p, static_cast<int>(end - p));
        if (!IsBlankLine(line)) out.Add(line);
        p = *end ? end + 1 : end;
    }
}

int CINIArrayManager::IsSeparatorChar(unsigned char byte) {
    if (byte >= 0x80 || IsAsciiAlnum(byte)) return 0;
    static const char kKept[] = "#'()-./:@[]\\_";
    return std::strchr(kKept, byte) && byte != 0 ? 0 : 1;
}

int CINIArrayManager::IsBlankLine(const char* text) {
    if (!text) return 1;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (IsAsciiAlnum(*p)) return 0;
    }
    return 1;
}

int CINIArrayManager::ParseLines(const CStringArray& lines) {
    for (const CString& line : lines) {
        int eq = line.Find('=');
        if (eq < 0) continue;
        CString key = line.Left(eq);
        key.TrimRight();
        CString value = line.Mid(eq + 1);
        value.TrimLeft();
        m_arrKeys.Add(key);
        m_arrValues.Add(value);
    }
    return 1;
}

void CINIArrayManager::GetArrays(CStringArray** keys, CStringArray** values) {
    if (keys) *keys = &m_arrKeys;
    if (values) *values = &m_arrValues;
}

CStringArray* CINIArrayManager::GetKeys() { return &m_arrKeys; }

CStringArray* CINIArrayManager::GetValues() { return &m_arrValues; }

int CINIArrayManager::SetValueAt(int index, const char* value) {
    if (index < 0 || index >= m_arrValues.GetSize()) return -1;
    m_arrValues[index] = value;
    return 1;
}

int CINIArrayManager::RemoveAt(int index) {
    if (index < 0 || index >= m_arrKeys.GetSize()) return 0;
    m_arrKeys.RemoveAt(index);
    m_arrValues.RemoveAt(index);
    return 1;
}

void CINIArrayManager::Clear() {
    m_arrKeys.RemoveAll();
    m_arrValues.RemoveAll();
}
