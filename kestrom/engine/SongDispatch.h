// The song-level side of the update dispatch: before the windows see the
// messages of a user-interface step, each one is looked at for what it means
// to its song (a change marks the song modified, a change of the record
// track moves the thru object, a stop restores the sync source); after the
// windows, a pending screenset recall runs. User-interface thread.
#pragma once

#include <cstdint>

namespace updates {
struct UpdateMessage;
}

// Sets both modified bits of a song that is the block of an open document
// and holds a built song; anything else is left alone.
void MarkSongModified(uint8_t* song);
// Clears bit 0 (the song holds no changes since it was written).
void ClearSongModified(uint8_t* song);
// Whether a message code stands for a change of its song: bit 0x80 or
// 0x400, except the selection (1075) and 1033; 771 always.
bool MarksSongModified(int code);

void SongDispatchPass(const updates::UpdateMessage* messages, int count);
void AfterDispatchStep();

// A screenset (1..99) that a played meta event asks for: the engine notes
// it, the step after the dispatch recalls it when it is not the current one.
void RequestScreensetFromEngine(int32_t number);
int32_t PendingScreensetRequest();

// The record-window request of a played meta event: the value (data byte
// + 1) is kept unless one is pending; the step after the dispatch opens the
// song's recording settings for value 2 and clears it. Engine thread.
void RequestRecordWindow(int32_t value);
int32_t PendingRecordWindowRequest();
int32_t TakeRecordWindowRequest();

// The blink bits that blinking windows read: 262 toggles the bits of the
// mask, the end of each dispatch moves the mask one bit on (0 starts again
// at 1).
struct BlinkBitsRec {
  uint32_t mask = 1;
  uint32_t bits = 0;
};
BlinkBitsRec& SharedBlinkBits();

// The mark that the titles of a song's windows carry while the song holds
// changes not written.
constexpr const char* kModifiedMark = " *";
// Puts the mark on or takes it off the titles of the song's windows.
void RefreshSongTitles(uint8_t* song);

// Installs both steps in the update dispatch.
void InstallSongDispatch();
