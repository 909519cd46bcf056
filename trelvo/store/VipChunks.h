// The chunks of a virtual project file: the header "SVIP", the wave
// projects the objects play (LIST "phys"), the tracks with their mixer
// state, envelopes and objects (LIST "trks"), the ranges ("rngs"), the
// markers ("crss") and the stored views ("stvl"); with the record layouts
// that the wave project and mixer chunks share (equalizer bands and
// filters, dynamics, echo).
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"
#include "trelvo/engine/TrackEffectState.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct ProjectLoad;
class RiffWriter;

constexpr int kMaxVipTracks = 32;

// Record sizes.
enum : LONG {
  kVipHeaderBytes = 80,
  kFileRecordBytes = 520,
  kTrackRecordBytes = 620,
  kControlStateBytes = 32,
  kEqBandBytes = 16,
  kEqFilterBytes = 60,
  kDynamicsBytes = 120,
  kEchoBytes = 32,
  kSendRecordBytes = 16,
  kEnvelopeRecordBytes = 88,
  kPointRecordBytes = 24,
  kObjectRecordBytes = 368,
  kObjectEqBytes = 76,
  kRangeRecordBytes = 96,
  kMarkerRecordBytes = 208,
  kStoredViewBytes = 48,
};

// The dynamics chunk layout (30 words): words 0-25 of the block (its
// run-time state at rest), 0, the output gain, the meter flags and the
// output gain again. Reading takes
// words 0-25 (a mode 6 becomes 4), frees and clears the curve table and the
// meter flags, and the output gain from word 27 ("comp", "com1"-"com4") or
// 29 ("limi", "tcmp", "ocmp").
void EncodeDynamics(const DynamicsBlock& block, BYTE* out);
void DecodeDynamics(const BYTE* in, DynamicsBlock* block, int gainWord);
void EncodeEqBand(const EqBand& band, BYTE* out);
void DecodeEqBand(const BYTE* in, EqBand* band);
// A band's filter state: its 15 words; as stored, the histories (words
// 6-13) cleared.
void EncodeEqFilter(const EqFilterState& state, BYTE* out);
void EncodeStoredEqFilter(const EqFilterState& state, BYTE* out);
void DecodeEqFilter(const BYTE* in, EqFilterState* state);
// The echo layout: delay in ms as an integer, words 1-4, 0 for the place in
// the delay line and for the buffer, the delay as a float. Reading prefers
// the float, frees the buffer.
void EncodeEcho(const EchoSettings& echo, BYTE* out);
void DecodeEcho(const BYTE* in, EchoSettings* echo);
// An equalizer band that takes part in the sound.
bool IsEqBandInUse(const EqBand& band);

// Writers; each 1 or 0.
int WriteVirtualProject(ProjektInfo* project, const char* fileName, HMMIO file, int report);
int WriteFileList(ProjektInfo* project, RiffWriter& out);
// LIST "trks": the full tracks, or only their mixer chunks (mixer setups).
int WriteTrackList(ProjektInfo* project, RiffWriter& out, bool mixerOnly);
int WriteTrackMixerChunks(ProjektInfo* project, RiffWriter& out, SampleInfo* track);
int WriteTrackContent(ProjektInfo* project, RiffWriter& out, SampleInfo* track);
int WriteObject(ProjektInfo* project, RiffWriter& out, SampleInfo* track, PlayListEntry* object);
int WriteRangeList(ProjektInfo* project, RiffWriter& out);
int WriteMarkerList(ProjektInfo* project, RiffWriter& out);
int WriteStoredViews(ProjektInfo* project, RiffWriter& out);

// Readers of the reader's frame (ReadProjectFile); each 1 to go on, 0 to
// end the load.
int ReadVipHeader(ProjectLoad& load, const MMCKINFO& chunk);
// Puts the project's window where the file that was read had it, once the
// project has its window (the window may come after the read).
void PlaceVipWindow(ProjektInfo* vip);
int ReadFileList(ProjectLoad& load, const MMCKINFO& list);
int ReadTrackList(ProjectLoad& load, const MMCKINFO& list);
int ReadTrackChunks(ProjectLoad& load, const MMCKINFO& list, SampleInfo* track);
// Placement >= 0 moves every object to start there (object files).
int ReadObjectChunks(ProjectLoad& load, const MMCKINFO& list, SampleInfo* track, LONG placement);
int ReadRangeList(ProjectLoad& load, const MMCKINFO& list);
int ReadMarkerList(ProjectLoad& load, const MMCKINFO& list);
int ReadStoredViews(ProjectLoad& load, const MMCKINFO& list);

// Finds or opens the wave project of a "file" record (asking the user when
// it is nowhere); 1 to go on, 0 to end the load.
int ResolveProjectFile(ProjectLoad& load, const BYTE* record, LONG index);
// The object of an "objc" record on the track, playing the source.
PlayListEntry* CreateObjectFromRecord(ProjektInfo* project, SampleInfo* track, const BYTE* record,
                                      ProjektInfo* source);

// Set when the user accepted an object that reaches behind its source.
extern int g_AcceptedObjectBehindSource;
