#include "trelvo/app/ViewCommands.h"

#include <algorithm>
#include <cstdio>

#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/RangeEditor.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/DrawModeSetup.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/GridDialogs.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/ViewDialogs.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/SampleInfo.h"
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

// Marker "Other...": a marker with a name the user gives, at the cursor.
void SetNamedMarker(ProjektInfo* p) {
  char name[64] = "";
  if (!AskMarkerName(name, sizeof name)) return;
  EntryDesc d{};
  d.ed_Start = d.ed_End = MarkerPosition(p);
  d.ed_Name = name;
  d.ed_AllowDuplicate = 1;
  if (NewCursorEntry(p, &d)) {
    SaveUndoSnapshot(p, kMarkerUndoText, 0, 0);
    UpdateProjectViews(p, PV_VIEW);
  }
}

// Section first..last in display d of every track.
void SetDisplaySection(ProjektInfo* p, LONG d, LONG first, LONG last) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    t->si_Displays[d].di_FirstSample = first;
    t->si_Displays[d].di_LastSample = last;
  }
}

// The draw modes "Mode 1" and "Mode 2" are the project's modes 0 and 1
// (2 and 3 for a VIP that stands for a wave project).
LONG DrawModeNumber(const ProjektInfo* p) { return (p->pi_DrawMode & 1) + 1; }

void ChooseDrawMode(ProjektInfo* p, LONG number) {
  SetDrawMode(p, number - 1);
  UpdateProjectViews(p, PV_VIEW);
}

}  // namespace

void SplitRangeDisplays(ProjektInfo* p, bool forVideo) {
  if (!p || (p->pi_Flags & kFixedRangeFlag)) return;
  const LONG start = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const LONG end = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (start == end) {
    MsgNoRangeMarked();
    return;
  }
  SetDisplayCount(p, 3);
  // Display 1 shows the range whole; displays 2 and 3 a quarter of its
  // length about its start and about its end.
  SetDisplaySection(p, 0, start, end);
  const LONG width = std::max<LONG>(kSplitDetailMinimum, (end - start) / 4);
  for (LONG d = 1; d <= 2; ++d) {
    const LONG at = d == 1 ? start : end;
    LONG first = at - width / 2;
    if (first + width > p->pi_Length) first = p->pi_Length - width;
    if (first < 0) first = 0;
    SetDisplaySection(p, d, first, first + width);
  }
  if (forVideo) g_Settings.Flags4 &= ~kFlags4VideoFollow;
  SetPlayDialogRate(p->pi_Rate);
  UpdateProjectViews(p, PV_VIEW);
}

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

namespace {

// The grid, split range, bar and grid dialogs, draw modes, named marker,
// range editor, stop at the position reached and one more empty handler.
bool IsMoreViewCommand(UINT id) {
  return id == 32882 || id == 32890 || id == 33223 || id == 32961 || id == 32966 || id == 32842 || id == 32946 ||
         id == 32947 || id == 32949 || id == 33590 || id == 32937 || id == 33528;
}

}  // namespace

bool IsViewCommand(UINT id) {
  // What the document's tables carry stays theirs.
  if (IsProjectCommand(id) || IsTransportCommand(id) || IsFileCommand(id)) return false;
  return Between(id, 32787, 32789) || Between(id, 32843, 32852) || id == 33562 || Between(id, 32820, 32830) ||
         Between(id, 32853, 32862) || Between(id, 32832, 32840) || id == 32874 || id == 32875 || id == 32876 ||
         id == 32957 || id == 102 || id == 32956 || id == 32958 || id == 32980 || id == 33573 || id == 33585 ||
         id == 32865 || id == 32905 || id == 32906 || id == 32917 || id == 32959 || id == 32971 || id == 32982 ||
         IsMoreViewCommand(id);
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
    case 32882:
      p->pi_GridShown = p->pi_GridShown ? 0 : 1;
      UpdateProjectViews(p, PV_VIEW);
      return;
    case 32890: SplitRangeDisplays(p, false); return;
    case 33223: SplitRangeDisplays(p, true); return;
    case 32961: EditBarDefinitions(p); return;
    case 32966: EditSnapAndGrid(p); return;
    case 32842: SetNamedMarker(p); return;
    case 32946: ChooseDrawMode(p, 1); return;
    case 32947: ChooseDrawMode(p, 2); return;
    case 32949: ChooseDrawMode(p, DrawModeNumber(p) == 1 ? 2 : 1); return;
    case 33590:
      StopAtPlayPosition(p);
      UpdateProjectViews(p, PV_VIEW);
      return;
    case 32937: RunRangeEditor(p); return;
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
  if (id == 32882) {
    ui->Enable(p != nullptr);
    ui->SetCheck(p && p->pi_GridShown);
    return true;
  }
  if (id == 32890 || id == 33223) {
    ui->Enable(p && !(p->pi_Flags & kFixedRangeFlag));
    return true;
  }
  if (id == 32946 || id == 32947) {
    ui->Enable(p != nullptr);
    ui->SetCheck(p && DrawModeNumber(p) == static_cast<LONG>(id - 32945));
    return true;
  }
  if (id == 33590) {
    ui->Enable(p && IsPlaying());
    return true;
  }
  ui->Enable(p != nullptr);
  return true;
}
