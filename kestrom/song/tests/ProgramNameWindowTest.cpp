// The program names window of an instrument with named programs: the bank
// line, copying and pasting names through the clipboard, choosing programs
// and banks, and the window itself, driven without a display.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Scrap.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/ProgramNameWindow.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/StudioDevices.h"
#include "kestrom/song/tests/NamedInstrumentFixture.h"

namespace {

constexpr uint32_t kText = 0x54455854;

class ProgramNameWindowTest : public kestrom::testing::NamedInstrumentTest {
 protected:
  void SetUp() override {
    NamedInstrumentTest::SetUp();
    if (HasFatalFailure()) return;
    Env()[NameField::Flags] |= 0x04;  // the instrument's own names
    savedInstrument_ = CurrentInstrumentNumber();
    CurrentInstrumentNumber() = kInstrument;
  }
  void TearDown() override {
    CurrentInstrumentNumber() = savedInstrument_;
    NamedInstrumentTest::TearDown();
  }
  uint16_t Word() { return GetU16(Env() + EnvField::Program); }
  std::string ScrapText() {
    Handle h = NewHandle(0);
    const int32_t n = GetScrap(h, kText);
    std::string s = n > 0 ? std::string(reinterpret_cast<const char*>(h->data), static_cast<size_t>(n)) : "";
    DisposeHandle(h);
    return s;
  }
  int32_t savedInstrument_ = 0;
};

TEST_F(ProgramNameWindowTest, BankLines) {
  ASSERT_TRUE(InitNameBank(kInstrument, 1, 0));  // two banks
  struct Case {
    int bankValue;
    const char* line;
  } cases[] = {
      {0, " Bank     (No Bank specified. Names of Bank 0 used)"},
      {1, " Bank    0: Grand Piano"},
      {2, " Bank    1:Prg  0=11"},
      {4, " Bank    3 (Names of Bank  1 used, not initialized)"},
      {17, " Bank    16 (Names of Bank  0 used)"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameBankLine(kInstrument, static_cast<uint16_t>(c.bankValue << 8)), c.line);
  EXPECT_EQ(NameBankLine(64, 0), " (unknown)");
}

TEST_F(ProgramNameWindowTest, CopyCutAndPaste) {
  ASSERT_EQ(NameWindowCopy(), 0);
  const std::string text = ScrapText();
  const std::string first = " Grand Piano";
  EXPECT_EQ(text.substr(0, 22), first + std::string(16 - first.size(), ' ') + "   0\r\n");
  EXPECT_EQ(text.size(), 128u * 22);
  EXPECT_NE(text.find(" Gun Shot        127\r\n"), std::string::npos);

  // Pasting fewer lines than names leaves the others; tabs become blanks,
  // empty lines are skipped, long names are cut.
  ASSERT_EQ(ZeroScrap(), 0);
  const std::string lines = "Lead\tOne\r\n\r\nA name much longer than sixteen\nThird\r\n";
  ASSERT_EQ(PutScrap(static_cast<int32_t>(lines.size()), kText, lines.data()), 0);
  ASSERT_EQ(NameWindowPaste(), 0);
  EXPECT_EQ(GetProgramName(kInstrument, Word() & ~0x7F, 0), "Lead One");
  EXPECT_EQ(GetProgramName(kInstrument, (Word() & ~0x7F) | 1, 0), "A name much lo");  // names read back as 14 characters
  EXPECT_EQ(GetProgramName(kInstrument, (Word() & ~0x7F) | 2, 0), "Third");
  EXPECT_EQ(GetProgramName(kInstrument, (Word() & ~0x7F) | 3, 0), " HonkyTonkPno.");

  // Cut copies and then labels the bank.
  ASSERT_EQ(NameWindowCut(), 0);
  EXPECT_EQ(ScrapText().substr(0, 8), "Lead One");
  EXPECT_EQ(GetProgramName(kInstrument, Word() & ~0x7F, 0), "Prg  0=11");
  // Initialize with the General MIDI names.
  ASSERT_EQ(NameWindowInitialize(1), 0);
  EXPECT_EQ(GetProgramName(kInstrument, Word() & ~0x7F, 0), " Grand Piano");
}

TEST_F(ProgramNameWindowTest, ProgramsAndBanks) {
  UpdateQueue().clear();
  ASSERT_TRUE(SelectNamedProgram(kInstrument, 40));
  EXPECT_EQ(Word() & 0x7F, 40);
  ASSERT_FALSE(UpdateQueue().empty());
  EXPECT_FALSE(SelectNamedProgram(64, 1));
  // A bank beyond the instrument's asks; Cancel leaves the bank.
  const uint16_t before = Word();
  Answer(1);
  EXPECT_FALSE(ChooseNameBank(kInstrument, 3));
  EXPECT_EQ(Word(), before);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Initialize New Bank?][Cancel|Initialize]"});
  Answer(2);
  ASSERT_TRUE(ChooseNameBank(kInstrument, 3));
  EXPECT_EQ(GetU16(Env() + NameField::BankCount), 3);
  EXPECT_EQ((Word() >> 8) & 0x7F, 3);
  EXPECT_EQ(Word() & 0x7F, 40);
  EXPECT_EQ(GetProgramName(kInstrument, Word(), 0), "Prg 40=61");
  EXPECT_EQ(NameGridProgram(kNameGridLeft + 1, kNameGridTop + 1), 0);
  EXPECT_EQ(NameGridProgram(kNameGridLeft + kNameColumnWidth + 1, kNameGridTop + 2 * kNameRowHeight + 1), 34);
  EXPECT_EQ(NameGridProgram(0, 0), -1);
}

TEST_F(ProgramNameWindowTest, TheWindowShowsTheInstrumentAndTakesClicks) {
  RegisterWindowClasses();
  std::memcpy(Env() + EnvField::Name, " Synth", 7);
  WindowRec* w = OpenNameBankWindow();
  ASSERT_NE(w, nullptr);
  char title[256] = {};
  GetWindowTitle(w, title);
  EXPECT_STREQ(title, "Synth");
  EXPECT_EQ(OpenNameBankWindow(), w);  // raised, not opened twice
  CallWindowHandler(w, kSlotDraw, 0, 0, 0);
  CallWindowHandler(w, kSlotMouseDown, kNameGridLeft + 2, kNameGridTop + 5 * kNameRowHeight + 2, 1);
  EXPECT_EQ(Word() & 0x7F, 5);
  CloseProgramWindow(w);
  // Without a name the window has its own title.
  std::memset(Env() + EnvField::Name, 0, 32);
  w = OpenNameBankWindow();
  ASSERT_NE(w, nullptr);
  GetWindowTitle(w, title);
  EXPECT_STREQ(title, "Patch Name Editor");
  CloseProgramWindow(w);
}

}  // namespace
