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

// The clipboard's side of the region events (clipboard type 1). On copy,
// the current song is the clipboard song: the records of the files that the
// region events of its sequence `seq` use (and their partners) are copied
// into it from `from` at their own ids.
void CopyAudioRefsToClip(uint8_t* from, int32_t seq);

// On paste: every selected region event of sequence `seq` of the current
// song names a file of `clip`; it is given the current song's record of the
// same file (same name, folder and length; a copy of the clipboard's record
// is added when the song has none) and a region of the same span in it (a
// copy of the clipboard's region is added when the file has none). An event
// whose file the clipboard does not hold, or that cannot be given one, is
// removed. Returns the number of events that now name another file or
// region; the play list is marked stale when any does.
int32_t TakeOverAudioRefs(uint8_t* clip, int32_t seq);

// Clipboard type 5, the audio window's Copy and Cut: the selected records of
// `from` are copied into the current (clipboard) song at their own ids.
void CopyAudioSelectionToClip(uint8_t* from);

// The audio window's Paste of that clipboard: every selected record of
// `clip` whose file (name and folder, letter case ignored) the current song
// does not have is added as a new record, numbered after the highest order,
// its run-time state reset and its regions unused; copied halves of a linked
// pair are linked again; with `open` each copy is opened (its file searched
// for nowhere else). A file the song has already is named in an alert
// instead. 1048 is posted at the end. Returns the records added.
int32_t PasteAudioFiles(uint8_t* clip, bool open);
