// Activity meters: the short level bars the arrange window's track rows and
// the mixer's strips show while events play. Each reader takes the entries
// the engine wrote to its activity ring since the reader's last look, turns
// each into a level for the row (or strip) that shows the event's sequence
// (or object), and decays the levels a step at each draw.
#pragma once

#include <cstdint>
#include <map>

// A level: negative is a bar of that height (decaying by one step a draw),
// above 64 a peak mark (the release mark after a note-off), a positive level
// counts down and clears at 0.
constexpr int kReleaseMark = 110;
constexpr int kMaxMeterRows = 378;

// The level an event gives: status 0xA0 and above status / 16 - 127, notes
// -((velocity & 0x7F) + 1) / 2, a note-off the release mark.
int ActivityLevel(uint8_t status, uint8_t data1, uint8_t data2);

struct ActivityMeters {
  int readPointer = -1;          // -1: the ring has not been looked at yet
  std::map<int32_t, int> levels;  // by track (arrange) or object (mixer)
  uint32_t lastDecay = 0;         // the system tick of the last decay step
};
// A meter's step: one decay step every 20 ms (a full bar falls in about a
// second).
constexpr uint32_t kTicksPerDecayStep = 4;

// The track of folder `folder` whose row shows a sequence: the track of its
// launch in the folder, else of its parent's, up to 5 folders up; 0 none.
int TrackShowingSequence(int32_t folder, int32_t sequence);

// Takes in the ring's new entries: by track of `folder` (folder >= 0), or
// by object (folder -1). True when a level changed.
bool ReadActivity(ActivityMeters& meters, int32_t folder);
// One draw's decay of every level; true when any is left.
bool DecayActivity(ActivityMeters& meters);
// Takes in the new entries and decays the levels by the steps due since the
// last call (system ticks `now`); true when the meters need drawing.
bool StepActivity(ActivityMeters& meters, int32_t folder, uint32_t now);

// The bar a level shows in a row of a height: its height in pixels (0 none)
// and whether it is a peak mark.
struct MeterBar {
  int height = 0;
  bool peak = false;
};
MeterBar MeterBarOf(int level, int rowHeight);

// Draws a meter at x, y (w x h): the bar from the bottom in the meter colour
// (the record colour for the record track), a peak mark as a line at the top.
constexpr int kMeterWidth = 6;
void DrawMeter(int x, int y, int w, int h, int level, bool record);

// The meters of an arrange window's view (kept until the view goes).
struct WindowClassRec;
ActivityMeters& ArrangeMeters(const WindowClassRec* view);
void ForgetArrangeMeters(const WindowClassRec* view);
// The idle step of an arrange window: takes in the activity for the folder
// it shows and decays the levels; true when its meter column needs drawing.
bool ArrangeMetersStep(const WindowClassRec* view, int32_t folder);
// Whether the update messages handed out in this pass change what an
// arrange window shows (sequences, launches, tracks or instruments of its
// song), so that it redraws at once.
bool ArrangeUpdateNeedsRedraw();
