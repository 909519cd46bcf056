/*
 * Copies object records and builds the track operations on top of that: clipped or shifted copies,
 * inserting and removing time, moving objects between tracks and cropping. A copy starts as a raw
 * memory copy of the record, after which the pointers to owned data are cleared or replaced by
 * duplicates, so that two records do not release the same data. The copying primitives then link
 * the new entry into a track and take a users count on its channel. Operations that relink or
 * delete while walking a track work from a list of its objects gathered beforehand. Spans are
 * half-open: a belongs to the span, b does not.
 */
#include "trelvo/arrange/ObjectCopy.h"

#include "trelvo/AudioEffects/RealtimeEffects.h"

#include <cstring>
#include <limits>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr const char* kSourceName = "OBJCOPY";
constexpr LONG kExtraClass = 23;
constexpr LONG kChainArrayClass = 27;
constexpr DWORD kFadeKindFlags = 0x3D00;

// The extra record of an object, when it is one of ours (large enough).
ObjectExtraData* ExtraOf(PlayListEntry* o) {
  // The size is checked before the cast because the fields behind the header exist only in a
  // record of at least that size.
  if (!o->ple_Extra || o->ple_Extra->oe_Bytes < static_cast<LONG>(sizeof(ObjectExtraData))) return nullptr;
  return reinterpret_cast<ObjectExtraData*>(o->ple_Extra);
}

// Overwrites the graph and chain pointers in d without freeing them. The caller must have released
// them already, or they must be mere copies of the source's pointers.
void DuplicateOwned(ProjektInfo* project, PlayListEntry* d, const PlayListEntry* s, DWORD flags) {
  d->ple_FilterGraph = nullptr;
  DuplicateFilterGraph(project, s->ple_FilterGraph, &d->ple_FilterGraph);
  d->ple_FXChains = DuplicateEffectList(s->ple_FXChains, s->ple_FXChainCount, flags);
  // The count follows the pointer: when the list could not be duplicated it becomes 0, so that no
  // loop over the count reads a null list.
  d->ple_FXChainCount = d->ple_FXChains ? s->ple_FXChainCount : 0;
}

// Gives back what an entry owns before another record is copied over it.
void ReleaseOwned(PlayListEntry* d) {
  // Must run while the record still holds its own pointers; once another record is copied over it
  // they are lost.
  FreeObjectFXChain(d);
  ResetObjectResampler(&d->ple_PlayState);
  if (d->ple_FilterGraph) DestroyFilterGraph(&d->ple_FilterGraph, 1);
  FreeObjectExtraData(d);
  delete d->ple_Owned;
  d->ple_Owned = nullptr;
  FreeRubberListEntries(&d->ple_Points, &d->ple_PointCount);
}

// A cleared playback state that keeps the resampling mode and its values.
void KeepResampling(ObjectPlayState& state) {
  // The pointer came along with the raw copy and still refers to the source's buffer, so it is
  // dropped here and not freed.
  state.ops_ResamplerBuffer = nullptr;
  state.ops_ResamplerBytes = 0;
  for (LONG& c : state.ops_PlayCounters) c = 0;
}

// The last object of the track (searched from the tail) that starts before
// `position`, or null.
PlayListEntry* LastStartingBefore(SampleInfo* track, LONG position) {
  // Finds the place to insert on a track ordered by start. With starts 0, 100 and 200 and position
  // 150 it gives the object at 100; null means the new object belongs at the front.
  auto* o = static_cast<PlayListEntry*>(ListLast(&track->si_Objects));
  while (o && o->ple_StartZeit >= position) o = PrevEntry(o);
  return o;
}

// The pointers are gathered first so that callers can unlink, delete or add objects without
// disturbing their loop. Objects added later are not visited, which also lets a track be copied
// onto itself.
std::vector<PlayListEntry*> ObjectsOf(SampleInfo* track) {
  std::vector<PlayListEntry*> v;
  // The count only sizes the reservation; the links decide what is collected.
  v.reserve(static_cast<size_t>(track->si_ObjectCount > 0 ? track->si_ObjectCount : 0));
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) v.push_back(o);
  return v;
}

// Deletes the project's markers with from <= position < to.
void DeleteMarkersInSpan(ProjektInfo* project, LONG from, LONG to) {
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m;) {
    // Read before the marker may be freed, since its links are gone afterwards.
    PlayListEntry* next = NextEntry(m);
    MarkVipModified(project);
    // A marker's position is kept in ple_SourceStart, not in ple_StartZeit as for objects.
    if (m->ple_SourceStart >= from && m->ple_SourceStart < to) {
      RemoveListEntry(m, &project->pi_MarkerCount);
      FreePlayListEntry(m);
    }
    m = next;
  }
}

}  // namespace

int DuplicateFilterGraph(ProjektInfo*, FilterGraph* graph, FilterGraph** out) {
  if (!out) return 0;
  *out = nullptr;
  // The cast gives null for a null graph as well as for one that cannot duplicate itself, so both
  // end with no copy and 0.
  if (auto* d = dynamic_cast<DuplicableFilterGraph*>(graph)) *out = d->Duplicate();
  return *out ? 1 : 0;
}

// All or nothing: the caller gets a complete list or null, never a list with some chains missing.
CAudioEffChain** DuplicateEffectList(CAudioEffChain** list, LONG count, DWORD flags) {
  if (!list || count <= 0) return nullptr;
  const LONG bytes = static_cast<LONG>(count * sizeof(CAudioEffChain*));
  auto* copy = static_cast<CAudioEffChain**>(MyGlobalAlloc(bytes, kChainArrayClass, 0));
  if (!copy) return nullptr;
  for (LONG i = 0; i < count; ++i) {
    // The slot is cleared first so that an empty source slot stays null in the copy.
    copy[i] = nullptr;
    if (!list[i]) continue;
    CAudioEffect* d = list[i]->DuplicateEffect(flags | 4);
    copy[i] = AsChain(d);
    // A duplicate that is not a chain cannot go into the list and is closed here, as nothing else
    // would hold it.
    if (d && !copy[i]) d->CloseEffect();
    if (!copy[i]) {
      // Undoes the work so far: if slot 2 fails, the chains in slots 0 and 1 are closed before the
      // array is freed.
      for (LONG j = 0; j < i; ++j)
        if (copy[j]) copy[j]->CloseEffect();
      MyGlobalFree(copy, bytes, kChainArrayClass);
      return nullptr;
    }
  }
  return copy;
}

ObjectExtraData* GetObjectExtraData(PlayListEntry* object) {
  if (!object) return nullptr;
  // An existing record that is too small gives null and is left in place; a new one is made only
  // when the object has none.
  if (object->ple_Extra) return ExtraOf(object);
  auto* x = static_cast<ObjectExtraData*>(MyGlobalAlloc(sizeof(ObjectExtraData), kExtraClass, 0));
  if (!x) return nullptr;
  std::memset(static_cast<void*>(x), 0, sizeof *x);
  // The size has to be set, because ExtraOf reads it to recognise the record on later calls.
  x->oed_Header.oe_Bytes = sizeof(ObjectExtraData);
  x->oed_Marker = -1;
  object->ple_Extra = &x->oed_Header;
  return x;
}

void FreeObjectExtraData(PlayListEntry* object) {
  if (!object || !object->ple_Extra) return;
  if (ObjectExtraData* x = ExtraOf(object)) {
    // The state goes first, as its pointer lies inside the record that is freed next. A smaller
    // record has no such field and is only freed.
    delete x->oed_State;
    x->oed_State = nullptr;
  }
  FreeObjectExtra(object);
}

void CopyObjectData(ProjektInfo* project, PlayListEntry* d, const PlayListEntry* s, DWORD flags) {
  // Copying an object onto itself must stop here: releasing the destination would destroy the very
  // data to be copied.
  if (!d || !s || d == s) return;
  if (flags & OC_FADES_ONLY) {
    d->ple_Fade = s->ple_Fade;
    d->ple_Fade.ofd_Data = nullptr;
    d->ple_KindFlags = (d->ple_KindFlags & ~kFadeKindFlags) | (s->ple_KindFlags & kFadeKindFlags);
    // The destination's own graph and chains are released first, because DuplicateOwned overwrites
    // both pointers.
    if (d->ple_FilterGraph) DestroyFilterGraph(&d->ple_FilterGraph, 1);
    FreeObjectFXChain(d);
    DuplicateOwned(project, d, s, flags);
    return;
  }
  ReleaseOwned(d);
  // The links are saved because the raw copy replaces them with the source's, which would tie the
  // destination into the wrong place in a list.
  const ListNode links = *d;
  const LONG id = d->ple_ObjectId;
  const LONG serial = d->ple_Serial;
  const DWORD flags2 = d->ple_Flags2;
  std::memcpy(static_cast<void*>(d), static_cast<const void*>(s), sizeof *d);
  d->succ = links.succ;
  d->pred = links.pred;
  // The identity (object id and serial) stays unless the copy is to stand
  // for the source, as in an undo snapshot and back.
  if (!(flags & OC_OBJECT_ID)) {
    d->ple_ObjectId = id;
    d->ple_Serial = serial;
  }
  const DWORD fromSource = OF2_COPY_ALWAYS | ((flags & OC_SECOND_FLAGS) ? DWORD{OF2_COPY_ON_REQUEST} : 0u);
  // Example: the destination has 0x200000 and the source 0x800000. Without OC_SECOND_FLAGS the
  // result is 0xA00000; with it the source decides both bits and 0x800000 is left.
  d->ple_Flags2 = (flags2 & ~fromSource) | (s->ple_Flags2 & fromSource);
  d->ple_Fade.ofd_Data = nullptr;
  KeepResampling(d->ple_PlayState);
  // The copied list head still points at the source's points, so it is set up again as an empty
  // list.
  InitList(&d->ple_Points, &d->ple_PointCount);
  d->ple_Owned = nullptr;
  d->ple_Extra = nullptr;
  DuplicateOwned(project, d, s, flags);
}

// Differs from CopyObjectData in what stays: channel, project and serial are the destination's,
// while the object id comes from the source. The users count is not touched, since the channel
// pointer is the same afterwards.
void CopyObjectSettings(ProjektInfo* project, PlayListEntry* d, const PlayListEntry* s) {
  if (!d || !s || d == s) return;
  ReleaseOwned(d);
  const ListNode links = *d;
  SampleInfo* si = d->ple_SI;
  ProjektInfo* pi = d->ple_PI;
  const LONG serial = d->ple_Serial;
  std::memcpy(static_cast<void*>(d), static_cast<const void*>(s), sizeof *d);
  d->succ = links.succ;
  d->pred = links.pred;
  d->ple_SI = si;
  d->ple_PI = pi;
  d->ple_Serial = serial;
  d->ple_Flags2 = 0;
  d->ple_Fade.ofd_Data = nullptr;
  KeepResampling(d->ple_PlayState);
  InitList(&d->ple_Points, &d->ple_PointCount);
  d->ple_Owned = nullptr;
  d->ple_Extra = nullptr;
  DuplicateOwned(project, d, s, 0);
}

// The copy is first placed relative to a, then cut at the start, then at the end. An object
// 100..900 with span 300..700 becomes -200..600, then 0..600, then 0..400.
PlayListEntry* CopyObjectClipped(ProjektInfo* project, SampleInfo* destination, const PlayListEntry* source,
                                 PlayListEntry* after, LONG a, LONG b, DWORD flags) {
  if (!destination || !source) return nullptr;
  PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
  if (!c) return nullptr;
  CopyObjectData(project, c, source, flags);
  InsertListEntry(&destination->si_Objects, c, after, &destination->si_ObjectCount);
  // The raw copy brings only the channel pointer; the count that belongs to the new object is
  // taken here.
  LockSample(c->ple_SI);
  c->ple_StartZeit -= a;
  c->ple_EndZeit -= a;
  const LONG span = b - a;
  if (c->ple_StartZeit < 0) {
    LONG moved = ShiftObjectPosition(c, -c->ple_StartZeit);
    // A negative time stamp is left as it is; otherwise it follows by the amount the shift
    // returned and does not drop below 0.
    if (c->ple_TimeStamp >= 0) c->ple_TimeStamp = c->ple_TimeStamp + moved < 0 ? 0 : c->ple_TimeStamp + moved;
    if (flags & OC_NO_CUT_FADES)
      c->ple_FadeInLength = 0;
    else if (c->ple_FadeInLength > c->ple_EndZeit - c->ple_StartZeit)
      c->ple_FadeInLength = c->ple_EndZeit - c->ple_StartZeit;
  }
  if (c->ple_EndZeit > span) {
    ExtendObjectEnd(c, span - c->ple_EndZeit);
    // The fade-in has priority. With length 400 and a fade-in of 150 the room is 250, so a
    // fade-out of 300 becomes 250; a negative room gives 0.
    LONG room = c->ple_EndZeit - c->ple_StartZeit - c->ple_FadeInLength;
    if (flags & OC_NO_CUT_FADES)
      c->ple_FadeOutLength = 0;
    else if (c->ple_FadeOutLength > room)
      c->ple_FadeOutLength = room < 0 ? 0 : room;
  }
  UpdateObjectPositions(c, 48, OP_SOURCE_SAMPLES);
  return c;
}

int CopyObjectsInSpan(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG a, LONG b,
                      DWORD flags) {
  if (!source || !destination) return 0;
  PlayListEntry* after = static_cast<PlayListEntry*>(ListLast(&destination->si_Objects));
  for (PlayListEntry* o : ObjectsOf(source)) {
    // Touching is not meeting: an object 0..100 is left out when a is 100.
    if (!(o->ple_StartZeit < b && a < o->ple_EndZeit)) continue;
    PlayListEntry* c = CopyObjectClipped(project, destination, o, after, a, b, flags);
    if (!c) return 0;
    // Linking each copy behind the previous one keeps the source order; an empty destination
    // starts with null, the front.
    after = c;
  }
  return 1;
}

int CopySelectedObjectsInSpan(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG a, LONG b) {
  if (!source || !destination) return 0;
  PlayListEntry* after = static_cast<PlayListEntry*>(ListLast(&destination->si_Objects));
  for (PlayListEntry* o : ObjectsOf(source)) {
    if (!(o->ple_Flags & OF_SELECTED)) continue;
    // Flags are 0, so edges cut at the span keep their fades, shortened where they no longer fit.
    PlayListEntry* c = CopyObjectClipped(project, destination, o, after, a, b, 0);
    if (!c) return 0;
    after = c;
  }
  return 1;
}

PlayListEntry* CopyObjectShifted(ProjektInfo* project, SampleInfo* destination, const PlayListEntry* source,
                                 PlayListEntry* after, LONG offset) {
  if (!destination || !source) return nullptr;
  PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
  if (!c) return nullptr;
  // OC_OBJECT_ID is not passed, so the copy keeps the id and serial of the new entry.
  CopyObjectData(project, c, source, OC_EFFECTS);
  InsertListEntry(&destination->si_Objects, c, after, &destination->si_ObjectCount);
  c->ple_StartZeit = source->ple_StartZeit + offset;
  c->ple_EndZeit = source->ple_EndZeit + offset;
  LockSample(c->ple_SI);
  return c;
}

int CopyTrackObjectsShifted(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG offset,
                            LONG end, int select, const char* name) {
  if (!source || !destination) return 0;
  // Looked up once, so the copies form one unbroken run behind this object.
  PlayListEntry* after = LastStartingBefore(destination, end);
  for (PlayListEntry* o : ObjectsOf(source)) {
    PlayListEntry* c = CopyObjectShifted(project, destination, o, after, offset);
    if (!c) return 0;
    // Only adds the selection. Without `select` a copy has whatever state its source had, as the
    // flags word is copied.
    if (select) c->ple_Flags |= OF_SELECTED;
    if (name) host::CopyBounded(c->ple_Name, sizeof c->ple_Name, name);
    after = c;
  }
  return 1;
}

PlayListEntry* CopyObjectKeepingOrder(ProjektInfo* project, const PlayListEntry* source, SampleInfo* destination,
                                      LONG offset) {
  if (!source || !destination) return nullptr;
  // Searches with the copy's future start, not the source's, because that is where it has to fit
  // in.
  PlayListEntry* after = LastStartingBefore(destination, source->ple_StartZeit + offset);
  return CopyObjectShifted(project, destination, source, after, offset);
}

// Looks up a place for each copy, so copies interleave with existing objects: starts 100 and 600
// copied with offset 0 into a track with 0 and 500 give 0, 100, 500, 600.
int CopyTrackObjectsKeepingOrder(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG offset) {
  if (!source || !destination) return 0;
  for (PlayListEntry* o : ObjectsOf(source))
    if (!CopyObjectKeepingOrder(project, o, destination, offset)) return 0;
  return 1;
}

int CopyTrackObjects(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG start, LONG end,
                     DWORD mode) {
  if (!source || !destination) return 0;
  // Walks the live list while copies are appended, so source and destination must be different
  // tracks; otherwise the loop would reach its own copies. Objects are copied whole, at their old
  // positions.
  for (auto* o = FirstEntry<PlayListEntry>(&source->si_Objects); o; o = NextEntry(o)) {
    if (!(o->ple_StartZeit < end && start < o->ple_EndZeit)) continue;
    PlayListEntry* c = CreatePlayListEntry(kSourceName, __LINE__);
    if (!c) return 0;
    CopyObjectData(project, c, o, mode);
    AddListTail(&destination->si_Objects, c, &destination->si_ObjectCount);
    LockSample(c->ple_SI);
  }
  return 1;
}

void InsertTimeInTrack(ProjektInfo* project, SampleInfo* track, LONG a, LONG b, int split) {
  if (!track) return;
  // Splitting gives the part from a on its own start. With a = 100 and b = 150, an object 50..200
  // becomes 50..100 and 100..200, and the second moves to 150..250. Unsplit, it would stay where
  // it is.
  if (split) SplitObjectsAtPosition(project, track, a);
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit >= a) MoveObjectOnTrack(o, b - a);
}

void DeleteTimeFromTrack(ProjektInfo* project, SampleInfo* track, LONG a, LONG b, int close) {
  if (!track) return;
  // After both splits no object crosses a or b, so testing the start is enough. With a = 100 and b
  // = 200, an object 50..300 loses its middle piece, and `close` moves 200..300 to 100..200.
  SplitObjectsAtPosition(project, track, a);
  SplitObjectsAtPosition(project, track, b);
  for (PlayListEntry* o : ObjectsOf(track))
    if (o->ple_StartZeit >= a && o->ple_StartZeit < b) DeleteTrackObject(track, o);
  if (close)
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
      if (o->ple_StartZeit >= b) MoveObjectOnTrack(o, a - b);
}

void MoveSelectedObjectsToTrack(SampleInfo* source, SampleInfo* destination, LONG offset) {
  if (!source || !destination || source == destination) return;
  for (PlayListEntry* o : ObjectsOf(source)) {
    if (!(o->ple_Flags & OF_SELECTED)) continue;
    // The object itself changes lists and no copy is made, so its users count and owned data stay
    // as they are.
    RemoveListEntry(o, &source->si_ObjectCount);
    AddListTail(&destination->si_Objects, o, &destination->si_ObjectCount);
    MoveObjectOnTrack(o, -offset);
  }
}

void MoveObjectsInSpanToTrack(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG a, LONG b,
                              DWORD flags) {
  if (!source || !destination || source == destination) return;
  // The bits 0x4 and 0x8 select the splits here and do not have their OC_ meanings. Without the
  // first an object crossing a stays behind; without the second one crossing b moves with its
  // whole tail.
  if (flags & 0x4) SplitObjectsAtPosition(project, source, a);
  if (flags & 0x8) SplitObjectsAtPosition(project, source, b);
  for (PlayListEntry* o : ObjectsOf(source)) {
    if (!(o->ple_StartZeit >= a && o->ple_StartZeit < b)) continue;
    RemoveListEntry(o, &source->si_ObjectCount);
    AddListTail(&destination->si_Objects, o, &destination->si_ObjectCount);
    MoveObjectOnTrack(o, -a);
  }
}

void CropTrackToSpan(ProjektInfo* project, SampleInfo* track, LONG a, LONG b) {
  if (!track) return;
  // A null project leaves out only the marker step; the track is cropped all the same.
  if (project) {
    DeleteMarkersInSpan(project, std::numeric_limits<LONG>::min(), a);
    DeleteMarkersInSpan(project, b, project->pi_Length);
  }
  SplitObjectsAtPosition(project, track, a);
  SplitObjectsAtPosition(project, track, b);
  for (PlayListEntry* o : ObjectsOf(track)) {
    // The splits make the start decide. With a = 100 and b = 300, an object 50..400 falls into
    // three pieces, of which 100..300 is kept and moves to 0..200.
    if (o->ple_StartZeit < a || o->ple_StartZeit >= b)
      DeleteTrackObject(track, o);
    else
      MoveObjectOnTrack(o, -a);
  }
}
