// The mixer's effect switches (one set of function codes for tracks and the
// master), the master section's controls, and the AUX sends of the strips:
// each track's send list, the busses the sends find or have made for them,
// and the pending send that the main frame's AUX commands act on.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/engine/OutputModes.h"

struct ProjektInfo;
struct SampleInfo;
struct SctrlControl;

// Function codes of the effect switches.
enum : int {
  MIXFX_EQ = 2,
  MIXFX_DYNAMICS = 4,
  MIXFX_FFT = 32,
  MIXFX_DEHISS = 35,
  MIXFX_ENHANCER = 36,
  MIXFX_COMPRESSOR = 37,
  MIXFX_DX_POST = 38,
  MIXFX_DELAY = 39,
  MIXFX_DISTORTION = 69,
  MIXFX_DX_PRE = 70,
  MIXFX_VOLUME = 71,
};

// Switch modes: -2 query, -1 toggle, 0 off, 1 on, 2 off unless in use,
// 3 on when in use, 4 set to "in use"; any other value queries.
// The new state (0 or 1), or -1 for a code the track or master does not
// handle. The code's switch control follows.
int SwitchTrackFx(ProjektInfo* project, SampleInfo* track, int code, int mode);
// The master's switch is SwitchMasterFx (trelvo/AudioEffects/MasterFxSwitch.h);
// the mixer shows what it switches on the code's control.
void ShowMasterFxState(ProjektInfo* project, LONG code, LONG state);

// The editor of a track's effect by code: 2 the equalizer, 4 the dynamics
// dialog on the track's block (its link partner's kept a copy), 39 the
// delay, 69 the distortion dialog on the track's block. Flags bit 0
// switches the effect on first, bit 1 switches it off afterwards unless in
// use. 1, or 0 for a code without an editor here.
int EditTrackFx(ProjektInfo* project, SampleInfo* track, int code, int flags);
// The master equalizer's dialog: the EQ switched on first, its bands put
// back on Cancel, and off again when they are all flat.
void EditMasterEq(ProjektInfo* project);

// Master flags of the mixer (besides the engine's own MC_ bits).
enum : DWORD { MASTER_LINKED = 0x1, MASTER_AUX_MUTE = 0x10, MASTER_FX_MUTE = 0x20 };

// Control 312: both gains raised so the held peaks reach 0.99 of full
// scale; refused with a message without a peak since the last reset.
// 1 when the gains changed.
int NormalizeMasterVolume(ProjektInfo* project);
// Switches the master EQ off when no band is active; the activity.
int SwitchMasterEqIfFlat(ProjektInfo* project);
// The master's held peaks in dB (-100 after a reset); the playback raises them.
float* GetMasterPeakHold(ProjektInfo* project);
void ResetPeakHold(ProjektInfo* project);

// Master section: the switch states and the values from the master record.
void RefreshMasterSwitches(ProjektInfo* project);
void UpdateMasterControls(ProjektInfo* project);
// The master destination's text (control 325) for channel n's device:
// "???" for none, "-------" below that, else "D:name" (D counted from 1; a
// name past 18 characters as its first 9, "..." and its last 6).
void UpdateStripOutputNames(ProjektInfo* project, int n);
std::string MasterDestinationText(LONG device, const char* name);
// Attaches the master section's callbacks to its controls.
void BindMasterControls(SctrlControl* master);

// --- AUX sends -----------------------------------------------------------
constexpr DWORD kAuxPreFader = 0x1;  // the send taps the track before its fader
// A send without a bus (a fresh table's entries carry -1 in the flag word).
bool IsFreeAuxSend(const SendEntry& e);
SendEntry* AuxSendEntries(void* list);
// A new list of n (at least 4, a multiple of 4) free entries, only when the
// slot holds none; 1 when the slot holds a list afterwards.
int AllocAuxSends(void** list, int n);
// The entry of the bus; with `add`, a free entry (the list grown by 4 when
// none is free) takes it. Null when none; its number in *number.
SendEntry* FindAuxSend(void** list, LONG bus, int add, int* number);
// Gives send k (0 or 1) of the track one of the AUX busses after it that
// none of its sends has yet; 1 when one was found.
int AssignAuxBus(ProjektInfo* project, SampleInfo* track, void* list, int k);
// The bus of send k (-1 without one) and its pre-fader bit.
LONG GetAuxSend(ProjektInfo* project, SampleInfo* track, int k, int* pre);
// The strip's AUX knobs and bus labels from the track's sends.
void UpdateStripAux(ProjektInfo* project, SampleInfo* track);
// Control 202 (subindex = send number).
void OnAuxSendKnob(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
// The pending send (the last one that found no bus, or the last AUX menu's).
void SetPendingAuxSend(ProjektInfo* project, int track, int send);
int GetPendingAuxTrack();
// Message 1147 of the main frame: an AUX bus appended for the pending send
// when that has none; 1 when one was made.
int CreatePendingAuxBus(HWND window);
int GetPendingAuxPre(ProjektInfo* project);
int TogglePendingAuxPre(ProjektInfo* project);
int ResetPendingAuxSends(ProjektInfo* project);

// The AUX menu of send k (right click on its knob, any click on its bus
// label): "Reset AUX Sends" frees the track's sends.
void ShowAuxSendMenu(ProjektInfo* project, int track, int send);
enum : UINT { ID_RESET_AUX_SENDS = 33885 };
// The routing menu of the track (right click on mute or solo, any click on
// the destination button); the track becomes the current one.
void ShowStripRoutingMenu(ProjektInfo* project, int track);
// The menu of the strip's track (its properties, tracks inserted and
// deleted, its effect settings), the track made the current one first.
void ShowStripTrackMenu(ProjektInfo* project, int track);
// The destination button: "StMast" on the master's device, "  n" on
// another device, the bus's name (" -n" for a bus that is not there).
std::string StripDestinationText(ProjektInfo* project, SampleInfo* track, int* state);
void UpdateStripDestination(ProjektInfo* project, SampleInfo* track);
// Attaches the menus to the strip's controls.
void BindStripMenus(SctrlControl* strip);

// The tail's resets (404 FX, 405 stereo, 406 mono), each after a question
// the user may switch off. FX: every track's and the master's effects to
// their defaults (full: faders to 0 dB and pans centred as well). Stereo:
// mono tracks panned apart in linked pairs, stereo tracks centred; mono the
// other way round.
void ResetAllMixerFx(ProjektInfo* project);
void RunFxReset(ProjektInfo* project, int full);
void RunStereoReset(ProjektInfo* project);
void RunMonoReset(ProjektInfo* project);
void OnMixerResetButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);

// The tail's preset button (433): a click lists the mixer presets of the
// preset folder at the pointer (popup list kind 3; the main frame loads the
// one chosen), a right click opens the mixer setup dialog. The name of the
// preset loaded last is the button's text.
void OnMixerPresetButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
void OnMixerSetupButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
void ShowMixerPresetName(ProjektInfo* project, const char* name);

// The tail's setup buttons: 407 loads a mixer setup file into the project
// (after a file dialog), 408 saves the project's mixer as one.
void OnMixerLoadSetupButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
void OnMixerSaveSetupButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
// Grouping (430 on, 431 off): with an info button focused, the strips of
// the selected info buttons are linked to the focused one's (or unlinked);
// otherwise the selected controls get a new link group (or lose theirs).
void GroupMixerControls(ProjektInfo* project, int on);
void OnMixerGroupButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
// The mixer's help (button 413 and F1).
void OpenMixerHelp();
void OnMixerHelpButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);

// The effect mute (402): on bypasses every effect of the master's chains
// except the master volume and the resampler (they keep the faders and the
// rate), off takes the bypass away again; the master's flag bit 5 follows.
void SetMixerFxMute(ProjektInfo* project, int on);
void OnMixerFxMuteButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
// The input attenuation radio buttons (412, k 0..3 for 0, -6, -12, -18 dB):
// only button k stays on, the project keeps k.
void SetMixerInputAttenuation(ProjektInfo* project, int k);
void OnMixerInputAttenuationButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
// The solo (418) and mute (419) state buttons: every solo (mute) off, the
// set kept; with none on, the set kept last back.
void OnMixerStateButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
// The visualisation button (411): reopens the playback visualisation
// windows when none is active, else marks and closes them.
// With the skin key "showoscistate" the button latches (0.5 or more opens)
// and UpdateOsciButton shows whether a window is open.
void OnMixerOsciButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
void UpdateOsciButton(ProjektInfo* project);
// The mix file name button (415): a file dialog for the output project's
// name (".WAV", made unique among the open projects); the button shows it.
void OnMixerFileNameButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int n, int k, float x);
void ShowMixerFileName(ProjektInfo* project);
