/*
 * Carries out the edit commands on the objects of a virtual project, such as deleting, locking,
 * splitting, grouping, muting and selecting. A typical command runs ObjectOperation over the
 * tracks with an operation code, then raises the change count, redraws and takes the undo snapshot
 * after the edit. GroupUsage counts how often the open virtual projects use each group number, so
 * that free numbers can be found. Splitting and duplicating only mark objects with OF_RENUMBER;
 * RenumberNewGroups has to run afterwards to give the marked objects new numbers and clear the
 * marks.
 */
#include "trelvo/arrange/ObjectOperations.h"

#include <unordered_map>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RecordSlots.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr const char* kSourceName = "OBJECTS";
constexpr DWORD kProtectLockedObjects = 0x20;  // "Flags4": Delete Objects keeps locked objects
constexpr DWORD kTrackLocked = 0x40;

// The running counter of NextFreeGroupNumber.
LONG gGroupCounter = 1;

// False for null too, so the commands that start with this test need no null check of their own.
bool IsVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }

template <typename F>
void ForEachTrack(ProjektInfo* p, F f) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) f(t);
}

template <typename F>
void ForEachObject(ProjektInfo* p, F f) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) f(o);
}

// The objects a walk visits: those the track holds when it starts.
std::vector<PlayListEntry*> ObjectsOf(SampleInfo* track) {
  std::vector<PlayListEntry*> v;
  v.reserve(static_cast<size_t>(track->si_ObjectCount > 0 ? track->si_ObjectCount : 0));
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) v.push_back(o);
  return v;
}

void Snapshot(ProjektInfo* p, UINT text) { SaveUndoSnapshot(p, text, 0, 0); }

// How often each group number is used (as group or saved group) by the
// objects of the open virtual projects, kept current through a renumbering
// pass so that each question costs no walk over all objects.
class GroupUsage {
 public:
  // The counters have kMaxGroupNumber + 1 slots so that a group number is its own index; slot 0
  // stays unused because 0 means no group. With a null project nothing counts as own, which suits
  // a plain search for a free number.
  explicit GroupUsage(ProjektInfo* project) : total_(kMaxGroupNumber + 1, 0), own_(kMaxGroupNumber + 1, 0) {
    if (!g_GlobalInfo) return;
    for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v)) {
      const bool own = v == project;
      listed_ = listed_ || own;
      ForEachObject(v, [&](PlayListEntry* o) {
        Add(o->ple_Group, own, 1);
        Add(o->ple_SavedGroup, own, 1);
      });
    }
  }
  // Used by an open virtual project other than the project (every one with
  // `anyProject`).
  bool UsedElsewhere(LONG g, bool anyProject) const {
    if (g <= 0 || g > kMaxGroupNumber) return false;
    // Group and saved group count separately, so one object can add two uses. With 5 uses in total
    // and 3 of them in the project, 2 remain elsewhere.
    return anyProject ? total_[g] > 0 : total_[g] - own_[g] > 0;
  }
  // The smallest number from `from` on that no open virtual project uses, or 0.
  LONG FirstFree(LONG from) const {
    for (LONG n = from < 1 ? 1 : from; n <= kMaxGroupNumber; ++n)
      if (total_[n] == 0) return n;
    return 0;
  }
  // The same from the running counter, which moves behind the number found.
  LONG NextFree() {
    // Starting at the counter keeps one pass from handing out the same number twice, even for a
    // project that is not open and whose changes are therefore not counted.
    LONG n = FirstFree(gGroupCounter);
    // With no number left the counter moves beyond the range, so further calls return 0 at once
    // until a renumbering pass sets it back to 1.
    gGroupCounter = n ? n + 1 : kMaxGroupNumber + 1;
    return n;
  }
  // A field of one of the project's objects changes from old to new.
  void Change(WORD& field, LONG value) {
    // The old value has to be counted out before the field is overwritten, as the field is the
    // only place that still holds it.
    Add(field, true, -1);
    field = static_cast<WORD>(value);
    Add(field, true, 1);
  }

 private:
  void Add(LONG g, bool own, LONG d) {
    if (g <= 0 || g > kMaxGroupNumber) return;
    if (own && !listed_) return;  // the project is not open: its numbers are nobody's
    total_[g] += d;
    if (own) own_[g] += d;
  }
  std::vector<LONG> total_;
  std::vector<LONG> own_;
  bool listed_ = false;
};

// Splitting as codes 7, 20 and 21 do it, with their selection rules.
void SplitForOperation(ProjektInfo* project, SampleInfo* track, PlayListEntry* o, LONG p, LONG autoFades,
                       LONG code) {
  // The split point must lie strictly inside the object: an object from 100 to 200 splits at 101
  // to 199, while at 100 or 200 it is left alone, since one part would be empty.
  if (!(o->ple_Flags & OF_SELECTED) || !(o->ple_StartZeit < p && p < o->ple_EndZeit)) return;
  PlayListEntry* right = SplitObject(project, track, o, p, autoFades, 0);
  if (right) {
    constexpr DWORD kSel = OF_SELECTED | OF_SELECTION_DRAWN;
    if (code == OO_SPLIT) {
      if (o->ple_Group) {
        // The neighbour before the object decides. If it belongs to the same group, the selection
        // goes to the left part and the group marks stay as they are; otherwise the left part is
        // marked, so that RenumberNewGroups moves it out of the group.
        PlayListEntry* before = PrevEntry(o);
        if (before && before->ple_Group == o->ple_Group) {
          right->ple_Flags &= ~kSel;
          o->ple_Flags |= kSel;
        } else {
          right->ple_Flags &= ~static_cast<DWORD>(OF_RENUMBER);
          o->ple_Flags |= OF_RENUMBER;
        }
      }
    } else if (code == OO_SPLIT_RANGE_START) {
      // The left part alone stays selected here, whether or not the object is grouped, and the
      // right part keeps its group number because its mark is removed.
      right->ple_Flags &= ~(kSel | OF_RENUMBER);
      o->ple_Flags |= kSel;
    } else if (o->ple_Group) {
      // For a split at the range end only a grouped object needs care: the left part stays
      // selected and is marked for a new group number, the right part is deselected and remains in
      // the old group.
      right->ple_Flags &= ~(kSel | OF_RENUMBER);
      o->ple_Flags |= kSel | OF_RENUMBER;
    }
  }
  EditorFollowSelection(project, o);
}

}  // namespace

void MarkVipModified(ProjektInfo* project) {
  // A project that only stands for a wave is left out of the count, so editing its objects does
  // not raise its own change number.
  if (IsVip(project) && !(project->pi_Status & PS_STANDS_FOR_WAVE)) ++project->pi_Changes;
}

void DeleteTrackObject(SampleInfo* track, PlayListEntry* object) {
  if (!track || !object) return;
  // The record slot and the object editor may still refer to the object, so both are detached
  // before it leaves the list and its memory is freed.
  if (object->ple_Flags2 & OF2_RECORD_SLOT) ReleaseRecordSlot(object);
  if (IsEditedObject(object)) SetEditedObject(nullptr, nullptr, 0);
  RemoveListEntry(object, &track->si_ObjectCount);
  // Gives back the use that an object holds on its sample, the counterpart of LockSample in
  // DuplicateObjectInPlace. The sample is checked first because the object's pointer may outlive
  // it.
  if (object->ple_SI && IsValidSampleInfo(object->ple_SI)) UnLockSample(object->ple_SI);
  FreeObjectExtraData(object);
  FreePlayListEntry(object);
}

int DuplicateObjectInPlace(ProjektInfo* project, SampleInfo* track, PlayListEntry* object) {
  if (!track || !object) return 0;
  PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
  if (!c) return 0;
  CopyObjectData(project, c, object, OC_EFFECTS);
  // The copy starts with the group numbers of the original. The OF_RENUMBER mark set below lets
  // RenumberNewGroups separate the copies from the originals once all tracks are done.
  c->ple_Group = object->ple_Group;
  c->ple_SavedGroup = object->ple_SavedGroup;
  object->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  if (object->ple_Extra) {
    // The processing state goes with the copy.
    ObjectExtraData* from = GetObjectExtraData(object);
    if (from && from->oed_State) {
      if (ObjectExtraData* to = GetObjectExtraData(c)) {
        to->oed_State = from->oed_State;
        // Cleared so that the two extra records never point at the same state.
        from->oed_State = nullptr;
      }
    }
  }
  c->ple_Flags &= ~static_cast<DWORD>(OF_LOCKED);
  c->ple_Flags |= OF_RENUMBER;
  InsertListEntry(&track->si_Objects, c, object, &track->si_ObjectCount);
  // The copy is a further user of the sample and needs its own lock, which DeleteTrackObject
  // releases again.
  LockSample(c->ple_SI);
  return 1;
}

// The meaning of a and b depends on the code: a is a position, the start of a span, a group
// number, a colour or a pointer to a name; b is the end of a span or, for splits, the auto fade
// argument. The result is TRUE only when OO_DESELECT_SPAN found a selected object.
BOOL ObjectOperation(ProjektInfo* project, SampleInfo* track, LONG_PTR a, LONG b, LONG code) {
  if (!track) return FALSE;
  BOOL result = FALSE;
  // Narrowing to LONG is enough for positions and group numbers. The name code has to use a
  // itself, because a 64-bit pointer would lose its upper half.
  const LONG pos = static_cast<LONG>(a);
  // The loop runs over a copy of the list, as deleting, splitting and duplicating change the list
  // itself. A deleted object cannot break the walk, and new right parts and duplicates are not
  // processed again.
  for (PlayListEntry* o : ObjectsOf(track)) {
    const bool selected = (o->ple_Flags & OF_SELECTED) != 0;
    // Both comparisons are strict, so objects that merely touch the span do not meet it: an object
    // from 100 to 200 is outside the span 200 to 300.
    const bool meets = o->ple_StartZeit < b && pos < o->ple_EndZeit;
    switch (code) {
      case OO_DELETE_SELECTED:
        if (selected && !((g_Settings.Flags4 & kProtectLockedObjects) && (o->ple_Flags & OF_LOCKED)))
          DeleteTrackObject(track, o);
        break;
      case OO_SELECT_SPAN:
        if (meets) o->ple_Flags |= OF_SELECTED;
        break;
      case OO_DESELECT_SPAN:
        if (meets) {
          if (selected) result = TRUE;
          o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
        }
        break;
      case OO_INVERT_SELECTION:
        o->ple_Flags ^= OF_SELECTED;
        break;
      case OO_LOCK:
        if (selected) o->ple_Flags |= OF_LOCKED;
        break;
      case OO_UNLOCK:
        if (selected) o->ple_Flags &= ~static_cast<DWORD>(OF_LOCKED);
        break;
      case OO_SPLIT:
      case OO_SPLIT_RANGE_START:
      case OO_SPLIT_RANGE_END:
        SplitForOperation(project, track, o, pos, b, code);
        break;
      case OO_SET_HOTSPOT:
        if (selected) o->ple_Hotspot = pos - o->ple_StartZeit;
        break;
      case OO_DELETE_UNSELECTED:
        if (!selected) DeleteTrackObject(track, o);
        break;
      case OO_DUPLICATE:
        if (selected) DuplicateObjectInPlace(project, track, o);
        break;
      case OO_GROUP:
        if (selected) {
          // One earlier level is remembered. An object in group 3 that joins group 7 has group 7
          // and saved group 3; ungrouping gives 3 and 0, and ungrouping again gives no group. A
          // third nested grouping overwrites the 3.
          o->ple_SavedGroup = o->ple_Group;
          o->ple_Group = static_cast<WORD>(pos);
        }
        break;
      case OO_UNGROUP:
        if (selected) {
          o->ple_Group = o->ple_SavedGroup;
          o->ple_SavedGroup = 0;
          o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED | OF_SELECTION_DRAWN);
        }
        break;
      case OO_SELECT_GROUP:
        if (o->ple_Group == pos) o->ple_Flags |= OF_SELECTED;
        break;
      case OO_BACK_COLOUR:
        if (selected) o->ple_BackColor = static_cast<COLORREF>(a);
        break;
      case OO_NAME:
        // The name field holds 127 characters and the terminator.
        if (selected && a) host::CopyBounded(o->ple_Name, sizeof o->ple_Name, reinterpret_cast<const char*>(a));
        break;
      case OO_FORE_COLOUR:
        if (selected) o->ple_ForeColor = static_cast<COLORREF>(a);
        break;
      default:
        break;
    }
  }
  // Done once after the walk, when the list has its final objects, instead of after each change.
  UpdateTrackOverlaps(project, track);
  return result;
}

void DeleteSelectedObjects(ProjektInfo* project, int selected) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) {
    ObjectOperation(project, t, 0, 0, selected ? OO_DELETE_SELECTED : OO_DELETE_UNSELECTED);
  });
  MarkVipModified(project);
  RedrawProject(project);
  Snapshot(project, IDS_UNDO_REMOVE_OBJECTS);
}

void LockSelectedObjects(ProjektInfo* project) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, 0, 0, OO_LOCK); });
  DrawObjectSelection(project);
  MarkVipModified(project);
  Snapshot(project, IDS_UNDO_LOCK_OBJECTS);
}

void UnlockSelectedObjects(ProjektInfo* project) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, 0, 0, OO_UNLOCK); });
  DrawObjectSelection(project);
  Snapshot(project, IDS_UNDO_UNLOCK_OBJECTS);
}

void DuplicateSelectedObjects(ProjektInfo* project) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, 0, 0, OO_DUPLICATE); });
  // Runs after the duplicates of all tracks exist, so that copies of a group spread over several
  // tracks move to a new number together. Without it they would stay grouped with their originals.
  RenumberNewGroups(project);
  DrawObjectSelection(project);
  MarkVipModified(project);
  Snapshot(project, IDS_UNDO_DUPLICATE_OBJECTS);
}

void SwitchObjectSelection(ProjektInfo* project) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, 0, 0, OO_INVERT_SELECTION); });
  DrawObjectSelection(project);
  Snapshot(project, IDS_UNDO_SWITCH_SELECTION);
}

namespace {

int SetObjectColour(ProjektInfo* project, LONG code, UINT undoText) {
  if (!IsVip(project)) return 0;
  // The dialog opens with the colour of the first selected object, or with 0 when nothing is
  // selected. Cancelling returns before anything is changed or an undo step is taken.
  PlayListEntry* first = FindFirstSelectedObject(project);
  COLORREF colour = first ? (code == OO_BACK_COLOUR ? first->ple_BackColor : first->ple_ForeColor) : 0;
  if (!ChooseObjectColour(project->pi_Window, &colour)) return 0;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, static_cast<LONG_PTR>(colour), 0, code); });
  MarkVipModified(project);
  RedrawProject(project);
  Snapshot(project, undoText);
  return 1;
}

}  // namespace

int SetObjectBackgroundColour(ProjektInfo* project) {
  return SetObjectColour(project, OO_BACK_COLOUR, IDS_UNDO_BACK_COLOUR);
}

int SetObjectForegroundColour(ProjektInfo* project) {
  return SetObjectColour(project, OO_FORE_COLOUR, IDS_UNDO_FORE_COLOUR);
}

void GroupSelectedObjects(ProjektInfo* project) {
  if (!IsVip(project)) return;
  // Fetched once before the walk, so that the selected objects of all tracks get the same number.
  // It is 0, meaning no group, when every number is in use.
  const LONG n = GetFreeGroupNumber();
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, n, 0, OO_GROUP); });
  MarkVipModified(project);
  RedrawProject(project);
  Snapshot(project, IDS_UNDO_GROUP_OBJECTS);
}

void UngroupSelected(ProjektInfo* project) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) {
    // Objects on a locked track keep both their group and their selection. This function takes no
    // undo snapshot and does not redraw; UngroupSelectedObjects adds that.
    if (!(t->si_TrackFlags & kTrackLocked)) ObjectOperation(project, t, 0, 0, OO_UNGROUP);
  });
}

void UngroupSelectedObjects(ProjektInfo* project) {
  if (!IsVip(project)) return;
  UngroupSelected(project);
  MarkVipModified(project);
  RedrawProject(project);
  Snapshot(project, IDS_UNDO_UNGROUP_OBJECTS);
}

void SetHotspot(ProjektInfo* project) {
  if (!IsVip(project)) return;
  const RangeInfo& r = project->pi_RangeInfo;
  // A hotspot needs a single position, so a real range is refused. It is stored relative to the
  // object's start: position 1500 in an object starting at 1000 gives 500, and a position before
  // the start gives a negative value.
  if (r.ri_Left != r.ri_Right) return;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, r.ri_Left, 0, OO_SET_HOTSPOT); });
  MarkVipModified(project);
  RedrawProject(project);
  Snapshot(project, IDS_UNDO_SET_HOTSPOT);
}

void SelectGroup(ProjektInfo* project, LONG group) {
  if (!IsVip(project)) return;
  ForEachTrack(project, [&](SampleInfo* t) { ObjectOperation(project, t, group, 0, OO_SELECT_GROUP); });
}

// Mode 0 unmutes, 1 mutes and any other value only asks. The result describes the selection as it
// was before the change: 0 none muted or nothing selected, 1 all muted, 2 some.
int MuteSelectedObjects(ProjektInfo* project, int mode) {
  if (!IsVip(project)) return 0;
  bool any = false, all = true, changed = false;
  ForEachObject(project, [&](PlayListEntry* o) {
    if (!(o->ple_Flags & OF_SELECTED)) return;
    const DWORD m = o->ple_Flags & OF_MUTED;
    if (m) any = true;
    // Comparing with the whole mask means that an object with only part of the mask set counts as
    // muted but not as fully muted.
    if (m != OF_MUTED) all = false;
    if (mode == 0 && m) {
      o->ple_Flags &= ~OF_MUTED;
      changed = true;
    } else if (mode == 1 && m != OF_MUTED) {
      o->ple_Flags |= OF_MUTED;
      changed = true;
    }
  });
  if (changed) UpdateProjectViews(project, PV_VIEW | PV_TRACKS);
  if (!any) return 0;
  return all ? 1 : 2;
}

void ToggleMuteSelectedObjects(ProjektInfo* project) {
  // The inner call only asks. A mixed selection answers 2 and is therefore unmuted as a whole;
  // muting happens only when no selected object is muted.
  MuteSelectedObjects(project, MuteSelectedObjects(project, 2) == 0 ? 1 : 0);
}

namespace {

// Track indexes of a range: -1 (or beyond the tracks) means up to the end.
void TrackBounds(const ProjektInfo* p, LONG first, LONG last, LONG& from, LONG& to) {
  // Here pi_Mode serves as the number of tracks. With 8 tracks, -1 and -1 become 0 to 7, and a
  // last index of 20 becomes 7.
  from = first < 0 ? 0 : first;
  to = last < 0 || last >= p->pi_Mode ? p->pi_Mode - 1 : last;
}

}  // namespace

void SelectObjectsInRange(ProjektInfo* project) {
  if (!IsVip(project)) return;
  DeselectObjectsInRange(project, 0, project->pi_Length);
  const RangeInfo& r = project->pi_RangeInfo;
  LONG first, last;
  TrackBounds(project, r.ri_StartChannel, r.ri_EndChannel, first, last);
  LONG i = 0;
  ForEachTrack(project, [&](SampleInfo* t) {
    // Without a range the single position is tested on all tracks, and the track bounds are
    // ignored. An object from 100 to 200 is then hit at 100 but not at 200.
    const bool range = r.ri_Left != r.ri_Right;
    if (!range || (i >= first && i <= last)) {
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        const bool hit = range ? o->ple_StartZeit <= r.ri_Right && r.ri_Left < o->ple_EndZeit
                               : o->ple_StartZeit <= r.ri_Left && r.ri_Left < o->ple_EndZeit;
        if (hit) o->ple_Flags |= OF_SELECTED;
      }
    }
    ++i;
  });
  DrawObjectSelection(project);
}

void SelectObjectsInSpan(ProjektInfo* project, LONG from, LONG to, LONG firstTrack, LONG lastTrack) {
  if (!IsVip(project)) return;
  ForEachObject(project, [](PlayListEntry* o) { o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED); });
  LONG first, last;
  TrackBounds(project, firstTrack, lastTrack, first, last);
  LONG i = 0;
  ForEachTrack(project, [&](SampleInfo* t) {
    const bool span = from != to;
    if (!span || (i >= first && i <= last)) {
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        // With a span only the body between the fades counts.
        const bool hit = span ? o->ple_StartZeit + o->ple_FadeInLength < to &&
                                    from < o->ple_EndZeit - o->ple_FadeOutLength
                              : o->ple_StartZeit < to && from < o->ple_EndZeit;
        if (hit) o->ple_Flags |= OF_SELECTED;
      }
    }
    ++i;
  });
  DrawObjectSelection(project);
}

LONG DeselectObjectsInRange(ProjektInfo* project, LONG from, LONG to) {
  if (!IsVip(project)) return 0;
  LONG n = 0;
  bool redraw = false;
  ForEachTrack(project, [&](SampleInfo* t) {
    if (ObjectOperation(project, t, from, to, OO_DESELECT_SPAN)) redraw = true;
    if (redraw) MarkTrackChanged(project, t);
    ++n;
  });
  return n;
}

BOOL IsGroupNumberUsed(ProjektInfo* project, LONG group) {
  if (!project) return FALSE;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Group == group || o->ple_SavedGroup == group) return TRUE;
  return FALSE;
}

// Searches from 1 each time and leaves the running counter alone, unlike NextFreeGroupNumber.
LONG GetFreeGroupNumber() { return GroupUsage(nullptr).FirstFree(1); }

LONG NextFreeGroupNumber() {
  GroupUsage usage(nullptr);
  return usage.NextFree();
}

BOOL IsGroupNumberUsedElsewhere(ProjektInfo* project, LONG group) {
  if (!g_GlobalInfo) return FALSE;
  // With a null project every open virtual project is searched. Each call walks the objects anew,
  // which is why the renumbering passes ask GroupUsage instead.
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    if ((!project || v != project) && IsGroupNumberUsed(v, group)) return TRUE;
  return FALSE;
}

void ReplaceGroupNumber(ProjektInfo* project, LONG oldGroup, LONG newGroup) {
  if (!project) return;
  ForEachObject(project, [&](PlayListEntry* o) {
    if (o->ple_Group == oldGroup) o->ple_Group = static_cast<WORD>(newGroup);
    if (o->ple_SavedGroup == oldGroup) o->ple_SavedGroup = static_cast<WORD>(newGroup);
  });
}

void RenumberAllGroups(ProjektInfo* project) {
  if (!project) return;
  gGroupCounter = 1;
  GroupUsage usage(project);
  ForEachObject(project, [&](PlayListEntry* o) {
    for (WORD PlayListEntry::*field : {&PlayListEntry::ple_Group, &PlayListEntry::ple_SavedGroup}) {
      // Kept as a copy, because the inner walk also reaches this object and changes the very field
      // the number came from.
      const LONG g = o->*field;
      // Only numbers that another open project uses are replaced. Once a group has its new number,
      // its remaining members fail this test and are skipped, so the group moves once.
      if (!g || !usage.UsedElsewhere(g, false)) continue;
      const LONG n = usage.NextFree();
      ForEachObject(project, [&](PlayListEntry* x) {
        if (x->ple_Group == g) usage.Change(x->ple_Group, n);
        if (x->ple_SavedGroup == g) usage.Change(x->ple_SavedGroup, n);
      });
    }
  });
}

void RenumberNewGroups(ProjektInfo* project) {
  if (!project) return;
  gGroupCounter = 1;
  GroupUsage usage(project);
  // The marked objects in track and list order, and indexed by their group
  // and saved group, so that moving a group touches only its members.
  using Index = std::unordered_map<LONG, std::vector<PlayListEntry*>>;
  std::vector<PlayListEntry*> marked;
  Index byGroup, bySaved;
  ForEachObject(project, [&](PlayListEntry* o) {
    if (!(o->ple_Flags & OF_RENUMBER)) return;
    marked.push_back(o);
    if (o->ple_Group) byGroup[o->ple_Group].push_back(o);
    if (o->ple_SavedGroup) bySaved[o->ple_SavedGroup].push_back(o);
  });
  auto renumber = [&](Index& index, WORD PlayListEntry::*field, PlayListEntry* o) {
    const LONG g = o->*field;
    // Uses in the project itself count as well, because a marked copy normally shares its number
    // with an unmarked original there.
    if (!g || !usage.UsedElsewhere(g, true)) return;
    const LONG n = usage.NextFree();
    auto it = index.find(g);
    if (it == index.end()) return;
    std::vector<PlayListEntry*> members = std::move(it->second);
    index.erase(it);
    // Only the marked objects move to the new number.
    for (PlayListEntry* x : members) usage.Change(x->*field, n);
    // When the numbers have run out, n is 0 and the members end up without a group, so there is
    // nothing to file.
    if (n) {
      // The members are filed under the new number because a later marked member looks up its
      // group by it; the whole group then moves on together if it is renumbered again.
      std::vector<PlayListEntry*>& to = index[n];
      to.insert(to.end(), members.begin(), members.end());
    }
  };
  for (PlayListEntry* o : marked) {
    renumber(byGroup, &PlayListEntry::ple_Group, o);
    renumber(bySaved, &PlayListEntry::ple_SavedGroup, o);
  }
  // Marks left standing would make the next pass renumber these objects again.
  ClearGroupRenumberMarks(project);
}

void ClearGroupRenumberMarks(ProjektInfo* project) {
  if (!project) return;
  ForEachObject(project, [](PlayListEntry* o) { o->ple_Flags &= ~static_cast<DWORD>(OF_RENUMBER); });
}
