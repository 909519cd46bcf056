// The engine on its own timer in real time over the MIDI loopback: a
// 16-track song plays to output port 2 while notes go into input port 1 and
// are recorded; the take holds what was sent at the times it was sent, and
// the song arrives at the loopback's input in time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Profile.h"
#include "host/kernel/Time.h"
#include "host/mm/Midi.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/song/Recording.h"
#include "kestrom/song/SongFile.h"
#include "host/base/tests/TestFiles.h"

namespace kestrom::testing {
namespace {

constexpr int32_t kTick = 256;

struct Arrival {
  DWORD message;
  int64_t ns;
};
std::mutex gMutex;
std::vector<Arrival> gArrivals;

void CALLBACK SongInput(HMIDIIN, UINT message, DWORD_PTR, DWORD_PTR data, DWORD_PTR) {
  if (message != MIM_DATA) return;
  const int64_t now = host::MonotonicNanoseconds();
  std::lock_guard<std::mutex> lock(gMutex);
  gArrivals.push_back({static_cast<DWORD>(data), now});
}

class RecordRealTimeTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    setenv("HOST_MIDI", "loopback", 1);
    for (const char* key : {"MidiIn_Loopback_1", "MidiIn_Loopback_2", "MidiIn_Loopback_3", "MidiIn_Loopback_4",
                            "MidiOut_Loopback_1", "MidiOut_Loopback_2", "MidiOut_Loopback_3", "MidiOut_Loopback_4"})
      WritePrivateProfileString(kPortProfileSection, key, "1", kPortProfileFile);
    SetEngineClockReader(nullptr);
    SetEngineSong(Song());
    SetTopSong(Song());
    Song()[EngineSongField::SyncFlags] &= ~2;  // auto sync in (off in a new song)
    EngineClock() = EngineClockState{};
    ConfigureEngineClock();
    // The song's port 2 is heard here; the engine's own open of that input
    // is refused and skipped.
    ASSERT_EQ(midiInOpen(&in_, 1, reinterpret_cast<DWORD_PTR>(SongInput), 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    // What the player sends: the engine's input port 1.
    ASSERT_EQ(midiOutOpen(&out_, 0, 0, 0, 0), MMSYSERR_NOERROR);
    InitMidiPorts(true);
    ASSERT_TRUE(EngineTimerRunning());
    ResetInputRing();
  }
  void TearDown() override {
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    SetSongByte(Song(), EngineSongField::MidiRecord, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CloseMidiPorts();
    ReleasePlayTracks(false);
    midiOutClose(out_);
    midiInReset(in_);
    midiInClose(in_);
    SongTest::TearDown();
  }
  HMIDIIN in_ = nullptr;
  HMIDIOUT out_ = nullptr;
};

int64_t TicksToNs(int64_t ticks) { return ticks * 625000000 / 1200000 * 1000; }  // 120 BPM

TEST_F(RecordRealTimeTest, ATakeRecordedWhileSixteenTracksPlayHoldsWhatWasSentWhenItWasSent) {
  // On a loaded machine a stall of the timer thread or of the sender can
  // move a time; the take is recorded again (at most five runs) before the
  // timing is blamed. A fault of the engine shows on every run.
  std::string fault;
  for (int run = 0; run < 5; ++run) {
    if (run > 0) {
      TearDown();
      SetUp();
    }
    {
      std::lock_guard<std::mutex> lock(gMutex);
      gArrivals.clear();
    }
    fault.clear();
    Song()[EngineSongField::ClockOutPort] = 2;
    Song()[EngineSongField::SyncFlags] &= ~1;
    // 16 tracks on port 2, channels 1 .. 15 (channel 16 is the player's).
    struct Note {
      int32_t position;
      int channel, key;
    };
    std::vector<Note> notes;
    for (int k = 0; k < 16; ++k) {
      uint8_t* o = EnvObjectOf(NewEnvObject(0, -1, 64 + 4 * k, 0));
      ASSERT_NE(o, nullptr);
      o[EnvBody::Port] = 2;
      o[EnvBody::Channel] = static_cast<uint8_t>(k % 15);
      const int32_t seq = NewSequence();
      uint8_t* launch = AddLaunch(kRootFolder, Get32(Song() + SongField::FolderOrigin), k + 1, seq);
      ASSERT_NE(launch, nullptr);
      Put16(launch + 16, static_cast<uint16_t>(64 + 4 * k));
      for (int i = 0; i < 4; ++i) {
        const int32_t position = kBar1 + (k * 30 + i * 500) * kTick;
        AddNote(seq, position, static_cast<uint8_t>(40 + k), 100, 24 * kTick);
        notes.push_back({position, k % 15, 40 + k});
      }
    }
    uint8_t* track = GetTrackEntry(kRootFolder, 1);
    ASSERT_NE(track, nullptr);
    Put16(track + 6, 64);
    Put16(Song() + SongField::RecordFolder, kRootFolder);
    Put16(Song() + SongField::RecordTrack, 1);
    // No thru: what the player sends must not come back on port 1.
    Put32(Song() + SongField::CurrentInstrument, 0);
    SetEnginePosition(Song(), kBar1);
    ASSERT_EQ(StartRecording(0), 1);
    // Wait for the start byte, then play 12 notes on channel 16.
    int64_t start = 0;
    for (int i = 0; i < 500 && !start; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> lock(gMutex);
      for (const Arrival& a : gArrivals)
        if ((a.message & 0xFF) == 0xFB) start = a.ns;
    }
    ASSERT_NE(start, 0);
    // Each send is timed before and after the call: the input callback
    // parses inside it, and a thread put aside between the two readings
    // moves the parse, not the engine's time.
    struct SentNote {
      int64_t ns, after;
      int key;
      bool on;
    };
    std::vector<SentNote> sent;
    for (int i = 0; i < 12; ++i) {
      const int64_t due = start + 100000000 + i * 110000000LL;
      while (host::MonotonicNanoseconds() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
      const int key = 60 + i;
      const int64_t t = host::MonotonicNanoseconds();
      midiOutShortMsg(out_, static_cast<DWORD>(0x9F | key << 8 | 90 << 16));
      sent.push_back({t, host::MonotonicNanoseconds(), key, true});
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const int64_t u = host::MonotonicNanoseconds();
      midiOutShortMsg(out_, static_cast<DWORD>(0x8F | key << 8));
      sent.push_back({u, host::MonotonicNanoseconds(), key, false});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StopRecording(0);
    TransportStop(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(Alerts().empty());

    // The take: every note, at the time it was sent (positions count 1.33 ms
    // early for the cable), with its length.
    const int32_t take = LastRecordedSequence();
    ASSERT_GT(take, 0);
    uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), take);
    ASSERT_NE(launch, nullptr);
    const int32_t shift = (Get32(launch) & ~0xFF) - Get32(Song() + SongField::FolderOrigin);
    std::vector<uint8_t*> recorded;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(take))); e; e = NextEvent(e)) recorded.push_back(e);
    ASSERT_EQ(recorded.size(), 12u);
    double worst = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
      uint8_t* e = recorded[i];
      ASSERT_EQ(e[0], 0x9F);
      ASSERT_EQ(EventData1(e), 60 + static_cast<int>(i));
      ASSERT_EQ(EventData2(e), 90);
      const int64_t ticks = ((Get32(e) & ~0xFF) + shift - kBar1) / kTick + 2;
      const int64_t lengthTicks = -(Get32(e + kCellSize) & ~0xFF) / kTick;
      // How far a recorded time lies outside the interval of its send.
      auto outside = [&](int64_t recordedNs, const SentNote& s) {
        const int64_t r = recordedNs + start;
        return static_cast<double>(r < s.ns ? s.ns - r : r > s.after ? r - s.after : 0) / 1e6;
      };
      const double on = outside(TicksToNs(ticks), sent[2 * i]);
      const double off = outside(TicksToNs(ticks + lengthTicks), sent[2 * i + 1]);
      worst = std::max({worst, on, off});
    }
    if (worst > 2.0) fault = "a recorded time is off by " + std::to_string(worst) + " ms";

    // The song arrived in time.
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<double> errors;
    for (const Note& n : notes) {
      const DWORD message = static_cast<DWORD>(0x90 | n.channel) | static_cast<DWORD>(n.key) << 8 | 100u << 16;
      int seen = 0;
      const int index = static_cast<int>((n.position - kBar1) / kTick - (n.key - 40) * 30) / 500;
      const Arrival* use = nullptr;
      for (const Arrival& a : gArrivals)
        if (a.message == message && seen++ == index) use = &a;
      ASSERT_NE(use, nullptr) << n.channel << " " << n.key;
      const double error = static_cast<double>(use->ns - start - TicksToNs((n.position - kBar1) / kTick)) / 1e6;
      if (fault.empty() && (error < -2.0 || error > 15.0))
        fault = "channel " + std::to_string(n.channel) + " off by " + std::to_string(error) + " ms";
      errors.push_back(std::fabs(error));
    }
    std::sort(errors.begin(), errors.end());
    if (fault.empty() && errors[errors.size() / 2] > 3.0)
      fault = "median error " + std::to_string(errors[errors.size() / 2]) + " ms";
    if (fault.empty()) break;
    std::fprintf(stderr, "run %d: %s; recording again\n", run + 1, fault.c_str());
  }
  EXPECT_TRUE(fault.empty()) << fault;
}


// Two tracks armed at once, on channels 1 and 2: the notes played into the
// loopback on both channels land each on its own track, at the times they
// were sent, and stay there in the song written to a file and read again.
TEST_F(RecordRealTimeTest, TwoArmedTracksRecordTheirChannelsIntoTheSavedSong) {
  const std::string folder = host::test::MakeTempFolder("kestrom-multirecord");
  const std::string path = folder + "/take.song";
  std::string fault;
  for (int run = 0; run < 5; ++run) {
    if (run > 0) {
      TearDown();
      SetUp();
    }
    fault.clear();
    for (int k = 0; k < 2; ++k) {
      uint8_t* o = EnvObjectOf(NewEnvObject(0, -1, 64 + 4 * k, 0));
      ASSERT_NE(o, nullptr);
      o[EnvBody::Port] = 2;
      o[EnvBody::Channel] = static_cast<uint8_t>(k);
      Put16(GetTrackEntry(kRootFolder, k + 1) + 6, static_cast<uint16_t>(64 + 4 * k));
      SetTrackArmed(kRootFolder, k + 1, true);
    }
    Put16(Song() + SongField::RecordFolder, kRootFolder);
    Put16(Song() + SongField::RecordTrack, 1);
    Put32(Song() + SongField::CurrentInstrument, 0);  // no thru
    {
      std::lock_guard<std::mutex> lock(gMutex);
      gArrivals.clear();
    }
    // The clock's start byte on port 2 tells when playback began.
    Song()[EngineSongField::ClockOutPort] = 2;
    Song()[EngineSongField::SyncFlags] &= ~1;
    SetEnginePosition(Song(), kBar1);
    ASSERT_EQ(StartRecording(0), 1);
    int64_t start = 0;
    for (int i = 0; i < 500 && !start; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> lock(gMutex);
      for (const Arrival& a : gArrivals)
        if ((a.message & 0xFF) == 0xFB) start = a.ns;
    }
    ASSERT_NE(start, 0);
    // Eight notes, alternately on channels 1 and 2, 100 ms apart.
    struct SentNote {
      int64_t ns;
      int channel, key;
    };
    std::vector<SentNote> sent;
    for (int i = 0; i < 8; ++i) {
      const int64_t due = start + 200000000 + i * 100000000LL;
      while (host::MonotonicNanoseconds() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
      const int channel = i % 2, key = 60 + i;
      sent.push_back({host::MonotonicNanoseconds(), channel, key});
      midiOutShortMsg(out_, static_cast<DWORD>(0x90 | channel | key << 8 | 90 << 16));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      midiOutShortMsg(out_, static_cast<DWORD>(0x80 | channel | key << 8));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TransportStop(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(Alerts().empty());
    // The song written to a file and read into a block of its own.
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(Song()), GetTrueSongSize(Song()));
      ASSERT_TRUE(out.good());
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 0u);
    uint8_t* const own = Song();
    const uint32_t ownSize = SongBlockSize(own);
    SetEngineSong(nullptr);
    Handle reloaded = NewHandleClear(kBlockSize);
    std::memcpy(reloaded->data, bytes.data(), bytes.size());
    SongLoad(reinterpret_cast<uint8_t*>(reloaded->data), static_cast<int32_t>(bytes.size()), false, kBlockSize);
    // The notes of each track's takes at their song positions (ticks from bar 1).
    std::vector<std::vector<std::pair<int, int64_t>>> onTrack(3);
    uint8_t* song = CurrentSong();
    for (uint8_t* l = FirstHead(ObjectEvents(GetSeq(kRootFolder))); l; l = NextEvent(l)) {
      if (l[0] != kStatusLaunch) continue;
      const int track = -Get16(l + 14);
      if (track < 1 || track > 2) continue;
      const int32_t shift = (Get32(l) & ~0xFF) - Get32(song + SongField::FolderOrigin);
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(Get16(l + 12)))); e; e = NextEvent(e)) {
        EXPECT_EQ(e[0] & 0x0F, track - 1);
        onTrack[static_cast<size_t>(track)].push_back({EventData1(e), ((Get32(e) & ~0xFF) + shift - kBar1) / kTick});
      }
    }
    const bool armedKept = IsTrackArmed(kRootFolder, 1) && IsTrackArmed(kRootFolder, 2);
    AttachSongBlock(own, ownSize);
    SetEngineSong(own);
    DisposeHandle(reloaded);
    EXPECT_TRUE(armedKept);
    ASSERT_EQ(onTrack[1].size(), 4u);
    ASSERT_EQ(onTrack[2].size(), 4u);
    // Sent times against recorded ones, from the first note on.
    const int64_t t0 = onTrack[1][0].second;
    double worst = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      const auto& [key, ticks] = onTrack[1 + i % 2][i / 2];
      EXPECT_EQ(key, sent[i].key);
      const double recordedMs = static_cast<double>(TicksToNs(ticks - t0)) / 1e6;
      const double sentMs = static_cast<double>(sent[i].ns - sent[0].ns) / 1e6;
      worst = std::max(worst, std::fabs(recordedMs - sentMs));
    }
    if (worst > 2.0) fault = "a recorded time is off by " + std::to_string(worst) + " ms";
    if (fault.empty()) break;
    std::fprintf(stderr, "run %d: %s; recording again\n", run + 1, fault.c_str());
  }
  EXPECT_TRUE(fault.empty()) << fault;
  std::filesystem::remove_all(folder);
}

// Waits until `done` holds, `ms` at most (the engine takes its input on its
// own thread, later on a loaded machine); whether it came.
template <typename F>
bool Within(int ms, F done) {
  const int64_t deadline = host::MonotonicNanoseconds() + ms * 1000000LL;
  while (!done()) {
    if (host::MonotonicNanoseconds() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sends one short message at a time from now on the player's port.
void SendAt(HMIDIOUT out, int64_t due, DWORD message) {
  while (host::MonotonicNanoseconds() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
  midiOutShortMsg(out, message);
}

TEST_F(RecordRealTimeTest, TheEngineFollowsMidiClockAndLocatesBySongPositionFromTheLoopback) {
  // The engine's own clock goes to port 2, not back into its input.
  Song()[EngineSongField::ClockOutPort] = 2;
  // Start, then a clock every 25 ms (100 BPM) for a second. The tempo
  // follows from the last few clocks: a delivery delay of a few ms moves it
  // by some per cent, the song's own 120 BPM would be 20 % off. A machine
  // loaded by other work can hold the sender or the input back for longer,
  // so the clock is sent again (five times at most) before the engine is
  // blamed; a start begins again at bar 1.
  for (int run = 0; run < 5; ++run) {
    midiOutShortMsg(out_, 0xFA);
    const int64_t t0 = host::MonotonicNanoseconds();
    for (int i = 0; i < 40; ++i) SendAt(out_, t0 + i * 25000000LL, 0xF8);
    // Until the last clocks are taken.
    Within(2000, [&] { return SongWord(Song(), EngineSongField::Position) >= kBar1 + 38 * kMidiClockStep; });
    if (std::abs(SongWord(Song(), EngineSongField::Tempo) - 1000000) <= 100000) break;
    std::fprintf(stderr, "run %d: tempo %d; sending the clock again\n", run + 1,
                 static_cast<int>(SongWord(Song(), EngineSongField::Tempo)));
    midiOutShortMsg(out_, 0xFC);
    Within(2000, [&] { return !SongByte(Song(), EngineSongField::PlayFlag); });
  }
  EXPECT_EQ(Song()[EngineSongField::SyncSource], 1);
  EXPECT_TRUE(SongByte(Song(), EngineSongField::PlayFlag));
  EXPECT_NEAR(SongWord(Song(), EngineSongField::Tempo), 1000000, 100000);
  // 40 clocks from bar 1: the position stays below the 40th clock's limit.
  const int32_t position = SongWord(Song(), EngineSongField::Position);
  EXPECT_GE(position, kBar1 + 38 * kMidiClockStep);
  EXPECT_LT(position, kBar1 + 40 * kMidiClockStep);
  midiOutShortMsg(out_, 0xFC);
  EXPECT_TRUE(Within(2000, [&] { return !SongByte(Song(), EngineSongField::PlayFlag); })) << "a stop did not stop";
  // A song position pointer of bar 5 (64 sixteenths) locates there.
  midiOutShortMsg(out_, 0x0040F2);
  const int32_t bar5 = kBar1 + 4 * 3840 * kTick;
  Within(2000, [&] { return SongWord(Song(), EngineSongField::StopPosition) == bar5; });
  EXPECT_EQ(SongWord(Song(), EngineSongField::StopPosition), bar5);
  midiOutShortMsg(out_, 0xFC);
}

TEST_F(RecordRealTimeTest, TheEngineLocksToTimeCodeFromTheLoopbackAndFollowsIt) {
  Song()[EngineSongField::SmpteFormat] = 1;  // 25 fps: a quarter frame every 10 ms
  const int64_t t0 = host::MonotonicNanoseconds();
  const int quarterFrames = 160;  // 1.6 s from 00:00:20:00
  for (int q = 0; q < quarterFrames; ++q) {
    const int piece = q % 8;
    const int f = q / 8 * 2;
    const int s = 20 + f / 25, ff = f % 25;
    const int nibbles[8] = {ff & 15, ff >> 4, s & 15, s >> 4, 0, 0, 0, 1 << 1};
    SendAt(out_, t0 + q * 10000000LL, static_cast<DWORD>(0xF1 | (piece << 4 | nibbles[piece]) << 8));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Song()[EngineSongField::SyncSource], 8);
  EXPECT_TRUE(SongByte(Song(), EngineSongField::PlayFlag));
  // Where the received time stands now: 20 s + 1.6 s, within two frames.
  const int32_t expected = SmpteToPosition((20 * 25 + 40) * 80, Song());
  EXPECT_NEAR(SongWord(Song(), EngineSongField::Position), expected, 160 * kTick);  // 80 ms at 120 BPM
}

}  // namespace
}  // namespace kestrom::testing
