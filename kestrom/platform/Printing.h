// Printing of the score: page setup and print through the common dialogs,
// the chosen printer and paper kept in the song (so they are saved with it),
// the printable area for the score layout, and the print job that runs the
// score's page printing pass page by page under a modeless abort dialog.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "host/user/PrintDialogs.h"

// Objects of the song's table 14 that hold the print settings.
constexpr int32_t kPrintDevModeObject = 96;    // count word, then the DEVMODE
constexpr int32_t kPrintDialogObject = 100;    // the print dialog record
constexpr int32_t kPrintDevNamesObject = 104;  // count word, then the DEVNAMES
constexpr int32_t kPageSetupObject = 108;      // the page setup record
constexpr int32_t kPrintDevModeRoom = 1172;
constexpr int32_t kPrintDevNamesRoom = 264;
constexpr int kPrintDialogRecordBytes = 66;  // the records in their stored (32-bit) layout
constexpr int kPageSetupRecordBytes = 84;
constexpr int kScoreViewId = 28744;
constexpr int kPrintSettingsUpdate = 1043;
constexpr int kAbortDialogId = 4010;

// What the score's printing pass is handed.
struct PrintGeometry {
  int16_t resolutionY = 0, resolutionX = 0;  // dots per inch
  int16_t originX = 0, originY = 0;
  int16_t firstPage = 0, lastPage = 0;
};

// The score editor's side: whether the front window shows a score, and its
// printing pass (page -1 prepares; the pass sets PrintPageVariable() to 0
// when the job is complete, else to the page it printed).
struct PrintHooks {
  bool (*frontShowsScore)() = nullptr;
  void (*printPass)(HDC dc, const PrintGeometry& geometry, int page) = nullptr;
};
PrintHooks& ThePrintHooks();
int16_t& PrintPageVariable();

// The printable area for the score layout: 1/1024 inch, each less 10.
struct PrintArea {
  int32_t width = 0, height = 0;
  int32_t originX = 0, originY = 0;
  int32_t resolution = 0;
};
const PrintArea& ThePrintArea();

// The records while the program runs (their handles rebuilt on each use).
PRINTDLG& ThePrintDialogRecord();
PAGESETUPDLG& ThePageSetupRecord();

int32_t PrintCommand(int32_t flags);
int32_t PageSetupCommand(int32_t flags);
// 0, or -128 when cancelled or there is no song.
int32_t PageSetup(uint8_t* song);
int32_t PrintScore(uint8_t* song);

void InitPrintRecords();
// 1 when the song holds both records (they are then read into the program's).
int GetPrintRecords();
void StorePrintHandles();
void ReleasePrintHandles();

HGLOBAL CopyGlobalBlock(HGLOBAL block);
int StoreGlobalBlock(HGLOBAL block, int32_t object, int32_t minimumSize);
HGLOBAL LoadGlobalBlock(int32_t object);

bool ComputePaperSize(PAGESETUPDLG* record);
HDC CreatePrinterIC(const PAGESETUPDLG* record);
bool ComputePrintArea(HDC dc);
void StartPrintJob(PRINTDLG* record);

// The records in their stored layout, and back (handles as set or not).
void PackPrintDialog(const PRINTDLG& pd, uint8_t out[kPrintDialogRecordBytes]);
void UnpackPrintDialog(const uint8_t in[kPrintDialogRecordBytes], PRINTDLG* pd);
void PackPageSetup(const PAGESETUPDLG& psd, uint8_t out[kPageSetupRecordBytes]);
void UnpackPageSetup(const uint8_t in[kPageSetupRecordBytes], PAGESETUPDLG* psd);
