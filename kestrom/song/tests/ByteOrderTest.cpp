// Byte-order conversion: the layouts, the field rules and the header limit,
// the event rules, and a whole song written by the other byte order's
// program brought back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "kestrom/song/ByteOrder.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::Layout;
using kestrom::testing::SongTest;

// Tests the conversion of songs from the opposite byte order at three levels: single fields and
// layout strings, event cells, and whole songs. For the whole songs, OtherByteOrder rewrites the
// fixture's block in place as the other program would have stored it, and ConvertSongByteOrder
// then has to bring it back. The writer is a separate statement of the cell rules, so a change to
// those rules in the converter has to be matched there and in the literal cell bytes of the event
// test.
constexpr int32_t kBeat = 960 << 8;

// The string goes into a static list so that its characters outlive the call. Callers use the
// pointer within the same expression, before another push_back can move the stored strings.
const uint8_t* Built(const char* text) {
  static std::vector<std::string> keep;
  keep.push_back(kestrom::BuildLayout(text));
  return reinterpret_cast<const uint8_t*>(keep.back().c_str());
}

TEST(ByteOrderLayouts, EachLayoutCoversItsStructure) {
  struct Case {
    Layout layout;
    size_t size;
  } const cases[] = {{Layout::SongHeader, 382},     {Layout::SequenceHeader, 148},  {Layout::TrackEntry, 14},
                     {Layout::ExtraBlockHead, 14},  {Layout::ExtraBlockElement, 36}, {Layout::EnvObjectCommon, 64},
                     {Layout::DataBlock, 8}};
  for (const Case& c : cases) {
    const uint8_t* l = kestrom::LayoutString(c.layout);
    ASSERT_NE(*l, 0);
    EXPECT_EQ(kestrom::LayoutSize(l), c.size);
  }
  struct Type {
    int type;
    size_t size;
  } const types[] = {{0, 18},  {4, 18},  {5, 18},  {13, 18}, {1, 10},  {2, 10},  {3, 10},  {14, 10}, {16, 10},
                     {6, 28},  {7, 42},  {10, 10}, {11, 44}, {15, 138}, {17, 48}, {18, 44}, {23, 20}, {24, 16},
                     {26, 4}};
  for (const Type& t : types) {
    ASSERT_NE(kestrom::EnvTypeLayout(t.type), nullptr) << t.type;
    EXPECT_EQ(kestrom::LayoutSize(kestrom::EnvTypeLayout(t.type)), t.size) << t.type;
  }
  // With the 19 types above, these eight account for every type number from 0 to 26.
  for (int none : {8, 9, 12, 19, 20, 21, 22, 25}) EXPECT_EQ(kestrom::EnvTypeLayout(none), nullptr) << none;
  // A layout entry reads offset:code or offset:count x code, and the offsets must join up exactly,
  // else the result is empty. Code 7 is four bytes long, so the next field has to start at 4:
  // offset 6 leaves a gap, and after two of them offset 4 overlaps.
  EXPECT_EQ(kestrom::BuildLayout("0:7 6:11"), "");   // a gap
  EXPECT_EQ(kestrom::BuildLayout("0:2x7 4:11"), "");  // an overlap
  // A repeat is stored as 2, the code, then the count with its high byte first: 300 = 0x012C gives
  // 1 and 0x2C.
  EXPECT_EQ(kestrom::BuildLayout("0:300x3"), std::string("\2\3\1\x2C", 4));
}

TEST(ByteOrderLayouts, ConvertingTwiceGivesTheBytesBack) {
  std::mt19937 random(7);
  std::vector<const uint8_t*> layouts;
  for (Layout l : {Layout::SongHeader, Layout::SequenceHeader, Layout::TrackEntry, Layout::ExtraBlockHead,
                   Layout::ExtraBlockElement, Layout::EnvObjectCommon, Layout::DataBlock})
    layouts.push_back(kestrom::LayoutString(l));
  for (int t = 0; t < 27; ++t)
    if (const uint8_t* l = kestrom::EnvTypeLayout(t)) layouts.push_back(l);
  for (const uint8_t* l : layouts) {
    const size_t size = kestrom::LayoutSize(l);
    // The eight spare bytes let the comparisons below notice a write past the structure.
    std::vector<uint8_t> bytes(size + 8);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> original = bytes;
    EXPECT_EQ(SwapByLayout(bytes.data(), l), bytes.data() + size);
    // Without this check a conversion that did nothing would pass the round trip.
    EXPECT_NE(bytes, original);
    SwapByLayout(bytes.data(), l);
    EXPECT_EQ(bytes, original);
  }
}

TEST(ByteOrderFields, CodesAndTheHeaderLimit) {
  uint8_t b[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  SwapField(b, kSwapLong);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  // The calls build on each other's result: a cell reverses its first four bytes and exchanges the
  // last two, so 4 3 2 1 5 6 becomes 1 2 3 4 6 5.
  SwapField(b, kSwapCell);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{1, 2, 3, 4, 6, 5}));
  // Three plain bytes are only stepped over; the comparison after the next call would show any
  // change to them.
  EXPECT_EQ(SwapField(b, kSwapBytes3), b + 3);
  EXPECT_EQ(SwapFields(b, kSwapWord2, 2), b + 8);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{2, 1, 4, 3, 5, 6, 8, 7}));

  // A field that ends beyond the limit stays as it is.
  uint8_t c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The second long covers bytes 4 to 7 and the limit is at 6, so it is left whole, not converted
  // in part.
  SwapByLayoutLimited(c, Built("0:7 4:7"), c + 6);
  EXPECT_EQ(std::vector<uint8_t>(c, c + 8), (std::vector<uint8_t>{4, 3, 2, 1, 5, 6, 7, 8}));
  // A header-size word sets the limit: here 4 bytes from the structure start.
  uint8_t d[8] = {0x00, 0x04, 1, 2, 3, 4, 5, 6};
  // Code 16 reads the size in the foreign order, 00 04 = 4, before swapping it. The word at 2 ends
  // at 4 and is converted; the long at 4 ends at 8 and is not.
  SwapByLayout(d, Built("0:16 2:11 4:7"));
  EXPECT_EQ(std::vector<uint8_t>(d, d + 8), (std::vector<uint8_t>{0x04, 0x00, 2, 1, 3, 4, 5, 6}));

  kestrom::test::RecordAlerts(true);
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 1; });
  const uint8_t unknown[] = {17, 11, 0};
  uint8_t e[3] = {1, 2, 3};
  // An unknown code raises the alert and passes over one byte, so the word that follows still
  // swaps bytes 1 and 2.
  EXPECT_EQ(SwapByLayout(e, unknown), e + 3);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 3), (std::vector<uint8_t>{1, 3, 2}));
  auto records = kestrom::test::TakeAlertRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "[1][unknown Swap Type][Exit]");
  kestrom::test::SetAlertResponder(nullptr);
  kestrom::test::RecordAlerts(false);
}

// What the program of the other byte order writes for a song of ours, with
// its addresses counted from `base`.
class OtherByteOrder {
 public:
  // The block size is read here, while the header is still in our order; Write makes those fields
  // unreadable.
  OtherByteOrder(uint8_t* song, uint32_t base)
      : song_(song), delta_(base - kSongVirtualBase), size_(SongBlockSize(song)) {}
  uint32_t SongSize() const { return size_; }

  // Converts from the inside out: objects first, then the table entries, the section pointers and
  // the header last, because each step finds its data through the structures converted after it.
  void Write() {
    std::set<uint8_t*> done;
    EventList(NullObject(song_), false);
    EventList(RecordObject(song_), false);
    done.insert(NullObject(song_));
    done.insert(RecordObject(song_));
    for (int t = 0; t < kTableCount; ++t) {
      for (int32_t n = 0; n + 4 <= TableSizeOf(song_, t); n += 4) {
        uint8_t* o = EntryObject(song_, TableStart(song_, t) + n);
        // Several entries may lead to one object, and swapping it a second time would put it back
        // into our order.
        if (!done.insert(o).second) continue;
        if (t == 1 || t == 3 || t == 16 || t == 22 || t == 23)
          EventList(o, t == 1);
        else if (t == 20)
          Environment(o);
        else if (t == 6 && GetU16(o + 2) != kStatusDataBlock)
          SwapByLayout(o, kestrom::LayoutString(Layout::DataBlock));
        else if (t != 6)
          SwapField(o, kSwapWord);
      }
    }
    // The space from the song header up to the null object is treated as table entries of four
    // bytes. Each address is moved by the base difference before it is swapped, since the sum
    // needs our byte order.
    for (uint8_t* p = song_ + kSongHeaderSize; p < NullObject(song_); p += 4) {
      Put32(p, GetU32(p) + delta_);
      SwapField(p, kSwapLong);
    }
    for (int k = 0; k < kSectionCount; ++k) {
      SetSectionPointer(song_, k, SectionPointer(song_, k) + delta_);
      SwapField(song_ + kSectionPointers + 4 * k, kSwapLong);
    }
    Put32(song_ + SongField::BaseAddress, kSongVirtualBase + delta_);
    Put32(song_ + SongField::UsedEnd, GetU32(song_ + SongField::UsedEnd) + delta_);
    SwapByLayout(song_, kestrom::LayoutString(Layout::SongHeader));
    SwapByLayout(song_ + kSongRecordSize, kestrom::LayoutString(Layout::SongHeader));
    // The two word arrays lie back to back: 100 words from 1088 end at 1288, where the next 150
    // begin.
    SwapFields(song_ + 1088, kSwapWord, 100);
    SwapFields(song_ + 1288, kSwapWord, 150);
    // The loader sets the block end from the handle it read the file into.
    AttachSongBlock(song_, GetU32(song_ + 34) ? SongSize() : 0);
  }

  // Offsets of the bytes that do not come back (the tempo value cells' byte 5).
  std::vector<size_t> unrecoverable;

 private:
  // Writes one event list in the foreign order. Header size and track bytes are read first and the
  // sequence header is swapped last. In marker mode every cell is a plain cell; otherwise a SysEx
  // event or a tempo event of the tested kind changes how the cells after it are stored.
  void EventList(uint8_t* o, bool marker) {
    const int header = GetU16(o), tracks = Get16(o + 4);
    uint8_t* p = o + header;
    bool sysex = false;
    int tempo = 0;
    for (;; p += kCellSize) {
      // The cell is read before any swap, so the tests on sign, status and end below work on our
      // order.
      int32_t w = Get32(p);
      // SysEx data keeps its byte order and only the continuation mark moves, from byte 3 to byte
      // 0: 01 02 03 84 05 06 is written as 81 02 03 04 05 06. The first cell without the sign ends
      // the run and is handled as a normal event.
      if (sysex && w < 0) {
        p[0] |= 0x80;
        p[3] &= 0x7F;
        continue;
      }
      sysex = false;
      if (tempo) {
        uint8_t d[6];
        std::memcpy(d, p, 6);
        if (tempo == 2) {
          const uint8_t c[6] = {d[5], d[4], d[3], d[2], d[1], d[0]};
          std::memcpy(p, c, 6);
        } else {
          // In the second tempo cell the converter sets the top bit of the byte that returns to
          // position 5, so its original value is lost. The offset is noted so that the comparison
          // can allow for it.
          const uint8_t c[6] = {d[4], d[5], d[3], d[2], d[1], d[0]};
          std::memcpy(p, c, 6);
          unrecoverable.push_back(static_cast<size_t>(p - song_) + 5);
        }
        --tempo;
        continue;
      }
      SwapField(p, kSwapCell);
      // The end cell has already been swapped when the loop stops.
      if (w >= kEndCell) break;
      if (marker || w < 0) continue;
      if ((w & 0xFF) == kStatusSysEx) sysex = true;
      // Two cells follow, and the counter picks their form: 2 for the time cell, 1 for the tempo
      // cell.
      if ((w & 0xFF) == kStatusTempo && (p[4] & 0x7F) == 0x7F) tempo = 2;  // bytes 4 and 5 are exchanged now
    }
    for (int i = 0; i < tracks / kTrackEntrySize; ++i)
      SwapByLayout(o + kTrackListOffset + kTrackEntrySize * i, kestrom::LayoutString(Layout::TrackEntry));
    SwapByLayout(o, kestrom::LayoutString(Layout::SequenceHeader));
  }
  void Environment(uint8_t* o) {
    // The type is read from byte 3 before the common part is swapped. The part of its own starts
    // at 64, right behind the common layout's 64 bytes; types without a layout have only the
    // common part converted.
    if (const uint8_t* part = kestrom::EnvTypeLayout(o[3])) SwapByLayout(o + 64, part);
    SwapByLayout(o, kestrom::LayoutString(Layout::EnvObjectCommon));
  }
  uint8_t* song_;
  uint32_t delta_;
  uint32_t size_;
};

class ByteOrderTest : public SongTest {};

TEST_F(ByteOrderTest, ASongFromTheOtherByteOrderComesBack) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, kBeat);
  AddEvent(s, kBar1 + kBeat, 0xB2, 7, 99);
  uint8_t* sysex = AddEvent(s, kBar1 + 2 * kBeat, 0xF0, 0x41, 0x10, 3);
  // The sign bit in byte 3 marks each of these as a continuation cell. The 0x83 put into byte 5 of
  // the second one checks that a high bit elsewhere in the data survives.
  Put32(sysex + 6, 0x80010203u);
  Put32(sysex + 12, 0x81040506u);
  sysex[16] = 0x05;
  sysex[17] = 0x83;
  AddLaunch(kRootFolder, kBar1, 2, s);
  InsertTempoChange(0, kBar1 + 4 * 3840 * 256, 0x1000, 1400000, 1, false);
  StructLock();
  uint8_t* marker = SeqObjectForWrite(6, 0, 40);
  StructUnlock();
  Put16(marker + 2, kStatusDataBlock);
  RefreshSongCache();
  Alerts();

  std::vector<uint8_t> original(Block(), Block() + kBlockSize);
  // A base other than the song's own makes the converter relocate the stored addresses as well as
  // swap them.
  OtherByteOrder other(Block(), 0x00400000u);
  other.Write();
  ASSERT_EQ(GetU32(Block()), kSwappedSongMagic);

  ASSERT_TRUE(ConvertSongByteOrder());
  RefreshSongCache();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Converting Song from|Mac or Atari version.][OK]"});
  EXPECT_EQ(kestrom::DroppedObjectCount(), 0);
  // The counter rises by design, so it is put back before the block is compared byte by byte.
  EXPECT_EQ(Block()[SongField::SwapCounter], original[SongField::SwapCounter] + 1);
  Block()[SongField::SwapCounter] = original[SongField::SwapCounter];
  for (size_t at : other.unrecoverable) {
    // Each noted byte must differ by its top bit at most, and is then restored for the comparison.
    EXPECT_EQ(Block()[at], original[at] | 0x80);
    Block()[at] = original[at];
  }
  size_t differences = 0;
  // All differing bytes are counted, but only the first ten are reported one by one.
  for (size_t i = 0; i < original.size(); ++i)
    if (Block()[i] != original[i] && differences++ < 10) ADD_FAILURE() << "byte " << i;
  EXPECT_EQ(differences, 0u);
}

TEST(ByteOrderEvents, TempoSysExAndLaunchCells) {
  // Cells as the other byte order's program wrote them.
  std::vector<uint8_t> cells = {
      0x00, 0x96, 0x00, 0x60, 0x7F, 0x01,  // tempo event (kind 1)
      0xA1, 0xA2, 0x83, 0x04, 0x05, 0x06,  // its time cell
      0xB1, 0x32, 0x13, 0x14, 0x15, 0x16,  // its tempo cell
      0x00, 0x96, 0x01, 0xF0, 0x10, 0x41,  // SysEx
      0x81, 0x02, 0x03, 0x04, 0x05, 0x06,  // its data, in order
      0x00, 0x96, 0x02, 0x20, 0x00, 0x00,  // launch
      0x81, 0x00, 0x00, 0x00, 0x00, 0x00,  // its three cells
      0x00, 0x04, 0xFF, 0xFD, 0x00, 0x40,  //
      0x86, 0x06, 0x00, 0x00, 0x12, 0x34,  //
      0x7F, 0x00, 0x00, 0x00, 0x00, 0x00,  // end
      0x11, 0x22, 0x33, 0x44, 0x55, 0x66,  // not part of the list
  };
  std::vector<uint8_t> original = cells;
  // The range given runs past the end cell, so the last six bytes must stay untouched because the
  // list ends, not because the buffer does.
  kestrom::ConvertEventCells(cells.data(), cells.data() + cells.size(), false);
  const std::vector<uint8_t> expected = {
      0x60, 0x00, 0x96, 0x00, 0x01, 0x7F,  //
      0x06, 0x05, 0x04, 0x83, 0xA2, 0xA1,  // c5 c4 c3 c2|80 c1 c0
      0x16, 0x15, 0x14, 0x93, 0xB1, 0xB2,  // c5 c4 c3 c2|80 c0 c1|80
      0xF0, 0x01, 0x96, 0x00, 0x41, 0x10,  //
      0x01, 0x02, 0x03, 0x84, 0x05, 0x06,  // the mark moves to the sign bit
      0x20, 0x02, 0x96, 0x00, 0x00, 0x00,  //
      0x00, 0x00, 0x00, 0x81, 0x00, 0x00,  //
      0xFD, 0xFF, 0x04, 0x00, 0x40, 0x00,  //
      0x00, 0x00, 0x06, 0x86, 0x34, 0x12,  //
      0x00, 0x00, 0x00, 0x7F, 0x00, 0x00,  //
      0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
  };
  EXPECT_EQ(cells, expected);
  // In marker mode every cell is a plain cell.
  std::vector<uint8_t> marker = original;
  kestrom::ConvertEventCells(marker.data(), marker.data() + marker.size(), true);
  // The cell after the tempo event is now swapped as a plain one, A1 A2 83 04 05 06 to 04 83 A2 A1
  // 06 05, with no mark added.
  EXPECT_EQ(std::vector<uint8_t>(marker.begin() + 6, marker.begin() + 12),
            (std::vector<uint8_t>{0x04, 0x83, 0xA2, 0xA1, 0x06, 0x05}));
}

TEST_F(ByteOrderTest, DroppedObjectsWarningsAndTheCounter) {
  StructLock();
  ASSERT_NE(AllocTableEntry(12, 40), nullptr);
  ASSERT_NE(AllocTableEntry(6, 20), nullptr);
  StructUnlock();
  Put16(SeqTableEntry(6, 0) + 2, 0x34);  // a marker text of no known kind
  Block()[SongField::SwapCounter] = 253;
  // The pointer is fetched before Write, which turns the table addresses used for the lookup into
  // the foreign order.
  uint8_t* plain = SeqTableEntry(12, 0);
  OtherByteOrder other(Block(), kSongVirtualBase);
  other.Write();
  // In the other byte order the plain object's size word reads 0x8000 or more.
  plain[0] |= 0x80;
  ASSERT_TRUE(ConvertSongByteOrder());
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Converting Song from|Mac or Atari version.][OK]",
                                                "[1][Warning!|Couldn't convert marker text.][Ok]"}));
  EXPECT_EQ(kestrom::DroppedObjectCount(), 1);
  EXPECT_EQ(SeqEmpty(12, 0), 2);
  // From 253 the counter goes to 252 instead of 254; like the usual step of one, this still
  // changes odd to even.
  EXPECT_EQ(Block()[SongField::SwapCounter], 252);
  EXPECT_EQ(SeqName(kRootFolder), " Root");
}

TEST_F(ByteOrderTest, SongsThatCannotBeConverted) {
  // Older songs keep their section pointers elsewhere until they are raised.
  Put16(Block() + SongField::Version, 1000);
  OtherByteOrder(Block(), kSongVirtualBase).Write();
  EXPECT_FALSE(ConvertSongByteOrder());
  // Stored addresses that do not describe the block.
  SetUp();
  OtherByteOrder(Block(), kSongVirtualBase).Write();
  // Stored after Write and therefore read with its bytes reversed, as 0x7FFFFFFF, far outside the
  // block.
  Put32(Block() + kSectionPointers + 4 * kRecordSection, 0xFFFFFF7Fu);
  EXPECT_FALSE(ConvertSongByteOrder());
}

TEST(ByteOrderNotation, HeaderOfTheOlderNotationSequencer) {
  std::vector<uint8_t> data(8000, 0);
  data[0] = 0x3B;
  data[1] = 0x9E;
  data[66] = 0x01;
  data[1024] = 0x00;
  data[1027] = 0x40;
  // Accepted by the first word and the length together: the two buffers below each fail one of
  // them, 7000 bytes with the right word and 8000 bytes with a zero word.
  EXPECT_TRUE(SwapNotationHeader(data.data(), data.size()));
  EXPECT_EQ(data[0], 0x9E);
  EXPECT_EQ(data[67], 0x01);
  // The four bytes 00 00 00 40 are swapped as one long; two separate word swaps would give a
  // different value.
  EXPECT_EQ(Get32(data.data() + 1024), 0x40);
  std::vector<uint8_t> shorter(7000, 0);
  shorter[0] = 0x3B;
  shorter[1] = 0x9E;
  EXPECT_FALSE(SwapNotationHeader(shorter.data(), shorter.size()));
  std::vector<uint8_t> other(8000, 0);
  EXPECT_FALSE(SwapNotationHeader(other.data(), other.size()));
}

}  // namespace
