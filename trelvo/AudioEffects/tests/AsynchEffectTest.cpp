// The asynchronous path: an effect asked for output pulls its input, reads
// ahead, restarts on jumps and keeps its input in order when switched off.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "trelvo/AudioEffects/tests/EffectTestSupport.h"
#include "trelvo/store/Memory.h"

namespace {

using fxtest::GainEffect;
using fxtest::Ramp;
using fxtest::RampSource;

constexpr LONG kFrames = 8;
// A frame of format 7 holds two 4-byte floats, so a block is 8 * 8 = 64 bytes or 16 samples.
// Positions count frames while Ramp counts samples, hence the factors of two in the expected
// values.
constexpr DWORD kBytes = kFrames * 8;

// Asks for one block in format 7 on both sides. The buffer is first filled with -1, so samples the
// effect leaves unwritten show up neither as ramp values nor as silence.
int Fill(CAudioEffect& e, std::vector<float>& out, RampSource& src, LONG position) {
  out.assign(kFrames * 2, -1.0f);
  return e.FillAudioBufferAsynchron(out.data(), kBytes, &src.pull, PULL_OBJECT_SOURCE, position, 7, 7, &RampSource::Fill);
}

std::vector<float> Scaled(std::vector<float> v, float g) {
  for (float& x : v) x *= g;
  return v;
}

TEST(AsynchEffect, TheFirstBlockComesInTheSameCall) {
  GainEffect e(2.0f);
  RampSource src;
  std::vector<float> out;
  ASSERT_EQ(Fill(e, out, src, 0), 0);
  EXPECT_EQ(out, Scaled(Ramp(0, kFrames * 2), 2.0f));
  EXPECT_TRUE(e.TestStateFlag(EFFECT_LOCAL_PLAYING));
  EXPECT_TRUE(e.TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC));
  LONG v = 0;
  e.GetFormatProperty(PROPERTY_INPUT_FORMAT, &v);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(src.calls, 1);
  EXPECT_EQ(e.PlayedPosition(), kFrames);
  EXPECT_EQ(e.PendingBytes(), 0);
  // The next block continues.
  ASSERT_EQ(Fill(e, out, src, kFrames), 0);
  EXPECT_EQ(out, Scaled(Ramp(kFrames * 2, kFrames * 2), 2.0f));
  // Position 8 is where the first block ended, so the second call continues the same local play
  // instead of starting another.
  EXPECT_EQ(e.localStarts, 1);
  // Off, the input passes unchanged.
  e.SwitchOn(0, 0, 0);
  ASSERT_EQ(Fill(e, out, src, 2 * kFrames), 0);
  // The third block begins at frame 16, which is sample 32 or 4 * kFrames. The ramp goes on there
  // without the gain.
  EXPECT_EQ(out, Ramp(4 * kFrames, kFrames * 2));
}

TEST(AsynchEffect, AJumpRestartsOnlyEffectsThatAskForIt) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    // The two capability words differ only in bit 0x400, so that bit alone decides whether a jump
    // restarts the effect.
    GainEffect e(1.0f, restart ? 0x403 : 0x3);
    RampSource src;
    std::vector<float> out;
    ASSERT_EQ(Fill(e, out, src, 0), 0);
    ASSERT_EQ(Fill(e, out, src, kFrames), 0);  // continues: no restart
    EXPECT_EQ(e.localStarts, 1);
    ASSERT_EQ(Fill(e, out, src, 1000), 0);  // jumps
    EXPECT_EQ(e.localStarts, restart ? 2 : 1);
    EXPECT_EQ(e.localStops, restart ? 1 : 0);
    // After a restart the position counts from the jump, 1000 + 8 = 1008. Without one it counts
    // the delivered blocks, 3 * 8 = 24, and ignores the position asked for.
    EXPECT_EQ(e.PlayedPosition(), restart ? 1000 + kFrames : 3 * kFrames);
  }
}

// An effect that reads `ahead` bytes beyond what it delivers: its output is
// its input, doubled, in order.
class LookAhead : public CAudioEffect {
 public:
  explicit LookAhead(DWORD ahead) : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH), ahead_(ahead) {}
  int FillAudioBuffer(void* samples, DWORD bytes) override {
    // This has to be read before PrefetchInput, because later calls rely on la_Start no longer
    // being null. Only the first call reads the extra ahead_ bytes; after that each call reads as
    // much as it delivers, so the lead stays constant.
    const bool first = GetLookAhead().la_Start == nullptr;
    BYTE* window = PrefetchInput(first ? bytes + ahead_ : bytes);
    if (!window) return -2;
    // The input not yet delivered lies in front of the new window.
    std::memcpy(samples, first ? window : window - ahead_, bytes);
    auto* f = static_cast<float*>(samples);
    for (DWORD i = 0; i < bytes / 4; ++i) f[i] *= 2.0f;
    return 0;
  }

 private:
  DWORD ahead_;
};

TEST(AsynchEffect, SwitchingOffWithInputReadAheadLeavesNoGapOrRepeat) {
  // Half a block ahead makes the leftover input run out in the middle of block 3, the first one
  // switched off. One and a half blocks fill block 3 completely and run out in the middle of block
  // 4.
  for (DWORD ahead : {kBytes / 2, kBytes * 3 / 2}) {
    SCOPED_TRACE(ahead);
    LookAhead e(ahead);
    RampSource src;
    std::vector<float> all, out;
    for (int block = 0; block < 7; ++block) {
      if (block == 3) e.SwitchOn(0, 0, 0);
      ASSERT_EQ(Fill(e, out, src, block * kFrames), 0) << block;
      // Undo the doubling of the blocks made while on.
      for (float& x : out) x = block < 3 ? x / 2.0f : x;
      all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_EQ(all, Ramp(0, all.size()));
    // Everything read ahead went out; the look-ahead is gone.
    EXPECT_EQ(e.PendingBytes(), 0);
    EXPECT_EQ(e.GetLookAhead().la_Start, nullptr);
  }
}

TEST(AsynchEffect, RefusalsOfDoAsynchronEffect) {
  GainEffect e;
  float block[16] = {};
  EXPECT_EQ(e.DoAsynchronEffect(nullptr, 64, nullptr), -3);
  // Three bytes are refused for their size, while the four bytes below pass that check and fail
  // only because nothing is playing.
  EXPECT_EQ(e.DoAsynchronEffect(block, 3, nullptr), -3);
  EXPECT_EQ(e.DoAsynchronEffect(block, 64, nullptr), -4);  // not playing locally
  EXPECT_EQ(e.DoAsynchronEffect(block, 4, nullptr), -4);
  GainEffect sync(1.0f, EFFECT_CAN_SYNCH);
  // This effect is not playing either, yet the answer is -1 and not -4: the missing capability is
  // reported first.
  EXPECT_EQ(sync.DoAsynchronEffect(block, 64, nullptr), -1);
  // A facade of the noise compound never processes.
  CAudioEffect* compound = CreateAudioEffect(EFFECT_NOISE_COMPOUND);
  CAudioEffect* facade = AsChain(compound)->GetEffectAt(0);
  EXPECT_EQ(facade->DoAsynchronEffect(block, 64, nullptr), -1);
  compound->CloseEffect();
  // A source that cannot be attached.
  RampSource src;
  EXPECT_EQ(e.SetAsynchSource(nullptr, PULL_OBJECT_SOURCE, 0, &RampSource::Fill), -2);
  EXPECT_EQ(e.SetAsynchSource(&src, PULL_OBJECT_SOURCE, -1, &RampSource::Fill), -2);
  EXPECT_EQ(e.SetAsynchSource(&src, 3, 0, &RampSource::Fill), -2);
  EXPECT_FALSE(e.TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC));
  // A nonzero sample shows that a pull without a source clears the buffer as well as returning an
  // error.
  block[0] = 5.0f;
  EXPECT_EQ(e.PullSourceBlock(block, 64), -4);
  EXPECT_EQ(block[0], 0.0f);
}

// A block that cannot be made is silent, with the reason.
TEST(AsynchEffect, RefusedStartsGiveSilence) {
  struct Case {
    const char* name;
    WORD caps;
    LONG position, input, output;
    int result;
  } cases[] = {{"float input, 16-bit output", 3, 0, 7, 6, -1},
               {"no position", 3, -1, 7, 7, -2},
               {"no size rule from the internal format", 0x0B, 0, 4, 4, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GainEffect e(1.0f, c.caps);
    RampSource src;
    // The 9.0 filling proves that a refused call writes the zeros itself.
    std::vector<float> out(kFrames * 2, 9.0f);
    EXPECT_EQ(e.FillAudioBufferAsynchron(out.data(), kBytes, &src.pull, PULL_OBJECT_SOURCE, c.position, c.input, c.output,
                                         &RampSource::Fill),
              c.result);
    EXPECT_EQ(out, std::vector<float>(kFrames * 2, 0.0f));
  }
}

// The source fails: the block is silent and the failure is reported.
TEST(AsynchEffect, AFailingSourceGivesSilenceAndAnError) {
  struct Case {
    int answer, result;
  } cases[] = {{0, -2}, {-1, -8}};
  for (const Case& c : cases) {
    GainEffect e;
    RampSource src;
    src.answer = c.answer;
    std::vector<float> out;
    EXPECT_EQ(Fill(e, out, src, 0), c.result) << c.answer;
    EXPECT_EQ(out, std::vector<float>(kFrames * 2, 0.0f)) << c.answer;
    src.answer = 1;
    // The same effect must deliver again once its source recovers; one failed block does not end
    // the play.
    EXPECT_EQ(Fill(e, out, src, kFrames), 0);
  }
}

TEST(AsynchEffect, FormatSizesAndConversions) {
  struct Size {
    DWORD bytes;
    LONG a, b;
    DWORD result;
  } sizes[] = {{800, 4, 7, 200}, {800, 7, 4, 0}, {800, 4, 5, 400}, {800, 4, 6, 400}, {800, 5, 7, 400},
               {800, 6, 7, 400}, {800, 7, 7, 800}, {0, 4, 7, 0},   {800, 5, 6, 0},   {800, 6, 5, 0}};
  // The result is the input size in format a that yields the given bytes in format b. For example,
  // 800 bytes of format 7 are 100 frames, which take 200 bytes in format 4. Zero means there is no
  // such conversion.
  for (const Size& s : sizes) EXPECT_EQ(CAudioEffect::ConvertFormatSize(s.bytes, s.a, s.b), s.result) << s.a << " " << s.b;
  // 16-bit mono to float stereo, in place.
  float buf[8] = {};
  auto* in = reinterpret_cast<SHORT*>(buf);
  in[0] = 16384;
  in[1] = -32768;
  in[2] = 0;
  in[3] = 8192;
  // The size passed is that of the output, 32 bytes, while the input fills only the first 8. The
  // first output frame alone covers those 8 bytes, so writing from the front would destroy samples
  // not yet read.
  ASSERT_EQ(CAudioEffect::ConvertFormatInPlace(buf, sizeof buf, 4, 7), 0);
  const float expected[8] = {0.5f, 0.5f, -1.0f, -1.0f, 0.0f, 0.0f, 0.25f, 0.25f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], expected[i]) << i;
  SHORT pair[4] = {100, -100, 0, 0};
  ASSERT_EQ(CAudioEffect::ConvertFormatInPlace(pair, sizeof pair, 4, 6), 0);
  EXPECT_EQ(pair[0], 100);
  EXPECT_EQ(pair[1], 100);
  EXPECT_EQ(pair[2], -100);
  EXPECT_EQ(pair[3], -100);
  EXPECT_EQ(CAudioEffect::ConvertFormatInPlace(buf, sizeof buf, 6, 4), -1);
  EXPECT_EQ(CAudioEffect::ConvertFormatInPlace(buf, sizeof buf, 7, 6), -1);
  EXPECT_EQ(CAudioEffect::ConvertFormatInPlace(buf, sizeof buf, 7, 9), -8);
  EXPECT_EQ(CAudioEffect::ConvertFormatInPlace(buf, sizeof buf, 7, 7), 0);
}

// A float effect fed from a 16-bit source works on float input.
TEST(AsynchEffect, The16BitInputIsWidenedForAFloatEffect) {
  struct Source16 {
    EffectPull pull{};
    static int Fill(EffectPull* r) {
      auto* s = static_cast<SHORT*>(r->ep_Buffer);
      for (LONG i = 0; i < r->ep_Bytes / 2; ++i) s[i] = static_cast<SHORT>(1024 * (i + 1));
      // Answering -1 for another format makes the fill fail unless the source is asked for its own
      // format 6.
      return r->ep_Format == 6 ? 1 : -1;
    }
  } src;
  GainEffect e(2.0f, 0x13);
  std::vector<float> out(kFrames * 2);
  ASSERT_EQ(e.FillAudioBufferAsynchron(out.data(), kBytes, &src.pull, PULL_OBJECT_SOURCE, 0, 6, 7, &Source16::Fill), 0);
  // Sample i is 1024 * (i + 1) / 32768 = (i + 1) / 32 before the gain of 2. The last one, 16384,
  // becomes 0.5 and then 1.0.
  for (LONG i = 0; i < kFrames * 2; ++i) EXPECT_EQ(out[i], 2.0f * (i + 1) / 32.0f) << i;
}

TEST(AsynchEffect, LookAheadBufferOperations) {
  GainEffect e;
  EXPECT_EQ(e.ResetLookAhead(), -2);
  const LONG before = GetMemTypeCount(27);
  ASSERT_EQ(e.AllocLookAhead(256), 0);
  EXPECT_EQ(GetMemTypeCount(27), before + 256);
  // Held as a reference, so the checks after FreeLookAhead see the effect's current state.
  const LookAheadBuffer& la = e.GetLookAhead();
  EXPECT_EQ(la.la_Size, 256u);
  EXPECT_EQ(la.la_Read, la.la_Start);
  // A new buffer is empty: the read and end pointers both stand at the start, and la_High lies one
  // past the last byte.
  EXPECT_EQ(la.la_End, la.la_Start);
  EXPECT_EQ(la.la_High, la.la_Start + 256);
  e.FreeLookAhead();
  EXPECT_EQ(GetMemTypeCount(27), before);
  EXPECT_EQ(la.la_Start, nullptr);
  EXPECT_EQ(la.la_Size, 0u);
}

}  // namespace
