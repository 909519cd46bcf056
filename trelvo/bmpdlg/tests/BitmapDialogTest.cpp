// The bitmap classes, the surface layout file and the controls drawn from
// bitmaps: answers, messages, geometry and timing as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/afx/File.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/BeautyDialog.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Dib.h"
#include "trelvo/bmpdlg/Display.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/bmpdlg/UniButton.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Little-endian bytes of a bitmap file.
struct Bytes {
  std::vector<uint8_t> b;
  // Appends the low byte first and returns the object, so that header fields can be chained in
  // file order.
  Bytes& u16(uint32_t v) {
    b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
    return *this;
  }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& raw(size_t n, uint8_t v = 0) {
    b.insert(b.end(), n, v);
    return *this;
  }
};

// The defaults describe a readable file: 4 pixels of 24 bits make rows of 12 bytes, so two rows
// need 24 of the 32 bytes written. Each test case spoils one aspect of it.
struct BmpShape {
  uint32_t fileSize = 0;      // 0: the real size
  uint32_t offBits = 0;       // 0: right after the header and table
  uint32_t headerSize = 40;
  int width = 4, height = 2, bits = 24;
  uint32_t clrUsed = 0;
  int tableEntries = 0;       // entries written
  size_t pixelBytes = 32;     // bytes written after the table
  uint16_t type = 0x4D42;
};

// Builds everything after the 14-byte file header first, since that header holds the offset and
// total size. The defaults give offset 14 + 40 = 54 and size 54 + 32 = 86.
std::vector<uint8_t> MakeBmp(const BmpShape& s) {
  Bytes body;
  // The 12-byte core header has 16-bit sizes and three-byte colour entries. Entry i is blue i,
  // green 1, red 2, which a later test looks up.
  if (s.headerSize == 12) {
    body.u32(12).u16(s.width).u16(s.height).u16(1).u16(s.bits);
    for (int i = 0; i < s.tableEntries; ++i) body.b.push_back(i & 0xFF), body.b.push_back(1), body.b.push_back(2);
  } else {
    body.u32(s.headerSize).u32(s.width).u32(s.height).u16(1).u16(s.bits).u32(0).u32(0).u32(0).u32(0).u32(s.clrUsed).u32(0);
    if (s.headerSize > 40) body.raw(s.headerSize - 40);
    // The mask keeps i at 63 or less, so the largest byte is 3 * 63 = 189 and nothing carries into
    // the next one.
    for (int i = 0; i < s.tableEntries; ++i) body.u32(0x00010203u * static_cast<uint32_t>(i & 0x3F));
  }
  // Taken before the pixels are appended, when the body's length still marks where they begin.
  const uint32_t off = s.offBits ? s.offBits : static_cast<uint32_t>(14 + body.b.size());
  body.raw(s.pixelBytes, 0x55);
  Bytes file;
  file.u16(s.type).u32(s.fileSize ? s.fileSize : static_cast<uint32_t>(14 + body.b.size())).u16(0).u16(0).u32(off);
  file.b.insert(file.b.end(), body.b.begin(), body.b.end());
  return file.b;
}

std::string TempPath(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the file into the bitmap; the message boxes shown meanwhile.
BOOL ReadDib(CDIB& dib, const std::vector<uint8_t>& bytes, std::vector<std::string>* messages) {
  const std::string path = TempPath("dib-read.bmp");
  WriteFile(path, bytes);
  // Drops the records of earlier boxes, so only those of this read are added to `messages`.
  host::test::TakeMessageBoxRecords();
  CFile file;
  EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  const BOOL ok = dib.Read(&file);
  for (const auto& r : host::test::TakeMessageBoxRecords()) messages->push_back(r.text);
  return ok;
}

// Sixteen 8-bit pixels fill a row of 16 bytes without padding, hence 256 bytes for 16 rows.
TEST(DibTest, NewBitmapIsBlackEightBitSixteenSquareWithGreyTable) {
  CDIB dib;
  EXPECT_EQ(dib.Width(), 16);
  EXPECT_EQ(dib.Height(), 16);
  EXPECT_EQ(dib.Header()->biBitCount, 8);
  EXPECT_EQ(dib.NumColors(), 256);
  for (int i : {0, 77, 255}) {
    const RGBQUAD q = dib.Info()->bmiColors[i];
    EXPECT_EQ(q.rgbRed, i);
    EXPECT_EQ(q.rgbGreen, i);
    EXPECT_EQ(q.rgbBlue, i);
  }
  ASSERT_EQ(dib.BitsSize(), 256u);
  for (size_t i = 0; i < dib.BitsSize(); ++i) ASSERT_EQ(dib.Bits()[i], 0);
}

// Each damaged file must give exactly one message and leave the bitmap untouched; a good file
// gives none and brings its own width.
TEST(DibTest, ReaderAnswersAndMessages) {
  struct Case {
    const char* name;
    BmpShape shape;
    BOOL ok;
    const char* message;  // none: ""
  };
  BmpShape good;
  BmpShape core;
  // Rows of four 8-bit pixels take 4 bytes, so 8 bytes are exactly the two rows.
  core.headerSize = 12, core.bits = 8, core.tableEntries = 256, core.pixelBytes = 8;
  BmpShape notBm = good;
  // Stored low byte first, this puts "BA" where "BM" belongs.
  notBm.type = 0x4142;
  BmpShape oddHeader = good;
  // MakeBmp pads the header to its stated 64 bytes, so the size alone is what the reader turns
  // down.
  oddHeader.headerSize = 64;
  BmpShape shortRows = good;
  shortRows.pixelBytes = 20, shortRows.fileSize = 0;  // two rows of 12 bytes need 24
  BmpShape offPastSize = good;
  // The whole file has 86 bytes, so the pixels would begin far behind its end.
  offPastSize.offBits = 500;
  BmpShape manyColours = good;
  // An 8-bit image can have 256 colours at most. All 257 entries are really written, so the count
  // is refused and not a short read.
  manyColours.bits = 8, manyColours.clrUsed = 257, manyColours.tableEntries = 257, manyColours.pixelBytes = 8;
  BmpShape sizeBeyondFile = good;
  // The header claims almost 2 GB for a file of 86 bytes.
  sizeBeyondFile.fileSize = 0x7FFFFFF0;
  BmpShape shortTable = good;
  // The header promises 256 entries (1024 bytes) and a size of 1086, but the file stops after 10
  // entries, at byte 94.
  shortTable.bits = 8, shortTable.tableEntries = 10, shortTable.pixelBytes = 0, shortTable.fileSize = 54 + 1024 + 8,
  shortTable.offBits = 54 + 1024;
  const Case cases[] = {
      {"24-bit", good, TRUE, ""},
      {"core 256 colours", core, TRUE, ""},
      {"not BM", notBm, FALSE, "Keine Bitmap-Datei"},
      {"header of 64 bytes", oddHeader, FALSE, "Datei hat kein Windows oder PM DIB-Format"},
      {"rows longer than the data", shortRows, FALSE, "Fehler beim Lesen der Bildbit's"},
      {"offset past the size", offPastSize, FALSE, "Fehler beim Lesen der Bildbit's"},
      {"257 colours", manyColours, FALSE, "Fehler beim Lesen der Farbtabelle!"},
      {"size beyond the file", sizeBeyondFile, FALSE, "Fehler beim Lesen der Bildbit's"},
      {"table cut short", shortTable, FALSE, "Fehler beim Lesen der Farbtabelle!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDIB dib;  // 16 x 16 until a read succeeds
    std::vector<std::string> messages;
    EXPECT_EQ(ReadDib(dib, MakeBmp(c.shape), &messages), c.ok);
    if (c.message[0]) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
      EXPECT_EQ(dib.Width(), 16);  // the old bitmap stays
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dib.Width(), c.shape.width);
    }
  }
  // A file shorter than its file header fails without a message.
  CDIB dib;
  std::vector<std::string> messages;
  // Four bytes, less than the 14 of the file header.
  EXPECT_FALSE(ReadDib(dib, {0x42, 0x4D, 1, 2}, &messages));
  EXPECT_TRUE(messages.empty());
  // A core header shorter than its info read.
  std::vector<uint8_t> shortInfo = MakeBmp(good);
  // Leaves the 14-byte file header and 16 of the 40 bytes of the info header.
  shortInfo.resize(30);
  EXPECT_FALSE(ReadDib(dib, shortInfo, &messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Fehler beim Lesen des BITMAPINFOHEADER");
}

// After reading, the core header has become a 40-byte one and each three-byte entry a quad with a
// zero reserved byte.
TEST(DibTest, CoreFileTriplesBecomeQuads) {
  BmpShape core;
  core.headerSize = 12, core.bits = 8, core.tableEntries = 256, core.pixelBytes = 8;
  CDIB dib;
  std::vector<std::string> messages;
  ASSERT_TRUE(ReadDib(dib, MakeBmp(core), &messages));
  EXPECT_EQ(dib.Header()->biSize, 40u);
  EXPECT_EQ(dib.NumColors(), 256);
  const RGBQUAD q = dib.Info()->bmiColors[7];
  EXPECT_EQ(q.rgbBlue, 7);
  EXPECT_EQ(q.rgbGreen, 1);
  EXPECT_EQ(q.rgbRed, 2);
  EXPECT_EQ(q.rgbReserved, 0);
}

// The header's image size is cut to the bytes really read: 0 becomes 6, 4 stays 4, and the huge
// one becomes 6.
TEST(DibTest, CompressedPixelsAreDrawnNoFurtherThanWhatWasRead) {
  BmpShape rle;
  rle.bits = 8, rle.tableEntries = 256, rle.pixelBytes = 6;
  // Stated sizes of the compressed data: none, within the data, far beyond it.
  const struct {
    uint32_t stated, kept;
  } cases[] = {{0, 6}, {4, 4}, {0x7000000, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stated);
    std::vector<uint8_t> bytes = MakeBmp(rle);
    const uint32_t fields[2] = {1 /* 8-bit runs */, c.stated};
    // Skips the 14-byte file header and 16 bytes of the info header to reach the compression
    // field; the image size follows directly.
    std::memcpy(bytes.data() + 14 + 16, fields, sizeof fields);
    CDIB dib;
    std::vector<std::string> messages;
    ASSERT_TRUE(ReadDib(dib, bytes, &messages));
    EXPECT_EQ(dib.BitsSize(), 6u);
    EXPECT_EQ(dib.Header()->biSizeImage, c.kept);
    // A rectangle copy works on plain rows only.
    CDIB part;
    // The pixels are run-length coded, so a rectangle can't be located by row and column.
    EXPECT_EQ(CopyDibRect(&part, &dib, 0, 0, 2, 1), 0);
  }
}

// An image of 24 bits per pixel has no colour table to build a palette from; the default grey
// bitmap has 256 entries.
TEST(DibTest, PaletteOfTwentyFourBitImageFails) {
  CDIB dib;
  ASSERT_TRUE(dib.Create(4, 4, 3));
  host::test::TakeMessageBoxRecords();
  CDIBPal palette;
  EXPECT_FALSE(palette.Create(&dib));
  const auto shown = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Keine Farbtabelle vorhanden");
  CDIB grey;
  EXPECT_TRUE(palette.Create(&grey));
  EXPECT_EQ(palette.GetEntryCount(), 256);
}

// Rows of three 24-bit pixels are 9 bytes padded to 12, so three rows give 36. The refused bitmap
// must leave the height at 2.
TEST(DibTest, AppendRowsNeedsTheSameWidthAndPutsTheOtherBelow) {
  CDIB top, below, narrow;
  ASSERT_TRUE(top.Create(3, 2, 3));
  ASSERT_TRUE(below.Create(3, 1, 3));
  ASSERT_TRUE(narrow.Create(2, 1, 3));
  std::memset(top.Bits(), 0x11, top.BitsSize());
  std::memset(below.Bits(), 0x22, below.BitsSize());
  EXPECT_FALSE(top.AppendDib(&narrow));
  EXPECT_EQ(top.Height(), 2);
  ASSERT_TRUE(top.AppendDib(&below));
  EXPECT_EQ(top.Height(), 3);
  EXPECT_EQ(top.Header()->biSizeImage, 36u);
  EXPECT_EQ(top.PixelAt(0, 2), RGB(0x22, 0x22, 0x22));  // the bottom row
  EXPECT_EQ(top.PixelAt(0, 0), RGB(0x11, 0x11, 0x11));
}

// A 24-bit bitmap of the size with pixel(x, y) from `look` (y from the top).
template <typename Look>
void Paint24(CDIB& dib, int w, int h, Look look) {
  // ASSERT macros return from the enclosing function, which is why this helper returns void and
  // hands back nothing.
  ASSERT_TRUE(dib.Create(w, h, 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = look(x, y);
      // Rows are stored bottom-up: with h = 2, the top row y = 0 lies in stored row 1. The bytes
      // of a pixel are blue, green, red.
      BYTE* p = dib.Bits() + static_cast<size_t>(h - 1 - y) * dib.Stride() + x * 3;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
}

// Odd source columns are magenta. Drawn at (1, 1), source column 1 falls on canvas column 2, where
// the blue background must show through.
TEST(DibTest, TransparentDrawingLeavesMagentaOut) {
  CDIB dib;
  Paint24(dib, 4, 2, [](int x, int) { return x % 2 ? RGB(255, 0, 255) : RGB(10, 20, 30); });
  skintest::Canvas canvas(6, 4, RGB(0, 0, 200));
  CDC dc;
  dc.Attach(canvas.dc());
  dib.DrawTransparent(&dc, 1, 1);
  dc.Detach();
  EXPECT_EQ(canvas.At(1, 1), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(2, 1), RGB(0, 0, 200));
  EXPECT_EQ(canvas.At(3, 2), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(4, 2), RGB(0, 0, 200));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 200));
}

// Right and bottom are exclusive: 8 and 6 fit the 8 x 6 source, 9 or 7 don't. A negative edge or a
// left beyond the right is refused too.
TEST(SurfaceTest, CopyDibRectLimitsAndPixels) {
  CDIB source;
  Paint24(source, 8, 6, [](int x, int y) { return RGB(x * 10, y * 10, 0); });
  struct Case {
    int l, t, r, b;
    int ok;
  } cases[] = {{0, 0, 8, 6, 1}, {2, 1, 8, 6, 1}, {0, 0, 9, 6, 0}, {0, 0, 8, 7, 0},
               {-1, 0, 4, 4, 0}, {4, 0, 3, 4, 0}, {3, 2, 5, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    CDIB part;
    ASSERT_EQ(CopyDibRect(&part, &source, c.l, c.t, c.r, c.b), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(part.Width(), c.r - c.l);
    EXPECT_EQ(part.Height(), c.b - c.t);
    // Each copied pixel is compared with the source at the rectangle's offset, which would reveal
    // rows taken from the wrong end.
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x) ASSERT_EQ(part.PixelAt(x, y), source.PixelAt(c.l + x, c.t + y));
  }
  CDIB part;
  EXPECT_EQ(CopyDibRect(&part, nullptr, 0, 0, 1, 1), 0);
  // A damaged header whose bit count is no whole number of bytes.
  CDIB odd;
  ASSERT_TRUE(odd.Create(8, 6, 3));
  // 20 bits are two and a half bytes, so columns have no whole-byte position.
  odd.Header()->biBitCount = 20;
  EXPECT_EQ(CopyDibRect(&part, &odd, 0, 0, 4, 3), 0);
}

// Writes the layout file at the path the code under test reads, and removes it after each test.
class SurfaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(GetBitmapFolder());
    std::ofstream out(SurfaceFilePath(), std::ios::trunc);
    out << "[mod]\nSectionOffset=10,20\nknob=5,5,25,15\nflat=5,5,25,0\nseven=7\ncommas=,,,\nempty=\n"
           "titleColor=1,2,3\ntitleHeight=14\nbadColor=1,300,3\nbadHeight=100\n";
  }
  void TearDown() override { fs::remove(SurfaceFilePath()); }
};

// The offset moves both corners: 5,5,25,15 with 10,20 becomes 15,25,35,35. An entry with bottom 0
// comes back unmoved.
TEST_F(SurfaceFile, RectanglesAndOffsets) {
  struct Case {
    const char* key;
    bool offset;
    int ok;
    RECT r;
  } cases[] = {
      {"knob", true, 1, {15, 25, 35, 35}}, {"flat", true, 1, {5, 5, 25, 0}},  {"knob", false, 1, {5, 5, 25, 15}},
      {"seven", false, 1, {7, 0, 0, 0}},   {"commas", false, 1, {0, 0, 0, 0}}, {"missing", false, 0, {0, 0, 1, 1}},
      {"empty", false, 0, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Starts from values no case expects, so an output left unwritten would show.
    RECT r{-5, -5, -5, -5};
    int ok;
    if (c.offset) {
      ok = ReadSurfaceRectOffset("mod", c.key, &r);
    } else {
      int l, t, rr, b;
      ok = ReadSurfaceRect("mod", c.key, &l, &t, &rr, &b);
      r = RECT{l, t, rr, b};
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(r.left, c.r.left);
    EXPECT_EQ(r.top, c.r.top);
    EXPECT_EQ(r.right, c.r.right);
    EXPECT_EQ(r.bottom, c.r.bottom);
  }
  EXPECT_EQ(SkinBorder, 3);
  EXPECT_EQ(SkinCaption, 19);
}

TEST_F(SurfaceFile, ColourAndHeightKeys) {
  COLORREF colour = RGB(9, 9, 9);
  int height = 11;
  ReadSurfaceColorAndHeight("mod", "title", &colour, &height);
  EXPECT_EQ(colour, RGB(1, 2, 3));
  EXPECT_EQ(height, 14);
  // 300 is above the colour limit of 255 and 100 above the height limit of 99, so both inputs have
  // to survive.
  colour = RGB(9, 9, 9), height = 11;
  ReadSurfaceColorAndHeight("mod", "bad", &colour, &height);
  EXPECT_EQ(colour, RGB(9, 9, 9));
  EXPECT_EQ(height, 11);
  // With "Color" appended the key is 255 characters long; no such key exists and the colour stays.
  const std::string longName(250, 't');
  ReadSurfaceColorAndHeight("mod", longName.c_str(), &colour, &height);
  EXPECT_EQ(colour, RGB(9, 9, 9));
}

// A file of the right name with another extension doesn't count, while the extension's letter case
// doesn't matter.
TEST(SurfaceTest, SkinBitmapFileMustBeBmp) {
  const fs::path folder = fs::temp_directory_path() / "skin-files";
  fs::create_directories(folder);
  const std::string slash = folder.string() + "/";
  std::ofstream(slash + "photo.jpg") << "not a bitmap";
  skintest::WriteBmp(slash + "Knob.bMp", 5, 3, [](int, int) { return RGB(1, 2, 3); });
  // Starts as a non-null value to show that the failing call resets it to null.
  CDIB* dib = reinterpret_cast<CDIB*>(1);
  EXPECT_EQ(LoadSkinBitmapFile("photo", slash.c_str(), &dib), 0);
  EXPECT_EQ(dib, nullptr);
  ASSERT_EQ(LoadSkinBitmapFile("Knob", slash.c_str(), &dib), 1);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Width(), 5);
  EXPECT_EQ(dib->PixelAt(4, 2), RGB(1, 2, 3));
  delete dib;
  CDIB* missing = nullptr;
  EXPECT_EQ(LoadSkinDib("none.bmp", slash.c_str(), &missing, nullptr), 0);
  // A failed LoadSkinDib still hands over its bitmap, so the caller deletes it.
  delete missing;
}

// The thumb's centre travels from half a thumb after one end to half a thumb before the other: 40
// of 240 gives 20 to 220. Vertical faders have the maximum at the top, so 50 of 100 lies at 220 -
// 100 = 120.
TEST(FaderGeometryTest, TravelThumbAndValues) {
  const RECT tall{0, 0, 20, 240};
  struct Case {
    bool horizontal;
    int tw, th;
    RECT client;
    int value, min, max;
    int start, end, pos;
  } cases[] = {
      {false, 18, 40, tall, 100, 0, 100, 20, 220, 20},
      {false, 18, 40, tall, 0, 0, 100, 20, 220, 220},
      {false, 18, 40, tall, 50, 0, 100, 20, 220, 120},
      {false, 18, 40, tall, 5, 5, 5, 20, 220, 220},  // max = min: at the end
      {true, 30, 18, {0, 0, 130, 20}, 25, 0, 100, 15, 115, 40},
  };
  for (const Case& c : cases) {
    const FaderGeometry g = ComputeFaderGeometry(c.horizontal, c.tw, c.th, c.client, c.value, c.min, c.max);
    EXPECT_EQ(g.start, c.start);
    EXPECT_EQ(g.end, c.end);
    EXPECT_EQ(g.thumbPos, c.pos);
  }
  // Across, the 18-pixel thumb is centred in 20 pixels, so it spans 1 to 19; along, it reaches 20
  // to either side of 120.
  const FaderGeometry g = ComputeFaderGeometry(false, 18, 40, tall, 50, 0, 100);
  EXPECT_EQ(g.thumb.left, 1);
  EXPECT_EQ(g.thumb.right, 19);
  EXPECT_EQ(g.thumb.top, 100);
  EXPECT_EQ(g.thumb.bottom, 140);
  EXPECT_EQ(FaderValueAt(false, 20, 20, 220, 0, 100), 100);
  EXPECT_EQ(FaderValueAt(false, 220, 20, 220, 0, 100), 0);
  EXPECT_EQ(FaderValueAt(true, 65, 15, 115, 0, 100), 50);
  // With no travel at all the answer is the maximum, which also avoids a division by zero.
  EXPECT_EQ(FaderValueAt(false, 80, 20, 20, 0, 7), 7);
}

// A top-level window that records what its controls send it.
class Owner : public CWnd {
 public:
  struct Sent {
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Sent> sent;
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "owner", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr) != 0;
  }
  // Dispatches queued messages first, so that posted reports are recorded as well as sent ones.
  // All records are dropped afterwards, including those the filter left out.
  std::vector<Sent> Take(UINT only = 0) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (!only || s.message == only) out.push_back(s);
    sent.clear();
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    // The range ends just behind WM_USER + 255, the dual ring's change message, so the controls'
    // own messages are all covered. Recording comes before the default handling.
    if (message == WM_COMMAND || message == WM_VSCROLL || message == WM_HSCROLL || message == WM_LBUTTONUP ||
        message == WM_LBUTTONDBLCLK || (message >= WM_USER && message < WM_USER + 0x100))
      sent.push_back({message, w, l});
    return CWnd::WindowProc(message, w, l);
  }
};

// Packs client coordinates as mouse messages carry them; negative ones fit as signed 16-bit
// values.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Runs one fader through a whole session, so each step starts from the value the one before left
// behind.
TEST(FaderTest, DragWheelDoubleClickAndMessages) {
  Owner owner;
  ASSERT_TRUE(owner.Make());
  RL_Fader fader;
  ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(0, 0, 20, 240), &owner, 77));
  fader.Setup(77, 100, 0, RGB(1, 1, 1), 50, &owner, 0, 0, 0, 0, 0, static_cast<COLORREF>(-1));
  EXPECT_EQ(fader.thumbWidth, 18);
  EXPECT_EQ(fader.thumbHeight, 40);
  owner.Take();
  // Press on the thumb (its centre at 120), drag up 50 pixels.
  fader.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 120));
  // 50 pixels of the 200-pixel travel are a quarter of the range 0 to 100: 50 + 25 = 75.
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 70));
  EXPECT_EQ(fader.GetPos(), 75);
  // (the static control underneath adds its own click notice)
  std::vector<Owner::Sent> sent;
  for (const auto& m : owner.Take())
    if (m.message != WM_COMMAND) sent.push_back(m);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(LOWORD(sent[0].w), 0);
  // The scroll message carries the position in its high word and the code in its low word; the
  // fader's own message has the id and the value.
  EXPECT_EQ(HIWORD(sent[0].w), 75);
  EXPECT_EQ(sent[1].message, WM_FADER_VCHANGE);
  EXPECT_EQ(sent[1].w, 77u);
  EXPECT_EQ(sent[1].l, 75);
  // Past the top: held at 100 with code 7 until the pointer comes back.
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, -60));
  EXPECT_EQ(fader.GetPos(), 100);
  sent = owner.Take(WM_VSCROLL);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(LOWORD(sent[0].w), 7);
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, -40));
  EXPECT_EQ(fader.GetPos(), 100);
  // Shift moves a tenth as fast: 100 pixels down are 10 pixels, 5 units.
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 80));  // back to where the top was left: 20
  const int before = fader.GetPos();
  fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, At(10, 180));
  EXPECT_EQ(before - fader.GetPos(), 5);
  owner.Take();
  fader.SendMessage(WM_LBUTTONUP, 0, At(10, 180));
  sent.clear();
  for (const auto& m : owner.Take())
    if (m.message != WM_COMMAND) sent.push_back(m);
  ASSERT_EQ(sent.size(), 2u);
  // The release reports code 4 first and then passes the button-up itself to the owner.
  EXPECT_EQ(LOWORD(sent[0].w), 4);
  EXPECT_EQ(sent[1].message, static_cast<UINT>(WM_LBUTTONUP));
  // Code-set values are not reported; the wheel steps by 10.
  fader.SetPos(30);
  EXPECT_TRUE(owner.Take().empty());
  // The wheel delta travels as a signed number in the message's first parameter.
  fader.SendMessage(WM_CTRL_WHEEL, static_cast<WPARAM>(-120), 0);
  EXPECT_EQ(fader.GetPos(), 20);
  fader.SendMessage(WM_CTRL_WHEEL, 120, 0);
  EXPECT_EQ(fader.GetPos(), 30);
  EXPECT_EQ(owner.Take(WM_FADER_VCHANGE).size(), 2u);
  // Double-click on the thumb: to the centre 0, then back to 30.
  const int thumbY = fader.thumbRect.top + 20;
  fader.SendMessage(WM_LBUTTONDBLCLK, 0, At(10, thumbY));
  EXPECT_EQ(fader.GetPos(), 0);
  fader.SendMessage(WM_LBUTTONDBLCLK, 0, At(10, fader.thumbRect.top + 20));
  EXPECT_EQ(fader.GetPos(), 30);
  EXPECT_EQ(owner.Take(WM_LBUTTONDBLCLK).size(), 2u);
  // A page click above the thumb steps up by 10; right click reports.
  fader.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 5));
  EXPECT_EQ(fader.GetPos(), 40);
  fader.SendMessage(WM_LBUTTONUP, 0, At(10, 5));
  owner.Take();
  fader.SendMessage(WM_RBUTTONUP, 0, At(10, 5));
  sent = owner.Take(WM_CTRL_RCLICK);
  ASSERT_EQ(sent.size(), 1u);
  // The right click reports the current value, 40 after the page step.
  EXPECT_EQ(sent[0].l, 40);
  fader.DestroyWindow();
  owner.DestroyWindow();
}

// Adds up the intervals 160, 159, 158, 157, 156 and 155 to get the times since the press.
TEST(ButtonTest, RepeatIntervals) {
  // Repeats after 160, 319, 477, 634, 790 and 945 ms, then ever faster.
  int delay = 160, at = 0;
  std::vector<int> times;
  for (int i = 0; i < 6; ++i) {
    at += delay;
    times.push_back(at);
    delay = UniButtonNextRepeatDelay(delay);
  }
  EXPECT_EQ(times, (std::vector<int>{160, 319, 477, 634, 790, 945}));
  struct Step {
    // Covers the jumps and their neighbours: 101 would give 100 and becomes 70, and 0 stays 0.
    int from, to;
  } steps[] = {{152, 151}, {151, 110}, {101, 70}, {66, 45}, {26, 20}, {2, 1}, {1, 0}, {0, 0}};
  for (const Step& s : steps) EXPECT_EQ(UniButtonNextRepeatDelay(s.from), s.to) << s.from;
}

// Two clicks switch on and off again, each sending press, release and click in that order.
TEST(ButtonTest, ToggleCodesAndDragOff) {
  Owner owner;
  ASSERT_TRUE(owner.Make());
  RL_UniButton button;
  ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(10, 10, 40, 30), &owner, 9));
  // Without source bitmaps and without the size-to-image flag, the 30 x 20 client area is what can
  // be clicked.
  button.SetupFromSkin(9, nullptr, nullptr, "", UNIBUTTON_TOGGLE, nullptr, nullptr, nullptr, 0, 0, 30, 20);
  owner.Take();
  std::vector<WORD> codes;
  for (int i = 0; i < 2; ++i) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    for (const auto& s : owner.Take(WM_COMMAND)) {
      EXPECT_EQ(LOWORD(s.w), 9);
      codes.push_back(HIWORD(s.w));
    }
    EXPECT_EQ(button.GetCheck(), i == 0 ? 1 : 0);
  }
  EXPECT_EQ(codes, (std::vector<WORD>{1241, 1242, 0, 1241, 1242, 0}));
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  // Released outside: the press has gone out already, but no release or click follows and the
  // switch stays off.
  button.SendMessage(WM_LBUTTONUP, 0, At(100, 100));
  const auto sent = owner.Take(WM_COMMAND);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(HIWORD(sent[0].w), 1241);
  EXPECT_EQ(button.GetCheck(), 0);
  // Right click and double-click codes.
  button.SendMessage(WM_RBUTTONDOWN, 0, At(5, 5));
  button.SendMessage(WM_RBUTTONUP, 0, At(5, 5));
  button.SendMessage(WM_LBUTTONDBLCLK, 0, At(5, 5));
  std::vector<WORD> more;
  for (const auto& s : owner.Take(WM_COMMAND)) more.push_back(HIWORD(s.w));
  // The right click reports on its release and the double-click on its press, so these two codes
  // are all that arrives.
  EXPECT_EQ(more, (std::vector<WORD>{2, 5}));
  // A push button ignores SetCheck and answers -1; neither call needs a window.
  RL_UniButton push;
  push.SetCheck(1);
  EXPECT_EQ(push.GetCheck(), -1);
  button.DestroyWindow();
  owner.DestroyWindow();
}

// The scale spans 150 degrees to either side of straight up, so 120 of 240 points up, 0 to the
// lower left and 240 to the lower right.
TEST(KnobTest, NeedleAngles) {
  // 300 degrees, max 240, centre (50, 50), needle 40.
  struct Case {
    int value;
    int dx, dy;  // sign of the end point relative to the centre
  } cases[] = {{120, 0, -1}, {0, -1, 1}, {240, 1, 1}};
  for (const Case& c : cases) {
    const POINT e = KnobNeedleEnd(50, 50, 40, c.value, 240, false);
    SCOPED_TRACE(c.value);
    EXPECT_EQ(e.x > 50 ? 1 : e.x < 50 ? -1 : 0, c.dx);
    EXPECT_EQ(e.y > 50 ? 1 : e.y < 50 ? -1 : 0, c.dy);
  }
  EXPECT_EQ(KnobNeedleEnd(50, 50, 40, 120, 240, false).y, 10);
  // Seven o'clock: 30 degrees from straight down.
  const POINT seven = KnobNeedleEnd(50, 50, 40, 0, 240, false);
  // (pi taken as 3.1416 puts it a hair past 30 degrees)
  EXPECT_EQ(seven.x, 29);
  // 40 * cos 30 is about 34.6, so the end lies at 84.6 and is cut to 84.
  EXPECT_EQ(seven.y, 84);
  EXPECT_EQ(KnobNeedleLength(30, 0), 19);
  EXPECT_EQ(KnobNeedleLength(30, KNOB_NEEDLE_6 | KNOB_NEEDLE_FULL), 30);
}

// On a full circle 98 + 10 passes 100 and continues at 8, and 3 - 10 becomes 93. Otherwise the
// value stops at 100 or 0.
TEST(KnobTest, StepsWrapOnlyOnAFullCircleAndDragsDoNotJumpTheGap) {
  EXPECT_EQ(KnobStepValue(98, 10, 100, true), 8);
  EXPECT_EQ(KnobStepValue(98, 10, 100, false), 100);
  EXPECT_EQ(KnobStepValue(3, -10, 100, true), 93);
  EXPECT_EQ(KnobStepValue(3, -10, 100, false), 0);
  // The pointer just right of straight down (about +170 degrees).
  const int dx = 3, dy = 20;
  // The pointer is in the gap between the scale's two ends. Whether 0 stays or turns into a value
  // near the maximum depends on the last argument.
  EXPECT_EQ(KnobValueAtPointer(dx, dy, 0, 240, false), 0);    // stays
  EXPECT_GT(KnobValueAtPointer(dx, dy, 0, 240, true), 200);   // jumps
  EXPECT_EQ(KnobValueAtPointer(0, -20, 30, 240, false), 120); // straight up
  const int repeat[] = {400, 100, 99, 10, 10};
  int d = 400;
  for (size_t i = 1; i < std::size(repeat); ++i) {
    // Skips from 99 to 11 to reach the lower end: 11 becomes 10, and 10 stays 10.
    d = i == 3 ? 11 : d;
    d = KnobNextRepeatDelay(d);
    EXPECT_EQ(d, repeat[i]);
  }
}

// The knob starts at 200 with a default of 120. The first double-click goes to 120, the second
// returns to the remembered 200, and both are reported.
TEST(KnobTest, DoubleClickSwapsDefaultAndPrevious) {
  Owner owner;
  ASSERT_TRUE(owner.Make());
  CRellKnob knob;
  ASSERT_TRUE(knob.Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(0, 0, 40, 40), &owner, 5));
  knob.Setup(5, 240, 120, RGB(255, 0, 255), 200, &owner, KNOB_ANGULAR);
  owner.Take();
  knob.SendMessage(WM_LBUTTONDBLCLK, 0, At(20, 20));
  EXPECT_EQ(knob.GetValue(), 120);
  knob.SendMessage(WM_LBUTTONDBLCLK, 0, At(20, 20));
  EXPECT_EQ(knob.GetValue(), 200);
  const auto changes = owner.Take(WM_KNOB_CHANGE);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].l, 200);
  // A press in the lower-left corner steps down by one.
  knob.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(1, 39));
  EXPECT_EQ(knob.GetValue(), 199);
  knob.SendMessage(WM_LBUTTONUP, 0, At(1, 39));
  knob.SendMessage(WM_CTRL_WHEEL, 120, 0);
  // One wheel notch adds 10 to the 199 left by the press.
  EXPECT_EQ(knob.GetValue(), 209);
  knob.DestroyWindow();
  owner.DestroyWindow();
}

// Steps are limited at the end of the range: 95 + 10 stops at 100, and -35 - 10 at -40. Without a
// limit the sum 105 stands.
TEST(EditTest, StepArithmetic) {
  EXPECT_DOUBLE_EQ(EditEffectiveStep(1.0, false, true, 10, 10), 0.1);
  EXPECT_DOUBLE_EQ(EditEffectiveStep(1.0, true, false, 10, 10), 10.0);
  EXPECT_DOUBLE_EQ(EditEffectiveStep(1.0, false, false, 10, 10), 1.0);
  EXPECT_DOUBLE_EQ(EditIncrement(95.0, 10.0, 100.0), 100.0);
  EXPECT_DOUBLE_EQ(EditIncrement(95.0, 10.0, kEditNoLimit), 105.0);
  EXPECT_DOUBLE_EQ(EditDecrement(-35.0, 10.0, -40.0), -40.0);
  EXPECT_DOUBLE_EQ(EditClamp(400.5, 0.0, 400.0), 400.0);
  // The leading number counts and the unit is ignored; text without a number is 0.
  EXPECT_DOUBLE_EQ(EditNumberOf("12.5 dB"), 12.5);
  EXPECT_DOUBLE_EQ(EditNumberOf("off"), 0.0);
}

TEST(EditTest, KeysWheelAndReports) {
  Owner owner;
  ASSERT_TRUE(owner.Make());
  TWEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &owner, 127));
  edit.Setup(1.0, 100.0, kEditNoLimit, 0);
  edit.SetWindowText("95");
  owner.Take();
  // Page Up takes 95 to the maximum of 100, and the text comes back with two decimals.
  edit.SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
  char text[32];
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "100.00");
  edit.SendMessage(WM_CTRL_WHEEL, static_cast<WPARAM>(-120), 0);
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "99.00");
  // The edit's own change notices come with each text set; ours follow.
  int reports = 0;
  for (const auto& s : owner.Take(WM_COMMAND)) reports += HIWORD(s.w) == 0x300 && LOWORD(s.w) == 127;
  // A lower bound, because the edit control sends notices of the same code on its own account.
  EXPECT_GE(reports, 2);
  // Ctrl+End without a minimum passes on to the edit (the text stays).
  edit.SendMessage(WM_KEYDOWN, VK_END, 0);
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "99.00");
  edit.DestroyWindow();
  owner.DestroyWindow();
}

// Positions map to values in proportion: 100 of 200 pixels is 120 of 240. Downwards the value
// falls, so 25 of 100 lies at 75.
TEST(DualRingTest, PointValuesAndMix) {
  const int w = 200;
  const RECT r{0, 0, w, 100};
  int x, y;
  DualRingValues(r, POINT{w / 2, 50}, 0, 240, 0, 100, &x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 50);
  DualRingValues(r, POINT{w - 1, 0}, 0, 240, 0, 100, &x, &y);
  // The last column is 199, and 199 * 240 / 200 is cut to 238: the maximum isn't reached inside
  // the rectangle.
  EXPECT_EQ(x, (w - 1) * 240 / w);
  const POINT p = DualRingPoint(r, 120, 0, 240, 25, 0, 100);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 75);
  CDIB a, b, out;
  Paint24(a, 4, 2, [](int, int) { return RGB(100, 40, 200); });
  Paint24(b, 4, 2, [](int, int) { return RGB(0, 240, 100); });
  ASSERT_TRUE(out.Create(4, 2, 3));
  DualRingMix(&out, &a, &b, RECT{0, 0, 4, 2}, 0.5f, 0.5f);
  // Half way: blue and green halfway, red unchanged at the middle of y.
  EXPECT_EQ(out.PixelAt(1, 1), RGB(50, 140, 150));
  DualRingMix(&out, &a, &b, RECT{0, 0, 4, 2}, 0.0f, 1.0f);
  // The first factor 0 takes the first image alone, and the second factor 1 doubles its red from
  // 100 to 200.
  EXPECT_EQ(out.PixelAt(0, 0), RGB(200, 40, 200));
  // Without the second image the result is a fixed dark grey instead of a mix.
  DualRingMix(&out, &a, nullptr, RECT{0, 0, 4, 2}, 0.5f, 0.5f);
  EXPECT_EQ(out.PixelAt(0, 0), RGB(10, 10, 10));
}

// On the decibel scale 3277 of 32767 is about -20 dB, which is 30 of the 50 dB from -50 to 0 and
// so 60 of 100 pixels. 102 lies just below -50 dB and shows nothing; values above full scale stop
// at 100.
TEST(MeterTest, PixelsFallOffAndTexts) {
  struct Case {
    int value;
    int pixels;
  } cases[] = {{32767, 100}, {3277, 60}, {102, 0}, {0, 0}, {40000, 100}};
  for (const Case& c : cases) EXPECT_EQ(MeterPixels(c.value, 32767, 100, true, -50, 0), c.pixels) << c.value;
  EXPECT_GT(MeterPixels(110, 32767, 1000, true, -50, 0), 0);
  // The linear scale: half the range gives half of 200 pixels.
  EXPECT_EQ(MeterPixels(16384, 32768, 200, false, -50, 0), 100);
  EXPECT_EQ(MeterFallOff(100, 200), 90);
  EXPECT_EQ(MeterFallOff(5, 200), 0);
  // A negative value that rounds to zero must lose its minus sign.
  EXPECT_EQ(FormatStaticFloat(-0.004f, 2), "0.00");
  EXPECT_EQ(FormatStaticFloat(-0.02f, 2), "-0.02");
  EXPECT_EQ(FormatStaticFloat(-0.04f, 1), "0.0");
  EXPECT_EQ(FormatStaticFloat(1.23456f, 3), "1.235");
  auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 5; };
  // At 5 pixels a character, 35 pixels hold seven: four letters and three dots. "abc" stays whole
  // although it is wider than 5 pixels.
  EXPECT_EQ(ShortenToFit("abcdefghij", 35, width), "abcd...");
  EXPECT_EQ(ShortenToFit("abc", 5, width), "abc");
  EXPECT_EQ(ShortenToFit("short", 100, width), "short");
}

// With 2 as the first argument, raising the second from 0 to 1 darkens both the light and the dark
// colour.
TEST(ColourControlsTest, BevelColoursAndDither) {
  COLORREF light, dark;
  BevelColours(2, 0, &light, &dark);
  EXPECT_EQ(light, RGB(255, 255, 255));
  EXPECT_EQ(dark, RGB(127, 127, 127));
  BevelColours(2, 1, &light, &dark);
  EXPECT_EQ(light, RGB(223, 223, 223));
  EXPECT_EQ(dark, RGB(85, 85, 85));
  BevelColours(1, 0, &light, &dark);
  EXPECT_EQ(dark, RGB(128, 128, 128));
  skintest::Canvas canvas(4, 4);
  CDC dc;
  dc.Attach(canvas.dc());
  DrawDitherRect(&dc, RECT{0, 0, 4, 4}, RGB(255, 0, 0));
  DrawBevel(&dc, RECT{0, 0, 4, 4}, 0);  // nothing for width 0
  dc.Detach();
  // The given colour and the grey alternate like a chessboard. These pixels also show that the
  // bevel of width 0 drew nothing over them.
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(1, 0), RGB(192, 192, 192));
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
}

TEST(BeautyDialogTest, WheelIsForwardedAsControlWheel) {
  Owner target;
  ASSERT_TRUE(target.Make());
  // The window must be visible and under the cursor, because the wheel goes to whatever window is
  // found there.
  target.ShowWindow(SW_SHOW);
  SetCursorPos(50, 50);
  target.Take();
  ForwardWheel(-120);
  const auto sent = target.Take(WM_CTRL_WHEEL);
  ASSERT_EQ(WindowFromPoint(POINT{50, 50}), target.GetSafeHwnd());
  ASSERT_EQ(sent.size(), 1u);
  // The cast brings back the sign of the delta, which travelled in an unsigned parameter.
  EXPECT_EQ(static_cast<LONG>(sent[0].w), -120);
  target.DestroyWindow();
}

}  // namespace

namespace {

// A small modeless dialog template of its own number.
void RegisterTestDialog(int id) {
  host::DialogResource d = host::MakeDialogResource(id, "Skinned", WS_POPUP | DS_SETFONT, 40, 30);
  host::RegisterDialog(nullptr, d);
}

// The window must take the background's 120 x 90 pixels and not the template's own size.
TEST(BitmapDialogTest, TakesItsBackgroundsSizeAndDragsOnlyWhenMovable) {
  RegisterTestDialog(4711);
  // Declared outside the loop, so it outlives both dialogs that paint from it.
  CDIB background;
  ASSERT_TRUE(background.Create(120, 90, 3));
  for (int movable : {1, 0}) {
    SCOPED_TRACE(movable);
    CBitmapDialog dialog(4711, nullptr);
    EXPECT_EQ(dialog.SetBitmaps(&background, nullptr, movable), 1);
    ASSERT_TRUE(dialog.CreateModeless());
    CRect r;
    dialog.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 120);
    EXPECT_EQ(r.Height(), 90);
    // Grab the client point (10, 10) and move the pointer 30 right, 20 down.
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // The pointer moves from (10, 10) to (40, 30) in client coordinates, and a movable dialog
    // follows by the difference of 30 and 20.
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30));
    dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 30));
    CRect after;
    dialog.GetWindowRect(&after);
    EXPECT_EQ(after.left - r.left, movable ? 30 : 0);
    EXPECT_EQ(after.top - r.top, movable ? 20 : 0);
    EXPECT_EQ(dialog.dragging, 0);
    dialog.DestroyWindow();
  }
}

// A processing dialog that records whether it was asked to close.
class ClosingDialog : public CBeautyDialog {
 public:
  ClosingDialog(DWORD flags) : CBeautyDialog(4712, nullptr, flags) {}
  bool closed = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    // Swallows the message, so the window still exists when the test looks at `closed` and then
    // destroys it itself.
    if (message == WM_CLOSE) {
      closed = true;
      return 0;
    }
    return CBeautyDialog::WindowProc(message, w, l);
  }
};

// Closing takes both the flag and a drag under way; either one alone leaves the dialog open.
TEST(BeautyDialogTest, ClosesAfterADragOnlyWithItsFlag) {
  RegisterTestDialog(4712);
  struct Case {
    DWORD flags;
    int dragging;
    bool closes;
  } cases[] = {{BEAUTY_DEFAULT, 1, false}, {BEAUTY_CLOSE_AFTER_DRAG, 1, true}, {BEAUTY_CLOSE_AFTER_DRAG, 0, false}};
  for (const Case& c : cases) {
    ClosingDialog dialog(c.flags);
    ASSERT_TRUE(dialog.Create(4712, nullptr));
    // Sets the state directly instead of playing a drag, so only the button-up handler is tested.
    dialog.dragging = c.dragging;
    dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(dialog.closed, c.closes) << std::hex << c.flags;
    dialog.DestroyWindow();
  }
}

}  // namespace
