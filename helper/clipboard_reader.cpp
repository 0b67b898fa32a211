// Reading the clipboard's plain, rich and HTML texts.
#include "clipboard_reader.h"

#include <cstring>
#include <string>

#include "win32/clipboard.h"

ClipboardReader::ClipboardReader() {
    m_uRtfFormat = RegisterClipboardFormatA("Rich Text Format");
    m_uHtmlFormat = RegisterClipboardFormatA("HTML Format");
    m_bOpen = OpenClipboard(nullptr) ? 1 : 0;
}

ClipboardReader::~ClipboardReader() {
    if (m_bOpen) CloseClipboard();
}

CString ClipboardReader::GetFormatText(UINT format) {
    if (!m_bOpen) return CString();
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) return CString();
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes == nullptr) return CString();
    // Data that another program put there without a terminating zero is
    // read to its size and no further.
    const size_t size = GlobalSize(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
    CString text(bytes, static_cast<int>(length));
    GlobalUnlock(data);
    return text;
}

CString ClipboardReader::GetText() { return GetFormatText(CF_TEXT); }

CString ClipboardReader::GetRtf() { return GetFormatText(m_uRtfFormat); }

CString ClipboardReader::GetHtml() {
    // 1. The format's text.
    CString text = GetFormatText(m_uHtmlFormat);
    // 2. The description header before the markup is dropped.
    if (!text.IsEmpty()) {
        CString lower = text;
        lower.MakeLower();
        const int start = lower.Find("<html");
        if (start >= 0) text = text.Mid(start);
    }
    // 3. UTF-8 lead bytes 0xC2 become blanks.
    return BlankC2Bytes(text);
}

CString ClipboardReader::BlankC2Bytes(const CString& text) {
    std::string bytes(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) == 0xC2) c = ' ';
    return CString(bytes.data(), static_cast<int>(bytes.size()));
}

int ClipboardReader::Close() {
    if (m_bOpen) CloseClipboard();
    m_bOpen = 0;
    return 1;
}
