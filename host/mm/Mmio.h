// Multimedia file I/O: buffered or unbuffered access to files and the RIFF
// chunk functions, over the host's file functions (names as in Paths.h).
//
// Chunk sizes come from the files: a search never goes past the end of the
// parent chunk or of the file, and a header that is cut off is not found. A
// chunk found is reported with the size its header gives (a caller may
// compare it with the file), and ascending out of a chunk that was not
// written here never seeks past the end of the file.
//
// The file system is served, and memory files that grow as they are written
// (no name, fccIOProc FOURCC_MEM, no buffer given, a growth step in
// adwInfo[0], opened MMIO_READWRITE; they start empty and are read back
// through mmioSeek and mmioRead). A custom I/O procedure or any other memory
// file is refused (MMIOERR_CANNOTOPEN).
#pragma once

#include <cstdio>

#include "host/base/Types.h"
#include "host/mm/MmSystem.h"

typedef DWORD FOURCC;
typedef char* HPSTR;
typedef HANDLE HTASK;
typedef LRESULT(CALLBACK* LPMMIOPROC)(LPSTR mmioInfo, UINT message, LPARAM param1, LPARAM param2);

#define mmioFOURCC(c0, c1, c2, c3) \
  ((FOURCC)(BYTE)(c0) | ((FOURCC)(BYTE)(c1) << 8) | ((FOURCC)(BYTE)(c2) << 16) | ((FOURCC)(BYTE)(c3) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')
#define FOURCC_MEM mmioFOURCC('M', 'E', 'M', ' ')

// Open flags.
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_COMPAT 0x00000000
#define MMIO_EXCLUSIVE 0x00000010
#define MMIO_DENYWRITE 0x00000020
#define MMIO_DENYREAD 0x00000030
#define MMIO_DENYNONE 0x00000040
#define MMIO_CREATE 0x00001000
#define MMIO_DELETE 0x00000200
#define MMIO_EXIST 0x00004000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_DIRTY 0x10000000

// Flags of mmioFlush, mmioDescend, mmioCreateChunk and mmioStringToFOURCC.
#define MMIO_EMPTYBUF 0x0010
#define MMIO_TOUPPER 0x0010
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040

#define MMIO_DEFAULTBUFFER 8192

#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_PATHNOTFOUND (MMIOERR_BASE + 11)
#define MMIOERR_ACCESSDENIED (MMIOERR_BASE + 12)
#define MMIOERR_SHARINGVIOLATION (MMIOERR_BASE + 13)
#define MMIOERR_TOOMANYOPENFILES (MMIOERR_BASE + 15)

typedef struct _MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;
  DWORD dwFlags;
} MMCKINFO, *LPMMCKINFO;
typedef const MMCKINFO* LPCMMCKINFO;

typedef struct _MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  LPMMIOPROC pIOProc;
  UINT wErrorRet;
  HTASK htask;
  LONG cchBuffer;
  HPSTR pchBuffer;
  HPSTR pchNext;
  HPSTR pchEndRead;
  HPSTR pchEndWrite;
  LONG lBufOffset;
  LONG lDiskOffset;
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
} MMIOINFO, *LPMMIOINFO;
typedef const MMIOINFO* LPCMMIOINFO;

// mmioGetInfo's adwInfo[0] is the handle of the open file (for the file
// functions, such as GetFileInformationByHandle).
// info (optional) gives a buffer (pchBuffer, cchBuffer) or its size with
// MMIO_ALLOCBUF, and receives the error in wErrorRet. MMIO_EXIST and
// MMIO_DELETE give (HMMIO)1 on success and open nothing.
HMMIO mmioOpen(LPSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// The count read, 0 at the end, -1 on an error.
LONG mmioRead(HMMIO file, HPSTR buffer, LONG count);
// The count written (less when the disk is full), -1 when nothing could be.
LONG mmioWrite(HMMIO file, const char* buffer, LONG count);
// origin SEEK_SET, SEEK_CUR or SEEK_END; the new position or -1.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
MMRESULT mmioFlush(HMMIO file, UINT flags);
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);
MMRESULT mmioCreateChunk(HMMIO file, LPMMCKINFO chunk, UINT flags);
MMRESULT mmioRename(LPCSTR fileName, LPCSTR newFileName, LPCMMIOINFO info, DWORD flags);
// Up to four characters, padded with blanks.
FOURCC mmioStringToFOURCC(LPCSTR text, UINT flags);
// Direct access to the I/O buffer: the caller reads or fills the buffer
// between pchNext and pchEndRead / pchEndWrite, sets MMIO_DIRTY after writing,
// and moves on with mmioAdvance.
MMRESULT mmioGetInfo(HMMIO file, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO file, LPCMMIOINFO info, UINT flags);
MMRESULT mmioAdvance(HMMIO file, LPMMIOINFO info, UINT flags);
