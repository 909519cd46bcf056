#include "trelvo/app/ViewInput.h"

#include <algorithm>

#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {
bool gLeftDown = false;
bool gKHeld = false;
bool gSpaceReleased = false;
}  // namespace

bool IsLeftButtonDown() { return gLeftDown; }
void SetLeftButtonDown(bool down) { gLeftDown = down; }
bool IsKHeld() { return gKHeld; }

bool TakeSpaceReleased() {
  const bool was = gSpaceReleased;
  gSpaceReleased = false;
  return was;
}

bool DoKeyDown(ProjektInfo* project, UINT key, UINT, UINT flags, HWND) {
  if (!project) return false;
  if (key != 'K') gKHeld = false;
  switch (key) {
    case VK_SPACE:
      // Holding the key gives one toggle, not one per repeat.
      if (!(flags & kKeyRepeatFlag)) MySpace(project, 0);
      return true;
    case 'K':
      gKHeld = true;
      return false;
    default: return false;
  }
}

bool DoKeyUp(ProjektInfo* project, UINT key, UINT, UINT flags) {
  gKHeld = false;
  if (!project) return false;
  if (key == VK_SPACE) {
    if (!(flags & kKeyRepeatFlag)) gSpaceReleased = true;
    return true;
  }
  return false;
}

void DoMiddleButton(ProjektInfo* project) {
  if (project) MySpace(project, 0);
}

// Only the displays whose section moved are drawn again, through the
// view's own layout; without a view the project's windows are refreshed.
static void RedrawChangedDisplays(ProjektInfo* project) {
  CVex4View* view = GetProjectView(project);
  if (!view || !view->m_hWnd) {
    UpdateProjectViews(project, 0);
    return;
  }
  CClientDC dc(view);
  RedrawChangedSections(project, dc.m_hDC, view->Layout());
}

bool ScrollSection(ProjektInfo* project, int direction) {
  if (!project || project->pi_Length <= 0) return false;
  bool changed = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (DisplayInfo& di : t->si_Displays) {
      const LONGLONG span = static_cast<LONGLONG>(di.di_LastSample) - di.di_FirstSample;
      if (span <= 0) continue;
      LONGLONG step = std::max<LONGLONG>(1, span / 8) * (direction < 0 ? -1 : 1);
      LONGLONG first = std::clamp<LONGLONG>(di.di_FirstSample + step, 0, project->pi_Length - span);
      if (first == di.di_FirstSample) continue;
      di.di_FirstSample = static_cast<LONG>(first);
      di.di_LastSample = static_cast<LONG>(first + span);
      changed = true;
    }
  if (changed) RedrawChangedDisplays(project);
  return changed;
}

bool ZoomSection(ProjektInfo* project, double factor) {
  if (!project || project->pi_Length <= 0 || factor <= 0) return false;
  bool changed = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (DisplayInfo& di : t->si_Displays) {
      const LONGLONG span = static_cast<LONGLONG>(di.di_LastSample) - di.di_FirstSample;
      const LONGLONG centre = di.di_FirstSample + span / 2;
      LONGLONG wanted = std::clamp<LONGLONG>(static_cast<LONGLONG>(span * factor), 16, project->pi_Length);
      LONGLONG first = std::clamp<LONGLONG>(centre - wanted / 2, 0, project->pi_Length - wanted);
      if (first == di.di_FirstSample && first + wanted == di.di_LastSample) continue;
      di.di_FirstSample = static_cast<LONG>(first);
      di.di_LastSample = static_cast<LONG>(first + wanted);
      changed = true;
    }
  if (changed) RedrawChangedDisplays(project);
  return changed;
}

bool DoMouseWheel(ProjektInfo* project, short delta, bool shift, bool ctrl) {
  if (!project || delta == 0) return false;
  const bool away = delta > 0;
  if (shift && ctrl) return false;  // section steps are the section commands' own
  if (ctrl) return ZoomSection(project, away ? 0.5 : 2.0);
  if (shift) return false;          // vertical zoom belongs to the zoom commands
  if (IsPlaying()) return false;    // no scrolling under the play cursor
  return ScrollSection(project, away ? -1 : 1);
}
