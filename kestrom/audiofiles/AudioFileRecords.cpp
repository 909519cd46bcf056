/*
 * Keeps a song's audio file records: table entries made of a fixed head and a run of equal-sized
 * regions. Insertions, removals and visitors can move song memory, so ids are kept across such
 * calls and the pointers fetched again with GetAudioFile. Region launch events name a file id and
 * a region index, which is why a purge that closes up regions also renumbers events. Two mono
 * files form a stereo pair through their Partner fields, and their region lists are matched by
 * index. Overviews are held outside the song in a table of handles, with just an id in the record.
 */
#include "kestrom/audiofiles/AudioFileRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

// Optional hook, called after a purge that removed something and after a rate change; null means
// that there is nothing to notify.
void (*gMarkPlayListForRebuild)() = nullptr;

namespace {

// The file of the region found last. GetRegionAt and GetRegionOfRef set it to null when their
// look-up fails.
uint8_t* gLastRegionFile = nullptr;
// Limits the alert of a broken list to 20 showings, as the walk can run often.
int gIndexErrors = 0;
// The rate replaced last. SetAudioFileRate with rate 0 goes back to it and stores the one it
// replaces, so repeated calls on one record toggle between two rates.
int32_t gLastReplacedRate = 0;
// Flag bits that survive ResetAudioFileRuntime; bit 0 alone unless changed through
// AudioFlagsKeepMask.
uint8_t gKeepMask = 0x01;

// Overview handles by their 32-bit id (index + 1); freed slots are reused.
std::vector<Handle>& OverviewTable() {
  static std::vector<Handle> table;
  return table;
}

// An entry without an object yields the song's null object, which is turned into nullptr here so
// that callers need a single test.
uint8_t* ObjectOfEntry(uint8_t* song, int32_t id) {
  uint8_t* entry = TableEntryAddress(song, kAudioFileTable, id);
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(song, entry);
  return o == NullObject(song) ? nullptr : o;
}

// Valid ids run from 0 to 32764 in steps of 4. The mask also refuses negative ids such as -1, the
// end mark of the file list.
bool BadId(int32_t id) { return (id & 3) != 0 || (static_cast<uint32_t>(id) & 0xFFFF8000u) != 0; }

int UpperAZ(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

}  // namespace

// Goes by the region count alone, whereas RecordSize looks at the stored size first.
int32_t AudioFileRecordSize(const uint8_t* record) {
  uint16_t count;
  std::memcpy(&count, record + kAudioFileRegionCount, 2);
  return kAudioFileRegions + static_cast<int32_t>(count) * kAudioRegionSize;
}

int32_t AF32(const uint8_t* r, int f) { return Get32(r + f); }
// Signed on purpose: a Size of 0x8000 reads as negative and a Next of 0xFFFF as -1, and callers
// test for both.
int16_t AF16(const uint8_t* r, int f) { return Get16(r + f); }
void SetAF32(uint8_t* r, int f, int32_t v) { Put32(r + f, static_cast<uint32_t>(v)); }
void SetAF16(uint8_t* r, int f, int16_t v) { Put16(r + f, static_cast<uint16_t>(v)); }
uint8_t* RegionOf(uint8_t* record, int32_t index) { return record + kAudioFileRegions + kAudioRegionSize * index; }

// ---- Lookup ------------------------------------------------------------------

uint8_t* GetAudioFileInSong(uint8_t* song, int32_t id) {
  if (BadId(id) || !song || GetU32(song) != kSongMagic) return nullptr;
  return ObjectOfEntry(song, id);
}

uint8_t* GetAudioFile(int32_t id) { return GetAudioFileInSong(CurrentSong(), id); }

int32_t FindAudioFileNumber(const uint8_t* record) {
  return record ? FindTableEntry(kAudioFileTable, record) : -1;
}

// Counted in id units, not records: three entries give 12, which is why walks step by 4 up to this
// value.
int32_t AudioFileCount() { return TableSize(kAudioFileTable); }

uint8_t* GetRegionAt(int32_t id, int32_t index) {
  gLastRegionFile = nullptr;
  uint8_t* r = GetAudioFile(id);
  if (!r || index < 0 || index >= AF32(r, AF::Count)) return nullptr;
  gLastRegionFile = r;
  return RegionOf(r, index);
}

// The event holds the file id at byte 12 and the region index at byte 22.
uint8_t* GetRegionOfRef(const uint8_t* event) {
  if (!event || event[0] != kStatusRegionLaunch) {
    gLastRegionFile = nullptr;
    return nullptr;
  }
  return GetRegionAt(Get16(event + 12), Get16(event + 22));
}

uint8_t* LastRegionFile() { return gLastRegionFile; }

// A negative Size marks a record of 32768 bytes or more, whose size then follows from its region
// count. Count therefore has to be right before this is called on such a record.
int32_t RecordSize(const uint8_t* record) {
  int16_t s = Get16(record + AF::Size);
  return s < 0 ? kAudioFileRegions + kAudioRegionSize * AF32(record, AF::Count) : s;
}

void SetRecordSize(uint8_t* record, int32_t bytes) {
  // 32767 is stored as it is, while 32768 and 40000 both become the mark 0x8000.
  SetAF16(record, AF::Size, static_cast<int16_t>(bytes >= 32768 ? 0x8000 : bytes));
}

Handle AudioFileOverview(const uint8_t* record) {
  uint32_t id = GetU32(record + AF::Overview);
  std::vector<Handle>& t = OverviewTable();
  return id >= 1 && id <= t.size() ? t[id - 1] : nullptr;
}

// Gives up the old slot without disposing of its handle, so a caller that replaces an overview has
// to fetch and dispose of the old handle itself, as DeleteAudioFileRec does.
void SetAudioFileOverview(uint8_t* record, Handle overview, int32_t size) {
  std::vector<Handle>& t = OverviewTable();
  uint32_t old = GetU32(record + AF::Overview);
  // Freed before the search below, so the new overview may get the same id again.
  if (old >= 1 && old <= t.size()) t[old - 1] = nullptr;
  uint32_t id = 0;
  if (overview) {
    auto free = std::find(t.begin(), t.end(), nullptr);
    if (free == t.end()) {
      t.push_back(overview);
      id = static_cast<uint32_t>(t.size());
    } else {
      *free = overview;
      id = static_cast<uint32_t>(free - t.begin()) + 1;
    }
  }
  Put32(record + AF::Overview, id);
  SetAF32(record, AF::OverviewSize, overview ? size : 0);
}

void ResetAudioFileRuntime(uint8_t* record) {
  SetAF32(record, AF::Scratch, 0);
  SetAF16(record, AF::FileRef, 0);
  // The handle ids of a loaded file belong to another run: drop them unread.
  Put32(record + AF::Overview, 0);
  SetAF32(record, AF::OverviewSize, 0);
  // Until the file is found again, GetFoundPartner and GetStereoSource refuse this record.
  record[AF::Found] = 0;
  record[AF::Flags] &= gKeepMask;
}

void ResetAudioFilesAfterLoad() {
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (uint8_t* r = GetAudioFile(id)) ResetAudioFileRuntime(r);
}

uint8_t& AudioFlagsKeepMask() { return gKeepMask; }

// ---- Linked files --------------------------------------------------------------

uint8_t* GetFoundPartner(const uint8_t* record) {
  if (!record) return nullptr;
  // Partner holds the other file's id plus 4, so that 0 can mean no partner although 0 is a valid
  // id: the file with id 8 is stored as 12.
  int32_t p = AF32(record, AF::Partner);
  if (p == 0) return nullptr;
  uint8_t* partner = GetAudioFile(p - 4);
  return partner && partner[AF::Found] ? partner : nullptr;
}

// Stricter than GetFoundPartner: a partner with a negative State, such as the -2 that marks a
// record for the next purge, is refused too.
uint8_t* GetLinkedPartner(const uint8_t* record) {
  uint8_t* p = GetFoundPartner(record);
  return p && static_cast<int8_t>(p[AF::State]) >= 0 ? p : nullptr;
}

uint8_t* GetStereoSource(uint8_t* record) {
  if (!record) return nullptr;
  // A two-channel record stands for itself, any other for its found partner. The test below is
  // needed for the first case, where Found has not been looked at yet.
  uint8_t* s = AF16(record, AF::Channels) == 2 ? record : GetFoundPartner(record);
  if (!s || !s[AF::Found] || static_cast<int8_t>(s[AF::State]) < 0) return nullptr;
  return s;
}

uint8_t* GetPartnerRegion(const uint8_t* record, int32_t index) {
  if (!record || AF32(record, AF::Partner) == 0) return nullptr;
  // The partner's file need not be found, as its regions are in the record and not on disk.
  uint8_t* p = GetAudioFile(AF32(record, AF::Partner) - 4);
  if (!p || index < 0 || index >= AF32(p, AF::Count)) return nullptr;
  return RegionOf(p, index);
}

bool IsRightOfPair(const uint8_t* event) {
  if (!GetRegionOfRef(event)) return false;
  // Valid because the look-up just above has succeeded and set it.
  uint8_t* r = gLastRegionFile;
  return AF32(r, AF::Partner) != 0 && r[AF::Side] == 1;
}

bool IsRegionUsed(const uint8_t* record, int32_t index) {
  if (!record || index < 0 || index >= AF32(record, AF::Count)) return false;
  if (Get16(RegionOf(const_cast<uint8_t*>(record), index) + RF::Uses) > 0) return true;
  // A region and its counterpart at the same index are used together, so a use on either side
  // counts for both.
  uint8_t* pr = GetPartnerRegion(record, index);
  return pr && Get16(pr + RF::Uses) > 0;
}

// ---- Walks ---------------------------------------------------------------------

int32_t ForEachAudioFile(AudioWalk* walk, AudioWalkVisitor visitor) {
  uint8_t* song = CurrentSong();
  if (!song) return walk->count;
  // Follows the linked list from Word372 through Next to -1, which can differ from table order. A
  // visitor ends the walk by making walk->stop negative.
  int32_t id = Get16(song + SongField::Word372);
  int guard = 0;
  while (id != -1 && walk->stop >= 0) {
    uint8_t* r = GetAudioFile(id);
    // There are 8192 possible ids (0 to 32764 in steps of 4), so a longer chain has to contain a
    // loop.
    if (!r || ++guard > 8192) {
      if (gIndexErrors < 20) {
        ++gIndexErrors;
        AlertBox(1, "[1][Index Error in Audio Window!][BAD]");
      }
      break;
    }
    // Read before the visit so that the walk can go on if the visitor deletes this record.
    int32_t next = AF16(r, AF::Next);
    if (!r[AF::Hidden]) {
      walk->record = r;
      walk->id = id;
      visitor(walk);
      BusyCheck();
      // The visitor may have moved song memory: take the next id afresh.
      if (uint8_t* again = GetAudioFile(id)) next = AF16(again, AF::Next);
    }
    id = next;
  }
  return walk->count;
}

int32_t ForEachRegion(AudioWalk* walk, int32_t id, AudioWalkVisitor visitor) {
  // A record already in the walk wins over `id`, so a visitor of ForEachAudioFile can pass its own
  // walk on.
  if (!walk->record) {
    walk->record = GetAudioFile(id);
    walk->id = id;
  }
  uint8_t* r = walk->record;
  if (!r || r[AF::Hidden]) return walk->regionCount;
  int32_t fileId = walk->id;
  for (int32_t i = 0; i < AF32(r, AF::Count) && walk->stop >= 0; ++i) {
    walk->index = i;
    walk->region = RegionOf(r, i);
    visitor(walk);
    // The visitor may have moved or resized the record, so it is fetched again and its Count read
    // anew for the next round.
    r = GetAudioFile(fileId);
    if (!r) break;
    walk->record = r;
  }
  return walk->regionCount;
}

// A negative result ends the walk and is not added: results 2, 3 and -1 give 5. The record pointer
// is kept throughout, so `function` must not move song memory.
int32_t ForEachRegionCall(uint8_t* record, int32_t value, RegionFunction function) {
  int32_t sum = 0;
  for (int32_t i = 0; record && i < AF32(record, AF::Count); ++i) {
    int32_t r = function(record, value, RegionOf(record, i), i);
    if (r < 0) break;
    sum += r;
  }
  return sum;
}

// ---- Creation and removal ----------------------------------------------------

int32_t NewAudioFileRec(const uint8_t* source, int32_t bytes, bool numbered) {
  uint8_t* song = CurrentSong();
  if (!song || bytes < kNewAudioFileRecSize) return -1;
  // Numbering goes on from the highest order in the table: with 3 and 7 present the new record
  // gets 8.
  uint16_t order = 0;
  if (numbered)
    for (int32_t id = 0; id < AudioFileCount(); id += 4)
      if (uint8_t* r = GetAudioFile(id)) order = std::max<uint16_t>(order, GetU16(r + AF::Order));
  // A record of 32768 bytes or more is made in two steps: an entry of the smallest size first,
  // then the rest inserted behind it.
  const int32_t first = bytes >= 32768 ? kNewAudioFileRecSize : bytes;
  StructLock();
  ++QuietWord();
  uint8_t* entry = AllocTableEntry(kAudioFileTable, first);
  --QuietWord();
  if (!entry) {
    StructUnlock();
    return -1;
  }
  // The id is the entry's distance from the table start, taken from the current song after the
  // allocation.
  const int32_t id = static_cast<int32_t>(entry - TableStart(CurrentSong(), kAudioFileTable));
  if (bytes > first) {
    uint8_t* o = GetAudioFile(id);
    ++QuietWord();
    int failed = o ? ins(o + first, bytes - first) : 1;
    --QuietWord();
    if (failed) {
      // The entry still has its first, small size, so Size is set to match before the entry is
      // removed.
      if (uint8_t* half = GetAudioFile(id)) SetRecordSize(half, kNewAudioFileRecSize);
      seqdelete(kAudioFileTable, id);
      StructUnlock();
      return -1;
    }
  }
  StructUnlock();
  uint8_t* r = GetAudioFile(id);
  // Copies no more than the source holds. The source is read after the song has grown, so it has
  // to lie where that cannot move it.
  if (source) std::memcpy(r, source, static_cast<size_t>(std::min(bytes, RecordSize(source))));
  else std::memset(r, 0, static_cast<size_t>(bytes));
  SetRecordSize(r, bytes);
  // A zeroed record gets the number of regions that fit behind the head. A copied count is
  // replaced when it is below 1, or when the record is so large that RecordSize depends on it.
  if (!source) SetAF32(r, AF::Count, (bytes - kAudioFileRegions) / kAudioRegionSize);
  else if (bytes >= 32768 || AF32(r, AF::Count) < 1) SetAF32(r, AF::Count, (bytes - kAudioFileRegions) / kAudioRegionSize);
  Put16(r + AF::Mark, 0x8000);
  if (numbered) Put16(r + AF::Order, static_cast<uint16_t>(order + 1));
  if (source) BindBackgroundJobs(source, id);
  return id;
}

void DeleteAudioFileRec(uint8_t* record, int32_t id) {
  if (!record) return;
  // Done before the id is checked, so a record that is not in the table loses its overview as
  // well. The entry itself goes just when `id` names this very record.
  if (Handle h = AudioFileOverview(record)) {
    SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(h);
  }
  if (id < 0 || id >= AudioFileCount() || GetAudioFile(id) != record) return;
  // Undoes the second step of NewAudioFileRec: a large record is cut back to the smallest size, so
  // that Size holds a real size again when the entry is removed.
  if (AF16(record, AF::Size) < 0) {
    int32_t size = RecordSize(record);
    ins(record + kNewAudioFileRecSize, -(size - kNewAudioFileRecSize));
    record = GetAudioFile(id);
    SetRecordSize(record, kNewAudioFileRecSize);
    SetAF32(record, AF::Count, 1);
  }
  DropBackgroundJobs(id);
  seqdelete(kAudioFileTable, id);
}

namespace {

// The name with its region number removed (see AddRegion).
std::string RegionBaseName(const char* name) {
  std::string s(name, strnlen(name, kRegionNameChars));
  // Digits and dots are cut from the end, but not past the first dot behind the first character,
  // nor past that character itself. "Take.12" and "Take12" become "Take", "A1.wav.3" becomes
  // "A1.wav" and "123" becomes "1".
  size_t limit = 1;
  size_t dot = s.find('.', 1);
  if (dot != std::string::npos) limit = dot;
  size_t end = s.size();
  while (end > limit && (s[end - 1] == '.' || (s[end - 1] >= '0' && s[end - 1] <= '9'))) --end;
  return s.substr(0, end);
}

// The number that follows `base` in a region name (".n" or "n"), -1 for none.
int RegionNumber(const char* name, const std::string& base) {
  // With base "Take", "Take.12" gives 12 and "take7" gives 7, while "Take", "Take." and "Take.x"
  // give -1.
  size_t n = strnlen(name, kRegionNameChars);
  if (n <= base.size()) return -1;
  for (size_t i = 0; i < base.size(); ++i)
    if (UpperAZ(static_cast<unsigned char>(name[i])) != UpperAZ(static_cast<unsigned char>(base[i]))) return -1;
  size_t i = base.size();
  if (name[i] == '.') ++i;
  if (i >= n) return -1;
  int value = 0;
  for (; i < n; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    value = value * 10 + (name[i] - '0');
    // Keeps the number within the 3000 entries of FreeRegionNumber's table and stops a long run of
    // digits before it overflows.
    if (value > 2999) return -1;
  }
  return value;
}

int FreeRegionNumber(uint8_t* record, const std::string& base) {
  std::vector<bool> taken(3000, false);
  int highest = 0;
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i) {
    int n = RegionNumber(reinterpret_cast<char*>(RegionOf(record, i) + RF::Name), base);
    if (n >= 0) {
      taken[static_cast<size_t>(n)] = true;
      highest = std::max(highest, n);
    }
  }
  // One above the highest number, so gaps stay open at first: 1 and 5 are followed by 6. Once 2999
  // is taken the lowest free number is used, and 2999 is given again when none is left.
  if (!taken[2999]) return highest + 1;
  for (int n = 1; n < 2999; ++n)
    if (!taken[static_cast<size_t>(n)]) return n;
  return 2999;
}

// Appends one region to the record of id (a copy of region `from`);
// the new index, or -1.
int32_t AppendRegionCopy(int32_t id, int32_t from) {
  uint8_t* r = GetAudioFile(id);
  if (!r || from < 0 || from >= AF32(r, AF::Count)) return -1;
  const int32_t size = RecordSize(r), count = AF32(r, AF::Count);
  // Copied out first, as the insertion can move the region it comes from.
  uint8_t copy[kAudioRegionSize];
  std::memcpy(copy, RegionOf(r, from), kAudioRegionSize);
  StructLock();
  ++QuietWord();
  int failed = ins(r + size, kAudioRegionSize);
  --QuietWord();
  StructUnlock();
  if (failed) return -1;
  r = GetAudioFile(id);
  // Uses the size and count read before the insertion. Both fields have to change together, since
  // the size of a large record is derived from its count.
  SetRecordSize(r, size + kAudioRegionSize);
  SetAF32(r, AF::Count, count + 1);
  uint8_t* n = RegionOf(r, count);
  std::memcpy(n, copy, kAudioRegionSize);
  // The new region starts unlocked and without uses, whatever the state of the one it was copied
  // from.
  Put16(n + RF::Uses, 0);
  n[RF::Byte4] = 0;
  n[RF::Locked] = 0;
  Put16(n + RF::Word102, 0);
  std::string base = RegionBaseName(reinterpret_cast<char*>(copy + RF::Name));
  // 25 characters, a dot and up to four digits make 30, which fits `name` with its closing zero.
  if (base.size() > 25) base.resize(25);
  int number = FreeRegionNumber(r, base);
  char name[40];
  std::snprintf(name, sizeof name, "%s.%d", base.c_str(), number);
  std::memset(n + RF::Name, 0, kRegionNameChars + 1);
  std::memcpy(n + RF::Name, name, std::min<size_t>(std::strlen(name), kRegionNameChars));
  return count;
}

}  // namespace

int32_t AddRegion(int32_t id, int32_t from, bool linked) {
  uint8_t* r = GetAudioFile(id);
  if (!r) return -1;
  // A plain append is enough when no link is wanted or the partner's record no longer exists.
  // Otherwise the new region has to get the same index in both lists.
  if (!linked || AF32(r, AF::Partner) == 0 || !GetAudioFile(AF32(r, AF::Partner) - 4))
    return AppendRegionCopy(id, from);
  const int32_t pid = AF32(r, AF::Partner) - 4;
  // Both lists first get the same length.
  for (;;) {
    // The shorter list is filled up with copies of its region 0: with 3 and 5 regions the first
    // gets two more. Both records are fetched in each round, as an append can move either.
    int32_t a = AF32(GetAudioFile(id), AF::Count), b = AF32(GetAudioFile(pid), AF::Count);
    if (a == b) break;
    if (AppendRegionCopy(a < b ? id : pid, 0) < 0) return -1;
  }
  // If the second append fails the partner stays one region longer, and the next linked call evens
  // out the lists.
  if (AppendRegionCopy(pid, from) < 0) return -1;
  int32_t index = AppendRegionCopy(id, from);
  if (index < 0) return -1;
  uint8_t* a = RegionOf(GetAudioFile(id), index) + RF::Blank;
  uint8_t* b = RegionOf(GetAudioFile(pid), index) + RF::Blank;
  constexpr size_t kText = kAudioRegionSize - RF::Blank;
  // The part from Blank to the end of the region is made equal on both sides. The bytewise larger
  // one wins, so text replaces zeros.
  if (std::memcmp(a, b, kText) > 0) std::memcpy(b, a, kText);
  else std::memcpy(a, b, kText);
  return index;
}

namespace {

// Renumbers the audio region events of file `id` from the regions' old
// indexes; events of removed regions go.
void RenumberRegionEvents(int32_t id, const std::vector<int32_t>& newIndex) {
  for (int32_t n = 0; n < TableSize(kSeqTable); n += 4) {
    uint8_t* seq = SeqTableEntryOrNull(kSeqTable, n) ? GetSeq(n) : nullptr;
    if (!seq || seq == NullObject(CurrentSong())) continue;
    uint8_t* e = FirstHead(ObjectEvents(seq));
    // A first word of 0x7F000000 or more ends the event list.
    while (e && Get32(e) < 0x7F000000) {
      if (e[0] == kStatusRegionLaunch && Get16(e + 12) == id) {
        int32_t old = Get16(e + 22);
        // An index outside the old list is treated like a removed region, so its event goes too.
        int32_t now = old >= 0 && old < static_cast<int32_t>(newIndex.size()) ? newIndex[old] : -1;
        if (now < 0) {
          RemoveCells(e, FixedCellCount(kStatusRegionLaunch));
          seq = GetSeq(n);
          // The walk goes on at the same address, because the events behind the removed one have
          // closed up to it and NextEvent would pass over the first of them.
          e = FirstHead(e);
          continue;
        }
        Put16(e + 22, static_cast<uint16_t>(now));
      }
      e = NextEvent(e);
    }
  }
}

}  // namespace

// `newIndex` is indexed by the old region number: {0, -1, 1} removes the events of region 1 and
// makes those of region 2 point to region 1.
void RenumberAudioRegionEvents(int32_t id, const std::vector<int32_t>& newIndex) { RenumberRegionEvents(id, newIndex); }

// Removes files and regions whose State is -2, then repairs partner links and rebuilds the file
// list. Hidden records are passed over in the removal, and the answer counts files and regions
// together.
int32_t PurgeAudioFiles() {
  if (!CurrentSong()) return 0;
  BusyBegin();
  int32_t removed = 0;
  bool locked = false;
  // Locks at the first change. `locked` also tells the second half whether anything was removed,
  // so a purge without effect leaves the list order alone.
  auto lock = [&] {
    if (!locked) StructLock();
    locked = true;
  };
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r || r[AF::Hidden]) continue;
    if (static_cast<int8_t>(r[AF::State]) == -2) {
      lock();
      DeleteAudioFileRec(r, id);
      ++removed;
      continue;
    }
    const int32_t count = AF32(r, AF::Count);
    // Old index to new index, -1 for a removed region: three regions without the middle one give
    // {0, -1, 1} and kept = 2.
    std::vector<int32_t> newIndex(static_cast<size_t>(count), -1);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      // Written into the region itself, so the old index travels with it when the regions close
      // up.
      Put16(RegionOf(r, i) + RF::OldIndex, static_cast<uint16_t>(i));
      if (static_cast<int8_t>(RegionOf(r, i)[RF::State]) != -2) newIndex[static_cast<size_t>(i)] = kept++;
    }
    // Region 0 always exists.
    if (kept == 0) {
      newIndex[0] = 0;
      kept = 1;
      RegionOf(r, 0)[RF::State] = 0;
    }
    if (kept == count) continue;
    // A new index never exceeds the old one, so moving in rising order overwrites no region that
    // is still to be moved.
    lock();
    // Close up the regions behind the removed ones, then shrink the record.
    for (int32_t i = 0; i < count; ++i)
      if (newIndex[static_cast<size_t>(i)] >= 0 && newIndex[static_cast<size_t>(i)] != i)
        std::memmove(RegionOf(r, newIndex[static_cast<size_t>(i)]), RegionOf(r, i), kAudioRegionSize);
    // Read before Count changes, as a large record's size is worked out from it.
    const int32_t size = RecordSize(r);
    ins(RegionOf(r, kept), -(count - kept) * kAudioRegionSize);
    r = GetAudioFile(id);
    SetRecordSize(r, size - (count - kept) * kAudioRegionSize);
    SetAF32(r, AF::Count, kept);
    removed += count - kept;
    // Runs last for this file: removing events can move song memory, and `r` is not used
    // afterwards.
    RenumberRegionEvents(id, newIndex);
  }
  if (locked) {
    StructUnlock();
    for (int32_t id = 0; id < AudioFileCount(); id += 4) {
      uint8_t* r = GetAudioFile(id);
      // A file whose partner was deleted above becomes a single file again, with Side cleared so
      // that it no longer counts as the right one.
      if (r && AF32(r, AF::Partner) != 0 && !GetAudioFile(AF32(r, AF::Partner) - 4)) {
        SetAF32(r, AF::Partner, 0);
        r[AF::Side] = 0;
      }
    }
    // The list order: the records that remain, in table order, from the first.
    uint8_t* song = CurrentSong();
    // `last` points to the Next field of the record before. If ids 0 and 8 remain, the list starts
    // at 0, 0 leads to 8 and 8 to -1. Hidden records are chained in as well, and an earlier
    // sorting is lost.
    int16_t first = -1, *last = nullptr;
    for (int32_t id = 0; id < AudioFileCount(); id += 4) {
      uint8_t* r = GetAudioFile(id);
      if (!r) continue;
      if (last) Put16(reinterpret_cast<uint8_t*>(last), static_cast<uint16_t>(id));
      else first = static_cast<int16_t>(id);
      last = reinterpret_cast<int16_t*>(r + AF::Next);
      Put16(r + AF::Next, 0xFFFF);
    }
    Put16(song + SongField::Word372, static_cast<uint16_t>(first));
    updates::PostSongMessage(1032);
    if (gMarkPlayListForRebuild) gMarkPlayListForRebuild();
  }
  BusyEnd();
  return removed;
}

void ResetRegionUses() {
  // Every record of the table: a hidden one, or one added since the list was
  // last sorted (a take recorded with the audio window closed), is counted
  // again by the play list's walk too.
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    for (int32_t i = 0; i < AF32(r, AF::Count); ++i) {
      Put16(RegionOf(r, i) + RF::Uses, 0);
      RegionOf(r, i)[RF::Byte4] = 0;
    }
  }
}

void InitRegionEventTail(uint8_t* event) {
  Put16(event + 20, 0x8000);
  std::memset(event + 24, 0, 12);
  event[27] = 188;
  event[33] = 188;
}

// ---- Naming and text ---------------------------------------------------------

void AudioFileDisplayName(char* out, const uint8_t* record, bool padded) {
  char name[kAudioFileNameChars + 1];
  std::memcpy(name, record + AF::Name, kAudioFileNameChars);
  name[kAudioFileNameChars] = 0;
  char* dot = std::strrchr(name, '.');
  const char* tail = "";
  if (dot) {
    // The third letter of the extension tells the side: "Take.wal" shows as "Take(L)", "Take.war"
    // as "Take(R)" and "Take.wav" as "Take". A short extension such as ".L" is cut without a mark.
    if (std::strlen(dot) >= 4 && (dot[3] == 'L' || dot[3] == 'l')) tail = "(L)";
    else if (std::strlen(dot) >= 4 && (dot[3] == 'R' || dot[3] == 'r')) tail = "(R)";
    *dot = 0;
  }
  std::sprintf(out, "%s%s%s%s", padded ? " " : "", name, tail, padded ? " " : "");
}

void AudioFileTitle(char* out, int32_t id) {
  out[0] = 0;
  uint8_t* r = GetAudioFile(id);
  if (!r) return;
  char folder[kAudioFolderChars + 1], name[64];
  std::memcpy(folder, r + AF::Folder, kAudioFolderChars);
  folder[kAudioFolderChars] = 0;
  AudioFileDisplayName(name, r, false);
  // The title of a paired file stands for both sides, so the mark is taken off again: "Take(L)"
  // becomes "Take".
  if (AF32(r, AF::Partner) != 0) {
    size_t n = std::strlen(name);
    if (n >= 3 && (std::strcmp(name + n - 3, "(L)") == 0 || std::strcmp(name + n - 3, "(R)") == 0)) name[n - 3] = 0;
  }
  std::sprintf(out, " %s%s", folder, name);
}

void AudioFileSpecOf(FileSpec* spec, const uint8_t* record) {
  std::memset(spec, 0, sizeof *spec);
  spec->drive = AF16(record, AF::Drive);
  std::memcpy(spec->folder, record + AF::Folder, kAudioFolderChars);
  std::memcpy(spec->name, record + AF::Name, kAudioFileNameChars);
}

// ---- File types and names ------------------------------------------------------

namespace {
// The order of rows matters: FindTypeEntry takes the first row of a type, and split indexes are 2
// * row + side. The duplicate rows repeat earlier types, so they are reached by extension alone.
// The closing row with type 0 is the answer for an unknown type and is not part of kTypeRows.
const AudioFileType kTypes[] = {
    {kTypeWAVE, 4, ".wav", ".wal", ".war", "Wave File"}, {kTypeAIFF, 4, ".aif", ".ail", ".air", "AIFF File"},
    {kTypeSd2f, 4, ".aud", ".aul", ".aur", "Raw Format"}, {kTypeSd2f, 3, "", "(L)", "(R)", nullptr},
    {kTypeSd2f, 2, "", ".L", ".R", nullptr},           {kTypeWAVE, 4, ".dav", ".dal", ".dar", "Duplicate"},
    {kTypeAIFF, 4, ".dif", ".dil", ".dir", "Duplicate"}, {kTypeSd2f, 4, ".dud", ".dul", ".dur", "Duplicate"},
    {0, 2, ".*", "", "", nullptr},
};
constexpr int kTypeRows = 8;

bool EndsLike(const char* name, size_t length, const char* ext, size_t n) {
  if (n == 0 || length < n || std::strlen(ext) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(name[length - 1 - i]), b = static_cast<unsigned char>(ext[n - 1 - i]);
    // Bytes that differ just in bit 0x20 count as equal, which makes the comparison ignore letter
    // case.
    if (a != b && (a ^ b) != 0x20) return false;
  }
  return true;
}
}  // namespace

const AudioFileType* AudioFileTypes() { return kTypes; }

const AudioFileType* FindTypeEntry(uint32_t type) {
  for (int i = 0; i < kTypeRows; ++i)
    if (kTypes[i].type == type) return &kTypes[i];
  return &kTypes[kTypeRows];
}

void SetTypeExtension(char* path, uint32_t type) {
  const AudioFileType* t = FindTypeEntry(type);
  // An unknown type gets the closing row and leaves the path as it is.
  if (t->type == 0 || !t->mono[0]) return;
  SetFileExtension(path, t->mono);
}

int MatchSplitExtension(char* name, int flags) {
  const size_t length = std::strlen(name);
  // The shortest extension has two characters, so a name needs at least three to keep something in
  // front of it.
  if (length <= 2) return -1;
  for (int row = 0; row < kTypeRows; ++row) {
    const AudioFileType& t = kTypes[row];
    for (int side = 0; side < 2; ++side) {
      if (!EndsLike(name, length, side ? t.right : t.left, t.extensionLength)) continue;
      size_t rest = length - t.extensionLength;
      if (flags & kSplitCut) name[rest] = 0;
      // "Take.war" gives 1 (row 0, right) and "Take.L" gives 8 (row 4, left); with kSplitLength
      // both give 4, the length of "Take".
      return flags & kSplitLength ? static_cast<int>(rest) : 2 * row + side;
    }
  }
  if (flags & kSplitMono)
    for (int row = 0; row < kTypeRows; ++row) {
      const AudioFileType& t = kTypes[row];
      if (t.mono[0] && EndsLike(name, length, t.mono, t.extensionLength)) {
        // A mono extension is cut even without kSplitCut, and -2 tells the caller that it was not
        // a split name.
        name[length - t.extensionLength] = 0;
        return -2;
      }
    }
  return -1;
}

const char* SplitExtension(char* out, int index, const uint8_t* record) {
  if (record) {
    char name[kAudioFileNameChars + 1];
    std::memcpy(name, record + AF::Name, kAudioFileNameChars);
    name[kAudioFileNameChars] = 0;
    index = MatchSplitExtension(name, 0);
    // A name without a split extension falls back to the AIFF row: ".ail", or ".air" when Side is
    // set.
    if (index < 0) index = record[AF::Side] ? 3 : 2;
  }
  const char* text = "";
  // An index out of range gives an empty text. The longest extension has four characters, so `out`
  // needs room for five.
  if (index >= 0 && index < 2 * kTypeRows) text = index & 1 ? kTypes[index / 2].right : kTypes[index / 2].left;
  if (out) std::strcpy(out, text);
  return text;
}

int MakeSplitNames(FileSpec* left, FileSpec* right) {
  // Both specs must already hold the file's name. Its last letter is replaced and keeps its case:
  // "Take.wav" gives "Take.wal" and "Take.war", "TAKE.WAV" gives "TAKE.WAL" and "TAKE.WAR". An
  // empty name is left alone.
  for (int side = 0; side < 2; ++side) {
    char* name = side ? right->name : left->name;
    size_t n = std::strlen(name);
    if (n == 0) continue;
    char& last = name[n - 1];
    bool lower = last >= 'a' && last <= 'z';
    last = side ? (lower ? 'r' : 'R') : (lower ? 'l' : 'L');
  }
  return 1;
}

// ---- Checks ------------------------------------------------------------------

int32_t ValidateRegions(uint8_t* record) {
  int32_t changed = 0;
  const int32_t frames = AF32(record, AF::Frames);
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i) {
    uint8_t* g = RegionOf(record, i);
    int32_t start = Get32(g + RF::Start), length = Get32(g + RF::Length), anchor = Get32(g + RF::Anchor);
    bool c = false;
    // Summed in 64 bits so that a large start and length cannot wrap round and pass the test.
    if (static_cast<int64_t>(start) + length > frames) {
      // With 1000 frames, start 900 and length 300 the length becomes 100. A start of 1200 leaves
      // nothing, so the region becomes the whole file.
      length = frames - start;
      c = true;
      if (length <= 0) {
        start = 0;
        length = frames;
      }
    }
    // Checked after the length is settled: if that was cut to 100, an anchor of 250 becomes 100.
    if (anchor < 0) {
      anchor = 0;
      c = true;
    } else if (anchor > length) {
      anchor = length;
      c = true;
    }
    if (c) {
      ++changed;
      Put32(g + RF::Start, static_cast<uint32_t>(start));
      Put32(g + RF::Length, static_cast<uint32_t>(length));
      Put32(g + RF::Anchor, static_cast<uint32_t>(anchor));
    }
  }
  if (changed) AlertFormat(1, "[1][% invalid region(s)|changed!][Ok]", {changed});
  return changed;
}

namespace {
void ChangeRate(uint8_t* record, int32_t rate) {
  const int32_t old = AF32(record, AF::Rate);
  // Without an old rate there is nothing to scale by, so the regions keep their frame numbers.
  if (old <= 0) {
    SetAF32(record, AF::Rate, rate);
    return;
  }
  // Positions are scaled to keep their time: frame 44100 at 44100 Hz becomes 48000 at 48000 Hz.
  // The product is formed in 64 bits, and fractions are dropped.
  for (int32_t i = 0; i < AF32(record, AF::Count); ++i) {
    uint8_t* g = RegionOf(record, i);
    for (int f : {static_cast<int>(RF::Start), static_cast<int>(RF::Length), static_cast<int>(RF::Anchor)})
      Put32(g + f, static_cast<uint32_t>(static_cast<int64_t>(Get32(g + f)) * rate / old));
  }
  SetAF32(record, AF::Rate, rate);
  // A file that is not open has just its record changed here.
  if (AF16(record, AF::FileRef) != 0) UpdateAudioFileHeader(record, 0);
}
}  // namespace

void SetAudioFileRate(uint8_t* record, int32_t rate) {
  if (!record) return;
  if (rate == 0) {
    if (gLastReplacedRate == 0) return;
    rate = gLastReplacedRate;
  }
  const int32_t old = AF32(record, AF::Rate);
  if (rate == old) return;
  gLastReplacedRate = old;
  updates::PostSongMessage(1032);
  if (gMarkPlayListForRebuild) gMarkPlayListForRebuild();
  // The id outlives a move of song memory, so the record can be fetched again before its partner
  // is looked up. A partner that already has the new rate is left alone, or its regions would be
  // scaled without need.
  int32_t id = FindAudioFileNumber(record);
  ChangeRate(record, rate);
  record = GetAudioFile(id);
  if (uint8_t* p = record ? GetFoundPartner(record) : nullptr; p && AF32(p, AF::Rate) != rate) ChangeRate(p, rate);
}

int32_t AgreeStereoRegions() {
  int32_t differing = 0;
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    uint8_t* p = r ? GetFoundPartner(r) : nullptr;
    // Pairs are handled from their Side 0 record, so the partner's turn in this loop does not
    // count them again.
    if (!p || r[AF::Side] != 0) continue;
    // Regions beyond the shorter list have no counterpart and stay as they are.
    int32_t n = std::min(AF32(r, AF::Count), AF32(p, AF::Count));
    for (int32_t i = 0; i < n; ++i) {
      bool d = false;
      for (int f : {static_cast<int>(RF::Start), static_cast<int>(RF::Length), static_cast<int>(RF::Anchor)}) {
        int32_t a = Get32(RegionOf(r, i) + f), b = Get32(RegionOf(p, i) + f);
        if (a != b) {
          d = true;
          // The smaller value wins in both files: starts of 100 and 120 both become 100.
          Put32(RegionOf(r, i) + f, static_cast<uint32_t>(std::min(a, b)));
          Put32(RegionOf(p, i) + f, static_cast<uint32_t>(std::min(a, b)));
        }
      }
      // Counts regions, not fields: one that differs in both start and length adds 1.
      differing += d;
    }
  }
  return differing;
}
