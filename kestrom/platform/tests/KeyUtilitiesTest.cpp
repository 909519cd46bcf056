// Key translation into the program's key codes, and the window placement
// kept in window class records.
#include <gtest/gtest.h>

#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/Mouse.h"

namespace {

constexpr unsigned kExtended = 0x100;

TEST(TranslateKeyTest, KeyCodesAndCharacters) {
  const struct {
    WPARAM vk;
    unsigned flags;
    int modifier;  // a virtual key held down, 0 for none
    uint16_t code;
    uint8_t character;
  } table[] = {
      {VK_NUMPAD7, 0, 0, 0x4037, '7'},
      {VK_NUMPAD0, 0, 0, 0x4030, '0'},
      {VK_NUMPAD9, 0, 0, 0x4039, '9'},
      {'Z', 0, 0, 0x005A, 'z'},
      {'A', 0, 0, 0x0041, 'a'},
      {'7', 0, 0, 0x0037, '7'},
      {VK_F1, 0, 0, 0x8070, 0},
      {VK_MULTIPLY, 0, 0, 0x402A, '*'},
      {VK_ADD, 0, 0, 0x402B, '+'},
      {VK_SUBTRACT, 0, 0, 0x402D, '-'},
      {VK_DECIMAL, 0, 0, 0x402E, '.'},
      {VK_DIVIDE, 0, 0, 0x402F, '/'},
      {VK_RIGHT, kExtended, 0, 0xC027, 0},  // extended, no character
      {VK_RETURN, kExtended, 0, 0x400D, 0x0D},  // keypad Enter
      {'A', 0, VK_CONTROL, 0x0841, 'a'},
      {'A', 0, VK_SHIFT, 0x0441, 'a'},
      {'A', 0, VK_MENU, 0x1041, 'a'},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(testing::Message() << "vk " << t.vk << " modifier " << t.modifier);
    if (t.modifier) host::SetKeyState(t.modifier, true);
    EXPECT_EQ(TranslateKey(t.vk, t.flags), 1);
    if (t.modifier) host::SetKeyState(t.modifier, false);
    EXPECT_EQ(CurrentKeyEvent().code, t.code);
    EXPECT_EQ(CurrentKeyEvent().character, t.character);
    EXPECT_EQ(CurrentKeyEvent().virtualKey, t.vk);
  }
}

TEST(TranslateKeyTest, ModifierKeysAloneLeaveTheEvent) {
  ASSERT_EQ(TranslateKey('B', 0), 1);
  for (WPARAM vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    EXPECT_EQ(TranslateKey(vk, 0), 0);
    EXPECT_EQ(CurrentKeyEvent().code, 0x0042);
    EXPECT_EQ(CurrentKeyEvent().virtualKey, 'B');
  }
}

TEST(TranslateKeyTest, ClearsTheClickKind) {
  Mouse().clickKind = 2;
  ASSERT_EQ(TranslateKey(VK_F2, 0), 1);
  EXPECT_EQ(Mouse().clickKind, 0);
}

TEST(XorVLineTest, ASecondLineErasesTheFirst) {
  HWND window = kestrom::testing::MakeTestWindow("XorLineWindow", "lines", 0, 0, 100, 80);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  ForeColorEntry(23);
  BackColorEntry(22);
  EraseRect(0, 0, 60, 60);
  const COLORREF before = GetPixel(dc, 10, 12) & 0xFFFFFF;
  XorVLine(10, 5, 20);
  EXPECT_NE(GetPixel(dc, 10, 12) & 0xFFFFFF, before);
  EXPECT_EQ(GetPixel(dc, 11, 12) & 0xFFFFFF, before);
  XorVLine(10, 5, 20);
  EXPECT_EQ(GetPixel(dc, 10, 12) & 0xFFFFFF, before);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
