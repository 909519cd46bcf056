// The pooled records of the data model: the universal list entry (an object
// on a track, a range, a marker, an undo step), envelope points, sample
// blocks and peak positions.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Lists.h"

struct SampleInfo;
struct ProjektInfo;
class CAudioEffChain;
class FilterGraph;
struct ObjectExtra;

// Something an entry owns outright and deletes with itself.
class PlayListOwnedObject {
 public:
  virtual ~PlayListOwnedObject() = default;
};

// Resampler state and play counters of an object.
struct ObjectPlayState {
  void* ops_ResamplerBuffer;  // class 25
  LONG ops_ResamplerBytes;
  LONG ops_ResampleMode;
  float ops_ResampleValue1;  // the pitch (semitones) the mode was chosen for
  float ops_ResampleValue2;  // the factor the mode was chosen for
  LONG ops_SavedResample[4];
  LONG ops_PlayCounters[4];
  DWORD ops_BeatFlags;  // the stretcher's beat check: 0x80 examined, 0x40 beats usable
};

// Fade data of an object: one pointer and the fade curve records.
struct ObjectFadeData {
  void* ofd_Data;
  LONG ofd_ShortCurves[4][4];
  LONG ofd_LongCurves[4][15];
};

struct PlayListEntry : ListNode {
  SampleInfo* ple_SI;  // the channel whose samples an object plays (one user count held)
  ProjektInfo* ple_PI;  // the wave project the object comes from
  LONG ple_SourceStart;
  LONG ple_SourceEnd;
  LONG ple_StartZeit;  // start in the arrangement, samples
  LONG ple_EndZeit;    // end in the arrangement; empty when start >= end
  LONG ple_DrawEnd;
  LONG ple_DrawFadeOut;
  LONG ple_DrawFadeIn;
  LONG ple_Hotspot;
  char ple_Name[128];
  COLORREF ple_ForeColor;
  COLORREF ple_BackColor;
  DWORD ple_Flags;
  DWORD ple_KindFlags;
  WORD ple_Group;
  WORD ple_SavedGroup;
  LONG ple_FadeInLength;
  LONG ple_FadeOutLength;
  LONG ple_LoopStart;
  LONG ple_LoopEnd;
  SHORT ple_FadeInShape;
  SHORT ple_FadeOutShape;
  LONG ple_ObjectId;
  LONG ple_Serial;  // program-wide serial number, never 0
  ObjectFadeData ple_Fade;
  LONGLONG ple_TimeStamp;  // negative: none
  DWORD ple_Flags2;
  FilterGraph* ple_FilterGraph;  // the object's plug-in graph, owned
  LONG ple_LeftBorder;
  LONG ple_RightBorder;
  double ple_FadeInShare;
  double ple_FadeOutShare;
  LONG ple_PlayedSpan;
  LONG ple_LoopSpan;
  float ple_RateFactor;  // starts at 1.0
  ObjectPlayState ple_PlayState;
  ListHeader ple_Points;  // the object's own list
  LONG ple_PointCount;
  CAudioEffChain** ple_FXChains;  // array of chain pointers (class 27), owned
  LONG ple_FXChainCount;
  PlayListOwnedObject* ple_Owned;
  ObjectExtra* ple_Extra;  // extra record (class 23), owned
  // Further fields of the object role.
  LONG ple_Volume;  // 0..65535, 65535 = unity; starts at 0xFFFF
  float ple_Pitch;  // semitones, played by the time-stretch engine
  float ple_StretchFactor;  // the stretch last applied by an end-edge stretch
  // Panorama and stereo width (-1 .. +1; 0 centre, normal stereo), read by
  // the mix under the object's pan mode bits.
  float ple_Pan;
  float ple_Width;
  // The part of the rate factor that the source's own sample rate gives
  // (source rate / project rate; 1.0 when they are equal): the rest is the
  // stretch the user chose. Starts at 1.0.
  float ple_SourceRateFactor;
  LONG ple_PairMarks;
  LONGLONG ple_TakeTime;
  LONG ple_TakeTrack;
  LONGLONG ple_OriginalTime;
  // Range and marker roles.
  LONG ple_LowerBound;  // starts at -30000
  LONG ple_UpperBound;  // starts at 30000
  char ple_Isrc[16];
  LONG ple_CrossfadeMarks;
  LONG ple_ObjectIndex;  // objects after it on its track (the last one: 0), set by the drawing
  // Start values whose meaning belongs to the arrangement model.
  COLORREF ple_Color;   // starts at 0xFFFFFF
  LONG ple_Reserved1;   // starts at -1
  LONG ple_Reserved24;  // starts at 24
  // The object's equalizer and dynamics.
  EqBand ple_Eq[4];
  DynamicsBlock ple_Dynamics;  // copied from g_ObjectDynamicsDefaults
  // Derived from the bands (UpdateObjectEqFilters): the band filters, and the
  // bands and rate they were designed from. The render designs them again
  // when these no longer match (after loading, undo, a paste).
  EqFilterState ple_EqFilter[4];
  EqBand ple_EqDesigned[4];
  LONG ple_EqDesignRate;
};

struct RubberListEntry : ListNode {
  LONG rle_Position;  // samples
  LONG rle_Value;     // starts at 30000
  double rle_Factor;  // starts at 0; what a change of the track's level scales the value by
  DWORD rle_Flags;
  DWORD rle_Flags2;
};

struct PageEntry;

// Block entry flags.
enum : DWORD {
  BE_OWNS_MEMORY = 0x1,  // RAM block with memory of its own
  BE_NO_FILE_DATA = 0x4,  // no data in the file yet: never read
  BE_READ_FAILED = 0x8,
};

// One block of a channel's samples (at most one page of bytes).
struct BlockEntry : ListNode {
  BYTE* be_Memory;  // RAM storage, or the memory of the block's current page
  LONG be_Bytes;    // at most 65536
  LONG be_First;    // index of the first sample
  LONG be_End;      // index behind the last sample
  DWORD be_Flags;
  PageEntry* be_Page;       // the page it last used (file storage)
  LONGLONG be_StartOffset;  // byte positions in the sample data
  LONGLONG be_EndOffset;
};

struct PeakPositionListEntry : ListNode {
  LONG ppe_Values[10];  // the last five start at 0
  LONG ppe_Field1;      // starts at -1
  LONG ppe_Field2;      // starts at -1
};
