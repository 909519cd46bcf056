// The feedback while a range or objects of one project (the source) are
// dragged over another project's window (the target): which target tracks
// and span a drop would take, the inverted marks there, the drop and
// no-drop cursors, and the refusal of a stereo source on mono tracks.
#pragma once

#include "host/base/Types.h"
#include "host/gdi/DeviceContext.h"

struct ProjektInfo;
struct SampleInfo;

struct DropFeedbackState {
  ProjektInfo* target;   // null: no marks shown
  LONG firstTrack;       // the first target track
  LONG tracks;           // how many tracks the drop takes
  LONG start, end;       // the target span (samples)
  bool conflictShown;    // the stereo/mono message stands in the status bar
};
const DropFeedbackState& GetDropFeedback();

// 1 when the source's tracks may land on the target from `firstTrack` on:
// no wave project and no virtual project in wave editing mode as target,
// and no stereo source track on a mono target track (compared pairwise as
// far as both track lists reach).
int CheckStereoMonoDrop(ProjektInfo* source, ProjektInfo* target, LONG firstTrack);
// The mouse at (x, y) in the target's client pixels, or over no project
// window (target null). Returns 1 when a drop there is possible.
int UpdateDropFeedback(ProjektInfo* source, ProjektInfo* target, LONG x, LONG y);
// The marks again on a track the target repaints (they are inverted: the
// painter calls this after drawing the track's lane `lane`, or every lane
// of the track without one).
void RedrawDropFeedback(ProjektInfo* project, SampleInfo* track, HDC dc, const struct DisplayInfo* lane = nullptr);
// Removes the marks and forgets the target (the drag ended).
void EndDropFeedback();

constexpr const char* kStereoMonoConflict = "Move impossible! Conflict between stereo and mono tracks!";
