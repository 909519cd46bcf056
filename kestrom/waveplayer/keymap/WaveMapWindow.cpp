/*
 * Keeps a table of per-key sample records at the end of the current song's player object and shows
 * it as a scrolling key map that can be edited with the mouse. A click goes from
 * WaveMapClassHandler to Click, which finds the key and column and starts a drag, a toggle or a
 * file choice. The edit is written into the key's record, then WaveMapEditKey loads it into the
 * player and has the windows redrawn. Records lie inside the song block, so the code looks them up
 * again after an insertion instead of keeping old pointers. One list view serves the windows of
 * this class and is placed for a window before it is drawn or hit-tested.
 */
#include "kestrom/waveplayer/keymap/WaveMapWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Regions.h"
#include "host/kernel/Time.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Views.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/waveplayer/keymap/PanelControls.h"

namespace {

// The map shows the keys 96 down to 33, 64 rows with the highest on top. Records may exist for
// keys 0 to 127, so a record outside the shown rows is still loaded and saved in the span but
// cannot be clicked.
constexpr int kTopKey = 96;
constexpr int kBottomKey = 33;
constexpr int kDefaultView = kViewParameters | kViewFilter;
constexpr COLORREF kFace = RGB(0xD4, 0xD0, 0xC8);
constexpr COLORREF kRowLight = RGB(0xF0, 0xF0, 0xE8);
constexpr COLORREF kRowDark = RGB(0xDC, 0xDC, 0xD2);
constexpr COLORREF kInk = RGB(0, 0, 0);

// Null without a valid song, without the object, or when the object under that number is not of
// type 21. Call it again after inserting bytes into the song, as KeyArea and WaveMapGrow do.
uint8_t* PlayerObject() {
  uint8_t* song = CurrentSongIfValid();
  if (!song) return nullptr;
  uint8_t* o = EnvObjectOf(song, kWavePlayerObjectNumber);
  return o && o[EnvField::Type] == 21 ? o : nullptr;
}

// The object with its key area; made when `make` and missing.
uint8_t* KeyArea(bool make) {
  uint8_t* o = PlayerObject();
  if (!o) return nullptr;
  // The object's first word is its size in bytes. A size that reaches kKeyRecordsOffset means the
  // key area is already there; a shorter object is extended with zeros up to that offset.
  const int size = GetU16(o);
  if (size >= kKeyRecordsOffset) return o;
  if (!make) return nullptr;
  if (InsertBytesChecked(o + size, kKeyRecordsOffset - size) != 0) return nullptr;
  o = PlayerObject();
  std::memset(o + size, 0, static_cast<size_t>(kKeyRecordsOffset - size));
  // A short object gets the volume and pan its body starts with.
  if (size <= EnvBody::Volume) o[EnvBody::Volume] = 100;
  if (size <= EnvBody::Pan) o[EnvBody::Pan] = 64;
  // The size word is written here, after the insertion, and WaveMapSpan later works out from it
  // how many records fit. The bounds 0 and 0xFFFF read back as 0 and -1, which makes a span of -1
  // - 0 + 1 = 0 keys.
  Put16(o, kKeyRecordsOffset);
  Put16(o + kKeyBoundsOffset, 0);
  Put16(o + kKeyBoundsOffset + 2, 0xFFFF);  // no keys
  return o;
}

// Gives the group bits that WaveMapEditKey takes: 1 for values of the sample, 2 for the filter and
// 4 for the key range, which loads the whole map again. A new field lands in the filter group
// unless it is listed here.
int FieldGroup(int field) {
  switch (field) {
    case kFieldTune: case kFieldStart: case kFieldLength: case kFieldTrigger: case kFieldTriggerHigh:
    case kFieldTriggerOffset: return 1;
    case kFieldRange: return 4;
    default: return 2;
  }
}

// The field's value in the record, its range and its step per row dragged.
struct FieldValue {
  // Both limits are inclusive; DragValue clamps to them.
  int value, low, high;
};
// Returns false, with v left unset, for fields that have no number to drag, such as the file name
// or the format. Callers that ignore the result must pass a field listed here.
bool ReadField(const WaveKeyInfo& r, int field, FieldValue* v) {
  auto filter = [&](int i) { *v = {r.filter[i], 0, 100}; return true; };
  switch (field) {
    case kFieldTune: *v = {r.tune, -2400, 2400}; return true;
    // The max keeps an empty file from wrapping the unsigned count: 0 frames gives the range 0..0,
    // 1000 frames gives 0..999.
    case kFieldStart: *v = {static_cast<int>(r.start), 0, static_cast<int>(std::max<uint32_t>(r.fileFrames, 1) - 1)}; return true;
    // The upper limit is the whole file, whatever the start is; WaveMapEditKey trims the length to
    // what is left after the start. A length of 0 is taken as the rest of the file by DrawWave and
    // TrackSelection.
    case kFieldLength: *v = {static_cast<int>(r.length), 0, static_cast<int>(r.fileFrames)}; return true;
    case kFieldTrigger: *v = {r.velocityLow, 0, 127}; return true;
    case kFieldTriggerHigh: *v = {r.velocityHigh, 0, 127}; return true;
    case kFieldTriggerOffset: *v = {static_cast<int>(r.triggerOffset), 0, static_cast<int>(r.fileFrames)}; return true;
    case kFieldCutoff: return filter(0);
    case kFieldResonance: return filter(1);
    case kFieldFilterAttack: return filter(2);
    case kFieldFilterDecay: return filter(3);
    case kFieldEnvelope: return filter(4);
    case kFieldAmpAttack: return filter(5);
    case kFieldAmpDecay: return filter(6);
    case kFieldAmpVelocity: return filter(7);
    case kFieldFilterVelocity: *v = {r.filterVelocity, 0, 100}; return true;
    default: return false;
  }
}
// The casts narrow without a check, so the value must already lie within the limits ReadField
// gives for the field.
void WriteField(WaveKeyInfo& r, int field, int value) {
  switch (field) {
    case kFieldTune: r.tune = static_cast<int16_t>(value); break;
    case kFieldStart: r.start = static_cast<uint32_t>(value); break;
    case kFieldLength: r.length = static_cast<uint32_t>(value); break;
    case kFieldTrigger: r.velocityLow = static_cast<uint8_t>(value); break;
    case kFieldTriggerHigh: r.velocityHigh = static_cast<uint8_t>(value); break;
    case kFieldTriggerOffset: r.triggerOffset = static_cast<uint32_t>(value); break;
    case kFieldCutoff: r.filter[0] = static_cast<uint8_t>(value); break;
    case kFieldResonance: r.filter[1] = static_cast<uint8_t>(value); break;
    case kFieldFilterAttack: r.filter[2] = static_cast<uint8_t>(value); break;
    case kFieldFilterDecay: r.filter[3] = static_cast<uint8_t>(value); break;
    case kFieldEnvelope: r.filter[4] = static_cast<uint8_t>(value); break;
    case kFieldAmpAttack: r.filter[5] = static_cast<uint8_t>(value); break;
    case kFieldAmpDecay: r.filter[6] = static_cast<uint8_t>(value); break;
    case kFieldAmpVelocity: r.filter[7] = static_cast<uint8_t>(value); break;
    case kFieldFilterVelocity: r.filterVelocity = static_cast<uint8_t>(value); break;
    default: break;
  }
}

// Relies on the filter fields being consecutive in the enumeration. WaveMapColumns loops over the
// same stretch, and DrawRow reads these fields without checking ReadField's result, so a field put
// between them must be known to ReadField too.
bool IsFilterField(int field) { return field >= kFieldCutoff && field <= kFieldAmpVelocity; }

// Indexed by field number, so the order must follow the enumeration. An empty title is skipped by
// DrawHeader. The repeated Atk, Dcy and Vel are told apart by the VCF and VCA heads above them.
const char* FieldTitle(int field) {
  static const char* const titles[kFieldCount] = {
      "", "Note", "File Name", "Tune", "Start", "Length", "Format", "Sample Rate", "Size", "Wave Display",
      "Trigger", "Lnk", "On", "Frq", "Res", "Atk", "Dcy", "Env", "Vel", "Atk", "Dcy", "Vel", "", ""};
  return titles[field];
}

// Marks the windows of class 0x001E for repainting and returns; the painting comes later, unlike
// in Redraw, which paints at once.
void RedrawWindows() {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (WindowClassRec* v = WindowView(w); v && v->classWord == 0x001E) InvalidateRect(w->window, nullptr, FALSE);
}

// Set by DragValue while a value is dragged. WaveMapEditKey then holds back sample loads and loads
// filter values directly. WaveMapDragInProgress hands out a reference, so code elsewhere can set
// it as well.
bool gDragInProgress = false;

// The job is recognised by this function and the key, which lets WaveMapEditKey keep one waiting
// per key and DragValue cancel it.
void EditKeyJob(intptr_t key, intptr_t groups, intptr_t) { WaveMapEditKey(static_cast<int>(key), static_cast<int>(groups)); }

// The order matters: the error is reported while the record still has its path, and the keys are
// unloaded while the range is still known. A zero first character of the path is the mark for a
// key without a file; the rest of the record stays as it is.
void ShowAndClear(int error, WaveKeyInfo* r, int key) {
  WavePlayerError(error, r);
  WaveMapUnloadRange(key - r->rangeBelow, key + r->rangeAbove);
  r->path[0] = 0;
  r->rangeBelow = r->rangeAbove = 0;
}

}  // namespace

// The result points into the song block and is good until bytes are inserted there. Without a
// player object or key area the default span comes back.
WaveKeySpan WaveMapSpan() {
  WaveKeySpan span;
  uint8_t* o = KeyArea(false);
  if (!o) return span;
  span.lowest = Get16(o + kKeyBoundsOffset);
  span.highest = Get16(o + kKeyBoundsOffset + 2);
  // Counts the whole records behind the header by the object's size. Bounds of 60..62 need 3
  // records; if 2 fit, the span is returned as the empty 60..59 and its record pointer is not set.
  const int fits = (GetU16(o) - kKeyRecordsOffset) / static_cast<int>(sizeof(WaveKeyInfo));
  // A damaged block keeps the span to the records that are there.
  if (span.lowest < 0 || span.lowest > 127 || span.highest > 127 || span.highest - span.lowest + 1 > fits) {
    span.highest = span.lowest - 1;
    return span;
  }
  span.records = reinterpret_cast<WaveKeyInfo*>(o + kKeyRecordsOffset);
  return span;
}

// Returns the key's record, extending the table when the key lies outside it. Records are
// contiguous from the lowest to the highest key, so the keys in between get zeroed records, which
// count as having no file. Null means a key outside 0..127 or a failure the user has already been
// told about.
WaveKeyInfo* WaveMapGrow(int key) {
  if (key < 0 || key > 127) return nullptr;
  WaveKeySpan span = WaveMapSpan();
  if (WaveKeyInfo* r = span.Record(key)) return r;
  if (!HasFreeMemory(0x3F00) || !KeyArea(true)) {
    AlertBox(1, "[1][Not enough memory][Cancel]");
    return nullptr;
  }
  // Read again because KeyArea may just have created the area, and the span taken before it would
  // not have its bounds.
  span = WaveMapSpan();
  uint8_t* o = PlayerObject();
  const int record = static_cast<int>(sizeof(WaveKeyInfo));
  // With a span of 60..62, key 65 needs 65 - 62 = 3 records behind the last one, and key 57 needs
  // 60 - 57 = 3 in front of the first. An empty table gets one record whatever the key.
  const int count = span.highest < span.lowest ? 1 : (key < span.lowest ? span.lowest - key : key - span.highest);
  const int at = span.highest < span.lowest || key > span.highest
                     ? kKeyRecordsOffset + (span.highest - span.lowest + 1) * record
                     : kKeyRecordsOffset;
  if (InsertBytesChecked(o + at, count * record) != 0) {
    AlertBox(1, "[1][Not enough memory][Cancel]");
    return nullptr;
  }
  o = PlayerObject();
  std::memset(o + at, 0, static_cast<size_t>(count * record));
  // The size word must grow along with the bounds below: WaveMapSpan treats bounds that exceed the
  // size as damage and returns an empty span.
  Put16(o, static_cast<uint16_t>(GetU16(o) + count * record));
  if (span.highest < span.lowest) {
    Put16(o + kKeyBoundsOffset, static_cast<uint16_t>(key));
    Put16(o + kKeyBoundsOffset + 2, static_cast<uint16_t>(key));
  } else if (key < span.lowest) {
    Put16(o + kKeyBoundsOffset, static_cast<uint16_t>(key));
  } else {
    Put16(o + kKeyBoundsOffset + 2, static_cast<uint16_t>(key));
  }
  return WaveMapSpan().Record(key);
}

// With remove set, asks and then takes the file off the key; otherwise lets the user choose a file
// for it. Both ways end by normalizing the ranges once more and redrawing.
void WaveMapAssignFile(int key, bool remove) {
  WaveKeySpan span = WaveMapSpan();
  if (remove) {
    WaveKeyInfo* r = span.Record(key);
    if (!r || !r->path[0]) return;
    if (AlertFormat(1, "[1][Remove File |& ?][OK|Cancel]", {r->path}) != 1) return;
    // Unloads the keys the range covers, so it has to come before the range is set to 0.
    WaveMapUnloadRange(key - r->rangeBelow, key + r->rangeAbove);
    r->path[0] = 0;
    r->rangeBelow = r->rangeAbove = 0;
  } else {
    char path[kWavePlayerPathChars] = {};
    const int chosen = WavePlayerChooseFile(path);
    // A result of 1 leaves quietly, 0 means a path was chosen, and other values are reported as
    // errors.
    if (chosen == 1) return;
    if (chosen != 0) {
      WavePlayerError(chosen, nullptr);
      return;
    }
    // A path as long as the field is refused as well, because the last byte is needed for the
    // terminating zero. The memset below then provides that zero.
    if (std::strlen(path) >= sizeof(WaveKeyInfo::path)) {
      WavePlayerError(kWpInvalidRange, nullptr);
      return;
    }
    WaveKeyInfo* r = WaveMapGrow(key);
    if (!r) return;
    std::memset(r->path, 0, sizeof r->path);
    std::memcpy(r->path, path, std::strlen(path));
    WaveKeyDefaults(*r, kDefaultSample | kDefaultFilterOnce);
    // WaveMapGrow may have inserted bytes and changed the bounds, so the span from the top of the
    // function is replaced before it is used.
    span = WaveMapSpan();
    r = span.Record(key);
    // When normalizing reports true, the whole map is loaded again, this key included. Otherwise
    // it is enough to load this key, and a failed load takes the file off it again.
    if (WaveMapNormalizeRanges(span, key)) {
      WaveMapReloadAll(span);
    } else if (const int error = WavePlayerLoad(key, r, kLoadSample | kLoadFilter); error != kWpOk) {
      ShowAndClear(error, r, key);
    }
  }
  WaveMapNormalizeRanges(WaveMapSpan(), -1);
  RedrawWindows();
}

// Code 0 puts the default parameters into the records and loads their files again; other codes
// remove the files. BarClick passes the chosen menu item less one. The player is cleared first in
// both cases.
void WaveMapMenu(int code) {
  WavePlayerClear();
  const WaveKeySpan span = WaveMapSpan();
  for (int k = span.lowest; k <= span.highest; ++k) {
    WaveKeyInfo* r = span.Record(k);
    if (!r) continue;
    if (code == 0) {
      WaveKeyDefaults(*r, kDefaultSample | kDefaultRange | kDefaultFilter);
      if (r->path[0]) {
        // A file that fails to load is reported and taken off its key, and the loop goes on with
        // the next one.
        if (const int error = WavePlayerLoad(k, r, kLoadSample | kLoadFilter); error != kWpOk) ShowAndClear(error, r, k);
      }
    } else {
      WavePlayerLoad(k, nullptr, kLoadSample | kLoadFilter);
      // The record stays in the table without a file, so deleting the assignments does not shrink
      // the span.
      r->path[0] = 0;
    }
  }
  RedrawWindows();
}

bool& WaveMapDragInProgress() { return gDragInProgress; }

// Brings an edited record into the player; groups says what changed. Keys without a file are
// ignored. During a value drag it takes the short way, otherwise it trims the range, loads and
// redraws.
void WaveMapEditKey(int key, int groups) {
  const WaveKeySpan span = WaveMapSpan();
  WaveKeyInfo* r = span.Record(key);
  if (!r || !r->path[0]) return;
  if (gDragInProgress) {
    // Mid-drag: a sample change waits for one job; the filter is loaded
    // into the key now (its linked and range keys follow), so it is heard
    // while the key sounds.
    if (groups & kLoadSample) {
      // One job per key is enough, since it reads the record when it runs and so finds the latest
      // value. Further steps of the drag only change the record.
      if (!HasPendingJob(EditKeyJob, key)) PostJob(EditKeyJob, key, groups, 0);
      return;
    }
    if (groups & kLoadFilter) {
      // A copy: the load fills its record back from the player, which would
      // undo a sample change still waiting for its job.
      WaveKeyInfo loaded = *r;
      if (const int error = WavePlayerLoad(key, &loaded, kLoadFilter); error != kWpOk) WavePlayerError(error, r);
    }
    RedrawWindows();
    return;
  }
  // The range stays inside the file.
  if (r->fileFrames) {
    // The start is limited first because the length depends on it. In a file of 1000 frames, start
    // 990 with length 50 becomes length 10. The test for 0 frames above keeps fileFrames - 1 from
    // wrapping around.
    r->start = std::min(r->start, r->fileFrames - 1);
    r->length = std::min(r->length, r->fileFrames - r->start);
  }
  if (groups & (kLoadSample | kLoadFilter)) {
    if (const int error = WavePlayerLoad(key, r, groups & (kLoadSample | kLoadFilter)); error != kWpOk) {
      WavePlayerError(error, r);
    }
  }
  // The keys of its range and the keys linked to its filter follow its load;
  // a changed key range (or link) loads the whole map again.
  if (groups & 4) {
    // Comes after the key's own load.
    WaveMapNormalizeRanges(span, key);
    WaveMapReloadAll(span);
  }
  RedrawWindows();
}

// Installed as the hook for a loaded song. Does nothing when the song has no key area or its
// bounds do not fit its size.
void WaveMapReloadSong() {
  const WaveKeySpan span = WaveMapSpan();
  if (span.records) WaveMapReloadAll(span);
}

int OpenWaveMapWindow() {
  if (!CurrentSongIfValid()) return 0;
  // The object is created on first opening, so the window has something to store its keys in; the
  // key area itself is added later, with the first assigned file.
  if (!PlayerObject()) NewEnvObject(21, -1, kWavePlayerObjectNumber, 0);
  return OpenOrRaiseWindow(kWaveMapClass, kWavePlayerObjectNumber, 0x105) ? 1 : 0;
}

// viewMode holds the differences from the default view, not the flags themselves. A new window
// with viewMode 0 therefore shows the default columns, and flipping a bit switches that item
// whichever way it stood. The mask keeps the six items of the View menu.
int WaveMapViewFlags(const WindowClassRec* view) { return view ? (view->viewMode ^ kDefaultView) & 0x3F : kDefaultView; }

const PanelPalette& WaveMapPalette() {
  // Static because DrawWindow hands its address to SetPanelPalette, which takes a pointer.
  static const PanelPalette palette{kFace, RGB(0xF4, 0xF4, 0xEC), RGB(0, 0, 0), RGB(0x68, 0x74, 0x90)};
  return palette;
}

// 0 draws value boxes, 1 plain knobs and 2 skin knobs. With knobs on, zoom 2 has rows of 30 pixels
// and gives 1, zoom 3 has 38 and gives 2; zoom 0 and 1 stay with boxes.
int WaveMapFilterLook(int flags, int zoom) {
  if (!(flags & kViewKnobs) || zoom <= 1) return 0;
  return WaveMapRowHeight(zoom) >= 34 ? 2 : 1;
}

// The zoom steps 0 to 3 give rows of 14, 22, 30 and 38 pixels.
int WaveMapRowHeight(int zoom) { return 14 + 8 * std::clamp(zoom, 0, 3); }

// -1 on the left half of the zoom button, 1 on the right half and 0 elsewhere; the result serves
// directly as the step for WaveMapZoom.
int WaveMapZoomPartAt(int x, int y, int width) {
  const int left = width - kWaveMapZoomWidth;
  if (y < 0 || y >= kWaveMapBarHeight || x < left || x >= width) return 0;
  return x < left + kWaveMapZoomWidth / 2 ? -1 : 1;
}

// False when nothing changed, which ends the repeat in ZoomHeld at either limit.
bool WaveMapZoom(WindowClassRec* view, int step) {
  if (!view) return false;
  const int old = std::clamp<int>(view->zoom, 0, kWaveMapMaxZoom);
  const int now = std::clamp(old + step, 0, kWaveMapMaxZoom);
  if (now == view->zoom) return false;
  // The rows scroll with the zoom so that the key at the top stays there.
  const int64_t scroll = static_cast<int64_t>(std::max<int>(0, view->scrollOffset)) * WaveMapRowHeight(now) /
                         WaveMapRowHeight(old);
  view->zoom = static_cast<int16_t>(now);
  view->scrollOffset = static_cast<int16_t>(std::min<int64_t>(scroll, INT16_MAX));
  return true;
}

// Item 5 is the knob view, which WaveMapFilterLook honours from zoom 2 on.
bool WaveMapViewItemEnabled(int item, int zoom) { return item != 5 || zoom > 1; }

// Fills out from left to right and returns the count; out needs room for the columns, and callers
// pass kFieldCount entries. The x values count from the left of the content, so callers add their
// own origin or subtract the scroll. With the keyboard shown, the file column starts at 12 + 44 =
// 56, without it at 46.
int WaveMapColumns(int flags, int zoom, WaveMapColumn* out) {
  int n = 0, x = 0;
  auto add = [&](int field, int width) {
    out[n++] = {field, x, width};
    x += width;
  };
  add(kFieldRange, 12);
  add(kFieldNote, (flags & kViewKeyboard) ? 44 : 34);
  add(kFieldFile, 72);
  if (flags & kViewParameters) {
    add(kFieldTune, 34);
    add(kFieldStart, 50);
    add(kFieldLength, 50);
  }
  if (flags & kViewFileInfo) {
    add(kFieldFormat, 76);
    add(kFieldRate, 70);
    add(kFieldSize, 60);
  }
  // The wave gets narrower as the rows grow: 1024, 512, 341 and 256 pixels for zoom 0 to 3.
  if (flags & kViewWave) add(kFieldWave, 1024 / (std::clamp(zoom, 0, 3) + 1));
  // The trigger: velocity low and high, the start offset at the high one.
  add(kFieldTrigger, 22);
  add(kFieldTriggerHigh, 22);
  add(kFieldTriggerOffset, 40);
  if (flags & kViewFilter) {
    // Knob columns are as wide as a row is high, so each knob gets a square cell; value boxes take
    // 24 pixels.
    const int w = WaveMapFilterLook(flags, zoom) ? WaveMapRowHeight(zoom) : 24;
    add(kFieldLink, 26);
    add(kFieldFilterOn, 22);
    for (int f = kFieldCutoff; f <= kFieldAmpVelocity; ++f) add(f, w);
  }
  return n;
}

// At zoom 0 with no scroll, 30 pixels below the header is row 30 / 14 = 2, key 94. Returns -1
// above the rows and below the last one. The first test is needed because a small negative
// distance would otherwise round to row 0.
int WaveMapKeyAt(int y, int scroll, int zoom) {
  const int top = kWaveMapBarHeight + kWaveMapHeaderHeight;
  if (y < top) return -1;
  const int row = (y - top + scroll) / WaveMapRowHeight(zoom);
  const int key = kTopKey - row;
  return key >= kBottomKey && key <= kTopKey ? key : -1;
}

std::string WaveMapNoteName(int key) {
  // The program's note names (with its octave preference), without the
  // cell's leading blanks.
  std::string name = NoteName(key);
  // For a name of blanks alone the search gives npos, and erase then leaves an empty string.
  name.erase(0, name.find_first_not_of(' '));
  return name;
}

std::string WaveMapFieldText(int key, int field) {
  const WaveKeySpan span = WaveMapSpan();
  const WaveKeyInfo* r = span.Record(key);
  // Comes before the test for a file, since the note name is shown on keys without one too.
  if (field == kFieldNote) return WaveMapNoteName(key);
  if (!r || !r->path[0]) return "";
  char text[64];
  switch (field) {
    case kFieldFile: {
      std::string name = r->path;
      const size_t slash = name.find_last_of("\\/");
      if (slash != std::string::npos) name = name.substr(slash + 1);
      // Cuts at the first dot, so "kick.soft.wav" is shown as "kick".
      const size_t dot = name.find('.');
      return dot == std::string::npos ? name : name.substr(0, dot);
    }
    case kFieldFormat: return std::string(r->sampleSize ? "16bit" : " 8bit") + (r->channels ? " Stereo" : "  Mono");
    // Keeps one decimal, cut off and not rounded: 44100 gives 44.1 and 22050 gives 22.0.
    case kFieldRate: std::snprintf(text, sizeof text, " %u.%u kHz", r->sampleRate / 1000, r->sampleRate % 1000 / 100); return text;
    case kFieldSize: return std::to_string(r->fileFrames);
    case kFieldLink: return (r->flags & kKeyFilterLinked) ? "Lnk" : "";
    case kFieldFilterOn: return (r->flags & kKeyFilterOn) ? "On" : "";
    default: break;
  }
  // A linked key follows another key's filter, so its own filter values are not shown.
  if (IsFilterField(field) && (r->flags & kKeyFilterLinked)) return "";
  FieldValue v;
  if (!ReadField(*r, field, &v)) return "";
  return std::to_string(v.value);
}

int WaveSelectionPartAt(int x, int y, int first, int last, int height) {
  const int w = last - first;
  // From 30 columns on, a handle reaches 10 columns into the selection. Below that it shrinks: 20
  // columns give 5, and 12 or fewer give 1. Outside the selection handles reach 10 columns in
  // either case, and the start wins where both would match.
  int h = w >= 30 ? std::min(10, w / 2) : (w - 10) / 2;
  h = std::max(h, 1);
  // A narrow selection leaves the top third to its body.
  const bool handles = w >= 30 || y >= height / 3;
  if (handles && x >= first - 10 && x <= first + h) return kSelectStart;
  if (handles && x >= last - h && x <= last + 10) return kSelectEnd;
  // The body is at least 10 columns wide around the middle, so a tiny selection can still be
  // grabbed: for 100..104 it covers 97 to 106.
  const int body = std::max(w, 10), left = first + w / 2 - body / 2;
  if (x >= left && x < left + body && y >= 0 && y < height) return kSelectBody;
  return kSelectNone;
}

// Works from the selection as it was at the press, with the whole distance moved since then, so
// rounding does not add up and moving back restores the old range.
WaveSelection DragWaveSelection(int part, WaveSelection from, int columns, int64_t perColumn, int64_t total) {
  const int64_t delta = int64_t{columns} * perColumn;
  WaveSelection s = from;
  const int64_t end = from.start + from.length;
  switch (part) {
    case kSelectStart:
      // The end stays put and at least one column remains. With start 1000, length 500 and 100
      // frames a column, moving 6 columns right would give 1600, which is held at 1400 with length
      // 100.
      s.start = std::clamp<int64_t>(from.start + delta, 0, std::max<int64_t>(end - perColumn, 0));
      s.length = end - s.start;
      break;
    case kSelectEnd:
      // The least length is one column, or the rest of the file when that is shorter; this also
      // keeps the lower limit of the clamp from passing the upper one.
      s.length = std::clamp<int64_t>(from.length + delta, std::min(perColumn, total - from.start), total - from.start);
      break;
    case kSelectBody:
      s.start = std::clamp<int64_t>(from.start + delta, 0, std::max<int64_t>(total - from.length, 0));
      break;
    default: break;
  }
  return s;
}

// The two ends are snapped separately. If reading fails or no crossing is found within 1024
// samples, that end stays where it is. read returns 0 on success.
WaveSelection SnapWaveSelection(WaveSelection s, int64_t total,
                                const std::function<int(int64_t, int32_t, int16_t*)>& read,
                                const std::function<void(int)>& report) {
  int16_t v[1024];
  // The start: back to a rising crossing at or before it.
  const int64_t from = std::max<int64_t>(s.start - 1023, 0);
  // The count includes the start frame itself, at most 1023 + 1 = 1024 samples, which just fits v.
  // For start 5000 reading begins at 3977 and the start frame is v[1023].
  const int32_t before = static_cast<int32_t>(s.start - from + 1);
  if (s.start > 0 && s.start < total) {
    if (const int e = read(from, before, v)) {
      if (report) report(e);
    } else {
      for (int64_t p = s.start; p > from; --p)
        if (v[p - from] > 0 && v[p - from - 1] <= 0) {
          // The length grows by what the start moves back, so the end does not shift.
          s.length += s.start - p;
          s.start = p;
          break;
        }
    }
  }
  // The end: forward to a falling crossing.
  const int64_t end = s.start + s.length;
  // Limited by the buffer and by the end of the file. Two samples are needed to see a crossing, so
  // a selection that reaches the file's end is left alone.
  const int32_t after = static_cast<int32_t>(std::min<int64_t>(1024, total - end));
  if (after > 1) {
    if (const int e = read(end, after, v)) {
      if (report) report(e);
    } else {
      for (int32_t i = 0; i + 1 < after; ++i)
        if (v[i] < 0 && v[i + 1] >= 0) {
          // The new end is the place of the last sample below zero before the wave reaches zero or
          // more. Samples -5, -2, 3 from the old end give i = 1, one frame more.
          s.length += i;
          break;
        }
    }
  }
  return s;
}

namespace {

// The window's menus: their titles and the places of their buttons.
const char* const kMenuTitles[3] = {"Initialize", "View", "Device"};
// The left edges of the three buttons and, as the fourth value, the right edge of the last one.
const int kMenuX[4] = {0, 70, 116, 172};

// The menu whose popup is open (-1: none): its button is drawn pressed.
int gOpenMenu = -1;

void DrawBar(int width) {
  FillPanelBackground(0, 0, width, kWaveMapBarHeight);
  // The flag is shared by the strip buttons of the program, so it is set for the bar and cleared
  // right after; otherwise the Lnk buttons in the rows would be drawn under it too.
  StripButtonHeld() = gOpenMenu >= 0;
  for (int i = 0; i < 3; ++i)
    DrawStripButton(kMenuX[i] + 1, 1, kMenuX[i + 1] - kMenuX[i] - 2, kWaveMapBarHeight - 3, kMenuTitles[i], nullptr,
                    i == gOpenMenu ? kStripPressed : 0, kFace);
  StripButtonHeld() = false;
  PaintRectInColor(0, kWaveMapBarHeight - 1, width, 1, RGB(0x80, 0x80, 0x80));
  DrawZoomButton(RECT{width - kWaveMapZoomWidth, 0, width, kWaveMapBarHeight - 1}, true);
}

int BarMenuAt(int x) {
  for (int i = 0; i < 3; ++i)
    if (x >= kMenuX[i] && x < kMenuX[i + 1]) return i;
  return -1;
}

void DrawHeader(const WaveMapColumn* cols, int n, int x0, int y, int width) {
  FillPanelBackground(x0, y, width, kWaveMapHeaderHeight);
  int vcf = -1, vca = -1;
  for (int i = 0; i < n; ++i) {
    const WaveMapColumn& c = cols[i];
    if (c.field == kFieldCutoff) vcf = x0 + c.x;
    if (c.field == kFieldAmpAttack) vca = x0 + c.x;
    if (*FieldTitle(c.field)) DrawStringInColors(x0 + c.x + 2, y + 15, FieldTitle(c.field), kInk, kFace);
  }
  if (vcf >= 0) DrawStringInColors(vcf + 2, y + 1, "VCF", kInk, kFace);
  if (vca >= 0) DrawStringInColors(vca + 2, y + 1, "VCA", kInk, kFace);
  PaintRectInColor(x0, y + kWaveMapHeaderHeight - 1, width, 1, RGB(0x80, 0x80, 0x80));
}

// The key whose range in its file is being dragged in the wave display.
int gDraggedKey = -1;

// The key's whole sample from its overview, the columns outside its range
// in the file dimmed and a frame around the range; without an overview the
// range is a grey box. While the range is dragged, lines in the wave's
// colour mark the columns just outside it and brackets its ends.
void DrawWave(int key, int x, int y, int w, int h) {
  const WaveKeyInfo* r = WaveMapSpan().Record(key);
  if (!r || !r->path[0] || !r->fileFrames) return;
  // Two pixels on each side are left free; TrackSelection takes off the same margin before it
  // tests the mouse.
  const int inner = w - 4, high = h - 4;
  if (inner <= 0 || high <= 0) return;
  const int64_t total = r->fileFrames;
  // Frames per column, at least one overview point. 102400 frames over 1020 columns give 100, and
  // since 100 would need 1024 columns, the counts below are cut to the width. TrackSelection must
  // compute this the same way, or the handles would not lie where the frame is drawn.
  const int64_t perColumn = std::max<int64_t>(total / inner, kFramesPerPoint);
  const int64_t start = std::min<int64_t>(r->start, total);
  const int64_t length = r->length ? std::min<int64_t>(r->length, total - start) : total - start;
  const int first = static_cast<int>(start / perColumn);
  const int last = static_cast<int>(std::min<int64_t>((start + length) / perColumn, inner));
  // Rounded up, so a last column that is partly filled counts. A short file may use fewer columns
  // than there are.
  const int used = static_cast<int>(std::min<int64_t>((total + perColumn - 1) / perColumn, inner));
  const int left = x + 2, top = y + 2;
  Handle overview = static_cast<Handle>(WavePlayerOverviewHandle(key));
  if (overview) {
    PushPortForeColor();
    SetForeColor(RGB(0x20, 0x40, 0x90));
    DrawOverviewBitmap(left, top, inner, high, used, 0, true, overview, GetHandleSize(overview), 0,
                       static_cast<int32_t>(total), false);
    PopPortForeColor();
    // Outside the range: every other pixel row in the row's colour.
    const COLORREF back = (key % 12 == 0) ? kRowDark : kRowLight;
    for (int j = 0; j < high; j += 2) {
      if (first > 0) PaintRectInColor(left, top + j, first, 1, back);
      if (last < used) PaintRectInColor(left + last, top + j, used - last, 1, back);
    }
  } else if (last > first) {
    PaintRectInColor(left + first, top, last - first, high, RGB(0xA0, 0xA0, 0xA0));
  }
  if (last > first) {
    PushPortForeColor();
    SetForeColor(RGB(0x40, 0x40, 0x40));
    FrameRectBack(left + first, top, last - first, high);
    PopPortForeColor();
  }
  if (key == gDraggedKey) {
    const COLORREF wave = RGB(0x20, 0x40, 0x90), ink = RGB(0, 0, 0);
    if (first >= 1) PaintRectInColor(left + first - 1, top, 1, high, wave);
    if (last < inner) PaintRectInColor(left + last, top, 1, high, wave);
    // Brackets: a short tick into the range at the top and bottom of each end.
    const int tick = std::min(3, std::max(1, (last - first) / 2));
    for (const int row : {y + 1, y + h - 2}) {
      PaintRectInColor(left + first, row, tick, 1, ink);
      PaintRectInColor(left + last - tick, row, tick, 1, ink);
    }
  }
}

// Paints the row's background first, then its cells, then the range bracket on top. The row of a
// key without a file shows its note, and the bracket if another key's range covers it.
void DrawRow(WindowClassRec* view, int key, int x0, int y, const WaveMapColumn* cols, int n, int width) {
  const int flags = WaveMapViewFlags(view), h = WaveMapRowHeight(view->zoom);
  const COLORREF back = (key % 12 == 0) ? kRowDark : kRowLight;
  PaintRectInColor(x0, y, width, h, back);
  PaintRectInColor(x0, y + h - 1, width, 1, RGB(0xB8, 0xB8, 0xB0));
  const WaveKeySpan span = WaveMapSpan();
  const WaveKeyInfo* r = span.Record(key);
  const bool assigned = r && r->path[0];
  for (int i = 0; i < n; ++i) {
    // The columns are moved from content places to window places here, as x0 already includes the
    // sideways scroll.
    const WaveMapColumn c{cols[i].field, x0 + cols[i].x, cols[i].width};
    const int ty = y + (h - 12) / 2;
    if (c.field == kFieldNote && (flags & kViewKeyboard)) {
      const int m = key % 12;
      // The semitones 1, 3, 6, 8 and 10 above C are the black keys. The C rows carry the note name
      // and also have the darker background.
      const bool black = m == 1 || m == 3 || m == 6 || m == 8 || m == 10;
      PaintRectInColor(c.x, y, c.width, h, RGB(0xFF, 0xFF, 0xFF));
      if (black) PaintRectInColor(c.x, y, c.width * 2 / 3, h, RGB(0x10, 0x10, 0x10));
      if (m == 0) DrawStringInColors(c.x + c.width * 2 / 3 - 2, ty, WaveMapNoteName(key).c_str(), kInk, RGB(0xFF, 0xFF, 0xFF));
      continue;
    }
    if (c.field == kFieldWave) {
      DrawWave(key, c.x, y, c.width, h);
      continue;
    }
    if (c.field == kFieldRange) continue;
    // From here on r may be read for the fields other than the note, because rows without a file
    // have been left out.
    if (!assigned && c.field != kFieldNote) continue;
    if (IsFilterField(c.field)) {
      if (r->flags & kKeyFilterLinked) continue;
      FieldValue v;
      ReadField(*r, c.field, &v);
      const int look = WaveMapFilterLook(flags, view->zoom);
      if (look == 2) {
        ParamDisplay d;
        d.rangeStart = v.low;
        d.rangeEnd = v.high;
        DrawSkinKnob(d, v.value, c.x, y, c.width, h);
      } else if (look == 1) {
        // The knob takes 0..300 degrees for the value 0..100: 50 gives 150, which points straight
        // up.
        DrawKnob(c.x, y, c.width, h, v.value * 3, false);
      } else {
        DrawValueBox(nullptr, v.value, c.x + 1, y + 1, c.width - 2, h - 2);
      }
      continue;
    }
    if (c.field == kFieldLink) {
      DrawStripButton(c.x + 1, y + 1, c.width - 2, h - 2, "Lnk", nullptr,
                      (r->flags & kKeyFilterLinked) ? kStripSelected : 0, kRowLight);
      continue;
    }
    if (c.field == kFieldTrigger || c.field == kFieldTriggerHigh || c.field == kFieldTriggerOffset) {
      FieldValue v;
      ReadField(*r, c.field, &v);
      DrawValueBox(nullptr, v.value, c.x + 1, y + 1, c.width - 2, h - 2);
      continue;
    }
    if (c.field == kFieldFilterOn) {
      DrawSquareButton(c.x + 2, y + 1, std::min(c.width - 4, h - 2), h - 2, (r->flags & kKeyFilterOn) != 0);
      continue;
    }
    const std::string text = WaveMapFieldText(key, c.field);
    if (!text.empty()) DrawStringInColors(c.x + 2, ty, text.c_str(), kInk, back);
  }
  // The key range as a bracket beside the rows it covers.
  for (int k = span.lowest; k <= span.highest; ++k) {
    const WaveKeyInfo* s = span.Record(k);
    if (!s || !s->path[0]) continue;
    if (key < k - s->rangeBelow || key > k + s->rangeAbove) continue;
    const COLORREF ink = RGB(0xB0, 0x20, 0x20);
    PaintRectInColor(x0 + 4, y, 2, h, ink);
    if (key == k + s->rangeAbove) PaintRectInColor(x0 + 4, y + 1, 7, 2, ink);
    if (key == k - s->rangeBelow) PaintRectInColor(x0 + 4, y + h - 3, 7, 2, ink);
    if (key == k) PaintRectInColor(x0 + 6, y + h / 2 - 1, 5, 3, ink);
  }
}

// The rows below the bar are a list view of the framework: the column heads
// as its header row (scrolled sideways with the rows) and both scroll bars.
// The window keeps the positions: scrollOrigin across, scrollOffset down.
View gMapView;
// The window gMapView is placed for at the moment. The drawing callbacks find their window through
// it, so PlaceMapView has to run before the list is drawn or tracked.
WindowClassRec* gMapOwner = nullptr;

int ContentWidthOf(const WaveMapColumn* cols, int n) { return n ? cols[n - 1].x + cols[n - 1].width + 4 : 0; }

void DrawMapHeader(View*, int x, int y, void*) {
  if (!gMapOwner) return;
  WaveMapColumn cols[kFieldCount];
  const int n = WaveMapColumns(WaveMapViewFlags(gMapOwner), gMapOwner->zoom, cols);
  // As wide as the content or as the shown part plus the scroll, whichever is more, so the
  // background reaches the right edge of a wide window.
  DrawHeader(cols, n, x, y, std::max<int>(gMapView.contentWidth, gMapView.width + gMapView.hPosition));
}

void DrawMapRows(View*, int x, int y, void*) {
  if (!gMapOwner) return;
  WindowClassRec* view = gMapOwner;
  WaveMapColumn cols[kFieldCount];
  const int n = WaveMapColumns(WaveMapViewFlags(view), view->zoom, cols);
  const int h = WaveMapRowHeight(view->zoom);
  const int width = std::max<int>(gMapView.contentWidth, gMapView.width + gMapView.hPosition);
  RECT clip{};
  GetClipBox(Port().dc, &clip);
  FillPanelBackground(x, clip.top, width, clip.bottom - clip.top);
  for (int key = kTopKey; key >= kBottomKey; --key) {
    const int top = y + (kTopKey - key) * h;
    // Rows entirely outside the clip box are skipped.
    if (top + h <= clip.top || top >= clip.bottom) continue;
    DrawRow(view, key, x, top, cols, n, width);
  }
}

// The list view placed in the window's client area, its positions from the
// window's (clamped to its content).
void PlaceMapView(WindowClassRec* view, WindowRec* window) {
  RECT client{0, 0, 600, 300};
  if (window && window->window) GetClientRect(window->window, &client);
  WaveMapColumn cols[kFieldCount];
  const int n = WaveMapColumns(WaveMapViewFlags(view), view->zoom, cols);
  View& v = gMapView;
  gMapOwner = view;
  v.flags = kViewHBar | kViewVBar | kViewHeaderColumn;
  v.left = 0;
  v.top = kWaveMapBarHeight;
  v.width = static_cast<int16_t>(client.right);
  v.height = static_cast<int16_t>(std::max<LONG>(0, client.bottom - kWaveMapBarHeight));
  v.headerHeight = kWaveMapHeaderHeight;
  v.leftColumn = 0;
  v.contentWidth = ContentWidthOf(cols, n);
  v.contentHeight = (kTopKey - kBottomKey + 1) * WaveMapRowHeight(view->zoom);
  v.header = DrawMapHeader;
  v.content = DrawMapRows;
  // The scroll bars, and downwards the header, cover part of the view. Without taking them off,
  // the last row and column could not be scrolled into sight.
  const int shownWide = std::max(0, v.width - GetSystemMetrics(SM_CXVSCROLL));
  const int shownHigh = std::max(0, v.height - kWaveMapHeaderHeight - GetSystemMetrics(SM_CYHSCROLL));
  view->scrollOrigin = std::clamp<int32_t>(view->scrollOrigin, 0, std::max(0, v.contentWidth - shownWide));
  view->scrollOffset = static_cast<int16_t>(std::clamp<int>(view->scrollOffset, 0, std::max(0, v.contentHeight - shownHigh)));
  v.hPosition = view->scrollOrigin;
  v.vPosition = view->scrollOffset;
}

// The view's positions back into the window after the framework scrolled.
void KeepMapScroll(WindowClassRec* view) {
  view->scrollOrigin = gMapView.hPosition;
  // The window keeps the vertical position in 16 bits, so it is limited before the cast.
  view->scrollOffset = static_cast<int16_t>(std::clamp<int32_t>(gMapView.vPosition, 0, INT16_MAX));
}

void DrawWindow(WindowClassRec* view, WindowRec* window) {
  KeepPortFont keep;
  RECT client;
  GetClientRect(window->window, &client);
  // The panel draws in its palette while the program draws in colour.
  const PanelPalette* before = ActivePanelPalette();
  SetPanelPalette(ColorDisplay() ? &WaveMapPalette() : nullptr);
  PlaceMapView(view, window);
  DrawListWindow(&gMapView, kRegionsFull, nullptr);
  KeepMapScroll(view);
  DrawBar(client.right);
  SetPanelPalette(before);
}

void Redraw(WindowRec* window) {
  InvalidateRect(window->window, nullptr, FALSE);
  // UpdateWindow paints at once. The mouse loops need this, as they do not return to the message
  // loop between steps.
  UpdateWindow(window->window);
}

// Takes over the menu and destroys it. Returns the id of the chosen item, or 0 when the menu was
// closed without a choice, which is why the items are numbered from 1.
int PopupAt(HMENU menu, WindowRec* window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window->window, &p);
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, window->window, nullptr));
  DestroyMenu(menu);
  return chosen;
}

void BarClick(WindowClassRec* view, WindowRec* window, int x) {
  const int menu = BarMenuAt(x);
  // Its button stays pressed while the menu is open.
  gOpenMenu = menu;
  if (menu >= 0) Redraw(window);
  HMENU popup = CreatePopupMenu();
  if (menu == 0) {
    AppendMenu(popup, MF_STRING, 1, "Default Parameters");
    AppendMenu(popup, MF_STRING, 2, "Delete All Assignments");
    const int chosen = PopupAt(popup, window, kMenuX[menu], kWaveMapBarHeight);
    if (chosen == 1 || chosen == 2) WaveMapMenu(chosen - 1);
  } else if (menu == 1) {
    static const char* const items[] = {"  Wave Display", "  Parameters", "  File Info", "  Keyboard",
                                        " Filter Parameters", " Filter Parameters as Knobs"};
    const int flags = WaveMapViewFlags(view);
    for (int i = 0; i < 6; ++i) {
      UINT state = (flags & (1 << i)) ? MF_CHECKED : 0;
      if (!WaveMapViewItemEnabled(i, view->zoom)) state |= MF_GRAYED;
      AppendMenu(popup, MF_STRING | state, static_cast<UINT_PTR>(i + 1), items[i]);
    }
    const int chosen = PopupAt(popup, window, kMenuX[menu], kWaveMapBarHeight);
    // Item i switches bit i, so the order of the texts must follow the order of the view flags.
    if (chosen >= 1 && chosen <= 6) view->viewMode = static_cast<int16_t>(view->viewMode ^ (1 << (chosen - 1)));
  } else if (menu == 2) {
    AppendMenu(popup, MF_STRING, 1, "None");
    char name[256];
    // The ids are the device number plus 2, so "None" becomes -1 and the first device 0 when 2 is
    // taken off again. Devices with an empty name are left out without shifting the others.
    for (int i = 0; i < 32 && WavePlayerDeviceName(i, name) != kWpInvalidRange; ++i)
      if (name[0]) AppendMenu(popup, MF_STRING, static_cast<UINT_PTR>(i + 2), name);
    const int chosen = PopupAt(popup, window, kMenuX[menu], kWaveMapBarHeight);
    if (chosen >= 1) {
      if (const int error = WavePlayerSelectDevice(chosen - 2); error != kWpOk) WavePlayerError(error, nullptr);
    }
  } else {
    // A click on the bar beside the buttons opens nothing, and the menu has not been through
    // PopupAt, so it is destroyed here.
    DestroyMenu(popup);
  }
  gOpenMenu = -1;
  Redraw(window);
}

// A press on the zoom button: one step, repeated while the button is held.
void ZoomHeld(WindowClassRec* view, WindowRec* window, int step) {
  CaptureMouse(window->window);
  for (int held = 0; WaveMapZoom(view, step); ++held) {
    Redraw(window);
    // The first repeat waits 400 milliseconds and the later ones 100, so a short click zooms one
    // step.
    const DWORD until = GetTickCount() + (held ? 100 : 400);
    while (StillDown() && GetTickCount() < until) RunPeriodicStep();
    if (!StillDown()) break;
  }
  ReleaseMouse(nullptr);
  Redraw(window);
}

// Vertical drags in rows: each row moved is one step (ten with Shift).
void DragValue(WindowRec* window, int key, int field, int y0) {
  WaveKeyInfo* r = WaveMapSpan().Record(key);
  FieldValue v;
  if (!r || !ReadField(*r, field, &v)) return;
  const int start = v.value,
            step = (field == kFieldStart || field == kFieldLength || field == kFieldTriggerOffset) ? 100 : 1;
  const int group = FieldGroup(field);
  CaptureMouse(window->window);
  gDragInProgress = true;
  while (StillDown()) {
    // Four pixels count as one step whatever the row height, and up is positive. Dragging up 40
    // pixels adds 10 to the tuning, or 100 with Shift; for the start it adds 1000 frames.
    const int rows = (y0 - Mouse().point.y) / 4;
    const int mult = (ModifierFlags() & kModShift) ? 10 : 1;
    const int value = std::clamp(start + rows * step * mult, v.low, v.high);
    // Looked up in each pass, because RunPeriodicStep lets other work run in between.
    if (WaveKeyInfo* now = WaveMapSpan().Record(key)) {
      FieldValue cur;
      ReadField(*now, field, &cur);
      if (cur.value != value) {
        WriteField(*now, field, value);
        WaveMapEditKey(key, group);
        Redraw(window);
      }
    }
    RunPeriodicStep();
  }
  // Must be cleared before the last WaveMapEditKey below, which would otherwise post another job
  // instead of loading the sample.
  gDragInProgress = false;
  ReleaseMouse(nullptr);
  // A filter value was loaded at each step; a sample change is loaded once
  // now, in place of the job still waiting.
  CancelJob(EditKeyJob, key);
  r = WaveMapSpan().Record(key);
  if (group != kLoadFilter && r && ReadField(*r, field, &v) && v.value != start) WaveMapEditKey(key, group);
}

// A drag on the range column: rows above the key move its upper edge,
// rows below the lower one.
void DragRange(WindowClassRec* view, WindowRec* window, int key, int y0) {
  const WaveKeySpan span = WaveMapSpan();
  int owner = -1;
  for (int k = span.lowest; k <= span.highest; ++k)
    if (span.Assigned(k) && key >= k - span.Record(k)->rangeBelow && key <= k + span.Record(k)->rangeAbove) owner = k;
  if (owner < 0) return;
  WaveKeyInfo& r = *span.Record(owner);
  const int h = WaveMapRowHeight(view->zoom);
  const bool upper = key >= owner;
  const int startAbove = r.rangeAbove, startBelow = r.rangeBelow;
  // 128 and -1 stand for no assigned key on that side; the limits below still work out with them.
  int next = 128, prev = -1;
  for (int k = owner + 1; k <= 127; ++k)
    if (span.Assigned(k)) { next = k; break; }
  for (int k = owner - 1; k >= 0; --k)
    if (span.Assigned(k)) { prev = k; break; }
  CaptureMouse(window->window);
  while (StillDown()) {
    const int rows = (y0 - Mouse().point.y) / h;  // up is positive
    if (upper) {
      // At most 12 keys up, not past the top row and not onto the next assigned key: for owner 60
      // with the next at 67 the limit is min(12, 36, 6) = 6.
      const int limit = std::min({12, kTopKey - owner, next - owner - 1});
      r.rangeAbove = static_cast<uint8_t>(std::clamp(startAbove + rows, 0, std::max(0, limit)));
      // The neighbour above yields its facing range.
      if (next < 128) {
        WaveKeyInfo& n = *span.Record(next);
        // Owner 60 reaching up to 64 meets key 67 reaching down 3, also to 64. The neighbour is
        // cut to 67 - 60 - 4 - 1 = 2 and now ends at 65. It is not widened again when the drag
        // goes back.
        if (next - n.rangeBelow <= owner + r.rangeAbove) n.rangeBelow = static_cast<uint8_t>(next - owner - r.rangeAbove - 1);
      }
    } else {
      const int limit = std::min(owner - kBottomKey, owner - prev - 1);
      // Downward movement gives negative rows, so subtracting them widens the range.
      r.rangeBelow = static_cast<uint8_t>(std::clamp(startBelow - rows, 0, std::max(0, limit)));
      if (prev >= 0) {
        WaveKeyInfo& p = *span.Record(prev);
        if (prev + p.rangeAbove >= owner - r.rangeBelow) p.rangeAbove = static_cast<uint8_t>(owner - r.rangeBelow - prev - 1);
      }
    }
    Redraw(window);
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  if (r.rangeAbove != startAbove || r.rangeBelow != startBelow) WaveMapEditKey(owner, 4);
}

// A press in the wave display: the key's range in its file dragged by its
// handles or its body, snapped to zero crossings and loaded on release.
void TrackSelection(WindowRec* window, int key, int columnX, int rowY, int width, int height, int x0, int y0) {
  WaveKeyInfo* r = WaveMapSpan().Record(key);
  if (!r || !r->path[0] || !r->fileFrames) return;
  const int inner = width - 4;
  if (inner <= 0) return;
  const int64_t total = r->fileFrames;
  const int64_t perColumn = std::max<int64_t>(total / inner, kFramesPerPoint);
  const int64_t start0 = std::min<int64_t>(r->start, total);
  const WaveSelection from{start0, r->length ? std::min<int64_t>(r->length, total - start0) : total - start0};
  const int first = static_cast<int>(from.start / perColumn);
  const int last = static_cast<int>(std::min<int64_t>((from.start + from.length) / perColumn, inner));
  // The mouse is made relative to the wave inside its margin of two pixels, the same area DrawWave
  // paints.
  const int part = WaveSelectionPartAt(x0 - columnX - 2, y0 - rowY - 2, first, last, height - 4);
  if (part == kSelectNone) return;
  WaveSelection now = from;
  CaptureMouse(window->window);
  gDraggedKey = key;
  Redraw(window);
  // The mouse beyond the window's sides scrolls the rows; the press's place
  // on them follows.
  ResetAutoScroll();
  int origin = x0;
  while (StillDown()) {
    if (AutoScrollCheck(&gMapView, 0x200, Mouse().point)) {
      int dx = 0;
      AutoScrollStep(&gMapView, &dx, nullptr, true);
      if (dx && gMapOwner) {
        KeepMapScroll(gMapOwner);
        origin -= dx;
        Redraw(window);
      }
    }
    const WaveSelection next = DragWaveSelection(part, from, Mouse().point.x - origin, perColumn, total);
    if (next.start != now.start || next.length != now.length) {
      now = next;
      if (WaveKeyInfo* k = WaveMapSpan().Record(key)) {
        k->start = static_cast<uint32_t>(now.start);
        k->length = static_cast<uint32_t>(now.length);
      }
      Redraw(window);
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  gDraggedKey = -1;
  Redraw(window);
  // A click without movement changes nothing and loads nothing. A length of 0 in the record also
  // stays 0 this way, while a drag stores the length in frames.
  if (now.start == from.start && now.length == from.length) return;
  now = SnapWaveSelection(now, total,
                          [key](int64_t f, int32_t n, int16_t* out) { return WavePlayerGetOverview(key, f, n, out); },
                          [r](int code) { WavePlayerError(code, r); });
  if (WaveKeyInfo* k = WaveMapSpan().Record(key)) {
    k->start = static_cast<uint32_t>(now.start);
    k->length = static_cast<uint32_t>(now.length);
  }
  // The drag flag is not set by this function, so the sample is loaded right here and not through
  // a job.
  WaveMapEditKey(key, 1);
  Redraw(window);
}

void Audition(WindowRec* window, int key) {
  WavePlayerMidi(0x90, key, 127, 0);
  CaptureMouse(window->window);
  while (StillDown()) RunPeriodicStep();
  ReleaseMouse(nullptr);
  // A note-on with velocity 0 ends the note, as MIDI defines it.
  WavePlayerMidi(0x90, key, 0, 0);
}

// Returns 1 when the click was used and 0 when it met nothing to act on. The bar is tested first,
// then the scroll bars, then the rows, because the scroll bars lie over the rows.
int32_t Click(WindowClassRec* view, WindowRec* window, int x, int y) {
  if (y < kWaveMapBarHeight) {
    RECT client;
    GetClientRect(window->window, &client);
    if (const int step = WaveMapZoomPartAt(x, y, client.right)) {
      ZoomHeld(view, window, step);
      return 1;
    }
    BarClick(view, window, x);
    return 1;
  }
  // Must come before the tests below, which rely on the view and the scroll positions belonging to
  // this window.
  PlaceMapView(view, window);
  const POINT at{x, y};
  if (ViewBarPartAt(&gMapView, at) != kBarNone) {
    TrackViewBar(&gMapView, at);
    KeepMapScroll(view);
    Redraw(window);
    return 1;
  }
  const int key = WaveMapKeyAt(y, view->scrollOffset, view->zoom);
  if (key < 0) return 0;
  WaveMapColumn cols[kFieldCount];
  const int n = WaveMapColumns(WaveMapViewFlags(view), view->zoom, cols);
  // From content places to window places, so they can be compared with x.
  for (int i = 0; i < n; ++i) cols[i].x -= view->scrollOrigin;
  int field = -1, column = -1;
  for (int i = 0; i < n; ++i)
    if (x >= cols[i].x && x < cols[i].x + cols[i].width) {
      field = cols[i].field;
      column = i;
    }
  WaveKeyInfo* r = WaveMapSpan().Record(key);
  const bool assigned = r && r->path[0];
  switch (field) {
    case kFieldNote: Audition(window, key); return 1;
    case kFieldFile: WaveMapAssignFile(key, (ModifierFlags() & kModAlt) != 0); Redraw(window); return 1;
    case kFieldRange: DragRange(view, window, key, y); return 1;
    case kFieldWave: {
      const int h = WaveMapRowHeight(view->zoom);
      // The reverse of WaveMapKeyAt: the top of the key's row in the window.
      const int rowY = kWaveMapBarHeight + kWaveMapHeaderHeight + (kTopKey - key) * h - view->scrollOffset;
      TrackSelection(window, key, cols[column].x, rowY, cols[column].width, h, x, y);
      return 1;
    }
    case kFieldLink:
      if (!assigned) return 0;
      r->flags ^= kKeyFilterLinked;
      // Linking changes which filter the key uses, so besides the filter load the whole map is
      // loaded again.
      WaveMapEditKey(key, 2 | 4);
      return 1;
    case kFieldFilterOn:
      if (!assigned) return 0;
      r->flags ^= kKeyFilterOn;
      WaveMapEditKey(key, 2);
      return 1;
    // The columns for format, rate and size end up here too; DragValue returns at once for them
    // because ReadField knows no number for them.
    default:
      if (!assigned || field < 0) return 0;
      if (IsFilterField(field) && (r->flags & kKeyFilterLinked)) return 0;
      DragValue(window, key, field, y);
      return 1;
  }
}

}  // namespace

int32_t WaveMapClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  switch (reason) {
    case kReasonDraw: DrawWindow(view, window); return 0;
    case kReasonClick:
      // The position is packed with x in the low and y in the high 16 bits. The casts keep the
      // sign, so 0xFFFF becomes -1.
      return Click(view, window, static_cast<int16_t>(argument & 0xFFFF), static_cast<int16_t>((argument >> 16) & 0xFFFF));
    default: return 0;
  }
}

// To be called once the window class 0x001E is registered; without the class the handler is not
// set, but the hook for loaded songs still is.
void InstallWaveMapWindow() {
  if (WindowClassRec* c = GetWindowClass(0x001E)) c->handler = WaveMapClassHandler;
  LoadedSongWaveMap() = WaveMapReloadSong;
}
