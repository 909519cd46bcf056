// Hyper Draw lanes: one kind of controller data of a sequence drawn as a
// curve of points inside the sequence's object box in the arrange window,
// and edited there with the mouse (points made, moved, deleted; a ramp
// filled with points between two of different values; in a velocity lane a
// line drawn over the notes' velocities).
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/score/TimeAxis.h"

struct ObjectBox;

// The lane setting of a sequence: 4 bytes in its header; byte 2 the channel
// byte (0x10 fixed channel in the low nibble, 0x40 automation), byte 3 the
// lane type (0 none, 1..127 controller, 129 channel pressure, 130 pitch
// bend, 131 program change, 133 note velocity).
constexpr int kHyperDrawSetting = 118;
constexpr uint8_t kLaneFixedChannel = 0x10, kLaneAutomation = 0x40;
constexpr int kLanePressure = 129, kLanePitchBend = 130, kLaneProgram = 131, kLaneVelocity = 133;
uint8_t* HyperDrawSetting(int32_t sequence);
// The event definition of a lane: the fixed channel, else the channel of the
// sequence's instrument (then written into the setting) with "all".
void HyperDrawDefinition(int32_t sequence, uint8_t* setting, uint8_t* def);

// Values from the bottom (0) to the top (127) of a lane box less 3 pixels at
// the top and 6 in all; and the value at a y (clamped to 0..127).
int LaneValueY(int value, int top, int height);
int LaneValueAt(int y, int top, int height);

// Whether an object of the arrange shows a lane (its sequence's lane on, no
// alias, no folder, rows taller than 27 pixels), and the lane's box inside
// the object's box (below the name line, 2 pixels in at the left and top
// and bottom, 1 at the right).
bool HasHyperDrawLane(EditorView* view, const uint8_t* launch);
RECT HyperDrawLaneBox(const ObjectBox& box);
// Drawing flags of a lane: drawn at all; points more than 120 ticks apart
// whose values differ by more than 1 drawn as a step (the value held); a
// first point more than 120 ticks into the sequence held from the lane's
// start (the drawing of an edit).
constexpr int kLaneDraw = 0x01, kLaneFarSteps = 0x40, kLaneHeldFirstGap = 0x80;
// Draws a lane into a box: the plain background with the miniature of the
// sequence's other content, the label, and the points of `pointsOf` (the
// sequence, or its copy while a drag is previewed) joined by lines; the
// number of points drawn.
// In the arrange window, the lane of an audio region object (a sequence
// whose name begins with "$") has the waveforms of its region events behind
// the points instead: `regions` gives the window's time axis and the song
// time of the sequence's bar 1 less bar 1.
struct LaneRegions {
  TimeAxisMap axis;
  int64_t offset = 0;
};
int DrawHyperDrawLane(int flags, int32_t seq, int32_t pointsOf, const uint8_t* setting, const uint8_t* def,
                      int objectLeft, int tpp, int x, int y, int w, int h, const LaneRegions* regions = nullptr);
// Whether a sequence is an audio region object (its name begins with "$").
bool IsRegionObject(int32_t seq);
// The miniature behind a lane: the notes as small marks (84 - pitch) / 3
// pixels below its top, at most two within 5 pixels; the other controllers
// as dots at their values, one per controller number within 3 pixels.
void DrawLaneBackground(int32_t seq, const uint8_t* def, int objectLeft, int tpp, int y, int h);
// Draws the lane of the sequence a launch launches into a box whose left
// edge is the object's start.
void DrawLaunchHyperDraw(EditorView* view, const uint8_t* launch, int objectLeft, int x, int y, int w, int h);

// The points of a lane: selects those between two positions with values
// between `low` and `high` (the sequence deselected first) and gives the
// one nearest to `at` (|position - at| + |value - middle| x 256, the value
// term unscaled when `high` is above 255; the earliest on a tie), or null.
uint8_t* SelectPointsInRange(int32_t sequence, int32_t from, int32_t to, int32_t at, int low, int high,
                             const uint8_t* def);
// Unselected points between two positions cleared.
int ClearPointsBetween(int32_t sequence, const uint8_t* def, int32_t from, int32_t to);
// Points filled in between successive points of different values (marked
// temporary, bit 7 of the value): at least every 15 ticks for controllers 7
// to 10, every 120 for the rest; none for program changes, sustain or notes.
int FillInterpolatedPoints(int32_t sequence, const uint8_t* def);
// Two successive unselected points more than 120 ticks apart whose values
// differ by more than 1: a copy of the first 20 ticks before the second.
int MakeStepsExplicit(int32_t sequence, const uint8_t* def);
// The temporary points cleared, and the marks of the others taken off.
int RemoveTemporaryPoints(int32_t sequence, const uint8_t* def);
// Keeps the automation of a sequence continuous where an object is cut:
// for every kind of lane data it holds, the points on both sides of `from`
// and of `to` are made permanent; with flag bit 0 a first point later than
// bar 1 + 3 ticks gets a copy at bar 1. The number of points changed.
int KeepAutomationAt(int32_t sequence, int32_t from, int32_t to, int flags);
// The sequence made long enough for a position beyond its end (whole
// quarter notes, never shorter); the new length or 0.
int32_t ExtendSeqToPosition(int32_t sequence, int32_t position);

// The velocity line's mode from the buttons and keys held at its click:
// the right button scales, Shift or Control changes only selected notes;
// and its status text ("Scale", "Selected", "Scale & Sel.", or none).
int VelocityLineMode(int modifiers);
const char* VelocityLineModeText(int mode);

// The milliseconds clock that tells a held drag from a click (200 ms).
uint32_t (*&HyperDrawClock())();
// "Delete" or "No" for all points of a lane: 2 for Delete.
int AskDeleteAutomation();
// The editing of a lane by a click at x, y inside its box (the arrange calls
// it for a click in an object's lane). 1 when handled.
int HyperDrawEdit(EditorView* view, HWND window, uint8_t* launch, RECT lane, int objectLeft, int x, int y);
// A click of the arrange in an object: the lane's editing when the click
// lies in the lane and off the object's edge zones; 0 to let the object
// take the click.
int HyperDrawClick(EditorView* view, HWND window, uint8_t* launch, const ObjectBox& box, int x, int y);
