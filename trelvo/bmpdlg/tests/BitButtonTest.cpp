// The bitmap button: its layout and looks drawn into a bitmap, and its
// latching by the mouse and the space key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/gdi/SystemColors.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/BitButton.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

namespace {

constexpr int kId = 857;
constexpr COLORREF kFace = RGB(192, 192, 192), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// A parent window with one push button; it counts the clicks it is sent.
class Parent : public CWnd {
 public:
  int clicks = 0;
  bool Make(const char* caption, int w, int h) {
    if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr)) return false;
    return CreateWindowEx(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, w, h, GetSafeHwnd(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr) != nullptr;
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_COMMAND && LOWORD(w) == kId && HIWORD(w) == BN_CLICKED) ++clicks;
    return CWnd::WindowProc(message, w, l);
  }
};

struct Drawn {
  skintest::Canvas canvas;
  Drawn(CBitButton& b, UINT state, UINT action = ODA_DRAWENTIRE) : canvas(61, 23, RGB(1, 2, 3)) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = kId;
    d.itemAction = action;
    d.itemState = state;
    d.hwndItem = b.GetSafeHwnd();
    d.hDC = canvas.dc();
    d.rcItem = RECT{0, 0, 61, 23};
    b.DrawItem(&d);
  }
  COLORREF At(int x, int y) const { return canvas.At(x, y); }
  int Count(COLORREF c, RECT in) const {
    int n = 0;
    for (int y = in.top; y < in.bottom; ++y)
      for (int x = in.left; x < in.right; ++x) n += At(x, y) == c;
    return n;
  }
};

class BitButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterBitButtonBitmaps(); }
  void TearDown() override {
    if (parent_.GetSafeHwnd()) parent_.DestroyWindow();
  }
  // An arrow button of a 61 x 23 control.
  bool Make(const char* caption, int flags) {
    return parent_.Make(caption, 61, 23) &&
           button_.Create(kId, IDB_BITBUTTON_UP, &parent_, 33, 13, 4, flags) == 1;
  }
  Parent parent_;
  CBitButton button_;
};

// Without a caption the 33 x 13 arrow is centred: its tip at the middle
// column two rows below the image's top; a press shifts it by one pixel.
TEST_F(BitButtonTest, TheImageIsCentredOrBesideTheCaptionAndMovesWhenPressed) {
  ASSERT_TRUE(Make("", 1));
  EXPECT_EQ(button_.GetStyle() & 0xF, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_EQ(button_.imageWidth, 33);
  EXPECT_EQ(button_.imageHeight, 13);
  const int x0 = (61 - 33) / 2, y0 = (23 - 13) / 2;
  struct Case {
    UINT state;
    int shift;
  } cases[] = {{0, 0}, {ODS_SELECTED, 1}};
  for (const Case& c : cases) {
    Drawn d(button_, c.state);
    const int tipX = x0 + 16 + c.shift, tipY = y0 + 2 + c.shift;
    EXPECT_EQ(d.At(tipX, tipY), kBlack) << "state " << c.state;
    EXPECT_EQ(d.At(tipX, tipY - 1), kFace) << "state " << c.state;
    EXPECT_EQ(d.At(tipX - 8, tipY + 8), kBlack) << "the base, state " << c.state;
    EXPECT_EQ(d.At(tipX - 9, tipY + 8), kFace) << "state " << c.state;
  }
  // With a caption the image starts at the spacing from the left edge.
  button_.SetWindowText("Up");
  Drawn beside(button_, 0);
  EXPECT_EQ(beside.At(4 + 16, y0 + 2), kBlack);
  EXPECT_GT(beside.Count(kBlack, RECT{4 + 33, 0, 61, 23}), 0) << "the caption right of the image";
  EXPECT_EQ(button_.SetImageSpacing(10), 4);
  Drawn moved(button_, 0);
  EXPECT_EQ(moved.At(10 + 16, y0 + 2), kBlack);
  EXPECT_EQ(moved.At(4 + 16, y0 + 2), kFace);
}

// A click latches a toggling button (drawn with the white dither) and sends
// the click; the next click unlatches it; with the no-toggle flag the click
// still goes out but the button never latches on its own.
TEST_F(BitButtonTest, AClickLatchesUnlessTheButtonDoesNotToggle) {
  for (int flags : {0, 1}) {
    SCOPED_TRACE(flags ? "no toggle" : "toggle");
    ASSERT_TRUE(Make("", flags));
    HWND b = button_.GetSafeHwnd();
    for (int click = 1; click <= 2; ++click) {
      SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      Parent::Pump();
      EXPECT_EQ(parent_.clicks, click);
      const int latched = flags ? 0 : click % 2;
      EXPECT_EQ(button_.latched, latched) << "click " << click;
      Drawn d(button_, 0);
      // White dither pixels in the face, away from the image.
      EXPECT_EQ(d.Count(kWhite, RECT{3, 3, 12, 20}) > 10, latched == 1) << "click " << click;
    }
    // The space key presses it too.
    SetFocus(b);
    SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(b, WM_KEYUP, VK_SPACE, 0);
    Parent::Pump();
    EXPECT_EQ(button_.latched, flags ? 0 : 1);
    button_.UnsubclassWindow();
    parent_.DestroyWindow();
    parent_.clicks = 0;
    button_.latched = 0;
  }
}

// Disabled: the arrow embossed (highlight one pixel down and right, shadow
// at its place) and no focus rectangle even with the focus.
TEST_F(BitButtonTest, ADisabledButtonIsEmbossedWithoutAFocusRectangle) {
  ASSERT_TRUE(Make("", 1));
  const int x0 = (61 - 33) / 2, y0 = (23 - 13) / 2, tipX = x0 + 16, tipY = y0 + 2;
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW) & 0xFFFFFF, light = GetSysColor(COLOR_3DHILIGHT) & 0xFFFFFF;
  button_.lastState = 0;
  Drawn off(button_, ODS_DISABLED | ODS_FOCUS);
  EXPECT_EQ(off.At(tipX, tipY), shadow);
  EXPECT_EQ(off.At(tipX + 1, tipY + 1 + 8 - 1), shadow) << "inside the arrow the shadow covers";
  EXPECT_EQ(off.At(tipX + 9, tipY + 9), light) << "below the base's right end: the highlight only";
  EXPECT_EQ(off.Count(kBlack, RECT{0, 0, 61, 23}), 0);
  // The focus rectangle, 3 pixels in, shows when enabled and focused only
  // (each drawn from a state without the focus: the rectangle is drawn
  // where the focus changes).
  button_.lastState = 0;
  Drawn on(button_, ODS_FOCUS);
  button_.lastState = 0;
  Drawn plain(button_, 0);
  EXPECT_NE(on.At(3, 11), plain.At(3, 11)) << "the focus rectangle's left side";
  EXPECT_EQ(off.At(3, 11), plain.At(3, 11));
}

TEST_F(BitButtonTest, AMissingBitmapLeavesTheColourButton) {
  ASSERT_TRUE(parent_.Make("Plain", 61, 23));
  EXPECT_EQ(button_.Create(kId, 4321, &parent_, 33, 13, 4, 1), 0);
  EXPECT_EQ(button_.image, nullptr);
  Drawn d(button_, 0);
  EXPECT_EQ(d.At(30, 2), kFace) << "the face is still drawn";
  EXPECT_GT(d.Count(kBlack, RECT{2, 2, 59, 21}), 0) << "the caption";
}

}  // namespace
