#include "kestrom/platform/Cursor.h"

#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Cursors.h"
#include "host/user/Resources.h"
#include "kestrom/shell/ShellServices.h"

namespace {

CursorId gCursor = kArrowCursor;
// A cursor made from data lives until the next cursor is set.
HCURSOR gDataCursor = nullptr;
HCURSOR gProgramCursors[kProgramCursorCount] = {};
uint32_t gLastMessageTicks = 0;
bool gRestorePending = false;
CursorId gRestoreId = kArrowCursor;

// The system cursor each program cursor shows (several ids share one).
constexpr int kProgramCursorShapes[kProgramCursorCount] = {
    32512, 32512, 32649, 32649, 32515, 32515, 32515, 32646, 32513, 32512,  // 0 .. 9
    32512, 32649, 32649, 32646, 32646, 32515, 32514, 32650, 32644, 32645,  // 10 .. 19
    32645, 32644, 32642, 32643, 32649, 32649, 32515, 32512, 32512, 32648,  // 20 .. 29
    32646, 32646, 32644, 32645, 32649, 32649, 32644, 32645, 32646, 32644,  // 30 .. 39
    32512, 32512, 32649, 32513, 32515, 32512};                            // 40 .. 45

HCURSOR SystemCursor(int id) { return LoadCursor(nullptr, MAKEINTRESOURCE(id)); }

HCURSOR ProgramCursor(int id) {
  if (!gProgramCursors[id]) gProgramCursors[id] = SystemCursor(kProgramCursorShapes[id]);
  return gProgramCursors[id];
}

// Rows of 32 bits, most significant bit first, as the platform's masks.
std::vector<BYTE> Rows(const uint32_t* rows) {
  std::vector<BYTE> bytes(128);
  for (int r = 0; r < 32; ++r)
    for (int b = 0; b < 4; ++b) bytes[4 * r + b] = static_cast<BYTE>(rows[r] >> (24 - 8 * b));
  return bytes;
}

HCURSOR MakeDataCursor(const CursorData* data) {
  uint32_t xorRows[32];
  for (int r = 0; r < 32; ++r) xorRows[r] = data->mask[r] & ~data->andPlane[r];
  std::vector<BYTE> andBytes = Rows(data->andPlane), xorBytes = Rows(xorRows);
  return CreateCursor(nullptr, data->hotX, data->hotY, 32, 32, andBytes.data(), xorBytes.data());
}

}  // namespace

namespace kestrom {
HCURSOR CursorHandleForId(CursorId id) {
  switch (id) {
    case 0: return SystemCursor(32512);
    case 7: return SystemCursor(32646);
    case 8: return SystemCursor(32513);
    case 15: return SystemCursor(32515);
    case 20: return SystemCursor(32645);
    case 21:
    case 39: return SystemCursor(32644);
    default: break;
  }
  if (id > 0 && id < kProgramCursorCount) return ProgramCursor(static_cast<int>(id));
  if (id >= kProgramCursorCount && id < 0x10000) {
    if (host::FindCursorResource(nullptr, MAKEINTRESOURCE(id)))
      if (HCURSOR c = LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(id))) return c;
    if (HCURSOR c = SystemCursor(static_cast<int>(id))) return c;
  }
  return SystemCursor(32512);
}
}  // namespace kestrom

CursorId CurrentCursorId() { return gCursor; }

void SetCursorId(CursorId id) {
  gRestorePending = false;
  HCURSOR previousData = gDataCursor;
  gDataCursor = nullptr;
  HCURSOR cursor;
  if (id >= 0x10000 || id < 0) {
    const auto* data = reinterpret_cast<const CursorData*>(id);
    gDataCursor = MakeDataCursor(data);
    cursor = gDataCursor;
  } else {
    cursor = kestrom::CursorHandleForId(id);
  }
  gCursor = id;
  SetCursor(cursor);
  if (previousData) DestroyCursor(previousData);
}

void SetCursorShort(int16_t id) { SetCursorId(id); }
void SetCursorData(const CursorData* data) { SetCursorId(CursorDataId(data)); }
void InitCursor() { SetCursorId(kArrowCursor); }
void SetWatchCursor() { SetCursorId(kWatchCursor); }
void SetCrossCursor() { SetCursorId(32515); }
void SetSizeWECursor() { SetCursorId(32644); }
void SetCursor32646() { SetCursorId(32646); }
void SetCursor18() { SetCursorId(18); }
void SetCursor19() { SetCursorId(19); }
void SetCursor34() { SetCursorId(34); }
void SetCursor35() { SetCursorId(35); }
void SetCursor36() { SetCursorId(36); }
void SetCursor37() { SetCursorId(37); }
void SetCursor38() { SetCursorId(38); }

void DestroyProgramCursors() {
  for (HCURSOR& c : gProgramCursors) {
    if (c) DestroyCursor(c);
    c = nullptr;
  }
}

void CheckBusyCursor() {
  if (gRestorePending || SysTicks() - gLastMessageTicks <= 50) return;
  CursorId id = gCursor;
  SetCursorId(kWatchCursor);
  gRestoreId = id;
  gRestorePending = true;
}

void RestoreBusyCursor() {
  gLastMessageTicks = SysTicks();
  if (!gRestorePending) return;
  gRestorePending = false;
  SetCursorId(gRestoreId);
}

CursorId PendingCursorRestore() { return gRestorePending ? gRestoreId : -1; }
