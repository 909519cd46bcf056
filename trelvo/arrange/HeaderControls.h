// What the track header controls of a virtual project do: the faders set a
// track's volume and panorama (a linked partner follows the volume), the
// buttons switch mute and solo (through the mixer's controls), record
// arming with one armed track per shared input, lock, link and the curve
// switches; the header strip's indicators and switches. Button states are
// derived from the track flags, so header and mixer never disagree.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Track flag bits the header controls keep in step.
enum : DWORD {
  HF_MUTED = 0x1,
  HF_SOLO = 0x4,
  HF_MUTED_BY_SOLO = 0x10,
  HF_LOCKED = 0x40,
  HF_ARMED = 0x100,
  HF_RECORD_CHANGED = 0x200,
  HF_VOLUME_CURVE = 0x4000,
  HF_LINKED = 0x8000,
  HF_PAN_CURVE = 0x40000,
  HF_SECOND_MUTE = 0x80000000u,
};

// Mixer control codes of a track strip.
constexpr LONG kMixerMuteControl = 301;
constexpr LONG kMixerSoloControl = 302;

// The state word of a track's header button (slot of ProjectView.h's
// TC_ list): 1 lit, 2 the second lit state of the mute button.
DWORD TrackButtonState(const SampleInfo* track, int slot);
// The state word of button `index` of the header strip (the order of the
// view's project controls): the memories' stored (2) and lit (1) states,
// the any-mute and any-solo indicators, the marker lock toggle.
DWORD StripButtonState(const ProjektInfo* project, int index);

// A left press in the header column or strip; 1 when it took the press.
int TrackHeaderClick(ProjektInfo* project, LONG x, LONG y, UINT flags);
// The knob drag of a header fader started by TrackHeaderClick.
bool IsHeaderFaderDragging();
void HeaderFaderDrag(ProjektInfo* project, LONG x, UINT flags);
void EndHeaderFaderDrag(ProjektInfo* project);

// A press on the header strip (memory buttons, indicators, switches);
// 1 when it took the press. Without MK_LBUTTON in flags a memory button is
// cleared (the right-button release).
int HeaderStripClick(ProjektInfo* project, LONG x, LONG y, UINT flags);

// The track volume set from a header fader: the track takes `value`; a
// linked partner is scaled by the same ratio of (value + 32768).
// A fader step (rescale) takes the track's envelope along; a knob drag
// leaves it.
void SetHeaderVolume(ProjektInfo* project, LONG track, LONG value, bool rescale = false);
void SetHeaderPan(ProjektInfo* project, LONG track, LONG value, bool rescale = false);

void LockButtonClick(ProjektInfo* project, LONG track, bool toAll);
void LinkButtonClick(ProjektInfo* project, LONG track);
void VolumeCurveButtonClick(ProjektInfo* project, LONG track);
void PanCurveButtonClick(ProjektInfo* project, LONG track);
// mode 1 arms, 0 disarms, -1 toggles; 1 when it armed the track. Nothing
// while a recording runs. Arming disarms every other armed track on the
// same input device whose channels overlap.
int SetRecordArm(ProjektInfo* project, LONG track, int mode, bool interactive);
void RecordButtonClick(ProjektInfo* project, LONG track, bool allTracks);
// The mixer's mute press of a track (exclusive with Shift).
void MuteViaMixer(ProjektInfo* project, LONG track, bool exclusive);
void SoloButtonClick(ProjektInfo* project, LONG track, bool exclusive);
// A press of a track strip's control in the mixer (301 mute, 302 solo);
// the mixer then tells the headers.
void MixerControlPress(ProjektInfo* project, LONG track, LONG control, bool exclusive);
// The tracks' flags and header buttons follow the mixer's mute and solo.
void SyncHeaderFromMixer(ProjektInfo* project);
// After reading a project: muted-by-solo marks and the two indicators.
void MarkSoloMutes(ProjektInfo* project);
void SetMuteSoloIndicators(ProjektInfo* project);
// The any-mute (0) and any-solo (1) indicator buttons toggle: every mute
// (solo) off, its states kept in snapshot slot 4 (5); or those states back.
void ToggleMuteSoloIndicator(ProjektInfo* project, int which);

// The other track of a stereo pair made of two mono tracks, or null.
SampleInfo* PairPartner(SampleInfo* track);
SampleInfo* TrackAt(ProjektInfo* project, LONG index);

// Track hiding: tracks without objects carry the hide mark. While hiding
// is on, every display ends after the last shown track. Wave projects (and
// virtual projects standing for one) never hide.
bool TrackCarriesHideMark(const SampleInfo* track);
int IsTrackHidingOn(const ProjektInfo* project);
LONG LastShownTrack(ProjektInfo* project);
int SetTrackHiding(ProjektInfo* project, bool on);

// Moving tracks: Shift on a track's name picks it up, the release over
// another track moves it there. insert: the track moves and those between
// close up; else the two swap places. Refused (0) when a routing check is
// cancelled. One undo step "Add/Copy Tracks".
void SetTrackDragSource(ProjektInfo* project, LONG track);
void ClearTrackDragSource();
LONG GetTrackDragSource(const ProjektInfo* project);
int MoveTrack(ProjektInfo* project, LONG from, LONG to, bool insert);
// The release of a track drag: 1 when a drag was running.
int EndTrackDrag(ProjektInfo* project, LONG x, LONG y);

// Tool-tip and cursor hits of the header column (display 1 of a virtual
// project with headers): the track index or -1.
LONG TrackMuteSoloRoutingAtPoint(ProjektInfo* project, LONG x, LONG y);
LONG TrackRecordInputAtPoint(ProjektInfo* project, LONG x, LONG y);
LONG TrackTypeButtonAtPoint(ProjektInfo* project, LONG x, LONG y);
// The time fields above the displays: a row per display, at most five per
// row; 1 when one is hit.
constexpr LONG kTimeFieldsPerRow = 5;
int TimeFieldAtPoint(ProjektInfo* project, LONG x, LONG y, LONG* row, LONG* column);
