#include "trelvo/app/ViewCursors.h"

#include <mutex>

#include "host/kernel/Modules.h"
#include "host/user/Cursors.h"
#include "host/user/Resources.h"

namespace {

constexpr int kViewCursorIds[] = {204, 205, 208, 209, 408, 409, 431, 457, 458, 459, 460, 461, 462, 463, 464, 547};

// A plain 32 x 32 cursor: a black cross with a white outline, its hot spot
// in the middle, and below it a row of marks that tells the cursors apart
// (one mark per bit of its place in the table).
host::CursorResource MakeCursor(int id, int index) {
  host::CursorResource c;
  c.id = id;
  c.hotX = c.hotY = 15;
  c.andMask.assign(128, 0xFF);
  c.xorMask.assign(128, 0x00);
  auto set = [&](int x, int y, bool white) {
    if (x < 0 || x >= 32 || y < 0 || y >= 32) return;
    const int byte = y * 4 + x / 8;
    const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
    c.andMask[byte] &= static_cast<BYTE>(~bit);
    if (white)
      c.xorMask[byte] |= bit;
    else
      c.xorMask[byte] &= static_cast<BYTE>(~bit);
  };
  // Outline first, then the black strokes over it.
  for (int i = 4; i <= 26; ++i)
    for (int d = -1; d <= 1; ++d) set(i, 15 + d, true), set(15 + d, i, true);
  for (int i = 5; i <= 25; ++i) set(i, 15, false), set(15, i, false);
  for (int bit = 0; bit < 5; ++bit)
    if ((index + 1) & (1 << bit))
      for (int dx = 0; dx < 3; ++dx)
        for (int dy = 0; dy < 3; ++dy) set(18 + bit * 3 + dx - 1, 26 + dy, dx == 1 && dy == 1 ? false : true);
  return c;
}

}  // namespace

void EnsureViewCursors() {
  static std::once_flag once;
  std::call_once(once, [] {
    int index = 0;
    for (int id : kViewCursorIds) host::RegisterCursor(nullptr, MakeCursor(id, index++));
  });
}

HCURSOR ViewCursor(int id) {
  EnsureViewCursors();
  if (HCURSOR c = LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(id))) return c;
  return LoadCursor(nullptr, IDC_ARROW);
}
