// A folder's track list and its launches kept consistent: operations over
// the tracks of one or all folders, reconciling launches with the tracks
// after paste, merge or import, the instrument, mute and loop words of
// launches, and closing gaps and overlaps on a track.
#pragma once

#include <cstdint>

int TrackEntryOp(int32_t folder, int operation, int32_t b, int32_t key);
int FindTrackForChannel(int32_t folder, int channel);
int FindRecordTrackOfInstrument(int32_t instrument, bool start);
void SetFolderTrackCount(int32_t folder, int mode, int32_t sourceFolder);
// Gives a launch of the folder a track; the track number, or the old one
// when no track could be made.
int AssignTrackForLaunch(int32_t folder, uint8_t* launch, int32_t sourceFolder);
void UpdateLaunches(int32_t folder);
int32_t FindNextOnTrack(const uint8_t* cell, int key);
uint8_t*& FoundOnTrack();
int32_t RegionAnchorShift(int32_t folder, const uint8_t* event);
int CloseGaps(int32_t folder, int mode);
void CutLoopAtRecordPosition();
// Each selected audio region event of the sequence whose region an earlier
// event of the sequence also plays gets a new copy of the region (in both
// files of a linked pair), which it and its partner event then play.
// Returns the number of events given a copy.
int MakeRegionsUnique(int32_t sequence);
// CloseGaps on the current window's sequence (the program's current
// sequence) with its undo step; and the legato of the selected launches
// inside the cycle (the locators) there.
int CloseGapsInWindow(int mode);
void LegatoLaunchesInCycle();

// The question mode of the reconciliation (0 .. 3), the running position at
// which new tracks are inserted (0 or less: at the end), the overlap
// tolerance of CloseGaps (position units).
int& TrackQuestionMode();
int& TrackInsertPosition();
int32_t& OverlapTolerance();
