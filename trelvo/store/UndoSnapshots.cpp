/*
 * Keeps each project's undo history as a list of ProjektInfo copies, newest at the head, and steps
 * through it. pi_UndoPosition is the index, counted from the head, of the snapshot that stands for
 * the project's present state; 0 is the newest. SaveUndoSnapshot drops what lies in front of that
 * position, builds a record with NewSnapshotRecord and FillSnapshot and puts the position back to
 * 0. UndoProject and RedoProject move the position by one, let RestoreUndoSnapshot copy that
 * snapshot into the project, then tell the registered hooks. Snapshots leave the list through
 * DeleteUndoProjekt, which tells the hooks first.
 */
#include "trelvo/store/UndoSnapshots.h"

#include <cstring>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Locks.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

DWORD g_UndoFlags = kUndoFlagsDefault;
int (*g_UndoWaveProject)(ProjektInfo* project) = nullptr;
int (*g_RedoWaveProject)(ProjektInfo* project) = nullptr;
namespace {
// Either half of a pair may be null; the two Tell functions skip the missing one.
struct SnapshotHooks {
  SnapshotSteppedHook stepped;
  SnapshotFreedHook freed;
};
// The list is built on first use, so a pair can be registered from another module's static
// initialization without depending on the order of initialization.
std::vector<SnapshotHooks>& Hooks() {
  static std::vector<SnapshotHooks> hooks;
  return hooks;
}
void TellStepped(ProjektInfo* project, ProjektInfo* snapshot, int direction) {
  // A hook must not register a further pair while it is being told: push_back may move the vector
  // this loop is walking.
  for (const SnapshotHooks& h : Hooks())
    if (h.stepped) h.stepped(project, snapshot, direction);
}
void TellFreed(ProjektInfo* snapshot) {
  for (const SnapshotHooks& h : Hooks())
    if (h.freed) h.freed(snapshot);
}
}  // namespace

void AddSnapshotHooks(SnapshotSteppedHook stepped, SnapshotFreedHook freed) {
  for (const SnapshotHooks& h : Hooks())
    if (h.stepped == stepped && h.freed == freed) return;
  Hooks().push_back({stepped, freed});
}

namespace {

constexpr const char* kSourceName = "UNDO";
constexpr LONG kProjectClass = 7;
// Two bits, 0x100000 and 0x20000; every other status bit is clear in a snapshot.
constexpr DWORD kKeptStatus = 0x120000;
constexpr UINT kTextNoRedo = 21283;
constexpr UINT kTextNoUndo = 21284;
constexpr UINT kTextUndoNotActivated = 21285;

// The key of the last snapshot, for merging consecutive edits of one kind.
LONG gMergeKey = 0;

ProjektInfo* Newest(ProjektInfo* p) { return FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots); }
ProjektInfo* Oldest(ProjektInfo* p) { return static_cast<ProjektInfo*>(ListLast(&p->pi_UndoSnapshots)); }

ProjektInfo* NewSnapshotRecord(ProjektInfo* p) {
  auto* s = static_cast<ProjektInfo*>(MyGlobalAlloc(sizeof(ProjektInfo), kProjectClass, 0));
  if (!s) return nullptr;
  // pi_Mode is the counter tied to pi_Channels, so throughout this code it is the number of
  // tracks.
  InitList(&s->pi_Channels, &s->pi_Mode);
  InitList(&s->pi_Ranges, &s->pi_RangeCount);
  InitList(&s->pi_List3, &s->pi_List3Count);
  InitList(&s->pi_Markers, &s->pi_MarkerCount);
  InitList(&s->pi_UndoSnapshots, &s->pi_UndoSnapshotCount);
  InitList(&s->pi_UndoSteps, &s->pi_UndoStepCount);
  InitList(&s->pi_MixerChannels, &s->pi_MixerChannelCount);
  s->pi_Rate = p->pi_Rate;
  s->pi_Type = p->pi_Type;
  s->pi_Displays = p->pi_Displays;
  s->pi_SnapshotValue = p->pi_SnapshotValue;
  s->pi_RangeInfo = p->pi_RangeInfo;
  for (int d = 0; d < 3; ++d) {
    s->pi_VisibleStartChannels[d] = p->pi_VisibleStartChannels[d];
    s->pi_VisibleEndChannels[d] = p->pi_VisibleEndChannels[d];
  }
  s->pi_Status = p->pi_Status & kKeptStatus;
  std::memcpy(s->pi_Text1, p->pi_Text1, sizeof s->pi_Text1);
  std::memcpy(s->pi_Text2, p->pi_Text2, sizeof s->pi_Text2);
  // Fixed values from here to the beat unit: the project's own time format, tempo and beat are not
  // recorded, and RestoreUndoSnapshot leaves those of the project as they are.
  s->pi_TimeFormat = 1;
  s->pi_MinusOne[0] = s->pi_MinusOne[1] = -1;
  s->pi_Tempo = 120.0;
  s->pi_Resolution = 384;
  s->pi_Beats = 4;
  s->pi_BeatUnit = 4;
  s->pi_Length = p->pi_Length;
  // A snapshot with a nonzero mark is spared when SaveUndoSnapshot makes room at the old end of
  // the list; new ones start unmarked.
  s->pi_UndoMark = 0;
  return s;
}

// Copies of every entry of a range or marker list.
bool CopyEntries(ProjektInfo* snapshot, ListHeader* from, ListHeader* to, LONG* count) {
  // Appends without clearing, so the target list must be empty beforehand. The first argument is
  // the project that gets the copies: the snapshot when saving, the edited project when restoring.
  for (auto* e = FirstEntry<PlayListEntry>(from); e; e = NextEntry(e)) {
    PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
    if (!c) return false;
    CopyObjectData(snapshot, c, e, OC_OBJECT_ID | OC_NO_RESAMPLER);
    // Linked as soon as it is filled, so when a later entry fails the copies made so far belong to
    // the list and go with it.
    AddListTail(to, c, count);
    // The copy refers to the same sample as the original and takes a lock of its own on it.
    if (c->ple_SI) LockSample(c->ple_SI);
  }
  return true;
}

bool CopyEnvelopes(const SampleInfo* from, SampleInfo* to) {
  // Settings are overwritten but points are appended. The target must therefore have no points
  // yet, as in a new snapshot track or after FreeEnvelopePoints.
  for (int k = 0; k < 4; ++k) {
    const EnvelopeRecord& a = from->si_Envelopes[k];
    EnvelopeRecord& b = to->si_Envelopes[k];
    b.er_Active = a.er_Active;
    b.er_Color = a.er_Color;
    std::memcpy(b.er_Settings, a.er_Settings, sizeof b.er_Settings);
    for (auto* pt = FirstEntry<RubberListEntry>(const_cast<ListHeader*>(&a.er_Points)); pt; pt = NextEntry(pt)) {
      RubberListEntry* c = CreateRubberListEntry(kSourceName, __LINE__);
      if (!c) return false;
      c->rle_Position = pt->rle_Position;
      c->rle_Value = pt->rle_Value;
      c->rle_Factor = pt->rle_Factor;
      c->rle_Flags = pt->rle_Flags;
      c->rle_Flags2 = pt->rle_Flags2;
      AddListTail(&b.er_Points, c, &b.er_Count);
    }
  }
  return true;
}

// The tracks with their objects, display records and envelopes, then the
// ranges and markers. False when an entry or a track could not be had.
bool FillSnapshot(ProjektInfo* p, ProjektInfo* s) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
    // Ten samples of 16 bits in RAM are just a carrier for the track's records; the length of the
    // real track is in pi_Length.
    SampleParams params{};
    params.sp_Length = 10;
    params.sp_Bits = 16;
    params.sp_CreationFlags = SI_RAM;
    SampleInfo* st = CreateSample(s, &params, nullptr, 1);
    if (!st) return false;
    // The track joins the snapshot before it is filled, so that a failure further down leaves
    // nothing outside the record that SaveUndoSnapshot then deletes.
    AddListTail(&s->pi_Channels, st, &s->pi_Mode);
    {
      // One hold of the list lock for the track's objects: each entry's own
      // list steps then take it again without waiting.
      CListLock lock;
      if (!CopyTrackObjects(s, t, st, 0, p->pi_Length, kCopyIntoSnapshot)) return false;
    }
    std::memcpy(st->si_Displays, t->si_Displays, sizeof st->si_Displays);
    // Mind the order of arguments: the target track comes first here, while CopyTrackObjects takes
    // the source track first.
    CopyMixerChannelSettings(s, st, t, 5);
    st->si_TrackKind = t->si_TrackKind;
    st->si_Effects.te_Value = t->si_Effects.te_Value;
    if (!CopyEnvelopes(t, st)) return false;
  }
  return CopyEntries(s, &p->pi_Ranges, &s->pi_Ranges, &s->pi_RangeCount) &&
         CopyEntries(s, &p->pi_Markers, &s->pi_Markers, &s->pi_MarkerCount);
}

ProjektInfo* SnapshotAt(ProjektInfo* p, LONG index) {
  // Null when the index lies past the oldest snapshot or the list is empty.
  ProjektInfo* s = Newest(p);
  for (LONG i = 0; s && i < index; ++i) s = NextEntry(s);
  return s;
}

// A track for a project that has fewer tracks than the snapshot to restore:
// an empty RAM track like those of a new virtual project, with the default
// effect block and the first track's display records.
SampleInfo* NewRestoreTrack(ProjektInfo* p, const SampleInfo* first) {
  SampleParams params{};
  params.sp_Length = 10;
  params.sp_Bits = 16;
  params.sp_CreationFlags = SI_RAM;
  SampleInfo* t = CreateSample(p, &params, nullptr, 1);
  if (!t) return nullptr;
  t->si_Rate = p->pi_Rate;
  if (const TrackEffectBlock* block = GetDefaultTrackEffectBlock()) {
    t->si_Effects = *block;
    RebuildTrackEffectRuntime(p, &t->si_Effects, 0);
  }
  // Without a first track the display records stay as CreateSample left them.
  if (first) std::memcpy(t->si_Displays, first->si_Displays, sizeof t->si_Displays);
  return t;
}

void FreeEnvelopePoints(SampleInfo* t) {
  for (EnvelopeRecord& e : t->si_Envelopes) FreeRubberListEntries(&e.er_Points, &e.er_Count);
}

}  // namespace

void FormatUndoText(UINT textId, char* out, size_t size) {
  if (!out || !size) return;
  char text[kResStringSize];
  if (textId == 0)
    host::CopyBounded(text, sizeof text, "Unknown");
  else
    LoadResString(textId, text, sizeof text);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Cut to fit the buffer. Text id 0 at nine hours, five minutes and seven seconds gives
  // "Unknown", a tab and "09:05:07".
  host::CopyBounded(out, size,
                    host::Format("%s\t%02d:%02d:%02d", text, now.wHour, now.wMinute, now.wSecond));
}

ProjektInfo* SaveUndoSnapshot(ProjektInfo* project, UINT textId, int force, LONG mergeKey) {
  if (!project) return nullptr;
  // `force` overrides only the setting, not the project's own PS_NO_UNDO. A call turned away here
  // leaves the redo snapshots and the merge key untouched.
  if (!(g_UndoFlags & UF_SNAPSHOT_UNDO) && !force) return nullptr;
  if (project->pi_Status & PS_NO_UNDO) return nullptr;
  // Has to come before the merge and the level check, since both count on the head of the list
  // being the present state.
  DropRedoSnapshots(project);
  // Consecutive edits with the same key keep one snapshot.
  if (mergeKey != 0 && mergeKey == gMergeKey && project->pi_UndoSnapshotCount > 0)
    DeleteUndoProjekt(Newest(project), project);
  // Stored even when it is 0, so an edit without a key ends a run of merged edits: keys 5, 5, 0, 5
  // in one project leave three snapshots, the second having replaced the first.
  gMergeKey = mergeKey;
  // Makes room before adding: with 20 levels and 20 snapshots one goes and the new one makes 20
  // again. The test for more than 0 keeps Oldest from returning null for an empty list when the
  // setting is 0.
  if (project->pi_UndoSnapshotCount >= g_Settings.UndoLevels && project->pi_UndoSnapshotCount > 0) {
    ProjektInfo* oldest = Oldest(project);
    // A marked oldest snapshot stays and its next newer neighbour goes instead. If the marked one
    // is alone nothing is dropped, and the list grows to two.
    if (oldest->pi_UndoMark == 0)
      DeleteUndoProjekt(oldest, project);
    else if (project->pi_UndoSnapshotCount >= 2)
      DeleteUndoProjekt(PrevEntry(oldest), project);
  }
  ProjektInfo* s = NewSnapshotRecord(project);
  if (!s) return nullptr;
  FormatUndoText(textId, s->pi_UndoText, sizeof s->pi_UndoText);
  // Linked before it is filled because DeleteUndoProjekt, called on failure, unlinks it from this
  // list.
  AddListHead(&project->pi_UndoSnapshots, s, &project->pi_UndoSnapshotCount);
  if (!FillSnapshot(project, s)) {
    // Half a snapshot would restore a different arrangement: none is kept.
    DeleteUndoProjekt(s, project);
    return nullptr;
  }
  // DropRedoSnapshots can stop at an empty list with the position still above 0, so the position
  // is set here once more.
  project->pi_UndoPosition = 0;
  return s;
}

void DeleteUndoProjekt(ProjektInfo* snapshot, ProjektInfo* project) {
  if (!snapshot) {
    InternalFailure("No ProjektInfo in DeleteUndoProjekt", kSourceName, __LINE__);
    return;
  }
  // With a null project the snapshot is taken to be in no list and is only freed.
  if (project) RemoveListEntry(snapshot, &project->pi_UndoSnapshotCount);
  // The hooks run while the record is still valid, so they can use its address to find the data
  // they keep for it.
  TellFreed(snapshot);
  DeleteProjekt(snapshot);
}

void ClearUndoSnapshots(ProjektInfo* project, int all) {
  if (!project) return;
  while (project->pi_UndoSnapshotCount > (all ? 0 : 1)) DeleteUndoProjekt(Oldest(project), project);
  project->pi_UndoPosition = 0;
}

void DropRedoSnapshots(ProjektInfo* project) {
  if (!project) return;
  // Position and count go down together: at position 2 of 6 snapshots two are deleted, and the
  // former index 2 becomes the head at position 0.
  while (project->pi_UndoPosition > 0 && project->pi_UndoSnapshotCount > 0) {
    DeleteUndoProjekt(Newest(project), project);
    --project->pi_UndoPosition;
  }
}

void DeleteAllUndoSnapshots(ProjektInfo* project) { ClearUndoSnapshots(project, 1); }

int RestoreUndoSnapshot(ProjektInfo* project) {
  // Ends any merging run. Otherwise the next edit with the same key would delete the snapshot that
  // stands for the state restored here.
  gMergeKey = 0;
  if (!project) return 0;
  ProjektInfo* s = SnapshotAt(project, project->pi_UndoPosition);
  if (!s) return 0;
  // The object editor shows the same object again afterwards (by serial:
  // the restore replaces every object record).
  const PlayListEntry* edited = GetEditedObject();
  const LONG editedSerial = edited && GetEditedProject() == project ? edited->ple_Serial : 0;
  // The editor must let go of the object before its record is freed below; `edited` may not be
  // followed after this, which is why only the serial is kept.
  SetEditedObject(nullptr, nullptr, 0);

  CPlayLock playLock;
  CListLock listLock;
  int result = 0;
  project->pi_Length = s->pi_Length;
  // Compared before the project's marker list is emptied, since the counts are gone afterwards.
  if ((project->pi_MarkerCount > 0) != (s->pi_MarkerCount > 0)) result = 1;
  FreePlayListEntries(&project->pi_Ranges, &project->pi_RangeCount);
  FreePlayListEntries(&project->pi_Markers, &project->pi_MarkerCount);
  // It could point to an entry of the range list that was just freed.
  project->pi_SelectedRange = nullptr;
  CopyEntries(project, &s->pi_Ranges, &project->pi_Ranges, &project->pi_RangeCount);
  CopyEntries(project, &s->pi_Markers, &project->pi_Markers, &project->pi_MarkerCount);
  project->pi_SnapshotValue = s->pi_SnapshotValue;
  project->pi_Rate = s->pi_Rate;
  project->pi_Displays = s->pi_Displays;
  std::memcpy(project->pi_Text1, s->pi_Text1, sizeof project->pi_Text1);
  std::memcpy(project->pi_Text2, s->pi_Text2, sizeof project->pi_Text2);

  // Each track is emptied first because the copying further down appends objects and envelope
  // points to what is there.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    FreeEnvelopePoints(t);
    FreePlayListEntries(&t->si_Objects, &t->si_ObjectCount);
    FreeTrackEffectState(t);
  }
  if (project->pi_Mode != s->pi_Mode) {
    // Surplus tracks go from the front of the track list.
    while (project->pi_Mode > s->pi_Mode) {
      // Which records go does not matter, as all tracks are empty by now and are refilled by
      // position. With 5 tracks and a snapshot of 3, the last three records take the snapshot's
      // tracks 1 to 3.
      auto* t = static_cast<SampleInfo*>(RemoveListHead(&project->pi_Channels, &project->pi_Mode));
      if (!t) break;
      DeleteOneSample(project, t);
    }
    const SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
    while (project->pi_Mode < s->pi_Mode) {
      SampleInfo* t = NewRestoreTrack(project, first);
      if (!t) break;
      AddListTail(&project->pi_Channels, t, &project->pi_Mode);
      // A project without tracks has no model for the display records, so the first track created
      // serves for the rest.
      if (!first) first = t;
    }
    result = 1;
    SelectMixProject(project);
  }
  const LONG count = project->pi_Mode;
  // The start is a track index and the end may equal the count. With 3 tracks left, a start of 5
  // becomes 2 and an end of 6 becomes 3; with no tracks both become 0.
  for (int d = 0; d < 3; ++d) {
    if (project->pi_VisibleStartChannels[d] > count - 1) project->pi_VisibleStartChannels[d] = count > 0 ? count - 1 : 0;
    if (project->pi_VisibleEndChannels[d] > count) project->pi_VisibleEndChannels[d] = count;
  }
  SampleInfo* st = FirstEntry<SampleInfo>(&s->pi_Channels);
  // Pairs tracks by position and stops at the shorter list, for instance when a new track could
  // not be created above.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && st; t = NextEntry(t), st = NextEntry(st)) {
    CopyTrackObjects(project, st, t, 0, s->pi_Length > 0 ? s->pi_Length : 1, kCopyFromSnapshot);
    CopyMixerChannelSettings(project, t, st, 7);
    // Bit 0x8 is cleared in the project even when the snapshot holds it.
    t->si_TrackKind = st->si_TrackKind & ~static_cast<DWORD>(0x8);
    t->si_Effects.te_Value = st->si_Effects.te_Value;
    CopyEnvelopes(st, t);
  }
  UpdateProjectViews(project, 0);
  g_MixerWindowChanged = 1;
  // Searches the new records for the serial. When the restored arrangement has no such object, the
  // editor stays empty.
  if (editedSerial)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_Serial == editedSerial) SetEditedObject(project, o, 0);
  return result;
}

int UndoProject(ProjektInfo* project, int force) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_WAVE) return g_UndoWaveProject ? g_UndoWaveProject(project) : 0;
  if (!(g_UndoFlags & UF_SNAPSHOT_UNDO) && !force) {
    MessageBoxId(kTextUndoNotActivated, MB_OK);
    return 0;
  }
  // The snapshot at the position is the present state, so a step back needs one more behind it:
  // three snapshots allow two undos, a single one allows none.
  if (project->pi_UndoPosition + 1 >= project->pi_UndoSnapshotCount) {
    MessageBoxId(kTextNoUndo, MB_OK);
    return 0;
  }
  // Fetched before the position moves: the step taken back is named by the snapshot being left,
  // not by the one being restored.
  ProjektInfo* undone = SnapshotAt(project, project->pi_UndoPosition);
  ++project->pi_UndoPosition;
  const int result = RestoreUndoSnapshot(project);
  if (undone) TellStepped(project, undone, 1);
  return result;
}

int RedoProject(ProjektInfo* project) {
  if (!project) return 0;
  if (project->pi_Type == PROJECT_WAVE) return g_RedoWaveProject ? g_RedoWaveProject(project) : 0;
  if (!(g_UndoFlags & UF_SNAPSHOT_UNDO)) {
    MessageBoxId(kTextUndoNotActivated, MB_OK);
    return 0;
  }
  if (project->pi_UndoPosition <= 0) {
    MessageBoxId(kTextNoRedo, MB_OK);
    return 0;
  }
  // Here the position moves first, since the step made again is the snapshot arrived at. Redo from
  // 2 to 1 thus reports the same snapshot as undo from 1 to 2 did.
  --project->pi_UndoPosition;
  const int result = RestoreUndoSnapshot(project);
  if (ProjektInfo* redone = SnapshotAt(project, project->pi_UndoPosition)) TellStepped(project, redone, 2);
  return result;
}

void RefreshNewestSnapshotMixer(ProjektInfo* project) {
  if (!project) return;
  // Once the undone snapshots are gone the head is the present state, so the mixer change goes
  // into it without adding an undo step.
  DropRedoSnapshots(project);
  ProjektInfo* s = Newest(project);
  if (!s) return;
  SampleInfo* st = FirstEntry<SampleInfo>(&s->pi_Channels);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && st; t = NextEntry(t), st = NextEntry(st)) {
    // The old effect state is freed before the settings are copied over it, as in
    // RestoreUndoSnapshot.
    FreeTrackEffectState(st);
    CopyMixerChannelSettings(s, st, t, 5);
  }
}

void UpdateUndoSnapshotRange(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP || !(g_UndoFlags & UF_SNAPSHOT_UNDO)) return;
  // Uses the position rather than the head, so a changed view or range after an undo keeps the
  // redo snapshots.
  ProjektInfo* s = SnapshotAt(project, project->pi_UndoPosition);
  if (!s) return;
  SampleInfo* st = FirstEntry<SampleInfo>(&s->pi_Channels);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && st; t = NextEntry(t), st = NextEntry(st))
    std::memcpy(st->si_Displays, t->si_Displays, sizeof st->si_Displays);
  s->pi_RangeInfo = project->pi_RangeInfo;
}
