// Songs as documents: the callbacks the platform's documents call for a
// song (activate, new, file opened, close, revert, write), the song memory
// balance that keeps every song block at its used size plus an equal share
// of the free memory, and the helpers that tie songs to documents.
#pragma once

#include <cstdint>

#include "kestrom/platform/Memory.h"

struct FileSpec;

constexpr int32_t kNewSongBlockSize = 120000;
constexpr int32_t kMinimumFreeForOpen = 40000;
constexpr int32_t kBalanceReserve = 6000;

Handle InstallDocCommands(Handle document);
int32_t SongActivate(intptr_t unused);
int32_t SongDeactivate(intptr_t unused);
int32_t SongNewDoc(intptr_t unused);
int32_t SongOpened(intptr_t unused);
// Called when a song has been loaded: brings its wave player key map into
// the wave player (set by the program; none in the tests).
void (*&LoadedSongWaveMap())();
int32_t SongClose(intptr_t unused);
int32_t SongRevertBefore(intptr_t document);
// Whether a document's song holds changes not yet saved.
int32_t SongModified(Handle document);
void SongMemoryBalance();
// The balance as a job of the job ring.
void SongMemoryBalanceJob(intptr_t, intptr_t, intptr_t);
void MakeDocumentCurrent(Handle document);
// Makes the song of a document the shell's current song.
void SelectSong(Handle document);
Handle DocumentOfSong(const uint8_t* block);
uint8_t* SongPtr(Handle song);
uint8_t* CurrentWindowSong();
int32_t ImportMidiFile(int flags);
// Unbinds the current document from its file after an older song was
// converted, so that the converted song never replaces the file.
void DetachConvertedSong();
// The current document's file name, without its extension, becomes the name
// of the current song's root folder.
void NameRootFromDocument();
// What follows a save that did not switch songs.
void AfterSongSave();
int32_t ReadFileToHandle(Handle handle, const FileSpec* fileSpec, int32_t* size);
// Set while a screenset recall is in progress.
bool& ScreensetLock();
