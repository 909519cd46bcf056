// Basic types of the platform interface the system is written against.
// Integer widths are those of the 32-bit platform; message parameters and
// handles are pointer-sized so that the code runs as a 64-bit program.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Built on int32_t because long is 64 bits wide on 64-bit Linux; a plain long would change the
// layout of the structures below.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef char TCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORDLONG;
typedef uint16_t ATOM;
// One byte wide, unlike the int-sized BOOL, so the two cannot be exchanged through pointers.
typedef BYTE BOOLEAN;

typedef uintptr_t WPARAM;
// Signed, while WPARAM is unsigned: a negative int widened to either keeps its sign only when read
// back as LPARAM.
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef UINT* LPUINT;

// Handles are opaque: the host hands out small integers with a generation
// count (see HandleTable.h), never addresses, so a stale handle is detected.
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
// Gives each kind of handle a pointer type of its own, so the compiler rejects an HDC where an
// HWND is wanted. The struct exists only for its type; handle values are not addresses and must
// not be dereferenced.
#define HOST_DECLARE_HANDLE(name) \
  struct name##__ {                 \
    int unused;                     \
  };                                \
  typedef struct name##__* name

HOST_DECLARE_HANDLE(HWND);
HOST_DECLARE_HANDLE(HINSTANCE);
HOST_DECLARE_HANDLE(HKEY);
HOST_DECLARE_HANDLE(HDC);
HOST_DECLARE_HANDLE(HFONT);
HOST_DECLARE_HANDLE(HMENU);
HOST_DECLARE_HANDLE(HICON);
HOST_DECLARE_HANDLE(HBRUSH);
HOST_DECLARE_HANDLE(HPEN);
HOST_DECLARE_HANDLE(HBITMAP);
HOST_DECLARE_HANDLE(HRGN);
HOST_DECLARE_HANDLE(HPALETTE);
HOST_DECLARE_HANDLE(HMMIO);
HOST_DECLARE_HANDLE(HRSRC);
HOST_DECLARE_HANDLE(HACCEL);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// As a void pointer it takes an HFONT, HPEN or HBRUSH without a cast, but C++ needs a cast on the
// way back.
typedef void* HGDIOBJ;
typedef HKEY* PHKEY;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// The cast through LONG_PTR sets all bits at pointer width. The value differs from null, so a null
// test does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// The halves match QuadPart only on a little-endian machine: 0x100000002 reads as LowPart 2 and
// HighPart 1.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *LPSIZE;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

// Aligned to 4 bytes only, so join the halves by shifting instead of casting the address to a
// 64-bit pointer.
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef DWORD COLORREF;

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The step through DWORD stops sign extension: with 0x8000 as high word MAKELONG is negative, yet
// the result is 0x80000000 without upper bits set. A negative coordinate therefore regains its
// sign only when its word is cast to SHORT.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// Also true for null, so code that tests this first treats null as number 0.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
// Red is in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define WINAPI
#define CALLBACK
#define APIENTRY
