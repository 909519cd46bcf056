// The mouse cursors of the project view's resources (numbers 204, 205,
// 208, 209, 408, 409, 431, 457 to 464 and 547).
#pragma once

#include "host/base/Types.h"

// Registers the cursors once; safe to call again.
void EnsureViewCursors();
// The view's resource cursor by number (registered on first use); the
// arrow for a number that is not one of them.
HCURSOR ViewCursor(int id);
