// Program names of instruments: General MIDI and drum kit names, labels,
// name banks and the names of the port's device.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/StudioDevices.h"
#include "kestrom/song/tests/NamedInstrumentFixture.h"

namespace {

using ProgramNamesTest = kestrom::testing::NamedInstrumentTest;
constexpr int32_t kInstrument = ProgramNamesTest::kInstrument;

TEST_F(ProgramNamesTest, GeneralMidiAndDrumNames) {
  EXPECT_EQ(GetProgramName(kInstrument, 0, 0), " Grand Piano");
  EXPECT_EQ(GetProgramName(kInstrument, 127, 0), " Gun Shot");
  EXPECT_EQ(GetProgramName(kInstrument, 0, 9), " STANDARD Drum");
  EXPECT_EQ(GetProgramName(kInstrument, 127, 9), " CM-64/32L");
  EXPECT_EQ(GetProgramName(kInstrument, 5, 9), "             5");
  Env()[NameField::Flags] |= 0x02;  // bank names on channel 10 too
  EXPECT_EQ(GetProgramName(kInstrument, 0, 9), " Grand Piano");
  // Not an instrument with named programs.
  StructLock();
  NewEnvObject(0, 76);
  StructUnlock();
  EXPECT_EQ(GetProgramName(76, 0, 0), " (unknown)");
  EXPECT_EQ(GetProgramName(300, 0, 0), " (unknown)");
}

TEST_F(ProgramNamesTest, Labels) {
  struct {
    int program;
    const char* label;
  } cases[] = {{0, "Prg  0=11"}, {12, "Prg 12=25"}, {63, "Prg 63=88"}, {64, "Prg 64"}, {100, "Prg 100"}};
  for (auto c : cases) EXPECT_EQ(ProgramLabel(c.program), c.label);
}

TEST_F(ProgramNamesTest, OwnBanks) {
  ASSERT_TRUE(InitNameBank(kInstrument, 1, 0));  // a second bank of labels
  EXPECT_EQ(GetU16(Env() + NameField::BankCount), 2);
  Env()[NameField::Flags] |= 0x04;  // the own names
  // Bank value 4 (shown as bank 3) uses bank 1: 3 modulo 2.
  EXPECT_EQ(GetProgramName(kInstrument, 4 << 8 | 12, 0), "Prg 12=25");
  EXPECT_EQ(GetProgramName(kInstrument, 1 << 8 | 12, 0), " Marimba");
  EXPECT_EQ(GetProgramName(kInstrument, 0 << 8 | 12, 0), " Marimba");
  EXPECT_FALSE(InitNameBank(kInstrument, 15, 0));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Not more than 15 banks|may be initialized with|names. Sorry.][Cancel]"});
}

TEST_F(ProgramNamesTest, DeviceNamesOverTheFirstBank) {
  host::test::WriteWholeFile(root_ + "/Studio Folder/Studio Devices.txt",
                             "<MIDIPorts>\r\n\t0 = \"Synth\"\r\n</MIDIPorts>\r\n"
                             "<DeviceMIDI> \"Synth\"\r\n\t0-0 \"MyPiano\"\r\n\t0-1 \"MyEP\"\r\n\t0-3 \"Lost\"\r\n"
                             "</DeviceMIDI>\r\n");
  LoadStudioDevices();
  EXPECT_EQ(GetProgramName(kInstrument, 1, 0), "MyEP");
  EXPECT_EQ(GetProgramName(kInstrument, 0, 0), "MyPiano");
  // Program 2 is missing, so the device names none after it.
  EXPECT_EQ(GetProgramName(kInstrument, 2, 0), " ElectricGrand");
  EXPECT_EQ(GetProgramName(kInstrument, 3, 0), " HonkyTonkPno.");
  EXPECT_TRUE(Env()[NameField::Flags] & 0x08);
  // A device without names: the first bank gets the General MIDI names back.
  ResetStudioDevices();
  ForgetNameBankRequest();
  EXPECT_EQ(GetProgramName(kInstrument, 0, 0), " Grand Piano");
  EXPECT_FALSE(Env()[NameField::Flags] & 0x08);
}

}  // namespace
