/*
 * Runs page setup and printing through the common dialogs and keeps the chosen printer in the
 * song. Both commands follow one path: GetPrintRecords reads the stored records, InitPrintRecords
 * rebuilds the printer handles or fetches the default printer, the dialog runs, and
 * StorePrintHandles writes the result back. The two global records share their printer handles, so
 * freeing goes through ReleasePrintHandles, which frees a shared handle once. A confirmed print
 * dialog yields a device context that StartPrintJob uses and deletes, while the printing pass and
 * the page loop talk through gPrintPage.
 */
#include "kestrom/platform/Printing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Printing.h"
#include "host/kernel/Memory.h"
#include "host/user/Dialog.h"
#include "host/user/FileDialogs.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace {

PrintHooks gHooks;
int16_t gPrintPage = 0;
PrintArea gArea;
PRINTDLG gPrint{};
PAGESETUPDLG gSetup{};
// These two flags stand in for the handles, which mean nothing once stored: GetPrintRecords sets
// them from the markers, and InitPrintRecords loads the blocks they announce.
bool gStoredDevNames = false;  // the stored page setup record had printer settings
bool gStoredDevMode = false;
bool gPrintUsed = false;  // the print dialog ran before (its range and copies are kept)
// Set by the abort dialog, and read by the page loop and the abort procedure; StartPrintJob clears
// it before each job.
bool gCancelled = false;
HWND gAbortDialog = nullptr;

constexpr int16_t kCancelled = -128;

// Writes byte by byte, so the stored record has the same layout whatever the byte order or
// structure packing of the machine.
void PutLE32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16LE(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t GetLE32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}
uint16_t Get16LE(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
// A handle field of a stored record: whether one was set.
uint32_t Marker(const void* handle) { return handle ? 1u : 0u; }

uint8_t* Song() { return CurrentSong(); }

// The bytes of an object of table 14 after its size word, or null.
uint8_t* StoredObject(int32_t object, int32_t minimumSize) {
  // The pointer returned is at the size word itself, so callers add 2 to reach a record. An object
  // smaller than the caller needs counts as absent.
  uint8_t* song = Song();
  if (!song || seqempty(song, kAudioConfigTable, object) != 0) return nullptr;
  uint8_t* o = SeqTableEntryOrNull(kAudioConfigTable, object);
  if (!o || o == NullObject(song) || GetU16(o) < minimumSize) return nullptr;
  return o;
}

// Reuses an object that is large enough, with its old contents, and otherwise makes a zeroed one
// whose size word counts itself. Use the pointer before asking for another object, as making one
// may move the song's data.
uint8_t* WritableObject(int32_t object, int32_t size) {
  uint8_t* existing = StoredObject(object, size);
  if (existing) return existing;
  StructLock();
  uint8_t* o = SeqObjectForWrite(kAudioConfigTable, object, size);
  StructUnlock();
  if (!o || o == NullObject(Song())) return nullptr;
  std::memset(o + 2, 0, static_cast<size_t>(size - 2));
  Put16(o, static_cast<uint16_t>(size));
  return o;
}

void NoPrinterAlert() { AlertBox(1, "[1][No Printer available.][Cancel]"); }

void FreeHandle(HGLOBAL* h) {
  if (*h) GlobalFree(*h);
  *h = nullptr;
}

// The word at byte 2 of a DEVNAMES block is the offset of the device name. Both the offset and the
// length of the name are checked against the block, as it may come from a stored song. No block at
// all gives the default printer name.
std::string DeviceName(HGLOBAL names) {
  if (!names) return host::gdi::kPrinterName;
  std::string device;
  const SIZE_T size = GlobalSize(names);
  if (const char* p = static_cast<const char*>(GlobalLock(names))) {
    if (size > sizeof(DEVNAMES)) {
      WORD offset = Get16LE(reinterpret_cast<const uint8_t*>(p) + 2);
      if (offset < size) device.assign(p + offset, strnlen(p + offset, size - offset));
    }
    GlobalUnlock(names);
  }
  return device;
}

bool ReadMode(HGLOBAL h, DEVMODE* mode) {
  // Defaults go in first, so a block shorter than the structure leaves sensible values in the
  // fields it lacks, and the caller has a filled structure even when the result is false.
  host::gdi::DefaultDevMode(mode);
  if (!h || GlobalSize(h) < offsetof(DEVMODE, dmFormName)) return false;
  // Driver data behind the public structure is not copied, which is why the size is limited to
  // that of the structure.
  std::memcpy(mode, GlobalLock(h), std::min<SIZE_T>(GlobalSize(h), sizeof *mode));
  GlobalUnlock(h);
  return true;
}

// The system calls this during the job. Pumping messages here is what lets the Cancel button
// respond while pages are being produced; returning FALSE stops the job. Before the dialog exists
// there is nothing to pump, and printing goes on.
BOOL CALLBACK PrintAbortProc(HDC, int) {
  if (!gAbortDialog) return TRUE;
  MSG msg;
  while (!gCancelled && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessage(gAbortDialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return !gCancelled;
}

INT_PTR CALLBACK AbortDialogProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    SetWindowText(dialog, "Printing...");
    // FALSE tells the dialog manager to leave the focus where it was just set.
    return FALSE;
  }
  if (msg == WM_COMMAND) {
    // This only raises the flag. The window is destroyed by StartPrintJob, once its page loop has
    // ended.
    gCancelled = true;
    return TRUE;
  }
  return FALSE;
}

void RegisterAbortDialog() {
  static bool done = false;
  if (done) return;
  done = true;
  host::DialogResource d;
  d.name = "ABORTDLG";
  d.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFONT;
  d.cx = 160;
  d.cy = 70;
  d.caption = "Printing in progress...";
  d.font = "MS Sans Serif";
  d.items = {{"STATIC", "Sending", -1, 0, 8, 160, 8, SS_CENTER | WS_VISIBLE},
             {"STATIC", "text", 100, 0, 18, 160, 8, SS_CENTER | WS_VISIBLE},
             {"STATIC", "to print spooler.", -1, 0, 28, 160, 8, SS_CENTER | WS_VISIBLE},
             {"BUTTON", "Cancel", IDCANCEL, 55, 46, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE}};
  host::RegisterDialog(TheApp().instance, d);
}

std::string FrontTitle() {
  char title[256] = "";
  HWND front = TheApp().frame;
  if (front) GetWindowText(front, title, sizeof title);
  return title;
}

}  // namespace

PrintHooks& ThePrintHooks() { return gHooks; }
int16_t& PrintPageVariable() { return gPrintPage; }
const PrintArea& ThePrintArea() { return gArea; }
PRINTDLG& ThePrintDialogRecord() { return gPrint; }
PAGESETUPDLG& ThePageSetupRecord() { return gSetup; }

// ---- Stored layouts ------------------------------------------------------------------

void PackPrintDialog(const PRINTDLG& pd, uint8_t out[kPrintDialogRecordBytes]) {
  // Fields not written below stay 0, among them the owner window at 4 and the device context at
  // 16, which have no meaning outside the running program.
  std::memset(out, 0, kPrintDialogRecordBytes);
  PutLE32(out, kPrintDialogRecordBytes);
  // The handles are stored as 1 or 0; the blocks behind them are kept in song objects of their
  // own.
  PutLE32(out + 8, Marker(pd.hDevMode));
  PutLE32(out + 12, Marker(pd.hDevNames));
  PutLE32(out + 20, pd.Flags);
  Put16LE(out + 24, pd.nFromPage);
  Put16LE(out + 26, pd.nToPage);
  Put16LE(out + 28, pd.nMinPage);
  Put16LE(out + 30, pd.nMaxPage);
  Put16LE(out + 32, pd.nCopies);
}

void UnpackPrintDialog(const uint8_t in[kPrintDialogRecordBytes], PRINTDLG* pd) {
  *pd = PRINTDLG{};
  // The stored size is that of the 32-bit layout, so it is replaced by the size of the structure
  // in memory. A 0 stays 0, which GetPrintRecords takes as a record not yet used.
  pd->lStructSize = GetLE32(in) ? sizeof(PRINTDLG) : 0;
  pd->Flags = GetLE32(in + 20);
  pd->nFromPage = Get16LE(in + 24);
  pd->nToPage = Get16LE(in + 26);
  pd->nMinPage = Get16LE(in + 28);
  pd->nMaxPage = Get16LE(in + 30);
  pd->nCopies = Get16LE(in + 32);
}

void PackPageSetup(const PAGESETUPDLG& psd, uint8_t out[kPageSetupRecordBytes]) {
  std::memset(out, 0, kPageSetupRecordBytes);
  PutLE32(out, kPageSetupRecordBytes);
  PutLE32(out + 8, Marker(psd.hDevMode));
  PutLE32(out + 12, Marker(psd.hDevNames));
  PutLE32(out + 16, psd.Flags);
  PutLE32(out + 20, static_cast<uint32_t>(psd.ptPaperSize.x));
  PutLE32(out + 24, static_cast<uint32_t>(psd.ptPaperSize.y));
  const RECT* rects[2] = {&psd.rtMinMargin, &psd.rtMargin};
  // Each rectangle takes 16 bytes: the minimum margins fill 28 .. 43 and the margins 44 .. 59.
  for (int r = 0; r < 2; ++r) {
    PutLE32(out + 28 + 16 * r, static_cast<uint32_t>(rects[r]->left));
    PutLE32(out + 32 + 16 * r, static_cast<uint32_t>(rects[r]->top));
    PutLE32(out + 36 + 16 * r, static_cast<uint32_t>(rects[r]->right));
    PutLE32(out + 40 + 16 * r, static_cast<uint32_t>(rects[r]->bottom));
  }
}

void UnpackPageSetup(const uint8_t in[kPageSetupRecordBytes], PAGESETUPDLG* psd) {
  *psd = PAGESETUPDLG{};
  psd->lStructSize = GetLE32(in) ? sizeof(PAGESETUPDLG) : 0;
  psd->Flags = GetLE32(in + 16);
  // The cast through int32_t restores the sign before the value is widened.
  psd->ptPaperSize = POINT{static_cast<LONG>(static_cast<int32_t>(GetLE32(in + 20))),
                           static_cast<LONG>(static_cast<int32_t>(GetLE32(in + 24)))};
  RECT* rects[2] = {&psd->rtMinMargin, &psd->rtMargin};
  for (int r = 0; r < 2; ++r)
    *rects[r] = RECT{static_cast<int32_t>(GetLE32(in + 28 + 16 * r)), static_cast<int32_t>(GetLE32(in + 32 + 16 * r)),
                     static_cast<int32_t>(GetLE32(in + 36 + 16 * r)), static_cast<int32_t>(GetLE32(in + 40 + 16 * r))};
}

// ---- Memory blocks in the song --------------------------------------------------------

HGLOBAL CopyGlobalBlock(HGLOBAL block) {
  // The copy belongs to the caller, who has to free it. Null comes back for a null block and when
  // memory runs out.
  if (!block) return nullptr;
  const SIZE_T size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  std::memcpy(GlobalLock(copy), GlobalLock(block), size);
  GlobalUnlock(copy);
  GlobalUnlock(block);
  return copy;
}

// The object holds its size word, a count word and then the data. The minimum leaves room to grow:
// a block of 220 bytes with a minimum of 1172 makes an object of 1172, which later takes up to
// 1168 bytes in place. The result is 1 when stored, else 0.
int StoreGlobalBlock(HGLOBAL block, int32_t object, int32_t minimumSize) {
  if (!block) return 0;
  const SIZE_T size = GlobalSize(block);
  // The size word has 16 bits and the two words in front take 4 bytes, so 65531 bytes is the
  // largest block that fits.
  if (size == 0 || size > 0xFFFF - 4) return 0;
  const int32_t needed = std::max<int32_t>(minimumSize, static_cast<int32_t>(size) + 4);
  uint8_t* o = WritableObject(object, needed);
  if (!o) return 0;
  Put16(o + 2, static_cast<uint16_t>(size));
  std::memcpy(o + 4, GlobalLock(block), size);
  GlobalUnlock(block);
  return 1;
}

HGLOBAL LoadGlobalBlock(int32_t object) {
  uint8_t* o = StoredObject(object, 4);
  if (!o) return nullptr;
  const uint16_t count = GetU16(o + 2);
  // In an object of 264 bytes a count of 260 is accepted and 261 is refused.
  if (count == 0 || count + 4 > GetU16(o)) return nullptr;  // a count beyond the object is damage
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), o + 4, count);
  GlobalUnlock(block);
  return block;
}

// ---- Records --------------------------------------------------------------------------

int GetPrintRecords() {
  uint8_t* pd = StoredObject(kPrintDialogObject, kPrintDialogRecordBytes + 2);
  uint8_t* psd = StoredObject(kPageSetupObject, kPageSetupRecordBytes + 2);
  if (!pd || !psd) {
    // The records keep their contents here, but clearing the flags makes InitPrintRecords load
    // nothing from the song and start with the default range and copies.
    gStoredDevNames = gStoredDevMode = gPrintUsed = false;
    return 0;
  }
  // The old handles have to be freed first, because unpacking overwrites the whole records and
  // would lose them.
  ReleasePrintHandles();
  UnpackPrintDialog(pd + 2, &gPrint);
  UnpackPageSetup(psd + 2, &gSetup);
  gPrintUsed = gPrint.lStructSize != 0;
  gStoredDevNames = GetLE32(psd + 2 + 12) != 0;
  gStoredDevMode = GetLE32(psd + 2 + 8) != 0;
  return 1;
}

void ReleasePrintHandles() {
  // The two records usually hold the same handles. One of each kind is picked for the final free,
  // and the print record's own handle is freed separately only where it differs, so nothing is
  // freed twice.
  HGLOBAL mode = gSetup.hDevMode ? gSetup.hDevMode : gPrint.hDevMode;
  HGLOBAL names = gSetup.hDevNames ? gSetup.hDevNames : gPrint.hDevNames;
  if (gPrint.hDevMode && gPrint.hDevMode != mode) GlobalFree(gPrint.hDevMode);
  if (gPrint.hDevNames && gPrint.hDevNames != names) GlobalFree(gPrint.hDevNames);
  FreeHandle(&mode);
  FreeHandle(&names);
  gSetup.hDevMode = gSetup.hDevNames = gPrint.hDevMode = gPrint.hDevNames = nullptr;
}

// Call GetPrintRecords first: loaded handles are written over the old ones without freeing them,
// and the stored flags must match the current song.
void InitPrintRecords() {
  if (gStoredDevNames) {
    gSetup.hDevNames = LoadGlobalBlock(kPrintDevNamesObject);
    // The printer mode belongs to a particular device, so it is loaded only when the device names
    // could be loaded too.
    gSetup.hDevMode = gSetup.hDevNames && gStoredDevMode ? LoadGlobalBlock(kPrintDevModeObject) : nullptr;
  }
  gSetup.lStructSize = sizeof gSetup;
  gSetup.hwndOwner = nullptr;
  gSetup.hInstance = nullptr;
  gSetup.lpPageSetupTemplateName = nullptr;
  gSetup.hPageSetupTemplate = nullptr;
  gSetup.lpfnPageSetupHook = nullptr;
  gSetup.lpfnPagePaintHook = nullptr;
  if (!gSetup.hDevNames) {
    // PSD_RETURNDEFAULT fails unless both handles are null. The call shows no dialog and fills in
    // the system's default printer; the flag is then cleared so that the next call does show one.
    FreeHandle(&gSetup.hDevMode);
    const DWORD flags = gSetup.Flags;
    gSetup.Flags = flags | PSD_RETURNDEFAULT | PSD_NOWARNING;
    PageSetupDlg(&gSetup);
    gSetup.Flags &= ~static_cast<DWORD>(PSD_RETURNDEFAULT);
  }
  PRINTDLG fresh{};
  if (gPrintUsed) {
    fresh.nFromPage = gPrint.nFromPage;
    fresh.nToPage = gPrint.nToPage;
    fresh.nCopies = gPrint.nCopies;
    // Collation is the one flag kept from the earlier use. The rest are chosen anew for each
    // dialog.
    fresh.Flags = gPrint.Flags & PD_COLLATE;
  } else {
    fresh.nFromPage = 1;
    fresh.nToPage = 999;
    fresh.nCopies = 1;
  }
  fresh.lStructSize = sizeof fresh;
  fresh.nMinPage = 1;
  fresh.nMaxPage = 0xFFFF;
  // From here on both records share the handles, and ReleasePrintHandles relies on being the place
  // where they are freed.
  fresh.hDevMode = gSetup.hDevMode;
  fresh.hDevNames = gSetup.hDevNames;
  gPrint = fresh;
}

void StorePrintHandles() {
  if (!Song()) return;
  // The device blocks go into the song before the records that carry their markers. Each object is
  // filled before the next is requested, so no pointer is held across a request.
  if (gSetup.hDevMode) StoreGlobalBlock(gSetup.hDevMode, kPrintDevModeObject, kPrintDevModeRoom);
  if (gSetup.hDevNames) StoreGlobalBlock(gSetup.hDevNames, kPrintDevNamesObject, kPrintDevNamesRoom);
  if (uint8_t* o = WritableObject(kPrintDialogObject, kPrintDialogRecordBytes + 2)) PackPrintDialog(gPrint, o + 2);
  if (uint8_t* o = WritableObject(kPageSetupObject, kPageSetupRecordBytes + 2)) PackPageSetup(gSetup, o + 2);
  gPrintUsed = true;
  gStoredDevNames = gSetup.hDevNames != nullptr;
  gStoredDevMode = gSetup.hDevMode != nullptr;
}

// ---- Paper and printable area ----------------------------------------------------------

HDC CreatePrinterIC(const PAGESETUPDLG* record) {
  DEVMODE mode;
  const bool haveMode = ReadMode(record->hDevMode, &mode);
  return host::gdi::CreatePrinterDC(DeviceName(record->hDevNames).c_str(), haveMode ? &mode : nullptr, true);
}

bool ComputePaperSize(PAGESETUPDLG* record) {
  // A DEVMODE gives paper in tenths of a millimetre. The factor turns these into hundredths of a
  // millimetre or thousandths of an inch: an A4 width of 2100 becomes 21000 or 8267.
  const double factor = (record->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? 10.0 : 3.937007874015748;
  DEVMODE mode;
  if (ReadMode(record->hDevMode, &mode) && (mode.dmFields & DM_PAPERWIDTH) && (mode.dmFields & DM_PAPERLENGTH)) {
    record->ptPaperSize = POINT{static_cast<LONG>(mode.dmPaperWidth * factor), static_cast<LONG>(mode.dmPaperLength * factor)};
    return true;
  }
  HDC ic = CreatePrinterIC(record);
  if (!ic) return false;
  // Without a paper size in the mode, the device is asked: pixels * 254 / dpi gives tenths of a
  // millimetre. 2550 pixels at 300 dpi are 2159 tenths, or 21590 hundredths. If this fails too,
  // the record's paper stays as it was.
  const int dpiX = GetDeviceCaps(ic, LOGPIXELSX), dpiY = GetDeviceCaps(ic, LOGPIXELSY);
  const bool ok = dpiX > 0 && dpiY > 0;
  if (ok)
    record->ptPaperSize = POINT{static_cast<LONG>(GetDeviceCaps(ic, PHYSICALWIDTH) * factor * 254 / dpiX),
                                static_cast<LONG>(GetDeviceCaps(ic, PHYSICALHEIGHT) * factor * 254 / dpiY)};
  DeleteDC(ic);
  return ok;
}

bool ComputePrintArea(HDC dc) {
  const bool own = !dc;
  if (own) dc = CreatePrinterIC(&gSetup);
  if (!dc) return false;
  const int steps = (gSetup.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? 2540 : 1000;
  // At least 1, because both values are divisors below.
  const int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  int64_t width, height;
  if (gSetup.ptPaperSize.x > 0 && gSetup.ptPaperSize.y > 0) {
    // The unprintable border of both sides together is taken from the paper width. With 8500
    // thousandths of an inch, 2550 physical and 2400 printable pixels at 300 dpi, the border is
    // 500 and 8000 remain; gArea.width becomes 8000 * 1024 / 1000 - 10 = 8182.
    width = gSetup.ptPaperSize.x - int64_t{GetDeviceCaps(dc, PHYSICALWIDTH) - GetDeviceCaps(dc, HORZRES)} * steps / dpiX;
    height = gSetup.ptPaperSize.y - int64_t{GetDeviceCaps(dc, PHYSICALHEIGHT) - GetDeviceCaps(dc, VERTRES)} * steps / dpiY;
  } else {
    width = int64_t{GetDeviceCaps(dc, HORZRES)} * steps / dpiX;
    height = int64_t{GetDeviceCaps(dc, VERTRES)} * steps / dpiY;
  }
  DEVMODE mode;
  const bool landscape = ReadMode(gSetup.hDevMode, &mode) && (mode.dmFields & DM_ORIENTATION) &&
                         mode.dmOrientation == DMORIENT_LANDSCAPE;
  // The comparison keeps a size that is already wider than high from being turned back.
  if (landscape && width < height) std::swap(width, height);
  gArea.width = static_cast<int32_t>(width * 1024 / steps - 10);
  gArea.height = static_cast<int32_t>(height * 1024 / steps - 10);
  gArea.originX = gArea.originY = 0;
  gArea.resolution = std::max(dpiX, dpiY);
  if (own) DeleteDC(dc);
  return true;
}

// ---- Commands -------------------------------------------------------------------------

int32_t PageSetup(uint8_t* song) {
  if (!song) return kCancelled;
  GetPrintRecords();
  InitPrintRecords();
  const DWORD flags = PSD_DISABLEPAGEPAINTING | PSD_DISABLEMARGINS | PSD_MARGINS | PSD_MINMARGINS | PSD_NOWARNING;
  // The dialog works on a copy: the song block may move meanwhile.
  auto run = [&]() {
    PAGESETUPDLG copy = gSetup;
    copy.Flags |= flags;
    BOOL ok = PageSetupDlg(&copy);
    // The copy goes back whether or not the dialog succeeded, so the global record holds the
    // handles the dialog left.
    gSetup = copy;
    return ok;
  };
  if (!run()) {
    // No extended error means that the user cancelled, so the song and its stored settings stay
    // untouched.
    if (CommDlgExtendedError() == 0) return kCancelled;
    // A printer that is gone: the default printer, silently, and once more.
    ReleasePrintHandles();
    gSetup.Flags = PSD_RETURNDEFAULT | PSD_NOWARNING;
    PageSetupDlg(&gSetup);
    gSetup.Flags &= ~static_cast<DWORD>(PSD_RETURNDEFAULT);
    if (!run()) {
      if (CommDlgExtendedError() != 0) NoPrinterAlert();
      return kCancelled;
    }
  }
  gPrint.hDevMode = gSetup.hDevMode;
  gPrint.hDevNames = gSetup.hDevNames;
  StorePrintHandles();
  updates::PostUpdateMessage(kPrintSettingsUpdate, nullptr, 0, 0, nullptr, nullptr, 0);
  return 0;
}

int32_t PageSetupCommand(int32_t flags) {
  // With bit 8 set the call is just a query: it tells whether there is a song to set up and opens
  // nothing.
  if (flags & 0x100) return Song() ? 1 : 0;
  const int32_t result = PageSetup(Song());
  if (result != 0 && result != kCancelled) AlertBox(1, "[3][Page setup failed.][Cancel]");
  return result;
}

int32_t PrintScore(uint8_t* song) {
  if (!song) return 0;
  GetPrintRecords();
  InitPrintRecords();
  // The dialog may change or free the original blocks, so the old printer's settings are copied
  // for the paper comparison further down. From here each way out goes through done, which frees
  // the copies.
  HGLOBAL oldMode = CopyGlobalBlock(gSetup.hDevMode);
  HGLOBAL oldNames = CopyGlobalBlock(gSetup.hDevNames);
  auto done = [&]() {
    FreeHandle(&oldMode);
    FreeHandle(&oldNames);
    return 0;
  };
  gPrint.Flags = PD_HIDEPRINTTOFILE | PD_RETURNDC | PD_NOWARNING | PD_NOSELECTION | (gPrint.Flags & PD_COLLATE) |
                 (gPrint.Flags & PD_PAGENUMS);
  gPrint.hDC = nullptr;
  BOOL ok = PrintDlg(&gPrint);
  if (!ok) {
    if (CommDlgExtendedError() == 0) return done();
    ReleasePrintHandles();
    PRINTDLG fallback{};
    fallback.lStructSize = sizeof fallback;
    fallback.Flags = PD_RETURNDEFAULT | PD_NOWARNING;
    PrintDlg(&fallback);
    gPrint.hDevMode = fallback.hDevMode;
    gPrint.hDevNames = fallback.hDevNames;
    // The second attempt runs the dialog on the default printer, after its handles have replaced
    // the released ones.
    gPrint.Flags = PD_HIDEPRINTTOFILE | PD_RETURNDC | PD_NOWARNING | PD_NOSELECTION | PD_COLLATE;
    ok = PrintDlg(&gPrint);
    if (!ok) {
      if (CommDlgExtendedError() != 0) NoPrinterAlert();
      gSetup.hDevMode = gPrint.hDevMode;
      gSetup.hDevNames = gPrint.hDevNames;
      return done();
    }
  }
  gSetup.hDevMode = gPrint.hDevMode;
  gSetup.hDevNames = gPrint.hDevNames;
  // The paper of the old printer against the new one's.
  PAGESETUPDLG before = gSetup;
  before.hDevMode = oldMode;
  before.hDevNames = oldNames;
  PAGESETUPDLG after = gSetup;
  POINT oldPaper{0, 0}, newPaper{0, 0};
  // A size that cannot be found stays 0 x 0, so failure on one side alone counts as a change of
  // paper.
  if (ComputePaperSize(&before)) oldPaper = before.ptPaperSize;
  if (ComputePaperSize(&after)) newPaper = after.ptPaperSize;
  DEVMODE oldDev, newDev;
  const bool oldHas = ReadMode(oldMode, &oldDev), newHas = ReadMode(gSetup.hDevMode, &newDev);
  const bool turned = oldHas && newHas && oldDev.dmOrientation != newDev.dmOrientation;
  // The paper is recomputed only if its size or orientation changed, so a size from page setup
  // survives printing on the same paper.
  if (oldPaper.x != newPaper.x || oldPaper.y != newPaper.y || turned) ComputePaperSize(&gSetup);
  // Stored before the job begins, so the chosen printer is kept even if printing is cancelled.
  StorePrintHandles();
  updates::PostUpdateMessage(kPrintSettingsUpdate, nullptr, 0, 0, nullptr, nullptr, 0);
  StartPrintJob(&gPrint);
  // StartPrintJob has already deleted this context.
  gPrint.hDC = nullptr;
  return done();
}

int32_t PrintCommand(int32_t flags) {
  // The same query bit as in PageSetupCommand; here a score must also be in front, and an unset
  // hook gives 0.
  if (flags & 0x100) return Song() && gHooks.frontShowsScore && gHooks.frontShowsScore() ? 1 : 0;
  return PrintScore(Song());
}

void StartPrintJob(PRINTDLG* record) {
  HDC dc = record->hDC;
  if (!dc) return;
  const bool collate = (record->Flags & PD_COLLATE) != 0;
  const bool range = (record->Flags & PD_PAGENUMS) != 0;
  const int copies = std::max<int>(1, record->nCopies);
  const int first = range ? std::max<int>(1, record->nFromPage) : 1;
  // Without a range the end is open: the loop runs until the printing pass reports completion by
  // setting gPrintPage to 0.
  const int last = range ? record->nToPage : 0xFFFF;
  PrintGeometry geometry;
  geometry.resolutionY = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY));
  geometry.resolutionX = static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX));
  geometry.firstPage = static_cast<int16_t>(first);
  geometry.lastPage = static_cast<int16_t>(std::min(last, 0x7FFF));
  gCancelled = false;
  // The abort procedure has to be in place before StartDoc.
  SetAbortProc(dc, PrintAbortProc);

  // Kept in a local string because the document info just points to its text.
  const std::string title = FrontTitle();
  DOCINFO info{};
  info.cbSize = sizeof info;
  info.lpszDocName = title.c_str();
  if (StartDoc(dc, &info) <= 0) {
    char text[128];
    std::snprintf(text, sizeof text, "Unable to start print job- Error %ld, hdc = %ld", static_cast<long>(GetLastError()),
                  static_cast<long>(reinterpret_cast<intptr_t>(dc)));
    MessageBox(nullptr, text, "", MB_OK | MB_ICONERROR);
    DeleteDC(dc);
    return;
  }
  RegisterAbortDialog();
  HWND frame = TheApp().frame;
  gAbortDialog = CreateDialog(TheApp().instance, "ABORTDLG", frame, AbortDialogProc);
  if (!gAbortDialog) {
    MessageBox(nullptr, "NULL Abort window handle", "", MB_OK | MB_ICONERROR);
  } else {
    ShowWindow(gAbortDialog, SW_SHOW);
    // Disabling the frame makes the modeless dialog act like a modal one, so the song cannot be
    // edited through the frame during the job.
    if (frame) EnableWindow(frame, FALSE);
  }

  // Drawing goes through the shared port, so it is pointed at the printer and put back after the
  // loop. Output fonts are dropped at both switches so that those made for one device are not
  // reused on the other.
  const DevicePort saved = Port();
  Port().dc = dc;
  Port().window = nullptr;
  FreeOutputFonts();
  if (gHooks.printPass) gHooks.printPass(dc, geometry, -1);
  // Collated: the whole range once per copy; else each page copies times.
  for (int round = 0; round < (collate ? copies : 1) && !gCancelled; ++round) {
    int page = first;
    while (!gCancelled && page <= last) {
      for (int c = 0; c < (collate ? 1 : copies) && !gCancelled; ++c) {
        StartPage(dc);
        SelectClipRgn(dc, nullptr);
        // Set anew for each copy, so a 0 left by the pass after one copy of the last page does not
        // cut off the remaining copies; the test for 0 follows the copy loop.
        gPrintPage = static_cast<int16_t>(page);
        if (gHooks.printPass) gHooks.printPass(dc, geometry, page);
        else gPrintPage = 0;
        EndPage(dc);
      }
      if (gPrintPage == 0) break;
      // Continues from the page the pass reports, which may lie beyond the one requested.
      page = gPrintPage + 1;
    }
  }
  Port() = saved;
  FreeOutputFonts();
  if (!gCancelled) EndDoc(dc);
  else AbortDoc(dc);
  // The frame is enabled before the dialog goes; otherwise Windows might activate another
  // program's window.
  if (frame) EnableWindow(frame, TRUE);
  if (gAbortDialog) DestroyWindow(gAbortDialog);
  gAbortDialog = nullptr;
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteDC(dc);
  // The context is gone, so the record must not keep its handle.
  record->hDC = nullptr;
  if (frame) InvalidateRect(frame, nullptr, TRUE);
}
