/*
 * Fits the audio configuration blocks stored in a song to the devices that are open.
 * RebuildAudioConfig repairs the stored records, takes over the device's capabilities and
 * capacities, splits stereo objects where the device wants mono ones, adds missing objects and
 * then sets up each object's flags, sends and bands. PrepareSongAudio copies the settings of
 * another device to the active one when the song does not use the active one, and then points the
 * song's environment objects at it. Inserting or deleting a record can move what lies behind it,
 * so objects are named by kind, type and index and looked up again after such a change.
 */
#include "kestrom/audio/AudioReconcile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Indexed by device kind. EnsureEqBand reads it: a count above 0 keeps it from adding any band
// after the first.
constexpr int kEqTypeCount[kAudioKinds] = {5, 1, 9, 0, 0, 1, 1, 0, 1, 1, 1};
constexpr uint32_t kTemb = 0x424D4554;  // 'TEMB' as stored
AudioEnvMove gEnvMove = nullptr;

int KindOf(const uint8_t* block) { return Get16(block + ConfigField::Kind); }
int Count(const uint8_t* block, int c) { return Get16(block + ConfigField::ClassCounts + 2 * c); }
uint32_t Flags(const uint8_t* r) { return GetU32(r + ConfigField::Capabilities); }
bool PcOrAsio(int kind) { return kind == kKindPcAv || kind == kKindAsio; }
// The block of a kind again (insertions move what lies behind them).
uint8_t* Again(int kind) { return GetAudioConfig(kind); }
uint8_t* Obj(int kind, int type, int index) {
  uint8_t* b = Again(kind);
  return b ? GetAudioObjByType(b, type, index) : nullptr;
}

// Finds the owner afresh, so callers may have inserted or deleted records since they last held a
// pointer to it. Null when the object does not exist.
uint8_t* InsertSub(int kind, int type, int index, const uint8_t* record) {
  uint8_t* o = Obj(kind, type, index);
  return o ? InsertAudioRecord(Again(kind), o, record) : nullptr;
}

// The channel record that stands for an object on the open device.
ChannelRec* ChannelOf(int kind, int type, int index) {
  // The low three bits of the type select the class of channel records and bit 3 marks a stereo
  // object, which starts at twice its index: stereo track 3 begins at channel 6.
  const int cls = type & 0x07;
  const int channel = (type & 0x08) ? 2 * index : index;
  int n = 0;
  ChannelRec* r = DeviceChannelRecs(kind, cls, &n);
  return r && channel < n ? &r[channel] : nullptr;
}

// Applies only while the block has at most one stereo output. RebuildAudioConfig has to call it
// again after rewriting an object's capabilities, because that write drops the bit set here.
void StereoOutputRule(uint8_t* block, uint8_t* o) {
  if (Get16(o + 2) == kStereoOutput && Count(block, 12) <= 1) {
    Put32(o + ObjField::Capabilities, Flags(o) | 0x00080000);
    o[ObjField::OutputFlags] &= 0x02;
  }
}

void Normalise(uint8_t* block) {
  const int kind = KindOf(block);
  // The block's first word is the offset of its first record; each record begins with its size and
  // then its type. A negative type ends the walk, and so does a size below 6, without which a size
  // of 0 would loop forever. The changes are made in place, so the walk's pointer stays valid.
  for (uint8_t* p = block + Get16(block); Get16(p + 2) >= 0 && Get16(p) >= 6; p += Get16(p)) {
    const int type = Get16(p + 2);
    // Byte 18 is read as signed, so 0 and 128 to 255 all count as unset and become 1; a band with
    // a positive value keeps its settings.
    if (type == kEqBandRec && static_cast<int8_t>(p[18]) <= 0) {
      if (kind == 2) p[9] = 6;
      if (kind == 0) p[9] = 2;
      p[18] = 1;
    } else if (type == kRecordPathRec) {
      p[7] &= static_cast<uint8_t>(~0x08);
    } else if ((type == kMonoTrack || type == kStereoTrack) && (p[ObjField::LevelsSwapped] & 0x02)) {
      // Clearing the mark together with the swap makes a second run leave the levels alone.
      std::swap(p[ObjField::Level], p[ObjField::Level2]);
      p[ObjField::LevelsSwapped] &= static_cast<uint8_t>(~0x02);
    } else if (type == kStereoOutput) {
      StereoOutputRule(block, p);
    }
  }
}

// Null unless the number is positive, lies at least four below the table size and leads to a real
// audio object. With a table of 100, number 96 is the last one accepted.
uint8_t* AudioEnv(int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song || number <= 0 || number + 4 > TableSize(kEnvTable)) return nullptr;
  uint8_t* env = GetEnvObject(number);
  return env && env != NullObject(song) && env[EnvField::Type] == kAudioEnvType ? env : nullptr;
}

bool IsInputOrOutput(int type) {
  return type == kMonoInput || type == kStereoInput || type == kMonoOutput || type == kStereoOutput;
}

constexpr int kPlugInEntrySize = 132;
// Further names are left out of the alerts, but their inserts are still marked as not available.
constexpr int kMaxMissingNames = 50;

// `users` counts the inserts on objects in use. `format` stays 0 unless the device has the plug-in
// in another format; it then packs the insert's two format bytes, so 1 and 2 give 18.
struct MissingPlugIn {
  std::string name;
  int users = 0;
  int format = 0;
};

}  // namespace

AudioEnvMove& AudioEnvMoveHook() { return gEnvMove; }

// An environment object stores its slot plus one, 0 meaning none, so slot 4 is looked for as 5.
// SplitStereoObjects uses the returned count to learn whether the stereo object was shown at all.
int MoveEnvSlots(int kind, int fromSlot, int toSlot) {
  int moved = 0;
  ForEachAudioObject([&](int32_t, uint8_t* env) {
    if (env[AudioEnvField::Device] == kind && env[AudioEnvField::Slot] == fromSlot + 1) {
      env[AudioEnvField::Slot] = static_cast<uint8_t>(toSlot + 1);
      ++moved;
    }
  });
  return moved;
}

// Keeps environment objects on the same audio object when slots are inserted or removed. With slot
// 5 and delta -2, slots 4 and 5 are gone: slot 6 becomes 4, objects on 4 or 5 show nothing, and
// slot 3 and below stay.
void ShiftEnvSlots(int kind, int slot, int delta) {
  ForEachAudioObject([&](int32_t, uint8_t* env) {
    if (env[AudioEnvField::Device] != kind || env[AudioEnvField::Slot] == 0) return;
    const int s = env[AudioEnvField::Slot] - 1;
    if (delta > 0 && s >= slot) {
      // The stored value is a single byte, hence the limit of 255.
      env[AudioEnvField::Slot] = static_cast<uint8_t>(std::min(s + delta + 1, 255));
    } else if (delta < 0 && s > slot) {
      env[AudioEnvField::Slot] = static_cast<uint8_t>(s + delta + 1);
    } else if (delta < 0 && s > slot + delta) {
      // The slot it showed is gone: it shows nothing rather than the object
      // that moved into its place.
      env[AudioEnvField::Slot] = 0;
    }
  });
}

// Until this has run, SplitStereoObjects has no move hook and copies no stereo settings to the
// mono objects.
void InstallAudioEnvironmentLinks() {
  AudioEnvMoveHook() = &MoveEnvSlots;
  AudioSlotShiftHook() = &ShiftEnvSlots;
}

// Keeps the type and index of the object shown and changes only the device; false when the
// environment object shows none.
bool MoveEnvToDevice(uint8_t* env, int kind) {
  const uint8_t* o = GetAudioObjectOfEnv(env);
  if (!o) return false;
  return PointEnvAtAudioObject(env, kind, Get16(o + 2), Get16(o + 4));
}

// Looks for the environment object that shows the right half of the stereo track shown by `a`:
// stereo track 3 has its right half on mono track 7 of the same device. Returns 0 when `a` shows
// no stereo track, when `b` already shows that half, or when none is found.
int32_t FindRightPartnerEnv(int32_t a, int32_t b) {
  const uint8_t* ea = AudioEnv(a);
  const uint8_t* s = ea ? GetAudioObjectOfEnv(ea) : nullptr;
  if (!s || Get16(s + 2) != kStereoTrack) return 0;
  const int kind = ea[AudioEnvField::Device];
  const int right = 2 * Get16(s + 4) + 1;
  auto onRight = [&](const uint8_t* env) {
    const uint8_t* o = env ? GetAudioObjectOfEnv(env) : nullptr;
    return o && env[AudioEnvField::Device] == kind && Get16(o + 2) == kMonoTrack && Get16(o + 4) == right;
  };
  if (onRight(AudioEnv(b))) return 0;
  const AudioDevice* d = GetAudioDevice(kind);
  // On a device with interleaved files no partner is looked for if it plays stereo pairs or the
  // track lacks flag 0x200.
  if (d && (d->featureFlags & kFeatureInterleaved) && (PlaysStereoPairs(d) || !(Flags(s) & 0x200))) return 0;
  int32_t found = 0;
  ForEachAudioObject([&](int32_t n, uint8_t* env) {
    if (!found && onRight(env)) found = n;
  });
  return found;
}

bool SamePlugin(const uint8_t* insert, const uint8_t* entry, bool withFormat) {
  if (GetU16(insert + 2) != GetU16(entry + 2)) return false;
  if (withFormat && (insert[14] != entry[14] || insert[15] != entry[15])) return false;
  for (int field : {28, 32, 36})
    if (GetU32(insert + field) != GetU32(entry + field)) return false;
  // For such entries the identity words compared above are enough. All others must also agree in
  // the 16 bytes at 52, so an insert passed here needs at least 68 bytes.
  if (GetU32(entry + 52) == 0 && GetU32(entry + 28) != 2 && GetU32(entry + 36) != 0) return true;
  return std::memcmp(insert + 52, entry + 52, 16) == 0;
}

// Matches each insert of the block with the open device's plug-in lists. One that is found takes
// over the entry's number and flags; one that is not stays in the song but gets a number behind
// the ordinary entries and is named in an alert.
void CheckPluginAvailability(const AudioDevice* device, uint8_t* block) {
  if (!device || !block) return;
  const int kind = KindOf(block);
  const bool pcOrAsio = PcOrAsio(device->kind);
  std::vector<MissingPlugIn> missing;
  bool inUse = false;
  for (uint8_t* p = block + Get16(block); Get16(p + 2) >= 0 && Get16(p) >= 6; p += Get16(p)) {
    const int type = Get16(p + 2);
    if (type >= kMonoTrack) {
      // An object's record comes before its sub-records, so this mark holds for the inserts that
      // follow until the next object.
      inUse = p[ObjField::UseMark] != 0;
      continue;
    }
    // 68 bytes is the reach of SamePlugin's last comparison (52 + 16). Inserts with a negative
    // number are left as they are.
    if (type != kInsertRec || Get16(p) < 68 || Get16(p + 12) < 0) continue;
    const uint32_t flags = GetU32(p + 44);
    const uint8_t* list = static_cast<const uint8_t*>(device->stereoPlugIns);
    int length = device->stereoPlugInCount;
    if ((flags & 0x08000000) && pcOrAsio) {
      list = static_cast<const uint8_t*>(device->thirdPlugIns);
      length = device->thirdPlugInCount;
    } else if (p[14] == 1) {
      list = static_cast<const uint8_t*>(device->monoPlugIns);
      length = device->monoPlugInCount;
    }
    if (!list) length = 0;
    const uint8_t* match = nullptr;
    bool withoutFormat = false;
    for (int e = 0; e < length && !match; ++e) {
      const uint8_t* entry = list + e * kPlugInEntrySize;
      // Only a match in the same format ends the search. One in another format is merely
      // remembered, so that the alert can name the format that is lacking.
      if (SamePlugin(p, entry, true)) match = entry;
      else if (SamePlugin(p, entry, false)) withoutFormat = true;
    }
    if (match) {
      Put16(p + 12, GetU16(match + 12));
      Put16(p + 42, GetU16(match + 42));
      // Bytes 40 and 41 refer to another object, as class and index; 1 and 3 mean type 65, index
      // 3. A reference to an object that does not exist is cleared.
      if (p[40] && !GetAudioObjByType(block, 64 + p[40], p[41])) p[40] = p[41] = 0;
      // On these kinds bits 8 to 23 belong to the song and the rest to the device: 0x11223344 in
      // the insert and 0xAABBCCDD in the entry give 0xAA2233DD.
      const uint32_t own = 0x00FFFF00;
      Put32(p + 44, pcOrAsio ? (flags & own) | (GetU32(match + 44) & ~own) : GetU32(match + 44));
      continue;
    }
    // Entries flagged 0x04000000 at the end of the list are not counted, except on kind 0 where
    // the full length is used. With 10 entries, the last 2 of them flagged, the insert gets number
    // 8.
    int trailing = 0;
    if (device->kind != 0)
      for (int e = length - 1; e >= 0 && (GetU32(list + e * kPlugInEntrySize + 44) & 0x04000000); --e) ++trailing;
    Put16(p + 12, static_cast<uint16_t>(length - trailing));
    Put16(p + 42, 0xFFFF);
    // The name field holds 12 bytes and need not end in a zero, so the length is bounded.
    const std::string name(reinterpret_cast<const char*>(p + 16), strnlen(reinterpret_cast<const char*>(p + 16), 12));
    auto it = std::find_if(missing.begin(), missing.end(), [&](const MissingPlugIn& m) { return m.name == name; });
    if (it == missing.end()) {
      if (missing.size() >= kMaxMissingNames) continue;
      missing.push_back({name});
      it = missing.end() - 1;
    }
    if (inUse) {
      ++it->users;
      if (withoutFormat) it->format = p[14] * 16 + p[15];
    }
  }
  for (const MissingPlugIn& m : missing) {
    // Plug-ins found only on objects that are not in use raise no alert.
    if (m.users == 0) continue;
    // The packed formats: 17 is 1 and 1, 18 is 1 and 2, 34 is 2 and 2. Anything else, such as 0,
    // adds no line to the alert.
    const char* type = m.format == 17   ? "of type mono-mono|"
                       : m.format == 18 ? "of type mono-stereo|"
                       : m.format == 34 ? "of type stereo-stereo|"
                                        : "";
    AlertFormat(1, "[1][&:|Plug-In|\"@\"|&not available!][OK]", {DeviceKindLabel(kind), m.name.c_str(), type});
  }
}

// Called after an object of class `c` was added at index `a`: references that counted past that
// place move up by one, so they still mean the same object.
void RenumberAfterInsert(uint8_t* block, int c, int a) {
  const int monoOut = Count(block, 4), monoBus = Count(block, 5), stereoOut = Count(block, 12);
  for (int s = 0; s < Get16(block + ConfigField::SlotCount); ++s) {
    uint8_t* o = GetAudioObjBySlot(block, s);
    if (!o) continue;
    const int type = Get16(o + 2);
    const int cls = type & 0x0F;
    auto bump = [&](int field) {
      // Negative values, which refer to nothing, stay below `a` and are not touched.
      const int v = Get16(o + field);
      if (v >= a) Put16(o + field, static_cast<uint16_t>(v + 1));
    };
    if (c == 1 && type == kMonoTrack) bump(ObjField::Input);
    if (c == 9 && type == kStereoTrack) bump(ObjField::Input);
    // Output numbers count the stereo outputs first and the buses behind them, so a new stereo
    // output moves every bus number up.
    if (c == 12 && (cls == 0 || cls == 1 || cls == 5 || cls == 8 || cls == 9 || cls == 13)) bump(ObjField::Output);
    // Sends: the destinations at or behind the new one move up.
    int at = -1;
    if (!(type & 0x08)) {
      if (c == 4) at = a;
      if (c == 5) at = monoOut + a;
      if (c == 12) at = monoOut + monoBus + a;
      if (c == 13) at = monoOut + monoBus + stereoOut + a;
    } else {
      if (c == 12) at = a;
      if (c == 13) at = stereoOut + a;
    }
    // `at` is the new object's place in the joined list of send destinations. With 8 mono outputs,
    // 4 mono buses and a third stereo output added at index 2 it is 14: destination 14 becomes 15
    // while 13 stays.
    if (at < 0) continue;
    for (int j = 0; j < Get16(o + ObjField::SubCapacities); ++j)
      if (uint8_t* send = GetAudioObjByType(o, kSendRec, j)) {
        const int d = Get16(send + 12);
        if (d >= at) Put16(send + 12, static_cast<uint16_t>(d + 1));
      }
  }
}

// Ties send `n` to bus `n`. Destinations count the outputs first, so with 8 mono outputs send 2 of
// a mono object goes to 10. A send already there is redirected and its byte 9 cleared only if it
// points elsewhere.
void EnsureSend(uint8_t* block, int type, int index, int n) {
  const int kind = KindOf(block);
  if (!PcOrAsio(kind)) return;
  uint8_t* o = GetAudioObjByType(block, type, index);
  if (!o) return;
  const int destination = ((type & 0x08) ? Count(block, 12) : Count(block, 4)) + n;
  if (uint8_t* send = GetAudioObjByType(o, kSendRec, n)) {
    if (Get16(send + 12) != destination) {
      Put16(send + 12, static_cast<uint16_t>(destination));
      send[9] = 0;
    }
    return;
  }
  // A send beyond the wanted number is not created, though an existing one has been corrected
  // above.
  if (n >= block[ConfigField::Wanted + 0]) return;
  uint8_t r[36];
  InitAudioRecord(block, r, kSendRec, n);
  Put16(r + 12, static_cast<uint16_t>(destination));
  InsertAudioRecord(block, o, r);
}

void EnsureEqBand(uint8_t* block, int type, int index, int n) {
  uint8_t* o = GetAudioObjByType(block, type, index);
  if (!o || GetAudioObjByType(o, kEqBandRec, n)) return;
  // Band 0 is made wherever it is missing; a later one needs at least two wanted bands and a kind
  // whose table entry is 0.
  if (n > 0 && (block[ConfigField::Wanted + 2] < 2 || kEqTypeCount[KindOf(block)] > 0)) return;
  uint8_t r[36];
  InitAudioRecord(block, r, kEqBandRec, n);
  InsertAudioRecord(block, o, r);
}

// The bands are inserted first and set in a second pass, which gives existing bands the same
// values as new ones.
void EnsureThreeEqBands(uint8_t* block, int type, int index) {
  const int kind = KindOf(block);
  for (int n = 0; n < 3; ++n) {
    uint8_t* o = Obj(kind, type, index);
    if (!o) return;
    if (!GetAudioObjByType(o, kEqBandRec, n)) {
      uint8_t r[36];
      InitAudioRecord(Again(kind), r, kEqBandRec, n);
      InsertAudioRecord(Again(kind), o, r);
    }
  }
  // Nothing is inserted from here on, so one lookup serves all three bands.
  uint8_t* o = Obj(kind, type, index);
  for (int n = 0; o && n < 3; ++n) {
    uint8_t* b = GetAudioObjByType(o, kEqBandRec, n);
    if (!b) continue;
    if (n == 0) {
      b[9] = 1;
      b[11] = 116;
      b[13] = 0;
    } else if (n == 1) {
      b[9] = 0;
      // A middle band whose byte 18 is 2 or more keeps its own value here.
      if (b[18] < 2) b[11] = 87;
      b[13] = 57;
    } else {
      b[9] = 2;
      b[11] = 32;
      b[13] = 0;
    }
    b[17] = 0;
  }
}

// Copies half `b` (0 left, 1 right) of stereo object `i` to mono object 2 * i + b, one sub-record
// type `k` at a time. The object's own fields are written on the first pass only.
void CopyStereoToMono(uint8_t* block, int stereoType, int i, int b, int k, bool firstPass) {
  const int kind = KindOf(block);
  const int monoType = stereoType & ~0x08;
  uint8_t* s = GetAudioObjByType(block, stereoType, i);
  uint8_t* t = GetAudioObjByType(block, monoType, 2 * i + b);
  if (!s || !t) return;
  if (firstPass) {
    t[ObjField::OutputFlags] = s[ObjField::OutputFlags];
    t[ObjField::MixerFlags] = s[ObjField::MixerFlags];
    const int pan = s[ObjField::Pan];
    // The mono halves are panned hard left and right, so the stereo pan is folded into their
    // levels. Level 100 at pan 96 gives the left half 100 * 31 / 64 = 48 and leaves the right at
    // 100; at pan 64 both keep the full level.
    auto scaled = [&](int level) {
      if (b == 0) return pan <= 64 ? level : level * (127 - pan) / 64;
      return pan >= 64 ? level : level * pan / 64;
    };
    t[ObjField::InputMode] = static_cast<uint8_t>(b == 0 ? 2 : 3);
    t[ObjField::Pan] = static_cast<uint8_t>(b == 0 ? 0 : 127);
    t[ObjField::Level] = static_cast<uint8_t>(scaled(s[ObjField::Level]));
    t[ObjField::Level3] = static_cast<uint8_t>(scaled(s[ObjField::Level3]));
    if (monoType == kMonoBus) {
      Put16(t + ObjField::Input, GetU16(s + ObjField::Input));
    } else if (monoType == kMonoTrack) {
      Put16(t + ObjField::TrackParam, GetU16(s + ObjField::TrackParam));
      const int in = Get16(s + ObjField::Input);
      // Stereo input 3 becomes mono inputs 6 and 7; a negative value, no input, is kept.
      Put16(t + ObjField::Input, static_cast<uint16_t>(in < 0 ? in : 2 * in + b));
    }
    Put16(t + ObjField::Output, GetU16(s + ObjField::Output));
  }
  const int capacity = Get16(s + ObjField::SubCapacities + 2 * k);
  for (int j = 0; j < capacity; ++j) {
    s = Obj(kind, stereoType, i);
    const uint8_t* sub = s ? GetAudioObjByType(s, k, j) : nullptr;
    // An insert whose word at 28 is not kTemb is not carried over. Like an empty place or an
    // oversized record, it leaves the mono object without a sub-record at this position.
    const bool foreign = sub && k == kInsertRec && GetU32(sub + 28) != kTemb;
    if (sub && !foreign && Get16(sub) <= 2048) {
      // The copy is needed because the insertion may move the source record.
      std::vector<uint8_t> copy(sub, sub + Get16(sub));
      if (k == kInsertRec) copy[14] = copy[15] = 1;
      if (k == kSendRec) {
        const int d = Get16(copy.data() + 12);
        if (d >= 0) Put16(copy.data() + 12, static_cast<uint16_t>(2 * d + b));
      }
      InsertSub(kind, monoType, 2 * i + b, copy.data());
    } else if (uint8_t* mine = Obj(kind, monoType, 2 * i + b)) {
      if (uint8_t* own = GetAudioObjByType(mine, k, j)) DeleteAudioRecord(Again(kind), mine, own);
    }
  }
}

// Reads the block's capability flags, so the device's flags must have been stored before the call.
// Returns the number of converted tracks; converted buses appear only in the alert.
int SplitStereoObjects(uint8_t* block) {
  if (!block || !(Flags(block) & kCapSplitsStereo)) return 0;
  const int kind = KindOf(block);
  int tracks = 0, buses = 0;
  // Repeats until a whole pass leaves the slot count unchanged, which means there was nothing left
  // to delete.
  for (int before = -1; before != Get16(Again(kind) + ConfigField::SlotCount);) {
    block = Again(kind);
    before = Get16(block + ConfigField::SlotCount);
    for (int type : {kStereoTrack, kStereoBus}) {
      for (int i = Count(block, type & 0x0F) - 1; i >= 0; --i) {
        block = Again(kind);
        uint8_t* s = GetAudioObjByType(block, type, i);
        if (!s) continue;
        uint8_t* mono = GetAudioObjByType(block, type & ~0x08, 2 * i);
        // Settings go over only if the stereo object is in use and some environment object really
        // moved to the left mono half; otherwise the mono objects keep their own. The move comes
        // before the deletion because it needs the slots of both objects.
        if (mono && s[ObjField::UseMark] && gEnvMove) {
          const int moved = gEnvMove(kind, AudioObjGlobalIndex(block, s), AudioObjGlobalIndex(block, mono));
          if (moved > 0) {
            for (int k = 0; k < 3; ++k)
              for (int b = 0; b < 2; ++b) CopyStereoToMono(Again(kind), type, i, b, k, k == 0);
            (type == kStereoTrack ? tracks : buses)++;
          }
        }
        block = Again(kind);
        // The stereo object goes whether or not it was converted.
        DeleteAudioRecord(block, block, GetAudioObjByType(block, type, i));
      }
    }
  }
  if (tracks + buses)
    AlertFormat(1, "[1][&:|% stereo audio track and/or|% stereo bus objects|have been converted into|a new format.][Ok]",
                {DeviceKindLabel(kind), tracks, buses});
  return tracks;
}

void RebuildAudioConfig(uint8_t* block) {
  if (!block) return;
  const int kind = KindOf(block);
  // A block whose stored kind does not name it (a damaged song) is left as
  // it is: the kind's block would be another one, or none.
  if (Again(kind) != block) return;
  RecountAudioConfig(block);
  block = Again(kind);
  if (!block) return;
  Normalise(block);
  AudioDevice* device = GetAudioDevice(kind);
  // Without an open driver the song's objects stay as they are. The capacities become 0, and
  // wanted counts below 1 are taken from the block's own sub-record capacities.
  if (!device || !device->driver) {
    if (Flags(block) == 0) Put32(block + ConfigField::Capabilities, 0x15100);
    std::memset(block + ConfigField::ClassCapacities, 0, 32);
    for (int t = 0; t < 4; ++t)
      if (block[ConfigField::Wanted + t] < 1) block[ConfigField::Wanted + t] = block[ConfigField::SubCapacities + t];
    return;
  }
  // Must come before SplitStereoObjects, which decides by these flags.
  Put32(block + ConfigField::Capabilities, device->capabilityFlags);
  SplitStereoObjects(block);
  block = Again(kind);
  if (!block) return;
  for (int c = 0; c < 16; ++c) Put16(block + ConfigField::ClassCapacities + 2 * c, static_cast<uint16_t>(device->capacity[c]));
  block[ConfigField::Wanted + 0] = static_cast<uint8_t>(device->sendCount);
  block[ConfigField::Wanted + 1] = static_cast<uint8_t>(device->insertCount);
  block[ConfigField::Wanted + 2] = static_cast<uint8_t>(device->eqBandCount);
  // Both are taken before objects are added, since the new ones would hide what the song itself
  // brought along. They decide whether references are renumbered and whether default bands are
  // added.
  const bool hadBuses = Count(block, 5) + Count(block, 13) > 0;
  const bool hadMonoTracks = Count(block, 0) > 0;
  // Missing objects.
  for (int c = 0; c < 16; ++c) {
    while (Count(Again(kind), c) < Get16(Again(kind) + ConfigField::ClassCapacities + 2 * c)) {
      block = Again(kind);
      const int index = Count(block, c);
      uint8_t r[kAudioRecordFixed];
      InitAudioRecord(block, r, 64 + c, index);
      InsertAudioRecord(block, block, r);
      block = Again(kind);
      // If the insertion added nothing, the count stands still and the loop would never end.
      if (Count(block, c) <= index) break;
      if (hadBuses) RenumberAfterInsert(block, c, index);
    }
  }
  block = Again(kind);
  block[ConfigField::Populated] = 1;
  RecountAudioConfig(block);
  // Every object: flags, pan, sends, bands.
  for (int s = 0; s < Get16(Again(kind) + ConfigField::SlotCount); ++s) {
    block = Again(kind);
    uint8_t* o = GetAudioObjBySlot(block, s);
    if (!o) continue;
    const int type = Get16(o + 2), index = Get16(o + 4);
    uint32_t flags = device->capabilityFlags;
    // An object with a channel record of its own takes that record's flags rather than the
    // device's; an engine value of 0 leaves the stored one in place.
    if (ChannelRec* r = ChannelOf(kind, type, index)) {
      flags = r->flags;
      if (r->engineValue) Put32(o + ObjField::DriverValue, static_cast<uint32_t>(r->engineValue));
    }
    if (type & 0x08) flags |= 0x48000;
    Put32(o + ObjField::Capabilities, flags);
    StereoOutputRule(block, o);
    // Without a pan control the tracks alternate, even indexes on the left and odd ones on the
    // right.
    if (type == kMonoTrack && !(flags & kCapPan)) o[ObjField::Pan] = static_cast<uint8_t>(index % 2 ? 127 : 0);
    if (type == kMonoTrack && (device->featureFlags & kFeatureRecordPaths) && !GetAudioObjByType(o, kRecordPathRec, 0)) {
      uint8_t r[176];
      InitAudioRecord(block, r, kRecordPathRec, 0);
      InsertAudioRecord(block, o, r);
    }
    if (flags & 0x02000000) {
      for (int n = 0; n < Again(kind)[ConfigField::Wanted + 0]; ++n) EnsureSend(Again(kind), type, index, n);
      if (type == kStereoTrack) {
        // The loop above stops at the wanted number; these calls also correct the destination of a
        // first or second send that exists beyond it.
        EnsureSend(Again(kind), type, index, 0);
        if (Flags(Again(kind)) & kCapSecondSend) EnsureSend(Again(kind), type, index, 1);
      }
    }
    // The sends just added may have moved the object.
    o = Obj(kind, type, index);
    // Bit 7 of the third flag byte goes into the second; the second keeps
    // its own bits (the strip's fader and pan sections).
    if (o && (device->capabilityFlags & kCapDeviceInserts) && (Flags(o) & 0x00040000) &&
        (o[ObjField::Capabilities + 2] & 0x80))
      o[ObjField::Capabilities + 1] |= 0x80;
    if (o && (Flags(o) & 0x20000000)) {
      if (PcOrAsio(kind)) {
        EnsureThreeEqBands(Again(kind), type, index);
      } else if ((kind == 0 || kind == 2) && !hadMonoTracks) {
        // Only a block that had no mono tracks gets these bands; tracks the song already had are
        // not given new ones.
        EnsureEqBand(Again(kind), type, index, 0);
        EnsureEqBand(Again(kind), type, index, 1);
      }
    }
  }
  if (device->capabilityFlags & kCapDeviceInserts) CheckPluginAvailability(device, Again(kind));
}

void PrepareSongAudio() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  for (int kind = 0; kind < kAudioKinds; ++kind) UpgradeAudioConfig(kind);
  // A song made for another device takes its settings to the one open.
  uint32_t used = 0;
  // Collects one bit per device kind that environment objects use. Inputs and outputs do not count
  // as use.
  ForEachAudioObject([&](int32_t, uint8_t* env) {
    const int type = AudioChannelKindOfEnv(env);
    if (type >= 0 && !IsInputOrOutput(type)) used |= 1u << env[AudioEnvField::Device];
  });
  const int active = FirstActiveKind();
  if (active < 0 || used == 0 || (used & (1u << active))) return;
  // `used` is not 0 here, so the search ends, at the lowest kind in use: with bits 3 and 5 set the
  // source is 3.
  int source = 0;
  while (!(used & (1u << source))) ++source;
  const int32_t mask = CompareAudioConfigs(active, source, song);
  // The environment objects are pointed at the active device only after its settings were copied;
  // with a mask of 0 neither happens.
  if (mask == 0 || !CopyAudioConfig(active, source, song, mask)) return;
  ForEachAudioObject([&](int32_t, uint8_t* env) { MoveEnvToDevice(env, active); });
}

// Works out which settings CopyAudioConfig may take from `b` to `a`. 0 means none, as when only
// one side splits stereo. Two PC or ASIO kinds give -1, every bit; only then do bands, inserts and
// record paths go over, because the sums below never reach their bits.
int32_t CompareAudioConfigs(int a, int b, uint8_t* sourceSong) {
  const uint8_t* d = GetAudioConfig(a);
  const uint8_t* s = GetAudioConfigOfSong(sourceSong, b);
  if (!d || !s || ((Flags(d) ^ Flags(s)) & kCapSplitsStereo)) return 0;
  if (PcOrAsio(a) && PcOrAsio(b)) return -1;
  int32_t mask = ((Flags(d) ^ Flags(s)) & 0x4000) ? 1 : 3;
  if (!((Flags(d) ^ Flags(s)) & kCapDeviceSends)) mask += 4;
  if (!((Flags(d) ^ Flags(s)) & 1)) mask += 8;
  if (Count(d, 5) > 0 && Count(s, 5) > 0) mask += 0x10;
  if (Count(d, 2) > 0 && Count(s, 2) > 0) mask += 0x20;
  return mask;
}

void CopyAudioSubRecords(int a, int type, int index, int b, uint8_t* sourceSong, int k) {
  uint8_t* block = Again(a);
  if (!block) return;
  const int wanted = block[ConfigField::Wanted + std::min(k, 3)];
  for (int j = 0; j < wanted; ++j) {
    if (uint8_t* o = Obj(a, type, index))
      if (uint8_t* own = GetAudioObjByType(o, k, j)) DeleteAudioRecord(Again(a), o, own);
    // Looked up after the deletion, because the source may lie in the same song and have moved.
    // Where the source has no such sub-record, the target is left without one.
    uint8_t* src = GetAudioConfigOfSong(sourceSong, b);
    uint8_t* so = src ? GetAudioObjByType(src, type, index) : nullptr;
    const uint8_t* sub = so ? GetAudioObjByType(so, k, j) : nullptr;
    if (!sub) continue;
    std::vector<uint8_t> copy(sub, sub + Get16(sub));
    if (k == kSendRec) {
      // The destination moves by the differences of the groups in front of it.
      const uint8_t* d = Again(a);
      int dest = Get16(copy.data() + 12);
      const int groups[3] = {4, 5, 12};
      int before = 0, shift = 0;
      // Example: the source has 8 mono outputs and 4 buses, the target 4 outputs. Destination 9,
      // bus 1, passes the first group with a shift of -4, stops in the second and becomes 5, again
      // bus 1.
      for (int g : (type & 0x08) ? std::vector<int>{12} : std::vector<int>{groups[0], groups[1], groups[2]}) {
        if (dest < before + Count(src, g)) break;
        before += Count(src, g);
        shift += Count(d, g) - Count(src, g);
      }
      dest += shift;
      Put16(copy.data() + 12, static_cast<uint16_t>(dest));
      if (!(Flags(d) & kCapSendLevel)) copy[10] = 0;
    }
    InsertSub(a, type, index, copy.data());
  }
}

// Objects are paired by type and index; one without a counterpart in the source keeps its
// settings. Returns 0 only when `a` has no block.
int CopyAudioConfig(int a, int b, uint8_t* sourceSong, int32_t mask) {
  if (!Again(a)) return 0;
  for (int s = 0; s < Get16(Again(a) + ConfigField::SlotCount); ++s) {
    uint8_t* o = GetAudioObjBySlot(Again(a), s);
    if (!o) continue;
    const int type = Get16(o + 2), index = Get16(o + 4);
    uint8_t* src = GetAudioConfigOfSong(sourceSong, b);
    const uint8_t* so = src ? GetAudioObjByType(src, type, index) : nullptr;
    if (!so) continue;
    const uint32_t f = Flags(o);
    if ((mask & 1) && (f & 0x2000))
      for (int field : {ObjField::Level, ObjField::Level2, ObjField::Level3, ObjField::MixerFlags}) o[field] = so[field];
    if ((mask & 2) && (f & kCapPan)) o[ObjField::Pan] = so[ObjField::Pan];
    if ((f & 0x80) && (Flags(so) & 0x80)) {
      // The input's number is read in its mode (a stereo pair in mode 1, an
      // input channel otherwise): both go over together, unconverted.
      if (f & 0x2) Put16(o + ObjField::Input, GetU16(so + ObjField::Input));
      o[ObjField::InputMode] = so[ObjField::InputMode];
    }
    if ((mask & 8) && (f & 0x20) && (Flags(so) & 0x20)) {
      const int out = Get16(so + ObjField::Output);
      const int srcStereo = Count(src, 12), dstStereo = Count(Again(a), 12);
      int result = -1;
      // Stereo outputs keep their number if the target has that many. Bus numbers shift by the
      // difference in stereo outputs: with 2 in the source and 4 in the target, output 3, which is
      // bus 1, becomes 5. What does not fit becomes -1, no output.
      if (out < srcStereo) {
        result = out < dstStereo ? out : -1;
      } else if (f & 0x80000000u) {
        const int moved = out + dstStereo - srcStereo;
        const int limit = dstStereo + ((Flags(Again(a)) & kCapSecondSend) ? Count(Again(a), 5) : Count(Again(a), 13));
        result = moved < limit ? moved : -1;
      }
      Put16(o + ObjField::Output, static_cast<uint16_t>(result));
    }
    // Sub-records come last because replacing them can move the object; `o` is not used after this
    // point.
    if ((mask & 4) && (f & 0x02000000)) CopyAudioSubRecords(a, type, index, b, sourceSong, kSendRec);
    if ((mask & 0x100) && (f & 0x20000000)) CopyAudioSubRecords(a, type, index, b, sourceSong, kEqBandRec);
    if ((mask & 0x80) && (f & 0x08000000)) CopyAudioSubRecords(a, type, index, b, sourceSong, kInsertRec);
    if (mask & 0x200) CopyAudioSubRecords(a, type, index, b, sourceSong, kRecordPathRec);
  }
  const AudioDevice* device = GetAudioDevice(a);
  // The copied inserts carry the source device's plug-in numbers and have to be matched with this
  // device's lists.
  if (device && device->driver) CheckPluginAvailability(device, Again(a));
  return 1;
}
