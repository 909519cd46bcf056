// The noise reduction tests' common ground: the spectral engine, the noise
// reduction's state and its defaults reset before each test, its buffers and
// the graph's freed after it, and RAM waves made of given sample values.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/noise/NoiseSpectrumDisplay.h"
#include "trelvo/dsp/noise/NrAdvancedSettings.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

class NoiseReductionFixture : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    engineParams = SpectralParams{};
    engineState = SpectralState{};
    noiseReductionState = SpectralState{};
    g_Engine.enginePreview = 0;
    g_Engine.engineRestart = 2;
    g_Curves.curvesFirstUse = 1;
    g_KeepRunning = 1;
    g_NoiseReduction = NoiseReductionState{};
    g_NoiseSmoothing = NoiseSmoothingState{};
    g_NrAdvancedOpen = 0;
    ApplyNoiseReductionDefaults();
    host::test::ResetScripts();
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    FreeNoiseGraph();
    FreeNoiseReductionBuffers();
    g_Curves.curvesFirstUse = 0;
    FreeFftFilterBuffers();
    g_Curves.curvesFirstUse = 1;
    g_Engine.enginePreview = 0;
    ProjectFileFixture::TearDown();
  }
  // A RAM wave of the values (interleaved when stereo) on the 16-bit scale.
  ProjektInfo* Wave(const char* name, const std::vector<float>& values, bool stereo = false) {
    return RamWaveOf(name, values, stereo);
  }
  // The first channel's samples of a wave.
  static std::vector<float> Values(ProjektInfo* p) {
    return RecordValues(p);
  }
  // Gaussian noise of the deviation, the same for the same seed.
  static std::vector<float> Noise(size_t n, unsigned seed, float sigma) {
    std::mt19937 g(seed);
    std::normal_distribution<float> d(0.0f, sigma);
    std::vector<float> v(n);
    for (float& x : v) x = d(g);
    return v;
  }
};
