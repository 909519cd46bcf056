// The playback menu of a project window: play with preload, restart, play
// direction, the cut previews, recording and punch-in recording with its
// markers, the punch-in and live input modes, multi-device monitoring,
// stop after every object, the scrubbing mode and closing the audio
// devices; with their keys and their menu states. The document offers
// these commands to TransportCommand before its own table.
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;

enum : UINT {
  ID_PLAY_WITH_PRELOAD = 33014,
  ID_PLAY_WITHOUT_PRELOAD = 33671,
  ID_RESTART_PLAY = 33037,
  ID_CHANGE_PLAY_DIRECTION = 33022,
  ID_PLAY_OVER_CUT = 33212,
  ID_PLAY_TO_CUT_START = 33213,
  ID_PLAY_FROM_CUT_START = 33214,
  ID_PLAY_FROM_CUT_END = 33215,
  ID_PLAY_TO_CUT_END = 33216,
  ID_RECORD_TAKE = 33217,
  ID_RECORD_OPTIONS = 32903,  // the record window
  ID_PUNCH_IN_MODE = 33324,
  ID_PUNCH_IN_RECORD = 33396,
  ID_SET_START_MARKER = 33326,
  ID_SET_END_MARKER = 33327,
  ID_REMOVE_PUNCH_MARKERS = 33328,
  ID_LIVE_INPUT_MODE = 33398,
  ID_MULTI_IO_MONITOR = 33289,
  ID_STOP_AFTER_OBJECT = 33506,
  ID_SCRUB_MODE_FIRST = 33200,  // 33200, 33201, 33202: scrubbing modes 0, 1, 2
  ID_SCRUB_MODE_LAST = 33202,
  ID_CLOSE_AUDIO_DEVICES = 33205,
  ID_PLAY_DEVICE_SINGLE = 33290,
  ID_PLAY_DEVICE_MULTI = 33291,
  ID_PLAY_DEVICE_TOGGLE = 33001,
  ID_ACTIVATE_PROJECT = 33680,
  ID_SYNCHRONIZATION = 33007,  // the "Synchronization" dialog
};

// Bits of the option words.
enum : DWORD {
  FLAGS_PUNCH_IN = 0x4,
  FLAGS_LIVE_INPUT = 0x8,
  FLAGS_STOP_AFTER_OBJECT = 0x80000000u,
  FLAGS3_MULTI_IO_MONITOR = 0x2,
};

// Record state of punch-in recording: 1 running between the markers, 2
// armed, 3 armed by synchronisation or waiting for the end marker.
LONG GetPunchRecordState();
void SetPunchRecordState(LONG state);

// The positions of the punch markers of a project (-1 when not set); the
// markers themselves are set and removed by PunchRecording.h.
struct PunchMarkers {
  LONG start = -1;
  LONG end = -1;
};
PunchMarkers GetPunchMarkers(const ProjektInfo* project);

void SetLiveInputMode(ProjektInfo* project, bool on);
void PunchInRecord(ProjektInfo* project, LONG rate);
bool IsVipRecordArmed(const ProjektInfo* project);

// Whether `id` is one of the commands above.
bool IsTransportCommand(UINT id);
// Runs the command on the window's project; false when it is not one of ours.
bool TransportCommand(ProjektInfo* project, UINT id);
// Brings a menu item or button up to date; false when the command has no
// rule of its own (it stays enabled by its handler).
bool UpdateTransportCommand(ProjektInfo* project, CCmdUI* ui);

// The keys of the playback and file commands, in the main frame's
// accelerator table (call before the frame loads).
void RegisterCommandKeys();
