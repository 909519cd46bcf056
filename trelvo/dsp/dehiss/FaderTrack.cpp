/*
 * Draws a fader's background picture pixel by pixel and registers it as a bitmap resource, with a
 * mutex-guarded set of numbers that ends repeat calls early.
 */
#include "trelvo/dsp/dehiss/FaderTrack.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include "host/user/Resources.h"
#include "trelvo/bmpdlg/PackedDib.h"

void RegisterFaderTrack(int id, HWND control) {
  static std::mutex lock;
  static std::set<int> done;
  std::lock_guard<std::mutex> hold(lock);
  if (!done.insert(id).second || FindResource(nullptr, MAKEINTRESOURCE(id), RT_BITMAP)) return;
  RECT r{};
  if (control) GetClientRect(control, &r);
  constexpr int kWidth = 30, kMargin = 7;
  constexpr COLORREF kFace = RGB(192, 192, 192);
  // Without a control the rectangle stays empty and the height falls back to 28.
  const int height = std::max<int>(r.bottom - r.top, 4 * kMargin);
  host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id),
                            PackedDib(kWidth, height, [](int x, int y, int w, int h) -> COLORREF {
                              if (y < kMargin || y >= h - kMargin) return kFace;
                              if (std::abs(x - w / 2) <= 1) return RGB(20, 20, 30);
                              const int travel = std::max(h - 2 * kMargin, 1), at = y - kMargin;
                              // A height of 164 gives 150 of travel, so marks fall on rows 0, 15,
                              // 30 and so on below the margin.
                              if ((x < 5 || x >= w - 5) && (at * 10) % travel < 10) return RGB(70, 70, 70);
                              return kFace;
                            }));
}
