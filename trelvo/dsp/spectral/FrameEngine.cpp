/*
 * Runs weighted overlap-add in two loops, one for a stored range and one for live buffers. Both
 * call Prepare first and then repeat one path: new values enter the input rings, FoldAnalysisFrame
 * cuts a block, the kernel changes it, OverlapAddFrame spreads it into the output rings, and an
 * emit step divides by the calibrated response. The loops share rings, windows and positions, so
 * an offline run requests a rebuild before and after itself. A value's ring cell is its time
 * modulo 4L and its block cell its time modulo N; cursors and frame positions must advance
 * together to keep that true.
 */
#include "trelvo/dsp/spectral/FrameEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/store/Memory.h"

namespace {

constexpr LONG kMemClass = 26;
constexpr float kCalibrationLevel = 100000.0f;
constexpr double kSincPi = 3.14159;

float* AllocFloats(LONG count) {
  // 0x1FFFFFFF floats is the largest count whose byte size still fits a 32-bit LONG: 0x1FFFFFFF *
  // 4 = 0x7FFFFFFC.
  if (count <= 0 || count > 0x1FFFFFFF) return nullptr;
  auto* p = static_cast<float*>(MyGlobalAlloc(count * static_cast<LONG>(sizeof(float)), kMemClass));
  if (p) std::memset(p, 0, static_cast<size_t>(count) * sizeof(float));
  return p;
}

// The count must be the one used for the allocation, so the stored sizes may change only after the
// arrays are freed. Clearing the pointer makes a second call do nothing.
void FreeFloats(float*& p, LONG count) {
  if (p) MyGlobalFree(p, count * static_cast<LONG>(sizeof(float)), kMemClass);
  p = nullptr;
}

// In C++ the remainder of a negative value is not positive, so m is added: Mod(-1023, 2048) is
// 1025. Frame positions start below 0 and depend on this.
inline LONG Mod(LONGLONG v, LONG m) {
  const LONGLONG r = v % m;
  return static_cast<LONG>(r < 0 ? r + m : r);
}

}  // namespace

// With n = 2048, code 3 gives L = 2048, Ha = Hs = 2049 / 3 = 683 and M = 1023; code 5 gives L =
// 8191, Ha = 8192 / 7 = 1170 and M = 4095. In each row R * n is at least 4L, which the rings need,
// and M stays below 2n, which the window arrays need. An unknown code returns before g is touched.
bool FrameGeometryFor(LONG precision, LONG n, FrameGeometry* g) {
  float f;
  LONG l, r;
  switch (precision) {
    case 3: f = 3.0f, l = n, r = 8; break;
    case 4: f = 4.0f, l = n - 1, r = 4; break;
    case 2:
    case 8: f = 4.0f, l = 2 * n, r = 8; break;
    case 10: f = 2.0f, l = static_cast<LONG>(1.5 * n - 1), r = 6; break;
    case 5: f = 7.0f, l = 4 * n - 1, r = 16; break;
    case 7: f = 8.0f, l = 4 * n, r = 16; break;
    default: return false;
  }
  g->F = f;
  g->L = l;
  g->R = r;
  g->Ha = g->Hs = static_cast<LONG>(static_cast<float>(l + 1) / f);
  g->M = (l - 1) / 2;
  return true;
}

LONG FramesPerBuffer(LONG precision, LONG n, LONG samples, LONG hs) {
  if (hs <= 0) return 0;
  const float extra = ((precision == 5 || precision == 10) && n > 8192) ? 2.0f : 4.0f;
  // 2048 values with hs = 683 give 2.998 + 4, cut to 6. RunRealtime takes half of this, since
  // samples counts both channels.
  return static_cast<LONG>(static_cast<float>(samples) / static_cast<float>(hs) + extra);
}

// The result is subtracted from the next call's frame budget, so a full FIFO slows the pull and a
// low one speeds it up; levels from 1000 to 1999 change nothing. A level of 6000 with hs = 683
// gives 6000 / 683 / 3 = 2.9, cut to 2.
LONG FifoDriftCorrection(LONG level, LONG hs) {
  if (hs <= 0) return 0;
  const double d = std::fabs(static_cast<double>(level)) / hs / 3.0;
  if (level >= 2000) return static_cast<LONG>(d);
  if (level < 1000) return static_cast<LONG>(-d);
  return 0;
}

// For L = 2048 the switch lies at 32768: a start of 30000 reads from position 0, a start of 100000
// from 100000 - 8192 = 91808.
LONGLONG FramePreRoll(LONGLONG start, LONG L) { return start < 16LL * L ? start : 4LL * L; }

SHORT FrameOutput16(float v) {
  // Only NaN differs from itself. It has to be caught before the cast, which is undefined for it.
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32767.0f) return -32767;
  return static_cast<SHORT>(static_cast<LONG>(v));
}

// State 2 means the arrays are held, and -2 makes a repeated call return at once. The sizes come
// from the counts that Allocate and Prepare stored.
void SpectralFrameEngine::Release() {
  if (allocState_ != 2) return;
  for (int c = 0; c < 2; ++c) {
    FreeFloats(in_[c], ringFloats_);
    FreeFloats(out_[c], ringFloats_);
    FreeFloats(fft_[c], allocN_ + 2);
    FreeFloats(work_[c], allocN_ + 2);
  }
  FreeFloats(calib_, calibFloats_);
  FreeFloats(fifo_, fifoFloats_);
  FreeFloats(stage_, stageFloats_);
  FreeFloats(wA_, 4 * allocN_);
  FreeFloats(wS_, 4 * allocN_);
  allocState_ = -2;
  allocN_ = 0;
}

bool SpectralFrameEngine::Allocate() {
  const LONG n = n_;
  ringFloats_ = g_.R * n;
  calibFloats_ = 2 * g_.R * n;
  stageFloats_ = 2 * g_.Ha + 2;
  // The chain stops at the first failure. Later pointers are still null, so Release can free a
  // partial set.
  bool ok = (in_[0] = AllocFloats(ringFloats_)) && (out_[0] = AllocFloats(ringFloats_)) &&
            (in_[1] = AllocFloats(ringFloats_)) && (calib_ = AllocFloats(calibFloats_)) &&
            (out_[1] = AllocFloats(ringFloats_)) && (fifo_ = AllocFloats(fifoFloats_)) &&
            (fft_[0] = AllocFloats(n + 2)) && (fft_[1] = AllocFloats(n + 2)) && (work_[0] = AllocFloats(n + 2)) &&
            (work_[1] = AllocFloats(n + 2)) && (wA_ = AllocFloats(4 * n)) && (wS_ = AllocFloats(4 * n)) &&
            (stage_ = AllocFloats(stageFloats_));
  // Set before the failure branch, because Release sizes the block and window arrays by it.
  allocN_ = n;
  if (!ok) {
    allocState_ = 2;  // frees what was allocated
    Release();
    allocState_ = 0;
    return false;
  }
  fifoWrite_ = fifoRead_ = 0;
  allocState_ = 2;
  return true;
}

void SpectralFrameEngine::BuildFrameWindows() {
  const LONG n = n_, m = g_.M, hs = g_.Hs;
  // Centred pointers let the taps run from -M to M. M is at most 2N - 1, so 2N - M and 2N + M both
  // lie inside the 4N floats.
  float* wa = wA_ + 2 * n;
  float* ws = wS_ + 2 * n;
  std::memset(wA_, 0, static_cast<size_t>(4 * n) * sizeof(float));
  std::memset(wS_, 0, static_cast<size_t>(4 * n) * sizeof(float));
  HammingHalfWindow(wa, static_cast<int>(m));
  for (LONG i = 1; i <= m; ++i) {
    const double x = i * kSincPi;
    // The half window is multiplied by a sinc with zeros near multiples of N, the distance at
    // which input times fold onto the same cell. Tap 0 is left out of the loop, which avoids a
    // division by x = 0.
    wa[i] = wa[-i] = static_cast<float>(wa[i] * n * std::sin(x / n) / x);
  }
  double s = 0.0;
  for (LONG i = -m; i <= m; ++i) s += wa[i];
  // The analysis taps are scaled to a sum of 2 and the synthesis taps below by the inverse factor,
  // s / 2, so the product of the two windows keeps its size.
  if (s > 0.0)
    for (LONG i = -m; i <= m; ++i) wa[i] = static_cast<float>(wa[i] * 2.0 / s);
  HammingHalfWindow(ws, static_cast<int>(m));
  for (LONG l = 1; l <= m; ++l) {
    const double x = l * kSincPi;
    ws[l] = ws[-l] = static_cast<float>(ws[l] * hs * std::sin(x / hs) / x);
  }
  if (s > 0.0)
    for (LONG l = -m; l <= m; ++l) ws[l] = static_cast<float>(ws[l] * s / 2.0);
}

// block[(a + j) mod N] += ring[(a + j) mod 4L] * wA(j), j = -M ... M, in runs
// up to the next wrap of the ring or the block.
void SpectralFrameEngine::FoldAnalysisFrame(const float* ring, float* block) const {
  const LONG n = n_, m = g_.M, rl = ringLen_;
  std::memset(block, 0, static_cast<size_t>(n + 2) * sizeof(float));
  const float* w = wA_ + 2 * n;
  LONG j = -m;
  // Both indices come from absolute time, not from the start of the frame. OverlapAddFrame uses
  // the same mapping, so an unchanged block puts each value back at its own time.
  LONG bi = Mod(analysisPos_ - m, n), ri = Mod(analysisPos_ - m, rl);
  while (j <= m) {
    // With N = 2048, M = 1023, a ring of 8192 and position -1023, bi starts at 2 and ri at 6146.
    // The first run is 2046 long and ends at both wraps; a second run of 1 takes time 0.
    const LONG run = std::min({m - j + 1, n - bi, rl - ri});
    for (LONG k = 0; k < run; ++k) block[bi + k] += ring[ri + k] * w[j + k];
    j += run;
    bi += run;
    ri += run;
    if (bi == n) bi = 0;
    if (ri == rl) ri = 0;
  }
}

// Offline, taps before time 0 are left out: their cells are the ones of the
// times 4L later, and a window longer than N would leave its folded values there.
void SpectralFrameEngine::OverlapAddFrame(const float* block, float* ring, bool fromZero) const {
  const LONG n = n_, m = g_.M, rl = ringLen_;
  const float* w = wS_ + 2 * n;
  // With fromZero the first tap used is the one at time 0 or later: position -340 starts at j =
  // 340, and position -M leaves only the last tap.
  LONG j = fromZero ? static_cast<LONG>(std::clamp<LONGLONG>(-synthesisPos_, -m, m + 1)) : -m;
  LONG bi = Mod(synthesisPos_ + j, n), ri = Mod(synthesisPos_ + j, rl);
  while (j <= m) {
    const LONG run = std::min({m - j + 1, n - bi, rl - ri});
    for (LONG k = 0; k < run; ++k) ring[ri + k] += block[bi + k] * w[j + k];
    j += run;
    bi += run;
    ri += run;
    if (bi == n) bi = 0;
    if (ri == rl) ri = 0;
  }
}

// Values to emit in the next frame: none until the first frame touching them
// is past, then Hs.
LONG SpectralFrameEngine::NextOutputCount() const {
  // Called after synthesisPos_ has moved on to the next frame. With M = 1023 and Hs = 683 the
  // positions are -1023, -340, 343, 1026, 1709 and the counts 0, 0, 0, 3, 683: the frame at 1026
  // begins at time 3, so times 0 to 2 are complete.
  const LONG m = g_.M, hs = g_.Hs;
  if (m + hs < synthesisPos_) return hs;
  if (m >= synthesisPos_) return 0;
  return static_cast<LONG>(synthesisPos_ - m);
}

void SpectralFrameEngine::ClearRings() {
  const size_t bytes = static_cast<size_t>(ringFloats_) * sizeof(float);
  for (int c = 0; c < 2; ++c) {
    std::memset(in_[c], 0, bytes);
    std::memset(out_[c], 0, bytes);
  }
}

// The response to a constant from time 0 with an unchanged block: the
// divisor of every output value.
void SpectralFrameEngine::CalibrateFrameEngine() {
  const LONG ha = g_.Ha, hs = g_.Hs, m = g_.M, rl = ringLen_;
  LONGLONG endPos = rl;
  inCursor_ = outCursor_ = 0;
  analysisPos_ = synthesisPos_ = -m;
  // The first frame is centred on -M and reaches just to time 0, so one value is enough for it;
  // later frames take Ha.
  LONG newInput = 1, outCount = 0;
  bool firstFrame = true;
  LONG cursor = 0;
  std::memset(calib_, 0, static_cast<size_t>(calibFloats_) * sizeof(float));
  ClearRings();
  // The constant is fed up to about 4L, and the frames go on for a window length after it. No
  // kernel runs here, so the result depends on the windows alone.
  while (analysisPos_ < endPos + g_.L) {
    for (LONG i = 0; i < newInput; ++i) {
      in_[0][inCursor_] = kCalibrationLevel;
      if (++inCursor_ == rl) inCursor_ = 0;
    }
    FoldAnalysisFrame(in_[0], fft_[0]);
    OverlapAddFrame(fft_[0], out_[0], false);
    for (LONG i = 0; i < outCount && cursor < rl; ++i) {
      calib_[cursor++] = out_[0][outCursor_];
      out_[0][outCursor_] = 0.0f;
      if (++outCursor_ == rl) outCursor_ = 0;
    }
    if (firstFrame && analysisPos_ > 0 && newInput < ha) {
      firstFrame = false;
      endPos = newInput + analysisPos_ + m - ha;
    }
    analysisPos_ += ha;
    synthesisPos_ += hs;
    newInput = ha;
    if (endPos < analysisPos_ + m)
      newInput = endPos < analysisPos_ + m - ha ? 0 : static_cast<LONG>(endPos + ha - m - analysisPos_);
    outCount = NextOutputCount();
    // Until output starts, the cells from the next frame's end onward are cleared; taps before
    // time 0 have wrapped into them.
    if (outCount == 0)
      for (LONGLONG i = std::max<LONGLONG>(synthesisPos_ + m, 0); i < rl; ++i) out_[0][i] = 0.0f;
  }
  calibCount_ = cursor;
  // Channel 0's rings served as scratch space. Prepare resets the cursors and positions
  // afterwards.
  ClearRings();
}

// The divisor for output time t (relative to the run's time 0): the
// measured step response during the start-up, then its steady period.
float SpectralFrameEngine::ResponseAt(LONGLONG t) const {
  // From 2L on, the frames covering a time lie fully inside the constant, so the response repeats
  // every Hs. With L = 2048 and Hs = 683, t = 5000 reads index 4096 + (904 mod 683) = 4317.
  // Negative times, the first 2L of a real-time run, use the same period.
  const LONG t0 = 2 * g_.L;
  LONGLONG i = t;
  if (t >= t0 || t < 0) i = t0 + Mod(t - t0, g_.Hs);
  const float v = i < calibCount_ ? calib_[i] : 0.0f;
  return v;
}

// The response for output time t to a constant that ends at `end` (the end
// of the source), from the windows: the step response does not hold there.
float SpectralFrameEngine::ResponseToRange(LONGLONG t, LONGLONG end) const {
  const LONG n = n_, m = g_.M, ha = g_.Ha;
  const float* wa = wA_ + 2 * n;
  const float* ws = wS_ + 2 * n;
  // Frames k with centre c = -M + k Ha and |t - c| <= M.
  LONGLONG k0 = (t - m + m + ha - 1) / ha;  // ceil((t - M + M) / Ha) for t >= 0
  if (t < 0) k0 = 0;
  double sum = 0.0;
  // Starts one frame early; the continue drops a frame that ends before t. With t = 1000, Ha = 683
  // and M = 1023, k0 is 2 and that frame spans -680 to 1366.
  for (LONGLONG k = std::max<LONGLONG>(k0 - 1, 0);; ++k) {
    const LONGLONG c = -m + k * ha;
    if (c - m > t) break;
    if (t - c > m) continue;
    double folded = 0.0;
    // Input times s = t + q N inside the frame and inside [0, end).
    for (LONGLONG s = t - ((t - (c - m)) / n) * n; s <= c + m; s += n)
      if (s >= 0 && s < end && s >= c - m) folded += wa[s - c];
    sum += ws[t - c] * folded;
  }
  // Carries the same level as calib_, so EmitOffline can divide by either response.
  return static_cast<float>(sum * kCalibrationLevel);
}

// Returns early, with the rings untouched, when nothing asks for a rebuild. A failed allocation
// leaves the state different from 2, so the next call tries again.
bool SpectralFrameEngine::Prepare(bool realTime, LONG samples) {
  frameCounter_ = 0;
  n_ = resolution;
  if (n_ < 256 || n_ > 131072 || (n_ & (n_ - 1)) != 0) return false;
  const LONG p = FrameGeometryFor(precision, n_, &g_) ? precision : 3;
  if (p != precision) FrameGeometryFor(p, n_, &g_);
  if (reinitRequest == 1 || reinitRequest == 2) {
    drift_ = 0;
    lastPrecision_ = p;
  }
  if (allocState_ == 2 && allocN_ != n_) {
    Release();
    reinitRequest = 1;
  }
  if (realTime && p != lastPrecision_) {
    reinitRequest = 1;
    lastPrecision_ = p;
    drift_ = 0;
  }
  // Set before the early return, because the buffer size may differ from call to call.
  framesPerBuffer_ = FramesPerBuffer(p, n_, samples, g_.Hs);
  if (reinitRequest == 0 && allocState_ == 2) return true;

  // The arrays hold the largest geometry of this N; a change of precision
  // within it only rebuilds.
  const LONG wantFifo = fifoLength > 0 ? fifoLength : 4 * samples + 8 * g_.Ha + 4096;
  if (allocState_ == 2 && (ringFloats_ != g_.R * n_ || fifoFloats_ < wantFifo || stageFloats_ < 2 * g_.Ha + 2))
    Release();
  ringLen_ = 4 * g_.L;
  if (allocState_ != 2) {
    fifoFloats_ = wantFifo;
    if (!Allocate()) return false;
  }
  std::memset(fifo_, 0, static_cast<size_t>(fifoFloats_) * sizeof(float));
  fifoWrite_ = fifoRead_ = 0;
  written_ = read_ = 0;
  BuildFrameWindows();
  CalibrateFrameEngine();
  inCursor_ = 0;
  // In a ring of 4L, cell 2L stands for time -2L. Frames reach back 2M, which is less than L, so a
  // value is complete before it is emitted.
  outCursor_ = realTime ? 2 * g_.L : 0;
  outTime_ = realTime ? -2LL * g_.L : 0;
  analysisPos_ = synthesisPos_ = -g_.M;
  frameOutCount_ = realTime ? g_.Hs : 0;
  if (realTime) {
    reinitRequest = 0;
    if (primeFifo) {
      // The FIFO has just been zeroed, so moving the write index is enough to queue the silence.
      fifoWrite_ = 2 * g_.Ha;
      written_ = 2 * g_.Ha;
    }
  }
  return true;
}

void SpectralFrameEngine::RunKernel(int channels) {
  if (!kernel) return;
  for (int c = 0; c < channels; ++c) kernel(kernelUser, fft_[c], n_, c);
}

void SpectralFrameEngine::EmitOffline(FrameIo& io, int channels, LONGLONG start) {
  LONG count = frameOutCount_;
  if (emitted_ + count > toProduce_) count = static_cast<LONG>(toProduce_ - emitted_);
  if (count <= 0) return;
  const LONG rl = ringLen_;
  // A frame that covers time t reads input up to 2M later. Once that can pass the source end, the
  // divisor is worked out for each value.
  const bool nearEnd = outTime_ + count + 2 * g_.M + 1 >= sourceEnd_;
  float* vals = work_[0];  // N + 2 >= Hs
  for (int c = 0; c < channels; ++c) {
    LONG cur = outCursor_;
    for (LONG i = 0; i < count; ++i) {
      const LONGLONG t = outTime_ + i;
      const float r = nearEnd ? ResponseToRange(t, sourceEnd_) : ResponseAt(t);
      // gain_ and r both carry kCalibrationLevel, which cancels out; for float samples gain_ also
      // divides by 32768. The cell is then zeroed, because frames 4L later add into it.
      vals[i] = r > 0.0f ? gain_ * out_[c][cur] / r : 0.0f;
      out_[c][cur] = 0.0f;
      if (++cur == rl) cur = 0;
    }
    // Values before the range start (the pre-roll) are stepped over.
    const LONGLONG first = readStart_ + outTime_;
    // With start = 100000, readStart_ = 91808 and outTime_ = 8000, the first value belongs to
    // 99808: 192 of 683 values are skipped and 491 are written from 100000.
    LONG skip = first < start ? static_cast<LONG>(std::min<LONGLONG>(start - first, count)) : 0;
    if (skip < count) io.Write(c, first + skip, count - skip, vals + skip);
  }
  outCursor_ = Mod(static_cast<LONGLONG>(outCursor_) + count, rl);
  outTime_ += count;
  emitted_ += count;
}

int SpectralFrameEngine::RunOffline(FrameIo& io, LONGLONG start, LONGLONG length, LONGLONG sourceEnd) {
  reinitRequest = 2;
  if (!Prepare(false, 0)) return 0;
  reinitRequest = 0;
  const int channels = io.Channels() == 1 ? 1 : 2;
  frameTotal_ = static_cast<LONG>(std::floor(static_cast<double>(length) * g_.F / g_.L)) - 1;
  gain_ = io.FloatSamples() ? kCalibrationLevel / 32768.0f : kCalibrationLevel;
  preRoll_ = FramePreRoll(start, g_.L);
  readStart_ = start - preRoll_;
  // Output ends at the range end or the source end, whichever comes first. The pre-roll counts as
  // produced although EmitOffline does not write it.
  toProduce_ = std::min<LONGLONG>(length + preRoll_, std::max<LONGLONG>(sourceEnd - readStart_, 0));
  sourceEnd_ = sourceEnd - readStart_;
  samplesRead_ = 0;
  emitted_ = 0;
  const LONG ha = g_.Ha, rl = ringLen_;
  const LONGLONG endPos = toProduce_;
  while (analysisPos_ < endPos + 8LL * g_.L && emitted_ < toProduce_ && (!keepRunning || keepRunning->load())) {
    ++frameCounter_;
    // Ha new values per channel; zeros past the end of the source.
    for (int c = 0; c < channels; ++c) {
      float* vals = work_[1];
      LONG got = 0;
      const LONGLONG pos = readStart_ + samplesRead_;
      const LONG want = static_cast<LONG>(std::clamp<LONGLONG>(sourceEnd - pos, 0, ha));
      // A failed read becomes silence. Time still advances, so later output keeps its place.
      if (want > 0 && !io.Read(c, pos, want, vals, &got)) got = 0;
      for (LONG i = got; i < ha; ++i) vals[i] = 0.0f;
      LONG cur = inCursor_;
      for (LONG i = 0; i < ha; ++i) {
        in_[c][cur] = vals[i];
        if (++cur == rl) cur = 0;
      }
    }
    samplesRead_ += ha;
    inCursor_ = Mod(static_cast<LONGLONG>(inCursor_) + ha, rl);
    for (int c = 0; c < channels; ++c) FoldAnalysisFrame(in_[c], fft_[c]);
    RunKernel(channels);
    for (int c = 0; c < channels; ++c) OverlapAddFrame(fft_[c], out_[c], true);
    // At frame k the input before (k + 1) * Ha has been read, while output reaches only k * Ha -
    // 2M. Writing back into the source therefore cannot change input still to be read.
    EmitOffline(io, channels, start);
    analysisPos_ += ha;
    synthesisPos_ += g_.Hs;
    frameOutCount_ = NextOutputCount();
    if (frameOutCount_ == 0)
      for (int c = 0; c < channels; ++c)
        for (LONGLONG i = std::max<LONGLONG>(synthesisPos_ + g_.M, 0); i < rl; ++i) out_[c][i] = 0.0f;
  }
  reinitRequest = 2;
  return 1;
}

void SpectralFrameEngine::EmitRealtime() {
  const LONG ha = g_.Ha, rl = ringLen_;
  for (LONG i = 0; i < ha; ++i) {
    const float r = ResponseAt(outTime_ + i);
    for (int c = 0; c < 2; ++c) {
      float v = r > 0.0f ? gain_ * out_[c][outCursor_] / r : 0.0f;
      out_[c][outCursor_] = 0.0f;
      if (!realtimeChain) v = std::clamp(v, -32768.0f, 32767.0f);
      fifo_[fifoWrite_] = v;
      if (++fifoWrite_ == fifoFloats_) fifoWrite_ = 0;
    }
    if (++outCursor_ == rl) outCursor_ = 0;
  }
  outTime_ += ha;
  written_ += 2 * ha;
}

int SpectralFrameEngine::RunRealtime(FrameFetch fetch, void* user, LONG samples, SHORT* out16, float* outFloat) {
  if (!Prepare(true, samples)) return 0;
  gain_ = kCalibrationLevel;
  const LONG ha = g_.Ha, rl = ringLen_;
  // With framesPerBuffer_ = 6 and no drift the budget is 3. The counter is raised before the test,
  // so two frames run and give 2 * 2 * 683 = 2732 values for a buffer of 2048.
  const float budget = static_cast<float>(framesPerBuffer_) * 0.5f - static_cast<float>(drift_);
  while (!keepRunning || keepRunning->load()) {
    ++frameCounter_;
    if (static_cast<float>(frameCounter_) >= budget) break;
    // The FIFO must take the frame.
    if (written_ - read_ + 2LL * ha > fifoFloats_) break;
    const DWORD bytes = static_cast<DWORD>(outputFloat ? 8 * ha : 4 * ha);
    // Without new input no frame is made: the rings would hold values of 4L ago.
    if (!fetch || !fetch(user, stage_, bytes)) break;
    LONG cur = inCursor_;
    if (outputFloat) {
      for (LONG i = 0; i < ha; ++i) {
        in_[0][cur] = stage_[2 * i] * 32768.0f;
        in_[1][cur] = stage_[2 * i + 1] * 32768.0f;
        if (++cur == rl) cur = 0;
      }
    } else {
      const SHORT* s = reinterpret_cast<const SHORT*>(stage_);
      for (LONG i = 0; i < ha; ++i) {
        in_[0][cur] = s[2 * i];
        in_[1][cur] = s[2 * i + 1];
        if (++cur == rl) cur = 0;
      }
    }
    inCursor_ = cur;
    for (int c = 0; c < 2; ++c) FoldAnalysisFrame(in_[c], fft_[c]);
    RunKernel(2);
    for (int c = 0; c < 2; ++c) OverlapAddFrame(fft_[c], out_[c], false);
    EmitRealtime();
    analysisPos_ += ha;
    synthesisPos_ += g_.Hs;
  }
  // Drain one buffer; a FIFO short of it gives silence for the rest.
  const LONGLONG have = written_ - read_;
  for (LONG i = 0; i < samples; ++i) {
    float v = 0.0f;
    if (i < have) {
      v = fifo_[fifoRead_];
      if (++fifoRead_ == fifoFloats_) fifoRead_ = 0;
    }
    if (out16)
      out16[i] = FrameOutput16(v);
    else if (outFloat)
      outFloat[i] = v * 0.000030517578125f;
  }
  read_ += std::min<LONGLONG>(samples, have);
  // Measured after the drain, for the budget of the next call.
  drift_ = FifoDriftCorrection(static_cast<LONG>(written_ - read_), g_.Hs);
  return 1;
}
