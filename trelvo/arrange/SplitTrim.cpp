/*
 * Cuts and trims the objects of a virtual project and lays automatic crossfades over the cuts.
 * SplitObject moves the object ends to the cut, refits fades that no longer fit and, if asked, has
 * AutoFadeOut and AutoFadeIn widen the two parts around the cut so that they overlap. Fade lengths
 * and shapes come from shared presets, of which the first is read from and written to the profile.
 * SplitObjectsAtRange and TrimObjects redraw once, after all tracks are done; the other functions
 * leave that to their callers.
 */
#include "trelvo/arrange/SplitTrim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/kernel/Profile.h"
#include "host/user/MessageBox.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RecordSlots.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

// Entry 0 serves SplitObject and the plain variant of ApplyAutoCrossfadeAt, and is the one kept in
// the profile. The other variant takes its fade-in from entry 1 and its fade-out from entry 2.
AutoFadePreset g_AutoFadePresets[kAutoFadePresetCount] = {
    {35, 35, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0, "", ""},
    {35, 35, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0, "", ""},
    {35, 35, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0, "", ""},
};

namespace {

constexpr const char* kSourceName = "SPLIT";

bool IsVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }
// A null project counts as switched off, so the automatic fades do nothing without a project.
bool AutoCrossfadeOn(const ProjektInfo* p) { return p && p->pi_AutoCrossfade != 0; }

// Limits the value to the LONG range first, because converting a double outside it is undefined.
LONG Trunc(double v) {
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<LONG>(v);
}

LONG Arr(const PlayListEntry* o, LONG point) { return GetObjectPosition(o, point, OP_ARRANGEMENT); }
LONG Src(const PlayListEntry* o, LONG point) { return GetObjectPosition(o, point, OP_OBJECT_UNITS); }

// A time stamp moved by d: none stays none, a result below 0 becomes 0.
void MoveTimeStamp(PlayListEntry* o, LONGLONG d) {
  if (o->ple_TimeStamp < 0) return;
  o->ple_TimeStamp = o->ple_TimeStamp + d < 0 ? 0 : o->ple_TimeStamp + d;
}

// A copy of the object list as it is now. SplitObject inserts right parts into the track, and a
// loop over this copy does not meet them.
std::vector<PlayListEntry*> ObjectsOf(SampleInfo* track) {
  std::vector<PlayListEntry*> v;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) v.push_back(o);
  return v;
}

// The left part now ends at p: the fade-in is refitted when it no longer
// fits before the end.
void RefitLeftFadeIn(PlayListEntry* o) {
  // Expects the end at the cut and the fade-out length at 0, as SplitObject sets them; the
  // fade-out start is then the cut itself.
  if (Arr(o, OP_FADE_OUT_START) >= Arr(o, OP_FADE_IN_END)) return;
  const double share = o->ple_FadeInShare;
  auto fill = [o] { o->ple_FadeInLength = o->ple_EndZeit - o->ple_StartZeit - o->ple_FadeOutLength; };
  // `fill` keeps the start and stretches the fade-in over all that the fade-out leaves free. It is
  // used when no part of the fade lies outside the border, when the cut lies before the border,
  // and for a share of 1, which would divide by zero below.
  if (share == 0.0 || Arr(o, OP_FADE_OUT_START) < Arr(o, OP_LEFT_BORDER) || share == 1.0) {
    fill();
  } else {
    // The fade ends at the cut and keeps its share outside the left border.
    const LONG m = Src(o, OP_FADE_OUT_START);
    const LONG border = Src(o, OP_LEFT_BORDER);
    // With a source start of 800, a fade-in of 800 and a share of 0.25, the border is at 1000. A
    // cut at 1300 gives a fade of 300 / 0.75 = 400 and a source start of 900, so the border stays
    // at 1000 and the object starts 100 later.
    const LONG fade = Trunc((m - border) / (1.0 - share));
    LONG sourceStart = m - fade;
    // The source has nothing before 0. When the start is held there, the computed length no longer
    // ends at the cut, so the fade-in is filled up to it instead.
    const bool clamped = sourceStart < 0;
    if (clamped) sourceStart = 0;
    const LONG moved = sourceStart - o->ple_SourceStart;
    o->ple_SourceStart = sourceStart;
    o->ple_StartZeit += moved;
    if (clamped)
      fill();
    else
      o->ple_FadeInLength = fade;
  }
  UpdateObjectPositions(o, 17, OP_SOURCE_SAMPLES);
}

// The mirror for a right part that now starts at p.
void RefitRightFadeOut(PlayListEntry* o) {
  if (o->ple_EndZeit - o->ple_FadeOutLength >= o->ple_StartZeit + o->ple_FadeInLength) return;
  const double share = o->ple_FadeOutShare;
  if (share == 0.0 || Arr(o, OP_RIGHT_BORDER) < Arr(o, OP_FADE_IN_END) || share == 1.0) {
    o->ple_FadeOutLength = o->ple_EndZeit - o->ple_FadeInLength - o->ple_StartZeit;
  } else {
    const LONG fadeInEnd = Src(o, OP_FADE_IN_END);
    // With the fade-in ending at 1300, the right border at 1600 and a share of 0.25, the fade is
    // 400 and the source end 1700. That leaves 100 beyond the border, which does not move.
    const LONG fade = Trunc((Src(o, OP_RIGHT_BORDER) - fadeInEnd) / (1.0 - share));
    const LONG sourceEnd = fadeInEnd + fade;
    o->ple_EndZeit += sourceEnd - o->ple_SourceEnd;
    o->ple_SourceEnd = sourceEnd;
    o->ple_FadeOutLength = fade;
  }
  UpdateObjectPositions(o, 34, OP_SOURCE_SAMPLES);
}

}  // namespace

void SetAutoFadePresetDefaults() {
  for (AutoFadePreset& p : g_AutoFadePresets) p = {35, 35, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0, "", ""};
}

namespace {

constexpr const char* kCrossFadeSection = "CrossFade";
// Entry 0 as it was read, so that only changed values are written.
AutoFadePreset gReadPreset = {35, 35, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0, "", ""};

LONG ReadInt(const char* key, LONG fallback, const char* profile) {
  // The cast turns the unsigned result back into a signed number, as the shapes and the offset may
  // be negative.
  return static_cast<INT>(GetPrivateProfileInt(kCrossFadeSection, key, static_cast<INT>(fallback), profile));
}

float ReadRatio(const char* key, const char* profile) {
  char text[64];
  GetPrivateProfileString(kCrossFadeSection, key, "0.0", text, sizeof text, profile);
  // Text that is not a number gives 0.
  return static_cast<float>(std::strtod(text, nullptr));
}

void WriteInt(const char* key, LONG value, LONG before, const char* profile) {
  if (value == before) return;
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  WritePrivateProfileString(kCrossFadeSection, key, text, profile);
}

// A curve file name of up to 29 characters.
void ReadName(const char* key, char (&name)[30], const char* profile) {
  GetPrivateProfileString(kCrossFadeSection, key, "", name, sizeof name, profile);
  name[sizeof name - 1] = '\0';
}

// As with the numbers, a name is written only when it differs from the one read.
void WriteName(const char* key, const char* value, const char* before, const char* profile) {
  if (std::strcmp(value, before) == 0) return;
  WritePrivateProfileString(kCrossFadeSection, key, value, profile);
}

void WriteRatio(const char* key, float value, float before, const char* profile) {
  if (value == before) return;
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  WritePrivateProfileString(kCrossFadeSection, key, text, profile);
}

}  // namespace

// Fills entry 0 and remembers it in gReadPreset after clamping and masking. A value outside its
// range therefore stays in the profile as it is until the setting itself changes.
void ReadCrossfadePresets(const char* profile) {
  if (!profile) profile = GetProfilePath();
  AutoFadePreset& p = g_AutoFadePresets[0];
  p.afp_FadeInMs = ReadInt("CrossFadeTime", 35, profile);
  // The fade-in time is the fallback, so it has to be read first. A profile with only
  // CrossFadeTime=50 gives 50 ms for both.
  p.afp_FadeOutMs = ReadInt("CrossFadeOutTime", p.afp_FadeInMs, profile);
  p.afp_FadeInShape = static_cast<SHORT>(std::clamp<LONG>(ReadInt("CrossFadeLinLogIn", 0, profile), -100, 100));
  p.afp_FadeOutShape = static_cast<SHORT>(std::clamp<LONG>(ReadInt("CrossFadeLinLogOut", 0, profile), -100, 100));
  p.afp_FadeInCosine = static_cast<BYTE>(ReadInt("CrossFadeInFlags", 0, profile) & 1);
  p.afp_FadeOutCosine = static_cast<BYTE>(ReadInt("CrossFadeOutFlags", 0, profile) & 1);
  p.afp_Asymmetric = static_cast<BYTE>(ReadInt("CrossFadeFlags", 0, profile) & 1);
  p.afp_InRatio = std::clamp(ReadRatio("InRatio", profile), 0.0f, 1.0f);
  p.afp_OutRatio = std::clamp(ReadRatio("OutRatio", profile), 0.0f, 1.0f);
  p.afp_OffsetMs = ReadInt("CrossFadeOffset", 0, profile);
  ReadName("CrossFadeInCurveFile", p.afp_InCurveFile, profile);
  ReadName("CrossFadeOutCurveFile", p.afp_OutCurveFile, profile);
  gReadPreset = p;
}

// Compares with the values last read or written, whichever profile they belonged to. Passing
// another profile than the one read leaves the unchanged values out of it.
void WriteCrossfadePresets(const char* profile) {
  if (!profile) profile = GetProfilePath();
  const AutoFadePreset& p = g_AutoFadePresets[0];
  const AutoFadePreset& r = gReadPreset;
  WriteInt("CrossFadeTime", p.afp_FadeInMs, r.afp_FadeInMs, profile);
  WriteInt("CrossFadeOutTime", p.afp_FadeOutMs, r.afp_FadeOutMs, profile);
  WriteInt("CrossFadeLinLogIn", p.afp_FadeInShape, r.afp_FadeInShape, profile);
  WriteInt("CrossFadeLinLogOut", p.afp_FadeOutShape, r.afp_FadeOutShape, profile);
  WriteInt("CrossFadeInFlags", p.afp_FadeInCosine, r.afp_FadeInCosine, profile);
  WriteInt("CrossFadeOutFlags", p.afp_FadeOutCosine, r.afp_FadeOutCosine, profile);
  WriteInt("CrossFadeFlags", p.afp_Asymmetric, r.afp_Asymmetric, profile);
  WriteRatio("InRatio", p.afp_InRatio, r.afp_InRatio, profile);
  WriteRatio("OutRatio", p.afp_OutRatio, r.afp_OutRatio, profile);
  WriteInt("CrossFadeOffset", p.afp_OffsetMs, r.afp_OffsetMs, profile);
  WriteName("CrossFadeInCurveFile", p.afp_InCurveFile, r.afp_InCurveFile, profile);
  WriteName("CrossFadeOutCurveFile", p.afp_OutCurveFile, r.afp_OutCurveFile, profile);
  // The next call compares with what has just been written.
  gReadPreset = p;
}

LONG AutoFadeSamples(const ProjektInfo* project, LONG milliseconds) {
  if (!project) return 0;
  // 35 ms at a rate of 44100 are 1543.5, truncated to 1543 samples.
  return Trunc(static_cast<double>(milliseconds) * project->pi_Rate * 0.001);
}

// Returns the right part, which is `o` itself when only its start moved, or null when `o` was only
// shortened or no entry could be created. The track's overlaps are not updated here.
PlayListEntry* SplitObject(ProjektInfo* project, SampleInfo* track, PlayListEntry* o, LONG p, int autoFades,
                           DWORD flags) {
  if (!track || !o) return nullptr;
  // These are read before anything moves; the source end of the left part below depends on the old
  // start.
  const LONG e = o->ple_DrawEnd, fo = o->ple_DrawFadeOut, fi = o->ple_DrawFadeIn, s = o->ple_StartZeit;
  PlayListEntry* next = NextEntry(o);
  PlayListEntry* prev = PrevEntry(o);
  PlayListEntry* left = nullptr;
  PlayListEntry* right = nullptr;
  bool split = false;
  // Only the end moves when the next object already covers the rest. With a drawn end of 1000, a
  // fade-out of 200 and the next start at 750, a cut at 850 lies in the fade-out, and no second
  // object is made. This test comes first, so SPLIT_SHORTEN_ONLY wins over SPLIT_MOVE_START_ONLY.
  if (e < p || (next && e - fo < p && next->ple_StartZeit <= p) || (flags & SPLIT_SHORTEN_ONLY)) {
    left = o;
  } else if ((prev && p < s + fi && p < prev->ple_DrawEnd) || (flags & SPLIT_MOVE_START_ONLY)) {
    right = o;
  } else {
    right = CreatePlayListEntry(kSourceName, __LINE__);
    // Nothing has been changed yet, so a failure leaves the object whole.
    if (!right) return nullptr;
    CopyObjectData(project, right, o, OC_EFFECTS);
    left = o;
    split = true;
  }
  if (left) {
    left->ple_EndZeit = p;
    // With start 1000, source start 200 and a cut at 1600, the left part ends at source position
    // 800. The right part below moves its source start by the same 600 and continues there.
    left->ple_SourceEnd = left->ple_SourceStart + (p - s);
    left->ple_FadeOutLength = 0;
    UpdateObjectPositions(left, 34, OP_SOURCE_SAMPLES);
    RefitLeftFadeIn(left);
    left->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED | OF_SELECTION_DRAWN | OF_RENUMBER);
  }
  if (right) {
    // Measured from the right part's own start, because RefitLeftFadeIn may already have moved
    // that of the left part.
    const LONG d = p - right->ple_StartZeit;
    right->ple_SourceStart += d;
    MoveTimeStamp(right, d);
    right->ple_StartZeit = p;
    right->ple_Flags |= OF_RENUMBER;
    right->ple_FadeInLength = 0;
    UpdateObjectPositions(right, 17, OP_SOURCE_SAMPLES);
    RefitRightFadeOut(right);
  }
  if (split) {
    if (left->ple_Flags2 & OF2_RECORD_SLOT) MoveRecordSlotBinding(project, right, left);
    // Two objects now use the sample, so the new one takes a lock of its own.
    LockSample(right->ple_SI);
    InsertObjectSorted(right, track);
  }
  if (autoFades && AutoCrossfadeOn(project)) {
    const AutoFadePreset& preset = g_AutoFadePresets[0];
    if (left) AutoFadeOut(project, left, AutoFadeSamples(project, preset.afp_FadeOutMs), 0);
    if (right) {
      LONG length = AutoFadeSamples(project, preset.afp_FadeInMs);
      // Keeps the right part starting after the left one. With starts 100 apart the limit is 199;
      // half of it is 99, so the right part still starts 1 sample later. Equal starts give -1,
      // which AutoFadeIn turns into 0.
      if (left)
        length = static_cast<LONG>(std::min<LONGLONG>(length, 2LL * (right->ple_StartZeit - left->ple_StartZeit) - 1));
      AutoFadeIn(project, right, length, 0);
    }
  }
  if (left) UpdateObjectPositions(left, 0x8002, OP_ARRANGEMENT);
  return right;
}

// Adds `a` samples to the fade-in, about half before the present start and half after it. A length
// limited to 0 still applies the shape, share and flags of the preset.
void AutoFadeIn(ProjektInfo* project, PlayListEntry* o, LONG a, int preset) {
  if (!o || !AutoCrossfadeOn(project) || preset < 0 || preset >= kAutoFadePresetCount) return;
  const AutoFadePreset& pr = g_AutoFadePresets[preset];
  // Neither the source start nor the start on the track may go below 0.
  a = std::min(a, o->ple_SourceStart);
  // A start of 100 allows 201, and half of that brings the start to exactly 0.
  a = static_cast<LONG>(std::min<LONGLONG>(a, 2LL * o->ple_StartZeit + 1));
  if (a < 0) a = 0;
  // For an odd length the extra sample falls after the cut: 1543 moves the start by 771, and a
  // fade that was 0 long ends 772 after the cut.
  const LONG half = a / 2;
  o->ple_SourceStart -= half;
  MoveTimeStamp(o, -half);
  o->ple_FadeInLength += a;
  o->ple_StartZeit -= half;
  // The fade-in has priority; the fade-out keeps only the room left behind it.
  o->ple_FadeOutLength =
      std::max<LONG>(0, std::min(o->ple_FadeOutLength, o->ple_EndZeit - o->ple_FadeInLength - o->ple_StartZeit));
  o->ple_FadeInShare = pr.afp_InRatio;
  o->ple_Flags = (o->ple_Flags & ~static_cast<DWORD>(OF_ASYMMETRIC | OF_FADE_IN_COSINE)) |
                 ((pr.afp_Asymmetric & 1) ? OF_ASYMMETRIC : 0u) | ((pr.afp_FadeInCosine & 1) ? OF_FADE_IN_COSINE : 0u);
  o->ple_FadeInShape = pr.afp_FadeInShape;
  UpdateObjectPositions(o, 49, OP_SOURCE_SAMPLES);
  o->ple_Flags |= OF_CROSSFADE;
}

void AutoFadeOut(ProjektInfo* project, PlayListEntry* o, LONG a, int preset) {
  if (!o || !AutoCrossfadeOn(project) || preset < 0 || preset >= kAutoFadePresetCount) return;
  const AutoFadePreset& pr = g_AutoFadePresets[preset];
  // The end cannot pass the end of the source material, except in a looped object, which is not
  // limited here.
  if (!(o->ple_Flags & OF_LOOP)) a = std::min(a, GetObjectSourceLength(o) - o->ple_SourceEnd);
  if (a < 0) a = 0;
  const LONG half = a / 2;
  o->ple_SourceEnd += half;
  o->ple_EndZeit += half;
  o->ple_FadeOutLength += a;
  // The fade-in is served first here too. In an object 1000 long with a fade-in of 800, a = 500
  // extends the length to 1250, and the fade-out gets 450 instead of 500.
  o->ple_FadeInLength = std::min(o->ple_FadeInLength, o->ple_EndZeit - o->ple_StartZeit);
  LONG room = o->ple_EndZeit - o->ple_FadeInLength - o->ple_StartZeit;
  o->ple_FadeOutLength = room > 0 ? std::min(o->ple_FadeOutLength, room) : 0;
  o->ple_FadeOutShare = pr.afp_OutRatio;
  o->ple_FadeOutShape = pr.afp_FadeOutShape;
  o->ple_Flags = (o->ple_Flags & ~static_cast<DWORD>(OF_FADE_OUT_COSINE)) |
                 ((pr.afp_FadeOutCosine & 1) ? OF_FADE_OUT_COSINE : 0u);
  UpdateObjectPositions(o, 34, OP_SOURCE_SAMPLES);
}

// Works on objects whose start or end is exactly at the position; if several match, the last one
// in the list is taken. An ending object alone gets just a fade-out, a starting one alone just a
// fade-in.
void ApplyAutoCrossfadeAt(ProjektInfo* project, SampleInfo* track, LONG position, int variant) {
  if (!track || !AutoCrossfadeOn(project)) return;
  PlayListEntry* starting = nullptr;
  PlayListEntry* ending = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (o->ple_StartZeit == position) starting = o;
    if (o->ple_EndZeit == position) ending = o;
  }
  const int inPreset = variant ? 1 : 0;
  const int outPreset = variant ? 2 : 0;
  const LONG in = AutoFadeSamples(project, g_AutoFadePresets[inPreset].afp_FadeInMs);
  if (ending) {
    AutoFadeOut(project, ending, AutoFadeSamples(project, g_AutoFadePresets[outPreset].afp_FadeOutMs), outPreset);
    if (starting)
      AutoFadeIn(project, starting,
                 static_cast<LONG>(std::min<LONGLONG>(in, 2LL * (starting->ple_StartZeit - ending->ple_StartZeit) - 1)),
                 inPreset);
  } else if (starting) {
    AutoFadeIn(project, starting, in, inPreset);
  }
  UpdateTrackOverlaps(project, track);
}

void ApplyAutoCrossfadesOnRangeTracks(ProjektInfo* project, LONG position, int variant) {
  if (!project) return;
  const RangeInfo& r = project->pi_RangeInfo;
  // A negative first track means that no tracks are marked, and nothing is done.
  if (r.ri_StartChannel < 0) return;
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
    if (i >= r.ri_StartChannel && i <= r.ri_EndChannel) ApplyAutoCrossfadeAt(project, t, position, variant);
}

void SplitObjectsAtRange(ProjektInfo* project, LONG from, LONG to, int undo) {
  if (!IsVip(project)) return;
  const bool range = from != to;
  auto everyTrack = [project](LONG code, LONG position) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      ObjectOperation(project, t, position, 1, code);
  };
  if (range) SelectObjectsInRange(project);
  everyTrack(range ? OO_SPLIT_RANGE_START : OO_SPLIT, from);
  if (range) {
    // The first split can leave other objects in the range than before, so the selection is
    // rebuilt before the split at the end.
    SelectObjectsInRange(project);
    RenumberNewGroups(project);
    everyTrack(OO_SPLIT_RANGE_END, to);
    SelectObjectsInSpan(project, from, to, project->pi_RangeInfo.ri_StartChannel, project->pi_RangeInfo.ri_EndChannel);
    EditorFollowSelection(project, nullptr);
  }
  RenumberNewGroups(project);
  MarkVipModified(project);
  RedrawProject(project);
  if (undo) SaveUndoSnapshot(project, IDS_UNDO_SPLIT_OBJECTS, 0, 0);
}

void SplitObjectsAtPosition(ProjektInfo* project, SampleInfo* track, LONG position) {
  if (!track) return;
  // A position on an edge is left out, since it would give a part of length 0. The new parts
  // adjoin without automatic fades.
  for (PlayListEntry* o : ObjectsOf(track))
    if (o->ple_StartZeit < position && position < o->ple_EndZeit) SplitObject(project, track, o, position, 0, 0);
  UpdateTrackOverlaps(project, track);
}

void TrimSelectedObjects(SampleInfo* track, LONG from, LONG to) {
  if (!track) return;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    // Only a selected object that covers the whole range is trimmed; one that reaches just partly
    // into it stays as it is.
    if (!(o->ple_Flags & OF_SELECTED) || o->ple_StartZeit > from || o->ple_EndZeit < to) continue;
    // The differences are taken from the old start and end, so each source position is moved
    // before its track time is overwritten. An object from 1000 to 5000 with source 0 to 4000,
    // trimmed to 2000 to 3000, keeps source 1000 to 2000.
    const LONG d = from - o->ple_StartZeit;
    o->ple_SourceStart += d;
    MoveTimeStamp(o, d);
    o->ple_StartZeit = from;
    o->ple_SourceEnd += to - o->ple_EndZeit;
    o->ple_EndZeit = to;
    o->ple_FadeInLength = std::min(o->ple_FadeInLength, o->ple_EndZeit - o->ple_StartZeit);
    // The fade-out gets what the fade-in leaves: at a new length of 1000 and a fade-in of 800, at
    // most 200.
    o->ple_FadeOutLength = std::min(o->ple_FadeOutLength, o->ple_EndZeit - o->ple_FadeInLength - o->ple_StartZeit);
    UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  }
  UpdateTrackOverlaps(nullptr, track);
}

void TrimObjects(ProjektInfo* project) {
  if (!IsVip(project)) return;
  const RangeInfo& r = project->pi_RangeInfo;
  // An empty range ends here with a message, before an object is touched or an undo step saved.
  if (r.ri_Left == r.ri_Right) {
    MessageBoxId(IDS_NO_RANGE_MARKED, MB_OK);
    return;
  }
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    TrimSelectedObjects(t, r.ri_Left, r.ri_Right);
  MarkVipModified(project);
  RedrawProject(project);
  SaveUndoSnapshot(project, IDS_UNDO_TRIM_OBJECTS, 0, 0);
}
