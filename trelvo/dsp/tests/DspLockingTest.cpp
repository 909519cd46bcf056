// What the contexts' locks and bounds keep: the playback thread's buffer
// waits while the editor resets and prepares a spectral context; the
// enhancer's buffers are built before its lock is taken, so playback never
// waits for the allocator; a filter curve shorter than the spectrum is
// never read past its end; a noise-print name fits the caller's buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/store/Memory.h"

namespace {

using namespace std::chrono_literals;

template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  return done();
}

TEST(DspLocking, PlaybackWaitsWhileTheEditorHoldsTheSpectralContext) {
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  TDenoiseEngine* e = c->GetEngine();
  std::vector<SHORT> buffer(2 * 1024);
  DspLockSpectral(e->Context);  // as the FFT-filter editor's reset and prepare do
  std::atomic<bool> done{false};
  std::thread playback([&] {
    e->Process(buffer.data(), static_cast<DWORD>(buffer.size() * 2), c, 1, 6);
    done = true;
  });
  // While the editor holds the context the buffer does not run.
  EXPECT_FALSE(WaitFor([&] { return done.load(); }, 300ms));
  DspUnlockSpectral(e->Context);
  EXPECT_TRUE(WaitFor([&] { return done.load(); }, 20000ms));
  playback.join();
  EXPECT_EQ(e->Context->Controls->DenoiseResetPending, 0);
  c->CloseEffect();
}

TEST(DspLocking, EnhancerBuffersAreBuiltOutsideTheLock) {
  TDspEngineContext* c = DspContextCreate(DSP_CONTEXT_ENHANCER);
  DspEnhancerState& s = *c->EnhancerState;
  s.BlockLength = s.FrameLength = 4102;
  s.FrameLength2 = 4106;
  for (int r : {0, 1, 2, 4}) c->RingSet->Rings[r].Length = 4102 + 14096;
  s.TwoChannel = 1;
  const LONG before = GetMemTypeCount(kDspMemClass);
  std::atomic<bool> locked{false}, release{false};
  std::thread kernel([&] {
    WaitForSingleObject(s.EnhancerLock, INFINITE);  // a buffer being processed
    locked = true;
    while (!release) std::this_thread::sleep_for(1ms);
    ReleaseMutex(s.EnhancerLock);
  });
  ASSERT_TRUE(WaitFor([&] { return locked.load(); }, 20000ms));
  std::atomic<bool> done{false};
  std::thread editor([&] {
    DspAllocEnhancerBuffers(c);
    done = true;
  });
  // The new set is allocated while the kernel still holds the lock.
  EXPECT_TRUE(WaitFor([&] { return GetMemTypeCount(kDspMemClass) > before; }, 20000ms));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(c->Controls->EnhancerBuffersReady, 0);
  release = true;
  kernel.join();
  editor.join();
  EXPECT_EQ(c->Controls->EnhancerBuffersReady, 1);
  EXPECT_TRUE(s.Buffers.ModeFrame[8].data);
  DspFreeEnhancerBuffers(c, 0);
  EXPECT_EQ(GetMemTypeCount(kDspMemClass), before);
  DspContextFree(c);
}

// An FFT filter whose curve holds fewer values than the spectrum has bins.
class ShortCurveFilter : public CAudioEffect {
 public:
  ShortCurveFilter() : CAudioEffect(0, EFFECT_HAS_EDITOR) {
    std::vector<float> zeros(16, 0.0f);
    DefineParameterBuffer(10, "bufferfilter", 16, zeros.data());
  }
  LONG GetEffectType() override { return 202; }
};

TEST(DspLocking, AShortFilterCurveIsNotReadPastItsEnd) {
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  c->FindMember(202)->SwitchOn(1, 0, 0);
  TDenoiseEngine* e = c->GetEngine();
  ASSERT_TRUE(e);
  ShortCurveFilter filter;
  e->BindMember("FFTFilter", &filter);
  c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<SHORT> block(2 * 1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<SHORT>(((i / 2) * 53) % 4000 - 2000);
  std::vector<SHORT> out;
  for (int b = 0; b < 10; ++b) {
    std::vector<SHORT> buf = block;
    ASSERT_EQ(c->FillAudioBuffer(buf.data(), static_cast<DWORD>(buf.size() * 2)), EFFECT_OK);
    out.insert(out.end(), buf.begin(), buf.end());
  }
  // The context's own flat curve took its place: the signal passes.
  const size_t delay = 2 * (4096 + 683);
  for (size_t i = delay; i < out.size(); ++i) ASSERT_NEAR(out[i], block[(i - delay) % block.size()], 1) << i;
  e->BindMember("FFTFilter", c->FindMember(202));
  c->CloseEffect();
}

TEST(DspLocking, ALongNoisePrintNameFitsTheCallersBuffer) {
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  TDspParamAccessor* p = c->GetEngine()->Context->Params;
  const std::string longName(400, 'n');
  p->DspSetNoisePrintName("NoisePrintName", longName.c_str());
  std::vector<char> out(256 + 64, 'x');
  p->DspGetNoisePrintName("NoisePrintName", out.data());
  EXPECT_EQ(std::string(out.data()), std::string(255, 'n'));
  EXPECT_EQ(out[256], 'x');
  c->CloseEffect();
}

}  // namespace
