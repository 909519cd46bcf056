#include "trelvo/app/ViewCommands.h"

#include <cstdio>

#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// A project whose flag word carries this bit keeps its range and sections.
constexpr DWORD kFixedRangeFlag = 0x100000;
constexpr UINT kMarkerUndoText = 573;

bool Between(UINT id, UINT a, UINT b) { return id >= a && id <= b; }

// The position a new marker takes: the play position while playing.
LONG MarkerPosition(ProjektInfo* p) {
  if (IsPlaying()) {
    const LONG at = GetPlayPosition(p);
    if (at >= 0) return at;
  }
  return p->pi_RangeInfo.ri_Left < p->pi_RangeInfo.ri_Right ? p->pi_RangeInfo.ri_Left : p->pi_RangeInfo.ri_Right;
}

// Marker n ("1".."10") at the cursor; an automatic number is the first one
// free from 1.
void SetNumberedMarker(ProjektInfo* p, LONG n) {
  if (n < 0)
    for (n = 1; FindNumberedMarker(p, n); ++n) {
    }
  char name[16];
  std::snprintf(name, sizeof name, "%ld", static_cast<long>(n));
  const LONG at = MarkerPosition(p);
  // A marker of that number moves to the new place.
  if (PlayListEntry* old = FindNumberedMarker(p, n)) DeleteMarkerEntry(p, old);
  EntryDesc d{};
  d.ed_Start = d.ed_End = at;
  d.ed_Name = name;
  d.ed_AllowDuplicate = 1;
  if (NewCursorEntry(p, &d)) UpdateProjectViews(p, PV_VIEW);
}

void Play(ProjektInfo* p, DWORD flags, bool intoRange) {
  if (IsPlaying()) {
    StopPlayback(1);
    return;
  }
  SetProjectPlayFlags(p, flags);
  if (intoRange && p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right) RecallRange(p);
  StartPlayFromCursor(p);
}

void DeleteAllMarkers(ProjektInfo* p) {
  if (!FirstEntry<PlayListEntry>(&p->pi_Markers)) return;
  if (!(g_Settings.Flags3 & kFlags3NoMarkerDeleteQuestion)) {
    int ask = 1;
    const int yes = TwoReqId(1052, 501, 21368, &ask);
    if (!ask) g_Settings.Flags3 |= kFlags3NoMarkerDeleteQuestion;
    if (!yes) return;
  }
  DeleteMarkers(p, 0, 0x7FFFFFFF, nullptr, -1, 1, 0);
  SaveUndoSnapshot(p, kMarkerUndoText, 0, 0);
}

}  // namespace

void SetDisplayCount(ProjektInfo* p, LONG count) {
  if (!p || count < 1 || count > 3) return;
  const LONG was = p->pi_Displays < 1 ? 1 : p->pi_Displays;
  if (count == 1) {
    if ((p->pi_Flags & kFixedRangeFlag) || was == 1) return;
    SetActiveDisplay(p, 0);
  } else if (count == 2) {
    if (was == 1) CopyDisplaySection(p, 0, 1);
    if (was == 3 && p->pi_CurrentDisplay == 2) SetActiveDisplay(p, 0);
  } else {
    if (was == 1) {
      CopyDisplaySection(p, 0, 1);
      CopyDisplaySection(p, 0, 2);
    } else if (was == 2) {
      CopyDisplaySection(p, 1, 2);
    }
  }
  p->pi_Displays = count;
  if (CVex4View* view = GetProjectView(p)) view->LayoutProjectView();
  UpdateProjectViews(p, PV_VIEW);
}

bool IsViewCommand(UINT id) {
  // What the document's tables carry stays theirs.
  if (IsProjectCommand(id) || IsTransportCommand(id) || IsFileCommand(id)) return false;
  return Between(id, 32787, 32789) || Between(id, 32843, 32852) || id == 33562 || Between(id, 32820, 32830) ||
         Between(id, 32853, 32862) || Between(id, 32832, 32840) || id == 32874 || id == 32875 || id == 32876 ||
         id == 32957 || id == 102 || id == 32956 || id == 32958 || id == 32980 || id == 33573 || id == 33585 ||
         id == 32865 || id == 32905 || id == 32906 || id == 32917 || id == 32959 || id == 32971 || id == 32982;
}

void RunViewCommand(CVex4View* view, UINT id) {
  ProjektInfo* p = view ? view->GetProject() : nullptr;
  if (!p) {
    if (id == 32957 || id == 102 || id == 32956) StopPlayback(1);
    return;
  }
  if (Between(id, 32787, 32789)) return SetDisplayCount(p, static_cast<LONG>(id - 32786));
  if (Between(id, 32843, 32852)) return SetNumberedMarker(p, static_cast<LONG>(id - 32842));
  if (id == 33562) return SetNumberedMarker(p, -1);
  if (Between(id, 32820, 32829)) {
    StoreRangeNumber(p, static_cast<LONG>(id - 32819));
    return;
  }
  if (id == 32830) {
    StoreRangeNumber(p, 12);
    return;
  }
  if (Between(id, 32853, 32862)) {
    GotoMarker(p, static_cast<LONG>(id - 32852));
    return;
  }
  if (Between(id, 32832, 32840)) {
    SelectStoredRange(p, static_cast<LONG>(id - 32830));
    return;
  }
  switch (id) {
    case 32875:
      if (!(p->pi_Flags & kFixedRangeFlag)) MoveRangeRight(p, RM_EXTEND, 0);
      return;
    case 32874:
      if (!(p->pi_Flags & kFixedRangeFlag)) MoveRangeLeft(p, RM_EXTEND, 0);
      return;
    case 32876: RecallRange(p); return;
    case 32957: Play(p, 64, true); return;
    case 102: Play(p, 8, false); return;
    case 32956: Play(p, 0, false); return;
    case 32958: StopPlayback(1); return;
    case 32980: CloseAllProjects(); return;
    case 33573:
      if (DeleteSelectedMarker(p)) {
        SaveUndoSnapshot(p, kMarkerUndoText, 0, 0);
        UpdateProjectViews(p, PV_VIEW);
      }
      return;
    case 33585: DeleteAllMarkers(p); return;
    default: return;  // the empty handlers
  }
}

bool UpdateViewCommand(CVex4View* view, CCmdUI* ui) {
  if (!ui) return false;
  ProjektInfo* p = view ? view->GetProject() : nullptr;
  const UINT id = ui->m_nID;
  const bool markers = p && FirstEntry<PlayListEntry>(&p->pi_Markers) != nullptr;
  if (Between(id, 32787, 32789)) {
    ui->Enable(p != nullptr);
    ui->SetCheck(p && p->pi_Displays == static_cast<LONG>(id - 32786));
    return true;
  }
  if (id == 33585) {
    ui->Enable(markers);
    return true;
  }
  if (id == 33573) {
    ui->Enable(markers && FindMarkerAt(p, p->pi_RangeInfo.ri_Left) != nullptr);
    return true;
  }
  ui->Enable(p != nullptr);
  return true;
}
