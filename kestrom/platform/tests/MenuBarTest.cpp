// The menu bar's command texts and keys: the "Name|KEY" form turned into the
// item text and its key, the Transport popup built from the transport's
// items, and the lookup of a pressed key.
#include <gtest/gtest.h>

#include <string>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/MenuBar.h"

namespace {

struct TextCase {
  const char* text;
  const char* shown;
  int vk;
  int modifiers;
  bool keypad;
};

TEST(MenuBarTest, CommandTextsGiveTheItemTextAndItsKey) {
  const TextCase cases[] = {
      {"Play|0", "Play\t0", '0', 0, false},
      {"Pause|n,", "Pause\tNum-,", VK_DECIMAL, 0, true},
      {"Record|n*", "Record\tNum-*", VK_MULTIPLY, 0, true},
      {"Stop|ENTER", "Stop\tEnter", VK_RETURN, 0, false},
      {"Rewind|^LEFT", "Rewind\tCtrl+Left", VK_LEFT, kMenuKeyControl, false},
      {"Fast Rewind|^aLEFT", "Fast Rewind\tCtrl+Alt+Left", VK_LEFT, kMenuKeyControl | kMenuKeyAlt, false},
      {"Fast Forward|^sRIGHT", "Fast Forward\tCtrl+Shift+Right", VK_RIGHT, kMenuKeyControl | kMenuKeyShift, false},
      {"Send discrete Note Offs (Panic)|sHELP", "Send discrete Note Offs (Panic)\tShift+Help", VK_HELP,
       kMenuKeyShift, false},
      {"Solo|S", "Solo\tS", 'S', 0, false},
      {"\xB7Record Toggle|SPACE", "Record Toggle\tSpace", VK_SPACE, 0, false},
      // The help text after a second bar is no part of the key.
      {"&New|^N|Creates a new song", "&New\tCtrl+N", 'N', kMenuKeyControl, false},
      {" Clear|BS|Deletes the selection", " Clear\tBackspace", VK_BACK, 0, false},
      {"&Close||Closes the song", "&Close", 0, 0, false},
      // Marker bytes without a key, and key codes that name no key.
      {"\xB7Play from Beginning", "Play from Beginning", 0, 0, false},
      {"@coCycle", "Cycle", 0, 0, false},
      {"Odd|WHATEVER", "Odd", 0, 0, false},
      {"Empty|", "Empty", 0, 0, false},
  };
  for (const TextCase& c : cases) {
    char out[128];
    MenuKey key;
    MenuTextAndKey(c.text, out, sizeof out, &key);
    EXPECT_EQ(std::string(out), c.shown) << c.text;
    EXPECT_EQ(key.vk, c.vk) << c.text;
    EXPECT_EQ(key.modifiers, c.modifiers) << c.text;
    EXPECT_EQ(key.keypad, c.keypad) << c.text;
  }
  // A short buffer gets a cut, ended text.
  char small[5];
  MenuTextAndKey("Forward|^RIGHT", small, sizeof small, nullptr);
  EXPECT_EQ(std::string(small), "Forw");
}

TEST(MenuBarTest, TheTransportPopupAndItsKeys) {
  BuildMenuBar();
  ASSERT_NE(MenuBar().transportMenu, nullptr);
  EXPECT_EQ(GetSubMenu(MenuBar().bar, 4), MenuBar().transportMenu);
  EXPECT_EQ(GetSubMenu(MenuBar().bar, MenuBar().windowMenuPosition), MenuBar().windowMenu);
  int count = 0;
  const TransportMenuItem* items = TransportMenu(&count);
  // The table's items, then a separator and the locator dialog.
  ASSERT_EQ(GetMenuItemCount(MenuBar().transportMenu), count + 2);
  auto idOf = [&](int command) -> UINT {
    for (int i = 0; i < count; ++i)
      if (items[i].command == command) return GetMenuItemID(MenuBar().transportMenu, i);
    return 0;
  };
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(MenuCommandFor(GetMenuItemID(MenuBar().transportMenu, i)), items[i].handler);

  struct KeyCase {
    int vk, modifiers;
    bool keypad;
    int command;  // 0: no item
  };
  const KeyCase keys[] = {
      {'0', 0, false, 4},                     // the digit ...
      {VK_NUMPAD0, 0, true, 4},               // ... also from the keypad
      {VK_DECIMAL, 0, true, 5},               // a keypad key only from the keypad
      {VK_OEM_COMMA, 0, false, 0},
      {VK_RETURN, 0, false, 10},
      {VK_LEFT, kMenuKeyControl, false, 11},
      {VK_LEFT, 0, false, 0},                 // modifiers must be equal
      {VK_LEFT, kMenuKeyControl | kMenuKeyShift, false, 0},
      {VK_RIGHT, kMenuKeyControl | kMenuKeyShift, false, 14},
      {VK_LEFT, kMenuKeyControl | kMenuKeyAlt, false, 13},
      {VK_HELP, 0, false, 29},
      {'0', kMenuKeyControl, false, 0},
  };
  for (const KeyCase& k : keys)
    EXPECT_EQ(MenuCommandForKey(k.vk, k.modifiers, k.keypad), k.command ? idOf(k.command) : 0u)
        << k.vk << " " << k.modifiers;
  // Without a song the transport's commands answer that they cannot run.
  EXPECT_FALSE(RunMenuKey('0', 0, false));
}

}  // namespace
