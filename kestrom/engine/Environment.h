// Environment objects: the table of object types, the creation of objects
// with their fixed numbers and type bodies, and the sending of one event
// through an object outside playback.
#pragma once

#include <cstdint>

struct EnvTypeRow {
  const char* typeName;
  int16_t bodySize;
  int16_t iconNumber;
  uint8_t byte4;
  bool hasOutput;
  int16_t posX, posY, width, height;
};
constexpr int kEnvTypeRows = 26;
const EnvTypeRow& EnvTypeTable(int type);

// Instrument body fields (offsets in the object).
namespace EnvBody {
enum : int {
  PosX = 4,
  PosY = 6,
  Width = 8,
  Height = 10,
  Layer = 12,
  Reserved18 = 18,
  CableOffset = 20,
  Icon = 54,
  TypeByte58 = 58,
  ObjFlags = 60,
  Channel = 64,
  Port = 65,
  VelocityOffset = 66,
  Transpose = 67,
  KeyLow = 72,
  KeyHigh = 73,
  Volume = 74,
  Pan = 75,
  Program = 76,
  VelLow = 78,
  VelHigh = 79,
  Mixer = 82,
};
}  // namespace EnvBody

// The layer new objects go to.
int16_t& DefaultEnvLayer();

// Creates an object of a type: `output` the object its first cable leads to
// (-1 none), `number` the object number wanted (-1 any), `size` the byte size
// (0 or less: from the type). The entry's address, or null.
uint8_t* NewEnvObject(int type, int32_t output, int32_t number, int32_t size);
// The object itself of an entry made by NewEnvObject.
uint8_t* EnvObjectOf(const uint8_t* entry);
void InitEnvObject(uint8_t* object, int type, int16_t layer, const char* name);
// 0, or 1 when the table cannot grow to hold `number`.
int EnsureEnvTableSize(int32_t number);
// Sends an event through object `number` (through the engine's queue):
// a cell, or status, data bytes and length. 16 for a number with bit 15.
int16_t PlayEventOnObject(int32_t number, int32_t extra, const uint8_t* cell, int status, int data1, int data2,
                          int32_t length);
