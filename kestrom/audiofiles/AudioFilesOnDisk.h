// The file-level operations on audio files: FileSpec records made from paths, name and
// path checks, the audio file dialogs, pre-sized creation with a header,
// deletion only when no open song uses a file, growing, shrinking and
// truncating, splitting interleaved stereo into two mono files, and the
// small text and number routines of the audio code.
//
// Results are toolbox codes: -43 not found, -47 used by an open song, -48
// exists, -34 disk full, -108 out of memory or unusable source, -128 cancelled.
#pragma once

#include <cstdint>

#include "kestrom/platform/Files.h"

constexpr int32_t dskFulErr = -34;
constexpr int32_t fBsyErr = -47;

int32_t MakeFileSpec(int32_t drive, const char* folder, const char* name, FileSpec* spec);
int CheckPathLength(const char* path);
int CheckFileNameLength(const char* name);
void MakeValidFileName(char* name, char replacement);
void IntToText(int32_t value, char* out);
void ParseDecimal(const char* text, int32_t* out);
void* SetScratchSize(int32_t bytes);
int AudioFileChangedHook();

// One request of RunFileDialog.
struct FileDialogRec {
  const char* title;
  char* path;
  int32_t pathSize;
  char* folder;
  int32_t folderSize;
  char* name;
  int32_t nameSize;
  int32_t filterIndex;  // 1-based
  int32_t entries;      // at most 10
  const char* entryNames[10];
  const char* entryPatterns[10];
};
int RunFileDialog(FileDialogRec* request, int mode);
uint32_t AskOpenAudioFile(FileSpec* spec, const char* initial, bool splitStereo = false);
int AskSaveAudioFileName(FileSpec* spec, char* name, int32_t* typeIndex, char* pathOut, const uint32_t* typeCodes,
                         int typeCount, const char* title);
// The record folder and the base name of recording files, in a save dialog
// of `type`'s files (one pattern for its mono, left and right files):
// `folder` and `baseName` bring the stored ones, `pathFlags` (the record
// path's flags) tells which of drive, folder and name are set, and both get
// the chosen ones (the name without its extension, at most 23 characters).
// 1 when confirmed, 0 when cancelled.
int AskRecordBaseName(char* folder, int32_t folderSize, char* baseName, int32_t baseSize, uint8_t pathFlags,
                      const char* title, uint32_t type);

int32_t CreatePresizedFile(const FileSpec* spec, uint32_t type, int32_t size, FileRef* ref);
int32_t CreateAudioFileWithHeader(const FileSpec* spec, FileRef* ref, int32_t frames, int32_t rate, uint32_t type,
                                  int32_t* headerSizeOut, bool silentReplace, int bits, int channels);
// The result files of a mixdown: one file, or the left and right files of a
// pair when `right` is given; returns the header size or a negative code.
int32_t CreateMixdownFiles(FileSpec* left, FileSpec* right, int32_t frames, const char* name, const uint8_t* source,
                           int32_t* headerSizeOut, uint32_t type, int bits, int channels);
// The record folder of the current audio device (installed by the record
// path code; null or false: none).
extern bool (*gRecordFolderOfDevice)(FileSpec* spec);
int32_t DeleteAudioFileChecked(const FileSpec* spec);
int32_t DeleteFileSpec(const FileSpec* spec);
int32_t DeletePath(const char* path);
int32_t MoveFilePath(const char* from, const char* to);
int32_t EnlargeAudioFile(uint8_t* record, int32_t bytes);
int32_t ShrinkAudioFile(uint8_t* record, int32_t bytes);
int32_t TruncateAudioFile(uint8_t* record, int32_t frame, int32_t* sizeOut);
int SplitStereoFile(uint8_t* source, const FileSpec* left, const FileSpec* right);
int WindowsFolderSpec(FileSpec* spec);
void AlertDiskFull(int32_t drive, const char* text);
// The program's flag that audio files have changed.
bool& AudioFilesChanged();
// The open songs that DeleteAudioFileChecked asks (the current song when
// none are given).
extern int (*gForEachOpenSong)(int (*function)(void* data), void* data);
