/*
 * Changes the selected objects of a virtual project by keyboard command, using a table that ties
 * command ids and keys to operations. Each change takes the same path: UpdatePairMarks refreshes
 * the left and right marks, LimitStep narrows the step over the whole selection, and ApplyStep
 * carries it out and has Resort put the track lists in order. LimitStep has to come first, because
 * ApplyStep hands the step on without checking its range. RunKeyMoveCommand is the entry point
 * that also records an undo step.
 */
#include "trelvo/arrange/KeyMoves.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectFollow.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// What one command changes.
enum Operation { kMove, kStart, kEnd, kFadeIn, kFadeOut, kCrossfade, kVolume, kContent };
// Which objects of the selection it changes.
enum Side { kLeft = PAIR_LEFT, kRight = PAIR_RIGHT };

// Modifiers of a command's key; the step-2 key adds Shift.
enum Mods { kCtrl = 1, kAlt = 2, kCtrlAlt = 3 };

// A row serves two commands that differ only in step width and the Shift key. The side counts for
// moves, volume and content; trims, fades and the crossfade ignore it and go by the pair marks,
// taking starts and fade-ins from right objects, ends and fade-outs from left ones.
struct KeyMove {
  UINT step1, step2;
  Operation op;
  Side side;
  int sign;  // the direction of the step; for volume 1 up, -1 down
  Mods mods;
  char digit;
};

// Ids must be unique, since FindKeyMove returns the first match, and must fit a WORD for
// KeyMoveKeys. For example 33411 is Alt+1 and moves the right objects left by the first step
// width; 33413 is Alt+Shift+1 and does the same with the second.
constexpr KeyMove kKeyMoves[] = {
    {33390, 33408, kMove, kLeft, -1, kCtrl, '1'},       {33391, 33409, kMove, kLeft, 1, kCtrl, '2'},
    {33411, 33413, kMove, kRight, -1, kAlt, '1'},       {33412, 33414, kMove, kRight, 1, kAlt, '2'},
    {33392, 33400, kStart, kRight, -1, kCtrl, '3'},     {33393, 33401, kStart, kRight, 1, kCtrl, '4'},
    {33384, 33402, kEnd, kLeft, -1, kAlt, '3'},         {33385, 33403, kEnd, kLeft, 1, kAlt, '4'},
    {33387, 33404, kFadeIn, kRight, -1, kCtrl, '5'},    {33386, 33405, kFadeIn, kRight, 1, kCtrl, '6'},
    {33388, 33406, kFadeOut, kLeft, -1, kAlt, '5'},     {33389, 33407, kFadeOut, kLeft, 1, kAlt, '6'},
    {33415, 33417, kCrossfade, kLeft, -1, kCtrlAlt, '3'}, {33416, 33418, kCrossfade, kLeft, 1, kCtrlAlt, '4'},
    {33419, 33423, kVolume, kLeft, 1, kCtrl, '8'},      {33420, 33424, kVolume, kLeft, -1, kCtrl, '7'},
    {33421, 33425, kVolume, kRight, 1, kAlt, '8'},      {33422, 33426, kVolume, kRight, -1, kAlt, '7'},
    {33427, 33431, kContent, kLeft, -1, kCtrl, '9'},    {33428, 33432, kContent, kLeft, 1, kCtrl, '0'},
    {33429, 33433, kContent, kRight, -1, kAlt, '9'},    {33430, 33434, kContent, kRight, 1, kAlt, '0'},
};

// Lock options of "Flags" beside "Disable Moving".
constexpr DWORD kDisableVolumeFlag = 0x10000;
constexpr DWORD kDisableFadesFlag = 0x20000;
constexpr DWORD kDisableLengthFlag = 0x40000;

// Volume factors (single precision, as the volume word is scaled by them):
// about 0.1 dB for step 1 and 1 dB for step 2.
constexpr float kVolumeUp[2] = {1.0116f, 1.122f};
// Close to the reciprocals of the factors above, so a step up and a step down nearly cancel: 1 /
// 1.122 is about 0.89127.
constexpr float kVolumeDown[2] = {0.988533f, 0.8912656f};

// Sets stepIndex to 0 or 1, which later picks both the step width and the volume factor. For an
// unknown id the result is null and stepIndex stays untouched.
const KeyMove* FindKeyMove(UINT id, int* stepIndex) {
  for (const KeyMove& k : kKeyMoves) {
    if (k.step1 == id || k.step2 == id) {
      *stepIndex = k.step2 == id ? 1 : 0;
      return &k;
    }
  }
  return nullptr;
}

bool AltHeld() { return (GetAsyncKeyState(VK_MENU) & 0x8000) != 0; }
bool Locked(const PlayListEntry* o) { return (o->ple_Flags & OF_LOCKED) != 0; }
// A lock counts only while the matching program option is on. With altBreaks, holding Alt at the
// moment of the call overrides it; moves, trims and content shifts allow this, fades and volume do
// not.
bool LockForbids(const PlayListEntry* o, DWORD option, bool altBreaks) {
  return Locked(o) && (g_Settings.Flags & option) && !(altBreaks && AltHeld());
}

// The walk reads the next entry from the current object after the callback, so a callback must not
// relink or remove objects. ApplyStep therefore collects what it changed and sorts afterwards.
template <typename F>
void ForEachSelected(ProjektInfo* vip, F&& f) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) f(t, o);
}

// The objects a command changes, each with its track.
struct Affected {
  SampleInfo* track;
  PlayListEntry* object;
};

// Moved objects go back into their track in start order.
void Resort(ProjektInfo* vip, const std::vector<Affected>& moved) {
  std::vector<SampleInfo*> tracks;
  // The same track turns up once per changed object, and a single selected object is even listed
  // twice by a crossfade move, so the tracks are reduced to one entry each.
  for (const Affected& a : moved)
    if (std::find(tracks.begin(), tracks.end(), a.track) == tracks.end()) tracks.push_back(a.track);
  for (SampleInfo* t : tracks) {
    std::vector<PlayListEntry*> objects;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) objects.push_back(o);
    // The stable sort keeps objects with equal starts in their previous order.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const PlayListEntry* a, const PlayListEntry* b) { return a->ple_StartZeit < b->ple_StartZeit; });
    for (PlayListEntry* o : objects) RemoveListEntry(o, &t->si_ObjectCount);
    for (PlayListEntry* o : objects) AddListTail(&t->si_Objects, o, &t->si_ObjectCount);
    // Overlaps are worked out only after the list is back in start order.
    UpdateTrackOverlaps(vip, t);
    MarkTrackChanged(vip, t);
  }
}

// Limits the step so that every affected object stays valid; 0 when a lock
// forbids the change.
LONG LimitStep(ProjektInfo* vip, Operation op, LONG side, LONG step) {
  // Volume changes by a factor, so here the step only has to be nonzero for the command to go on.
  if (op == kVolume) return step;
  if ((op == kMove || op == kContent) && g_Settings.ObjectMode == OBJECT_MODE_LOCK_ALL &&
      !(vip->pi_Status & PS_STANDS_FOR_WAVE))
    return 0;
  // Each object gets the step its predecessors left over, so the result suits all of them. If 1000
  // is asked, the first object allows 600 and the second 200, everything moves by 200. A step of 0
  // ends both loops at once.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t && step; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && step; o = NextEntry(o)) {
      if (!(o->ple_Flags & OF_SELECTED)) continue;
      const bool left = o->ple_PairMarks & PAIR_LEFT, right = o->ple_PairMarks & PAIR_RIGHT;
      switch (op) {
        case kMove:
          if (!(o->ple_PairMarks & side)) break;
          // One locked object stops the move for the whole selection, which keeps the distances
          // between the objects. Alt overrides the object's own lock but not the lock of the
          // track.
          if (LockForbids(o, kDisableMovingFlag, true) ||
              ((t->si_TrackFlags & TF_TRACK_LOCKED) && (g_Settings.Flags & kDisableMovingFlag)))
            return 0;
          step = ClampObjectMove(o, step, 0);
          break;
        case kStart:
        case kEnd:
        case kCrossfade: {
          // A single selected object is both left and right, so a crossfade move limits its start
          // and its end with the same step.
          const bool start = (op == kStart || op == kCrossfade) && right;
          const bool end = (op == kEnd || op == kCrossfade) && left;
          if ((start || end) && LockForbids(o, kDisableLengthFlag, true)) return 0;
          if (start) step = ClampObjectStartTrim(o, step, 0);
          if (end) step = ClampObjectEndTrim(o, step, 0);
          break;
        }
        case kFadeIn:
          // Unlike a move or trim lock, a fade lock does not stop the command. The object is left
          // out here and again in ApplyStep, and the others still change; the two conditions must
          // stay alike.
          if (right && !LockForbids(o, kDisableFadesFlag, false)) step = ClampFadeInChange(o, step, 1, 0);
          break;
        case kFadeOut:
          // The fade-out's inner end moves by the step: left lengthens it.
          if (left && !LockForbids(o, kDisableFadesFlag, false)) step = ClampFadeOutChange(o, step, 1, 0);
          break;
        // The sign turns twice: for a step of 480 the clamp is asked for -480, and if it grants
        // -300 the step becomes 300.
        case kContent:
          if (!(o->ple_PairMarks & side)) break;
          if (LockForbids(o, kDisableMovingFlag, true)) return 0;
          // The content moving right means the source positions move left.
          step = -ClampObjectContentMove(o, -step);
          break;
        default: break;
      }
    }
  return step;
}

// Expects a step that has passed LimitStep. The factor matters for volume alone; the other
// operations get 1.0.
void ApplyStep(ProjektInfo* vip, Operation op, LONG side, LONG step, float factor) {
  std::vector<Affected> changed;
  ForEachSelected(vip, [&](SampleInfo* t, PlayListEntry* o) {
    const bool left = o->ple_PairMarks & PAIR_LEFT, right = o->ple_PairMarks & PAIR_RIGHT;
    switch (op) {
      case kMove:
        if (o->ple_PairMarks & side) {
          MoveObjectOnTrack(o, step);
          changed.push_back({t, o});
        }
        break;
      case kStart:
      case kEnd:
      case kCrossfade:
        if ((op == kStart || op == kCrossfade) && right) {
          // The following corrections use the distance the call reports, not the step that was
          // asked for.
          const LONG moved = ShiftObjectPosition(o, step);
          if (o->ple_TimeStamp >= 0) o->ple_TimeStamp += moved;
          // The hotspot counts from the object's start, so it shrinks by the distance the start
          // moved to the right: 500 becomes 300 after a move of 200, and 0 after one of 700. In a
          // crossfade object whose hotspot equals the fade-in length it stays tied to that length.
          if (o->ple_Hotspot > 0 && !((o->ple_Flags & OF_CROSSFADE) && o->ple_Hotspot == o->ple_FadeInLength))
            o->ple_Hotspot = std::max<LONG>(0, o->ple_Hotspot - moved);
          changed.push_back({t, o});
        }
        if ((op == kEnd || op == kCrossfade) && left) {
          ExtendObjectEnd(o, step);
          changed.push_back({t, o});
        }
        break;
      case kFadeIn:
        if (right && !LockForbids(o, kDisableFadesFlag, false)) {
          ChangeFadeIn(o, step, 1, 0);
          changed.push_back({t, o});
        }
        break;
      case kFadeOut:
        if (left && !LockForbids(o, kDisableFadesFlag, false)) {
          ChangeFadeOut(o, step, 1, 0);
          changed.push_back({t, o});
        }
        break;
      case kVolume:
        if ((o->ple_PairMarks & side) && !LockForbids(o, kDisableVolumeFlag, false)) {
          // The cast cuts off the fraction: a volume of 1000 times 1.0116 becomes 1011.
          o->ple_Volume = static_cast<LONG>(static_cast<double>(o->ple_Volume) * factor);
          changed.push_back({t, o});
        }
        break;
      case kContent:
        if ((o->ple_PairMarks & side) && step) {
          MoveObjectBy(o, -step);
          changed.push_back({t, o});
        }
        break;
    }
  });
  // This runs for fades and volume too, where the order does not change, because Resort is also
  // what marks the tracks as changed.
  Resort(vip, changed);
}

// The crossfade shares its id with the end trim; moves and content shifts take the default.
UINT UndoTextFor(Operation op) {
  switch (op) {
    case kFadeOut: return 570;
    case kFadeIn: return 569;
    case kEnd:
    case kCrossfade: return 567;
    case kStart: return 566;
    case kVolume: return 568;
    default: return 510;
  }
}

bool IsPlainVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }

}  // namespace

std::vector<KeyMoveKey> KeyMoveKeys() {
  std::vector<KeyMoveKey> keys;
  for (const KeyMove& k : kKeyMoves) {
    // The virtual key codes of the digit keys equal their characters, so the table's digit can
    // serve as the key code.
    BYTE virt = FVIRTKEY;
    if (k.mods & kCtrl) virt |= FCONTROL;
    if (k.mods & kAlt) virt |= FALT;
    keys.push_back({virt, static_cast<WORD>(k.digit), static_cast<WORD>(k.step1)});
    keys.push_back({static_cast<BYTE>(virt | FSHIFT), static_cast<WORD>(k.digit), static_cast<WORD>(k.step2)});
  }
  return keys;
}

bool IsKeyMoveCommand(UINT id) {
  int step = 0;
  return FindKeyMove(id, &step) != nullptr;
}

// Has to run again after each change of selection or start positions, as the marks are stored in
// the objects and not derived on use. Other bits of ple_PairMarks are kept.
void UpdatePairMarks(ProjektInfo* project) {
  if (!IsPlainVip(project)) return;
  LONG count = 0, first = 0x7fffffff;
  PlayListEntry* only = nullptr;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      o->ple_PairMarks &= ~static_cast<LONG>(PAIR_LEFT | PAIR_RIGHT);
      if (!(o->ple_Flags & OF_SELECTED)) continue;
      ++count;
      only = o;
      first = std::min(first, o->ple_StartZeit);
    }
  if (count == 1) {
    only->ple_PairMarks |= PAIR_LEFT | PAIR_RIGHT;
    return;
  }
  // The smallest start is known only after the first pass. With starts 100, 100 and 500 the first
  // two objects are left and the third is right; if all starts are equal, there is no right
  // object.
  ForEachSelected(project,
                  [&](SampleInfo*, PlayListEntry* o) { o->ple_PairMarks |= o->ple_StartZeit == first ? PAIR_LEFT : PAIR_RIGHT; });
}

LONG RunKeyMoveCommand(ProjektInfo* project, UINT id) {
  int stepIndex = 0;
  const KeyMove* k = FindKeyMove(id, &stepIndex);
  if (!k || !IsPlainVip(project)) return 0;
  // Old marks go first, so that the redraw below finds the tracks this command changed.
  ClearTrackChangedMarks(project);
  UpdatePairMarks(project);
  if (!FindFirstSelectedObject(project)) return 0;
  LONG step = stepIndex ? g_Settings.ssb_ObjectMoveTimeInSamples1 : g_Settings.ssb_ObjectMoveTimeInSamples0;
  float factor = 1.0f;
  // The direction of a volume command lies in the choice of factor, so its step keeps its sign.
  if (k->op == kVolume) factor = k->sign > 0 ? kVolumeUp[stepIndex] : kVolumeDown[stepIndex];
  else step *= k->sign;
  step = LimitStep(project, k->op, k->side, step);
  if (step == 0) return 0;
  ApplyStep(project, k->op, k->side, step, factor);
  MarkVipModified(project);
  RedrawChangedTracks(project);
  SaveUndoSnapshot(project, UndoTextFor(k->op), 0, 0);
  EditorFollowSelection(project, FindFirstSelectedObject(project));
  return step;
}

// Passing both marks as the side makes the move apply to every selected object, whichever half of
// the pair it belongs to.
LONG MoveSelectedObjectsBy(ProjektInfo* project, LONG delta) {
  if (!IsPlainVip(project) || !FindFirstSelectedObject(project)) return 0;
  ClearTrackChangedMarks(project);
  UpdatePairMarks(project);
  const LONG both = PAIR_LEFT | PAIR_RIGHT;
  const LONG step = LimitStep(project, kMove, both, delta);
  if (step == 0) return 0;
  ApplyStep(project, kMove, both, step, 1.0f);
  MarkVipModified(project);
  RedrawChangedTracks(project);
  return step;
}

LONG MoveCrossfade(ProjektInfo* project, LONG delta) {
  if (!IsPlainVip(project)) return 0;
  ClearTrackChangedMarks(project);
  UpdatePairMarks(project);
  if (!FindFirstSelectedObject(project)) return 0;
  // The side argument has no effect for a crossfade; the marks decide which edge of an object
  // moves.
  const LONG step = LimitStep(project, kCrossfade, PAIR_LEFT, delta);
  if (step != 0) ApplyStep(project, kCrossfade, PAIR_LEFT, step, 1.0f);
  return step;
}

LONG ChangeCrossfadeFades(ProjektInfo* project, LONG delta, int both) {
  if (!IsPlainVip(project)) return 0;
  ClearTrackChangedMarks(project);
  UpdatePairMarks(project);
  if (delta > 0)
    ForEachSelected(project, [](SampleInfo*, PlayListEntry* o) {
      if (o->ple_PairMarks & PAIR_RIGHT) o->ple_Flags |= OF_CROSSFADE;
    });
  // The fade-out of the left objects moves against the fade-in of the right.
  LONG out = -delta;
  // The limits are chained so that both fades change by the same amount. For a delta of 1000, out
  // starts at -1000; if the fade-outs allow -600, the fade-ins are asked for 600, and if they
  // allow 400, the fade-outs get -400 and the fade-ins 400.
  if (both) out = LimitStep(project, kFadeOut, PAIR_LEFT, out);
  const LONG in = LimitStep(project, kFadeIn, PAIR_RIGHT, -out);
  if (!FindFirstSelectedObject(project)) return in;
  if (both && in) ApplyStep(project, kFadeOut, PAIR_LEFT, -in, 1.0f);
  if (in) ApplyStep(project, kFadeIn, PAIR_RIGHT, in, 1.0f);
  return in;
}
