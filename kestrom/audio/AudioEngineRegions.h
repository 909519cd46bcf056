// Where the play list meets the engine: the stream file an open device
// holds for each of the song's audio files, and the engine's region
// provider, which answers a track's frame window with the segments of the
// play list's node list of that track's channel.
#pragma once

#include <cstdint>

struct AudioEngine;
struct AudioRegion;
struct StreamFile;

// The stream file device `kind` holds for audio file `file`, opened on the
// first request with the file's name and folder (one per file and engine; a
// stereo file needs the device's two-channel feature). Its number for the
// play list's nodes, 0 when the file cannot be streamed there.
int32_t StreamFileOfAudioFile(int kind, int32_t file);
// Closes every device's stream file of the file at `spec` (before the file
// is deleted: an open stream holds it). Called while the devices are
// stopped and no play list node names the file; the number closed.
struct FileSpec;
int32_t CloseStreamsOfFile(const FileSpec& spec);
// The stream file of a node's number (null when none or closed).
StreamFile* StreamFileOfNumber(int32_t number);

// When ReopenStreamsLater asked for it: every device's stream files of the
// marked audio files open their files again (a file may have been replaced
// while the engine was off) and the marks are cleared. Called while the
// devices are stopped, before they start.
void ReopenMarkedStreams();

// The region provider installed in every engine: the owner value is the
// track's channel record.
AudioRegion* EngineRegionProvider(int32_t owner, int32_t from, int32_t to);
// The MIDI provider installed in every engine: the owner value is the
// instrument slot's channel record; the play list's events of its
// instrument (indexes 0..3) in the frame window.
struct MidiQueueEntry;
int32_t EngineMidiProvider(int32_t owner, int32_t from, int32_t to, MidiQueueEntry* out, int32_t capacity);

// Fills the play list's services from the device table, the song's tempo
// list and the audio objects.
void ConnectPlayList();

// The level (bit 7 kept) and pan a track channel plays with: while an audio
// object shows the stereo track of its pair, that track's level split by its
// pan, the left channel hard left and the right one hard right; otherwise the
// mono track of its number; 90 and 64 without either.
void TrackChannelLevelPan(int kind, int channel, int* level, int* pan);
// The instrument, output and bus records of a device whose level is still
// unset take the level and pan of the object an audio object shows on them
// (a stereo object's pair hard left and right, the level split by its pan);
// records of objects nobody shows, and inputs, keep the device's own.
void ApplyShownObjectLevels(int kind);
