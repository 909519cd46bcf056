// Path and extension operations on the program's file names. Both '\' and
// '/' separate folders; names are compared without regard to case.
#pragma once

#include <string>

#include "host/base/Types.h"

// The program-wide path text that the file dialogs and MakePathBuf fill;
// callers copy from it.
extern char g_SharedPath[MAX_PATH];

// With `force` replaces any extension, else only a path without one gets it.
void SetExtension(char* path, const char* extension, int force);
void SetExtHDP(char* path, int force);
void SetExtRAP(char* path, int force);
void SetExtWAV(char* path, int force);
void SetExtMP3(char* path, int force);
void SetExtVIP(char* path, int force);
void SetExtASC(char* path, int force);
void SetExtOBJ(char* path, int force);
void SetExtEDL(char* path, int force);
void SetExtMIX(char* path, int force);
// ".HM0" for MP3 sources (negative flags), else ".H0"; replaces.
void SetExtHM0(char* path, LONG flags);
void SetExtOverview(char* path, LONG kind);
// ".HMP" for negative flags, ".RAP" with bit 0x1, else ".HDP".
void SetExtByKind(char* path, LONG flags);
void SetExtHmpOrHdp(char* path, LONG mode);
int IsHdpFileName(const char* path);
DWORD IsMp3FileName(const char* path);

// Joins with exactly one separator (an empty folder gives "\" and the name).
void MakePath(const char* folder, const char* name, char* out);
const char* MakePathBuf(const char* folder, const char* name);
void SplitFolderAndFileName(const char* path, char* folder, char* name);
void GetFolderPart(const char* path, char* out);
void GetFileNamePart(const char* path, char* out);
const char* GetFolderOfPath(const char* path);
void SplitFolder(const char* folder, char* drive, char* directory);
int GetFileAttributesMasked(const char* path, DWORD* out);
int SetFileAttributesMasked(const char* path, DWORD attributes);

// The extension of a path with its dot ("" when it has none), and whether a
// name ends in a text (case ignored).
const char* FindExtension(const char* path);
bool EndsWithNoCase(const char* text, const char* tail);
// Whether something (a file or a folder) stands at the system path.
bool PathExists(const char* path);
// Whether a file (not a folder) stands at the system path.
bool FileExists(const char* path);
// A name for a message, as the user's file system writes it (the system's
// "\" separators and drive letters as host paths), control characters (as
// a damaged file's stored names may hold) shown as "?".
std::string PrintableName(const char* name);
// The bytes of a file of the system path, or false when it cannot be read
// whole; a folder, pipe or device is no file and is never waited on.
bool ReadWholeFile(const char* name, std::string* bytes);
