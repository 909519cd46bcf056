// The length of a project in frames: a wave project's channels are resized
// with it; a virtual project's length is only its record.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The longest a project may be.
constexpr LONG kMaxProjectLength = 0x78000000;

// Every channel of a wave project takes the new length (interleave x
// frames); when one cannot, the channels already resized go back and 0 is
// returned with the length unchanged. 1 when done.
int SetProjectLength(ProjektInfo* project, LONGLONG length);
// The length clamped to 0 .. kMaxProjectLength; with `redraw` the project's
// windows are drawn again.
int ChangeProjectLength(ProjektInfo* project, LONGLONG length, int redraw);
