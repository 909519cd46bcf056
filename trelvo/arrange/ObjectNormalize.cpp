/*
 * Measures the 16-bit peak of the source samples an object plays and changes object volumes so
 * that this peak reaches a wanted level; the sample data is only read. NormalizeToLevel first
 * finds one shared peak unless each object is to be measured on its own. It then walks the tracks,
 * rescales the targeted objects, and finishes with the change count, the undo snapshot and the
 * redraw.
 */
#include "trelvo/arrange/ObjectNormalize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr LONG kMaxVolume = 0x7FFF0000;

template <typename F>
void ForEachObject(ProjektInfo* project, F f) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) f(o);
}

bool Targeted(const PlayListEntry* o, const PlayListEntry* object) {
  return object ? o == object : (o->ple_Flags & OF_SELECTED) != 0;
}

}  // namespace

double MeasureObjectPeak(const PlayListEntry* o) {
  if (!o || !o->ple_SI || o->ple_EndZeit <= o->ple_StartZeit) return 0.0;
  SampleInfo* s = o->ple_SI;
  const LONG channels = s->si_Channels == 2 ? 2 : 1;
  const LONGLONG frames = s->si_Length / channels;
  const double f = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  const double length = static_cast<double>(o->ple_EndZeit) - o->ple_StartZeit;
  // The rate factor converts the object's source start and length to source frames: start 1000 and
  // length 500 at factor 2 give frames 2000 to 3000. The clamp keeps the walk inside the sample.
  const LONGLONG first = std::clamp<LONGLONG>(static_cast<LONGLONG>(o->ple_SourceStart * f), 0, frames);
  const LONGLONG last = std::clamp<LONGLONG>(static_cast<LONGLONG>(std::ceil((o->ple_SourceStart + length) * f)), first,
                                             frames);
  if (last <= first) return 0.0;
  VPointer* p = CreatePointer(s, first * channels, 0, __FILE__, __LINE__, 0);
  if (!p) return 0.0;
  LONG peak = 0;
  for (LONGLONG i = first * channels, end = last * channels; i < end && !p->vp_Failed; ++i) {
    peak = std::max(peak, std::abs(GetSample16(p)));
    if (i + 1 < end) SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
  const double volume = std::max<LONG>(o->ple_Volume, 0) / 65535.0;
  // A sample of -32768 has the magnitude 32768, so the peak is held to 32767 to keep full scale at
  // 1.0.
  return std::min<LONG>(peak, 32767) / 32767.0 * volume;
}

int NormalizeToLevel(ProjektInfo* project, PlayListEntry* object, LONG, double level, int independent) {
  if (!project || !(level > 0)) return 0;
  double unified = 0.0;
  if (!independent) {
    if (object)
      unified = MeasureObjectPeak(object);
    else
      ForEachObject(project, [&](PlayListEntry* o) {
        if (Targeted(o, nullptr)) unified = std::max(unified, MeasureObjectPeak(o));
      });
  }
  int changed = 0;
  ForEachObject(project, [&](PlayListEntry* o) {
    if (!Targeted(o, object)) return;
    const double peak = independent ? MeasureObjectPeak(o) : unified;
    if (!(peak > 0)) return;  // silent: the volume stays
    // The peak already contains the volume, so the volume is scaled, not replaced: peak 0.25 at
    // volume 65535 and level 1.0 give 262140.
    const double v = std::min(level / peak * o->ple_Volume, static_cast<double>(kMaxVolume));
    const LONG volume = static_cast<LONG>(v);
    if (volume != o->ple_Volume) ++changed;
    o->ple_Volume = volume;
  });
  ++project->pi_Changes;
  SaveUndoSnapshot(project, kNormalizeObjectsUndo, 0, 0);
  RedrawProject(project);
  return changed;
}
