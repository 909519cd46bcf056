// Helpers on event lists shared by the recorder, the editors and the song
// model: tagged extra cells behind an event (the sequence an audio region
// plays), the thinning of recorded controller and note streams, and the
// scaling of a folder's timing.
//
// An extra cell is a continuation cell behind an event's own cells whose top
// byte is a tag (bit 7 set, as in every continuation cell) and whose bytes
// 4-5 hold an int16 value.
#pragma once

#include <cstdint>

constexpr uint8_t kRegionSequenceTag = 0xBD;  // on an audio region: the sequence that plays it

// Selection flag of RemoveTagFromEvents: every event, not only the selected.
constexpr int kTagAllEvents = 0x400;

// The extra cell with the tag, or null (also for statuses without a fixed
// cell count and when the event's own continuation cells are missing).
uint8_t* FindExtraCell(uint8_t* event, uint8_t tag);
// The existing or a newly inserted extra cell (value 0); null when the song
// block cannot grow. The event does not move.
uint8_t* AddExtraCell(uint8_t* event, uint8_t tag);
// 1 when a cell with the tag was removed.
int RemoveExtraCell(uint8_t* event, uint8_t tag);
// Removes the tag's extra cell from the selected events of a table entry
// (every event with kTagAllEvents).
void RemoveTagFromEvents(int table, int32_t entry, uint8_t tag, int flags);
// Ties an audio region event to the sequence that plays it (a negative
// number takes a new sequence slot); the sequence gets the region's length.
// Needs 1000 bytes free in the song block; other events are left alone.
uint8_t* AttachRegionSequence(uint8_t* event, int32_t sequence);
void SetLaunchSeq(uint8_t* event, int32_t sequence);

// Removes the earlier events of a recorded stream that lie within the
// status's thinning window before a later equal one; 1 when any was removed.
int ThinEvents(int32_t sequence);
// Scales every event position of the folder and of the sequences launched
// below it by to/from around bar 1 (note lengths as well).
void ScaleFolderTime(int32_t folder, int32_t from, int32_t to);
