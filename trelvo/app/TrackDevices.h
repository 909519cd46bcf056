// The play and record devices of the tracks of a virtual project: the
// limits of the multi IO channels, and the texts of the record and mute
// buttons in the track headers.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// The record button: the record device (from 1) and the input kind's
// letter ("L", "R", "M", none for stereo): " R3" for stereo on device 3,
// "   12" on device 12, " 1L" for the left channel of device 1.
std::string RecordButtonText(LONG device, LONG inputKind);
// The mute button: the play device (from 1), "B" with the track's own
// output, else "M" for devices 1 to 9.
std::string MuteButtonText(LONG device, bool ownOutput);

// The texts the track's buttons show: the short texts above, or, where the
// skin gives the button's text more than 30 pixels, the short text, ": "
// and the device's name, 30 characters at most. A track routed to a bus
// shows "B" and the bus's number on its mute button.
std::string RecordButtonLabel(const SampleInfo* track);
std::string MuteButtonLabel(ProjektInfo* project, SampleInfo* track);
// The record and mute buttons of the track's header take their texts (and
// the mute button the track's mute state); with `redraw` the header column
// is drawn again. SyncMuteButtonState with `refreshMixer` also brings the
// track's mixer strip up to date.
void UpdateRecordButtonText(ProjektInfo* project, SampleInfo* track, bool redraw);
void UpdateMuteButtonText(ProjektInfo* project, SampleInfo* track, bool redraw);
void SyncMuteButtonState(ProjektInfo* project, SampleInfo* track, bool redraw, bool refreshMixer);
// The mute button's state bits for the track's flags: 0x1 muted, 0x3
// muted and held.
DWORD MuteButtonState(const SampleInfo* track);

// Armed tracks count 2 channels for stereo input and 1 otherwise; above 8
// the given track is disarmed, then every armed track that would bring the
// count above 8, and (when asked) message 1123 tells the limit. True when
// nothing had to be disarmed.
bool CheckInputChannelLimit(ProjektInfo* project, SampleInfo* track, bool showMessage);
// At most four play devices: tracks on a fifth or later device go to the
// first track's device (message 1123). True when nothing moved.
bool CheckOutputDeviceLimit(ProjektInfo* project);
// Clears the armed flag of the track (and the record button's state).
void DisarmTrack(ProjektInfo* project, SampleInfo* track);
// Every other armed track on `device` whose input conflicts with `kind` is
// disarmed, then the channel limit is checked for `track`. True when the
// limit was kept.
bool ResolveInputConflicts(ProjektInfo* project, LONG device, SampleInfo* track, LONG kind, bool showMessage);
// Two armed tracks on one wave-in device conflict unless one records its
// left and the other its right channel. Every other armed track on `device`
// whose input conflicts with `kind` moves to `newDevice` and its record
// button shows it. The tracks moved.
LONG ReassignConflictingInputs(ProjektInfo* project, LONG device, SampleInfo* track, LONG kind, LONG newDevice);

// The device stepping of a right double click on a track's header buttons:
// `record` steps the record device to the next wave-in device (not while
// the track is armed and a recording runs), else the play device through
// the wave-out devices; both wrap to 0 after the last. A mono track takes
// its partner along; an armed track is then checked against the input
// limit. True when a device changed.
bool StepTrackDevice(ProjektInfo* project, SampleInfo* track, bool record);
// The device after `current` among `count`, 0 after the last (and for
// none); -1 without devices.
LONG NextDeviceIndex(LONG current, LONG count);
