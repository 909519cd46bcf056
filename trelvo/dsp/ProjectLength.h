// The length of a project in frames: a wave project's channels are resized
// with it (after the free space of a hard-disk project's drive was checked);
// a virtual project's length is only its record. With the span copy
// between two wave projects.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The longest a project may be.
constexpr LONG kMaxProjectLength = 0x78000000;

// A length above kMaxProjectLength becomes it; a negative one is refused.
// A wave project that grows on disk needs room for the new samples and
// their overviews; when the drive is short the user may save the project
// in another folder first or cancel. When one channel cannot be resized the
// others go back and 0 is returned with the length unchanged. 1 when done.
int SetProjectLength(ProjektInfo* project, LONGLONG length);
// The length held to kMaxProjectLength (a negative one refused); with `redraw` the project's
// windows are drawn again.
int ChangeProjectLength(ProjektInfo* project, LONGLONG length, int redraw);
// The bytes of disk a wave project needs to grow (or shrink, negative) to
// `length` frames: its samples and their overviews.
LONGLONG ProjectGrowthBytes(ProjektInfo* project, LONGLONG length);
// Copies `length` frames from `start` of every channel of the source to
// `position` of the channel paired with it in the destination, with the
// progress text `textId`. 1 when done, 0 when a copy failed or was stopped.
int CopyProjectSamples(ProjektInfo* source, ProjektInfo* destination, LONG start, LONG length, LONG position,
                       UINT textId);
