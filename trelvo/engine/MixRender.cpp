/*
 * Renders one device buffer of a virtual project at a time. RenderVipBuffer builds the request and
 * finds work buffers, and RenderMasterChain then lets the output's effects pull their input
 * through PullMixInput, or calls it directly. Each pull runs forward or backward through the play
 * range, cut at its ends, and MixTracks adds the tracks of each span in list order. On the way
 * back come the master stage with its meters, the recording of the output and the conversion to
 * the device format. Render state, declick bits and peaks stay in gUnits between buffers, while
 * meter entries wait in a list under the list lock.
 */
#include "trelvo/engine/MixRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackEffects.h"
#include "trelvo/store/PackedSamples.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

LONG g_OfflineRenderActive = 0;
LONG g_MixdownEnd = 0;
LONG g_OutputRecordError = 0;
float g_MasterPeakHoldDb[2] = {-100.0f, -100.0f};
LONG g_PlayFadeHappened = 0;

namespace {

// Sizes the table of track peaks and also bounds the walk along submix targets in FinalTrack.
constexpr LONG kMaxTracks = 1000;
constexpr LONG kReceiveMargin = 250;
constexpr const char* kMeterSource = "UniOutp";
constexpr long kMeterLine = 283;

// What the render keeps of a unit between buffers.
struct UnitRenderState {
  // RENDER_NORMAL while there is something to play. After RENDER_END the passes add nothing, so
  // the cleared mix stays silent until a new playback sets the state back.
  LONG us_RenderState;
  // Frames mixed but not yet played: the passes add what they mix, and RenderVipBuffer takes off
  // speed x frames for each buffer.
  LONG us_Ahead;
  LONG us_Reported;
  // DECLICK bits that outlast the buffer: a jump sets the fade-out bit, and RenderVipBuffer or
  // FadePlayEdges turns it into a fade-in.
  DWORD us_Declick;
  LONG us_MasterPeak[2];
  LONG us_Silent;
  PullRequest us_Pull;
  RenderRequest us_Request;
  BYTE* us_Object;  // work buffers of units that lack them
  LONG us_ObjectBytes;
  BYTE* us_Pan;
  LONG us_PanBytes;
  BYTE* us_Track;
  LONG us_TrackBytes;
};
UnitRenderState gUnits[kPlayUnitCount];

// What the render keeps of a track (by list index) for the last buffer.
struct TrackRenderState {
  LONG ts_Peak[2];
};
TrackRenderState gTracks[kMaxTracks];

// The meter entries wait in the second time-stamped list of the data model
// root, so that they go with the pools they were taken from.
ListHeader* MeterList() { return g_GlobalInfo ? &g_GlobalInfo->gi_List2 : nullptr; }
LONG* MeterCount() { return g_GlobalInfo ? &g_GlobalInfo->gi_List2Count : nullptr; }

// An entry with a null project is free; a project without an entry has headroom 0.
struct HeadroomEntry {
  const ProjektInfo* he_Project;
  LONG he_Bits;
};
HeadroomEntry gHeadroom[32];

// 16-bit saturations of additions into the mix of this buffer.
LONG gMixClips = 0;

// A null unit or an index out of range falls back to entry 0, so callers that must leave unit 0's
// state alone check for null themselves.
UnitRenderState& StateOf(const AudioOutUnit* u) {
  const LONG i = u ? u->pu_Index : 0;
  return gUnits[i >= 0 && i < kPlayUnitCount ? i : 0];
}

LONG MixFormat() { return g_MixResolution == MIX_FLOAT ? FRAMES_FLOAT : FRAMES_INT16; }
// Two 16-bit samples take 4 bytes and two floats 8. Any other resolution gives 0, which makes
// clearing and copying do nothing.
LONG MixFrameBytes() { return g_MixResolution == MIX_16BIT ? 4 : (g_MixResolution == MIX_FLOAT ? 8 : 0); }

BYTE* At(void* buffer, LONG frames) { return static_cast<BYTE*>(buffer) + static_cast<size_t>(frames) * MixFrameBytes(); }

// A work buffer of at least `bytes` (class 13), made on first use.
BYTE* EnsureBuffer(BYTE*& p, LONG& have, LONG bytes) {
  // A buffer that is large enough is kept, otherwise it is freed and made anew without its old
  // contents. The recorded size must match the allocation, because it is handed to MyGlobalFree;
  // after a failure it is 0 and the next call tries again.
  if (p && have >= bytes) return p;
  if (p) MyGlobalFree(p, have, kUnitBufferClass);
  p = static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0));
  have = p ? bytes : 0;
  return p;
}

// A track that is not two-channel is one half of a left/right pair; SI_RIGHT marks the right half.
// MixTracks treats a left member directly followed by a right one as a pair.
bool IsMember(const SampleInfo* t) { return t->si_Channels != 2; }
bool IsRightMember(const SampleInfo* t) { return IsMember(t) && (t->si_Flags & SI_RIGHT); }
int SideOf(const SampleInfo* t) { return IsRightMember(t) ? 1 : 0; }

// Solo wins over mute: a track with both flags is heard.
bool TrackMuted(const SampleInfo* t) { return (t->si_TrackFlags & TF_MUTED) && !(t->si_TrackFlags & TF_SOLO); }
bool TrackInactive(const SampleInfo* t) {
  return !(t->si_TrackKind & ROUTE_TO_SUBMIX) &&
         GetTrackRouting(const_cast<SampleInfo*>(t))->tr_Target <= kTrackInactive;
}
bool TrackOff(const SampleInfo* t) {
  return TrackMuted(t) || (t->si_TrackFlags & TF_SILENCED) || (t->si_Flags2 & SF2_SWITCHED_OFF) || TrackInactive(t);
}

bool RoutedToSubmix(const SampleInfo* t) {
  return (t->si_TrackKind & ROUTE_TO_SUBMIX) && !(t->si_Flags2 & SF2_ROUTE_TO_OUTPUT);
}

// Whether one channel of a span of stereo frames is silent.
bool IsSilentSide(const void* buffer, int side, LONG frames, LONG offset) {
  if (g_MixResolution == MIX_16BIT) {
    const SHORT* p = static_cast<const SHORT*>(buffer) + static_cast<size_t>(offset) * 2 + side;
    for (LONG i = 0; i < frames; ++i)
      if (p[2 * i] != 0) return false;
    return true;
  }
  if (g_MixResolution != MIX_FLOAT) return false;
  // The shift by 27 leaves the top four bits of the float's exponent, without the sign. More than
  // 5 there means a magnitude of at least 2^-31, so smaller values count as silence; 1.0 gives 7.
  const uint32_t* p = static_cast<const uint32_t*>(buffer) + static_cast<size_t>(offset) * 2 + side;
  for (LONG i = 0; i < frames; ++i)
    if (((p[2 * i] >> 27) & 0xF) > 5) return false;
  return true;
}

void ClearSide(void* buffer, int side, LONG frames, LONG offset) {
  if (frames > 0) ClearChannel(At(buffer, offset), side, frames, 4);
}

// Whether the track's echo is switched on at a level that is heard.
bool TrackEchoOn(const SampleInfo* track) {
  const TrackEffectBlock& te = track->si_Effects;
  return (te.te_Flags & TE_ECHO_ON) && te.te_Echo.es_Level != 0;
}

// Whether an object of the track plays in [s, e), its effect tail included
// (the objects' own effects, or the track's echo, ringing on after them).
bool HasObjectsInSpan(ProjektInfo* p, SampleInfo* track, LONG s, LONG e) {
  // The product is formed in 64 bits, since 44100 x 60000 would not fit in 32. At 44100 frames per
  // second a tail of 500 ms is 22050 frames.
  const LONG tail =
      g_EffectTailMillis > 0 ? static_cast<LONG>(static_cast<LONGLONG>(p->pi_Rate) * g_EffectTailMillis / 1000) : 0;
  // Objects are kept in the order of their starts.
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    // The list is in start order, so no later object can reach the span either.
    if (o->ple_StartZeit >= e) break;
    if (o->ple_KindFlags & OBJ_SKIP) continue;
    LONG end = ObjectAudibleEnd(o);
    if (tail > 0 && (TrackEchoOn(track) || AnyChainEffectOn(o->ple_FXChains, o->ple_FXChainCount) ||
                     (o->ple_FilterGraph && !(o->ple_Flags2 & OBJ_PLUGINS_BYPASSED))))
      end += tail;
    // Ends are exclusive: an object ending exactly at s no longer plays in [s, e).
    if (end > s) return true;
  }
  return false;
}

// The track a track's signal ends in, following its submix routing.
SampleInfo* FinalTrack(ProjektInfo* p, SampleInfo* t, LONG index) {
  for (int guard = 0; guard < kMaxTracks && t && RoutedToSubmix(t); ++guard) {
    const LONG target = GetTrackRouting(t)->tr_Target;
    // A target must lie further down the list. The index therefore rises with each step and the
    // walk cannot circle; MixTracks sends to a submix under the same condition.
    if (target <= index) break;
    SampleInfo* next = GetVipTrack(p, target);
    if (!next) break;
    t = next;
    index = target;
  }
  return t;
}

// With several outputs each unit renders the tracks whose signal ends on
// its device; a track whose device has no open unit plays on the first.
// The track's monitored input into the track buffer, in pieces of a fixed
// scratch buffer (the render allocates nothing).
void CopyMonitorInput(const SampleInfo* t, void* trackBuffer, LONG offset, LONG frames) {
  constexpr LONG kPiece = 4096;
  // Static, so its contents are shared between calls: two renders must not be in here at once.
  static SHORT piece[kPiece * 2];
  for (LONG done = 0; done < frames;) {
    // A span of 10000 frames goes in pieces of 4096, 4096 and 1808.
    const LONG n = std::min(kPiece, frames - done);
    // The return value is not needed, because the piece is filled up with silence where input is
    // lacking.
    ReadMonitorInput(t, piece, n);
    BYTE* at = At(trackBuffer, offset + done);
    if (g_MixResolution == MIX_FLOAT) {
      float* f = reinterpret_cast<float*>(at);
      for (LONG i = 0; i < 2 * n; ++i) f[i] = piece[i] * (1.0f / 32768.0f);
    } else {
      std::memcpy(at, piece, static_cast<size_t>(n) * 2 * sizeof(SHORT));
    }
    done += n;
  }
}

// The output count of the unit's project, from the play record the unit
// keeps: the render searches no list for it.
LONG OutputsOf(const AudioOutUnit* unit) {
  return unit->pu_Words ? unit->pu_Words->pw_OutputCount : GetProjectOutputCount(unit->pu_Project);
}

// `outputs` is the project's output count.
bool Contributes(ProjektInfo* p, SampleInfo* t, LONG index, AudioOutUnit* unit, LONG outputs) {
  if (outputs <= 1) return true;
  SampleInfo* f = FinalTrack(p, t, index);
  if (TrackPlaysOnUnit(p, f, unit)) return true;
  // Only the unit with pu_SyncUnit adopts a track whose device has no unit; if every unit did, the
  // track would sound on several outputs.
  return unit->pu_SyncUnit && !HasUnitForDevice(GetTrackOutputDevice(f));
}

MixerChannel* OutputChannel(AudioOutUnit* unit) {
  ProjektInfo* p = unit->pu_Project;
  if (OutputsOf(unit) > 1)
    if (MixerChannel* c = FindMixerChannelByDevice(p, unit->pu_DeviceIndex)) return c;
  return GetMixerChannel(p, 0);
}

// Clamps to +-2 and truncates towards zero to steps of 1/65536. A speed of 0.00001 is 0.65 steps
// and becomes 0, which RenderMasterChain treats as standing still.
double QuantisedSpeed(double s) {
  s = std::clamp(s, -2.0, 2.0);
  return std::trunc(s * 65536.0) / 65536.0;
}

// The sign does not matter: -1.0 is plain backward play and needs no resampler. One step of
// 1/65536 off unity, about 0.000015, already counts as varispeed.
bool IsVarispeed(double q) {
  const double a = std::fabs(q);
  return a < 0.99999 || a > 1.00001;
}

}  // namespace

bool AppendStereoFrames(ProjektInfo* w, const BYTE* data, LONG frames) {
  SampleInfo* ch = w ? FirstEntry<SampleInfo>(&w->pi_Channels) : nullptr;
  return ch && ch->si_Channels == 2 && AppendFrames(w, data, frames);
}

bool AppendFrames(ProjektInfo* w, const BYTE* data, LONG frames) {
  SampleInfo* ch = w ? FirstEntry<SampleInfo>(&w->pi_Channels) : nullptr;
  if (!ch || ch->si_Channels < 1 || ch->si_Channels > 2) return false;
  const LONG k = ch->si_Channels;
  const LONG size = ch->si_BytesPerSample;
  const LONGLONG old = ch->si_Length;
  // si_Length counts the samples of both channels while pi_Length counts frames: 1000 stereo
  // frames add 2000 to the one and 1000 to the other.
  const LONG samples = frames * k;
  // The channel grows first, so that the file or the memory blocks have room behind the old end;
  // the data then goes in at `old`.
  if (!SetSampleSize(ch, old + samples, 0, 0)) return false;
  if (ch->si_Flags & SI_FILE) {
    // A packed 24-bit file takes the floats in 3 bytes each.
    if (IsPacked24Channel(ch)) {
      // The incoming samples are 4-byte floats here, so 2000 of them become 6000 bytes, and the
      // file offset counts 3 bytes per sample as well.
      std::vector<BYTE> packed(static_cast<size_t>(samples) * 3);
      PackFloatsTo24(reinterpret_cast<const float*>(data), packed.data(), samples);
      if (WriteSampleData(ch, packed.data(), old * 3, samples * 3, 0) != samples * 3) return false;
      w->pi_Length = static_cast<LONG>(ch->si_Length / k);
      return true;
    }
    // 8-bit files hold unsigned samples, the channel signed ones.
    std::vector<BYTE> unsignedBytes;
    if (ch->si_Bits <= 8) {
      // Converted in a copy, because the caller's data is const. Flipping the top bit maps signed
      // 0 to 128 and -128 to 0.
      unsignedBytes.assign(data, data + static_cast<size_t>(samples) * size);
      for (BYTE& b : unsignedBytes) b ^= 0x80;
      data = unsignedBytes.data();
    }
    if (WriteSampleData(ch, data, old * size, samples * size, 0) != samples * size) return false;
  } else {
    // pos runs in samples of the channel and done in samples of the input. Blocks ending at or
    // before the old end are skipped, as be_End is exclusive.
    LONGLONG pos = old;
    LONG done = 0;
    auto* be = FirstEntry<BlockEntry>(&ch->si_Blocks);
    while (be && be->be_End <= pos) be = NextEntry(be);
    while (done < samples) {
      if (!be || !be->be_Memory) return false;
      // Fills one block at a time: with the old end at 4800, a block ending at 5000 takes 200 of
      // 500 samples and the next block the other 300, if it is large enough.
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(samples - done, be->be_End - pos));
      std::memcpy(be->be_Memory + (pos - be->be_First) * size, data + static_cast<size_t>(done) * size,
                  static_cast<size_t>(n) * size);
      done += n;
      pos += n;
      be = NextEntry(be);
    }
  }
  w->pi_Length = static_cast<LONG>(ch->si_Length / k);
  return true;
}

namespace {

// Appends the mix to the end of the recording target's first channel.
bool AppendToTake(ProjektInfo* take, const void* mix, LONG frames) {
  SampleInfo* ch = take ? FirstEntry<SampleInfo>(&take->pi_Channels) : nullptr;
  const LONG size = g_MixResolution == MIX_16BIT ? 2 : 4;
  // The take must have the sample size of the mix, 2 bytes or 4. A take made for the other
  // resolution is refused, and RenderVipMix reports an output record error.
  if (!ch || ch->si_BytesPerSample != size) return false;
  return AppendStereoFrames(take, static_cast<const BYTE*>(mix), frames);
}

}  // namespace

// ---- Headroom --------------------------------------------------------------------------

LONG GetProjectMixHeadroom(const ProjektInfo* project) {
  if (!project) return 0;
  for (const HeadroomEntry& e : gHeadroom)
    if (e.he_Project == project) return e.he_Bits;
  return 0;
}

void SetProjectMixHeadroom(const ProjektInfo* project, LONG bits) {
  if (!project) return;
  bits = std::clamp<LONG>(bits, 0, 31);
  HeadroomEntry* free = nullptr;
  for (HeadroomEntry& e : gHeadroom) {
    if (e.he_Project == project) {
      e.he_Bits = bits;
      // Headroom 0 needs no entry, so setting it gives the slot back to other projects.
      if (bits == 0) e.he_Project = nullptr;
      return;
    }
    if (!e.he_Project && !free) free = &e;
  }
  // Reached when the project has no entry yet. With all 32 slots taken the call changes nothing,
  // and the project goes on reading as 0.
  if (free && bits != 0) *free = HeadroomEntry{project, bits};
}

// ---- Frame routines ---------------------------------------------------------------------

bool IsSilentBuffer(const void* buffer, LONG channels, LONG, LONG frames, LONG offset) {
  // A null buffer or a channel count other than 2 is reported as not silent, so callers go on
  // processing it.
  if (!buffer || channels != 2) return false;
  if (g_MixResolution == MIX_16BIT) {
    // A 16-bit stereo frame is tested as one 32-bit word, which is zero when both samples are; the
    // offset therefore counts frames.
    const uint32_t* p = static_cast<const uint32_t*>(buffer) + offset;
    for (LONG i = 0; i < frames; ++i)
      if (p[i] != 0) return false;
    return true;
  }
  if (g_MixResolution != MIX_FLOAT) return false;
  // The same exponent test as in IsSilentSide, over both channels: residue below 2^-31 counts as
  // silence.
  const uint32_t* p = static_cast<const uint32_t*>(buffer) + static_cast<size_t>(offset) * 2;
  const LONG n = frames * 2;
  for (LONG i = 0; i < n; ++i)
    if (((p[i] >> 27) & 0xF) > 5) return false;
  return true;
}

void ClearFrames(void* buffer, LONG frames, LONG offset) {
  // Zero bytes are silence in both resolutions, as 0.0f has no bit set.
  if (buffer && frames > 0) std::memset(At(buffer, offset), 0, static_cast<size_t>(frames) * MixFrameBytes());
}

void CopyFrames(void* destination, const void* source, LONG frames) {
  // The copy is a memmove, so source and destination may overlap.
  if (destination && source && frames > 0)
    std::memmove(destination, source, static_cast<size_t>(frames) * MixFrameBytes());
}

// The offset applies to destination and source alike. A caller whose pointers already stand at the
// span passes 0, as MixTracks does for the mix.
void AddFrames(void* destination, const void* source, LONG offset, LONG frames, LONG channelOffset) {
  if (!destination || !source || frames < 1) return;
  if (g_MixResolution == MIX_16BIT) {
    SHORT* d = static_cast<SHORT*>(destination) + static_cast<size_t>(offset) * 2 + channelOffset;
    const SHORT* s = static_cast<const SHORT*>(source) + static_cast<size_t>(offset) * 2 + channelOffset;
    const LONG n = frames * 2;
    for (LONG i = 0; i < n; ++i) {
      // The sum is formed in 32 bits and then clipped: 30000 + 10000 gives 40000, is stored as
      // 32767 and counts as one saturation. MixTracks turns that count into the master's overload.
      int32_t v = d[i] + s[i];
      if (v > 32767) {
        v = 32767;
        ++g_ClipCountThird;
      } else if (v < -32768) {
        v = -32768;
        ++g_ClipCountThird;
      }
      d[i] = static_cast<SHORT>(v);
    }
  } else if (g_MixResolution == MIX_FLOAT) {
    // Float sums are not limited; values beyond +-1.0 stay in the mix and can still be turned down
    // by a later stage.
    float* d = static_cast<float*>(destination) + static_cast<size_t>(offset) * 2 + channelOffset;
    const float* s = static_cast<const float*>(source) + static_cast<size_t>(offset) * 2 + channelOffset;
    const LONG n = frames * 2;
    LONG i = 0;
#if defined(__SSE2__)
    // Unaligned loads and stores, because an offset may start the span at any frame. The scalar
    // loop below takes the rest, or the whole span without SSE2.
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(d + i, _mm_add_ps(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
#endif
    for (; i < n; ++i) d[i] += s[i];
  }
}

void ReplicateLoop(void* buffer, LONG frames, LONG from, LONG to) {
  const LONG fb = MixFrameBytes();
  if (!buffer || fb == 0 || to <= from) return;
  BYTE* b = static_cast<BYTE*>(buffer);
  const LONG loop = to - from;
  // Frames are copied singly and upwards, so frames written a moment ago serve as source for the
  // next round. With a loop of 0 to 3 and 8 frames, frames 3 to 7 receive 0, 1, 2, 0, 1.
  for (LONG f = to; f < frames; ++f)
    std::memcpy(b + static_cast<size_t>(f) * fb, b + static_cast<size_t>(f - loop) * fb, static_cast<size_t>(fb));
}

void ReverseFrames(void* buffer, LONG offset, LONG frames, LONG bytesPerFrame) {
  if (!buffer || frames < 2) return;
  BYTE* b = static_cast<BYTE*>(buffer) + static_cast<size_t>(offset) * bytesPerFrame;
  // The frame size picks the routine; a size other than 2, 4 or 8 leaves the buffer as it is.
  if (bytesPerFrame == 2)
    ReverseMono16(b, frames);
  else if (bytesPerFrame == 4)
    ReverseStereo16(b, frames);
  else if (bytesPerFrame == 8)
    ReverseFrames8(b, frames);
}

void InvertLeftChannel(void* buffer, LONG offset, LONG frames) {
  if (!buffer || frames < 1) return;
  if (g_MixResolution == MIX_16BIT)
    InvertLeftChannel16(reinterpret_cast<SHORT*>(At(buffer, offset)), frames);
  else if (g_MixResolution == MIX_FLOAT)
    InvertLeftChannelFloat(reinterpret_cast<float*>(At(buffer, offset)), frames);
}

// ---- Meters -------------------------------------------------------------------------------

PeakPositionListEntry* QueueMeterEntry(AudioOutUnit* unit, LONGLONG position, LONG peakLeft, LONG peakRight, LONG target,
                                       LONG rmsLeft, LONG rmsRight, LONG rmsFrames) {
  CListLock lock;
  ListHeader* list = MeterList();
  if (!lock.IsHeld() || !list) return nullptr;
  LONG* count = MeterCount();
  // New entries go in at the head, so the tail is the oldest. A full list gives up that one first,
  // which keeps it within kMaxMeterEntries when nobody collects the entries.
  if (*count >= kMaxMeterEntries)
    if (ListNode* oldest = RemoveListTail(list, count))
      FreePeakPositionListEntry(static_cast<PeakPositionListEntry*>(oldest));
  PeakPositionListEntry* e = CreatePeakPositionListEntry(kMeterSource, kMeterLine);
  if (!e) return nullptr;
  // The 64-bit position is split over two 32-bit values: 4294967301 becomes 5 in the low and 1 in
  // the high half. TakeMeterEntriesWith puts them together again.
  e->ppe_Values[0] = static_cast<LONG>(position & 0xFFFFFFFF);
  e->ppe_Values[1] = static_cast<LONG>(position >> 32);
  e->ppe_Values[2] = peakLeft;
  e->ppe_Values[3] = peakRight;
  e->ppe_Values[4] = target;
  e->ppe_Values[5] = rmsLeft;
  e->ppe_Values[6] = rmsRight;
  e->ppe_Values[7] = rmsFrames;
  e->ppe_Values[8] = unit ? unit->pu_DeviceIndex : -1;
  AddListHead(list, e, count);
  // The list still owns the entry. A caller must not keep the pointer, since a later call may
  // collect and free it.
  return e;
}

LONG GetMeterEntryCount() {
  CListLock lock;
  const LONG* count = MeterCount();
  return count ? *count : 0;
}

LONG TakeMeterEntries(LONGLONG upToPosition) { return TakeMeterEntriesWith(upToPosition, nullptr, nullptr); }

LONG TakeMeterEntriesWith(LONGLONG upToPosition, MeterEntryFeed feed, void* user) {
  CListLock lock;
  ListHeader* list = MeterList();
  if (!lock.IsHeld() || !list) return 0;
  LONG taken = 0;
  while (auto* e = static_cast<PeakPositionListEntry*>(ListLast(list))) {
    // The low half goes through uint32_t, because a low value with its top bit set would otherwise
    // be sign-extended over the high half.
    const LONGLONG pos = static_cast<LONGLONG>(static_cast<uint32_t>(e->ppe_Values[0])) |
                         (static_cast<LONGLONG>(e->ppe_Values[1]) << 32);
    // Reading starts with the oldest entry and ends at the first one later than the position; that
    // one and all after it stay for the next call.
    if (pos > upToPosition) break;
    if (feed) {
      const LONG* v = e->ppe_Values;
      // The feed runs with the list lock held and receives a copy of the values, as the entry is
      // freed right after it.
      feed(MeterEntryValues{v[4], v[2], v[3], pos, v[5], v[6], v[7], v[8]}, user);
    }
    RemoveListTail(list, MeterCount());
    FreePeakPositionListEntry(e);
    ++taken;
  }
  return taken;
}

void MeasureBufferPeaks(AudioOutUnit* unit, const void* buffer, LONG offset, LONG frames, LONG* peakLeft,
                        LONG* peakRight, LONG, LONG positionOffset, SampleInfo* track, int withRms) {
  if (!unit || !buffer || !peakLeft || !peakRight || frames < 5) return;
  ProjektInfo* p = unit->pu_Project;
  // Tracks are metered only while their project shows them.
  if (track && (!p || !p->pi_Window)) return;
  // Below 100 frames there is one window, then one per 100 frames, and from 1600 on 16. A buffer
  // of 4410 frames has 15 windows of 275, and the last takes the remaining 285.
  const LONG windows = frames < 100 ? 1 : (frames < 1600 ? frames / 100 : 16);
  const LONG window = frames / windows;
  const LONG fb = MixFrameBytes();
  double speed = std::fabs(unit->pu_UnitSpeed);
  // Standing still would divide by zero further down, so it counts as normal speed.
  if (speed < 1.0 / 65536.0) speed = 1.0;
  // -1 marks the master; a track is named by its si_TrackIndex.
  const LONG target = track ? track->si_TrackIndex : -1;
  LONGLONG position = unit->pu_PlayedOffset + positionOffset;
  const bool rms = withRms && IsOsciRmsShown();
  for (LONG w = 0; w < windows; ++w) {
    const LONG n = w == windows - 1 ? frames - w * window : window;
    const BYTE* at = static_cast<const BYTE*>(buffer) + static_cast<size_t>(offset + w * window) * fb;
    LONG l = 0, r = 0;
    FindPeaks(at, n, &l, &r, 0);
    *peakLeft = std::max(*peakLeft, l);
    *peakRight = std::max(*peakRight, r);
    LONG rmsLeft = 0, rmsRight = 0;
    if (rms) {
      double sl = 0.0, sr = 0.0;
      if (g_MixResolution == MIX_16BIT) {
        const SHORT* s = reinterpret_cast<const SHORT*>(at);
        for (LONG i = 0; i < n; ++i) {
          sl += static_cast<double>(s[2 * i]) * s[2 * i];
          sr += static_cast<double>(s[2 * i + 1]) * s[2 * i + 1];
        }
        // The two scales agree: a 16-bit sample of 16384 adds 8192 to the sum, and the same level
        // as float, 0.5, gives 0.25 x 32768 = 8192.
        sl *= 1.0 / 32768.0;
        sr *= 1.0 / 32768.0;
      } else {
        const float* s = reinterpret_cast<const float*>(at);
        for (LONG i = 0; i < n; ++i) {
          sl += static_cast<double>(s[2 * i]) * s[2 * i];
          sr += static_cast<double>(s[2 * i + 1]) * s[2 * i + 1];
        }
        sl *= 32768.0;
        sr *= 32768.0;
      }
      // Limited to the largest LONG before the conversion, as a sum beyond it could not be
      // represented.
      rmsLeft = static_cast<LONG>(std::min(sl, 2147483647.0));
      rmsRight = static_cast<LONG>(std::min(sr, 2147483647.0));
    }
    // Advanced before queuing, so an entry carries the end of its window. At half speed a window
    // of 275 frames moves the position by 550.
    position += static_cast<LONGLONG>(window / speed);
    QueueMeterEntry(unit, position, l, r, target, rmsLeft, rmsRight, rms ? n : 0);
  }
}

void GetMasterPeaks(const AudioOutUnit* unit, LONG* left, LONG* right) {
  const UnitRenderState& s = StateOf(unit);
  if (left) *left = s.us_MasterPeak[0];
  if (right) *right = s.us_MasterPeak[1];
}

void GetTrackPeaks(LONG trackIndex, LONG* left, LONG* right) {
  const bool ok = trackIndex >= 0 && trackIndex < kMaxTracks;
  if (left) *left = ok ? gTracks[trackIndex].ts_Peak[0] : 0;
  if (right) *right = ok ? gTracks[trackIndex].ts_Peak[1] : 0;
}

// ---- Declick -------------------------------------------------------------------------------

void RequestJumpDeclick(AudioOutUnit* unit) {
  if (unit) StateOf(unit).us_Declick |= DECLICK_FADE_OUT;
}

DWORD GetJumpDeclickBits(const AudioOutUnit* unit) { return unit ? StateOf(unit).us_Declick : 0; }

void FadePlayEdges(AudioOutUnit* unit, RenderRequest*, void* outBuffer, LONG frames) {
  if (!unit || !outBuffer) return;
  UnitRenderState& s = StateOf(unit);
  const DWORD bits = s.us_Declick;
  if (!(bits & (DECLICK_FADE_IN | DECLICK_FADE_OUT))) return;
  // An eighth of the buffer, at most 200 frames: 1024 frames give a ramp of 128, 4096 give 200.
  // Below 8 frames there is no ramp, but the bits are still moved on.
  const LONG ramp = std::min<LONG>(frames / 8, 200);
  // The top of the ramp: 0x3FFF / 16384 of unity, scaled by 65535 / 65536.
  const DWORD top = static_cast<DWORD>(static_cast<uint64_t>(0x3FFF) * 65535 / 16384);
  if (ramp > 0) {
    // The fade works on the finished device samples, after the conversion, so it has to know their
    // packing.
    const bool packed = unit->pu_OutputFormat == OUTPUT_PCM24;
    BYTE* b = static_cast<BYTE*>(outBuffer);
    const size_t sampleBytes = packed ? 3 : 2;
    if (bits & DECLICK_FADE_IN) {
      if (packed)
        GainRamp24(b, ramp * 2, 0, top);
      else
        GainRamp16(reinterpret_cast<SHORT*>(b), ramp * 2, 0, top);
    }
    if (bits & DECLICK_FADE_OUT) {
      // The last `ramp` frames; the gain routines count samples, hence ramp * 2 for the two
      // channels.
      BYTE* tail = b + static_cast<size_t>(frames - ramp) * 2 * sampleBytes;
      if (packed)
        GainRamp24(tail, ramp * 2, top, 0);
      else
        GainRamp16(reinterpret_cast<SHORT*>(tail), ramp * 2, top, 0);
    }
  }
  // A fade-out at the end of this buffer calls for a fade-in at the head of the next; a fade-in
  // alone is finished here.
  s.us_Declick = (bits & DECLICK_FADE_OUT) ? DWORD{DECLICK_FADE_IN} : DWORD{0};
  g_PlayFadeHappened = 1;
}

LONG GetUnitRenderState(const AudioOutUnit* unit) { return unit ? StateOf(unit).us_RenderState : 0; }
LONG GetUnitFramesAhead(const AudioOutUnit* unit) { return unit ? StateOf(unit).us_Ahead : 0; }

// Used where the position jumps, at a loop or over a cut, so that effects do not carry the sound
// of the old place into the new one. The unit's own resampler is not included; the loop branches
// reset it beside this call.
void ResetProjectEffectStates(ProjektInfo* project) {
  if (!project) return;
  ResetProjectResamplers(project);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      ResetChainStates(o->ple_FXChains, o->ple_FXChainCount);
  for (auto* c = FirstEntry<MixerChannel>(&project->pi_MixerChannels); c; c = NextEntry(c))
    ResetChainStates(c->mc_Chains, c->mc_ChainCount);
}

// ---- Range ------------------------------------------------------------------------------------

bool EvaluatePlayRange(AudioOutUnit* unit, RenderRequest* request) {
  ProjektInfo* p = unit->pu_Project;
  const LONG length = p->pi_Length;
  ProjectPlayWords* words = unit->pu_Words;
  // 1. The direction follows the speed.
  if (words) {
    const bool back = (words->pw_PlayFlags & PF_BACKWARD) != 0;
    RangeInfo& r = p->pi_RangeInfo;
    // Speed 0 satisfies neither test, so stopping by speed keeps the direction.
    if ((request->rr_Speed < 0.0 && !back) || (request->rr_Speed > 0.0 && back)) {
      // An empty range is a cursor. It is moved to the current position, so that the turned
      // playback has its span computed from here and not from where play began.
      if (r.ri_Left == r.ri_Right) r.ri_Left = r.ri_Right = request->rr_Position;
      if (back)
        words->pw_PlayFlags &= ~static_cast<DWORD>(PF_BACKWARD);
      else
        words->pw_PlayFlags |= PF_BACKWARD;
    }
  }
  const bool backward = request->rr_Speed < 0.0;
  // 2. The pass from the play flags and the range.
  DWORD flags = unit->pu_PlayFlags;
  if (!(flags & PF_INTO_LOOP)) flags &= ~static_cast<DWORD>(PF_BACKWARD);
  LONG start = 0, end = 0;
  ComputePlaySpan(p, p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right, flags, &start, &end);
  if (g_PlayAll) {
    start = 0;
    end = length;
  } else if (start >= end) {
    // An empty span plays from the cursor to the project's edge. With length 1000 and the cursor
    // at 300, forward plays 300 to 1000 and backward 300 down to 0; a cursor already at that edge
    // takes the whole project.
    const LONG cursor = start;
    if (!backward) {
      start = cursor >= length ? 0 : cursor;
      end = length;
    } else {
      start = 0;
      end = cursor <= 0 ? length : cursor;
    }
  }
  // A mixdown may run past the project's length, so its end can raise the limit.
  const LONG limit = std::max(length, g_MixdownEnd);
  start = std::clamp<LONG>(start, 0, limit);
  // Limited from below by the start already clamped, so the span can be empty but never negative.
  end = std::clamp<LONG>(end, start, limit);
  request->rr_PlayStart = start;
  request->rr_PlayEnd = end;
  // 3. The position into the pass.
  bool jumped = false;
  // Forward, the position is the next frame to play, so end itself lies outside. Backward it is
  // the upper edge of what comes next, so start lies outside. In 100 to 200, position 200 goes to
  // 100 forward but stays backward.
  if (!backward ? (request->rr_Position < start || request->rr_Position >= end)
                : (request->rr_Position <= start || request->rr_Position > end)) {
    jumped = request->rr_Position != (backward ? end : start);
    request->rr_Position = backward ? end : start;
  }
  // A request for one jump: it is cleared as soon as it is served.
  if (g_BackToStart) {
    g_BackToStart = 0;
    request->rr_Position = backward ? end : start;
    jumped = true;
  }
  // Before the first buffer has been played there is no sound that a jump could break, so no fade
  // is asked for.
  if (jumped && unit->pu_PlayedOffset > 0) StateOf(unit).us_Declick |= DECLICK_FADE_OUT;
  return end - start > 0;
}

// ---- Tracks -----------------------------------------------------------------------------------

int RenderTrackObjects(AudioOutUnit* unit, RenderRequest* request, SampleInfo* track, void* objectBuffer,
                       void* trackBuffer, LONG position, LONG frames, LONG offset, LONG) {
  if (!track || TrackOff(track)) return 1;
  ProjektInfo* p = unit->pu_Project;
  CListLock lock;
  // Without the lock the track stays silent for this span; that is not an error which would end
  // the buffer.
  if (!lock.IsHeld()) return 1;
  const DWORD flags = unit->pu_PlayFlags;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    const DWORD state = o->ple_KindFlags;
    if (state & OBJ_SKIP) continue;
    const bool selected = (o->ple_Flags & OF_SELECTED) != 0, marked = (state & OBJ_MARKED) != 0;
    if ((flags & PF_SELECTED_ONLY) && !selected) continue;
    if ((flags & PF_MARKED_ONLY) && !marked) continue;
    if (((flags & PF_SELECTED_ONLY) && selected) || ((flags & PF_MARKED_ONLY) && marked)) {
      // Played alone from the start of the project, cut at its length.
      const LONG start = o->ple_StartZeit, end = o->ple_EndZeit;
      // The object's own times are changed for the call, so 5000 to 8000 plays as 0 to 3000. They
      // must be put back before the list lock is released, and the return value is held in `ok`
      // for that reason.
      o->ple_StartZeit = 0;
      o->ple_EndZeit = std::min<LONG>(end - start, p->pi_Length);
      ClearFrames(trackBuffer, frames, offset);
      ClearFrames(objectBuffer, frames, offset);
      // Copy mode was decided from the object's real place in the project and no longer holds at
      // time 0, hence the cleared buffers and normal mixing.
      request->rr_CopyMode = 0;
      const int ok = RenderObject(unit, request, o, track, objectBuffer, trackBuffer, position, frames, offset);
      o->ple_StartZeit = start;
      o->ple_EndZeit = end;
      // The first matching object ends the search, so one object is heard and not the whole
      // selection.
      return ok;
    }
    if (!RenderObject(unit, request, o, track, objectBuffer, trackBuffer, position, frames, offset)) return 0;
  }
  return 1;
}

int MixTracks(AudioOutUnit* unit, RenderRequest* request, void* mixBuffer, void* trackBuffer, void* objectBuffer,
              LONG position, LONG frames, LONG offset, LONG meterIndex) {
  ProjektInfo* p = unit->pu_Project;
  if (!p || frames < 1) return 1;
  const LONG fb = MixFrameBytes();
  SetReceiveBufferBytes(request->rr_Frames * fb + kReceiveMargin);
  SetPanoramaBuffers(trackBuffer, request->rr_PanBuffer);
  LONG at = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++at) {
    // Left from the previous span; it has to go before the first track sends, or a submix would
    // add an old receive buffer.
    t->si_TrackKind &= ~static_cast<DWORD>(ROUTE_RECEIVED);
    // An AUX track receives the sends of the tracks rendered before it.
    if (t->si_TrackKind & ROUTE_IS_AUX) GetTrackRouting(t)->tr_SenderBound = at;
  }
  const LONG spanEnd = position + frames;
  const LONG outputs = OutputsOf(unit);
  LONG index = 0;
  bool partnerAudible = false;  // the left member before a right member
  SampleInfo* previous = nullptr;
  // `previous` moves on in the loop header, so that it stays right for tracks left by `continue`.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; previous = t, t = NextEntry(t), ++index) {
    const bool member = IsMember(t);
    const bool right = IsRightMember(t);
    SampleInfo* next = NextEntry(t);
    const bool pairedWithNext = member && !right && next && IsRightMember(next);
    const bool pairedWithPrevious = right && previous && IsMember(previous) && !IsRightMember(previous);
    if (!pairedWithPrevious) partnerAudible = false;
    if (!Contributes(p, t, index, unit, outputs)) continue;
    // Counted per track, so that an overload shows on the track that caused it. After the loop the
    // same counters are set to the clips of the whole mix.
    g_ClipCountLeft = g_ClipCountRight = 0;
    // a. Copy mode: an object covering the whole span writes the track buffer.
    int copy = 0;
    // Pair members never use copy mode: they share the track buffer, and a copy over the whole
    // frame would wipe out the partner's side.
    if (!member) {
      CListLock lock;
      if (lock.IsHeld())
        for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
          copy = CheckObjectInSpan(o, position, spanEnd, copy);
    }
    // b. The render.
    TrackRouting* routing = (t->si_TrackKind & (ROUTE_IS_SUBMIX | ROUTE_IS_AUX)) ? GetTrackRouting(t) : nullptr;
    // A bus that received something is rendered even without objects of its own in the span.
    const bool received = routing && routing->tr_ReceiveBuffer && (t->si_TrackKind & ROUTE_RECEIVED);
    const bool off = TrackOff(t);
    // The members of a pair share the track buffer: each clears its half
    // (a lone member the other half too).
    if (member) {
      if (!right || !pairedWithPrevious) ClearSide(trackBuffer, 1 - SideOf(t), frames, offset);
      ClearSide(trackBuffer, SideOf(t), frames, offset);
    }
    bool rendered = false;
    if (!off && !member && TrackPlaysInput(t)) {
      // A monitoring track plays its input in place of its objects.
      CopyMonitorInput(t, trackBuffer, offset, frames);
      rendered = true;
    } else if (!off && (received || HasObjectsInSpan(p, t, position, spanEnd))) {
      // In copy mode the object overwrites the whole span, so clearing would be wasted work. If
      // rr_CopyMode is still set after the render, no object did so and the clearing is made up
      // for.
      if (!member && !copy) ClearFrames(trackBuffer, frames, offset);
      request->rr_CopyMode = copy;
      if (!RenderTrackObjects(unit, request, t, objectBuffer, trackBuffer, position, frames, offset, meterIndex))
        return 0;
      // No object wrote the span: it is cleared instead.
      if (request->rr_CopyMode) ClearFrames(trackBuffer, frames, offset);
      request->rr_CopyMode = 0;
      // Added after the objects, because an object in copy mode would overwrite the received
      // signal.
      if (received) AddFrames(trackBuffer, routing->tr_ReceiveBuffer, offset, frames, 0);
      rendered = true;
    }
    // c. Silence.
    auto silentNow = [&](const void* buffer) {
      return member ? IsSilentSide(buffer, SideOf(t), frames, offset) : IsSilentBuffer(buffer, 2, 0, frames, offset);
    };
    bool silent = !rendered || silentNow(trackBuffer);
    // Tracks from index 1000 on share the last entry.
    TrackRenderState& ts = index < kMaxTracks ? gTracks[index] : gTracks[kMaxTracks - 1];
    ts.ts_Peak[0] = ts.ts_Peak[1] = 0;
    if (g_ClipCountLeft) ts.ts_Peak[0] = kOverloadPeak;
    if (g_ClipCountRight) ts.ts_Peak[1] = kOverloadPeak;
    // d. The track's stages.
    void* result = At(trackBuffer, offset);
    // An echo goes on sounding over the silence after the objects.
    if (rendered && (!silent || TrackEchoOn(t)) && !(t->si_Flags2 & SF2_NO_EFFECTS)) {
      CEffectLock lock;
      // Left to the left member of a pair: the right member works in the same buffer and would
      // invert its partner's side a second time.
      if ((t->si_TrackFlags & TF_INVERT_LEFT) && !right) InvertLeftChannel(trackBuffer, offset, frames);
      TrackStageContext c{};
      c.tc_Project = p;
      c.tc_Track = t;
      c.tc_TrackIndex = index;
      c.tc_Offset = offset;
      c.tc_Frames = frames;
      c.tc_Position = position;
      c.tc_NoEffects = request->rr_NoEffects;
      const LONG channels = member ? 1 : 2;
      if (g_MixResolution == MIX_16BIT)
        ProcessTrackStages16(p, t, index, channels, static_cast<SHORT*>(result), frames, &c);
      else
        ProcessTrackStagesFloat(p, t, index, channels, static_cast<float*>(result), frames, &c);
      // The panorama may have moved a stereo track into the other buffer.
      if (!member && c.tc_Buffer) result = c.tc_Buffer;
      // `result` already stands at the span and is tested with offset 0, while a member is tested
      // on its side of the shared buffer.
      silent = member ? IsSilentSide(trackBuffer, SideOf(t), frames, offset) : IsSilentBuffer(result, 2, 0, frames, 0);
      if (g_ClipCountLeft) ts.ts_Peak[0] = kOverloadPeak;
      if (g_ClipCountRight) ts.ts_Peak[1] = kOverloadPeak;
    }
    if (silent)
      t->si_Flags2 |= SF2_TRACK_SILENT;
    else
      t->si_Flags2 &= ~static_cast<DWORD>(SF2_TRACK_SILENT);
    const bool audible = rendered && !silent && !(t->si_Flags2 & SF2_NOT_ROUTED) && !off;
    // A pair is routed with its right member (a lone member by itself).
    if (member && pairedWithNext) {
      // Nothing is routed yet, as the right half is still missing from the buffer. The result is
      // remembered, so that a silent right member does not drop an audible left one.
      partnerAudible = audible;
      continue;
    }
    const bool route = member ? (audible || partnerAudible) : audible;
    partnerAudible = false;
    // e. Meters.
    if (meterIndex >= 0 && (!member || right)) {
      // The overload is queued at the buffer's position ahead of the window entries.
      // MeasureBufferPeaks only raises the peaks.
      if (ts.ts_Peak[0] == kOverloadPeak) QueueMeterEntry(unit, unit->pu_PlayedOffset, kOverloadPeak, 0, index, 0, 0, 0);
      if (ts.ts_Peak[1] == kOverloadPeak) QueueMeterEntry(unit, unit->pu_PlayedOffset, 0, kOverloadPeak, index, 0, 0, 0);
      MeasureBufferPeaks(unit, result, 0, frames, &ts.ts_Peak[0], &ts.ts_Peak[1], meterIndex, 0, t, 1);
    }
    if (!route) continue;
    // f. Routing.
    if (!RoutedToSubmix(t)) {
      // AddFrames counts saturations in g_ClipCountThird. The difference goes to gMixClips and the
      // counter is put back, so that other users of it do not see the clips of this mix.
      const LONG before = g_ClipCountThird;
      AddFrames(At(mixBuffer, offset), result, 0, frames, 0);
      gMixClips += g_ClipCountThird - before;
      g_ClipCountThird = before;
    } else {
      const LONG target = GetTrackRouting(t)->tr_Target;
      // A target further up the list has already been mixed in this pass and could not take the
      // signal any more.
      if (target > index) SendToSubmix(p, GetVipTrack(p, target), result, offset, frames);
    }
  }
  // What the master sees: the saturations of the 16-bit mix (on both sides).
  g_ClipCountLeft = g_ClipCountRight = gMixClips;
  // 5. The read-ahead goes on from the end of the span.
  SetCachePosition(p, spanEnd);
  return 1;
}

// ---- Passes -----------------------------------------------------------------------------------

// At the end of the play range: a pending move into the loop evaluates the
// range again; over the cut, play goes on from the cut's end (true).
static bool ContinueOverCut(AudioOutUnit* unit, RenderRequest* request, ProjektInfo* p) {
  if (unit->pu_PlayFlags & PF_INTO_LOOP) {
    // Cleared before the evaluation, which then computes the normal pass.
    unit->pu_PlayFlags &= ~static_cast<DWORD>(PF_INTO_LOOP);
    EvaluatePlayRange(unit, request);
  }
  if (!(unit->pu_PlayFlags & PF_OVER_CUT)) return false;
  // -1 lies outside any range, so EvaluatePlayRange sets the position to the start of the new
  // pass, or to its end when playing backward.
  request->rr_Position = -1;
  // Replaces the flags as a whole; with PF_OVER_CUT gone the cut is crossed once.
  unit->pu_PlayFlags = PF_FROM_CUT_END;
  EvaluatePlayRange(unit, request);
  ResetProjectEffectStates(p);
  return true;
}

int RenderForward(AudioOutUnit* unit, RenderRequest* request, void* buffer, void* trackBuffer, void* objectBuffer,
                  LONG frames, LONG offset, LONG meterIndex) {
  ProjektInfo* p = unit->pu_Project;
  UnitRenderState& s = StateOf(unit);
  EvaluatePlayRange(unit, request);
  // 0 means failure. Once the end was reached, 1 is returned with nothing mixed, so the caller's
  // cleared buffer remains silence.
  if (s.us_RenderState != RENDER_NORMAL) return 1;
  LONG left = frames;
  // Each round mixes one piece. In a range of 0 to 1000, position 900 with 512 frames mixes 900 to
  // 1000, jumps back and mixes 0 to 412. The limit of 64 ends a sequence that makes no progress.
  for (int guard = 0; guard < 64 && left > 0; ++guard) {
    const LONG pos = request->rr_Position;
    const LONG end = request->rr_PlayEnd;
    // 1. All of it before the end.
    if (pos + left <= end) {
      if (!MixTracks(unit, request, buffer, trackBuffer, objectBuffer, pos, left, offset, meterIndex)) return 0;
      request->rr_Position = pos + left;
      s.us_Ahead += left;
      return 2;
    }
    // 2. Up to the end.
    const LONG n = end - pos;
    if (n > 0) {
      if (!MixTracks(unit, request, buffer, trackBuffer, objectBuffer, pos, n, offset, meterIndex)) return 0;
      s.us_Ahead += n;
      offset += n;
      left -= n;
      request->rr_Position = end;
    }
    // 4. Over the cut: on from the cut's end.
    if (ContinueOverCut(unit, request, p)) continue;
    // Read again here, because ContinueOverCut may have changed the flags and the range.
    const DWORD flags = unit->pu_PlayFlags;
    // 3. The end, or the loop.
    const LONG start = request->rr_PlayStart;
    const LONG loop = request->rr_PlayEnd - start;
    // Play ends when stop is set, when it was to run to the project's end and got there, or when
    // there is nothing to loop over.
    if ((flags & PF_STOP_SET) || ((flags & PF_TO_PROJECT_END) && request->rr_PlayEnd == p->pi_Length) || loop <= 0) {
      g_PlaybackEndReached = 1;
      s.us_RenderState = RENDER_END;
      request->rr_Position = start;
      return 1;
    }
    ResetProjectEffectStates(p);
    ResetEffectState(unit->pu_Resampler);
    g_PlaybackEndReached = 0;
    request->rr_Position = start;
    // The read-ahead is sent to the loop start before that span is mixed.
    SetCachePosition(p, start);
    // A loop shorter than the rest is mixed once and then repeated by copying. With a loop of 100
    // and 250 frames left, the copies fill 150 and play goes on at start + 50.
    if (left >= loop) {
      if (!MixTracks(unit, request, buffer, trackBuffer, objectBuffer, start, loop, offset, meterIndex)) return 0;
      ReplicateLoop(buffer, offset + left, offset, offset + loop);
      s.us_Ahead += left;
      request->rr_Position = start + left % loop;
      return 1;
    }
  }
  return 1;
}

int RenderBackward(AudioOutUnit* unit, RenderRequest* request, void* buffer, void* trackBuffer, void* objectBuffer,
                   LONG frames, LONG offset, LONG meterIndex) {
  ProjektInfo* p = unit->pu_Project;
  UnitRenderState& s = StateOf(unit);
  const LONG fb = MixFrameBytes();
  EvaluatePlayRange(unit, request);
  if (s.us_RenderState != RENDER_NORMAL) return 1;
  LONG left = frames;
  for (int guard = 0; guard < 64 && left > 0; ++guard) {
    // The upper edge of what is still to be played, not a frame itself. With position 1000 and 256
    // frames, 744 to 1000 is mixed forward, reversed in place, and the position becomes 744.
    const LONG pos = request->rr_Position;
    const LONG start = request->rr_PlayStart;
    if (pos - left >= start) {
      if (!MixTracks(unit, request, buffer, trackBuffer, objectBuffer, pos - left, left, offset, meterIndex)) return 0;
      ReverseFrames(buffer, offset, left, fb);
      request->rr_Position = pos - left;
      s.us_Ahead += left;
      return 2;
    }
    const LONG n = pos - start;
    if (n > 0) {
      if (!MixTracks(unit, request, buffer, trackBuffer, objectBuffer, start, n, offset, meterIndex)) return 0;
      // Each piece is reversed by itself; reversing the finished buffer would also swap the order
      // of the pieces.
      ReverseFrames(buffer, offset, n, fb);
      s.us_Ahead += n;
      offset += n;
      left -= n;
      request->rr_Position = start;
    }
    // 4. Over the cut: on from the cut's end.
    if (ContinueOverCut(unit, request, p)) continue;
    const DWORD flags = unit->pu_PlayFlags;
    const LONG end = request->rr_PlayEnd;
    const LONG loop = end - request->rr_PlayStart;
    if ((flags & PF_STOP_SET) || loop <= 0) {
      g_PlaybackEndReached = 1;
      s.us_RenderState = RENDER_END;
      request->rr_Position = end;
      return 1;
    }
    ResetProjectEffectStates(p);
    ResetEffectState(unit->pu_Resampler);
    g_PlaybackEndReached = 0;
    request->rr_Position = end;
    if (left >= loop) {
      if (!MixTracks(unit, request, buffer, trackBuffer, objectBuffer, request->rr_PlayStart, loop, offset, meterIndex))
        return 0;
      // Reversed before it is repeated, so that the copies run backward too. With the end at 600,
      // a loop of 100 and 250 frames left, play goes on at 550.
      ReverseFrames(buffer, offset, loop, fb);
      ReplicateLoop(buffer, offset + left, offset, offset + loop);
      s.us_Ahead += left;
      request->rr_Position = end - left % loop;
      return 1;
    }
  }
  return 1;
}

int PullMixInput(EffectPull* pull) {
  if (!pull) return 0;
  // The effect hands back the EffectPull it was given. The cast is valid because that is the first
  // member of PullRequest, and it has to stay there.
  auto* r = reinterpret_cast<PullRequest*>(pull);
  if (!r->pr_Unit || !r->pr_Request || !r->pr_Unit->pu_Project) return 0;
  const LONG format = pull->ep_Format;
  if (format != FRAMES_INT16 && format != FRAMES_FLOAT) return -1;
  // The frames are mixed straight into the caller's buffer, so its format must be that of the
  // current mix resolution.
  if (format != MixFormat()) return -1;
  const LONG fb = FrameBytes(format);
  if (!pull->ep_Buffer || pull->ep_Bytes < fb) return 1;
  // MixTracks adds into the buffer, so it must start silent; the same silence remains after the
  // end of playback.
  std::memset(pull->ep_Buffer, 0, static_cast<size_t>(pull->ep_Bytes));
  const LONG frames = pull->ep_Bytes / fb;
  // The work buffers are sized for rr_Frames, but a resampler may ask for more: at double speed
  // 1024 output frames can take 2048 input frames, which are mixed in two steps.
  const LONG step = std::max<LONG>(r->pr_Request->rr_Frames, 1);
  BYTE* out = static_cast<BYTE*>(pull->ep_Buffer);
  for (LONG done = 0; done < frames;) {
    const LONG n = std::min(step, frames - done);
    const int ok = pull->ep_Forward
                       ? RenderForward(r->pr_Unit, r->pr_Request, out + static_cast<size_t>(done) * fb, r->pr_TrackBuffer,
                                       r->pr_ObjectBuffer, n, 0, r->pr_MeterIndex)
                       : RenderBackward(r->pr_Unit, r->pr_Request, out + static_cast<size_t>(done) * fb,
                                        r->pr_TrackBuffer, r->pr_ObjectBuffer, n, 0, r->pr_MeterIndex);
    if (!ok) return 0;
    done += n;
  }
  return 1;
}

// ---- Master ------------------------------------------------------------------------------------

int ApplyMasterOutput(AudioOutUnit* unit, RenderRequest*, void* buffer, void* secondBuffer, LONG, LONG frames,
                      LONG offset, LONG meterIndex) {
  if (g_OfflineRenderActive) return 1;
  ProjektInfo* p = unit->pu_Project;
  CEffectLock lock;
  MixerChannel* master = GetMixerChannel(p, 0);
  if (!master) return 0;
  UnitRenderState& s = StateOf(unit);
  // 1. Who drives the master meters.
  const bool drives = OutputsOf(unit) <= 1 || unit->pu_SyncUnit;
  const LONG target = -1;
  auto silentNow = [&] {
    return IsSilentBuffer(buffer, 2, 0, frames, offset) && (!secondBuffer || IsSilentBuffer(secondBuffer, 2, 0, frames, offset));
  };
  s.us_Silent = silentNow();
  // 2. The output stage.
  if (!(master->mc_Flags & MC_OUTPUT_BYPASS) && !s.us_Silent) {
    if (g_MixResolution == MIX_16BIT)
      ApplyMasterMonoFold16(p, reinterpret_cast<SHORT*>(At(buffer, offset)), frames);
    else
      ApplyMasterMonoFoldFloat(p, reinterpret_cast<float*>(At(buffer, offset)), frames);
  }
  // 3.
  s.us_Silent = silentNow();
  // 4. Meters.
  if (meterIndex < 0) return 1;
  const LONG clipLeft = g_ClipCountLeft, clipRight = g_ClipCountRight;
  // Both sides are overloaded, so measuring could add nothing and the windows are skipped.
  if (clipLeft && clipRight) {
    s.us_MasterPeak[0] = s.us_MasterPeak[1] = kOverloadPeak;
    if (drives && unit->pu_Window) QueueMeterEntry(unit, unit->pu_PlayedOffset, kOverloadPeak, kOverloadPeak, target, 0, 0, 0);
    return 1;
  }
  if (!drives) return 1;
  if (clipLeft) QueueMeterEntry(unit, unit->pu_PlayedOffset, kOverloadPeak, 0, target, 0, 0, 0);
  if (clipRight) QueueMeterEntry(unit, unit->pu_PlayedOffset, 0, kOverloadPeak, target, 0, 0, 0);
  MeasureBufferPeaks(unit, buffer, offset, frames, &s.us_MasterPeak[0], &s.us_MasterPeak[1], meterIndex, 0, nullptr, 1);
  // Put back after the measurement, so that a clipped side reads as overload whatever peak was
  // found.
  if (clipLeft) s.us_MasterPeak[0] = kOverloadPeak;
  if (clipRight) s.us_MasterPeak[1] = kOverloadPeak;
  for (int c = 0; c < 2; ++c) {
    // The factor is 1/32767, so a peak of 32767 is about 0 dB. The 0.1 keeps the logarithm finite:
    // silence gives about -110 dB, below the hold value's start of -100.
    const float db = static_cast<float>(20.0 * std::log10((s.us_MasterPeak[c] + 0.1) * 3.051850947599719e-05));
    if (db > g_MasterPeakHoldDb[c]) g_MasterPeakHoldDb[c] = db;
  }
  return 1;
}

int RenderMasterChain(AudioOutUnit* unit, RenderRequest* request, void* mixBuffer, void* trackBuffer,
                      void* objectBuffer, LONG position, LONG frames, LONG offset, LONG meterIndex) {
  UnitRenderState& s = StateOf(unit);
  const double q = QuantisedSpeed(request->rr_Speed);
  const LONG format = MixFormat();
  const LONG fb = FrameBytes(format);
  PullRequest& pull = s.us_Pull;
  // The buffer is left empty here; the effect, or the straight path below, fills it in. Direction
  // travels in the last field, since the resampler is given the speed without its sign.
  pull.pr_Pull = EffectPull{nullptr, 0, format, position, q > 0.0 ? 1 : 0};
  pull.pr_Unit = unit;
  pull.pr_Request = request;
  pull.pr_TrackBuffer = trackBuffer;
  pull.pr_ObjectBuffer = objectBuffer;
  pull.pr_MeterIndex = meterIndex;
  // Cleared once per buffer and not per span, so that the clips of several pulls add up.
  gMixClips = 0;
  // Standing still: nothing moves, the mix stays silent.
  if (std::fabs(q) < 1.0 / 65536.0) {
    ApplyMasterOutput(unit, request, mixBuffer, nullptr, position, frames, offset, meterIndex);
    return 1;
  }
  const bool vari = IsVarispeed(q);
  // 1. The output's chain; the unit's own resampler steps aside for it.
  CAudioEffChain* chain = nullptr;
  if (!g_OfflineRenderActive) {
    MixerChannel* channel = OutputChannel(unit);
    chain = channel ? FirstChain(channel->mc_Chains, channel->mc_ChainCount) : nullptr;
    // Two resamplers must not run one after the other. When a chain takes over, the unit's own
    // stops, and the chain is stopped too so that it starts afresh.
    if (chain && IsLocallyPlaying(unit->pu_Resampler)) {
      unit->pu_Resampler->LocalPlayStop();
      chain->LocalPlayStop();
    }
  }
  // 2. Without a chain, varispeed needs the unit's own resampler.
  if (!chain && vari && !unit->pu_Resampler) {
    if (CAudioEffect* r = CreateAudioEffect(EFFECT_RESAMPLER)) {
      r->SwitchOn(1, 0, 0);
      r->GlobalPlayStart();
      unit->pu_Resampler = r;
    }
  }
  CAudioEffect* run = chain ? chain : unit->pu_Resampler;
  // 3. Through the chain.
  if (run) {
    CEffectLock lock;
    CAudioEffect* resampler = run;
    if (chain) {
      // The search for the resampler is enclosed in an iteration, which must be ended before the
      // chain runs.
      chain->BeginIteration();
      resampler = chain->FindFirstEff(EFFECT_RESAMPLER, 0);
      chain->EndIteration();
    }
    // A chain may lack a resampler; it then runs without a change of speed.
    if (resampler) {
      if (vari && !resampler->CheckOn(0)) resampler->SwitchOn(1, 0, 0);
      resampler->SetParameterValue(0, static_cast<float>(std::fabs(q)), 1, 0);
    }
    // An effect about to start holds no pulled frames, so the count of frames ahead begins at 0.
    if (!IsLocallyPlaying(run)) {
      s.us_Ahead = 0;
      s.us_Reported = position;
    }
    // 0 is success here, unlike the render functions, where 0 is failure. The position is kept
    // from being negative.
    if (RunOutputEffect(run, At(mixBuffer, offset), static_cast<DWORD>(frames * fb), &pull.pr_Pull, PullMixInput, format,
                        std::max<LONG>(position, 0)) == 0) {
      ApplyMasterOutput(unit, request, mixBuffer, nullptr, position, frames, offset, meterIndex);
      return 1;
    }
    // A failed effect may have left part of a buffer behind; silence goes out in its place.
    ClearFrames(mixBuffer, frames, offset);
    return 0;
  }
  // 4. Straight.
  pull.pr_Pull.ep_Buffer = At(mixBuffer, offset);
  pull.pr_Pull.ep_Bytes = frames * fb;
  // Refusals of -1 and failures of 0 both become 0 for the caller.
  const int r = PullMixInput(&pull.pr_Pull) > 0 ? 1 : 0;
  ApplyMasterOutput(unit, request, mixBuffer, nullptr, position, frames, offset, meterIndex);
  return r;
}

int RenderVipMix(RenderRequest* request, AudioOutUnit* unit, void* outBuffer, float* floatBuffer, void* trackBuffer,
                 void* objectBuffer, LONG frames, LONG meterIndex) {
  ProjektInfo* p = unit->pu_Project;
  // Cleared for all tracks, so a track not rendered in this buffer reads as 0 and not as its last
  // peak.
  for (TrackRenderState& t : gTracks) t.ts_Peak[0] = t.ts_Peak[1] = 0;
  // A 16-bit mix is made in the device buffer itself; a float mix needs its own buffer and is
  // converted at the end.
  void* mix = g_MixResolution == MIX_16BIT ? outBuffer : static_cast<void*>(floatBuffer);
  if (!mix) return 0;
  ClearFrames(mix, frames, 0);
  int result = RenderMasterChain(unit, request, mix, trackBuffer, objectBuffer, request->rr_Position, frames, 0, meterIndex);
  // Recording of the output into the unit's target project.
  MixerChannel* master = GetMixerChannel(p, 0);
  MixerChannel* own = OutputsOf(unit) > 1 ? FindMixerChannelByDevice(p, unit->pu_DeviceIndex) : nullptr;
  // Either channel's flag starts the recording: the master's, or with several outputs the one of
  // this unit's device.
  const bool record = (master && (master->mc_Flags & MC_RECORD_OUTPUT)) || (own && (own->mc_Flags & MC_RECORD_OUTPUT));
  if (record && unit->pu_TakeProject) {
    CListLock lock;
    // The take gets the mix after the effects and the master stage but before the device
    // conversion, so it keeps the full mix resolution. A failure is reported, yet the buffer is
    // still converted below.
    if (!lock.IsHeld() || !AppendToTake(unit->pu_TakeProject, mix, frames)) {
      g_OutputRecordError = 1;
      result = 0;
    }
  }
  if (g_MixResolution == MIX_FLOAT) ConvertMixToOutput(unit->pu_OutputFormat, outBuffer, floatBuffer, frames);
  return result;
}

int RenderVipBuffer(AudioOutUnit* unit, LONG meterIndex) {
  if (!unit || !unit->pu_Project || unit->pu_Project->pi_Type != PROJECT_VIP) return 0;
  if (g_MixResolution != MIX_16BIT && g_MixResolution != MIX_FLOAT) return 0;
  ProjektInfo* p = unit->pu_Project;
  const LONG frames = unit->pu_Frames;
  const LONG index = unit->pu_CurrentBuffer;
  if (frames < 1 || index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  InstallTrackMixStages();
  UnitRenderState& s = StateOf(unit);
  // A new playback: the render and the master chain start afresh.
  if (unit->pu_PlayedOffset == 0) {
    s.us_RenderState = RENDER_NORMAL;
    s.us_Ahead = 0;
    s.us_Declick = 0;
    s.us_Reported = unit->pu_ReadPosition;
    s.us_MasterPeak[0] = s.us_MasterPeak[1] = 0;
    if (MixerChannel* c = OutputChannel(unit))
      if (CAudioEffChain* chain = FirstChain(c->mc_Chains, c->mc_ChainCount)) {
        // Stopped as well as reset, so that RenderMasterChain finds it not playing and starts its
        // counters again.
        chain->LocalPlayStop();
        ResetEffectState(chain);
      }
    if (CAudioEffect* own = unit->pu_Resampler) {
      own->LocalPlayStop();
      ResetEffectState(own);
    }
  }
  // Work buffers: the unit's own where it has them.
  const LONG bytes = frames * 8 + kBufferMargin;
  void* track = unit->pu_ChannelBuffers[0] && unit->pu_ChannelBufferBytes[0] >= frames * 8
                    ? static_cast<void*>(unit->pu_ChannelBuffers[0])
                    : EnsureBuffer(s.us_Track, s.us_TrackBytes, bytes);
  void* object = unit->pu_ChannelBuffers[1] && unit->pu_ChannelBufferBytes[1] >= frames * 8
                     ? static_cast<void*>(unit->pu_ChannelBuffers[1])
                     : EnsureBuffer(s.us_Object, s.us_ObjectBytes, bytes);
  void* pan = unit->pu_RenderBuffer && unit->pu_RenderBufferBytes >= frames * 8
                  ? static_cast<void*>(unit->pu_RenderBuffer)
                  : EnsureBuffer(s.us_Pan, s.us_PanBytes, bytes);
  // The float mix buffer has no substitute: if the unit's own is missing or too small, a float
  // render returns 0, while a 16-bit render does without it.
  float* floatMix = unit->pu_MixBuffer && unit->pu_MixBufferBytes >= frames * 8 ? unit->pu_MixBuffer : nullptr;
  if (!track || !object || !pan || (g_MixResolution == MIX_FLOAT && !floatMix)) return 0;
  // 1. The request.
  RenderRequest& r = s.us_Request;
  r = RenderRequest{};
  r.rr_Position = unit->pu_ReadPosition;
  r.rr_RangeStart = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  r.rr_RangeEnd = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  r.rr_Speed = std::clamp(unit->pu_UnitSpeed, -2.0, 2.0);
  r.rr_TrackBuffer = track;
  r.rr_ObjectBuffer = object;
  r.rr_PanBuffer = pan;
  r.rr_OutputFormat = unit->pu_OutputFormat;
  r.rr_MeterIndex = meterIndex;
  r.rr_Frames = frames;
  r.rr_Headroom = GetProjectMixHeadroom(p);
  // 2. The visualisation's timing, and the master peaks of this buffer.
  if (unit->pu_SyncUnit) NoteOsciBufferSent(index);
  s.us_MasterPeak[0] = s.us_MasterPeak[1] = 0;
  // Saved before the mix moves rr_Position, to tell the unit where this buffer began.
  const LONG first = r.rr_Position;
  // 4. The mix.
  BYTE* out = unit->pu_Buffers[index];
  // On failure the unit's position and played offset stay as they were.
  if (!RenderVipMix(&r, unit, out, floatMix, track, object, frames, meterIndex)) return 0;
  // 5. The span that becomes audible.
  const LONG played = static_cast<LONG>(std::fabs(r.rr_Speed) * frames);
  s.us_Ahead = std::max<LONG>(0, s.us_Ahead - played);
  // 7. The jump declick: the previous buffer is with the device already, so
  // the fade goes to the head of this one.
  if (s.us_Declick & DECLICK_FADE_OUT) s.us_Declick = (s.us_Declick & ~static_cast<DWORD>(DECLICK_FADE_OUT)) | DECLICK_FADE_IN;
  if (s.us_Declick & DECLICK_FADE_IN) FadePlayEdges(unit, &r, out, frames);
  // 8. The position back into the unit.
  unit->pu_ReadPosition = r.rr_Position;
  unit->pu_RenderPosition = first;
  unit->pu_PlayEnd = r.rr_PlayEnd;
  if (s.us_RenderState == RENDER_END) {
    unit->pu_EndReached = 1;
    g_PlaybackEndReached = 1;
    // Moves on from END_PLAYING alone, so that a state set further along is not turned back.
    if (unit->pu_EndState == END_PLAYING) unit->pu_EndState = END_RENDERED;
  }
  // Counts device frames whatever the speed. Being above 0 from now on, it also keeps the next
  // call from starting a new playback.
  unit->pu_PlayedOffset += frames;
  return 1;
}
