// Windows base types and constants with their Windows values, as the
// system's code spells them. Only plain declarations live here.
#pragma once

#include <cstddef>
#include <cstdint>

// BOOL is a plain int, so any nonzero value means true; test against FALSE rather than comparing
// with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// DWORD is exactly 32 bits through uint32_t, whatever width the platform gives long.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
// TCHAR is char, so the generic names all map to the narrow "A" forms.
typedef char TCHAR;
// WCHAR is a UTF-16 code unit (char16_t, 2 bytes), not wchar_t, whose width differs between
// platforms.
typedef char16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// The _PTR types follow the pointer width, so a handle or pointer fits in WPARAM, LPARAM and
// LRESULT.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
// HRESULT is signed, so a failure code, which has its high bit set, is negative.
typedef LONG HRESULT;
typedef void* HANDLE;

// Window and module handles are opaque numbers; handles are never reused.
struct HWND__;
// Each of HWND, HINSTANCE and HKEY points to its own incomplete struct, so the three cannot be
// mixed without a cast; the handles typedef'd to HANDLE are all void* and convert freely.
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef HANDLE HGLOBAL;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HRGN;
typedef HANDLE HDC;
typedef HANDLE HCURSOR;
typedef HANDLE HBITMAP;
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
// INFINITE is the largest DWORD, 0xFFFFFFFF.
#define INFINITE 0xFFFFFFFFu

// LOWORD keeps bits 0-15 and HIWORD bits 16-31; for 0x00030002, LOWORD gives 2 and HIWORD gives 3.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Each half is masked to 16 bits before they are joined, so MAKELONG(2, 3) is 0x00030002 and
// MAKELONG(0x12345, 0) is 0x2345.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// A 16-bit resource id travels as a pointer value (MAKEINTRESOURCE(101) is the pointer 101);
// IS_INTRESOURCE tells it from a real name because every bit above bit 15 is zero.
#define MAKEINTRESOURCE(i) ((LPCSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA MAKEINTRESOURCE
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;

// Error codes (GetLastError and the registry's results).
#define ERROR_SUCCESS 0L
// NO_ERROR and ERROR_SUCCESS are the same 0.
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_DATA 13L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_KEY_HAS_CHILDREN 1020L
#define ERROR_CANCELLED 1223L
#define ERROR_TIMEOUT 1460L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
