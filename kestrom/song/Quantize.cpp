/*
 * Moves a sequence's events onto a time grid and can give back the played positions. A quantize
 * value picks the grid: a built-in template for 0 and below, another sequence's notes as a groove
 * above 0. Either becomes an event list, which GridWalk copies and repeats cycle after cycle while
 * QuantizeEvents or QuantizeToGroove runs along it. QuantizeSeq restores the played positions
 * before it applies a grid, and QuantizeTree carries a value through the sequences a folder
 * launches. The groove template and the snap result are single shared records that a later call
 * overwrites.
 */
#include "kestrom/song/Quantize.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Position words count 1/256 ticks because the low byte holds the status: 240 ticks are 0xF000,
// and masking with ~0xFF leaves the bare time.
constexpr int32_t kTickUnits = 256;
constexpr int32_t kDefaultCapture = 0x10E000;  // 4320 ticks: every event
constexpr int32_t kGrooveCapture = 240 * kTickUnits;
constexpr int32_t kDriftLimit = 0x1E000;  // 480 ticks
// 3840 ticks; quantizing to a grid places no event earlier than this.
constexpr int32_t kLowestTarget = 0xF0000;
constexpr int32_t kHighestTarget = 0x7EF10000;
constexpr int32_t kGridLimit = 0x7EFFFFFF;
// 24 positions of two 6-byte cells and the end cell take 294 bytes, within the 306 of
// kGrooveBufferBytes.
constexpr int kMaxGroovePositions = 24;

// length carries the number of positions: GetGrooveTemplate computes it back, and MeansNoQuantize
// reads 18 + 2 = 20 as off. It must be taken before positions is moved away.
QuantizeTemplate Make(int16_t cycle, const char* title, std::vector<int16_t> positions) {
  QuantizeTemplate t{};
  t.length = static_cast<int16_t>(18 + 2 * positions.size());
  t.kind = 0;
  t.cycle = cycle;
  std::snprintf(t.title, sizeof t.title, "%s", title);
  t.positions = std::move(positions);
  return t;
}

// Entry n belongs to value -n, and sequences store that value, so the order must not change. "1/
// 1-Note" lists 3840 beside 0 because a single position would count as off.
const std::vector<QuantizeTemplate>& Templates() {
  static const std::vector<QuantizeTemplate> table = {
      Make(3840, "off (3840) ", {0}),
      Make(120, "1/96-Note  ", {0, 40, 80}),
      Make(240, "1/64-Note  ", {0, 60, 120, 180}),
      Make(240, "1/48-Note  ", {0, 80, 160}),
      Make(480, "1/32-Note  ", {0, 120, 240, 360}),
      Make(480, "1/24-Note  ", {0, 160, 320}),
      Make(960, "1/16-Note  ", {0, 240, 480, 720}),
      Make(960, "1/12-Note  ", {0, 320, 640}),
      Make(960, "1/ 8-Note  ", {0, 480}),
      Make(1920, "1/ 6-Note  ", {0, 640, 1280}),
      Make(1920, "1/ 4-Note  ", {0, 960}),
      Make(3840, "1/ 3-Note  ", {0, 1280, 2560}),
      Make(3840, "1/ 2-Note  ", {0, 1920}),
      Make(3840, "1/ 1-Note  ", {0, 3840}),
      Make(3840, "off (3840) ", {0}),
      Make(960, "16A Swing  ", {0, 240, 480, 720}),
      Make(960, "16B Swing  ", {0, 260, 480, 740}),
      Make(960, "16C Swing  ", {0, 280, 480, 760}),
      Make(960, "16D Swing  ", {0, 300, 480, 780}),
      Make(960, "16E Swing  ", {0, 320, 480, 800}),
      Make(960, "16F Swing  ", {0, 340, 480, 820}),
      Make(960, " 8A Swing  ", {0, 480}),
      Make(960, " 8B Swing  ", {0, 520}),
      Make(960, " 8C Swing  ", {0, 560}),
      Make(960, " 8D Swing  ", {0, 600}),
      Make(960, " 8E Swing  ", {0, 640}),
      Make(960, " 8F Swing  ", {0, 680}),
      Make(3840, "5-Tuplet/4", {0, 768, 1536, 2304, 3072}),
      Make(3840, "5-Tuplet/8", {0, 384, 768, 1152, 1536, 1920, 2304, 2688, 3072, 3456}),
      Make(3840, "7-Tuplet  ", {0, 548, 1096, 1644, 2192, 2740, 3288}),
      Make(3840, "9-Tuplet  ", {0, 426, 852, 1278, 1704, 2130, 2556, 2982, 3408}),
      Make(480, "16 & 24   ", {0, 160, 240, 320, 480}),
      Make(960, "16 & 12   ", {0, 240, 320, 480, 640, 720}),
      Make(960, " 8 & 12   ", {0, 320, 480, 640}),
      Make(60, "1/192-Note", {0, 20, 40}),
  };
  return table;
}

bool SeqExists(int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || sequence < 0) return false;
  uint8_t* s = GetSeq(sequence);
  return s && s != NullObject(song);
}

bool IsFolderSeq(const uint8_t* s) { return (s[SeqField::FolderFlags] & kFolderBit) != 0; }

// A sequence named by a positive quantize value, as a groove: its notes are
// the grid, repeating every sequence length.
QuantizeTemplate& SeqGroove() {
  static QuantizeTemplate t{};
  return t;
}

// A positive value fills the one shared record, so the reference is good only until another groove
// is asked for. Its events point into the sequence itself. A sequence that does not exist gives
// template 0.
const QuantizeTemplate& TemplateOfValue(int32_t value) {
  if (value > 0 && SeqExists(value)) {
    QuantizeTemplate& g = SeqGroove();
    uint8_t* s = GetSeq(value);
    // Above 20, so that MeansNoQuantize never takes a groove for off.
    g.length = 22;
    g.kind = 1;
    g.cycle = static_cast<int16_t>(std::clamp<int32_t>(GetSeqLength(value) >> 8, 0, 32767));
    std::snprintf(g.title, sizeof g.title, "%.12s", reinterpret_cast<const char*>(s + SeqField::Name));
    g.events = ObjectEvents(s);
    return g;
  }
  return GetQuantizeTemplate(value);
}

// The grid points of a template's event list, repeating cycle after cycle.
class GridWalk {
 public:
  // The positions are copied, so the grid stays put while events are moved, even when a sequence
  // is its own groove. Reading stops once 65 notes are held.
  GridWalk(const uint8_t* list, int32_t cycleTicks) : cycle_(int64_t{cycleTicks} * kTickUnits), cycleTicks_(cycleTicks) {
    for (const uint8_t* e = list; e && !IsEndCell(e); e += 6) {
      if (IsContinuationCell(e) || (e[0] & 0xF0) != kStatusNote) continue;
      notes_.push_back(GetU32(e) & ~0xFFu);
      if (notes_.size() > 64) break;
    }
  }
  // First needs at least one note, so callers test this before they use it.
  bool Empty() const { return notes_.empty() || notes_.front() > static_cast<uint32_t>(kGridLimit); }
  uint32_t First() const { return notes_.front(); }
  int32_t Step() const {
    // The gap between the first two points is the step that swing is scaled by; a lone note counts
    // as 240 ticks.
    const int64_t step = notes_.size() > 1 ? int64_t{notes_[1]} - notes_[0] : 240 * kTickUnits;
    return static_cast<int32_t>(std::clamp<int64_t>(step, 0, 3840 * kTickUnits));
  }
  int64_t Cycle() const { return cycle_; }
  void SkipCycles(int64_t cycles) { offset_ += cycles * cycle_; }
  // The next point and its index inside its cycle; false when the walk ended.
  bool Next(int64_t* point, int* index) {
    if (ended_) return false;
    // After the last note the list starts again one cycle later. A cycle of 0 or 1 tick ends the
    // walk instead, since it would hardly advance.
    if (next_ >= notes_.size()) {
      if (cycleTicks_ <= 1) return ended_ = true, false;
      offset_ += cycle_;
      next_ = 0;
    }
    const int64_t p = int64_t{notes_[next_]} + offset_;
    // Points must fit a signed 32-bit position. Once ended, the walk stays ended and leaves the
    // caller's point unchanged.
    if (p > kGridLimit || p < 0) return ended_ = true, false;
    *index = static_cast<int>(next_++);
    *point = p;
    return true;
  }

 private:
  std::vector<uint32_t> notes_;
  int64_t cycle_;
  int32_t cycleTicks_;
  int64_t offset_ = 0;
  size_t next_ = 0;
  bool ended_ = false;
};

const uint8_t* GridList(const QuantizeTemplate& t, uint8_t* buffer) { return GetGrooveTemplate(t, buffer); }

// Rounds down below zero too, where C++ division rounds toward zero: -240 / 500 gives -1, not 0.
int32_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int32_t>(q);
}

// Only a note's continuation cell has room for the moved distance at e + 10; without this test a
// write there could land in the next event.
bool HasSecondCell(const uint8_t* e) {
  return (e[0] & 0xF0) == kStatusNote && GetEventCellCount(e) >= 2 && IsContinuationCell(e + 6);
}

}  // namespace

const QuantizeTemplate& GetQuantizeTemplate(int32_t value) {
  const auto& table = Templates();
  if (value >= 0) return table[0];
  return table[static_cast<size_t>(std::min<int32_t>(-value, kQuantizeTemplates - 1))];
}

const uint8_t* GetGrooveTemplate(const QuantizeTemplate& t, uint8_t* buffer) {
  if (t.kind == 1) return t.events;
  if (t.kind != 0) {
    AlertBox(1, "[1][Groove type not supported][ABORT]");
    return nullptr;
  }
  // 38400 ticks, a whole number of each built-in cycle (960 fits 40 times), so the reduction below
  // ends at tick 0 with the status still in the low byte.
  int64_t origin = 0x960000 | kStatusNote;
  const int64_t cycle = int64_t{t.cycle} * kTickUnits;
  if (cycle > 0) {
    // Down to the first cycle: the same grid phase as bar 1.
    if (origin > cycle) origin -= (origin - 1) / cycle * cycle;
  }
  int n = (t.length - 18) / 2;
  if (n > kMaxGroovePositions) {
    AlertBox(1, "[1][Too many Positions|in Groove][EXIT]");
    n = kMaxGroovePositions;
  }
  // length could promise more positions than the vector holds; the smaller count wins.
  n = std::min<int>(n, static_cast<int>(t.positions.size()));
  uint8_t* c = buffer;
  for (int p = 0; p < n; ++p) {
    Put32(c, static_cast<uint32_t>(origin + int64_t{t.positions[p]} * kTickUnits));
    c[4] = c[5] = p == 0 ? 0x60 : 0x40;
    const uint32_t ticks = p == 0 ? 480 : 240;
    // The second cell holds the tick count negated: 240 ticks are 0xF000, which becomes 0xFFFF1080
    // with the top bit and 0x80 set.
    Put32(c + 6, 0x80000000u | ((0u - ticks * kTickUnits) & 0x7FFFFF00u) | 0x80u);
    c[10] = c[11] = 0;
    c += 12;
  }
  Put32(c, 0x7FFFFFFFu);
  c[4] = c[5] = 0;
  return buffer;
}

// Value 0 only puts played positions back. A nonzero notesOnly takes notes whose byte 4 is not 0,
// selected or not; otherwise the selected events of any kind are taken.
void QuantizeEvents(int32_t sequence, int32_t value, int notesOnly) {
  if (!SeqExists(sequence)) return;
  uint8_t* s = GetSeq(sequence);
  const QuantizeTemplate& t = TemplateOfValue(value);
  uint8_t buffer[kGrooveBufferBytes];
  const uint8_t* list = value == 0 ? nullptr : GridList(t, buffer);
  if (value != 0 && !list) return;
  GridWalk walk(list, value == 0 ? 0 : t.cycle);
  if (value != 0 && walk.Empty()) return;

  int32_t capture = value > 0 ? kGrooveCapture : kDefaultCapture;
  bool outside = false;
  int32_t swingOffset = 0;
  const int32_t gridStep = value != 0 ? walk.Step() : 0;
  if (!IsFolderSeq(s)) {
    // A positive range moves events up to that many ticks from the grid. A negative one spares the
    // near ones: -60 moves events that are 60 to 240 ticks away.
    const int16_t range = Get16(s + QuantizeField::Range);
    if (range != 0) {
      outside = range < 0;
      capture = std::abs(int32_t{range}) * kTickUnits;
    }
    const int16_t swing = Get16(s + QuantizeField::Swing);
    // Swing counts 500ths of the grid step: 100 on a step of 240 gives 100 * 240 / 500 = 48 ticks,
    // so the point at 240 goes to 288.
    if (swing != 0) swingOffset = FloorDiv(int64_t{swing} * (gridStep / kTickUnits), 500) * kTickUnits;
  }

  int64_t previous = 0, next = 0;
  int index = 0;
  bool walking = false;
  if (value != 0) {
    walking = walk.Next(&next, &index);
    // Both neighbours start at the first point, so an event in front of the grid is measured
    // against that point.
    previous = next;
  }
  int64_t middle = next;
  int32_t drift = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(s)); e; e = NextEvent(e)) {
    const bool note = (e[0] & 0xF0) == kStatusNote && e[4] != 0;
    if (notesOnly ? !note : !IsSelected(e)) continue;
    const bool second = HasSecondCell(e);
    const int64_t stored = second ? int64_t{Get16(e + 10)} * kTickUnits : 0;
    // Measuring from the played position, not the quantized one, keeps repeated quantizing from
    // adding up shifts.
    const int64_t played = int64_t{GetU32(e) & ~0xFFu} + stored;
    if (value == 0) {
      Put32(e, static_cast<uint32_t>(std::clamp<int64_t>(played, 0, kHighestTarget)) | e[0]);
      if (second) Put16(e + 10, 0);
      continue;
    }
    const int64_t at = played + drift;
    // The grid only moves forward, which relies on events in time order, until previous <= at <
    // next. When the walk ends, previous is the last point and stays the target.
    while (walking && next <= at) {
      previous = next;
      int64_t raw = 0;
      if (!walk.Next(&raw, &index)) {
        walking = false;
        break;
      }
      middle = (previous + raw) / 2;
      // Every second point of a cycle is the swung one.
      next = raw + ((index & 1) ? swingOffset : 0);
    }
    // An event exactly in the middle goes to the earlier point.
    const int64_t target = (walking && middle < at) ? next : previous;
    const int64_t distance = played - target;
    const int64_t size = distance < 0 ? -distance : distance;
    const bool move = outside ? (size >= capture && size <= kGrooveCapture) : size <= capture;
    if (!move) continue;
    // Follows a player who is steadily early or late: after an event 30 ticks late drift is -30 /
    // 3 = -10, so the next one is looked up 10 ticks earlier. The limit applies before the
    // division, so drift stays within 160 ticks. Events that are not moved leave it alone.
    drift = static_cast<int32_t>(std::clamp<int64_t>(drift - distance, -kDriftLimit, kDriftLimit)) / 3;
    const int64_t placed = std::clamp<int64_t>(target & ~int64_t{0xFF}, kLowestTarget, kHighestTarget);
    Put32(e, static_cast<uint32_t>(placed) | e[0]);
    // The distance is taken from placed, after the limits, so value 0 finds the way back: played
    // at tick 4090 and placed at 4080 stores 10.
    if (second) Put16(e + 10, static_cast<uint16_t>(static_cast<int16_t>((played - placed) / kTickUnits)));
  }
  // Moved events may have passed others, so the order is mended here, after the loop, where it
  // cannot disturb the walk through the list.
  SortEvents(ObjectEvents(s), nullptr);
}

// The pass with value 0 comes first, so choosing off leaves the played positions. kOwnQuantize,
// compared in 16 bits, stands for the value in the sequence's own header.
void QuantizeSeq(int32_t sequence, int32_t value, int notesOnly) {
  if (!SeqExists(sequence)) return;
  uint8_t* s = GetSeq(sequence);
  if (static_cast<int16_t>(value) == kOwnQuantize) value = Get16(s + QuantizeField::Value);
  const QuantizeTemplate& t = TemplateOfValue(value);
  QuantizeEvents(sequence, 0, notesOnly);
  if (t.kind == 0 && MeansNoQuantize(t)) return;
  const int16_t spread = Get16(s + QuantizeField::ChordSpread);
  if (!IsFolderSeq(s) && spread != 0) {
    // Notes that land together keep the order the spread's sign asks for.
    Put16(s + QuantizeField::ChordSpread, 0);
    // The flag is reached by reference and outlives this call, so its old value is put back
    // afterwards, as is the spread in the header.
    const bool descending = DescendingDataOrder();
    DescendingDataOrder() = spread < 0;
    QuantizeEvents(sequence, value, notesOnly);
    DescendingDataOrder() = descending;
    Put16(GetSeq(sequence) + QuantizeField::ChordSpread, static_cast<uint16_t>(spread));
    return;
  }
  QuantizeEvents(sequence, value, notesOnly);
}

namespace {

void QuantizeTreeWalk(int32_t sequence, int32_t value, int notesOnly, int depth, std::vector<int32_t>& done) {
  if (!SeqExists(sequence)) return;
  uint8_t* s = GetSeq(sequence);
  // Folders store the value too, although only the sequences below them have their events moved.
  Put16(s + QuantizeField::Value, static_cast<uint16_t>(value));
  if (!IsFolderSeq(s)) {
    QuantizeSeq(sequence, value, notesOnly);
    return;
  }
  if (depth > 64) return;
  std::vector<int32_t> children;
  for (uint8_t* e = FirstHead(ObjectEvents(s)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch) continue;
    const int32_t child = GetU16(e + 12);
    // done is shared by all levels, so a child launched from several folders is taken once and
    // folders that launch each other do not recurse without end.
    if (std::find(done.begin(), done.end(), child) != done.end() || child == sequence) continue;
    done.push_back(child);
    children.push_back(child);
  }
  // The folder's list is not walked while its children are changed.
  for (int32_t child : children) QuantizeTreeWalk(child, value, notesOnly, depth + 1, done);
}

}  // namespace

// Update 1076 goes out once, after the whole tree, and only for a folder started at depth 0.
void QuantizeTree(int32_t sequence, int32_t value, int notesOnly, int depth) {
  if (!SeqExists(sequence)) return;
  std::vector<int32_t> done;
  QuantizeTreeWalk(sequence, value, notesOnly, depth, done);
  if (depth == 0 && IsFolderSeq(GetSeq(sequence))) PostUpdateEx(1076, nullptr, -1, nullptr, nullptr);
}

// One record for all callers: its values must be read or copied before the next QuantizeToGroove.
GrooveSnap& GrooveSnapRecord() {
  static GrooveSnap snap;
  return snap;
}

void QuantizeToGroove(int32_t position, int32_t value) {
  const QuantizeTemplate* t = &TemplateOfValue(value);
  // Off has no useful grid to snap to, so the 1/192 template with points 20 ticks apart takes its
  // place; a missing sequence ends here as well.
  if (value == 0 || (t->kind == 0 && MeansNoQuantize(*t))) t = &GetQuantizeTemplate(-34);
  uint8_t buffer[kGrooveBufferBytes];
  const uint8_t* list = GridList(*t, buffer);
  GrooveSnap& snap = GrooveSnapRecord();
  GridWalk walk(list, t->cycle);
  // Without a grid all five results are the position itself, so callers need no special case.
  if (!list || walk.Empty()) {
    snap = GrooveSnap{position, position, position, position, position};
    return;
  }
  const int64_t first = walk.First();
  // Jumps whole cycles instead of stepping through each point: from a first point at 0, tick 10000
  // with a cycle of 960 skips 10 and starts at 9600.
  if (t->cycle > 1 && position > first) walk.SkipCycles((position - first) / walk.Cycle());
  int64_t previous = 0, next = 0;
  int index = 0;
  if (!walk.Next(&next, &index)) next = first;
  previous = next;
  // Stops with previous <= position < next; if the walk ends first, both stay at the last point.
  while (next <= position) {
    previous = next;
    if (!walk.Next(&next, &index)) break;
  }
  previous &= ~int64_t{0xFF};
  next &= ~int64_t{0xFF};
  snap.previous = static_cast<int32_t>(previous);
  snap.next = static_cast<int32_t>(next);
  // On the 1/16 grid tick 400 lies past the middle of 240 and 480, so nearest is 480 and previous2
  // and next2 become 241 and 481. At exactly 360 the earlier point wins.
  const bool nextNearest = position > (previous + next) / 2;
  snap.nearest = nextNearest ? snap.next : snap.previous;
  snap.previous2 = snap.previous + (nextNearest ? kTickUnits : 0);
  snap.next2 = snap.next + (nextNearest ? kTickUnits : 0);
}

// Sequence names may fill their field without a zero byte, hence the bounded length.
std::string QuantizeFieldText(int32_t value) {
  if (value <= 0) return GetQuantizeTemplate(value).title;
  if (!SeqExists(value)) return "empty";
  const char* name = reinterpret_cast<const char*>(GetSeq(value) + SeqField::Name);
  return std::string(name, strnlen(name, kSeqNameLength));
}

namespace {

// Texts compared without blanks and case.
std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool QuantizeValueOfText(const char* text, int32_t* value) {
  if (!text) return false;
  std::string typed = text;
  while (!typed.empty() && typed.front() == ' ') typed.erase(typed.begin());
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  if (typed.empty()) return false;
  // The dash closes the number: "1" becomes "1/1-" and finds "1/ 1-Note", where a bare "1/1" would
  // stop at "1/16-Note".
  if (typed.size() <= 6 && std::all_of(typed.begin(), typed.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    typed = "1/" + typed + "-";
  const std::string want = Squeezed(typed);
  for (int n = 0; n < kQuantizeTemplates; ++n) {
    // Compares only the beginning and takes the first match, so "off" gives 0 rather than -14.
    if (Squeezed(GetQuantizeTemplate(-n).title).rfind(want, 0) == 0) {
      *value = -n;
      return true;
    }
  }
  // Sequences come second, so a built-in title wins over a sequence name that begins the same way.
  for (int32_t v : QuantizePopupValues()) {
    if (v > 0 && Squeezed(QuantizeFieldText(v)).rfind(want, 0) == 0) {
      *value = v;
      return true;
    }
  }
  return false;
}

std::vector<int32_t> QuantizePopupValues() {
  std::vector<int32_t> values;
  for (int n = 0; n < kQuantizeTemplates; ++n) values.push_back(-n);
  uint8_t* song = CurrentSong();
  if (!song) return values;
  std::vector<std::pair<std::string, int32_t>> seqs;
  const int32_t size = TableSize(kSeqTable);
  // Sequence numbers go up in steps of 4; starting behind kRootFolder keeps the root itself out of
  // the popup.
  for (int32_t n = kRootFolder + 4; n + 4 <= size; n += 4) {
    if (!SeqExists(n)) continue;
    std::string name = QuantizeFieldText(n);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    seqs.emplace_back(name, n);
  }
  // Upper-cased names; a name that is a prefix of another sorts first.
  std::stable_sort(seqs.begin(), seqs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& s : seqs) values.push_back(s.second);
  return values;
}
