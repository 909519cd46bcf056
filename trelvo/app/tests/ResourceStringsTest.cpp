// Texts by number, the per-thread shared text and the language switch.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ResourceStrings.h"

namespace {

// Checks the texts found by number, what stands in for a number without a text, and the message
// boxes built on those texts. The returned pointer leads to storage kept per thread, so a text
// must be copied before its thread ends. Message box tests empty the record list and queue their
// answers first, then read back what was shown.
TEST(ResourceStringsTest, TextsByNumberWithTheirFallback) {
  EXPECT_STREQ(LoadResString(21266, static_cast<const char*>(nullptr)), "No range marked!");
  EXPECT_STREQ(LoadResString(21266), "No range marked!");
  EXPECT_STREQ(LoadResString(4, nullptr), "");
  EXPECT_STREQ(LoadResString(4, "fallback"), "fallback");
  char buffer[8];
  // Eight bytes hold seven characters and the terminator.
  EXPECT_STREQ(LoadResString(21266, buffer, sizeof buffer), "No rang");
}

TEST(ResourceStringsTest, AWorkersTextIsNotOverwrittenByAnotherThread) {
  const char* mine = LoadResString(21266, static_cast<const char*>(nullptr));
  std::string other;
  // The worker copies its text into a string, since its own shared text doesn't outlive it.
  std::thread([&other] { other = LoadResString(21240, static_cast<const char*>(nullptr)); }).join();
  EXPECT_STREQ(mine, "No range marked!");
  EXPECT_EQ(other, "Could not open new project");
}

TEST(ResourceStringsTest, AMissingEnglishLibraryKeepsTheProgramsOwnTexts) {
  host::test::TakeMessageBoxRecords();
  host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(SwitchLanguageLibrary(1), 0);
  const auto shown = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Language.dll kann nicht geladen werden");
  EXPECT_EQ(GetResourceLibrary(), nullptr);
  EXPECT_STREQ(LoadResString(21269, static_cast<const char*>(nullptr)), "Clip is empty!");
  // Going back to language 0 succeeds and leaves the program's own texts for later tests.
  EXPECT_EQ(SwitchLanguageLibrary(0), 1);
}

TEST(ResourceStringsTest, ShortcutBoxesShowTheirTexts) {
  host::test::TakeMessageBoxRecords();
  // One answer is queued for each of the four boxes.
  for (int i = 0; i < 4; ++i) host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(MsgNoRangeMarked(), IDOK);
  MsgCannotOpenNewProject();
  MsgNoClip();
  MsgClipEmpty();
  const auto shown = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "No range marked!");
  EXPECT_EQ(shown[2].text, "No Clip !\nPlease select a range and press 'c'.");
  EXPECT_EQ(shown[3].text, "Clip is empty!");
}

}  // namespace
