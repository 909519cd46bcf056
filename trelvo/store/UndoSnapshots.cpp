#include "trelvo/store/UndoSnapshots.h"

#include <cstring>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

DWORD g_UndoFlags = kUndoFlagsDefault;

namespace {

constexpr const char* kSourceName = "UNDO";
constexpr LONG kProjectClass = 7;
constexpr DWORD kKeptStatus = 0x120000;

// The key of the last snapshot, for merging consecutive edits of one kind.
LONG gMergeKey = 0;

ProjektInfo* Newest(ProjektInfo* p) { return FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots); }
ProjektInfo* Oldest(ProjektInfo* p) { return static_cast<ProjektInfo*>(ListLast(&p->pi_UndoSnapshots)); }

ProjektInfo* NewSnapshotRecord(ProjektInfo* p) {
  auto* s = static_cast<ProjektInfo*>(MyGlobalAlloc(sizeof(ProjektInfo), kProjectClass, 0));
  if (!s) return nullptr;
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
  s->pi_RangeInfo = p->pi_RangeInfo;
  for (int d = 0; d < 3; ++d) {
    s->pi_VisibleStartChannels[d] = p->pi_VisibleStartChannels[d];
    s->pi_VisibleEndChannels[d] = p->pi_VisibleEndChannels[d];
  }
  s->pi_Status = p->pi_Status & kKeptStatus;
  std::memcpy(s->pi_Text1, p->pi_Text1, sizeof s->pi_Text1);
  std::memcpy(s->pi_Text2, p->pi_Text2, sizeof s->pi_Text2);
  s->pi_TimeFormat = 1;
  s->pi_MinusOne[0] = s->pi_MinusOne[1] = -1;
  s->pi_Tempo = 120.0;
  s->pi_Resolution = 384;
  s->pi_Beats = 4;
  s->pi_BeatUnit = 4;
  s->pi_Length = p->pi_Length;
  s->pi_UndoMark = 0;
  return s;
}

// Copies of every entry of a range or marker list.
bool CopyEntries(ProjektInfo* snapshot, ListHeader* from, ListHeader* to, LONG* count) {
  for (auto* e = FirstEntry<PlayListEntry>(from); e; e = NextEntry(e)) {
    PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
    if (!c) return false;
    CopyObjectData(snapshot, c, e, OC_OBJECT_ID | OC_NO_RESAMPLER);
    AddListTail(to, c, count);
    if (c->ple_SI) LockSample(c->ple_SI);
  }
  return true;
}

bool CopyEnvelopes(const SampleInfo* from, SampleInfo* to) {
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
    SampleParams params{};
    params.sp_Length = 10;
    params.sp_Bits = 16;
    params.sp_CreationFlags = SI_RAM;
    SampleInfo* st = CreateSample(s, &params, nullptr, 1);
    if (!st) return false;
    AddListTail(&s->pi_Channels, st, &s->pi_Mode);
    if (!CopyTrackObjects(s, t, st, 0, p->pi_Length, kCopyIntoSnapshot)) return false;
    std::memcpy(st->si_Displays, t->si_Displays, sizeof st->si_Displays);
    st->si_TrackKind = t->si_TrackKind;
    st->si_Effects.te_Value = t->si_Effects.te_Value;
    if (!CopyEnvelopes(t, st)) return false;
  }
  return CopyEntries(s, &p->pi_Ranges, &s->pi_Ranges, &s->pi_RangeCount) &&
         CopyEntries(s, &p->pi_Markers, &s->pi_Markers, &s->pi_MarkerCount);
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
  host::CopyBounded(out, size,
                    host::Format("%s\t%02d:%02d:%02d", text, now.wHour, now.wMinute, now.wSecond));
}

ProjektInfo* SaveUndoSnapshot(ProjektInfo* project, UINT textId, int force, LONG mergeKey) {
  if (!project) return nullptr;
  if (!(g_UndoFlags & UF_SNAPSHOT_UNDO) && !force) return nullptr;
  if (project->pi_Status & PS_NO_UNDO) return nullptr;
  DropRedoSnapshots(project);
  // Consecutive edits with the same key keep one snapshot.
  if (mergeKey != 0 && mergeKey == gMergeKey && project->pi_UndoSnapshotCount > 0)
    DeleteUndoProjekt(Newest(project), project);
  gMergeKey = mergeKey;
  if (project->pi_UndoSnapshotCount >= g_Settings.UndoLevels && project->pi_UndoSnapshotCount > 0) {
    ProjektInfo* oldest = Oldest(project);
    if (oldest->pi_UndoMark == 0)
      DeleteUndoProjekt(oldest, project);
    else if (project->pi_UndoSnapshotCount >= 2)
      DeleteUndoProjekt(PrevEntry(oldest), project);
  }
  ProjektInfo* s = NewSnapshotRecord(project);
  if (!s) return nullptr;
  FormatUndoText(textId, s->pi_UndoText, sizeof s->pi_UndoText);
  AddListHead(&project->pi_UndoSnapshots, s, &project->pi_UndoSnapshotCount);
  if (!FillSnapshot(project, s)) {
    // Half a snapshot would restore a different arrangement: none is kept.
    DeleteUndoProjekt(s, project);
    return nullptr;
  }
  project->pi_UndoPosition = 0;
  return s;
}

void DeleteUndoProjekt(ProjektInfo* snapshot, ProjektInfo* project) {
  if (!snapshot) {
    InternalFailure("No ProjektInfo in DeleteUndoProjekt", kSourceName, __LINE__);
    return;
  }
  if (project) RemoveListEntry(snapshot, &project->pi_UndoSnapshotCount);
  DeleteProjekt(snapshot);
}

void ClearUndoSnapshots(ProjektInfo* project, int all) {
  if (!project) return;
  while (project->pi_UndoSnapshotCount > (all ? 0 : 1)) DeleteUndoProjekt(Oldest(project), project);
  project->pi_UndoPosition = 0;
}

void DropRedoSnapshots(ProjektInfo* project) {
  if (!project) return;
  while (project->pi_UndoPosition > 0 && project->pi_UndoSnapshotCount > 0) {
    DeleteUndoProjekt(Newest(project), project);
    --project->pi_UndoPosition;
  }
}

void DeleteAllUndoSnapshots(ProjektInfo* project) { ClearUndoSnapshots(project, 1); }
