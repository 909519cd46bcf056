// Conformance tests of window surfaces: window DCs draw into their window's
// part of a surface as the window manager's resolver places it, within its
// visible area, and report damage for the display.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Surface.h"
#include "host/gdi/tests/GdiTestSupport.h"

namespace {

using gditest::SameRect;

// A file-level counter, because the hook receives only the surface pointer. It keeps its value
// between tests, so a test sets it to 0 before installing the hook.
std::atomic<int> gHookCalls{0};
void CountHook(host::gdi::Surface*) { ++gHookCalls; }

// A stand-in window manager: one top-level window with a child.
struct FakeWindows {
  // One surface serves the parent and the child. Each test gets a new one, since the fixture holds
  // this struct by value, and tests count on undrawn pixels reading 0.
  std::shared_ptr<host::gdi::Surface> surface = host::gdi::CreateSurface(100, 80);
  static FakeWindows* current;
};
FakeWindows* FakeWindows::current = nullptr;

HWND const kTopLevel = reinterpret_cast<HWND>(0x20000010);
HWND const kChild = reinterpret_cast<HWND>(0x20000014);
HWND const kClipping = reinterpret_cast<HWND>(0x20000018);

// Origin, clip and exclude are all in surface coordinates, while screen places the surface's own
// corner on the screen. An unknown window gets the default info, with no surface set.
host::gdi::WindowSurfaceInfo Resolve(HWND window, bool client) {
  host::gdi::WindowSurfaceInfo info;
  FakeWindows* w = FakeWindows::current;
  if (!w) return info;
  if (window == kTopLevel || window == kClipping) {
    info.surface = w->surface;
    info.origin = client ? POINT{4, 20} : POINT{0, 0};
    // The client clip runs from 4 to 96 and from 20 to 76, so a client DC sees an area of 92 by 56
    // with its own (0, 0) at the corner.
    info.clip = client ? RECT{4, 20, 96, 76} : RECT{0, 0, 100, 80};
    info.screen = POINT{300, 200};
    // A WS_CLIPCHILDREN parent: its child's area is left out.
    if (window == kClipping) info.exclude.push_back(RECT{14, 30, 34, 40});
  } else if (window == kChild) {
    info.surface = w->surface;
    info.origin = POINT{14, 30};
    info.clip = RECT{14, 30, 34, 40};
  }
  return info;
}

class SurfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Resolve is a plain function and reaches the fixture through this pointer, so it is set
    // before the resolver is installed.
    FakeWindows::current = &windows_;
    host::gdi::SetWindowSurfaceResolver(&Resolve);
  }
  void TearDown() override {
    // The resolver and the hook are global and would outlast the fixture. The resolver goes first,
    // so no lookup can run against windows that are being torn down.
    host::gdi::SetWindowSurfaceResolver(nullptr);
    host::gdi::SetSurfaceDamageHook(nullptr);
    FakeWindows::current = nullptr;
  }
  FakeWindows windows_;
};

TEST_F(SurfaceTest, SurfacesAndDamage) {
  auto s = host::gdi::CreateSurface(10, 5);
  ASSERT_NE(s, nullptr);
  // Four bytes a pixel: 10 * 4 = 40 bytes a row, and 5 rows make 200.
  EXPECT_EQ(s->stride, 40);
  EXPECT_EQ(s->pixels.size(), 200u);
  EXPECT_EQ(host::gdi::CreateSurface(0, 5), nullptr);
  // This size would need 40,000,000,000 bytes, more than 32 bits can count; the answer must be
  // null.
  EXPECT_EQ(host::gdi::CreateSurface(100000, 100000), nullptr);
  RECT r{};
  EXPECT_FALSE(s->TakeDamage(&r));
  gHookCalls = 0;
  host::gdi::SetSurfaceDamageHook(&CountHook);
  s->AddDamage(RECT{2, 1, 4, 3});
  s->AddDamage(RECT{-5, 2, 3, 4});  // clipped to the surface
  s->AddDamage(RECT{6, 6, 9, 9});   // outside: ignored
  EXPECT_EQ(gHookCalls.load(), 1);  // only when damage appears
  ASSERT_TRUE(s->TakeDamage(&r));
  // The second rectangle is cut to {0, 2, 3, 4}; its bounding box with {2, 1, 4, 3} is {0, 1, 4,
  // 4}.
  EXPECT_TRUE(SameRect(r, RECT{0, 1, 4, 4}));
  EXPECT_FALSE(s->TakeDamage(&r));
  s->AddDamage(RECT{0, 0, 1, 1});
  // Taking the damage emptied it, so the next rectangle calls the hook again.
  EXPECT_EQ(gHookCalls.load(), 2);
}

TEST_F(SurfaceTest, WindowDCsDrawAtTheirOriginWithinTheirClip) {
  HDC client = host::gdi::CreateWindowDC(kTopLevel, true);
  // Larger than the client area on every side, so the edges found below come from the clip and not
  // from this rectangle.
  RECT all{-10, -10, 200, 200};
  ASSERT_TRUE(FillRect(client, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  host::gdi::Surface& s = *windows_.surface;
  // Only the client area, which starts at (4, 20) of the surface.
  EXPECT_EQ(s.Pixel(3, 20), 0u);
  EXPECT_EQ(s.Pixel(4, 20), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(95, 75), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(96, 75), 0u);
  RECT damage{};
  // Damage is what was really drawn: the fill lands at {-6, 10, 204, 220} on the surface and is
  // then cut to the clip.
  ASSERT_TRUE(s.TakeDamage(&damage));
  EXPECT_TRUE(SameRect(damage, RECT{4, 20, 96, 76}));
  RECT box{};
  EXPECT_EQ(GetClipBox(client, &box), SIMPLEREGION);
  EXPECT_TRUE(SameRect(box, RECT{0, 0, 92, 56}));
  SetPixel(client, 0, 0, RGB(255, 0, 0));
  // Surface pixels hold red in the high byte, whereas a COLORREF holds it in the low one.
  EXPECT_EQ(s.Pixel(4, 20), 0xFF0000u);
  POINT origin{};
  EXPECT_TRUE(GetDCOrgEx(client, &origin));
  // Screen position plus client origin: 300 + 4 and 200 + 20.
  EXPECT_EQ(origin.x, 304);
  EXPECT_EQ(origin.y, 220);
  EXPECT_EQ(WindowFromDC(client), kTopLevel);

  // BeginPaint's limit: the update rectangle only.
  ASSERT_TRUE(host::gdi::LimitWindowDC(client, RECT{10, 10, 20, 15}));
  PatBlt(client, 0, 0, 100, 100, BLACKNESS);
  EXPECT_EQ(s.Pixel(4 + 10, 20 + 10), 0u);
  EXPECT_EQ(s.Pixel(4 + 9, 20 + 10), 0xFFFFFFu);
  EXPECT_EQ(GetClipBox(client, &box), SIMPLEREGION);
  EXPECT_TRUE(SameRect(box, RECT{10, 10, 20, 15}));
  EXPECT_TRUE(host::gdi::ReleaseWindowDC(kTopLevel, client));

  // The whole window's DC starts at the window's corner.
  HDC whole = host::gdi::CreateWindowDC(kTopLevel, false);
  SetPixel(whole, 0, 0, RGB(0, 0, 255));
  EXPECT_EQ(s.Pixel(0, 0), 0x0000FFu);
  host::gdi::ReleaseWindowDC(kTopLevel, whole);

  // A child draws through its own rectangle; a clipping parent leaves the
  // child's area alone.
  HDC child = host::gdi::CreateWindowDC(kChild, true);
  PatBlt(child, -50, -50, 500, 500, WHITENESS);
  HDC parent = host::gdi::CreateWindowDC(kClipping, true);
  // Both pixels checked just outside the child were white until now, so reading 0 there shows that
  // the parent did draw around it.
  PatBlt(parent, 0, 0, 200, 200, BLACKNESS);
  EXPECT_EQ(s.Pixel(14, 30), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(33, 39), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(34, 39), 0u);
  EXPECT_EQ(s.Pixel(13, 30), 0u);
  host::gdi::ReleaseWindowDC(kChild, child);
  host::gdi::ReleaseWindowDC(kClipping, parent);
}

TEST_F(SurfaceTest, UnknownWindowsDrawIntoNothingButKeepWorking) {
  HWND unknown = reinterpret_cast<HWND>(0x2000001C);
  HDC dc = host::gdi::CreateWindowDC(unknown, true);
  ASSERT_NE(dc, nullptr);
  RECT r{0, 0, 10, 10};
  EXPECT_TRUE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_TRUE(PatBlt(dc, 0, 0, 5, 5, BLACKNESS));
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32(dc, "abc", 3, &size));
  EXPECT_GT(size.cx, 0);
  // With no surface there is no pixel to read, though drawing calls succeed and text can still be
  // measured.
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  EXPECT_FALSE(windows_.surface->TakeDamage(nullptr));
  EXPECT_TRUE(host::gdi::ReleaseWindowDC(unknown, dc));
  // Without any resolver, too.
  host::gdi::SetWindowSurfaceResolver(nullptr);
  dc = host::gdi::CreateWindowDC(kTopLevel, true);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 5, 5, BLACKNESS));
  EXPECT_EQ(windows_.surface->Pixel(4, 20), 0u);
  EXPECT_FALSE(windows_.surface->TakeDamage(nullptr));
  host::gdi::ReleaseWindowDC(kTopLevel, dc);
}

TEST_F(SurfaceTest, BlitsBetweenAWindowAndMemory) {
  HDC client = host::gdi::CreateWindowDC(kTopLevel, true);
  // Made compatible with the window's DC, because a new memory DC holds a monochrome bitmap and
  // would give a monochrome buffer.
  HBITMAP buffer = CreateCompatibleBitmap(client, 20, 10);
  HDC memory = CreateCompatibleDC(client);
  HGDIOBJ old = SelectObject(memory, buffer);
  RECT r{0, 0, 20, 10};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(memory, &r, green);
  // The off-screen buffer copied to the window (double-buffered drawing).
  ASSERT_TRUE(BitBlt(client, 5, 5, 20, 10, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(windows_.surface->Pixel(4 + 5, 20 + 5), 0x00FF00u);
  // The copy covers surface columns 9 to 28, so column 29 is the first one left alone.
  EXPECT_EQ(windows_.surface->Pixel(4 + 25, 20 + 5), 0u);
  // And back from the window into memory.
  PatBlt(memory, 0, 0, 20, 10, BLACKNESS);
  ASSERT_TRUE(BitBlt(memory, 0, 0, 20, 10, client, 5, 5, SRCCOPY));
  EXPECT_EQ(GetPixel(memory, 19, 9), RGB(0, 255, 0));
  // The bitmap must leave the DC before it is deleted, as GDI does not delete a bitmap that is
  // still selected.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(buffer);
  DeleteObject(green);
  host::gdi::ReleaseWindowDC(kTopLevel, client);
}

}  // namespace

namespace {

// If a blit locked its source and then its destination, these two threads could each hold one DC
// and wait for the other. Only completion is checked, not the pixels.
TEST(DrawingThreads, BlitsBetweenTwoDCsBothWaysDoNotDeadlock) {
  // Two threads copy between the same two memory DCs in opposite directions
  // while a third draws into both.
  gditest::DibDC a(64, 64), b(64, 64);
  std::atomic<int> done{0};
  auto worker = [&](HDC from, HDC to) {
    for (int i = 0; i < 300; ++i) BitBlt(to, 0, 0, 64, 64, from, 0, 0, SRCINVERT);
    ++done;
  };
  std::thread t1(worker, a.dc(), b.dc());
  std::thread t2(worker, b.dc(), a.dc());
  std::thread t3([&] {
    for (int i = 0; i < 300; ++i) {
      // The offset is at most 59, so a band 4 wide ends at 63, within the 64 pixels.
      PatBlt(a.dc(), i % 60, 0, 4, 64, DSTINVERT);
      PatBlt(b.dc(), 0, i % 60, 64, 4, DSTINVERT);
    }
    ++done;
  });
  // Polling a counter up to a deadline turns a deadlock into a test failure; a join would wait for
  // ever.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (done.load() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(done.load(), 3) << "drawing threads did not finish";
  t1.join();
  t2.join();
  t3.join();
}

}  // namespace
