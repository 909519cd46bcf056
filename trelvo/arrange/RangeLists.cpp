/*
 * Keeps a project's stored ranges and markers as two lists of PlayListEntry: ranges in the order
 * they were added, markers sorted by start time. Entries are found by name or position. Recalling
 * one writes the current range directly and repaints the whole project, without the strip drawing
 * of SetRange. Operations that delete CD markers renumber the remaining ones afterwards, and
 * freeing a marker first clears the project's pointer to it. Takes are stored ranges with a flag
 * and a time stamp, from which time positions are worked out against the synchronisation offset.
 */
#include "trelvo/arrange/RangeLists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SmpteFields.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr const char* kSourceName = "RANGVIEW";
constexpr UINT kTextDefineRange = 512;
constexpr UINT kTextRemoveMarker = 573;
constexpr DWORD kCdKinds = MK_CD_TRACK | MK_CD_INDEX | MK_CD_PAUSE;

bool HoldsLists(const ProjektInfo* project) {
  return project->pi_Type == PROJECT_WAVE || project->pi_Type == PROJECT_VIP;
}

// An exact, case-sensitive comparison; with equal names the first in the list wins.
PlayListEntry* FindByName(ListHeader* list, const char* text) {
  if (!text) return nullptr;
  for (auto* e = FirstEntry<PlayListEntry>(list); e; e = NextEntry(e))
    if (std::strcmp(e->ple_Name, text) == 0) return e;
  return nullptr;
}

bool IsTakeRange(const PlayListEntry* e) { return (e->ple_Flags2 & kTakeRangeFlag) != 0; }

}  // namespace

// Appends the range and makes it the selected one. Names are not checked for duplicates, so a
// caller that wants to replace a range has to look it up first, as StoreRangeNumber does.
PlayListEntry* NewRangeEntry(ProjektInfo* project, const EntryDesc* desc) {
  if (!project || !desc) return nullptr;
  if (!HoldsLists(project)) {
    InternalFailure("NewRangeEntry", kSourceName, __LINE__);
    return nullptr;
  }
  PlayListEntry* r = CreatePlayListEntry(kSourceName, __LINE__);
  if (!r) return nullptr;
  r->ple_PI = project;
  r->ple_StartZeit = desc->ed_Start;
  r->ple_EndZeit = desc->ed_End;
  r->ple_LowerBound = desc->ed_Lower;
  r->ple_UpperBound = desc->ed_Upper;
  host::CopyBounded(r->ple_Name, sizeof r->ple_Name, desc->ed_Name ? desc->ed_Name : "");
  AddListTail(&project->pi_Ranges, r, &project->pi_RangeCount);
  project->pi_SelectedRange = r;
  return r;
}

PlayListEntry* NewCursorEntry(ProjektInfo* project, const EntryDesc* desc) {
  if (!project || !desc) return nullptr;
  if (!HoldsLists(project)) {
    InternalFailure("NewCursorEntry", kSourceName, __LINE__);
    return nullptr;
  }
  // A marker already at this position is returned as it is: the name in desc is not applied and
  // the current marker does not change.
  if (!desc->ed_AllowDuplicate)
    if (PlayListEntry* there = FindMarkerAt(project, desc->ed_Start)) return there;
  PlayListEntry* m = CreatePlayListEntry(kSourceName, __LINE__);
  if (!m) return nullptr;
  // A marker has no length, so ed_End is ignored. The time has to be set before the insertion,
  // which sorts by it.
  m->ple_StartZeit = m->ple_EndZeit = desc->ed_Start;
  InsertCursorEntrySorted(project, m);
  host::CopyBounded(m->ple_Name, sizeof m->ple_Name, desc->ed_Name ? desc->ed_Name : "");
  project->pi_CurrentMarker = m;
  return m;
}

void InsertCursorEntrySorted(ProjektInfo* project, PlayListEntry* entry) {
  if (!project || !entry) return;
  // Searches from the end for the last marker that lies earlier. Inserting 20 into 10, 20, 20, 30
  // stops at 10, so the new one goes before those with the same time; null means that none is
  // earlier. The walk takes at most pi_MarkerCount steps.
  PlayListEntry* after = static_cast<PlayListEntry*>(ListLast(&project->pi_Markers));
  for (LONG steps = 0; after && steps < project->pi_MarkerCount && after->ple_StartZeit >= entry->ple_StartZeit;
       ++steps)
    after = PrevEntry(after);
  InsertListEntry(&project->pi_Markers, entry, after, &project->pi_MarkerCount);
}

PlayListEntry* FindRangeByName(ProjektInfo* project, const char* text) {
  return project ? FindByName(&project->pi_Ranges, text) : nullptr;
}

PlayListEntry* FindMarkerByName(ProjektInfo* project, const char* text) {
  return project ? FindByName(&project->pi_Markers, text) : nullptr;
}

PlayListEntry* FindNumberedMarker(ProjektInfo* project, LONG n) {
  return FindMarkerByName(project, host::Format("%ld", static_cast<long>(n)).c_str());
}

PlayListEntry* FindMarkerAt(ProjektInfo* project, LONG position) {
  if (!project) return nullptr;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    if (m->ple_StartZeit == position) return m;
  return nullptr;
}

// --- Function keys ---------------------------------------------------------------

void ApplyRecalledRange(ProjektInfo* project, LONG start, LONG end, LONG lower, LONG upper, int history) {
  if (!project) return;
  // The old range has to be remembered before the lines below overwrite it.
  if (history) PushRangeHistory(project);
  RangeInfo& r = project->pi_RangeInfo;
  r.ri_Left = start;
  r.ri_Right = end;
  r.ri_Bottom = lower;
  r.ri_Top = upper;
  // A recalled range carries no channels; -1 in both is the state that FillRangeChannels fills for
  // a real range.
  r.ri_StartChannel = r.ri_EndChannel = -1;
  // Running playback is started again once the new range is in place.
  if (IsPlaying()) RestartPlayback(project, 0);
  ActivateProject(project, 0x1);
  UpdateProjectViews(project, 0);
}

PlayListEntry* StoreRangeNumber(ProjektInfo* project, LONG n) {
  if (!project) return nullptr;
  const RangeInfo& r = project->pi_RangeInfo;
  if (r.ri_Left == r.ri_Right) {
    MsgNoRangeMarked();
    return nullptr;
  }
  std::string name;
  // Numbers 11 to 19 ask for a name, and a cancel stores nothing. The others make their own name,
  // so 3 becomes F3, which is what SelectStoredRange and GetRangeLength look for.
  if (n >= 11 && n <= 19) {
    char text[kRangeNameChars + 1] = "";
    if (!AskRangeName(text, sizeof text)) return nullptr;
    name = text;
  } else {
    name = host::Format("F%ld", static_cast<long>(n));
  }
  PlayListEntry* entry = FindRangeByName(project, name.c_str());
  // A known name is updated in place. A second entry of that name would never be found, because
  // the lookup returns the first.
  if (entry) {
    entry->ple_StartZeit = r.ri_Left;
    entry->ple_EndZeit = r.ri_Right;
    entry->ple_LowerBound = r.ri_Bottom;
    entry->ple_UpperBound = r.ri_Top;
    project->pi_SelectedRange = entry;
  } else {
    EntryDesc d{r.ri_Left, r.ri_Right, r.ri_Bottom, r.ri_Top, name.c_str(), 0};
    entry = NewRangeEntry(project, &d);
  }
  SaveUndoSnapshot(project, kTextDefineRange, 0, 0);
  return entry;
}

// Recalls without adding to the history, unlike GotoMarker.
PlayListEntry* SelectStoredRange(ProjektInfo* project, LONG n) {
  PlayListEntry* entry = FindRangeByName(project, host::Format("F%ld", static_cast<long>(n)).c_str());
  if (!entry) return nullptr;
  ApplyRecalledRange(project, entry->ple_StartZeit, entry->ple_EndZeit, entry->ple_LowerBound,
                     entry->ple_UpperBound, 0);
  project->pi_SelectedRange = entry;
  return entry;
}

void GetRangeLength(ProjektInfo* project, LONG n) {
  if (PlayListEntry* entry = FindRangeByName(project, host::Format("F%ld", static_cast<long>(n)).c_str()))
    ApplyRangeLength(project, entry);
}

void ApplyRangeLength(ProjektInfo* project, PlayListEntry* entry) {
  if (!project || !entry) return;
  RangeInfo& r = project->pi_RangeInfo;
  // Keeps the current start and takes the stored length: with a start at 1000 and a stored 200 ..
  // 700 the end is 1500, or 1200 in a project of that length. The sum is made in 64 bits so that
  // it cannot overflow before it is limited.
  const LONGLONG end = static_cast<LONGLONG>(r.ri_Left) + (entry->ple_EndZeit - entry->ple_StartZeit);
  r.ri_Right = static_cast<LONG>(std::min<LONGLONG>(end, project->pi_Length));
  r.ri_Bottom = entry->ple_LowerBound;
  r.ri_Top = entry->ple_UpperBound;
  if (IsPlaying()) RestartPlayback(project, 0);
  ActivateProject(project, 0x1);
  // The current range now has the length of the entry but not its place, so no stored range counts
  // as selected.
  project->pi_SelectedRange = nullptr;
  UpdateProjectViews(project, 0);
}

PlayListEntry* GotoMarker(ProjektInfo* project, LONG n) {
  PlayListEntry* m = FindNumberedMarker(project, n);
  if (!m) return nullptr;
  const RangeInfo& r = project->pi_RangeInfo;
  // Start and end are both the marker's time, which makes a cursor. The bounds are passed by
  // value, so they survive although r refers to the range being overwritten.
  ApplyRecalledRange(project, m->ple_StartZeit, m->ple_StartZeit, r.ri_Bottom, r.ri_Top, 1);
  project->pi_CurrentMarker = m;
  return m;
}

void SetMarkersAtRangeBorders(ProjektInfo* project) {
  if (!project) return;
  const RangeInfo& r = project->pi_RangeInfo;
  if (r.ri_Left == r.ri_Right) {
    MsgNoRangeMarked();
    return;
  }
  // Duplicates are not allowed here, so a border that already has a marker keeps it under its own
  // name.
  EntryDesc s{r.ri_Left, r.ri_Left, -30000, 30000, "S", 0};
  EntryDesc e{r.ri_Right, r.ri_Right, -30000, 30000, "E", 0};
  NewCursorEntry(project, &s);
  NewCursorEntry(project, &e);
  UpdateProjectViews(project, 0);
}

// --- Copies ------------------------------------------------------------------------

void CopyRanges(ProjektInfo* source, ProjektInfo* target, LONG from, LONG to) {
  // Copying a project into itself would append to the list being walked, and the loop would meet
  // its own copies.
  if (!source || !target || source == target) return;
  for (auto* r = FirstEntry<PlayListEntry>(&source->pi_Ranges); r; r = NextEntry(r)) {
    // A range is copied when it lies wholly within from .. to; partly covered ones are left out,
    // not cut. The one named All is skipped.
    if (r->ple_StartZeit < from || r->ple_EndZeit > to || std::strcmp(r->ple_Name, "All") == 0) continue;
    // Times become relative to from: with from at 1000, a range 1200 .. 1500 arrives as 200 ..
    // 500.
    EntryDesc d{r->ple_StartZeit - from, r->ple_EndZeit - from, r->ple_LowerBound, r->ple_UpperBound, r->ple_Name, 0};
    PlayListEntry* c = NewRangeEntry(target, &d);
    if (!c) continue;
    c->ple_Flags = r->ple_Flags;
    c->ple_Flags2 = r->ple_Flags2;
    c->ple_TakeTime = r->ple_TakeTime;
    c->ple_TakeTrack = r->ple_TakeTrack;
    c->ple_TimeStamp = r->ple_TimeStamp;
  }
}

void CopyMarkers(ProjektInfo* source, ProjektInfo* target, LONG from, LONG to) {
  if (!source || !target || source == target) return;
  for (auto* m = FirstEntry<PlayListEntry>(&source->pi_Markers); m; m = NextEntry(m)) {
    // A marker exactly at to is left out here, whereas PasteMarkers takes it.
    if (m->ple_StartZeit < from || m->ple_StartZeit >= to) continue;
    EntryDesc d{m->ple_StartZeit - from, m->ple_StartZeit - from, 0, 0, m->ple_Name, 0};
    // If the target already has a marker at that time, that one is returned: it keeps its name but
    // takes over the flags, bounds, group and ISRC below.
    PlayListEntry* c = NewCursorEntry(target, &d);
    if (!c) continue;
    c->ple_Flags = m->ple_Flags;
    c->ple_Flags2 = m->ple_Flags2;
    c->ple_LowerBound = m->ple_LowerBound;
    c->ple_UpperBound = m->ple_UpperBound;
    c->ple_Group = m->ple_Group;
    std::memcpy(c->ple_Isrc, m->ple_Isrc, sizeof c->ple_Isrc);
  }
}

void PasteMarkers(ProjektInfo* source, ProjektInfo* target, LONG offset, LONG from, LONG to) {
  if (!source || !target || source == target) return;
  for (auto* m = FirstEntry<PlayListEntry>(&source->pi_Markers); m; m = NextEntry(m)) {
    if (m->ple_StartZeit < from || m->ple_StartZeit > to) continue;
    // A marker at 1300 with from at 1000 and an offset of 5000 lands at 5300.
    const LONG at = m->ple_StartZeit - from + offset;
    EntryDesc d{at, at, 0, 0, m->ple_Name, 0};
    PlayListEntry* c = NewCursorEntry(target, &d);
    if (!c) continue;
    c->ple_Flags = m->ple_Flags;
    std::memcpy(c->ple_Isrc, m->ple_Isrc, sizeof c->ple_Isrc);
  }
  UpdateProjectViews(target, 0);
}

// --- Deletion ------------------------------------------------------------------

int DeleteMarkerEntry(ProjektInfo* project, PlayListEntry* entry) {
  if (!project || !entry) return 0;
  // Cleared before the entry is freed, so that the project does not keep a pointer to released
  // memory. Renumbering the CD markers is left to the caller.
  if (project->pi_CurrentMarker == entry) project->pi_CurrentMarker = nullptr;
  RemoveListEntry(entry, &project->pi_MarkerCount);
  FreePlayListEntry(entry);
  return 1;
}

int DeleteMarkers(ProjektInfo* project, LONG from, LONG to, const char* text, LONG kinds, int redraw, LONG) {
  if (!project) return 0;
  bool cd = false;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m;) {
    // Fetched first, because the marker may be freed before the loop goes on.
    PlayListEntry* next = NextEntry(m);
    MarkVipModified(project);
    const DWORD k = m->ple_Flags;
    // Kinds -1 matches every marker, another non-zero mask those that share a bit with it, and 0
    // those that are neither track, index nor pause.
    const bool kindMatches = kinds == -1 || (k & static_cast<DWORD>(kinds)) != 0 || (kinds == 0 && !(k & kCdKinds));
    // The text may stand anywhere in the name, so "1" also matches "12"; null matches every name.
    const bool nameMatches = !text || std::strstr(m->ple_Name, text) != nullptr;
    if (m->ple_StartZeit >= from && m->ple_StartZeit < to && kindMatches && nameMatches) {
      if (k & (kCdKinds | MK_CD_OTHER)) cd = true;
      DeleteMarkerEntry(project, m);
    }
    m = next;
  }
  // Renumbering walks the whole list, so it runs once after the loop and only if a CD marker was
  // deleted.
  if (cd) RenumberCdMarkers(project);
  if (redraw) UpdateProjectViews(project, 0);
  // The result is 0 in every case and does not tell how many markers went.
  return 0;
}

int DeleteSelectedMarker(ProjektInfo* project) {
  if (!project || !g_MarkerHitFlag || !project->pi_CurrentMarker) return 0;
  PlayListEntry* marker = project->pi_CurrentMarker;
  bool listed = false;
  // The stored pointer is looked for by address in the list before anything is read through it, so
  // one that is no longer listed is refused.
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m && !listed; m = NextEntry(m)) listed = m == marker;
  if (!listed) return 0;
  DeleteMarkerEntry(project, marker);
  g_MarkerHitFlag = false;
  project->pi_SelectedRange = nullptr;
  RenumberCdMarkers(project);
  MarkVipModified(project);
  // Taken after the deletion and the renumbering, so the snapshot holds the finished state.
  SaveUndoSnapshot(project, kTextRemoveMarker, 0, 0);
  if (CountCdMarkers(project, 0) > 0) {
    RedrawTimeRulers(project);
    UpdateProjectStatusText(project);
  } else {
    UpdateProjectViews(project, 0);
  }
  return 1;
}

bool IsCdTrackMarker(const PlayListEntry* marker) { return marker && (marker->ple_Flags & MK_CD_TRACK); }
bool IsCdIndexMarker(const PlayListEntry* marker) { return marker && (marker->ple_Flags & MK_CD_INDEX); }
bool IsCdPauseMarker(const PlayListEntry* marker) { return marker && (marker->ple_Flags & MK_CD_PAUSE); }

LONG CountCdMarkers(const ProjektInfo* project, int tracksOnly) {
  if (!project) return 0;
  LONG n = 0;
  for (auto* m = FirstEntry<PlayListEntry>(&const_cast<ProjektInfo*>(project)->pi_Markers); m; m = NextEntry(m)) {
    const DWORD k = m->ple_Flags;
    if (k & MK_CD_TRACK) ++n;
    // Index, pause and other bits add one for the marker, not one each.
    if (!tracksOnly && (k & (MK_CD_INDEX | MK_CD_PAUSE | MK_CD_OTHER))) ++n;
  }
  return n;
}

void RenumberCdMarkers(ProjektInfo* project) {
  if (!project) return;
  // One insertion pass: a marker below its predecessor goes behind the last
  // earlier marker that lies below it.
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m;) {
    // Taken before the marker may be moved, since its links change with its place.
    PlayListEntry* next = NextEntry(m);
    PlayListEntry* prev = PrevEntry(m);
    if (prev && m->ple_StartZeit < prev->ple_StartZeit) {
      RemoveListEntry(m, &project->pi_MarkerCount);
      InsertCursorEntrySorted(project, m);
    }
    m = next;
  }
  // Track markers count from 1 and restart the index. Track, index, index, track, index gives
  // track 1 with indexes 1 and 2, then track 2 with index 1. An index marker holds its own number
  // in the lower bound and its track in the upper; before the first track marker that track is 0.
  LONG track = 0, index = 1;
  PlayListEntry* first = nullptr;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    if (IsCdTrackMarker(m)) {
      if (!first) first = m;
      m->ple_UpperBound = ++track;
      index = 1;
    } else if (IsCdIndexMarker(m)) {
      m->ple_LowerBound = index++;
      m->ple_UpperBound = track;
    }
  }
  // Track 1 as the time base: its start is time 0.
  if (first && (g_Settings.Flags3 & kTrackOneTimeBase)) {
    // The offset is the negated start of the first track marker, kept in samples for
    // synchronisation and in milliseconds for the settings and the global offset, so the three
    // have to change together.
    g_Sync.ss_OffsetSamples = -static_cast<LONGLONG>(first->ple_StartZeit);
    const LONG ms = SamplesToMilliseconds(project, -first->ple_StartZeit);
    g_Settings.SyncSMPTEOffset = ms;
    GlobalSmpteOffset() = ms;
  }
}

// --- Takes ---------------------------------------------------------------------

LONG ClampedTimecodeOffset(LONGLONG stamp) {
  // A negative stamp means that none is known and gives 0; callers that must tell this from a real
  // time test the stamp first.
  if (stamp < 0) return 0;
  // A stamp before the offset gives a negative time: 1000 against an offset of 3000 is -2000.
  // Differences too large for a LONG stop at its highest value.
  const LONGLONG d = stamp - g_Sync.ss_OffsetSamples;
  if (d > 2147483647LL) return 2147483647;
  return static_cast<LONG>(static_cast<DWORD>(static_cast<ULONGLONG>(d)));
}

LONG TakeTimeAt(ProjektInfo* project, LONG position) {
  if (!project || project->pi_Type != PROJECT_WAVE) return -1;
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) {
    // The end of a take no longer belongs to it, so with adjoining takes the position falls into
    // the later one.
    if (!IsTakeRange(r) || r->ple_StartZeit > position || position >= r->ple_EndZeit) continue;
    if (r->ple_TimeStamp < 0) return -1;
    // For a take 1000 .. 5000 whose time is 90000, position 1500 gives 90500.
    return ClampedTimecodeOffset(r->ple_TimeStamp) + position - r->ple_StartZeit;
  }
  return -1;
}

LONG GetTakeTime(ProjektInfo* project, LONG n, LONG* count, PlayListEntry** entry) {
  LONG seen = 0, result = -1;
  PlayListEntry* found = nullptr;
  if (project)
    for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) {
      if (!IsTakeRange(r)) continue;
      // Takes count from 1. The loop goes on after the hit, because count reports how many takes
      // there are in total.
      if (++seen == n) {
        found = r;
        // A take without a stamp also gives -1, as a missing take does; the entry handed back
        // tells the two apart.
        result = r->ple_TimeStamp < 0 ? -1 : ClampedTimecodeOffset(r->ple_TimeStamp);
      }
    }
  if (count) *count = seen;
  if (entry) *entry = found;
  return result;
}

void SyncChannelSections(ProjektInfo* project, LONG display) {
  if (!project) return;
  // A negative display means the first one, while one above 2 is refused.
  if (display < 0) display = 0;
  if (display > 2) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return;
  // The first channel is the master: its value bounds and sample section go to the others, but not
  // its width. A caller therefore changes the first channel's record and then calls this, as
  // FollowRange does.
  const DisplayInfo& from = first->si_Displays[display];
  for (SampleInfo* t = NextEntry(first); t; t = NextEntry(t)) {
    DisplayInfo& to = t->si_Displays[display];
    to.di_TopValue = from.di_TopValue;
    to.di_BottomValue = from.di_BottomValue;
    to.di_FirstSample = from.di_FirstSample;
    to.di_LastSample = from.di_LastSample;
  }
  UpdateUndoSnapshotRange(project);
}
