// What the audio code shares: the delayed wait cursor of long operations,
// the progress window, background jobs that read an audio file block by
// block in idle time, text and list utilities, and the folder utilities that
// make a folder ready and collect the files of a folder tree.
#pragma once

#include <cstdint>
#include <string>

#include "host/kernel/Files.h"
#include "kestrom/platform/Files.h"

// ---- Busy cursor -----------------------------------------------------------------
constexpr uint32_t kBusyDelayTicks = 60;
constexpr uint32_t kBusyRecheckTicks = 15;
void BusyBegin();
void BusyCheck();
void BusyEnd();
// Whether the wait cursor is shown now (the cursor state 0).
bool BusyCursorShown();
uint8_t BusyNesting();

// ---- Progress window ------------------------------------------------------------
constexpr int kProgressWidth = 300, kProgressHeight = 100;
void OpenProgressWindow();
void SetProgressValues(int32_t value, int32_t total, const char* text1, const char* text2, bool quote);
void SetProgressText(const char* text);
void CloseProgressWindow(int32_t value);
HWND ProgressWindow();
// The filled width of the bar the last SetProgressValues drew (0..280).
int ProgressBarFill();

// ---- Background processes ------------------------------------------------------
typedef int32_t (*JobProcessFn)(void* buffer, int32_t frames, void* data, int width);
typedef void (*JobFinishFn)(void* data, uint8_t* record, int32_t error, int32_t code);
constexpr int32_t kJobCountsFrames = 0x0020, kJobAllowed = 0x0080, kJobFirst = 0x0100, kJobReplace = 0x1000,
                  kJobAsStored = 0x4000;
int QueueBackgroundJob(uint8_t* record, int32_t first, int32_t last, JobProcessFn process, const void* data,
                       int32_t bytes, const char* message, JobFinishFn finish, int32_t flags, int32_t value,
                       const char* name, int32_t minimumBlock);
void BindBackgroundJobs(const uint8_t* record, int32_t id);
void DropBackgroundJobs(int32_t id);
void RunBackgroundStep();
void FinishJobsOf(uint8_t* record, int32_t id);
void AskAboutFirstJob();
int BackgroundJobCount();
// The background window (null while no job runs): a sunken frame with the
// first job's name and file, a bar of its progress and the time it still
// needs once it has run; a double click asks about the job.
constexpr int kBackgroundWidth = 240, kBackgroundHeight = 48, kBackgroundBarWidth = 220;
HWND BackgroundWindow();
struct BackgroundView {
  std::string title;      // name, blank, file name in quotation marks
  int barFill = 0;        // 0..220
  std::string remaining;  // seconds still needed, once the job has run
};
const BackgroundView& BackgroundWindowView();
// The width in bits that a job's process function is handed (16 unless set).
int& BackgroundJobWidth();

// ---- Utilities -------------------------------------------------------------------
int32_t ClearMem(void* buffer, int32_t length);
bool CheckFreeDiskSpace(int64_t needed, const FileSpec* spec);
void SizeText(char* out, int64_t bytes, int width);
void TimeTextHMS(char* out, int64_t frames, int32_t rate);
int FreqText(char* out, int value, bool fixed);
int SecondsText(char* out, int value);
int GainText(char* out, int value, bool fixed);
// The fill character of padded number texts.
char& NumberFillChar();
int ForEachOpenSong(int (*function)(void* data), void* data);
void* ChainBlocks(void* buffer, int32_t total, int32_t blockSize);
int32_t CountChain(const void* first);
// The global record path's drive and folder, its name empty.
void RecordFolderSpec(FileSpec* spec);

// ---- Folders ---------------------------------------------------------------------
int32_t OpenOrCreateFolder(FileSpec* spec);
int32_t FindFilesByExtension(const char* name, const char* extension, FileSpec* list, int32_t* count,
                             const char* folder);
typedef void (*FolderVisitFn)(const WIN32_FIND_DATA* data, const char* folder, bool* stop, void* userData);
void WalkFolderTree(const FileSpec* spec, int depth, FolderVisitFn function, void* data);
