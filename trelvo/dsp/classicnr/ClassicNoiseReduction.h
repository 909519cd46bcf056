// The classic noise reduction: the average power spectrum of a noise sample
// is learnt and a multiple of it subtracted from every spectrum of a range,
// keeping the phase. Three precisions: plain frames, half-overlapping Hann
// frames and a weighted overlap-add filter bank.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Program-wide settings and noise-profile state.
struct ClassicNrState {
  LONG fftSize = 8192;      // N
  SHORT resolution = 2;     // 1 "Low" 2048, 2 "Medium" 8192, 3 "Fine" 16384
  SHORT precision = 1;      // 0 "Test", 1 "Normal", 2 "High"
  SHORT absorption = 2;     // 1 "Low", 2 "Medium", 3 "Hard"
  SHORT strength = 4;       // base subtraction factor
  SHORT strengthFine = 0;   // -20 ... 20
  float factor = 4.0f;      // the factor shown in the edit box
  SHORT fadeInOut = 1;
  SHORT relearn = 1;
  SHORT preset = 3;
  bool firstOpening = true;

  std::vector<float> profile[2];  // N/2+1 powers each
  bool profilesFreed = true;
  LONG learntPrecision = -1;
  LONG learntFftSize = -1;
  std::string learntName;
  LONGLONG learntLength = 0;
  double fingerprint[2] = {0.0, 0.0};
  std::string noiseName = "NoiseSample";  // the chosen noise sample
  LONG chosenIndex = 0;
  LONG learntIndex = -1;
};
extern ClassicNrState g_ClassicNr;

// Message texts (the system's own).
extern const char* const kClassicNrBitsMessage;      // 288
extern const char* const kClassicNrTooShortLow;      // 201 (N = 2048)
extern const char* const kClassicNrTooShortHigher;   // 200 (N > 2048)
extern const char* const kClassicNrNoNoiseMessage;   // 207

LONG ClassicFftSizeOfResolution(LONG resolution);  // 1, 2, 3 -> 2048, 8192, 16384 (else 8192)
// nrStrength plus the fine value times 0.15015015 (at or above 0) or 0.081103005.
float ClassicNrFactor(LONG strength, LONG fine);
// The factor a pass uses: x 2.5, 1.5, 2.0 for precisions 0, 1, 2.
float ClassicEffectiveFactor(float factor, LONG precision);
// The preset button (1 ... 4) that matches the settings, 0 for none.
SHORT DeriveClassicPreset(const ClassicNrState& s);
// A preset button 313 ... 316 sets its row and recomputes the factor.
void ApplyClassicPresetButton(ClassicNrState& s, int button);
// The settings of the first opening.
void ApplyClassicNrDefaults(ClassicNrState& s);
// Relearn decision: 0 only when profiles exist and were learnt with the
// current precision, FFT size and noise name (any case).
void UpdateClassicRelearn(ClassicNrState& s);
void FreeClassicNrProfiles();

// ".eff" presets, section "Denoising".
bool SaveClassicNrPreset(const char* path, const ClassicNrState& s);
void LoadClassicNrPreset(const char* path, ClassicNrState& s);

// The sum of 1100 values of a channel side at step floor(length x 0.00083333335).
double NoiseSampleFingerprint(SampleInfo* si, LONG interleave, LONG side, LONGLONG length);

// Forward FFT of the N-value block (N + 2 floats), power minus factor x
// profile per bin (never below 0), magnitude with the old phase, inverse FFT.
void SubtractNoiseSpectrum(float* block, int n, const float* profile, float factor);

// Processes target frames start ... end-1 in place with the noise project's
// profile. 1 when every pass ran, 0 otherwise (messages shown).
int ApplyClassicNoiseReduction(ProjektInfo* target, ProjektInfo* noise, LONGLONG start, LONGLONG end);
