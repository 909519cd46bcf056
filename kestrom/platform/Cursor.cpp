#include "kestrom/platform/Cursor.h"

namespace {
int32_t gCursor = kArrowCursor;
}

int32_t CurrentCursorId() { return gCursor; }
void SetCursorId(int32_t id) { gCursor = id; }
