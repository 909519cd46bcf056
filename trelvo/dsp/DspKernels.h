// The kernels that the DSP engines run per buffer, on the context's blocks:
// - the spectral kernel of the denoiser, dehisser and FFT filter: each
//   channel is framed into blocks of the FFT size (square-root Hann window
//   for analysis and synthesis, half-block hop), every block is
//   transformed, the denoiser subtracts the channel's noise print scaled by
//   the strength, cleans the gains of musical noise (isolated-peak gate,
//   attack/release over time, averaging across bins: GainPostProcess.h) and
//   mixes the dry spectrum back at the mix depth (dB), the
//   dehisser subtracts a flat hiss level, the FFT filter multiplies by its
//   curve; the blocks are transformed back and overlapped. The output lags
//   the input by the start-up length (4096 samples, 8192 at precision 8).
// - the noise-print analysis: the mean bin magnitude of a noise sample,
//   framed as the spectral kernel frames.
// (The old dynamics effect's kernel is DynamicsKernel.h.)
// - the multiband stereo enhancer (EnhancerKernels.h): the single-band
//   path or the three FIR-split bands, each with its own width and pan.
// Samples are on the 16-bit scale (float samples x 32768). Processing
// allocates nothing: the state is allocated by the Alloc calls at prepare
// or reset time; a buffer longer than the state holds is processed in
// pieces.
#pragma once

#include "host/base/Types.h"
#include "trelvo/dsp/EnhancerKernels.h"

class TDspEngineContext;

// Builds (or rebuilds for a changed FFT size) the spectral kernel's state;
// false when memory runs out.
bool SpectralKernelAlloc(TDspEngineContext* context);
// The start-up pass: the frame queues start over, primed with the start-up
// length of silence.
void SpectralKernelStart(TDspEngineContext* context, LONG startupSamples);
// Runs the spectral kernel on the buffer named by the run state (16-bit or
// float interleaved stereo, RunState->FrameCount frames), in place.
void RunSpectralKernel(TDspEngineContext* context, DWORD options);
// Processes one block of n samples (n + 2 floats) in place for `channel`
// (0 or 1): the stages of the denoiser, dehisser and filter.
void ProcessDenoisDehissBlock(TDspEngineContext* context, float* block, LONG n, LONG channel);

// The denoiser's gain smoothing of the context (attack and release 0-100,
// static smoothing 0-20), set between two buffers; false while the kernel
// has no state.
bool SetDenoiserSmoothing(TDspEngineContext* context, SHORT attack, SHORT release, SHORT smooth);
bool GetDenoiserSmoothing(const TDspEngineContext* context, SHORT* attack, SHORT* release, SHORT* smooth);

// Writes a noise print into the denoiser effect (1024 values each: the
// channels' magnitudes and the display spectrum; a null one is kept) under
// the context lock, so that no block of the playing kernel sees it change;
// false without the denoiser's buffers.
bool SetDenoiserNoisePrint(TDspEngineContext* context, const float* channel1, const float* channel2,
                           const float* display);
// The print (h bins) the last block of `channel` ran on; null before one ran
// or without a print.
const float* DenoiserBlockPrint(const TDspEngineContext* context, LONG channel, LONG* bins);
// The filter curve (h gains) the last block ran on; null when it had none.
const float* DenoiserBlockCurve(const TDspEngineContext* context, LONG* bins);

// The mean magnitude per bin (the first 1024 bins; n = 2048) of a stereo or
// mono sample on the 16-bit scale into `spectrum1` (left) and `spectrum2`
// (right, or a copy of the left), their mean into `analysis`. False for no
// samples.
bool AnalyseNoisePrint(const float* samples, LONG frames, LONG channels, float* spectrum1, float* spectrum2,
                       float* analysis);

bool EnhancerKernelAlloc(TDspEngineContext* context);
// Copies the enhancer's parameters into the enhancer state: all (id < 0)
// or the one of `id`.
void CopyEnhancerParams(TDspEngineContext* context, LONG id);
// Makes the multiband state (rings, blocks, input queue) when the mode is
// on and it is missing. It allocates, so it runs off the audio thread;
// false when memory runs out.
bool PrepareEnhancerKernel(TDspEngineContext* context);
// The reset preparation: takes the effect's stored taps ("kof1", "kof2")
// when it has any, else designs them and stores them, then sets up the
// filter states. Like the editor's redesign it works on a copy and swaps
// the taps in under the enhancer lock. Allocates nothing: a multiband mode
// without its state (PrepareEnhancerKernel) comes out as silence.
void DesignEnhancerFilters(TDspEngineContext* context, LONG sampleRate);
// The editor's redesign: the crossovers and curves are designed on a copy
// and swapped in under the enhancer lock (between two blocks); the design
// snapshot is stored.
void UpdateEnhancerDesign(TDspEngineContext* context, LONG sampleRate);
// The design record (taps, curves, band values), or none.
const EnhancerDesign* EnhancerDesignOf(const TDspEngineContext* context);
// A design input differs from the snapshot of the last update.
bool EnhancerDesignChanged(const TDspEngineContext* context);
// Makes the next editor update redesign.
void ForceEnhancerRedesign(TDspEngineContext* context);
void DspEnhancerKernelReset(TDspEngineContext* context);
// Processes `frames` frames (16-bit or float by `sampleKind` 0/1) into
// `buffer`. The input is pulled through `pull` when given; without it the
// buffer is its own input (the multiband path then lags by its lead).
void RunEnhancerKernel(TDspEngineContext* context, LONG sampleKind, LONG reset, LONG frames, void* buffer,
                       EnhancerPull pull, void* user);

// Frees every kernel state of the context.
void DspFreeKernelStates(TDspEngineContext* context);
