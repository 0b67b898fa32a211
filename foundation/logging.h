// The process-wide log: one log file with a trace entry per step, rolled over
// to "<log>.1" when it outgrows its size limit, tuned per installation by the
// DEBUGMODE and LOGSIZE values under HKEY_LOCAL_MACHINE. State is one per
// process and has no lock: callers log from one thread (or serialise).
// Entries are "<level> - <Mmm dd hh:mm:ss > # <message>" and a blank line,
// every LF as CR LF; each is built whole and written in one call on an
// append descriptor, so it is in the file when the call returns.
#pragma once

#include <cstdarg>
#include <cstddef>

// Public operations.
int LogOpen(const char* path, const char* maker, const char* product, const char* mode);
int LogClose();
int LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogWarningBox(const char* caption, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int LogMode0(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogMode1(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogMode2(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogMode3(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogMode4(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogModeN(int n, const char* format, ...) __attribute__((format(printf, 2, 3)));
int LogIsOpen();
int LogGetDebugMode();
int LogSetDebugMode(int flags);
int LogGetModeBitCount();
int LogSetModeBitCount(int n);
int LogGetMaxSize();
int LogSetMaxSize(int n);

// Inner operations, the steps the public ones are built from.
int LogWriteLine(const char* level, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
int LogRollOver();
int LogEstimateLines(const char* path);
int LogOpenFile(const char* path, const char* mode);
int LogCloseFile();
int LogFreeNames();
int LogModeBit(int n);
int LogBuildRegistryKey(const char* maker, const char* product, const char* path, char* out,
                        size_t capacity);
int LogReadDebugMode(const char* maker, const char* product, const char* path);
int LogWriteDebugMode(const char* maker, const char* product, const char* path, int flags);
int LogReadLogSize(const char* maker, const char* product, const char* path);

namespace pagelark::logging {

// Test seam: closes the log and puts every setting (flags, mask, size limit,
// line counter, last-write time) back to its value at process start.
void ResetForTests();

}  // namespace pagelark::logging
