/*
 * Makes environment objects in the current song's table and plays single events through them by
 * way of the engine's task queue. NewEnvObject settles the object's number, output and size,
 * replaces an object already there, and has InitEnvObject fill the cleared memory from the type
 * table. The default layer is shared state that each new object takes. Changes to the song's
 * objects run between StructLock and StructUnlock. PlayEventOnObject touches no object itself: it
 * packs the event into messages and posts them.
 */
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/EngineOutput.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr EnvTypeRow kNoOutput{" No Output", 74, 0, 0, false, 7, 10, 1, 1};
constexpr EnvTypeRow kEmpty{"", 74, 0, 0, false, 7, 10, 1, 1};

// Indexed by the type number that is stored in the object, so the order of the rows must not
// change; the multi instrument, for example, has to stay at 18.
const EnvTypeRow kRows[kEnvTypeRows] = {
    {" (Instrument) ", 132, 2, 0, true, 7, 10, 25, 16},
    kNoOutput,
    kNoOutput,
    kNoOutput,
    {"(Channel Splitter)", 82, 313, 0, true, 7, 10, 21, 16},
    kNoOutput,
    kNoOutput,
    kNoOutput,
    kNoOutput,
    {" (MIDI Click) ", 140, 312, 0, true, 90, 10, 25, 16},
    {" (Delay Line) ", 76, 317, 0, true, 7, 10, 25, 16},
    kNoOutput,
    kNoOutput,
    {" (Physical Input) ", 82, 323, 0, true, 40, 10, 25, 16},
    {" (Sequencer Input) ", 74, 324, 0, false, 80, 10, 25, 16},
    kNoOutput,
    kNoOutput,
    {" (Audio Object)", 126, 322, 0, false, 7, 10, 25, 16},
    {"(Multi Instr.)", 2172, 311, 0, true, 7, 10, 81, 73},
    kNoOutput,
    kNoOutput,
    {" Waveplayer", 126, 322, 0, false, 7, 10, 25, 16},
    kEmpty,
    kEmpty,
    kEmpty,
    kEmpty,
};

int16_t gLayer = 6;

// The place and size of an object about to be replaced, carried over to its successor.
struct Box {
  bool kept = false;
  int16_t x = 0, y = 0, w = 0, h = 0;
};

// Volume 0xE4 is 100 with bit 7 set and pan 0xC0 is 64 with bit 7 set; the mixer words take the
// same 100 and 64 in their high bytes.
void InstrumentDefaults(uint8_t* o) {
  o[EnvBody::Channel] = 0;
  o[EnvBody::Port] = 0;
  o[EnvBody::VelocityOffset] = 0;
  o[EnvBody::Transpose] = 0;
  o[68] = 6;
  o[69] = 0x86;
  Put16(o + 70, 0);
  o[EnvBody::KeyLow] = 0;
  o[EnvBody::KeyHigh] = 127;
  o[EnvBody::Volume] = 0xE4;
  o[EnvBody::Pan] = 0xC0;
  Put16(o + EnvBody::Program, 0x0080);
  o[EnvBody::VelLow] = 0;
  o[EnvBody::VelHigh] = 127;
  uint8_t* m = o + EnvBody::Mixer;
  Put16(m + 16, 100 << 8);
  Put16(m + 18, 64 << 8);
  Put16(m + 24, 0x4000);
}

}  // namespace

// A type out of range gets row 0, so the reference is valid for any number.
const EnvTypeRow& EnvTypeTable(int type) { return kRows[type >= 0 && type < kEnvTypeRows ? type : 0]; }
int16_t& DefaultEnvLayer() { return gLayer; }

uint8_t* EnvObjectOf(const uint8_t* entry) {
  uint8_t* song = CurrentSong();
  return song && entry ? EntryObject(song, entry) : nullptr;
}

// Object numbers go in steps of 4, one entry each: for number 64 and a table size of 40, 64 / 4 +
// 1 - 10 = 7 entries are added. A negative number needs no entry and succeeds.
int EnsureEnvTableSize(int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song) return 1;
  if (number < 0) return 0;
  if (TableEntryAddress(song, kEnvTable, number)) return 0;
  // The entries up to the number, made at once.
  const int32_t missing = number / 4 + 1 - TableSize(kEnvTable) / 4;
  return missing > 0 && AllocTableEntries(kEnvTable, missing) ? 0 : 1;
}

// Expects cleared memory, since it sets only some of the fields and ORs into the flags. The cables
// start right behind the body, hence the body size as cable offset.
void InitEnvObject(uint8_t* o, int type, int16_t layer, const char* name) {
  const EnvTypeRow& row = EnvTypeTable(type);
  o[EnvField::Type] = static_cast<uint8_t>(type);
  Put16(o + EnvBody::CableOffset, static_cast<uint16_t>(row.bodySize));
  Put16(o + EnvBody::PosX, static_cast<uint16_t>(row.posX));
  Put16(o + EnvBody::PosY, static_cast<uint16_t>(row.posY));
  Put16(o + EnvBody::Width, static_cast<uint16_t>(row.width));
  Put16(o + EnvBody::Height, static_cast<uint16_t>(row.height));
  o[EnvBody::TypeByte58] = row.byte4;
  Put16(o + EnvBody::Layer, static_cast<uint16_t>(layer));
  Put16(o + EnvBody::Icon, static_cast<uint16_t>(row.iconNumber < 0 ? -row.iconNumber : row.iconNumber));
  if (row.iconNumber < 0) o[EnvBody::ObjFlags] |= 1;
  Put16(o + EnvBody::Reserved18, 0xFFFF);
  std::memset(o + EnvField::Name, 0, 32);
  o[EnvField::Name] = ' ';
  // The blank, at most 30 characters and the zero left by the memset fill the 32 bytes exactly.
  std::strncpy(reinterpret_cast<char*>(o + EnvField::Name + 1), name ? name : "", 30);
  if (type == 0 || type == 18) InstrumentDefaults(o);
  if (type == kClickType) InitClickObject(o);
  if (type == kMappedType) ResetDrumMap(o, -1);
  // Must follow InstrumentDefaults, which sets channel 0 for this type too.
  if (type == 18) {
    o[EnvBody::Channel] = 0xFF;
    o[102] = 16;
    o[103] = 0x80;
    o[104] = 1;
    o[106] = 16;
  }
}

uint8_t* NewEnvObject(int type, int32_t output, int32_t number, int32_t size) {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  if (type < 0 || type > 28 || type >= kEnvTypeRows) {
    AlertBox(1, "[3][Unknown Instrument Type][ABORT]");
    type = 0;
  }
  // Types 9, 13, 14 and 21 have one fixed number whatever the caller asks for, so making a second
  // one replaces the first. Types 1 and 16 take theirs only while that slot is not in use. Type 13
  // is cabled to object 20, the number of type 14, which therefore has to exist first.
  switch (type) {
    case 1: if (CheckObjectSlot(4) != 0) number = 4; break;
    case 9: number = 12; break;
    case 13: number = 24; output = 20; break;
    case 14: number = 20; break;
    case 16: if (number < 0 && CheckObjectSlot(28) != 0) number = 28; break;
    case 21: number = 32; break;
    default: break;
  }
  const EnvTypeRow& row = EnvTypeTable(type);
  if (row.hasOutput) {
    // An output that does not exist is dropped; any negative value means no cable from here on.
    if (output >= 0 && CheckObjectSlot(output) != 0) output = -4;
  } else {
    output = -1;
  }
  // Type 0 with an output takes 132 + 4 = 136 bytes and without one 132; type 4 takes 82 + 68 =
  // 150 either way.
  if (size <= 0) size = type == 4 ? row.bodySize + 68 : row.bodySize + (output >= 0 ? 4 : 0);
  Box box;
  uint8_t* entry = nullptr;
  if (number >= 0) {
    if (EnsureEnvTableSize(number) != 0) {
      AlertBox(1, "[3][No Memory for|Instrument][ABORT]");
      return nullptr;
    }
    if (CheckObjectSlot(number) == 0) {
      uint8_t* old = EntryObject(song, TableEntryAddress(song, kEnvTable, number));
      box = Box{true, Get16(old + EnvBody::PosX), Get16(old + EnvBody::PosY), Get16(old + EnvBody::Width),
                Get16(old + EnvBody::Height)};
      StructLock();
      seqdelete(kEnvTable, number);
      StructUnlock();
    }
  } else {
    // Without a wanted number the search starts at 64, above the fixed numbers, and reuses the
    // first free slot; failing that, the object goes behind the table's end.
    for (int32_t n = 64; n + 4 <= TableSizeOf(song, kEnvTable); n += 4)
      if (CheckObjectSlot(n) == 2) {
        number = n;
        break;
      }
    if (number < 0) number = std::max<int32_t>(64, TableSizeOf(song, kEnvTable));
    if (EnsureEnvTableSize(number) != 0) {
      AlertBox(1, "[3][No Memory for|Instrument][ABORT]");
      return nullptr;
    }
  }
  StructLock();
  if (uint8_t* e = TableEntryAddress(song, kEnvTable, number); e && CheckObjectSlot(number) == 2)
    Put32(e, SectionPointer(song, kNullSection));
  uint8_t* object = SeqObjectForWrite(kEnvTable, number, size);
  StructUnlock();
  // The null object counts as a failure as well, or the memset below would overwrite it.
  if (!object || object == NullObject(song)) {
    AlertBox(1, "[3][No Memory for|Instrument][ABORT]");
    return nullptr;
  }
  entry = TableEntryAddress(song, kEnvTable, number);
  std::memset(object, 0, static_cast<size_t>(size));
  Put16(object, static_cast<uint16_t>(size));
  const char* name = row.typeName;
  // InitEnvObject puts its own blank in front, so the table's leading one is skipped.
  InitEnvObject(object, type, gLayer, name[0] == ' ' ? name + 1 : name);
  if (box.kept) {
    Put16(object + EnvBody::PosX, static_cast<uint16_t>(box.x));
    Put16(object + EnvBody::PosY, static_cast<uint16_t>(box.y));
    Put16(object + EnvBody::Width, static_cast<uint16_t>(box.w));
    Put16(object + EnvBody::Height, static_cast<uint16_t>(box.h));
  }
  if (output >= 0 && row.bodySize + 2 <= size) Put16(object + row.bodySize, static_cast<uint16_t>(output));
  return entry;
}

int16_t PlayEventOnObject(int32_t number, int32_t extra, const uint8_t* cell, int status, int data1, int data2,
                          int32_t length) {
  // Catches -1 and other small negative numbers too, as they have bit 15 set.
  if (number & 0x8000) return 16;
  if (cell) {
    status = cell[0];
    data1 = cell[5] & 0x7F;
    data2 = cell[4] & 0x7F;
    // Reads into the following cell, so ten bytes must be readable; only a continuation cell,
    // negative as a 32-bit word, carries a length.
    length = Get32(cell + 6) < 0 ? StoredNoteLength(GetU32(cell + 6)) : 0;
  }
  if (status < 0x50) return 0;
  data2 = std::clamp(data2, 0, status >= 0x80 ? 127 : 255);
  uint8_t* song = EngineSong();
  const bool playing = song && SongByte(song, EngineSongField::PlayFlag);
  auto post = [&](int velocity, int32_t len) {
    const uint32_t word = static_cast<uint32_t>(status);
    const uint16_t bytes = static_cast<uint16_t>((velocity & 0xFF) | (data1 & 0x7F) << 8);
    // The length goes negated with its low byte cleared: 256 becomes 0xFFFFFF00, then the marker
    // bits are added. Without a length the word is 0.
    const uint32_t lengthWord = len > 0 ? (0u - static_cast<uint32_t>(len & ~0xFF)) | 0x80u | kContinuationCell : 0;
    // A refused message is tried again every millisecond, which can hold up the caller for some
    // 200 ms; after that it is given up.
    for (int tries = 0; tries < 200; ++tries) {
      if (PostTaskMessageEx(16, static_cast<int32_t>(word), number, bytes, static_cast<int32_t>(lengthWord)) == 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  (void)extra;
  if ((status & 0xF0) == 0x90 && data2 > 0) {
    // During playback an open note gets a length of 256, so no separate release is posted.
    if (playing && length <= 0) {
      post(data2, 256);
      return 0;
    }
    post(data2, 0);
    if (length > 0) return 0;
    // With the engine stopped, an open note is ended here by a second note-on with velocity 0,
    // which MIDI treats as a note-off.
    Delay(2);
    post(0, 0);
    return 0;
  }
  post(data2, length);
  return 0;
}
