// Customizing the four button bars of the running program: what the bar
// offers and answers to the customize dialog, the dialog driven as a user
// would, the layout it leaves stored per workspace, and the drop-down
// buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/ToolbarCustomize.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/settings/Toolbars.h"

extern CVex4App gApp;

namespace {

constexpr int kCustomizeDialog = 1544;
constexpr int kAvailable = 201, kCurrent = 203, kAdd = 204, kRemove = 205, kReset = 206, kUp = 208, kDown = 209;

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(gApp.m_pMainWnd); }

// The bar's commands in order (0 a separator).
std::vector<UINT> Commands(CToolBar& bar) {
  std::vector<UINT> out;
  for (int i = 0; i < bar.GetCount(); ++i) out.push_back(bar.GetItemID(i));
  return out;
}

// A notification from the bar's control, as its frame gets it.
LRESULT Notify(CToolBar& bar, UINT code, NMTOOLBAR* nm) {
  nm->hdr.hwndFrom = bar.m_hWnd;
  nm->hdr.idFrom = static_cast<UINT_PTR>(bar.GetDlgCtrlID());
  nm->hdr.code = code;
  return Frame()->SendMessage(WM_NOTIFY, nm->hdr.idFrom, reinterpret_cast<LPARAM>(nm));
}

void Store(const char* section, const char* key, const char* value) {
  ToolbarProfileScope scope;
  WriteIniString(section, key, value);
}

std::string Stored(const char* section, const char* key) {
  ToolbarProfileScope scope;
  return GetIniCString(section, key, "");
}

int Selected(HWND dialog, int list) { return static_cast<int>(::SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0)); }
void Select(HWND dialog, int list, int row) { ::SendDlgItemMessage(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
std::string RowText(HWND dialog, int list, int row) {
  char text[256] = {};
  ::SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}
int RowOf(HWND dialog, int list, const std::string& text) {
  const int n = static_cast<int>(::SendDlgItemMessage(dialog, list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (RowText(dialog, list, i) == text) return i;
  return -1;
}

TEST(ToolbarCustomize, TheBarOffersEveryTableEntryAndAgreesToEveryChange) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndMouseMode;
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 0));
  const int size = static_cast<int>(ToolbarButtonTable().size());
  const struct {
    int index;
    LRESULT more;
    UINT command;
    BYTE style;
    int image;
    std::string text;
  } cases[] = {
      {0, TRUE, 32907, TBSTYLE_BUTTON, 0, "New Virtual Project"},
      {3, TRUE, 57603, TBSTYLE_DROPDOWN, 3, "Save"},
      {4, TRUE, 0, TBSTYLE_SEP, 6, ""},
      {11, TRUE, 32969, TBSTYLE_DROPDOWN, 9, "Undo last Undo action"},
      {size - 1, TRUE, 33302, TBSTYLE_BUTTON, 84, "Zoom Mouse Mode"},
      {size, FALSE, 0, 0, 0, "untouched"},
      {-1, FALSE, 0, 0, 0, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    char text[64] = "untouched";
    NMTOOLBAR nm{};
    nm.iItem = c.index;
    nm.pszText = text;
    nm.cchText = sizeof text;
    EXPECT_EQ(Notify(bar, TBN_GETBUTTONINFO, &nm), c.more);
    EXPECT_EQ(text, c.text);
    if (!c.more) continue;
    EXPECT_EQ(static_cast<UINT>(nm.tbButton.idCommand), c.command);
    EXPECT_EQ(nm.tbButton.fsStyle, c.style);
    EXPECT_EQ(nm.tbButton.iBitmap, c.image);
    EXPECT_EQ(nm.tbButton.fsState, TBSTATE_ENABLED);
  }
  // The name is cut to the room offered.
  char small[5] = {};
  NMTOOLBAR nm{};
  nm.iItem = 0;
  nm.pszText = small;
  nm.cchText = sizeof small;
  EXPECT_EQ(Notify(bar, TBN_GETBUTTONINFO, &nm), TRUE);
  EXPECT_STREQ(small, "New ");
  // Without room for a name the entry is still given, and nothing written.
  char none[4] = "abc";
  for (LPSTR buffer : {static_cast<LPSTR>(nullptr), static_cast<LPSTR>(none)}) {
    NMTOOLBAR bare{};
    bare.iItem = 3;
    bare.pszText = buffer;
    bare.cchText = 0;
    EXPECT_EQ(Notify(bar, TBN_GETBUTTONINFO, &bare), TRUE);
    EXPECT_EQ(bare.tbButton.idCommand, 57603);
  }
  EXPECT_STREQ(none, "abc");
  for (UINT code : {TBN_QUERYINSERT, TBN_QUERYDELETE, TBN_RESET, TBN_ENDDRAG}) {
    NMTOOLBAR q{};
    q.iItem = 0;
    EXPECT_EQ(Notify(bar, code, &q), TRUE) << code;
  }
  // A change made on the control gets the bar's sizes back.
  bar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(40, 40));
  NMTOOLBAR change{};
  Notify(bar, TBN_TOOLBARCHANGE, &change);
  EXPECT_EQ(bar.SendMessage(TB_GETBUTTONSIZE), MAKELONG(26, 26));
}

TEST(ToolbarCustomize, ResetBarsLoseTheirDropDownArrowsUntilTheLayoutIsLoaded) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndTools;
  auto styleOf = [&bar](UINT command) {
    UINT id, style;
    int image;
    bar.GetButtonInfo(bar.CommandToIndex(command), id, style, image);
    return LOWORD(style) & TBSTYLE_DROPDOWN;
  };
  ASSERT_TRUE(bar.LoadBarLayout(59392, 2, 0));
  for (UINT command : {32968u, 32969u, 57603u}) EXPECT_TRUE(styleOf(command)) << command;
  EXPECT_FALSE(styleOf(57635));
  frame->SendMessage(WM_COMMAND, 33522, 0);
  for (UINT command : {32968u, 32969u, 57603u}) EXPECT_FALSE(styleOf(command)) << command;
  ASSERT_TRUE(bar.LoadBarLayout(59392, 2, 0));
  EXPECT_TRUE(styleOf(57603));
}

TEST(ToolbarCustomize, TheSaveArrowOpensTheSaveCommandsAtTheButtonsCorner) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndTools;
  ASSERT_TRUE(bar.LoadBarLayout(59392, 2, 0));
  host::test::TakeMenuRecords();
  host::test::PushMenuAnswer(0);
  NMTOOLBAR nm{};
  nm.iItem = 57603;
  nm.rcButton = RECT{78, 2, 104, 28};
  Notify(bar, TBN_DROPDOWN, &nm);
  const std::vector<host::test::MenuRecord> shown = host::test::TakeMenuRecords();
  ASSERT_EQ(shown.size(), 1u);
  std::vector<UINT> ids;
  for (const auto& item : shown[0].items) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<UINT>{57603, 57604, 33638, 33203, 33373, 32986}));
}

// The dialog as a user works it: what its lists show, then a button
// removed, one added and one moved; Reset puts back the bar it started
// with.
TEST(ToolbarCustomize, TheEditorCommandOpensTheDialogThatRearrangesTheBar) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndRange;
  Store("19398", "193981", "3,33024,0,33025,");
  ASSERT_TRUE(bar.LoadBarLayout(19398, 165, 0));
  ASSERT_EQ(Commands(bar), (std::vector<UINT>{33024, 0, 33025}));
  std::vector<std::string> shown;
  std::vector<UINT> during;
  host::test::PushDialogScript(kCustomizeDialog, [&](HWND dialog) {
    shown = {RowText(dialog, kAvailable, 0), RowText(dialog, kCurrent, 0), RowText(dialog, kCurrent, 1)};
    // The bar's own buttons are not offered again.
    EXPECT_EQ(RowOf(dialog, kAvailable, "playcursor to left range border"), -1);
    EXPECT_GE(RowOf(dialog, kAvailable, "Zoom Mouse Mode"), 1);
    // Remove the separator.
    Select(dialog, kCurrent, 1);
    host::test::ClickButton(dialog, kRemove);
    // Add a button of another bar before the first one.
    Select(dialog, kAvailable, RowOf(dialog, kAvailable, "Zoom Mouse Mode"));
    Select(dialog, kCurrent, 0);
    host::test::ClickButton(dialog, kAdd);
    EXPECT_EQ(RowOf(dialog, kAvailable, "Zoom Mouse Mode"), -1);
    EXPECT_EQ(Selected(dialog, kCurrent), 1);
    // Move the last one up.
    Select(dialog, kCurrent, 2);
    host::test::ClickButton(dialog, kUp);
    EXPECT_EQ(Selected(dialog, kCurrent), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDown)) && Selected(dialog, kCurrent) == 2);
    during = Commands(bar);
    host::test::ClickButton(dialog, IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 33516, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"Separator", "playcursor to left range border", "Separator"}));
  EXPECT_EQ(during, (std::vector<UINT>{33302, 33025, 33024}));
  EXPECT_EQ(Commands(bar), during);
  // The moved-in button keeps its picture.
  UINT id, style;
  int image;
  bar.GetButtonInfo(0, id, style, image);
  EXPECT_EQ(image, 84);
  bar.SaveBarLayout(19398, 165, 0);
  EXPECT_EQ(Stored("19398", "193981"), "3,33302,33025,33024,");

  // Reset in the dialog: the bar as the dialog found it.
  host::test::PushDialogScript(kCustomizeDialog, [&](HWND dialog) {
    Select(dialog, kCurrent, 0);
    host::test::ClickButton(dialog, kRemove);
    Select(dialog, kAvailable, 0);
    host::test::ClickButton(dialog, kAdd);
    host::test::ClickButton(dialog, kReset);
    during = Commands(bar);
    host::test::ClickButton(dialog, IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 33516, 0);
  EXPECT_EQ(during, (std::vector<UINT>{33302, 33025, 33024}));
  EXPECT_EQ(Commands(bar), during);
  Store("19398", "193981", nullptr);
  ASSERT_TRUE(bar.LoadBarLayout(19398, 165, 0));
}

// Pixels of the picture in a list row that differ from `image` of the bar
// drawn alone (-1 when the row cannot be read).
int PictureDifference(HWND dialog, int list, int row, HWND bar, int image) {
  HWND l = GetDlgItem(dialog, list);
  ::SendMessage(l, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  RECT r{};
  if (::SendMessage(l, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return -1;
  ::InvalidateRect(l, nullptr, TRUE);
  ::UpdateWindow(l);
  const SIZE size = host::user::ToolbarBitmapSize(bar);
  HDC dc = ::GetDC(l);
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ old = ::SelectObject(mem, bitmap);
  int differ = host::user::DrawToolbarImage(bar, mem, image, 0, 0) ? 0 : -1;
  const int x0 = r.left + 3, y0 = r.top + (r.bottom - r.top - size.cy) / 2;
  for (int y = 0; differ >= 0 && y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) differ += ::GetPixel(dc, x0 + x, y0 + y) != ::GetPixel(mem, x, y);
  ::SelectObject(mem, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(mem);
  ::ReleaseDC(l, dc);
  return differ;
}

// Whether a list row's picture cell holds the face colour only.
bool BareCell(HWND dialog, int list, int row, HWND bar) {
  HWND l = GetDlgItem(dialog, list);
  ::SendMessage(l, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  ::UpdateWindow(l);
  RECT r{};
  if (::SendMessage(l, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) == LB_ERR) return false;
  HDC dc = ::GetDC(l);
  bool bare = true;
  for (int y = r.top + 2; y < r.bottom - 2; ++y)
    for (int x = r.left + 3; x < r.left + 3 + host::user::ToolbarBitmapSize(bar).cx; ++x)
      bare = bare && ::GetPixel(dc, x, y) == ::GetSysColor(COLOR_3DFACE);
  ::ReleaseDC(l, dc);
  return bare;
}

// Each row shows the button's picture before its name; the separator row
// shows none.
TEST(ToolbarCustomize, TheRowsShowTheButtonsPictures) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndRange;
  Store("19398", "193981", "3,33024,0,33025,");
  ASSERT_TRUE(bar.LoadBarLayout(19398, 165, 0));
  UINT id, style;
  int first = -1, last = -1;
  bar.GetButtonInfo(0, id, style, first);
  bar.GetButtonInfo(2, id, style, last);
  ASSERT_NE(first, last);
  int onFirst = -1, firstAsLast = -1, onLast = -1, onZoom = -1, height = 0;
  bool separatorBare = false, onFirstOffered = false;
  host::test::PushDialogScript(kCustomizeDialog, [&](HWND dialog) {
    onFirst = PictureDifference(dialog, kCurrent, 0, bar.m_hWnd, first);
    firstAsLast = PictureDifference(dialog, kCurrent, 0, bar.m_hWnd, last);
    onLast = PictureDifference(dialog, kCurrent, 2, bar.m_hWnd, last);
    const int row = RowOf(dialog, kAvailable, "Zoom Mouse Mode");
    onZoom = row >= 1 ? PictureDifference(dialog, kAvailable, row, bar.m_hWnd, 84) : -1;
    height = static_cast<int>(::SendDlgItemMessage(dialog, kCurrent, LB_GETITEMHEIGHT, 0, 0));
    // The separator rows' picture cells hold the face colour only.
    separatorBare = BareCell(dialog, kAvailable, 0, bar.m_hWnd) && BareCell(dialog, kCurrent, 1, bar.m_hWnd);
    onFirstOffered = !BareCell(dialog, kAvailable, 1, bar.m_hWnd);
    host::test::ClickButton(dialog, IDCANCEL);
  });
  frame->SendMessage(WM_COMMAND, 33516, 0);
  EXPECT_EQ(onFirst, 0);
  EXPECT_GT(firstAsLast, 0) << "the two buttons' pictures differ";
  EXPECT_EQ(onLast, 0);
  EXPECT_EQ(onZoom, 0);
  EXPECT_GE(height, host::user::ToolbarBitmapSize(bar.m_hWnd).cy + 4);
  EXPECT_TRUE(separatorBare);
  EXPECT_TRUE(onFirstOffered) << "the first offered button shows a picture";
  Store("19398", "193981", nullptr);
  ASSERT_TRUE(bar.LoadBarLayout(19398, 165, 0));
}

// With Alt held a button is dragged along the bar, or off it to remove it;
// without Alt the press is a plain click. The bar is laid out again after
// each change and the new order is what its layout stores.
TEST(ToolbarCustomize, AltDragsMoveButtonsAlongTheBarOrOffIt) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndRange;
  Store("19398", "193981", "4,33024,0,33025,33302,");
  ASSERT_TRUE(bar.LoadBarLayout(19398, 165, 0));
  ASSERT_EQ(Commands(bar), (std::vector<UINT>{33024, 0, 33025, 33302}));
  // The bars have their places once the frame is shown.
  const bool shown = frame->IsWindowVisible();
  frame->ShowWindow(SW_SHOW);
  frame->ShowControlBar(&bar, TRUE, FALSE);
  frame->RecalcLayout();
  host::test::PumpUntilIdle();
  auto centre = [&](int i) {
    RECT r{};
    ::SendMessage(bar.m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  auto drag = [&](LPARAM from, LPARAM to, bool alt) {
    host::SetKeyState(VK_MENU, alt);
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, from);
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, to);
    bar.SendMessage(WM_LBUTTONUP, 0, to);
    host::SetKeyState(VK_MENU, false);
    host::test::PumpUntilIdle();
  };
  // The last button onto the first: it goes in front.
  drag(centre(3), centre(0), true);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33302, 33024, 0, 33025}));
  // The first past the end of the bar (right of every button): it goes last.
  RECT client{};
  ::GetClientRect(bar.m_hWnd, &client);
  RECT last{};
  ::SendMessage(bar.m_hWnd, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&last));
  ASSERT_LT(last.right, client.right - 1);
  drag(centre(0), MAKELPARAM((last.right + client.right) / 2, (last.top + last.bottom) / 2), true);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33024, 0, 33025, 33302}));
  // Onto a button further right: it goes before that one; onto its left
  // neighbour: before that one too.
  drag(centre(0), centre(2), true);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{0, 33024, 33025, 33302}));
  drag(centre(0), centre(3), true);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33024, 33025, 0, 33302}));
  drag(centre(2), centre(1), true);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33024, 0, 33025, 33302}));
  // Dropped onto itself nothing changes; without Alt nothing moves.
  drag(centre(2), centre(2), true);
  drag(centre(0), centre(3), false);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33024, 0, 33025, 33302}));
  // The separator off the bar (below it): removed.
  drag(centre(1), MAKELPARAM(10, client.bottom + 40), true);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33024, 33025, 33302}));
  bar.SaveBarLayout(19398, 165, 0);
  EXPECT_EQ(Stored("19398", "193981"), "3,33024,33025,33302,");
  if (!shown) frame->ShowWindow(SW_HIDE);
  Store("19398", "193981", nullptr);
  ASSERT_TRUE(bar.LoadBarLayout(19398, 165, 0));
}

// A right press on a bar opens its dialog; double clicks add and remove.
TEST(ToolbarCustomize, ARightPressOpensTheDialogWhereDoubleClicksAddAndRemove) {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CUniToolBar& bar = frame->m_wndMouseMode;
  Store("19399", "193991", "2,33351,33010,");
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 0));
  bool opened = false;
  host::test::PushDialogScript(kCustomizeDialog, [&](HWND dialog) {
    opened = true;
    HWND current = GetDlgItem(dialog, kCurrent);
    Select(dialog, kCurrent, 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kCurrent, LBN_DBLCLK), reinterpret_cast<LPARAM>(current));
    Select(dialog, kAvailable, 0);
    Select(dialog, kCurrent, 1);  // past the end: the separator goes last
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kAvailable, LBN_DBLCLK),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, kAvailable)));
    host::test::ClickButton(dialog, IDCANCEL);
  });
  bar.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(opened);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{33010, 0}));
  Store("19399", "193991", nullptr);
  ASSERT_TRUE(bar.LoadBarLayout(19399, 258, 0));
}

}  // namespace
