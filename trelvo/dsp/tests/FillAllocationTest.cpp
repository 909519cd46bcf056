// The fill of a play buffer allocates nothing once the unit is open: 1000
// fills of a looped wave project, forward, backward and under varispeed,
// from memory and from a WAV file's pages, with the allocations of the
// filling thread counted.
#include <cmath>
#include <cstdlib>
#include <vector>
#include <new>
#include <string>

#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/dsp/TimeStretchObjects.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

// The allocations of each thread; other threads of the program may allocate
// at any time and are not counted.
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
  ASSERT_TRUE(file && ram);
  const struct {
    const char* what;
    ProjektInfo* project;
    double speed;
    DWORD flags;
  } cases[] = {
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
    ASSERT_EQ(OpenAudioOutUnit(u, c.project, -1, nullptr), 1) << c.what;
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
  Drop(ram);
  Drop(file);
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

}  // namespace
