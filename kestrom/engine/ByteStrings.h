// Sending a MIDI byte string typed or stored by the user: channel messages
// one by one, system exclusive and other strings as event cells, to an
// environment object, the current instrument or the MIDI ports.
#pragma once

#include <cstdint>

// Destination kinds (the high half of the destination word).
constexpr int32_t kToObject = 0;                // the object in the low half (0: the song's current instrument)
constexpr int32_t kToPlayInstrument = 0x7FFF;   // the current instrument in play mode
constexpr int32_t kToEveryPort = 0x7FFE;
constexpr int32_t kToPortValue = 0x7FEF;        // the port in the low half
constexpr int32_t kToRealtimePort = 0x7FEE;     // the port in the low half, sent as a realtime string
constexpr int kRealtimeStringBytes = 54;
// A string given without a count ends at its first byte with bit 7 set,
// but never runs past this many bytes.
constexpr int kMaxOpenByteString = 0x10000;

inline int32_t ByteStringDestination(int32_t kind, int32_t value) { return (kind << 16) | (value & 0xFFFF); }

// Sends `count` bytes (negative: up to the first status byte after the
// first byte, a closing 0xF7 included) at a position (negative: the clock
// song's position). 0 sent, -1 refused (a realtime string longer than 54
// bytes, no song, nothing to send, no memory).
int SendByteString(int32_t destination, int32_t count, int32_t position, const uint8_t* bytes);

// The bytes of a string given without a count (see above).
int OpenByteStringLength(const uint8_t* bytes);
