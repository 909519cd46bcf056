// Undo snapshots of projects. After each edit of a virtual project a copy of
// its arrangement (per track the objects, display records and envelopes; the
// ranges, markers and the current range) goes to the front of the project's
// snapshot list, named by the operation and the time of day. Snapshots hold
// no samples: their tracks are tiny RAM channels.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

struct ProjektInfo;

// The "UndoFlags" setting: bit 0x1 turns snapshot undo of virtual projects on.
extern DWORD g_UndoFlags;
constexpr DWORD kUndoFlagsDefault = 3;
constexpr DWORD UF_SNAPSHOT_UNDO = 0x1;

// Takes a snapshot of the project (only with snapshot undo on or `force`, and
// not for a project with status 0x20000): drops the snapshots that were
// undone, drops the newest one when `mergeKey` is nonzero and equals the key
// of the previous call, drops one old snapshot when the list holds
// "UndoLevels" of them, then puts the new snapshot at the front. Returns it,
// or null when nothing was recorded (a snapshot that could not be built
// whole is deleted again).
ProjektInfo* SaveUndoSnapshot(ProjektInfo* project, UINT textId, int force, LONG mergeKey);

// Copies the snapshot at the undo position back into the project under the
// play and list locks. 1 when the number of tracks changed or the project
// gained or lost its markers (views must be rebuilt), else 0 (also when
// there is no snapshot at the position).
int RestoreUndoSnapshot(ProjektInfo* project);
// Undo and redo of a project. Wave projects go to their physical undo; a
// virtual project steps through its snapshots, or says why it cannot.
int UndoProject(ProjektInfo* project, int force);
int RedoProject(ProjektInfo* project);
// The physical undo of wave projects, set by the wave editing code; without
// one a wave project's undo and redo do nothing.
extern int (*g_UndoWaveProject)(ProjektInfo* project);
extern int (*g_RedoWaveProject)(ProjektInfo* project);
// Told after an undo (direction 1) or redo (2) of a virtual project stepped
// over `snapshot` (the step taken back or made again), and before a
// snapshot is freed: edits that keep data of their own beside a snapshot
// (samples drawn in place) put it back or let it go.
// Each such edit registers its pair of hooks once (a pair already there is
// not added again); all are told, in the order they came.
using SnapshotSteppedHook = void (*)(ProjektInfo* project, ProjektInfo* snapshot, int direction);
using SnapshotFreedHook = void (*)(ProjektInfo* snapshot);
void AddSnapshotHooks(SnapshotSteppedHook stepped, SnapshotFreedHook freed);
// After a mixer change: drops the redo snapshots and copies every track's
// mixer settings into the newest snapshot.
void RefreshNewestSnapshotMixer(ProjektInfo* project);
// The display records of all tracks and the current range into the snapshot
// at the undo position (virtual projects with snapshot undo on).
void UpdateUndoSnapshotRange(ProjektInfo* project);

// Unlinks one snapshot from the project's list and frees it.
void DeleteUndoProjekt(ProjektInfo* snapshot, ProjektInfo* project);
// Deletes snapshots from the oldest on until none (`all`) or one is left.
void ClearUndoSnapshots(ProjektInfo* project, int all);
// Deletes the snapshots in front of the undo position (the ones undone).
void DropRedoSnapshots(ProjektInfo* project);
void DeleteAllUndoSnapshots(ProjektInfo* project);

// "<text>\t<HH:MM:SS>" with the string-table text ("Unknown" for 0) and the
// local time of day.
void FormatUndoText(UINT textId, char* out, size_t size);
