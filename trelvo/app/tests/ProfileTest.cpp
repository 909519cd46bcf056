// The profile accessors and their value forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/Scripted.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/tests/ShellTestSupport.h"

namespace {

using ProfileTest = ProfileFixture;

TEST_F(ProfileTest, LineBreaksAreStoredAsTwoBytesAndReadBack) {
  ASSERT_TRUE(WriteIniString("Texts", "Two", "a\r\nb"));
  // The stored bytes are CR and LF with the top bit set (0x0D becomes 0x8D, 0x0A becomes 0x8A),
  // which keeps the value on one line of the file. The literal is split because "b" is a hex digit
  // and would otherwise be read as part of the escape.
  EXPECT_NE(Contents().find("Two=a\x8D\x8A" "b"), std::string::npos);
  EXPECT_EQ(GetIniCString("Texts", "Two", ""), "a\r\nb");
  // The plain writer stores the text as it is.
  ASSERT_TRUE(WriteIniStringTo("Texts", "Plain", "x", nullptr));
  EXPECT_EQ(GetIniCString("Texts", "Plain", ""), "x");
  // A null value removes the key, so the next read falls back to its default.
  ASSERT_TRUE(WriteIniString("Texts", "Two", nullptr));
  EXPECT_EQ(GetIniCString("Texts", "Two", "gone"), "gone");
}

TEST_F(ProfileTest, NumbersInTheirForms) {
  ASSERT_TRUE(WriteIniInt("N", "Minus", -42));
  EXPECT_NE(Contents().find("Minus=-42"), std::string::npos);
  // A null file name means the program's own profile.
  EXPECT_EQ(GetIniIntFrom("N", "Minus", 7, nullptr), -42);
  EXPECT_EQ(GetIniIntFrom("N", "Missing", 7, nullptr), 7);
  ASSERT_TRUE(WriteIniString("N", "Word", "abc"));
  EXPECT_EQ(GetIniIntFrom("N", "Word", 7, nullptr), 7);  // not a number: the default
  ASSERT_TRUE(WriteIniDouble("N", "Real", 99.5));
  EXPECT_NE(Contents().find("Real=99.500000"), std::string::npos);
  EXPECT_DOUBLE_EQ(GetIniDouble("N", "Real", 0), 99.5);
  EXPECT_DOUBLE_EQ(GetIniDouble("N", "Missing", 1.25), 1.25);
  // Another file by name.
  const std::string other = dir_ + "/other.ini";
  ASSERT_TRUE(WriteIniIntTo("N", "There", 5, other.c_str()));
  EXPECT_EQ(GetIniIntFrom("N", "There", 0, other.c_str()), 5);
  // The key went to the other file only, so the profile still answers with the default.
  EXPECT_EQ(GetIniIntFrom("N", "There", 0, nullptr), 0);
}

TEST_F(ProfileTest, AProfileThatCannotBeWrittenIsSaidOnceByNameAndReason) {
  // The profile's folder would lie under a file: it cannot be made.
  host::test::WriteWholeFile(dir_ + "/plain", "x");
  profile_ = dir_ + "/plain/sub/trelvo.ini";
  // ProfilePath() is the buffer the accessors take their file from, so it must change along with
  // profile_, which the expected message is built from.
  host::CopyBounded(ProfilePath(), kProfilePathSize, profile_.c_str());
  // The notice is given once per run of the program. Forgetting it lets this test see it even if
  // an earlier write has already failed.
  profile_test::ForgetSettingsNotice();
  host::test::TakeMessageBoxRecords();
  EXPECT_FALSE(WriteIniString("Paths", "HDDirectory", "/music"));
  EXPECT_FALSE(WriteIniInt("Factors", "UndoLevels", 10));
  {
    // The save of all settings reports on its own.
    SettingsSaveScope quiet;
    EXPECT_FALSE(WriteIniInt("Factors", "UndoLevels", 11));
  }
  std::vector<std::string> texts;
  for (auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
  // Comparing the whole list checks the count as well: three failed writes, one message.
  EXPECT_EQ(texts, std::vector<std::string>{"Quarn Trelvo cannot keep its settings:\n" + profile_ +
                                            "\nIts folder does not exist and cannot be made."});
  // Another file than the program's profile says nothing.
  profile_test::ForgetSettingsNotice();
  // This file lies in the same impossible folder. The notice was forgotten just before, so the
  // silence comes from the file being another one, not from a notice already given.
  EXPECT_FALSE(WriteIniStringTo("Keys", "A", "1", (dir_ + "/plain/other.ini").c_str()));
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  profile_test::ForgetSettingsNotice();
}

TEST_F(ProfileTest, TheToolbarFileSitsBesideTheProfileWhileTheScopeLives) {
  // "_TB" goes in front of the extension, and both keep their spelling.
  EXPECT_EQ(ToolbarProfilePath("/a/trelvo.ini"), "/a/trelvo_TB.ini");
  EXPECT_EQ(ToolbarProfilePath("/a/TRELVO.INI"), "/a/TRELVO_TB.ini");
  {
    ToolbarProfileScope scope;
    EXPECT_EQ(std::string(ProfilePath()), dir_ + "/trelvo_TB.ini");
    // Names no file, so it follows the redirected path into the toolbar file.
    WriteIniInt("W0-Summary", "Bars", 0);
  }
  // The end of the scope has put the former path back.
  EXPECT_EQ(std::string(ProfilePath()), profile_);
  EXPECT_NE(host::test::ReadWholeFile(dir_ + "/trelvo_TB.ini").find("Bars=0"), std::string::npos);
}

}  // namespace
