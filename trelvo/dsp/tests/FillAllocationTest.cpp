// The fill of a play buffer allocates nothing once the unit is open: 1000
// fills of a looped wave project, forward, backward and under varispeed,
// from memory and from a WAV file's pages, with the allocations of the
// filling thread counted; likewise an object's stretcher and the
// multiband stereo enhancer on their blocks, and the real-time denoiser
// feeding its editor's live spectra.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>
#include <new>
#include <string>

#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/dsp/TimeStretchObjects.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

// The allocations of each thread; other threads of the program may allocate
// at any time and are not counted. The replacements pair malloc with free,
// which the compiler cannot see through once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local long tAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  ++tAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++tAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class FillAllocationTest : public PlaybackFixture {};

TEST_F(FillAllocationTest, AThousandFillsAllocateNothing) {
  const std::string wav = MakeWav("fill.wav", "-r 44100 -b 16 -c 2", "synth 2 sine 440");
  ProjektInfo* file = OpenWav(wav);
  ProjektInfo* ram = MakeRamProject(44100, true, [](LONG i) { return (i * 7) % 20000 - 10000; });
  // Float samples played on a device at 24 bits.
  const std::string floatWav = MakeWav("float.wav", "-r 44100 -e floating-point -b 32 -c 2", "synth 2 sine 440");
  ProjektInfo* floats = OpenWav(floatWav);
  ASSERT_TRUE(file && ram && floats);
  UseFileDevice();
  const DWORD flags2 = g_Settings.Flags2;
  g_Settings.Flags2 = 0;
  const struct {
    const char* what;
    ProjektInfo* project;
    double speed;
    DWORD flags;
    LONG device = -1;
  } cases[] = {
      {"float file, 24 bits, forward", floats, 1.0, PF_LOOP, 0},
      {"float file, 24 bits, 1.5x backward", floats, -1.5, PF_LOOP | PF_BACKWARD, 0},
      {"memory, forward", ram, 1.0, PF_LOOP},
      {"memory, backward", ram, -1.0, PF_LOOP | PF_BACKWARD},
      {"memory, 1.5x", ram, 1.5, PF_LOOP},
      {"memory, 0.5x backward", ram, -0.5, PF_LOOP | PF_BACKWARD},
      {"file, forward", file, 1.0, PF_LOOP},
      {"file, 1.5x", file, 1.5, PF_LOOP},
      {"file, backward", file, -1.0, PF_LOOP | PF_BACKWARD},
  };
  for (const auto& c : cases) {
    // A loop of 0.3 s, so that the fills wrap around it again and again.
    c.project->pi_RangeInfo.ri_Left = 4410;
    c.project->pi_RangeInfo.ri_Right = 4410 + 13230;
    g_Settings.RamBuffer = 256;
    SetProjectPlayFlags(c.project, c.flags);
    SetPlaySpeed(c.speed);
    AudioOutUnit* u = &g_AudioOutUnits[0];
    ASSERT_EQ(OpenAudioOutUnit(u, c.project, c.device, nullptr), 1) << c.what;
    EXPECT_EQ(u->pu_Bits, c.device == -1 ? 16 : 24) << c.what;
    ASSERT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 1) << c.what;
    const long before = tAllocations;
    int failed = 0;
    for (int i = 1; i <= 1000; ++i)
      if (!FillPlayBuffer(u, 1, i % u->pu_BufferCount, nullptr)) ++failed;
    const long allocations = tAllocations - before;
    EXPECT_EQ(failed, 0) << c.what;
    EXPECT_EQ(allocations, 0) << c.what;
    EXPECT_EQ(u->pu_EndReached, 0) << c.what;
    CloseAllAudioOutUnits();
  }
  g_Settings.Flags2 = flags2;
  Drop(ram);
  Drop(file);
  Drop(floats);
}

// An object's stretcher allocates nothing per block once it is made (its
// first block): 300 blocks stretched, pitch-shifted through the
// interpolator, in the beat mode and resampled only, at 1024 and 8192
// frames a block.
int ReadClicks(trelvo::dsp::ObjectResampleState* st) {
  if (st->requestBytes <= 0) return 1;
  auto* out = static_cast<SHORT*>(st->requestAddress);
  for (LONG i = 0; i < st->requestBytes / 4; ++i) {
    const int64_t f = st->requestFrame + i, at = f % 11025;
    const double click = at < 40 ? 20000.0 * std::sin(6.283185307179586 * static_cast<double>(at) / 40.0) : 0.0;
    out[2 * i] = out[2 * i + 1] = static_cast<SHORT>(click + 3000.0 * std::sin(0.0628 * static_cast<double>(f)));
  }
  return 1;
}

TEST(ObjectStretchAllocationTest, BlocksAllocateNothingOnceTheStretcherIsMade) {
  using namespace trelvo::dsp;
  const struct {
    const char* what;
    LONG mode;
    float factor, pitch;
    DWORD flags;
  } cases[] = {
      {"x1.5", OBJECT_STANDARD, 1.0f / 1.5f, 0.0f, 0},
      {"x0.5, 5 up", OBJECT_STANDARD, 2.0f, 5.0f, 0},
      {"12 down", OBJECT_STANDARD, 1.0f, -12.0f, 0},
      {"beat mode x1.25, 3 up", OBJECT_BEATS, 0.8f, 3.0f, kObjectBeatsExamined | kObjectBeatsUsable},
      {"resample only", OBJECT_RESAMPLE_ONLY, 1.3f, 0.0f, 0},
  };
  for (LONG frames : {1024, 8192})
    for (const auto& c : cases) {
      ObjectResampleState st;
      DWORD flags = c.flags;
      std::vector<SHORT> out(static_cast<size_t>(frames) * 2);
      st.reader = ReadClicks;
      st.mode = c.mode;
      st.stretchFactor = c.factor;
      st.pitch = c.pitch;
      st.beatFlags = &flags;
      st.playBlockFrames = frames;
      st.output = out.data();
      st.outputBytes = frames * 4;
      ASSERT_EQ(ObjectStretchBlock(&st), 2 * frames) << c.what;
      const long before = tAllocations;
      int failed = 0;
      for (int i = 0; i < 300; ++i)
        if (ObjectStretchBlock(&st) != 2 * frames) ++failed;
      const long allocations = tAllocations - before;
      EXPECT_EQ(failed, 0) << c.what << " " << frames;
      EXPECT_EQ(allocations, 0) << c.what << " " << frames;
      DestroyObjectStretcher(&st);
    }
}


// The multiband stereo enhancer allocates nothing on the audio path: its
// engine and buffers are made when it is switched on, so play starts (the
// first reset of an effect never edited, the first start of the effect
// with its source), the blocks after them and the stops that come between
// allocate nothing, in place or pulled, 16-bit or float, one band or three.
struct StereoSine {
  EffectPull pull{};
  bool isFloat = false;
  LONGLONG next = 0;
  static int Fill(EffectPull* r) {
    auto* s = reinterpret_cast<StereoSine*>(r);
    const LONG frames = r->ep_Bytes / (s->isFloat ? 8 : 4);
    for (LONG i = 0; i < frames; ++i, ++s->next) {
      const double l = 0.4 * std::sin(0.03 * static_cast<double>(s->next));
      const double rr = 0.2 * std::sin(0.21 * static_cast<double>(s->next));
      if (s->isFloat) {
        static_cast<float*>(r->ep_Buffer)[2 * i] = static_cast<float>(l);
        static_cast<float*>(r->ep_Buffer)[2 * i + 1] = static_cast<float>(rr);
      } else {
        static_cast<SHORT*>(r->ep_Buffer)[2 * i] = static_cast<SHORT>(32767.0 * l);
        static_cast<SHORT*>(r->ep_Buffer)[2 * i + 1] = static_cast<SHORT>(32767.0 * rr);
      }
    }
    return 1;
  }
};
static_assert(offsetof(StereoSine, pull) == 0);

TEST(EnhancerAllocationTest, PlayStartsAndBlocksAllocateNothingOnceSwitchedOn) {
  const struct {
    const char* what;
    bool isFloat, multiband, pulled, modeWhileOn = false;
  } cases[] = {
      {"16-bit, one band, in place", false, false, false}, {"float, one band, in place", true, false, false},
      {"16-bit, three bands, in place", false, true, false}, {"float, three bands, in place", true, true, false},
      {"16-bit, one band, pulled", false, false, true},    {"float, three bands, pulled", true, true, true},
      {"16-bit, three bands, pulled", false, true, true},
      {"float, three bands chosen while on, pulled", true, true, true, true},
  };
  constexpr LONG kFrames = 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAudioEffect* e = CreateAudioEffect(235);
    ASSERT_TRUE(e);
    // Never edited: no stored taps, the first reset designs them.
    if (!c.modeWhileOn) e->SetParameterValueById(7, c.multiband ? 1.0f : 0.0f, 1, 0);
    e->SetParameterValueById(13, 150.0f, 1, 0);
    const LONG format = c.isFloat ? FORMAT_FLOAT_STEREO : FORMAT_INT16_STEREO;
    e->SetFormatProperty(PROPERTY_INPUT_FORMAT, format);
    e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, format);
    ASSERT_TRUE(e->SwitchOn(1, 0, 0));
    if (c.modeWhileOn) e->SetParameterValueById(7, c.multiband ? 1.0f : 0.0f, 1, 0);
    TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
    ASSERT_TRUE(engine);
    const DWORD bytes = static_cast<DWORD>(kFrames) * (c.isFloat ? 8u : 4u);
    std::vector<BYTE> block(bytes);
    StereoSine src;
    src.isFloat = c.isFloat;
    src.pull.ep_Format = format;
    ASSERT_EQ(engine->Context->Controls->EnhancerResetPending, 1);
    bool heard = false;
    for (int start = 0; start < 3; ++start) {
      const long before = tAllocations;
      int failed = 0;
      if (!c.pulled) e->GlobalPlayStart();
      for (int b = 0; b < 40; ++b) {
        int r;
        if (c.pulled) {
          r = e->FillAudioBufferAsynchron(block.data(), bytes, &src.pull, PULL_MIX_SOURCE, 0, format, format,
                                          StereoSine::Fill);
        } else {
          src.pull.ep_Buffer = block.data();
          src.pull.ep_Bytes = static_cast<LONG>(bytes);
          StereoSine::Fill(&src.pull);
          r = e->FillAudioBuffer(block.data(), bytes);
        }
        if (r != EFFECT_OK) ++failed;
        if (b == 0) {
          EXPECT_EQ(engine->Context->Controls->EnhancerResetPending, 0) << "start " << start;
        }
        heard = heard || std::any_of(block.begin(), block.end(), [](BYTE v) { return v != 0; });
      }
      if (c.pulled) e->LocalPlayStop();
      e->GlobalPlayStop();
      const long allocations = tAllocations - before;
      EXPECT_EQ(failed, 0) << "start " << start;
      EXPECT_EQ(allocations, 0) << "start " << start;
    }
    // Every case sounds within its 40 blocks (three bands in place 2446
    // frames late).
    EXPECT_TRUE(heard);
    EXPECT_EQ(EnhancerDesignOf(engine->Context)->designedMultiband, c.multiband ? 1 : 0);
    e->CloseEffect();
  }
}

// The old dynamics effect allocates nothing on the audio path either: its
// engine, work buffers and the stage's ring are made when it is switched
// on, so play starts (each resets the stage), the blocks after them and the
// stops between allocate nothing; the stops keep the buffers, the
// switch-off frees them. The stage still limits: the left channel (-8 dB)
// comes out at the -12 dB limit.
double LeftPeakDb(const std::vector<BYTE>& block, bool isFloat) {
  double peak = 0.0;
  const size_t frames = block.size() / (isFloat ? 8 : 4);
  for (size_t i = frames / 2; i < frames; ++i) {
    const double v = isFloat ? reinterpret_cast<const float*>(block.data())[2 * i]
                             : reinterpret_cast<const SHORT*>(block.data())[2 * i] / 32768.0;
    peak = std::max(peak, std::fabs(v));
  }
  return peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
}

TEST(DynamicsAllocationTest, PlayStartsAndBlocksAllocateNothingOnceSwitchedOn) {
  const struct {
    const char* what;
    bool isFloat;
    LONG frames;
  } cases[] = {
      {"16-bit, 1024 frames", false, 1024},
      {"float, 1024 frames", true, 1024},
      {"16-bit, 2048 frames", false, 2048},
      {"float, 4096 frames", true, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAudioEffect* e = CreateAudioEffect(236);
    ASSERT_TRUE(e);
    e->SetParameterValueById(0, -12.0f, 1, 0);
    const LONG format = c.isFloat ? FORMAT_FLOAT_STEREO : FORMAT_INT16_STEREO;
    e->SetFormatProperty(PROPERTY_INPUT_FORMAT, format);
    e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, format);
    ASSERT_EQ(static_cast<CVexOldDynamics*>(e)->GetEngine(), nullptr);
    ASSERT_TRUE(e->SwitchOn(1, 0, 0));
    TDynamicsEngine* engine = static_cast<CVexOldDynamics*>(e)->GetEngine();
    ASSERT_TRUE(engine);
    TDspEngineContext* ctx = engine->Context;
    ASSERT_TRUE(ctx->DynamicsKernel && ctx->DynamicsWork);
    EXPECT_GE(ctx->DynamicsKernel->sizedFrames, c.frames);
    EXPECT_TRUE(ctx->DynamicsWork->Frame[0].data && ctx->RingSet->Rings[0].Data.data);
    const DWORD bytes = static_cast<DWORD>(c.frames) * (c.isFloat ? 8u : 4u);
    std::vector<BYTE> block(bytes);
    StereoSine src;
    src.isFloat = c.isFloat;
    src.pull.ep_Format = format;
    for (int start = 0; start < 3; ++start) {
      const long before = tAllocations;
      int failed = 0;
      e->GlobalPlayStart();
      EXPECT_EQ(ctx->Controls->DynamicsResetPending, 1) << "start " << start;
      for (int b = 0; b < 40; ++b) {
        if (e->FillAudioBufferAsynchron(block.data(), bytes, &src.pull, PULL_MIX_SOURCE, 0, format, format,
                                        StereoSine::Fill) != EFFECT_OK)
          ++failed;
        if (b == 0) {
          EXPECT_EQ(ctx->Controls->DynamicsResetPending, 0) << "start " << start;
        }
      }
      e->LocalPlayStop();
      e->GlobalPlayStop();
      const long allocations = tAllocations - before;
      EXPECT_EQ(failed, 0) << "start " << start;
      EXPECT_EQ(allocations, 0) << "start " << start;
      EXPECT_NEAR(LeftPeakDb(block, c.isFloat), -12.0, 0.3) << "start " << start;
    }
    // The stops kept the buffers; the switch-off frees them.
    EXPECT_FALSE(ctx->DynamicsKernel->ringData.empty());
    ASSERT_TRUE(e->SwitchOn(0, 0, 0));
    EXPECT_TRUE(ctx->DynamicsKernel->ringData.empty());
    EXPECT_EQ(ctx->DynamicsWork->Frame[0].data, nullptr);
    EXPECT_EQ(ctx->RingSet->Rings[0].Data.data, nullptr);
    e->CloseEffect();
  }
}

// The real-time denoiser's blocks allocate nothing once it plays: with the
// prints taken per block and the live spectra built and handed over for an
// open editor (the denoiser's or the FFT filter's), at each FFT size.
TEST(DenoiserAllocationTest, BlocksAndTheLiveSpectraAllocateNothing) {
  for (const LONG n : {2048, 4096, 8192})
    for (const bool filterEditor : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << (filterEditor ? ", filter editor" : ", denoiser editor"));
      auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
      ASSERT_TRUE(c);
      c->FindMember(200)->SwitchOn(1, 0, 0);
      c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
      TDspEngineContext* ctx = c->GetEngine()->Context;
      ctx->FrameSetup->FftSize = n;
      ctx->RunState->KeepSettings = 1;
      c->GetEngine()->RequestReset();
      ctx->Controls->FftEditorActive = filterEditor ? 1 : 0;
      std::vector<float> io(2 * 2048);
      const auto fill = [&](int at) {
        for (size_t i = 0; i < io.size(); ++i)
          io[i] = 0.2f * std::sin(0.05f * static_cast<float>(at * 2048 + static_cast<int>(i / 2)));
        return c->FillAudioBuffer(io.data(), static_cast<DWORD>(io.size() * 4)) == EFFECT_OK;
      };
      ASSERT_TRUE(fill(0));  // the reset builds the state
      OpenDisplaySpectrumFeed(ctx);
      std::vector<float> in(kDisplayFeedMaxBins), out(kDisplayFeedMaxBins);
      LONG size = 0;
      int pairs = 0, failed = 0;
      const long before = tAllocations;
      for (int i = 1; i <= 300; ++i) {
        if (!fill(i)) ++failed;
        if (TakeDisplaySpectra(&size, in.data(), out.data(), kDisplayFeedMaxBins)) ++pairs;
      }
      const long allocations = tAllocations - before;
      CloseDisplaySpectrumFeed();
      EXPECT_EQ(failed, 0);
      EXPECT_EQ(allocations, 0);
      EXPECT_GT(pairs, 2) << "the spectra were built and handed over";
      EXPECT_EQ(size, n);
      ctx->Controls->FftEditorActive = 0;
      c->CloseEffect();
    }
}

}  // namespace
