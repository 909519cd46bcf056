/*
 * The code keeps the named objects of the song's environment table: it names, sorts, draws,
 * creates and repairs them, and offers them in a popup. Objects are addressed by number, the byte
 * offset of their table entry, so numbers go up in steps of 4 and list items are the number
 * divided by 4. The sorted list is cached in gSorted and in link fields inside the objects, and is
 * rebuilt when the resort flag is set. CompleteEnvironment fills or repairs a song's table, with
 * ginstMulti as the walker that applies one numbered job to the objects. The popup walks the
 * sorted list, shows it as rows and writes the chosen row's number to a field.
 */
#include "kestrom/song/EnvironmentNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/ValueLists.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Two buffers taken in turn, so the results of two GetObjectName calls can be used together; a
// third call overwrites the first. Each holds 32 name bytes and the closing zero with room to
// spare.
char gNames[2][40];
int gNameBuffer = 0;
// Points into the song block, so it must be read right after GetObjectName and not kept across
// changes that move objects.
uint8_t* gLastNamed = nullptr;
EnvSortOptions gSortOptions;
// Set this after any change that affects names, layers, kinds or the set of objects; until then
// SortedInstrumentList returns the cached list.
bool gResort = true;
SortedList gSorted;
EnvJobState gJobs;
int32_t gLastCreated = -1;
int gRowHeight = 14;

uint8_t* Song() { return CurrentSong(); }

// Unlike EnvObjectOf, this accepts an entry that shares object 0, so the caller may get object 0
// for a free number.
uint8_t* ObjectAt(int32_t number) {
  uint8_t* song = Song();
  if (!song) return nullptr;
  uint8_t* entry = TableEntryAddress(song, kEnvTable, number);
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(song, entry);
  return o == NullObject(song) ? nullptr : o;
}

int32_t NumberOf(uint8_t* object) { return object ? FindTableEntry(kEnvTable, object) : -1; }
int32_t SizeOf(const uint8_t* o) { return GetU16(o); }
// The top bit of the byte marks an object as not in use, so 0 to 127 count as in use. Several jobs
// of ginstMulti read the same byte as signed for this reason.
bool InUse(const uint8_t* o) { return !(o[EnvName::InUse] & 0x80); }

}  // namespace

EnvSortOptions& EnvSortOptionsWord() { return gSortOptions; }
bool& EnvResortFlag() { return gResort; }
EnvJobState& EnvJobs() { return gJobs; }
int32_t& LastCreatedEnvObject() { return gLastCreated; }
uint8_t* LastNamedObject() { return gLastNamed; }

// Free entries are made to point at object 0 by LinkFreeEnvEntries. An entry other than 0 that
// leads to that object is therefore reported as null, just like one that leads to the null object.
uint8_t* EnvObjectOf(uint8_t* song, int32_t number) {
  if (!song) return nullptr;
  uint8_t* entry = TableEntryAddress(song, kEnvTable, number);
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(song, entry);
  uint8_t* zero = TableEntryAddress(song, kEnvTable, 0);
  if (o == NullObject(song) || (number != 0 && zero && o == EntryObject(song, zero))) return nullptr;
  return o;
}

// Returns a buffer that later calls reuse, and records in gLastNamed whose name was taken. A null
// object gives an empty string and leaves gLastNamed as it was.
const char* GetObjectName(uint8_t* object) {
  if (!object) return "";
  const int32_t cables = GetU16(object + EnvField::CableList);
  // An '@' in the second name byte means the object shows the name of another one, whose number is
  // the first word of its cable list. The offset must lie inside the object: one equal to the size
  // means an empty list, and then the object's own name is used.
  if (object[EnvName::Name + 1] == '@' && cables < SizeOf(object) && cables >= 24) {
    uint8_t* target = ObjectAt(GetU16(object + cables));
    if (target && target != object) {
      char* out = gNames[gNameBuffer];
      gNameBuffer ^= 1;
      std::memcpy(out, target + EnvName::Name, 32);
      out[32] = 0;
      const int channel = object[EnvField::Channel];
      if (object[EnvField::Type] == 0 && channel <= 15) {
        // The channel number replaces everything from the '*' on. With a target named
        // "Piano*Grand" and channel byte 4 the result is "Piano 5".
        if (char* star = std::strchr(out, '*')) *star = 0;
        char number[8];
        std::snprintf(number, sizeof number, " %d", channel + 1);
        // The text is held to 32 characters even when the target's name fills the field; the
        // number is then cut off.
        const size_t room = 32 - std::min<size_t>(std::strlen(out), 32);
        std::strncat(out, number, room);
      }
      gLastNamed = target;
      return out;
    }
  }
  gLastNamed = object;
  char* out = gNames[gNameBuffer];
  gNameBuffer ^= 1;
  std::memcpy(out, object + EnvName::Name, 32);
  out[32] = 0;
  return out;
}

// Walks the table in number order: null starts at entry 0, an object continues behind its own
// entry. Entries without an object of their own, objects not in use and type 17 are passed over;
// null means the end.
uint8_t* NextEnvObject(uint8_t* object, int layer) {
  const int32_t size = TableSize(kEnvTable);
  int32_t n = object ? NumberOf(object) + 4 : 0;
  for (; n >= 0 && n + 4 <= size; n += 4) {
    uint8_t* o = EnvObjectOf(Song(), n);
    if (!o || !InUse(o) || o[EnvField::Type] == 17) continue;
    const int l = Get16(o + EnvName::Layer);
    // Layer 1 passes whichever layer is asked for, and a layer of 0 or less turns the filter off.
    if (layer > 0 && l != layer && l != 1) continue;
    return o;
  }
  return nullptr;
}

// Order for the sorted list, as -1, 0 or 1. The keys are tried from the strongest down: kind 1,
// type 17, layer if wanted, kind unless switched off, then the name without regard to case. With
// plainNames the name alone decides.
int CompareEnvObjects(uint8_t* a, uint8_t* b) {
  if (!gSortOptions.plainNames) {
    const int ka = GetU16(a + EnvField::Kind), kb = GetU16(b + EnvField::Kind);
    if (ka == 1 && kb != 1) return -1;
    if (kb == 1 && ka != 1) return 1;
    const bool ta = a[EnvField::Type] == 17, tb = b[EnvField::Type] == 17;
    if (ta != tb) return ta ? -1 : 1;
    if (gSortOptions.layerOrder) {
      const int la = Get16(a + EnvName::Layer), lb = Get16(b + EnvName::Layer);
      if (la != lb) return la < lb ? -1 : 1;
    }
    if (!gSortOptions.noKindOrder && ka != kb) return ka < kb ? -1 : 1;
  }
  char na[40], nb[40];
  std::strcpy(na, GetObjectName(a));
  std::strcpy(nb, GetObjectName(b));
  for (size_t i = 0;; ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(na[i])), cb = std::toupper(static_cast<unsigned char>(nb[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

// Rebuilds the list when the resort flag is set, otherwise returns the cached one. The stable sort
// keeps objects that compare equal in table order. The order itself is stored in the objects, each
// holding the number of its successor and the last one -1.
const SortedList& SortedInstrumentList() {
  if (!gResort) return gSorted;
  gResort = false;
  std::vector<uint8_t*> objects;
  for (uint8_t* o = NextEnvObject(nullptr, 0); o; o = NextEnvObject(o, 0))
    if (o[EnvField::Type] != 3) objects.push_back(o);
  std::stable_sort(objects.begin(), objects.end(), [](uint8_t* a, uint8_t* b) { return CompareEnvObjects(a, b) < 0; });
  gSorted = SortedList{};
  for (size_t i = 0; i < objects.size(); ++i)
    Put32(objects[i] + EnvName::Link,
          static_cast<uint32_t>(i + 1 < objects.size() ? NumberOf(objects[i + 1]) : -1));
  if (!objects.empty()) {
    gSorted.first = NumberOf(objects.front());
    gSorted.last = NumberOf(objects.back());
  }
  // The count is one higher than the number of objects: 5 objects give 6.
  gSorted.count = static_cast<int>(objects.size()) + 1;
  return gSorted;
}

// Step function over the sorted list: an item below 1 gives the first item, an item gives its
// successor, and kListEnd gives 0. It reads the stored links without rebuilding them, so
// SortedInstrumentList must have run first. Object number 64 is item 16.
int32_t InstrumentListItem(int32_t item) {
  if (item == kListEnd) return 0;
  if (item < 1) {
    return gSorted.first >= 0 ? gSorted.first / 4 : kListEnd;
  }
  uint8_t* o = ObjectAt(item * 4);
  const int32_t next = o ? Get32(o + EnvName::Link) : -1;
  return next >= 0 ? next / 4 : kListEnd;
}

// Eight consecutive values share a kind: 16 to 23 give index 2 and so 52. The mask wraps larger
// values, so 128 gives 3 again.
int KindOfGroup(int n) {
  static const int kinds[16] = {3, 112, 52, 63, 78, 108, 262, 124, 142, 139, 176, 263, 265, 228, 250, 264};
  return kinds[(n >> 3) & 15];
}

bool IsMidiObjectType(const uint8_t* object) {
  if (!object) return false;
  const uint8_t t = object[EnvField::Type];
  return t == 0 || t == 5 || t == 18 || t == 21;
}

int& InstrumentRowHeight() { return gRowHeight; }

void DrawEnvObjectRow(int x, int y, int32_t number) {
  uint8_t* o = EnvObjectOf(Song(), number);
  if (!o) return;
  // The icon of the kind word stands 8 pixels in; the text 33 further.
  const int textX = gRowHeight > 14 ? x + 8 + 33 : x;
  char name[40];
  std::strncpy(name, GetObjectName(o), 32);
  name[32] = 0;
  // Must follow the GetObjectName call above directly, since it tells whether the name came from
  // another object. If that is a type 18 object and this one is of type 0, the name of the program
  // is drawn 8 pixels behind.
  uint8_t* named = LastNamedObject();
  DrawString(textX, y, name);
  if (named && named != o && named[EnvField::Type] == 18 && o[EnvField::Type] == 0 &&
      SizeOf(o) > EnvField::Program + 1) {
    const std::string program =
        GetProgramName(NumberOf(named), GetU16(o + EnvField::Program), o[EnvField::Channel]);
    DrawString(textX + StringWidth(name) + 8, y, program.c_str());
  }
}

// Sends the object's stored program, volume (controller 7) and pan (controller 10) to the object
// itself. Nothing is sent unless `always` is set, the type is a MIDI type and the object is long
// enough to hold a program.
void RefreshEnvObject(uint8_t* object, bool always) {
  if (!always || !IsMidiObjectType(object) || SizeOf(object) <= EnvField::Program) return;
  const int32_t number = NumberOf(object);
  if (number < 0) return;
  // Channel values from 16 up, such as the 255 of an object for all channels, are sent on channel
  // 0, because the status byte has room for 4 bits.
  const int channel = object[EnvField::Channel] < 16 ? object[EnvField::Channel] : 0;
  const int program = object[EnvField::Program] & 0x7F, volume = object[74] & 0x7F, pan = object[75] & 0x7F;
  PlayEventOnObject(number, 0, nullptr, 0xC0 | channel, 0, program, 0);
  PlayEventOnObject(number, 0, nullptr, 0xB0 | channel, 7, volume, 0);
  PlayEventOnObject(number, 0, nullptr, 0xB0 | channel, 10, pan, 0);
}

void FixProgramBytes() {
  for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4) {
    uint8_t* o = EnvObjectOf(Song(), n);
    if (!o || o[EnvField::Type] != 6 || SizeOf(o) < 70 || o[EnvField::Channel] > 127) continue;
    const uint8_t b = o[69] & 0x7F;
    // The low seven bits become 0x30 and the top bit is kept: 0x12 becomes 0x30, 0x85 becomes
    // 0xB0. The result passes the test unchanged, so a second run does nothing.
    if (b < 0x31 && b != 0x2E && b != 0x30) o[69] = static_cast<uint8_t>((o[69] & 0xB0) | 0x30);
  }
}

// Makes an object and returns its address, with its number in gLastCreated; on failure the result
// is null and gLastCreated is -1. The table is enlarged and its free entries linked before the
// object is made.
uint8_t* CreateNamedEnvObject(int type, int x, int y, const char* name, int layer) {
  gLastCreated = -1;
  uint8_t* song = Song();
  if (!song) return nullptr;
  // New objects take the first free number from 64 on.
  int32_t number = -1;
  for (int32_t n = 64; n + 4 <= TableSize(kEnvTable); n += 4)
    if (CheckObjectSlot(n) == 2) {
      number = n;
      break;
    }
  // With no free slot the object goes behind the present end of the table, but not below 64.
  if (number < 0) number = std::max<int32_t>(64, TableSize(kEnvTable));
  if (EnsureEnvTableSize(number) != 0) return nullptr;
  LinkFreeEnvEntries();
  uint8_t* entry = NewEnvObject(type, -1, number, 0);
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(song, entry);
  gLastCreated = NumberOf(o);
  gResort = true;
  Put16(o + EnvName::PositionX, static_cast<uint16_t>(x));
  Put16(o + EnvName::PositionY, static_cast<uint16_t>(y));
  std::memset(o + EnvName::Name, 0, 32);
  // The first name byte is a blank and the text starts at the second, so at most 31 bytes of it
  // fit. A name that fills the field has no closing zero, which is why readers copy 32 bytes and
  // add one.
  o[EnvName::Name] = ' ';
  // The pointer may carry a text number instead of an address; it has to be looked up before the
  // string is read.
  if (name && IsTextId(name)) name = LookupText(static_cast<TextId>(reinterpret_cast<uintptr_t>(name)));
  if (name) std::memcpy(o + EnvName::Name + 1, name, std::min<size_t>(std::strlen(name), 31));
  Put16(o + EnvName::Layer, static_cast<uint16_t>(layer));
  return o;
}

// Points null entries at object 0 by copying its 4-byte entry. ginstMulti stops at a null entry in
// all jobs but 1036, so a gap would hide the objects behind it. Does nothing when entry 0 itself
// has no object.
void LinkFreeEnvEntries() {
  uint8_t* song = Song();
  uint8_t* zero = song ? TableEntryAddress(song, kEnvTable, 0) : nullptr;
  if (!zero || EntryObject(song, zero) == NullObject(song)) return;
  for (int32_t n = 4; n + 4 <= TableSize(kEnvTable); n += 4)
    if (uint8_t* e = TableEntryAddress(song, kEnvTable, n); e && EntryObject(song, e) == NullObject(song))
      std::memcpy(e, zero, 4);
}

// Makes `count` objects side by side on layer 3 and returns the number of the first. If one cannot
// be made the result is -1, and those already made stay in the table.
int32_t CreateObjectRow(int x, int y, const char* name, int step, int type, int port, int count, int kind) {
  static const uint8_t kPrograms[16] = {0, 33, 3, 4, 48, 50, 11, 28, 16, 0, 7, 45, 61, 73, 83, 97};
  int32_t first = -1;
  for (int i = 1; i <= count; ++i) {
    uint8_t* o = CreateNamedEnvObject(type, x + 7 + (i - 1) * step, y + 7, nullptr, 3);
    if (!o) return -1;
    if (first < 0) first = gLastCreated;
    if (SizeOf(o) <= EnvField::Program) continue;
    Put16(o + EnvField::Kind, static_cast<uint16_t>(kind));
    o[EnvField::Port] = static_cast<uint8_t>(port);
    // For kind 316 the first 16 objects become kind 294 and get odd MidiChannel values with a jump
    // after the fifth: 1, 3, 5, 7, 9, then 13, 15 and so on up to 33. A 17th object keeps kind 316
    // and stands for all channels.
    if (kind == 316 && i <= 16) {
      Put16(o + EnvField::Kind, 294);
      o[EnvField::MidiChannel] = static_cast<uint8_t>(i <= 5 ? 2 * (i - 1) + 1 : 2 * i + 1);
    }
    if (i <= 16) {
      o[EnvField::Channel] = static_cast<uint8_t>(i - 1);
      std::memset(o + EnvName::Name, 0, 32);
      if (name) std::memcpy(o + EnvName::Name, name, std::min<size_t>(std::strlen(name), 32));
      o[EnvField::Program] = kPrograms[i - 1];
    } else {
      o[EnvField::Channel] = 255;
      std::memset(o + EnvName::Name + 1, 0, 30);
      std::memcpy(o + EnvName::Name + 1, "all Channels  ", 14);
    }
  }
  return first;
}

// A table of at least three entries is taken as an existing environment and is converted and
// repaired; a shorter one is filled with a click object and a row of 17 instruments. Both ways end
// with the object at number 32 in place.
void CompleteEnvironment() {
  uint8_t* song = Song();
  if (!song) return;
  const int savedLayer = gJobs.currentLayer;
  gJobs.currentLayer = -1;
  uint8_t* zeroEntry = TableEntryAddress(song, kEnvTable, 0);
  if (TableSize(kEnvTable) >= 12 && zeroEntry) {
    uint8_t* zero = EntryObject(song, zeroEntry);
    if (zero != NullObject(song) && SizeOf(zero) > EnvField::Kind + 1) {
      if (GetU16(zero + EnvField::Kind) == 286) {
        AlertBox(1, "[1][Instrument Icons converted][Exit]");
        ginstMulti(1038);
      }
      // Kind 286 on object 0 marks a song whose kinds still need job 1038. Writing 307 here keeps
      // the next run from shifting the kinds a second time.
      Put16(EntryObject(song, TableEntryAddress(song, kEnvTable, 0)) + EnvField::Kind, 307);
    }
    ginstMulti(1036);
  } else if (zeroEntry) {
    if (uint8_t* entry = NewEnvObject(9, -1, -1, 0)) {
      gResort = true;
      uint8_t* click = EntryObject(song, entry);
      click[EnvField::Port] = 1;
      Put16(click + EnvName::PositionX, 336);
      Put16(click + EnvName::PositionY, 7);
      std::memset(click + EnvName::Name + 1, 0, 31);
      std::memcpy(click + EnvName::Name + 1, "MIDI Click", 10);
      Put16(click + EnvName::Layer, 2);
      click[EnvField::Flags60] |= 0x01;
    }
    // The table holds the numbers up to 344.
    EnsureEnvTableSize(344);
    LinkFreeEnvEntries();
    // The channel instruments play on the first MIDI output port (port 0
    // would send every event to all ports).
    CreateObjectRow(0, 72, " *New ", 48, 0, 1, 17, 316);
  }
  EnsureDefaultObject(false);
  gJobs.currentLayer = savedLayer;
}

// Makes sure number 32 holds a type 21 object; if it does already, nothing is changed. The number
// lies below 64, where CreateNamedEnvObject begins its search.
void EnsureDefaultObject(bool) {
  uint8_t* o = EnvObjectOf(Song(), 32);
  if (o && o[EnvField::Type] == 21) return;
  uint8_t* entry = NewEnvObject(21, 32);
  if (!entry) return;
  o = EntryObject(Song(), entry);
  gResort = true;
  Put16(o + EnvField::Kind, 262);
  // Bytes 74 and 75 are the volume and pan that RefreshEnvObject sends, here 100 and the centre
  // value 64.
  o[74] = 100;
  o[75] = 64;
  Put16(o + EnvName::Layer, 2);
  Put16(o + EnvName::PositionX, 300);
  Put16(o + EnvName::PositionY, 7);
  std::memset(o + EnvName::Name, 0, 32);
  std::memcpy(o + EnvName::Name, " WAVE", 5);
}

// Applies one job to the objects in table order and leaves the count, total size and last number
// in gJobs. The bits of the job number steer the walk, so a new job needs a number with the right
// bits as well as an entry in kJobs. The result is null unless a job sets or returns one.
uint8_t* ginstMulti(int job) {
  uint8_t* song = Song();
  if (!song) return nullptr;
  static const int kJobs[] = {258,  259,  269,  271,  279,  1036, 1038, 1041, 1044, 1048,
                              1061, 1071, 1076, 1077, 1079, 1084, 1086};
  if (std::find(std::begin(kJobs), std::end(kJobs), job) == std::end(kJobs)) {
    AlertBox(1, "[1][ginstMulti|Unknown job][EXIT]");
    return nullptr;
  }
  gJobs.visited = 0;
  gJobs.sizes = 0;
  uint8_t* result = nullptr;
  uint8_t* zeroEntry = TableEntryAddress(song, kEnvTable, 0);
  for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4) {
    uint8_t* entry = TableEntryAddress(song, kEnvTable, n);
    if (!entry) break;
    uint8_t* o = EntryObject(song, entry);
    if (o == NullObject(song)) {
      if (job != 1036 || !zeroEntry) break;
      // A null entry in the list: it names entry 0's object again.
      std::memcpy(entry, zeroEntry, 4);
      // Many null entries may be repaired in one walk; the time limit keeps them from raising one
      // alert each.
      if (SysTicks() >= gJobs.repairAlertTime) {
        AlertBox(1, "[1][Minor correction of song|data has taken place. (1)][OK]");
        gJobs.repairAlertTime = SysTicks() + 400;
      }
      continue;
    }
    if (o[EnvField::Type] == 3 && job != 1036) continue;
    // Jobs with bit 0x400 ignore the layer. The others, 258 to 279, keep to the current layer and
    // layer 1, unless the current layer is negative.
    if (!(job & 0x400) && gJobs.currentLayer >= 0) {
      const int l = Get16(o + EnvName::Layer);
      if (l != gJobs.currentLayer && l != 1) continue;
    }
    // Jobs with bit 0x100 work on objects whose in-use byte is 1 to 127; 0 and the values with the
    // top bit set are skipped.
    if ((job & 0x100) && static_cast<int8_t>(o[EnvName::InUse]) <= 0) continue;
    ++gJobs.visited;
    gJobs.sizes += SizeOf(o);
    gJobs.lastOffset = n;
    switch (job) {
      case 258:
      case 259:
        if (n < 4 || o[EnvName::InUse] != 3) break;
        // A negative answer means the user has not been asked yet. The reply is stored as 0 for
        // replace and 1 for no, so later calls go by it without asking again.
        if (job == 259 && gJobs.replaceAnswer != 0) {
          if (gJobs.replaceAnswer < 0)
            gJobs.replaceAnswer = AlertBox(1, "[2][Replace Current Selection?][No|Replace]") == 2 ? 0 : 1;
          if (gJobs.replaceAnswer == 1) return result;
        }
        // Both values are read before the object is deleted, as its bytes cannot be relied on
        // afterwards.
        gJobs.kept4 = Get32(o + 4);
        gJobs.kept8 = Get32(o + 8);
        seqdelete(kEnvTable, n);
        result = TableEntryAddress(song, kEnvTable, n);
        if (job == 259) return result;
        break;
      case 269:
        Put16(o + EnvName::Layer, static_cast<uint16_t>(gJobs.currentLayer));
        break;
      case 271:
        return o;
      case 279:
        o[60] |= 0x04;
        break;
      case 1036:
        // A type with the top bit set is taken as damage. The object becomes type 3, not in use,
        // with a size of at least 20 and a cable list offset equal to its size, which means no
        // cables.
        if (static_cast<int8_t>(o[EnvField::Type]) < 0) {
          AlertBox(1, "[1][Warning!|Damaged Song! (Ginst)][Exit]");
          o[EnvField::Type] = 3;
          o[EnvName::InUse] = 255;
          if (SizeOf(o) < 20) Put16(o, 20);
          Put16(o + EnvField::CableList, GetU16(o));
          break;
        }
        o[60] &= static_cast<uint8_t>(~0x20);
        if (GetU16(o + EnvName::LayerFlags) & 0x8003) Put16(o + EnvName::LayerFlags, 0);
        if (o[EnvField::Type] == 0 && SizeOf(o) > 79 && o[79] == 0) o[79] = 127;
        if (o[EnvField::Type] == 6 && SizeOf(o) > 81 && !o[81] && !o[79] && !o[76]) o[81] = 127;
        // The size test covers all 128 records of 32 bytes from offset 91. Each is rewritten as a
        // 255 byte followed by up to 31 characters of the program name.
        if (o[EnvField::Type] == 5 && SizeOf(o) >= 91 + 128 * 32 && std::memcmp(o + 104, "Standard", 8) == 0) {
          for (int i = 0; i < 128; ++i) {
            uint8_t* record = o + 91 + 32 * i;
            std::memset(record, 0, 32);
            std::memcpy(record + 1, kGmProgramNames[i], std::min<size_t>(std::strlen(kGmProgramNames[i]), 31));
            record[0] = 255;
          }
        }
        // The offset 124 identifies the older layout. It is raised to 140 after the insertion, so
        // the repair is not applied twice.
        if (o[EnvField::Type] == 9 && GetU16(o + EnvField::CableList) == 124 && SizeOf(o) > 80) {
          // The click's older layout lacks 16 bytes at 64.
          const uint8_t channel = o[80] & 0x0F;
          StructLock();
          const int r = ins(o + 64, 16);
          StructUnlock();
          if (r == 0) {
            // The insertion shifts bytes in the song, so the object is looked up again before
            // anything is written to it.
            o = EntryObject(song, TableEntryAddress(song, kEnvTable, n));
            std::memset(o + 64, 0, 16);
            o[64] = channel;
            Put16(o, static_cast<uint16_t>(SizeOf(o) + 16));
            Put16(o + EnvField::CableList, 124 + 16);
          }
        }
        break;
      case 1038:
        // Kinds from 286 up move by 21, so 286 becomes 307 and 300 becomes 321. The numbers 20, 24
        // and 28 then get fixed kinds whatever they had.
        if (GetU16(o + EnvField::Kind) >= 286) Put16(o + EnvField::Kind, static_cast<uint16_t>(GetU16(o + EnvField::Kind) + 21));
        if (n == 20) Put16(o + EnvField::Kind, 324);
        if (n == 24) Put16(o + EnvField::Kind, 323);
        if (n == 28) Put16(o + EnvField::Kind, 322);
        break;
      case 1041: {
        // Marks the objects that job 1044 refreshes and job 1076 hands out: those in use below
        // number 64, and the current instrument.
        const bool on = (static_cast<int8_t>(o[EnvName::InUse]) >= 0 && n < 64) || n == CurrentInstrumentNumber();
        o[60] = static_cast<uint8_t>(on ? o[60] | 0x02 : o[60] & ~0x02);
        break;
      }
      case 1044:
        if (o[60] & 0x02) {
          const int64_t at = o - song;
          RefreshEnvObject(o, true);
          o = song + at;
        }
        break;
      case 1077:
        // Refreshing audio objects belongs to the audio part.
        break;
      case 1048:
        o[60] &= static_cast<uint8_t>(~0x04);
        break;
      case 1061:
        o[60] &= static_cast<uint8_t>(~0x08);
        break;
      case 1086:
        o[60] &= static_cast<uint8_t>(~0x10);
        break;
      case 1071: {
        const int l = Get16(o + EnvName::Layer);
        // Layers from layerFrom on move by layerAmount and stop at 0: with an amount of -5, layer
        // 4 becomes 0 and layer 7 becomes 2.
        if (l >= gJobs.layerFrom) Put16(o + EnvName::Layer, static_cast<uint16_t>(std::max(l + gJobs.layerAmount, 0)));
        break;
      }
      case 1076:
        if (o[60] & 0x02) {
          // Clearing the mark before returning lets a caller fetch the marked objects one per call
          // until the result is null.
          o[60] &= static_cast<uint8_t>(~0x02);
          return o;
        }
        break;
      case 1079:
        if (o[EnvField::Type] == 17 && SizeOf(o) >= 122) {
          // The second long ends at byte 122, which is why the size test asks for at least 122.
          Put32(o + 70, GetU32(o + 70) | gJobs.mask);
          Put32(o + 118, GetU32(o + 118) | gJobs.mask);
        }
        break;
      case 1084: {
        const bool on = static_cast<int8_t>(o[EnvName::InUse]) >= 0;
        o[60] = static_cast<uint8_t>(on ? o[60] | 0x04 : o[60] & ~0x04);
        break;
      }
      default:
        break;
    }
  }
  return result;
}

// ---- Instrument popup ------------------------------------------------------------

namespace {

EnvironmentMenuFn gEnvironmentMenu = nullptr;
bool gSortedPopups = false;
int32_t gPendingWord = 0;

// The popup list shows the instruments of the sorted list as rows: its
// field's value is a row, each row draws its instrument, and the row taken
// stores that instrument's number in the field the popup was opened for.
struct SortedPopup {
  std::vector<int32_t> numbers;
  // Receives the chosen number; it may be null, and then a choice changes only the row.
  kestrom::fields::FieldObject* target = nullptr;
  int32_t row = 0;
  ParamDesc desc;
  kestrom::fields::FieldObject rows;
} gPopup;

// Value access for the row field. Setting a row inside the list also writes that instrument's
// number to the target field and clears the pending word; a row outside it is stored but reaches
// no target.
int32_t RowCallback(int32_t op, int32_t a, int32_t, ParamDesc*, void*) {
  switch (op) {
    case kOpGet: return gPopup.row;
    case kOpSet:
      gPopup.row = a;
      if (a >= 0 && a < static_cast<int32_t>(gPopup.numbers.size())) {
        if (gPopup.target) kestrom::fields::SetParamValue(gPopup.target, gPopup.numbers[static_cast<size_t>(a)]);
        gPendingWord = 0;
      }
      return 0;
    case kOpMinimum: return 0;
    case kOpMaximum: return static_cast<int32_t>(gPopup.numbers.size()) - 1;
    default: return 0;
  }
}

void DrawRow(kestrom::fields::FieldObject* field, int x, int y) {
  const int32_t row = kestrom::fields::GetParamValue(field);
  if (row >= 0 && row < static_cast<int32_t>(gPopup.numbers.size()))
    DrawEnvObjectRow(x, y, gPopup.numbers[static_cast<size_t>(row)]);
}

}  // namespace

EnvironmentMenuFn& EnvironmentInstrumentMenu() { return gEnvironmentMenu; }
bool& SortedInstrumentPopups() { return gSortedPopups; }
int32_t& PendingInstrumentWord() { return gPendingWord; }

// A list that ends at or above `bottom` keeps its y. With y 100, row height 16 and bottom 400, 10
// rows end at 260 and stay at 100, while 20 rows would end at 420 and the result is 387.
int PopupListTop(int y, int rows, int rowHeight, int bottom) {
  return y + rows * rowHeight > bottom ? bottom - rowHeight + 3 : y;
}

// Uses the installed environment menu unless sorted popups are switched on or flag 2 asks for
// them. The menu path returns the chosen number itself; the sorted path returns 0 once the popup
// was opened, and the choice arrives through RowCallback. -1 means there is no menu or nothing to
// list.
int32_t InstrumentPopup(kestrom::fields::FieldObject* field, int x, int y, int flags) {
  const int32_t current = field ? kestrom::fields::GetParamValue(field) : -1;
  if (!gSortedPopups && !(flags & 2)) {
    if (!gEnvironmentMenu) return -1;
    const int32_t chosen = gEnvironmentMenu(x, y, current, flags & 1);
    if (chosen >= 0) {
      if (field) kestrom::fields::SetParamValue(field, chosen);
      gPendingWord = 0;
    }
    return chosen;
  }
  // Has to come before the walk below, which follows the links this call brings up to date.
  SortedInstrumentList();
  gPopup.numbers.clear();
  gPopup.row = 0;
  // The list as the item callback walks it: object numbers / 4 up to the end value.
  for (int32_t item = InstrumentListItem(0), guard = 0; item != kListEnd && item > 0 && guard < 4096;
       item = InstrumentListItem(item), ++guard) {
    // Preselects the row of the field's present value; if that instrument is not in the list, row
    // 0 stays selected.
    if (item * 4 == current) gPopup.row = static_cast<int32_t>(gPopup.numbers.size());
    gPopup.numbers.push_back(item * 4);
  }
  if (gPopup.numbers.empty()) return -1;
  const int rowHeight = std::max(InstrumentRowHeight(), 16);
  gPopup.target = field;
  gPopup.desc = ParamDesc{};
  gPopup.desc.flags = kFieldCallback;
  gPopup.desc.callback = RowCallback;
  gPopup.rows = kestrom::fields::FieldObject{};
  gPopup.rows.type = kFieldCallback;
  gPopup.rows.width = 220;
  gPopup.rows.height = static_cast<int16_t>(rowHeight);
  // The row field keeps a pointer to the description, so both live in gPopup and not on the stack.
  gPopup.rows.desc = &gPopup.desc;
  gPopup.rows.draw = DrawRow;
  const int top = PopupListTop(y, static_cast<int>(gPopup.numbers.size()), rowHeight, Screen().workArea.bottom);
  kestrom::fields::PopupParamList(&gPopup.rows, x, top, nullptr);
  return 0;
}
