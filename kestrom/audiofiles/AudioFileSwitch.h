// The song's audio files let go while the audio engine is switched off (the
// program in the background, another program may change them) and taken
// back when it is switched on again: sizes that changed are taken over and
// the engine's streams of every file are opened again at its next start.
#pragma once

#include <cstdint>

// Flags bits of an audio file record.
constexpr uint8_t kClosedForSwitch = 0x80;  // closed by CloseAllAudioFiles
constexpr uint8_t kReopenStreams = 0x40;    // the engine's streams open again

// Closes every open audio file, remembering it. The number closed.
int32_t CloseAllAudioFiles();
// Opens every remembered file again (read/write, else read-only), takes
// over a size that changed meanwhile (frames from the data after the
// header) and brings the regions within the file; then ReopenStreamsLater.
// The number of regions changed.
int32_t ReopenAllAudioFiles();
// Marks every record's streams for reopening at the engine's next start.
void ReopenStreamsLater();
// Set by ReopenStreamsLater until the engine has reopened the streams.
bool& StreamReopenPending();
