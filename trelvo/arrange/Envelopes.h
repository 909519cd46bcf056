// Volume and panorama envelopes of the tracks of virtual projects: four
// point lists per track (kind 0 volume, 1 panorama, 2 and 3 kept, copied and
// shifted but never switched on), the value at a position, inserting,
// deleting, copying and shifting points, the rescaling when a track's level
// changes and the automation written while a fader moves during playback.
//
// An envelope is the polyline from (0, reference) through its points to
// (project length, reference); at most two points share a position (a
// vertical step). Each point keeps a factor: for volume
// (value + 32768.1) / (level + 32768.1), for panorama value + level, so that
// a change of the track's level rescales its points.
#pragma once

#include "host/base/Types.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/engine/TrackMix.h"

struct AudioOutUnit;
struct EnvelopeRecord;
struct ProjektInfo;
struct RubberListEntry;
struct SampleInfo;

enum : LONG { ENV_VOLUME = 0, ENV_PANORAMA = 1, ENV_KINDS = 4 };

// Point flags.
enum : DWORD {
  RP_SELECTED = 0x1,
  RP_SELECTION_DRAWN = 0x2,
  RP_SECOND_MARK = 0x4,
  RP_SECOND_DRAWN = 0x8,
  RP_MOVES_WITH_SELECTION = 0x400000,
};

bool IsEnvelopeEnabled(const SampleInfo* track, LONG kind);
// Volume: the track's fader level; panorama: minus its pan level; kind 2: 0;
// kind 3: 11119.
LONG EnvelopeReference(const SampleInfo* track, LONG kind);
COLORREF EnvelopeColour(const SampleInfo* track, LONG kind);
// The factor a point of that value gets on the track.
double EnvelopePointFactor(const SampleInfo* track, LONG kind, LONG value);

// The polyline's value at the position, under the list lock. Where two
// points share a position the first one's value holds there. Kinds other
// than volume are limited to -32768..32767.
LONG EnvelopeValueAt(ProjektInfo* project, SampleInfo* track, LONG position, LONG kind);
LONG VolumeEnvelopeValueAt(ProjektInfo* project, SampleInfo* track, LONG position);
LONG PanoramaEnvelopeValueAt(ProjektInfo* project, SampleInfo* track, LONG position);

// A point in position order behind those not after it; where two points
// stand at the position already, the later one is overwritten. Null for a
// kind above 3, a kind that is off (unless forced) or an empty pool.
RubberListEntry* InsertRubberPoint(SampleInfo* track, LONG position, LONG value, DWORD flags, LONG kind, int force);
// The same at the end of the list without ordering, factor left to the caller.
RubberListEntry* AppendRubberPoint(SampleInfo* track, LONG position, LONG value, DWORD flags, LONG kind, int force);
void RemoveEnvelopePoint(EnvelopeRecord* list, RubberListEntry* point);
// With `linked`, the partner of a linked pair loses its point of the same
// position and value too.
void DeleteEnvelopePoint(SampleInfo* track, RubberListEntry* point, LONG kind, int linked);
// The points of an enabled kind in [min, max) (from < to) or (min, max]
// (from >= to).
void DeletePointsInSpan(ProjektInfo* project, SampleInfo* track, LONG from, LONG to, LONG kind);
// The point's predecessor goes when it and the one before it have the
// point's value.
void RemoveRedundantMiddlePoint(SampleInfo* track, RubberListEntry* point, LONG kind);
// The selected points of every kind and track; how many went.
LONG DeleteSelectedEnvelopePoints(ProjektInfo* project);
// The selected points of one kind on every track; how many went.
LONG DeleteSelectedCurvePoints(ProjektInfo* project, LONG kind);

// The points with from <= position <= to of `count` track pairs from the
// given first tracks, into the target at position - from (appended with
// `append`, else sorted in), with their factors; the target tracks then take
// the source tracks' flags, levels and names.
void CopyRubberBands(ProjektInfo* source, ProjektInfo* target, LONG from, LONG to, LONG firstSource,
                     LONG firstTarget, LONG count, int append);
// Every point of every kind of the first min(track counts) tracks, at
// offset + position.
void AddEnvelopesFromProject(ProjektInfo* source, ProjektInfo* target, LONG offset);
// Every point of every kind and track of a virtual project: mode 1 [a, b]
// cut, 2 b - a inserted at a, 3 only [a, b] kept.
void ShiftEnvelopes(ProjektInfo* project, LONG a, LONG b, LONG mode);
// Modes 1 and 2 on one track.
void ShiftTrackEnvelopes(SampleInfo* track, LONG a, LONG b, LONG mode);
void HalveEnvelopePositions(ProjektInfo* project);
// The points in [a, b) of every kind go; with `closeGap` those from b on
// move back by b - a.
void DeleteEnvelopeSpan(SampleInfo* track, LONG a, LONG b, int closeGap);

// After the track's level of an enabled kind changed to `level`: panorama
// values become factor - level, others (level + 32768.1) x factor - 32768,
// limited to -32768..8388607.
void RescaleRubberBand(SampleInfo* track, LONG reserved, LONG level, LONG kind);

// A fader moved while playing: the points the play unit passed since
// `previous` are replaced by one point with the value at `current` (a
// return to the start of the played span clears the points before it).
void WriteEnvelopeAutomation(AudioOutUnit* unit, ProjektInfo* project, SampleInfo* track, LONG value, LONG previous,
                             LONG current, LONG kind);
