// Private profile (.ini) files with the platform's rules.
//
// A file name without a folder lies in the Windows folder (as does win.ini);
// other names are resolved as Paths.h says. Sections and keys are found
// ignoring case; the first of several equal sections or keys counts. Values
// are trimmed of surrounding blanks and one pair of matching surrounding
// quotes ('...' or "..."). Lines starting with ';' are comments.
//
// Reads: a missing file, section or key gives the default (trailing blanks
// removed; null is ""). A null section lists the section names, a null key
// the keys of the section, as strings each ending in a zero with one more
// zero at the end. Results are cut to the buffer: size-1 is returned for a
// cut value, size-2 for a cut list.
//
// Writes change only the lines they concern and keep every other line (also
// comments, blank lines and lines that cannot be read) byte for byte; new and
// changed lines end in CR LF. A missing section is added at the end of the
// file, a missing key after the last entry of its section. A null value
// deletes the key, a null key the section. Each write replaces the file
// atomically; a file that cannot be read is never written. Writers in other
// processes are serialised with a lock on the file's folder, and every read
// sees changes made by them.
#pragma once

#include "host/base/Types.h"

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);
// A leading, optionally signed decimal number of the value (0 without
// digits); the default only when the key is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// The entries of a section as "key=value" strings (zero-separated list).
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Replaces the lines of a section by the strings of a zero-separated list
// ("key=value\0...\0\0"); a null list deletes the section.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR fileName);
// The bytes as hexadecimal digits followed by a one-byte checksum (the sum of
// the bytes); reading checks the length and the checksum.
BOOL GetPrivateProfileStruct(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName);
BOOL WritePrivateProfileStruct(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName);

// win.ini in the Windows folder.
DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
