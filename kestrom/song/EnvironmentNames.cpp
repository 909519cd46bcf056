#include "kestrom/song/EnvironmentNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/SongBlock.h"

namespace {

char gNames[2][40];
int gNameBuffer = 0;
uint8_t* gLastNamed = nullptr;
EnvSortOptions gSortOptions;
bool gResort = true;
SortedList gSorted;
EnvJobState gJobs;
int32_t gLastCreated = -1;

uint8_t* Song() { return CurrentSong(); }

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
bool InUse(const uint8_t* o) { return !(o[EnvName::InUse] & 0x80); }

}  // namespace

EnvSortOptions& EnvSortOptionsWord() { return gSortOptions; }
bool& EnvResortFlag() { return gResort; }
EnvJobState& EnvJobs() { return gJobs; }
int32_t& LastCreatedEnvObject() { return gLastCreated; }
uint8_t* LastNamedObject() { return gLastNamed; }

uint8_t* EnvObjectOf(uint8_t* song, int32_t number) {
  if (!song) return nullptr;
  uint8_t* entry = TableEntryAddress(song, kEnvTable, number);
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(song, entry);
  uint8_t* zero = TableEntryAddress(song, kEnvTable, 0);
  if (o == NullObject(song) || (number != 0 && zero && o == EntryObject(song, zero))) return nullptr;
  return o;
}

const char* GetObjectName(uint8_t* object) {
  if (!object) return "";
  const int32_t cables = GetU16(object + EnvField::CableList);
  if (object[EnvName::Name + 1] == '@' && cables < SizeOf(object) && cables >= 24) {
    uint8_t* target = ObjectAt(GetU16(object + cables));
    if (target && target != object) {
      char* out = gNames[gNameBuffer];
      gNameBuffer ^= 1;
      std::memcpy(out, target + EnvName::Name, 32);
      out[32] = 0;
      const int channel = object[EnvField::Channel];
      if (object[EnvField::Type] == 0 && channel <= 15) {
        if (char* star = std::strchr(out, '*')) *star = 0;
        char number[8];
        std::snprintf(number, sizeof number, " %d", channel + 1);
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

uint8_t* NextEnvObject(uint8_t* object, int layer) {
  const int32_t size = TableSize(kEnvTable);
  int32_t n = object ? NumberOf(object) + 4 : 0;
  for (; n >= 0 && n + 4 <= size; n += 4) {
    uint8_t* o = EnvObjectOf(Song(), n);
    if (!o || !InUse(o) || o[EnvField::Type] == 17) continue;
    const int l = Get16(o + EnvName::Layer);
    if (layer > 0 && l != layer && l != 1) continue;
    return o;
  }
  return nullptr;
}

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
  gSorted.count = static_cast<int>(objects.size()) + 1;
  return gSorted;
}

int32_t InstrumentListItem(int32_t item) {
  if (item == kListEnd) return 0;
  if (item < 1) {
    return gSorted.first >= 0 ? gSorted.first / 4 : kListEnd;
  }
  uint8_t* o = ObjectAt(item * 4);
  const int32_t next = o ? Get32(o + EnvName::Link) : -1;
  return next >= 0 ? next / 4 : kListEnd;
}

int KindOfGroup(int n) {
  static const int kinds[16] = {3, 112, 52, 63, 78, 108, 262, 124, 142, 139, 176, 263, 265, 228, 250, 264};
  return kinds[(n >> 3) & 15];
}

bool IsMidiObjectType(const uint8_t* object) {
  if (!object) return false;
  const uint8_t t = object[EnvField::Type];
  return t == 0 || t == 5 || t == 18 || t == 21;
}

void FixProgramBytes() {
  for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4) {
    uint8_t* o = EnvObjectOf(Song(), n);
    if (!o || o[EnvField::Type] != 6 || SizeOf(o) < 70 || o[EnvField::Channel] > 127) continue;
    const uint8_t b = o[69] & 0x7F;
    if (b < 0x31 && b != 0x2E && b != 0x30) o[69] = static_cast<uint8_t>((o[69] & 0xB0) | 0x30);
  }
}

uint8_t* CreateNamedEnvObject(int type, int x, int y, const char* name, int layer) {
  gLastCreated = -1;
  uint8_t* entry = NewEnvObject(type, -1);
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(Song(), entry);
  gLastCreated = NumberOf(o);
  gResort = true;
  Put16(o + EnvName::PositionX, static_cast<uint16_t>(x));
  Put16(o + EnvName::PositionY, static_cast<uint16_t>(y));
  std::memset(o + EnvName::Name, 0, 32);
  o[EnvName::Name] = ' ';
  if (name) std::memcpy(o + EnvName::Name + 1, name, std::min<size_t>(std::strlen(name), 31));
  Put16(o + EnvName::Layer, static_cast<uint16_t>(layer));
  return o;
}

void EnsureDefaultObject(bool) {
  uint8_t* o = EnvObjectOf(Song(), 32);
  if (o && o[EnvField::Type] == 21) return;
  uint8_t* entry = NewEnvObject(21, 32);
  if (!entry) return;
  o = EntryObject(Song(), entry);
  gResort = true;
  Put16(o + EnvField::Kind, 262);
  o[74] = 100;
  o[75] = 64;
  Put16(o + EnvName::Layer, 2);
  Put16(o + EnvName::PositionX, 300);
  Put16(o + EnvName::PositionY, 7);
  std::memset(o + EnvName::Name, 0, 32);
  std::memcpy(o + EnvName::Name, " WAVE", 5);
}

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
      if (SysTicks() >= gJobs.repairAlertTime) {
        AlertBox(1, "[1][Minor correction of song|data has taken place. (1)][OK]");
        gJobs.repairAlertTime = SysTicks() + 400;
      }
      continue;
    }
    if (o[EnvField::Type] == 3 && job != 1036) continue;
    if (!(job & 0x400)) {
      const int l = Get16(o + EnvName::Layer);
      if (l != gJobs.currentLayer && l != 1) continue;
    }
    if ((job & 0x100) && static_cast<int8_t>(o[EnvName::InUse]) <= 0) continue;
    ++gJobs.visited;
    gJobs.sizes += SizeOf(o);
    gJobs.lastOffset = n;
    switch (job) {
      case 258:
      case 259:
        if (n < 4 || o[EnvName::InUse] != 3) break;
        if (job == 259 && gJobs.replaceAnswer != 0) {
          if (gJobs.replaceAnswer < 0)
            gJobs.replaceAnswer = AlertBox(1, "[2][Replace Current Selection?][No|Replace]") == 2 ? 0 : 1;
          if (gJobs.replaceAnswer == 1) return result;
        }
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
        break;
      case 1038:
        if (GetU16(o + EnvField::Kind) >= 286) Put16(o + EnvField::Kind, static_cast<uint16_t>(GetU16(o + EnvField::Kind) + 21));
        if (n == 20) Put16(o + EnvField::Kind, 324);
        if (n == 24) Put16(o + EnvField::Kind, 323);
        if (n == 28) Put16(o + EnvField::Kind, 322);
        break;
      case 1041: {
        const bool on = (static_cast<int8_t>(o[EnvName::InUse]) >= 0 && n < 64) || n == CurrentInstrumentNumber();
        o[60] = static_cast<uint8_t>(on ? o[60] | 0x02 : o[60] & ~0x02);
        break;
      }
      case 1044:
      case 1077:
        // Refreshing objects through the environment and the audio part
        // belongs to those parts.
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
        if (l >= gJobs.layerFrom) Put16(o + EnvName::Layer, static_cast<uint16_t>(std::max(l + gJobs.layerAmount, 0)));
        break;
      }
      case 1076:
        if (o[60] & 0x02) {
          o[60] &= static_cast<uint8_t>(~0x02);
          return o;
        }
        break;
      case 1079:
        if (o[EnvField::Type] == 17 && SizeOf(o) >= 122) {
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
