/*
 * Carries objects, mixer settings, envelopes, ranges and markers between a virtual project and one
 * hidden clipboard project. A copy builds that clipboard with CreateClipProject, fills its tracks
 * index by index and ends in FinishClip. A paste fetches it through ClipForPaste, makes room on
 * the target tracks, copies the material in and crossfades the seams. Positions in the clipboard
 * count from 0, so a paste adds its target position. Checks that can refuse an edit come before
 * the first change to the project.
 */
#include "trelvo/arrange/ClipboardEdits.h"

#include <algorithm>
#include <vector>

#include "host/user/MessageBox.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectFollow.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr UINT kTextCannotCopyClip = 21244;
constexpr DWORD kClipFadesCut = OC_NO_CUT_FADES | OC_EFFECTS;  // 0x104

std::vector<SampleInfo*> Tracks(ProjektInfo* project) {
  std::vector<SampleInfo*> v;
  if (project)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) v.push_back(t);
  return v;
}

// Walks the list on each call, so it gives the right track even while an edit adds or removes
// tracks. A negative index, one past the end, or a null project gives null.
SampleInfo* TrackAt(ProjektInfo* project, LONG index) {
  LONG i = 0;
  for (SampleInfo* t = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr; t; t = NextEntry(t), ++i)
    if (i == index) return t;
  return nullptr;
}

// Copying out of the clipboard is refused by this test, because a copy builds the clipboard anew
// and would have its own target as source.
bool IsVirtClip(const ProjektInfo* project) { return project && project == FindClipProject(PROJECT_VIP); }

void Message(const char* text) { MessageBoxText(text, MB_OK); }

// The clipboard for a paste into the project, or null after the message.
ProjektInfo* ClipForPaste(ProjektInfo* project) {
  ProjektInfo* clip = FindClipProject(PROJECT_VIP);
  if (!clip) {
    MsgNoClip();
    return nullptr;
  }
  if (clip == project) {
    Message("Cannot insert Clip into Clip");
    return nullptr;
  }
  // Stopping an empty clipboard here lets the pastes rely on a clip length L above 0.
  if (clip->pi_Length <= 0) {
    MsgClipEmpty();
    return nullptr;
  }
  return clip;
}

LONG LastObjectEnd(ProjektInfo* project) {
  LONG end = 0;
  for (SampleInfo* t : Tracks(project))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
  return end;
}

bool CoversEveryTrack(ProjektInfo* project, LONG first, LONG last) {
  return first <= 0 && last >= project->pi_Mode - 1;
}

// Before an edit that changes the track list or pastes: the snapshot at the
// undo position takes the project's current range and sections.
void PrepareUndoStep(ProjektInfo* project) { UpdateUndoSnapshotRange(project); }

// The track's mixer block (and, with `chains`, its effect chains) onto the
// clipboard's track.
void CopyMixer(ProjektInfo* project, SampleInfo* target, const SampleInfo* source, DWORD flags) {
  FreeTrackEffectState(target);
  CopyMixerChannelSettings(project, target, source, flags);
}

// The clipboard after a copy: a cursor at 0 and its view reset.
void FinishClip(ProjektInfo* clip) {
  ResetProjectView(clip);
  // A start track of -1 means that no track range is set; GetEditTrackRange then falls back to the
  // current track.
  clip->pi_RangeInfo.ri_StartChannel = clip->pi_RangeInfo.ri_EndChannel = -1;
}

// The span's points of every kind of the clipboard track, at p on the track.
void PasteTrackEnvelopes(SampleInfo* clipTrack, SampleInfo* track, LONG p) {
  // Both envelope flags are set while the points go in, and the saved flags are put back
  // afterwards, so a paste leaves the track's envelope switches as they were.
  const DWORD flags = track->si_TrackFlags;
  track->si_TrackFlags |= TF_VOLUME_ENVELOPE | TF_PAN_ENVELOPE;
  for (LONG k = 0; k < ENV_KINDS; ++k)
    for (auto* pt = FirstEntry<RubberListEntry>(&clipTrack->si_Envelopes[k].er_Points); pt; pt = NextEntry(pt))
      InsertRubberPoint(track, p + pt->rle_Position, pt->rle_Value, pt->rle_Flags, k, 1);
  track->si_TrackFlags = flags;
}

}  // namespace

// The result is never reversed: an end track below the start is raised to it, so start 2 with end
// -1 gives 2 to 2. A null project gives 0 and 0, and either pointer may be null.
void GetEditTrackRange(ProjektInfo* project, LONG* first, LONG* last) {
  LONG a = 0, b = 0;
  if (project) {
    const RangeInfo& r = project->pi_RangeInfo;
    if (r.ri_StartChannel < 0) {
      a = b = GetCurrentTrack(project);
    } else {
      a = r.ri_StartChannel;
      b = r.ri_EndChannel < a ? a : r.ri_EndChannel;
    }
  }
  if (first) *first = a;
  if (last) *last = b;
}

bool RippleAllowed(const ProjektInfo* project) {
  return !(g_Settings.ObjectMode == OBJECT_MODE_LOCK_ALL && !(project && (project->pi_Status & PS_STANDS_FOR_WAVE)));
}

// --- Objects ---------------------------------------------------------------------------

namespace {

// Takes the selected objects of all tracks as one block. The span runs from the earliest start to
// the latest end, so objects at 100 to 200 and 150 to 400 give lo = 100, hi = 400 and a clip of
// length 300, and the offsets between tracks survive.
int CopyOrCutObjects(ProjektInfo* project, bool cut) {
  if (!IsValidVip(project)) return 0;
  if (IsVirtClip(project)) {
    if (cut)
      Message("Cannot cut Clip into Clip");
    else
      MessageBoxId(kTextCannotCopyClip, MB_OK);
    return 0;
  }
  LONG lo = project->pi_Length, hi = 0;
  bool any = false;
  for (SampleInfo* t : Tracks(project))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) {
        any = true;
        lo = std::min(lo, o->ple_StartZeit);
        hi = std::max(hi, o->ple_EndZeit);
      }
  // Leaving before CreateClipProject keeps the old clipboard when nothing is selected.
  if (!any) return 0;
  ProjektInfo* clip = CreateClipProject(project, nullptr, project->pi_Mode);
  if (!clip) {
    MsgNoClip();
    return 0;
  }
  ChangeProjectLength(clip, std::max<LONG>(0, hi - lo), 0);
  const std::vector<SampleInfo*> from = Tracks(project), to = Tracks(clip);
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    if (cut)
      MoveSelectedObjectsToTrack(from[i], to[i], lo);
    else
      CopySelectedObjectsInSpan(clip, from[i], to[i], lo, hi);
  }
  CopyRanges(project, clip, lo, hi);
  CopyMarkers(project, clip, lo, hi);
  CopyRubberBands(project, clip, lo, hi, 0, 0, project->pi_Mode, 0);
  FinishClip(clip);
  MarkVipModified(project);
  if (cut) {
    RedrawProject(project);
    SaveUndoSnapshot(project, IDS_UNDO_CUT_OBJECTS, 0, 0);
  }
  return 1;
}

}  // namespace

int CopyObjects(ProjektInfo* project) { return CopyOrCutObjects(project, false); }

int CutObjects(ProjektInfo* project) { return CopyOrCutObjects(project, true); }

int InsertClipObjects(ProjektInfo* project) {
  if (!IsValidVip(project)) return 0;
  ProjektInfo* clip = ClipForPaste(project);
  if (!clip) return 0;
  const LONG p = project->pi_RangeInfo.ri_Left, L = clip->pi_Length;
  // The end is added in 64 bits, as the sum of two LONGs could overflow, and is then held to the
  // project's length: p = 900 and L = 300 in a project of 1000 give e = 1000, so in follow mode
  // later objects shift by 100.
  const LONG e = static_cast<LONG>(std::min<LONGLONG>(static_cast<LONGLONG>(p) + L, project->pi_Length));
  const LONG oldLength = project->pi_Length;
  RenumberAllGroups(clip);
  const std::vector<SampleInfo*> clipTracks = Tracks(clip);
  if (clipTracks.empty()) return 0;
  LONG i = 0;
  for (SampleInfo* t : Tracks(project)) {
    // Project tracks beyond the clip's last track get that last track again: with 2 clip tracks,
    // project track 5 takes clip track 1.
    SampleInfo* ct = clipTracks[std::min<size_t>(static_cast<size_t>(i), clipTracks.size() - 1)];
    SplitObjectsAtPosition(project, t, p);
    if (IsFollowMode(project)) ShiftObjectsFrom(project, t, e - p, p);
    CopyTrackObjectsKeepingOrder(project, ct, t, p);
    // The crossfade call works on the project's range tracks, so the range is set to this one
    // track for the moment; after the loop it goes back to -1.
    project->pi_RangeInfo.ri_StartChannel = project->pi_RangeInfo.ri_EndChannel = i;
    ApplyAutoCrossfadesOnRangeTracks(project, p, 0);
    ApplyAutoCrossfadesOnRangeTracks(project, e, 0);
    ++i;
  }
  ChangeProjectLength(project, oldLength, 0);
  RangeInfo& r = project->pi_RangeInfo;
  r.ri_Right = r.ri_Left;
  r.ri_StartChannel = r.ri_EndChannel = -1;
  SaveUndoSnapshot(project, IDS_UNDO_DELETE_OBJECTS, 0, 0);
  MarkVipModified(project);
  RedrawProject(project);
  return 1;
}

// --- Track ranges -------------------------------------------------------------------

int CopyTrackRangeToClip(ProjektInfo* project, int whole) {
  if (!IsValidVip(project)) return 0;
  if (IsVirtClip(project)) {
    MessageBoxId(kTextCannotCopyClip, MB_OK);
    return 0;
  }
  const RangeInfo& r = project->pi_RangeInfo;
  const LONG a = whole ? 0 : std::min(r.ri_Left, r.ri_Right);
  const LONG b = whole ? project->pi_Length : std::max(r.ri_Left, r.ri_Right);
  LONG first = 0, last = 0;
  // `whole` widens the copy in time and not in tracks: the track range still decides which tracks
  // are taken.
  GetEditTrackRange(project, &first, &last);
  ProjektInfo* clip = CreateClipProject(project, nullptr, last - first + 1);
  if (!clip) {
    MsgNoClip();
    return 0;
  }
  const std::vector<SampleInfo*> to = Tracks(clip);
  for (LONG i = 0; i < static_cast<LONG>(to.size()); ++i) {
    SampleInfo* t = TrackAt(project, first + i);
    if (!t) break;
    CopyObjectsInSpan(clip, t, to[i], a, b, kClipFadesCut);
    CopyMixer(clip, to[i], t, whole ? 7 : 2);
  }
  ChangeProjectLength(clip, b - a, 0);
  CopyRanges(project, clip, a, b);
  CopyMarkers(project, clip, a, b);
  CopyRubberBands(project, clip, a, b, first, 0, last - first + 1, 0);
  FinishClip(clip);
  ClearWaveProjectModified(clip);
  ActivateProject(project, 0x1);
  return 1;
}

int CutTrackRangeToClip(ProjektInfo* project, int whole, DWORD flags) {
  if (!IsValidVip(project)) return 0;
  // DeleteTrackRange refuses this case too, but testing it before the copy leaves the clipboard as
  // it was when the cut is refused.
  if (whole) {
    LONG first = 0, last = 0;
    GetEditTrackRange(project, &first, &last);
    if (project->pi_Mode <= 1 || CoversEveryTrack(project, first, last)) {
      Message("Cannot delete or cut all complete tracks!");
      return 0;
    }
  }
  if (!RippleAllowed(project)) flags &= ~static_cast<DWORD>(CE_RIPPLE);
  // Nothing is deleted unless the copy succeeded. CE_NO_LOCK_QUESTION is masked out, so a rippling
  // cut still asks about locked objects.
  if (CopyTrackRangeToClip(project, whole)) DeleteTrackRange(project, whole, flags & (CE_UNDO | CE_RIPPLE));
  return 1;
}

// Removes whole tracks, or a time span on the tracks of the range; without ripple the span stays
// as silence. Everything that can refuse the edit (the last tracks, the routing, locked objects)
// is asked before the first change, so the later steps run through to the end.
int DeleteTrackRange(ProjektInfo* project, int whole, DWORD flags) {
  if (!IsValidVip(project)) return 0;
  LONG first = 0, last = 0;
  GetEditTrackRange(project, &first, &last);
  const LONG count = project->pi_Mode;
  last = std::min(last, count - 1);
  const bool all = CoversEveryTrack(project, first, last);
  // 1. Whole tracks: at least one stays.
  if (whole && all) {
    Message("Cannot delete or cut all complete tracks!");
    return 0;
  }
  // 2. Ripple and routing.
  bool ripple = (flags & CE_RIPPLE) && RippleAllowed(project);
  // This pass only checks; the same call without ROUTING_CHECK_ONLY applies the change after the
  // tracks are gone.
  if (whole && !UpdateTrackRoutingIndices(project, first, last, ROUTING_CHECK_ONLY | ROUTING_DELETED)) return 0;
  RangeInfo& r = project->pi_RangeInfo;
  const LONG left = std::min(r.ri_Left, r.ri_Right), right = std::max(r.ri_Left, r.ri_Right);
  // 3. Locked objects that the ripple would move.
  if (ripple && !(flags & CE_NO_LOCK_QUESTION)) {
    // Material from the span's right edge on would move, so that edge is passed. Answer 2 gives up
    // the edit, 1 carries on without ripple and so leaves the gap open.
    const int answer = CheckLockedObjectsConflict(project, first, last, right, 0x2000);
    if (answer == 2) return 0;
    if (answer == 1) ripple = false;
  }
  // 4.
  if (whole) RemoveMixerStrips(project);
  if (flags & CE_UNDO) PrepareUndoStep(project);
  // 5. The tracks, or the span on them.
  if (whole) {
    // Goes from the last track down, because each removal lowers the indices behind it: deleting 2
    // to 4 takes 4, 3, 2, while going upwards would skip a track.
    for (LONG i = last; i >= first; --i) {
      SampleInfo* t = TrackAt(project, i);
      if (!t) continue;
      CPlayLock lock;
      RemoveListEntry(t, &project->pi_Mode);
      FreeTrackEffectState(t);
      FreeTrackReceiveBuffers(project, t);
      DeleteOneSample(project, t);
    }
    for (int d = 0; d < 3; ++d) {
      project->pi_VisibleStartChannels[d] = 0;
      project->pi_VisibleEndChannels[d] = project->pi_Mode;
    }
  } else {
    // The marks are cleared before the splits and the new groups are numbered after the last
    // track, so one numbering covers the parts on all edited tracks.
    ClearGroupRenumberMarks(project);
    for (LONG i = first; i <= last; ++i) {
      SampleInfo* t = TrackAt(project, i);
      if (!t) break;
      DeleteTimeFromTrack(project, t, left, right, ripple ? 1 : 0);
      DeleteEnvelopeSpan(t, left, right, ripple ? 1 : 0);
    }
    RenumberNewGroups(project);
    const int variant = (flags & CE_FADE_VARIANT) ? 1 : 0;
    for (LONG i = first; i <= last; ++i) {
      SampleInfo* t = TrackAt(project, i);
      if (!t) break;
      // With ripple the two sides meet in one seam: deleting 200 to 500 leaves a seam at 200.
      // Without it the silent span has two edges, 200 and 500.
      ApplyAutoCrossfadeAt(project, t, left, variant);
      if (!ripple) ApplyAutoCrossfadeAt(project, t, right, variant);
    }
  }
  // 6.
  UpdateTrackPairs(project);
  if (whole) {
    UpdateTrackRoutingIndices(project, first, last, ROUTING_DELETED);
    BuildMixerStrips(project);
  }
  // 7. The gap closes: the project shortens when every track moved.
  if (ripple) {
    r.ri_Right = r.ri_Left = left;
    if (all || (project->pi_Status & PS_STANDS_FOR_WAVE)) {
      // The old length is noted because AdjustPositionsForEdit gets it after the project has
      // shrunk: deleting 200 to 500 from a length of 1000 gives 700. If other tracks kept their
      // time, the length and the sections must stay too.
      const LONG oldLength = project->pi_Length;
      ChangeProjectLength(project, oldLength - (right - left), 0);
      AdjustPositionsForEdit(project, oldLength, left, right, EDIT_DELETED, 0, 0, 1);
    }
  }
  // 8.
  if (whole) r.ri_StartChannel = r.ri_EndChannel = -1;
  MarkVipModified(project);
  if (flags & CE_UNDO) SaveUndoSnapshot(project, IDS_UNDO_DELETE, 0, 0);
  UpdateProjectViews(project, 0);
  if (whole) SelectMixProject(project);
  return 1;
}

int PasteTrackClip(ProjektInfo* project, int whole, DWORD flags) {
  if (!IsValidVip(project)) return 0;
  // 1.
  ProjektInfo* clip = ClipForPaste(project);
  if (!clip) return 0;
  bool ripple = (flags & CE_RIPPLE) && RippleAllowed(project);
  LONG first = 0, last = 0;
  GetEditTrackRange(project, &first, &last);
  RangeInfo& r = project->pi_RangeInfo;
  const LONG p = std::min(r.ri_Left, r.ri_Right), L = clip->pi_Length;
  if (ripple) {
    const int answer = CheckLockedObjectsConflict(project, first, last, p, 0x2000);
    if (answer == 2) return 0;
    if (answer == 1) ripple = false;
  }
  // 2.
  RemoveMixerStrips(project);
  PrepareUndoStep(project);
  const LONG oldLength = project->pi_Length, oldCount = project->pi_Mode;
  const std::vector<SampleInfo*> clipTracks = Tracks(clip);
  // 3. New tracks for the clipboard's: each goes before the one made before
  // it, so the last one made stands at the first target index.
  if (whole) {
    SampleInfo* model = FirstEntry<SampleInfo>(&project->pi_Channels);
    SampleInfo* before = TrackAt(project, first);
    // With tracks A and B, first = 1 and two clip tracks, N0 goes before B and N1 before N0: A,
    // N1, N0, B. The copy loop below looks tracks up by index, so clip track 0 fills N1.
    for (LONG k = 0; k < static_cast<LONG>(clipTracks.size()); ++k) {
      SampleInfo* t = CreateTrackLike(project, model, first + k);
      if (!t) break;
      SetTrackDefaultName(project, t, first + k, 0);
      SetCopiedTrackTakeName(project, t, first + k + 1);
      ListNode* after = before ? GetPrevListEntry(before) : ListLast(&project->pi_Channels);
      InsertListEntry(&project->pi_Channels, t, after == ListFrontMarker(&project->pi_Channels) ? nullptr : after,
                      &project->pi_Mode);
      before = t;
    }
  }
  // 4.
  RenumberAllGroups(clip);
  for (LONG i = 0; i < static_cast<LONG>(clipTracks.size()); ++i) {
    SampleInfo* t = TrackAt(project, first + i);
    if (!t) break;
    SampleInfo* ct = clipTracks[static_cast<size_t>(i)];
    if (whole) {
      CopyObjectsInSpan(project, ct, t, 0, std::max(L, oldLength), OC_EFFECTS);
      CopyMixer(project, t, ct, 3);
    } else {
      if (ripple)
        InsertTimeInTrack(project, t, p, p + L, 1);
      else
        DeleteTimeFromTrack(project, t, p, p + L, 0);
      CopyTrackObjectsShifted(project, ct, t, p, p + L, 0, nullptr);
      // The old points move before the clip's points go in; the other way round the new points
      // would be moved too.
      if (ripple) ShiftTrackEnvelopes(t, p, p + L, 2);
      PasteTrackEnvelopes(ct, t, p);
      ApplyAutoCrossfadeAt(project, t, p, 0);
      ApplyAutoCrossfadeAt(project, t, p + L, 0);
    }
  }
  // 5.
  if (!whole) r.ri_Right = p + L;
  // 6.
  BuildMixerStrips(project);
  // A paste never shortens the project: length 1000 with 300 pasted at 900 gives 1200, while a
  // last object ending at 800 leaves 1000.
  const LONG end = std::max(LastObjectEnd(project), oldLength);
  if (whole) {
    CopyRubberBands(clip, project, 0, L, 0, first, static_cast<LONG>(clipTracks.size()), 0);
    const LONG d = std::clamp<LONG>(project->pi_CurrentDisplay, 0, 2);
    // The views are widened if the current one showed every old track: 0 to 4 of 4 becomes 0 to 6
    // after two are added, while a view of 2 tracks stays.
    if (project->pi_VisibleEndChannels[d] - project->pi_VisibleStartChannels[d] >= oldCount)
      for (int k = 0; k < 3; ++k) project->pi_VisibleEndChannels[k] = project->pi_Mode;
    ChangeProjectLength(project, end, 0);
  } else {
    ChangeProjectLength(project, end, 0);
    // The envelopes of the tracks were shifted above: only the sections,
    // ranges and markers follow here.
    if (ripple && CoversEveryTrack(project, first, last))
      AdjustPositionsForEdit(project, oldLength, p, p + L, EDIT_INSERTED, 0, 0, 1);
  }
  // 7.
  UpdateTrackPairs(project);
  if (whole) SelectMixProject(project);
  MarkVipModified(project);
  UpdateProjectViews(project, 0);
  UpdateMixer(project);
  SaveUndoSnapshot(project, IDS_UNDO_PASTE, 0, 0);
  return 1;
}

// --- Spans for new objects and drags ----------------------------------------------------

int CopyTrackSpanToClip(ProjektInfo* project, const RangeInfo* span, int whole) {
  if (!IsValidVip(project) || (!span && !whole)) return 0;
  if (IsVirtClip(project)) {
    MessageBoxId(kTextCannotCopyClip, MB_OK);
    return 0;
  }
  // Here `whole` means every track as well as the full length. The edges are used as given, so the
  // caller passes left not after right, and a negative start track means track 0, not the current
  // track.
  const LONG left = whole ? 0 : span->ri_Left, right = whole ? project->pi_Length : span->ri_Right;
  const LONG first = whole ? 0 : std::max<LONG>(0, span->ri_StartChannel);
  const LONG last = whole ? project->pi_Mode - 1 : std::max(first, span->ri_EndChannel);
  ProjektInfo* clip = CreateClipProject(project, nullptr, last - first + 1);
  if (!clip) {
    MsgNoClip();
    return 0;
  }
  const std::vector<SampleInfo*> to = Tracks(clip);
  for (LONG i = 0; i < static_cast<LONG>(to.size()); ++i) {
    SampleInfo* t = TrackAt(project, first + i);
    if (!t) break;
    CopyObjectsInSpan(clip, t, to[i], left, right, OC_NO_CUT_FADES);
    CopyMixer(clip, to[i], t, 2);
  }
  ChangeProjectLength(clip, right - left, 0);
  CopyRubberBands(project, clip, left, right, first, 0, last - first + 1, 0);
  FinishClip(clip);
  return 1;
}

// The unnamed project argument is not used: the material comes from the clipboard. `length` is the
// time opened or cleared in the target, while L is the clip's own length. Undo and redrawing are
// left to the caller; `place` gets the new right edge.
int PasteClipAt(ProjektInfo* target, ProjektInfo*, RangeInfo* place, LONG length, int overwrite, int variant,
                const char* name) {
  if (!IsValidVip(target) || !place) return 0;
  ProjektInfo* clip = ClipForPaste(target);
  if (!clip) return 0;
  RenumberAllGroups(clip);
  ClearGroupRenumberMarks(target);
  for (SampleInfo* t : Tracks(target))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) o->ple_Flags &= ~OF_SELECTED;
  const LONG p = place->ri_Left, L = clip->pi_Length;
  const std::vector<SampleInfo*> clipTracks = Tracks(clip);
  const LONG first = std::max<LONG>(0, place->ri_StartChannel);
  for (LONG i = 0; i < static_cast<LONG>(clipTracks.size()); ++i) {
    SampleInfo* t = TrackAt(target, first + i);
    if (!t) break;
    SampleInfo* ct = clipTracks[static_cast<size_t>(i)];
    // A lock on either side skips the pair, and the index still advances, so the other tracks keep
    // their partners.
    if ((t->si_TrackFlags & TF_TRACK_LOCKED) || (ct->si_TrackFlags & TF_TRACK_LOCKED)) continue;
    if (overwrite)
      InsertTimeInTrack(target, t, p, p + length, 1);
    else if (length > 0)
      DeleteTimeFromTrack(target, t, p, p + length, 0);
    else
      SplitObjectsAtPosition(target, t, p);
    CopyTrackObjectsShifted(target, ct, t, p, p + L, 1, name);
    if (overwrite) ShiftTrackEnvelopes(t, p, p + L, 2);
    PasteTrackEnvelopes(ct, t, p);
    ApplyAutoCrossfadeAt(target, t, p, variant);
    ApplyAutoCrossfadeAt(target, t, p + L, variant);
  }
  RenumberNewGroups(target);
  place->ri_Right = p + L;
  const LONG end = LastObjectEnd(target);
  if (end > target->pi_Length) ChangeProjectLength(target, end, 0);
  MarkVipModified(target);
  return 1;
}

int DeleteCommandOnVip(ProjektInfo* project) {
  if (!IsValidVip(project)) return 0;
  if (DeleteSelectedEnvelopePoints(project) > 0) {
    MarkVipModified(project);
    RedrawProject(project);
    return 1;
  }
  if (DeleteSelectedMarker(project)) return 1;
  const RangeInfo& r = project->pi_RangeInfo;
  // A usable range needs a width and a start track. If objects are selected as well, the newer
  // action wins: clicking an object after marking the range deletes the objects, marking after the
  // click deletes the range.
  if (r.ri_Left != r.ri_Right && r.ri_StartChannel >= 0) {
    if (FindFirstSelectedObject(project) && g_ObjectClickTime > g_RangeMarkTime) {
      DeleteSelectedObjects(project, 1);
      return 1;
    }
    return DeleteTrackRange(project, 0, CE_UNDO | CE_RIPPLE);
  }
  DeleteSelectedObjects(project, 1);
  return 1;
}
