// One undo step and one clipboard, each a complete song block of its own in
// a relocatable handle. Saving an undo step or copying makes that song
// current for a moment, initialises it and copies the affected objects into
// fixed slots of its tables; undoing and pasting copy them back.
#pragma once

#include <cstdint>
#include <string>

#include "kestrom/platform/Memory.h"

// Undo types.
enum : int {
  kUndoNone = 0,
  kUndoInvalid = 1,
  kUndoSeq = 2,
  kUndoTwoSeqs = 3,
  kUndoAudioAndLaunches = 4,
  kUndoLaunches = 5,
  kUndoLaunchesNoRestore = 6,
  kUndoLaunchesAndTempo = 7,
  kUndoTempo = 8,
  kUndoTable16 = 11,
  kUndoGlobal = 12,
  kUndoTable22 = 13,
  kUndoTable15 = 14,
  kUndoAudioWindow = 19,
  kUndoAudioConfig = 20,
};

// Clipboard types.
enum : int {
  kClipEvents = 1,
  kClipTempo = 2,
  kClipHyperSet = 4,
  kClipAudio = 5,
  kClipEnvironment = 6,
  kClipTable22 = 7,
  kClipGlobal = 13,
  kClipEventsAlias = 14,
  kClipShellObject = 15,
};

constexpr int32_t kScrapStartSize = 0xA400;  // 41984
constexpr int32_t kScrapReserve = 33000;

struct UndoStateRec {
  int type = 0;
  int32_t first = 0, second = 0;
  int saving = 1;  // 0 while MakeUndo or PerformUndo runs
};
struct ClipboardStateRec {
  int type = 0;
  int appendCounter = 0;
};
UndoStateRec& UndoState();
ClipboardStateRec& ClipboardState();
Handle& UndoHandle();
Handle& ClipboardHandle();

int SetScrapHandleSize(Handle h, int32_t length);
uint8_t* ResizeBufferHandle(Handle* variable, int32_t length);
void SetUndoLabel(const char* text);
const char* UndoLabel();
void SetUndoText(const char* text);
const char* CurrentUndoText();
// The key-command text of the Undo menu item, and whether the word "Undo"
// follows the label (the Japanese order).
std::string& UndoKeyText();

// Undo type 20's copy of the audio configurations: saved from `song` into
// the current (undo) song, or restored from the undo song `song` into the
// current one. The audio side installs it.
using AudioConfigSnapshotFn = int (*)(uint8_t* song, bool restore);
AudioConfigSnapshotFn& AudioConfigSnapshotHook();

// The audio side's part of an undo step: told when a new step is made
// (before it is saved) and after a step was undone. Null does nothing.
using UndoStepHookFn = void (*)();
UndoStepHookFn& UndoStepMadeHook();
UndoStepHookFn& UndoPerformedHook();

int MakeUndo(int type, int32_t a, int32_t b);
int MakeUndoOne(int type, int32_t a);
void PerformUndo();
// Set when the Undo command asks no confirmation.
bool& NoUndoConfirmation();
void RestoreUndoSelection();

int CopyToClipboard(int type, int32_t a);
int CopyEventsToClipboard(int32_t a);
int CutToClipboard(int type, int32_t a);
int CutEventsToClipboard(int32_t a);
int PasteFromClipboard(int type, int32_t a, int32_t position, int track);
int PasteEvents(int32_t a);
// The hyper editor's sets (table 15): a copy of one set, and its paste over
// set `set` (a new set when it names none); the set's number or -1.
constexpr int kHyperSetTable = 15;
int CopyHyperSet(int32_t set);
int32_t PasteHyperSet(int32_t set);
// Whether a paste of the audio window's files opens each copy.
bool& PasteOpensAudioFiles();
// True while a multiple-paste run is active.
bool& MultiplePasteRun();

uint8_t* ScrapSongOfType(int type);
int IsScrapSong(const uint8_t* song);
void LockScrapSongs();
void UnlockScrapSongs();
void KeepScrapSongs();
