// The in-place level editor of a project view: a numeric edit over a
// track's volume or panorama value in the track header. Every change of
// its text (a level in dB) is applied at once; Enter keeps the value,
// Escape gives back the one from before the editor opened.
#pragma once

#include "host/afx/Afx.h"

class CVex4View;
struct ProjektInfo;
struct SampleInfo;

constexpr UINT IDC_LEVEL_EDITOR = 257;
enum : LONG { LEVEL_VOLUME = 0, LEVEL_PANORAMA = 1 };

// The fader values of a level in dB: volume 10^(x/20) x 65535 - 32768
// (truncated, kept within the fader's range -32768 .. 98303); panorama
// from the share c of the right side, c x 65535 - 32768.
LONG VolumeFromDb(double db);
LONG PanoramaFromDb(double db);

// Opens the editor over the value display of track `track` (index) of the
// view; false when the display is hidden or there is no such track.
bool OpenTrackLevelEditor(ProjektInfo* project, LONG track, LONG kind);
// Closes it; without `keep` the value from before is restored.
void CloseTrackLevelEditor(bool keep);
// The track the open editor covers, or null.
SampleInfo* GetOpenLevelTrack();
CWnd* GetOpenLevelEditor();
// The view's notification of the editor (its EN_CHANGE); false for other
// controls.
bool LevelEditorChanged(CVex4View* view, UINT controlId);
// Which level display of the view's track headers lies under a point:
// the track index and the kind, or -1.
LONG LevelDisplayAt(CVex4View* view, POINT p, LONG* kind);
