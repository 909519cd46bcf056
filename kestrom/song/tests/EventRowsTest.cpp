// Event rows drawn through the drawing port into a window, with every text
// the port draws recorded and laid out in character cells.
#include "kestrom/song/EventRows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

class EventRowsTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    window_ = kestrom::testing::MakeTestWindow("EventRowsWindow", "rows", 0, 0, 900, 300);
    dc_ = GetDC(window_);
    SetPortDC(dc_, window_);
    TextFont(0);
    kestrom::test::SetTextRecorder([this](int x, int y, const char* text) {
      std::string& line = lines_[y];
      const size_t at = static_cast<size_t>(x / Port().cellWidth);
      const std::string t = text;
      if (line.size() < at + t.size()) line.resize(at + t.size(), ' ');
      line.replace(at, t.size(), t);
    });
    seq_ = NewSequence();
    view_.object = static_cast<int16_t>(seq_);
  }
  void TearDown() override {
    kestrom::test::SetTextRecorder(nullptr);
    RowFieldEditing() = nullptr;
    RowTextEditing() = nullptr;
    SetPortDC(nullptr, nullptr);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
    SongTest::TearDown();
  }
  // The row of a cell as drawn at y 0.
  std::string Draw(uint8_t* cell) {
    lines_.clear();
    FormatEventText(view_, 0, 0, cell);
    return lines_[0];
  }
  static std::string At(const std::string& row, size_t column, size_t n) {
    return column < row.size() ? row.substr(column, n) : std::string();
  }
  uint8_t* MakeEnv(int32_t number, int type, int size) {
    StructLock();
    uint8_t* o = SeqObjectForWrite(kEnvTable, number, size);
    StructUnlock();
    EXPECT_NE(o, nullptr);
    o = GetEnvObject(number);
    o[EnvField::Type] = static_cast<uint8_t>(type);
    Put16(o + EnvField::CableList, static_cast<uint16_t>(size));  // no cables
    std::memcpy(o + EnvField::Name, " Obj", 4);
    return o;
  }
  // Gives an object one cable (its last two bytes) to another.
  void Cable(int32_t from, int32_t to) {
    uint8_t* o = GetEnvObject(from);
    const int size = GetU16(o);
    Put16(o + EnvField::CableList, static_cast<uint16_t>(size - 2));
    Put16(o + size - 2, static_cast<uint16_t>(to));
  }
  // A SysEx event with the given data bytes, its cells as the MIDI file
  // reader makes them.
  uint8_t* AddSysEx(int32_t position, const std::vector<uint8_t>& data, bool endMark = true) {
    const int rest = static_cast<int>(data.size()) - 2;
    const int cells = 1 + (rest + 5) / 6;
    uint8_t* e = AddEvent(seq_, position, kStatusSysEx, data[0], data[1], cells);
    for (int c = 1; c < cells; ++c) {
      uint8_t* cell = e + 6 * c;
      std::memset(cell, 0, 6);
      const int n = std::min(6, rest - 6 * (c - 1));
      for (int i = 0; i < n; ++i) cell[i] = data[static_cast<size_t>(2 + 6 * (c - 1) + i)];
      cell[3] |= 0x80;
      if (n < 6) cell[5] = static_cast<uint8_t>(0x80 | n);
      if (c == cells - 1 && endMark) cell[4] |= 0x80;
    }
    return e;
  }

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  std::map<int, std::string> lines_;
  int32_t seq_ = -1;
  RowView view_;
};

TEST_F(EventRowsTest, HeadRowsShowTypeChannelDataAndInfo) {
  view_.kind = 0;  // a view without names
  struct Case {
    uint8_t status, data1, data2;
    const char* type;
    const char* num;
    const char* val;
    const char* info;
  } cases[] = {
      {0x91, 60, 100, "  Note ", "  C3", " 100", nullptr},
      {0xB0, 7, 90, " Control", "   7", "  90", " Volume       "},
      {0xB0, 3, 10, " Control", "   3", "  10", "       Ctrl 3 "},
      {0xB2, 121, 0, " Control", " 121", "   0", " Reset Ctrls. "},
      {0xB0, 0, 1, " Control", "   0", "   1", " Bank MSB     "},
      {0xB5, 10, 64, " Control", "  10", "  64", " Pan          "},
      {0xB0, 64, 127, " Control", "  64", " 127", " Sustain      "},
      {0xB0, 127, 0, " Control", " 127", "   0", " Poly Mode On "},
      {0xE0, 0, 0x40, " PitchBd", "   0", "  64", "   =  8192"},
      {0xA3, 61, 20, " P-Press", " C#3", "  20", nullptr},
      {0xD0, 0, 33, " C-Press", "    ", "  33", nullptr},
      {kStatusSysEx, 0x43, 0x10, " SysEx ", "  67", "  16", "        Yamaha"},
  };
  int32_t pos = kBar1;
  for (const Case& c : cases) {
    uint8_t* e = c.status == 0x91 ? AddNote(seq_, pos, c.data1, c.data2, 960 << 8)
                                  : AddEvent(seq_, pos, c.status, c.data1, c.data2);
    if (c.status == 0x91) e[0] = 0x91;
    const std::string row = Draw(e);
    SCOPED_TRACE(row);
    EXPECT_EQ(At(row, 2, 13), "    1 1 1   1");
    EXPECT_EQ(At(row, 15, 7), std::string(c.type).substr(0, 7));
    if (c.status < kStatusSysEx) {
      EXPECT_EQ(At(row, 22, 3), "  " + std::to_string((c.status & 15) + 1));
    }
    EXPECT_EQ(At(row, 27, 4), c.num);
    EXPECT_EQ(At(row, 31, 4), c.val);
    if (c.info) {
      EXPECT_EQ(At(row, 35, std::strlen(c.info)), c.info);
    }
  }
  // The note's length: one beat (960 ticks), or its end with end positions.
  uint8_t* note = FirstHead(ObjectEvents(GetSeq(seq_)));
  EXPECT_EQ(At(Draw(note), 35, 13), "    0 1 0   0");
  view_.flags108 |= 0x40;
  EXPECT_EQ(At(Draw(note), 35, 13), "    1 2 1   1");
}

TEST_F(EventRowsTest, ProgramChangesShowTheirNames) {
  uint8_t* pc = AddEvent(seq_, kBar1, 0xC0, 0, 0);
  pc[4] = 5;  // the program
  view_.kind = 0;
  std::string row = Draw(pc);
  EXPECT_EQ(At(row, 27, 4), "   5");
  EXPECT_EQ(row.find("E. Piano"), std::string::npos);
  // A view with names and no named instrument: the General MIDI name.
  view_.kind = kEventListKind;
  EXPECT_EQ(At(Draw(pc), 35, 14), " E. Piano2    ");
  // Launched on a track whose instrument leads to an instrument with named
  // programs: that instrument's name.
  const int32_t named = 240, instrument = 244;
  MakeEnv(named, 18, 124);
  ASSERT_TRUE(InitNamedInstrument(named));
  uint8_t* n = GetEnvObject(named);
  n[NameField::Flags] |= 0x04;  // the instrument's own names, not a device's
  std::memcpy(n + NameField::Names + 5 * n[NameField::NameLength], " My Rhodes\0", 11);
  MakeEnv(instrument, 0, 140);
  Cable(instrument, named);
  AddLaunch(kRootFolder, kBar1, 1, seq_);
  FirstHead(ObjectEvents(GetSeq(kRootFolder)));
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq_);
  ASSERT_NE(launch, nullptr);
  Put16(launch + 16, instrument);
  Put32(GetSeq(seq_) + SeqField::Parent, kRootFolder);
  EXPECT_EQ(SeqTrackInstrument(seq_), instrument);
  pc = FirstHead(ObjectEvents(GetSeq(seq_)));  // the objects made above moved it
  EXPECT_EQ(At(Draw(pc), 35, 10), " My Rhodes");
}

TEST_F(EventRowsTest, AControllerWhoseCableLeadsToAFaderShowsItsNameThere) {
  // The track's instrument (type 0) leads through a channel splitter
  // (type 4, channel 2's output) to a fader.
  const int32_t instrument = 240, splitter = 244, fader = 248;
  MakeEnv(instrument, 0, 140);
  MakeEnv(splitter, 4, 140);
  MakeEnv(fader, 17, 140);
  Cable(instrument, splitter);
  uint8_t* s = GetEnvObject(splitter);
  Put16(s + EnvField::CableList, 100);
  Put16(s + 100 + 4 + 4 * 2, fader);
  AddLaunch(kRootFolder, kBar1, 1, seq_);
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq_);
  ASSERT_NE(launch, nullptr);
  Put16(launch + 16, instrument);
  Put32(GetSeq(seq_) + SeqField::Parent, kRootFolder);
  AddEvent(seq_, kBar1, 0xB2, 7, 90);
  AddEvent(seq_, kBar1 + 0x10000, 0xB3, 7, 90);
  AddEvent(seq_, kBar1 + 0x20000, 0xB2, 121, 0);
  AddEvent(seq_, kBar1 + 0x30000, 0xB2, 3, 5);
  std::vector<uint8_t*> ev;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e)) ev.push_back(e);
  ASSERT_EQ(ev.size(), 4u);
  const int w = Port().cellWidth;
  ColumnPositions(view_);
  RowFieldEditing() = [](RowView&, const RowField&) {};
  struct Case {
    uint16_t kind;    // the view's kind word: names or none
    uint8_t* event;
    const char* info;
    RowFieldKind num;  // the field at the Num column
  } cases[] = {
      // Channel 3 reaches the fader: " =" and its name, the number kept.
      {kEventListKind, ev[0], " = Volume       ", RowFieldKind::ControllerName},
      {kEventListKind, ev[2], " = Reset Ctrls. ", RowFieldKind::ControllerName},
      {kEventListKind, ev[3], " = Ctrl 3       ", RowFieldKind::ControllerName},
      // Channel 4 reaches no fader; a view without names names none.
      {kEventListKind, ev[1], " Volume       ", RowFieldKind::Data1},
      {0, ev[0], " Volume       ", RowFieldKind::Data1},
  };
  for (const Case& c : cases) {
    view_.kind = c.kind;
    const std::string row = Draw(c.event);
    SCOPED_TRACE(row);
    char num[8];
    std::snprintf(num, sizeof num, "%4d", c.event[5] & 0x7F);
    EXPECT_EQ(At(row, 27, 4), num);
    EXPECT_EQ(At(row, 35, std::strlen(c.info)), c.info);
    EXPECT_EQ(ClickEventField(view_, c.event, 27 * w + 1, 1, 0), 1);
    EXPECT_EQ(LastRowField().kind, c.num);
    EXPECT_EQ(ClickEventField(view_, c.event, 31 * w + 1, 1, 0), 1);
    EXPECT_EQ(LastRowField().kind, RowFieldKind::Data2);
    // The name itself is a field of the same kind.
    const int onName = ClickEventField(view_, c.event, 35 * w + 1, 1, 0);
    EXPECT_EQ(onName == 1 && LastRowField().kind == RowFieldKind::ControllerName,
              c.num == RowFieldKind::ControllerName);
  }
  // A sequence on no track has no instrument, so no fader names its
  // controllers.
  const int32_t loose = NewSequence();
  uint8_t* lone = AddEvent(loose, kBar1, 0xB2, 7, 90);
  view_.kind = kEventListKind;
  view_.object = static_cast<int16_t>(loose);
  EXPECT_EQ(At(Draw(lone), 35, 14), " Volume       ");
  view_.object = static_cast<int16_t>(seq_);
  for (uint8_t*& e : ev) e = nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e)) {
    ev[0] = e;
    break;
  }
  // The field edits the controller number.
  view_.kind = kEventListKind;
  ASSERT_EQ(ClickEventField(view_, ev[0], 28 * w + 1, 1, 0), 1);
  const RowField f = LastRowField();
  EXPECT_EQ(RowFieldValue(view_, f), 7);
  EXPECT_EQ(ApplyRowField(view_, f, 10), 1);
  EXPECT_EQ(ev[0][5] & 0x7F, 10);
  EXPECT_EQ(At(Draw(ev[0]), 35, 16), " = Pan          ");
}

TEST_F(EventRowsTest, MetaEventTexts) {
  view_.kind = 0;
  struct Case {
    int type, byte4;
    std::string text;
  } cases[] = {
      {48, 0, " Switch Fader "},  {53, 1, " Quit Appl.   "},     {53, 2, " reserved Com."},
      {80, 2, " Treble       "},  {80, 12, std::string(14, ' ')}, {56, 3, std::string(14, ' ')},
      {99, 0, "    Fader Bang"},  {57, 0, std::string(14, ' ')},  {127, 0, " Transform Op1"},
  };
  int32_t pos = kBar1;
  for (const Case& c : cases) {
    uint8_t* e = AddEvent(seq_, pos, kStatusMeta, static_cast<uint8_t>(c.type), static_cast<uint8_t>(c.byte4));
    SCOPED_TRACE(c.type);
    EXPECT_EQ(At(Draw(e), 35, 14), c.text);
    pos += 0x10000;
  }
  // A text event: without text, and with one in its continuation cell.
  uint8_t* empty = AddEvent(seq_, pos, kStatusMeta, 60, 0, 2);
  std::memset(empty + 6, 0, 6);
  empty[9] = 0x80;
  EXPECT_EQ(At(Draw(empty), 35, 14), " Text         ");
  uint8_t* text = AddEvent(seq_, pos + 0x10000, kStatusMeta, 60, 0, 2);
  const char order[6] = {'l', 'l', 'e', 'H', 0, 'o'};  // byte order 3, 2, 1, 0, 5, 4
  std::memcpy(text + 6, order, 6);
  text[9] |= 0x80;
  EXPECT_EQ(At(Draw(text), 35, 8), " \"Hello\"");
}

TEST_F(EventRowsTest, TempoRestAndLaunchRows) {
  view_.kind = 0;
  uint8_t* tempo = AddEvent(seq_, kBar1, kStatusTempo, 0x7F, 2, 3);
  Put32(tempo + 6, 7200000u | 0x80000000u);
  Put32(tempo + 12, 1200000u | 0x80000000u);
  std::string row = Draw(tempo);
  EXPECT_EQ(At(row, 15, 7), "  Tempo");
  EXPECT_EQ(At(row, 23, 9), " 120.0000");
  EXPECT_EQ(At(row, 32, 3), " at");
  EXPECT_EQ(At(row, 35, 12), "  1:00:00:00");

  uint8_t* rest = AddNote(seq_, kBar1 + 0x3C000, 60, 80, 480 << 8);
  rest[6] = 0xFE;  // the length cell's low byte marks a rest
  row = Draw(rest);
  EXPECT_EQ(At(row, 15, 5), " Rest");
  EXPECT_EQ(At(row, 27, 4), "    ");
  EXPECT_EQ(At(row, 31, 4), "  80");

  // A muted launch shows "*" in front of its sequence name, then its track.
  std::memcpy(GetSeq(seq_) + SeqField::Name, " Verse\0", 7);
  uint8_t* launch = AddLaunch(kRootFolder, kBar1, 3, seq_);
  launch[4] |= 0x01;
  view_.object = kRootFolder;
  view_.folderView = true;
  row = Draw(launch);
  EXPECT_EQ(At(row, 15, 6), "*Verse");
  EXPECT_EQ(At(row, 29, 5), "    3");
  launch[4] &= 0xFE;
  EXPECT_EQ(At(Draw(launch), 15, 6), " Verse");
}

TEST_F(EventRowsTest, MarkerRowsShowTheirText) {
  uint8_t* marker = InsertMarker(kBar1, 3840 << 8, "Chorus");
  ASSERT_NE(marker, nullptr);
  view_.flags107 = 0x20;
  const std::string row = Draw(marker);
  EXPECT_EQ(At(row, 15, 7), " Chorus");
  EXPECT_EQ(At(row, 37, 13), "    1 0 0   0");
}

TEST_F(EventRowsTest, SignatureListRows) {
  view_.kind = kSignatureListKind;
  struct Case {
    uint8_t status, byte5, byte4;
    std::string text;
  } cases[] = {
      {kStatusCycle, 3, 2, " Signature 3/4"},
      {kStatusLaunch, 7, 0, " Key C  major"},
      {kStatusLaunch, 23, 0, " Key A  minor"},
      {kStatusLaunch, 9, 0, " Key D  major"},
      {kStatusMeta, 56, 0, " Barline"},
      {kStatusMeta, 56, 3, " unknown Barline"},
      {kStatusMeta, 56, 6, " Repeat End+Start"},
      {kStatusMeta, 48, 0, " Switch Fader "},
  };
  for (const Case& c : cases) {
    uint8_t* e = AddEvent(seq_, kBar1, c.status, 0, c.byte4);
    e[5] = c.byte5;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(At(Draw(e), 15, c.text.size()), c.text);
  }
  // Positions before the song's first bar are not shown.
  uint8_t* early = AddEvent(seq_, kBar1 - 0x3C000, kStatusMeta, 56, 0);
  EXPECT_EQ(At(Draw(early), 2, 13), std::string(13, ' '));
  EXPECT_EQ(KeyName(7), "C ");
  EXPECT_EQ(KeyName(23), "A ");
  EXPECT_EQ(BarlineText(3), "unknown Barline");
}

TEST_F(EventRowsTest, SysExRowsShowBytesAndEndTheirEvent) {
  view_.kind = 0;
  // F0 43 10 01 02 03 04 05 06 07 08 09 0A F7: a full cell and one of four bytes.
  uint8_t* e = AddSysEx(kBar1, {0x43, 0x10, 'A', 'B', 'C', 0x0D, 'E', 'F', 7, 8, 9, 10});
  uint8_t* full = e + 6;
  uint8_t* last = e + 12;
  std::string row = Draw(full);
  EXPECT_EQ(At(row, 15, 24), "  65  66  67  13  69  70");
  EXPECT_EQ(At(row, 40, 6), "ABC.EF");
  row = Draw(last);
  EXPECT_EQ(At(row, 15, 24), "   7   8   9  10        ");
  EXPECT_EQ(At(row, 40, 9), " < EOX > ");
  view_.flags106 = 1;
  row = Draw(last);
  EXPECT_EQ(At(row, 15, 16), " $07 $08 $09 $0A");
  EXPECT_EQ(At(row, 40, 9), " < $F7 > ");
  EXPECT_EQ(At(Draw(e), 15, 7), "   $F0 ");

  // A last cell without its end mark gets it when drawn, unless MIDI is
  // being recorded into the song.
  last[4] &= 0x7F;
  Song()[234] = 1;
  Draw(last);
  EXPECT_EQ(last[4] & 0x80, 0);
  Song()[234] = 0;
  Draw(last);
  EXPECT_EQ(last[4] & 0x80, 0x80);
}

TEST_F(EventRowsTest, SysExBytesAreAddedAndRemoved) {
  uint8_t* e = AddSysEx(kBar1, {0x43, 0x10, 1, 2, 3, 4, 5, 6});  // one full cell with the end mark
  const int64_t at = e - Song();
  auto head = [&] { return Song() + at; };
  ASSERT_EQ(GetEventCellCount(head()), 2);
  // Right of the middle on the full last cell: a cell of one byte follows
  // and takes the end mark.
  SysExByteClick(view_, head() + 6, true);
  ASSERT_EQ(GetEventCellCount(head()), 3);
  EXPECT_EQ(head()[12 + 5], 0x81);
  EXPECT_EQ(head()[12 + 4] & 0x80, 0x80);
  EXPECT_EQ(head()[6 + 4] & 0x80, 0);
  EXPECT_EQ(head()[12] & 0x7F, 1);  // a copy of the full cell
  // Right again: count 2; four more make it full.
  SysExByteClick(view_, head() + 12, true);
  EXPECT_EQ(head()[12 + 5], 0x82);
  for (int i = 0; i < 4; ++i) SysExByteClick(view_, head() + 12, true);
  EXPECT_EQ(head()[12 + 5] & 0x80, 0);
  // Left of the middle: a full cell keeps five bytes, then counts down to
  // 0, and a cell without bytes goes; the cell before takes the end mark.
  SysExByteClick(view_, head() + 12, false);
  EXPECT_EQ(head()[12 + 5], 0x85);
  for (int i = 0; i < 5; ++i) SysExByteClick(view_, head() + 12, false);
  EXPECT_EQ(head()[12 + 5], 0x80);
  SysExByteClick(view_, head() + 12, false);
  EXPECT_EQ(GetEventCellCount(head()), 2);
  EXPECT_EQ(head()[6 + 4] & 0x80, 0x80);
  std::vector<int> codes;
  for (const auto& m : UpdateQueue()) codes.push_back(m.code);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 129), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 130), codes.end());
  EXPECT_EQ(codes.back(), 1076);
}

TEST_F(EventRowsTest, SysExTextReadsAndWritesTheBytesInPlace) {
  uint8_t* e = AddSysEx(kBar1, {0x43, 0x10, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
  char text[33];
  EXPECT_EQ(SysExRowText(e + 6, 0, text, sizeof text), 8);
  EXPECT_STREQ(text, "abcdefgh");
  EXPECT_EQ(SysExRowText(e + 6, 3, text, sizeof text), 5);
  EXPECT_STREQ(text, "defgh");
  // Writing keeps each byte's bit 7 (the cell's marks) and adds no bytes.
  EXPECT_EQ(SetSysExRowText(e + 6, 2, "XYZW-too-long"), 6);
  EXPECT_EQ(SysExRowText(e + 6, 0, text, sizeof text), 8);
  EXPECT_STREQ(text, "abXYZW-t");
  EXPECT_EQ(e[6 + 3] & 0x80, 0x80);
  EXPECT_EQ(GetEventCellCount(e), 3);

  // The text field on the bytes from a clicked byte on: a double click with
  // the right button on a byte.
  std::string shown;
  RowTextEditing() = [&](int, int, int maxLength, std::string& t) {
    EXPECT_EQ(maxLength, 32);
    shown = t;
    t = "QQ";
    return true;
  };
  ColumnPositions(view_);
  const int w = Port().cellWidth;
  EXPECT_EQ(ClickEventField(view_, e + 6, (15 + 4 * 1) * w + 1, 2, 32), 1);
  EXPECT_EQ(shown, "bXYZW-t");
  SysExRowText(e + 6, 0, text, sizeof text);
  EXPECT_STREQ(text, "aQQYZW-t");
}

TEST_F(EventRowsTest, ClicksFindTheFieldUnderTheMouse) {
  view_.kind = 0;
  uint8_t* note = AddNote(seq_, kBar1, 60, 100, 960 << 8);
  ColumnPositions(view_);
  const int w = Port().cellWidth;
  std::vector<RowFieldKind> seen;
  RowFieldEditing() = [&](RowView&, const RowField& f) { seen.push_back(f.kind); };
  struct Case {
    int column;
    RowFieldKind kind;
  } cases[] = {{0, RowFieldKind::Lead},     {5, RowFieldKind::Position}, {16, RowFieldKind::Channel},
               {28, RowFieldKind::Data1},   {32, RowFieldKind::Data2},   {40, RowFieldKind::Length}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClickEventField(view_, note, c.column * w + 1, 1, 0), 1);
    EXPECT_EQ(LastRowField().kind, c.kind);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(ClickEventField(view_, note, 60 * w, 1, 0), 0);

  // The fields apply their values to the event, all or nothing.
  RowField velocity = LastRowField();
  velocity.kind = RowFieldKind::Data2;
  EXPECT_EQ(RowFieldValue(view_, velocity), 100);
  EXPECT_EQ(ApplyRowField(view_, velocity, 64), 1);
  EXPECT_EQ(note[4], 64);
  EXPECT_EQ(ApplyRowField(view_, velocity, 300), 0);
  EXPECT_EQ(note[4], 64);
  RowField length = velocity;
  length.kind = RowFieldKind::Length;
  EXPECT_EQ(ApplyRowField(view_, length, 480), 1);
  EXPECT_EQ(GetEventLength(note), 480 << 8);

  // Views of type 3 edit only the position.
  view_.viewType = 3;
  EXPECT_EQ(ClickEventField(view_, note, 32 * w + 1, 1, 0), 0);
  EXPECT_EQ(ClickEventField(view_, note, 5 * w, 1, 0), 1);
}

TEST_F(EventRowsTest, ARowClickSelectsItsEvent) {
  uint8_t* a = AddEvent(seq_, kBar1, 0xB0, 7, 1);
  uint8_t* b = AddEvent(seq_, kBar1 + 0x10000, 0xB0, 7, 2);
  b[5] |= 0x80;
  ClickEventRow(view_, a, 0, 0);
  EXPECT_TRUE(IsSelected(a));
  EXPECT_FALSE(IsSelected(b));
  EXPECT_TRUE(view_.clickedSelected);
  EXPECT_EQ(view_.clickedWords[0], Get32(a));
  // A toggle click deselects it again.
  ClickEventRow(view_, a, 0, kModToggle);
  EXPECT_FALSE(IsSelected(a));
  EXPECT_FALSE(view_.clickedSelected);
}

TEST_F(EventRowsTest, CablesLeadToFadersAndNamedInstruments) {
  // 200 -> 204 -> 208 (fader); 212 (type 4) leads by channel.
  MakeEnv(200, 0, 140);
  MakeEnv(204, 0, 140);
  MakeEnv(208, 17, 140);
  Cable(200, 204);
  Cable(204, 208);
  EXPECT_EQ(FollowCable(200, 0), 208);
  EXPECT_EQ(FollowCable(208, 0), 208);
  // A type-4 object's cable for channel 2 lies 4 + 8 bytes behind its list.
  uint8_t* splitter = MakeEnv(212, 4, 140);
  Put16(splitter + EnvField::CableList, 100);
  Put16(splitter + 100 + 4 + 4 * 2, 208);
  EXPECT_EQ(FollowCable(212, 2), 208);
  EXPECT_EQ(FollowCable(212, 3), -1);
  // A cable entry outside the object, or reaching past its end, or in the
  // object's header gives none.
  struct {
    uint16_t at;
    int32_t result;
  } entries[] = {{200, -1}, {139, -1}, {138, 208}, {10, -1}};
  for (const auto& c : entries) {
    Put16(GetEnvObject(204) + EnvField::CableList, c.at);
    if (c.at + 2 <= 140) Put16(GetEnvObject(204) + c.at, 208);  // what the entry would name
    EXPECT_EQ(FollowCable(200, 0), c.result) << c.at;
  }
  // Eleven hops are too many: 216 -> 220 -> ... -> 256 -> 260 (fader).
  for (int32_t n = 216; n <= 256; n += 4) MakeEnv(n, 0, 140);
  MakeEnv(260, 17, 140);
  for (int32_t n = 216; n <= 256; n += 4) Cable(n, n + 4);
  EXPECT_EQ(FollowCable(256 - 4 * 8, 0), 260);  // nine hops
  EXPECT_EQ(FollowCable(216, 0), -1);           // eleven

  // A named instrument two hops away is found, three are too many.
  MakeEnv(300, 0, 140);
  MakeEnv(304, 0, 140);
  MakeEnv(308, 18, 140);
  Cable(300, 304);
  Cable(304, 308);
  EXPECT_EQ(NamedInstrumentOf(300), 308);
  EXPECT_EQ(NamedInstrumentOf(308), 308);
  MakeEnv(312, 0, 140);
  Cable(312, 300);
  EXPECT_EQ(NamedInstrumentOf(312), -1);
  const EditorInstrument ei = EditorNamedInstrument(312);
  EXPECT_EQ(ei.named, 308);
  EXPECT_EQ(ei.channel, GetEnvObject(304)[EnvField::Channel]);
}

TEST_F(EventRowsTest, DrumMappedKeyNamesStayInsideTheirObject) {
  view_.kind = kEventListKind;
  // A mapped instrument with key names in its note table; the name of key 36
  // is cp1252 and fills its 10 characters; the entry's bytes after its zero
  // are no part of it.
  const int32_t mapped = 240;
  uint8_t* o = MakeEnv(mapped, 5, kDrumTable + kDrumEntrySize * 40);
  uint8_t* entry = o + kDrumTable + kDrumEntrySize * 36;
  std::memcpy(entry + DrumEntry::Name, "Caisse \xE9l\xE9", 11);
  std::memset(entry + DrumEntry::OutputBytes, 'X', 4);
  AddLaunch(kRootFolder, kBar1, 1, seq_);
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq_);
  Put16(launch + 16, mapped);
  Put32(GetSeq(seq_) + SeqField::Parent, kRootFolder);
  uint8_t* kick = AddNote(seq_, kBar1, 36, 90, 240 << 8);
  std::string row = Draw(kick);
  EXPECT_EQ(At(row, 15, 13), "Caisse \xE9l\xE9   ");
  EXPECT_EQ(At(row, 31, 4), "  90");
  // Key 60's name would lie past the object's end: the note row instead.
  uint8_t* high = AddNote(seq_, kBar1 + 0x10000, 60, 90, 240 << 8);
  row = Draw(high);
  EXPECT_EQ(At(row, 15, 7), "  Note ");
  EXPECT_EQ(At(row, 27, 4), "  C3");
}

TEST_F(EventRowsTest, AKeyNameIsReadOnlyWhenItsWholeFieldLiesInsideAMappedInstrument) {
  // Key 39's name field ends exactly at the object's end, or one byte past it.
  const int fits = kDrumTable + kDrumEntrySize * 39 + DrumEntry::Name + kDrumKeyNameChars + 1;
  const std::tuple<int, int, int, bool> cases[] = {
      // object number, type, size, key 39 readable
      {240, 5, fits, true}, {244, 5, fits - 1, false}, {248, 0, fits, false}, {252, 18, fits, false},
  };
  for (auto [number, type, size, readable] : cases) {
    uint8_t* o = MakeEnv(number, type, size);
    std::memcpy(o + kDrumTable + kDrumEntrySize * 39 + DrumEntry::Name, "Hi Conga", 9);
    std::string name;
    EXPECT_EQ(MappedKeyName(number, 39, &name), readable) << number;
    if (readable) {
      EXPECT_EQ(name, "Hi Conga     ");
    }
    EXPECT_EQ(SetMappedKeyName(number, 39, "Lo Conga"), readable) << number;
  }
}

TEST_F(EventRowsTest, HeadersPlaceTheirTitles) {
  lines_.clear();
  DrawListHeader(view_, 0, 0);
  const std::string h = lines_[0];
  EXPECT_EQ(At(h, 2, 9), " Position");
  EXPECT_EQ(At(h, 15, 7), " Status");
  EXPECT_EQ(At(h, 22, 4), " Cha");
  EXPECT_EQ(At(h, 35, 12), " Length/Info");
  view_.flags108 = 0x40;
  lines_.clear();
  DrawListHeader(view_, 0, 0);
  EXPECT_EQ(At(lines_[0], 35, 18), " Off Position/Info");
  view_.flags108 = 0;
  view_.kind = kTempoListKind;
  lines_.clear();
  DrawListHeader(view_, 0, 0);
  EXPECT_EQ(At(lines_[0], 23, 6), " Tempo");
  EXPECT_EQ(At(lines_[0], 35, 15), " SMPTE Position");
  // "@@" is a field of one character; the titles are cut to their fields.
  lines_.clear();
  DrawHeaderText(0, 0, "A@@BCDE@\002F@\377");
  EXPECT_EQ(lines_[0], "ABCF");
}

TEST_F(EventRowsTest, RenamingGivesTheSelectedObjectsTheName) {
  uint8_t* fader = MakeEnv(200, 17, 140);
  Put16(fader + 112, 77);
  MakeEnv(204, 0, 140);
  MakeEnv(208, 0, 140);
  view_.selectedObjects = {200, 204};
  // Outside the environment's object list nothing is renamed.
  EXPECT_EQ(FinishObjectRename(view_, "Lead"), 0);
  view_.kind = kEnvObjectListKind;
  EXPECT_EQ(FinishObjectRename(view_, "Lead"), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(GetEnvObject(200) + EnvField::Name), " Lead");
  EXPECT_STREQ(reinterpret_cast<const char*>(GetEnvObject(204) + EnvField::Name), " Lead");
  EXPECT_STREQ(reinterpret_cast<const char*>(GetEnvObject(208) + EnvField::Name), " Obj");
  EXPECT_EQ(Get16(GetEnvObject(200) + 112), 0);
}

TEST_F(EventRowsTest, SmallHelpers) {
  // The environment table grows with entries that name its empty entry.
  const int32_t before = TableSize(kEnvTable);
  EXPECT_EQ(GrowEnvTable(before + 40), 0);
  EXPECT_GE(TableSize(kEnvTable), before + 44);
  const uint32_t empty = GetU32(TableStart(Song(), kEnvTable));
  EXPECT_EQ(GetU32(TableStart(Song(), kEnvTable) + before + 40), empty);

  uint8_t bytes[2] = {0x80, 0x80};
  Set14Bit(bytes + 1, 8192);
  EXPECT_EQ(bytes[0], 0x80 | 0x40);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(Get14Bit(bytes + 1), 8192);

  int depth = 0, calls = 0;
  bool first = false, second = false;
  std::vector<bool> seenSecond;
  RunTwoPasses([&](void*) { ++calls; seenSecond.push_back(second); EXPECT_EQ(depth, 1); }, nullptr, depth, second,
               first);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seenSecond, (std::vector<bool>{false, true}));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(EndMarkText(false), " < EOX > ");
}

}  // namespace
