// Set-up of the mix render tests: the playback set-up (settings defaults,
// main frame, play units), sources made as RAM wave projects whose block
// memory is filled directly, virtual projects with tracks and objects, and
// a unit without a device that renders one buffer at a time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"

class MixFixture : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    if (HasFatalFailure()) return;
    savedResolution_ = g_MixResolution;
    savedDither_ = g_Settings.DitherFlags;
    savedStudio_ = g_Settings.StudioBuffer;
    g_Settings.DitherFlags = 1;
    g_Settings.StudioBuffer = kFrames;
    g_MixResolution = MIX_FLOAT;
    g_EffectTailMillis = 0;
    g_OutputRecordError = 0;
    g_PlayAll = 0;
    g_BackToStart = 0;
  }

  void TearDown() override {
    CloseAllAudioOutUnits();
    for (AudioOutUnit& u : g_AudioOutUnits) ReleaseEffect(&u.pu_Resampler);
    TakeMeterEntries(0x7FFFFFFFFFFFFFFFLL);
    for (ProjektInfo* v : vips_) {
      FreeMasterFXChain(v);
      FreeTrackReceiveBuffers(v, nullptr);
      SetProjectMixHeadroom(v, 0);
      DeleteProjekt(v);
    }
    for (ProjektInfo* w : waves_) DeleteProjekt(w);
    vips_.clear();
    waves_.clear();
    SelectMixProject(nullptr);
    g_MixResolution = savedResolution_;
    g_Settings.DitherFlags = savedDither_;
    g_Settings.StudioBuffer = savedStudio_;
    g_EffectTailMillis = 0;
    FreeObjectRenderBuffers();
    PlaybackFixture::TearDown();
  }

  static constexpr LONG kFrames = 1024;

  // A RAM wave project of `frames` frames; value(frame, channel) gives
  // every sample in the stored unit (8-bit signed, 16-bit, or float).
  ProjektInfo* Source(LONG frames, LONG channels, LONG bits, const std::function<double(LONG, int)>& value) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = frames;
    params.pp_Sample.sp_Bits = bits;
    params.pp_Sample.sp_CreationFlags = SI_RAM | (channels == 2 ? SI_STEREO : SI_ONE_CHANNEL);
    std::strcpy(params.pp_Name, "source");
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    waves_.push_back(p);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    const LONG size = si->si_BytesPerSample;
    for (auto* be = FirstEntry<BlockEntry>(&si->si_Blocks); be; be = NextEntry(be))
      for (LONG i = be->be_First; i < be->be_End; ++i) {
        const double v = value(i / channels, static_cast<int>(i % channels));
        BYTE* at = be->be_Memory + static_cast<size_t>(i - be->be_First) * size;
        if (size == 1) {
          *reinterpret_cast<signed char*>(at) = static_cast<signed char>(v);
        } else if (size == 2) {
          *reinterpret_cast<SHORT*>(at) = static_cast<SHORT>(v);
        } else {
          float f = static_cast<float>(v);
          std::memcpy(at, &f, 4);
        }
      }
    return p;
  }
  // A constant stereo 16-bit source.
  ProjektInfo* Constant(LONG frames, SHORT left, SHORT right) {
    return Source(frames, 2, 16, [=](LONG, int c) { return c ? right : left; });
  }

  // A virtual project of stereo tracks (or, with `paired`, of linked mono pairs).
  ProjektInfo* Vip(LONG tracks, LONG length, bool paired = false) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_VIP;
    params.pp_Channels = tracks;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = length;
    params.pp_Sample.sp_Bits = 16;
    params.pp_TemplateIndex = paired ? 2 : 6;
    std::strcpy(params.pp_Name, "mix");
    ProjektInfo* v = CreateProjekt(&params);
    EXPECT_NE(v, nullptr);
    if (v) {
      vips_.push_back(v);
      LONG i = 0;
      for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t), ++i) t->si_TrackIndex = i;
    }
    return v;
  }

  static SampleInfo* TrackOf(ProjektInfo* v, LONG n) { return GetVipTrack(v, n); }

  // An object [start, end) on the track playing `source` from `sourceStart`.
  static PlayListEntry* Object(SampleInfo* track, ProjektInfo* source, LONG start, LONG end, LONG sourceStart = 0) {
    return PlaceObject(track, source, FirstEntry<SampleInfo>(&source->pi_Channels), start, end, sourceStart);
  }


  // Opens unit 0 without a device for the project, at `position`.
  AudioOutUnit* Open(ProjektInfo* v, LONG position = 0) {
    CloseAllAudioOutUnits();
    SelectMixProject(v);
    AudioOutUnit* u = &g_AudioOutUnits[0];
    u->pu_SyncUnit = 1;
    EXPECT_EQ(OpenAudioOutUnit(u, v, -1, nullptr), 1);
    u->pu_ReadPosition = u->pu_StartPosition = position;
    u->pu_PlayedOffset = 0;
    return u;
  }

  // Renders the next buffer and returns its 16-bit samples.
  static std::vector<SHORT> Render(AudioOutUnit* u, int expectResult = 1) {
    u->pu_CurrentBuffer = 0;
    EXPECT_EQ(FillPlayBuffer(u, 1, 0, nullptr), expectResult);
    const SHORT* s = reinterpret_cast<const SHORT*>(u->pu_Buffers[0]);
    return std::vector<SHORT>(s, s + 2 * static_cast<size_t>(u->pu_Frames));
  }

  // One buffer of a fresh unit at `position`.
  std::vector<SHORT> RenderAt(ProjektInfo* v, LONG position = 0) { return Render(Open(v, position)); }

  // Every allocation class's byte count.
  static std::vector<LONG> MemoryCounts() {
    std::vector<LONG> c;
    for (int i = 0; i < kMemTypeCount; ++i) c.push_back(GetMemTypeCount(i));
    return c;
  }

  std::vector<ProjektInfo*> vips_;
  std::vector<ProjektInfo*> waves_;

 private:
  LONG savedResolution_ = MIX_FLOAT;
  LONG savedDither_ = 1;
  LONG savedStudio_ = 16384;
};
