// The key map window of the wave player: one row per key from 96 down to
// 33 with the key's file, range in the file, tune, trigger, key range and
// filter; the song keeps one key record per key in its wave player object
// and every change is loaded into the wave player at once.
#pragma once

#include <cstdint>
#include <functional>

#include "kestrom/shell/EditorWindows.h"
#include "kestrom/waveplayer/WaveKeyMap.h"
#include "kestrom/waveplayer/keymap/PanelControls.h"

constexpr int kWaveMapClass = 30;
constexpr int kWavePlayerObjectNumber = 32;

// View flags of the window.
enum WaveMapView {
  kViewWave = 1,
  kViewParameters = 2,
  kViewFileInfo = 4,
  kViewKeyboard = 8,
  kViewFilter = 0x10,
  kViewKnobs = 0x20,
};

// Where the wave player object keeps its keys, behind its 126-byte body:
// the lowest and the highest key (16-bit each), then one record per key.
constexpr int kKeyBoundsOffset = 126;
constexpr int kKeyRecordsOffset = 130;

// The records of the current song's wave player object (an empty span when
// it has none).
WaveKeySpan WaveMapSpan();
// The key's record, the block grown to hold it; null after the alert.
WaveKeyInfo* WaveMapGrow(int key);
// A click on the key's file name: choose a file (or, with remove, take it
// away after asking).
void WaveMapAssignFile(int key, bool remove);
// 0 default parameters, 1 delete all assignments.
void WaveMapMenu(int code);
// After a field of a key changed: 1 sample and range, 2 filter, 4 key range
// (or filter link: the whole map is loaded again).
// While a value is dragged, a sample change is left to one pending job
// (loading the sample stops the key) and a filter change is loaded at once.
void WaveMapEditKey(int key, int groups);
// Whether a value drag of the window is in progress.
bool& WaveMapDragInProgress();
// Loads the song's whole map into the wave player.
void WaveMapReloadSong();
// The command that opens the window (the song's wave player object made
// when missing).
int OpenWaveMapWindow();

// The window's layout, for the clicks and the checks.
struct WaveMapColumn {
  int field;  // WaveMapField
  int x, width;
};
enum WaveMapField {
  kFieldRange, kFieldNote, kFieldFile, kFieldTune, kFieldStart, kFieldLength, kFieldFormat, kFieldRate,
  kFieldSize, kFieldWave, kFieldTrigger, kFieldLink, kFieldFilterOn, kFieldCutoff, kFieldResonance,
  kFieldFilterAttack, kFieldFilterDecay, kFieldEnvelope, kFieldFilterVelocity, kFieldAmpAttack, kFieldAmpDecay,
  kFieldAmpVelocity, kFieldTriggerHigh, kFieldTriggerOffset, kFieldCount
};
int WaveMapColumns(int viewFlags, int zoom, WaveMapColumn* out);
constexpr int kWaveMapBarHeight = 18;
constexpr int kWaveMapHeaderHeight = 30;
int WaveMapRowHeight(int zoom);
// The window's zoom steps (the row height, the wave display's width, knobs
// from step 2) and the zoom button at the right end of its bar: a press on
// its left half gives -1 (lower rows), on its right half 1, elsewhere 0.
constexpr int kWaveMapMaxZoom = 3;
constexpr int kWaveMapZoomWidth = 40;
int WaveMapZoomPartAt(int x, int y, int width);
// One zoom step of the view within 0 .. kWaveMapMaxZoom, the key at the top
// of the rows kept there; true when the zoom changed.
bool WaveMapZoom(WindowClassRec* view, int step);
// Whether item i (0 .. 5) of the View menu can be chosen at the zoom: the
// knobs only above zoom 1.
bool WaveMapViewItemEnabled(int item, int zoom);
// The key of a row (96 at the top) or -1.
int WaveMapKeyAt(int y, int scroll, int zoom);
// The text a row shows in a field ("" for none).
std::string WaveMapFieldText(int key, int field);
// The note name of a key ("C-2" for key 0).
std::string WaveMapNoteName(int key);
int WaveMapViewFlags(const WindowClassRec* view);
// The panel palette the window draws in while the program draws in colour.
const PanelPalette& WaveMapPalette();
// How a filter value is drawn at a view and zoom: 0 a value field, 1 a knob,
// 2 a skin knob with its value (rows of 34 pixels and more).
int WaveMapFilterLook(int viewFlags, int zoom);

// The wave display's selection (the key's range in its file): what a press
// at column x, row y of a display `height` high takes hold of, for a
// selection from column `first` to `last`: 0 nothing, 1 the start handle,
// 2 the end handle, 3 the body.
enum WaveSelectionPart { kSelectNone, kSelectStart, kSelectEnd, kSelectBody };
int WaveSelectionPartAt(int x, int y, int first, int last, int height);
// The selection after a drag of `columns` on a part, each column
// `perColumn` frames, within the sample's `total` frames.
struct WaveSelection {
  int64_t start, length;
};
WaveSelection DragWaveSelection(int part, WaveSelection from, int columns, int64_t perColumn, int64_t total);
// Both ends moved to zero crossings: the start back to the nearest frame p
// (within 1023 before it) whose value is above 0 after one of 0 or below,
// the end forward to the first frame p (within 1023) whose value is below 0
// before one of 0 or above. `read` gives the values of frames (0 or an
// error code, which `report` is given).
WaveSelection SnapWaveSelection(WaveSelection s, int64_t total,
                                const std::function<int(int64_t first, int32_t count, int16_t* out)>& read,
                                const std::function<void(int)>& report);

int32_t WaveMapClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
// Gives the window class its handler (the program calls it at start).
void InstallWaveMapWindow();
