// The room simulator over 10 minutes of stereo float noise at 44.1 kHz with
// a 5 s stereo response (decaying noise), against "ffmpeg -af afir" with the
// same two files, in one run, both timed from the files: ours reads them into
// its projects and runs the simulator, as ffmpeg reads, decodes and
// convolves them. ratio = ffmpeg / ours, above 1 is faster. The
// output is compared with numpy's FFT convolution in double precision of
// the same half-rate model (relative RMS error, an "info" line).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/WaveBenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/dsp/RoomSimulator.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr LONG kRate = 44100;

void WriteFloats(const std::string& path, const std::vector<float>& v, float scale) {
  std::vector<float> s(v.size());
  for (size_t i = 0; i < v.size(); ++i) s[i] = v[i] * scale;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.data()),
                                              static_cast<std::streamsize>(s.size() * sizeof(float)));
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty() || !InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench room_simulator: no scratch folder or data model\n");
    return 1;
  }
  const std::string in = dir + "in.wav", ir = dir + "ir.wav";
  if (!bench::Sh("sox -n -r 44100 -c 2 -e float -b 32 '" + in + "' synth 600 pinknoise gain -12") ||
      !bench::Sh("sox -n -r 44100 -c 2 -e float -b 32 '" + ir + "' synth 5 whitenoise gain -12 fade l 0 5 5")) {
    std::fprintf(stderr, "bench room_simulator: sox could not make the inputs\n");
    return 1;
  }
  g_RoomSim = {0, 30, 100, 100, 100, 100, 100};
  g_KeepRunning = 1;
  const auto start = bench::Clock::now();
  const std::vector<float> x = bench::ReadWavData<float>(in), h = bench::ReadWavData<float>(ir);
  ProjektInfo* t = x.empty() ? nullptr : bench::StereoRamWave(x, dir, "target", kRate, 32);
  ProjektInfo* r = h.empty() ? nullptr : bench::StereoRamWave(h, dir, "rev_room", kRate, 32);
  if (!t || !r) {
    std::fprintf(stderr, "bench room_simulator: no projects\n");
    return 1;
  }
  ApplyRoomSimulator(t, r, 0, t->pi_Length, 0);
  const double ours = bench::Seconds(start);
  const auto ffStart = bench::Clock::now();
  const bool ffOk = bench::Sh("ffmpeg -nostdin -v error -i '" + in + "' -i '" + ir + "' -lavfi afir -f null -");
  const double ff = bench::Seconds(ffStart);
  if (!ffOk) {
    std::fprintf(stderr, "bench room_simulator: ffmpeg failed\n");
    return 1;
  }
  std::printf("bench room_simulator_10min_stereo_5s_response: ours %.3f s, reference %.3f s, ratio %.2f\n", ours, ff,
              ff / ours);
  std::fflush(stdout);

  // Against numpy (16-bit scale files).
  WriteFloats(dir + "t.f32", x, 32768.0f);
  WriteFloats(dir + "h.f32", h, 32768.0f);
  WriteFloats(dir + "y.f32", bench::ProjectSamples(t), 32768.0f);
  DeleteProjekt(t);
  DeleteProjekt(r);
  const std::string cmd = "/usr/bin/python3 " ROOM_REFERENCE " '" + dir + "t.f32' 2 '" + dir + "h.f32' 2 0 30 100 '" +
                          dir + "y.f32'";
  FILE* pipe = popen(cmd.c_str(), "r");
  double err = -1.0;
  if (!pipe || std::fscanf(pipe, "%lf", &err) != 1) err = -1.0;
  if (pipe) pclose(pipe);
  std::printf("info room_simulator_10min_stereo_5s_response: relative RMS error against numpy %.2e\n", err);
  for (const char* f : {"t.f32", "h.f32", "y.f32"}) std::remove((dir + f).c_str());
  return err >= 0.0 && err < 1e-4 ? 0 : 1;
}
