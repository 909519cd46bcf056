#include "trelvo/arrange/ProjectViews.h"

#include <set>

#include "host/user/Paint.h"
#include "host/user/Window.h"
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

void Invalidate(ProjektInfo* project) {
  if (project && project->pi_Window && IsWindow(project->pi_Window))
    RedrawWindow(project->pi_Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool ProjectHolds(ProjektInfo* project, const PlayListEntry* object) {
  if (!project || !object || !IsValidVip(project)) return false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o == object) return true;
  return false;
}

}  // namespace

void RedrawProject(ProjektInfo* project) { Invalidate(project); }

void DrawObjectSelection(ProjektInfo* project) { Invalidate(project); }

void UpdateProjectViews(ProjektInfo* project, DWORD) { Invalidate(project); }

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

ProjektInfo* GetEditedProject() { return GetEditedObject() ? gEditedProject : nullptr; }

void SetEditedObject(ProjektInfo* project, PlayListEntry* object, int) {
  gEditedProject = object ? project : nullptr;
  gEditedObject = object;
}

bool IsEditedObject(const PlayListEntry* object) { return object && object == gEditedObject; }

void EditorFollowSelection(ProjektInfo* project, PlayListEntry* object) {
  PlayListEntry* shown = GetEditedObject();
  if (shown && (shown->ple_Flags & OF_SELECTED)) return;
  if (!object) object = FindFirstSelectedObject(project);
  if (object) SetEditedObject(project, object, 0);
}

PlayListEntry* FindFirstSelectedObject(ProjektInfo* project) {
  if (!project) return nullptr;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) return o;
  return nullptr;
}
