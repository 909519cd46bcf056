// Virtual projects that stand for a wave project: the wave project is shown
// and edited through a VIP whose objects play it, and objects of the current
// wave project put into any VIP.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// pi_Status bits of the destructive/virtual switch.
enum : DWORD {
  PS_DESTRUCTIVE_MODE = 0x10000000,  // a wave project opened for destructive editing
  PS_COMPANION_ONLY = 0x8000000,     // a VIP whose changes are only in its companion file
};

// Colours that stand for the default object colours.
constexpr COLORREF kDefaultObjectColour1 = 12632256;
constexpr COLORREF kDefaultObjectColour2 = 0x804000;

// Objects for the channels of the current wave project, one per channel on
// consecutive tracks from `firstTrack`, at `position`; the last one made, or
// null (with a message when the VIP or the wave project is missing). The
// track of the first object goes to *outTrack.
PlayListEntry* InsertWaveObjects(ProjektInfo* vip, LONG position, LONG firstTrack, COLORREF colour1,
                                 COLORREF colour2, DWORD objectFlags, const char* name, int redraw,
                                 SampleInfo** outTrack, int noFades);

// A VIP that stands for the wave project, with one object playing all of it
// (no window is made here; with `noWindow` the VIP is left empty).
ProjektInfo* CreateVipFromWaveProject(ProjektInfo* wave, int noWindow);
void LinkVipToWaveProject(ProjektInfo* vip, ProjektInfo* wave);
// Before such a VIP is deleted: the wave project takes its markers and
// ranges back, and the projects of the VIP's own temporary files that nobody
// uses any more are closed and their files deleted. A wave file the user
// inserted is closed at most, never deleted.
void UnlinkVipFromWaveProject(ProjektInfo* vip);
// The wave project takes the VIP's markers, ranges and range; a WAV file it
// only reads gets them as its metadata chunks behind the samples (which are
// not touched). 0 without a wave project or when the file could not be
// written.
int WriteBackVipMarkers(ProjektInfo* vip);
// Renders the VIP into a WAV file (the target, or its own folder and name;
// mono for a mono source, 8 bits for sources under 9 bits, 32-bit float for
// 32-bit sources, else 16) that replaces the target only once it is whole.
// Render-only: just that. Else the VIP is dissolved (its own temporary
// files go, a user's files stay) and then stands for the rendered file,
// with its markers and ranges. 0 when rendering, replacing or reloading
// failed (or for compressed sources, which would need their encoder).
int SaveVipIntoWaveProject(ProjektInfo* vip, const char* target, int renderOnly);
// Before destructive processing of [start, end] (negative: the VIP's range,
// empty: all of it) in a VIP standing for a wave project: the span's object
// on the first track is split out, or, when several objects play there, or
// (flag 0x1) the source is read-only, (0x4) has under 9 bits or (0x2) is not
// played whole, the span is rendered into a temporary wave file that
// becomes its object. The object gets flag 0x1 (with 0x8 also 0x800000);
// the outputs get its project, the span in its source and the object.
int PrepareVipRangeForEdit(ProjektInfo* vip, DWORD flags, ProjektInfo** outProject, LONG* outStart, LONG* outEnd,
                           PlayListEntry** outObject, LONG start, LONG end);
// `count` samples of silence (a temporary wave file of their own) at the
// position on the first track: without `replace` what follows moves right
// by count, with it the span is overwritten.
int InsertSilenceIntoVip(ProjektInfo* vip, LONG position, LONG count, int replace);
// Switches between the modes. To the VIP mode (a wave project of one
// channel record): its file is opened again read-only and shown through
// its VIP (found or made). To the destructive mode (a VIP standing for a
// wave project): a changed VIP is saved first (cancelling stops), the VIP
// closes and the wave file is opened again for editing. The new project
// goes to *out; 0 when the switch is not possible. The new project gets a
// window in the old window's place, with its section, range, time unit,
// show state and the focus.
int SwitchWaveEditMode(ProjektInfo* project, int toVip, ProjektInfo** out);
// When such a VIP is deleted: its companion file and its temporary wave
// files go (those still open as a project stay), and the wave project is
// closed when nothing uses it and it has no window.
void ReleaseVipFiles(ProjektInfo* vip);

// Asks whether to save a changed VIP (`mustSave`: it has to be saved for
// what follows): 1 to go on, 0 when cancelled or the save failed.
int AskSaveVip(ProjektInfo* vip, int mustSave);
// The wave project's markers inside [start, end] are pasted into the VIP at
// the positions where its first track's objects play them.
void MirrorMarkersIntoVip(ProjektInfo* wave, ProjektInfo* vip, LONG start, LONG end);
// The objects of the current wave project on track `track` (negative: 0) at
// `position`, without fades: a track without room for them (for the
// selected range, or with `wholeProject` clear for the VIP's whole length)
// gets a new empty track before it that takes them; missing tracks are
// appended.
PlayListEntry* InsertWaveObjectsAt(ProjektInfo* vip, LONG position, LONG track, COLORREF colour1, COLORREF colour2,
                                   DWORD objectFlags, const char* name, int redraw, int wholeProject,
                                   SampleInfo** outTrack);

// The numbered temporary wave file (0 to 9) of a VIP standing for a wave
// project: in the project files folder under the folder-encoded name of the
// wave project's file, then "_<number>" (none for 0) and ".WAV".
// With `beside`, "<name>_FX.WAV" in the project file's own folder, else in
// the folder of `other`, is taken when it can be written there.
void MakeVipTempFileName(ProjektInfo* vip, char* out, LONG number, int beside = 0, ProjektInfo* other = nullptr);
// True when the path is one of the VIP's temporary wave files.
BOOL IsVipTempFileName(ProjektInfo* vip, const char* path);

// Channels, rate and bits of the VIP's wave project into the format record.
int GetVipWaveFormat(ProjektInfo* vip, void* waveFormatEx);

// In every open VIP, objects from the wave project that play beyond its
// length are shortened to it, or deleted when nothing is left of them.
void TrimVipObjectsToWaveLength(ProjektInfo* wave);

// On the first track: objects are split where the span's start lies behind
// an object's fade-in or its end before the fade-out; the volume of each
// object that then lies inside the span is multiplied by `factor`.
void ScaleVipObjectVolume(ProjektInfo* vip, LONG start, LONG end, double factor);
// Envelope `kind` of the track holds `value` over [start, end): its points
// inside go, and steps to and from the old values are set at the edges.
void SetEnvelopeSpan(ProjektInfo* vip, SampleInfo* track, LONG start, LONG end, LONG kind, LONG value);

// The companion file of a VIP standing for a wave project: the wave
// project's file turned into a fallback name in the project files folder,
// with ".VIP".
void MakeVipCompanionPath(ProjektInfo* vip, char* out);
// Saves the VIP as its companion file (its own name and folder are kept);
// with changes not yet rendered into the wave file it is marked
// PS_COMPANION_ONLY. 0 without a linked wave project or when the save failed.
int SaveVipCompanion(ProjektInfo* vip);

// The objects of the current wave project on the first track, from
// `startTrack` up to the last visible one, that has room for the wave
// project at `position`; when none has, behind the last object of the start
// track. Without fades.
PlayListEntry* InsertWaveObjectsFree(ProjektInfo* vip, LONG position, LONG startTrack, COLORREF colour1,
                                     COLORREF colour2, DWORD objectFlags, const char* name, int redraw,
                                     SampleInfo** outTrack);
