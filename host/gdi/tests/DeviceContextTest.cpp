/*
 * Exercises device contexts and the handles of fonts, pens and brushes through the public GDI
 * calls, with no drawing and no pixels compared. Most tests share one pattern: make a DC, select
 * objects or set state, then check both the value each call gives back and the state left behind,
 * on refused calls too. Selection is what ties objects to DCs: a selected or saved object cannot
 * be deleted, so the tests put the previous object back before they delete their own. Where the
 * error code matters, the last error is cleared first, so that the code seen must come from the
 * call under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/base/HandleTable.h"

namespace {

// A negative height asks for the character height without internal leading, so MakeFont(-11) gives
// a font whose tmHeight minus tmInternalLeading is 11. The caller must delete the font, and has to
// deselect it first.
HFONT MakeFont(LONG height, const char* face = "Arial") {
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

// Deletes its DC at the end of the test body, also when an ASSERT leaves the test early. The
// constructor does not check for failure, so some tests assert that dc is not null. Copying one
// would delete the same DC twice.
struct OwnedDC {
  OwnedDC() : dc(CreateCompatibleDC(nullptr)) {}
  ~OwnedDC() { DeleteDC(dc); }
  HDC dc;
};

TEST(GdiObjects, SelectObjectReturnsThePreviousFont) {
  OwnedDC m;
  ASSERT_NE(m.dc, nullptr);
  HFONT a = MakeFont(-11);
  HFONT b = MakeFont(-20);
  // A new DC starts with the system font.
  EXPECT_EQ(SelectObject(m.dc, a), GetStockObject(SYSTEM_FONT));
  // Selecting b lets go of a, which is why a can be deleted below without another selection.
  EXPECT_EQ(SelectObject(m.dc, b), a);
  // Selected again: itself, still held (not deletable), and let go once.
  EXPECT_EQ(SelectObject(m.dc, b), b);
  EXPECT_FALSE(DeleteObject(b));
  // One deselection is enough although b was selected twice: selecting an object over itself must
  // not add a second hold.
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(SYSTEM_FONT)), b);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
  // The same for a pen and a brush; a font is not taken for either.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  // The DC's initial pen and brush are kept so they can be put back; until then the DC holds the
  // new ones and they could not be deleted.
  HGDIOBJ oldPen = SelectObject(m.dc, pen), oldBrush = SelectObject(m.dc, brush);
  EXPECT_EQ(SelectObject(m.dc, pen), pen);
  EXPECT_EQ(SelectObject(m.dc, brush), brush);
  EXPECT_EQ(SelectObject(m.dc, oldPen), pen);
  EXPECT_EQ(SelectObject(m.dc, oldBrush), brush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  // The handle value is unchanged, but it no longer names an object, so the DC keeps the pen it
  // has.
  EXPECT_EQ(SelectObject(m.dc, pen), nullptr);  // deleted: refused
}

TEST(GdiObjects, SelectedAndStockObjectsAreNotDeleted) {
  OwnedDC m;
  HFONT font = MakeFont(-11);
  HGDIOBJ system = SelectObject(m.dc, font);

  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(GetObjectType(font), (DWORD)OBJ_FONT);

  // A saved state keeps its font too, until it is restored away.
  ASSERT_EQ(SaveDC(m.dc), 1);
  // The current state now has the system font, so the saved state alone keeps the font from being
  // deleted.
  SelectObject(m.dc, system);
  EXPECT_FALSE(DeleteObject(font));
  // Restoring makes the font current again, so the next SelectObject returns it. That selection
  // drops the last hold, as no saved state is left, and the deletion then succeeds.
  ASSERT_TRUE(RestoreDC(m.dc, -1));
  EXPECT_EQ(SelectObject(m.dc, system), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GetObjectType(font), 0u);

  // Deleting a stock object is harmless: it succeeds and the font stays.
  for (int index : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_FIXED_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetObjectType(stock), (DWORD)OBJ_FONT);
    // The same index still gives the same handle, so the deletion did not cause the stock font to
    // be made anew under another handle.
    EXPECT_EQ(GetStockObject(index), stock);
  }

  // An object selected into a DC that is then deleted becomes deletable.
  HDC other = CreateCompatibleDC(nullptr);
  HFONT held = MakeFont(-13);
  SelectObject(other, held);
  EXPECT_FALSE(DeleteObject(held));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(held));
}

TEST(GdiObjects, DeletedAndForeignHandlesAreRefused) {
  OwnedDC m;
  HFONT gone = MakeFont(-11);
  ASSERT_TRUE(DeleteObject(gone));
  // Handles as the kernel's and the window manager's tables make them.
  host::HandleTable<int> kernelTable(host::HandleTag::Kernel);
  host::HandleTable<int> windowTable(host::HandleTag::Window);
  HANDLE kernel = reinterpret_cast<HANDLE>(kernelTable.Add(std::make_shared<int>(1)));
  HANDLE window = reinterpret_cast<HANDLE>(windowTable.Add(std::make_shared<int>(2)));
  ASSERT_NE(kernel, nullptr);

  LOGFONT lf;
  // The list mixes a deleted font, live handles of other tables, a number never handed out, null
  // and a live DC. The DC is a real GDI handle but not an object that can be selected or deleted
  // with these calls.
  HGDIOBJ bad[] = {gone, kernel, window, m.dc, reinterpret_cast<HGDIOBJ>(0x12345678), nullptr};
  for (HGDIOBJ h : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
    // Cleared in each round; otherwise the error left by the previous handle would satisfy the
    // check.
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetObject(h, sizeof lf, &lf), 0);
    EXPECT_EQ(SelectObject(m.dc, h), nullptr);
    // The DC is left out because GetObjectType does know it and reports OBJ_MEMDC.
    if (h != m.dc) {
      EXPECT_EQ(GetObjectType(h), 0u);
    }
  }
  EXPECT_EQ(GetObjectType(kernel), 0u);
  // The DC still has its font after the refused selections.
  EXPECT_EQ(SelectObject(m.dc, GetStockObject(SYSTEM_FONT)), GetStockObject(SYSTEM_FONT));

  // A font handle, a kernel handle or a deleted DC is no DC.
  HFONT font = MakeFont(-11);
  HDC deleted = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(deleted));
  HDC notDCs[] = {reinterpret_cast<HDC>(font), reinterpret_cast<HDC>(kernel), deleted, nullptr};
  for (HDC dc : notDCs) {
    TEXTMETRIC tm;
    SIZE size;
    // The font is live here, so a refusal can only be due to the DC argument.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_FALSE(GetTextMetrics(dc, &tm));
    EXPECT_FALSE(GetTextExtentPoint32(dc, "a", 1, &size));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SaveDC(dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(GetBkColor(dc), CLR_INVALID);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
    EXPECT_EQ(GetMapMode(dc), 0);
    // Null is left out because CreateCompatibleDC takes it as a request for a DC compatible with
    // the screen and succeeds.
    if (dc) {
      EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
    }
  }
  EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiObjects, GetObjectReturnsTheLogFontGiven) {
  LOGFONT lf;
  // Zeroing also clears the bytes after the face name's terminator, which the memcmp below
  // compares along with the rest.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = -13;
  lf.lfWidth = 0;
  lf.lfEscapement = 900;
  lf.lfOrientation = 900;
  lf.lfWeight = FW_SEMIBOLD;
  lf.lfItalic = TRUE;
  lf.lfUnderline = TRUE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = 2;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  HFONT font = CreateFontIndirect(&lf);
  ASSERT_NE(font, nullptr);

  // With a null buffer GetObject returns the size needed and copies nothing.
  EXPECT_EQ(GetObject(font, 0, nullptr), (int)sizeof(LOGFONT));
  LOGFONT back;
  // A nonzero fill makes any byte that GetObject leaves unwritten show up in the comparison.
  std::memset(&back, 0x55, sizeof back);
  EXPECT_EQ(GetObject(font, sizeof back, &back), (int)sizeof(LOGFONT));
  EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);

  // A short buffer gets the leading part only.
  LONG head[2] = {0, 0x7777};
  // The buffer size covers lfHeight alone. Writing on into lfWidth would replace 0x7777 with 0.
  EXPECT_EQ(GetObject(font, sizeof(LONG), head), (int)sizeof(LONG));
  EXPECT_EQ(head[0], -13);
  EXPECT_EQ(head[1], 0x7777);
  EXPECT_TRUE(DeleteObject(font));

  // A face name that fills the field is cut to keep its terminator.
  std::memset(lf.lfFaceName, 'x', sizeof lf.lfFaceName);
  font = CreateFontIndirect(&lf);
  ASSERT_NE(font, nullptr);
  GetObject(font, sizeof back, &back);
  EXPECT_EQ(std::strlen(back.lfFaceName), (size_t)LF_FACESIZE - 1);
  EXPECT_TRUE(DeleteObject(font));

  EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
}

TEST(GdiObjects, ObjectTypes) {
  OwnedDC m;
  HDC window = host::gdi::CreateWindowDC(nullptr);
  HFONT font = MakeFont(-11);
  EXPECT_EQ(GetObjectType(font), (DWORD)OBJ_FONT);
  EXPECT_EQ(GetObjectType(GetStockObject(OEM_FIXED_FONT)), (DWORD)OBJ_FONT);
  EXPECT_EQ(GetObjectType(m.dc), (DWORD)OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(window), (DWORD)OBJ_DC);
  // Index 9 is a gap between the stock pens and brushes (0 to 8) and the fonts (from 10); the
  // other two lie outside the range.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(1000), nullptr);
  EXPECT_TRUE(host::gdi::ReleaseWindowDC(nullptr, window));
  EXPECT_TRUE(DeleteObject(font));
}

TEST(DeviceContext, SaveAndRestoreBringBackTheState) {
  OwnedDC m;
  HFONT first = MakeFont(-11);
  HFONT second = MakeFont(-20);
  HFONT third = MakeFont(-30);

  SelectObject(m.dc, first);
  SetTextColor(m.dc, RGB(1, 2, 3));
  SetBkColor(m.dc, RGB(4, 5, 6));
  SetBkMode(m.dc, TRANSPARENT);
  SetWindowOrgEx(m.dc, 10, 20, nullptr);
  SetViewportOrgEx(m.dc, -5, 7, nullptr);
  // State 1 holds the first font, text colour (1, 2, 3), background (4, 5, 6) and TRANSPARENT.
  // State 2 will hold the second font and OPAQUE, and state 3 the third font and a black
  // background.
  ASSERT_EQ(SaveDC(m.dc), 1);

  SelectObject(m.dc, second);
  SetTextColor(m.dc, RGB(9, 9, 9));
  SetBkMode(m.dc, OPAQUE);
  ASSERT_EQ(SaveDC(m.dc), 2);
  SelectObject(m.dc, third);
  SetBkColor(m.dc, RGB(0, 0, 0));
  ASSERT_EQ(SaveDC(m.dc), 3);

  // -1 is the most recent state.
  SelectObject(m.dc, first);
  // Takes state 3 off the stack, so the third font is current again and states 1 and 2 remain.
  ASSERT_TRUE(RestoreDC(m.dc, -1));
  EXPECT_EQ(SelectObject(m.dc, third), third);

  // A positive number goes back to that state and drops the later ones.
  ASSERT_TRUE(RestoreDC(m.dc, 1));
  EXPECT_EQ(GetTextColor(m.dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkColor(m.dc), RGB(4, 5, 6));
  EXPECT_EQ(GetBkMode(m.dc), TRANSPARENT);
  POINT window, viewport;
  ASSERT_TRUE(GetWindowOrgEx(m.dc, &window));
  ASSERT_TRUE(GetViewportOrgEx(m.dc, &viewport));
  EXPECT_EQ(window.x, 10);
  EXPECT_EQ(window.y, 20);
  EXPECT_EQ(viewport.x, -5);
  EXPECT_EQ(viewport.y, 7);
  char face[LF_FACESIZE];
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
  // Identifies the first font by its size, since all three share the face Arial.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
  EXPECT_GT(GetTextFace(m.dc, sizeof face, face), 0);
  EXPECT_STREQ(face, "Arial");

  // Nothing is left to restore; bad numbers fail and change nothing.
  for (int bad : {0, 1, 2, -1, 5, -5}) EXPECT_FALSE(RestoreDC(m.dc, bad)) << bad;
  EXPECT_EQ(GetTextColor(m.dc), RGB(1, 2, 3));
  // Numbering starts at 1 again, which confirms that the stack was empty and that the failed
  // restores added nothing.
  EXPECT_EQ(SaveDC(m.dc), 1);
  EXPECT_FALSE(RestoreDC(m.dc, 2));
  EXPECT_TRUE(RestoreDC(m.dc, 1));

  // The restored state has the first font selected, so it must be replaced before the deletions.
  // The other two were let go when their states were dropped.
  SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_TRUE(DeleteObject(third));
}

TEST(DeviceContext, ColoursAndModesReturnThePreviousValue) {
  OwnedDC m;
  EXPECT_EQ(GetTextColor(m.dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(m.dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(m.dc), OPAQUE);
  EXPECT_EQ(GetMapMode(m.dc), MM_TEXT);

  EXPECT_EQ(SetTextColor(m.dc, RGB(255, 0, 0)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(m.dc, RGB(0, 255, 0)), RGB(255, 0, 0));
  EXPECT_EQ(SetBkColor(m.dc, RGB(0, 0, 255)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(m.dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(m.dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetMapMode(m.dc, MM_TEXT), MM_TEXT);

  // The odd starting values show that the zeros expected below were really written by the call.
  POINT previous{99, 99};
  EXPECT_TRUE(SetViewportOrgEx(m.dc, 3, 4, &previous));
  EXPECT_EQ(previous.x, 0);
  EXPECT_EQ(previous.y, 0);
  EXPECT_TRUE(SetViewportOrgEx(m.dc, 5, 6, &previous));
  EXPECT_EQ(previous.x, 3);
  EXPECT_EQ(previous.y, 4);
  EXPECT_FALSE(GetWindowOrgEx(m.dc, nullptr));

  // Modes the DC does not have are refused and leave the state alone.
  SetLastError(0);
  EXPECT_EQ(SetBkMode(m.dc, 3), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetBkMode(m.dc), OPAQUE);
  EXPECT_EQ(SetMapMode(m.dc, 9), 0);
  EXPECT_EQ(GetMapMode(m.dc), MM_TEXT);
}

// DCs used in turn keep their own state; a DC deleted right after it was
// used is refused at once, on this thread and on another that used it.
TEST(DeviceContext, DCsUsedInTurnAndDeletedDCs) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The calls alternate so that state remembered from the DC used last would be caught if it
  // leaked into the other. The last round has c = 4, which leaves 4 in a and 104 in b.
  for (COLORREF c = 1; c < 5; ++c) {
    SetTextColor(a, c);
    SetTextColor(b, c + 100);
  }
  EXPECT_EQ(GetTextColor(a), 4u);
  EXPECT_EQ(GetTextColor(b), 104u);
  // Joined at once, so the other thread has finished with the DC before it is deleted.
  std::thread([&] { EXPECT_EQ(GetTextColor(a), 4u); }).join();
  ASSERT_TRUE(DeleteDC(a));
  EXPECT_EQ(GetTextColor(a), CLR_INVALID);
  EXPECT_EQ(SetTextColor(a, 7), CLR_INVALID);
  std::thread([&] { EXPECT_EQ(GetTextColor(a), CLR_INVALID); }).join();
  EXPECT_EQ(GetTextColor(b), 104u);
  EXPECT_TRUE(DeleteDC(b));
}

TEST(DeviceContext, DeviceCapsDescribeTheScreen) {
  OwnedDC m;
  HDC window = host::gdi::CreateWindowDC(nullptr);
  // A value inherited from the environment would change the 1024 x 768 expected by default.
  unsetenv("HOST_SCREEN");
  struct Case {
    int index;
    int value;
  } cases[] = {{LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {HORZRES, 1024}, {VERTRES, 768},
               {BITSPIXEL, 32},  {PLANES, 1},      {NUMCOLORS, -1}};
  for (HDC dc : {m.dc, window}) {
    for (const Case& c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
    int raster = GetDeviceCaps(dc, RASTERCAPS);
    // Masked, so that further capability bits may be set without failing the test.
    EXPECT_EQ(raster & (RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP), RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP);
    EXPECT_EQ(raster & RC_PALETTE, 0);
  }

  // The DC already exists, so the new size shows that the variable is consulted when the
  // capability is asked for, not fixed when the DC is made.
  setenv("HOST_SCREEN", "1600x1200", 1);
  EXPECT_EQ(GetDeviceCaps(m.dc, HORZRES), 1600);
  EXPECT_EQ(GetDeviceCaps(m.dc, VERTRES), 1200);
  // A malformed value is dropped as a whole: "800" yields 1024 x 768, not a width of 800, and the
  // earlier 1600 x 1200 is not kept either.
  for (const char* bad : {"wide", "0x600", "800", "800x600x2", "-5x10"}) {
    setenv("HOST_SCREEN", bad, 1);
    EXPECT_EQ(GetDeviceCaps(m.dc, HORZRES), 1024) << bad;
    EXPECT_EQ(GetDeviceCaps(m.dc, VERTRES), 768) << bad;
  }
  unsetenv("HOST_SCREEN");
  EXPECT_TRUE(host::gdi::ReleaseWindowDC(nullptr, window));
}

TEST(DeviceContext, WindowDCsGoBackToTheirWindowOnly) {
  // Plain numbers serve as window handles; no window is created for them. They just have to
  // differ, as the DC is matched against the handle it was made with.
  HWND window = reinterpret_cast<HWND>(0x20040008);
  HWND other = reinterpret_cast<HWND>(0x2004000C);
  HDC dc = host::gdi::CreateWindowDC(window);
  ASSERT_NE(dc, nullptr);
  TEXTMETRIC tm;
  EXPECT_TRUE(GetTextMetrics(dc, &tm));

  EXPECT_FALSE(host::gdi::ReleaseWindowDC(other, dc));
  EXPECT_FALSE(host::gdi::ReleaseWindowDC(nullptr, dc));
  // A window DC ends through ReleaseWindowDC with its own window; DeleteDC refuses it and leaves
  // it alive.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_DC);

  // A memory DC made from it is a DC of its own.
  HDC memory = CreateCompatibleDC(dc);
  ASSERT_NE(memory, nullptr);
  EXPECT_FALSE(host::gdi::ReleaseWindowDC(window, memory));

  EXPECT_TRUE(host::gdi::ReleaseWindowDC(window, dc));
  EXPECT_FALSE(host::gdi::ReleaseWindowDC(window, dc));
  EXPECT_EQ(GetObjectType(dc), 0u);
  // The memory DC outlives the window DC it was made from.
  EXPECT_EQ(GetObjectType(memory), (DWORD)OBJ_MEMDC);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_FALSE(DeleteDC(memory));
}

// The modes, points and colours of a DC's state: a set gives back the old
// value, an unknown mode is refused (0, ERROR_INVALID_PARAMETER) and changes
// nothing, and a handle that is not a DC gets 0, FALSE or CLR_INVALID.
TEST(DcState, SettersGiveBackTheOldValueAndRefuseUnknownModes) {
  // One row per mode, so that the same checks run on each pair of functions. `other` must be valid
  // and differ from `initial`, or a setter that did nothing would pass; `unknown` must be a value
  // the setter refuses.
  struct Mode {
    const char* name;
    int (*set)(HDC, int);
    int (*get)(HDC);
    int initial, other, unknown;
  };
  const Mode modes[] = {
      {"background mode", SetBkMode, GetBkMode, OPAQUE, TRANSPARENT, 3},
      {"raster operation", SetROP2, GetROP2, R2_COPYPEN, R2_XORPEN, R2_WHITE + 1},
      {"fill mode", SetPolyFillMode, GetPolyFillMode, ALTERNATE, WINDING, 0},
      {"stretch mode", SetStretchBltMode, GetStretchBltMode, BLACKONWHITE, HALFTONE, HALFTONE + 1},
      {"arc direction", SetArcDirection, GetArcDirection, AD_COUNTERCLOCKWISE, AD_CLOCKWISE, 0},
  };
  OwnedDC m;
  ASSERT_NE(m.dc, nullptr);
  HDC notADc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7FFF1234));
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    EXPECT_EQ(mode.get(m.dc), mode.initial);
    EXPECT_EQ(mode.set(m.dc, mode.other), mode.initial);
    SetLastError(0);
    EXPECT_EQ(mode.set(m.dc, mode.unknown), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(mode.get(m.dc), mode.other);
    // The mode passed is a valid one, so the 0 is due to the handle.
    EXPECT_EQ(mode.set(notADc, mode.other), 0);
    EXPECT_EQ(mode.get(notADc), 0);
  }

  struct Point {
    const char* name;
    BOOL (*set)(HDC, int, int, LPPOINT);
    BOOL (*get)(HDC, LPPOINT);
  };
  const Point points[] = {{"brush origin", SetBrushOrgEx, GetBrushOrgEx},
                          {"current position", MoveToEx, GetCurrentPositionEx},
                          {"window origin", SetWindowOrgEx, GetWindowOrgEx}};
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    // Starts at -1 because the expected old value is 0, which an untouched zeroed POINT would also
    // show.
    POINT previous{-1, -1};
    ASSERT_TRUE(point.set(m.dc, 7, -3, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    ASSERT_TRUE(point.set(m.dc, 2, 5, &previous));
    EXPECT_EQ(previous.x, 7);
    EXPECT_EQ(previous.y, -3);
    POINT now{};
    ASSERT_TRUE(point.get(m.dc, &now));
    EXPECT_EQ(now.x, 2);
    EXPECT_EQ(now.y, 5);
    SetLastError(0);
    // The getter needs somewhere to write, unlike the setters, whose last argument may be null
    // when the old value is not wanted.
    EXPECT_FALSE(point.get(m.dc, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(point.set(notADc, 1, 1, nullptr));
    EXPECT_FALSE(point.get(notADc, &now));
  }

  struct Colour {
    const char* name;
    COLORREF (*set)(HDC, COLORREF);
    COLORREF (*get)(HDC);
    COLORREF initial;
  };
  const Colour colours[] = {{"text colour", SetTextColor, GetTextColor, RGB(0, 0, 0)},
                            {"background colour", SetBkColor, GetBkColor, RGB(255, 255, 255)},
                            {"DC brush colour", SetDCBrushColor, GetDCBrushColor, RGB(255, 255, 255)},
                            {"DC pen colour", SetDCPenColor, GetDCPenColor, RGB(0, 0, 0)}};
  for (const Colour& colour : colours) {
    SCOPED_TRACE(colour.name);
    EXPECT_EQ(colour.set(m.dc, RGB(10, 20, 30)), colour.initial);
    EXPECT_EQ(colour.get(m.dc), RGB(10, 20, 30));
    // CLR_INVALID rather than 0 marks failure here, since 0 is the colour black.
    EXPECT_EQ(colour.set(notADc, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(colour.get(notADc), CLR_INVALID);
  }
}

// LPtoDP and DPtoLP map every point, one the inverse of the other.
TEST(DcState, PointsMapBothWays) {
  OwnedDC m;
  ASSERT_NE(m.dc, nullptr);
  ASSERT_TRUE(SetWindowOrgEx(m.dc, 10, 20, nullptr));
  ASSERT_TRUE(SetViewportOrgEx(m.dc, 100, 200, nullptr));
  POINT p[2] = {{0, 0}, {15, 25}};
  // In MM_TEXT a device point is the logical point minus the window origin plus the viewport
  // origin: (0, 0) becomes (0 - 10 + 100, 0 - 20 + 200) = (90, 180), and (15, 25) becomes (105,
  // 205). The array is converted in place, so DPtoLP below starts from these results.
  ASSERT_TRUE(LPtoDP(m.dc, p, 2));
  EXPECT_EQ(p[0].x, 90);
  EXPECT_EQ(p[0].y, 180);
  EXPECT_EQ(p[1].x, 105);
  EXPECT_EQ(p[1].y, 205);
  ASSERT_TRUE(DPtoLP(m.dc, p, 2));
  EXPECT_EQ(p[1].x, 15);
  EXPECT_EQ(p[1].y, 25);
  EXPECT_FALSE(LPtoDP(m.dc, nullptr, 1));
  EXPECT_FALSE(DPtoLP(m.dc, p, -1));
}

}  // namespace
