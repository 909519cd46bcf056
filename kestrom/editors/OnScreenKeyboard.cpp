/*
 * Draws a piano keyboard in one of three sizes and plays it with the mouse. The class handler
 * passes draws to DrawKeyboard and clicks to ClickKeyboard, which holds control until the button
 * is released. KeyboardKeyAt turns a point into a note and velocity, and KeyboardKeyRect turns a
 * note back into its rectangle, both from the same layout table, so hits and drawing agree. The
 * chosen size and the one sounding note are shared by all of this, and KeyboardPlay is what
 * changes the sounding note.
 */
#include "kestrom/editors/OnScreenKeyboard.h"

#include <algorithm>
#include <string>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/ByteStrings.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Octave width, white and black key heights, black key width and the black
// keys' left edges, for the three sizes.
const KeyboardLayout kLayouts[3] = {
    {84, 40, 24, 8, {8, 20, 44, 56, 68}},
    {112, 60, 36, 10, {11, 27, 59, 75, 91}},
    {140, 80, 48, 12, {14, 34, 74, 94, 114}},
};
// Semitones above C, in the same order as a layout's blackOffsets: entry i of one belongs to entry
// i of the other.
const int kBlackNotes[5] = {1, 3, 6, 8, 10};
const int kWhiteNotes[7] = {0, 2, 4, 5, 7, 9, 11};

int gSize = 0;
// The note now held, or -1 for none.
int gSounding = -1;

bool IsBlack(int note) {
  const int n = note % 12;
  return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// Sends a note-on on the first MIDI channel; velocity 0 is the MIDI form of a release, so no
// separate note-off status is needed.
void SendNote(int note, int velocity) {
  const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(note & 0x7F), static_cast<uint8_t>(velocity & 0x7F)};
  SendByteString(ByteStringDestination(kToObject, 0), 3, -1, bytes);
}

// The extra seventh of an octave is the closing C: size 0 adds 84 / 7 = 12 pixels. The size is not
// clamped here and must be 0 to 2.
int KeyboardWidth(int size) { return kLayouts[size].octaveWidth * kKeyboardOctaves + kLayouts[size].octaveWidth / 7; }

void DrawKeyboard(WindowRec* window) {
  KeepPortFont keep;
  RECT client;
  GetClientRect(window->window, &client);
  const KeyboardLayout& l = kLayouts[gSize];
  const int white = l.octaveWidth / 7;
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xD4, 0xD0, 0xC8));
  const int lastNote = kKeyboardLowestNote + 12 * kKeyboardOctaves;
  // White keys first, black keys over them.
  for (int note = kKeyboardLowestNote; note <= lastNote; ++note) {
    if (IsBlack(note)) continue;
    int x, y, w, h;
    KeyboardKeyRect(gSize, note, &x, &y, &w, &h);
    PaintRectInColor(x, y, w, h, RGB(0xFF, 0xFF, 0xFF));
    PaintRectInColor(x + w - 1, y, 1, h, RGB(0, 0, 0));
  }
  // The octave label of every C, from C1 (note 36) on, at the foot of the
  // keys (below the black keys).
  SetSmallFont();
  for (int note = kKeyboardLowestNote; note <= lastNote; note += 12) {
    int x, y, w, h;
    KeyboardKeyRect(gSize, note, &x, &y, &w, &h);
    const std::string label = "C" + std::to_string(note / 12 - 2);
    DrawStringInColors(x + 1, y + h - 12, label.c_str(), RGB(0x40, 0x40, 0x40), RGB(0xFF, 0xFF, 0xFF));
  }
  RestoreTextFont();
  PaintRectInColor(0, 0, 1, l.whiteHeight, RGB(0, 0, 0));
  PaintRectInColor(0, l.whiteHeight - 1, white * (7 * kKeyboardOctaves + 1), 1, RGB(0, 0, 0));
  for (int note = kKeyboardLowestNote; note <= lastNote; ++note) {
    if (!IsBlack(note)) continue;
    int x, y, w, h;
    KeyboardKeyRect(gSize, note, &x, &y, &w, &h);
    PaintRectInColor(x, y, w, h, RGB(0x10, 0x10, 0x10));
  }
  // Inverted last, since the key painting above would cover the highlight.
  if (gSounding >= kKeyboardLowestNote && gSounding <= lastNote) {
    int x, y, w, h;
    KeyboardKeyRect(gSize, gSounding, &x, &y, &w, &h);
    InvertRect(x, y, w, h);
  }
}

// Paints at once instead of waiting for the message loop, which the click loop does not return to
// between notes.
void Redraw(WindowRec* window) {
  InvalidateRect(window->window, nullptr, FALSE);
  UpdateWindow(window->window);
}

int32_t ClickKeyboard(WindowRec* window, int x, int y) {
  int note = -1, velocity = 0;
  if (!KeyboardKeyAt(gSize, x, y, &note, &velocity)) return 0;
  // The keys play through the thru object: the record track's instrument.
  UpdateThruObject();
  CaptureMouse(window->window);
  // The first pass uses the click's own position and runs even if the button is already up, so a
  // quick click still plays.
  for (bool first = true; first || StillDown(); first = false) {
    int n = -1, v = 0;
    const int px = first ? x : Mouse().point.x, py = first ? y : Mouse().point.y;
    // Resting on a key does not strike it again, and dragging off the keys leaves the last note
    // sounding until the button is released.
    if (KeyboardKeyAt(gSize, px, py, &n, &v) && n != gSounding) {
      KeyboardPlay(n, v);
      Redraw(window);
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  KeyboardPlay(-1, 0);
  Redraw(window);
  return 1;
}

void FitWindow(WindowRec* window) {
  SizeProgramWindow(window, KeyboardWidth(gSize), kLayouts[gSize].whiteHeight, true);
}

WindowRec* KeyboardWindow() {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    WindowClassRec* v = WindowView(w);
    if (v && v->classWord == 0x001F) return w;
  }
  return nullptr;
}

}  // namespace

const KeyboardLayout& KeyboardLayoutOf(int size) { return kLayouts[std::clamp(size, 0, 2)]; }
// Gives a writable reference; callers must keep it within 0 to 2, because drawing and fitting
// index the layouts with it directly.
int& KeyboardSize() { return gSize; }
int KeyboardSoundingNote() { return gSounding; }

// Leaves both outputs untouched when the point is off the keys. Velocity grows down the key: in
// size 0, y = 12 gives 12 * 127 / 24 = 63 on a black key but 38 on a white one. The top edge is
// raised to 1, as 0 would mean release.
bool KeyboardKeyAt(int size, int x, int y, int* note, int* velocity) {
  const KeyboardLayout& l = KeyboardLayoutOf(size);
  if (x < 0 || y < 0 || y >= l.whiteHeight || x >= l.octaveWidth * kKeyboardOctaves + l.octaveWidth / 7) return false;
  const int octave = x / l.octaveWidth, offset = x % l.octaveWidth;
  int value = -1, height = l.whiteHeight;
  if (y < l.blackHeight && octave < kKeyboardOctaves) {
    for (int i = 0; i < 5; ++i)
      if (offset >= l.blackOffsets[i] && offset < l.blackOffsets[i] + l.blackWidth) {
        value = kBlackNotes[i];
        height = l.blackHeight;
      }
  }
  // The last octave has its C only.
  if (octave == kKeyboardOctaves) value = 0;
  // No black key was hit, so the offset picks a white one: in size 0, offset 30 gives 30 * 7 / 84
  // = 2, the E.
  if (value < 0) value = kWhiteNotes[std::min(6, offset * 7 / l.octaveWidth)];
  *note = std::clamp(12 * octave + value + kKeyboardLowestNote, 0, 127);
  *velocity = std::clamp(y * 127 / height, 1, 127);
  return true;
}

// The note must not lie below kKeyboardLowestNote: a negative remainder matches no key and the
// white key search would run past its table.
void KeyboardKeyRect(int size, int note, int* x, int* y, int* w, int* h) {
  const KeyboardLayout& l = KeyboardLayoutOf(size);
  const int octave = (note - kKeyboardLowestNote) / 12, n = (note - kKeyboardLowestNote) % 12;
  *y = 0;
  for (int i = 0; i < 5; ++i)
    if (kBlackNotes[i] == n) {
      *x = octave * l.octaveWidth + l.blackOffsets[i];
      *w = l.blackWidth;
      *h = l.blackHeight;
      return;
    }
  int index = 0;
  while (kWhiteNotes[index] != n) ++index;
  *x = octave * l.octaveWidth + index * l.octaveWidth / 7;
  *w = (index + 1) * l.octaveWidth / 7 - index * l.octaveWidth / 7;
  *h = l.whiteHeight;
}

// Releases the held note before striking the next, so at most one sounds; a negative note only
// releases.
void KeyboardPlay(int note, int velocity) {
  if (gSounding >= 0) SendNote(gSounding, 0);
  gSounding = -1;
  if (note < 0) return;
  SendNote(note, velocity);
  gSounding = note;
}

int ShowKeyboard(int size) {
  if (!CurrentSong()) return 0;
  gSize = std::clamp(size, 0, 2);
  OpenOrRaiseWindow(kKeyboardClass, -1, 0x105);
  if (WindowRec* w = KeyboardWindow()) FitWindow(w);
  return 1;
}

int KeyboardWindowCommand(int flags) {
  // With either of these flag bits set, the command only reports whether a song is open and shows
  // nothing.
  if (flags & 0x300) return CurrentSong() ? 1 : 0;
  return ShowKeyboard(gSize);
}

int32_t KeyboardClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  switch (reason) {
    case kReasonDraw: DrawKeyboard(window); return 0;
    case kReasonClick:
      // The casts keep the sign of each packed coordinate: 0xFFFF becomes -1, which the hit test
      // rejects.
      return ClickKeyboard(window, static_cast<int16_t>(argument & 0xFFFF), static_cast<int16_t>((argument >> 16) & 0xFFFF));
    default: return 0;
  }
}
