/*
 * Keeps a song's audio configuration for each engine kind as one block of length-prefixed records:
 * a header, then objects, each followed by its sub-records, then an end record. Header and objects
 * carry slot tables of byte offsets, which lookups by type and index go through. An insertion or
 * removal moves bytes first, then RecountAudioConfig resizes the tables and RebuildAudioIndex
 * refills them, so record pointers from before a change must be looked up again. Blocks in the
 * opposite byte order are converted here too.
 */
#include "kestrom/audio/AudioConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrom/audio/AudioReconcile.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kEndRecordSize = 6;
constexpr int kMaxRecordLength = 32767;

AudioSlotShift gSlotShift = nullptr;
AudioConfigDeviceQuery gDeviceQuery = nullptr;

int16_t Len(const uint8_t* r) { return Get16(r); }
int16_t Type(const uint8_t* r) { return Get16(r + 2); }
int16_t Index(const uint8_t* r) { return Get16(r + 4); }
// A length below 6 ends a walk too: walks advance by Len, so a zero length would loop forever and
// a negative one would step backwards.
bool IsEnd(const uint8_t* r) { return Type(r) < 0 || Len(r) < 6; }
bool IsObjectType(int t) { return t >= 64 && t <= 79; }
bool IsObject(const uint8_t* r) { return IsObjectType(Type(r)); }
bool IsHeader(const uint8_t* r) { return Type(r) == kConfigHeader; }

uint32_t HeaderFlags(const uint8_t* block) { return GetU32(block + ConfigField::Capabilities); }
int ClassCount(const uint8_t* header, int c) { return Get16(header + ConfigField::ClassCounts + 2 * c); }
int SubCapacity(const uint8_t* container, int t) { return Get16(container + ObjField::SubCapacities + 2 * t); }
// The slots a container's record holds: a stored count beyond the record's
// length (a damaged song) counts only the slots that lie inside it.
int SlotCount(const uint8_t* container) {
  const int stored = Get16(container + ConfigField::SlotCount);
  const int room = (Len(container) - ConfigField::Slots) / 4;
  return std::max(0, std::min(stored, room));
}
uint8_t* EndRecord(uint8_t* block) { return block + GetU32(block + ConfigField::UsedLength); }

// The slot of a record in its container by class (objects) or type.
int SlotOf(const uint8_t* container, int type, int index) {
  // Slots run class after class: with class counts 4 and 2, type 66 index 1 gets slot 4 + 2 + 1 =
  // 7. Sub-records count the same way through the capacities of the lower types.
  int slot = index;
  if (IsHeader(container)) {
    for (int c = 0; c < (type & 0x0F); ++c) slot += ClassCount(container, c);
  } else {
    for (int t = 0; t < type; ++t) slot += SubCapacity(container, t);
  }
  return slot;
}

// Highest index + 1 of the records of a type in the block (0 when none).
int UsedOfType(uint8_t* block, int type) {
  // Gaps count: indices 0 and 3 give 4, leaving empty slots for 1 and 2. The walk follows lengths,
  // so it works while the slot tables are out of date.
  int used = 0;
  for (uint8_t* p = block + Len(block); !IsEnd(p); p += Len(p))
    if (Type(p) == type) used = std::max(used, Index(p) + 1);
  return used;
}

// A count of 0 is a success that touches nothing; a negative count removes bytes. Lengths may
// change only after a result of 0.
int Resize(uint8_t* at, int32_t count) { return count ? InsertBytesChecked(at, count) : 0; }

// The insert slots' automation parameter ranges: 64 + 16 i .. up to the next.
void AssignInsertParamRanges(uint8_t* header, uint8_t* object) {
  const int capacity = header[ConfigField::SubCapacities + 1];
  uint8_t* previous = nullptr;
  // Each insert found first takes everything up to 127, and the next one cuts it back: inserts 0
  // and 2 end up with 64..95 and 96..127. A fifth would start at 128 and gets no range.
  for (int i = 0; i < capacity && 64 + 16 * i < 128; ++i) {
    uint8_t* insert = GetAudioObjByType(object, kInsertRec, i);
    if (!insert) continue;
    insert[6] = static_cast<uint8_t>(64 + 16 * i);
    insert[7] = 127;
    if (previous) previous[7] = static_cast<uint8_t>(64 + 16 * i - 1);
    previous = insert;
  }
}

// Refills one object's slot table from the sub-records between it and the next object or the end
// record. Offsets count from the object's own start, so they survive a move of the whole object.
// Table size and SubCapacities must already be current, as SlotOf and the bound m rely on them.
void RebuildObject(uint8_t* header, uint8_t* object) {
  const int m = SlotCount(object);
  std::memset(object + ObjField::Slots, 0, static_cast<size_t>(4 * std::max(m, 0)));
  uint8_t* p = object + Len(object);
  for (; !IsEnd(p) && !IsObject(p); p += Len(p)) {
    if (Index(p) < 0 || Type(p) > 15) continue;
    const int slot = SlotOf(object, Type(p), Index(p));
    if (slot < m) Put32(object + ObjField::Slots + 4 * slot, static_cast<uint32_t>(p - object));
  }
  Put32(object + ObjField::Extent, static_cast<uint32_t>(p - object));
  Put16(object + ObjField::Version, GetU16(header + ConfigField::Version));
  Put16(object + ObjField::Kind, GetU16(header + ConfigField::Kind));
  AssignInsertParamRanges(header, object);
}

void ShiftReferences(uint8_t* block, int slot, int delta) {
  if (gSlotShift && delta) gSlotShift(Get16(block + ConfigField::Kind), slot, delta);
}

void PutName(uint8_t* record, const char* text) {
  std::memset(record + ObjField::Name, 0, 16);
  record[ObjField::Name] = ' ';
  std::memcpy(record + ObjField::Name + 1, text, strnlen(text, 13));
}

void InitHeader(uint8_t* block, int kind) {
  std::memset(block, 0, kFreshConfigSize);
  Put16(block + ConfigField::Length, kAudioRecordFixed);
  Put16(block + ConfigField::Type, kConfigHeader);
  Put32(block + ConfigField::UsedLength, kAudioRecordFixed);
  Put16(block + ConfigField::Version, kAudioConfigVersion);
  Put16(block + ConfigField::Kind, static_cast<uint16_t>(kind));
  uint8_t* end = block + kAudioRecordFixed;
  Put16(end, kEndRecordSize);
  Put16(end + 2, 0xFFFF);
  Put16(end + 4, 0);
}

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
void Swap16At(uint8_t* p) { Put16(p, Swap16(GetU16(p))); }
void Swap32At(uint8_t* p) { Put32(p, Swap32(GetU32(p))); }

}  // namespace

AudioSlotShift& AudioSlotShiftHook() { return gSlotShift; }
AudioConfigDeviceQuery& AudioConfigDeviceHook() { return gDeviceQuery; }
void NullCallback() {}

int32_t AudioConfigObjectNumber(int kind) { return kind == 10 ? 120 : 32 + 4 * kind; }

uint8_t* GetAudioConfigOfSong(uint8_t* song, int kind) {
  if (!song || kind < 0 || kind >= kAudioKinds) return nullptr;
  uint8_t* entry = TableEntryAddress(song, kAudioConfigTable, AudioConfigObjectNumber(kind));
  if (!entry) return nullptr;
  uint8_t* o = EntryObject(song, entry);
  if (!o || o == NullObject(song)) return nullptr;
  return o;
}

uint8_t* GetAudioConfig(int kind) { return GetAudioConfigOfSong(CurrentSong(), kind); }

bool IsAudioContainer(const uint8_t* record) {
  return record && (IsHeader(record) || IsObjectType(Type(record)));
}

uint8_t* GetAudioObjByType(uint8_t* container, int type, int index) {
  if (!IsAudioContainer(container) || index < 0) return nullptr;
  if (IsHeader(container)) {
    // The index is checked against its own class: with 4 objects in class 0, index 4 would
    // otherwise reach slot 4, the first object of class 1.
    if (!IsObjectType(type) || index >= ClassCount(container, type & 0x0F)) return nullptr;
  } else if (type < 0 || type > 15 || index >= SubCapacity(container, type)) {
    return nullptr;
  }
  return GetAudioObjBySlot(container, SlotOf(container, type, index));
}

uint8_t* GetAudioObjBySlot(uint8_t* container, int slot) {
  if (!IsAudioContainer(container) || slot < 0 || slot >= SlotCount(container)) return nullptr;
  // Offset 0 marks an empty slot; no record can have it, since the container itself starts there.
  const int32_t at = Get32(container + ConfigField::Slots + 4 * slot);
  return at > 0 ? container + at : nullptr;
}

int AudioObjGlobalIndex(const uint8_t* container, const uint8_t* record) {
  return SlotOf(container, Type(record), Index(record));
}

// Type bit 3 selects pair numbering: index 1 gives "Track 2" for type 64 and "Track 3-4" for type
// 72. The buffer needs 14 bytes; text is cut to 13 characters.
void DefaultAudioObjectName(int type, int index, char* name) {
  static const char* const kPrefix[6] = {"Track ", "Input ", "", "Instrument ", "Output ", "Effect "};
  const int cls = type & 0x07;
  const char* prefix = cls < 6 ? kPrefix[cls] : "";
  const size_t n = std::strlen(prefix);
  const char* sep = (n && (prefix[n - 1] == ' ' || prefix[n - 1] == '#' || prefix[n - 1] == '/')) ? "" : " ";
  char text[48];
  if (type & 0x08)
    std::snprintf(text, sizeof text, "%s%s%d-%d", prefix, sep, 2 * index + 1, 2 * index + 2);
  else
    std::snprintf(text, sizeof text, "%s%s%d", prefix, sep, index + 1);
  std::memset(name, 0, 14);
  std::memcpy(name, text, strnlen(text, 13));
}

// Clears the record's full length, so r needs 36 bytes, 68 for an insert, 176 for a record path
// and kAudioRecordFixed for a container. Without a block the flags and input capacities count as 0
// and the kind as -1.
void InitAudioRecord(const uint8_t* block, uint8_t* r, int type, int index) {
  const uint32_t flags = block ? HeaderFlags(block) : 0;
  const int kind = block ? Get16(block + ConfigField::Kind) : -1;
  int length = 36;
  if (type == kInsertRec) length = 68;
  if (type == kRecordPathRec) length = 176;
  if (IsObjectType(type) || type == kConfigHeader) length = kAudioRecordFixed;
  std::memset(r, 0, static_cast<size_t>(length));
  Put16(r, static_cast<uint16_t>(length));
  Put16(r + 2, static_cast<uint16_t>(type));
  Put16(r + 4, static_cast<uint16_t>(index));
  switch (type) {
    case kConfigHeader:
      Put32(r + ConfigField::UsedLength, kAudioRecordFixed);
      Put16(r + ConfigField::Version, kAudioConfigVersion);
      return;
    case kInsertRec:
      Put16(r + 12, 0xFFFF);
      return;
    case kEqBandRec:
      r[15] = 64;
      r[11] = index == 0 ? 72 : 108;
      r[13] = index == 0 ? 42 : 84;
      if (kind == 0) r[9] = 2;
      r[18] = 1;
      return;
    case kRecordPathRec:
      r[6] = 2;
      return;
    default:
      break;
  }
  if (!IsObjectType(type)) return;
  const int cls = type & 0x0F;
  if (block) {
    Put16(r + ObjField::Version, GetU16(block + ConfigField::Version));
    Put16(r + ObjField::Kind, GetU16(block + ConfigField::Kind));
  }
  char name[14] = {};
  DefaultAudioObjectName(type, index, name);
  PutName(r, name);
  if (cls == 0 || cls == 3 || cls == 5 || cls == 8 || cls == 11 || cls == 13) r[ObjField::Level] = 90;
  r[ObjField::Pan] = 64;
  // Mono outputs, and mono buses without the second-send capability, alternate between the pan
  // ends: index 0 gets 0, index 1 gets 127, index 2 gets 0 again.
  if (type == kMonoOutput || (type == kMonoBus && !(flags & kCapSecondSend)))
    r[ObjField::Pan] = static_cast<uint8_t>(index % 2 ? 127 : 0);
  Put16(r + ObjField::Output, 0);
  Put16(r + ObjField::Input, 0xFFFF);
  if (type == kMonoTrack || type == kMonoInput) {
    const int inputs = block ? Get16(block + ConfigField::ClassCapacities + 2 * 1) : 0;
    // With a capacity of 8, index 7 gets input 7 and index 8 keeps 0xFFFF.
    if (index < inputs) Put16(r + ObjField::Input, static_cast<uint16_t>(index));
  } else if (type == kStereoTrack || type == kStereoInput) {
    const int inputs = block ? Get16(block + ConfigField::ClassCapacities + 2 * 9) : 0;
    if (index < inputs) Put16(r + ObjField::Input, static_cast<uint16_t>(index));
  }
  if (type == kMonoBus) {
    if (kind == 0) Put16(r + ObjField::Output, 0xFFFF);
    if (flags & kCapSplitsStereo) r[ObjField::InputMode] = 1;
  }
}

// Recomputes offsets and extents but resizes no table, so counts and capacities must be right
// beforehand. Passing the header redoes the whole block and its used length; passing an object
// refreshes just that one.
void RebuildAudioIndex(uint8_t* header, uint8_t* container) {
  if (!IsAudioContainer(container)) return;
  if (container != header) {
    RebuildObject(header, container);
    return;
  }
  const int n = SlotCount(header);
  std::memset(header + ConfigField::Slots, 0, static_cast<size_t>(4 * std::max(n, 0)));
  uint8_t* p = header + Len(header);
  while (!IsEnd(p)) {
    if (!IsObject(p)) {
      p += Len(p);  // a sub-record in front of every object
      continue;
    }
    // Has to come first: it writes the extent by which the loop then steps over the object and its
    // sub-records.
    RebuildObject(header, p);
    const int slot = SlotOf(header, Type(p), Index(p));
    if (Index(p) >= 0 && slot < n) Put32(header + ConfigField::Slots + 4 * slot, static_cast<uint32_t>(p - header));
    p += Get32(p + ObjField::Extent);
  }
  Put32(header + ConfigField::UsedLength, static_cast<uint32_t>(p - header));
}

// Takes the used length apart twice, by single records and by header plus object extents; both
// remainders must be 0. With 500 bytes used, a 200-byte header and one object of extent 264 leave
// 36 in containers, which sets bit 0. Unknown types set bit 1.
int CheckAudioConfig(uint8_t* block) {
  if (!block) return 0;
  const int32_t used = Get32(block + ConfigField::UsedLength);
  int64_t records = used, containers = used;
  bool unknown = false;
  uint8_t* p = block;
  for (; !IsEnd(p); p += Len(p)) {
    records -= Len(p);
    if (IsHeader(p))
      containers -= Len(p);
    else if (IsObject(p))
      containers -= Get32(p + ObjField::Extent);
    else if (Type(p) > 7)
      unknown = true;
  }
  int result = 0;
  if (records != 0 || containers != 0) {
    AlertBox(1, "[1][Audio configuraton|is damaged.][BAD]");
    result |= 1;
  }
  if (unknown) {
    AlertBox(1, "[1][Audio configuraton|contains unknown items.][Continue]");
    result |= 2;
  }
  return result;
}

void RecountAudioConfig(uint8_t* block) {
  if (!block || !IsHeader(block)) return;
  const int kind = Get16(block + ConfigField::Kind);
  StructLock();
  // Sub-record capacities, the same for every object.
  const uint32_t flags = HeaderFlags(block);
  const AudioConfigDevice device = gDeviceQuery ? gDeviceQuery(kind) : AudioConfigDevice{};
  int m = 0;
  for (int t = 0; t < 16; ++t) {
    const int used = UsedOfType(block, t);
    int capacity = used;
    if ((t == 0 && (flags & kCapDeviceSends)) || (t == 1 && (flags & kCapDeviceInserts))) {
      // While the device is closed, the capacity stored by the last recount stands in for its
      // count, so it is read here before being overwritten below.
      const int n = device.open ? (t == 0 ? device.sendCount : device.insertCount)
                                : block[ConfigField::SubCapacities + t];
      // One free slot is kept beyond the used ones as long as the device has it: 3 used of 8 give
      // 4, 8 of 8 give 8. The lines below raise small results, so a block without sends still gets
      // 2 send slots from a device with more than one.
      capacity = n >= used + 1 ? used + 1 : used;
      if (t == 0 && capacity < 2 && n > 1) capacity = 2;
      if (t == 1 && capacity < 3 && n > 2) capacity = 3;
    }
    block[ConfigField::SubCapacities + t] = static_cast<uint8_t>(capacity);
    m += capacity;
  }
  // Every object gets a slot table of m entries.
  for (uint8_t* p = block + Len(block); !IsEnd(p); p += Len(p)) {
    if (!IsObject(p)) continue;
    const int delta = 4 * (m - SlotCount(p));
    // Growing inserts behind the last entry, shrinking cuts from entry m on: going from 5 entries
    // to 3 removes 8 bytes at offset 12 of the table. Count and lengths change only if the bytes
    // did, and the new Len must be stored before the walk steps on.
    if (delta && Resize(p + ObjField::Slots + (delta > 0 ? 4 * SlotCount(p) : 4 * m), delta) == 0) {
      Put16(p + ObjField::SlotCount, static_cast<uint16_t>(m));
      Put16(p, static_cast<uint16_t>(Len(p) + delta));
      Put32(block + ConfigField::UsedLength, static_cast<uint32_t>(Get32(block + ConfigField::UsedLength) + delta));
    }
    for (int t = 0; t < 16; ++t) Put16(p + ObjField::SubCapacities + 2 * t, block[ConfigField::SubCapacities + t]);
  }
  // Object counts per class and the header's slot table.
  int n = 0;
  for (int c = 0; c < 16; ++c) {
    const int count = UsedOfType(block, 64 + c);
    Put16(block + ConfigField::ClassCounts + 2 * c, static_cast<uint16_t>(count));
    n += count;
  }
  const int old = SlotCount(block);
  if (n != old) {
    const int delta = 4 * (n - old);
    // The header's table lies in front of all objects, so resizing it moves every one of them and
    // leaves the offsets wrong until the rebuild below.
    if (Resize(block + ConfigField::Slots + 4 * (delta > 0 ? old : n), delta) == 0) {
      Put16(block + ConfigField::SlotCount, static_cast<uint16_t>(n));
      Put16(block, static_cast<uint16_t>(Len(block) + delta));
      Put32(block + ConfigField::UsedLength, static_cast<uint32_t>(Get32(block + ConfigField::UsedLength) + delta));
    }
  }
  RebuildAudioIndex(block, block);
  StructUnlock();
  CheckAudioConfig(block);
}

// Creates an empty block if the song has none; that one already carries the current version and
// skips the conversion. Use the returned address, which is looked up again after the rebuild.
uint8_t* UpgradeAudioConfig(int kind) {
  uint8_t* song = CurrentSong();
  if (!song || kind < 0 || kind >= kAudioKinds) return nullptr;
  uint8_t* block = GetAudioConfig(kind);
  if (!block) {
    StructLock();
    block = SeqObjectForWrite(kAudioConfigTable, AudioConfigObjectNumber(kind), kFreshConfigSize);
    StructUnlock();
    if (!block || block == NullObject(song)) return nullptr;
    InitHeader(block, kind);
  }
  const uint16_t version = GetU16(block + ConfigField::Version);
  if (version != kAudioConfigVersion) {
    if (version > 3 && version < 256) {
      AlertBox(1, "[1][Audio configuration|was created|with a newer ^P version.|][Ok]");
    } else if (version >= 256) {
      Swap32At(block + ConfigField::UsedLength);
    } else if (version == 1 || version == 2) {
      Put32(block + ConfigField::UsedLength, static_cast<uint32_t>(Get32(block + ConfigField::UsedLength) - 6));
    }
    // Everything the block held is discarded: cut it back to a fresh header
    // and the end record. Its extent is what the song says the object spans
    // (the stored used length of an unknown version is not trusted).
    const int32_t span = ObjectSpan(song, block);
    // InitHeader writes kFreshConfigSize bytes, so the object is cut or stretched to that size
    // first; with a shorter span it would overwrite what follows in the song.
    StructLock();
    if (span > kFreshConfigSize)
      InsertBytesChecked(block + kFreshConfigSize, -(span - kFreshConfigSize));
    else if (span < kFreshConfigSize)
      InsertBytesChecked(block + std::max(span, 0), kFreshConfigSize - std::max(span, 0));
    StructUnlock();
    InitHeader(block, kind);
  }
  RebuildAudioConfig(block);
  return GetAudioConfig(kind);
}

// Adds or replaces one record and returns its address in the block, or null. Objects go only into
// the header, sub-records only into an object. The record should lie outside the block, as
// deleting and inserting can shift bytes before it is copied.
uint8_t* InsertAudioRecord(uint8_t* block, uint8_t* container, const uint8_t* record) {
  if (!block || !IsAudioContainer(container)) return nullptr;
  const int type = Type(record), index = Index(record), length = Len(record);
  const bool object = IsObjectType(type);
  if (object != IsHeader(container) || length < 6) return nullptr;
  const int32_t containerAt = static_cast<int32_t>(container - block);
  const int containerType = Type(container), containerIndex = Index(container);
  if (uint8_t* existing = GetAudioObjByType(container, type, index)) {
    // A sub-record of equal length is overwritten in place: nothing moves, so no recount is
    // needed. An existing object is instead removed together with its sub-records.
    if (Len(existing) == length && !IsAudioContainer(existing)) {
      std::memcpy(existing, record, static_cast<size_t>(length));
      return existing;
    }
    container = DeleteAudioRecord(block, container, existing);
    if (!container) return nullptr;
  }
  uint8_t* at = object ? EndRecord(block) : container + Get32(container + ObjField::Extent);
  if (InsertBytesChecked(at, length) != 0) return nullptr;
  std::memcpy(at, record, static_cast<size_t>(length));
  Put32(block + ConfigField::UsedLength, static_cast<uint32_t>(Get32(block + ConfigField::UsedLength) + length));
  if (!object) Put32(container + ObjField::Extent, static_cast<uint32_t>(Get32(container + ObjField::Extent) + length));
  (void)containerAt;
  const int slotsBefore = SlotCount(block);
  RecountAudioConfig(block);
  if (object) {
    uint8_t* found = GetAudioObjByType(block, type, index);
    // With class counts 4 and 2, a new class 0 index 4 takes slot 4 and the total goes from 6 to
    // 7, so the hook gets slot 4 and +1. Filling a gap leaves the total alone and reports nothing.
    if (found && block[ConfigField::Populated] && SlotCount(block) != slotsBefore)
      ShiftReferences(block, AudioObjGlobalIndex(block, found), SlotCount(block) - slotsBefore);
    return found;
  }
  // The recount may have resized tables in front of this object, so it is found anew by type and
  // index rather than through container.
  uint8_t* owner = GetAudioObjByType(block, containerType, containerIndex);
  return owner ? GetAudioObjByType(owner, type, index) : nullptr;
}

// Returns the container's address after the change, or the pointer passed in when nothing was
// deleted. An object goes with its whole extent, sub-records included.
uint8_t* DeleteAudioRecord(uint8_t* block, uint8_t* container, uint8_t* record) {
  if (!block || !IsAudioContainer(container) || !record) return container;
  const int containerType = Type(container), containerIndex = Index(container);
  uint8_t* found = GetAudioObjByType(container, Type(record), Index(record));
  if (found != record || record == block) return container;
  const bool object = IsObject(record);
  const int32_t size = object ? Get32(record + ObjField::Extent) : Len(record);
  if (size <= 0) return container;
  // Taken before the bytes go, since it reads the record and the old class counts. Removing index
  // 4 of 5 shifts by -1; removing index 2 leaves a gap, so the total stays and nothing shifts.
  const int slot = AudioObjGlobalIndex(container, record);
  const int slotsBefore = SlotCount(block);
  if (InsertBytesChecked(record, -size) != 0) return container;
  Put32(block + ConfigField::UsedLength, static_cast<uint32_t>(Get32(block + ConfigField::UsedLength) - size));
  if (!object) Put32(container + ObjField::Extent, static_cast<uint32_t>(Get32(container + ObjField::Extent) - size));
  RecountAudioConfig(block);
  if (object && SlotCount(block) != slotsBefore) ShiftReferences(block, slot, SlotCount(block) - slotsBefore);
  if (IsHeader(block) && containerType == kConfigHeader) return block;
  return GetAudioObjByType(block, containerType, containerIndex);
}

// Inserts count bytes at position, or removes them when count is negative; a resulting length
// outside 6..32767 is refused with -1. No record appears or vanishes, so table sizes hold and
// rebuilding the offsets is enough.
int ResizeAudioRecord(uint8_t* block, uint8_t* record, int32_t position, int32_t count, const uint8_t* source) {
  if (!block || !record) return -1;
  if (Len(record) + count > kMaxRecordLength || Len(record) + count < 6) return -1;
  // The object a sub-record belongs to: the last object in front of it.
  uint8_t* owner = nullptr;
  // Must run before the resize, as the walk steps by lengths that moved bytes would no longer
  // match.
  for (uint8_t* p = block + Len(block); !IsEnd(p) && p < record; p += Len(p))
    if (IsObject(p)) owner = p;
  if (int r = Resize(record + position, count)) return r;
  if (source && count > 0) std::memcpy(record + position, source, static_cast<size_t>(count));
  Put16(record, static_cast<uint16_t>(Len(record) + count));
  Put32(block + ConfigField::UsedLength, static_cast<uint32_t>(Get32(block + ConfigField::UsedLength) + count));
  if (owner && owner != record)
    Put32(owner + ObjField::Extent, static_cast<uint32_t>(Get32(owner + ObjField::Extent) + count));
  RebuildAudioIndex(block, block);
  return 0;
}

// ---- Byte order --------------------------------------------------------------------

uint8_t* SwapShorts(uint8_t* address, int32_t count) {
  for (int32_t i = 0; i < count; ++i, address += 2) Swap16At(address);
  return address;
}

uint8_t* SwapLongs(uint8_t* address, int32_t count) {
  for (int32_t i = 0; i < count; ++i, address += 4) Swap32At(address);
  return address;
}

// Each layout character is a signed item size: 4 and 2 are copied and swapped, others, such as -4,
// are copied unchanged. Sizes 2, -4, 4 with a count of 8 convert six bytes, then stop because only
// 2 remain. Returns the address behind the output.
uint8_t* CopySwapLayout(uint8_t* destination, const uint8_t* source, const char* layout, int32_t count) {
  for (; *layout; ++layout) {
    const int k = static_cast<signed char>(*layout);
    const int n = k < 0 ? -k : k;
    if (count < n) break;
    std::memmove(destination, source, static_cast<size_t>(n));
    if (k == 4) Swap32At(destination);
    if (k == 2) Swap16At(destination);
    destination += n;
    source += n;
    count -= n;
  }
  return destination;
}

// Converts in place only if the header shows type 192 and version 3 in swapped order (0xC000 and
// 0x0300), so a second call leaves a converted block alone. The length word is the exception: it
// must be in host order already on entry.
void SwapAudioConfig(uint8_t* block) {
  uint8_t* song = CurrentSong();
  if (!block || (song && block == NullObject(song))) return;
  if (Get16(block) < kAudioRecordFixed || GetU16(block + 2) != 0xC000 || GetU16(block + 4) != 0 ||
      GetU16(block + ConfigField::Version) != 0x0300)
    return;
  Swap16At(block);  // back to the stored order, like every other word
  for (uint8_t* p = block;;) {
    // These words come first because type, length and index decide how the rest is laid out and
    // where the next record starts. The end record's words are swapped too before the loop ends.
    SwapShorts(p, 3);
    if (Type(p) < 0 || Len(p) < 6 || Index(p) < 0) break;
    const int type = Type(p);
    // Bit 0x40 is set in object types 64 to 79 and in the header's 192, so both take this path.
    if (type & 0x40) {
      Swap16At(p + 6);
      Swap32At(p + 8);
      Swap16At(p + 12);
      Swap16At(p + 14);
      SwapShorts(p + 18, 17);
      Swap32At(p + 68);
      Swap32At(p + 72);
      if (type == kConfigHeader)
        SwapShorts(p + 84, 16);
      else if ((type >= 64 && type <= 70) || (type >= 72 && type <= 77))
        SwapShorts(p + 84, 2);
      SwapLongs(p + ConfigField::Slots, std::max<int>(SlotCount(p), 0));
    } else if (type == kSendRec) {
      Swap16At(p + 6);
      Swap16At(p + 12);
      Swap16At(p + 14);
    } else if (type == kInsertRec) {
      SwapShorts(p + 8, 3);
      SwapLongs(p + 28, 3);
      Swap16At(p + 42);
      SwapLongs(p + 44, 2);
      int n = Get16(p + 10);
      if (n < 0) {
        n = 0;
        Put16(p + 10, 0);
      }
      uint8_t* e = p + 68;
      // Entries take 12 bytes each from offset 68, and the record's end overrules a larger count:
      // with 92 bytes and a count of 5, only the entries at 68 and 80 are swapped.
      for (int i = 0; i < n && e + 12 <= p + Len(p); ++i, e += 12) {
        SwapLongs(e, 2);
        SwapShorts(e + 8, 2);
      }
    } else if (type == kEqBandRec) {
      Swap16At(p + 6);
    }
    p += Len(p);
  }
  RebuildAudioIndex(block, block);
  CheckAudioConfig(block);
}

// Works through the slot tables, so it reaches listed objects only; kinds without a configuration
// and empty slots are skipped.
void ResetAudioObjectMarks() {
  for (int kind = 0; kind < kAudioKinds; ++kind) {
    uint8_t* block = GetAudioConfig(kind);
    if (!block) continue;
    for (int s = 0; s < SlotCount(block); ++s)
      if (uint8_t* o = GetAudioObjBySlot(block, s)) Put16(o + ObjField::Mark, 0);
  }
}
