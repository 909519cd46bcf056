/*
 * Decides for each recorded buffer whether it belongs to a punch, and turns recorded stretches
 * into ranges in the take file and objects on the tracks. The state sits in gStates, one entry per
 * record unit, and ResetPunchStates has to fill it before a take. In punch mode PunchFilter
 * follows the position in the project, notes where a punch lies in the file and calls PunchTake at
 * its end. Without punch mode GrowObjectsDuringRecording creates and lengthens objects as the
 * files grow. Both ways make room through FitTakeIntoTrack. The undo functions mark the state
 * before a take and go back to it.
 */
#include "trelvo/engine/PunchRecording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/base/Strings.h"
#include "host/mm/Timer.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

PunchUnitState gStates[kRecordUnitCount];
constexpr DWORD kPunchModeBit = 0x4;
constexpr DWORD kLiveInputBit = 0x8;
constexpr DWORD kPlayOnce = 0x8;
constexpr UINT kUndoCreateMarker = 577;
constexpr UINT kUndoRemoveMarker = 564;
constexpr UINT kUndoPunchObject = 578;

bool IsVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }

// The crossfade length of a virtual project with automatic crossfades.
LONG CrossfadeLength(const ProjektInfo* vip) {
  if (!vip || !vip->pi_AutoCrossfade) return 0;
  // The setting counts milliseconds: at 44100 Hz a value of 20 gives 882 frames. The product is
  // formed in 64 bits, because rate times setting can pass the range of a LONG, and a negative
  // setting counts as 0.
  return static_cast<LONG>(static_cast<LONGLONG>(vip->pi_Rate) * std::max<LONG>(g_Settings.FadeStartFaktor, 0) / 1000);
}

void RangeOf(const ProjektInfo* vip, LONG* start, LONG* end) {
  const RangeInfo& r = vip->pi_RangeInfo;
  *start = std::min(r.ri_Left, r.ri_Right);
  *end = std::max(r.ri_Left, r.ri_Right);
  // An empty range stands for everything from its position on: both edges at 5000 in a project of
  // 90000 frames give 5000 to 90000.
  if (*start == *end) *end = vip->pi_Length;
}

// Inserts a marker into the marker list in position order.
void InsertInOrder(ProjektInfo* vip, PlayListEntry* m) {
  // Ends as the last entry that starts no later than m, so m goes behind markers at the same
  // position; null when all others start later. SetPunchMarker takes m off the list before it
  // calls this.
  PlayListEntry* after = nullptr;
  for (auto* e = FirstEntry<PlayListEntry>(&vip->pi_Markers); e; e = NextEntry(e))
    if (e != m && e->ple_StartZeit <= m->ple_StartZeit) after = e;
  InsertListEntry(&vip->pi_Markers, m, after, &vip->pi_MarkerCount);
}

LONG MarkerPosition(ProjektInfo* vip, DWORD flag) {
  PlayListEntry* m = FindMarkerWithFlag(vip, flag);
  return m ? m->ple_StartZeit : -1;
}

// The file slots of the unit in use.
template <typename F>
void ForUsedSlots(AudioInUnit* unit, F f) {
  for (int slot = 0; slot < 2; ++slot)
    if (unit->ru_Used[slot]) f(slot);
}

// The object of a punch on the slot's track of the virtual project.
PlayListEntry* MakePunchObject(AudioInUnit* unit, int slot, LONG position, LONG sourceStart, LONG sourceEnd,
                               const char* name) {
  ProjektInfo* vip = unit->ru_Vip;
  SampleInfo* track = GetVipTrack(vip, unit->ru_TrackIndex[slot]);
  SampleInfo* si = unit->ru_SI[slot];
  if (!track || !si || sourceEnd <= sourceStart) return nullptr;
  PlayListEntry* o = CreatePlayListEntry("RECORD", __LINE__);
  if (!o) return nullptr;
  o->ple_SI = si;
  o->ple_PI = unit->ru_Take[slot];
  o->ple_StartZeit = position;
  o->ple_EndZeit = position + (sourceEnd - sourceStart);
  o->ple_SourceStart = sourceStart;
  o->ple_SourceEnd = sourceEnd;
  o->ple_TimeStamp = -1;
  o->ple_TakeTrack = unit->ru_TrackIndex[slot];
  o->ple_KindFlags |= OBJ2_TAKE;
  o->ple_Color = ObjectColour(unit->ru_TrackIndex[slot], GetTakeCounter());
  host::CopyBounded(o->ple_Name, sizeof o->ple_Name, name);
  LockSample(si);
  InsertObjectSorted(o, track);
  UpdateObjectPositions(o, 0x8002, OP_ARRANGEMENT);
  return o;
}

// A take begun by the synchronised start in its first mode (record state 1)
// keeps the markers it found unused: nothing is written until a punch that
// the user sets during the take begins.
bool WaitsForPunchPress(const PunchUnitState* s) {
  return IsRecordFlagSet() && GetPunchRecordState() == 1 && s->pu_State != PUNCH_PUNCHING;
}

}  // namespace

PunchUnitState* GetPunchState(const AudioInUnit* unit) {
  if (!unit) return nullptr;
  const LONG i = unit->ru_Index;
  return i >= 0 && i < kRecordUnitCount ? &gStates[i] : nullptr;
}

void ResetPunchStates(ProjektInfo* vip, LONG position) {
  for (int i = 0; i < kRecordUnitCount; ++i) {
    PunchUnitState& s = gStates[i];
    s = PunchUnitState{};
    s.pu_PunchIn = s.pu_PunchOut = -1;
    s.pu_Position = position;
    s.pu_State = PUNCH_IDLE;
    if (vip) {
      RangeOf(vip, &s.pu_RangeStart, &s.pu_RangeEnd);
      s.pu_Cycle = !(GetProjectPlayFlags(vip) & kPlayOnce);
    }
  }
}

bool IsPunchMode() { return (g_Settings.Flags & kPunchModeBit) != 0; }

PlayListEntry* FindMarkerWithFlag(ProjektInfo* project, DWORD flags) {
  if (!project) return nullptr;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    if (m->ple_Flags & flags) return m;
  return nullptr;
}

void OrderPunchMarkers(ProjektInfo* vip) {
  PlayListEntry* in = FindMarkerWithFlag(vip, MARKER_PUNCH_IN);
  PlayListEntry* out = FindMarkerWithFlag(vip, MARKER_PUNCH_OUT);
  if (!in || !out || out->ple_StartZeit >= in->ple_StartZeit) return;
  // The two exchange their roles.
  std::swap(in->ple_Name, out->ple_Name);
  // Only the punch bits and the name change places; positions and other flags stay, so the list
  // keeps its order. With the punch-in at 8000 and the punch-out at 5000, the entry at 5000
  // becomes the punch-in.
  const DWORD kinds = MARKER_PUNCH_IN | MARKER_PUNCH_OUT;
  const DWORD inFlags = in->ple_Flags & kinds;
  in->ple_Flags = (in->ple_Flags & ~kinds) | (out->ple_Flags & kinds);
  out->ple_Flags = (out->ple_Flags & ~kinds) | inFlags;
}

LONG LatestPunchPosition(ProjektInfo* vip) {
  if (!IsVip(vip)) return 0;
  // Starting at -1 lets a unit that has counted no buffer yet still deliver its starting position.
  // The unit with the most counted buffers wins; without an armed track the result is 0.
  LONG best = -1, position = 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) {
    if (!(t->si_TrackFlags & TF_ARMED)) continue;
    const PunchUnitState& s = gStates[std::clamp<LONG>(t->si_RecDevice, 0, kRecordUnitCount - 1)];
    if (s.pu_Buffers > best) {
      best = s.pu_Buffers;
      position = s.pu_Position;
    }
  }
  return best < 0 ? 0 : position;
}

const char* SetPunchMarker(ProjektInfo* vip, int which) {
  if (!IsVip(vip) || (which != 0 && which != 1)) return nullptr;
  const bool in = which == 0;
  const LONG half = CrossfadeLength(vip) / 2;
  LONG position;
  // While the project records, the position its take has reached (also when
  // its playback has already ended).
  const bool recording = IsRecordFlagSet() && GetRecordingProject() == vip;
  if (recording || IsPlaying()) {
    position = recording ? LatestPunchPosition(vip) : GetPlayPosition(vip);
    // PunchFilter widens the punch by half a crossfade on each side, so the marker is moved
    // inwards by the same amount. With a crossfade of 882 and a take at 50000, a punch-in marker
    // lands at 50441 and the filter's punch starts at 50000.
    position += in ? half : -half;
  } else {
    position = in ? vip->pi_RangeInfo.ri_Left : vip->pi_RangeInfo.ri_Right;
  }
  position = std::max<LONG>(position, 0);
  // A punch-in at or behind the punch-out (or a punch-out at or before the
  // punch-in) removes the other one.
  if (in) {
    const LONG out = MarkerPosition(vip, MARKER_PUNCH_OUT);
    if (out >= 0 && position >= out) RemovePunchOut(vip);
  } else {
    const LONG start = MarkerPosition(vip, MARKER_PUNCH_IN);
    if (start >= 0 && position <= start) RemovePunchIn(vip);
  }
  const DWORD flag = in ? MARKER_PUNCH_IN : MARKER_PUNCH_OUT;
  const char* name = in ? "PI" : "PO";
  PlayListEntry* m = FindMarkerWithFlag(vip, flag);
  if (m) {
    RemoveListEntry(m, &vip->pi_MarkerCount);
    m->ple_StartZeit = m->ple_EndZeit = position;
    InsertInOrder(vip, m);
  } else {
    m = NewCursorEntry(vip, position, name);
    if (!m) return nullptr;
    m->ple_EndZeit = position;
    m->ple_Flags |= flag;
    // The new entry is already in the list; it is taken out and put back so that it stands in
    // position order and is counted once.
    RemoveListEntry(m, &vip->pi_MarkerCount);
    InsertInOrder(vip, m);
  }
  OrderPunchMarkers(vip);
  UpdateProjectViews(vip, 0);
  if (!IsRecordFlagSet()) SaveUndoSnapshot(vip, kUndoCreateMarker, 0, 0);
  return m->ple_Name;
}

void RemovePunchIn(ProjektInfo* vip) {
  if (!vip) return;
  if (PlayListEntry* m = FindMarkerWithFlag(vip, MARKER_PUNCH_IN)) {
    RemoveListEntry(m, &vip->pi_MarkerCount);
    FreePlayListEntry(m);
  }
}

void RemovePunchOut(ProjektInfo* vip) {
  if (!vip) return;
  if (PlayListEntry* m = FindMarkerWithFlag(vip, MARKER_PUNCH_OUT)) {
    RemoveListEntry(m, &vip->pi_MarkerCount);
    FreePlayListEntry(m);
  }
}

void RemovePunchMarkers(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  RemovePunchIn(vip);
  RemovePunchOut(vip);
  UpdateProjectViews(vip, 0);
  if (!IsRecordFlagSet()) SaveUndoSnapshot(vip, kUndoRemoveMarker, 0, 0);
}

// Returns 0 when the buffer is to be written to the take and 1 when it is to be left out. It has
// to run before the write, as it takes ru_Written as the file position of the buffer's first
// frame. In punch mode every path adds the buffer's frames to pu_Position exactly once, whether
// the buffer is kept or not; otherwise the position would drift from the project's time.
int PunchFilter(AudioInUnit* unit, RecordBufferRecord* rec) {
  PunchUnitState* s = GetPunchState(unit);
  ProjektInfo* vip = unit ? unit->ru_Vip : nullptr;
  if (!s) return 0;
  LONG frames =
      unit->ru_BufBytes / std::max<LONG>(unit->ru_BytesPerSample, 1) / std::max<LONG>(unit->ru_DevChannels, 1);
  const double factor = GetRecordResampling();
  // From here on the count is in frames after resampling. A factor of 2.0 turns 2048 device frames
  // into 1024. Factors within 0.00001 of 1 are passed over, and so are those at or below 0.49999,
  // which also keeps a zero from dividing.
  if ((factor < 0.99999 || factor > 1.00001) && factor > 0.49999) frames = static_cast<LONG>(frames / factor);
  // Live input: the buffer goes through the mix and into no take.
  if ((g_Settings.Flags & kLiveInputBit) && IsVip(vip)) {
    const LONG bytes = rec && rec->rb_Header
                           ? static_cast<LONG>(std::min<DWORD>(rec->rb_Header->dwBytesRecorded,
                                                               static_cast<DWORD>(unit->ru_BufBytes)))
                           : 0;
    PushMonitorInput(unit, rec ? rec->rb_Data : nullptr, bytes);
    return 1;
  }
  if (!IsVip(vip) || !IsPunchMode()) return 0;
  const LONG c = CrossfadeLength(vip);
  ++s->pu_Buffers;
  // The cycle is the range the take began with (playback that ends moves
  // the project's range to where it stopped).
  const LONG start = s->pu_RangeStart, end = s->pu_RangeEnd;
  // Looked up for each buffer, so a marker set, moved or removed during the take has its effect
  // from the next buffer on.
  LONG in = MarkerPosition(vip, MARKER_PUNCH_IN);
  LONG out = MarkerPosition(vip, MARKER_PUNCH_OUT);
  // Half a crossfade is recorded beyond each marker to have material for the fades: with 882,
  // markers at 10000 and 20000 give a punch from 9559 to 20441.
  if (in >= 0) in -= c / 2;
  if (out >= 0) out += c / 2;
  if (in < 0) {
    s->pu_PunchIn = -1;
    s->pu_Position += frames;
    return 1;
  }
  if (out < 0) out = end;
  if (in < start && out >= start) in = start;
  s->pu_PunchIn = in;
  s->pu_PunchOut = out;
  // A cycle: the range end inside this buffer wraps the position to the range start.
  if (s->pu_Position <= end && end < s->pu_Position + frames && s->pu_Cycle && end > start)
    s->pu_Position = s->pu_Position - end + start;
  // Waiting for a punch pressed during the take; the position still follows the cycle.
  if (WaitsForPunchPress(s)) {
    s->pu_Position += frames;
    return 1;
  }
  // Taken after the wrap, so it can lie before the range start. With a range from 1000 to 10000, a
  // buffer of 2048 at 9500 now starts at 500, and the range start falls 500 frames into it. A
  // punch-in at 1000 is thus still found in this buffer.
  const LONG position = s->pu_Position;
  // A punch-out set during the punch at the position the take has reached
  // lies at this buffer's start: the punch ends there.
  if (s->pu_State == PUNCH_PUNCHING && position >= out && out > in) {
    // The end comes from the length of the punch in the project, not from what was written, so
    // frames recorded past the punch-out stay outside the object.
    ForUsedSlots(unit, [&](int slot) { s->pu_FileEnd[slot] = s->pu_FileIn[slot] + out - in; });
    PunchTake(unit);
    s->pu_State = PUNCH_OUT;
    s->pu_Position += frames;
    return 1;
  }
  if (position + frames <= in || position >= out) {
    s->pu_Position += frames;
    return 1;
  }
  if (position <= in && in < position + frames) {
    ForUsedSlots(unit, [&](int slot) {
      // Turns the project position into a file position: with 30000 frames written, a buffer at
      // 9000 and a punch-in at 9559, the punch starts at 30559. The file end is first set to the
      // buffer's beginning, because the whole buffer is added to it below.
      s->pu_FileIn[slot] = unit->ru_Written[slot] - position + in;
      s->pu_FileEnd[slot] = unit->ru_Written[slot];
    });
    s->pu_State = PUNCH_PUNCHING;
    ++s->pu_Punches;
  }
  ForUsedSlots(unit, [&](int slot) { s->pu_FileEnd[slot] += frames; });
  // Also reached in the buffer that began the punch, so a punch shorter than a buffer is opened
  // and closed in one call. Continuing the numbers above, a punch-out at 20441 gives the file end
  // 30559 + 10882 = 41441.
  if (s->pu_State == PUNCH_PUNCHING && position < out && out <= position + frames) {
    ForUsedSlots(unit, [&](int slot) { s->pu_FileEnd[slot] = s->pu_FileIn[slot] + out - in; });
    PunchTake(unit);
    s->pu_State = PUNCH_OUT;
  }
  // The whole buffer is written; the position follows it.
  s->pu_Position += frames;
  return 0;
}

void PunchTake(AudioInUnit* unit) {
  PunchUnitState* s = GetPunchState(unit);
  ProjektInfo* vip = unit ? unit->ru_Vip : nullptr;
  if (!s || !vip) return;
  const LONGLONG now = static_cast<LONGLONG>(timeGetTime());
  LONG takeNumber = MaxTakeNumber(vip, 1);
  ForUsedSlots(unit, [&](int slot) {
    if (unit->ru_Take[slot]) takeNumber = std::max(takeNumber, MaxTakeNumber(unit->ru_Take[slot], 0));
  });
  ++takeNumber;
  // Shifts where the sound is read in the take file, while the object keeps its place at
  // pu_PunchIn.
  const LONG offset = (g_Settings.Flags & 0x204) ? g_Settings.RecordWhilePlayOffset : 0;
  char name[256];
  if (GetTakeNameText()[0]) {
    host::CopyBounded(name, sizeof name, GetTakeNameText());
    // The take counter advances once per pass over all armed tracks.
    const LONG armed = std::max<LONG>(ArmedTrackCountOfTake(), 1);
    if (s->pu_Punches % armed == 0 || armed == 1) NextTakeName(vip, 1);
  } else {
    std::snprintf(name, sizeof name, "Take%ld", static_cast<long>(takeNumber));
  }
  const LONG g = CrossfadeLength(vip) / 2;
  LONG group = 0;
  const bool grouped = ArmedTrackCountOfTake() > 1 && !(vip->pi_Status & 0x2000000);
  ForUsedSlots(unit, [&](int slot) {
    ProjektInfo* take = unit->ru_Take[slot];
    if (!take) return;
    const LONG first = offset + s->pu_FileIn[slot];
    const LONG last = offset + s->pu_FileEnd[slot];
    NewCursorEntry(take, first, name);
    SampleInfo* si = unit->ru_SI[slot];
    RangeParams params{first, last, si ? si->si_MinValue : -30000, si ? si->si_MaxValue : 30000, name};
    PlayListEntry* range = NewRangeEntry(take, params);
    if (!range) return;
    range->ple_Flags |= RANGE_TAKE;
    // An empty punch leaves the cursor and the take range behind, but gets no punch mark and no
    // object.
    if (last <= first) return;
    range->ple_Flags |= RANGE_PUNCH;
    range->ple_TakeTime = s->pu_PunchIn;
    range->ple_TakeTrack = unit->ru_TrackIndex[slot];
    range->ple_OriginalTime = now;
    // Only the span between the markers is cleared, half a crossfade inside the object on both
    // sides, so the neighbours can overlap it. This comes before the object is inserted: without a
    // crossfade the new object would otherwise lie exactly in the cleared span and be deleted
    // itself.
    FitTakeIntoTrack(vip, unit->ru_TrackIndex[slot], 1, s->pu_PunchIn + g, first + g, last - g);
    PlayListEntry* o = MakePunchObject(unit, slot, s->pu_PunchIn, first, last, name);
    if (o && grouped) {
      if (!group) group = GetFreeGroupNumber();
      o->ple_Group = static_cast<WORD>(group);
    }
  });
  if (unit->ru_Leading) {
    // The state before the first punch of the take stays protected, so that
    // a discarded take goes back to it as a whole.
    if (s->pu_Punches == 1) ProtectNewestUndoSnapshot(vip);
    // Saved after the mark is set, so that the mark stays on the older snapshot.
    SaveUndoSnapshot(vip, kUndoPunchObject, 0, 0);
  }
  if (vip->pi_Window) PostMessage(vip->pi_Window, 1140, 1, 0);
}

// Makes room for a take on `tracks` tracks from firstTrack on, starting at position. An object
// around the whole span is split, one that reaches past its end loses its front, one inside it is
// deleted. takeStart and takeEnd count only by their difference, the length of the span.
void FitTakeIntoTrack(ProjektInfo* vip, LONG firstTrack, LONG tracks, LONG position, LONG takeStart, LONG takeEnd) {
  if (!vip) return;
  const LONG d = CrossfadeLength(vip);
  const LONG g = d / 2;
  const LONG end = position + takeEnd - takeStart;
  // Start and source start move together, so the rest keeps sounding at its old time: an object at
  // 15000 with source start 2000, moved to 19559, reads from 6559.
  auto moveStart = [](PlayListEntry* o, LONG to) {
    o->ple_SourceStart += to - o->ple_StartZeit;
    o->ple_StartZeit = to;
  };
  for (LONG n = 0; n < tracks; ++n) {
    SampleInfo* track = GetVipTrack(vip, firstTrack + n);
    if (!track) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o;) {
      PlayListEntry* next = NextEntry(o);
      if (o->ple_StartZeit < position - d && o->ple_EndZeit > end) {
        PlayListEntry* right = SplitObject(vip, track, o, position, 0, 0);
        if (right && right != o) {
          if (d > 0) {
            // Both halves reach half a crossfade into the cleared span. For 10000 to 20000 with
            // 882 the left one ends at 10441 and the right one starts at 19559, each overlapping a
            // punch object from 9559 to 20441 by 882 frames.
            ExtendObjectEnd(o, g);
            o->ple_FadeOutLength = d;
            moveStart(right, end - g);
            right->ple_FadeInLength = d;
            right->ple_Flags |= 0x100;
          } else {
            moveStart(right, end);
          }
          next = NextEntry(right);
        }
      } else if (o->ple_StartZeit < end + d && o->ple_EndZeit > end + d && o->ple_StartZeit >= position - d) {
        moveStart(o, d > 0 ? end - g : end);
        if (d > 0) {
          o->ple_FadeInLength = d;
          o->ple_Flags |= 0x100;
        }
      } else if (o->ple_StartZeit >= position && o->ple_EndZeit <= end) {
        DeleteTrackObject(track, o);
      }
      o = next;
    }
  }
}

bool AnyPunchRecorded() {
  for (int i = 0; i < kRecordUnitCount; ++i)
    if (gStates[i].pu_Punches > 0)
      for (int slot = 0; slot < 2; ++slot)
        if (gStates[i].pu_FileEnd[slot] > gStates[i].pu_FileIn[slot]) return true;
  return false;
}

bool ObjectsGrowDuringRecording() {
  if (g_Settings.Flags3 & 0x10000000) return false;  // "Update object during recording" off
  if (IsPunchMode() || (g_Settings.Flags & kLiveInputBit)) return false;
  bool any = false;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    const AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED) || (!u.ru_Used[0] && !u.ru_Used[1])) continue;
    if (u.ru_Mode & RM_ENCODED) return false;
    any = true;
  }
  return any;
}

PlayListEntry* FindGrownObject(AudioInUnit* unit, int slot) {
  const PunchUnitState* s = GetPunchState(unit);
  if (!s || !s->pu_Serial[slot] || !unit->ru_Vip) return nullptr;
  SampleInfo* track = GetVipTrack(unit->ru_Vip, unit->ru_TrackIndex[slot]);
  if (!track) return nullptr;
  // Searched by serial number on each call instead of through a kept pointer, because the object
  // can be replaced or deleted during the take. A stored serial of 0 means there is none.
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
    if (o->ple_Serial == s->pu_Serial[slot]) return o;
  return nullptr;
}

void CreateTakeObjects(AudioInUnit* unit, PlayListEntry** first, PlayListEntry** second) {
  if (first) *first = nullptr;
  if (second) *second = nullptr;
  PunchUnitState* s = GetPunchState(unit);
  ProjektInfo* vip = unit ? unit->ru_Vip : nullptr;
  if (!s || !IsVip(vip) || (unit->ru_Mode & RM_ENCODED)) return;
  char name[256];
  if (GetTakeNameText()[0])
    host::CopyBounded(name, sizeof name, GetTakeNameText());
  else
    std::snprintf(name, sizeof name, "Take%ld", static_cast<long>(MaxTakeNumber(vip, 1) + 1));
  AudioInUnit* lead = GetLeadingUnit(vip);
  const LONG start = lead ? lead->ru_RecordStart : unit->ru_RecordStart;
  ForUsedSlots(unit, [&](int slot) {
    if (FindGrownObject(unit, slot)) return;
    // At least 1, since MakePunchObject refuses an empty span and nothing may have been written
    // yet.
    const LONG length = std::max<LONG>(unit->ru_Written[slot] - unit->ru_StartCount[slot], 1);
    if (!IsPunchMode()) FitTakeIntoTrack(vip, unit->ru_TrackIndex[slot], 1, start, 0, length);
    PlayListEntry* o = MakePunchObject(unit, slot, start, unit->ru_StartCount[slot],
                                       unit->ru_StartCount[slot] + length, name);
    if (!o) return;
    o->ple_KindFlags |= OBJ2_GROWING;
    o->ple_TakeTime = start;
    o->ple_OriginalTime = static_cast<LONGLONG>(timeGetTime());
    s->pu_Serial[slot] = o->ple_Serial;
    if (slot == 0 && first) *first = o;
    if (slot == 1 && second) *second = o;
  });
}

void GrowTakeObjects(ProjektInfo* vip, AudioInUnit* unit, LONG length) {
  if (!IsVip(vip) || !unit || length <= 0) return;
  PlayListEntry* a = nullptr;
  PlayListEntry* b = nullptr;
  bool missing = false;
  ForUsedSlots(unit, [&](int slot) { missing = missing || !FindGrownObject(unit, slot); });
  if (missing) {
    CreateTakeObjects(unit, &a, &b);
    if (ArmedTrackCountOfTake() > 1 && !(vip->pi_Status & 0x2000000)) {
      const LONG group = GetFreeGroupNumber();
      for (PlayListEntry* o : {a, b})
        if (o) o->ple_Group = static_cast<WORD>(group);
    }
  }
  ForUsedSlots(unit, [&](int slot) {
    PlayListEntry* o = FindGrownObject(unit, slot);
    if (!o) return;
    o->ple_KindFlags |= OBJ2_GROWING;
    if (o->ple_StartZeit != unit->ru_RecordStart && !(o->ple_KindFlags & OBJ2_DETACHED)) {
      // Moved by the user: it grows no more.
      o->ple_KindFlags |= OBJ2_DETACHED;
      SetAskBeforeKeeping(0);
    }
    if (o->ple_KindFlags & OBJ2_DETACHED) return;
    const LONG target = o->ple_StartZeit + length;
    if (o->ple_EndZeit < target) {
      // Only the stretch from the old end to the target is cleared. The growing object ends where
      // that stretch begins, so it matches none of the cases of FitTakeIntoTrack and stays whole.
      FitTakeIntoTrack(vip, unit->ru_TrackIndex[slot], 1, o->ple_EndZeit, 0, target - o->ple_EndZeit);
      ExtendObjectEnd(o, target - o->ple_EndZeit);
    }
    // Adds a minute of spare length, so that the project is not lengthened at each growth: at
    // 44100 Hz an object end of 500000 gives 3146000.
    if (vip->pi_Length < o->ple_EndZeit) vip->pi_Length = o->ple_EndZeit + 60 * std::max<LONG>(vip->pi_Rate, 1);
  });
}

void GrowObjectsDuringRecording(ProjektInfo* vip) {
  if (!IsVip(vip) || (vip->pi_Status & PS_STANDS_FOR_WAVE) || IsPunchMode()) return;
  LONG length = -1;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    const AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED) || u.ru_Vip != vip) continue;
    for (int slot = 0; slot < 2; ++slot)
      if (u.ru_Used[slot]) {
        const LONG n = u.ru_Written[slot] - u.ru_StartCount[slot];
        // The shortest recording sets the length for all: with 48000 and 46080 frames the objects
        // grow to 46080, so they stay level and within what each file holds. A slot without audio
        // yet holds the others back too.
        length = length < 0 ? n : std::min(length, n);
      }
  }
  if (length <= 0) return;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED) || u.ru_Vip != vip || (!u.ru_Used[0] && !u.ru_Used[1])) continue;
    u.ru_Flags &= ~static_cast<DWORD>(RF_OVERVIEW_EXTENDED);
    GrowTakeObjects(vip, &u, length);
  }
  if (vip->pi_Window) PostMessage(vip->pi_Window, 1140, 1, 0);
}

void TakeObjectReplaced(PlayListEntry* newObject, PlayListEntry* oldObject) {
  if (!newObject || !oldObject) return;
  for (PunchUnitState& s : gStates)
    for (LONG& serial : s.pu_Serial)
      if (serial && serial == oldObject->ple_Serial) serial = newObject->ple_Serial;
  // With both marks the object is still found by its serial, so GrowTakeObjects makes no second
  // one, but it is no longer lengthened.
  newObject->ple_KindFlags |= OBJ2_GROWING | OBJ2_DETACHED;
  oldObject->ple_KindFlags &= ~static_cast<DWORD>(OBJ2_GROWING | 0x4);
  SetAskBeforeKeeping(0);
}

void TakeObjectDeleted(PlayListEntry* object) {
  if (!object) return;
  object->ple_KindFlags |= OBJ2_DETACHED;
  for (PunchUnitState& s : gStates)
    for (LONG& serial : s.pu_Serial)
      if (serial == object->ple_Serial) serial = 0;
}

LONG CountVipObjects(ProjektInfo* project) {
  if (!IsVip(project)) return 0;
  LONG n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) n += t->si_ObjectCount;
  return n;
}

void RemovePunchRanges(ProjektInfo*) {
  if (!g_GlobalInfo) return;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges); r;) {
      PlayListEntry* next = NextEntry(r);
      if ((r->ple_Flags & RANGE_PUNCH) && (r->ple_StartZeit >= p->pi_Length || r->ple_EndZeit >= p->pi_Length)) {
        RemoveListEntry(r, &p->pi_RangeCount);
        FreePlayListEntry(r);
      }
      r = next;
    }
}

void ClearTakeFlags(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      o->ple_KindFlags &= ~static_cast<DWORD>(OBJ2_TAKE);
}

void ClearUndoMarks(ProjektInfo* project) {
  if (!project) return;
  for (auto* u = FirstEntry<ProjektInfo>(&project->pi_UndoSnapshots); u; u = NextEntry(u)) u->pi_UndoMark = 0;
}

void ProtectNewestUndoSnapshot(ProjektInfo* project) {
  if (!project) return;
  // Leaves at most one marked snapshot; DeleteUndoAfterMark stops its search at the first mark it
  // meets.
  ClearUndoMarks(project);
  if (ProjektInfo* newest = FirstEntry<ProjektInfo>(&project->pi_UndoSnapshots)) newest->pi_UndoMark = 1;
}

void DeleteUndoAfterMark(ProjektInfo* project) {
  if (!project) return;
  ProjektInfo* marked = nullptr;
  for (auto* u = FirstEntry<ProjektInfo>(&project->pi_UndoSnapshots); u; u = NextEntry(u))
    if (u->pi_UndoMark) {
      marked = u;
      break;
    }
  if (!marked) return;
  marked->pi_UndoMark = 0;
  // Snapshots newer than the mark stand in front of it.
  while (ProjektInfo* newest = FirstEntry<ProjektInfo>(&project->pi_UndoSnapshots)) {
    // With D, C, B, A from newest to oldest and B marked, D and C are deleted and B comes to the
    // front. The loop asks for the first entry anew each time, so it ends only because
    // DeleteUndoProjekt takes that entry off the list.
    if (newest == marked) break;
    DeleteUndoProjekt(newest, project);
  }
  // The marked snapshot is now the first in the list, so the position goes back to 0 before the
  // restore.
  project->pi_UndoPosition = 0;
  RestoreUndoSnapshot(project);
  UpdateProjectViews(project, 0);
}
