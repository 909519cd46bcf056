// The effect-preset folder's listing: each effect's extension lists only
// its own files, by name without folder and extension, a name once however
// its case is written, "Setup" like any other; an empty folder lists none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "trelvo/dsp/EffectPresets.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(HWND combo) {
  std::vector<std::string> v;
  const LRESULT n = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = "";
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    v.push_back(text);
  }
  return v;
}

TEST(EffectPresetFolder, ListsTheNamesOfOneExtensionOnceEach) {
  // A program folder of this run's own, so that no other run's files show.
  const std::string program = host::test::MakeTempFolder("presets-");
  host::test::SetProgramFolder(program);
  const std::string folder = EffectPresetFolder();
  EXPECT_EQ(folder, program + "/fx-preset/");
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(folder.substr(folder.size() - 10), "fx-preset/");
  const std::vector<std::string> files = {"Setup.qpa", "Warm Room.qpa", "warm room.qpa", "Bright.qpa",
                                          "Other.qpb", "Bright.qpa.bak", "NoDot"};
  for (const std::string& f : files) std::ofstream(folder + f) << "[x]\n";
  struct Case {
    const char* ext;
    std::set<std::string> names;
    size_t entries;
  } cases[] = {
      {"qpa", {"Setup", "Warm Room", "Bright"}, 3},
      {"qpb", {"Other"}, 1},
      {"qpc", {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ext);
    HWND combo = CreateWindowEx(0, "COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    AddPresetNames(combo, k.ext);
    // Listing again adds nothing that is there already.
    AddPresetNames(combo, k.ext);
    const std::vector<std::string> got = Entries(combo);
    EXPECT_EQ(got.size(), k.entries);
    std::set<std::string> names;
    for (std::string n : got) {
      // "Warm Room" and "warm room" are one entry, written either way.
      if (n == "warm room") n = "Warm Room";
      names.insert(n);
    }
    EXPECT_EQ(names, k.names);
    DestroyWindow(combo);
  }
  for (const std::string& f : files) fs::remove(folder + f);
  // Path and name of a preset.
  EXPECT_EQ(PresetPath("Bright", "qpa"), folder + "Bright.qpa");
  EXPECT_EQ(PresetNameOf(folder + "Bright.qpa"), "Bright");
  EXPECT_TRUE(InPresetFolder(folder + "Bright.qpa"));
  EXPECT_FALSE(InPresetFolder("/tmp/Bright.qpa"));
  host::test::SetProgramFolder("");
  fs::remove_all(program);
}

}  // namespace
