/*
 * Checks the audio engine by opening a NullSinkDriver with chosen buffer sizes, flags, track
 * counts and memory budgets and comparing its answers with fixed numbers. The settings pointer and
 * request fields are filled in before Open(), which sizes the blocks and the track pool from them.
 * The memory tests build their engines on the stack so that a budget is in place before Open();
 * the others that need an open engine share one helper. Pushed errors and changed ramp settings
 * show only after Poll(). The memory estimate, pan gains, error texts and base-class defaults are
 * checked without opening an engine.
 */
#include "kestrom/audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kestrom/audio/tests/NullSinkDriver.h"

namespace {

// Ends an engine through Destroy(), so a test holding an EnginePtr must not delete or destroy it
// itself.
struct EngineDeleter {
  void operator()(AudioEngine* e) const { e->Destroy(); }
};
using EnginePtr = std::unique_ptr<NullSinkDriver, EngineDeleter>;

// Returns an opened engine. A failed Open() is only recorded as a test failure, and the engine is
// still handed back.
EnginePtr OpenEngine(int32_t d, int32_t latency = 0, uint8_t flags = 0, int32_t tracks = 8) {
  EnginePtr e(new NullSinkDriver);
  // The engine keeps a pointer to its settings, so they must outlive this call. The static slots
  // do, but the 65th call takes the first slot again, so at most 64 engines from here may be alive
  // together.
  static EngineSettings settings[64];
  static int next = 0;
  EngineSettings* s = &settings[next++ % 64];
  *s = EngineSettings{flags, 0, 50, static_cast<uint8_t>(tracks)};
  e->settings = s;
  e->driverBuffer = d;
  e->outputLatency = latency;
  e->requestedTracks = tracks;
  EXPECT_EQ(e->Open(), 0);
  return e;
}

TEST(AudioEngine, BlockSizesByDriverBufferAndLatency) {
  // The disk block is a whole number of blocks. A driver buffer of 3000 gives a block of 6000,
  // which does not divide 32768, so 36000 (six blocks) is expected.
  struct Row { int32_t d, latency; uint8_t flags; int32_t block; bool bit0; int32_t disk; int32_t prefill; } rows[] = {
      {4096, 1000, 0, 4096, true, 32768, 3 * 4096},
      {1024, 0, 0, 2048, false, 32768, 3 * 2048},
      {1024, 0, kLargeBlocks, 4096, true, 32768, 3 * 4096},
      {1024, 3000, 0, 4096, true, 32768, 3 * 4096},
      {1024, 2048, 0, 2048, false, 32768, 3 * 2048},  // latency above 2048 sets large blocks
      {1024, 2049, 0, 4096, true, 32768, 3 * 4096},
      {2048, 0, 0, 4096, true, 32768, 3 * 4096},  // B = D: large blocks
      {1024, 0, kLargeDiskBlocks, 2048, false, 49152, 3 * 2048},
      {3000, 0, 0, 6000, true, 36000, 3 * 6000},
      {20000, 0, 0, 20000, true, 40000, 3 * 20000},  // 2B not below the disk block, B <= D
  };
  for (const Row& r : rows) {
    EnginePtr e = OpenEngine(r.d, r.latency, r.flags);
    EXPECT_EQ(e->Block(), r.block) << r.d;
    // Open() writes its choice back into the caller's settings: the first row passes no flags, yet
    // the bit is set afterwards.
    EXPECT_EQ((e->settings->flags & kLargeBlocks) != 0, r.bit0) << r.d;
    EXPECT_EQ(e->DiskBlock(), r.disk) << r.d;
    EXPECT_EQ(e->BlocksPerDisk(), r.disk / r.block) << r.d;
    EXPECT_EQ(e->Prefill(), r.prefill) << r.d;
    EXPECT_EQ(e->GetInfo(58), r.prefill);
  }
}

TEST(AudioEngine, MemoryEstimate) {
  EngineSettings s{0, 0, 0, 24};
  // Each track counts twice, so 24 tracks give 48 and the sum is 56 buffers: 56 * 262144 + 262144
  // = 14942208 bytes.
  EXPECT_EQ(EstimateAudioMemory(2, 2, &s), (2 + 48 + 2 + 4) * 32768 * 8 + 262144);
  s.flags = kLargeDiskBlocks;
  s.tracks = 8;
  EXPECT_EQ(EstimateAudioMemory(0, 8, &s), (0 + 16 + 8 + 4) * 49152 * 8 + 262144);
}

TEST(AudioEngine, TracksFallShortOfMemory) {
  int64_t total = 0;
  int32_t disk = 0;
  {
    // This engine runs without a budget to measure what a full set of 24 tracks costs; the limits
    // below are derived from that total.
    NullSinkDriver e;
    EngineSettings s{};
    e.settings = &s;
    e.requestedTracks = 24;
    ASSERT_EQ(e.Open(), 0);
    total = e.AllocatedBytes();
    disk = e.DiskBlock();
    EXPECT_STREQ(e.TrackAlert(), "");
  }
  // Must match the engine's own allocation per track: two buffers, each with its header, 8 bytes
  // per disk block frame and 512 extra bytes.
  const int64_t perTrack = 2 * (static_cast<int64_t>(sizeof(AudioBuffer)) + disk * 2 * 4 + 512);
  // Room for 6 tracks: 24, 22, ... 8 are tried and 6 reached.
  NullSinkDriver e;
  EngineSettings s{};
  e.settings = &s;
  e.requestedTracks = 24;
  // Withholding the cost of 18 tracks leaves exactly enough for 24 - 18 = 6.
  e.memoryBudget = total - 18 * perTrack;
  ASSERT_EQ(e.Open(), 0);
  EXPECT_EQ(e.TracksReached(), 6);
  EXPECT_EQ(e.GetInfo(1), 6);
  const std::string alert = e.TrackAlert();
  EXPECT_NE(alert.find("memory for the required 24 audiotracks.|Only 6 audiotracks are available.|9.0 MB of"),
            std::string::npos)
      << alert;
  // Room for none: Open fails and keeps nothing.
  NullSinkDriver none;
  EngineSettings ns{};
  none.settings = &ns;
  none.requestedTracks = 24;
  none.memoryBudget = total - 24 * perTrack;
  EXPECT_EQ(none.Open(), kNoMemory);
  EXPECT_EQ(none.AllocatedBytes(), 0);
  EXPECT_EQ(none.Master(), nullptr);
}

TEST(AudioEngine, PanLaw) {
  // The gain is (v / 90) squared, so 45 gives 2025 / 8100 = 0.25. The two sides of the centre
  // differ: one step left leaves 88 of 90 on the right, one step right leaves 87 on the left.
  struct Row { int32_t v, p; float l, r; } rows[] = {
      {90, 64, 1.0f, 1.0f},
      {90, 0, 1.0f, 0.0f},
      {90, 127, 0.0f, 1.0f},
      {90, 63, 1.0f, 88.0f * 88 / 8100},
      {90, 65, 87.0f * 87 / 8100, 1.0f},
      {45, 64, 45.0f * 45 / 8100, 45.0f * 45 / 8100},
      {0, 64, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    // No expected gain is negative, so an output left unwritten cannot pass.
    float l = -1, rr = -1;
    AudioEngine::TrackGains(r.v, r.p, &l, &rr);
    EXPECT_FLOAT_EQ(l, r.l) << r.v << "/" << r.p;
    EXPECT_FLOAT_EQ(rr, r.r) << r.v << "/" << r.p;
  }
}

TEST(AudioEngine, PollReadsTheErrorRing) {
  EnginePtr e = OpenEngine(1024);
  e->StartStreaming(0);
  e->PushError(-10003);
  // The repeated code is reported once: the polls below yield -10003, -10012 and then 0, which
  // means the ring is empty.
  e->PushError(-10003);
  e->PushError(-10012);
  e->PushError(0);  // ignored
  EXPECT_EQ(e->Poll(), -10003);
  EXPECT_EQ(e->LastFatal(), -10003);
  EXPECT_FALSE(e->IsStreaming());
  EXPECT_EQ(e->Poll(), -10012);
  EXPECT_EQ(e->Poll(), 0);
  // Which codes stop the stream.
  struct Row { int32_t code; bool stops; } rows[] = {
      {-10001, true}, {-10011, true}, {-10006, true}, {-10000, false}, {-10012, false}, {-108, false}, {10005, false}};
  for (const Row& r : rows) {
    // Started again for each row, since a fatal code in the row before has stopped the stream.
    e->StartStreaming(0);
    e->PushError(r.code);
    EXPECT_EQ(e->Poll(), r.code);
    EXPECT_EQ(e->IsStreaming() == 0, r.stops) << r.code;
  }
  // The ramp length follows the ramp time and the rate at the next Poll.
  EXPECT_EQ(e->RampLength(), 2205);  // 50 ms at 44100
  // 50 ms at 48000 is 2400 samples; 10 ms is 480.
  e->SetSampleRate(48000);
  e->Poll();
  EXPECT_EQ(e->RampLength(), 2400);
  e->settings->rampMs = 10;
  e->Poll();
  EXPECT_EQ(e->RampLength(), 480);
  // Of 16 codes pushed the ring keeps 15.
  for (int i = 1; i <= 16; ++i) e->PushError(-i);
  // The oldest codes survive and come out in order; -16, pushed into a full ring, is lost.
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(e->Poll(), -i);
  EXPECT_EQ(e->Poll(), 0);
}

TEST(AudioEngine, InformationCodes) {
  EnginePtr e = OpenEngine(1024);
  struct Row { int32_t code, answer; } rows[] = {
      {1, 8}, {2, 2}, {3, 2}, {4, 2}, {7, 4}, {9, 2}, {18, 2}, {11, 1}, {14, 3}, {15, 8}, {22, 1}, {49, 8},
      {5, 1}, {57, 1}, {36, 1}, {44, 0}, {1000, 0}};
  for (const Row& r : rows) EXPECT_EQ(e->GetInfo(r.code), r.answer) << r.code;
  // Asking 48 is not a plain query: it turns interleaving on and changes the answer to 11, until
  // 47 turns that back. The order of these lines matters.
  EXPECT_EQ(e->GetInfo(48), 1);
  EXPECT_TRUE(e->Interleaved());
  EXPECT_EQ(e->GetInfo(11), 0);
  EXPECT_EQ(e->GetInfo(47), 1);
  EXPECT_EQ(e->GetInfo(11), 1);
}

TEST(AudioEngine, ErrorTexts) {
  EXPECT_STREQ(AudioErrorText(-108), "Not enough memory");
  EXPECT_STREQ(AudioErrorText(-10010), "Disk is too slow or|System Overload.");
  EXPECT_STREQ(AudioErrorText(-10005), "Disk is too slow. (Record)");
  EXPECT_STREQ(AudioErrorText(-10713), "Varipitch value out range.");
  // A code without a text, here -9003, gives a null pointer and not an empty string, so callers
  // must check.
  EXPECT_EQ(AudioErrorText(-10003 + 1000), nullptr);
  EXPECT_EQ(AudioErrorText(0), nullptr);
}

TEST(AudioEngine, CreateTrackInsertsInIndexOrder) {
  EnginePtr e = OpenEngine(1024);
  AudioTrackInterface* a = e->CreateTrack(3);
  AudioTrackInterface* b = e->CreateTrack(1);
  AudioTrackInterface* c = e->CreateTrack(3);
  ASSERT_TRUE(a && b && c);
  auto* hc = static_cast<AudioTrackHandle*>(c);
  auto* ha = static_cast<AudioTrackHandle*>(a);
  // The second track 3 sits before the first.
  EXPECT_EQ(e->FindChannel(kTrack, 3), hc->Channel());
  EXPECT_EQ(hc->Channel()->next, ha->Channel());
  EXPECT_EQ(static_cast<AudioTrackHandle*>(b)->Channel()->next, hc->Channel());
  // Routed to outputs 0 and 1, input = index mod inputs, pan centre.
  EXPECT_EQ(ha->Channel()->destLeft, e->FindChannel(kOutput, 0));
  EXPECT_EQ(ha->Channel()->destRight, e->FindChannel(kOutput, 1));
  EXPECT_EQ(ha->Channel()->input, 1);
  EXPECT_EQ(ha->Channel()->pan, 64);
  a->SetVolume(90);
  // Volume 90 at centre pan is full gain, as in the pan law above.
  EXPECT_EQ(ha->Channel()->gain.targetLeft, 1.0f);
  a->SetPan(0);
  EXPECT_EQ(ha->Channel()->gain.targetRight, 0.0f);
  EXPECT_EQ(a->Query(258), 1);
  EXPECT_EQ(a->Query(300), 0);
  // The track pool holds 8 tracks: two buffers each.
  std::vector<AudioTrackInterface*> more;
  while (AudioTrackInterface* t = e->CreateTrack(10)) more.push_back(t);
  // Three of the 8 tracks are taken already, so five more succeed, all with the same index, before
  // CreateTrack returns null.
  EXPECT_EQ(more.size(), 5u);
  // Deleting a handle gives its track back to the pool, which lets the next CreateTrack succeed.
  delete more.back();
  EXPECT_NE(e->CreateTrack(11), nullptr);
  // Record enable without an input fails.
  ha->Channel()->input = -1;
  EXPECT_EQ(a->SetRecordEnable(1), kInvalidInput);
}

TEST(AudioEngine, DefaultOperationsOfTheBases) {
  AudioDriverInterface* d = new AudioDriverInterface;
  // Filled beforehand to show that the default clears the name even though it returns 0.
  char name[8] = "xyz";
  EXPECT_EQ(d->GetChannelName(1, 0, 8, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(d->GetInfo(18), 1);
  EXPECT_EQ(d->GetInfo(1), 0);
  EXPECT_EQ(d->GetSampleRateAt(1), 44100);
  EXPECT_EQ(d->SetOption(1), -1);
  EXPECT_EQ(d->SetOption(0), 0);
  EXPECT_EQ(d->GetMeterLevel(0, 0, 0), 0x40000000);
  EXPECT_EQ(d->SupportsFileFormat(7), 1);
  EXPECT_EQ(d->Query78(), 1);
  EXPECT_EQ(d->InsertPlugIn(nullptr, 0, 0, 0), -12345);
  EXPECT_EQ(d->SelectMidiInstrument(3, 0, 1), -1);
  EXPECT_EQ(d->ReadFileSync(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(d->SetSurroundPanner(0, 0, nullptr), -1);
  // A dummy non-null value that is never dereferenced; the default must overwrite it with null
  // while still returning 0.
  StreamFile* f = reinterpret_cast<StreamFile*>(1);
  EXPECT_EQ(d->OpenStreamFile(nullptr, &f), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(d->Destroy(), 0);
  AudioTrackInterface track;
  EXPECT_EQ(track.GetLevel(0), 0x40000000);
  EXPECT_EQ(track.SetVolume(3), 0);
  AudioPlugInBase plugIn;
  char text[4];
  EXPECT_EQ(plugIn.GetParameterName(0, text), -1);
  EXPECT_STREQ(text, "-");
  EXPECT_EQ(plugIn.GetUnitText(5, text), 0);
  EXPECT_STREQ(text, "U5");
}

TEST(AudioEngine, OpenWithoutMemoryLeavesNothing) {
  // Even the largest budget is below a single track buffer, which takes at least 32768 * 8 =
  // 262144 bytes.
  for (int64_t n : {0, 100, 5000, 200000}) {
    NullSinkDriver e;
    EngineSettings s{};
    e.settings = &s;
    e.requestedTracks = 4;
    e.memoryBudget = n;
    EXPECT_EQ(e.Open(), kNoMemory) << n;
    // A failed Open() must leave neither output channels nor a master behind.
    EXPECT_EQ(e.FindChannel(kOutput, 0), nullptr);
    EXPECT_EQ(e.Master(), nullptr);
  }
}

}  // namespace
