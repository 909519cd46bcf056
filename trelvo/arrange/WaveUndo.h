// Undo steps of wave projects: before a destructive edit the span it
// changes is copied into a hidden wave project of its own (the undo copy),
// and the step is put at the front of the project's undo list. Undo and
// redo exchange the project's span with the copy, so one copy serves both
// directions.
#pragma once

#include "host/base/Types.h"

struct ProjectParams;

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// Undo types: the span replaced in place, about to be deleted, just inserted.
enum : LONG { UNDO_REPLACE = 1, UNDO_DELETE = 2, UNDO_INSERT = 4 };
// Undo states of a wave project.
enum : LONG { UNDO_STATE_NONE = 0, UNDO_STATE_UNDONE = 1, UNDO_STATE_REDONE = 2, UNDO_STATE_ADDED = 4 };

// "<project>_MM_DD_YY_HH_MM_SS_mmm" (the milliseconds right-aligned in three
// places) into `buffer` (MAX_PATH).
void MakeUndoFileName(const ProjektInfo* project, char* buffer);
// Two copies made within one millisecond would have one name, and the
// second would take over the first's open record and files: the name's
// millisecond field (its last three characters) is counted on until no
// open project and no file of the folder has it.
void MakeUndoNameFree(ProjectParams* params);
// Whether an edit with the operation code makes an undo step.
int IsWaveUndoEnabled(const ProjektInfo* project, LONG code);

// Copies frames start..end of the project into a new undo copy and records
// the step; the copy, or null when no step was made. Callers set the
// keep-running flag to 1 first and stop their edit when it is 0 afterwards
// (Escape during the copy, or "Cancel" when the disk is short).
ProjektInfo* AddUndoStep(ProjektInfo* project, LONG start, LONG end, LONG newStart, LONG newEnd, LONG type, LONG code,
                         int abortable);

// The undo copy alone: frames start..end of the project in a new hidden
// wave project of the undo folder (closing it deletes its files), with no
// step recorded; null when none was made (the keep-running flag as above).
ProjektInfo* MakeUndoCopy(ProjektInfo* project, LONG start, LONG end, LONG type, int abortable);
// Exchanges the frames of the project from `start` on with the whole copy
// (same channels and width): the copy then holds what the project held.
int ExchangeWithUndoCopy(ProjektInfo* project, ProjektInfo* copy, LONG start);

// Closes the undo copy of every step (its files go) and empties the list.
void FreeWaveUndoSteps(ProjektInfo* project);
int ClearWaveUndoSteps(ProjektInfo* project);

// One step back or forward; "No Undo available" / "No Redo available" when
// there is none.
int UndoWaveProject(ProjektInfo* project);
int RedoWaveProject(ProjektInfo* project);
// Direction 1 undo, 2 redo.
int ApplyWaveUndoStep(ProjektInfo* project, PlayListEntry* step, int direction);

// Exchanges the first min(lengthA, lengthB) samples of the two channels,
// copies the rest of the longer span into the other, then exchanges their
// bit resolutions and value ranges (channels of one sample width only).
int SwapSampleSpans(SampleInfo* a, SampleInfo* b, LONGLONG startA, LONGLONG startB, LONGLONG lengthA,
                    LONGLONG lengthB);
