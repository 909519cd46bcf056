// Repeat Objects: the selected objects of the front editor (events, sequence
// launches, tempo or global events) copied several times one after the
// other, the distance rounded as the settings ask, with one undo step. The
// settings live in the song; the small window "Repeat Objects" edits them
// and carries out the repeat.
#pragma once

#include <cstdint>

// The settings' place in the song header: the number of copies (int16),
// the adjustment (byte 0..8) and whether sequences repeat as aliases.
constexpr int kRepeatCountField = 1820;
constexpr int kRepeatAdjustField = 1822;
constexpr int kRepeatAliasField = 1823;
constexpr int kRepeatWindowClass = 45;

enum RepeatAdjustment {
  kAdjustAuto, kAdjustNone, kAdjustBar, kAdjustBeat, kAdjustFormat, kAdjust96, kAdjustSeconds, kAdjustFrames,
  kAdjustQFrames, kAdjustCount
};
extern const char* const kAdjustmentItems[kAdjustCount];

struct RepeatSettings {
  int16_t count = 0;  // stored count n: n + 1 copies
  uint8_t adjustment = kAdjustAuto;
  bool aliases = false;
};
RepeatSettings ReadRepeatSettings();
void StoreRepeatSettings(const RepeatSettings& settings);

// The repeat distance of the selected objects of a list (0: nothing
// selected); the start position goes to *start.
int32_t RepeatDistance(int table, int32_t entry, int adjustment, int32_t* start);
// Repeats the selection of a list: the number of copies made, -1 when the
// undo step could not be saved or nothing is selected.
int RepeatSelection(int table, int32_t entry, const RepeatSettings& settings);

// The window: the folder it works on, or a negative value when there is
// nothing to repeat.
int32_t OpenRepeatDialog();
// The window's button.
int DoRepeat();
int RepeatObjectsCommand(int flags);
