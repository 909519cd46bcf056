// Set-up of the wave edit tests: ramp WAV files (each value tells its frame
// and side), wave projects opened on them or made in memory, their samples
// read back, and the same edits done on the WAV by sox.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/arrange/tests/WavFiles.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

class WaveEditFixture : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    EnsureProjectFileStrings();
    temp_ = dir_ + "/temp/";
    std::filesystem::create_directories(temp_);
    host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, temp_);
    g_Settings.PhysicalUndoLevels = 10;
    g_KeepRunning = 1;
  }
  void TearDown() override {
    for (LONG kind : {PROJECT_VIP, PROJECT_WAVE})
      if (ProjektInfo* clip = FindClipProject(kind)) DeleteProjekt(clip);
    for (ProjektInfo* p : opened_)
      if (IsValidWaveProject(p)) DeleteProjekt(p);
    opened_.clear();
    ArrangeFixture::TearDown();
  }

  // A 16-bit WAV of `frames` frames: left (frame * 7) mod 30000, right the
  // negated left minus 1.
  std::string RampWav(const std::string& name, LONG frames, int channels = 2) {
    std::vector<int16_t> data;
    for (LONG i = 0; i < frames; ++i) {
      const int16_t left = static_cast<int16_t>((static_cast<LONGLONG>(i) * 7) % 30000);
      data.push_back(left);
      if (channels == 2) data.push_back(static_cast<int16_t>(-left - 1));
    }
    const std::string path = dir_ + "/" + name;
    WriteWav(path, data, channels);
    return path;
  }
  static void WriteWav(const std::string& path, const std::vector<int16_t>& data, int channels) {
    wavfiles::WriteWav(path, data, channels);
  }
  static std::vector<int16_t> WavSamples(const std::string& path) { return wavfiles::WavSamples(path); }
  // The wave project of a WAV file (samples read in place from a copy).
  ProjektInfo* OpenWav(const std::string& source, const std::string& name) {
    const std::string path = dir_ + "/" + name;
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    ProjektInfo* p = LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(p, nullptr) << path;
    if (p) opened_.push_back(p);
    return p;
  }
  // A RAM wave project of one channel record holding `values`.
  ProjektInfo* RamWave(const std::vector<int16_t>& values, int channels, const char* name) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = static_cast<LONG>(values.size() / static_cast<size_t>(channels));
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | (channels == 2 ? SI_STEREO : SI_ONE_CHANNEL);
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, name);
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    opened_.push_back(p);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (int16_t v : values) WriteSample(w, v);
    FreeVPointer(w, __FILE__, __LINE__);
    return p;
  }
  // Every stored value of every channel record, in order.
  static std::vector<int16_t> Samples(ProjektInfo* p) {
    std::vector<int16_t> out;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) {
      if (si->si_Length <= 0) continue;
      VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
      for (LONGLONG i = 0; i < si->si_Length; ++i) out.push_back(static_cast<int16_t>(ReadSample16(r)));
      FreeVPointer(r, __FILE__, __LINE__);
    }
    return out;
  }
  // sox on the inputs with the effects, written in 16 bits without dither;
  // the samples it wrote.
  std::vector<int16_t> Sox(const std::string& inputs, const std::string& effects = "") {
    const std::string out = dir_ + "/sox-out.wav";
    EXPECT_EQ(Run("sox -D " + inputs + " -b 16 '" + out + "' " + effects), 0) << inputs << " " << effects;
    return WavSamples(out);
  }
  static void Mark(ProjektInfo* p, LONG a, LONG b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
  int TempFiles(const std::string& extension) const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(temp_)) n += e.path().extension() == extension;
    return n;
  }

  std::string temp_;
  std::vector<ProjektInfo*> opened_;
};
