// The fill of play buffers of a wave project: a 10-minute stereo 16-bit WAV
// opened as a wave project, filled buffer by buffer (no device)
// from its start to its end at speed 1 and at 1.5 (through the varispeed
// resampler). The reference does the same work plainly in the same run: it
// reads the same file's samples with pread in pieces of the frames each
// buffer takes and, at 1.5, converts them with libsamplerate's linear
// converter into 16-bit buffers of the same size. Both sides read a file
// already in the system's cache. Ratio = reference time / ours.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <samplerate.h>

#include "bench/BenchSupport.h"
#include "bench/PlainPlayer.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// The frames of a buffer: asked for, and as the unit was opened with them.
constexpr LONG kAskedFrames = 8192;
LONG gFrames = kAskedFrames;

// Ours: every buffer of the project at the speed; the buffers filled, or -1.
long FillAll(ProjektInfo* p, double speed) {
  g_Settings.RamBuffer = kAskedFrames;
  g_Settings.TestBuffer = kAskedFrames;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  SetProjectPlayFlags(p, PF_ONCE);
  SetPlaySpeed(speed);
  AudioOutUnit* u = &g_AudioOutUnits[0];
  if (OpenAudioOutUnit(u, p, -1, nullptr) != 1) return -1;
  gFrames = u->pu_Frames;
  long buffers = 0;
  while (!u->pu_EndReached) {
    if (!FillPlayBuffer(u, 1, buffers % u->pu_BufferCount, nullptr)) return -1;
    ++buffers;
  }
  CloseAllAudioOutUnits();
  return buffers;
}

// The reference: the same samples read and (off unit speed) converted.
long PlainFill(const std::string& path, double speed) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  const off_t data = bench::WavDataOffset(path);
  std::vector<int16_t> in(static_cast<size_t>(2 * (gFrames * speed + 2))), out(2 * gFrames);
  std::vector<float> fin(in.size()), fout(out.size());
  SRC_STATE* state = nullptr;
  int error = 0;
  if (speed != 1.0) state = src_new(SRC_LINEAR, 2, &error);
  long buffers = 0;
  off_t at = data;
  double owed = 0;
  for (;;) {
    owed += gFrames * speed;
    const long frames = static_cast<long>(owed);
    owed -= static_cast<double>(frames);
    const ssize_t got = ::pread(fd, in.data(), static_cast<size_t>(frames) * 4, at);
    if (got <= 0) break;
    at += got;
    const long n = static_cast<long>(got / 4);
    if (!state) {
      std::copy(in.begin(), in.begin() + 2 * n, out.begin());
    } else {
      src_short_to_float_array(in.data(), fin.data(), static_cast<int>(2 * n));
      SRC_DATA d{};
      d.data_in = fin.data();
      d.input_frames = n;
      d.data_out = fout.data();
      d.output_frames = gFrames;
      d.src_ratio = 1.0 / speed;
      if (src_process(state, &d) != 0) break;
      src_float_to_short_array(fout.data(), out.data(), static_cast<int>(2 * d.output_frames_gen));
    }
    ++buffers;
  }
  if (state) src_delete(state);
  ::close(fd);
  return buffers;
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  const std::string wav = dir + "bench-wave-fill-10min.wav";
  if (!bench::Sh("sox -n -b 16 -c 2 -r 44100 '" + wav + "' synth 600 sine 440 sine 663 vol 0.8")) {
    std::fprintf(stderr, "bench_wave_fill: sox could not make %s\n", wav.c_str());
    return 1;
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_wave_fill: no data model root or main frame\n");
    return 1;
  }
  InitAudioOutUnits();
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  if (!p) {
    std::fprintf(stderr, "bench_wave_fill: cannot open %s\n", wav.c_str());
    return 1;
  }
  bench::Sh("cat '" + wav + "' >/dev/null");
  for (const double speed : {1.0, 1.5}) {
    double ours = 1e30, reference = 1e30;
    long ourBuffers = 0, plainBuffers = 0;
    // The best of three rounds each, in turn.
    for (int round = 0; round < 3; ++round) {
      auto start = bench::Clock::now();
      ourBuffers = FillAll(p, speed);
      ours = std::min(ours, bench::Seconds(start));
      start = bench::Clock::now();
      plainBuffers = PlainFill(wav, speed);
      reference = std::min(reference, bench::Seconds(start));
    }
    const long expected = static_cast<long>(p->pi_Length / (gFrames * speed));
    if (ourBuffers < expected || plainBuffers < expected) {
      std::fprintf(stderr, "bench_wave_fill: %ld and %ld buffers at speed %.1f, %ld expected\n", ourBuffers,
                   plainBuffers, speed, expected);
      return 1;
    }
    std::printf("bench wave-fill-10min-stereo16-speed-%.1f: ours %.3f s, reference %.3f s, ratio %.2f (%ld-frame buffers, %.0fx real time)\n",
                speed, ours, reference, reference / ours, static_cast<long>(gFrames), 600.0 / speed / ours);
  }
  return 0;
}
