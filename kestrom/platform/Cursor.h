// Cursors by small numbers, and the busy cursor that long operations show.
//
// Cursor ids: 0 arrow, 7 size-all, 8 text beam, 15 cross, 20 vertical and
// 21 (or 39) horizontal resize; other ids below 46 are the program's own
// cursors; ids of 46 or more are a cursor resource of the program with that
// number, else the system cursor of that number (32512 arrow, 32514 wait,
// ...); a value of 0x10000 or more points at cursor data.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

constexpr int32_t kArrowCursor = 0;
// The system's wait cursor.
constexpr int32_t kWatchCursor = 32514;
constexpr int32_t kProgramCursorCount = 46;

// Cursor ids are pointer-sized, since an id may point at cursor data.
typedef intptr_t CursorId;

// Cursor data: the hot spot, then 32 rows of the AND plane and 32 rows of
// the mask (32 bits each, most significant bit leftmost).
struct CursorData {
  int16_t hotX;
  int16_t hotY;
  uint32_t andPlane[32];
  uint32_t mask[32];
};

CursorId CurrentCursorId();
void SetCursorId(CursorId id);
void SetCursorShort(int16_t id);
// A pointer to cursor data as a cursor id.
inline CursorId CursorDataId(const CursorData* data) { return reinterpret_cast<intptr_t>(data); }
void SetCursorData(const CursorData* data);
void InitCursor();
void SetWatchCursor();
void SetCrossCursor();
void SetSizeWECursor();
void SetCursor32646();
void SetCursor18();
void SetCursor19();
void SetCursor34();
void SetCursor35();
void SetCursor36();
void SetCursor37();
void SetCursor38();
void DestroyProgramCursors();

// Long operations call this; after 250 ms without a message the wait cursor
// shows, and the next message brings the cursor back (RestoreBusyCursor).
void CheckBusyCursor();
void RestoreBusyCursor();
// The cursor a pending busy-cursor restore will set (-1: none pending).
CursorId PendingCursorRestore();

namespace kestrom {
// The handle the id stands for (the system's arrow when it stands for nothing).
HCURSOR CursorHandleForId(CursorId id);
}  // namespace kestrom
