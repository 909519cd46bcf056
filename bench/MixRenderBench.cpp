// Mix export of virtual projects of 8, 32 and 64 stereo tracks, each
// playing one of 32 distinct 20-second WAV files (track i file i % 32) from
// start to end: sources of 16-bit samples read into RAM projects or played
// from their files, and of float samples played from their files; plain at
// unity gain, and with track effects (an equalizer band, a compressor,
// panorama and fader). Ours opens (or reads) the sources, renders through a
// play unit without a device and writes the 16-bit WAV with the program's
// export; the reference is sox reading the same files, mixing them and
// writing a 16-bit WAV in the same run (`sox -m`, with the same kinds of
// effects on each input for the effect runs). Ratio = sox time / ours (above
// 1 is faster). The 64-track effect runs also print how many times real time
// each side renders, and the plain 32-track file exports are also set
// against reading their 32 inputs with cat in the same run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VipBenchSupport.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kFiles = 32;
constexpr double kSeconds = 20.0;
constexpr LONG kRate = 44100;
constexpr LONG kBufferFrames = 4096;

// A fresh folder for the sources and what opening them leaves beside them.
std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = std::string(t && *t ? t : "/tmp") + "/bench_mix_render.XXXXXX";
  std::vector<char> name(dir.begin(), dir.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return std::string();
  return std::string(name.data()) + "/";
}

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct Kind {
  const char* name;
  bool floatFiles;
  bool ram;
};

// The bytes of a WAV file's data chunk.
std::vector<BYTE> WavData(const std::string& path) {
  std::vector<BYTE> image;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    BYTE buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + n);
    std::fclose(f);
  }
  size_t pos = 12;
  while (pos + 8 <= image.size()) {
    uint32_t size;
    std::memcpy(&size, image.data() + pos + 4, 4);
    if (std::memcmp(image.data() + pos, "data", 4) == 0) {
      const size_t end = std::min(image.size(), pos + 8 + size);
      return std::vector<BYTE>(image.begin() + static_cast<long>(pos) + 8, image.begin() + static_cast<long>(end));
    }
    pos += 8 + size + (size & 1);
  }
  return {};
}

// A RAM wave project holding the 16-bit stereo samples of a WAV file.
ProjektInfo* RamCopy(const std::string& path) {
  const std::vector<BYTE> data = WavData(path);
  const LONG frames = static_cast<LONG>(data.size() / 4);
  if (frames < 1) return nullptr;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = kRate;
  params.pp_Sample.sp_Length = frames;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::strcpy(params.pp_Name, "ram");
  ProjektInfo* p = CreateProjekt(&params);
  if (!p) return nullptr;
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (auto* be = FirstEntry<BlockEntry>(&si->si_Blocks); be; be = NextEntry(be))
    std::memcpy(be->be_Memory, data.data() + static_cast<size_t>(be->be_First) * 2,
                static_cast<size_t>(be->be_End - be->be_First) * 2);
  return p;
}

// A project of `tracks` stereo tracks, track i playing source i % 32; with
// effects each track has an equalizer band, a compressor, panorama and fader.
ProjektInfo* MakeVip(int tracks, const std::vector<ProjektInfo*>& sources, bool effects) {
  char name[16];
  std::snprintf(name, sizeof name, "mix%d", tracks);
  ProjektInfo* v = bench::OneObjectPerTrack(name, tracks, sources);
  if (!v || !effects) return v;
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t), ++i) {
    TrackEffectBlock& b = t->si_Effects;
    b.te_Eq[1].eb_Gain = 4.0f;
    b.te_Eq[1].eb_Frequency = 800.0f + 50.0f * static_cast<float>(i);
    b.te_Eq[1].eb_Type = EQ_PEAK;
    DesignEqBand(&b.te_Eq[1], &b.te_EqFilter[1], kRate);
    b.te_Flags &= ~static_cast<DWORD>(TE_EQ_BYPASSED);
    b.te_Flags |= TE_DYNAMICS_ON;
    b.te_Dyn.db_Ratio = 2.0f;
    PrepareDynamicsState(&b.te_Dyn);
    t->si_Pan = (i % 2 ? 1 : -1) * 4000;
    t->si_Volume = 30000;
  }
  return v;
}

// The 16-bit WAV of the project's mix, through the program's export.
bool Export(ProjektInfo* v, const std::string& path) {
  CloseAllAudioOutUnits();
  ResetMixerForPlayback(v, 0);
  return ExportProjectAsWave(v, path.c_str()) == 1;
}

// The sources of one kind: RAM copies of the files or the files opened as
// wave projects.
std::vector<ProjektInfo*> OpenSources(const std::vector<std::string>& files, int count, bool ram) {
  std::vector<ProjektInfo*> sources;
  for (int i = 0; i < count; ++i) {
    const std::string& f = files[static_cast<size_t>(i)];
    ProjektInfo* p = ram ? RamCopy(f) : LoadWaveProject(f.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
    if (!p) {
      for (ProjektInfo* q : sources) DeleteProjekt(q);
      return {};
    }
    sources.push_back(p);
  }
  return sources;
}

// The sox input of track i of `files`: the file itself, or with effects the
// file through its own chain (equalizer band, compressor, panorama, fader).
std::string SoxInput(const std::vector<std::string>& files, int i, bool effects) {
  const std::string& f = files[static_cast<size_t>(i % kFiles)];
  if (!effects) return " -v 1 '" + f + "'";
  const double side = 4000.0 / 32767.0;
  const double left = i % 2 ? 1.0 - side : 1.0, right = i % 2 ? 1.0 : 1.0 - side;
  char chain[512];
  std::snprintf(chain, sizeof chain,
                " -v 1 \"|sox -D '%s' -p equalizer %d 1q 4 compand 0.005,0.1 -40,-40,0,-20 remix 1v%.4f 2v%.4f vol %.4f\"",
                f.c_str(), 800 + 50 * i, left, right, 30000.0 / 32767.0);
  return chain;
}

void Line(const std::string& name, double ours, const char* unit, double reference, double ratio) {
  std::printf("bench %s: ours %.3f %s, reference %.3f %s, ratio %.2f\n", name.c_str(), ours, unit, reference, unit, ratio);
  std::fflush(stdout);
}

}  // namespace

int main() {
  const std::string dir = TempFolder();
  if (dir.empty()) {
    std::fprintf(stderr, "bench_mix_render: no temporary folder\n");
    return 1;
  }
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "bench_mix_render: %s\n", why.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 1;
  };
  // 32 distinct signals: four wave forms at their own frequencies, and noise.
  const char* forms[4] = {"sine", "square", "triangle", "sawtooth"};
  std::vector<std::string> files16, filesFloat;
  for (int i = 0; i < kFiles; ++i) {
    files16.push_back(dir + "bench-mix-" + std::to_string(i) + "-16.wav");
    filesFloat.push_back(dir + "bench-mix-" + std::to_string(i) + "-f.wav");
    const std::string wave =
        i % 8 == 7 ? std::string("pinknoise") : std::string(forms[i % 4]) + " " + std::to_string(97 + 53 * i);
    const std::string synth = " synth " + std::to_string(kSeconds) + " " + wave + " gain -30";
    if (Run("sox -n -b 16 -c 2 -r 44100 '" + files16.back() + "'" + synth) != 0 ||
        Run("sox -n -b 32 -e floating-point -c 2 -r 44100 '" + filesFloat.back() + "'" + synth) != 0) {
      return fail("sox could not make the source files");
    }
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    return fail("no data model root or main frame");
  }
  InitAudioOutUnits();
  g_Settings.StudioBuffer = kBufferFrames;
  g_Settings.DitherFlags = 1;
  g_MixResolution = MIX_FLOAT;

  const Kind kinds[] = {{"ram16", false, true}, {"file16", false, false}, {"filefloat", true, false}};
  const std::string soxOut = dir + "bench-mix-sox.wav", oursOut = dir + "bench-mix-ours.wav";
  int status = 0;
  // sox's times by source format, track count and effects: the RAM and the
  // file runs of 16-bit sources mix the same files.
  std::map<std::string, double> soxTimes;
  auto soxTime = [&](const std::vector<std::string>& files, bool floatFiles, int tracks, bool effects) {
    const std::string key = std::to_string(floatFiles) + "/" + std::to_string(tracks) + "/" + std::to_string(effects);
    if (auto it = soxTimes.find(key); it != soxTimes.end()) return it->second;
    std::string command = "sox -D -m";
    for (int i = 0; i < tracks; ++i) command += SoxInput(files, i, effects);
    command += " -b 16 '" + soxOut + "'";
    const auto start = Clock::now();
    const double t = Run(command) == 0 ? Seconds(start) : -1.0;
    soxTimes[key] = t;
    return t;
  };
  // The first opening of a file writes its overview beside it: done once here.
  for (const std::vector<std::string>* files : {&files16, &filesFloat})
    for (ProjektInfo* p : OpenSources(*files, kFiles, false)) DeleteProjekt(p);
  for (const Kind& kind : kinds) {
    const std::vector<std::string>& files = kind.floatFiles ? filesFloat : files16;
    for (int tracks : {8, 32, 64}) {
      for (bool effects : {false, true}) {
        const double reference = soxTime(files, kind.floatFiles, tracks, effects);
        if (reference <= 0.0) {
          std::fprintf(stderr, "bench_mix_render: sox could not mix %d files\n", tracks);
          status = 1;
          continue;
        }
        std::remove(oursOut.c_str());
        const auto start = Clock::now();
        const std::vector<ProjektInfo*> sources = OpenSources(files, std::min(tracks, kFiles), kind.ram);
        ProjektInfo* v = sources.empty() ? nullptr : MakeVip(tracks, sources, effects);
        const bool ok = v && Export(v, oursOut);
        const double ours = Seconds(start);
        if (v) {
          FreeTrackReceiveBuffers(v, nullptr);
          DeleteProjekt(v);
        }
        for (ProjektInfo* p : sources) DeleteProjekt(p);
        if (!ok || !std::filesystem::exists(oursOut)) {
          std::fprintf(stderr, "bench_mix_render: the export of %d tracks failed\n", tracks);
          status = 1;
          continue;
        }
        const std::string name =
            "mix-" + std::to_string(tracks) + "-" + kind.name + (effects ? "-effects" : "-plain") + "-vs-sox";
        Line(name, ours, "s", reference, reference / ours);
        // The 32-track export against reading its inputs: cat of the same
        // files, timed the same way.
        if (tracks == 32 && !effects && !kind.ram) {
          std::string cat = "cat";
          for (int i = 0; i < tracks; ++i) cat += " '" + files[static_cast<size_t>(i)] + "'";
          const auto catStart = Clock::now();
          const double catTime = Run(cat + " >/dev/null") == 0 ? Seconds(catStart) : -1.0;
          if (catTime > 0.0)
            Line("mix-32-" + std::string(kind.name) + "-plain-vs-cat", ours, "s", catTime, catTime / ours);
        }
        if (effects && tracks == 64)
          Line("mix-64-" + std::string(kind.name) + "-effects-realtime", kSeconds / ours, "x", kSeconds / reference,
               reference / ours);
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
