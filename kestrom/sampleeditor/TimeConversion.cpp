/*
 * Changes the length and rate of the selection. ConvertSelection fills the shared gSettings, gives
 * each channel its own copy and has ProcessSample feed the samples to ConvertBlock, which cuts out
 * or repeats stretches, resamples and writes to the clipboard; the result is then pasted back. In
 * stereo, channel 1 logs its cuts in a temp file and channel 2 replays them, so StartCutList has
 * to run first. Counters in the settings carry the position from block to block.
 */
#include "kestrom/sampleeditor/TimeConversion.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/ResampledWrite.h"
#include "kestrom/editors/TimeMachine.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/sampleeditor/AttackDetection.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleEdits.h"
#include "kestrom/shell/AlertFormat.h"

namespace AF = AudioFileField;

namespace {

ConversionSettings gSettings;
int32_t gCutRead = 0, gCutWrite = 0;
bool gCutReadOk = false;

const AttackSettings kConversionAttacks{100, 20, 7, 1, 1, 4};

bool ValidRate(int32_t r) { return r >= 4000 && r <= 192000; }

}  // namespace

ConversionSettings& ConversionSettingsRecord() { return gSettings; }

int32_t StartCutList() {
  gCutRead = gCutWrite = 0;
  gCutReadOk = false;
  if (CreateTempFile(0) != 0) {
    AlertBox(1, "[1][Error when creating|temp file!][OK]");
    return -1;
  }
  return 0;
}

int32_t WriteCut(int32_t position, int32_t skipped) {
  const int32_t record[2] = {position, skipped};
  const int32_t e = WriteTemp(record, gCutWrite, 8);
  if (e == 0) gCutWrite += 8;
  return e;
}

bool ReadCut(int32_t* position, int32_t* skipped) {
  int32_t record[2];
  gCutReadOk = gCutRead + 8 <= gCutWrite && ReadTemp(record, gCutRead, 8) == 0;
  if (!gCutReadOk) return false;
  gCutRead += 8;
  *position = record[0];
  *skipped = record[1];
  return true;
}

void UnreadCut() {
  // Steps back one record at most: the flag is cleared below, so a second call does nothing, and
  // neither does a call after a failed read.
  if (gCutReadOk && gCutRead >= 8) gCutRead -= 8;
  gCutReadOk = false;
}

int32_t SearchPercentage(const ConversionSettings& s) {
  const int32_t p = std::abs(s.lengthChange) / 10000;
  // With p in percent, 200000 ppm gives 20 - 4 = 16 and 500000 gives 50 - 25 = 25. Above 100
  // percent the formula turns negative and 0 is returned.
  return std::max(p - p * p / 100, 0);
}

// Sums absolute differences, so a lower score is the better match. Up to three trailing samples
// are ignored. A difference is at most 65535, so 32768 samples still fit the 32-bit sum.
int32_t SingleCorrelation(const int16_t* a, const int16_t* b, int32_t length) {
  if (length <= 0) {
    AlertBox(1, "[1][SingleKorrelation|len<=0][BAD]");
    return 0;
  }
  int32_t sum = 0;
  const int32_t n = length / 4 * 4;
  for (int32_t i = 0; i < n; i += 4)
    sum += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) +
           std::abs(a[i + 3] - b[i + 3]);
  return sum;
}

// Offsets run up to but not including to and may be negative, so the samples before window must
// exist. Poor scores speed up the scan: with a best of 800, a score of 1000 moves on by 4 and one
// of 1300 by 11, loop increment included. Ties keep the earlier offset.
int32_t FindBestCut(const int16_t* window, int32_t length, int32_t from, int32_t to) {
  int32_t best = INT32_MAX, bestOffset = from;
  int64_t t1 = INT64_MAX, t2 = INT64_MAX;
  for (int32_t offset = from; offset < to; ++offset) {
    const int32_t score = SingleCorrelation(window, window + offset, length);
    if (score < best) {
      best = score;
      bestOffset = offset;
      t1 = best + best / 8;
      t2 = best + best / 2;
    } else if (score > t2) {
      offset += 10;
    } else if (score > t1) {
      offset += 3;
    }
  }
  return bestOffset;
}

// Starts wholly on fadeOut and stops one step short of fadeIn, whose next sample then follows.
// With count 200, sample 50 is three quarters fadeOut.
void CrossfadeSamples(int16_t* out, const int16_t* fadeOut, const int16_t* fadeIn, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    out[i] = static_cast<int16_t>((static_cast<int64_t>(count - i) * fadeOut[i] + static_cast<int64_t>(i) * fadeIn[i]) / count);
}

int32_t ConvertBlock(void* samples, int32_t n, void* context, int) {
  auto* s = static_cast<ConversionSettings*>(context);
  const auto* q = static_cast<const int16_t*>(samples);
  const int mode = s->info.channel;
  const bool cutting = s->cutTarget != s->sourceLength;
  std::vector<AttackRecord> attacks;
  if (mode != 2 && cutting) {
    attacks.resize(100);
    attacks.resize(static_cast<size_t>(AnalyseAttacks(q, n, attacks.data(), 100, kConversionAttacks)));
  }
  std::vector<int16_t> out;
  try {
    out.resize(static_cast<size_t>(2) * n + 10);
  } catch (const std::bad_alloc&) {
    AlertBox(1, "[1][Not enough Memory][Abort]");
    return -1;
  }
  int32_t w = 0, pos = 0;
  // Two copies of the first sample precede the output and two more samples follow it;
  // WriteResampled gets the data from index 2, which is why lengths are w - 2. n must be at least
  // 1.
  out[w++] = q[0];
  out[w++] = q[0];
  auto copy = [&](int32_t count) {
    count = std::clamp(count, 0, n - pos);
    std::memcpy(&out[w], q + pos, static_cast<size_t>(count) * 2);
    w += count;
    pos += count;
    s->copiedSinceCut += count;
  };
  const int32_t F = s->crossfadeLength;
  if (cutting && mode == 2) {
    int32_t at, k;
    while (ReadCut(&at, &k)) {
      // Recorded positions count from the start of the channel, so the input already consumed is
      // subtracted. A cut that does not fit into this block is put back for the next.
      const int32_t o = at - s->inputDone - pos;
      if (o < 0 || o + std::max(k, 0) + F >= n - pos || pos + o + k < 0) {
        UnreadCut();
        break;
      }
      copy(o);
      CrossfadeSamples(&out[w], q + pos, q + pos + k, F);
      w += F;
      pos += k + F;
    }
  } else if (cutting) {
    size_t next = 0;
    for (;;) {
      const int32_t remaining = n - pos;
      int32_t o = s->segmentLength;
      while (next < attacks.size() && attacks[next].position - 500 <= pos) ++next;
      if (next < attacks.size()) {
        const AttackRecord& t = attacks[next];
        // With a segment of 1400 and a transient distance of 4000, an attack 1500 ahead gives o =
        // 1000, too short for a cut, so lead-in and attack are copied untouched. One 3500 ahead
        // gives 3000, a segment ending 500 samples before it. One 5000 ahead is far enough for an
        // ordinary segment.
        o = t.position - 500 - pos;
        if (o < s->segmentLength) {
          o += std::max<int32_t>(t.length, 1200);
          if (o >= remaining) break;
          copy(o);
          ++next;
          if (o < s->transientDistance) continue;
        } else if (o > s->transientDistance) {
          o = s->segmentLength;
        }
      }
      if (o < 1) o = 1000;
      if (o >= n - pos) break;
      const int32_t t = s->copiedSinceCut;
      const int32_t p = o - F;
      // v is the lower limit for k. For o = 1400, t = 0, F = 200 and 16 percent it is 1372 * 16 /
      // 100 = 219; with an extension of 900, matches are sought 220 to 1119 samples before the
      // window at p. Samples copied since the last cut raise it. If no range is left, k stays 0
      // and nothing is cut.
      int32_t v = static_cast<int32_t>(static_cast<int64_t>(o + t - F * F / std::max(o + t, 1)) * s->searchPercentage / 100);
      v = std::min(v, p);
      const int32_t wide = v + s->searchExtension;
      const int32_t from = std::min(p, wide);
      const int32_t length = std::min(s->correlationLength, n - (pos + p));
      int32_t k = 0;
      if (from > v && length > 0 && v >= 0) k = -FindBestCut(q + pos + p, length, -from, -v);
      if (s->lengthChange >= 0) {
        // Stops k samples short, so that the fade leads from the earlier match into the window at
        // p: o samples are consumed and o - k put out.
        copy(p - k);
        if (mode == 1 && WriteCut(s->inputDone + pos, k) != 0) return -1;
        CrossfadeSamples(&out[w], q + pos, q + pos + k, F);
        pos += k + F;
      } else {
        // Lengthening repeats the stretch instead: from the window at p back
        // into the matching one k samples earlier.
        copy(p);
        if (mode == 1 && WriteCut(s->inputDone + pos, -k) != 0) return -1;
        CrossfadeSamples(&out[w], q + pos, q + pos - k, F);
        pos += F - k;
      }
      w += F;
      s->copiedSinceCut = 0;
      const int64_t I = s->outputDone + (w - 2), O = s->inputDone + pos;
      // N is the input that the output so far should have used. At 200000 ppm, 8000 out call for
      // 10000 in; if 10500 are used, 500 * 8000 / 2000 = 2000 samples are copied uncut, and 10000
      // out for 12500 in is on target again. The clamp in ConvertSelection keeps the divisor at
      // 10000 or more.
      const int64_t N = I * 1000000 / (1000000 - s->lengthChange);
      if ((N < O && I < N) || (N > O && I > N)) copy(static_cast<int32_t>(std::min<int64_t>((O - N) * I / (N - I), n - pos)));
    }
  }
  copy(n - pos);
  const int32_t produced = w - 2;
  out[w] = out[w + 1] = produced > 0 ? out[w - 1] : q[0];
  s->info.count = 0;
  s->inputDone += pos;
  // The clipboard of the channel being converted takes the output.
  OpenAudioFile() = CurrentClipboardRef();
  ResampleRecord r{s->outputWritten, s->destinationRate, s->sourceRate, 0, static_cast<int32_t>(out.size())};
  std::vector<int16_t> scratch(static_cast<size_t>(static_cast<int64_t>(produced) * std::max(s->destinationRate, 1) /
                                                   std::max(s->sourceRate, 1) + 16));
  r.bufferSamples = static_cast<int32_t>(scratch.size());
  if (WriteResampled(&r, scratch.data(), out.data() + 2, produced) < 0) return -1;
  s->outputWritten = r.filePosition;
  s->outputDone += produced;
  return 1;
}

int32_t ConvertSelection() {
  SampleEditorState* st = CurrentSampleEditor();
  if (!st || !st->file || st->selEnd - st->selStart < 1) return 0;
  uint8_t* file = st->file;
  const bool stereo = st->partner || IsInterleavedStereo(file);
  ConversionSettings& g = gSettings;
  g.songPosition = st->selStart;
  g.inputDone = g.outputDone = g.outputWritten = 0;
  g.searchPercentage = SearchPercentage(g);
  g.lengthChange = std::clamp(g.lengthChange, -990000, 990000);
  const int32_t S = std::min(st->selEnd, FramesOf(file)) - st->selStart;
  const int32_t T = static_cast<int32_t>(S - static_cast<int64_t>(S) * g.lengthChange / 1000000);
  if (S <= 0 || T <= 0) return 0;
  g.sourceLength = S;
  g.cutTarget = T;
  g.segmentLength = std::max(1400, g.crossfadeLength + g.searchExtension + 300);
  g.transientDistance = std::max(g.transientDistance, 2 * g.segmentLength);
  g.searchSpan = (g.segmentLength - 256) * g.searchPercentage / 100;
  if (g.lengthChange >= 0) g.searchSpan = -g.searchSpan;
  if (g.lock || (g.destinationRate == g.sourceRate && T == S)) return 0;
  const int32_t fileRate = AF32(file, AF::Rate);
  bool whole = st->selStart == 0 && st->selEnd >= FramesOf(file);
  if (!whole && g.sourceRate == fileRate && ValidRate(g.destinationRate) && g.destinationRate != g.sourceRate) {
    char name[kAudioFileNameChars + 1];
    std::memcpy(name, file + AF::Name, kAudioFileNameChars);
    name[kAudioFileNameChars] = 0;
    const int a = AlertFormat(1,
                              "[1][To change Sample Rate of|\"&\"|from %1 to %1|it is recommended to convert|the whole "
                              "file.][Abort|All|Selection]",
                              {name, g.sourceRate, g.destinationRate});
    if (a == 1) return 0;
    if (a == 2) {
      st->selStart = 0;
      st->selEnd = FramesOf(file);
      whole = true;
      if (st->redraw) st->redraw(st, 0x2200);
      // Starts over because the lengths worked out above belong to the old selection. The question
      // does not come up again, as the selection now covers the file.
      return ConvertSelection();
    }
  }
  if (CreateClipboardFiles(0, stereo) != 0) return -1;
  if (stereo && StartCutList() != 0) return -1;
  AttackSampleRate() = fileRate;
  // Each channel needs its own counters; only left.outputWritten goes back to gSettings.
  ConversionSettings left = g, right = g;
  const int32_t r = ProcessSample(file, ConvertBlock, &left, &right, "Samples to convert:",
                                  PF::Read | PF::Partial | PF::Depth16 | PF::Large | PF::NoAbort, 0);
  DeleteTempFile();
  OpenAudioFile() = 0;
  if (r <= 0) return r;
  g.outputWritten = left.outputWritten;
  if (EqualizeClipboardSizes(300) < 0) return -1;
  const int32_t previousRate = fileRate;
  if (whole && g.destinationRate != g.sourceRate) {
    st->selStart = 0;
    st->selEnd = FramesOf(file);
    const int32_t p = PasteClipboardAs(26, -ClipboardFrames());
    // The files take the new rate only after a successful paste, and the undo record keeps the old
    // one.
    if (p > 0) {
      SetAudioFileRate(file, g.destinationRate);
      if (st->partner) SetAudioFileRate(st->partner, g.destinationRate);
      SampleUndo().previousRate = previousRate;
    }
    return p;
  }
  int32_t length = 5000;
  if (g.tempoChange != 0) {
    const int32_t D = g.outputWritten - g.destinationLength;
    // The excess in thousandths of the wanted length: 70700 against 70560 gives D = 140, d = 1 and
    // a length of -70560. A wanted length of 0 gives 1000 and so a length of 0.
    const int32_t d = g.destinationLength ? static_cast<int32_t>(static_cast<int64_t>(D) * 1000 / g.destinationLength) : 1000;
    length = D > 0 && D < 5000 && d < 200 ? -g.destinationLength : 0;
  }
  return PasteClipboardAs(24, length);
}

void SettingsFromTimeMachine(ConversionSettings* c, const TimeMachineRec& r, int32_t source, int32_t destination) {
  c->tempoChange = r.tempoChange;
  c->lengthChange = r.stretch;
  c->crossfadeLength = r.stretchWindows[2];
  c->correlationLength = r.stretchWindows[3];
  c->searchExtension = r.stretchWindows[4];
  c->transientDistance = r.stretchWindows[5];
  // Scaling the source rate makes the resampling change the pitch: a newRate of twice
  // kTimeMachineRate turns 44100 into 88200, so at a destination of 44100 half as many samples
  // come out.
  c->sourceRate = static_cast<int32_t>(static_cast<int64_t>(source) * r.newRate / kTimeMachineRate);
  c->destinationRate = destination;
  c->destinationLength = source > 0 ? static_cast<int32_t>(static_cast<int64_t>(r.newLength) * destination / source) : 0;
}
