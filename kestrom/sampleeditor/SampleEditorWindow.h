// The sample editor window (class 22): one audio file shown as one
// waveform row per channel under a sample ruler, the selection made by a
// mouse drag, the Edit and Functions menus, opened by a double click on an
// audio region of the arrange.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kestrom/sampleeditor/SampleEngine.h"

struct WindowClassRec;
struct WindowRec;

constexpr uint16_t kSampleEditorClassWord = 0x1056;
constexpr int kSampleEditorClass = 22;

// Installs the class handler, the arrange's open hook and the menu commands.
void InstallSampleEditor();
int32_t SampleEditorClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
// Opens the editor on the file and region an audio region event refers to.
int OpenSampleEditorForRegion(const uint8_t* event);
// The position display's two lines: the selection's start and length in
// the time format; for a region an arrange object shows, the start in song
// time (the region's start plus anchor at the object's position).
std::pair<std::string, std::string> SampleEditorPositionLines();
// Opens the editor on a file (a missing one is first located, a linked
// pair's right file gives its left, a file without an overview asks whether
// to create it first) with a region selected (-1 none, or out of range), or
// brings the file's open editor to the front with that region; 1 when the
// editor shows the file.
int OpenSampleEditorFor(int32_t id, int32_t region);
// Asked before the window closes: with the Audio page's "Warning before
// closing Sample Edit" box checked and the file's last edit still undoable,
// the user chooses to keep it or undo it; the window closes (1) either way.
int32_t SampleEditorMayClose();
// The file the front window offers the editor (and its region); without one
// the add-file command runs and the result is -1.
int32_t SampleEditorTarget(int32_t* region);
// The commands of the window's menus by number (Edit 1..6, Functions 10..19,
// Audio File 20 Refresh Overview(s), 22 Update File Information).
int32_t SampleEditorCommand(int number);

// Samples per pixel (negative: pixels per sample) of a zoom index, and the
// zoom a file of `frames` opens with in a content area `width` wide.
int32_t SamplesPerPixel(int zoom);
int ZoomToFit(int32_t frames, int width);
int32_t ColumnOfSample(int32_t s, int32_t spp);
// The closest zoom index (0 .. kMaxSampleZoom) at which `frames` fit into
// `width` columns: where a band dragged over them with Control held zooms.
constexpr int kMaxSampleZoom = 36;
int BandZoom(int32_t frames, int width);
// The horizontal scroll after a zoom from samples per pixel `oldSpp` to
// `newSpp` in a view `width` columns wide: the anchor frame keeps its x;
// limited so that the view ends at most 20 columns past the content and at
// least a sixteenth of it shows the file (0 for a file shorter than the view).
int32_t ZoomedScroll(int32_t oldSpp, int32_t newSpp, int32_t scroll, int32_t anchor, int32_t frames, int width);
// A region's bounds in frames as its handles drag them: each rule takes the
// bounds at the press and the movement since (in frames); `minimum` is one
// column's frames, Alt restricts.
struct RegionBounds {
  int32_t start, length, anchor;
};
RegionBounds DragRegionAnchor(RegionBounds pressed, int32_t change);
RegionBounds DragRegionStart(RegionBounds pressed, int32_t change, int32_t minimum, bool alt);
RegionBounds DragRegionEnd(RegionBounds pressed, int32_t change, int32_t minimum, bool alt, int32_t frames);

// The frame that keeps its place in a zoom: the selection start when it is
// visible, else its end, else the region's anchor, else the first visible frame.
int32_t ZoomAnchor(int32_t spp, int32_t scroll, int width, int32_t selStart, int32_t selEnd, int32_t regionAnchor);
int32_t SampleOfColumn(int32_t c, int32_t spp);

// The audition of the editor's file: the selection (type 0; an insertion
// point plays to the file's end), the whole file (1), the region (2), its
// start to its anchor (3) or its anchor to its end (4); a running audition
// stops instead. 1 when it plays.
int PlayStopSelection(int type);
