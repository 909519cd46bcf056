// The playable on-screen keyboard (window class 31) in three sizes: a press
// plays the key under the mouse on the current instrument, a drag across
// the keys moves the note along, releasing ends it.
#pragma once

#include <cstdint>

struct WindowClassRec;
struct WindowRec;

constexpr int kKeyboardClass = 31;
constexpr int kKeyboardLowestNote = 36;
constexpr int kKeyboardOctaves = 5;

struct KeyboardLayout {
  int octaveWidth;
  int whiteHeight;
  int blackHeight;
  int blackWidth;
  int blackOffsets[5];  // left edges of the black keys in an octave
};
const KeyboardLayout& KeyboardLayoutOf(int size);
int& KeyboardSize();

// The key under a point of the keyboard (in the layout of `size`): the note
// (0..127) and the velocity (1..127) by the height of the press; false off
// the keys.
bool KeyboardKeyAt(int size, int x, int y, int* note, int* velocity);
// The rectangle of a key.
void KeyboardKeyRect(int size, int note, int* x, int* y, int* w, int* h);

// Plays a key change: a note-off (note-on, velocity 0) for the sounding
// key, a note-on for the new one (note -1: only the note-off).
void KeyboardPlay(int note, int velocity);
// The key sounding now, -1 none.
int KeyboardSoundingNote();

// Opens or raises the keyboard window in a size (0..2).
int ShowKeyboard(int size);
int KeyboardWindowCommand(int flags);
int32_t KeyboardClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
