// The arrange window's functions: creating, inserting and deleting tracks,
// merging objects, splitting them at the locators, snapping them to bars,
// fitting their sizes, setting the locators by the selection, normalizing
// their parameters, moving them to the record track, demixing, the hyper
// draw lane and view toggles, the tempo from an object's length, the keys
// that step through tracks and objects and the typed-name selection, and
// the parameter box by key. Each works on the folder of the current window
// and opens its undo step first.
#pragma once

#include <cstdint>

#include "kestrom/shell/EditorWindows.h"

// Track types.
enum TrackType : int { kMidiTrack = 0, kMidiTrackNoLimit = 1, kAudioTrack = 2, kAudioInstrumentTrack = 3,
                       kAudioEffectTrack = 4, kAudioOutputTrack = 5 };
constexpr int kMaxMidiTracks = 256;

// ---- Tracks ------------------------------------------------------------------------------

int CreateFolderTrack(int type);
int CreateTrackAtEnd(int type);
int32_t NewTrackObject(int type, int32_t templateInstrument);
// 0 when a track of the type may be created (else the alert when asked).
int TrackLimitReached(int32_t folder, int type, bool alert);
int InsertTrackAt(int32_t folder, int position);
int RemoveTrack(int32_t folder, int track);
int DeleteTrack();
int DeleteUnusedTracks(int32_t folder, int kinds);
int DeleteUnusedInstrument(int32_t folder, int32_t object);
int ClearSongLevel();
int GetFolderTrackCount(int32_t folder);

// ---- Objects -----------------------------------------------------------------------------

int GlueObjects();
int MergeObjects(int32_t folder, bool noUndo, bool perTrack);
int MergeObjectsPerTrack();
int SplitAtLocators();
int SnapObjects();
int SetOptimalSizes(bool shift);
int SetLocatorsBySelection(int flags);
// Plays the selection of the front window's sequence: the locators go
// around it (flags as for the locators) and playback starts at it; 0 when
// nothing is selected there.
int PlayWindowSelection(int flags);
int NormalizeParams(int set);
int FixQuantize();
int LoopsToCopies(int argument);
int RegionsToRecordPosition();
// The selected regions of the window's folder made unique, with undo.
int MakeSelectedRegionsUnique();
int MoveObjectsToRecordTrack();
int DemixByChannel();

// ---- Hyper draw and view -----------------------------------------------------------------

int SetHyperDraw(int type);
int SetHyperDrawChannel(int channel);  // 16: any
int AutoDefineLane(int32_t sequence, uint8_t* setting, bool store);
int ToggleGrid(int flags);
int ToggleWhiteBackground(int flags);

// ---- Tempo, keys, box ------------------------------------------------------------------

// The tempo (1/10000 BPM) that makes a duration in samples last the
// locator range (ticks), truncated.
int32_t TempoForDuration(int32_t rangeTicks, int64_t durationSamples);
int TempoFromObject(int flags);
int StepRecordTrack(int direction);
int StepObject(int direction);
// A key to the arrange window: Tab (Shift: backwards) or typed characters.
int SelectObjectByName(int key, int modifiers);
int EditBoxParameter(int index, int mode, int32_t value);
int SendTrackSettings(int flags);

// ---- Menu and key handlers (0x100 asks whether enabled, 0x200 checked) --------------------

int CreateTrackCommand(int flags);
int DeleteTrackCommand(int flags);
int MoveToTrackCommand(int flags);
int LocatorsByObjectsCommand(int flags);
int OptimalSizesCommand(int flags);
int SnapObjectsCommand(int flags);
int NormalizeCommand(int flags);
int FixQuantizeCommand(int flags);
int LoopsToCopiesCommand(int flags);
int DemixCommand(int flags);
int RegionsToRecordCommand(int flags);
int UniqueRegionsCommand(int flags);
int DigitalMixdownCommand(int flags);
int HyperDrawCommand(int flags);
int HyperDrawChannelCommand(int flags);
int GridCommand(int flags);
int WhiteBackgroundCommand(int flags);
int TempoFromObjectCommand(int flags);
int StepTrackCommand(int flags);
int StepObjectCommand(int flags);
// "  Parameters": the parameter column shown (checked) or hidden.
int ParametersCommand(int flags);
// " &Remove Overlaps" (0) and " Tie Objects by Length Change" (2).
int RemoveOverlapsCommand(int flags);
int TieInLocatorsCommand(int flags);
