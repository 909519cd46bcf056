/*
 * Reshapes the regions of audio files and keeps the launch events that play them in step.
 * SplitRegionParts and TrimRegionFrames do the frame arithmetic alone; the event functions turn
 * song positions into frames for them, write the results to the region and its linked partner,
 * then move the events. An event names its region by file id and index, so both halves of a linked
 * pair use the same index. State outlasts a call in two places: the work field of a region during
 * a trim pass, and the followed region that SyncPairEvents stores and FollowArrangeSelection
 * takes.
 */
#include "kestrom/audiofiles/RegionOperations.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

bool SplitRegionParts(int32_t start, int32_t length, int32_t anchor, int32_t cutFrame, RegionSplit* out) {
  // The sum is made in 64 bits so that a region near the top of the range cannot wrap. With start
  // 100 and length 50, cuts 101 to 149 pass.
  if (cutFrame <= start || cutFrame >= int64_t{start} + length) return false;
  RegionSplit s{};
  s.start1 = start;
  s.length1 = cutFrame - start;
  s.start2 = cutFrame;
  s.length2 = start + length - cutFrame;
  // Anchors count from their region's start. Start 100, length 50, anchor 30 and cut 120 put the
  // anchor at frame 130, in the second part: anchor1 becomes 20 and anchor2 10. A cut exactly on
  // the anchor also gives it to the second part.
  const int32_t absolute = start + anchor;
  s.anchorInSecond = absolute >= cutFrame;
  // The part holding the anchor keeps its frame; the other has it at the cut.
  s.anchor1 = s.anchorInSecond ? s.length1 : anchor;
  s.anchor2 = s.anchorInSecond ? absolute - cutFrame : 0;
  if (out) *out = s;
  return true;
}

int SplitRegionEvent(uint8_t* event, int32_t sequence, int32_t position) {
  if (!event || event[0] != kStatusRegionLaunch) return 0;
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong())) return 0;
  const uint8_t* region = GetRegionOfRef(event);
  uint8_t* record = region ? LastRegionFile() : nullptr;
  if (!record) return 0;
  const int32_t file = Get16(event + 12), index = Get16(event + 22), track = -Get16(event + 14);
  // A linked pair is divided once, both events together: by the call for the
  // later of its two events (the earlier one's call leaves it to that one
  // when the later event is selected and so has its own call).
  uint8_t* partnerEvent = FindPartnerEvent(sequence, event, false);
  if (partnerEvent && partnerEvent > event && IsSelected(partnerEvent)) return 0;
  const int32_t start = AF32(region, RF::Start), length = AF32(region, RF::Length), anchor = AF32(region, RF::Anchor);
  // The event stands where the anchor sounds; its span starts `anchor` frames earlier.
  const int32_t at = static_cast<int32_t>(GetU32(event) & ~0xFFu);
  // Frames are counted between song times, so both positions leave the sequence's own time first.
  const int32_t songAt = LaunchTime(sequence, at), songCut = LaunchTime(sequence, position);
  // The earlier time goes first in the count, and the sign is put back afterwards. With start
  // 1000, anchor 200 and a cut 50 frames before the event, the cut frame is 1150.
  const int32_t cutFrame = start + anchor + (songCut >= songAt ? SamplesBetweenSong(songAt, songCut)
                                                                : -SamplesBetweenSong(songCut, songAt));
  RegionSplit parts;
  // Tested before any region is added, so a cut outside the region leaves the file as it was.
  if (!SplitRegionParts(start, length, anchor, cutFrame, &parts)) return 0;
  // Song memory may move while regions are added: the events are found
  // again by their offsets in the sequence.
  const ptrdiff_t eventAt = event - ObjectEvents(seq);
  const ptrdiff_t partnerAt = partnerEvent ? partnerEvent - ObjectEvents(seq) : -1;
  // Read now, because the partner's pointer may be stale once regions have been added.
  const int32_t partnerFile = partnerEvent ? Get16(partnerEvent + 12) : -1;
  const int32_t partnerTrack = partnerEvent ? -Get16(partnerEvent + 14) : 0;
  const int32_t first = AddRegion(file, index, true);
  const int32_t second = first >= 0 ? AddRegion(file, index, true) : -1;
  if (second < 0) return 0;
  // The partner field holds the partner's id plus 4, which leaves 0 free to mean none.
  const int32_t partner = GetLinkedPartner(GetAudioFile(file)) ? AF32(GetAudioFile(file), AF::Partner) - 4 : -1;
  for (int32_t id : {file, partner}) {
    if (id < 0) continue;
    uint8_t* a = GetRegionAt(id, first);
    uint8_t* b = GetRegionAt(id, second);
    if (!a || !b) continue;
    SetAF32(a, RF::Start, parts.start1);
    SetAF32(a, RF::Length, parts.length1);
    SetAF32(a, RF::Anchor, parts.anchor1);
    SetAF32(b, RF::Start, parts.start2);
    SetAF32(b, RF::Length, parts.length2);
    SetAF32(b, RF::Anchor, parts.anchor2);
  }
  // The split event (and the partner's) takes the first part and moves to
  // the cut when the anchor went with the second; the second part's events
  // stand at its anchor, each on its own event's track.
  const int32_t secondAt = parts.anchorInSecond ? at : position;
  for (ptrdiff_t offset : {eventAt, partnerAt}) {
    if (offset < 0) continue;
    uint8_t* e = ObjectEvents(GetSeq(sequence)) + offset;
    Put16(e + 22, static_cast<uint16_t>(first));
    // Only the upper 24 bits are position; the low byte is the status and must survive the move.
    if (parts.anchorInSecond) Put32(e, (static_cast<uint32_t>(position) & ~0xFFu) | (GetU32(e) & 0xFF));
  }
  // New events go in after both old ones are rewritten, since an insertion may shift the offsets
  // used above.
  NewRegionEvent(sequence, file, second, secondAt, track);
  if (partnerAt >= 0 && partner == partnerFile) NewRegionEvent(sequence, partnerFile, second, secondAt, partnerTrack);
  PlayListStale() = true;
  return 1;
}

// With start 1000, length 500 and anchor 200, 100 frames give start 1100, length 400 and anchor
// 100. 300 frames give start 1300, which passes the anchor at 1200, so the anchor becomes 0 and is
// flagged as reset.
int32_t TrimRegionFrames(int32_t start, int32_t length, int32_t anchor, int32_t frames, TrimmedRegion* out) {
  TrimmedRegion t{start, length, anchor, false};
  // Not before the file's start: a region at 0 does not move back.
  if (start + int64_t{frames} < 0) frames = -start;
  // A trim that would leave no frame is dropped whole, not shortened: of 500 frames, 499 can go,
  // but a request for 500 moves nothing.
  if (length - int64_t{frames} < 1) frames = 0;
  const int32_t absolute = start + anchor;
  t.start = start + frames;
  t.length = length - frames;
  if (anchor != 0 && t.start > absolute) {
    t.anchor = 0;
    t.anchorReset = true;
  } else if (anchor != 0) {
    // A new start exactly on the anchor also gives 0 here, but without the reset flag, since the
    // anchor still sounds at the same place.
    t.anchor = absolute - t.start;
  }
  if (out) *out = t;
  return frames;
}

int TrimRegionStart(uint8_t* event, int32_t delta, int32_t folder) {
  if (!event || event[0] != kStatusRegionLaunch) return 0;
  uint8_t* region = GetRegionOfRef(event);
  uint8_t* record = region ? LastRegionFile() : nullptr;
  if (!record) return 0;
  if (region[RF::Locked]) {
    Beep(1);
    return 0;
  }
  const int64_t at = GetU32(event) & ~0xFFu;
  int changed = 0;
  // Work other than 0 means that another event already trimmed this region in this pass; trimming
  // again would apply delta twice.
  if (AF32(region, RF::Work) == 0 && delta != 0) {
    const int32_t start = AF32(region, RF::Start), length = AF32(region, RF::Length);
    const int32_t anchor = AF32(region, RF::Anchor);
    // The event stands where the anchor sounds; the start sounds `anchor` frames earlier.
    const int32_t eventTime = LaunchTime(folder, static_cast<int32_t>(at));
    const int32_t startTime = eventTime + (PosDeltaForSamplesSong(eventTime, -anchor) & ~0xFF);
    // A start dragged earlier is counted back no further than song time 0.
    const int32_t frames = delta > 0 ? SamplesBetweenSong(startTime, startTime + delta)
                                     : -SamplesBetweenSong(std::max(0, startTime + delta), startTime);
    TrimmedRegion t;
    const int32_t moved = TrimRegionFrames(start, length, anchor, frames, &t);
    int64_t move = 0;
    bool stays = anchor != 0 && !t.anchorReset;
    if (!stays) {
      // The event goes to where the new start sounds.
      const int32_t newStartTime = startTime + (PosDeltaForSamplesSong(startTime, t.start - start) & ~0xFF);
      // Measured from the event, not from the old start: after an anchor reset the event has to
      // travel from the old anchor to the new start.
      move = int64_t{newStartTime} - eventTime;
      // A stored 0 would read as not yet trimmed, so an event that need not move takes the stay
      // mark instead.
      if (move == 0) stays = true;
    }
    // When nothing moved or the event would leave the valid range, region and work both stay
    // untouched.
    if (moved != 0 && at + move >= 0 && at + move <= 0x7EFFFFFF) {
      const int32_t work = stays ? kRegionEventStays : static_cast<int32_t>(move);
      const int32_t index = Get16(event + 22);
      const int32_t id = Get16(event + 12);
      uint8_t* partner = GetPartnerRegion(record, index);
      // The partner gets the same work value too, so its own events follow the move and do not
      // trim it a second time.
      for (uint8_t* g : {region, partner}) {
        if (!g) continue;
        SetAF32(g, RF::Start, t.start);
        SetAF32(g, RF::Length, t.length);
        SetAF32(g, RF::Anchor, t.anchor);
        SetAF32(g, RF::Work, work);
      }
      RegionChanged(id, index);
      if (partner) RegionChanged(AF32(record, AudioFileField::Partner) - 4, index);
      PlayListStale() = true;
      changed = 1;
    }
  }
  // Read again because the block above may just have set it. Later events of the region come here
  // directly and are moved, although the call returns 0 for them.
  const int32_t work = AF32(region, RF::Work);
  if (work != 0 && work != kRegionEventStays) {
    const int64_t to = at + work;
    if (to >= 0 && to <= 0x7EFFFFFF) Put32(event, (static_cast<uint32_t>(to) & ~0xFFu) | event[0]);
  }
  return changed;
}

// Work left over from an earlier pass would make TrimRegionStart repeat the old move instead of
// trimming.
void ClearRegionWork() {
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (uint8_t* r = GetAudioFile(id))
      for (int32_t i = 0; i < AF32(r, AF::Count); ++i) SetAF32(RegionOf(r, i), RF::Work, 0);
}

int32_t AdjustRegionsAfterEdit(int32_t id, RegionEdit* edit) {
  uint8_t* record = GetAudioFile(id);
  if (!record || !edit) return 0;
  const int32_t frames = AF32(record, AF::Frames);
  const int64_t e0 = edit->start, g0 = edit->end;
  int32_t removed = 0, usedRemoved = 0;
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i) {
    uint8_t* g = RegionOf(record, i);
    // A negative state marks a region already given up.
    if (static_cast<int8_t>(g[RF::State]) < 0) continue;
    int64_t start = AF32(g, RF::Start), length = AF32(g, RF::Length);
    const int32_t before[3] = {AF32(g, RF::Start), AF32(g, RF::Length), AF32(g, RF::Anchor)};
    bool gone = false;
    // The named region takes its new borders as given, without the limits applied to the others.
    if (edit->named && start == edit->oldStart && length == edit->oldLength) {
      start = edit->newStart;
      length = edit->newLength;
    } else if (start == 0 && length >= frames && Get16(g + RF::Uses) <= 0) {
      // An unused region from frame 0 that reaches the new end or beyond is taken to cover the
      // whole file and follows its length.
      length = frames;
    } else {
      const int64_t f = start + length;
      if (start < e0) {
        // For a region of frames 100 to 300, an edit of 150 to 180 leaves length 170, and one of
        // 250 to 400 leaves 150.
        if (f > e0) length = g0 < f ? length - (g0 - e0) : e0 - start;
      } else if (start < g0) {
        if (f > g0) {
          // Only the tail behind the edit is left. Region 160 to 260, edit 150 to 180 and delta
          // -30 give start 150 and length 80.
          start = g0 + edit->delta;
          length = f - g0;
        } else {
          gone = true;
        }
      } else {
        start += edit->delta;
      }
      start = std::max<int64_t>(start, 0);
      length = std::max<int64_t>(length, 0);
      // A start at or past the file's end makes this zero or negative, and the region goes.
      length = std::min<int64_t>(length, frames - start);
      if (length < 1) gone = true;
    }
    if (gone) {
      if (Get16(g + RF::Uses) > 0) ++usedRemoved;
      // The region is only marked, so the indexes stay valid for the rest of the loop;
      // PurgeAudioFiles runs after it.
      g[RF::State] = static_cast<uint8_t>(-2);
      Put16(g + RF::Uses, 0);
      ++removed;
      ++edit->count;
      continue;
    }
    SetAF32(g, RF::Start, static_cast<int32_t>(start));
    SetAF32(g, RF::Length, static_cast<int32_t>(length));
    // The anchor counts from the start and so moves along with it; it only has to be held within
    // the new length.
    if (AF32(g, RF::Anchor) > length) SetAF32(g, RF::Anchor, static_cast<int32_t>(length));
    RegionChanged(id, i);
    if (before[0] != AF32(g, RF::Start) || before[1] != AF32(g, RF::Length) || before[2] != AF32(g, RF::Anchor))
      ++edit->count;
  }
  // A file left without regions gets region 0 over the whole file again.
  bool left = false;
  // This has to precede the purge, so that region 0 has lost its removal mark by then.
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i) left |= static_cast<int8_t>(RegionOf(record, i)[RF::State]) >= 0;
  if (!left) {
    uint8_t* g = RegionOf(record, 0);
    SetAF32(g, RF::Start, 0);
    SetAF32(g, RF::Length, frames);
    SetAF32(g, RF::Anchor, 0);
    g[RF::State] = 0;
  }
  if (PurgeAudioFiles() > 0) updates::PostUpdateMessage(1032, nullptr, id, 0, nullptr, nullptr, 8448);
  ClearAudioUndoState();
  if (usedRemoved > 0) PlayListStale() = true;
  return removed;
}

// ---- Events back at their recording, linked pairs in step ---------------------------------

int32_t RegionEventsToRecordPosition(int32_t sequence) {
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong())) return 0;
  const int32_t origin = Get32(CurrentSong() + SongField::FolderOrigin);
  int32_t moved = 0, refused = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && !IsEndCell(e); e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch || !IsSelected(e)) continue;
    uint8_t* region = GetRegionOfRef(e);
    uint8_t* record = region ? LastRegionFile() : nullptr;
    // A record position of 0 means that the file does not know where it was recorded.
    if (!record || AF32(record, AF::RecordPosition) == 0) continue;
    // Where the region's anchor sounded in the recording.
    const int32_t recorded = AF32(record, AF::RecordPosition);
    // The distance from the recorded anchor to the region's present one. Record start 0, record
    // anchor 500, region start 2000 and anchor 100 give 1600 frames later.
    const int32_t frames = AF32(region, RF::Anchor) + AF32(region, RF::Start) - AF32(record, AF::RecordAnchor) -
                           AF32(record, AF::RecordStart);
    const int64_t songAt = int64_t{recorded} + (PosDeltaForSamplesSong(recorded, frames) & ~0xFF);
    // Turns the song position into one relative to the sequence, the form in which events store
    // it.
    const int64_t at = songAt - kBar1 + origin - GetSeqStart(sequence);
    if (songAt < 0 || at < 0 || at > 0x7EFFFFFF) {
      ++refused;
      continue;
    }
    Put32(e, (static_cast<uint32_t>(at) & ~0xFFu) | e[0]);
    ++moved;
  }
  if (moved) {
    // Sorting waits for the end of the walk, because reordering during it could skip events or
    // visit them twice.
    SortSeqEvents(sequence);
    PlayListStale() = true;
  }
  if (refused) AlertFormat(1, "[1][%1 region(s)|original position exceeds|the current folder limit.][Ok]", {refused});
  return moved;
}

namespace {

// Set while SyncPairEvents runs, so that a call arriving from inside it returns at once.
bool gSyncing = false;
FollowedRegion gFollow;

int32_t PartnerOfFile(int32_t id) {
  uint8_t* r = GetAudioFile(id);
  return r && GetLinkedPartner(r) ? AF32(r, AF::Partner) - 4 : -1;
}

// Events store their track negated in 16 bits.
int Track(const uint8_t* e) { return -static_cast<int16_t>(Get16(e + 14)); }

}  // namespace

uint8_t* FindPartnerEvent(int32_t sequence, const uint8_t* event, bool selectedOnly) {
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong()) || !event || event[0] != kStatusRegionLaunch) return nullptr;
  const int32_t partner = PartnerOfFile(Get16(event + 12));
  if (partner < 0) return nullptr;
  const uint32_t at = GetU32(event) & ~0xFFu;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && !IsEndCell(e); e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch || (GetU32(e) & ~0xFFu) != at) continue;
    if (Get16(e + 12) != partner || Get16(e + 22) != Get16(event + 22)) continue;
    // An event that fails here does not end the search; a later one at the same position may still
    // fit.
    if (std::abs(Track(e) - Track(event)) > 1 || (selectedOnly && !IsSelected(e))) continue;
    return e;
  }
  return nullptr;
}

// The event may be a copy kept outside the sequence: it is compared by content when its address is
// not in the list.
uint8_t* FindEvent(int32_t sequence, const uint8_t* event) {
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong()) || !event) return nullptr;
  const uint32_t at = GetU32(event) & ~0xFFu;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && !IsEndCell(e); e = NextEvent(e))
    if (e == event || ((GetU32(e) & ~0xFFu) == at && e[0] == event[0] && Get16(e + 12) == Get16(event + 12) &&
                       Get16(e + 22) == Get16(event + 22) && Track(e) == Track(event)))
      return e;
  return nullptr;
}

bool SyncPairEvents(int32_t sequence, uint8_t* event) {
  if (gSyncing) return false;
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong())) return false;
  gSyncing = true;
  if (event && event[0] == kStatusRegionLaunch) {
    // Remembered even if no selection changes below.
    gFollow = {Get16(event + 12), Get16(event + 22)};
  }
  bool changed = false;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && !IsEndCell(e); e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch) continue;
    const int32_t file = Get16(e + 12), partner = PartnerOfFile(file);
    if (partner < 0) continue;
    // The partner stands on the next track for a left file, the one before for a right file.
    const bool left = GetAudioFile(file)[AF::Side] == 0;
    uint8_t* p = FindPartnerEvent(sequence, e, false);
    // FindPartnerEvent also accepts the same track or the neighbour on the other side; here only
    // the exact neighbour makes a pair.
    if (!p || Track(p) != Track(e) + (left ? 1 : -1)) continue;
    const bool clicked = event && (e == event || p == event);
    // In the clicked pair the event's own state wins, so deselecting one half deselects both. Each
    // pair can be met from either half, and the second visit finds them already equal.
    const bool want = clicked ? IsSelected(event) : IsSelected(e) || IsSelected(p);
    for (uint8_t* x : {e, p}) {
      if (IsSelected(x) == want) continue;
      // The selected state is the top bit of byte 5; the other seven bits are kept.
      x[5] = static_cast<uint8_t>(want ? x[5] | 0x80 : x[5] & 0x7F);
      changed = true;
    }
  }
  gSyncing = false;
  return changed;
}

FollowedRegion PendingFollowedRegion() { return gFollow; }
void ForgetFollowedRegion() { gFollow = {}; }

void FollowArrangeSelection() {
  if (gFollow.file < 0) return;
  const FollowedRegion f = gFollow;
  // Cleared before anything is called, so the region is followed once even if it no longer exists
  // or a call leads back here.
  gFollow = {};
  if (!GetRegionAt(f.file, f.region)) return;
  if (AnyAudioWindowLinked()) SelectOneAudio(f.file, f.region);
  updates::PostUpdateMessage(1048, nullptr, f.file, static_cast<int16_t>(f.region), nullptr, nullptr, 0);
}

int32_t CountUsedRegionsInRange(int32_t id, int32_t first, int32_t last) {
  uint8_t* record = GetAudioFile(id);
  if (!record) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i) {
    uint8_t* g = RegionOf(record, i);
    const int64_t start = AF32(g, RF::Start), end = start + AF32(g, RF::Length);
    // Both spans exclude their end: a region of frames 100 to 200 overlaps a range from 199 but
    // not one from 200.
    if (static_cast<int16_t>(Get16(g + RF::Uses)) > 0 && start < last && end > first) ++n;
  }
  if (n == 0) return 0;
  const int16_t answer = n == 1 ? AlertBox(1, "[1][Warning!|There is 1 used Region|to delete!][Cancel|Delete]")
                                : AlertFormat(1, "[1][Warning!|There are %1 used Regions|to delete!][Cancel|Delete]", {n});
  // Button 2 is Delete. Any other answer returns the count, so a result other than 0 tells the
  // caller that the regions are to stay.
  return answer == 2 ? 0 : n;
}
