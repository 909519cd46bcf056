/*
 * Carries out the range edits of wave projects, by moving sample data, and of VIPs, by moving
 * track objects. An edit first checks project, range and clip, then changes the channels, and at
 * last brings the length, the stored positions and the VIP objects playing the wave into line.
 * Where old samples would be lost, the undo copy is made before the change and can be cancelled;
 * moves that would leave a wave half shifted are kept uninterrupted. The edits share the project's
 * range, the clip project of the same kind and the global cancel flags. Positions are frames until
 * K turns them into sample values.
 */
#include "trelvo/arrange/WaveRangeEdits.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/arrange/WaveTailChunks.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"

namespace {

constexpr UINT kTextCancel = 21368;
constexpr UINT kTextAppend = 21443;
constexpr UINT kTextCannotCopyClip = 21244;
// These two label undo snapshots of silence edits in VIPs; they are not message texts.
constexpr UINT kTextPaste = 502;
constexpr UINT kTextDelete = 501;
// The progress texts of the data moves.
constexpr UINT kTextCutToClip = 21379;     // "Cutting (moving data into Clip)..."
constexpr UINT kTextCutFromEnd = 21380;    // "Cutting (moving data from the end)..."
constexpr UINT kTextCopyToClip = 21381;    // "Copying data into Clip..."
constexpr UINT kTextPasteToEnd = 21385;    // "Pasting (moving data to the end)..."
constexpr UINT kTextPasteClip = 21387;     // "Pasting (copying Clip into project)..."
constexpr UINT kTextInsertMove = 21303;    // "Cutting"
constexpr UINT kTextExtracting = 21397;    // "Extracting..."

// Undo operation codes of the edits.
enum : LONG {
  CODE_DELETE = 40,
  CODE_PASTE = 41,
  CODE_OVERWRITE = 43,
  CODE_EXTRACT = 45,
  CODE_SILENCE = 46,
  CODE_INSERT_SILENCE = 48,
  CODE_MIX = 56,
  CODE_CROSSFADE = 57,
  CODE_APPEND = 61,
};

const char* const kUsedByObjects =
    "This range of the physical project cannot be changed because it is used by VIP objects!";

void Message(const char* text) { MessageBoxText(text, MB_OK); }

// The cancel state of an edit: keep running and an abortable operation at
// its start; keep running and no operation at every way out.
class EditCancelState {
 public:
  // Both flags are global, so a cancel left over from an earlier operation must be wiped before
  // the first abortable step; otherwise the new edit would stop at once.
  EditCancelState() {
    g_KeepRunning = 1;
    g_AbortCheckArmed = 1;
  }
  // Runs at every return, so an edit can leave early without resetting the flags itself. A nested
  // edit, such as the delete inside a cut, also disarms the check for its caller.
  ~EditCancelState() {
    g_KeepRunning = 1;
    g_AbortCheckArmed = 0;
  }
  bool Cancelled() const { return g_KeepRunning.load() == 0; }
};

// Lists the channels in list order, so that channel i of a project can be paired with channel i of
// its clip. A null project gives an empty list, and the loops over it then do nothing.
std::vector<SampleInfo*> ChannelsOf(ProjektInfo* project) {
  std::vector<SampleInfo*> v;
  if (project)
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) v.push_back(si);
  return v;
}

// Sample values per frame, at least 1. Lengths and ranges of a project count frames, while the
// sample copies count values: frame 1000 of a two-channel interleaved sample starts at value 2000.
// The LONGLONG result also widens the products it is used in.
LONGLONG K(const SampleInfo* si) { return si->si_Channels > 1 ? si->si_Channels : 1; }

bool IsWave(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_WAVE; }

// The range may be stored with its right end before its left one. The edits work on the ordered
// copies and leave the stored range as it is.
void Ordered(const ProjektInfo* p, LONG* a, LONG* b) {
  *a = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  *b = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
}

// A range whose ends are equal counts as a cursor; MarkedRange reports it as no range.
void SetCursor(ProjektInfo* p, LONG at) { p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = at; }

// After the samples changed: the edited mark, and the wave data finalised.
void SamplesChanged(ProjektInfo* p) { p->pi_Edited = 1; }

// The clip of the project's kind for an edit with it; null after the
// message for a missing, the same or an empty clip.
ProjektInfo* ClipFor(ProjektInfo* project, const char* sameText) {
  ProjektInfo* clip = FindClipProject(project->pi_Type);
  if (!clip) {
    MsgNoClip();
    return nullptr;
  }
  // The clip is itself a project that can be open for editing. Using it on itself would read and
  // write the same samples, so each caller supplies its own wording for the refusal.
  if (clip == project) {
    Message(sameText);
    return nullptr;
  }
  if (clip->pi_Length <= 0) {
    MsgClipEmpty();
    return nullptr;
  }
  return clip;
}

// The objects of every open VIP that play one of the project's channels
// (channels that have users only).
template <typename Visit>
void ForObjectsPlaying(ProjektInfo* project, Visit visit) {
  // Visits each matching object with the VIP that holds it. The visitor may change the object's
  // source fields, as ReplaceObjectSource does, but must not unlink objects, since the walk reads
  // the next link after the visit.
  if (!g_GlobalInfo || !project) return;
  for (ProjektInfo* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_PI == project && o->ple_SI && o->ple_SI->si_Users > 0) visit(v, o);
}

// Source positions of an object times this factor give frames of the wave it plays. A factor of
// zero or less counts as 1, which also keeps the divisions by it valid.
double RateOf(const PlayListEntry* o) { return o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0; }

// Copies a span between channels of other widths through the 16-bit scale.
int ConvertingCopy(SampleInfo* from, SampleInfo* to, LONGLONG fromPos, LONGLONG toPos, LONGLONG count) {
  // Positions and count are sample values, not frames. The count is cut to what both samples hold
  // from their positions on; nothing left to copy counts as success.
  count = std::min({count, from->si_Length - fromPos, to->si_Length - toPos});
  if (count <= 0) return 1;
  VPointer* r = CreatePointer(from, fromPos, 0, __FILE__, __LINE__, 0);
  VPointer* w = r ? CreatePointer(to, toPos, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0) : nullptr;
  if (r && w) {
    // The values are read on the 16-bit scale and brought to that of the target type. A value of
    // 16384 becomes 64 for type 1, 0.5 for type 4 and stays 16384 for the others.
    const float scale = w->vp_Type == 1 ? 1.0f / 256.0f : (w->vp_Type == 4 ? 1.0f / 32768.0f : 1.0f);
    for (LONGLONG i = 0; i < count; ++i) WriteSample(w, static_cast<float>(ReadSample16(r)) * scale);
  }
  if (w) FreeVPointer(w, __FILE__, __LINE__);
  if (r) FreeVPointer(r, __FILE__, __LINE__);
  return r && w ? 1 : 0;
}

// The clip channel's values into the project channel.
int CopyClipChannel(SampleInfo* clip, SampleInfo* channel, LONGLONG clipPos, LONGLONG pos, LONGLONG count) {
  // A plain copy needs the same storage width and the same bit count. If either differs, each
  // value has to be converted on its way.
  if (clip->si_BytesPerSample == channel->si_BytesPerSample && clip->si_Bits == channel->si_Bits)
    return CopySampleData(clip, channel, clipPos, pos, count, kTextPasteClip, 0);
  return ConvertingCopy(clip, channel, clipPos, pos, count);
}

// The objects of VIPs that play the clip go over to the project at the
// offset (the clip's samples now lie there).
void ReplaceObjectSource(ProjektInfo* oldProject, ProjektInfo* newProject, LONG offset) {
  const std::vector<SampleInfo*> from = ChannelsOf(oldProject), to = ChannelsOf(newProject);
  ForObjectsPlaying(oldProject, [&](ProjektInfo* vip, PlayListEntry* o) {
    // The object keeps its channel number: one that played channel 1 of the old project plays
    // channel 1 of the new one. Without a counterpart it is left on the old project.
    const auto it = std::find(from.begin(), from.end(), o->ple_SI);
    if (it == from.end() || static_cast<size_t>(it - from.begin()) >= to.size()) return;
    SampleInfo* channel = to[static_cast<size_t>(it - from.begin())];
    // The use count has to move with the pointer: the old channel is released while ple_SI still
    // names it, and the new one is locked after the switch.
    UnLockSample(o->ple_SI);
    o->ple_SI = channel;
    o->ple_PI = newProject;
    LockSample(channel);
    // The offset is in frames of the wave, but the object's fields are in its own units. An offset
    // of 1000 at rate factor 2 moves them by 500. Sources and borders get the same shift, so the
    // lengths between them do not change.
    const LONG d = static_cast<LONG>(offset / RateOf(o));
    o->ple_SourceStart += d;
    o->ple_SourceEnd += d;
    o->ple_LeftBorder += d;
    o->ple_RightBorder += d;
    UpdateObjectPositions(o, 48, OP_SOURCE_SAMPLES);
    MarkVipModified(vip);
  });
}

// The project grows by `count` frames at p: the channels take the new length
// and the tail moves up. False (nothing changed) when a channel cannot grow.
bool OpenGap(ProjektInfo* project, LONG p, LONG count, UINT progressText) {
  // The old length is read before the project grows, because the size of the tail to move depends
  // on it. The channels must be longer before the move, or the tail would have no room. Since the
  // target overlaps the source from above, the copy runs backward; a forward one would overwrite
  // values not yet read. The gap still holds old samples afterwards, and the caller has to fill
  // it.
  const LONG L = project->pi_Length;
  if (!SetProjectLength(project, static_cast<LONGLONG>(L) + count)) return false;
  UninterruptedMoves uninterrupted;
  for (SampleInfo* c : ChannelsOf(project))
    CopySampleDataBackward(c, c, p * K(c), (static_cast<LONGLONG>(p) + count) * K(c), (L - p) * K(c), progressText, 0);
  return true;
}

// The clip pasted `count` times from p into the project's channels (tracks).
void PasteClipData(ProjektInfo* project, ProjektInfo* clip, LONG p, LONG count) {
  // The room must already exist, since nothing is lengthened here. Copy n starts at p + n * C:
  // with p = 1000, a clip of 400 frames and count 2, the copies fill 1000..1400 and 1400..1800.
  // Channels without a partner on the other side are skipped.
  const LONG C = clip->pi_Length;
  if (IsWave(project)) {
    UninterruptedMoves uninterrupted;
    const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
      for (LONG n = 0; n < count; ++n)
        CopyClipChannel(theirs[i], ours[i], 0, (static_cast<LONGLONG>(p) + static_cast<LONGLONG>(n) * C) * K(ours[i]),
                        C * K(ours[i]));
  } else {
    const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
      for (LONG n = 0; n < count; ++n) {
        const LONG at = p + n * C;
        CopyTrackObjectsShifted(project, theirs[i], ours[i], at, at + C, 0, nullptr);
      }
  }
}

// The marked range in order; false, told to the user, when none is marked.
bool MarkedRange(ProjektInfo* project, LONG* a, LONG* b) {
  Ordered(project, a, b);
  if (*a != *b) return true;
  MsgNoRangeMarked();
  return false;
}

// Whether VIP objects play from a..b of the wave project, told to the user.
bool RefusedForObjects(ProjektInfo* project, LONG a, LONG b) {
  if (!IsRangeUsedByObjects(project, a, b)) return false;
  Message(kUsedByObjects);
  return true;
}

// Called after the last change of the samples, as it closes the modification of the wave data; the
// edits set pi_Edited separately through SamplesChanged.
void Finalise(ProjektInfo* project) { ClearWaveProjectModified(project); }

}  // namespace

// --- Checks --------------------------------------------------------------------------------

bool IsRangeUsedByObjects(ProjektInfo* project, LONG a, LONG b) {
  // Both comparisons are strict, so touching is not using: an object playing 100..200 does not use
  // 200..300. With a equal to b the test asks whether an object plays across that point, which is
  // how the insertions use it.
  bool used = false;
  ForObjectsPlaying(project, [&](ProjektInfo*, PlayListEntry* o) {
    const double r = RateOf(o);
    const double start = o->ple_SourceStart * r, end = o->ple_SourceEnd * r;
    if (start < b && a < end) used = true;
  });
  return used;
}

// Keeps VIP objects on the same audio after the wave was shortened or lengthened in front of it.
// For a deletion, positions from b on move down by b - a; for an insertion, positions from a on
// move up by it. With a = 1000, b = 1500 and rate factor 2, a field of 1000 stands for frame 2000:
// deleting gives 1500 / 2 = 750, inserting 2500 / 2 = 1250. Call it once per edit, since a second
// call would shift again.
void ShiftObjectSources(ProjektInfo* project, LONG a, LONG b, int deleted) {
  std::vector<ProjektInfo*> changed;
  const LONG n = b - a;
  ForObjectsPlaying(project, [&](ProjektInfo* vip, PlayListEntry* o) {
    const double r = RateOf(o);
    bool moved = false;
    auto follow = [&](LONG& value) {
      const double at = value * r;
      if (deleted ? at >= b : at >= a) {
        value = static_cast<LONG>(std::trunc((at + (deleted ? -n : n)) / r));
        moved = true;
      }
    };
    follow(o->ple_SourceStart);
    follow(o->ple_SourceEnd);
    follow(o->ple_LeftBorder);
    follow(o->ple_RightBorder);
    if (moved) {
      UpdateObjectPositions(o, 48, OP_SOURCE_SAMPLES);
      // A VIP is noted once however many of its objects moved, so its snapshots are cleared a
      // single time after the walk.
      if (std::find(changed.begin(), changed.end(), vip) == changed.end()) changed.push_back(vip);
    }
  });
  for (ProjektInfo* vip : changed) ClearUndoSnapshots(vip, 0);
}

// Compares the stereo flag pair by pair, up to the shorter channel list. Surplus channels are not
// compared, and the copy loops leave them out too. The result must be true before clip data is
// written, because both sides are addressed with the values per frame of one of them.
bool CheckClipLayout(ProjektInfo* project, ProjektInfo* clip) {
  const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    if ((ours[i]->si_Flags & SI_STEREO) != (theirs[i]->si_Flags & SI_STEREO)) {
      Message("Mono<->Stereo Conflict between Project and Clip!");
      return false;
    }
  return true;
}

// Judges by the first channel alone. A null project or one without channels gets the same message
// and false.
bool CheckSixteenBit(ProjektInfo* project) {
  SampleInfo* first = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
  if (first && first->si_Bits > 8) return true;
  Message(
      "This function is only available with 16-bit-projects! Convert the project first to 16 Bit!\n(Menu Special / "
      "Change Bit Resolution...)");
  return false;
}

// Sets the channels to a length in frames directly, without touching object sources, markers or
// undo. Two interleaved channels at length 1000 need 2000 values.
void RestoreChannelSizes(ProjektInfo* project, LONG length) {
  if (!project) return;
  for (SampleInfo* c : ChannelsOf(project)) SetSampleSize(c, K(c) * length, 0, 0);
  project->pi_Length = length;
  SamplesChanged(project);
}

// --- Delete, cut, copy ------------------------------------------------------------------------

int DeleteWaveRange(ProjektInfo* project, UINT progressText, DWORD flags) {
  // Both kinds of project are accepted, and each later step that handles samples branches on the
  // wave test. Changing nothing returns 0.
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  EditCancelState cancel;
  LONG a = 0, b = 0;
  // 1.
  if (!MarkedRange(project, &a, &b)) return 0;
  const bool wave = IsWave(project);
  if (wave && RefusedForObjects(project, a, b)) return 0;
  // The old length is kept because the tail size, the new length and the position update all need
  // it after the project has shrunk. The range may reach past the end, so b is cut to it.
  const LONG L = project->pi_Length;
  b = std::min(b, L);
  // 2. The undo copy: the only part Escape can stop.
  AddUndoStep(project, a, b, a, a, UNDO_DELETE, CODE_DELETE, 1);
  // This is the last point at which giving up leaves the project whole. The undo copy had to come
  // before the move, since the move overwrites the marked samples.
  if (cancel.Cancelled()) return 0;
  // 3.
  if (wave) {
    {
      UninterruptedMoves uninterrupted;
      for (SampleInfo* c : ChannelsOf(project)) CopySampleData(c, c, b * K(c), a * K(c), (L - b) * K(c), progressText, 0);
    }
    // Shortened only once the tail lies at a; doing it earlier would cut off samples still to be
    // moved. With L = 1000 and the range 200..500, frames 500..1000 go to 200 and the new length
    // is 700.
    SetProjectLength(project, L - (b - a));
    ShiftObjectSources(project, a, b, 1);
  } else {
    for (SampleInfo* t : ChannelsOf(project)) DeleteTimeFromTrack(project, t, a, b, 1);
    ChangeProjectLength(project, L - (b - a), 0);
  }
  // 4.
  AdjustPositionsForEdit(project, L, a, b, EDIT_DELETED, 0, 1, 1);
  SetCursor(project, a);
  RenumberNewGroups(project);
  // The snapshot comes after the objects, the cursor and the groups have their new state, so it
  // holds the finished edit.
  if (flags & WE_UNDO_SNAPSHOT) SaveUndoSnapshot(project, IDS_UNDO_DELETE_RANGE, 0, 0);
  ++project->pi_Changes;
  if (flags & WE_REDRAW) RedrawProject(project);
  SamplesChanged(project);
  Finalise(project);
  return 1;
}

int CutWaveRangeToClip(ProjektInfo* project, DWORD flags) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  EditCancelState cancel;
  LONG a = 0, b = 0;
  if (!MarkedRange(project, &a, &b)) return 0;
  const bool wave = IsWave(project);
  if (wave && RefusedForObjects(project, a, b)) return 0;
  // Checked before CreateClipProject, so that the source of the cut is never the project about to
  // serve as its target.
  if (project == FindClipProject(project->pi_Type)) {
    Message("Cannot cut Clip into Clip");
    return 0;
  }
  b = std::min(b, project->pi_Length);
  ProjektInfo* clip = CreateClipProject(project, nullptr, 0);
  if (!clip) {
    MsgNoClip();
    return 0;
  }
  bool ok = true;
  if (wave) {
    // The clip gets its length first, as the copies write into channels that must already be large
    // enough. The first failure or a cancel ends the loop and keeps ok false.
    ok = SetProjectLength(clip, b - a) != 0;
    const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
    for (size_t i = 0; ok && i < ours.size() && i < theirs.size(); ++i)
      ok = CopySampleData(ours[i], theirs[i], a * K(ours[i]), 0, (b - a) * K(ours[i]), kTextCutToClip, 1) &&
           !cancel.Cancelled();
  } else {
    const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
    // For a VIP the objects themselves go into the clip's tracks; the later delete then closes up
    // the time they occupied.
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
      MoveObjectsInSpanToTrack(project, ours[i], theirs[i], a, b, flags);
    ChangeProjectLength(clip, b - a, 0);
  }
  // In the wave branch the project has only been read so far, so discarding the clip is all that
  // is needed to back out.
  if (!ok) {
    CloseAndDeleteProject(clip);
    return 0;
  }
  SetCursor(clip, 0);
  ++clip->pi_Changes;
  ResetProjectView(clip);
  // Ranges, markers and rubber bands are taken over before the delete, which moves or removes them
  // in the project.
  CopyRanges(project, clip, a, b);
  CopyMarkers(project, clip, a, b);
  CopyRubberBands(project, clip, a, b, 0, 0, project->pi_Mode, 0);
  SamplesChanged(clip);
  Finalise(clip);
  // The delete makes the undo step of the cut and repeats the checks. Only the redraw and snapshot
  // flags are passed on; other flags concern the object move alone.
  DeleteWaveRange(project, kTextCutFromEnd, flags & (WE_REDRAW | WE_UNDO_SNAPSHOT));
  ActivateProject(project, 0x1);
  return 1;
}

int CopyRangeToClip(ProjektInfo* project) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  EditCancelState cancel;
  LONG a = 0, b = 0;
  if (!MarkedRange(project, &a, &b)) return 0;
  if (project == FindClipProject(project->pi_Type)) {
    MessageBoxId(kTextCannotCopyClip, MB_OK);
    return 0;
  }
  b = std::min(b, project->pi_Length);
  ProjektInfo* clip = CreateClipProject(project, nullptr, 0);
  if (!clip) {
    MsgNoClip();
    return 0;
  }
  bool ok = true;
  const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
  if (IsWave(project)) {
    // The project is only read, so no undo step is made, and a failed or cancelled copy costs
    // nothing but the new clip.
    ok = SetProjectLength(clip, b - a) != 0;
    for (size_t i = 0; ok && i < ours.size() && i < theirs.size(); ++i)
      ok = CopySampleData(ours[i], theirs[i], a * K(ours[i]), 0, (b - a) * K(ours[i]), kTextCopyToClip, 1) &&
           !cancel.Cancelled();
    if (ok) CopyTrailingChunks(project, clip);
  } else {
    // Unlike the cut, the objects stay in their tracks and the clip receives copies.
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) CopyObjectsInSpan(clip, ours[i], theirs[i], a, b, OC_EFFECTS);
    ChangeProjectLength(clip, b - a, 0);
  }
  if (!ok) {
    CloseAndDeleteProject(clip);
    return 0;
  }
  CopyRanges(project, clip, a, b);
  CopyMarkers(project, clip, a, b);
  CopyRubberBands(project, clip, a, b, 0, 0, project->pi_Mode, 0);
  ResetProjectView(clip);
  SamplesChanged(clip);
  Finalise(clip);
  ActivateProject(project, 0x1);
  return 1;
}

// --- Paste and insert ---------------------------------------------------------------------

int PasteWaveClip(ProjektInfo* project, LONG count, int redraw, int split) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  EditCancelState cancel;
  // 1.
  ProjektInfo* clip = ClipFor(project, "Cannot insert Clip into Clip");
  if (!clip) return 0;
  // A count below 1 pastes once. The insertion point is the stored left end, held within the
  // project, so a position past the end appends.
  count = std::max<LONG>(1, count);
  const LONG p = std::clamp<LONG>(project->pi_RangeInfo.ri_Left, 0, project->pi_Length);
  const LONG C = clip->pi_Length, L = project->pi_Length;
  // Calculated in LONGLONG so that a large count cannot wrap before the limit is checked. Once the
  // total has passed, the LONG values N and e below cannot overflow either, since p is at most L.
  const LONGLONG grown = static_cast<LONGLONG>(L) + static_cast<LONGLONG>(count) * C;
  if (grown > kMaxWaveProjectLength) {
    Message("Project length is too large!");
    return 0;
  }
  const bool wave = IsWave(project);
  if (wave && RefusedForObjects(project, p, p)) return 0;
  if (!CheckClipLayout(project, clip)) return 0;
  // 2.
  const LONG N = static_cast<LONG>(grown), e = p + count * C;
  if (wave) {
    // The gap takes all copies at once, so the tail moves a single time whatever the count.
    if (!OpenGap(project, p, e - p, kTextPasteToEnd)) return 0;
  } else {
    for (SampleInfo* t : ChannelsOf(project)) InsertTimeInTrack(project, t, p, e, split);
  }
  // 3.
  ShiftObjectSources(project, p, e, 0);
  if (!IsWave(clip)) RenumberAllGroups(clip);
  // 4., 5.
  PasteClipData(project, clip, p, count);
  // Must follow the shift of the project's own objects. A clip object at source 200 pasted at 1000
  // goes to 1200; if 400 frames were shifted in afterwards, it would wrongly count as old tail and
  // land on 1600. With several copies the objects play the first.
  if (wave) ReplaceObjectSource(clip, project, p);
  // 6.
  AddUndoStep(project, p, e, p, e, UNDO_INSERT, CODE_PASTE, 0);
  ChangeProjectLength(project, N, 0);
  project->pi_RangeInfo.ri_Right = e;
  SamplesChanged(project);
  AdjustPositionsForEdit(project, L, p, e, EDIT_INSERTED, 0, 1, 1);
  if (!IsWave(clip)) AddEnvelopesFromProject(clip, project, p);
  ++project->pi_Changes;
  if (redraw) RedrawProject(project);
  Finalise(project);
  return 1;
}

int InsertWorkspace(ProjektInfo* project) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  LONG a = 0, b = 0;
  Ordered(project, &a, &b);
  // A marked range suggests its own length; without one, pi_Rate frames are suggested. An answer
  // of zero or less changes nothing.
  const LONG initial = b > a ? b - a : project->pi_Rate;
  const LONG n = AskTimeValue(project, initial, "Insert silence with length:");
  if (n <= 0) return 0;
  return InsertSilenceAt(project, n);
}

int InsertSilenceAt(ProjektInfo* project, LONG n) {
  if ((!IsValidWaveProject(project) && !IsValidVip(project)) || n <= 0) return 0;
  EditCancelState cancel;
  const LONG p = std::clamp<LONG>(project->pi_RangeInfo.ri_Left, 0, project->pi_Length);
  const LONG L = project->pi_Length;
  if (static_cast<LONGLONG>(L) + n > kMaxWaveProjectLength) {
    Message("Project length is too large!");
    return 0;
  }
  const bool wave = IsWave(project);
  // 1.
  if (wave && RefusedForObjects(project, p, p)) return 0;
  // 2., 4.
  if (wave) {
    // After the gap is opened it still holds the former samples from p on, so it has to be zeroed
    // before it is silence.
    if (!OpenGap(project, p, n, kTextInsertMove)) return 0;
    const std::vector<SampleInfo*> channels = ChannelsOf(project);
    UninterruptedMoves uninterrupted;
    for (size_t i = 0; i < channels.size(); ++i)
      ZeroSampleData(channels[i], p * K(channels[i]), n * K(channels[i]), static_cast<LONG>(i),
                     static_cast<LONG>(channels.size()));
  } else {
    ChangeProjectLength(project, static_cast<LONGLONG>(L) + n, 1);
  }
  // 3.
  ShiftObjectSources(project, p, p + n, 0);
  SamplesChanged(project);
  if (!wave) {
    // A VIP that stands for a wave gets silence put in by InsertSilenceIntoVip; in any other VIP
    // the tracks are opened at p.
    if (project->pi_Status & PS_STANDS_FOR_WAVE)
      InsertSilenceIntoVip(project, p, n, 0);
    else
      for (SampleInfo* t : ChannelsOf(project)) InsertTimeInTrack(project, t, p, p + n, 1);
  }
  // 5.
  if (wave) {
    // An insertion destroys no samples, so its undo step can be recorded after the data is in
    // place, with nothing to save beforehand. VIPs take a snapshot further down instead.
    AddUndoStep(project, p, p + n, p, p + n, UNDO_INSERT, CODE_INSERT_SILENCE, 0);
    ++project->pi_Changes;
    Finalise(project);
  }
  AdjustPositionsForEdit(project, L, p, p + n, EDIT_INSERTED, 0, 1, 1);
  if (!wave) {
    ++project->pi_Changes;
    SaveUndoSnapshot(project, kTextPaste, 0, 0);
  }
  RedrawProject(project);
  return 1;
}

// --- Extract ------------------------------------------------------------------------------

int ExtractWaveRange(ProjektInfo* project) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  EditCancelState cancel;
  LONG a = 0, b = 0;
  if (!MarkedRange(project, &a, &b)) return 0;
  const LONG L = project->pi_Length;
  b = std::min(b, L);
  const bool wave = IsWave(project);
  // Only the parts to be dropped are tested, each by itself. Objects playing wholly inside a..b
  // are allowed, because their audio survives and their sources are moved along.
  if (wave && IsRangeUsedByObjects(project, 0, a)) {
    Message("This range of the physical project cannot be changed because the file before the range is used by VIP "
            "objects!");
    return 0;
  }
  if (wave && IsRangeUsedByObjects(project, b, L)) {
    Message("This range of the physical project cannot be changed because the file behind the range is used by VIP "
            "objects!");
    return 0;
  }
  // The undo step spans the whole project, since both ends are lost: 0..L is replaced by 0..b - a.
  AddUndoStep(project, 0, L, 0, b - a, UNDO_REPLACE, CODE_EXTRACT, 1);
  if (cancel.Cancelled()) return 0;
  if (wave) {
    {
      UninterruptedMoves uninterrupted;
      for (SampleInfo* c : ChannelsOf(project)) CopySampleData(c, c, a * K(c), 0, (b - a) * K(c), kTextExtracting, 0);
    }
    // The kept part must already lie at the start when the end is cut off. For the objects this
    // equals deleting 0..a: with a = 1000, a source at frame 1500 goes to 500.
    SetProjectLength(project, b - a);
    ShiftObjectSources(project, 0, a, 1);
  } else {
    for (SampleInfo* t : ChannelsOf(project)) CropTrackToSpan(project, t, a, b);
    ChangeProjectLength(project, b - a, 0);
  }
  AdjustPositionsForEdit(project, L, a, b, EDIT_KEPT, 0, 1, 1);
  project->pi_RangeInfo.ri_Left = 0;
  project->pi_RangeInfo.ri_Right = b - a;
  ++project->pi_Changes;
  RedrawProject(project);
  SamplesChanged(project);
  SaveUndoSnapshot(project, IDS_UNDO_EXTRACT, 0, 0);
  Finalise(project);
  return 1;
}

// --- Overwrite, mix, crossfade, silence -------------------------------------------------------

int OverwriteWithClip(ProjektInfo* project) {
  if (!IsValidWaveProject(project)) return 0;
  EditCancelState cancel;
  ProjektInfo* clip = ClipFor(project, "Cannot overwrite Clip with Clip");
  if (!clip || !CheckClipLayout(project, clip)) return 0;
  const LONG p = std::clamp<LONG>(project->pi_RangeInfo.ri_Left, 0, project->pi_Length);
  // Overwriting never lengthens the project; the part of the clip past its end is left out. At p =
  // 800 in a project of 1000 frames, a clip of 500 gives C = 200. No bit depth check is needed, as
  // CopyClipChannel converts.
  const LONG C = std::min(clip->pi_Length, project->pi_Length - p);
  if (C <= 0) return 0;
  AddUndoStep(project, p, p + C, p, p + C, UNDO_REPLACE, CODE_OVERWRITE, 1);
  if (cancel.Cancelled()) return 0;
  const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    CopyClipChannel(theirs[i], ours[i], 0, p * K(ours[i]), C * K(ours[i]));
  ++project->pi_Changes;
  SamplesChanged(project);
  RedrawProject(project);
  return 1;
}

int MixWithClip(ProjektInfo* project) {
  if (!IsValidWaveProject(project)) return 0;
  EditCancelState cancel;
  ProjektInfo* clip = ClipFor(project, "Cannot mix Clip with Clip");
  if (!clip) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  SampleInfo* clipFirst = FirstEntry<SampleInfo>(&clip->pi_Channels);
  // Both sides are added on one scale without conversion, so different resolutions are refused
  // here, unlike when overwriting.
  if (!first || !clipFirst || first->si_Bits != clipFirst->si_Bits) {
    Message("Project and Clip have different bit-resolutions!");
    return 0;
  }
  if (!CheckClipLayout(project, clip)) return 0;
  const LONG p = std::clamp<LONG>(project->pi_RangeInfo.ri_Left, 0, project->pi_Length);
  const LONG C = std::min(clip->pi_Length, project->pi_Length - p);
  if (C <= 0) return 0;
  AddUndoStep(project, p, p + C, p, p + C, UNDO_REPLACE, CODE_MIX, 1);
  if (cancel.Cancelled()) return 0;
  const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
  // A cancel can stop the mix midway. The values mixed until then stay, the undo step holds the
  // old ones, and the finishing steps below still run.
  for (size_t i = 0; i < ours.size() && i < theirs.size() && !cancel.Cancelled(); ++i) {
    const LONGLONG n = C * K(ours[i]);
    VPointer* r = CreatePointer(theirs[i], 0, 0, __FILE__, __LINE__, 0);
    VPointer* w = r ? CreatePointer(ours[i], p * K(ours[i]), VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0) : nullptr;
    // The sum relies on GetSample leaving the write position alone, so that WriteSample replaces
    // the very value just read and then steps on. The sum is not limited here.
    if (r && w)
      for (LONGLONG j = 0; j < n && !cancel.Cancelled(); ++j) WriteSample(w, GetSample(w) + ReadSample(r));
    if (w) FreeVPointer(w, __FILE__, __LINE__);
    if (r) FreeVPointer(r, __FILE__, __LINE__);
  }
  const bool cancelled = cancel.Cancelled();
  ++project->pi_Changes;
  SamplesChanged(project);
  BuildProjectSubSubSamples(project, 0, 0, 0);
  RedrawProject(project);
  Finalise(project);
  if (cancelled) CloseAndDeleteProject(clip);
  return 1;
}

int CrossfadeWithClip(ProjektInfo* project, LONG start, LONG end) {
  if (!IsValidWaveProject(project)) return 0;
  EditCancelState cancel;
  ProjektInfo* clip = ClipFor(project, "Cannot crossfade Clip with Clip");
  if (!clip) return 0;
  const LONG p = project->pi_RangeInfo.ri_Left, C = clip->pi_Length;
  // The fade ends at the cursor and covers the clip's whole length before it. A clip longer than p
  // would have to start before frame 0.
  if (C > p) {
    Message("Clip to big!");
    return 0;
  }
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  SampleInfo* clipFirst = FirstEntry<SampleInfo>(&clip->pi_Channels);
  if (!first || !clipFirst || first->si_Bits != clipFirst->si_Bits) {
    Message("Project and Clip have different bit-resolutions!");
    return 0;
  }
  if (!CheckClipLayout(project, clip)) return 0;
  // The given start and end stand in the project only while the undo step is recorded. The range
  // is put back before the cancel test, so both ways out see the old one.
  const RangeInfo saved = project->pi_RangeInfo;
  project->pi_RangeInfo.ri_Left = start;
  project->pi_RangeInfo.ri_Right = end;
  AddUndoStep(project, p - C, p, p - C, p, UNDO_REPLACE, CODE_CROSSFADE, 1);
  project->pi_RangeInfo = saved;
  if (cancel.Cancelled()) return 0;
  const std::vector<SampleInfo*> ours = ChannelsOf(project), theirs = ChannelsOf(clip);
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    const LONGLONG k = K(ours[i]);
    VPointer* r = CreatePointer(theirs[i], 0, 0, __FILE__, __LINE__, 0);
    VPointer* w = r ? CreatePointer(ours[i], (p - C) * k, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0) : nullptr;
    // The weight uses j / k in whole numbers, so all values of a frame share it. With C = 1000 and
    // k = 2, value 501 belongs to frame 250: t = 0.25, giving three quarters project and one
    // quarter clip. The last frame reaches 0.999, not 1.
    if (r && w)
      for (LONGLONG j = 0; j < C * k; ++j) {
        // The clip fades in while the project's material fades out.
        const double t = static_cast<double>(j / k) / C;
        WriteSample(w, static_cast<float>(GetSample(w) * (1.0 - t) + ReadSample(r) * t));
      }
    if (w) FreeVPointer(w, __FILE__, __LINE__);
    if (r) FreeVPointer(r, __FILE__, __LINE__);
  }
  ++project->pi_Changes;
  SamplesChanged(project);
  RedrawProject(project);
  Finalise(project);
  return 1;
}

int SetSilence(ProjektInfo* project) {
  if (!IsValidWaveProject(project) && !IsValidVip(project)) return 0;
  EditCancelState cancel;
  LONG a = 0, b = 0;
  Ordered(project, &a, &b);
  // Without a marked range the whole project is silenced.
  if (a == b) {
    a = 0;
    b = project->pi_Length;
  }
  if (project->pi_Type == PROJECT_VIP) {
    // A VIP is handled only if it stands for a wave; others return 0 unchanged.
    if (!(project->pi_Status & PS_STANDS_FOR_WAVE)) return 0;
    InsertSilenceIntoVip(project, a, b - a, 1);
    ++project->pi_Changes;
    UpdateProjectStatusText(project);
    SaveUndoSnapshot(project, kTextDelete, 0, 0);
    return 1;
  }
  b = std::min(b, project->pi_Length);
  AddUndoStep(project, a, b, a, b, UNDO_REPLACE, CODE_SILENCE, 1);
  if (cancel.Cancelled()) return 0;
  const std::vector<SampleInfo*> channels = ChannelsOf(project);
  for (size_t i = 0; i < channels.size(); ++i)
    ZeroSampleData(channels[i], a * K(channels[i]), (b - a) * K(channels[i]), static_cast<LONG>(i),
                   static_cast<LONG>(channels.size()));
  ++project->pi_Changes;
  SamplesChanged(project);
  RedrawProject(project);
  // Silencing alters values but no positions, so objects playing the range need not block it. The
  // VIPs showing this wave only have to be drawn again.
  RedrawVipsUsingProject(project, 0);
  return 1;
}

// --- Append and length ------------------------------------------------------------------------

int AppendProject(ProjektInfo* target, ProjektInfo* source) {
  if (!target || (!IsValidWaveProject(target) && !IsValidVip(target))) return 0;
  EditCancelState cancel;
  // The question is built before source is tested, hence the guard on its name. A null source then
  // returns without asking, as the test stops before TwoReq.
  const std::string question = host::Format("Append Project '%s' \nto the end of Project '%s'?",
                                            source ? source->pi_Name : "", target->pi_Name);
  if (!source || !TwoReq(question.c_str(), kTextAppend, kTextCancel, nullptr)) return 0;
  if (source == target) {
    Message("Cannot insert Clip into Clip");
    return 0;
  }
  if (source->pi_Length <= 0) {
    MsgClipEmpty();
    return 0;
  }
  if (!CheckClipLayout(target, source)) return 0;
  const LONG L = target->pi_Length, S = source->pi_Length;
  if (static_cast<LONGLONG>(L) + S > kMaxWaveProjectLength) {
    Message("Project length is too large!");
    return 0;
  }
  const bool wave = IsWave(target);
  if (wave) {
    // Nothing lies behind the end, so growing is enough and no tail has to move. The paste then
    // fills L..L + S.
    if (!SetProjectLength(target, static_cast<LONGLONG>(L) + S)) return 0;
  } else {
    for (SampleInfo* t : ChannelsOf(target)) InsertTimeInTrack(target, t, L, L + S, 1);
  }
  PasteClipData(target, source, L, 1);
  AddUndoStep(target, L, L + S, L, L + S, UNDO_INSERT, CODE_APPEND, 0);
  if (wave) ReplaceObjectSource(source, target, L);
  ChangeProjectLength(target, static_cast<LONGLONG>(L) + S, 0);
  // The positions follow the insertion before the new range is stored: it
  // already stands where the source was put.
  AdjustPositionsForEdit(target, L, L, L + S, EDIT_INSERTED, 0, 1, 1);
  target->pi_RangeInfo.ri_Left = L;
  target->pi_RangeInfo.ri_Right = L + S;
  SampleInfo* first = FirstEntry<SampleInfo>(&target->pi_Channels);
  // The appended part also becomes a range entry named after the source. Its value limits come
  // from the first channel, or are the 16-bit ones when the target has no channel.
  EntryDesc d{L, L + S, first ? first->si_MinValue : -32768, first ? first->si_MaxValue : 32767, source->pi_Name, 0};
  NewRangeEntry(target, &d);
  ++target->pi_Changes;
  SamplesChanged(target);
  RedrawProject(target);
  Finalise(target);
  SaveUndoSnapshot(target, 0, 0, 0);
  return 1;
}

int SetWaveProjectLength(ProjektInfo* project, LONG length) {
  if (!project || length < 0) return 0;
  const LONG old = project->pi_Length;
  if (IsWave(project)) {
    if (!SetProjectLength(project, length)) return 0;
    // Added frames must be cleared explicitly to be silence. Going from 1000 to 1500 frames with
    // two interleaved channels zeroes 1000 values from value 2000 on. Shortening needs no such
    // step, and no undo step is made either way.
    if (length > old)
      for (SampleInfo* c : ChannelsOf(project)) ZeroSampleData(c, old * K(c), (length - old) * K(c), 0, 1);
    SamplesChanged(project);
  }
  // For a VIP this is the whole change; for a wave it follows the resizing of the channels, which
  // may fail and then leaves this undone.
  ChangeProjectLength(project, length, 0);
  return 1;
}
