/*
 * Drops every second frame of each channel in place, then shortens the project and halves its
 * rate. All channels are rewritten before the length is cut, because the cut would take away
 * frames still to be read. Frames are picked as they are, without averaging or filtering.
 */
#include "trelvo/store/HalveSamples.h"

#include <algorithm>
#include <vector>

#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

// Bounds the memory: a full stereo chunk reads 131072 floats and writes 65536.
constexpr LONGLONG kChunkFrames = 32768;

LONGLONG Interleave(const SampleInfo* si) { return si->si_Channels == 2 ? 2 : 1; }

void Read(SampleInfo* si, LONGLONG sample, std::vector<float>& buf) {
  VPointer* r = CreatePointer(si, sample, 0, __FILE__, __LINE__, 0);
  if (!r) {
    // Without a pointer the chunk reads as silence and does not repeat what the reused buffer held
    // before.
    std::fill(buf.begin(), buf.end(), 0.0f);
    return;
  }
  for (float& v : buf) v = ReadSample(r);
  FreeVPointer(r, __FILE__, __LINE__);
}

void Write(SampleInfo* si, LONGLONG sample, const std::vector<float>& buf) {
  VPointer* w = CreatePointer(si, sample, VP_WRITE, __FILE__, __LINE__, 0);
  if (!w) return;
  for (float v : buf) WriteSample(w, v);
  FreeVPointer(w, __FILE__, __LINE__);
}

}  // namespace

int HalveWaveSamples(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 0;
  // 1001 frames give 500, and frame 1000 is lost.
  const LONGLONG half = project->pi_Length / 2;
  // Frame i takes frame 2i: the writes stay behind the reads, so the
  // channel is rewritten in place from the front.
  std::vector<float> in, out;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONGLONG k = Interleave(si);
    for (LONGLONG f = 0; f < half; f += kChunkFrames) {
      const LONGLONG n = std::min(kChunkFrames, half - f);
      in.resize(static_cast<size_t>(2 * n * k));
      out.resize(static_cast<size_t>(n * k));
      // At f = 32768 the read starts at frame 65536 and the write at 32768, so no unread frame is
      // overwritten.
      Read(si, 2 * f * k, in);
      for (LONGLONG i = 0; i < n; ++i)
        for (LONGLONG c = 0; c < k; ++c) out[static_cast<size_t>(i * k + c)] = in[static_cast<size_t>(2 * i * k + c)];
      Write(si, f * k, out);
    }
  }
  if (!SetProjectLength(project, half)) return 0;
  // 44100 becomes 22050; a rate of 1 stays 1 and never reaches 0.
  const LONG rate = std::max<LONG>(1, project->pi_Rate / 2);
  project->pi_Rate = rate;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) si->si_Rate = rate;
  BuildProjectSubSamples(project, 0, half);
  ++project->pi_Changes;
  return 1;
}
