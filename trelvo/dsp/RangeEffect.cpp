/*
 * Runs an effect over the marked range of a project, after an undo step for that range.
 */
#include "trelvo/dsp/RangeEffect.h"

#include <algorithm>

#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"

void EffectRangeOf(const ProjektInfo* p, LONG* a, LONG* b) {
  *a = std::max<LONG>(0, std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right));
  *b = std::min(std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), p->pi_Length);
  // Marks at 1500 and 200 in a project of 1000 frames give 200 to 1000.
  if (*a >= *b) {
    *a = 0;
    *b = p->pi_Length;
  }
}

int RunRangeEffect(ProjektInfo* project, LONG undoCode, const std::function<int(LONG, LONG)>& apply) {
  LONG a = 0, b = 0;
  EffectRangeOf(project, &a, &b);
  // Set before AddUndoStep, because a 0 found afterwards means stop.
  g_KeepRunning = 1;
  AddUndoStep(project, a, b, a, b, UNDO_REPLACE, undoCode, 1);
  int done = 0;
  if (g_KeepRunning.load()) {
    done = apply(a, b);
    if (done) {
      ++project->pi_Changes;
      project->pi_Edited = 1;
    }
  }
  g_KeepRunning = 1;
  return done;
}
