/*
 * Runs the print and page setup dialogs and turns their answers into printer settings in the
 * caller's record. Both entry points take the same path: Begin checks the record and chooses
 * failure, defaults or a dialog, the layout is built in memory, the window is created, filled in
 * and handed to RunModal, and a Finish function writes the results back. The dialog procedures
 * find the state of their call through a thread-local pointer, which has to be set before the
 * window is created and put back once the modal loop ends. The caller's record and memory blocks
 * change only after OK or on a request for the defaults.
 */
#include "host/user/PrintDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Memory.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DialogManager.h"
#include "host/user/FileDialogs.h"
#include "host/user/MessageBox.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

const char kDriver[] = "winspool";

// The device a DEVNAMES block names; empty for none or a damaged block.
std::string DeviceOf(HGLOBAL names) {
  if (!names) return {};
  const SIZE_T size = GlobalSize(names);
  const char* p = static_cast<const char*>(GlobalLock(names));
  std::string device;
  // The header is copied out and its device offset checked against the block's real size, because
  // the block comes from the caller. The offset has to lie past the header and inside the block.
  if (p && size > sizeof(DEVNAMES)) {
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    if (dn.wDeviceOffset >= sizeof(DEVNAMES) && dn.wDeviceOffset < size) {
      const char* at = p + dn.wDeviceOffset;
      // strnlen stops at the end of the block, so a name without a terminator is cut there instead
      // of being read beyond it.
      device.assign(at, strnlen(at, size - dn.wDeviceOffset));
    }
  }
  GlobalUnlock(names);
  return device;
}

// Builds a DEVNAMES for the host's printer, in the old block if that is large enough and otherwise
// in a new one, freeing the old. The handle can therefore change, and callers must store the
// returned one.
HGLOBAL MakeDevNames(HGLOBAL reuse) {
  const std::string device = host::gdi::kPrinterName;
  // Header, driver with its terminator, device with its terminator, and one byte for an empty
  // output name. With an 8-byte header and a 10-character device, the driver starts at 8, the
  // device at 17 and the output at 28, 29 bytes in all.
  const size_t size = sizeof(DEVNAMES) + sizeof kDriver + device.size() + 1 + 1;
  HGLOBAL h = reuse && GlobalSize(reuse) >= size ? reuse : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  if (h != reuse && reuse) GlobalFree(reuse);
  char* p = static_cast<char*>(GlobalLock(h));
  DEVNAMES dn{};
  dn.wDriverOffset = sizeof(DEVNAMES);
  dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + sizeof kDriver);
  dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + device.size() + 1);
  dn.wDefault = DN_DEFAULTPRN;
  std::memcpy(p, &dn, sizeof dn);
  std::memcpy(p + dn.wDriverOffset, kDriver, sizeof kDriver);
  std::memcpy(p + dn.wDeviceOffset, device.c_str(), device.size() + 1);
  p[dn.wOutputOffset] = '\0';
  GlobalUnlock(h);
  return h;
}

// The caller's DEVMODE (defaults for what a short or missing block lacks).
DEVMODE ReadDevMode(HGLOBAL h) {
  DEVMODE mode;
  host::gdi::DefaultDevMode(&mode);
  if (!h) return mode;
  const SIZE_T size = GlobalSize(h);
  if (const void* p = GlobalLock(h)) {
    // A block that ends before dmFormName is ignored as a whole. A longer one overwrites the
    // defaults as far as it reaches, and whatever lies beyond its end keeps the default value.
    if (size >= offsetof(DEVMODE, dmFormName)) std::memcpy(&mode, p, std::min<SIZE_T>(size, sizeof mode));
    GlobalUnlock(h);
  }
  // The copy above may have brought in the caller's dmSize, but the result is a full structure
  // whatever the block's length was.
  mode.dmSize = sizeof(DEVMODE);
  return mode;
}

// Follows the same rule as MakeDevNames: a large enough block is reused, a smaller one is replaced
// and freed, so the old handle must not be used afterwards.
HGLOBAL WriteDevMode(HGLOBAL reuse, const DEVMODE& mode) {
  HGLOBAL h = reuse && GlobalSize(reuse) >= sizeof mode ? reuse : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof mode);
  if (!h) return nullptr;
  if (h != reuse && reuse) GlobalFree(reuse);
  std::memcpy(GlobalLock(h), &mode, sizeof mode);
  GlobalUnlock(h);
  return h;
}

// A named printer the host does not have.
bool UnknownPrinter(HGLOBAL names) {
  std::string device = DeviceOf(names);
  // No block at all means no particular printer was asked for and passes. A block whose name can't
  // be read yields an empty name, which is compared like any other.
  return names && !EqualNoCase(device, host::gdi::kPrinterName);
}

// The checks both dialogs start with: the record's size, a request for the
// default printer (refused while the caller holds settings), and settings
// that name a printer the host does not have.
enum class Start { Failed, Default, Dialog };
Start Begin(bool sizeOk, bool returnDefault, HGLOBAL mode, HGLOBAL names) {
  // Clears the error of an earlier call first, so that a later FALSE with no error can be told
  // apart as Cancel.
  SetCommonDialogError(0);
  if (!sizeOk) {
    SetCommonDialogError(CDERR_STRUCTSIZE);
    return Start::Failed;
  }
  if (returnDefault) {
    if (mode || names) {
      SetCommonDialogError(PDERR_RETDEFFAILURE);
      return Start::Failed;
    }
    return Start::Default;
  }
  if (UnknownPrinter(names)) {
    SetCommonDialogError(PDERR_PRINTERNOTFOUND);
    return Start::Failed;
  }
  return Start::Dialog;
}

// Appends one control in dialog units. The order of the calls matters: it sets the tab order, ties
// a label's mnemonic to the control after it, and decides which radio buttons fall between two
// WS_GROUP styles.
void AddItem(DialogLayout* s, const char* cls, const char* text, int id, short x, short y, short cx, short cy,
             DWORD style) {
  s->items.push_back({cls, text, id, x, y, cx, cy, static_cast<DWORD>(style | WS_VISIBLE), 0, nullptr});
}

DialogLayout BaseLayout(int id, const char* caption, short cx, short cy) {
  DialogLayout s;
  s.id = id;
  // WS_VISIBLE is left out because the callers fill in the controls between creating the window
  // and running it.
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
  s.font = "MS Sans Serif";
  s.pointSize = 8;
  s.cx = cx;
  s.cy = cy;
  s.caption = caption;
  return s;
}

// Accepts a decimal number from 0 to 65535 that takes up the whole text, so the value fits the
// WORD fields of the record. An empty field, "12a" and "-1" all set ok to false, and the returned
// number must then be ignored.
int ReadNumber(HWND dialog, int id, bool* ok) {
  char text[32] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  *ok = end != text && *end == '\0' && v >= 0 && v <= 0xFFFF;
  return static_cast<int>(v);
}

// ---- Print ----------------------------------------------------------------------------

struct PrintState {
  PRINTDLG* pd;
  int from = 1, to = 1, copies = 1;
  bool pages = false, collate = false;
};
// Points at the state on the stack of the PrintDlg call now running on this thread. PrintDlg saves
// the previous value, so a nested call doesn't disturb the outer one.
thread_local PrintState* tPrint = nullptr;

INT_PTR CALLBACK PrintProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  PrintState* st = tPrint;
  if (!st) return FALSE;
  // The controls are still empty at this point; PrintDlg fills them once creation has returned.
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (id == radAllPages || id == radPageRange) {
    const bool range = id == radPageRange;
    // The page fields follow the radio buttons, so a range can be typed only while Pages is
    // chosen.
    EnableWindow(GetDlgItem(dialog, edt1From), range);
    EnableWindow(GetDlgItem(dialog, edt2To), range);
    return TRUE;
  }
  if (id != IDOK) return FALSE;
  const PRINTDLG& pd = *st->pd;
  bool ok = true;
  st->pages = IsDlgButtonChecked(dialog, radPageRange) == BST_CHECKED;
  if (st->pages) {
    bool a = false, b = false;
    st->from = ReadNumber(dialog, edt1From, &a);
    st->to = ReadNumber(dialog, edt2To, &b);
    // Zero limits become 1, and the maximum is never below the minimum. Limits of 3 and 10 allow 3
    // to 10, while 0 and 0 allow just page 1.
    const int minPage = std::max<int>(1, pd.nMinPage), maxPage = std::max<int>(minPage, pd.nMaxPage);
    ok = a && b && st->from >= minPage && st->to <= maxPage && st->from <= st->to;
    if (!ok) {
      char text[96];
      std::snprintf(text, sizeof text, "Enter pages from %d to %d, the first not after the last.", minPage, maxPage);
      MessageBox(dialog, text, "Print", MB_OK | MB_ICONEXCLAMATION);
      // Returning without EndDialog keeps the dialog open for another try. The refused values
      // already stand in the state, but PrintDlg reads it only after OK, and the next OK
      // overwrites them.
      return TRUE;
    }
  }
  bool copiesOk = false;
  st->copies = ReadNumber(dialog, edt3Copies, &copiesOk);
  // The upper limit also keeps the number within dmCopies, which is a short.
  if (!copiesOk || st->copies < 1 || st->copies > 9999) {
    MessageBox(dialog, "Enter a number of copies from 1 to 9999.", "Print", MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  st->collate = IsDlgButtonChecked(dialog, chx2Collate) == BST_CHECKED;
  EndDialog(dialog, IDOK);
  return TRUE;
}

BOOL FinishPrint(PRINTDLG* pd, DEVMODE mode) {
  pd->hDevMode = WriteDevMode(pd->hDevMode, mode);
  pd->hDevNames = MakeDevNames(pd->hDevNames);
  if (!pd->hDevMode || !pd->hDevNames) {
    SetCommonDialogError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // PD_RETURNDC wins when both flags are set, since the last argument is true only without it.
    pd->hDC = host::gdi::CreatePrinterDC(host::gdi::kPrinterName, &mode, !(pd->Flags & PD_RETURNDC));
    if (!pd->hDC) {
      SetCommonDialogError(PDERR_CREATEICFAILURE);
      return FALSE;
    }
  }
  return TRUE;
}

// ---- Page setup -----------------------------------------------------------------------

struct Paper {
  const char* name;
  short id;
};
// The position in this table is also the index in the paper list: PageSetupDlg adds the names in
// this order and SetupProc looks the selection up here. The combo box must therefore stay
// unsorted.
const Paper kPapers[] = {{"Letter", DMPAPER_LETTER}, {"Legal", DMPAPER_LEGAL}, {"A3", DMPAPER_A3},
                         {"A4", DMPAPER_A4},         {"A5", DMPAPER_A5}};

// Holds a working copy of the settings, so Cancel leaves the caller's block as it was.
struct SetupState {
  PAGESETUPDLG* psd;
  DEVMODE mode;
};
thread_local SetupState* tSetup = nullptr;

INT_PTR CALLBACK SetupProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  SetupState* st = tSetup;
  if (!st) return FALSE;
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (id != IDOK) return FALSE;
  LRESULT paper = SendDlgItemMessage(dialog, cmbPaper, CB_GETCURSEL, 0, 0);
  // A negative index means nothing is selected, as happens with a paper outside the table. The
  // size that came in is then kept.
  if (paper >= 0 && paper < static_cast<LRESULT>(std::size(kPapers))) {
    st->mode.dmPaperSize = kPapers[paper].id;
    st->mode.dmFields |= DM_PAPERSIZE;
    // An explicit width or length takes precedence over dmPaperSize, so leaving these bits set
    // would defeat the choice just made.
    st->mode.dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }
  // Disabled radio buttons still report their state, so an orientation the user may not change
  // comes back as it was shown.
  st->mode.dmOrientation =
      IsDlgButtonChecked(dialog, radLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  st->mode.dmFields |= DM_ORIENTATION;
  EndDialog(dialog, IDOK);
  return TRUE;
}

// The paper size and the margins in the units the caller asked for
// (hundredths of a millimetre unless thousandths of an inch).
BOOL FinishSetup(PAGESETUPDLG* psd, const DEVMODE& mode) {
  const bool inches = (psd->Flags & PSD_INTHOUSANDTHSOFINCHES) != 0;
  // Hundredths of a millimetre are the fallback, and the flag is set so that the caller can tell
  // which units it got. The inch flag wins if both are given.
  if (!inches) psd->Flags |= PSD_INHUNDREDTHSOFMILLIMETERS;
  int width = 0, length = 0;
  host::gdi::PaperSize(&mode, &width, &length);
  if ((mode.dmFields & DM_ORIENTATION) && mode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, length);
  // The input is in tenths of a millimetre, 254 to the inch, and adding 127 rounds to the nearest
  // unit. A width of 2100 becomes 8268 thousandths of an inch or 21000 hundredths of a millimetre.
  auto units = [&](int tenthsMm) { return inches ? (tenthsMm * 1000 + 127) / 254 : tenthsMm * 10; };
  psd->ptPaperSize = POINT{units(width), units(length)};
  const int minimum = inches ? 167 : 423;  // the printer's 1/6 inch
  // Margins the caller flagged as its own are kept; otherwise the minimum is filled in here and
  // one inch on each side below.
  if (!(psd->Flags & PSD_MINMARGINS)) psd->rtMinMargin = RECT{minimum, minimum, minimum, minimum};
  if (!(psd->Flags & PSD_MARGINS)) {
    const int inch = inches ? 1000 : 2540;
    psd->rtMargin = RECT{inch, inch, inch, inch};
  }
  psd->hDevMode = WriteDevMode(psd->hDevMode, mode);
  psd->hDevNames = MakeDevNames(psd->hDevNames);
  if (!psd->hDevMode || !psd->hDevNames) {
    SetCommonDialogError(CDERR_INITIALIZATION);
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace host::user

using namespace host::user;

BOOL PrintDlg(LPPRINTDLG pd) {
  // A null record takes the same road as one of the wrong size and ends in CDERR_STRUCTSIZE.
  switch (pd ? Begin(pd->lStructSize == sizeof(PRINTDLG), pd->Flags & PD_RETURNDEFAULT, pd->hDevMode, pd->hDevNames)
             : Begin(false, false, nullptr, nullptr)) {
    case Start::Failed: return FALSE;
    case Start::Default: {
      DEVMODE mode;
      host::gdi::DefaultDevMode(&mode);
      return FinishPrint(pd, mode);
    }
    case Start::Dialog: break;
  }
  DEVMODE mode = ReadDevMode(pd->hDevMode);
  PrintState st{pd};
  const bool devmodeCopies = (pd->Flags & PD_USEDEVMODECOPIES) != 0;
  // With PD_USEDEVMODECOPIES the count and collation come from the DEVMODE, otherwise from the
  // record. A count of 0 is shown as 1.
  st.copies = std::max<int>(1, devmodeCopies ? mode.dmCopies : pd->nCopies);
  st.collate = devmodeCopies ? mode.dmCollate != 0 : (pd->Flags & PD_COLLATE) != 0;
  st.pages = (pd->Flags & PD_PAGENUMS) != 0;
  st.from = pd->nFromPage;
  st.to = pd->nToPage;

  DialogLayout s = BaseLayout(PRINTDLGORD, "Print", 240, 150);
  AddItem(&s, "Static", "&Printer:", 0, 8, 10, 40, 8, SS_LEFT);
  AddItem(&s, "ComboBox", "", cmbPrinter, 50, 8, 180, 60, CBS_DROPDOWNLIST | WS_TABSTOP);
  AddItem(&s, "Button", "Print range", 0, 8, 28, 130, 62, BS_GROUPBOX);
  AddItem(&s, "Button", "&All", radAllPages, 16, 40, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
  AddItem(&s, "Button", "Pa&ges", radPageRange, 16, 56, 40, 10, BS_AUTORADIOBUTTON);
  AddItem(&s, "Static", "&from:", 0, 24, 72, 20, 8, SS_LEFT);
  AddItem(&s, "Edit", "", edt1From, 46, 70, 28, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
  AddItem(&s, "Static", "&to:", 0, 80, 72, 14, 8, SS_LEFT);
  AddItem(&s, "Edit", "", edt2To, 96, 70, 28, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  AddItem(&s, "Static", "Number of &copies:", 0, 146, 34, 70, 8, SS_LEFT);
  AddItem(&s, "Edit", "", edt3Copies, 146, 46, 30, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  AddItem(&s, "Button", "C&ollate", chx2Collate, 146, 64, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
  AddItem(&s, "Button", "OK", IDOK, 126, 128, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  AddItem(&s, "Button", "Cancel", IDCANCEL, 182, 128, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);

  PrintState* outer = tPrint;
  // Has to come before the window is created, because PrintProc already receives messages during
  // creation.
  tPrint = &st;
  HWND dialog = CreateDialogFromLayout(nullptr, s, pd->hwndOwner, PrintProc, 0);
  if (!dialog) {
    tPrint = outer;
    SetCommonDialogError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  SendDlgItemMessage(dialog, cmbPrinter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host::gdi::kPrinterName));
  SendDlgItemMessage(dialog, cmbPrinter, CB_SETCURSEL, 0, 0);
  CheckDlgButton(dialog, st.pages ? radPageRange : radAllPages, BST_CHECKED);
  SetDlgItemInt(dialog, edt1From, static_cast<UINT>(st.from), FALSE);
  SetDlgItemInt(dialog, edt2To, static_cast<UINT>(st.to), FALSE);
  SetDlgItemInt(dialog, edt3Copies, static_cast<UINT>(st.copies), FALSE);
  CheckDlgButton(dialog, chx2Collate, st.collate ? BST_CHECKED : BST_UNCHECKED);
  const bool noPages = (pd->Flags & PD_NOPAGENUMS) != 0;
  EnableWindow(GetDlgItem(dialog, radPageRange), !noPages);
  EnableWindow(GetDlgItem(dialog, edt1From), st.pages && !noPages);
  EnableWindow(GetDlgItem(dialog, edt2To), st.pages && !noPages);
  HWND owner = pd->hwndOwner ? RootWindow(pd->hwndOwner) : nullptr;
  INT_PTR result = RunModal(dialog, owner, PRINTDLGORD, "Print");
  tPrint = outer;
  if (result != IDOK) return FALSE;

  // The answer flags are rebuilt from the dialog. PD_SELECTION always goes, as there is no control
  // for it.
  pd->Flags &= ~static_cast<DWORD>(PD_PAGENUMS | PD_SELECTION | PD_COLLATE);
  if (st.pages) {
    pd->Flags |= PD_PAGENUMS;
    pd->nFromPage = static_cast<WORD>(st.from);
    pd->nToPage = static_cast<WORD>(st.to);
  }
  if (st.collate) pd->Flags |= PD_COLLATE;
  if (devmodeCopies) {
    mode.dmCopies = static_cast<short>(st.copies);
    mode.dmCollate = st.collate ? 1 : 0;
    // The DEVMODE now carries the count, and the record says 1 so that a caller repeating the job
    // nCopies times doesn't multiply it: 3 copies give dmCopies 3 and nCopies 1.
    pd->nCopies = 1;
  } else {
    pd->nCopies = static_cast<WORD>(st.copies);
  }
  return FinishPrint(pd, mode);
}

BOOL PageSetupDlg(LPPAGESETUPDLG psd) {
  switch (psd ? Begin(psd->lStructSize == sizeof(PAGESETUPDLG), psd->Flags & PSD_RETURNDEFAULT, psd->hDevMode,
                      psd->hDevNames)
              : Begin(false, false, nullptr, nullptr)) {
    case Start::Failed: return FALSE;
    case Start::Default: {
      DEVMODE mode;
      host::gdi::DefaultDevMode(&mode);
      return FinishSetup(psd, mode);
    }
    case Start::Dialog: break;
  }
  SetupState st{psd, ReadDevMode(psd->hDevMode)};
  DialogLayout s = BaseLayout(PAGESETUPDLGORD, "Page Setup", 220, 110);
  AddItem(&s, "Button", "Paper", 0, 8, 6, 204, 30, BS_GROUPBOX);
  AddItem(&s, "Static", "Si&ze:", 0, 16, 19, 24, 8, SS_LEFT);
  AddItem(&s, "ComboBox", "", cmbPaper, 44, 17, 160, 80, CBS_DROPDOWNLIST | WS_TABSTOP);
  AddItem(&s, "Button", "Orientation", 0, 8, 42, 204, 40, BS_GROUPBOX);
  AddItem(&s, "Button", "P&ortrait", radPortrait, 16, 54, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
  AddItem(&s, "Button", "L&andscape", radLandscape, 16, 68, 60, 10, BS_AUTORADIOBUTTON);
  AddItem(&s, "Button", "OK", IDOK, 106, 90, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  AddItem(&s, "Button", "Cancel", IDCANCEL, 162, 90, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);

  SetupState* outer = tSetup;
  tSetup = &st;
  HWND dialog = CreateDialogFromLayout(nullptr, s, psd->hwndOwner, SetupProc, 0);
  if (!dialog) {
    tSetup = outer;
    SetCommonDialogError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // Stays -1 when the settings name no listed paper, and CB_SETCURSEL then leaves the list without
  // a selection.
  int current = -1;
  for (size_t i = 0; i < std::size(kPapers); ++i) {
    SendDlgItemMessage(dialog, cmbPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPapers[i].name));
    if ((st.mode.dmFields & DM_PAPERSIZE) && st.mode.dmPaperSize == kPapers[i].id) current = static_cast<int>(i);
  }
  SendDlgItemMessage(dialog, cmbPaper, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
  // The orientation counts only if dmFields marks it as set; otherwise portrait is checked.
  const bool landscape = (st.mode.dmFields & DM_ORIENTATION) && st.mode.dmOrientation == DMORIENT_LANDSCAPE;
  CheckDlgButton(dialog, landscape ? radLandscape : radPortrait, BST_CHECKED);
  EnableWindow(GetDlgItem(dialog, cmbPaper), !(psd->Flags & PSD_DISABLEPAPER));
  EnableWindow(GetDlgItem(dialog, radPortrait), !(psd->Flags & PSD_DISABLEORIENTATION));
  EnableWindow(GetDlgItem(dialog, radLandscape), !(psd->Flags & PSD_DISABLEORIENTATION));
  HWND owner = psd->hwndOwner ? RootWindow(psd->hwndOwner) : nullptr;
  INT_PTR result = RunModal(dialog, owner, PAGESETUPDLGORD, "Page Setup");
  tSetup = outer;
  if (result != IDOK) return FALSE;
  return FinishSetup(psd, st.mode);
}
