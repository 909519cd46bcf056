/*
 * Turns changes to a project into window repaints and remembers the object being edited.
 * UpdateProjectViews chooses the area from its flags, while MarkTrackChanged collects tracks that
 * RedrawChangedTracks later answers with one repaint. The edited object and its project are kept
 * as a pair of pointers, which GetEditedObject checks against the project's tracks before handing
 * them out.
 */
#include "trelvo/arrange/ProjectViews.h"

#include <set>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Compared, never followed: a mark of a track that went away only costs a
// redraw.
std::set<const SampleInfo*> gChangedTracks;

ProjektInfo* gEditedProject = nullptr;
PlayListEntry* gEditedObject = nullptr;

// Marks the window and its children invalid without painting; the drawing follows with a later
// paint message.
void Invalidate(ProjektInfo* project) {
  if (project && project->pi_Window && IsWindow(project->pi_Window))
    RedrawWindow(project->pi_Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool ProjectHolds(ProjektInfo* project, const PlayListEntry* object) {
  // The project is checked before its tracks are walked; object is only compared, never followed.
  if (!project || !object || !IsValidVip(project)) return false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o == object) return true;
  return false;
}

}  // namespace

void RedrawProject(ProjektInfo* project) { Invalidate(project); }

void DrawObjectSelection(ProjektInfo* project) { Invalidate(project); }

void UpdateProjectViews(ProjektInfo* project, DWORD flags) {
  if (!project || !project->pi_Window || !IsWindow(project->pi_Window)) return;
  HWND frame = project->pi_Window;
  CVex4View* view = project->pi_Type == PROJECT_VIP ? GetProjectView(project) : nullptr;
  // A view without a window counts as none: a track request then repaints the whole frame, and a
  // header request does nothing.
  if (view && !view->m_hWnd) view = nullptr;
  if ((flags & PV_VIEW) && (flags & PV_TRACKS)) {
    if (!view) {
      RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      return;
    }
    // From display 1's left and top edges to the client's right and bottom.
    RECT client;
    GetClientRect(view->m_hWnd, &client);
    const RECT& d0 = view->Layout().displays[0];
    RECT tracks{d0.left, d0.top, client.right, client.bottom};
    InvalidateRect(view->m_hWnd, &tracks, TRUE);
  } else if ((flags & PV_VIEW) && (flags & PV_HEADERS)) {
    if (!view) return;
    RECT client;
    GetClientRect(view->m_hWnd, &client);
    // The strip left of display 1 over the full height. With displays[0].left at 100 in a client
    // 800 wide, it covers 0 to 100 and the track area 100 to 800.
    RECT headers{client.left, client.top, view->Layout().displays[0].left, client.bottom};
    InvalidateRect(view->m_hWnd, &headers, TRUE);
  } else if (flags & PV_VIEW) {
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else if (flags & PV_TRACKS) {
    RedrawProject(project);
  } else {
    // Reached without PV_VIEW and PV_TRACKS, so also by PV_HEADERS alone. RDW_UPDATENOW paints
    // before the call returns.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void MarkTrackChanged(ProjektInfo*, SampleInfo* track) {
  if (track) gChangedTracks.insert(track);
}

bool IsTrackChanged(const ProjektInfo*, const SampleInfo* track) { return gChangedTracks.count(track) != 0; }

void ClearTrackChangedMarks(ProjektInfo* project) {
  if (!project) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) gChangedTracks.erase(t);
}

void RedrawChangedTracks(ProjektInfo* project) {
  if (!project) return;
  bool any = false;
  // The erase stands left of the ||, so it runs for each track; the other way round, the marks
  // after the first hit would stay.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    any = gChangedTracks.erase(t) != 0 || any;
  if (any) RedrawProject(project);
}

PlayListEntry* GetEditedObject() {
  if (gEditedObject && !ProjectHolds(gEditedProject, gEditedObject)) {
    gEditedObject = nullptr;
    gEditedProject = nullptr;
  }
  return gEditedObject;
}

// GetEditedObject runs first and clears a stale pair, so gEditedProject is read only after the
// check.
ProjektInfo* GetEditedProject() { return GetEditedObject() ? gEditedProject : nullptr; }

void SetEditedObject(ProjektInfo* project, PlayListEntry* object, int) {
  gEditedProject = object ? project : nullptr;
  gEditedObject = object;
}

// Compares with the kept pointer directly, without the walk that GetEditedObject makes.
bool IsEditedObject(const PlayListEntry* object) { return object && object == gEditedObject; }

void EditorFollowSelection(ProjektInfo* project, PlayListEntry* object) {
  PlayListEntry* shown = GetEditedObject();
  // An object that is still selected stays in the editor, even when the caller passes another one.
  if (shown && (shown->ple_Flags & OF_SELECTED)) return;
  if (!object) object = FindFirstSelectedObject(project);
  if (object) SetEditedObject(project, object, 0);
}

// The order is track by track, so a selected object on the first track comes before those on the
// second, whatever their positions.
PlayListEntry* FindFirstSelectedObject(ProjektInfo* project) {
  if (!project) return nullptr;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) return o;
  return nullptr;
}
