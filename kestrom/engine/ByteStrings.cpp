#include "kestrom/engine/ByteStrings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Channel messages of 0xC0..0xDF carry one data byte, the others two.
int ChannelMessageSize(uint8_t status) { return (status & 0xE0) == 0xC0 ? 2 : 3; }

int32_t SendPosition(uint8_t* song, int32_t position) {
  if (position >= 0) return position & ~0xFF;
  return SongWord(song, EngineSongField::Position) & ~0xFF;
}

// The object a destination names: its number, or 0 for the song's current
// (thru) instrument; -1 for a port destination.
int32_t DestinationObject(int32_t destination) {
  const int32_t kind = (destination >> 16) & 0xFFFF;
  if (kind == kToPlayInstrument) return 0;
  if (kind != kToObject) return -1;
  return destination & 0xFFFF;
}

// Hands event cells to an object or to the ports in the engine's stead; the
// engine lock keeps the pass away meanwhile.
void Deliver(uint8_t* song, int32_t destination, uint8_t* cells, const uint8_t* raw, int rawCount, int32_t position) {
  const int32_t kind = (destination >> 16) & 0xFFFF;
  EngineGuard guard;
  CurrentEventPosition() = position;
  if (kind == kToEveryPort || kind == kToPortValue || kind == kToRealtimePort) {
    const int first = kind == kToEveryPort ? 1 : std::max(1, destination & 0xFFFF);
    const int last = kind == kToEveryPort ? OutputPortCount() : first;
    // A system exclusive string without its closing byte gets it here.
    std::vector<uint8_t> closed;
    if (raw[0] == 0xF0 && raw[rawCount - 1] != 0xF7) {
      closed.assign(raw, raw + rawCount);
      closed.push_back(0xF7);
      raw = closed.data();
      rawCount = static_cast<int>(closed.size());
    }
    for (int port = first; port <= last; ++port) {
      if (raw[0] == 0xF0 || rawCount > 3)
        PortLongOutput(port, raw, rawCount);
      else
        PortOutputBytes(port, raw[0], rawCount > 1 ? raw[1] : 0, rawCount > 2 ? raw[2] : 0);
    }
    return;
  }
  const int32_t object = DestinationObject(destination);
  if (object < 0) return;
  SendBudget() = kSendBudget;
  if (object > 0) {
    SendToObject(cells, object);
  } else if (uint8_t* instrument = ThruInstrument(song)) {
    SendCellToObject(cells, instrument);
  }
}

}  // namespace

int OpenByteStringLength(const uint8_t* bytes) {
  int n = 1;
  while (n < kMaxOpenByteString && !(bytes[n] & 0x80)) ++n;
  if (n < kMaxOpenByteString && bytes[n] == 0xF7) ++n;
  return n;
}

int SendByteString(int32_t destination, int32_t count, int32_t position, const uint8_t* bytes) {
  uint8_t* song = EngineSong();
  if (!song || !bytes) return -1;
  if (count < 0) count = OpenByteStringLength(bytes);
  if (count <= 0) return -1;
  const int32_t kind = (destination >> 16) & 0xFFFF;
  if (kind == kToRealtimePort && count > kRealtimeStringBytes) return -1;
  const int32_t at = SendPosition(song, position);

  // Channel messages: one by one, running status kept.
  if (bytes[0] >= 0x80 && bytes[0] < 0xF0) {
    uint8_t status = bytes[0];
    int i = 0;
    while (i < count) {
      if (bytes[i] & 0x80) {
        if (bytes[i] >= 0xF0) break;  // a system message ends the channel messages
        status = bytes[i++];
      }
      const int size = ChannelMessageSize(status);
      if (i + size - 1 > count) break;  // an incomplete message is not sent
      uint8_t message[3] = {status, 0, 0};
      for (int k = 1; k < size; ++k) message[k] = bytes[i++] & 0x7F;
      uint8_t cell[18] = {};
      Put32(cell, static_cast<uint32_t>(at) | status);
      cell[5] = message[1];
      cell[4] = size == 3 ? message[2] : message[1];
      if (size == 2) cell[5] = 0;
      Put32(cell + kCellSize, static_cast<uint32_t>(kRecordEndCell));
      Deliver(song, destination, cell, message, size, at);
    }
    return 0;
  }

  // Other strings as event cells: a head cell with the status and the first
  // two data bytes, continuation cells of six bytes (the last with its
  // count), an end cell.
  std::vector<uint8_t> cells(static_cast<size_t>(kCellSize) * (3 + (count + 5) / 6), 0);
  Put32(cells.data(), static_cast<uint32_t>(at) | bytes[0]);
  // The closing 0xF7 is not stored: the port closes the message.
  const int data = bytes[0] == 0xF0 && count > 1 && bytes[count - 1] == 0xF7 ? count - 1 : count;
  int i = 1;
  if (i < data && !(bytes[i] & 0x80)) cells[5] = bytes[i++];
  if (i < data && !(bytes[i] & 0x80)) cells[4] = bytes[i++];
  uint8_t* c = cells.data() + kCellSize;
  while (i < data) {
    const int n = std::min(6, data - i);
    for (int k = 0; k < n; ++k) c[k] = bytes[i + k] & 0x7F;
    i += n;
    c[3] |= 0x80;
    if (n < 6) c[5] = static_cast<uint8_t>(0x80 | n);
    if (i >= data) c[4] |= 0x80;
    c += kCellSize;
  }
  Put32(c, static_cast<uint32_t>(kRecordEndCell));
  // A system exclusive string without its closing byte is sent as it is
  // when the count is reached, closed on its way out.
  Deliver(song, destination, cells.data(), bytes, count, at);
  return 0;
}
