// The "Copy Events" command: the events of the cycle range (between the two
// locators) of a sequence, or of the selected sequences of a folder, are
// copied, moved, exchanged or cut to a destination position, repeated. The
// settings live in the song; the window edits them and runs the command.
#pragma once

#include <cstdint>

// The settings' place in the song header.
constexpr int kCopySourceField = 1824;       // int32 sequence, 0 or less: none
constexpr int kCopyDestinationField = 1828;  // int32 position
constexpr int kCopyEnteredField = 1832;      // int32 position as entered
constexpr int kCopyModeField = 1836;         // byte 0..8
constexpr int kCopyOptionField = 1837;       // byte, bit 0: a new launch instead of events
constexpr int kCopyRepeatField = 1838;       // int16
constexpr int kCopyLaunchOffsetField = 1840; // int32
constexpr int kCopyEventsWindowClass = 46;

enum CopyMode {
  kCopyMerge, kCopyReplace, kCopyInsert, kMoveMerge, kMoveReplace, kMoveInsert, kMoveRotate, kDirectSwap,
  kRemoveCycle, kCopyModeCount
};
extern const char* const kCopyModeNames[kCopyModeCount];

struct CopySettings {
  int32_t source = -1;
  int32_t destination = 0;
  int32_t entered = 0;
  uint8_t mode = kCopyMerge;
  uint8_t option = 0;
  int16_t repeat = 0;
  int32_t launchOffset = 0;
};
CopySettings ReadCopySettings();
void StoreCopySettings(const CopySettings& settings);

// Selects the events of a sequence in [from, to) and moves them by delta
// (positions).
void ShiftEventsRange(int32_t seq, int32_t from, int32_t to, int32_t delta);
// The copy for one sequence or (recursing into its selected launches, or
// all of them when nested) a folder; negative when a copy failed.
int CopyEventsIn(int32_t seq, int nested);
// Runs the command with the song's settings; 1 when it ran.
int CopyEventsCommand();
// The sequence of the front window, -1 (with the alert when asked) without.
int32_t FrontSeqNumber(bool alert);

int OpenCopyEventsWindow();
int CopyEventsWindowCommand(int flags);
