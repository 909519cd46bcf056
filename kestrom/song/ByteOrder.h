// Byte-order conversion of songs written on the other byte order, driven by
// layout strings of field-type codes. Converting a layout twice gives the
// bytes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Field-type codes of layout strings.
enum SwapCode : uint8_t {
  kSwapByte = 3,       // 1 byte, unchanged
  kSwapBytes2 = 4,     // 2 single bytes
  kSwapBytes3 = 5,     // 3 single bytes
  kSwapBytes4 = 6,     // 4 single bytes
  kSwapLong = 7,       // 4 bytes reversed
  kSwapLong2 = 8,      // 2, 3 or 4 longs
  kSwapLong3 = 9,
  kSwapLong4 = 10,
  kSwapWord = 11,      // 2 bytes exchanged
  kSwapWord2 = 12,     // 2, 3 or 4 words
  kSwapWord3 = 13,
  kSwapWord4 = 14,
  kSwapCell = 15,      // an event cell: bytes 0..3 reversed, 4 and 5 exchanged
  kSwapHeaderSize = 16,  // a word that sets the header limit behind it
};

uint8_t* SwapField(uint8_t* address, int code);
uint8_t* SwapFields(uint8_t* address, int code, int count);
uint8_t* SwapByLayout(uint8_t* address, const uint8_t* layout);
uint8_t* SwapByLayoutLimited(uint8_t* address, const uint8_t* layout, uint8_t* limit);

// Converts the current song (its magic read 0x1347C0AB). False when the song
// cannot be converted (its stored addresses do not describe the block, or it
// is of a version whose header must be raised first).
bool ConvertSongByteOrder();
// Converts the header of an older notation sequencer's file (first bytes
// 0x3B 0x9E); false when the data is too short.
bool SwapNotationHeader(uint8_t* data, size_t size);

namespace kestrom {

enum class Layout {
  SongHeader,
  SequenceHeader,
  TrackEntry,
  ExtraBlockHead,
  ExtraBlockElement,
  EnvObjectCommon,
  DataBlock,
};
// The layout strings of the song's structures; an environment object's type
// part by its type (null for types without one).
const uint8_t* LayoutString(Layout which);
const uint8_t* EnvTypeLayout(int type);
// The size in bytes a layout string covers.
size_t LayoutSize(const uint8_t* layout);
// Builds a layout string from "offset:countxcode ..." text; empty when the
// offsets do not follow each other without gaps.
std::string BuildLayout(const char* text);

// Converts the event cells from `first` up to the end cell (or `end`), with
// the rules for SysEx and tempo events unless in marker mode.
void ConvertEventCells(uint8_t* first, uint8_t* end, bool markerMode);

// The objects dropped by the last conversion.
int& DroppedObjectCount();
// Restricts every field conversion to addresses below `bound` (null: none).
void SetSwapBound(uint8_t* bound);

}  // namespace kestrom
