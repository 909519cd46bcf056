// The MIDI mixer sending all its strips while the engine runs on its own
// timer: 64 instruments on one folder's tracks, 10 messages each (bank
// select LSB and MSB, program and the seven controller rows), all through
// the engine's task queue, whose poster waits up to 200 ms for room. The
// figure is the worst time one message took to be posted; the reference is
// a plain loop sending the same messages straight to the same output ports,
// the worst time of one, in the same run (R > 1: ours is faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kStrips = 64;
constexpr int kRounds = 5;
constexpr double kBudgetMs = 200.0;

}  // namespace

int main() {
  const std::string log = bench::TempFolder() + "bench-mixer-send.txt";
  setenv("HOST_MIDI", "file", 1);
  setenv("HOST_MIDI_OUT", log.c_str(), 1);
  const int32_t size = 4 << 20;
  Handle h = NewHandleClear(size);
  if (!h) return 1;
  AttachSongBlock(reinterpret_cast<uint8_t*>(h->data), static_cast<uint32_t>(size));
  NewEmptySong();
  uint8_t* song = CurrentSong();
  // A folder with one track on each of 64 instruments (16 channels of 4 ports).
  StructLock();
  uint8_t* entry = NewSeqSlot();
  StructUnlock();
  if (!entry) return 1;
  const int32_t folder = static_cast<int32_t>(entry - TableStart(song, kSeqTable));
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  for (int i = 0; i < kStrips; ++i) {
    const int32_t number = 400 + 4 * i;
    uint8_t* e = NewEnvObject(0, -1, number, 0);
    if (!e) return 1;
    uint8_t* o = EnvObjectOf(e);
    o[EnvBody::Channel] = static_cast<uint8_t>(i % 16);
    o[EnvBody::Port] = static_cast<uint8_t>(i / 16);
    InsertTrack(folder, -1, number);
    Put16(GetTrackEntry(folder, i + 1) + 6, static_cast<uint16_t>(number));
  }
  song = CurrentSong();
  SetEngineSong(song);
  InitMidiPorts(true);
  StartEngineTimer();

  // Each message's post, timed.
  double worst = 0, total = 0;
  int messages = 0;
  std::vector<std::pair<int, std::vector<uint8_t>>> sent;
  const MixerSender post = MixerOutput();
  MixerOutput() = [&](int32_t object, const std::vector<uint8_t>& bytes) {
    sent.emplace_back(object, bytes);
    const auto start = std::chrono::steady_clock::now();
    post(object, bytes);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
    total += ms;
    ++messages;
  };
  for (int r = 0; r < kRounds; ++r) SendAllMixerStrips(folder, MixerViewOptions{});
  // The plain loop: each message straight to its instrument's port.
  double plainWorst = 0;
  const int ports = OutputPortCount();
  for (const auto& [object, bytes] : sent) {
    const int port = std::clamp((object - 400) / 4 / 16 + 1, 1, std::max(ports, 1));
    const auto start = std::chrono::steady_clock::now();
    PortOutputBytes(port, bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0);
    plainWorst = std::max(plainWorst,
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  StopEngineTimer();
  CloseMidiPorts();
  SetEngineSong(nullptr);
  std::remove(log.c_str());
  if (messages != kRounds * kStrips * 10) {
    std::fprintf(stderr, "bench_mixer_send: %d messages sent, expected %d\n", messages, kRounds * kStrips * 10);
    return 1;
  }
  std::printf("bench mixer_send_all_strips: ours %.3f ms, reference %.3f ms, ratio %.4f\n", worst, plainWorst,
              plainWorst / std::max(worst, 0.001));
  std::fflush(stdout);
  if (worst >= kBudgetMs) std::fprintf(stderr, "bench_mixer_send: a post waited the whole %.0f ms budget\n", kBudgetMs);
  std::fprintf(stderr, "(mean post %.4f ms over %d messages)\n", total / messages, messages);
  return 0;
}
