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

// The numbered temporary wave file (0 to 9) of a VIP standing for a wave
// project: in the project files folder under the folder-encoded name of the
// wave project's file, then "_<number>" (none for 0) and ".WAV".
void MakeVipTempFileName(ProjektInfo* vip, char* out, LONG number);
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
