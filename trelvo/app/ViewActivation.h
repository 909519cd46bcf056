// Activation of a project window: what happens when its view gets the
// focus, is clicked into, or loses the focus while one of its in-place
// editors is open.
#pragma once

#include <functional>
#include <memory>

#include "host/afx/Afx.h"
#include "trelvo/app/SmpteEdit.h"

struct ProjektInfo;

// The in-place editors a view has open: the time-field editor over one of
// the time edit windows of a display, and the level editor over a track's
// volume or panorama value.
struct ViewEditorState {
  LONG timeDisplay = -1;
  LONG timeField = -1;
  std::unique_ptr<CSmpteEdit> timeEditor;
  // Sets the edited field to a value in samples (start, length or end).
  std::function<void(LONG display, LONG field, LONG value)> applyTime;

  LONG levelTrack = -1;
  LONG levelKind = 0;  // 0 volume, 1 panorama
  std::unique_ptr<CEdit> levelEditor;
  void* levelControl = nullptr;  // the track's control record it covers
  LONG levelBefore = 0;          // the value before editing
  // Puts a track's level back (Escape).
  std::function<void(LONG track, LONG kind, LONG value)> restoreLevel;
};

// Closes the time-field editor: with `apply` its value goes to the field.
void CloseTimeFieldEditor(ViewEditorState& editors, bool apply);
// Closes the level editor: without `keep` the level from before comes back.
// (Every change of its text is applied at once.)
void CloseTrackLevelEditor(ViewEditorState& editors, bool keep);

// Set by the frame and the document around a batch of project windows being
// shown, hidden or arranged: focus changes then leave the current project.
void SetProjectWindowBatch(bool running);
bool IsProjectWindowBatch();

// WM_SETFOCUS of a project view (after the default handling): the focused
// project becomes the current one. `view` may be null.
void ActivateProjectView(CWnd* view, ProjektInfo* project);
// WM_MOUSEACTIVATE: the short form of the activation.
void MouseActivateProject(ProjektInfo* project);
// WM_KILLFOCUS: the open editors are closed with their values, unless the
// focus moves into the editor itself.
void CloseEditorsOnFocusLoss(ViewEditorState& editors, CWnd* newFocus);
