// Finding the files of a song's audio file records: the record's folder,
// the folder where this pass found a file before, the song's own folder,
// then the user's answer to the not-found question.
#pragma once

#include <cstdint>

#include "kestrom/platform/Files.h"

struct SearchContext {
  int32_t found = 0;  // nonzero after a file was found elsewhere than its record said
  int16_t drive = 0;
  char folder[kFileSpecField] = {};
  // The not-found question: 0 [Skip|Locate], 2 [Skip All|Locate], 3 after
  // Locate, -1 after Skip All (no more questions), 4 the file dialog at
  // once (a locate the user asked for).
  int16_t mode = 0;
};

// Finds and opens the record's file, reads its header and overview; 1 when
// the record is usable, -1 when not. A null context searches nowhere else and
// asks nothing.
int32_t OpenAudioFileSearched(uint8_t* record, SearchContext* context);
// The user locates a missing file: the file dialog at once (the places the
// record names are tried first); 1 when found and usable, the audio play
// list then marked for rebuilding.
int32_t LocateAudioFile(uint8_t* record);
// Every record of the current song opened with one search context; the
// regions brought in line with the files' lengths.
void CheckSongAudioFiles();
