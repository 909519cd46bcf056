// The spectral noise reduction of the audio editor: a noise sample is
// analysed into a noise magnitude profile per channel; the offline spectral
// engine (tool 3) then runs DenoiseFrame on every frame of the range, which
// subtracts sqrt(S) times the profile, cleans the gains of musical noise
// and mixes the dry spectrum back at the mix depth. The same entry renders
// the "Preview" excerpt; the playback refill calls the preview block for
// live preview (source kind 32). All state is program-wide; main thread
// (the preview block between window messages).
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;
struct AudioOutUnit;

constexpr LONG kNoiseBufferFloats = 9192;  // 36768 bytes, enough for N/2 and N at N = 8192
constexpr LONG kNoiseBufferClass = 12;
constexpr LONG kNoiseBufferCount = 13;
constexpr LONGLONG kNoiseSampleCap = 1000000;

struct NoiseReductionState {
  SHORT Presaudio = 3;
  SHORT Presnoise = 3;
  LONG profileFftSize = -100;
  SHORT profilePrecision[2] = {-100, -100};
  SHORT StrengthFine = 0;
  SHORT Strength = 4;
  SHORT profileStale = 1;
  SHORT Stren = 2;
  SHORT Res = 2;
  LONG noiseSelection = 0;
  LONG profileNoiseSelection = -1;
  float strengthFactor = 4.0f;
  float* profileLeft = nullptr;
  float* profileRight = nullptr;
  float* profileMid = nullptr;
  char noiseSampleName[260] = "NoiseSample";
  char profileNoiseSampleName[260] = "";
  LONG currentNoiseSelection = 0;
  LONG appliedNoiseSelection = 0;
};

struct NoiseSmoothingState {
  SHORT Attack = 1, Release = 10, Smooth = 1, MixVex50 = 40;
  SHORT appliedAttack = -100, appliedRelease = 0, appliedSmooth = -100, appliedMixVex50 = -110;
  SHORT gateOffset = -65;
};

// The work and display arrays (all of kNoiseBufferFloats) and their flags.
struct NoiseReductionBuffers {
  float* drySpectrum = nullptr;
  float* gains = nullptr;
  float* gainScratch = nullptr;
  float* subtractedMagnitudes = nullptr;
  float* previousGainsLeft = nullptr;
  float* previousGainsRight = nullptr;
  float* display[4] = {};  // the dialog's graph: original, adjusted, and two work curves
  LONG noiseBuffersReady = 0;
  LONG initInProgress = 0;
  LONG analysisRunning = 0;
};

// The settings of the last completed offline apply (the rendered
// preview replays when nothing differs).
struct NoiseAppliedRecord {
  SHORT Strength = -1, StrengthFine = -100, Res = -1;
  LONG precision = -1, fftSize = -1;
  SHORT Attack = -1, Release = -1, Smooth = -1, MixVex50 = -1;
};

extern NoiseReductionState g_NoiseReduction;
extern NoiseSmoothingState g_NoiseSmoothing;
extern NoiseReductionBuffers g_NoiseBuffers;
extern NoiseAppliedRecord g_NoiseApplied;

// S = Strength + 0.15015015 x fine (fine >= 0), else + 0.081103005 x fine.
float NoiseStrengthFactor(SHORT strength, SHORT fine);
// Recomputes strengthFactor from the state.
void UpdateStrengthFactor();
// The FFT size of a resolution code (1 2048, 2 4096, 3 8192; others 4096).
LONG FftSizeOfRes(LONG res);
// Precision codes with a framing: 2, 3, 4, 7, 8, 10.
bool IsNoisePrecisionCode(LONG code);
// A code with a framing as it is; any other as 3 ("Normal").
LONG ValidNoisePrecision(LONG code);
// The profile analysis framing of a code: window length M, hop T. False
// for a code without framing.
struct NoiseAnalysisFraming {
  LONG M, T;
};
bool NoiseAnalysisFramingOf(LONG code, LONG n, NoiseAnalysisFraming* out);
// The analysis length: h x floor(L0 / h) when that holds two halves, else L0.
LONGLONG NoiseAnalysisLength(LONGLONG l0, LONG n);

// profileStale from the precision, N and noise selection of the last
// analysis; the apply variant also checks the second precision copy.
void CheckProfileCurrent();
void CheckProfileCurrentForApply();

// All thirteen buffers, or (on a failure) none: 1 done, 0 out of memory.
int AllocNoiseReductionBuffers();
// Frees every buffer that exists (nothing during the dialog's set-up).
void FreeNoiseReductionBuffers();

// Analysis results.
enum : int { kNoiseAnalysisFailed = 0, kNoiseAnalysisDone = 1, kNoiseAnalysisNoMemory = -1 };
// Adds the noise power of one channel of a record (sample i at i x stride
// + offset) over the first L0 samples into `profile` (N/2 floats, cleared
// by the caller) and takes sqrt(3 x sum / H). Float channels count on the
// 16-bit scale. N and the precision code are the noise reduction's.
int AnalyseNoiseChannel(SampleInfo* channel, int channelIndex, int channelCount, int stride, int offset,
                        LONGLONG l0, float* profile);

// The per-frame kernel: the frame (N samples in, N out, N + 2 floats)
// transformed, the gains computed from the profile and post-processed, the
// dry spectrum mixed back, transformed back. The fifth argument and the
// two trailing factors are not used.
void DenoiseFrame(float* frame, float* drySpectrum, int n, int h, float* unused, float* magnitudes, float* scratch,
                  float* gains, const float* profile, float* previousGains, float, float);

// Offline effect 34 over samples start ... end-1 of the target (preview:
// one block of the target's range into the engine's preview output). The
// noise sample project may be null (the profile is then kept). Returns the
// engine's preview flag on success, -1 when the noise sample could not be
// analysed (nothing is then processed).
int ApplyNoiseReduction(ProjektInfo* target, ProjektInfo* noise, LONG start, LONG end);
// The live preview of one playback buffer (source kind 32): 0 without a project.
int NoiseReductionPreviewBlock(AudioOutUnit* unit);
// The noise sample the live preview and the rendered preview use.
extern ProjektInfo* g_NoiseSampleProject;
// Registers the preview block function and the engine's tool-3 kernel.
void RegisterNoiseReduction();

// ---- Settings: first opening, the built-in table, preset files ----
// The first-opening defaults of the settings.
void ApplyNoiseReductionDefaults();
// The values of the built-in row of a noise type (0-6) and audio material
// (0-4); false for a pair outside the table.
struct NoisePresetValues {
  SHORT Res, Stren, Strength, StrengthFine, precision, Smooth, Attack, Release, MixVex50;
};
bool NoisePresetRowValues(LONG presnoise, LONG presaudio, NoisePresetValues* out);
// Applies that row to the offline settings; false for a pair outside the
// table (nothing changes).
bool ApplyNoisePresetRow(LONG presnoise, LONG presaudio);
// A preset file's [Denoising] values; a missing or invalid precision loads
// as 3, a key "Mix" forces MixVex50 40. False when the file does not exist.
bool LoadNoiseReductionPreset(const char* path);
// Writes every key; false when the file cannot be written.
bool SaveNoiseReductionPreset(const char* path);
// The name with the extension ".nrd" added when it has none.
void NoisePresetFileName(const char* name, char* out, size_t outBytes);
// Copies N and the precision code into the engine's parameter set; N
// follows Res, and stays as it is while Res is 0 (a size from the settings window).
void CopyNoiseParamsToEngine();
