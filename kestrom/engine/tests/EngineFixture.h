// A song for the engine's tests, played to the MIDI file device with the
// passes driven by hand on a clock that the test moves.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kernel/Profile.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/song/tests/SongFixture.h"

namespace kestrom::testing {

inline uint64_t gFakeMicroseconds = 0;
inline uint64_t FakeClock() { return gFakeMicroseconds; }

// One message as the file device logged it, with the fake time of the pass
// that sent it.
struct Sent {
  int64_t ms;
  int port;
  std::string bytes;
  bool operator==(const Sent& o) const { return ms == o.ms && port == o.port && bytes == o.bytes; }
};
inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << s.ms << " " << s.port << " " << s.bytes;
}

class EngineTest : public SongTest {
 protected:
  static constexpr uint64_t kStart = 1000000000;  // µs of the fake clock at the start

  void SetUp() override {
    SongTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    log_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/engine-midi-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::remove(log_.c_str());
    setenv("HOST_MIDI", "file", 1);
    setenv("HOST_MIDI_OUT", log_.c_str(), 1);
    gFakeMicroseconds = kStart;
    SetEngineClockReader(FakeClock);
    SetEngineSong(Song());
    // Every port starts enabled, whatever an earlier run stored.
    for (const char* key : {"MidiOut_MIDI_File_1", "MidiOut_MIDI_File_2", "MidiOut_MIDI_File_3", "MidiOut_MIDI_File_4"})
      WritePrivateProfileString(kPortProfileSection, key, "1", kPortProfileFile);
    InitMidiPorts(false);
    ASSERT_EQ(OutputPortCount(), 4);
    EngineClock() = EngineClockState{};
    ConfigureEngineClock();
    ResetLog();
  }
  void TearDown() override {
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    EnginePass();
    CloseMidiPorts();
    ReleasePlayTracks(false);
    SetEngineClockReader(nullptr);
    setenv("HOST_MIDI", "loopback", 1);
    SongTest::TearDown();
  }

  // An instrument at a number with its channel and port.
  void Instrument(int32_t number, int channel, int port) {
    uint8_t* entry = NewEnvObject(0, -1, number, 0);
    ASSERT_NE(entry, nullptr);
    uint8_t* o = EnvObjectOf(entry);
    o[EnvBody::Channel] = static_cast<uint8_t>(channel);
    o[EnvBody::Port] = static_cast<uint8_t>(port);
  }
  // A sequence launched on a track through an instrument, its bar 1 at a
  // song position (launches stand in folder coordinates, where the folder
  // origin is bar 1).
  int32_t Launch(int32_t position, int track, int32_t instrument) {
    const int32_t seq = NewSequence();
    uint8_t* launch = AddLaunch(kRootFolder, position - kBar1 + Get32(Song() + SongField::FolderOrigin), track, seq);
    EXPECT_NE(launch, nullptr);
    if (launch) Put16(launch + 16, static_cast<uint16_t>(instrument));
    return seq;
  }
  // Starts playback at a position; the next pass (at the time Now() gives)
  // starts.
  void Play(int32_t position = kBar1) {
    SetSongWord(Song(), EngineSongField::Position, position);
    SetEnginePosition(Song(), position);
    SetSongByte(Song(), EngineSongField::PlayFlag, 1);
  }
  // Runs one pass per millisecond for `ms` ms and notes the fake time of
  // each message sent.
  void RunFor(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      EnginePass();
      const uint32_t sent = ShortMessagesSent() + LongMessagesSent();
      while (seen_ < sent) {
        times_.push_back(Now());
        ++seen_;
      }
      gFakeMicroseconds += 1000;
    }
  }
  int64_t Now() const { return static_cast<int64_t>((gFakeMicroseconds - kStart) / 1000); }
  void ResetLog() { seen_ = ShortMessagesSent() + LongMessagesSent(); times_.clear(); skip_ = LogLines().size(); }
  std::vector<std::string> LogLines() {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The messages sent since the last ResetLog, with their pass times.
  std::vector<Sent> Log() {
    std::vector<std::string> lines = LogLines();
    std::vector<Sent> out;
    for (size_t i = skip_; i < lines.size(); ++i) {
      std::istringstream s(lines[i]);
      uint32_t ms;
      Sent e{};
      s >> ms >> e.port;
      std::getline(s, e.bytes);
      if (!e.bytes.empty() && e.bytes[0] == ' ') e.bytes.erase(0, 1);
      e.ms = i - skip_ < times_.size() ? times_[i - skip_] : -1;
      out.push_back(e);
    }
    return out;
  }

  std::string log_;
  uint32_t seen_ = 0;
  size_t skip_ = 0;
  std::vector<int64_t> times_;
};

}  // namespace kestrom::testing
