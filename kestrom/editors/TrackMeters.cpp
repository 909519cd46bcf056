/*
 * Turns the engine's ring of played events into short-lived levels and paints them as meter bars.
 * StepActivity runs a whole pass: ReadActivity takes the entries since this reader's last look,
 * finds the row key of each and keeps the stronger level, then DecayActivity moves the levels
 * towards 0 and drops those that arrive. MeterBarOf and DrawMeter only read a level. Each arrange
 * view has its own ActivityMeters, so several windows can read the one ring independently.
 */
#include "kestrom/editors/TrackMeters.h"

#include <algorithm>

#include "kestrom/engine/EngineOutput.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

int ActivityLevel(uint8_t status, uint8_t /*data1*/, uint8_t data2) {
  if ((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) {
    // A note-on with velocity 0 ends a note like a note-off.
    if ((status & 0xF0) == 0x80 || (data2 & 0x7F) == 0) return kReleaseMark;
    // Velocity 100 gives -(101 / 2) = -50, velocity 1 gives -1 and 127 gives -64, so a sounding
    // note never yields 0, which ReadActivity skips.
    return -(((data2 & 0x7F) + 1) / 2);
  }
  // These land between -117 and -112 (0xB0: 11 - 127 = -116), below every note level, so they win
  // over a note's bar.
  if (status >= 0xA0) return status / 16 - 127;
  return 0;
}

int TrackShowingSequence(int32_t folder, int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || folder < 0) return 0;
  uint8_t* f = GetSeq(folder);
  if (!f || f == NullObject(song)) return 0;
  for (int up = 0; up <= 5 && sequence > 0; ++up) {
    for (uint8_t* e = FirstHead(ObjectEvents(f)); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch && GetU16(e + 12) == sequence) {
        // The launch holds its track as a negative number: -3 is track 3. A value outside the rows
        // is passed over and the search goes on.
        const int track = -Get16(e + 14);
        if (track >= 1 && track <= kMaxMeterRows) return track;
      }
    sequence = GetParentSeq(sequence);
  }
  return 0;
}

bool ReadActivity(ActivityMeters& m, int32_t folder) {
  const ActivityEntry* ring = ActivityRing();
  const int write = ActivityWrite();
  if (m.readPointer < 0 || m.readPointer >= kActivityEntries) {
    // The first look starts at what comes from now on.
    m.readPointer = write;
    return false;
  }
  bool changed = false;
  // A lookup per sequence is enough for one pass.
  std::map<int32_t, int> rows;
  // The write position was read once, so entries added meanwhile wait for the next pass; the guard
  // ends the loop after one turn of the ring.
  for (int guard = 0; m.readPointer != write && guard < kActivityEntries; ++guard) {
    const ActivityEntry e = ring[m.readPointer];
    m.readPointer = (m.readPointer + 1) % kActivityEntries;
    const int level = ActivityLevel(e.status, e.data1, e.data2);
    if (!level) continue;
    int32_t key;
    if (folder >= 0) {
      if (e.sequence <= 0) continue;
      auto it = rows.find(e.sequence);
      if (it == rows.end()) it = rows.emplace(e.sequence, TrackShowingSequence(folder, e.sequence)).first;
      key = it->second;
      if (key <= 0) continue;
    } else {
      key = e.key;
    }
    int& shown = m.levels[key];
    // A higher bar wins over a lower one and over a mark; a release mark
    // only replaces a bar that has run out.
    if (level < 0 ? (shown >= 0 || level < shown) : shown >= 0) {
      shown = level;
      changed = true;
    }
  }
  return changed;
}

bool DecayActivity(ActivityMeters& m) {
  for (auto it = m.levels.begin(); it != m.levels.end();) {
    int& v = it->second;
    if (v < 0) ++v;
    else if (v > 0) --v;
    if (v == 0) it = m.levels.erase(it);
    else ++it;
  }
  return !m.levels.empty();
}

bool StepActivity(ActivityMeters& m, int32_t folder, uint32_t now) {
  const bool had = !m.levels.empty();
  const bool changed = ReadActivity(m, folder);
  // With nothing shown before, the idle time must not count, or a fresh bar would fall at once by
  // the whole pause.
  if (!had) m.lastDecay = now;
  const uint32_t steps = (now - m.lastDecay) / kTicksPerDecayStep;
  // Only whole steps are charged: 10 ticks give 2 steps and move lastDecay by 8, and the other 2
  // count next time.
  if (steps) m.lastDecay += steps * kTicksPerDecayStep;
  bool decayed = false;
  for (uint32_t i = 0; i < std::min<uint32_t>(steps, 200) && !m.levels.empty(); ++i) {
    DecayActivity(m);
    decayed = true;
  }
  // The step that removes the last level still reports true, so that its bar is wiped from the
  // screen.
  return changed || (had && decayed);
}

MeterBar MeterBarOf(int level, int rowHeight) {
  MeterBar bar;
  if (level > 64) {
    bar.peak = true;
    return bar;
  }
  if (level >= 0) return bar;
  // Small rows show a half or a third of the level.
  const int divide = rowHeight >= 40 ? 1 : rowHeight >= 20 ? 2 : 3;
  // Level -50 in a row of 30 gives 50 / 2 = 25, while -3 is raised to 5. The inner max keeps
  // clamp's bounds in order in very low rows.
  bar.height = std::clamp(-level / divide, 5, std::max(5, rowHeight - 2));
  return bar;
}

void DrawMeter(int x, int y, int w, int h, int level, bool record) {
  PaintRectInColor(x, y, w, h, RGB(0x30, 0x30, 0x30));
  const MeterBar bar = MeterBarOf(level, h);
  const COLORREF colour = record ? RGB(0xF0, 0x30, 0x30) : RGB(0x30, 0xE0, 0x30);
  if (bar.height > 0) {
    const int bh = std::min(bar.height, h);
    PaintRectInColor(x + 1, y + h - bh, w - 2, bh, colour);
  } else if (bar.peak) {
    PaintRectInColor(x + 1, y + 1, w - 2, 2, RGB(0xF0, 0xD0, 0x30));
  }
}

namespace {
std::map<const WindowClassRec*, ActivityMeters>& ArrangeMeterMap() {
  static std::map<const WindowClassRec*, ActivityMeters> meters;
  return meters;
}
}  // namespace

ActivityMeters& ArrangeMeters(const WindowClassRec* view) { return ArrangeMeterMap()[view]; }
// Needed when a view goes: a later view at the same address would otherwise take over its levels
// and read position.
void ForgetArrangeMeters(const WindowClassRec* view) { ArrangeMeterMap().erase(view); }

bool ArrangeMetersStep(const WindowClassRec* view, int32_t folder) {
  return StepActivity(ArrangeMeters(view), folder, SysTicks());
}

bool ArrangeUpdateNeedsRedraw() {
  int count = 0;
  const updates::UpdateMessage* m = updates::DispatchedMessages(&count);
  for (int i = 0; m && i < count; ++i) {
    if (m[i].song != CurrentSong()) continue;
    switch (m[i].code) {
      case 129:   // sequences repeated or events copied
      case 135:   // tracks moved, added or removed
      case 1029:  // a folder's content
      case 1030:  // a window's sequence
      case 1032:  // everything (colours of sequences)
      case 1034:
      case 1038:  // instruments
      case 1075:
      case 1076: return true;
      default: break;
    }
  }
  return false;
}
