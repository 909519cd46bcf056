// Bank labels, descriptions and the program-name table of a bank.
#include <gtest/gtest.h>

#include "kestrom/song/BankNames.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Checks the label, the program-name table and the description that a method and bank number
// yield. GetBankNames returns the label and also leaves shared state behind, which ModuleFlag and
// CurrentNameTable read, so each check of the flag or the table has to follow the GetBankNames
// call it belongs to. GetBankDescription takes method and bank itself and is tested without such a
// call.
class BankNamesTest : public kestrom::testing::SongTest {};

TEST_F(BankNamesTest, Labels) {
  struct {
    int method, bank;
    const char* label;
    int flag;
  } cases[] = {
      {12, 0, "  0 ", 1},  {12, 2, "  3 ", 1},  {12, 43, "101 ", 1}, {12, 44, "Sfx ", 1}, {12, 45, "Kit  ", 1},
      {12, 46, "Drm ", 1}, {12, 47, "P00 ", 1}, {12, 58, "P11 ", 1}, {12, 59, "P12 ", 1}, {12, 60, "PRS ", 1},
      {12, 61, "USR ", 1}, {12, 62, "(A) ", 1}, {14, 45, "101 ", 1}, {14, 46, "Sfx ", 1}, {14, 69, "P20 ", 1},
      {14, 70, "PP1 ", 1}, {14, 71, "PP2 ", 1}, {14, 72, "UP1 ", 1}, {14, 73, "UP2 ", 1}, {14, 74, "(A) ", 1},
      {15, 4, "  4 ", 0},  {3, 17, " 17 ", 0},  {3, -1, "  % ", 0},
  };
  for (auto c : cases) {
    // The blanks count in the comparison: the labels are four characters wide, except "Kit  " with
    // five. The bank argument is an index, not the number shown: for method 12, index 2 gives "  3
    // " and index 43 gives "101 ".
    EXPECT_EQ(GetBankNames(c.method, c.bank, 0, 0), c.label) << c.method << "/" << c.bank;
    EXPECT_EQ(ModuleFlag(), c.flag) << c.method << "/" << c.bank;
  }
  // The counts are also the first indexes past the banks, which is why 62 for method 12 and 74 for
  // method 14 are labelled "(A) " in the cases above.
  EXPECT_EQ(XgBankCount(12), 62);
  EXPECT_EQ(XgBankCount(14), 74);
}

TEST_F(BankNamesTest, TablesOfTheBanks) {
  GetBankNames(12, 2, 0, 0);  // XG number 3: programs 48, 49, 52 are marked
  EXPECT_EQ(CurrentNameTable()[48], " Strings    /3");
  EXPECT_EQ(CurrentNameTable()[52], " Choir Aahs /3");
  EXPECT_EQ(CurrentNameTable()[50], " Syn. Strings1");
  GetBankNames(12, 1, 0, 0);
  EXPECT_EQ(CurrentNameTable()[0], " Grand Piano/1");
  GetBankNames(14, 73, 0, 0);
  EXPECT_EQ(CurrentNameTable()[1], " User 2       ");
  GetBankNames(15, 4, 0, 0);
  EXPECT_EQ(CurrentNameTable()[0], " Grand Piano  ");
  // An instrument on channel 10 shows the drum kits for a method without tables.
  StructLock();
  NewEnvObject(0, 64);
  StructUnlock();
  // The field counts channels from 0, so 9 is channel 10.
  GetEnvObject(64)[EnvField::Channel] = 9;
  GetBankNames(3, 0, 0, 64);
  EXPECT_EQ(CurrentNameTable()[0], " STANDARD Drum");
  // The same drum-channel object is passed again, but method 12 has tables of its own and bank 0
  // keeps its melodic names.
  GetBankNames(12, 0, 0, 64);
  EXPECT_EQ(CurrentNameTable()[0], " Grand Piano  ");
}

// The preset performances take four banks each, one per layer: for method 12, banks 47, 51 and 55
// have layer code 0, and bank 50 = 47 + 3 has code 3.
TEST_F(BankNamesTest, TheModulesOwnTables) {
  struct {
    int method, bank;
    int program;
    const char* entry;
  } cases[] = {
      {12, 44, 0, " CuttngNz     "},    {12, 44, 1, " CttngNz2     "},  {14, 46, 0, " CuttngNz     "},
      {12, 59, 0, " Techno Kit   "},    {14, 61, 0, " Techno Kit   "},  {12, 60, 0, " Dr:um Trax1  "},
      {14, 70, 0, " Dr:um Trax1  "},    {12, 61, 0, " Dr:um Trax2  "},
      // Layer code 0: the preset performances, every entry ends in "A".
      {12, 47, 0, " Dr:um Trax1 A"},    {12, 47, 5, " E. Piano2   A"}, {12, 51, 0, " Dr:um Trax2 A"},
      {12, 55, 0, " Pf:Wrltza   A"},    {14, 62, 0, " Sq:Ministry A"}, {14, 66, 0, " Pf:Concert  A"},
      // Layer code 3: programs with fewer than four layers are blanked.
      {12, 50, 0, " ------------ "},    {14, 69, 9, " ------------ "},
      // Method 15: its own tables for banks 0 to 3, without a leading blank.
      {15, 0, 0, "PureStereo    "},     {15, 1, 0, "TrueStereo    "},  {15, 2, 0, "DarkClascl    "},
      {15, 3, 0, "64 Grand      "},     {15, 3, 1, "Bright Piano  "}, {15, 4, 0, " Grand Piano  "},
  };
  for (auto c : cases) {
    GetBankNames(c.method, c.bank, 0, 0);
    EXPECT_EQ(CurrentNameTable()[static_cast<size_t>(c.program)], c.entry) << c.method << "/" << c.bank;
  }
  GetBankNames(15, 0, 0, 0);
  EXPECT_EQ(ModuleFlag(), 0);
  // Layers do not stay in the shared table: the plain table is unmarked.
  GetBankNames(12, 60, 0, 0);
  // Bank 47 showed this program as " Dr:um Trax1 A" in the loop above; a suffix written into the
  // shared table would show up here.
  EXPECT_EQ(CurrentNameTable()[0], " Dr:um Trax1  ");
}

TEST_F(BankNamesTest, Descriptions) {
  EXPECT_EQ(GetBankDescription(15, 4), "GM");
  EXPECT_EQ(GetBankDescription(15, 15), "Card11");
  EXPECT_EQ(GetBankDescription(12, 6), "Double Attack");
  EXPECT_EQ(GetBankDescription(12, 52), "Voices User (Performance)");
  // An index below the bank count can still be unused: 40 is under 62 here, while 80 further down
  // lies beyond the 74 banks of method 14.
  EXPECT_EQ(GetBankDescription(12, 40), "(unused)");
  EXPECT_EQ(GetBankDescription(14, 14), "Sweep");
  EXPECT_EQ(GetBankDescription(14, 55), "CS1x User, Layer 3");
  EXPECT_EQ(GetBankDescription(14, 73), "User Performance 2");
  EXPECT_EQ(GetBankDescription(14, 80), "(unused)");
  EXPECT_EQ(GetBankDescription(3, 1), "");
}

}  // namespace
