// Bouncing: a span of a virtual project rendered through the mix (object
// chains, track stages and routing, no master chain) into a new stereo wave
// project that goes back into the arrangement as one object.
//
// The rendered wave project is a file in the project's record folder when
// there is one (a numbered name that no file and no open project has), a
// RAM project otherwise.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Track work bits (si_Flags2) set for a render: the track that receives the
// result (its own stages stay live on playback, so the render leaves them
// out) and the tracks left out of it.
enum : DWORD { BOUNCE_RECEIVES = 0x200, BOUNCE_LEFT_OUT = 0x400, BOUNCE_TO_OUTPUT = 0x8000 };
// Options of RenderTrackRangeToObject.
enum : DWORD { BOUNCE_CROSSFADE_MARGIN = 0x100, BOUNCE_KEEP_SELECTION = 0x200 };
// Undo text of a bounce.
constexpr UINT kBouncingUndoText = 575;

// [from, to) of the VIP into a new wave project of 16-bit integer or 32-bit
// float samples named after `name`; null when playback runs, the span is
// empty or a write failed (nothing is left behind then).
ProjektInfo* RenderVipSpan(ProjektInfo* vip, LONG from, LONG to, int floatSamples, const char* name);

// Mixes the audible tracks over the range (the whole project with a cursor)
// onto the current track: the range of every audible track that plays is
// cleared and the render goes there as one object. Returns the rendered wave
// project or null.
ProjektInfo* BounceRange(ProjektInfo* vip, int floatSamples);

// Renders one track over the current range into a new object on that
// track, replacing the range; with BOUNCE_CROSSFADE_MARGIN the render
// reaches half a crossfade margin beyond each edge and is crossfaded with
// what stays. The new object, or null.
PlayListEntry* RenderTrackRangeToObject(ProjektInfo* vip, LONG trackIndex, const char* name, int floatSamples,
                                        DWORD options);

// Whether no object of the track (index limited to the last track) meets
// [position, position + length); the track goes to *trackOut.
bool IsTrackSpanFree(ProjektInfo* vip, LONG trackIndex, LONG position, LONG length, SampleInfo** trackOut);
// The track a result of [position, position + length) goes to: the range's
// first track when it is free there, else one below the lowest track with
// an object in the span (-1 meaning a new track below the last), or 0 when
// every track is free.
LONG FindFreeTrack(ProjektInfo* vip, LONG position, LONG length);

// The track bouncing dialog: which tracks, the sample format and the
// crossfade margin; then each chosen track is rendered over the range.
// Returns how many tracks were bounced.
int TrackBouncingDialog(ProjektInfo* vip);
// The bounce of the chosen tracks (indices) over the range, one undo step.
int BounceTracks(ProjektInfo* vip, const LONG* tracks, LONG count, int floatSamples, DWORD options);
