// The current cursor of the program, by cursor id. Only the id is kept so
// far: alerts and long song operations save, set and restore it.
#pragma once

#include <cstdint>

constexpr int32_t kArrowCursor = 0;
// The system's wait cursor.
constexpr int32_t kWatchCursor = 32514;

int32_t CurrentCursorId();
void SetCursorId(int32_t id);
