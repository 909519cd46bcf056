// The external sample editor: its arguments, the profile key that keeps
// it, the first use that asks for it, and the link's messages to an editor
// that runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/kernel/Profile.h"
#include "host/user/Atoms.h"
#include "kestrom/editors/ExternalSampleEditor.h"

namespace {

TEST(ExternalSampleEditorTest, TheArgumentsNameTheFileAndForAnotherEditorTheRegion) {
  const struct {
    const char* editor;
    const char* file;
    int32_t start, length;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/opt/wave/edit", "/songs/Take 1.wav", 500, 1000, {"/opt/wave/edit", "/songs/Take 1.wav", "/REGION:500,1000"}},
      // The suite's own audio editor learns the region by the link instead.
      {"/usr/bin/trelvo", "/songs/a.wav", 500, 1000, {"/usr/bin/trelvo", "/songs/a.wav"}},
      {"C:\\Quarn\\Trelvo.exe", "/songs/a.wav", 0, 10, {"C:\\Quarn\\Trelvo.exe", "/songs/a.wav"}},
      {"/opt/wave/edit", "/songs/a.wav", 0, -1, {"/opt/wave/edit", "/songs/a.wav"}},  // no region
      {"/opt/wave/edit", "", 0, 10, {"/opt/wave/edit"}},                               // no file
      // A name with quotes and a semicolon stays one argument: no shell reads it.
      {"/opt/wave/edit", "/songs/x\"; rm -rf ~; \".wav", 1, 2,
       {"/opt/wave/edit", "/songs/x\"; rm -rf ~; \".wav", "/REGION:1,2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorArguments(c.editor, c.file, c.start, c.length), c.arguments) << c.file;
}

TEST(ExternalSampleEditorTest, ThePathIsKeptUnderItsProfileKey) {
  SetExternalEditorPath("/opt/wave/edit");
  char stored[300] = {};
  GetProfileString("Kestrom 7", "SampleEditor", "", stored, sizeof stored);
  EXPECT_STREQ(stored, "/opt/wave/edit");
  EXPECT_EQ(ExternalEditorPath(), "/opt/wave/edit");
  SetExternalEditorPath(std::string(300, 'p'));
  EXPECT_EQ(ExternalEditorPath().size(), 260u);
  SetExternalEditorPath("");
}

std::vector<std::vector<std::string>> gStarted;

TEST(ExternalSampleEditorTest, WithoutAFileTheEditorStartsAloneAndAFailedStartReportsNothingStarted) {
  gStarted.clear();
  gStartProgram = [](const std::vector<std::string>& a) {
    gStarted.push_back(a);
    return a[0] == "/missing" ? 2 : 0;
  };
  SetExternalEditorPath("/opt/wave/edit");
  EXPECT_GT(OpenExternalSampleEditor(nullptr, -1, false), 31);
  EXPECT_EQ(LastEditorFile(), -1);
  SetExternalEditorPath("/missing");
  EXPECT_EQ(OpenExternalSampleEditor(nullptr, -1, false), 0);
  EXPECT_EQ(gStarted, (std::vector<std::vector<std::string>>{{"/opt/wave/edit"}, {"/missing"}}));
  SetExternalEditorPath("");
}

TEST(ExternalSampleEditorTest, APathSentReplacesTheLastAtom) {
  ASSERT_EQ(SendPathAtom("/songs/one.wav", false), 1);
  const ATOM first = GlobalFindAtom("/songs/one.wav");
  EXPECT_NE(first, 0);
  ASSERT_EQ(SendPathAtom("/songs/two.wav", true), 1);
  EXPECT_EQ(GlobalFindAtom("/songs/one.wav"), 0);
  EXPECT_NE(GlobalFindAtom("/songs/two.wav"), 0);
  // A name too long for an atom sends nothing.
  EXPECT_EQ(SendPathAtom(std::string(300, 'x'), false), 0);
}

}  // namespace
