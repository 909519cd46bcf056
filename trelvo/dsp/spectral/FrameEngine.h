// The spectral frame engine of a DSP context: weighted overlap-add analysis
// and synthesis around a block kernel. Frames are cut from input rings with
// an analysis window that may be longer than the FFT size (it is folded onto
// the N points), handed to the kernel per channel, spread again with a
// synthesis window into output rings, and every output value is divided by
// the engine's own measured response to a constant, so that a kernel that
// changes nothing gives the input back.
//
// Offline it runs over a range read through a FrameIo (with a pre-roll
// before the range start) and writes the range back. In real time it runs
// once per playback buffer: it pulls its input Ha frames at a time, keeps a
// FIFO of processed values and drains one buffer into the caller's block;
// its output is the input delayed by 2L frames plus the FIFO level.
//
// Arrays are allocated (class 26) at re-initialisation only; nothing is
// allocated per buffer or per frame.
#pragma once

#include <atomic>

#include "host/base/Types.h"

// The frame geometry of a precision code for FFT size n.
struct FrameGeometry {
  float F;  // overlap factor
  LONG L;   // window length
  LONG R;   // ring multiple: rings are R * N floats
  LONG Ha, Hs;
  LONG M;   // half window, (L - 1) / 2
};
// False for a code outside the table.
bool FrameGeometryFor(LONG precision, LONG n, FrameGeometry* g);
// Frames one real-time call may produce for a caller's S values (both channels).
LONG FramesPerBuffer(LONG precision, LONG n, LONG samples, LONG hs);
// The frame-budget correction for a FIFO level of `level` values.
LONG FifoDriftCorrection(LONG level, LONG hs);
// Samples read before a range start.
LONGLONG FramePreRoll(LONGLONG start, LONG L);
// A FIFO value as the caller's 16-bit output: truncated, within -32767 ... 32767.
SHORT FrameOutput16(float v);

// Transforms block (n + 2 floats) forward, changes its spectrum and back, in
// place; channel 0 or 1 (4 for a mono profile).
using FrameBlockKernel = void (*)(void* user, float* block, LONG n, int channel);
// Delivers `bytes` of interleaved stereo input (16-bit or float); false when
// it has none.
using FrameFetch = bool (*)(void* user, void* dst, DWORD bytes);

// Offline source and destination of a run: positions are per channel.
class FrameIo {
 public:
  virtual ~FrameIo() = default;
  virtual int Channels() const = 0;  // 1 or 2
  // Values on the 16-bit scale; fewer than count at the end of the source.
  // False when the sample cannot be read here (the frame's reading is left out).
  virtual bool Read(int channel, LONGLONG pos, LONG count, float* dst, LONG* got) = 0;
  // Written with the sample's own clipping; false when it cannot be written.
  virtual bool Write(int channel, LONGLONG pos, LONG count, const float* src) = 0;
  // The sample holds floats (its output is then scaled back from the 16-bit scale).
  virtual bool FloatSamples() const = 0;
};

class SpectralFrameEngine {
 public:
  SpectralFrameEngine() = default;
  ~SpectralFrameEngine() { Release(); }
  SpectralFrameEngine(const SpectralFrameEngine&) = delete;
  SpectralFrameEngine& operator=(const SpectralFrameEngine&) = delete;

  // Settings read at every run.
  LONG resolution = 2048;  // N
  LONG precision = 3;      // P
  FrameBlockKernel kernel = nullptr;  // none: blocks pass unchanged
  void* kernelUser = nullptr;
  LONG realtimeChain = 1;  // FIFO values unclamped
  LONG outputFloat = 0;    // real-time output format: 0 16-bit, 1 float
  LONG fifoLength = 0;     // FIFO values; 0: enough for the caller's buffers
  // Set: a re-initialised real-time run starts with Ha frames of silence in
  // the FIFO, for a caller whose input arrives with its own buffer (the
  // pulled frames then never leave the FIFO short of one buffer).
  LONG primeFifo = 0;
  const std::atomic<LONG>* keepRunning = nullptr;  // cleared: the frame loop ends after the frame

  // 1 or 2: rebuild windows, calibration and rings before the next frame.
  LONG reinitRequest = 2;

  // An offline run over [start, start + length) of `io`, whose source ends
  // at `sourceEnd`. 1 done (also when stopped early), 0 when the arrays
  // could not be allocated (nothing is then written).
  int RunOffline(FrameIo& io, LONGLONG start, LONGLONG length, LONGLONG sourceEnd);
  // A real-time call for S values (both channels) into out16 or outFloat
  // (by outputFloat; none advances the FIFO only). 0 when the arrays could
  // not be allocated (the block is then left as it is).
  int RunRealtime(FrameFetch fetch, void* user, LONG samples, SHORT* out16, float* outFloat);
  // Builds a requested re-initialisation of a real-time run now (off the
  // audio thread) for calls of up to S values. False when memory runs out.
  bool Start(LONG samples) { return Prepare(true, samples); }
  void Release();

  bool Allocated() const { return allocState_ == 2; }
  const FrameGeometry& Geometry() const { return g_; }
  LONG FifoLevel() const { return static_cast<LONG>(written_ - read_); }
  LONG DriftCorrection() const { return drift_; }
  LONG FrameTotal() const { return frameTotal_; }
  LONGLONG PreRoll() const { return preRoll_; }
  LONG FramesLastCall() const { return frameCounter_; }
  // Calibration value i (0 outside).
  float Calibration(LONG i) const { return i >= 0 && i < calibCount_ ? calib_[i] : 0.0f; }
  float AnalysisTap(LONG j) const { return wA_[2 * allocN_ + j]; }
  float SynthesisTap(LONG j) const { return wS_[2 * allocN_ + j]; }

 private:
  bool Prepare(bool realTime, LONG samples);
  bool Allocate();
  void BuildFrameWindows();
  void CalibrateFrameEngine();
  void ClearRings();
  void FoldAnalysisFrame(const float* ring, float* block) const;
  void OverlapAddFrame(const float* block, float* ring, bool fromZero) const;
  void RunKernel(int channels);
  LONG NextOutputCount() const;
  float ResponseAt(LONGLONG t) const;
  float ResponseToRange(LONGLONG t, LONGLONG end) const;
  void EmitOffline(FrameIo& io, int channels, LONGLONG start);
  void EmitRealtime();

  FrameGeometry g_{};
  LONG n_ = 0, allocN_ = 0, lastPrecision_ = 0;
  LONG allocState_ = 0;
  LONG ringLen_ = 0;  // 4L
  LONG ringFloats_ = 0, calibFloats_ = 0, fifoFloats_ = 0;
  float* in_[2] = {};
  float* out_[2] = {};
  float* calib_ = nullptr;
  LONG calibCount_ = 0;
  float* wA_ = nullptr;
  float* wS_ = nullptr;
  float* fft_[2] = {};
  float* work_[2] = {};
  float* fifo_ = nullptr;
  float* stage_ = nullptr;  // one fetch of 2 Ha values
  LONG stageFloats_ = 0;

  LONG frameTotal_ = 0;
  LONGLONG preRoll_ = 0;
  LONG inCursor_ = 0, outCursor_ = 0;
  LONGLONG outTime_ = 0;  // time of the value at the output cursor
  LONGLONG readStart_ = 0, samplesRead_ = 0, toProduce_ = 0, emitted_ = 0;
  LONGLONG sourceEnd_ = 0;  // relative to the read start
  float gain_ = 100000.0f;
  LONGLONG analysisPos_ = 0, synthesisPos_ = 0;
  LONG frameOutCount_ = 0;
  LONG frameCounter_ = 0;
  LONG framesPerBuffer_ = 0;
  LONG drift_ = 0;
  LONG fifoWrite_ = 0, fifoRead_ = 0;
  LONGLONG written_ = 0, read_ = 0;  // FIFO values in and out
};
