/*
 * Writes the playback parameters of launches into the events they play and resets the launches, so
 * that the result no longer depends on them. ApplyLaunchParams starts a Walker on the folder; its
 * Sequence and Launch methods call each other down the tree, combining parameters and adding up
 * delays, and Event changes the single events at the bottom. Looped launches can be turned into
 * copies on the way. Sorting waits until the walk is over, as it would reorder lists still being
 * read. EffectiveLaunchParams goes the other way, from a sequence up to the root, and changes
 * nothing.
 */
#include "kestrom/song/LaunchProcessing.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

int gChannelAnswer = 255;

// LoopToCopies leaves loops over sequences shorter than 40 ticks alone, which also bounds the
// number of copies.
constexpr int32_t kShortestLoopedLaunch = 40 * 256;
constexpr int kMaxParentChain = 1000;
constexpr int32_t kLastLaunchPosition = 0x7EFFFF00;

// Brings a sum beyond 127 back into the outermost octave, keeping the note name: 130 becomes 116 +
// 14 % 12 = 118, and -130 becomes -118.
int FoldTranspose(int t) {
  if (t > 127) return 116 + (t - 116) % 12;
  if (t < -127) return -116 - (-t - 116) % 12;
  return t;
}

// Shifts by whole octaves instead of clamping, so the note name survives: 130 becomes 118 and -3
// becomes 9.
int FoldPitch(int key) {
  while (key > 127) key -= 12;
  while (key < 0) key += 12;
  return key;
}

bool ValidSeq(int32_t n) {
  uint8_t* o = GetSeq(n);
  return o && o != NullObject(CurrentSong());
}

int32_t FolderOrigin() { return Get32(CurrentSong() + SongField::FolderOrigin); }

// The MIDI channel (0 .. 15) an instrument gives its events, or -1.
int InstrumentChannel(int32_t instrument) {
  uint8_t* env = EnvObjectOf(CurrentSong(), instrument);
  // The object's first word must exceed the offset of the channel field before that byte is read.
  if (!env || GetU16(env) <= EnvField::Channel) return -1;
  const int c = env[EnvField::Channel];
  return c < 16 ? c : -1;
}

// True when a selected launch follows `launch` on its track.
bool SelectedLaunchFollows(uint8_t* launch) {
  const int16_t track = Get16(launch + 14);
  for (uint8_t* f = NextEvent(launch); f; f = NextEvent(f))
    if (IsLaunchEvent(f) && IsSelected(f) && Get16(f + 14) == track) return true;
  return false;
}

// Carries one run's state: visited holds the sequences already entered, touched those to be sorted
// afterwards.
struct Walker {
  int flags;
  std::set<int32_t> visited;
  std::vector<int32_t> touched;

  // Applies what the parameters ask for to one event that is not a launch.
  void Event(uint8_t* e, int32_t seq, const LaunchParams& p, int32_t delay, int channel) {
    const uint8_t type = e[0] & 0xF0;
    if ((flags & kApplyDelay) && delay) {
      // The sum is held between one tick and 0x7EFFFF00, so a large negative or positive delay
      // cannot wrap the position.
      const int32_t at = std::clamp<int64_t>(int64_t{Get32(e) & ~0xFF} + delay, 256, 0x7EFFFF00) & ~0xFF;
      Put32(e, static_cast<uint32_t>(at) | e[0]);
    }
    if ((flags & kApplyChannels) && channel >= 0 && type >= 0x80 && type < 0xF0)
      e[0] = static_cast<uint8_t>(type | channel);
    if (!(flags & kApplyNotes)) return;
    const bool transpose = !(flags & kApplyKeepTranspose) && p.transpose != 0;
    // Poly pressure (0xA0) and note-off events name a key too, so they move with the notes. The
    // top bit of the byte is the selection and is kept.
    if (transpose && (type == 0x80 || type == kStatusNote || type == 0xA0))
      e[5] = static_cast<uint8_t>((e[5] & 0x80) | FoldPitch((e[5] & 0x7F) + p.transpose));
    // A note of velocity 0 or without a second cell, which holds the length, is left as it is from
    // here on.
    if (type != kStatusNote || e[4] == 0 || GetEventCellCount(e) < 2) return;
    const int offset = (flags & kApplyKeepVelocity) ? 0 : p.velocity;
    // The lower limit of 1 keeps a negative offset from turning a note into one of velocity 0. The
    // dynamics mode is applied even when kApplyKeepVelocity holds back the offset.
    e[4] = static_cast<uint8_t>(std::clamp(ApplyVelocityMode(p.dynamics, e[4] & 0x7F) + offset, 1, 127));
    uint8_t* cell = e + kCellSize;
    // The length is stored negated in the upper 24 bits: 0xFFFFFD00 stands for 0x300, 3 ticks.
    int32_t length = static_cast<int32_t>(0u - (GetU32(cell) & 0xFFFFFF00u));
    if (!(flags & kApplyKeepVelocity)) length = ApplyLengthMode(p.gate, length, e);
    uint8_t* object = GetSeq(seq);
    if ((flags & kApplyClipToEnd) && (object[67] & 0x04)) {
      // Uses the position after any delay was added. A note 3 ticks before the sequence end is cut
      // to 3 ticks, and one past the end keeps a single tick.
      const int64_t room = int64_t{kBar1} + GetSeqLength(seq) - (Get32(e) & ~0xFF);
      if (length > room) length = static_cast<int32_t>(std::max<int64_t>(room, 256));
    }
    length = std::clamp(length, kMinNoteLength, kMaxNoteLength);
    Put32(cell, (0u - static_cast<uint32_t>(length & ~0xFF)) | (GetU32(cell) & 0xFF) | kContinuationCell);
  }

  // Asks once whether mixed channels of a sequence become the instrument's.
  bool ChannelsAgreed(int32_t seq) {
    if (!(flags & kApplyAskChannels)) return true;
    int first = -1;
    bool mixed = false;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) {
      const uint8_t type = e[0] & 0xF0;
      if (type < 0x80 || type >= 0xF0) continue;
      if (first < 0) first = e[0] & 0x0F;
      else if ((e[0] & 0x0F) != first) mixed = true;
    }
    // One answer serves the whole run: the box appears at the first mixed sequence, and later ones
    // reuse gChannelAnswer.
    if (!mixed) return true;
    if (gChannelAnswer == 255)
      gChannelAnswer =
          AlertBox(1, "[1][Convert multiple|event MIDI channels to|instrument MIDI channel?][No|Convert]") == 2 ? 1 : 0;
    return gChannelAnswer == 1;
  }

  void Sequence(int32_t seq, const LaunchParams& p, int32_t delay, int channel, bool top) {
    uint8_t* song = CurrentSong();
    if (!ValidSeq(seq)) return;
    touched.push_back(seq);
    // The sequence's own delay, in ticks, is added to what came from above and then zeroed, so
    // that it does not act twice. The folder the run starts on keeps its own.
    if (!top && (flags & kApplyDelay)) {
      delay += Get16(GetSeq(seq) + 70) * 256;
      Put16(GetSeq(seq) + 70, 0);
    }
    // A refusal passes -1 on to sequences below as well, so their events keep their channels too.
    const int c = (flags & kApplyChannels) && !ChannelsAgreed(seq) ? -1 : channel;
    int64_t at = ObjectEvents(GetSeq(seq)) - song;
    for (uint8_t* e = FirstHead(song + at); e; e = NextEvent(song + at)) {
      at = e - song;
      if (top && !IsSelected(e)) continue;
      if (e[0] == kStatusRegionLaunch) {
        if ((flags & kApplyDelay) && Get16(e + 18)) {
          const int32_t moved = std::clamp<int64_t>(int64_t{Get32(e) & ~0xFF} + Get16(e + 18), 256, 0x7EFFFF00);
          Put32(e, static_cast<uint32_t>(moved & ~0xFF) | e[0]);
          // Zeroed because the position now contains it; a second run would otherwise add it
          // again.
          Put16(e + 18, 0);
        }
        continue;
      }
      if (IsLaunchEvent(e)) {
        // The instrument of the top-level launch decides the channel for everything below it;
        // launches further down pass the channel on.
        Launch(e, seq, p, delay, top ? InstrumentChannel(Get16(e + 16)) : c);
        continue;
      }
      // The first two cells, the note and its length, stay; the cells after them go.
      if ((flags & kApplyAttributes) && (e[0] & 0xF0) == kStatusNote && GetEventCellCount(e) > 2) {
        if (RemoveCells(e + 2 * kCellSize, GetEventCellCount(e) - 2) != 0) return;
        e = song + at;
      }
      Event(e, seq, p, delay, c);
    }
  }

  void Launch(uint8_t* e, int32_t folder, const LaunchParams& p, int32_t delay, int channel) {
    uint8_t* song = CurrentSong();
    const int64_t at = e - song;
    if (e[0] != kStatusLaunch) return;
    // Loops come first, while the launch still has its parameters. Each copy takes these over with
    // the cells and is reset in its own turn.
    if ((flags & kApplyLoops) && (e[5] & 0x02) && (!(flags & kApplyLoopsBeforeNext) || SelectedLaunchFollows(e))) {
      LoopToCopies(folder, e, flags & kApplyShareCopies);
      e = song + at;
    }
    LaunchParams own = LaunchParamsOf(e);
    // A kept value is made neutral here so that it does not reach the notes; it stays in the
    // launch, where the reset below spares it.
    if (flags & kApplyKeepTranspose) own.transpose = 0;
    if (flags & kApplyKeepVelocity) {
      own.velocity = 0;
      own.gate = 6;
    }
    const LaunchParams combined = CombineLaunchParams(p, own);
    const int32_t child = Get16(e + 12);
    // A sequence is entered once however many launches play it, or its notes would be changed
    // repeatedly. As visited starts with the folder itself, a cycle ends here too.
    if (ValidSeq(child) && GetSeqAlias(child) == 0 && visited.insert(child).second) {
      Sequence(child, combined, delay, channel, false);
      e = song + at;
    }
    // What the notes now contain must leave the launch, or it would sound twice. Dynamics are
    // reset regardless of the keep flags because Event applies them regardless.
    if (flags & kApplyNotes) {
      LaunchParams reset = LaunchParamsOf(e);
      if (!(flags & kApplyKeepTranspose)) reset.transpose = 0;
      if (!(flags & kApplyKeepVelocity)) {
        reset.velocity = 0;
        reset.gate = 6;
      }
      reset.dynamics = 6;
      SetLaunchParams(e, reset);
    }
  }
};

}  // namespace

int& ChannelQuestionMemory() { return gChannelAnswer; }

LaunchParams LaunchParamsOf(const uint8_t* launch) {
  LaunchParams p;
  // Launches of fewer than 4 cells yield the neutral defaults.
  if (!launch || GetEventCellCount(launch) < 4) return p;
  p.velocity = static_cast<int8_t>(launch[18]);
  p.transpose = static_cast<int8_t>(launch[19]);
  p.dynamics = launch[20] & 0x0F;
  p.gate = (launch[21] & 0x7F) > 14 ? 14 : launch[21] & 0x7F;
  return p;
}

// Keeps the upper bits of bytes 20 and 21. Values are not limited here, so callers pass them in
// range.
void SetLaunchParams(uint8_t* launch, const LaunchParams& p) {
  if (!launch || GetEventCellCount(launch) < 4) return;
  launch[18] = static_cast<uint8_t>(p.velocity);
  launch[19] = static_cast<uint8_t>(p.transpose);
  launch[20] = static_cast<uint8_t>((launch[20] & 0xF0) | (p.dynamics & 0x0F));
  launch[21] = static_cast<uint8_t>((launch[21] & 0x80) | (p.gate & 0x7F));
}

// Dynamics 8 inside 9 give 8 + 9 - 6 = 11, and 6 leaves the other value unchanged. Transpositions
// 100 and 40 make 140, folded to 116. Since limits act at every step, levels must be combined from
// the outside in.
LaunchParams CombineLaunchParams(const LaunchParams& a, const LaunchParams& b) {
  LaunchParams r;
  r.velocity = std::clamp(a.velocity + b.velocity, -127, 127);
  r.transpose = FoldTranspose(a.transpose + b.transpose);
  r.dynamics = std::clamp(a.dynamics + b.dynamics - 6, 0, 15);
  r.gate = std::clamp(a.gate + b.gate - 6, 0, 14);
  return r;
}

void ApplyLaunchParams(int32_t folder, int flags) {
  if (!CurrentSong() || !ValidSeq(folder)) return;
  gChannelAnswer = 255;
  Walker w{flags, {folder}, {}};
  StructLock();
  w.Sequence(folder, LaunchParams{}, 0, -1, true);
  // Delays may have put events out of order.
  for (int32_t seq : w.touched)
    if (ValidSeq(seq)) SortSeqEvents(seq);
  StructUnlock();
  RefreshSongCache();
  PlayListStale() = true;
}

int PrepareMergeParams(int32_t folder) {
  if (!ValidSeq(folder)) return 0;
  bool first = true, transposeDiffers = false, velocityDiffers = false, instrumentDiffers = false;
  LaunchParams p0;
  int32_t instrument = -1;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) continue;
    const LaunchParams p = LaunchParamsOf(e);
    if (first) {
      p0 = p;
      instrument = Get16(e + 16);
      first = false;
      continue;
    }
    if (IsFolder(Get16(e + 12))) return 0;
    transposeDiffers |= p.transpose != p0.transpose;
    velocityDiffers |= p.velocity != p0.velocity || p.gate != p0.gate;
    instrumentDiffers |= Get16(e + 16) != instrument;
  }
  // A value shared by all selected launches can remain in the launch; one that differs must go
  // into the notes. Velocity and gate share one flag, so a difference in either clears it.
  int flags = kApplyKeepTranspose | kApplyKeepVelocity;
  if (transposeDiffers) flags &= ~kApplyKeepTranspose;
  if (velocityDiffers) flags &= ~kApplyKeepVelocity;
  return flags | (instrumentDiffers ? 0x26 : 0x06);
}

void LoopToCopies(int32_t folder, uint8_t* launch, bool share) {
  uint8_t* song = CurrentSong();
  if (!song || !launch || launch[0] != kStatusLaunch || !ValidSeq(folder)) return;
  const int32_t seq = Get16(launch + 12);
  const int32_t length = ValidSeq(seq) ? GetSeqLength(seq) : 0;
  if (length < kShortestLoopedLaunch) return;
  const int32_t position = Get32(launch) & ~0xFF;
  const uint32_t word = GetU32(launch + 6);
  const int64_t folderEnd = int64_t{FolderOrigin()} + GetSeqLength(folder);
  // The loop end is stored as a negated distance from the launch: 0xFFF00000 means position +
  // 0x100000.
  const int64_t loopEnd = word == kNoLoopEnd ? int64_t{kEndCell} : int64_t{position} - static_cast<int32_t>(word);
  const int64_t end = std::min({folderEnd, loopEnd, int64_t{kLastLaunchPosition}});
  // The loop bit and its end are cleared before copying, so that the copies do not loop in turn.
  launch[5] &= static_cast<uint8_t>(~0x02);
  Put32(launch + 6, kNoLoopEnd);
  const int cells = GetEventCellCount(launch);
  // Sequences made for the copies may move the folder: the launch last
  // copied is found again by its position and sequence.
  auto find = [&](int32_t at, int32_t plays) -> uint8_t* {
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch && (Get32(e) & ~0xFF) == at && Get16(e + 12) == plays) return e;
    return nullptr;
  };
  auto ownCopy = [&]() {
    const int32_t copy = DuplicateSeqObject(nullptr, kSeqTable, seq, kSeqTable, -1, 1);
    if (copy >= 0) Put32(GetSeq(copy) + SeqField::Parent, static_cast<uint32_t>(folder));
    return copy;
  };
  StructLock();
  int32_t currentPos = position, currentSeq = seq;
  int copies = 0;
  // With 100 ticks at tick 0 and an end at 250, copies start at 100 and 200. An end at 200 gives
  // only the copy at 100, since a copy must start before the end.
  while (int64_t{currentPos} + length < end) {
    // The sequence is made before the search, because making it may move the launch to be found.
    const int32_t copySeq = share ? seq : ownCopy();
    uint8_t* from = copySeq >= 0 ? find(currentPos, currentSeq) : nullptr;
    if (!from || InsertCells(from + cells * kCellSize, cells) != 0) break;
    uint8_t* to = from + cells * kCellSize;
    std::memcpy(to, from, static_cast<size_t>(cells) * kCellSize);
    currentPos += length;
    Put32(to, static_cast<uint32_t>(currentPos & ~0xFF) | to[0]);
    Put16(to + 12, static_cast<uint16_t>(copySeq));
    currentSeq = copySeq;
    ++copies;
  }
  // The last copy ends with the loop: it plays a shortened sequence of its own.
  if (copies > 0 && int64_t{currentPos} + length > end) {
    // Shared copies play the original sequence, which shortening would cut everywhere, so the last
    // one gets its own. In the example above it keeps 50 ticks.
    const int32_t own = share ? ownCopy() : currentSeq;
    if (uint8_t* last = own >= 0 ? find(currentPos, currentSeq) : nullptr) {
      Put16(last + 12, static_cast<uint16_t>(own));
      SetSeqLength(own, static_cast<int32_t>(end - currentPos));
    }
  }
  SortSeqEvents(folder);
  StructUnlock();
}

EffectiveParams EffectiveLaunchParams(int32_t sequence) {
  uint8_t* song = CurrentSong();
  EffectiveParams r;
  if (!song) return r;
  const int32_t root = Get32(song + SongField::RootFolder);
  std::vector<LaunchParams> chain;
  int32_t instrument = -1;
  int32_t s = sequence;
  // Climbs from launch to launch; the limit ends a chain that never reaches the root. The
  // instrument is overwritten at each step, so the outermost launch's remains.
  for (int i = 0; i < kMaxParentChain && s != root; ++i) {
    uint8_t* launch = FindParentLaunch(s);
    if (!launch) break;
    chain.push_back(LaunchParamsOf(launch));
    instrument = Get16(launch + 16);
    s = FoundParent();
  }
  // Collected from the inside out, hence combined in reverse, the order in which the Walker
  // combines them.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r.params = CombineLaunchParams(r.params, *it);
  if (chain.empty()) {
    uint8_t* track = GetTrackEntry(Get16(song + SongField::RecordFolder), Get16(song + SongField::RecordTrack));
    const uint16_t word = track ? GetU16(track + 6) : 0x8000;
    // A set top bit, also used when there is no track, selects instrument 16.
    instrument = (word & 0x8000) ? 16 : word;
  }
  r.instrument = instrument < 0 ? 16 : instrument;
  return r;
}

int SelectedLaunchesDiffer(int32_t folder) {
  if (!ValidSeq(folder)) return 0;
  int32_t instrument = -1;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) continue;
    if (instrument < 0)
      instrument = Get16(e + 16);
    else if (Get16(e + 16) != instrument)
      return 1;
  }
  return 0;
}
