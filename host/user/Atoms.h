// Global atoms: names of up to 255 characters shared by the user's programs,
// compared without regard to case. A string atom (0xC000 to 0xFFFF) counts
// its adds and lives until its last delete; an integer atom ("#123" or
// MAKEINTATOM(123), 1 to 0xBFFF) is its own value and is never stored.
#pragma once

#include "host/base/Types.h"

#ifndef MAKEINTATOM
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#endif

// 0 for an empty or too long name, or when the table is full.
ATOM GlobalAddAtom(LPCSTR name);
// 0 when done; the atom itself when it is no atom of the table.
ATOM GlobalDeleteAtom(ATOM atom);
// The atom of a name, 0 when the table has none (ERROR_FILE_NOT_FOUND).
ATOM GlobalFindAtom(LPCSTR name);
// Copies the name (at most size - 1 characters and a terminator); its length,
// 0 for an unknown atom.
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);
