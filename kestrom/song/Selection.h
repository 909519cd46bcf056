// Event selection: the selection bit of each event (bit 7 of byte 5) set and
// cleared on a list, by click with modifiers, by position range, by track,
// by channel or pitch, and through the folder tree, which also drives solo.
// The operations leave the last one or two newly selected events in the
// SelectionMemory and post update 1075 so that windows redraw what changed.
#pragma once

#include <cstdint>

// Modifier bits of a click.
enum : int { kModToggle = 0x04, kModRange = 0x08, kModMarquee = 0x10 };

int DeselectEvents(uint8_t* list);
int SelectAllEvents(uint8_t* list);
void FlipAllSelection(uint8_t* list);
void FlipSelection(uint8_t* event);
int CountSelected(int table, int32_t entry);
int SelectEvent(int table, int32_t entry, uint8_t* event, int modifier, bool force);
int SelectEventRange(int table, int32_t entry, uint8_t* event, int modifier, bool force);
void PostSelectionUpdate(int count, int32_t sequence);
int SelectEventsInRange(int table, int32_t entry, int32_t from, int32_t to, int track, int flags, bool post);
int RestrictSelectionToRange(int table, int32_t entry, int32_t from, int32_t to, int track, bool post);
int DeselectOnTrackInRange(int table, int32_t entry, int32_t from, int32_t to, int track);
void SelectParentLaunch(int32_t sequence, int flags);
// Selects alone the launch before (mode 0) or after (mode 1) the selected
// launch on a track (given as its minus-track value); the launch, or null.
uint8_t* SelectNeighbourLaunch(int minusTrack, int32_t folder, int mode);
void SetLaunchFlagBits(int table, int32_t entry, int bits, bool on, int32_t from, int32_t to);
void SelectByLaunchFlags(int table, int32_t entry, int bits, int mode);
int SelectByChannelOrPitch(int32_t sequence, int mode, int value);
int DeselectSeq(int32_t sequence, bool post);
int SelectAllSeq(int32_t sequence);
void SetTreeSelection(int32_t target, bool exclusive);
void ClearSoloTree(int32_t folder);
// The operations on the current window's sequence, which is the program's
// current sequence (CurrentSequence()); each posts update 1075.
int& ModifierWord();
int SelectEventInWindow(uint8_t* event, int modifier);
int SelectEventInWindowNow(uint8_t* event);
int SelectAllInWindow();
int DeselectAllInWindow();
void FlipSelectionInWindow();
// From the cycle start to the largest locator; with a modifier it only
// restricts the selection to that range.
int SelectInCycle(int modifier);
// The number of flips of the last range selection.
int LastRangeFlips();
