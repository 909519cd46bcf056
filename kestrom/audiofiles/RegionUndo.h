// The audio file records that an undo step of the song keeps beside the
// events it saves: the files that the saved region events refer to (and
// their stereo partners) go into the undo song at their own ids, and undoing
// puts their regions back over the current records.
#pragma once

#include <cstdint>
#include <vector>

// Copies into the current song (the undo song being filled) the records of
// the files that the audio region events of sequence `seq` of `from` use.
// Out of memory raises the song's out-of-memory flag, as the event copy does.
void SaveRegionFilesForUndo(uint8_t* from, int32_t seq);

// Puts the region tables saved in `undo` back into the current song's
// records of the same ids (a record is resized to the saved one's size; its
// other fields, which belong to the open file, stay). Returns the records
// restored; the engine is told of every region and 1032 is posted.
int32_t RestoreRegionFilesFromUndo(uint8_t* undo);

// "Region Sort" and the other audio window steps: every file with selected
// regions is marked (`scratch` = id + 1, the others 0) and an undo step of
// the audio window kind is made with `label`. Returns MakeUndo's result.
int MarkFilesForUndo(const char* label);

// Copies the marked records of `from` (and their partners) into the current
// (undo) song; each copied region's `oldIndex` names the place it has in the
// song's record, which starts as its own index.
void SaveMarkedFilesForUndo(uint8_t* from);

// Tells the audio window undo step that the regions of file `id` moved:
// region i of the saved copy is now at newIndex[i]. Does nothing when the
// current step is not the audio window's.
void NoteRegionPlacesForUndo(int32_t id, const std::vector<int32_t>& newIndex);

// Puts the marked records' regions back in their saved order and renumbers
// the song's region events so that each still names the region it named
// (regions added since the step stay, behind the saved ones). A record whose
// regions cannot be matched is left as it is; returns the records restored,
// or -1 when any was left.
int32_t RestoreMarkedFilesFromUndo(uint8_t* undo);
