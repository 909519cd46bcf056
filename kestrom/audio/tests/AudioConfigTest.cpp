/*
 * Checks the audio configuration blocks of a song: a header, object records with sub-records
 * behind them, and a closing end record. Tests build a block with UpgradeAudioConfig and the
 * fixture's Add, then read its fields by offset or let CheckAudioConfig judge it. Inserting and
 * deleting renumber the slots, and the slot shift hook reports that to whoever holds slot numbers.
 * The last test covers the byte swapping helpers alone and needs no song.
 */
#include "kestrom/audio/AudioConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/song/tests/SongFixture.h"

namespace {

// Both texts are compared whole, buttons included, with what CheckAudioConfig shows.
const char* const kDamaged = "[1][Audio configuraton|is damaged.][BAD]";
const char* const kUnknown = "[1][Audio configuraton|contains unknown items.][Continue]";

// One call of the slot shift hook: the block's kind, the first slot affected, and +1 for an
// insertion or -1 for a removal.
struct Shift {
  int kind, slot, delta;
};
// Calls in the order they came. The hook is a lambda without captures, so the list cannot be a
// fixture member.
std::vector<Shift> gShifts;

class AudioConfigTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    gShifts.clear();
    // Some tests replace the device hook, which outlives them. The old one is kept here for
    // TearDown to put back.
    savedDevice_ = AudioConfigDeviceHook();
    AudioSlotShiftHook() = [](int kind, int slot, int delta) { gShifts.push_back({kind, slot, delta}); };
  }
  void TearDown() override {
    AudioSlotShiftHook() = nullptr;
    AudioConfigDeviceHook() = savedDevice_;
    SongTest::TearDown();
  }
  AudioConfigDeviceQuery savedDevice_ = nullptr;
  // Looks the block up anew at each use. Records lie one behind the other, so a pointer kept
  // across an insertion or removal in front of it no longer points to its record.
  uint8_t* Block(int kind = 1) { return GetAudioConfig(kind); }
  // Builds a default record in a local buffer and inserts a copy of it. Without a container it
  // goes to the top level, where objects belong; sub-records need their object passed. The result
  // points into the block, or is null when the insertion is refused.
  uint8_t* Add(int type, int index, uint8_t* container = nullptr, int kind = 1) {
    uint8_t buf[400];
    InitAudioRecord(Block(kind), buf, type, index);
    return InsertAudioRecord(Block(kind), container ? container : Block(kind), buf);
  }
  uint8_t* Object(int type, int index, int kind = 1) { return GetAudioObjByType(Block(kind), type, index); }
  int Slots() { return Get16(Block() + ConfigField::SlotCount); }
};

// The three leading words of the header are its length 124, its type 192 and 0. The end record
// follows at once, with length 6 and type -1, and the used length of 124 leaves those 6 bytes out.
TEST_F(AudioConfigTest, AFreshBlockIsAHeaderAndTheEndRecord) {
  for (int kind : {1, 9, 10}) {
    uint8_t* b = UpgradeAudioConfig(kind);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ObjectSpan(Song(), b), kFreshConfigSize) << kind;
    const int16_t want[] = {124, 192, 0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get16(b + 2 * i), want[i]);
    EXPECT_EQ(Get32(b + ConfigField::UsedLength), 124);
    EXPECT_EQ(Get16(b + ConfigField::Version), 3);
    EXPECT_EQ(Get16(b + ConfigField::Kind), kind);
    EXPECT_EQ(Get16(b + 124), 6);
    EXPECT_EQ(Get16(b + 126), -1);
    EXPECT_EQ(Get16(b + 128), 0);
  }
  // Kinds outside the range give null and raise no alert.
  EXPECT_EQ(UpgradeAudioConfig(11), nullptr);
  EXPECT_EQ(GetAudioConfig(-1), nullptr);
  EXPECT_EQ(Block(10), GetAudioConfigOfSong(Song(), 10));
  EXPECT_TRUE(Alerts().empty());
}

// Slots are numbered through the classes: two mono tracks take 0 and 1, the mono input 2 and the
// stereo track 3. A class counts up to its highest index in use, so a hole below that index keeps
// its slot and a removal at the top gives the slot up.
TEST_F(AudioConfigTest, ObjectsTakeSlotsByClassAndDeletionsKeepOrShrinkThem) {
  UpgradeAudioConfig(1);
  // From here on insertions and deletions report their shifts; a block still being populated
  // reports none.
  Block()[ConfigField::Populated] = 1;
  ASSERT_NE(Add(kMonoTrack, 0), nullptr);
  ASSERT_NE(Add(kMonoTrack, 1), nullptr);
  ASSERT_NE(Add(kMonoInput, 0), nullptr);
  uint8_t* stereo = Add(kStereoTrack, 0);
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(AudioObjGlobalIndex(Block(), stereo), 3);
  EXPECT_EQ(GetAudioObjBySlot(Block(), 3), stereo);
  EXPECT_EQ(Slots(), 4);
  EXPECT_EQ(CheckAudioConfig(Block()), 0);
  // Drops what the insertions above reported, so that the deletions are seen alone.
  gShifts.clear();
  // Track 0 goes: track 1 still counts 2, slot 0 is empty.
  DeleteAudioRecord(Block(), Block(), Object(kMonoTrack, 0));
  EXPECT_EQ(Slots(), 4);
  // A slot without an object answers null, but it still counts.
  EXPECT_EQ(GetAudioObjBySlot(Block(), 0), nullptr);
  EXPECT_NE(Object(kMonoTrack, 1), nullptr);
  EXPECT_EQ(AudioObjGlobalIndex(Block(), Object(kStereoTrack, 0)), 3);
  // Track 0 back in its slot: N does not change, nothing shifts.
  ASSERT_NE(Add(kMonoTrack, 0), nullptr);
  EXPECT_EQ(Slots(), 4);
  EXPECT_TRUE(gShifts.empty());
  // Track 1 goes: the count and N shrink by one; references behind slot 1 move.
  DeleteAudioRecord(Block(), Block(), Object(kMonoTrack, 1));
  EXPECT_EQ(Slots(), 3);
  EXPECT_EQ(Get16(Block() + ConfigField::ClassCounts), 1);
  // The stereo track moved down from slot 3 to 2, the very change the hook is told about.
  EXPECT_EQ(AudioObjGlobalIndex(Block(), Object(kStereoTrack, 0)), 2);
  ASSERT_EQ(gShifts.size(), 1u);
  EXPECT_EQ(gShifts[0].kind, 1);
  EXPECT_EQ(gShifts[0].slot, 1);
  EXPECT_EQ(gShifts[0].delta, -1);
  EXPECT_EQ(CheckAudioConfig(Block()), 0);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioConfigTest, InsertingIntoAPopulatedBlockShiftsReferencesAndReplacingCopiesOver) {
  UpgradeAudioConfig(1);
  Add(kMonoTrack, 0);
  Add(kStereoTrack, 0);
  EXPECT_TRUE(gShifts.empty()) << "objects made while the block is being populated shift nothing";
  Block()[ConfigField::Populated] = 1;
  Add(kMonoTrack, 1);
  // The second mono track takes slot 1, where the stereo track was, so references from slot 1 on
  // move up by one.
  ASSERT_EQ(gShifts.size(), 1u);
  EXPECT_EQ(gShifts[0].slot, 1);
  EXPECT_EQ(gShifts[0].delta, 1);
  // A send of the same length is copied over the old one.
  uint8_t* send = Add(kSendRec, 0, Object(kMonoTrack, 1));
  ASSERT_NE(send, nullptr);
  uint8_t buf[36];
  InitAudioRecord(Block(), buf, kSendRec, 0);
  // A marked byte shows which of the two sends the block holds afterwards.
  buf[10] = 77;
  uint8_t* again = InsertAudioRecord(Block(), Object(kMonoTrack, 1), buf);
  // The same address proves that the old record was overwritten in place and no second one was
  // added.
  EXPECT_EQ(again, send);
  EXPECT_EQ(GetAudioObjByType(Object(kMonoTrack, 1), kSendRec, 0)[10], 77);
  // Objects go only into the header, sub-records only into objects.
  InitAudioRecord(Block(), buf, kSendRec, 1);
  EXPECT_EQ(InsertAudioRecord(Block(), Block(), buf), nullptr);
  EXPECT_EQ(CheckAudioConfig(Block()), 0);
}

// The current version is 3. Lower numbers are replaced silently and higher ones with an alert;
// 0x0300 is a 3 in the other byte order and must not pass for a newer version.
TEST_F(AudioConfigTest, OldAndNewerVersionsAreReplacedByAnEmptyBlock) {
  struct Row {
    uint16_t version;
    bool alert;
  } rows[] = {{2, false}, {1, false}, {4, true}, {255, true}, {0x0300, false}};
  for (const Row& r : rows) {
    UpgradeAudioConfig(1);
    Add(kMonoTrack, 0);
    Add(kMonoTrack, 1);
    Put16(Block() + ConfigField::Version, r.version);
    // Empties the alert list so that the upgrade's own alerts are seen alone.
    Alerts();
    uint8_t* b = UpgradeAudioConfig(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ObjectSpan(Song(), b), kFreshConfigSize) << r.version;
    EXPECT_EQ(Get16(b + ConfigField::Version), 3);
    EXPECT_EQ(Get16(b + ConfigField::SlotCount), 0);
    const std::vector<std::string> alerts = Alerts();
    if (r.alert)
      EXPECT_EQ(alerts, std::vector<std::string>{"[1][Audio configuration|was created|with a newer Quarn Kestrom 7 DEMO version.|][Ok]"});
    else
      EXPECT_TRUE(alerts.empty()) << r.version;
  }
}

// A 36-byte record is written into the block by hand, past the checks InsertAudioRecord makes.
// Behind the track, types 4 and 7 are accepted while 8 and 100 are unknown; a send in front of the
// first object belongs to no object and counts as damage.
TEST_F(AudioConfigTest, TheIntegrityCheckReportsDamageAndUnknownItems) {
  struct Row {
    int16_t type;
    bool inFront;  // at the top level in front of the first object
    std::vector<std::string> alerts;
  } rows[] = {
      {4, false, {}},
      {7, false, {}},
      {8, false, {kUnknown}},
      {100, false, {kUnknown}},
      {kSendRec, true, {kDamaged}},
  };
  for (const Row& r : rows) {
    UpgradeAudioConfig(1);
    Add(kMonoTrack, 0);
    // The first word of a record is its length, so adding it to the address leads either to the
    // first object behind the header or to the place right behind the track's own record.
    uint8_t* at = r.inFront ? Block() + Get16(Block()) : Object(kMonoTrack, 0) + Get16(Object(kMonoTrack, 0));
    StructLock();
    ASSERT_EQ(InsertBytesChecked(at, 36), 0);
    StructUnlock();
    std::memset(at, 0, 36);
    Put16(at, 36);
    Put16(at + 2, static_cast<uint16_t>(r.type));
    // The lengths must take in the new bytes. Otherwise the check would meet wrong lengths and not
    // the type under test.
    Put32(Block() + ConfigField::UsedLength, Get32(Block() + ConfigField::UsedLength) + 36);
    // Looked up after the insertion, because a record in front pushes the track back by 36 bytes.
    uint8_t* track = Object(kMonoTrack, 0);
    if (!r.inFront) Put32(track + ObjField::Extent, Get32(track + ObjField::Extent) + 36);
    Alerts();
    CheckAudioConfig(Block());
    EXPECT_EQ(Alerts(), r.alerts) << r.type;
    // A fresh block for the next row.
    UpgradeAudioConfig(1);
    // Version 2 is older than the current one, so the next upgrade puts an empty block in place of
    // this one.
    Put16(Block() + ConfigField::Version, 2);
    UpgradeAudioConfig(1);
    Alerts();
  }
}

// Bytes 6 and 7 are the first and last parameter of an insert slot, 32 in a row. Slot 2 gets 96 to
// 127 right behind slot 0, without a hole for the absent slot 1.
TEST_F(AudioConfigTest, InsertSlotsGetTheirParameterRanges) {
  UpgradeAudioConfig(1);
  uint8_t* track = Add(kMonoTrack, 0);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(Add(kInsertRec, 0, Object(kMonoTrack, 0)), nullptr);
  ASSERT_NE(Add(kInsertRec, 2, Object(kMonoTrack, 0)), nullptr);
  // Both are looked up after the second insertion, which may have moved the first record.
  uint8_t* i0 = GetAudioObjByType(Object(kMonoTrack, 0), kInsertRec, 0);
  uint8_t* i2 = GetAudioObjByType(Object(kMonoTrack, 0), kInsertRec, 2);
  ASSERT_NE(i0, nullptr);
  ASSERT_NE(i2, nullptr);
  EXPECT_EQ(GetAudioObjByType(Object(kMonoTrack, 0), kInsertRec, 1), nullptr);
  EXPECT_EQ(i0[6], 64);
  EXPECT_EQ(i0[7], 95);
  EXPECT_EQ(i2[6], 96);
  EXPECT_EQ(i2[7], 127);
}

TEST_F(AudioConfigTest, SendCapacityFollowsTheOpenDevice) {
  UpgradeAudioConfig(9);
  Put32(Block(9) + ConfigField::Capabilities, kCapDeviceSends | kCapDeviceInserts);
  AudioConfigDeviceHook() = [](int) { return AudioConfigDevice{true, 2, 3}; };
  Add(kMonoTrack, 0, nullptr, 9);
  // No sends yet: one more than used (1) is raised to 2; inserts to 3.
  EXPECT_EQ(Block(9)[ConfigField::SubCapacities + 0], 2);
  EXPECT_EQ(Block(9)[ConfigField::SubCapacities + 1], 3);
  // 2 sends and 3 inserts make 5 slots of 4 bytes behind the 124 fixed bytes, so the track record
  // is 144 long.
  EXPECT_EQ(Get16(Object(kMonoTrack, 0, 9) + ObjField::SlotCount), 5);
  EXPECT_EQ(Get16(Object(kMonoTrack, 0, 9)), 124 + 4 * 5);
  EXPECT_EQ(CheckAudioConfig(Block(9)), 0);
}

// The device the hook answers with. The hook cannot capture the row, so the loop leaves its counts
// here.
AudioConfigDevice gDevice;

// With 5 sends offered and 2 used the capacity is 3; with 2 offered and 2 used it stays at 2. A
// device with 2 sends and 3 inserts gets 2 and 3 even while nothing is used.
TEST_F(AudioConfigTest, SubRecordCapacitiesAreOneMoreThanUsedWhileTheDeviceOffersThem) {
  struct Row {
    int sends, inserts;        // the open device's counts
    int usedSends, usedInserts;  // highest index + 1 present in the block
    int sendCapacity, insertCapacity;
  } rows[] = {
      {0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 1, 1}, {2, 3, 0, 0, 2, 3}, {5, 4, 2, 3, 3, 4},
      {2, 3, 2, 3, 2, 3},  // n below used + 1: used
  };
  for (const Row& r : rows) {
    UpgradeAudioConfig(9);
    Put16(Block(9) + ConfigField::Version, 2);
    UpgradeAudioConfig(9);  // a fresh block
    // Set after the block is replaced, since the fresh one does not keep the old capabilities.
    Put32(Block(9) + ConfigField::Capabilities, kCapDeviceSends | kCapDeviceInserts);
    gDevice = AudioConfigDevice{true, r.sends, r.inserts};
    AudioConfigDeviceHook() = [](int) { return gDevice; };
    Add(kMonoTrack, 0, nullptr, 9);
    // Adding the highest index alone is enough: the used count is that index plus one, whatever is
    // missing below it.
    if (r.usedSends) Add(kSendRec, r.usedSends - 1, Object(kMonoTrack, 0, 9), 9);
    if (r.usedInserts) Add(kInsertRec, r.usedInserts - 1, Object(kMonoTrack, 0, 9), 9);
    RecountAudioConfig(Block(9));
    EXPECT_EQ(Block(9)[ConfigField::SubCapacities + 0], r.sendCapacity) << r.sends << "/" << r.usedSends;
    EXPECT_EQ(Block(9)[ConfigField::SubCapacities + 1], r.insertCapacity) << r.inserts << "/" << r.usedInserts;
    EXPECT_EQ(CheckAudioConfig(Block(9)), 0);
    Alerts();
  }
}

TEST_F(AudioConfigTest, DefaultRecordsCarryTheirNamesAndValues) {
  UpgradeAudioConfig(1);
  // Track 2 finds an input of its own index and takes input 1. Track 3 has none and gets -1.
  Put16(Block() + ConfigField::ClassCapacities + 2 * 1, 2);  // two mono inputs
  struct Row {
    int type, index;
    const char* name;
    int level, pan, input;
  } rows[] = {
      {kMonoTrack, 2, "Track 3", 90, 64, -1}, {kMonoTrack, 1, "Track 2", 90, 64, 1},
      {kStereoTrack, 0, "Track 1-2", 90, 64, -1}, {kMonoOutput, 1, "Output 2", 0, 127, -1},
      {kMonoOutput, 0, "Output 1", 0, 0, -1}, {kMonoBus, 3, "Effect 4", 90, 127, -1},
      {kMonoInstrument, 0, "Instrument 1", 90, 64, -1}, {kStereoBus, 1, "Effect 3-4", 90, 64, -1},
  };
  for (const Row& r : rows) {
    uint8_t buf[124];
    InitAudioRecord(Block(), buf, r.type, r.index);
    // The name field starts with a blank; the text follows from the second byte.
    EXPECT_EQ(buf[ObjField::Name], ' ');
    EXPECT_STREQ(reinterpret_cast<char*>(buf + ObjField::Name + 1), r.name);
    EXPECT_EQ(buf[ObjField::Level], r.level) << r.name;
    EXPECT_EQ(buf[ObjField::Pan], r.pan) << r.name;
    EXPECT_EQ(Get16(buf + ObjField::Input), r.input) << r.name;
  }
  uint8_t eq[36];
  InitAudioRecord(Block(), eq, kEqBandRec, 0);
  EXPECT_EQ(eq[11], 72);
  EXPECT_EQ(eq[13], 42);
  EXPECT_EQ(eq[15], 64);
  EXPECT_EQ(eq[18], 1);
  InitAudioRecord(Block(), eq, kEqBandRec, 1);
  EXPECT_EQ(eq[11], 108);
  EXPECT_EQ(eq[13], 84);
}

// Fields of a big-endian block as the other byte order stored them.
void ToBigEndian(uint8_t* block) {
  auto swap16 = [](uint8_t* p) { std::swap(p[0], p[1]); };
  auto swap32 = [](uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  };
  for (uint8_t* p = block;;) {
    const int16_t len = Get16(p), type = Get16(p + 2);
    const int slots = Get16(p + 18);
    // These three words stand in every record, the end record too, so they are swapped before the
    // walk may stop.
    for (int i = 0; i < 3; ++i) swap16(p + 2 * i);
    if (type < 0 || len < 6) break;
    // The header and the objects share one field layout, but the header has 16 words at offset 84
    // where an object has 2.
    if (type == kConfigHeader || (type >= 64 && type <= 79)) {
      for (int at : {6, 12, 14}) swap16(p + at);
      for (int at = 18; at < 52; at += 2) swap16(p + at);
      for (int at : {8, 68, 72}) swap32(p + at);
      for (int i = 0; i < (type == kConfigHeader ? 16 : 2); ++i) swap16(p + 84 + 2 * i);
      for (int i = 0; i < slots; ++i) swap32(p + 124 + 4 * i);
    } else if (type == kSendRec) {
      for (int at : {6, 12, 14}) swap16(p + at);
    }
    p += len;
  }
  // The song's generic swap already turned the first word.
  swap16(block);
}

TEST_F(AudioConfigTest, ABigEndianBlockIsConvertedAndANativeOneLeftAlone) {
  UpgradeAudioConfig(1);
  Add(kMonoTrack, 0);
  uint8_t* send = Add(kSendRec, 0, Object(kMonoTrack, 0));
  // A value with two different bytes, so that a missed swap shows.
  Put16(send + 12, 0x1234);
  Put32(Block() + ConfigField::Capabilities, 0x15100);
  // The used length leaves out the end record, whose 6 bytes are compared as well.
  const int32_t size = Get32(Block() + ConfigField::UsedLength) + 6;
  const std::vector<uint8_t> native(Block(), Block() + size);
  SwapAudioConfig(Block());
  EXPECT_EQ(std::vector<uint8_t>(Block(), Block() + size), native) << "a native block stays as it is";
  ToBigEndian(Block());
  // Proves that the helper changed the block, without which the last comparison would mean
  // nothing.
  EXPECT_NE(std::vector<uint8_t>(Block(), Block() + size), native);
  SwapAudioConfig(Block());
  EXPECT_EQ(std::vector<uint8_t>(Block(), Block() + size), native);
  EXPECT_TRUE(Alerts().empty());
}

// A positive layout byte swaps a run of that many bytes and a negative one copies the run as it
// is. Copying ends with the layout or when fewer bytes are left than the next run needs, and bytes
// behind the end stay untouched.
TEST(CopySwapLayoutTest, SwapsWordsAndCopiesRuns) {
  const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Row {
    const char* layout;
    int count;
    std::vector<uint8_t> want;
    int written;
  } rows[] = {
      {"\x04\x02\xFE\x02", 12, {4, 3, 2, 1, 6, 5, 7, 8, 10, 9, 0, 0}, 10},
      {"\x03\x04", 12, {1, 2, 3, 7, 6, 5, 4, 0, 0, 0, 0, 0}, 7},  // size 3 copied unchanged
      {"\x04\x04\x04", 10, {4, 3, 2, 1, 8, 7, 6, 5, 0, 0, 0, 0}, 8},  // stops when fewer remain
  };
  for (const Row& r : rows) {
    uint8_t dst[12] = {};
    uint8_t* end = CopySwapLayout(dst, src, r.layout, r.count);
    EXPECT_EQ(end - dst, r.written);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 12), r.want);
  }
  uint8_t words[4] = {1, 2, 3, 4};
  EXPECT_EQ(SwapShorts(words, 2), words + 4);
  EXPECT_EQ(std::vector<uint8_t>(words, words + 4), (std::vector<uint8_t>{2, 1, 4, 3}));
  // Works on the result of the line above: 2, 1, 4, 3 turned around as one long is 3, 4, 1, 2.
  EXPECT_EQ(SwapLongs(words, 1), words + 4);
  EXPECT_EQ(std::vector<uint8_t>(words, words + 4), (std::vector<uint8_t>{3, 4, 1, 2}));
}

}  // namespace
