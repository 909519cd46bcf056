// The spectral sets of a DSP context and the passes the editors run over a
// range with it.
//
// Three sets of per-bin arrays (N floats each, bins 0 ... N/2 used): the
// static filter (mode 1), the start (2) and the end (3) of a dynamic
// filter; each an analysis spectrum, a curve (gain per bin) and a filtered
// spectrum (analysis x curve, for display). The static analysis spectrum is
// the denoiser's "Analysebuffer" when the context has one, the static curve
// the FFT filter's parameter buffer 10 (else the context's own arrays).
//
// A pass is either an analysis (the average magnitude spectrum of one
// channel of the range into the current mode's analysis spectrum, and the
// display range "SpektrMin" / "SpektrMax") or a processing run of the frame
// engine over the range with the context's block kernel, the one the
// real-time effect runs.
#pragma once

#include "host/base/Types.h"
#include "trelvo/dsp/spectral/FrameEngine.h"

class TDspEngineContext;
struct SampleInfo;

// Converts one set's curve and filtered spectrum from oldN to newN bins:
// finer repeats each old bin, coarser takes the mean of each group (a last
// incomplete group is dropped), the same size writes nothing.
void ResampleSpectrumPair(const float* oldCurve, const float* oldFiltered, float* newFiltered, float* newCurve,
                          LONG oldN, LONG newN);

// The arrays of a mode (1 ... 3) and their length in floats; null when absent.
float* DspModeAnalysis(TDspEngineContext* c, LONG mode, LONG* floats);
float* DspModeCurve(TDspEngineContext* c, LONG mode, LONG* floats);
float* DspModeFiltered(TDspEngineContext* c, LONG mode, LONG* floats);

// Makes the sets exist for the context's FFT size; after a change of size
// the curves and filtered spectra are carried over and the analysis spectra
// start at 0; a first allocation has curves of 1. False when memory runs out
// (the old sets are then kept).
bool DspAllocSpectralSets(TDspEngineContext* c);
void DspFreeSpectralSets(TDspEngineContext* c);
// Flattens the current mode's curve and shows its analysis unchanged.
void DspResetModeCurve(TDspEngineContext* c);

// Reads and writes one channel (or an interleaved pair) of samples for the
// frame engine, on the 16-bit scale.
struct VPointer;

class SampleFrameIo : public FrameIo {
 public:
  // layout 2: `first` is an interleaved stereo sample; 1: `first` and
  // (when given) `second` are mono samples.
  SampleFrameIo(SampleInfo* first, SampleInfo* second, LONG layout, LONG channels);
  ~SampleFrameIo() override;
  SampleFrameIo(const SampleFrameIo&) = delete;
  SampleFrameIo& operator=(const SampleFrameIo&) = delete;
  int Channels() const override { return channels_; }
  bool Read(int channel, LONGLONG pos, LONG count, float* dst, LONG* got) override;
  bool Write(int channel, LONGLONG pos, LONG count, const float* src) override;
  bool FloatSamples() const override { return isFloat_; }

 private:
  SampleInfo* Target(int channel, LONGLONG pos, LONGLONG* at) const;
  // A channel's writes follow each other: its write pointer is kept from one
  // to the next, so that each block's overview is built once, when the
  // pointer leaves it, not once for every frame written into it.
  struct OpenWrite {
    VPointer* pointer = nullptr;
    SampleInfo* si = nullptr;
    LONGLONG at = 0;  // the sample the pointer stands at
  };
  void CloseWrite(OpenWrite& w);
  OpenWrite writes_[2];
  SampleInfo* si_[2];
  bool interleaved_;
  int channels_;
  bool isFloat_;
};

// An offline processing run over [start, start + length) of the samples
// with the context's block kernel. 1 done (also when stopped with Escape),
// 0 when the engine's arrays could not be allocated (nothing is changed).
int DspRunSpectralFrames(TDspEngineContext* c, SampleInfo* first, SampleInfo* second, LONG channels,
                         LONGLONG length, LONGLONG start, LONGLONG sourceEnd, LONG layout);

// The analysis of one channel of a range into the current mode's analysis
// spectrum. 1, or 0 when a sample pointer could not be made.
int DspAnalyseRangeSpectrum(TDspEngineContext* c, SampleInfo* si, LONGLONG start, LONGLONG length,
                            LONGLONG sampleEnd, LONG channelOffset, LONG stride);

// Pass kind 0 analyses, 1 processes. 1 on success and after the message that
// the range is too short; 0 when a sample pointer failed during an
// analysis, or when a processing run could not allocate its arrays.
int DspRunSpectralPass(TDspEngineContext* c, LONG kind, SampleInfo* first, SampleInfo* second, LONGLONG start,
                       LONGLONG length, LONGLONG checkedLength, LONGLONG sampleEnd, LONG channelOffset,
                       LONG channels, LONG layout);

struct ProjektInfo;
// The analysis of the current mode from the current range of a wave
// project (or the selected object of a virtual one): `seconds` of it for
// the static mode (0 the whole range), at most half of it for the dynamic
// start (its beginning) and end (its end); the channels by "Channels".
// 1 when every pass succeeded or none ran, 0 when one failed.
int DspAnalyseRange(TDspEngineContext* c, ProjektInfo* project, ProjektInfo* second, float seconds);
// A processing run over first ... last of the project (the current range in
// a preview run) with the context's kernel; the settings applied are kept.
void DspProcessRange(TDspEngineContext* c, ProjektInfo* project, ProjektInfo* second, LONGLONG first,
                     LONGLONG last, LONG processType);
