// Fader automation of the mixer: a track whose automation switch is on
// plays its volume and panorama envelopes; while it plays, a fader or pan
// knob the user holds writes the envelope, and one left alone follows it.
#pragma once

#include "host/base/Types.h"
#include "trelvo/skin/Sctrl.h"

struct AudioOutUnit;
struct ProjektInfo;
struct SampleInfo;

// The track in every view, then its partner: the linked track of a
// one-channel track, else the other track of its strip pair.
struct TrackEffectBlock;

// The mix record of track n (in list order); null, with an internal failure
// in the crash log, when the project has no track n.
TrackEffectBlock* GetMixTrackPtr(ProjektInfo* project, int n);
void RedrawTrackWithPartner(ProjektInfo* project, SampleInfo* track, int n);
// Strip n of the mixer project under automation: its volume envelope (and
// a two-channel track's panorama envelope) switched on.
void StartTrackAutomation(int n);
// Whether the user holds the control: pressed, selected while the window
// has a captured control, or in the link group of the captured control.
bool IsMixerControlHeld(const SctrlControl* c);
// Every track of the unit's virtual project with automation on, at the
// position the playback reached.
void FollowMixerAutomation(AudioOutUnit* unit, LONG position);
void MixerAutomationTick(AudioOutUnit* unit, LONG position);
