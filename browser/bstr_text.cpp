#include "bstr_text.h"

CString AnsiText(BSTR text) {
    const std::u16string_view wide = pagelark::com::BstrView(text);
    CString ansi;
    if (wide.empty()) return ansi;
    // One byte per unit at most; cut to the bytes written.
    char* buffer = ansi.GetBufferSetLength(static_cast<int>(wide.size()));
    ansi.ReleaseBuffer(static_cast<int>(pagelark::com::AnsiFromUtf16(wide, buffer)));
    return ansi;
}
