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
// BOUNCE_TO_OUTPUT: the track plays on its own output although routed to a
// submix track (that bus is not bounced); BOUNCE_BY_SEND: only its AUX
// sends are heard (it sends to an AUX track that is bounced).
enum : DWORD { BOUNCE_RECEIVES = 0x200, BOUNCE_LEFT_OUT = 0x400, BOUNCE_TO_OUTPUT = 0x8000, BOUNCE_BY_SEND = 0x10000 };
constexpr DWORD kBounceMarks = BOUNCE_RECEIVES | BOUNCE_LEFT_OUT | BOUNCE_TO_OUTPUT | BOUNCE_BY_SEND;

// Marks which tracks a bounce hears: the range's tracks (the current track
// when the range is empty or selects no tracks). Every other track is left
// out. A marked track routed to a submix track outside the selection plays
// on its own output; a marked submix track brings every track routed into
// it (through nested submix tracks); a marked AUX track brings the sends of
// the tracks that send to it, their own output left out unless they are
// heard otherwise.
void MarkTracksForBounce(ProjektInfo* vip);
// Clears the four bounce marks on every track.
void ClearBounceMarks(ProjektInfo* vip);
// Options of RenderTrackRangeToObject.
enum : DWORD { BOUNCE_CROSSFADE_MARGIN = 0x100, BOUNCE_KEEP_SELECTION = 0x200 };
// Undo text of a bounce.
constexpr UINT kBouncingUndoText = 575;
// The bounce setting of the profile word "Flags": after a render the peak
// written is reported ("Maximum amplitude is %g dB.").
enum : DWORD { BOUNCE_FLAGS_MAX_AMPLITUDE = 0x10 };

// [from, to) of the VIP into a new wave project of 16-bit integer or 32-bit
// float samples named after `name`; null when playback runs, the span is
// empty or a write failed (nothing is left behind then).
// *peak16 (when given) gets the peak magnitude written, in 16-bit units.
ProjektInfo* RenderVipSpan(ProjektInfo* vip, LONG from, LONG to, int floatSamples, const char* name,
                           double* peak16 = nullptr);

// The channels a render keeps of the stereo mix.
enum : int { BOUNCE_STEREO = 0, BOUNCE_LEFT = 1, BOUNCE_RIGHT = 2, BOUNCE_MONO_MIX = 3 };
struct BounceFormat {
  LONG bits = 16;                // 8, 16, 24 (packed in its file) or 32 for float samples
  int channels = BOUNCE_STEREO;  // a mono mixdown is the mean of both sides
  // The mix's peak is found first; a mix above full scale is scaled down
  // to it instead of being clipped.
  bool limitPeak = false;
  // The master chain and output stage take part.
  bool masterStages = false;
};
// RenderVipSpan into the given format; *peak16 gets the peak magnitude of
// the samples written, in 16-bit units.
ProjektInfo* RenderVipSpanAs(ProjektInfo* vip, LONG from, LONG to, const BounceFormat& format, const char* name,
                             double* peak16 = nullptr);

// Mixes the audible tracks over the range (the whole project with a cursor)
// onto the current track: the range of every audible track that plays is
// cleared and the render goes there as one object. Returns the rendered wave
// project or null. This and the track bounce below report the peak of a
// render that was not silent when BOUNCE_FLAGS_MAX_AMPLITUDE is set.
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

// The choices of the bouncing dialog, kept in the profile's option words.
enum : int { BOUNCE_RANGE_MARKED = 0, BOUNCE_RANGE_TO_LAST_OBJECT = 1, BOUNCE_RANGE_PROJECT = 2 };
enum : int { BOUNCE_RESULT_WAVE = 0, BOUNCE_RESULT_NEW_OBJECT = 1, BOUNCE_RESULT_REPLACE = 2, BOUNCE_RESULT_NEW_VIP = 3 };
struct BounceOptions {
  int range = BOUNCE_RANGE_MARKED;
  bool maxAmplitude = false;
  bool excludeMaster = false;
  bool onlyMarkedTracks = false;
  int result = BOUNCE_RESULT_WAVE;
  int channels = BOUNCE_STEREO;
  int width = 16;  // 8, 16, 24 or 32 (float)
};
// What the dialog opens with for the VIP: a marked range always starts as
// "only marked range"; the "Save in new Format" form (saveInNewFormat 1)
// has neither the span to the last object end nor a result other than a
// wave project, and its master effects take part.
BounceOptions InitialBounceOptions(const ProjektInfo* vip, int saveInNewFormat);
// What OK keeps of the range, amplitude and track choices, and, once the
// bounce goes ahead, of the result, channels and sample width.
void StoreBounceRangeOptions(const BounceOptions& options);
void StoreBounceFormatOptions(const BounceOptions& options);
// The bounce of the "Save in new Format" form after OK: the range (or the
// whole project) rendered into a new wave project of the chosen channels
// and width, shown in a window. Null after "No range marked!" or a failed
// render.
ProjektInfo* RunSaveInNewFormat(ProjektInfo* vip, const BounceOptions& options);
// Playback stops, then the bouncing dialog of the VIP runs: 0 the track
// bouncing, 1 "Save in new Format". The resulting project (the VIP for a
// track bounce), or null.
ProjektInfo* BounceProject(ProjektInfo* vip, int saveInNewFormat);
