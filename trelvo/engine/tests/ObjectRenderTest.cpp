// The render of objects into their track: cuts at the next object, fades of
// each curve, volume, headroom, the channel stage, 8-bit and mono sources,
// linked mono pairs, loop objects shorter than a buffer and the object
// resampler carrying its state from span to span.
#include <gtest/gtest.h>

#include <cmath>

#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/VipLinks.h"

namespace {

constexpr LONG kLen = 44100;

class ObjectRenderTest : public MixFixture {
 protected:
  // One stereo track holding one object of a constant source.
  PlayListEntry* OneObject(SHORT left, SHORT right, LONG start = 0, LONG end = kLen) {
    vip_ = Vip(1, kLen);
    if (!vip_) return nullptr;
    return Object(TrackOf(vip_, 0), Constant(kLen, left, right), start, end);
  }
  std::vector<SHORT> Play(LONG position = 0) { return RenderAt(vip_, position); }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(ObjectRenderTest, AnObjectIsCutAtTheNextUnlessThatOneOverlaps) {
  for (bool overlap : {false, true}) {
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    SampleInfo* t = TrackOf(v, 0);
    Object(t, Constant(kLen, 1000, 1000), 0, kLen);
    PlayListEntry* next = Object(t, Constant(kLen, 30, 30), 500, kLen);
    if (overlap) next->ple_Flags |= OF_CROSSFADE;
    std::vector<SHORT> out = RenderAt(v);
    EXPECT_EQ(out[2 * 499], 1000);
    EXPECT_EQ(out[2 * 500], overlap ? 1030 : 30) << overlap;
  }
}

TEST_F(ObjectRenderTest, ObjectVolumeScalesTheBody) {
  struct Case {
    LONG volume;
    SHORT expect;
  } cases[] = {{65535, 20001}, {0, 0}, {32768, 10001}, {13107, 4000}};
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      PlayListEntry* o = OneObject(20001, -20001);
      ASSERT_NE(o, nullptr);
      o->ple_Volume = c.volume;
      std::vector<SHORT> out = Play();
      EXPECT_NEAR(out[100], c.expect, 1) << resolution << " " << c.volume;
      EXPECT_NEAR(out[101], -c.expect, 1) << resolution << " " << c.volume;
    }
}

// Fade-in of 1000 frames over a constant 20000; the gain at a quarter of
// the fade by curve (interleaved samples: the left sample of frame 250 is
// sample 500 of 2000).
TEST_F(ObjectRenderTest, FadeInCurvesGiveTheirGains) {
  struct Case {
    DWORD flags;
    SHORT curve;
    double gain;
  } cases[] = {
      {0, 0, 0.25},                               // straight
      {0, 100, 2 * 0.25 - 0.25 * 0.25},           // double initial slope
      {0, -100, 0.25 * 0.25},                     // flat start
      {OF_FADE_IN_COSINE, 100, 0.5 * (1 - std::cos(3.1415925 * 0.25))},
      {OF_FADE_IN_COSINE, 0, 0.25},
      {OF_FADE_IN_COSINE, 50, 0.25 * (1 - std::cos(3.1415925 * 0.25)) + 0.5 * 0.25},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      PlayListEntry* o = OneObject(20000, 20000);
      ASSERT_NE(o, nullptr);
      o->ple_FadeInLength = 1000;
      o->ple_FadeInShape = c.curve;
      o->ple_Flags |= c.flags;
      std::vector<SHORT> out = Play();
      EXPECT_NEAR(out[500], 20000 * c.gain, 2) << resolution << " " << c.flags << " " << c.curve;
      EXPECT_NEAR(out[0], 0, 1);
      EXPECT_EQ(out[2 * 1000], 20000);
    }
}

// A fade-out acts only on tracks with flag 0x1000 and without the object's
// no-fade-out state; a fade-in acts on every track.
TEST_F(ObjectRenderTest, FadeOutsNeedTheTrackFlag) {
  struct Case {
    DWORD trackFlags;
    DWORD state;
    bool fades;
  } cases[] = {{0, 0, false}, {TF_FADE_OUTS, 0, true}, {TF_FADE_OUTS, OBJ_NO_FADE_OUT, false}};
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      PlayListEntry* o = OneObject(20000, 20000, 0, 1000);
      ASSERT_NE(o, nullptr);
      SampleInfo* t = TrackOf(vip_, 0);
      t->si_TrackFlags = (t->si_TrackFlags & ~static_cast<DWORD>(TF_FADE_OUTS)) | c.trackFlags;
      o->ple_KindFlags |= c.state;
      o->ple_FadeOutLength = 400;
      o->ple_Flags |= OF_FADE_OUT_COSINE;
      o->ple_FadeOutShape = 0;
      std::vector<SHORT> out = Play();
      EXPECT_EQ(out[2 * 599], 20000);
      // Halfway through the fade-out.
      EXPECT_NEAR(out[2 * 800], c.fades ? 10000 : 20000, 2) << resolution << " " << c.trackFlags << " " << c.state;
      EXPECT_EQ(out[2 * 1000], 0);
    }
}

// An object that covers the buffer writes the track in copy mode also where
// a stage of it (here a straight fade-out of 30000 frames from frame 14100)
// begins inside the buffer, and in a buffer that lies wholly in the fade.
TEST_F(ObjectRenderTest, AFadeOutThatStartsInsideACoveredBufferKeepsItsGains) {
  constexpr LONG kFadeStart = kLen - 30000;
  struct Case {
    LONG position;  // where the buffer starts
    LONG frame;     // a frame of the buffer
    double gain;
  } cases[] = {
      {kFadeStart - 100, 99, 1.0},
      {kFadeStart - 100, 100, 1.0},
      {kFadeStart - 100, 600, 1.0 - 500.0 / 30000},
      {kFadeStart + 15000, 0, 0.5},
      {kFadeStart + 15000, 900, 1.0 - 15900.0 / 30000},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      PlayListEntry* o = OneObject(20000, -20000);
      ASSERT_NE(o, nullptr);
      SampleInfo* t = TrackOf(vip_, 0);
      t->si_TrackFlags |= TF_FADE_OUTS;
      o->ple_FadeOutLength = 30000;
      o->ple_FadeOutShape = 0;
      std::vector<SHORT> out = Play(c.position);
      ASSERT_GT(out.size(), static_cast<size_t>(2 * c.frame + 1));
      EXPECT_NEAR(out[2 * c.frame], 20000 * c.gain, 2) << resolution << " " << c.position << " " << c.frame;
      EXPECT_NEAR(out[2 * c.frame + 1], -20000 * c.gain, 2) << resolution << " " << c.position << " " << c.frame;
    }
}

// The 16-bit engine shifts by the headroom; the float engine scales by
// 10^(-0.3 n).
TEST_F(ObjectRenderTest, MixHeadroomAttenuatesEveryObject) {
  struct Case {
    LONG resolution;
    LONG bits;
    double expect;
  } cases[] = {{MIX_16BIT, 1, 8000}, {MIX_16BIT, 3, 2000},
               {MIX_FLOAT, 1, 16000 * std::pow(10.0, -0.3)}, {MIX_FLOAT, 3, 16000 * std::pow(10.0, -0.9)}};
  for (const Case& c : cases) {
    g_MixResolution = c.resolution;
    PlayListEntry* o = OneObject(16000, -16000);
    ASSERT_NE(o, nullptr);
    SetProjectMixHeadroom(vip_, c.bits);
    std::vector<SHORT> out = Play();
    EXPECT_NEAR(out[10], c.expect, 1) << c.resolution << " " << c.bits;
    EXPECT_NEAR(out[11], -c.expect, 1) << c.resolution << " " << c.bits;
  }
}

TEST_F(ObjectRenderTest, ChannelStageBalancesPansSwapsAndMutes) {
  struct Case {
    DWORD flagsA;
    DWORD flagsB;
    float first, second;
    double left, right;
  } cases[] = {
      {0, 0, 0.5f, 0.0f, 5000, 4000},                                       // balance: left x 0.5
      {0, 0, -0.25f, 0.0f, 10000, 3000},                                    // right x 0.75
      {OBJ_PAN_LAW, 0, 0.5f, 0.0f, 0.3 * 10000, 0.8 * 4000},
      {OBJ_PAN_LAW, 0, -0.5f, 0.0f, 0.8 * 10000, 0.3 * 4000},
      {OBJ_PAN_LAW, 0, 0.0f, 0.0f, 0.6 * 10000, 0.6 * 4000},
      {OBJ_CHANNEL_MATRIX, 0, -1.0f, 1.0f, 10000, 4000},                    // the identity
      {OBJ_CHANNEL_MATRIX, 0, 0.0f, 0.0f, 0.6 * 14000, 0.6 * 14000},
      {0, OBJ_CHANNEL_GAINS, -0.5f, 0.5f, 5000, 6000},
      {OBJ_SWAP_CHANNELS, 0, 0.0f, 0.0f, 4000, 10000},
      {OF_MUTE_LEFT, 0, 0.0f, 0.0f, 0, 4000},
      {OF_MUTE_RIGHT, 0, 0.0f, 0.0f, 10000, 0},
      {OF_MUTE_LEFT | OF_MUTE_RIGHT, 0, 0.0f, 0.0f, 0, 0},
      {DWORD{OBJ_NO_CHANNEL_STAGES} | DWORD{OF_MUTE_LEFT}, 0, 0.5f, 0.0f, 10000, 4000},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      PlayListEntry* o = OneObject(10000, 4000);
      ASSERT_NE(o, nullptr);
      o->ple_Flags |= c.flagsA;
      o->ple_Flags2 |= c.flagsB;
      ASSERT_EQ(SetObjectPanorama(o, c.first, c.second), 1);
      std::vector<SHORT> out = Play();
      EXPECT_NEAR(out[20], c.left, 2) << resolution << " " << c.flagsA << " " << c.first;
      EXPECT_NEAR(out[21], c.right, 2) << resolution << " " << c.flagsA << " " << c.first;
    }
  // A muted object is silent.
  PlayListEntry* o = OneObject(10000, 4000);
  o->ple_KindFlags |= OBJ_MUTED;
  EXPECT_EQ(Play()[20], 0);
}

// 8-bit and float sources in both engines; mono sources reach both
// channels of a stereo track.
TEST_F(ObjectRenderTest, SourcesOfEverySizeAndMonoWidening) {
  struct Case {
    LONG channels, bits;
    double value;
    SHORT left, right;
  } cases[] = {
      {2, 8, 64, 16384, 16384}, {1, 8, -32, -8192, -8192}, {1, 16, 1234, 1234, 1234}, {2, 32, 0.25, 8192, 8192},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      ProjektInfo* v = Vip(1, kLen);
      ASSERT_NE(v, nullptr);
      ProjektInfo* s = Source(kLen, c.channels, c.bits, [&](LONG, int) { return c.value; });
      ASSERT_NE(s, nullptr);
      Object(TrackOf(v, 0), s, 0, kLen);
      std::vector<SHORT> out = RenderAt(v);
      EXPECT_EQ(out[40], c.left) << resolution << " " << c.channels << " " << c.bits;
      EXPECT_EQ(out[41], c.right) << resolution << " " << c.channels << " " << c.bits;
    }
}

// The members of a linked mono pair share the buffer: the left member's
// object plays on the left only, the right member's on the right.
TEST_F(ObjectRenderTest, LinkedMonoPairMembersKeepTheirSides) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(2, kLen, true);
    ASSERT_NE(v, nullptr);
    SampleInfo* left = TrackOf(v, 0);
    SampleInfo* right = TrackOf(v, 1);
    ASSERT_EQ(left->si_Channels, 1);
    ASSERT_TRUE(right->si_Flags & SI_RIGHT);
    ProjektInfo* mono = Source(kLen, 1, 16, [](LONG, int) { return 3000; });
    Object(left, mono, 0, kLen);
    std::vector<SHORT> out = RenderAt(v);
    EXPECT_EQ(out[0], 3000) << resolution;
    EXPECT_EQ(out[1], 0) << resolution;
    Object(right, Source(kLen, 1, 16, [](LONG, int) { return -700; }), 0, kLen);
    out = RenderAt(v);
    EXPECT_EQ(out[0], 3000) << resolution;
    EXPECT_EQ(out[1], -700) << resolution;
  }
}

TEST_F(ObjectRenderTest, LoopObjectShorterThanABufferRepeatsInside) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    ProjektInfo* s = Source(1000, 2, 16, [](LONG f, int) { return f; });
    PlayListEntry* o = Object(TrackOf(v, 0), s, 0, kLen);
    o->ple_Flags |= OF_LOOP;
    o->ple_LoopStart = 10;
    o->ple_LoopEnd = 110;
    std::vector<SHORT> out = RenderAt(v);
    // Straight up to the loop start, then round the loop.
    EXPECT_EQ(out[2 * 5], 5);
    for (LONG f = 10; f < kFrames; f += 7) ASSERT_EQ(out[2 * f], 10 + (f - 10) % 100) << f;
    // A later buffer folds into the loop by whole loop lengths.
    out = RenderAt(v, 5000);
    EXPECT_EQ(out[0], 10 + (5000 - 10) % 100);
  }
}

// Rate factor 0.5: the ramp advances half a step per frame (behind the
// interpolator's delay of a few frames), and two spans one after the other
// equal one span over both.
TEST_F(ObjectRenderTest, ResamplerCarriesItsStateAcrossSpans) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    ProjektInfo* s = Source(kLen, 2, 16, [](LONG f, int) { return 2 * f; });
    PlayListEntry* o = Object(TrackOf(v, 0), s, 0, kLen);
    o->ple_RateFactor = 0.5f;
    o->ple_Flags2 |= OF2_PLAIN_RESAMPLING;
    o->ple_PlayState.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> a = Render(u);
    std::vector<SHORT> b = Render(u);
    const LONG delay = 100 - a[2 * 100];
    EXPECT_GE(delay, 0);
    EXPECT_LE(delay, 4);
    for (LONG f = 10; f < kFrames; f += 51) ASSERT_NEAR(a[2 * f], f - delay, 1) << resolution << " " << f;
    for (LONG f = 0; f < kFrames; f += 51) ASSERT_NEAR(b[2 * f], kFrames + f - delay, 1) << resolution << " " << f;
    // One buffer of twice the size over the same two halves.
    g_Settings.StudioBuffer = 2 * kFrames;
    ResetObjectResamplerState(o);
    AudioOutUnit* w = Open(v);
    ASSERT_EQ(w->pu_Frames, 2 * kFrames);
    std::vector<SHORT> whole = Render(w);
    g_Settings.StudioBuffer = kFrames;
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(whole, a) << resolution;
  }
}

// An object with a running effect chain goes on for the effect tail after
// its end (silence through its effects); its chain stops once the tail is
// over, at once without a tail.
TEST_F(ObjectRenderTest, EffectTailKeepsTheChainRunningPastTheEnd) {
  struct Case {
    LONG tailMillis;
    bool runningAfterFirst;
  } cases[] = {{10, true}, {0, false}};
  for (const Case& c : cases) {
    g_EffectTailMillis = c.tailMillis;
    PlayListEntry* o = OneObject(5000, -5000, 0, 1000);
    ASSERT_NE(o, nullptr);
    const LONG types[] = {101};
    ASSERT_EQ(CreateEffectChainArray(&o->ple_FXChains, &o->ple_FXChainCount, types, 1), 1);
    CAudioEffChain* chain = FirstChain(o->ple_FXChains, o->ple_FXChainCount);
    ASSERT_NE(chain, nullptr);
    chain->GetEffectAt(0)->SwitchOn(1, 0, 0);
    ASSERT_TRUE(AnyChainEffectOn(o->ple_FXChains, o->ple_FXChainCount));
    AudioOutUnit* u = Open(vip_);
    std::vector<SHORT> out = Render(u);
    EXPECT_EQ(out[2 * 999], 5000) << c.tailMillis;
    EXPECT_EQ(out[2 * 999 + 1], -5000) << c.tailMillis;
    EXPECT_EQ(out[2 * 1000], 0) << c.tailMillis;
    // The tail of 441 frames ends in the second buffer.
    EXPECT_EQ(chain->TestStateFlag(EFFECT_LOCAL_PLAYING) != 0, c.runningAfterFirst) << c.tailMillis;
    out = Render(u);
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(chain->TestStateFlag(EFFECT_LOCAL_PLAYING)) << c.tailMillis;
    CloseAllAudioOutUnits();
    FreeEffectChainArray(&o->ple_FXChains, &o->ple_FXChainCount);
  }
  g_EffectTailMillis = 0;
}

// Object values as a damaged project file may hold: the render neither
// crashes nor reads outside the source, and what lies outside the object
// stays silent.
TEST_F(ObjectRenderTest, AbsurdObjectValuesRenderWithoutHarm) {
  struct Case {
    const char* what;
    std::function<void(PlayListEntry*)> set;
  } cases[] = {
      {"negative fades", [](PlayListEntry* o) { o->ple_FadeInLength = o->ple_FadeOutLength = -500; }},
      {"fades longer than the object", [](PlayListEntry* o) { o->ple_FadeInLength = o->ple_FadeOutLength = 0x7FFFFFFF; }},
      {"curves out of range", [](PlayListEntry* o) {
         o->ple_FadeInLength = 300;
         o->ple_FadeInShape = 32767;
         o->ple_FadeOutShape = -32768;
       }},
      {"loop end before its start", [](PlayListEntry* o) {
         o->ple_Flags |= OF_LOOP;
         o->ple_LoopStart = 900;
         o->ple_LoopEnd = 100;
       }},
      {"loop past the source", [](PlayListEntry* o) {
         o->ple_Flags |= OF_LOOP;
         o->ple_LoopStart = 5000;
         o->ple_LoopEnd = 0x7FFFFFFF;
       }},
      {"source start past the source", [](PlayListEntry* o) { o->ple_SourceStart = 0x7FFFFF00; }},
      {"negative source start", [](PlayListEntry* o) { o->ple_SourceStart = -0x7FFFFF00; }},
      {"huge rate factor", [](PlayListEntry* o) {
         o->ple_RateFactor = 1e30f;
         o->ple_PlayState.ops_ResampleMode = RESAMPLE_OFF;
       }},
      {"tiny resampled rate", [](PlayListEntry* o) {
         o->ple_RateFactor = 1e-30f;
         o->ple_PlayState.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
       }},
      {"volume out of range", [](PlayListEntry* o) { o->ple_Volume = -7; }},
      {"end before start", [](PlayListEntry* o) { o->ple_EndZeit = o->ple_StartZeit - 10; }},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      vip_ = Vip(1, kLen);
      ASSERT_NE(vip_, nullptr);
      ProjektInfo* s = Source(2000, 2, 16, [](LONG f, int) { return f; });
      PlayListEntry* o = Object(TrackOf(vip_, 0), s, 100, 3000);
      ASSERT_NE(o, nullptr);
      c.set(o);
      SCOPED_TRACE(c.what);
      AudioOutUnit* u = Open(vip_, 0);
      std::vector<SHORT> out = Render(u);
      EXPECT_EQ(out[2 * 99], 0) << c.what;  // before the object
      // A read that cannot be served fails the buffer (the playback step
      // treats it as failed); either way nothing is read or written astray.
      for (int i = 0; i < 3; ++i) {
        u->pu_CurrentBuffer = 0;
        FillPlayBuffer(u, 1, 0, nullptr);
      }
      // Past the object's end everything is silent again.
      out = RenderAt(vip_, 3000);
      EXPECT_EQ(out[0], 0) << c.what;
    }
}

TEST_F(ObjectRenderTest, CopyModeFollowsTheObjectsInTheSpan) {
  PlayListEntry o{};
  o.ple_StartZeit = 1000;
  o.ple_EndZeit = 5000;
  o.ple_FadeInLength = 500;
  struct Case {
    LONG start, end;
    int before, expect;
  } cases[] = {
      {2000, 3000, 0, 1},  // the body holds the span
      {1200, 1800, 1, 0},  // the fade-in meets it
      {4000, 6000, 0, 0},  // the span runs past the end
      {0, 500, 1, 1},      // not met: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(CheckObjectInSpan(&o, c.start, c.end, c.before), c.expect) << c.start;
  o.ple_KindFlags = OBJ_SKIP;
  EXPECT_EQ(CheckObjectInSpan(&o, 2000, 3000, 0), 0);
}

}  // namespace

namespace {

class BeatAndStretchTest : public MixFixture {
 protected:
  // `buffers` buffers of the object of a one-track project, one after the other.
  std::vector<SHORT> PlayObject(ProjektInfo* source, float rate, LONG mode, LONG buffers) {
    ProjektInfo* v = Vip(1, 10 * kLen);
    if (!v) return {};
    PlayListEntry* o = Object(TrackOf(v, 0), source, 0, 10 * kLen);
    o->ple_RateFactor = rate;
    // The flag that chooses the mode when playback starts.
    if (mode == RESAMPLE_STRETCH_BEATS) o->ple_Flags2 |= OF2_BEAT_MARKERS;
    o->ple_PlayState.ops_ResampleMode = mode;
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> all;
    for (LONG b = 0; b < buffers; ++b) {
      std::vector<SHORT> part = Render(u);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }
  // `buffers` buffers of the project from its start.
  std::vector<SHORT> PlayProject(ProjektInfo* v, LONG buffers) {
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> all;
    for (LONG b = 0; b < buffers; ++b) {
      std::vector<SHORT> part = Render(u);
      all.insert(all.end(), part.begin(), part.end());
    }
    CloseAllAudioOutUnits();
    return all;
  }
  // Whether numpy finds the tone of the left channel (after its first 4096
  // frames) within 0.5 % of `hz`.
  bool SoundsAt(const std::vector<SHORT>& all, double hz) {
    const std::string raw = dir_ + "/tone.raw";
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f) return false;
    std::fwrite(all.data(), sizeof(SHORT), all.size(), f);
    std::fclose(f);
    const std::string model = "/usr/bin/python3 '" TEST_SOURCE_DIR "/tone_frequency.py' '" + raw + "' 44100 4096 " +
                              std::to_string(hz);
    return std::system(model.c_str()) == 0;
  }
  static std::vector<LONG> Positions(const ObjectPullRecord& r) {
    std::vector<LONG> v;
    for (auto* e = FirstEntry<PlayListEntry>(const_cast<ListHeader*>(&r.opr_Beats)); e; e = NextEntry(e)) {
      EXPECT_STREQ(e->ple_Name, "Beat");
      EXPECT_EQ(e->ple_EndZeit, e->ple_StartZeit);
      v.push_back(e->ple_StartZeit);
    }
    return v;
  }
};

// "Beat" markers (in any case) of a source become entries of the read at
// their place in it; a read of a stretched object that passes the source's
// end gets one there.
TEST_F(BeatAndStretchTest, BeatMarkersBecomeEntriesOfTheRead) {
  ProjektInfo* s = Source(1000, 2, 16, [](LONG, int) { return 100; });
  ASSERT_NE(s, nullptr);
  const std::pair<LONG, const char*> markers[] = {{100, "Beat"}, {250, "beat"}, {300, "Intro"}, {900, "BEAT"}, {950, "Beats"}};
  for (const auto& [at, name] : markers) ASSERT_NE(NewCursorEntry(s, at, name), nullptr);
  EXPECT_EQ(CountBeatMarkers(s), 3);
  ObjectPullRecord r{};
  InitBeatEntries(&r);
  // [250, 900): the first frame of the read belongs to it, the end not.
  CopyBeatMarkers(&r, s, 250, 650, 50);
  AddBeatEntry(&r, 7);
  EXPECT_EQ(Positions(r), (std::vector<LONG>{50, 7}));
  FreeBeatEntries(&r);
  EXPECT_EQ(r.opr_BeatCount, 0);

  ProjektInfo* v = Vip(1, kLen);
  ASSERT_NE(v, nullptr);
  PlayListEntry* o = Object(TrackOf(v, 0), s, 0, kLen);
  o->ple_PlayState.ops_ResampleMode = RESAMPLE_STRETCH;
  std::vector<float> out(2 * 800);
  struct Read {
    LONGLONG from;
    std::vector<LONG> beats;
  } reads[] = {{800, {100, 200}}, {50, {50, 200}}, {960, {40}}};
  for (const Read& k : reads) {
    r.opr_Object = o;
    r.opr_ReadSource = 1;
    r.opr_SourcePosition = k.from;
    r.opr_PositionSet = 1;
    r.opr_Pull.ep_Format = FRAMES_FLOAT;
    r.opr_Pull.ep_Buffer = out.data();
    r.opr_Pull.ep_Bytes = static_cast<LONG>(out.size() * sizeof(float));
    ASSERT_EQ(ReadObjectFrames(&r.opr_Pull), 1);
    EXPECT_EQ(Positions(r), k.beats) << k.from;
  }
  FreeBeatEntries(&r);
}

// The stretcher plays an object at another length and its own pitch: a
// constant stays constant (its segments' crossfades add up to one), a
// factor of 1 gives the source back, and at half speed a 441 Hz tone keeps
// its 882 zero crossings a second.
TEST_F(BeatAndStretchTest, TheStretchEngineKeepsLevelAndPitch) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    std::vector<SHORT> level = PlayObject(Constant(kLen, 10000, -6000), 0.5f, RESAMPLE_STRETCH, 8);
    ASSERT_EQ(level.size(), 2u * 8 * kFrames);
    for (size_t f = 0; f < level.size() / 2; f += 97) {
      ASSERT_NEAR(level[2 * f], 10000, 2) << resolution << " " << f;
      ASSERT_NEAR(level[2 * f + 1], -6000, 2) << resolution << " " << f;
    }
    ProjektInfo* ramp = Source(kLen, 2, 16, [](LONG f, int c) { return c ? -(f % 20000) : f % 20000; });
    std::vector<SHORT> same = PlayObject(ramp, 1.0f, RESAMPLE_STRETCH, 6);
    for (size_t f = 0; f < same.size() / 2; f += 37) {
      ASSERT_NEAR(same[2 * f], static_cast<LONG>(f % 20000), 1) << resolution << " " << f;
      ASSERT_NEAR(same[2 * f + 1], -static_cast<LONG>(f % 20000), 1) << resolution << " " << f;
    }
    ProjektInfo* tone = Source(2 * kLen, 2, 16, [](LONG f, int) { return 12000.0 * std::sin(2 * M_PI * 441.0 * f / 44100); });
    std::vector<SHORT> slow = PlayObject(tone, 0.5f, RESAMPLE_STRETCH, 44);
    int crossings = 0;
    const size_t from = 4096, to = from + 40000;
    ASSERT_GE(slow.size() / 2, to);
    for (size_t f = from + 1; f < to; ++f)
      if ((slow[2 * (f - 1)] < 0) != (slow[2 * f] < 0)) ++crossings;
    EXPECT_NEAR(crossings, 2.0 * 441 * 40000 / 44100, 12) << resolution;
  }
}

// A selected object pitched by whole semitones plays its 441 Hz tone at
// 441 x 2^(semitones / 12) (numpy measures it within 0.5 %) through the
// time-stretch engine, at its own speed: the object still reads its source
// one frame per frame, so its length stays.
TEST_F(BeatAndStretchTest, APitchedObjectSoundsAtItsInterval) {
  struct Case {
    double semitones;
    LONG resolution;
  } cases[] = {{12, MIX_16BIT}, {12, MIX_FLOAT}, {-12, MIX_FLOAT}, {7, MIX_16BIT}};
  for (const Case& k : cases) {
    g_MixResolution = k.resolution;
    ProjektInfo* tone = Source(12 * kLen, 2, 16, [](LONG f, int) { return 12000.0 * std::sin(2 * M_PI * 441.0 * f / 44100); });
    ProjektInfo* v = Vip(1, 10 * kLen);
    ASSERT_NE(v, nullptr);
    PlayListEntry* o = Object(TrackOf(v, 0), tone, 0, 10 * kLen);
    o->ple_Flags |= OF_SELECTED;
    ShiftSelectedObjectsPitch(v, k.semitones);
    EXPECT_EQ(o->ple_PlayState.ops_ResampleMode, RESAMPLE_STRETCH) << k.semitones;
    EXPECT_FLOAT_EQ(o->ple_RateFactor, 1.0f);
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> all;
    for (LONG b = 0; b < 48; ++b) {
      std::vector<SHORT> part = Render(u);
      all.insert(all.end(), part.begin(), part.end());
    }
    CloseAllAudioOutUnits();
    const std::string raw = dir_ + "/pitched.raw";
    FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(all.data(), sizeof(SHORT), all.size(), f);
    std::fclose(f);
    const double expected = 441.0 * std::exp2(k.semitones / 12.0);
    const std::string model = "/usr/bin/python3 '" TEST_SOURCE_DIR "/tone_frequency.py' '" + raw + "' 44100 4096 " +
                              std::to_string(expected);
    EXPECT_EQ(std::system(model.c_str()), 0) << k.semitones << " " << k.resolution;
  }
}

// An object of beat material (mode 4) whose beats were never examined
// plays its first block in the standard mode and runs the beat check once:
// a click every quarter second is usable beat material, a single click is
// not, and an object longer than 4,000,000 samples never is. Either way it
// keeps playing (its clicks come out).
TEST_F(BeatAndStretchTest, TheBeatCheckRunsOnceAndDecidesTheBeatMode) {
  struct Case {
    const char* what;
    LONG frames;
    LONG every;  // frames between clicks; 0: one click
    DWORD flags;
  } cases[] = {
      {"regular clicks", 8 * 11025, 11025, 0xC0},
      {"one click", 8 * 11025, 0, 0x80},
      {"too long", 2000001, 11025, 0x80},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g_MixResolution = MIX_16BIT;
    ProjektInfo* s = Source(k.frames, 2, 16, [&](LONG f, int) {
      const LONG at = k.every ? f % k.every : f - 2000;
      return at >= 0 && at < 40 ? 20000.0 * std::sin(2 * M_PI * at / 40.0) : 0.0;
    });
    ASSERT_NE(s, nullptr);
    ProjektInfo* v = Vip(1, 10 * kLen);
    ASSERT_NE(v, nullptr);
    // At speed 0.75 the object spans all of its source.
    PlayListEntry* o = Object(TrackOf(v, 0), s, 0, static_cast<LONG>(k.frames / 0.75));
    o->ple_RateFactor = 0.75f;
    o->ple_Flags2 |= OF2_BEAT_MARKERS;
    o->ple_PlayState.ops_ResampleMode = RESAMPLE_STRETCH_BEATS;
    AudioOutUnit* u = Open(v);
    SHORT peak = 0;
    // Past the second click (the first is faded in by its segment).
    for (LONG b = 0; b < 24; ++b) {
      const std::vector<SHORT> part = Render(u);
      if (b == 0) {
        EXPECT_EQ(o->ple_PlayState.ops_BeatFlags, k.flags);
      }
      for (SHORT x : part) peak = std::max(peak, x);
    }
    EXPECT_EQ(o->ple_PlayState.ops_BeatFlags, k.flags);
    EXPECT_GT(peak, 10000);
    CloseAllAudioOutUnits();
  }
}

// A 48 kHz source placed in a 44.1 kHz project plays resampled at its own
// pitch: its rate factor comes from the rates, not from a stretch, so the
// playback start keeps it on the plain resampler (a 1000 Hz tone stays
// 1000 Hz, and the object lasts as long as the source). Pitched an octave
// up it goes through the time-stretch engine and sounds at 2000 Hz; a
// stretch by the end edge keeps the source's pitch too.
TEST_F(BeatAndStretchTest, ASourceAtAnotherRateKeepsItsPitch) {
  struct Case {
    const char* what;
    double semitones;
    double stretch;  // 0: none
    LONG mode;
    double hz;
  } cases[] = {
      {"as placed", 0, 0, RESAMPLE_FIXED_RATIO, 1000},
      {"an octave up", 12, 0, RESAMPLE_STRETCH, 2000},
      {"stretched", 0, 1.25, RESAMPLE_STRETCH, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g_MixResolution = MIX_FLOAT;
    constexpr LONG kSourceFrames = 12 * 48000 / 10;
    ProjektInfo* tone =
        Source(kSourceFrames, 2, 16, [](LONG f, int) { return 12000.0 * std::sin(2 * M_PI * 1000.0 * f / 48000); });
    ASSERT_NE(tone, nullptr);
    tone->pi_Rate = 48000;
    FirstEntry<SampleInfo>(&tone->pi_Channels)->si_Rate = 48000;
    tone->pi_RangeInfo.ri_Left = 0;
    tone->pi_RangeInfo.ri_Right = kSourceFrames;
    ProjektInfo* v = Vip(1, 60 * kLen);
    ASSERT_NE(v, nullptr);
    g_GlobalInfo->gi_CurrentWaveProject = tone;
    PlayListEntry* o = InsertWaveObjects(v, 0, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, nullptr, 1);
    g_GlobalInfo->gi_CurrentWaveProject = nullptr;
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->ple_RateFactor, 48000.0f / 44100.0f);
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, static_cast<LONG>(kSourceFrames / (48000.0 / 44100.0)));
    EXPECT_EQ(o->ple_PlayState.ops_ResampleMode, RESAMPLE_FIXED_RATIO);
    if (k.semitones != 0) {
      o->ple_Flags |= OF_SELECTED;
      ShiftSelectedObjectsPitch(v, k.semitones);
    }
    if (k.stretch != 0) {
      const double x = o->ple_RateFactor;
      const EndStretch stretch{x, k.stretch * x, x};
      ExtendObjectEnd(o, 0, &stretch);
      EXPECT_NEAR(ObjectStretch(o), k.stretch, 1e-5);
    }
    const std::vector<SHORT> all = PlayProject(v, 40);
    // The playback start chose the mode again.
    EXPECT_EQ(o->ple_PlayState.ops_ResampleMode, k.mode);
    EXPECT_TRUE(SoundsAt(all, k.hz));
  }
}

}  // namespace

namespace {
// An effect that counts its resets.
class ResetCounter : public CAudioEffect {
 public:
  ResetCounter() : CAudioEffect(0, EFFECT_CAN_SYNCH) {}
  LONG GetEffectType() override { return 500; }
  int CalcEffect(void*, DWORD) override { return 0; }
  void OnReset() override { ++resets; }
  int resets = 0;
};
}  // namespace

// A turn of the play direction drops what every resampler carried over:
// the objects' fixed-ratio states, the output chain's effects and the
// unit's own varispeed stream.
TEST_F(BeatAndStretchTest, ADirectionChangeResetsTheResamplers) {
  ProjektInfo* tone = Source(4 * kLen, 2, 16, [](LONG f, int) { return 12000.0 * std::sin(2 * M_PI * 441.0 * f / 44100); });
  ProjektInfo* v = Vip(1, 2 * kLen);
  ASSERT_NE(v, nullptr);
  PlayListEntry* o = Object(TrackOf(v, 0), tone, 0, 2 * kLen);
  o->ple_RateFactor = 0.75f;
  o->ple_PlayState.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
  auto* counter = new ResetCounter;
  counter->SwitchOn(1, 0, 0);
  MixerChannel* master = GetMixerChannel(v, 0);
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(CreateEffectChainArray(&master->mc_Chains, &master->mc_ChainCount, nullptr, 0), 1);
  CAudioEffChain* chain = FirstChain(master->mc_Chains, master->mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  AudioOutUnit* u = Open(v);
  Render(u);
  Render(u);
  // It joins after the rendering: only its reset is looked at.
  ASSERT_EQ(chain->AddEffect(counter), EFFECT_OK);
  ASSERT_NE(GetObjectResampler(&o->ple_PlayState), nullptr);
  u->pu_Resample.lr_Fraction = 12345;
  const int before = counter->resets;
  ResetAfterDirectionChange(u);
  EXPECT_EQ(GetObjectResampler(&o->ple_PlayState), nullptr);
  EXPECT_EQ(counter->resets, before + 1);
  EXPECT_EQ(u->pu_Resample.lr_Fraction, 0);
  CloseAllAudioOutUnits();  // the chain holds the counter's only reference
}
