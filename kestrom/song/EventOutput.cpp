/*
 * Routes six-byte events to output hooks, reshaping or recording them on the way. EnvObjectHandler
 * picks a handler by object type; the instrument and channel-state handlers end in
 * SendThroughInstrument, which sends to the object's own port and then to its cables. Output to a
 * numbered port goes through SendToPort, which fills one shared port record before calling the
 * output hook. In an event, byte 0 is the status, byte 5 the first data value and byte 4 the
 * second. Bank selection and its reverse lookup share one switch, and song position and start
 * messages depend on state kept between calls.
 */
#include "kestrom/song/EventOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {

EngineOutputFn gOutput, gDefault, gCables;
std::function<void(uint8_t)> gSync;
int gPriority = 0;
SongPositionOutput gPosition;

uint8_t* MakePortRecord() {
  static uint8_t record[96] = {};
  record[EnvField::Type] = 1;
  return record;
}

// Methods 10, 11 and 13 read an M and an L table at the same index: M gives the value for
// controller 0, L the one for controller 32. For method 10, v = 3 sends 81, then 2.
const uint8_t kM10[] = {80, 81, 81, 81, 82, 83, 84, 84};
const uint8_t kL10[] = {0, 0, 1, 2, 0, 0, 0, 1};
const uint8_t kM11[] = {80, 81, 81, 81, 81, 82, 83, 84, 84};
const uint8_t kL11[] = {0, 0, 1, 2, 3, 0, 0, 0, 1};
const uint8_t kM13[] = {80, 81, 81, 81, 81, 81, 82, 84, 84};
const uint8_t kL13[] = {0, 0, 1, 2, 3, 4, 0, 0, 1};
// The lengths 62 and 74 are also the limits tested in BankSelect, so table and test must change
// together.
const uint8_t kL12[62] = {0,  1,  3,  6,  8,  12, 14, 16, 17, 18,  19, 20, 24, 25, 27, 28, 32, 33, 34, 35, 36,
                          37, 38, 39, 40, 41, 42, 43, 45, 64, 65,  66, 67, 68, 69, 70, 71, 72, 96, 97, 98, 99,
                          100, 101, 0, 0, 0, 0, 1, 2, 3, 4,  5,  6,  7,  8,  9,  10, 11, 12, 64, 65};
const uint8_t kL14[74] = {0,  1,  3,  6,  8,  12, 14, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 32, 33,
                          34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 64, 65, 66, 67, 68, 69, 70, 71,
                          72, 73, 96, 97, 98, 99, 100, 101, 0, 0, 0, 0, 1, 2, 3, 4,  5,  6,  7,  8,
                          9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 64, 66, 65, 67};

// Controller 0 half of methods 12 and 14; the L table gives the other half. Method 12 with v = 50
// sends 63, then kL12[50], which is 3.
uint8_t M12(int v) { return v < 44 ? 0 : v == 44 ? 64 : v == 45 ? 126 : v == 46 ? 127 : 63; }
uint8_t M14(int v) { return v < 46 ? 0 : v == 46 ? 64 : v == 47 ? 126 : v == 48 ? 127 : 63; }

void NoOp(uint8_t*, uint8_t*) {}

}  // namespace

EngineOutputFn& EngineOutputHook() { return gOutput; }
EngineOutputFn& EngineDefaultOutputHook() { return gDefault; }
std::function<void(uint8_t)>& SyncOutputHook() { return gSync; }
EngineOutputFn& CableOutputHook() { return gCables; }
int& OutputPriority() { return gPriority; }
uint8_t* PortRecord() {
  static uint8_t* record = MakePortRecord();
  return record;
}
SongPositionOutput& PositionOutput() { return gPosition; }

// The record is shared and its port is overwritten by each call, so a hook that keeps the pointer
// will later see another port. Bit 7 of the port is dropped.
void SendToPort(uint8_t* event, int port) {
  uint8_t* record = PortRecord();
  record[EnvField::Port] = static_cast<uint8_t>(port & 0x7F);
  if (gOutput) gOutput(event, record);
}

// Port 0 means the default output, which gets no record. A real port also raises the output
// priority to at least 10 and never lowers it.
void SendViaPort(uint8_t* event, int port) {
  if (port & 0x7F) {
    gPriority = std::max(gPriority, 10);
    SendToPort(event, port);
  } else if (gDefault) {
    gDefault(event, nullptr);
  }
}

void SendThroughInstrument(uint8_t* event, uint8_t* instrument) {
  // Bit 0x20 marks an instrument that is already sending. If its cables lead back to it, the inner
  // call ends here instead of recursing without end.
  if (!instrument || (instrument[EnvField::Flags60] & 0x20)) return;
  if (instrument[EnvField::Port] & 0x7F) SendToPort(event, instrument[EnvField::Port]);
  instrument[EnvField::Flags60] |= 0x20;
  if (gCables) gCables(event, instrument);
  instrument[EnvField::Flags60] &= static_cast<uint8_t>(~0x20);
}

void InstrumentTransform(uint8_t* event, uint8_t* instrument) {
  if (!instrument) return;
  const uint8_t status = event[0];
  if (status < 0x80 || status > 0xEF) {
    SendThroughInstrument(event, instrument);
    return;
  }
  // The changes below are made in place, so these bytes are put back after sending and the
  // caller's event stays as it was. The early returns come before any byte of the event is
  // changed.
  uint8_t saved[6];
  std::memcpy(saved, event, 6);
  // The instrument's bytes 94 to 96 and 129 are written only when the cable list value is at least
  // 132. Status and flag 0x08 are stored even for a note that the range tests then drop.
  const bool cables = GetU16(instrument + EnvField::CableList) >= 132;
  if (cables) {
    instrument[96] = status;
    instrument[129] |= 0x08;
  }
  const uint8_t type = status & 0xF0;
  if (type <= 0xA0) {
    int key = event[5] & 0x7F;
    // The key limits apply to the incoming key, before transposition, and also to note-offs and
    // key pressure.
    if (key < instrument[72] || key > instrument[73]) return;
    if (type == 0x90 && event[4] != 0) {
      int velocity = event[4] & 0x7F;
      if (velocity < instrument[78] || velocity > instrument[79]) return;
      // The lower bound is 1 because a note-on with velocity 0 means note-off: velocity 10 with an
      // offset of -20 becomes 1.
      velocity = std::clamp(velocity + static_cast<int8_t>(instrument[66]), 1, 127);
      event[4] = static_cast<uint8_t>((event[4] & 0x80) | velocity);
    }
    key += static_cast<int8_t>(instrument[67]);
    // Out-of-range keys fold by octaves and keep their pitch class: 130 becomes 118, and -3
    // becomes 9.
    if (key > 127) key = 116 + (key - 116) % 12;
    if (key < 0) key = ((key % 12) + 12) % 12;
    event[5] = static_cast<uint8_t>((event[5] & 0x80) | key);
  }
  if (cables) {
    if (type == 0xB0 && (event[5] & 0x7F) == 0) {
      instrument[94] = event[4] & 0x7F;
      instrument[129] |= 0x02;
    } else if (type == 0xB0 && (event[5] & 0x7F) == 32) {
      instrument[95] = event[4] & 0x7F;
      instrument[129] |= 0x02;
    } else if (type == 0xC0) {
      // Only the low seven bits are replaced; the upper bits of the stored program word stay.
      Put16(instrument + EnvField::Program,
            static_cast<uint16_t>((GetU16(instrument + EnvField::Program) & ~0x7F) | (event[4] & 0x7F)));
      instrument[129] |= 0x01;
    }
  }
  const int8_t channel = static_cast<int8_t>(instrument[EnvField::Channel]);
  // A channel byte outside 0 to 15, read as signed, keeps the event's own channel.
  if (channel >= 0 && channel <= 15) event[0] = static_cast<uint8_t>(type | channel);
  SendThroughInstrument(event, instrument);
  std::memcpy(event, saved, 6);
}

// Turns the bank number in byte 4 into the messages of the given method. The event is reused for
// each message and is left holding the last one, so value and channel are read first. Sums are
// masked to seven bits: method 6 with v = 50 sends 130 & 127 = 2. Unlisted methods send the event
// unchanged.
void BankSelect(int method, uint8_t* event, uint8_t*, const SendFn& send) {
  const int v = event[4] & 0x7F;
  const uint8_t channel = event[0] & 0x0F;
  auto cc = [&](int n, int x) {
    event[0] = static_cast<uint8_t>(0xB0 | channel);
    event[5] = static_cast<uint8_t>(n & 0x7F);
    event[4] = static_cast<uint8_t>(x & 0x7F);
    send(event);
  };
  auto pc = [&](int x) {
    event[0] = static_cast<uint8_t>(0xC0 | channel);
    event[4] = static_cast<uint8_t>(x & 0x7F);
    event[5] = 0;
    send(event);
  };
  switch (method) {
    case 1: cc(0, v); cc(32, 0); break;
    case 3: cc(0, v); break;
    case 4: {
      static const int kFirst[] = {126, 123, 125, 127, 124};
      pc(v <= 4 ? kFirst[v] : 127 - v);
      break;
    }
    case 5: cc(32, v + 32); break;
    case 6: cc(0, v + 80); cc(32, 0); break;
    case 7: pc(v + 100); break;
    case 8: pc(v + 117); break;
    case 9: cc(31, 64); pc(v); cc(31, 0); break;
    case 10:
      if (v <= 7) {
        cc(0, kM10[v]);
        cc(32, kL10[v]);
      } else {
        cc(0, v + 77);
        cc(32, 0);
      }
      break;
    // Above 8 the controller 0 value stays at the last table entry and controller 32 counts on: v
    // = 9 sends 84, then 2.
    case 11: cc(0, kM11[std::min(v, 8)]); cc(32, v <= 8 ? kL11[v] : v - 7); break;
    case 12:
      if (v < 62) {
        cc(0, M12(v));
        cc(32, kL12[v]);
      } else {
        send(event);
      }
      break;
    case 13: cc(0, kM13[std::min(v, 8)]); cc(32, v <= 8 ? kL13[v] : v - 7); break;
    case 14:
      if (v < 74) {
        cc(0, M14(v));
        cc(32, kL14[v]);
      } else {
        send(event);
      }
      break;
    case 15: cc(0, v & 0x7F); cc(32, 0); break;
    default: send(event); break;
  }
}

// Finds the bank number by running BankSelect for each candidate and comparing its first two
// messages with the two adjacent events in pair. The lowest match wins; -1 means none. A method
// that sends a single message is matched on the first event alone.
int FindBankNumber(int method, uint8_t* pair) {
  if ((pair[6] & 0xF0) != 0xB0) return -1;
  // Bit 7 of both controller bytes is masked off for the comparison and restored at the end,
  // whether or not a match was found.
  const uint8_t marks[2] = {static_cast<uint8_t>(pair[5] & 0x80), static_cast<uint8_t>(pair[11] & 0x80)};
  pair[5] &= 0x7F;
  pair[11] &= 0x7F;
  int found = -1;
  for (int v = 0; v <= 62 && found < 0; ++v) {
    uint8_t event[6] = {static_cast<uint8_t>(0xB0 | (pair[0] & 0x0F)), 0, 0, 0, static_cast<uint8_t>(v), 32};
    std::vector<std::pair<uint8_t, uint8_t>> captured;
    BankSelect(method, event, nullptr, [&](uint8_t* e) {
      if (captured.size() < 2) captured.emplace_back(e[4], e[5]);
    });
    if (captured.empty()) continue;
    if (captured[0] != std::make_pair(pair[4], pair[5])) continue;
    if (captured.size() > 1 && captured[1] != std::make_pair(pair[10], pair[11])) continue;
    found = v;
  }
  pair[5] |= marks[0];
  pair[11] |= marks[1];
  return found;
}

void SendSongPosition(int32_t position) {
  uint8_t* song = EngineSong();
  if (!song) return;
  // Small steps send nothing: the position must be more than four units of 61440 from the last
  // one, in either direction, unless a resend is requested.
  if (std::abs(static_cast<int64_t>(position) - gPosition.lastSent) > 0x3C000 || gPosition.resend) {
    gPosition.resend = false;
    if (!(song[308] & 0x01)) {
      int64_t shifted = static_cast<int64_t>(position) + ((song[SongField::LoadFlags] & 0x02) ? 10240 : 0) - kBar1;
      int64_t p = std::max<int64_t>(shifted / 61440, 0);
      // The stored position is rounded down to the unit. With load flag 0x02 clear, kBar1 + 100000
      // gives p = 1 and stores kBar1 + 61440. It is stored even when no message goes out.
      gPosition.lastSent = static_cast<int32_t>(p * 61440 + kBar1);
      // Song position has 14 bits, low seven first: p = 200 sends 72 in byte 5 and 1 in byte 4.
      if (p < 0x4000 && (!gPosition.startSent || gPosition.allowRepeat)) {
        uint8_t event[6] = {0xF2, 0, 0, 0, static_cast<uint8_t>((p >> 7) & 0x7F), static_cast<uint8_t>(p & 0x7F)};
        SendToPort(event, song[347]);
      }
    }
  }
  // This must follow the position message, since startSent blocks that message unless repeats are
  // allowed. Start (0xFA) or continue (0xFB) then goes out once until startSent is cleared
  // elsewhere.
  if (song[SongField::PlayFlag] && !gPosition.startSent) {
    gPosition.startSent = true;
    if (gSync) gSync(Get32(song + SongField::SongPosition) < 0x962700 ? 0xFA : 0xFB);
  }
}

// Records the latest values per channel in 16-entry arrays, sets a bit per channel in the words at
// 228 and 230, and flags the kind of change in byte 232. Every event is then passed on, recorded
// or not.
void CaptureChannelState(uint8_t* event, uint8_t* object) {
  const uint8_t status = event[0];
  if (status < 0xF0 && status >= 0x80) {
    const int c = status & 0x0F;
    object[266 + c] = status & 0xF0;
    Put16(object + 228, static_cast<uint16_t>(GetU16(object + 228) | (1u << c)));
    if (status >= 0xB0 && status <= 0xCF) {
      Put16(object + 230, static_cast<uint16_t>(GetU16(object + 230) | (1u << c)));
      if (status >= 0xC0) {
        object[174 + c] = event[4] & 0x7F;
        object[232] |= 0x01;
      } else {
        const int n = event[5] & 0x7F, v = event[4] & 0x7F;
        // The four controller numbers held at 214 to 217 are tested before the fixed 7, 0 and 32,
        // so one of them set to 7 takes volume away from the array at 94.
        if (n == object[214]) {
          object[158 + c] = static_cast<uint8_t>(v);
          object[232] |= 0x40;
        } else if (n == object[215]) {
          object[142 + c] = static_cast<uint8_t>(v);
          object[232] |= 0x20;
        } else if (n == object[216]) {
          object[126 + c] = static_cast<uint8_t>(v);
          object[232] |= 0x10;
        } else if (n == object[217]) {
          object[110 + c] = static_cast<uint8_t>(v);
          object[232] |= 0x04;
        } else if (n == 7) {
          // A volume of 0 does not overwrite an entry that has bit 7 set.
          if (!(v == 0 && (object[94 + c] & 0x80))) {
            object[94 + c] = static_cast<uint8_t>(v);
            object[232] |= 0x02;
          }
        } else if (n == 0) {
          object[234 + 2 * c] = static_cast<uint8_t>(v);
          object[232] |= 0x01;
        } else if (n == 32) {
          object[235 + 2 * c] = static_cast<uint8_t>(v);
          object[232] |= 0x01;
        }
      }
    }
  }
  SendThroughInstrument(event, object);
}

std::function<void(int, int, int, int)>& WavePlayerInputHook() {
  static std::function<void(int, int, int, int)> hook;
  return hook;
}

std::function<void(uint8_t*, void (*)(uint8_t*, uint8_t*), uint32_t, int)>& EngineSchedulerHook() {
  static std::function<void(uint8_t*, void (*)(uint8_t*, uint8_t*), uint32_t, int)> hook;
  return hook;
}

int32_t& EnginePlayPosition() {
  static int32_t position = 0;
  return position;
}

void ChaseSend(uint8_t* event, uint8_t* object) {
  const uint8_t status = event[0];
  if (status >= 0xF0) return;
  const int d1 = event[5] & 0x7F, d2 = event[4] & 0x7F;
  if (WavePlayerInputHook()) WavePlayerInputHook()(status, d1, d2, OutputDelayMs());
  if ((status & 0xF0) == 0xB0 && d1 == 7) object[76] |= 0x01;
  if ((status & 0xF0) == 0xB0 && d1 == 10) object[76] |= 0x02;
  // A negative length word marks a note whose end must be scheduled here. Such events need at
  // least ten bytes.
  if ((status & 0xF0) == 0x90 && event[4] != 0 && Get32(event + 6) < 0) {
    uint8_t saved[6];
    std::memcpy(saved, event, 6);
    // Velocity 0 turns the event into its own note-off, and also keeps ChaseSend from scheduling
    // again when the scheduler calls it back.
    event[4] = 0;
    // The play position minus the (negative) length word: the note's end.
    const uint32_t time = static_cast<uint32_t>(EnginePlayPosition()) - GetU32(event + 6);
    if (EngineSchedulerHook()) EngineSchedulerHook()(event, &ChaseSend, time, 3);
    event[0] = saved[0];
    event[1] = saved[1];
    event[4] = saved[4];
    event[5] = saved[5];
  }
}

// Only the low five bits of the type count, so 32 acts like 0. Other types get a handler that does
// nothing, so the result is never null.
EnvHandler EnvObjectHandler(int type) {
  switch (type & 0x1F) {
    case 0: return InstrumentTransform;
    case 9: return SendThroughInstrument;
    case 21: return ChaseSend;
    case 22: return CaptureChannelState;
    default: return NoOp;
  }
}
