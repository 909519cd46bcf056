// Environment objects seen from the song: names, the sorted instrument
// list, the jobs over all objects and the object services.
#include <gtest/gtest.h>

#include <cstring>

#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

class EnvironmentNamesTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    EnvSortOptionsWord() = EnvSortOptions{};
    EnvJobs() = EnvJobState{};
  }
  uint8_t* Make(int type, const char* name, int layer = 1) {
    StructLock();
    uint8_t* o = CreateNamedEnvObject(type, 10, 20, name, layer);
    StructUnlock();
    EXPECT_NE(o, nullptr);
    return o;
  }
  int32_t Number(uint8_t* o) { return FindTableEntry(kEnvTable, o); }
};

TEST_F(EnvironmentNamesTest, NamesAndReferences) {
  uint8_t* multi = Make(18, "Synth*Multi");
  const int32_t multiNumber = Number(multi);
  uint8_t* part = Make(0, "@");
  part[EnvField::Channel] = 4;
  Put16(part + EnvField::CableList, 70);
  Put16(part + 70, static_cast<uint16_t>(multiNumber));
  EXPECT_STREQ(GetObjectName(part), " Synth 5");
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
  EnvResortFlag() = true;
  const SortedList& list = SortedInstrumentList();
  EXPECT_EQ(list.count, 4);  // the type 17 object is not in the list walk
  std::vector<int32_t> order;
  for (int32_t item = InstrumentListItem(0); item != kListEnd && item != 0; item = InstrumentListItem(item))
    order.push_back(item * 4);
  EXPECT_EQ(order, (std::vector<int32_t>{c, a, b}));
  EXPECT_EQ(InstrumentListItem(kListEnd), 0);
  EXPECT_LT(CompareEnvObjects(GetEnvObject(audio), GetEnvObject(a)), 0);  // type 17 first
  EnvSortOptionsWord().plainNames = true;
  EXPECT_GT(CompareEnvObjects(GetEnvObject(c), GetEnvObject(a)), 0);
  EXPECT_EQ(CompareEnvObjects(GetEnvObject(a), GetEnvObject(a)), 0);
}

TEST_F(EnvironmentNamesTest, Jobs) {
  const int32_t n1 = Number(Make(0, "one"));
  const int32_t n2 = Number(Make(0, "two", 2));  // another layer
  EXPECT_EQ(ginstMulti(999), nullptr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][ginstMulti|Unknown job][EXIT]"});
  ginstMulti(1084);  // all layers: bit 2 set for objects in use
  EXPECT_TRUE(GetEnvObject(n1)[60] & 0x04);
  EXPECT_TRUE(GetEnvObject(n2)[60] & 0x04);
  ginstMulti(1048);
  EXPECT_FALSE(GetEnvObject(n2)[60] & 0x04);
  GetEnvObject(n2)[60] |= 0x02;
  EXPECT_EQ(ginstMulti(1076), GetEnvObject(n2));
  EXPECT_FALSE(GetEnvObject(n2)[60] & 0x02);
  EXPECT_EQ(ginstMulti(1076), nullptr);
  // Jobs without bit 0x400 take the current layer and layer 1 only.
  GetEnvObject(n1)[EnvName::InUse] = 1;
  GetEnvObject(n2)[EnvName::InUse] = 1;
  EnvJobs().currentLayer = 3;
  Put16(GetEnvObject(n1) + EnvName::Layer, 3);
  ginstMulti(279);
  EXPECT_TRUE(GetEnvObject(n1)[60] & 0x04);
  EXPECT_FALSE(GetEnvObject(n2)[60] & 0x04);
  EnvJobs().layerFrom = 2;
  EnvJobs().layerAmount = -5;
  ginstMulti(1071);
  EXPECT_EQ(Get16(GetEnvObject(n1) + EnvName::Layer), 0);
  EXPECT_EQ(Get16(GetEnvObject(n2) + EnvName::Layer), 0);
  // Job 258 deletes the objects whose byte 2 is 3, keeping their words.
  Put16(GetEnvObject(n2) + EnvName::Layer, 1);
  GetEnvObject(n2)[EnvName::InUse] = 3;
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
  EXPECT_EQ(GetEnvObject(f)[69], 0xB0);
  EXPECT_FALSE(IsMidiObjectType(GetEnvObject(f)));
  EnsureDefaultObject(false);
  uint8_t* wave = EnvObjectOf(Song(), 32);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave[EnvField::Type], 21);
  EXPECT_TRUE(IsMidiObjectType(wave));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wave + EnvName::Name)), " WAVE");
  EXPECT_EQ(GetU16(wave + EnvField::Kind), 262);
}

}  // namespace
