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

// Installs both steps in the update dispatch.
void InstallSongDispatch();
