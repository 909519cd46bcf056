// What the edit operations ask of a project's views and of the object
// editor: redraw requests (the project's window is invalidated and repaints
// from the model), tracks marked as changed for the next redraw, the object
// that the object editor shows, and the first selected object.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// UpdateProjectViews flags: PV_VIEW alone invalidates and erases the whole
// window; with PV_TRACKS only the track area (of a VIP with a view), with
// PV_HEADERS only the header column. PV_TRACKS alone redraws the project
// at once; 0 repaints the whole window at once.
enum : DWORD {
  PV_VIEW = 0x1,
  PV_TRACKS = 0x2,
  PV_HEADERS = 0x4,
};

// The whole project window is drawn again.
void RedrawProject(ProjektInfo* project);
// The selection frames are drawn again.
void DrawObjectSelection(ProjektInfo* project);
// Invalidates or redraws the windows of a project (a no-op without a
// project or its window).
void UpdateProjectViews(ProjektInfo* project, DWORD flags);

// Changed marks of tracks: set by operations that touch tracks, consumed by
// RedrawChangedTracks.
void MarkTrackChanged(ProjektInfo* project, SampleInfo* track);
bool IsTrackChanged(const ProjektInfo* project, const SampleInfo* track);
void ClearTrackChangedMarks(ProjektInfo* project);
// Redraws the project when one of its tracks is marked and clears the marks.
void RedrawChangedTracks(ProjektInfo* project);

// The object editor's object: null when it shows none, or when the object
// is no longer on a track of an open virtual project.
PlayListEntry* GetEditedObject();
ProjektInfo* GetEditedProject();
void SetEditedObject(ProjektInfo* project, PlayListEntry* object, int flags);
// Whether the editor was given this very object (no lookup).
bool IsEditedObject(const PlayListEntry* object);
// After a split: the editor shows the given object (or the first selected
// one when it is null) unless it already shows a selected object.
void EditorFollowSelection(ProjektInfo* project, PlayListEntry* object);

// The first selected object, track by track, or null.
PlayListEntry* FindFirstSelectedObject(ProjektInfo* project);
