// The render of one object (clip) of a virtual-project track over the span
// of one play buffer: its source samples are read (memory blocks or the
// sample file), converted to the mix resolution, run through the object's
// resampler and effect chain when it has them, widened from mono, given
// its channel mutes, panorama, fades and volume, followed by the effect
// tail, and mixed into the track buffer.
//
// Object fields: flag word A is ple_Flags, flag word B ple_Flags2, the
// state word ple_KindFlags; the two panorama values are floats in words 0
// and 1 of the object's extra record (both 0 without one). Loop start and
// end are source frames. Positions in the arrangement are frames.
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/store/Lists.h"

struct AudioOutUnit;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Flag word A bits beyond ObjectFlags.h.
enum : DWORD {
  OBJ_NO_CHANNEL_STAGES = 0x20000,
  OBJ_SWAP_CHANNELS = 0x40000,
  OBJ_PAN_LAW = 0x8000000,
  OBJ_CHANNEL_MATRIX = 0x10000000,
};
// Flag word B bits.
enum : DWORD { OBJ_CHANNEL_GAINS = 0x2, OBJ_PLUGINS_BYPASSED = 0x100 };
// State word bits.
enum : DWORD {
  OBJ_MARKED = 0x2,
  OBJ_RECORD_TARGET = 0x20,
  OBJ_SKIP = 0x100,
  OBJ_SILENT = 0x200,
  OBJ_MUTED = 0x4000,
  OBJ_NO_FADE_OUT = 0x8000,
  OBJ_NO_FADE_IN = 0x10000,
};

// The pull record of an object for one pass.
struct ObjectPullRecord {
  EffectPull opr_Pull;
  AudioOutUnit* opr_Unit;
  RenderRequest* opr_Request;
  PlayListEntry* opr_Object;
  SampleInfo* opr_Track;
  LONGLONG opr_SourcePosition;  // next source frame
  LONGLONG opr_SourceEnd;       // frames the source holds
  LONG opr_ObjectPosition;      // arrangement position of the next frame
  LONG opr_ReadSource;          // 0: silence (an effect tail)
  LONG opr_Source16;
  LONG opr_FloatOutput;
  LONG opr_PositionSet;
  // The "Beat" entries of the last read (positions in frames from its
  // start), for the time-stretch engine; kept for objects it plays.
  ListHeader opr_Beats;
  LONG opr_BeatCount;
};
// Prepares a pull record's "Beat" list (before its first read) and gives
// its entries back (when the record is done with).
void InitBeatEntries(ObjectPullRecord* record);
void FreeBeatEntries(ObjectPullRecord* record);

// The markers named "Beat" (in any case) of a project.
LONG CountBeatMarkers(ProjektInfo* project);
// A "Beat" entry at `position` (frames from the start of the read).
void AddBeatEntry(ObjectPullRecord* record, LONG position);
// The "Beat" markers of `source` in [from, from + count) as entries at
// their place in the read, `target` frames of which were read before.
void CopyBeatMarkers(ObjectPullRecord* record, ProjektInfo* source, LONGLONG from, LONG count, LONG target);

// The effect tail after an object with active effects, in milliseconds
// (the options' reverb tail limit, 5000 by default).
extern LONG g_EffectTailMillis;
// The engine's object resampling: on (1) objects whose source has another
// rate than the project are resampled to it; off (0) they play unresampled.
extern LONG g_ObjectResampling;
// The engine's play block of a virtual project in frames: the length every
// object resampler is set up for.
LONG GetPlayBlockFrames();

void GetObjectPanorama(const PlayListEntry* object, float* first, float* second);
// Stores the object's pan and stereo width: 1, 0 without an object.
int SetObjectPanorama(PlayListEntry* object, float first, float second);

// Renders the object over [position, position + frames) into the track
// buffer (both buffers indexed from the span's start, `offset` frames in).
// 1 done (also when the object lies outside or is skipped), 0 failed.
int RenderObject(AudioOutUnit* unit, RenderRequest* request, PlayListEntry* object, SampleInfo* track,
                 void* objectBuffer, void* trackBuffer, LONG position, LONG frames, LONG offset);
// `frames` frames of the object from arrangement position `position` into
// `buffer` (the mix resolution); silence through the effects without
// readSource. 1, 0 without project or on a failed read.
int RenderObjectSpan(AudioOutUnit* unit, RenderRequest* request, PlayListEntry* object, SampleInfo* track,
                     void* buffer, LONG frames, LONG position, int readSource);
// The callback of an object's effect chain.
int PullObjectThroughEffects(EffectPull* record);
// The source reader of resamplers and direct reads: 1, 0 failed, -1 bad
// format code.
int ReadObjectFrames(EffectPull* record);
// `samples` samples of the source from sample `position` into `buffer` at
// sample offset `bufferOffset`, as floats or 16-bit samples. File sources of
// a virtual project ask the read-ahead cache first (for the track, at the
// arrangement position of the read). 1, 0 failed.
int ReadObjectSource(ProjektInfo* project, PlayListEntry* object, SampleInfo* track, SampleInfo* source, LONG samples,
                     void* buffer, LONGLONG position, LONG bufferOffset, LONG arrangementPosition, int toFloat);

// Fades over `frames` frames of stereo frames (the mix resolution): the
// fade of `fadeLength` frames, `fadePosition` frames into it.
void ApplyObjectFadeIn(void* buffer, const PlayListEntry* object, LONG fadeLength, LONG fadePosition, LONG frames);
void ApplyObjectFadeOut(void* buffer, const PlayListEntry* object, LONG fadeLength, LONG fadePosition, LONG frames);
// The object's channel stage ("K") and plug-in stage ("F") over stereo frames.
void ApplyObjectCodes(PlayListEntry* object, void* buffer, LONG frames, LONG channels, const char* codes);

// The track's copy mode after looking at one object (in list order): an
// object whose body or fade-out region holds the whole span [start, end)
// switches it on, one that meets the span with its fade-in or its effect
// tail switches it off; skipped objects change nothing.
int CheckObjectInSpan(const PlayListEntry* object, LONG start, LONG end, int copyMode);
// The audible end of an object: its end, cut at the start of the next
// object unless that one may overlap it.
LONG ObjectAudibleEnd(const PlayListEntry* object);
// Resets an object's resampler (it starts anew at its next span).
void ResetObjectResamplerState(PlayListEntry* object);
// Frees the temporary buffer of float reads for the 16-bit engine.
void FreeObjectRenderBuffers();
