// Real-time playback of a virtual project of file tracks on the null device
// with four buffers at 44.1 kHz, started with the space key and played for
// BENCH_SECONDS (30 by default): 64 tracks of 128 frames (2.9 ms a buffer),
// and 128 tracks of 256 frames (5.8 ms). Each track plays a 16-bit stereo
// WAV of its own (the 128 tracks play the 64 files twice, each track from
// its own read position), opened as a wave project and read through the
// disk read-ahead. Every refill of the playback thread is timed from the
// moment it took the returned buffer to the moment the buffer went back to
// the device, as a fraction of the buffer period; late buffers are those
// that came back when the device had played everything else.
//
// The reference does the same work on the same device in the same run: the
// plain player of PlainPlayer.h reads the next frames of each track's file,
// sums them and writes the buffer again.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/PlainPlayer.h"
#include "bench/VipBenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr int kFiles = 64;
constexpr LONG kRate = 44100;
constexpr LONG kBuffers = 4;
constexpr size_t kHeaderBytes = 44;

// Refill times in ns, filled by the playback thread's probe.
std::vector<int64_t> gRefills;
std::atomic<size_t> gRefillCount{0};

void NoteRefill(int64_t, int64_t start, int64_t end) {
  const size_t i = gRefillCount.fetch_add(1, std::memory_order_relaxed);
  if (i < gRefills.size()) gRefills[i] = end - start;
}

void Le16(std::vector<BYTE>& b, size_t at, uint16_t v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
void Le32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A 16-bit stereo WAV of a tone of its own (44-byte header).
bool WriteTone(const std::string& path, int index, LONG frames) {
  std::vector<BYTE> b(kHeaderBytes + static_cast<size_t>(frames) * 4);
  std::memcpy(&b[0], "RIFF", 4);
  Le32(b, 4, static_cast<uint32_t>(b.size() - 8));
  std::memcpy(&b[8], "WAVEfmt ", 8);
  Le32(b, 16, 16);
  Le16(b, 20, 1);
  Le16(b, 22, 2);
  Le32(b, 24, kRate);
  Le32(b, 28, kRate * 4);
  Le16(b, 32, 4);
  Le16(b, 34, 16);
  std::memcpy(&b[36], "data", 4);
  Le32(b, 40, static_cast<uint32_t>(frames) * 4);
  const double w = 2 * M_PI * (110.0 + 17.0 * index) / kRate;
  for (LONG f = 0; f < frames; ++f) {
    const auto v = static_cast<int16_t>(std::lround(300.0 * std::sin(w * f)));
    Le16(b, kHeaderBytes + 4 * static_cast<size_t>(f), static_cast<uint16_t>(v));
    Le16(b, kHeaderBytes + 4 * static_cast<size_t>(f) + 2, static_cast<uint16_t>(-v));
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), out) == b.size();
  return std::fclose(out) == 0 && ok;
}

bool Finished() { return !IsPlaying() && !IsAnyUnitOpen(); }

// Plays `tracks` tracks of `frames`-frame buffers on ours and on the plain
// player and prints the two lines; false when a side did not play.
bool RunConfiguration(int tracks, LONG frames, const std::vector<ProjektInfo*>& sources,
                      const std::vector<std::string>& files, LONG length, double seconds) {
  const double periodNs = 1e9 * frames / kRate;
  char name[64];
  std::snprintf(name, sizeof name, "realtime%d", tracks);
  ProjektInfo* vip = bench::OneObjectPerTrack(name, tracks, sources, length);
  if (!vip) return false;
  g_Settings.StudioBuffer = frames;
  g_Settings.BufferNumber = kBuffers;
  gRefills.assign(static_cast<size_t>(seconds * kRate / frames) + 1024, 0);
  gRefillCount.store(0);
  playback_test::SetRefillProbe(NoteRefill);
  MySpace(vip, 0);
  if (!IsPlaying()) {
    playback_test::SetRefillProbe(nullptr);
    DeleteProjekt(vip);
    return false;
  }
  bench::PumpUntil([] { return false; }, seconds);
  playback_test::SetRefillProbe(nullptr);
  const long late = g_AudioOutUnits[0].pu_Underruns;
  MySpace(vip, 0);
  bench::PumpUntil(Finished, 10.0);
  std::vector<int64_t> times(gRefills.begin(),
                             gRefills.begin() + static_cast<long>(std::min(gRefillCount.load(), gRefills.size())));
  const bench::PeriodUse ours = bench::Summarise(std::move(times), late, periodNs);
  std::vector<std::string> trackFiles;
  for (int i = 0; i < tracks; ++i) trackFiles.push_back(files[static_cast<size_t>(i) % files.size()]);
  bench::RefillFigures plain = bench::PlayPlain(trackFiles, kRate, frames, kBuffers, seconds);
  const bench::PeriodUse reference = bench::Summarise(std::move(plain.refillNs), plain.late, periodNs);
  DeleteProjekt(vip);
  if (ours.buffers == 0 || reference.buffers == 0) return false;
  std::printf(
      "bench playback-vip-%d-file-tracks-null-%ldx4-p99: ours %.1f %%, reference %.1f %%, ratio %.2f (of the "
      "buffer period; late buffers ours %ld of %ld, reference %ld of %ld in %.0f s)\n",
      tracks, static_cast<long>(frames), 100 * ours.p99, 100 * reference.p99, reference.p99 / std::max(ours.p99, 1e-6),
      ours.late, ours.buffers, reference.late, reference.buffers, seconds);
  std::printf("bench playback-vip-%d-file-tracks-null-%ldx4-worst: ours %.1f %%, reference %.1f %%, ratio %.2f\n",
              tracks, static_cast<long>(frames), 100 * ours.worst, 100 * reference.worst,
              reference.worst / std::max(ours.worst, 1e-6));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main() {
  double seconds = 30.0;
  if (const char* s = std::getenv("BENCH_SECONDS"); s && std::atof(s) > 0) seconds = std::atof(s);
  const std::string dir = bench::TempFolder() + "bench_realtime_playback_" + std::to_string(getpid()) + "/";
  bench::Sh("rm -rf '" + dir + "'; mkdir -p '" + dir + "'");
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "bench_realtime_playback: %s\n", why);
    bench::Sh("rm -rf '" + dir + "'");
    return 1;
  };
  // Two seconds more than is played, so that the end is never reached.
  const LONG length = static_cast<LONG>((seconds + 2.0) * kRate);
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(dir + "track-" + std::to_string(i) + ".wav");
    if (!WriteTone(files.back(), i, length)) return fail("the source files could not be written");
  }
  setenv("HOST_AUDIO", "null", 1);
  setenv("HOST_DISPLAY", "none", 1);
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) return fail("no data model root or main frame");
  InitAudioOutUnits();
  if (!StartPlaybackThread()) return fail("no playback thread");
  std::vector<ProjektInfo*> sources;
  for (const std::string& f : files) {
    ProjektInfo* p = LoadWaveProject(f.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
    if (!p) return fail("a source file could not be opened");
    sources.push_back(p);
  }
  const bool played = RunConfiguration(64, 128, sources, files, length, seconds) &&
                      RunConfiguration(128, 256, sources, files, length, seconds);
  for (ProjektInfo* p : sources) DeleteProjekt(p);
  bench::Sh("rm -rf '" + dir + "'");
  return played ? 0 : fail("a playback did not start or no buffer was refilled");
}
