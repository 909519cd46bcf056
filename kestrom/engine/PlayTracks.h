// Play tracks: at each locate the engine builds a list of the regions that
// play from the position (the root folder's launches, the tempo list) and of
// timed calls (MIDI clock, scheduled note-offs), ordered by the position at
// which each is next due; launch events met while playing add tracks, and
// looping launches repeat their region. The records come from a pool
// allocated at engine start. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrom/engine/EngineServices.h"

constexpr size_t kPlayTrackPool = 704;
constexpr int32_t kTrackFinished = 0x7F000000;

// Allocates the pool (nothing when a pool of that size is there); false
// after "[3][Not enough Memory|(playtracks)][ABORT]".
bool AllocatePlayTracks(size_t count = kPlayTrackPool);
size_t PlayTrackPoolSize();

// Builds the play tracks at the stop position when the song's engine state
// is 0 (rebuild), chasing what comes before it.
void RebuildAtPosition(uint8_t* song);
// The play tracks of the song at a position: the root folder, the tempo list
// and the MIDI clock.
void BuildPlayTracks(uint8_t* song, int32_t position);
// Processes every track due up to a position.
void PlayTracksUpTo(uint8_t* song, int32_t position);
// The due position of the first track (0x7FFFFFFF when none).
int32_t FirstDuePosition();
// Starts a track for a launch event (0x20) met by a track (null: the root).
void StartLaunchTrack(uint8_t* song, uint8_t* launch, const PlayTrack* parent);
// Schedules a routine at a position with a stored event (12 bytes, or null)
// and a data word; kind 3 is a pending note-off, which runs at once when the
// pool is empty. False when nothing was scheduled.
bool AddTimedCall(void (*routine)(PlayTrack*), int32_t position, const uint8_t* event, int32_t user, uint8_t kind);
// Runs the pending note-offs of the list now and frees them.
void RunPendingNoteOffs();
// The tempo event a track met: it becomes the engine's tempo (only noted
// during the chase).
void NoteTempoEvent(uint8_t* song, const uint8_t* event);
// Makes a tempo event the song's and the engine's tempo from its position
// on; the send-ahead follows.
void ApplyTempoEvent(uint8_t* song, const uint8_t* event);
// The send-ahead for a tempo from the audio latency.
void UpdateSendAhead(int32_t tempo);
// While stopped: plays the song's events from `start` for `length`
// positions at once (at most 1000 steps; what lies before `start` is only
// chased) and ends the notes it played; the tracks are then built again at
// the song position. Engine thread (engine request 20).
void PreviewRange(uint8_t* song, int32_t start, int32_t length);
// Frees every track (pending note-offs first run when `flush`).
void ReleasePlayTracks(bool flush);
int ActivePlayTracks();
// Launches that found the pool empty.
int& DroppedTracks();
// Set while the tracks before a locate are played without output: launches
// start their tracks and tempo events become current, nothing is sent.
bool& ChaseOnly();
// Positions by which output runs ahead of the song position (the audio
// engine's output latency at the tempo, set at each locate).
int32_t& SendAhead();
// The audio engine's output latency in µs while it plays audio: what the
// send-ahead is made of (0 while no audio plays).
int64_t& AudioPlaybackLatencyUs();
