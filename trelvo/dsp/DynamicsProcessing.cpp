/*
 * Turns settings records into gain envelopes and runs them over stored samples, either offline or
 * into a playback buffer. ProcessDynamics is the kernel: one pointer measures block peaks ahead,
 * DynamicsStaticGain turns a peak into a target gain, and a second pointer reads the samples to
 * which Shaper applies the ramped gain. ApplyCompressor and ApplyDistortion run it in place over a
 * project's one or two stores, while PreviewBlock calls it once per audio buffer. CurGain,
 * PrevPeak and Restart in the record carry the envelope from one call to the next, so successive
 * preview blocks join without a jump. The shaping table must be built before a run that is to bend
 * samples.
 */
#include "trelvo/dsp/DynamicsProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

DynamicsSettings DynamicsDefaults() {
  // The braces zero the fields not set below: no bypass, no table, no meters, and Restart 0, so a
  // first run ramps from CurGain 1 rather than from a measured block.
  DynamicsSettings s{};
  s.Threshold = -6.0f;
  s.Ratio = 2.0f;
  s.Gate = -100;
  s.Attack = 20.0f;
  s.Release = 100.0f;
  s.Type = CompMax;
  s.CurGain = 1.0f;
  s.Distortion = 0;
  s.DistDB = -20;
  s.Gain = 0.0f;
  return s;
}

// Two records, so that the dynamics and the distortion keep separate envelopes and tables.
DynamicsSettings g_DynamicsRecord = DynamicsDefaults();
DynamicsSettings g_DistortionRecord = DynamicsDefaults();

// Computes one gain below the knee and one above it, then picks by w. With CompMax, Threshold -6
// and Ratio 2, T is 0.501 and the knee 0.251: quieter blocks get gain 2, a block at the knee also
// gets 2, and a full-scale block gets 1, so the two branches meet without a step.
double DynamicsStaticGain(const DynamicsSettings& s, double w) {
  const double thresholdDb = s.Type == Limiter && s.Threshold == 0.0f ? -1.0 : s.Threshold;
  const double T = std::pow(10.0, thresholdDb / 20.0);
  const double R = s.Ratio;
  // The starting values serve the modes without a curve of their own: gain 1 up to full scale, and
  // 1/w above it, which brings an overshooting block back to full scale. The test on w keeps a
  // silent block from dividing by zero here.
  double knee = 1.0, below = 1.0, above = w > 0 ? 1.0 / w : 1.0;
  switch (s.Type) {
    case CompMax: {
      knee = T / R;
      below = R;
      // The line above the knee runs from output T at level T/R to output 1 at level 1. The
      // 1.00001 keeps the divisor from reaching zero when T/R is 1.
      const double a = (1 - T) / (1.00001 - T / R);
      above = (w * a + (1 - a)) / w;
      break;
    }
    case Compressor:
      knee = T;
      above = (T + (w - T) / ((1 - T) * R)) / w;
      break;
    case Expander: {
      knee = T;
      below = 1 / R;
      // The mirror of CompMax: the line starts at output T/R at level T, where the gain is 1/R,
      // and again ends at 1 for full scale.
      const double a = (1 - T / R) / (1.00001 - T);
      above = (w * a + (1 - a)) / w;
      break;
    }
    case Limiter:
    case Limiter100:
      knee = T;
      above = T / w;
      break;
    default:  // Gate, DistortionOnly
      break;
  }
  double g = w <= knee ? below : above;
  if (s.Type == Limiter100) g *= std::pow(10.0, -(s.Threshold + 2.0) / 20.0);
  return g;
}

// The lengths count interleaved samples, not frames. At 44100 Hz with two channels, an attack of
// 20 ms gives 1764 and a release of 100 ms gives 8820; the block takes the shorter, 1764. A zero,
// negative or non-finite length gives block 0, which ProcessDynamics refuses.
DynamicsLengths DynamicsLengthsFor(const DynamicsSettings& s, LONG rate, LONG channels) {
  DynamicsLengths l;
  l.attack = static_cast<float>(static_cast<double>(rate) * channels * s.Attack / 1000.0);
  l.release = static_cast<float>(static_cast<double>(rate) * channels * s.Release / 1000.0);
  const double b = std::min(l.attack, l.release);
  l.block = std::isfinite(b) && b > 0 ? static_cast<LONG>(std::min(b, 2147483647.0)) : 0;
  return l;
}

void FreeDistortionTable(DynamicsSettings* s) {
  if (s) FreeDynamicsCurve(&s->ShapeTable);
}

// The mixer's dynamics blocks and these records share one table builder.
void BuildDistortionTable(DynamicsSettings* s) {
  if (!s) return;
  s->ShapeTable = BuildDynamicsCurve(s->Distortion, s->DistDB, s->ShapeTable);
}

namespace {

// "Processing Compression / Expansion..."
constexpr UINT kTextProcessingDynamics = 21408;

// The sides a run reads: one store (both sides, or one side of an
// interleaved store) or a pair of stores.
struct Side {
  VPointer* ahead = nullptr;
  VPointer* read = nullptr;
  VPointer* write = nullptr;
};

// Skips pointers that were not made and then clears the side, so it also suits a half-built side
// and one that was never filled.
void FreeSide(Side& s) {
  for (VPointer* p : {s.ahead, s.read, s.write})
    if (p) FreeVPointer(p, __FILE__, __LINE__);
  s = Side{};
}

// The peak of the next n units from a look-ahead pointer; in single-channel
// mode a unit is a frame of which only `pick` (0 first, 1 second) counts.
double MeasureBlock(VPointer* p, LONG n, bool single, int pick) {
  double peak = 0;
  for (LONG i = 0; i < n; ++i) {
    if (single) {
      // Both reads are needed even though one value counts, as they move the pointer over a whole
      // frame. The declaration order makes a the first channel.
      const float a = ReadSample(p), b = ReadSample(p);
      peak = std::max(peak, static_cast<double>(std::fabs(pick ? b : a)));
    } else {
      peak = std::max(peak, static_cast<double>(std::fabs(ReadSample(p))));
    }
  }
  return peak;
}

struct Shaper {
  const SHORT* table;
  double fs;
  double out;
  bool bypass;

  // Bypass returns the input before the gain, the table and the output gain. Otherwise the table
  // is looked up by magnitude and the sign put back, so both half-waves share one curve. With fs
  // 1.0, y = -0.5 reads entry 16383 and returns that entry / 32767, negated.
  double Apply(double x, double gain) const {
    if (bypass) return x;
    double y = x * gain;
    if (table) {
      y = std::clamp(y, -fs, fs);
      double mag = std::fabs(y);
      if (fs == 1.0) mag *= 32767.0;
      LONG i = static_cast<LONG>(mag);
      if (i > kShapeTableEntries - 1) i = kShapeTableEntries - 1;
      double v = table[i];
      if (fs == 1.0) v /= 32767.0;
      y = y < 0 ? -v : v;
    }
    return y * out;
  }
};

SHORT PreviewValue(double y, double fs) {
  y = std::clamp(y, -fs, fs);
  if (fs == 1.0) y *= 32767.0;
  return static_cast<SHORT>(std::trunc(y));
}

}  // namespace

int ProcessDynamics(DynamicsSettings* s, SampleInfo* first, SampleInfo* second, SampleInfo* dest1, SampleInfo* dest2,
                    LONGLONG start, LONGLONG count, LONGLONG destStart, SHORT* preview, int channel) {
  // A null second store is allowed and means that the first one holds the sound alone, mono or
  // interleaved.
  if (!s || !first || count < 0 || start < 0) return -1;
  const LONG D = first->si_Channels == 2 ? 2 : 1;
  // A pair already has its sides in separate stores, so the choice of one side is dropped and both
  // are processed.
  if (second) channel = 0;
  const bool single = !second && D == 2 && (channel == 1 || channel == 2);
  const int pick = channel == 1 ? 1 : 0;
  const LONG rate = first->si_Rate > 0 ? first->si_Rate : 44100;
  DynamicsLengths len = DynamicsLengthsFor(*s, rate, D);
  // In single-channel mode the loops count frames, so the lengths in interleaved samples are
  // halved: 1764 becomes 882.
  if (single) {
    len.attack /= 2;
    len.release /= 2;
    len.block /= 2;
  }
  if (len.block <= 0) return -1;
  // The range in samples, cut at the store's end; units are samples, or
  // frames in single-channel mode.
  LONGLONG E = std::min<LONGLONG>(count * D, first->si_Length - start * D);
  if (second) E = std::min<LONGLONG>(E, second->si_Length - start);
  // A start at or past the end is not an error: nothing is written and the result is 1.
  if (E <= 0) return 1;
  const LONGLONG units = single ? E / 2 : E;
  // The scale of the values read: 1.0 or 32767. Peaks are divided by it before the static curve,
  // and the gate level is multiplied by it, so both compare like with like.
  const double fs = first->si_MaxValue > 32768 ? 1.0 : 32767.0;
  const double gateLevel = std::pow(10.0, s->Gate / 20.0) * fs;
  const bool gateOn = s->Gate >= -99;
  if (!dest1) dest1 = first;
  if (!dest2) dest2 = second;

  Side a, b;
  auto make = [&](Side& side, SampleInfo* si, SampleInfo* dest, LONGLONG at) {
    // Two readers start at the same place. The look-ahead one is consumed by measuring, the other
    // by processing, so neither has to seek back.
    side.ahead = CreatePointer(si, at, 0, __FILE__, __LINE__, 0);
    side.read = CreatePointer(si, at, 0, __FILE__, __LINE__, 0);
    if (!preview) side.write = CreatePointer(dest, destStart * (si == first ? D : 1), VP_WRITE, __FILE__, __LINE__, 0);
    return side.ahead && side.read && (preview || side.write);
  };
  if (!make(a, first, dest1, start * D) || (second && !make(b, second, dest2, start))) {
    FreeSide(a);
    FreeSide(b);
    return -1;
  }
  // An offline run shows its progress in the status bar as the reader moves.
  if (!preview) StartProgressFor(&a.read->vp_Progress, start * D, start * D + E, kTextProcessingDynamics);
  const Shaper shape{s->Distortion != 0 ? s->ShapeTable : nullptr, fs, std::pow(10.0, s->Gain / 20.0), s->Bypass != 0};

  LONGLONG aheadLeft = units;
  // With two stores the louder side decides, so both get the same gain and their balance stays as
  // it was.
  auto measure = [&](LONG n) {
    double p = MeasureBlock(a.ahead, n, single, pick);
    if (second) p = std::max(p, MeasureBlock(b.ahead, n, false, 0));
    aheadLeft -= n;
    return p;
  };
  // A fresh envelope takes its gain straight from the first block instead of ramping to it. That
  // also moves the look-ahead one block on: with 4000 units and a block of 1764, this measures
  // 1764, the loop then measures 1764 and 472, and its third pass has nothing left to measure and
  // keeps the last step.
  if (s->Restart) {
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(len.block, units));
    const double p = measure(n);
    s->CurGain = static_cast<float>(DynamicsStaticGain(*s, p / fs));
    s->PrevPeak = static_cast<LONG>(p);
    s->Restart = 0;
  }
  double step = 0;
  double gainSum = 0, inPeak = 0, outPeak = 0;
  LONGLONG gainCount = 0;
  LONGLONG left = units;
  SHORT* out = preview;
  // The stop flag is looked at between blocks, so a stopped run ends on a block boundary; what was
  // written stays, and the result is still 1.
  while (left > 0 && g_KeepRunning.load()) {
    if (aheadLeft > 0) {
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(len.block, aheadLeft));
      const double p = measure(n);
      double g = DynamicsStaticGain(*s, p / fs);
      if (gateOn && p < gateLevel) g = 0;
      // The block is the shorter of the two lengths, so a ramp cannot pass its target within the
      // block it is set for. From gain 1 to 0.5 at attack 1764 the step is -0.5 / 1764; at release
      // 8820 one block of 1764 covers a fifth of the way.
      step = (g - s->CurGain) / (p > s->PrevPeak ? len.attack : len.release);
      s->PrevPeak = static_cast<LONG>(p);
    }
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(len.block, left));
    double gain = s->CurGain;
    for (LONG i = 0; i < n; ++i) {
      if (single) {
        const float x0 = ReadSample(a.read), x1 = ReadSample(a.read);
        const double x = pick ? x1 : x0, other = pick ? x0 : x1;
        const double y = shape.Apply(x, gain);
        inPeak = std::max(inPeak, std::fabs(x));
        if (preview) {
          out[pick] = PreviewValue(y, fs);
          out[1 - pick] = PreviewValue(other, fs);
          outPeak = std::max(outPeak, std::fabs(static_cast<double>(out[pick])) / 32767.0);
          out += 2;
        } else if (pick) {
          WriteSample(a.write, static_cast<float>(other));
          WriteSampleDither(a.write, static_cast<float>(y));
        } else {
          WriteSampleDither(a.write, static_cast<float>(y));
          WriteSample(a.write, static_cast<float>(other));
        }
      } else {
        const double x = ReadSample(a.read);
        const double y = shape.Apply(x, gain);
        inPeak = std::max(inPeak, std::fabs(x));
        if (preview) {
          *out = PreviewValue(y, fs);
          outPeak = std::max(outPeak, std::fabs(static_cast<double>(*out)) / 32767.0);
          ++out;
        } else {
          WriteSampleDither(a.write, static_cast<float>(y));
        }
        if (second) {
          const double y2 = shape.Apply(ReadSample(b.read), gain);
          if (!preview) WriteSampleDither(b.write, static_cast<float>(y2));
        }
      }
      gainSum += gain;
      ++gainCount;
      gain += step;
    }
    // Kept in the record so that the next block, or the next preview call, goes on from here.
    s->CurGain = static_cast<float>(gain);
    left -= n;
  }
  FreeSide(a);
  FreeSide(b);
  if (preview && s->Levels) {
    // Handed to the dialog's window thread, which draws them.
    if (gainCount > 0)
      ReportEffectReduction(s->Levels, gainSum > 0 ? static_cast<float>(20.0 * std::log10(gainSum / gainCount)) : -100.0f);
    ReportEffectPeaks(s->Levels, static_cast<float>(fs == 1.0 ? inPeak : inPeak / 32768.0),
                      static_cast<float>(outPeak));
  }
  return 1;
}

int ApplyCompressor(ProjektInfo* project, DynamicsSettings* s, LONGLONG start, LONGLONG length, LONGLONG destStart,
                    int channel) {
  if (!project || !s) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return 0;
  SampleInfo* next = NextEntry(first);
  if (next && NextEntry(next)) return 0;  // only one or two channel stores
  // A table that already exists is used as it stands; changed Distortion or DistDB values need a
  // rebuild by the caller.
  if (s->Distortion != 0 && !s->ShapeTable) BuildDistortionTable(s);
  // Cleared by an earlier stop, the flag would end the loop before its first block.
  g_KeepRunning = 1;
  const int r = ProcessDynamics(s, first, next, nullptr, nullptr, start, length, destStart, nullptr, channel);
  // Frees the record's table even if the caller had built it before the call.
  FreeDistortionTable(s);
  BuildProjectSubSubSamples(project, destStart, length, 0);
  RedrawProject(project);
  return r == 1 ? 1 : 0;
}

int ApplyDistortion(ProjektInfo* project, DynamicsSettings* s, LONGLONG start, LONGLONG length, LONGLONG destStart,
                    int channel) {
  if (!s) return 0;
  // This stays in the record after the call. In this mode the gain is 1 up to full scale, so the
  // table and the output gain do the work.
  s->Type = DistortionOnly;
  return ApplyCompressor(project, s, start, length, destStart, channel);
}

namespace {

int PreviewBlock(AudioOutUnit* unit, DynamicsSettings* s) {
  if (!unit || !unit->pu_Project) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&unit->pu_Project->pi_Channels);
  if (!first) return 0;
  const LONG index = unit->pu_CurrentBuffer;
  if (index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  auto* buffer = reinterpret_cast<SHORT*>(unit->pu_Buffers[index]);
  // Clearing first leaves silence after the store's end, where the kernel writes fewer samples
  // than the buffer holds.
  std::memset(buffer, 0, static_cast<size_t>(unit->pu_BufferBytes));
  const LONG frames = unit->pu_Frames;
  // Never more samples than the buffer holds.
  const LONG channels = first->si_Channels == 2 ? 2 : 1;
  // Two bytes per sample: 8192 bytes hold 2048 stereo frames.
  const LONG fit = unit->pu_BufferBytes / (2 * channels);
  ProcessDynamics(s, first, nullptr, nullptr, nullptr, unit->pu_RenderPosition, std::min(frames, fit), 0, buffer, 0);
  // Moves on by the full frame count even when fewer were processed, so the position keeps pace
  // with playback past the end.
  unit->pu_RenderPosition += frames;
  return 1;
}

}  // namespace

int DynamicsPreviewBlock(AudioOutUnit* unit) { return PreviewBlock(unit, &g_DynamicsRecord); }

int DistortionPreviewBlock(AudioOutUnit* unit) {
  g_DistortionRecord.Type = DistortionOnly;
  return PreviewBlock(unit, &g_DistortionRecord);
}

void RegisterDynamicsPreviews() {
  RegisterPreviewBlockFunction(7, DynamicsPreviewBlock);
  RegisterPreviewBlockFunction(9, DistortionPreviewBlock);
}
