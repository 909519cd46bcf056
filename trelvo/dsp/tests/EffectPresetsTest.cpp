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
#include "host/user/Menus.h"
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
    EXPECT_EQ(AddPresetNames(combo, k.ext), k.entries ? 1 : 0);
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

// The menu form: one item per file with the ids from 34600 on, in the listing's order; asked without a menu by
// its index, the name comes back (cut to the buffer), and an index beyond
// the files leaves the buffer as it was.
TEST(EffectPresetFolder, TheMenuFormListsEveryFileAndGivesANameByItsIndex) {
  const std::string program = host::test::MakeTempFolder("preset-menu-");
  host::test::SetProgramFolder(program);
  const std::string folder = EffectPresetFolder();
  for (const char* f : {"Setup.vis", "Warm Room.vis", "Long preset name.vis", "Other.mis"})
    std::ofstream(folder + f) << "[x]\n";
  HMENU menu = CreatePopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(EnumFxPresets(menu, "vis", nullptr, 0, -1), 1);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetMenuItemID(menu, i), kPresetMenuFirstId + static_cast<UINT>(i));
    char text[64] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    names.insert(text);
    // The command's handler gets the same name back by the item's index.
    char again[64] = "";
    EXPECT_EQ(EnumFxPresets(nullptr, "vis", again, sizeof again, i), 1);
    EXPECT_STREQ(again, text) << i;
  }
  EXPECT_EQ(names, (std::set<std::string>{"Setup", "Warm Room", "Long preset name"}));
  char cut[5] = "";
  int longAt = -1;
  for (int i = 0; i < 3; ++i) {
    char text[64] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (std::string(text) == "Long preset name") longAt = i;
  }
  ASSERT_GE(longAt, 0);
  EXPECT_EQ(EnumFxPresets(nullptr, "vis", cut, sizeof cut, longAt), 1);
  EXPECT_STREQ(cut, "Long");
  char kept[16] = "untouched";
  EXPECT_EQ(EnumFxPresets(nullptr, "vis", kept, sizeof kept, 3), 0);
  EXPECT_STREQ(kept, "untouched");
  // Nothing of another extension, and no menu without files.
  HMENU empty = CreatePopupMenu();
  EXPECT_EQ(EnumFxPresets(empty, "qqq", nullptr, 0, -1), 0);
  EXPECT_EQ(GetMenuItemCount(empty), 0);
  DestroyMenu(empty);
  DestroyMenu(menu);
  host::test::SetProgramFolder("");
  fs::remove_all(program);
}

}  // namespace
