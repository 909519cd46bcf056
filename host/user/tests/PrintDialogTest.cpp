// The print and page setup dialogs: the default printer without a dialog,
// a printer that is not there, the answers a user gives (page range, copies,
// collate; paper and orientation) and what the caller gets back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/kernel/Memory.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/FileDialogs.h"
#include "host/user/PrintDialogs.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

// The strings follow the DEVNAMES header in the same block and are found by offsets from its
// start. The name is copied before unlocking, since the pointer must not be used afterwards.
std::string Device(HGLOBAL names) {
  const char* p = static_cast<const char*>(GlobalLock(names));
  DEVNAMES dn;
  std::memcpy(&dn, p, sizeof dn);
  std::string device = p + dn.wDeviceOffset;
  GlobalUnlock(names);
  return device;
}

// Returns a copy, so the block is unlocked again before a check uses it. The handle still belongs
// to the caller.
DEVMODE Mode(HGLOBAL h) {
  DEVMODE m;
  std::memcpy(&m, GlobalLock(h), sizeof m);
  GlobalUnlock(h);
  return m;
}

// Builds a movable block of header, driver, device and output names, which the caller must free.
// The zeroed memory makes the output name empty.
HGLOBAL NamesOf(const char* device) {
  const size_t size = sizeof(DEVNAMES) + 16 + std::strlen(device) + 2;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  char* p = static_cast<char*>(GlobalLock(h));
  // "winspool" and its terminator take 9 bytes, so the device name starts 9 after the driver's.
  // With the 8-byte header and "Old Laser", the driver is at 8, the device at 17 and the output at
  // 27, within 35 bytes.
  DEVNAMES dn{sizeof(DEVNAMES), static_cast<WORD>(sizeof(DEVNAMES) + 9), 0, 0};
  dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + std::strlen(device) + 1);
  std::memcpy(p, &dn, sizeof dn);
  std::strcpy(p + dn.wDriverOffset, "winspool");
  std::strcpy(p + dn.wDeviceOffset, device);
  GlobalUnlock(h);
  return h;
}

TEST(PrintDialogs, DefaultsComeWithoutADialogAndAMissingPrinterFails) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(Device(pd.hDevNames), host::gdi::kPrinterName);
  EXPECT_EQ(Mode(pd.hDevMode).dmPaperSize, DMPAPER_A4);
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
  DeleteDC(pd.hDC);
  // Asking for the default with settings in hand is refused.
  pd.hDC = nullptr;
  // Both handles are still set from the first call, which is what gets this one refused; they stay
  // the test's to free.
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

  // Settings that name a printer the host does not have.
  for (bool setup : {false, true}) {
    // Made anew for each of the two dialogs. The failed call does not take the handle over, so it
    // is freed at the end of each pass.
    HGLOBAL names = NamesOf("Old Laser");
    BOOL ok;
    if (setup) {
      PAGESETUPDLG psd{};
      psd.lStructSize = sizeof psd;
      psd.hDevNames = names;
      ok = PageSetupDlg(&psd);
    } else {
      PRINTDLG p{};
      p.lStructSize = sizeof p;
      p.hDevNames = names;
      ok = PrintDlg(&p);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_PRINTERNOTFOUND));
    GlobalFree(names);
  }
  PRINTDLG small{};
  // Does not match the size of PRINTDLG, so the call is refused with an error of its own.
  small.lStructSize = 66;
  EXPECT_FALSE(PrintDlg(&small));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST(PrintDialogs, ThePrintDialogGivesThePagesCopiesAndCollate) {
  struct Case {
    const char* from;
    const char* to;
    const char* copies;
    bool collate;
    // Chooses where the number of copies comes back: in the DEVMODE when true, in nCopies when
    // false.
    bool devmodeCopies;
  } cases[] = {{"2", "3", "2", false, false}, {"1", "5", "3", true, true}};
  for (const Case& c : cases) {
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | (c.devmodeCopies ? PD_USEDEVMODECOPIES : 0);
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    pd.nFromPage = 1;
    pd.nToPage = 9;
    pd.nCopies = 1;
    host::test::DialogAnswer answer;
    answer.checks = {{radPageRange, BST_CHECKED}, {chx2Collate, c.collate ? BST_CHECKED : BST_UNCHECKED}};
    answer.texts = {{edt1From, c.from}, {edt2To, c.to}, {edt3Copies, c.copies}};
    // The answer has to be queued first, because PrintDlg returns only after its dialog has
    // closed.
    host::test::PushDialogAnswer(PRINTDLGORD, answer);
    ASSERT_TRUE(PrintDlg(&pd)) << c.from;
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ((pd.Flags & PD_COLLATE) != 0, c.collate);
    EXPECT_EQ(pd.nFromPage, std::atoi(c.from));
    EXPECT_EQ(pd.nToPage, std::atoi(c.to));
    DEVMODE m = Mode(pd.hDevMode);
    if (c.devmodeCopies) {
      EXPECT_EQ(m.dmCopies, std::atoi(c.copies));
      // The 3 copies went to dmCopies, so nCopies stays at 1 and the caller does not apply the
      // count twice.
      EXPECT_EQ(pd.nCopies, 1);
    } else {
      EXPECT_EQ(pd.nCopies, std::atoi(c.copies));
    }
    ASSERT_NE(pd.hDC, nullptr);
    DeleteDC(pd.hDC);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
  }
}

TEST(PrintDialogs, PagesOutsideTheRangeAreRefusedAndCancelGivesNothing) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.nMinPage = 1;
  pd.nMaxPage = 4;
  pd.nCopies = 1;
  bool stillOpen = false;
  // Refusing the page range brings up a message box, whose answer must be waiting before the
  // script presses OK.
  host::test::PushMessageBoxAnswer(IDOK);
  host::test::PushDialogScript(PRINTDLGORD, [&](HWND d) {
    CheckDlgButton(d, radPageRange, BST_CHECKED);
    SetDlgItemText(d, edt1From, "3");
    // Page 7 lies beyond nMaxPage, which is 4, so OK has to leave the dialog open.
    SetDlgItemText(d, edt2To, "7");
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // SendMessage returns after the command was handled, so this sees the state OK left behind.
    // The Cancel that follows is what ends the dialog.
    stillOpen = IsWindow(d) != FALSE;
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_TRUE(stillOpen);
  // Cancel and failure both return FALSE; an extended error of zero tells the caller it was a
  // cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd.hDevMode, nullptr);
  EXPECT_EQ(pd.hDC, nullptr);
}

TEST(PrintDialogs, PageSetupGivesThePaperInTheCallersUnits) {
  PAGESETUPDLG psd{};
  psd.lStructSize = sizeof psd;
  psd.Flags = PSD_RETURNDEFAULT | PSD_INHUNDREDTHSOFMILLIMETERS;
  ASSERT_TRUE(PageSetupDlg(&psd));
  // A4 is 210 by 297 mm, counted here in hundredths of a millimetre.
  EXPECT_EQ(psd.ptPaperSize.x, 21000);
  EXPECT_EQ(psd.ptPaperSize.y, 29700);
  EXPECT_EQ(psd.rtMinMargin.left, 423);

  // Letter, landscape, in thousandths of an inch; the settings are kept.
  psd.Flags = PSD_INTHOUSANDTHSOFINCHES | PSD_DISABLEMARGINS;
  host::test::DialogAnswer answer;
  answer.texts = {{cmbPaper, "Letter"}};
  answer.checks = {{radPortrait, BST_UNCHECKED}, {radLandscape, BST_CHECKED}};
  host::test::PushDialogAnswer(PAGESETUPDLGORD, answer);
  ASSERT_TRUE(PageSetupDlg(&psd));
  // Letter is 8.5 by 11 inches; landscape swaps the sides, giving 11000 by 8500.
  EXPECT_EQ(psd.ptPaperSize.x, 11000);
  EXPECT_EQ(psd.ptPaperSize.y, 8500);
  DEVMODE m = Mode(psd.hDevMode);
  EXPECT_EQ(m.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(m.dmOrientation, DMORIENT_LANDSCAPE);
  // Cancel leaves them as they were.
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  cancel.texts = {{cmbPaper, "A5"}};
  host::test::PushDialogAnswer(PAGESETUPDLGORD, cancel);
  EXPECT_FALSE(PageSetupDlg(&psd));
  // psd still holds the handles from the accepted call, and the A5 chosen before Cancel did not
  // reach them.
  EXPECT_EQ(Mode(psd.hDevMode).dmPaperSize, DMPAPER_LETTER);
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
}

}  // namespace
