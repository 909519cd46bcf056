// Screensets: stored arrangements of a song's windows (which class windows
// are open, where and how large, and the frame window's placement), kept as
// 142-byte records in the song's first object table and recalled by number
// from the digit keys.
#pragma once

#include <cstdint>
#include <functional>

struct WindowRec;

namespace ScreensetField {
enum : int {
  ClassWord = 2,
  Number = 4,
  Type = 6,      // 2: a screenset record
  Index = 8,     // 0 .. 30 are recalled
  Complete = 9,  // 1: the class word is complete; 0: its low five bits, class 24 meaning 35
  X = 10,
  Y = 12,
  Width = 14,
  Height = 16,
  ViewState = 42,  // 60 bytes of the view from its class word on
  MaxX = 34,
  MaxY = 36,
  Zoom = 102,
  Lock = 106,
  MinX = 116,
  MinY = 118,
  ShowState = 120,
};
}  // namespace ScreensetField
constexpr int kScreensetRecordSize = 142;
constexpr uint16_t kFrameRecordClass = 0x7FFF;
constexpr int kSongScreenset = 294;
constexpr int kScreensetInhibit = 887;

// The record of screenset `number` with an index (-1: any), or null.
uint8_t* FindScreensetRecord(uint8_t* song, int number, int index);
int CountScreensetRecords(uint8_t* song, int number);
void DeleteScreensetRecords(int number);

void StoreScreenset();
// The count of windows opened in the low 16 bits (3 for the default windows).
int32_t RecallScreenset(int number);
int RecallScreensetEntry(int index);
void SetCurrentScreenset(int number);
int CurrentScreenset();
bool CurrentScreensetLocked();
// True when the lock flag changed.
bool ApplyScreensetLock(int number);
// Locks or unlocks the current screenset (stores it first).
void ToggleScreensetLock();
void CopyScreensets(uint8_t* sourceSong, int from, int to);
// A job that recalls a screenset at the next idle step.
void PostRecallScreenset(int number);
bool ScreensetRecallInProgress();
// Walks the window records of the current screenset (class 0: all).
void ForEachScreensetWindow(uint16_t classWord, const std::function<void(uint8_t* record)>& callback);

// What opens a window of a class word for a sequence at a rectangle (a test
// replaces it); the window, or null.
using ScreensetOpenFunction = std::function<WindowRec*(uint16_t classWord, int32_t sequence)>;
ScreensetOpenFunction& ScreensetOpener();
// The class word of a program window (0 for none).
uint16_t WindowClassWord(const WindowRec* window);

// The sequencer's key step: key commands first, then the digits recall
// screensets (1 .. 9; with Alt two digits make the number). 0 when taken.
int ScreensetKeyHandler(int vk, int modifiers, bool keypad);

// Notes whether an editor window (a window with a view) is in front when a
// key comes.
void RememberFrontWindow();
bool EditorWasInFront();
