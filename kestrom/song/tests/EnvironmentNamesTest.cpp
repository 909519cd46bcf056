// Environment objects seen from the song: names, the sorted instrument
// list, the jobs over all objects and the object services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/gdi/Shapes.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/ValueLists.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Fixture for tests that build environment objects in a song. Tests mostly keep an object's number
// and fetch its address again with GetEnvObject, because creating or growing objects can shift
// others in memory and leave an old pointer stale.
class EnvironmentNamesTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    // Both accessors return references to state that outlives a test. SortedListAndItsCallback
    // leaves plainNames set and Jobs leaves currentLayer at 3, so each test has to start from
    // default values.
    EnvSortOptionsWord() = EnvSortOptions{};
    EnvJobs() = EnvJobState{};
  }
  // Creation runs between StructLock and StructUnlock. A failed creation is reported by EXPECT_NE
  // but the null is still returned, so the caller goes on with it. The position 10, 20 is what
  // NamesAndReferences reads back.
  uint8_t* Make(int type, const char* name, int layer = 1) {
    StructLock();
    uint8_t* o = CreateNamedEnvObject(type, 10, 20, name, layer);
    StructUnlock();
    EXPECT_NE(o, nullptr);
    return o;
  }
  // Turns an address into the object's number in the environment table. These numbers step by
  // four, as the later tests show with 64, 68, 72 and so on.
  int32_t Number(uint8_t* o) { return FindTableEntry(kEnvTable, o); }
};

TEST_F(EnvironmentNamesTest, NamesAndReferences) {
  uint8_t* multi = Make(18, "Synth*Multi");
  const int32_t multiNumber = Number(multi);
  uint8_t* part = Make(0, "@");
  part[EnvField::Channel] = 4;
  // CableList holds an offset from the object's own start. With 70 stored there, the word at part
  // + 70 is the first cable, and it holds the number of the multi.
  Put16(part + EnvField::CableList, 70);
  Put16(part + 70, static_cast<uint16_t>(multiNumber));
  // The name "@" is resolved through the cable: the text before the star in "Synth*Multi", then
  // channel byte 4 counted from one, gives "Synth 5" behind a leading blank.
  EXPECT_STREQ(GetObjectName(part), " Synth 5");
  // For a name taken through a cable, the object remembered is the one that supplied the text, not
  // the part that was asked for.
  EXPECT_EQ(LastNamedObject(), GetEnvObject(multiNumber));
  EXPECT_STREQ(GetObjectName(GetEnvObject(multiNumber)), " Synth*Multi");
  uint8_t* piano = GetEnvObject(LastCreatedEnvObject());
  EXPECT_EQ(Get16(piano + EnvName::PositionX), 10);
  EXPECT_EQ(Get16(piano + EnvName::PositionY), 20);
}

TEST_F(EnvironmentNamesTest, SortedListAndItsCallback) {
  const int32_t b = Number(Make(0, "bass"));
  const int32_t a = Number(Make(0, "Alto"));
  const int32_t audio = Number(Make(17, "zz audio"));
  const int32_t c = Number(Make(0, "cello"));
  Put16(GetEnvObject(c) + EnvField::Kind, 1);  // kind 1 comes first
  // The kind was written straight into the object, so the list is flagged for sorting again before
  // it is read.
  EnvResortFlag() = true;
  const SortedList& list = SortedInstrumentList();
  EXPECT_EQ(list.count, 4);  // the type 17 object is not in the list walk
  std::vector<int32_t> order;
  // Items are object numbers divided by four. Item 0 asks for the first entry and each item asks
  // for the one after it. The loop must also stop on 0, since passing that back in would start the
  // walk again.
  for (int32_t item = InstrumentListItem(0); item != kListEnd && item != 0; item = InstrumentListItem(item))
    order.push_back(item * 4);
  EXPECT_EQ(order, (std::vector<int32_t>{c, a, b}));
  EXPECT_EQ(InstrumentListItem(kListEnd), 0);
  EXPECT_LT(CompareEnvObjects(GetEnvObject(audio), GetEnvObject(a)), 0);  // type 17 first
  EnvSortOptionsWord().plainNames = true;
  // With plain names the kind no longer counts: "cello" now sorts behind "Alto", although its kind
  // 1 put it in front above.
  EXPECT_GT(CompareEnvObjects(GetEnvObject(c), GetEnvObject(a)), 0);
  EXPECT_EQ(CompareEnvObjects(GetEnvObject(a), GetEnvObject(a)), 0);
}

TEST_F(EnvironmentNamesTest, Jobs) {
  const int32_t n1 = Number(Make(0, "one"));
  const int32_t n2 = Number(Make(0, "two", 2));  // another layer
  EXPECT_EQ(ginstMulti(999), nullptr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][ginstMulti|Unknown job][EXIT]"});
  // 1084 is 0x400 + 60, and bit 0x400 lifts the layer limit. That is why object "two" on layer 2
  // is reached as well.
  ginstMulti(1084);  // all layers: bit 2 set for objects in use
  EXPECT_TRUE(GetEnvObject(n1)[60] & 0x04);
  EXPECT_TRUE(GetEnvObject(n2)[60] & 0x04);
  ginstMulti(1048);
  EXPECT_FALSE(GetEnvObject(n2)[60] & 0x04);
  GetEnvObject(n2)[60] |= 0x02;
  // Job 1076 hands back an object whose bit 1 is set and clears that bit, so repeating the job
  // steps through the marked objects until it answers null.
  EXPECT_EQ(ginstMulti(1076), GetEnvObject(n2));
  EXPECT_FALSE(GetEnvObject(n2)[60] & 0x02);
  EXPECT_EQ(ginstMulti(1076), nullptr);
  // Jobs without bit 0x400 take the current layer and layer 1 only.
  GetEnvObject(n1)[EnvName::InUse] = 1;
  GetEnvObject(n2)[EnvName::InUse] = 1;
  // Object "one" is moved to the current layer 3 while "two" stays on layer 2, which is neither
  // the current layer nor layer 1. Job 279 lacks bit 0x400 and so passes "two" by.
  EnvJobs().currentLayer = 3;
  Put16(GetEnvObject(n1) + EnvName::Layer, 3);
  ginstMulti(279);
  EXPECT_TRUE(GetEnvObject(n1)[60] & 0x04);
  EXPECT_FALSE(GetEnvObject(n2)[60] & 0x04);
  // Layers from 2 upwards move by -5, and the result stops at 0: layer 3 would become -2 and layer
  // 2 would become -3. Object "two" sits exactly on the lower bound and is still moved.
  EnvJobs().layerFrom = 2;
  EnvJobs().layerAmount = -5;
  ginstMulti(1071);
  EXPECT_EQ(Get16(GetEnvObject(n1) + EnvName::Layer), 0);
  EXPECT_EQ(Get16(GetEnvObject(n2) + EnvName::Layer), 0);
  // Job 258 deletes the objects whose byte 2 is 3, keeping their words.
  Put16(GetEnvObject(n2) + EnvName::Layer, 1);
  GetEnvObject(n2)[EnvName::InUse] = 3;
  // The 32-bit word at offset 4 must turn up in kept4 after the object is gone. The object was put
  // on layer 1 first because job 258 has no bit 0x400.
  Put32(GetEnvObject(n2) + 4, 0x11223344);
  EXPECT_NE(ginstMulti(258), nullptr);
  EXPECT_EQ(EnvJobs().kept4, 0x11223344);
  EXPECT_EQ(EnvObjectOf(Song(), n2), nullptr);
}

TEST_F(EnvironmentNamesTest, ObjectServices) {
  EXPECT_EQ(KindOfGroup(0), 3);
  EXPECT_EQ(KindOfGroup(8), 112);
  EXPECT_EQ(KindOfGroup(120), 264);
  uint8_t* fader = Make(6, "fader");
  const int32_t f = Number(fader);
  fader[EnvField::Channel] = 5;
  fader[69] = 0x90;
  FixProgramBytes();
  // Byte 69 goes from 0x90 to 0xB0, and its low four bits stay 0 although the fader's channel byte
  // is 5.
  EXPECT_EQ(GetEnvObject(f)[69], 0xB0);
  EXPECT_FALSE(IsMidiObjectType(GetEnvObject(f)));
  EnsureDefaultObject(false);
  uint8_t* wave = EnvObjectOf(Song(), 32);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave[EnvField::Type], 21);
  EXPECT_TRUE(IsMidiObjectType(wave));
  // The stored name itself begins with a blank, so text compared with the raw bytes needs one too.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wave + EnvName::Name)), " WAVE");
  EXPECT_EQ(GetU16(wave + EnvField::Kind), 262);
}

TEST_F(EnvironmentNamesTest, TheLoadRepairBringsOldObjectsUpToDate) {
  // A click of the older layout (cables at 124) grows by 16 bytes at 64.
  uint8_t* click = Make(9, "click");
  const int32_t c = Number(click);
  const uint16_t size = GetU16(click);
  // The object has to reach past offset 124, or the cable word written below would land outside
  // it.
  ASSERT_GT(size, 124);
  Put16(click + EnvField::CableList, 124);
  Put16(click + 124, 0x1234);
  click[80] = 0x3A;
  uint8_t* part = Make(0, "part");
  const int32_t p = Number(part);
  part[79] = 0;
  part[60] = 0x20;
  ginstMulti(1036);
  // The object has grown, so its address is looked up again by number before anything is read.
  click = GetEnvObject(c);
  EXPECT_EQ(GetU16(click), size + 16);
  // The cable offset moves with the data behind the inserted bytes: 124 + 16 = 140, where the word
  // 0x1234 is then found.
  EXPECT_EQ(GetU16(click + EnvField::CableList), 140);
  EXPECT_EQ(GetU16(click + 140), 0x1234);
  // The new byte 64 comes from the old byte 80: 0x3A without its 0x30 part is 0x0A.
  EXPECT_EQ(click[64], 0x0A);
  EXPECT_EQ(GetEnvObject(p)[79], 127);
  EXPECT_FALSE(GetEnvObject(p)[60] & 0x20);
}

TEST_F(EnvironmentNamesTest, ASongWithoutEnvironmentIsCompleted) {
  ASSERT_LT(TableSize(kEnvTable), 12);
  CompleteEnvironment();
  EXPECT_GE(TableSize(kEnvTable), 348);
  uint8_t* click = EnvObjectOf(Song(), 12);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click[EnvField::Type], 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(click + EnvName::Name)), " MIDI Click");
  // Seventeen objects stand at numbers 64 to 128 in steps of four. The first sixteen have channels
  // 0 to 15, and the last, at 64 + 4 * 16 = 128, has 255.
  for (int i = 0; i < 17; ++i) {
    uint8_t* o = EnvObjectOf(Song(), 64 + 4 * i);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_EQ(o[EnvField::Channel], i < 16 ? i : 255);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(GetEnvObject(64) + EnvName::Name)), " *New ");
  EXPECT_EQ(EnvObjectOf(Song(), 32)[EnvField::Type], 21);
  // Slot 200 has no object of its own: its table entry leads to the same object as entry 0, and
  // CheckObjectSlot answers 2 for that.
  EXPECT_EQ(CheckObjectSlot(200), 2);
  EXPECT_EQ(EntryObject(Song(), TableEntryAddress(Song(), kEnvTable, 200)),
            EntryObject(Song(), TableEntryAddress(Song(), kEnvTable, 0)));
  // Completing it again converts and keeps what is there.
  const int32_t size = TableSize(kEnvTable);
  CompleteEnvironment();
  // An unchanged table size shows that the second run added no further entries.
  EXPECT_EQ(TableSize(kEnvTable), size);
  EXPECT_EQ(GetU16(EntryObject(Song(), TableEntryAddress(Song(), kEnvTable, 0)) + EnvField::Kind), 307);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(EnvironmentNamesTest, RefreshSendsProgramVolumeAndPan) {
  uint8_t* o = Make(0, "synth");
  const int32_t n = Number(o);
  o[EnvField::Channel] = 3;
  o[EnvField::Program] = 17;
  o[74] = 90;
  o[75] = 20;
  // Bit 1 of byte 60 marks an object for the refresh. The fader below gets the same mark, so only
  // its type can keep it out of the queue.
  o[60] |= 0x02;
  uint8_t* fader = Make(6, "fader");  // not a MIDI object: nothing sent
  fader[60] |= 0x02;
  SetEngineSong(Song());
  // The queue is emptied just before the job, so the records drained afterwards all come from it.
  kestrom::ResetTaskQueue();
  ginstMulti(1044);
  std::vector<kestrom::TaskRecord> sent;
  kestrom::DrainTaskQueue([&](const kestrom::TaskRecord& r) { sent.push_back(r); });
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& r : sent) EXPECT_EQ(r.a2, n);
  // a1 is the MIDI status with the channel in its low four bits: 0xC0 | 3 for the program change,
  // 0xB0 | 3 for the controllers.
  EXPECT_EQ(sent[0].a1, 0xC3);
  EXPECT_EQ(sent[0].a3 & 0xFF, 17);
  EXPECT_EQ(sent[1].a1, 0xB3);
  // a3 packs the value into the low byte and the controller number above it: volume is 90 | 7 << 8
  // = 1882, pan is 20 | 10 << 8 = 2580.
  EXPECT_EQ(sent[1].a3, 90 | 7 << 8);
  EXPECT_EQ(sent[2].a3, 20 | 10 << 8);
  // The engine's song pointer is shared state and must not outlast the fixture's song.
  SetEngineSong(nullptr);
}

TEST_F(EnvironmentNamesTest, RowsShowNamesAndTheMultiInstrumentsProgram) {
  uint8_t* multi = Make(18, "Synth");
  const int32_t m = Number(multi);
  ASSERT_TRUE(InitNamedInstrument(m));
  uint8_t* part = Make(0, "@");
  const int32_t p = Number(part);
  part[EnvField::Channel] = 0;
  Put16(part + EnvField::CableList, 70);
  Put16(part + 70, static_cast<uint16_t>(m));
  Put16(part + EnvField::Program, 0);
  // Because both rows show the same name text, whatever the part's row draws further to the right
  // must be the program name.
  const int32_t plain = Number(Make(0, "Synth 1"));  // the same text as the part's name

  HWND window = kestrom::testing::MakeTestWindow("EnvRowWindow", "rows", 10, 10, 600, 120);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  BackColorEntry(22);
  ForeColorEntry(23);
  // The rightmost and leftmost inked column of a row drawn at y.
  auto ink = [&](int32_t number, int y) {
    // The strip is erased first so that ink from an earlier row is not measured. A row that draws
    // nothing yields (600, -1), which the check on plainInk.second catches.
    EraseRect(0, y, 600, 20);
    DrawEnvObjectRow(0, y, number);
    int left = 600, right = -1;
    for (int yy = y; yy < y + 20; ++yy)
      for (int x = 0; x < 600; ++x)
        if ((GetPixel(dc, x, yy) & 0xFFFFFF) != 0xFFFFFF) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::pair<int, int>(left, right);
  };
  const auto plainInk = ink(plain, 0);
  const auto partInk = ink(p, 30);
  ASSERT_GE(plainInk.second, 0);
  EXPECT_GT(partInk.second, plainInk.second + StringWidth(" Grand") );  // " Grand Piano" follows
  InstrumentRowHeight() = 16;
  EXPECT_GE(ink(plain, 60).first, 41);
  InstrumentRowHeight() = 14;
  // The drawing port lets go of the device context before that is released and its window
  // destroyed.
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// A field holding an object number, through its callback.
int32_t gHeldNumber = 0;
// Get and set work on gHeldNumber, so a test can see what was stored in the field. The maximum
// 0x7FFF leaves room for the object numbers used, and other operations answer 0.
int32_t HeldNumber(int32_t op, int32_t a, int32_t, ParamDesc*, void*) {
  if (op == kOpGet) return gHeldNumber;
  if (op == kOpSet) gHeldNumber = a;
  if (op == kOpMaximum) return 0x7FFF;
  return 0;
}
struct MenuCall {
  int x, y;
  int32_t selection;
  int flags;
};
std::vector<MenuCall> gMenuCalls;
int32_t gMenuAnswer = -1;
// Stands in for the object menu: it records its arguments and returns the preset answer, where -1
// means that nothing was chosen.
int32_t RecordMenu(int x, int y, int32_t selection, int flags) {
  gMenuCalls.push_back({x, y, selection, flags});
  return gMenuAnswer;
}

TEST_F(EnvironmentNamesTest, TheInstrumentPopupIsTheObjectMenuOrTheSortedList) {
  const int32_t b = Number(Make(0, "bass"));
  const int32_t a = Number(Make(0, "Alto"));
  ParamDesc desc;
  desc.flags = kFieldCallback;
  desc.callback = HeldNumber;
  kestrom::fields::FieldObject field;
  field.type = kFieldCallback;
  field.desc = &desc;
  gHeldNumber = b;
  gMenuCalls.clear();
  EnvironmentInstrumentMenu() = RecordMenu;
  SortedInstrumentPopups() = false;
  // The object menu: it is handed the current number and flag bit 0; a
  // choice goes into the field and clears the pending word, none leaves it.
  PendingInstrumentWord() = 7;
  gMenuAnswer = -1;
  EXPECT_EQ(InstrumentPopup(&field, 100, 200, 1), -1);
  EXPECT_EQ(gHeldNumber, b);
  EXPECT_EQ(PendingInstrumentWord(), 7);
  gMenuAnswer = a;
  EXPECT_EQ(InstrumentPopup(&field, 100, 200, 0), a);
  EXPECT_EQ(gHeldNumber, a);
  EXPECT_EQ(PendingInstrumentWord(), 0);
  ASSERT_EQ(gMenuCalls.size(), 2u);
  EXPECT_EQ(gMenuCalls[0].selection, b);
  EXPECT_EQ(gMenuCalls[0].flags, 1);
  EXPECT_EQ(gMenuCalls[1].flags, 0);
  // Flag bit 1 (or the display option) asks for the sorted list instead:
  // every instrument a row, the field's one selected.
  gMenuCalls.clear();
  EnvResortFlag() = true;
  gHeldNumber = b;  // "bass", the second row (after "Alto")
  // The sorted list answers 0 at once, since the choice arrives later through the popup's own
  // field. The object menu must not have been called.
  EXPECT_EQ(InstrumentPopup(&field, 100, 200, 2), 0);
  EXPECT_TRUE(gMenuCalls.empty());
  ASSERT_TRUE(kestrom::fields::PopupListOpen());
  HWND list = kestrom::fields::PopupList().list;
  const int rows = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  // The list's count is one above the number of rows, just as a count of 4 went with three walked
  // items in SortedListAndItsCallback.
  EXPECT_EQ(rows, SortedInstrumentList().count - 1);
  std::vector<int32_t> order;
  for (int32_t item = InstrumentListItem(0); item != kListEnd && item != 0; item = InstrumentListItem(item))
    order.push_back(item * 4);
  const auto at = std::find(order.begin(), order.end(), b);
  ASSERT_NE(at, order.end());
  // The selected instrument must not be in the first row, or a list that simply selects row 0
  // would pass too.
  ASSERT_GT(at - order.begin(), 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), at - order.begin());
  EXPECT_GE(kestrom::fields::PopupList().rowHeight, 16);
  // A row taken stores its instrument's number in the field and clears the
  // pending word.
  PendingInstrumentWord() = 5;
  ASSERT_NE(kestrom::fields::PopupList().field, nullptr);
  // The value set here is a row index, not an object number; the popup's field translates row 0
  // into the first instrument of the sorted order.
  kestrom::fields::SetParamValue(kestrom::fields::PopupList().field, 0);
  EXPECT_EQ(gHeldNumber, order[0]);
  EXPECT_EQ(PendingInstrumentWord(), 0);
  // The edit is finished while field and desc, both locals of this test, still exist.
  kestrom::fields::FinishFieldEdit();
  EnvironmentInstrumentMenu() = nullptr;
  // Without an object menu nothing opens.
  EXPECT_EQ(InstrumentPopup(&field, 100, 200, 0), -1);
}

TEST(InstrumentPopupPlace, AListThatWouldReachBelowTheScreenEndsAtItsBottom) {
  // Ten rows of 16 are 160 high. From 608 the list ends exactly at 768 and keeps its top; from 609
  // it would end at 769, so the top becomes 768 - 16 + 3 = 755.
  struct Case {
    int y, rows, rowHeight, bottom, top;
  } cases[] = {{100, 10, 16, 768, 100}, {700, 10, 16, 768, 768 - 16 + 3}, {608, 10, 16, 768, 608},
               {609, 10, 16, 768, 755}};
  for (const Case& c : cases) EXPECT_EQ(PopupListTop(c.y, c.rows, c.rowHeight, c.bottom), c.top) << c.y;
}

}  // namespace
