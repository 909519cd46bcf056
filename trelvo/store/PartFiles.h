// The file layer under page memory: wrappers of the multimedia file
// functions, file lengths and renames, and the numbered part files that cut
// one channel's sample data into files below 2 GB. Positions are 64-bit byte
// positions in the channel's sample data (the first sample byte is 0).
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct SampleInfo;
struct SampleFileRecord;
struct PartEntry;

constexpr LONGLONG kPartLengthLimit = 0x7FFF0000;

HMMIO MyMmioOpen(char* name, DWORD flags, int showError);
// How many failed opens MyMmioOpen has told the user of, so far.
LONG ReportedOpenFailures();
// Why a name that stands for something cannot be opened as a file (a
// folder, a pipe, a device or a file that may not be read), or empty.
std::string OpenRefusalReason(const char* name);
LONG MyMmioClose(HMMIO handle);
LONG MyMmioSeek(HMMIO handle, LONG offset, int mode);
LONG MyMmioRead(HMMIO handle, void* buffer, LONG count);
LONG MyMmioReadPlain(HMMIO handle, void* buffer, LONG count);
LONG MyMmioWrite(HMMIO handle, const void* data, LONG count, const char* name, int showError);
LONG GetOpenFilesCount();

// An operation (a save, an open) that reports its write errors once: while
// one lives on a thread, the first write-error message of that thread stands
// for every later failed write of the operation. Scopes nest.
class CWriteErrorOnce {
 public:
  CWriteErrorOnce();
  ~CWriteErrorOnce();
  CWriteErrorOnce(const CWriteErrorOnce&) = delete;
  CWriteErrorOnce& operator=(const CWriteErrorOnce&) = delete;
};
// Shows "Write error in File %s\nRequested: %ld Actual: %ld\n" (21224) for
// `name`, unless a write-error message is on screen or the current operation
// has reported one; true when shown.
bool ReportWriteError(const char* name, LONGLONG requested, LONGLONG actual);
// Why a write failed, from the error code, in the program's words: a full
// disk, a missing folder, a file or folder that cannot be written; empty
// for other codes.
std::string WriteFailureReason(DWORD error);
// "The file\n<path>\ncould not be written.", with the reason for `error`
// on a line of its own when there is one.
std::string FileNotWrittenText(const std::string& path, DWORD error);
// Whether the current operation of this thread has reported a write error.
bool WriteErrorReported();

LONGLONG GetFileLength(const char* name);
LONGLONG SetFileLength(HMMIO* holder, LONGLONG length, const char* name);
int RenameFile(const char* source, const char* target, int ask, HMMIO* holder);
int DeleteSampleFile(const char* name, int showError);

LONGLONG MaxPartLength(const SampleFileRecord* record);
void MakePartFileName(const char* sampleFileName, int part, char* result, char* extension);
int InitPartTable(SampleInfo* si, LONGLONG pos, int create);
int OpenPartsUpTo(SampleInfo* si, LONGLONG pos, int create, int setLength);
int ResizePartFiles(SampleInfo* si, LONGLONG newLength);
void FinishPartHeaders(SampleInfo* si, SampleFileRecord* record);
int ClosePartFiles(SampleInfo* si);
int RenamePartFiles(SampleInfo* si, const char* oldName, const char* newName);
HMMIO SeekPartForPosition(SampleInfo* si, LONGLONG pos, LONGLONG* bytesLeft, int create, char* nameBuffer);
int LocatePart(SampleInfo* si, LONGLONG* pos, LONGLONG* length);
LONGLONG ClampLastPart(SampleFileRecord* record);

LONG ReadSampleBytes(SampleInfo* si, void* buffer, LONGLONG pos, LONG count);
// Bytes of sample data the channel's file holds (beyond them reads give zeros).
LONGLONG SampleDataLength(const SampleInfo* si);
LONG WriteSampleData(SampleInfo* si, const void* data, LONGLONG pos, LONG count, int showError);
int MovePosition(SampleInfo* si, void* data, LONG count, LONGLONG pos, int mode);
int ReadSampleData(SampleInfo* si, void* buffer, LONG count, LONGLONG pos);
int WritePosition(SampleInfo* si, const void* data, LONG count, LONGLONG pos);

// Program-wide state the file layer shares with playback and the decoder.
extern int g_StopAskingForMedia;  // set when the user cancelled the missing-media prompt
extern DWORD g_ProgramStateWord;  // bit 0x8000: do not reopen decoders
extern int g_PlaybackRunning;     // set by playback while it runs
