// A virtual project of 32 objects (one per track, each playing its own
// 60-second WAV file) with the default object chain on every object and the
// master chain, rendered in float and exported as a 16-bit WAV through the
// program's export. The reference is sox mixing the same files into a
// 16-bit WAV in the same run (`sox -m`). Ratio = sox time / ours (above 1
// is faster); a second line gives how many times real time each side runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VipBenchSupport.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kObjects = 32;
constexpr double kSeconds = 60.0;

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = std::string(t && *t ? t : "/tmp") + "/bench_object_chains.XXXXXX";
  std::vector<char> name(dir.begin(), dir.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return std::string();
  return std::string(name.data()) + "/";
}

}  // namespace

int main() {
  const std::string dir = TempFolder();
  if (dir.empty()) return 1;
  auto done = [&](int status, const char* why) {
    if (why) std::fprintf(stderr, "bench_object_chains: %s\n", why);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
  };
  const char* forms[4] = {"sine", "square", "triangle", "sawtooth"};
  std::vector<std::string> files;
  for (int i = 0; i < kObjects; ++i) {
    files.push_back(dir + "object-" + std::to_string(i) + ".wav");
    const std::string wave =
        i % 8 == 7 ? std::string("pinknoise") : std::string(forms[i % 4]) + " " + std::to_string(97 + 53 * i);
    if (!bench::Sh("sox -n -b 16 -c 2 -r 44100 '" + files.back() + "' synth " + std::to_string(kSeconds) + " " + wave +
            " gain -30"))
      return done(1, "sox could not make the source files");
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) return done(1, "no data model root or main frame");
  InitAudioOutUnits();
  g_Settings.StudioBuffer = 4096;
  g_Settings.DitherFlags = 1;
  g_MixResolution = MIX_FLOAT;
  // The first opening of a file writes its overview beside it: done once here.
  std::vector<ProjektInfo*> sources;
  for (const std::string& f : files)
    if (ProjektInfo* p = LoadWaveProject(f.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0))
      DeleteProjekt(p);

  const std::string soxOut = dir + "sox.wav", oursOut = dir + "ours.wav";
  std::string command = "sox -D -m";
  for (const std::string& f : files) command += " -v 1 '" + f + "'";
  command += " -b 16 '" + soxOut + "'";
  const auto soxStart = Clock::now();
  if (!bench::Sh(command)) return done(1, "sox could not mix the files");
  const double reference = Seconds(soxStart);

  const auto start = Clock::now();
  for (const std::string& f : files) {
    ProjektInfo* p = LoadWaveProject(f.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
    if (!p) return done(1, "a source did not open");
    sources.push_back(p);
  }
  ProjektInfo* v = bench::OneObjectPerTrack("chains", kObjects, sources);
  if (!v) return done(1, "no project");
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (!CreateObjectFXChain(o, nullptr, -1)) return done(1, "no object chain");
  if (!InitMasterFXChain(v)) return done(1, "no master chain");
  CloseAllAudioOutUnits();
  ResetMixerForPlayback(v, 0);
  const bool ok = ExportProjectAsWave(v, oursOut.c_str()) == 1;
  const double ours = Seconds(start);
  FreeTrackReceiveBuffers(v, nullptr);
  DeleteProjekt(v);
  for (ProjektInfo* p : sources) DeleteProjekt(p);
  if (!ok || !std::filesystem::exists(oursOut)) return done(1, "the export failed");
  std::printf("bench object-chains-32-float-vs-sox: ours %.3f s, reference %.3f s, ratio %.2f\n", ours, reference,
              reference / ours);
  std::printf("bench object-chains-32-float-realtime: ours %.1f x, reference %.1f x, ratio %.2f\n", kSeconds / ours,
              kSeconds / reference, reference / ours);
  return done(0, nullptr);
}
