// Region operations of the arrange and the sample editor: a region split
// at a frame, its start trimmed, and every region of a file brought in line
// after frames of the file were inserted or removed.
#pragma once

#include <cstdint>

// The two parts of a region split at a frame strictly inside it: the part
// holding the anchor keeps it on the same frame, the other gets it at the
// cut. False when either part would be empty.
struct RegionSplit {
  int32_t start1, length1, anchor1;
  int32_t start2, length2, anchor2;
  bool anchorInSecond;  // the event moves to the cut
};
bool SplitRegionParts(int32_t start, int32_t length, int32_t anchor, int32_t cutFrame, RegionSplit* out);

// Splits a region event at a song position (of the sequence's time): two new
// regions in the file (and the partner), the event on the first, a new event
// for the second. 1 when split.
int SplitRegionEvent(uint8_t* event, int32_t sequence, int32_t position);

// The start of a region moved by `frames` (negative: earlier), never before
// the file's start and leaving at least one frame; the anchor keeps its
// frame unless the new start passes it (then 0). Returns the frames moved.
struct TrimmedRegion {
  int32_t start, length, anchor;
  bool anchorReset;
};
int32_t TrimRegionFrames(int32_t start, int32_t length, int32_t anchor, int32_t frames, TrimmedRegion* out);

// Trims the start of a region event's region by `delta` song ticks (of the
// folder `folder`) from where its start sounds: frames are added to (or taken
// from) the region's start, its end stays. A locked region beeps. A region is
// trimmed once per pass: its `work` keeps the move of its events (0x87654321:
// they stay), so every event of the region and its partner's move alike;
// ClearRegionWork ends the pass. Returns 1 when the region changed.
constexpr int32_t kRegionEventStays = static_cast<int32_t>(0x87654321);
int TrimRegionStart(uint8_t* event, int32_t delta, int32_t folder);
void ClearRegionWork();

// An edit of a file's frames: [start, end) edited, delta frames added behind
// it (negative: removed); optionally one region named by its old borders.
struct RegionEdit {
  int32_t start = 0, end = 0, delta = 0;
  bool named = false;
  int32_t oldStart = 0, oldLength = 0, newStart = 0, newLength = 0;
  int32_t count = 0;  // regions changed or removed (set by the call)
};
// The file's `frames` already hold its new length. Returns the regions removed.
int32_t AdjustRegionsAfterEdit(int32_t id, RegionEdit* edit);

// Moves the selected region events of a sequence whose file knows where its
// recording started back to that place (plus the frames the region's anchor
// now lies behind the one recorded). An event that would stand before the
// sequence's start stays and is counted in the alert. Returns the events moved.
int32_t RegionEventsToRecordPosition(int32_t sequence);

// The partner event of a linked pair's region event: the same position and
// region index, the partner file, a track at most one away; optionally only a
// selected one. Null when none.
uint8_t* FindPartnerEvent(int32_t sequence, const uint8_t* event, bool selectedOnly);
// The first event of the sequence with the same position, region index, file
// and track as `event`.
uint8_t* FindEvent(int32_t sequence, const uint8_t* event);

// Gives the two events of every linked pair in the sequence the same
// selected state: the clicked `event` (may be null) decides for its own pair,
// elsewhere one selected half selects the other. With an event, its file and
// region are remembered for the audio window to follow. Returns whether any
// event changed; a nested call does nothing.
bool SyncPairEvents(int32_t sequence, uint8_t* event);
// After SyncPairEvents remembered a region: the audio window, when its Link
// is on, selects it alone, and 1048 (file, region) is posted once.
void FollowArrangeSelection();
// The region remembered for the audio window, {-1, -1} when none.
struct FollowedRegion {
  int32_t file = -1, region = -1;
};
FollowedRegion PendingFollowedRegion();
void ForgetFollowedRegion();

// Counts the used regions of a file that overlap frames [first, last); with
// any, asks whether to delete them. 0 when none or Delete, else the count.
int32_t CountUsedRegionsInRange(int32_t id, int32_t first, int32_t last);
