// The song's audio configuration of one device kind: a block of records in
// song table 14 (a header, the audio objects each followed by its sends,
// inserts, equalizer bands and record path, and an end record), with its
// slot index, record primitives, integrity check, version handling and the
// conversion from big-endian songs.
#pragma once

#include <cstdint>

constexpr int kAudioKinds = 11;
constexpr int kAudioRecordFixed = 124;
constexpr int kFreshConfigSize = 130;
constexpr int kAudioConfigVersion = 3;

// Record types.
enum : int16_t {
  kSendRec = 0,
  kInsertRec = 1,
  kEqBandRec = 2,
  kRecordPathRec = 3,
  kMonoTrack = 64,
  kMonoInput = 65,
  kMonoInstrument = 67,
  kMonoOutput = 68,
  kMonoBus = 69,
  kStereoTrack = 72,
  kStereoInput = 73,
  kStereoInstrument = 75,
  kStereoOutput = 76,
  kStereoBus = 77,
  kConfigHeader = 192,
};

// Header fields (offsets from the block start).
namespace ConfigField {
enum : int {
  Length = 0,
  Type = 2,
  Index = 4,
  Flags = 6,
  UsedLength = 8,
  Version = 12,
  Kind = 14,
  Populated = 16,
  SlotCount = 18,
  ClassCounts = 20,
  SubCapacities = 52,
  Capabilities = 68,
  ClassCapacities = 84,
  Wanted = 116,
  Slots = 124,
};
}
// Object fields (offsets from the object record).
namespace ObjField {
enum : int {
  Mark = 6,
  Extent = 8,
  Version = 12,
  Kind = 14,
  UseMark = 16,
  SlotCount = 18,
  SubCapacities = 20,
  Name = 52,
  Capabilities = 68,
  LevelsSwapped = 76,
  Level = 77,
  InputMode = 78,
  Level2 = 79,
  OutputFlags = 80,
  Pan = 81,
  MixerFlags = 82,
  Level3 = 83,
  Output = 84,
  Input = 86,
  TrackParam = 90,
  DriverValue = 120,
  Slots = 124,
};
}

// Capability flags of the header and of objects.
constexpr uint32_t kCapSendLevel = 0x00000400;
constexpr uint32_t kCapPan = 0x00008000;
constexpr uint32_t kCapSplitsStereo = 0x00400000;
constexpr uint32_t kCapSecondSend = 0x00800000;
constexpr uint32_t kCapDeviceSends = 0x01000000;
constexpr uint32_t kCapDeviceInserts = 0x04000000;
constexpr uint32_t kCapDeviceEq = 0x10000000;

// The table-14 object number of a device kind's block.
int32_t AudioConfigObjectNumber(int kind);

uint8_t* GetAudioConfig(int kind);
uint8_t* GetAudioConfigOfSong(uint8_t* song, int kind);
uint8_t* UpgradeAudioConfig(int kind);
void RecountAudioConfig(uint8_t* block);
void RebuildAudioIndex(uint8_t* header, uint8_t* container);
// 0 when sound; bit 0 damaged, bit 1 unknown items (each alerted).
int CheckAudioConfig(uint8_t* block);
void InitAudioRecord(const uint8_t* block, uint8_t* record, int type, int index);
uint8_t* InsertAudioRecord(uint8_t* block, uint8_t* container, const uint8_t* record);
uint8_t* DeleteAudioRecord(uint8_t* block, uint8_t* container, uint8_t* record);
int ResizeAudioRecord(uint8_t* block, uint8_t* record, int32_t position, int32_t count, const uint8_t* source);

bool IsAudioContainer(const uint8_t* record);
uint8_t* GetAudioObjByType(uint8_t* container, int type, int index);
uint8_t* GetAudioObjBySlot(uint8_t* container, int slot);
int AudioObjGlobalIndex(const uint8_t* container, const uint8_t* record);
// The default name of an object ("Track 3", "Track 1-2") into 14 bytes.
void DefaultAudioObjectName(int type, int index, char* name);

void SwapAudioConfig(uint8_t* block);
uint8_t* CopySwapLayout(uint8_t* destination, const uint8_t* source, const char* layout, int32_t count);
uint8_t* SwapShorts(uint8_t* address, int32_t count);
uint8_t* SwapLongs(uint8_t* address, int32_t count);
void ResetAudioObjectMarks();
void NullCallback();

// Where an inserted or removed object moves the slot references of the
// environment objects and the stored windows of the device kind (slots at
// or behind `slot` move by `delta`). The environment's part installs it.
using AudioSlotShift = void (*)(int kind, int slot, int delta);
AudioSlotShift& AudioSlotShiftHook();

// The device a block is reconciled with: its send and insert counts while
// it is open (Part of the device table).
struct AudioConfigDevice {
  bool open = false;
  int sendCount = 0;
  int insertCount = 0;
};
using AudioConfigDeviceQuery = AudioConfigDevice (*)(int kind);
AudioConfigDeviceQuery& AudioConfigDeviceHook();
