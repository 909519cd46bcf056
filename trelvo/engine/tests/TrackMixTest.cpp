// The volume and panorama stages of tracks in the render: fader and second
// volume value, fixed panorama, the volume envelope and a panorama envelope
// that crosses the centre inside a buffer.
#include <gtest/gtest.h>

#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/store/Lists.h"

namespace {

constexpr LONG kLen = 44100;

class TrackMixTest : public MixFixture {
 protected:
  // One stereo track with one constant object over the project.
  SampleInfo* ConstantTrack(SHORT left, SHORT right) {
    vip_ = Vip(1, kLen);
    if (!vip_) return nullptr;
    SampleInfo* t = TrackOf(vip_, 0);
    Object(t, Constant(kLen, left, right), 0, kLen);
    return t;
  }
  static void AddPoint(SampleInfo* t, int kind, LONG position, LONG value) {
    RubberListEntry* e = CreateRubberListEntry("TEST", __LINE__);
    ASSERT_NE(e, nullptr);
    e->rle_Position = position;
    e->rle_Value = value;
    EnvelopeRecord& r = t->si_Envelopes[kind];
    AddListTail(&r.er_Points, e, &r.er_Count);
  }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(TrackMixTest, FaderAndSecondVolumeScaleTheTrack) {
  struct Case {
    LONG fader, second;
    double gain;
  } cases[] = {{32767, 32767, 1.0},           {-32768, 32767, 0.0},
               {0, 32767, 32768.0 / 65535},   {32767, 0, 32768.0 / 65535},
               {0, 0, 0.25 * 65536 * 65536 / 65535.0 / 65535.0}};
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      SampleInfo* t = ConstantTrack(20000, -12000);
      ASSERT_NE(t, nullptr);
      t->si_Volume = c.fader;
      t->si_VolumeRef = c.second;
      std::vector<SHORT> out = RenderAt(vip_);
      EXPECT_NEAR(out[100], 20000 * c.gain, 1.5) << resolution << " " << c.fader << " " << c.second;
      EXPECT_NEAR(out[101], -12000 * c.gain, 1.5) << resolution << " " << c.fader << " " << c.second;
    }
}

TEST_F(TrackMixTest, PanoramaAttenuatesTheOtherSide) {
  struct Case {
    LONG pan;
    double left, right;
  } cases[] = {{0, 20000, 12000}, {16384, 10000, 12000}, {-16384, 20000, 6000}, {32767, 0, 12000}};
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      SampleInfo* t = ConstantTrack(20000, 12000);
      ASSERT_NE(t, nullptr);
      t->si_Pan = c.pan;
      std::vector<SHORT> out = RenderAt(vip_);
      EXPECT_NEAR(out[200], c.left, 1.5) << resolution << " " << c.pan;
      EXPECT_NEAR(out[201], c.right, 1.5) << resolution << " " << c.pan;
    }
}

// From silence at 0 to unity at frame 1000; switched off by its count.
TEST_F(TrackMixTest, VolumeEnvelopeRampsBetweenItsPoints) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    SampleInfo* t = ConstantTrack(20000, 20000);
    ASSERT_NE(t, nullptr);
    t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
    AddPoint(t, ENVELOPE_VOLUME, 0, -32768);
    AddPoint(t, ENVELOPE_VOLUME, 1000, 32767);
    std::vector<SHORT> out = RenderAt(vip_);
    EXPECT_NEAR(out[0], 0, 2) << resolution;
    // The ramp runs over the interleaved samples: the right sample of a
    // frame is half a frame's step further on.
    EXPECT_NEAR(out[2 * 250], 5000, 8) << resolution;
    EXPECT_NEAR(out[2 * 500 + 1], 10005, 8) << resolution;
    EXPECT_NEAR(out[2 * 1010], 20000, 3) << resolution;
    t->si_Envelopes[ENVELOPE_VOLUME].er_Count = kEnvelopeOff;
    out = RenderAt(vip_);
    EXPECT_EQ(out[0], 20000) << resolution;
  }
}

// From -16384 (left) at 0 to +16384 (right) at 1000: the right side comes
// up to unity by frame 500, then the left side goes down.
TEST_F(TrackMixTest, PanoramaEnvelopeSwitchesSidesAtTheCrossing) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    SampleInfo* t = ConstantTrack(16000, 16000);
    ASSERT_NE(t, nullptr);
    t->si_TrackFlags |= TF_PAN_ENVELOPE;
    AddPoint(t, ENVELOPE_PANORAMA, 0, -16384);
    AddPoint(t, ENVELOPE_PANORAMA, 1000, 16384);
    std::vector<SHORT> out = RenderAt(vip_);
    struct Check {
      LONG frame;
      double left, right;
    } checks[] = {{0, 16000, 8000}, {250, 16000, 12000}, {499, 16000, 16000},
                  {501, 16000, 16000}, {750, 12000, 16000}, {999, 8000, 16000}};
    for (const Check& k : checks) {
      EXPECT_NEAR(out[2 * k.frame], k.left, 40) << resolution << " " << k.frame;
      EXPECT_NEAR(out[2 * k.frame + 1], k.right, 40) << resolution << " " << k.frame;
    }
  }
}

// A crossing that is not in the middle of the segment: from -24000 at 0 to
// +8000 at 1000 the crossing lies at frame 750; the points are first held to
// the track's bounds (with bounds of +-16000 the segment runs from -16000 and
// crosses at 666).
TEST_F(TrackMixTest, ThePanoramaEnvelopeSplitsAtItsOwnCrossingWithinTheTracksBounds) {
  struct Check {
    LONG frame;
    double left, right;
  };
  struct Case {
    LONG bound;  // 0: the track's own
    std::vector<Check> checks;
  } cases[] = {
      {0, {{0, 16000, 4281}, {375, 16000, 10140}, {745, 16000, 15950}, {875, 14047, 16000}, {999, 12097, 16000}}},
      {16000, {{0, 16000, 8187}, {333, 16000, 12094}, {660, 16000, 15950}, {833, 14047, 16000}, {999, 12097, 16000}}},
  };
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT})
    for (const Case& c : cases) {
      g_MixResolution = resolution;
      SampleInfo* t = ConstantTrack(16000, 16000);
      ASSERT_NE(t, nullptr);
      if (c.bound) {
        t->si_MinValue = -c.bound;
        t->si_MaxValue = c.bound;
      }
      t->si_TrackFlags |= TF_PAN_ENVELOPE;
      AddPoint(t, ENVELOPE_PANORAMA, 0, -24000);
      AddPoint(t, ENVELOPE_PANORAMA, 1000, 8000);
      std::vector<SHORT> out = RenderAt(vip_);
      for (const Check& k : c.checks) {
        EXPECT_NEAR(out[2 * k.frame], k.left, 60) << resolution << " " << c.bound << " " << k.frame;
        EXPECT_NEAR(out[2 * k.frame + 1], k.right, 60) << resolution << " " << c.bound << " " << k.frame;
      }
    }
}

// Behind its last point the volume envelope runs back to the fader value at
// the project's end.
TEST_F(TrackMixTest, TheVolumeEnvelopeReturnsToTheFaderAtTheProjectEnd) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    SampleInfo* t = ConstantTrack(20000, 20000);
    ASSERT_NE(t, nullptr);
    t->si_Volume = -16384;  // a quarter
    t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
    AddPoint(t, ENVELOPE_VOLUME, 1000, 32767);
    const LONG middle = (1000 + kLen) / 2;
    struct Check {
      LONG position;
      double level;
    } checks[] = {{0, 5000}, {1000, 20000}, {middle, 12500}, {kLen - 1, 5000}};
    for (const Check& k : checks) {
      std::vector<SHORT> out = RenderAt(vip_, k.position);
      EXPECT_NEAR(out[0], k.level, 40) << resolution << " " << k.position;
    }
  }
}

}  // namespace
