/*
 * Keeps one process-wide cache of the XTRAKEY value behind a replaceable reader function.
 * GetExtraKeyword fills the cache on first use, and RefreshExtraKeyword rereads it through
 * whichever reader is current. Swapping the reader also clears the cache, so the next use reads
 * from the new source.
 */
#include "extra_keyword.h"

#include "file_class.h"
#include "win32/profile.h"

namespace {

constexpr DWORD kExtraKeywordBuffer = 260;

struct ExtraKeywordCache {
    ExtraKeywordReader reader = &ReadExtraKeywordFromFile;
    CString value;
    bool loaded = false;
};

ExtraKeywordCache& Cache() {
    // A function-local static, so the cache is built on the first call rather than during static
    // initialisation.
    static ExtraKeywordCache cache;
    return cache;
}

}  // namespace

CString ReadExtraKeywordFromFile() {
    char buffer[kExtraKeywordBuffer] = {};
    CString path = CFileClass::GetModulePath("QVDPagelark.ini");
    GetPrivateProfileStringA("QVDCLICK", "XTRAKEY", "", buffer, kExtraKeywordBuffer, path);
    return CString(buffer);
}

void RefreshExtraKeyword() {
    ExtraKeywordCache& cache = Cache();
    cache.value = cache.reader();
    cache.loaded = true;
}

const CString& GetExtraKeyword() {
    if (!Cache().loaded) RefreshExtraKeyword();
    return Cache().value;
}

void ResetExtraKeyword() {
    Cache().value.Empty();
    Cache().loaded = false;
}

ExtraKeywordReader SetExtraKeywordReader(ExtraKeywordReader reader) {
    ExtraKeywordReader previous = Cache().reader;
    Cache().reader = reader ? reader : &ReadExtraKeywordFromFile;
    ResetExtraKeyword();
    return previous;
}
