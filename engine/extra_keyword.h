// The host's extra next-page keyword: key XTRAKEY of section QVDCLICK in
// QVDPagelark.ini in the program folder. The keyword test used to read the
// file for every item text; the value now lives in a per-step cache that the
// navigator refreshes at the start of each page step (the host changes it
// only between calls). Before the first refresh the first use reads it.
// Engine calling thread only.
#pragma once

#include "afx/afx.h"

// Reads the value anew (the start of a page step).
void RefreshExtraKeyword();
// The cached value, read on first use; valid until the next refresh.
const CString& GetExtraKeyword();
// Forgets the cached value, so that the next use reads again (for tests).
void ResetExtraKeyword();

// Where the value comes from; tests replace the file read. Null restores
// the file read. Returns the reader in place before.
typedef CString (*ExtraKeywordReader)();
ExtraKeywordReader SetExtraKeywordReader(ExtraKeywordReader reader);
// The file read: XTRAKEY (default "", at most 259 characters).
CString ReadExtraKeywordFromFile();
