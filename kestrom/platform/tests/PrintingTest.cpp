// Printing: the print settings kept in the song in their stored layout, page
// setup with the fall-back to the default printer, the printable area, and
// the print job's pages, copies and cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/gdi/Printing.h"
#include "host/kernel/Memory.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/Printing.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Runs the print code from dialog to finished job, with scripted answers standing in for the user
// and RecordingPass standing in for the score's drawing. Settings travel from the dialog into the
// global print records, from there into the song, and back out again. The tests release the global
// handles before reading, so that what they compare comes from the song and not from memory left
// over. The page list and the cancel page are globals because the pass is a plain function, and
// SetUp clears them for each test.
std::vector<int> gPages;
int gCancelAt = 0;

// Notes each page in the order the job asks for it. Negative page numbers are ignored, so gPages
// holds real pages only. Writing 0 to the page variable after page 5 tells the job that the score
// is finished, and any other page writes its own number back. The cancel goes out by SendMessage,
// which returns only once the window has handled it, so it has arrived before the pass returns.
void RecordingPass(HDC, const PrintGeometry&, int page) {
  if (page < 0) return;
  gPages.push_back(page);
  // A score of five pages: the last one ends the job.
  PrintPageVariable() = static_cast<int16_t>(page == 5 ? 0 : page);
  if (page == gCancelAt)
    if (HWND abort = FindWindow(nullptr, "Printing...")) SendMessage(abort, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

class PrintingTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    folder_ = host::test::MakeTempFolder("printing");
    host::test::SetConfigHome(folder_ + "/config");
    // The print records and hooks are global and outlive a test, so both are reset before and
    // after each one.
    ReleasePrintHandles();
    ThePrintHooks() = PrintHooks{};
    gPages.clear();
    gCancelAt = 0;
  }
  void TearDown() override {
    ReleasePrintHandles();
    ThePrintHooks() = PrintHooks{};
    SongTest::TearDown();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ignored);
  }
  // The song's printer at draft quality, so that pages stay small.
  void DraftPrinter() {
    // The script must be queued before PageSetup runs, since the dialog takes its answer from the
    // queue.
    host::test::PushDialogScript(PAGESETUPDLGORD, [](HWND d) { SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    ASSERT_EQ(PageSetup(Song()), 0);
    DEVMODE* m = static_cast<DEVMODE*>(GlobalLock(ThePageSetupRecord().hDevMode));
    m->dmPrintQuality = DMRES_DRAFT;
    m->dmYResolution = 75;
    GlobalUnlock(ThePageSetupRecord().hDevMode);
    // The changed DEVMODE is stored in the song before the handles are released; in the other
    // order the draft setting would be lost.
    StorePrintHandles();
    ReleasePrintHandles();
  }
  std::string folder_;
  // What the song keeps now, read as a later session would.
  DEVMODE StoredMode() {
    // EXPECT is used here because ASSERT cannot stand in a function that returns a value. If the
    // block is missing, the caller gets a zeroed DEVMODE.
    EXPECT_EQ(GetPrintRecords(), 1);
    HGLOBAL h = LoadGlobalBlock(kPrintDevModeObject);
    DEVMODE m{};
    EXPECT_NE(h, nullptr);
    if (h) {
      std::memcpy(&m, GlobalLock(h), sizeof m);
      GlobalUnlock(h);
      GlobalFree(h);
    }
    return m;
  }
  std::string StoredDevice() {
    HGLOBAL h = LoadGlobalBlock(kPrintDevNamesObject);
    if (!h) return {};
    const char* p = static_cast<const char*>(GlobalLock(h));
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    // The offset counts from the start of the block, and the name is copied into the string before
    // the block is unlocked and freed.
    std::string device = p + dn.wDeviceOffset;
    GlobalUnlock(h);
    GlobalFree(h);
    return device;
  }
  void AnswerPrint(const char* from, const char* to, const char* copies, bool collate) {
    host::test::DialogAnswer a;
    // The page range button is checked so that the From and To texts count.
    a.checks = {{radPageRange, BST_CHECKED}, {chx2Collate, collate ? BST_CHECKED : BST_UNCHECKED}};
    a.texts = {{edt1From, from}, {edt2To, to}, {edt3Copies, copies}};
    host::test::PushDialogAnswer(PRINTDLGORD, a);
  }
};

TEST_F(PrintingTest, TheRecordsKeepTheirStoredLayout) {
  PRINTDLG pd{};
  pd.Flags = PD_PAGENUMS | PD_COLLATE;
  pd.nFromPage = 2;
  pd.nToPage = 7;
  pd.nMinPage = 1;
  pd.nMaxPage = 0xFFFF;
  pd.nCopies = 3;
  pd.hDevNames = GlobalAlloc(GMEM_MOVEABLE, 8);
  uint8_t bytes[kPrintDialogRecordBytes];
  // The stored record has fixed 32-bit offsets whatever the size of a handle in this build: Flags
  // at 20, the page numbers from 24, copies at 32, 66 bytes in all. The two flags make 0x02 | 0x10
  // = 18, which fits in the one byte compared.
  PackPrintDialog(pd, bytes);
  EXPECT_EQ(bytes[0], 66);
  EXPECT_EQ(bytes[8], 0);   // no DEVMODE
  EXPECT_EQ(bytes[12], 1);  // a DEVNAMES was set
  EXPECT_EQ(bytes[20], PD_PAGENUMS | PD_COLLATE);
  EXPECT_EQ(bytes[24], 2);
  EXPECT_EQ(bytes[26], 7);
  EXPECT_EQ(bytes[32], 3);
  PRINTDLG back;
  UnpackPrintDialog(bytes, &back);
  EXPECT_EQ(back.Flags, pd.Flags);
  EXPECT_EQ(back.nToPage, 7);
  EXPECT_EQ(back.nMaxPage, 0xFFFF);
  EXPECT_EQ(back.hDevNames, nullptr);  // handles live only while the program runs
  GlobalFree(pd.hDevNames);

  PAGESETUPDLG psd{};
  psd.Flags = PSD_INHUNDREDTHSOFMILLIMETERS;
  // In hundredths of a millimetre this is 210 x 297 mm, upright A4.
  psd.ptPaperSize = POINT{21000, 29700};
  psd.rtMargin = RECT{2540, 2000, 2540, 1000};
  uint8_t setup[kPageSetupRecordBytes];
  PackPageSetup(psd, setup);
  EXPECT_EQ(setup[0], 84);
  PAGESETUPDLG psdBack;
  UnpackPageSetup(setup, &psdBack);
  EXPECT_EQ(psdBack.ptPaperSize.y, 29700);
  EXPECT_EQ(psdBack.rtMargin.top, 2000);
  EXPECT_EQ(psdBack.rtMargin.bottom, 1000);
  EXPECT_EQ(psdBack.Flags, static_cast<DWORD>(PSD_INHUNDREDTHSOFMILLIMETERS));
}

TEST_F(PrintingTest, PageSetupKeepsThePaperInTheSong) {
  EXPECT_EQ(PageSetupCommand(0x100), 1);
  host::test::DialogAnswer a;
  a.texts = {{cmbPaper, "Letter"}};
  a.checks = {{radPortrait, BST_UNCHECKED}, {radLandscape, BST_CHECKED}};
  host::test::PushDialogAnswer(PAGESETUPDLGORD, a);
  ASSERT_EQ(PageSetup(Song()), 0);
  ReleasePrintHandles();
  DEVMODE m = StoredMode();
  EXPECT_EQ(m.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(m.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(StoredDevice(), host::gdi::kPrinterName);
  EXPECT_GT(ThePageSetupRecord().ptPaperSize.x, ThePageSetupRecord().ptPaperSize.y);
  // The printable area of landscape letter: 11 x 8.5 inches less 1/6 inch each side.
  InitPrintRecords();
  ASSERT_TRUE(ComputePrintArea(nullptr));
  // At 1024 units to the inch the width is 10.667 * 1024 - 10, about 10913, and the height 8.167 *
  // 1024 - 10, about 8353; the tolerance of 3 absorbs rounding.
  EXPECT_NEAR(ThePrintArea().width, (11.0 - 1.0 / 3) * 1024 - 10, 3);
  EXPECT_NEAR(ThePrintArea().height, (8.5 - 1.0 / 3) * 1024 - 10, 3);
  EXPECT_EQ(ThePrintArea().resolution, 300);

  // Cancel keeps what the song holds.
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  cancel.texts = {{cmbPaper, "A5"}};
  host::test::PushDialogAnswer(PAGESETUPDLGORD, cancel);
  // A cancelled dialog and a null song both give -128.
  EXPECT_EQ(PageSetup(Song()), -128);
  ReleasePrintHandles();
  EXPECT_EQ(StoredMode().dmPaperSize, DMPAPER_LETTER);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(PageSetup(nullptr), -128);
}

TEST_F(PrintingTest, AStoredPrinterThatIsGoneOpensThePageSetupOnTheDefault) {
  // A song saved with another printer.
  const char device[] = "Old Laser";
  // Room for the 8-byte header, "winspool" with its null (9), the device name with its null (10)
  // and one byte for an empty output name: 28 bytes, with the strings at offsets 8, 17 and 27.
  // GMEM_ZEROINIT supplies that last null.
  HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + 9 + sizeof device + 1);
  char* p = static_cast<char*>(GlobalLock(names));
  DEVNAMES dn{sizeof(DEVNAMES), sizeof(DEVNAMES) + 9, static_cast<WORD>(sizeof(DEVNAMES) + 9 + sizeof device), 0};
  std::memcpy(p, &dn, sizeof dn);
  std::strcpy(p + dn.wDriverOffset, "winspool");
  std::strcpy(p + dn.wDeviceOffset, device);
  GlobalUnlock(names);
  ThePageSetupRecord().hDevNames = names;
  ThePrintDialogRecord().hDevNames = names;
  StorePrintHandles();
  ReleasePrintHandles();
  ASSERT_EQ(StoredDevice(), device);

  // Counts the dialog's openings, to show that the missing printer neither suppresses it nor
  // brings it up twice.
  int shown = 0;
  host::test::PushDialogScript(PAGESETUPDLGORD, [&](HWND d) {
    ++shown;
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(PageSetup(Song()), 0);
  EXPECT_EQ(shown, 1);
  ReleasePrintHandles();
  EXPECT_EQ(StoredDevice(), host::gdi::kPrinterName);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(PrintingTest, PagesAndCopiesComeInTheirOrder) {
  ThePrintHooks().printPass = RecordingPass;
  ThePrintHooks().frontShowsScore = [] { return true; };
  EXPECT_EQ(PrintCommand(0x100), 1);
  DraftPrinter();
  struct Case {
    bool collate;
    std::vector<int> pages;
  } cases[] = {{false, {2, 2, 3, 3}}, {true, {2, 3, 2, 3}}};
  for (const Case& c : cases) {
    gPages.clear();
    // The list of printed files keeps growing from job to job, so each case compares against its
    // own start. Two pages in two copies add four files.
    const size_t before = host::gdi::test::PrintedFiles().size();
    AnswerPrint("2", "3", "2", c.collate);
    PrintScore(Song());
    EXPECT_EQ(gPages, c.pages) << c.collate;
    EXPECT_EQ(host::gdi::test::PrintedFiles().size(), before + 4);
  }
  // The whole score: the pass ends the job after its last page.
  gPages.clear();
  // 999 lies far beyond the score, so only the 0 that RecordingPass writes at page 5 stops this
  // job.
  AnswerPrint("1", "999", "1", false);
  PrintScore(Song());
  EXPECT_EQ(gPages, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PrintingTest, CancelStopsBeforeTheNextPageAndDropsTheJob) {
  ThePrintHooks().printPass = RecordingPass;
  gCancelAt = 2;
  DraftPrinter();
  const size_t before = host::gdi::test::PrintedFiles().size();
  AnswerPrint("1", "4", "1", false);
  PrintScore(Song());
  // Page 2 is recorded before the cancel is sent, so it still appears, while pages 3 and 4 are
  // never asked for.
  EXPECT_EQ(gPages, (std::vector<int>{1, 2}));
  // Pages of a job that did not end are not kept.
  const std::vector<std::string> files = host::gdi::test::PrintedFiles();
  // The list may still name files of the cancelled job, so the test checks that none of them can
  // be opened.
  for (size_t i = before; i < files.size(); ++i) EXPECT_FALSE(std::ifstream(files[i]).good()) << files[i];
  EXPECT_EQ(FindWindow(nullptr, "Printing..."), nullptr);
  // Without the score's pass there is nothing to print.
  ThePrintHooks() = PrintHooks{};
  EXPECT_EQ(PrintCommand(0x100), 0);
}

}  // namespace
