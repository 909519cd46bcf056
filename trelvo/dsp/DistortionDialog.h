// The distortion dialog ("Distortion"): the shaping amount and knee level of
// the program-wide distortion record as faders and boxes, its transfer
// curve, presets (*.dis, section "Dynamics"), Bypass, Play / Stop preview
// and Reset. Opened for the offline distortion of a range, and on the
// distortion of a mixer track or the master.
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"

struct ProjektInfo;
struct DynamicsSettings;
struct DynamicsBlock;
struct SampleInfo;

enum : int {
  IDD_DISTORTION = 2154,
  IDC_DIST_LEVEL_FADER = 1001,
  IDC_DIST_THRESHOLD_FADER = 1000,
  IDC_DIST_LEVEL = 498,
  IDC_DIST_THRESHOLD = 281,
  IDC_DIST_RESET = 308,
  IDC_DIST_PRESETS = 1002,
  IDC_DIST_LOAD = 190,
  IDC_DIST_SAVE = 191,
  IDC_DIST_DELETE = 194,
  IDC_DIST_BYPASS = 301,
  IDC_DIST_COPY = 302,
  IDC_DIST_PLAY = 189,
  IDC_DIST_METER_RESET = 236,
  IDC_DIST_GRAPH = 508,
  IDC_DIST_METERS = 2417,
};

// The curve's points in a 200 x 200 square at (left, top) (top is the
// square's top; y grows downwards): the diagonal without shaping, else 200
// points from the table. Returns the count (at most 201).
int DistortionCurvePoints(const DynamicsSettings& s, LONG left, LONG top, POINT* points);
// Preset file: "Distortion" and "DistDB"; reading takes them unlimited.
bool WriteDistortionPreset(const char* path, const DynamicsSettings& s);
void ReadDistortionPreset(const char* path, DynamicsSettings* s);

// The offline dialog on the program's distortion record: 1 after OK (Restart
// set, Bypass cleared), 0 after Cancel.
int RunDistortionDialog(ProjektInfo* project);
// The dialog on a mixer's distortion (edit context 3 a track, 4 the
// master): every change goes into the block at once; Bypass sets the
// distortion switch of `track` (null: the master's). 1 on OK; otherwise the
// block's distortion is put back and 0 returned. Without a project no dialog
// is shown.
int EditMixDistortion(HWND owner, ProjektInfo* project, DynamicsBlock* block, LONG context, LONG index,
                      SampleInfo* track);
// The offline distortion of the project's range (all of it without one),
// as one undo step. 1 when applied.
int RunDistortionEffect(ProjektInfo* project);
