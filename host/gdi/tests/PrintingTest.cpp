// Conformance tests of printing into files: the printer's geometry, a job's
// pages, the abort procedure and jobs that never end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Printing.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"

namespace {

namespace fs = std::filesystem;

class PrintingTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = host::test::MakeTempFolder("gdiprint");
    host::test::SetConfigHome(home_);
  }
  std::string home_;
};

// A page file's pixel (24-bit bottom-up BMP) as 0x00RRGGBB.
uint32_t BmpPixel(const std::string& bmp, int x, int y) {
  int32_t width, height;
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + stride * static_cast<size_t>(height - 1 - y) + 3 * x;
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

TEST_F(PrintingTest, ThePrinterDescribesItsPage) {
  HDC dc = CreateDC("WINSPOOL", host::gdi::kPrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_DC);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  // A4 at 300 dpi, 1/6 inch unprintable on each side.
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2480);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3507);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 50);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2380);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 202);
  DeleteDC(dc);

  // The DEVMODE chooses paper, orientation and resolution.
  DEVMODE mode;
  host::gdi::DefaultDevMode(&mode);
  EXPECT_STREQ(reinterpret_cast<char*>(mode.dmDeviceName), host::gdi::kPrinterName);
  mode.dmPaperSize = DMPAPER_LETTER;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmPrintQuality = 150;
  mode.dmYResolution = 150;
  HDC ic = CreateIC(nullptr, "file printer", nullptr, &mode);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), 1650);  // 11 inches
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALHEIGHT), 1275);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 150);
  DOCINFO doc{sizeof(DOCINFO), "x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDoc(ic, &doc), SP_ERROR);  // an information context prints nothing
  DeleteDC(ic);

  SetLastError(0);
  EXPECT_EQ(CreateDC("WINSPOOL", "Other Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
}

TEST_F(PrintingTest, EachPageBecomesAFileWhenTheJobEnds) {
  HDC dc = CreateDC(nullptr, host::gdi::kPrinterName, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::string out = home_ + "/score.prn";
  DOCINFO doc{sizeof(DOCINFO), "Score", out.c_str(), nullptr, 0};
  ASSERT_GT(StartDoc(dc, &doc), 0);
  EXPECT_EQ(StartDoc(dc, &doc), SP_ERROR);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    // Device (0, 0) is the printable area's corner.
    PatBlt(dc, 0, 0, 10 + page, 10, BLACKNESS);
    ASSERT_GT(EndPage(dc), 0);
  }
  // Nothing is there before EndDoc.
  EXPECT_FALSE(fs::exists(home_ + "/score-1.bmp"));
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(fs::exists(home_ + "/score-1.bmp"));
  ASSERT_TRUE(fs::exists(home_ + "/score-2.bmp"));
  std::string page = host::test::ReadWholeFile(home_ + "/score-2.bmp");
  ASSERT_GT(page.size(), 54u);
  EXPECT_EQ(page.substr(0, 2), "BM");
  EXPECT_EQ(BmpPixel(page, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(BmpPixel(page, 50, 50), 0u);
  EXPECT_EQ(BmpPixel(page, 60, 59), 0u);
  EXPECT_EQ(BmpPixel(page, 61, 50), 0xFFFFFFu);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document
  DeleteDC(dc);
  for (const auto& e : fs::directory_iterator(home_)) EXPECT_EQ(e.path().extension(), ".bmp") << e.path();
}

// An abort procedure that cancels after the first page.
int gAbortCalls = 0;
BOOL CALLBACK CancelAfterOne(HDC, int) { return ++gAbortCalls < 1 ? TRUE : FALSE; }

TEST_F(PrintingTest, CancelledAndAbandonedJobsLeaveNoFiles) {
  HDC dc = CreateDC(nullptr, host::gdi::kPrinterName, nullptr, nullptr);
  // A document name with folders and odd characters stays inside the folder.
  DOCINFO doc{sizeof(DOCINFO), "..\\..\\evil/na:me", nullptr, nullptr, 0};
  gAbortCalls = 0;
  EXPECT_GT(SetAbortProc(dc, &CancelAfterOne), 0);
  ASSERT_GT(StartDoc(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(gAbortCalls, 1);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  std::string printed = host::ConfigFolder("Printed");
  EXPECT_TRUE(fs::is_empty(printed));

  // A job whose DC is deleted without EndDoc is dropped.
  SetAbortProc(dc, nullptr);
  ASSERT_GT(StartDoc(dc, &doc), 0);
  StartPage(dc);
  EndPage(dc);
  DeleteDC(dc);
  EXPECT_TRUE(fs::is_empty(printed));

  // A job that ends lands in the folder, named after the document.
  dc = CreateDC(nullptr, host::gdi::kPrinterName, nullptr, nullptr);
  ASSERT_GT(StartDoc(dc, &doc), 0);
  StartPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  int files = 0;
  for (const auto& e : fs::directory_iterator(printed)) {
    ++files;
    EXPECT_EQ(e.path().parent_path(), fs::path(printed));
    EXPECT_EQ(e.path().filename().string().find_first_of("/\\:"), std::string::npos);
  }
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(host::gdi::test::PrintedFiles().empty());
}

}  // namespace
