/*
 * Finds onsets by comparing the peak of a 1000-sample frame with the two frames before it, then
 * narrows the place to a 100-sample block and to a zero crossing. DetectBeats keeps its running
 * counts in the BeatDetector, so a stream may arrive in chunks; when a frame is full it hands over
 * to EvaluateFrame, which reports into the ring or as project markers. DetectBeatsInRange feeds it
 * blocks of a project's samples. The marker functions work on sorted positions, and one save list,
 * shared by all projects, serves saving and restoring.
 */
#include "trelvo/dsp/BeatDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace trelvo::dsp {

namespace {

std::vector<int64_t> g_savedMarkers;
constexpr size_t kMaxSavedMarkers = 100000;

// Takes the markers whatever their name, and sorts them because callers stop at the first one past
// their range.
std::vector<int64_t> MarkerPositions(ProjektInfo* p) {
  std::vector<int64_t> v;
  if (!p) return v;
  for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.push_back(m->ple_StartZeit);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// The default threshold 50 gives (10000 - 5000) x 0.5 = 2500 and 100 gives 0, so a higher
// threshold finds more. Filling the ring ignores the threshold.
int BeatSensitivity(float threshold, bool fillRing) {
  return fillRing ? 1250 : static_cast<int>((10000.0f - threshold * 100.0f) * 0.5f);
}

int BeatMinimumDistance(int c, bool firstFrame) {
  if (firstFrame || c < 10) return 450;
  if (c <= 50) return 750;
  if (c < 100) return 1000;
  if (c < 200) return 1300;
  if (c < 400) return 1600;
  if (c < 600) return 1900;
  return 2500;
}

void ResetBeatDetector(BeatDetector* d, int mode) {
  const float threshold = d->threshold;
  // The position list is taken out before the detector is overwritten and put back emptied, so its
  // memory is reused.
  std::vector<int64_t> keep = std::move(d->positions);
  *d = BeatDetector{};
  keep.clear();
  d->positions = std::move(keep);
  d->threshold = threshold;
  d->mode = mode;
}

namespace {

// A sub-block maximum of the current frame, negative indexes reaching
// into the frame before.
int SubAt(const BeatDetector& d, int i) { return i >= 0 ? d.sub[i] : d.prevSub[10 + i]; }

void EvaluateFrame(BeatDetector* d, const BeatInput& in, bool firstFrame) {
  const int P = d->framePeak;
  // Written before the two earlier peaks are read at + 9 and + 8 modulo 10, which are one and two
  // frames back. Unfilled entries are 0, as if silence came before the first frame.
  d->peakHistory[d->peakIndex] = static_cast<float>(P);
  d->p1 = static_cast<int>(d->peakHistory[(d->peakIndex + 9) % 10]);
  d->p2 = static_cast<int>(d->peakHistory[(d->peakIndex + 8) % 10]);
  const int C = BeatSensitivity(d->threshold, in.fillRing);
  d->minDistance = BeatMinimumDistance(C, firstFrame);
  if (P - d->p1 > C && P - d->p2 > C) {
    int loudest = 0;
    for (int i = 1; i < 10; ++i)
      if (d->sub[i] > d->sub[loudest]) loudest = i;
    int E = 0, steepest = 0;
    for (int i = loudest; i >= 1; --i) {
      const int rise = d->sub[i] - d->sub[i - 1];
      if (rise >= 3000 && rise > steepest) {
        steepest = rise;
        E = i;
      }
    }
    const int S = E + 1 < 10 ? E + 1 : E;
    // The attack starts where a quiet stretch before the loud part ends.
    int quiet = 0, attack = E;
    bool loud = false, ended = false;
    // Say block 5 is the loudest and blocks 1 to 5 hold 60, 80, 100, 6000, 8000: the rise is
    // steepest at E = 4, so the walk starts at S = 5. Blocks 5 and 4 are loud, 3 is quiet and
    // becomes the attack, 2 and 1 make three quiet ones in a row and end the walk, so E becomes 3.
    // The bound -9 keeps SubAt within the previous frame's ten blocks.
    for (int i = S; i >= -9; --i) {
      const int v = SubAt(*d, i);
      if (v >= 150) {
        quiet = 0;
        loud = true;
      } else {
        ++quiet;
        if (loud) attack = i;
        loud = false;
        if (quiet > 2) {
          ended = true;
          break;
        }
      }
    }
    if (ended && SubAt(*d, S) > 500) E = attack;
    // J counts from the range start. E may be negative: frame 7 with E = -2 gives 6800, inside
    // frame 6.
    int64_t J = d->frameCount * 1000 + static_cast<int64_t>(E) * 100;
    // lastBeat starts at 0, so the first beat too has to lie more than minDistance past the range
    // start.
    if (P > 200 && J - d->lastBeat > d->minDistance) {
      // Back to a zero crossing, inside this chunk's data.
      const int k = in.oneChannel ? 1 : 2;
      const int64_t chunkRel = in.chunkStart - in.rangeStart;
      auto value = [&](int64_t rel) {
        const int64_t i = rel - chunkRel;
        if (i < 0 || i >= in.frames) return 0.0f;
        return k == 2 ? in.data[2 * i] + in.data[2 * i + 1] : in.data[i];
      };
      float previous = value(J);
      int64_t candidate = J;
      for (int step = 0; step < 250 && J - step - 1 - chunkRel >= 0; ++step) {
        const int64_t at = J - step - 1;
        const float sum = value(at);
        // A zero or a change of sign is a crossing. The search goes on past crossings of 50 or
        // less, keeping the one furthest back, and stops at a stronger one; with no crossing
        // within 250 samples J stays.
        if (sum == 0.0f || (sum > 0.0f) != (previous > 0.0f)) {
          candidate = at;
          if (std::fabs(sum) > 50.0f) break;
        }
        previous = sum;
      }
      J = candidate;
      const int64_t position = J + in.rangeStart;
      if (position <= in.rangeEnd) {
        if (!in.fillRing) {
          if (in.project) AddMarker(in.project, position, "Beat");
        } else if (std::find(std::begin(d->ring), std::end(d->ring), position) == std::end(d->ring)) {
          d->ring[d->ringIndex] = position;
          // A full position list stops growing, while the ring goes on and overwrites its oldest
          // entry.
          if (d->mode != 1 && d->positions.size() < kBeatPositionCapacity) d->positions.push_back(position);
          d->ringIndex = (d->ringIndex + 1) % kBeatRingSize;
        }
      }
      d->lastBeat = J;
    }
  }
  d->peakIndex = (d->peakIndex + 1) % 10;
  // Kept for SubAt's negative indexes, because DetectBeats overwrites sub block by block during
  // the next frame.
  std::copy(std::begin(d->sub), std::end(d->sub), std::begin(d->prevSub));
  ++d->frameCount;
}

}  // namespace

void DetectBeats(BeatDetector* d, const BeatInput& in) {
  if (!d || !in.data) return;
  // Only whole frames count: a limit of 44100 gives 44, and the last 100 samples are left out.
  const int64_t lastFrame = static_cast<int64_t>(static_cast<double>(in.limit) * 0.001);
  bool first = true;
  for (int64_t i = 0; i < in.frames && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
    if (d->frameCount >= lastFrame) return;
    // Stereo adds both sides, so its peaks can reach twice the mono ones.
    const int v = in.oneChannel ? std::abs(static_cast<int>(in.data[i]))
                                : std::abs(static_cast<int>(in.data[2 * i])) + std::abs(static_cast<int>(in.data[2 * i + 1]));
    if (d->frameSample == 0) d->framePeak = 0;
    d->framePeak = std::max(d->framePeak, v);
    d->subRunning = std::max(d->subRunning, v);
    if (++d->subCounter == 100) {
      if (d->subIndex < 10) d->sub[d->subIndex++] = d->subRunning;
      d->subRunning = 0;
      d->subCounter = 0;
    }
    ++d->sampleCount;
    if (++d->frameSample == 1000) {
      EvaluateFrame(d, in, first);
      first = false;
      d->frameSample = 0;
      d->subIndex = 0;
    }
  }
}

void DetectBeatsInRange(ProjektInfo* project, int64_t start, int64_t end, float threshold) {
  SampleInfo* first = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
  if (!first || end <= start) return;
  // Stereo is either one interleaved entry or two entries with one side each.
  SampleInfo* second = first->si_Channels == 2 ? nullptr : NextEntry(first);
  const bool one = first->si_Channels != 2 && !second;
  const int k = one ? 1 : 2;
  g_KeepRunning = 1;
  BeatDetector d;
  d.threshold = threshold;
  ResetBeatDetector(&d, 0);
  // A multiple of 1000, so a frame ends in the block it began in and EvaluateFrame has all of its
  // samples at hand.
  constexpr int64_t kBlock = 16000;
  std::vector<float> block(static_cast<size_t>(kBlock * 2));
  StartProgress(0, (end - start) / kBlock + 3, 21302);
  // 16-bit scale: float samples times 32768.
  const float scale = first->si_BytesPerSample == 4 ? 32768.0f : 1.0f;
  for (int64_t at = start, n = 0; at < end && g_KeepRunning.load(); at += kBlock, ++n) {
    const int64_t frames = std::min(kBlock, end - at);
    if (first->si_Channels == 2 || !second) {
      VPointer* r = CreatePointer(first, at * k, 0, __FILE__, __LINE__, 0);
      if (!r) break;
      for (int64_t i = 0; i < frames * k; ++i) block[static_cast<size_t>(i)] = ReadSample(r) * scale;
      FreeVPointer(r, __FILE__, __LINE__);
    } else {
      VPointer* l = CreatePointer(first, at, 0, __FILE__, __LINE__, 0);
      VPointer* r = CreatePointer(second, at, 0, __FILE__, __LINE__, 0);
      if (l && r)
        for (int64_t i = 0; i < frames; ++i) {
          block[static_cast<size_t>(2 * i)] = ReadSample(l) * scale;
          block[static_cast<size_t>(2 * i + 1)] = ReadSample(r) * scale;
        }
      // One of the two may have failed; the other is still to be freed before the loop is left.
      if (l) FreeVPointer(l, __FILE__, __LINE__);
      if (r) FreeVPointer(r, __FILE__, __LINE__);
      if (!l || !r) break;
    }
    BeatInput in;
    in.data = block.data();
    in.frames = frames;
    in.chunkStart = at;
    in.rangeStart = start;
    in.rangeEnd = end;
    in.limit = end - start;
    in.oneChannel = one;
    in.project = project;
    DetectBeats(&d, in);
    SetProgress(n, 0);
  }
  StopProgress();
}

int CheckBeatMarkersInRange(StretchUnit* unit, ProjektInfo* project, int64_t start, int64_t end) {
  if (unit && unit->mode == 1) return 1;
  if (!project) return 0;
  int counted = 0;
  int64_t before = 0, largest = 0;
  for (int64_t p : MarkerPositions(project)) {
    if (p >= end) break;
    if (p > start) {
      ++counted;
      largest = std::max(largest, p - before);
    }
    // A marker at or before the start becomes the left end of the first gap; without one the gap
    // counts from 0. Start 100000 with markers at 50000 and 120000 gives 70000.
    before = p;
  }
  if (counted == 0) {
    MessageBoxText(LoadResString(kTextNoBeatMarkers, "No Beat Markers in Range found. Please use the Beat Detection "
                                                     "Function or use the other algorithms.      "),
                   MB_OK);
    return 0;
  }
  if (largest > 200000) {
    MessageBoxText(LoadResString(kTextTooFewBeatMarkers, "Not enough Beat Markers in Range found. Please use the Beat "
                                                         "Detection Function or use the other algorithms.      "),
                   MB_OK);
    return 0;
  }
  return 1;
}

std::vector<int64_t> CollectBeatMarkers(ProjektInfo* project, int64_t start, int64_t end) {
  std::vector<int64_t> v;
  for (int64_t p : MarkerPositions(project)) {
    if (v.size() > static_cast<size_t>(kBeatPositionCapacity)) break;
    if (p >= end) break;
    if (p >= start && (v.empty() || v.back() != p)) v.push_back(p);
  }
  // Start and end enclose the list even when the range has no markers, so the result has at least
  // two entries.
  if (v.empty() || v.front() != start) v.insert(v.begin(), start);
  v.push_back(end);
  return v;
}

int SaveBeatMarkers(ProjektInfo* project) {
  std::vector<int64_t> v = MarkerPositions(project);
  // With too many markers the earlier save stays as it is.
  if (v.size() > kMaxSavedMarkers) return 0;
  g_savedMarkers = std::move(v);
  return 1;
}

void RestoreBeatMarkers(ProjektInfo* project) {
  // Only positions were saved, so whatever the markers were called, they come back as "Beat".
  for (int64_t p : g_savedMarkers) AddMarker(project, p, "Beat");
}

void RestoreBeatMarkers(ProjektInfo* project, int64_t start, int64_t end) {
  for (int64_t p : g_savedMarkers)
    if (p >= start && p <= end) AddMarker(project, p, "Beat");
}

void AddMarker(ProjektInfo* project, int64_t position, const char* name) {
  if (PlayListEntry* m = NewCursorEntry(project, static_cast<LONG>(position), name)) {
    m->ple_Flags = 0;
    m->ple_KindFlags = 0;
  }
}

void RescaleBeatMarkers(ProjektInfo* project, int64_t start, int64_t end, double factor, int64_t offset) {
  if (!project || offset > 0) return;
  const std::vector<int64_t> remembered = MarkerPositions(project);
  const int64_t newEnd = start + static_cast<int64_t>(static_cast<double>(end - start) * factor);
  DeleteMarkers(project, static_cast<LONG>(start), static_cast<LONG>(newEnd + 1), nullptr, -1, 0, 0);
  for (int64_t p : remembered) {
    if (p < start || p > end) continue;
    // Start 1000, end 11000, factor 1.5, offset 0: the new end is 16000, and a marker at 5000 goes
    // to 1.5 x 4000 + 1000 = 7000.
    const int64_t q = static_cast<int64_t>(factor * static_cast<double>(p - start) + static_cast<double>(start + offset));
    if (q > newEnd) break;
    AddMarker(project, q, "Beat");
  }
  RedrawTimeRulers(project);
}

void FreeBeatBuffers() {
  g_savedMarkers.clear();
  g_savedMarkers.shrink_to_fit();
}

bool CheckBeatSpacing(const std::vector<int64_t>& positions) {
  int64_t previous = 0, largest = 0;
  int shortOnes = 0, longOnes = 0, count = 0;
  for (int64_t p : positions) {
    // A 0 after the first entry is taken as the end of the list.
    if (p == 0 && count > 0) break;
    const int64_t d = p - previous;
    largest = std::max(largest, d);
    if (d < 3000) ++shortOnes;
    if (d > 30000) ++longOnes;
    previous = p;
    ++count;
  }
  // At least two positions, no distance over 39000, at most 50 under 3000 and at most 3 over
  // 30000; the first distance is measured from 0.
  return count >= 2 && largest < 39001 && shortOnes < 51 && longOnes < 4;
}

}  // namespace trelvo::dsp
