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

// Another record of the current song with the same name and folder as
// record `id` (letter case ignored) that is not marked for removal; it is
// selected alone. -1 when there is none.
int32_t FindSameAudioFile(int32_t id);
// Adds audio files to the current song (nothing while audio records):
// without `spec` each file the user chooses until the dialog is cancelled,
// with it that file once. A file named with a split extension brings its
// other half when that exists with as many frames: the two are linked (the
// left file first). A file the song has already is not added again (it is
// selected; `region`, when given, gets a new region over the whole file of
// it); a file whose other half alone the song has is not added. The new
// file (and its partner) are selected alone and scrolled into view; with
// `post` 134 is posted. The id of the last file added or found, -1 when
// none; `region` the region to place (-1 when none).
int32_t AddAudioFiles(const FileSpec* spec, bool post, int32_t* region = nullptr);
