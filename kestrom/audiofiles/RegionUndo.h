// The audio file records that an undo step of the song keeps beside the
// events it saves: the files that the saved region events refer to (and
// their stereo partners) go into the undo song at their own ids, and undoing
// puts their regions back over the current records.
#pragma once

#include <cstdint>

// Copies into the current song (the undo song being filled) the records of
// the files that the audio region events of sequence `seq` of `from` use.
// Out of memory raises the song's out-of-memory flag, as the event copy does.
void SaveRegionFilesForUndo(uint8_t* from, int32_t seq);

// Puts the region tables saved in `undo` back into the current song's
// records of the same ids (a record is resized to the saved one's size; its
// other fields, which belong to the open file, stay). Returns the records
// restored; the engine is told of every region and 1032 is posted.
int32_t RestoreRegionFilesFromUndo(uint8_t* undo);
