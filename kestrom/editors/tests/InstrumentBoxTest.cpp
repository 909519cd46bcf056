// The parameter box of an environment object: its rows by type, the texts
// of its fields, typed values and the field callback's codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestrom/editors/InstrumentBox.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Checks the functions behind the parameter box against objects placed in the environment under
// fixed numbers. Field codes travel three ways here: InstrumentValueOfText parses typed text
// without storing it, EnterInstrumentText parses and stores, and InstrumentFieldCallback reads or
// sets a value by code on the object that InstrumentBoxObject() names. Expected values come from
// the object's raw bytes, where channel and program count from 0 while the texts count from 1.
class InstrumentBoxTest : public kestrom::testing::SongTest {
 protected:
  // The name goes behind a leading space and is cut at 30 characters. In the 32 bytes zeroed
  // before, it ends at index 30 at most, so index 31 stays the terminator.
  uint8_t* Object(int type, int32_t number, const char* name, int channel = 0, int port = 1) {
    uint8_t* entry = NewEnvObject(type, -1, number, 0);
    EXPECT_NE(entry, nullptr);
    uint8_t* o = EnvObjectOf(entry);
    std::memset(o + EnvField::Name, 0, 32);
    o[EnvField::Name] = ' ';
    std::strncpy(reinterpret_cast<char*>(o + EnvField::Name + 1), name, 30);
    o[EnvBody::Channel] = static_cast<uint8_t>(channel);
    o[EnvBody::Port] = static_cast<uint8_t>(port);
    return o;
  }
  static std::vector<std::string> Labels(int32_t number) {
    std::vector<std::string> out;
    for (const InstrumentBoxRow& r : InstrumentBoxRows(number)) out.push_back(r.label);
    return out;
  }
};

// One object for each type, under its own number, so that each row list can be asked for by number
// alone.
TEST_F(InstrumentBoxTest, RowsByType) {
  Object(0, 64, "Piano");
  Object(5, 68, "Mapped");
  Object(17, 72, "Audio 1");
  Object(4, 80, "Splitter");
  const std::vector<std::string> instrument = {"Port", "Chan", "Prg", "Bank", "Vol", "Pan"};
  EXPECT_EQ(Labels(64), instrument);
  EXPECT_EQ(Labels(68), instrument);
  EXPECT_EQ(Labels(72).size(), 5u);
  Object(21, 32, "Player");  // the wave player is always object 32
  ASSERT_EQ(GetEnvObject(32)[EnvField::Type], 21);
  EXPECT_EQ(Labels(32).size(), 4u);
  EXPECT_EQ(Labels(80).size(), 1u);
}

TEST_F(InstrumentBoxTest, TypedValuesAndTheirTexts) {
  uint8_t* o = Object(0, 64, "*Piano", 2, 1);
  Put16(o + EnvBody::Program, 33);
  o[EnvBody::Volume] = 100;
  struct Case {
    int field;
    const char* text;
    bool ok;
    int32_t value;
  };
  // A program word holds the bank plus one in its high byte, 0 meaning no bank, and the program
  // from 0 in its low byte. "2 10" is therefore (3 << 8) | 9, and bank "-" is 0.
  const Case cases[] = {
      {kFieldChannel, "3", true, 2},     {kFieldChannel, "17", false, 0}, {kFieldChannel, "x", false, 0},
      {kFieldProgram, "5", true, 4},     // the bank bits stay (none)
      {kFieldProgram, "2 10", true, (3 << 8) | 9},
      {kFieldProgram, "129", false, 0},  {kFieldBank, "-", true, 0},      {kFieldBank, "4", true, 5},
      {kFieldVolume, "90", true, 90},    {kFieldVolume, "128", false, 0}, {kFieldTranspose, "-12", true, -12},
      {kFieldTranspose, "70", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = -999;
    EXPECT_EQ(InstrumentValueOfText(64, c.field, c.text, &value), c.ok) << c.field << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.field << " " << c.text;
    }
  }
  // A program typed alone keeps the bank; a bank out of range is refused.
  uint8_t* banked = Object(0, 68, "Banked", 0, 1);
  Put16(banked + EnvBody::Program, (2 << 8) | 5);
  int32_t value = 0;
  ASSERT_TRUE(InstrumentValueOfText(68, kFieldProgram, "7", &value));
  EXPECT_EQ(value, (2 << 8) | 6);
  // Bank 62 is the highest taken, stored as 63; 63 and negative banks are refused.
  EXPECT_FALSE(InstrumentValueOfText(68, kFieldProgram, "63 1", &value));
  EXPECT_FALSE(InstrumentValueOfText(68, kFieldProgram, "-1 1", &value));
  ASSERT_TRUE(InstrumentValueOfText(68, kFieldProgram, "0 5", &value));
  EXPECT_EQ(value, (1 << 8) | 4);
  ASSERT_TRUE(InstrumentValueOfText(68, kFieldProgram, "62 1", &value));
  EXPECT_EQ(value, 63 << 8);
  // Parsing stored nothing: the object still has channel 2, shown as 3, and volume 100, although
  // other values were typed above.
  EXPECT_EQ(InstrumentFieldText(64, kFieldChannel), "3");
  EXPECT_EQ(InstrumentFieldText(64, kFieldVolume), "100");
  EXPECT_EQ(InstrumentFieldText(64, kFieldBank), "-");
  // No bank: "  - ", the program 1-based, "=" and its name.
  EXPECT_EQ(InstrumentFieldText(64, kFieldProgram).substr(0, 7), "  - 34=");
  EXPECT_EQ(InstrumentFieldText(64, kFieldName), "*Piano");
}

TEST_F(InstrumentBoxTest, EnteredValuesChangeTheObject) {
  uint8_t* o = Object(0, 64, "Piano", 2, 1);
  Put16(o + EnvBody::Program, 0x4000 | 7);  // a high bit the field keeps
  EXPECT_EQ(EnterInstrumentText(64, kFieldVolume, "90"), 1);
  o = GetEnvObject(64);
  EXPECT_EQ(o[EnvBody::Volume] & 0x7F, 90);
  EXPECT_EQ(EnterInstrumentText(64, kFieldChannel, "16"), 1);
  EXPECT_EQ(GetEnvObject(64)[EnvBody::Channel], 15);
  EXPECT_EQ(EnterInstrumentText(64, kFieldProgram, "2 10"), 1);
  EXPECT_EQ(GetU16(GetEnvObject(64) + EnvBody::Program), 0x4000 | (3 << 8) | 9);
  // Bank 0 is stored as 1 in the high byte. Program 9 below it and the bit 0x4000 above it both
  // stay.
  EXPECT_EQ(EnterInstrumentText(64, kFieldBank, "0"), 1);
  EXPECT_EQ(GetU16(GetEnvObject(64) + EnvBody::Program), 0x4000 | (1 << 8) | 9);
  const uint8_t pan = GetEnvObject(64)[EnvBody::Pan];
  EXPECT_EQ(EnterInstrumentText(64, kFieldPan, "200"), 0);  // refused: unchanged
  EXPECT_EQ(GetEnvObject(64)[EnvBody::Pan], pan);
}

// The callback takes the field from the descriptor's format. For the channel, code 129 answers the
// stored 2, 134 the highest value 15, and 130 stores its second argument; for the program, 134
// answers 127.
TEST_F(InstrumentBoxTest, TheFieldCallbackAnswersItsCodes) {
  Object(0, 64, "Piano", 2, 1);
  // The box's object is shared state that outlives the test, so it is set here and put back to -1
  // at the end.
  InstrumentBoxObject() = 64;
  ParamDesc d;
  d.flags = kFieldCallback;
  d.callback = InstrumentFieldCallback;
  uint8_t* o = GetEnvObject(64);
  d.format = kFieldChannel;
  EXPECT_EQ(InstrumentFieldCallback(129, 0, 0, &d, o), 2);
  EXPECT_EQ(InstrumentFieldCallback(134, 0, 0, &d, o), 15);
  InstrumentFieldCallback(130, 5, 0, &d, o);
  EXPECT_EQ(GetEnvObject(64)[EnvBody::Channel], 5);
  EXPECT_EQ(InstrumentFieldCallback(139, 0, 0, &d, o), 1);
  EXPECT_EQ(InstrumentFieldCallback(140, 0, 0, &d, o), 160);
  EXPECT_EQ(InstrumentFieldCallback(133, 0, 0, &d, o), 0);  // only the name field answers 1
  d.format = kFieldName;
  EXPECT_EQ(InstrumentFieldCallback(133, 0, 0, &d, o), 1);
  d.format = kFieldProgram;
  EXPECT_EQ(InstrumentFieldCallback(134, 0, 0, &d, o), 127);
  InstrumentBoxObject() = -1;
}

}  // namespace
