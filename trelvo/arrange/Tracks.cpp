/*
 * Builds new track records and links them into a virtual project, then brings everything that
 * depends on track order back into line. InsertTracks settles the place and number, creates and
 * links the records one by one, and afterwards renumbers, widens the visible windows, copies
 * objects and envelopes, and shifts the routing. pi_Mode holds the track count: the list calls get
 * its address, and the later steps read it as the new count. Mixer strips are taken down before
 * the list changes and rebuilt afterwards, also when a track cannot be made.
 */
#include "trelvo/arrange/Tracks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr DWORD kPairBits = SI_LEFT | SI_RIGHT;

// A record with one channel but SI_STEREO set counts as stereo, so both tests are needed.
bool IsMonoTrack(const SampleInfo* t) { return t->si_Channels < 2 && !(t->si_Flags & SI_STEREO); }

}  // namespace

SampleInfo* CreateTrackLike(ProjektInfo* project, const SampleInfo* model, LONG index) {
  if (!project) return nullptr;
  SampleParams params{};
  params.sp_Length = 10;
  params.sp_Bits = model ? model->si_Bits : 16;
  // SI_LEFT and SI_RIGHT are not taken from the model, because they depend on the place in the
  // list; UpdateTrackPairs sets them. Without a model the track gets 16 bits and no channel flags.
  params.sp_CreationFlags = SI_RAM | (model ? model->si_Flags & (SI_STEREO | SI_ONE_CHANNEL | SI_MONO) : 0);
  SampleInfo* t = CreateSample(project, &params, nullptr, 1);
  if (!t) return nullptr;
  t->si_Rate = project->pi_Rate;
  t->si_TrackIndex = index;
  if (const TrackEffectBlock* block = GetDefaultTrackEffectBlock()) {
    // The block is copied by value, so the runtime is rebuilt for this track's own copy.
    t->si_Effects = *block;
    t->si_Effects.te_Flags |= 0x40;
    RebuildTrackEffectRuntime(project, &t->si_Effects, 0);
  }
  if (model) std::memcpy(t->si_Displays, model->si_Displays, sizeof t->si_Displays);
  return t;
}

void SetCopiedTrackTakeName(ProjektInfo* project, SampleInfo* track, LONG number) {
  if (!project || !track) return;
  std::string base = project->pi_Name;
  const size_t dot = base.find_last_of('.');
  // A project named "Mix.vip" gives the base "MixC"; a name without a dot is used whole.
  if (dot != std::string::npos) base.resize(dot);
  base += "C";
  BuildTakeFileName(project, base.c_str(), track->si_TakeFile, number, 0, !IsMonoTrack(track));
}

LONG UpdateTrackPairs(ProjektInfo* project) {
  if (!project) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (first && IsMonoTrack(first)) {
    // With three tracks the new one gets index 3, and once it is linked the count is 4, hence
    // pi_Mode - 1 for its name. A count within kMaxVipTracks stays within it, as 31 becomes 32. If
    // the track cannot be made, the last one stays a left track without a partner.
    if (project->pi_Mode % 2 == 1)
      if (SampleInfo* t = CreateTrackLike(project, first, project->pi_Mode)) {
        AddListTail(&project->pi_Channels, t, &project->pi_Mode);
        SetTrackDefaultName(project, t, project->pi_Mode - 1, 0);
      }
    LONG i = 0;
    for (SampleInfo* t = first; t; t = NextEntry(t), ++i) t->si_Flags = (t->si_Flags & ~kPairBits) | (i % 2 ? SI_RIGHT : SI_LEFT);
  }
  // Two passes are needed, since a solo track at the end of the list also silences those before
  // it. Without a solo track the second pass clears all the marks.
  bool solo = false;
  for (SampleInfo* t = first; t; t = NextEntry(t)) solo |= (t->si_TrackFlags & TF_SOLO) != 0;
  for (SampleInfo* t = first; t; t = NextEntry(t)) {
    if (solo && !(t->si_TrackFlags & TF_SOLO))
      t->si_TrackFlags |= TF_SILENCED;
    else
      t->si_TrackFlags &= ~static_cast<DWORD>(TF_SILENCED);
  }
  return project->pi_Mode;
}

// The count is the total after the insertion, not the number of tracks to add.
int CheckVipTrackLimit(LONG count) {
  if (count <= kMaxVipTracks) return 1;
  char text[256];
  // The text from the resources serves as the format, so it must keep exactly one %d.
  std::snprintf(text, sizeof text, LoadResString(625, "QUARN trelvo can only work with up to %d track VIPs!"),
                static_cast<int>(kMaxVipTracks));
  MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

namespace {

// Null when the index lies past the last track, which InsertTracks takes as a sign to append.
SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  return t;
}

void RenumberTracks(ProjektInfo* p) {
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i) t->si_TrackIndex = i;
}

// The take file name of a new track: the project's folder and name and the
// track number.
void SetProjectTakeName(ProjektInfo* p, SampleInfo* t, LONG number) {
  std::string base = std::string(p->pi_Folder) + p->pi_Name;
  const size_t dot = base.find_last_of('.');
  // The folder is part of the string, so a dot followed by a path separator belongs to a folder
  // name and must stay: "my.songs\Mix" is kept whole, while "songs\Mix.vip" loses its extension.
  if (dot != std::string::npos && base.find_first_of("\\/", dot) == std::string::npos) base.resize(dot);
  BuildTakeFileName(p, base.c_str(), t->si_TakeFile, number, 0, !IsMonoTrack(t));
}

}  // namespace

int InsertTracks(ProjektInfo* project, LONG flags, LONG count) {
  if (!project || project->pi_Type != PROJECT_VIP || (project->pi_Status & PS_STANDS_FOR_WAVE)) return 1;
  SampleInfo* model = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!model) return 1;
  const LONG oldCount = project->pi_Mode, oldLength = project->pi_Length;
  LONG first = project->pi_RangeInfo.ri_StartChannel;
  // A negative start means no marked track, so the current one is used; a negative end makes it a
  // single track. With six tracks and 2 to 3 marked, two tracks are added at index 4.
  if (first < 0) first = GetCurrentTrack(project);
  first = std::clamp<LONG>(first, 0, oldCount - 1);
  LONG last = project->pi_RangeInfo.ri_EndChannel;
  if (last < 0) last = first;
  last = std::clamp<LONG>(last, first, oldCount - 1);
  LONG added = 0, at = 0;
  if (flags & IT_APPEND) {
    added = count;
    at = oldCount;
  } else if (flags & IT_TOP) {
    added = IsMonoTrack(model) ? 2 : 1;
  } else {
    added = last - first + 1;
    at = last + 1;
  }
  if (added < 1) return 1;
  // Asked before anything is changed, so a refusal leaves the project as it was.
  if (!CheckVipTrackLimit(oldCount + added)) return 0;
  RemoveMixerStrips(project);
  const DWORD kind = (flags & IT_SUBMIX) ? DWORD{ROUTE_IS_SUBMIX} : (flags & IT_AUX) ? DWORD{ROUTE_IS_AUX} : DWORD{0};
  std::vector<SampleInfo*> made;
  for (LONG k = 0; k < added; ++k) {
    // At the top each new track goes in front of the one made before it.
    const LONG index = (flags & IT_TOP) ? 0 : at + k;
    SampleInfo* t = CreateTrackLike(project, model, index);
    if (!t) {
      RenumberTracks(project);
      BuildMixerStrips(project);
      return 0;
    }
    if (!(flags & IT_TOP))
      t->si_TrackKind = (t->si_TrackKind & ~static_cast<DWORD>(ROUTE_TO_SUBMIX | ROUTE_IS_SUBMIX | ROUTE_IS_AUX)) | kind;
    SampleInfo* before = TrackAt(project, index);
    ListNode* after = before ? GetPrevListEntry(before) : ListLast(&project->pi_Channels);
    // InsertListEntry takes the node to insert after, and null stands for the front, so the list's
    // front marker must not be passed on as a track.
    if (after == ListFrontMarker(&project->pi_Channels)) after = nullptr;
    InsertListEntry(&project->pi_Channels, t, after, &project->pi_Mode);
    SetTrackDefaultName(project, t, index, 0);
    if (flags & IT_APPEND)
      SetProjectTakeName(project, t, index + 1);
    else if (flags & IT_TOP)
      SetProjectTakeName(project, t, 1);
    else
      SetCopiedTrackTakeName(project, t, index + 1);
    made.push_back(t);
  }
  RenumberTracks(project);
  // Tracks behind the insertion place now have other numbers, so the default names are gone
  // through again. Appending moves no old track.
  if (!(flags & IT_APPEND)) {
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
      SetTrackDefaultName(project, t, i, 1);
  }
  // The displays whose track window holds the insertion place show the new
  // tracks too.
  const LONG place = (flags & IT_APPEND) ? oldCount - 1 : (flags & IT_TOP) ? 0 : first;
  if (!(project->pi_Flags & 0x100000))
    for (LONG d = 0; d < 3; ++d) {
      LONG& a = project->pi_VisibleStartChannels[d];
      LONG& e = project->pi_VisibleEndChannels[d];
      // The window's end is exclusive. With four tracks shown as 0 to 4, appending two gives place
      // 3, which lies inside, and the window becomes 0 to 6.
      if (!(a <= place && place < e)) continue;
      e += added;
      if (e > project->pi_Mode) {
        a = std::max<LONG>(0, a + e - project->pi_Mode);
        e = project->pi_Mode;
      }
    }
  if (flags & IT_COPY) {
    LONG end = oldLength;
    for (LONG k = 0; k < added; ++k) {
      // Without IT_TOP the new tracks lie behind the marked ones, so first + k still finds the
      // sources after the insertion.
      SampleInfo* source = TrackAt(project, first + k);
      SampleInfo* target = made[static_cast<size_t>(k)];
      if (!source) continue;
      CopyObjectsInSpan(project, source, target, 0, oldLength, 4);
      for (auto* o = FirstEntry<PlayListEntry>(&target->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
    }
    CopyRubberBands(project, project, 0, oldLength, first, at, added, 0);
    const LONG d = GetCurrentDisplay(project);
    if (project->pi_VisibleEndChannels[d] - project->pi_VisibleStartChannels[d] == oldCount)
      for (LONG k = 0; k < 3; ++k) project->pi_VisibleEndChannels[k] = project->pi_Mode;
    // Copied objects may reach past the old end; the project grows with them but is not shortened.
    project->pi_Length = std::max(end, oldLength);
  }
  // Routes refer to tracks by index, so those behind the new tracks must follow them. Appended
  // tracks push no other track back and need no update.
  if (!(flags & IT_APPEND) && !(flags & IT_TOP)) UpdateTrackRoutingIndices(project, at, at + added - 1, ROUTING_INSERTED);
  if (flags & IT_TOP) UpdateTrackRoutingIndices(project, 0, added - 1, ROUTING_INSERTED);
  BuildMixerStrips(project);
  UpdateTrackPairs(project);
  SelectMixProject(project);
  ++project->pi_Changes;
  if (flags & IT_UPDATE) UpdateProjectViews(project, 0);
  // Saved last, when tracks, objects, routing and pairs are all in place.
  if (flags & IT_UNDO) SaveUndoSnapshot(project, 503, 0, 0);
  return 1;
}
