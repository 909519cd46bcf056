/*
 * Collects the instruments, audio objects, busses and auxiliaries of a folder's tracks as strips,
 * draws them with faders, bars and meters, and turns mouse drags into stored values and sent
 * messages. MIDI strips keep their values in a block inside the song object, which
 * UpgradeInstrumentMixer adds where it is missing; audio strips use the configuration objects and
 * hand level and pan to channel records. MIDI bytes leave through the replaceable sender that
 * MixerOutput returns. Drawing rebuilds the strip list, and clicks and scrolling work on that list
 * until the next draw. On idle, the window redraws when a signature of the shown values changes.
 */
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/engine/EnginePoll.h"

#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/editors/TrackMeters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"


using kestrom::WaitEngineIdle;

namespace {

// The row's place matters, not just its controller: row 0 is drawn as the fader and row 1 as the
// pan bar, while rows 2 to 6 become the value bars. A song's own list replaces these numbers once
// it is filled.
constexpr uint8_t kDefaultRows[kMixerRows] = {7, 10, 91, 93, 74, 5, 71};
constexpr int kInstrumentType = 0;
constexpr int kMappedType = 5;
constexpr int kMultiType = 18;
constexpr int kAudioType = 17;
constexpr int kPlaceholderType = 3;
constexpr int kWavePlayerType = 21;
// The offset at which the cables begin in an instrument that has no mixer block. With the 50 byte
// block in front of them they begin at 82 + 50 = 132, and that shift is how MixerBlockOf
// recognises an object that has grown. For a mapped instrument the two offsets are 4178 and 4228.
constexpr int kOldInstrumentBody = 82;
constexpr int kOldMappedBody = 4178;
constexpr int kMixerBlockSize = 50;
constexpr int kMappedMixer = 4178;
constexpr int kMidiRecordByte = 234;

uint8_t* Song() { return CurrentSongIfValid(); }

// Null gives -1, which equals none of the type constants, so callers can compare the type of a
// missing object without a check of their own. CableOffset below reads through its pointer and
// needs a real object.
int TypeOf(const uint8_t* o) { return o ? o[EnvField::Type] : -1; }
int CableOffset(const uint8_t* o) { return GetU16(o + EnvBody::CableOffset); }

// Turns an object number into a pointer, with null for a missing song, a negative number, a slot
// that fails its check and the song's null object. Callers can therefore chain it with TypeOf or
// MixerBlockOf, which accept null. The pointer leads into the song, so it is looked up again after
// anything is inserted there.
uint8_t* ObjectOf(int32_t number) {
  uint8_t* song = Song();
  if (!song || number < 0 || CheckObjectSlot(number) != 0) return nullptr;
  uint8_t* o = GetEnvObject(number);
  return o && o != NullObject(song) ? o : nullptr;
}

// The object that an object's first cable leads to (-1 none).
int32_t CableTarget(const uint8_t* o) {
  // The first word of an object is its length, so the two byte target must end within it. An
  // offset of 0 or a cable that would reach past the end counts as no cable, and so does a target
  // of 0 or below.
  const int at = CableOffset(o);
  if (at <= 0 || at + 2 > GetU16(o)) return -1;
  const int16_t target = Get16(o + at);
  return target > 0 ? target : -1;
}

// 0: the bank MSB is sent; 1 or 2: a multi instrument (or an instrument on
// the way) has its own bank method.
int BankMethod(const uint8_t* o) {
  // The search starts at the object the cable leads to; the flags of the instrument passed in are
  // not looked at. Three hops at most also end the walk when cables lead in a circle.
  for (int hop = 0; hop < 3 && o; ++hop) {
    const int32_t next = CableTarget(o);
    o = next >= 0 ? ObjectOf(next) : nullptr;
    if (!o) break;
    const int type = TypeOf(o);
    if ((type == kInstrumentType || type == kMappedType) && (o[EnvBody::ObjFlags] & 0x40)) return 2;
    if (type == kMultiType) {
      // 255 leaves the choice to the flag bit 0x40 of the multi instrument, 0 means the plain bank
      // MSB, and other numbers mean method 1. The walk ends at the first multi instrument
      // whichever it is.
      const uint8_t method = o[97];
      if (method == 255) return (o[EnvBody::ObjFlags] & 0x40) ? 2 : 0;
      return method ? 1 : 0;
    }
  }
  return 0;
}

// The one way out for the mixer's MIDI bytes, so replacing the sender in MixerOutput redirects
// short messages and system exclusive alike. With an empty sender the bytes are dropped.
void Send(int32_t number, std::vector<uint8_t> bytes) {
  if (MixerOutput()) MixerOutput()(number, bytes);
}

// Only the upper half of the status is used; the channel comes from the object. Status 0xB5 for an
// object on channel value 2 goes out as 0xB2. The data bytes are cut to seven bits so that neither
// can be taken for a status byte.
void SendShort(int32_t number, const uint8_t* o, int status, int data1, int data2) {
  const int channel = o ? (o[EnvBody::Channel] & 0x0F) : 0;
  Send(number, {static_cast<uint8_t>((status & 0xF0) | channel), static_cast<uint8_t>(data1 & 0x7F),
                static_cast<uint8_t>(data2 & 0x7F)});
}

// The default sender: short messages through the object on the engine's
// queue; system exclusive as the cells of one event, sent through the
// object (or to the default output) once the engine is idle.
void DefaultSender(int32_t number, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  if (bytes[0] != 0xF0) {
    // The mask keeps the top three bits, so 0xC0 to 0xDF match: program change and channel
    // pressure, the two channel messages with a single data byte. Without an object they go on to
    // the task message below, where the missing second byte becomes 0.
    if ((bytes[0] & 0xE0) == 0xC0 && number >= 0) {
      // Program and channel pressure keep their value in the event's second byte.
      PlayEventOnObject(number, 0, nullptr, bytes[0], 0, bytes.size() > 1 ? bytes[1] : 0, 0);
      return;
    }
    if (number < 0) {
      // The two data bytes travel in one word, the first in the low byte. Volume 100, as B0 07 64,
      // is posted with 7 | 100 << 8 = 25607.
      PostTaskMessage(7, bytes[0], (bytes.size() > 1 ? bytes[1] : 0) | (bytes.size() > 2 ? bytes[2] : 0) << 8, 0);
      return;
    }
    PlayEventOnObject(number, 0, nullptr, bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0,
                      0);
    return;
  }
  WaitEngineIdle();
  if (number < 0) {
    // The default output is every port.
    for (int port = 1; port < PortCount(); ++port) PortLongOutput(port, bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  // F0 and the first two data bytes in the head, six bytes a continuation
  // cell, the last one marked with its count.
  std::vector<uint8_t> cells(kCellSize * (2 + bytes.size() / 6 + 1), 0);
  cells[0] = 0xF0;
  cells[5] = bytes.size() > 1 ? bytes[1] : 0;
  cells[4] = bytes.size() > 2 ? bytes[2] : 0;
  size_t i = 3, c = kCellSize;
  while (i < bytes.size()) {
    const size_t n = std::min<size_t>(bytes.size() - i, 5);
    for (size_t k = 0; k < n; ++k) cells[c + k] = bytes[i + k] & 0x7F;
    cells[c + 3] |= 0x80;
    i += n;
    if (i >= bytes.size()) {
      cells[c + 5] = static_cast<uint8_t>(0x80 | n);
    }
    c += kCellSize;
  }
  Put32(cells.data() + c, static_cast<uint32_t>(kRecordEndCell));
  cells.resize(c + kCellSize);
  SendToObject(cells.data(), number);
}

struct NamedParameter {
  int kind;  // 0 RPN, 1 NRPN, 2 XG part EQ
  int msb, lsb;
};
// The cases run parallel to the names in MixerControllerName, where the index is the entry minus
// 121, so a change here needs the same change there. Entry 127 is " EG Attack    " and gives NRPN
// 1, 99. The headings 121 and 123 send the same parameter as the entry below them, and 134 is
// reached through the default.
NamedParameter NamedOf(int controller) {
  switch (controller) {
    case 121:
    case 122: return {0, 0, 0};
    case 123:
    case 124: return {1, 1, 8};
    case 125: return {1, 1, 9};
    case 126: return {1, 1, 10};
    case 127: return {1, 1, 99};
    case 128: return {1, 1, 100};
    case 129: return {1, 1, 102};
    case 130: return {2, 0, 0x72};
    case 131: return {2, 0, 0x73};
    case 132: return {1, 1, 36};
    case 133: return {2, 0, 0x76};
    default: return {2, 0, 0x77};
  }
}

// The XG effect types as MSB and LSB.
struct TypeCode {
  const char* name;
  uint8_t msb, lsb;
};
// The mixer record stores the index into these tables, not the MSB and LSB. Moving or inserting an
// entry would change what a stored number means, and the defaults that SetModuleMode writes would
// name other effects.
const TypeCode kXgReverb[] = {{"off", 0, 0},       {"Hall 1", 1, 0},  {"Hall 2", 1, 1},  {"Room 1", 2, 0},
                              {"Room 2", 2, 1},    {"Room 3", 2, 2},  {"Stage 1", 3, 0}, {"Stage 2", 3, 1},
                              {"Plate", 4, 0},     {"WhiteRm", 16, 0}, {"Tunnel", 17, 0}, {"Basement", 19, 0}};
const TypeCode kXgChorus[] = {{"off", 0, 0},         {"Chorus 1", 65, 0},  {"Chorus 2", 65, 1},  {"Chorus 3", 65, 2},
                              {"Chorus 4", 65, 8},   {"Celeste 1", 66, 0}, {"Celeste 2", 66, 1}, {"Celeste 3", 66, 2},
                              {"Celeste 4", 66, 8},  {"Flanger 1", 67, 0}, {"Flanger 2", 67, 1}, {"Flanger 3", 67, 8}};
const TypeCode kXgVariation[] = {
    {"no Variat.", 0, 0},  {"Hall 1", 1, 0},     {"Hall 2", 1, 1},      {"Room 1", 2, 0},     {"Room 2", 2, 1},
    {"Room 3", 2, 2},      {"Stage 1", 3, 0},    {"Stage 2", 3, 1},     {"Plate", 4, 0},      {"Delay LCR", 5, 0},
    {"Delay L R", 6, 0},   {"Echo", 7, 0},       {"CrossDelay", 8, 0},  {"EarlyRef1", 9, 0},  {"EarlyRef2", 9, 1},
    {"GateReverb", 10, 0}, {"ReversGate", 11, 0}, {"Karaoke 1", 20, 0}, {"Karaoke 2", 20, 1}, {"Karaoke 3", 20, 2},
    {"Chorus 1", 65, 0},   {"Chorus 2", 65, 1},  {"Chorus 3", 65, 2},   {"Chorus 4", 65, 8},  {"Celeste 1", 66, 0},
    {"Celeste 2", 66, 1},  {"Celeste 3", 66, 2}, {"Celeste 4", 66, 8},  {"Flanger 1", 67, 0}, {"Flanger 2", 67, 1},
    {"Flanger 3", 67, 8},  {"Symphonic", 68, 0}, {"RotarySp", 69, 0},   {"Tremolo", 70, 0},   {"Auto Pan", 71, 0},
    {"Phaser 1", 72, 0},   {"Phaser 2", 72, 8},  {"Distortion", 73, 0}, {"Overdrive", 74, 0}, {"G-Amp Sim", 75, 0},
    {"3 Band EQ", 76, 0},  {"2 Band EQ", 77, 0}, {"Auto Wah", 78, 0}};
template <size_t N>
const TypeCode& CodeOf(const TypeCode (&table)[N], int index) {
  // An index outside the table takes the nearest end instead of reading past it. In the reverb
  // table with its 12 entries an index of 20 becomes 11, "Basement", with 19 and 0.
  return table[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))];
}

// Builds a parameter change with a three byte address. Only the data is cut to seven bits; the
// address bytes go out as given, so callers must keep them below 0x80. Value 64 for parameter 0x72
// of part 3 becomes F0 43 10 4C 08 03 72 40 F7.
std::vector<uint8_t> XgMessage(uint8_t a1, uint8_t a2, uint8_t a3, std::initializer_list<uint8_t> data) {
  std::vector<uint8_t> m = {0xF0, 0x43, 0x10, 0x4C, a1, a2, a3};
  for (uint8_t d : data) m.push_back(d & 0x7F);
  m.push_back(0xF7);
  return m;
}

}  // namespace

// ---- Rows and names ------------------------------------------------------------------

int MixerRowController(int row) {
  uint8_t* song = Song();
  if (row < 0 || row >= kMixerRows) return 0;
  if (!song) return kDefaultRows[row];
  // A zero in the first byte means the song has no list yet, so merely asking for a row fills in
  // all seven. Later calls then find the list and leave it alone.
  if (song[kMixerRowsField] == 0) std::memcpy(song + kMixerRowsField, kDefaultRows, kMixerRows);
  return song[kMixerRowsField + row];
}

void SetMixerRowController(int row, int controller) {
  uint8_t* song = Song();
  if (!song || row < 0 || row >= kMixerRows) return;
  // Fetching row 0 first puts the defaults in place. If row 3 were written into an empty list, the
  // first byte would still be 0 and the next read would overwrite the new choice with the
  // defaults.
  MixerRowController(0);
  // 134 is the last entry with a name and a parameter, so numbers above it are held there.
  song[kMixerRowsField + row] = static_cast<uint8_t>(std::clamp(controller, 0, 134));
}

std::string MixerControllerName(int controller) {
  static const char* const named[] = {"--- RPN ------", " Bender Sens. ", "--CS1/2x NRPN-", " Vibrato Rate ",
                                      " Vibrato Depth", " Vibrato Delay", " EG Attack    ", " EG Decay     ",
                                      " EG Release   ", " EQ Low CS2x  ", " EQ High CS2x ", " HPF Cutoff   ",
                                      " EQ1 Freq   ",   " EQ2 Freq   "};
  // Entries 121 to 134 are not MIDI controller numbers here but places in this list, whose 14
  // names start at index 0 for 121.
  if (controller > 120 && controller <= 134) return named[controller - 121];
  // The strip shows the program's names left-aligned, without the leading blank.
  char text[32];
  if (const char* name = ControllerNameText(controller)) {
    std::snprintf(text, sizeof text, "%s", name);
  } else {
    char word[16];
    // The fallback is right aligned in 12 places with two blanks after it, which makes 14, the
    // length that the resize below gives to names from the program's table.
    std::snprintf(word, sizeof word, "Ctrl %d", controller);
    std::snprintf(text, sizeof text, "%12s  ", word);
  }
  std::string s = text;
  s.resize(14, ' ');
  return s;
}

std::string EqFrequencyName(int value) {
  static const char* const names[] = {
      " 32 Hz", " 36 Hz", " 40 Hz", " 45 Hz", " 50 Hz", " 56 Hz", " 63 Hz", " 70 Hz", " 80 Hz", " 90 Hz", "100 Hz",
      "110 Hz", "125 Hz", "140 Hz", "160 Hz", "180 Hz", "200 Hz", "225 Hz", "250 Hz", "280 Hz", "315 Hz", "355 Hz",
      "400 Hz", "450 Hz", "500 Hz", "560 Hz", "630 Hz", "700 Hz", "800 Hz", "900 Hz", "1.0 k ", "1.1 k ", "1.2 k ",
      "1.4 k ", "1.6 k ", "1.8 k ", "2.0 k ", "2.2 k ", "2.5 k ", "2.8 k ", "3.2 k ", "3.6 k ", "4.0 k ", "4.5 k ",
      "5.0 k ", "5.6 k ", "6.3 k ", "7.0 k ", "8.0 k ", "9.0 k ", "10.0 k", "11.0 k", "12.0 k", "14.0 k", "16.0 k"};
  // The first name belongs to value 4 and the last of the 55 to value 58. Value 34 gives index 30,
  // "1.0 k "; values outside that range show the name at the nearer end.
  return names[std::clamp(value - 4, 0, 54)];
}

// The position of a name in the list is the value stored in the mixer record, so the order is part
// of the song data. Mode 1 has its own reverb and chorus lists and other modes get the XG ones. An
// empty result means a field without named choices, such as the reverb time, which ClickMixer
// counts as 128 steps.
std::vector<std::string> ModuleFieldItems(int field, int mode) {
  std::vector<std::string> out;
  auto names = [&](const auto& table) {
    for (const TypeCode& c : table) out.push_back(c.name);
  };
  switch (field) {
    case kModuleMode: return {"GM", "GS", "XG"};
    case kModuleReverbType:
      if (mode == 1) return {"Room 1", "Room 2", "Room 3", "Hall 1", "Hall 2", "Plate", "Delay", "PanDelay"};
      names(kXgReverb);
      return out;
    case kModuleChorusType:
      if (mode == 1)
        return {"Chorus 1", "Chorus 2", "Chorus 3", "Chorus 4", "Feedback", "Flanger", "Delay 1", "Delay 2"};
      names(kXgChorus);
      return out;
    case kModuleVariation: names(kXgVariation); return out;
    default: return out;
  }
}

// ---- Records and blocks --------------------------------------------------------------

uint8_t* GetMixerRecord() {
  // Returns the song's mixer record and creates it when it is absent or shorter than needed. A
  // short record is not extended with its contents kept: it is cleared and gets the defaults. Null
  // means there is no song or the entry could not be made.
  uint8_t* song = Song();
  if (!song) return nullptr;
  if (seqempty(song, kAudioConfigTable, kMixerRecordEntry) == 0) {
    uint8_t* o = SeqTableEntryOrNull(kAudioConfigTable, kMixerRecordEntry);
    if (o && GetU16(o) >= kMixerRecordSize) return o;
  }
  StructLock();
  uint8_t* o = SeqObjectForWrite(kAudioConfigTable, kMixerRecordEntry, kMixerRecordSize);
  StructUnlock();
  if (!o || o == NullObject(song)) return nullptr;
  // The first word holds the record's length, so clearing starts behind it and the length is then
  // written on its own.
  std::memset(o + 2, 0, kMixerRecordSize - 2);
  Put16(o, kMixerRecordSize);
  for (int c = 0; c < 16; ++c) {
    // Each of the 16 channels starts at volume 100, pan in the middle and the fifth row at 64,
    // which suits controller 74, the first of the four row controllers set below. ResetMixer uses
    // the same 64 as long as that controller is 74.
    o[MixerRecordField::Volume + c] = 100;
    o[MixerRecordField::Pan + c] = 64;
    o[MixerRecordField::FifthRow + c] = 64;
  }
  const uint8_t rows[] = {74, 93, 91, 10};
  std::memcpy(o + MixerRecordField::RowControllers, rows, 4);
  o[127] = 32;
  return o;
}

// Whether the block is there is read from where the cables start, not from a flag. The result
// points inside the object, so it becomes stale together with the object's pointer when song data
// is inserted. Null, for other types or for an object that has not grown, is an ordinary answer
// that callers test for.
uint8_t* MixerBlockOf(uint8_t* o) {
  if (!o) return nullptr;
  const int type = TypeOf(o);
  if (type == kInstrumentType && CableOffset(o) >= kOldInstrumentBody + kMixerBlockSize) return o + EnvBody::Mixer;
  if (type == kMappedType && CableOffset(o) >= kOldMappedBody + kMixerBlockSize) return o + kMappedMixer;
  return nullptr;
}

// Makes room for the mixer block in an object that has none and fills it from the object's own
// program, volume and pan. Objects of other types and objects that already have the block come
// back unchanged, so calling it again does no harm; null means no such object or that it could not
// grow.
uint8_t* UpgradeInstrumentMixer(int32_t number) {
  uint8_t* o = ObjectOf(number);
  if (!o) return nullptr;
  const int type = TypeOf(o);
  if (type != kInstrumentType && type != kMappedType) return o;
  if (MixerBlockOf(o)) return o;
  const int at = type == kInstrumentType ? kOldInstrumentBody : kOldMappedBody;
  // Only an object whose cables start exactly at the old end of the body may grow, because the
  // block goes in at that place and the cables behind it move up by its size.
  if (CableOffset(o) != at || GetU16(o) < at) return nullptr;
  // Nothing of the object changes unless the song block had room for the block.
  StructLock();
  const int failed = ins(o + at, kMixerBlockSize);
  if (failed) {
    StructUnlock();
    return nullptr;
  }
  // The object is looked up again by number after the insertion, and the block pointer is taken
  // from this new address; the pointer from before the insertion is not used any more.
  o = GetEnvObject(number);
  std::memset(o + at, 0, kMixerBlockSize);
  // Length and cable offset both rise by 50, so an instrument's offset goes from 82 to 132. From
  // then on MixerBlockOf finds the block, and CableTarget still finds the cables that moved behind
  // it.
  Put16(o, static_cast<uint16_t>(GetU16(o) + kMixerBlockSize));
  Put16(o + EnvBody::CableOffset, static_cast<uint16_t>(at + kMixerBlockSize));
  uint8_t* m = o + at;
  Put32(m + MixerBlock::Program, GetU16(o + EnvBody::Program) & 0x7F);
  // A row is a 16 bit word with its value in the high byte: volume 100 is stored as 0x6400.
  // SendInstrumentMixer and RowValue shift it back down by 8.
  Put16(m + MixerBlock::Rows, static_cast<uint16_t>((o[EnvBody::Volume] & 0x7F) << 8));
  Put16(m + MixerBlock::Rows + 2, static_cast<uint16_t>((o[EnvBody::Pan] & 0x7F) << 8));
  Put16(m + 24, 0x4000);
  StructUnlock();
  return o;
}

// Returns a reference, so a caller can assign another sender, which then stays in use for later
// messages. DefaultSender serves until that happens.
MixerSender& MixerOutput() {
  static MixerSender sender = DefaultSender;
  return sender;
}

// ---- Sending -------------------------------------------------------------------------

void SendInstrumentMixer(int32_t number, int mask) {
  uint8_t* o = ObjectOf(number);
  uint8_t* m = MixerBlockOf(o);
  // An object without a mixer block, or one whose channel byte has bit 7 set, sends nothing.
  if (!m || (o[EnvBody::Channel] & 0x80)) return;
  if (!(mask & 0x400)) {
    // The bank goes out before the program because a MIDI device applies a bank select with the
    // next program change. The MSB is left out when an object further along the cable has its own
    // bank method.
    SendShort(number, o, 0xB0, 32, m[MixerBlock::BankLsb]);
    if (BankMethod(o) == 0) SendShort(number, o, 0xB0, 0, m[MixerBlock::BankMsb]);
  }
  if (!(mask & 0x800)) SendShort(number, o, 0xC0, GetU32(m + MixerBlock::Program) & 0x7F, 0);
  for (int row = 0; row < kMixerRows; ++row) {
    if (mask & (1 << row)) continue;
    const int value = GetU16(m + MixerBlock::Rows + 2 * row) >> 8;
    SendMixerControl(number, 0xB0, MixerRowController(row), value, 0);
  }
}

void SendMixerControl(int32_t number, int status, int controller, int value, int32_t length) {
  (void)length;
  uint8_t* o = ObjectOf(number);
  // On a controller status, numbers above 120 mean entries of the named list and not MIDI
  // controllers. They must turn off here: sent as they are, 121 to 127 would be channel mode
  // messages such as all notes off, and 128 and more do not fit seven bits.
  if ((status & 0xF0) == 0xB0 && controller > 120) {
    SendNamedController(number, status, controller, value);
    return;
  }
  SendShort(number, o, status, controller, value);
}

void SendNamedController(int32_t number, int status, int controller, int value) {
  // Widens a seven bit value to fourteen: 64 becomes 8192. 127 is taken straight to 16383, because
  // 127 << 7 is only 16256 and the top of the range would not be reached.
  const int value14 = value >= 127 ? 16383 : std::max(value, 0) << 7;
  SendNamedParameter(number, status, controller, value14);
}

void SendNamedParameter(int32_t number, int status, int entry, int value14) {
  uint8_t* o = ObjectOf(number);
  const NamedParameter p = NamedOf(entry);
  const int value = std::clamp(value14, 0, 16383);
  // The XG part parameters take one data byte, so only the upper seven of the fourteen bits go
  // out: 8192 is sent as 64. A system exclusive message has no channel in its status, so the
  // object's channel becomes the part number in the address.
  if (p.kind == 2) {
    const int channel = o ? (o[EnvBody::Channel] & 0x0F) : (status & 0x0F);
    Send(number, XgMessage(0x08, static_cast<uint8_t>(channel), static_cast<uint8_t>(p.lsb),
                           {static_cast<uint8_t>(value >> 7)}));
    return;
  }
  const bool rpn = p.kind == 0;
  // Controllers 100 and 101 select a registered parameter, 98 and 99 a non-registered one, LSB
  // first. Data entry acts on whichever parameter was selected last, so the engine is given time
  // to go idle between the selection and the data, and again before another selection can follow.
  SendShort(number, o, status, rpn ? 100 : 98, p.lsb);
  SendShort(number, o, status, rpn ? 101 : 99, p.msb & 0x7F);
  WaitEngineIdle();
  // The low seven bits go first on controller 38 and the high seven last on controller 6. For
  // 16383 both are 127; for 8192 they are 0 and 64.
  SendShort(number, o, status, 38, value & 0x7F);
  SendShort(number, o, status, 6, value >> 7);
  WaitEngineIdle();
}

std::vector<uint8_t> GsMessage(uint8_t a1, uint8_t a2, uint8_t a3, uint8_t data) {
  // The checksum brings address, data and itself to a multiple of 128. For the GS reset 40 00 7F
  // with data 0 the sum is 191, which leaves 63, so the checksum is 65 or 0x41.
  const int sum = a1 + a2 + a3 + data;
  // A sum that is a multiple of 128 has the checksum 0: a data byte never
  // has its top bit set.
  const uint8_t check = static_cast<uint8_t>((128 - sum % 128) & 0x7F);
  return {0xF0, 0x41, 0x10, 0x42, 0x12, a1, a2, a3, static_cast<uint8_t>(data & 0x7F), check, 0xF7};
}

// Sends one field of the module as the mixer record holds it, so a new value must be stored before
// this is called. In mode 0, and for fields the mode does not know, nothing goes out.
void SendModuleMessage(int field, int32_t number) {
  uint8_t* r = GetMixerRecord();
  if (!r) return;
  const int mode = r[MixerRecordField::Mode];
  std::vector<uint8_t> m;
  if (mode == 1) {
    switch (field) {
      case kModuleMode: m = GsMessage(0x40, 0x00, 0x7F, 0x00); break;
      // In this mode the stored index is itself the data byte. The XG branch below translates the
      // index into an MSB and LSB through the type tables.
      case kModuleReverbType: m = GsMessage(0x40, 0x01, 0x30, r[MixerRecordField::ReverbType]); break;
      case kModuleReverbTime: m = GsMessage(0x40, 0x01, 0x34, r[MixerRecordField::ReverbTime]); break;
      case kModuleChorusType: m = GsMessage(0x40, 0x01, 0x38, r[MixerRecordField::ChorusType]); break;
      default: return;
    }
  } else if (mode == 2) {
    switch (field) {
      case kModuleMode: m = XgMessage(0x00, 0x00, 0x7E, {0x00}); break;
      case kModuleReverbType: {
        const TypeCode& c = CodeOf(kXgReverb, r[MixerRecordField::ReverbType]);
        m = XgMessage(0x02, 0x01, 0x00, {c.msb, c.lsb});
        break;
      }
      case kModuleReverbTime: m = XgMessage(0x02, 0x01, 0x02, {r[MixerRecordField::ReverbTime]}); break;
      case kModuleChorusType: {
        const TypeCode& c = CodeOf(kXgChorus, r[MixerRecordField::ChorusType]);
        m = XgMessage(0x02, 0x01, 0x20, {c.msb, c.lsb});
        break;
      }
      case kModuleVariation: {
        const TypeCode& c = CodeOf(kXgVariation, r[MixerRecordField::VariationType]);
        m = XgMessage(0x02, 0x01, 0x40, {c.msb, c.lsb});
        break;
      }
      default: return;
    }
  } else {
    return;
  }
  // Waiting here keeps the message ahead of whatever the caller sends next.
  Send(number, m);
  WaitEngineIdle();
}

// Stores the mode with matching effect values but sends only the mode message; the effect values
// go out when their own fields are sent. Mode 0 leaves the old effect values in the record, and
// since SendModuleMessage ignores mode 0 nothing is sent for it.
void SetModuleMode(int mode) {
  uint8_t* r = GetMixerRecord();
  if (!r) return;
  mode = std::clamp(mode, 0, 2);
  r[MixerRecordField::Mode] = static_cast<uint8_t>(mode);
  if (mode == 1) {
    // The numbers count in the lists of the mode being set: reverb 4 is "Hall 2" here, whereas the
    // 1 used for mode 2 is "Hall 1" of the XG table.
    r[MixerRecordField::ReverbType] = 4;
    r[MixerRecordField::ReverbTime] = 64;
    r[MixerRecordField::ChorusType] = 1;
  } else if (mode == 2) {
    r[MixerRecordField::ReverbType] = 1;
    r[MixerRecordField::ReverbTime] = 18;
    r[MixerRecordField::ChorusType] = 1;
    r[MixerRecordField::VariationType] = 47;
    r[MixerRecordField::XgByte161] = 47;
  }
  SendModuleMessage(kModuleMode, -1);
}

void ResetMixer(uint8_t* record) {
  if (!record) return;
  // Answer 2 is the second button, OK; other answers leave the record and the devices untouched.
  // Only the sixteen channel record is reset, not the mixer blocks inside the instruments.
  if (AlertBox(1, "[1][Reset Mixer?][Cancel|OK]") != 2) return;
  const int fifth = record[MixerRecordField::RowControllers];
  for (int c = 0; c < 16; ++c) {
    record[MixerRecordField::Pan + c] = 64;
    record[MixerRecordField::Volume + c] = 100;
    record[MixerRecordField::Send1 + c] = 0;
    record[MixerRecordField::Send2 + c] = 0;
    // The fifth row rests in the middle only while it carries controller 74; with another
    // controller it goes to 0. The same test decides the value sent below, so the record and the
    // device agree.
    record[MixerRecordField::FifthRow + c] = fifth == 74 ? 64 : 0;
    const uint8_t status = static_cast<uint8_t>(0xB0 | c);
    // These messages carry their own channel in the status byte and go to object -1, the default
    // output. SendShort would put them on one channel, since it takes the channel from an object.
    Send(-1, {status, 10, 64});
    Send(-1, {status, 7, 100});
    Send(-1, {status, record[MixerRecordField::RowControllers + 2], 0});
    Send(-1, {status, record[MixerRecordField::RowControllers + 1], 0});
    Send(-1, {status, static_cast<uint8_t>(fifth), static_cast<uint8_t>(fifth == 74 ? 64 : 0)});
  }
}

int MixerRowResetValue(int controller) {
  if (controller == 7) return 100;
  // Controllers that work in both directions from a centre return to 64, and volume to 100. The
  // remaining ones, such as the effect sends, go to 0.
  if (controller == 8 || controller == 10 || (controller >= 71 && controller <= 74)) return 64;
  return 0;
}

// The path a moved fader or bar takes: the value is stored in the block, its row marked as
// changed, the controller sent, and volume or pan copied into the object's own bytes. Values are
// held to 0 to 127, and an object without a block is left alone.
void ChangeMixerRow(int32_t number, int row, int value) {
  uint8_t* o = ObjectOf(number);
  uint8_t* m = MixerBlockOf(o);
  if (!m || row < 0 || row >= kMixerRows) return;
  value = std::clamp(value, 0, 127);
  Put16(m + MixerBlock::Rows + 2 * row, static_cast<uint16_t>(value << 8));
  // One bit per row in the low half of the word. DecayMixerBlinks clears that half on its next
  // pass.
  Put32(m + MixerBlock::Changes, GetU32(m + MixerBlock::Changes) | (1u << row));
  const int controller = MixerRowController(row);
  SendMixerControl(number, 0xB0, controller, value, 0);
  uint8_t* song = Song();
  // While the song's byte is set, the move is sent and kept in the mixer block, but the
  // instrument's own volume and pan stay as they were.
  const bool recording = song && song[kMidiRecordByte];
  if (!recording && (controller == 7 || controller == 10)) {
    uint8_t& stored = o[controller == 7 ? EnvBody::Volume : EnvBody::Pan];
    // Bit 7 of the stored byte is separate from the value and must survive: 0xC0 changed to 100
    // becomes 0x80 | 100 = 0xE4.
    stored = static_cast<uint8_t>((stored & 0x80) | value);
  }
}

// Sets the program and, unless the bank is negative, the bank of an instrument, in the block, at
// the device and in the object's program word. The bank messages must come before the program
// change, as that is when a device applies them.
void ChangeMixerProgram(int32_t number, int program, int bank) {
  uint8_t* o = ObjectOf(number);
  uint8_t* m = MixerBlockOf(o);
  if (!m) return;
  program &= 0x7F;
  const int method = BankMethod(o);
  if (bank >= 0) {
    // With method 1 the bank number goes out on controller 0 and with method 2 on controller 32,
    // and the block keeps its old bank. Only the plain method stores the number as the LSB.
    if (method == 1)
      SendShort(number, o, 0xB0, 0, bank);
    else if (method == 2)
      SendShort(number, o, 0xB0, 32, bank);
    else
      m[MixerBlock::BankLsb] = static_cast<uint8_t>(bank & 0x7F);
  }
  // The plain method sends the stored bank even when no new one was given, so the program is
  // chosen from the bank the block holds.
  if (method == 0) {
    SendShort(number, o, 0xB0, 0, m[MixerBlock::BankMsb]);
    SendShort(number, o, 0xB0, 32, m[MixerBlock::BankLsb]);
  }
  SendShort(number, o, 0xC0, program, 0);
  Put32(m + MixerBlock::Program, (GetU32(m + MixerBlock::Program) & ~0x7Fu) | static_cast<uint32_t>(program));
  // Keeps the top two bits and clears bits 7 to 13 before the new program goes in. With bit 7
  // clear, DrawMixer takes the strip's program from this word.
  uint16_t word = static_cast<uint16_t>((GetU16(o + EnvBody::Program) & 0xC000) | program);
  // The bank is kept one higher in the upper byte, so 0 there can mean that no bank was given.
  // Bank 2 with program 5 gives 0x0305.
  if (TypeOf(o) == kInstrumentType && bank >= 0) word = static_cast<uint16_t>(word | ((bank & 0x3F) + 1) << 8);
  Put16(o + EnvBody::Program, word);
  PostUpdateEx(1038, nullptr, -1, o, nullptr);
}

// Runs once per engine poll over the whole environment table. It clears the row change bits,
// counts down the blink of each object that has changes pending, and posts one update for the lot
// instead of one per object.
void DecayMixerBlinks(bool metersActive) {
  uint8_t* song = Song();
  if (!song) return;
  bool changed = false;
  // Object numbers are byte offsets into the table, four bytes an entry, so the loop stops when
  // fewer than four bytes are left.
  for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4) {
    uint8_t* m = MixerBlockOf(ObjectOf(n));
    if (!m) continue;
    uint32_t changes = GetU32(m + MixerBlock::Changes);
    if (!changes) continue;
    changes &= 0xFFFF0000u;
    const int8_t blink = static_cast<int8_t>(m[MixerBlock::Blink]);
    // A negative blink count together with bit 0x100 of the program word starts a new blink at 4.
    // The following calls count 3, 2, 1, and reaching 1 sets the other flag. Both flags lie in the
    // upper half of the word, which the mask above keeps.
    if (blink < 0 && (GetU32(m + MixerBlock::Program) & 0x100)) {
      m[MixerBlock::Blink] = 4;
      changes |= 0x1000u << 16;
    } else if (metersActive && blink > 0) {
      m[MixerBlock::Blink] = static_cast<uint8_t>(blink - 1);
      if (blink - 1 == 1) changes |= 0x0800u << 16;
    }
    Put32(m + MixerBlock::Changes, changes);
    changed = true;
  }
  if (changed) PostUpdateEx(1039, nullptr, -1, nullptr, nullptr);
}

// ---- Strips --------------------------------------------------------------------------

namespace {

// The stereo type is the mono type with bit 3 set: 66 | 8 = 74. StereoOfPair and the record split
// rely on that relation.
constexpr int kMonoAux = 66;
constexpr int kStereoAux = 74;

// Up to six bus strips, then up to two auxiliary strips, mono before
// stereo, each kind unless the view hides it.
void AppendConfigStrips(std::vector<MixerStrip>& strips, int kind, const MixerViewOptions& options) {
  uint8_t* block = kind >= 0 ? GetAudioConfig(kind) : nullptr;
  if (!block) return;
  struct Group {
    bool hidden;
    int limit;
    int types[2];
  };
  const Group groups[] = {{options.hideBusses, kMaxBusStrips, {kMonoBus, kStereoBus}},
                          {options.hideAux, kMaxAuxStrips, {kMonoAux, kStereoAux}}};
  for (const Group& g : groups) {
    if (g.hidden) continue;
    // Mono and stereo share one limit. With room for six busses, five mono and four stereo ones
    // give five mono strips and one stereo strip.
    int taken = 0;
    for (int type : g.types) {
      // The counts are indexed by the low four bits of the type, so 66 reads entry 2 and 74 reads
      // entry 10.
      const int count = Get16(block + ConfigField::ClassCounts + 2 * (type & 0x0F));
      for (int i = 0; i < count && taken < g.limit; ++i) {
        // A counted place that holds no object is passed over without using up the limit.
        if (!GetAudioObjByType(block, type, i)) continue;
        // Object -1 and a device of 0 or more mark a strip that shows a configuration object
        // directly. Drawing, clicking and value changes all branch on that device number.
        strips.push_back(MixerStrip{-1, 0, kAudioStripWidth, kind, type, i});
        ++taken;
      }
    }
  }
}

}  // namespace

// Builds the strips in track order, one for each object number. Tracks are walked from last to
// first because a track may be dropped in favour of the one behind it; the list is turned round
// afterwards.
std::vector<MixerStrip> CollectMixerStrips(int32_t folder, const MixerViewOptions& options) {
  std::vector<MixerStrip> strips;
  uint8_t* song = Song();
  uint8_t* f = song ? GetSeq(folder) : nullptr;
  if (!f || f == NullObject(song)) return strips;
  const int tracks = Get16(f + SeqField::TrackListSize) / kTrackEntrySize;
  std::vector<int32_t> taken;
  int32_t after = -1;  // the object of the track after the current one
  for (int t = tracks; t >= 1; --t) {
    uint8_t* entry = GetTrackEntry(folder, t);
    if (!entry) continue;
    const int32_t number = GetU16(entry + 6);
    uint8_t* o = ObjectOf(number);
    const int32_t next = after;
    // Remembered before any test can skip the track, so the comparison is with the real neighbour
    // in the list and not with the last strip that was kept.
    after = number;
    if (!o || std::find(taken.begin(), taken.end(), number) != taken.end()) continue;
    // A track on another object with the same type, port and channel as the
    // track after it repeats that strip.
    if (uint8_t* n = ObjectOf(next); n && next != number && TypeOf(n) == TypeOf(o) && TypeOf(o) != kAudioType &&
                                     n[EnvBody::Port] == o[EnvBody::Port] && n[EnvBody::Channel] == o[EnvBody::Channel])
      continue;
    const int type = TypeOf(o);
    int width = kNarrowStripWidth;
    if (type == kInstrumentType || type == kMappedType) {
      if (options.hideMidi) continue;
      width = kMidiStripWidth;
    } else if (type == kPlaceholderType) {
      // Placeholder objects get no strip except number 16, and that one only when folders are to
      // be shown.
      if (!(number == 16 && options.showFolders)) continue;
    } else if (type == kAudioType) {
      if (options.hideAudio || !options.audioShown) continue;
      width = kAudioStripWidth;
    } else if (type == kWavePlayerType) {
      if (options.hideOthers) continue;
      width = kMidiStripWidth;
    } else if (options.hideOthers) {
      continue;
    }
    // Since the walk runs backwards, an object used by several tracks keeps the place of its last
    // track. Tracks on objects 20, 24, 20 give the strips 24, 20, and the loop below then gives
    // the strip of object 20 the track number 1.
    taken.push_back(number);
    strips.push_back(MixerStrip{number, t, width});
  }
  std::reverse(strips.begin(), strips.end());
  // Each strip names the first track that plays through its object.
  for (MixerStrip& s : strips)
    for (int t = 1; t <= tracks; ++t)
      if (uint8_t* e = GetTrackEntry(folder, t); e && GetU16(e + 6) == s.object) {
        s.track = t;
        break;
      }
  // The first audio object brings the busses and auxiliaries of its device
  // kind's configuration to the right.
  for (const MixerStrip& s : strips) {
    const uint8_t* o = ObjectOf(s.object);
    if (TypeOf(o) != kAudioType) continue;
    // Appending may move the vector that this loop runs over, which leaves the iterator and the
    // reference s invalid. The break right after the call is therefore necessary. An audio object
    // that points at no configuration object brings in the first active device kind.
    AppendConfigStrips(strips, GetAudioObjectOfEnv(o) ? o[AudioEnvField::Device] : FirstActiveKind(), options);
    break;
  }
  return strips;
}

namespace {

// The track channel an audio object's strip plays on (the play list's own
// rule): false for objects that show no track.
bool TrackChannelOf(const MixerStrip& s, int* kind, int* channel) {
  // An audio object that points at a configuration object must point at a track; one that points
  // at none is still passed to the play list's hook, which works out the channel. The outputs
  // count only when the result is true, and both are then 0 or more.
  const uint8_t* env = s.device < 0 ? ObjectOf(s.object) : nullptr;
  if (TypeOf(env) != kAudioType || !PlayListHooks().channelOfEnv) return false;
  if (const uint8_t* o = GetAudioObjectOfEnv(env)) {
    const int type = static_cast<int16_t>(Get16(o + ConfigField::Type));
    if (type != kMonoTrack && type != kStereoTrack) return false;
  }
  return PlayListHooks().channelOfEnv(env, channel, kind) && *kind >= 0 && *channel >= 0;
}

// The configuration object whose level and pan a strip shows: a bus's or
// auxiliary's own; for an audio object the track it points at, or, when it
// points at none, the mono track of its channel, whose values the channel
// plays with.
uint8_t* ConfigObjectOf(const MixerStrip& s) {
  // The pointer leads into the configuration block, not to a copy, and several strips can share
  // one object. Writing a level through one strip thus changes the others that show the same
  // object.
  if (s.device >= 0) {
    uint8_t* block = GetAudioConfig(s.device);
    return block ? GetAudioObjByType(block, s.configType, s.configIndex) : nullptr;
  }
  const uint8_t* env = ObjectOf(s.object);
  if (TypeOf(env) != kAudioType) return nullptr;
  // An object that shows an instrument, input, output or bus has its own.
  if (uint8_t* o = GetAudioObjectOfEnv(env)) return o;
  int kind = -1, channel = -1;
  if (!TrackChannelOf(s, &kind, &channel)) return nullptr;
  uint8_t* block = GetAudioConfig(kind);
  return block ? GetAudioObjByType(block, kMonoTrack, channel) : nullptr;
}

int ConfigType(const uint8_t* o) { return static_cast<int16_t>(Get16(o + ConfigField::Type)); }
int ConfigIndex(const uint8_t* o) { return static_cast<int16_t>(Get16(o + ConfigField::Index)); }

// How many audio objects of the song show configuration object `o`.
int ShownCount(int kind, const uint8_t* o) {
  // Null counts as 0, so UsersOf can pass on a stereo object that does not exist.
  if (!o) return 0;
  return ForEachAudioObject([&](int32_t, uint8_t* env) {
    return env[AudioEnvField::Device] == kind && GetAudioObjectOfEnv(env) == o ? 1 : 0;
  });
}

// The stereo object whose pair holds mono object `o`, or null.
const uint8_t* StereoOfPair(int kind, const uint8_t* o) {
  uint8_t* block = GetAudioConfig(kind);
  const int type = ConfigType(o);
  if (!block || (type & 0x08)) return nullptr;
  // Two mono objects in a row share one stereo object at half their index: mono 4 and 5 belong to
  // stereo 2. An object that is already stereo has no pair above it and gives null.
  return GetAudioObjByType(block, type | 0x08, ConfigIndex(o) / 2);
}

// The users of object `o`: the audio objects that show it, negated for a
// mono object whose stereo object is in use (it is not heard on its own).
int UsersOf(int kind, const uint8_t* o) {
  // Two audio objects on a mono input whose stereo input is also shown give -2. A mono object that
  // nobody shows gives 0 even then, so a negative result means that it is shown and covered at the
  // same time.
  const int users = ShownCount(kind, o);
  return ShownCount(kind, StereoOfPair(kind, o)) > 0 ? -users : users;
}

// The configuration object an audio object's strip shows and its device
// kind; null for other strips and objects that show none.
const uint8_t* ShownObject(const MixerStrip& s, int* kind) {
  const uint8_t* env = s.device < 0 ? ObjectOf(s.object) : nullptr;
  const uint8_t* o = TypeOf(env) == kAudioType ? GetAudioObjectOfEnv(env) : nullptr;
  // The kind is written only when an object is found; callers start it at -1 and look at the
  // pointer first.
  if (o) *kind = env[AudioEnvField::Device];
  return o;
}

bool IsTrackObject(const uint8_t* o) { return ConfigType(o) == kMonoTrack || ConfigType(o) == kStereoTrack; }

// An instrument's, input's, output's or bus's channel records take its
// level and pan: both records of a stereo object's pair, hard left and
// right, the level split by its pan (bit 7 kept); a mono object under its
// stereo object in use is not heard.
void HandToObjectRecords(int kind, const uint8_t* o) {
  if (UsersOf(kind, o) < 0) return;
  const int type = ConfigType(o), index = ConfigIndex(o);
  const bool stereo = (type & 0x08) != 0;
  int n = 0;
  // The low three bits of the type choose the record list, so a mono object and its stereo form
  // share one, and the count guards the index. Stereo object 3 uses records 6 and 7.
  ChannelRec* records = DeviceChannelRecs(kind, type & 0x07, &n);
  for (int side = 0; side <= (stereo ? 1 : 0); ++side) {
    const int c = stereo ? 2 * index + side : index;
    if (!records || c < 0 || c >= n || !records[c].paramCallback) continue;
    int level = o[ObjField::Level], pan = std::min<int>(o[ObjField::Pan], 127);
    if (stereo) {
      int left = 0, right = 0;
      // The pan of a stereo object is spent here on two levels. Each record then gets its own
      // side's level and a pan fixed at 0 or 127, so the pan does not act a second time.
      LevelPanLaw(level & 0x7F, pan, &left, &right);
      level = (level & 0x80) | (side ? right : left);
      pan = side ? 127 : 0;
    }
    records[c].paramCallback(&records[c], kParamLevel, level);
    records[c].paramCallback(&records[c], kParamPan, pan);
  }
}

// The strip's values reach the engine through the channel record of a mono
// bus or of the track's channel (level before pan, so a first pan never
// meets an unset level).
void HandToChannelRecord(const MixerStrip& s, const uint8_t* o) {
  // Picks one of three routes: the record of a mono bus, the channels of a track, or the records
  // of another object that an audio strip shows. The value must already be in the configuration
  // object, since it is read from there and not passed in.
  ChannelRec* r = nullptr;
  int kind = -1, channel = -1;
  if (s.configType == kMonoBus) {
    int n = 0;
    ChannelRec* busses = DeviceChannelRecs(s.device, 5, &n);
    if (busses && s.configIndex < n) r = &busses[s.configIndex];
  } else if (TrackChannelOf(s, &kind, &channel)) {
    // A track's channels take what they play with (a stereo track's both
    // channels, split by its pan; a mono track under a shown stereo track
    // is not heard).
    const bool stereo = static_cast<int16_t>(Get16(o + ConfigField::Type)) == kStereoTrack;
    // A stereo track fills its channel and the next one. TrackChannelLevelPan turns the object's
    // level and pan into what each channel plays with, in place, before they are handed over.
    for (int c = channel; c <= channel + (stereo ? 1 : 0); ++c) {
      ChannelRec* t = GetDeviceChannelRec(kind, c);
      if (!t || !t->paramCallback) continue;
      int level = o[ObjField::Level], pan = o[ObjField::Pan];
      TrackChannelLevelPan(kind, c, &level, &pan);
      t->paramCallback(t, kParamLevel, level);
      t->paramCallback(t, kParamPan, pan);
    }
    return;
  }
  if (int shownKind = -1; !r && ShownObject(s, &shownKind) == o) {
    HandToObjectRecords(shownKind, o);
    return;
  }
  if (!r || !r->paramCallback) return;
  r->paramCallback(r, kParamLevel, o[ObjField::Level]);
  r->paramCallback(r, kParamPan, o[ObjField::Pan]);
}

}  // namespace

// Decides which controls a strip has, for drawing and for clicking alike, so that a hidden fader
// cannot be dragged. A strip with no configuration object behind it has none.
uint32_t AudioStripSections(const MixerStrip& strip) {
  constexpr uint32_t kAll = kStripFaderSection | kStripFader | kStripPanRow | kStripPanKnob;
  if (!ConfigObjectOf(strip)) return 0;
  int kind = -1;
  const uint8_t* o = ShownObject(strip, &kind);
  // Bus strips and objects that play their channel's mono track show both.
  if (!o) return kAll;
  const int users = UsersOf(kind, o);
  if (users > 0 && IsTrackObject(o)) return kAll;
  const uint8_t* block = GetAudioConfig(kind);
  // An object in use brings its own flags. One that is covered by its stereo object falls back to
  // the flags of its device's configuration block.
  const uint8_t* flagsOf = users > 0 ? o : block;
  return flagsOf ? GetU32(flagsOf + ConfigField::Capabilities) : 0;
}

int AudioStripUsers(const MixerStrip& strip) {
  int kind = -1;
  const uint8_t* o = ShownObject(strip, &kind);
  // 0 stands for strips that show no configuration object as well, so only a negative result says
  // that a stereo object has taken over.
  return o ? UsersOf(kind, o) : 0;
}

std::vector<std::string> AudioStripCoverLines(const MixerStrip& strip) {
  int kind = -1;
  const uint8_t* o = ShownObject(strip, &kind);
  const uint8_t* stereo = o && UsersOf(kind, o) < 0 ? StereoOfPair(kind, o) : nullptr;
  if (!stereo) return {};
  // The text starts one byte into the name field and is at most 14 characters long, without a
  // guaranteed end mark. The length is therefore bounded, and the trailing blanks are cut before
  // the quotes go round the name.
  std::string name(reinterpret_cast<const char*>(stereo + ObjField::Name + 1), strnlen(reinterpret_cast<const char*>(stereo + ObjField::Name + 1), 14));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return {"controlled", "by stereo", "object", "\"" + name + "\""};
}

int AudioStripLevel(const MixerStrip& strip) {
  const uint8_t* o = ConfigObjectOf(strip);
  // -1 is not a level: DrawStrip takes it to mean that there is nothing to draw a fader for. Bit 7
  // of the stored byte is not part of the value and is masked off.
  return o ? o[ObjField::Level] & 0x7F : -1;
}

int AudioStripPan(const MixerStrip& strip) {
  const uint8_t* o = ConfigObjectOf(strip);
  return o ? std::min<int>(o[ObjField::Pan], 127) : -1;
}

void ChangeAudioStripLevel(const MixerStrip& strip, int level) {
  uint8_t* o = ConfigObjectOf(strip);
  if (!o) return;
  uint8_t& stored = o[ObjField::Level];
  // Bit 7 is carried over from the old byte and the level is held to 0 to 127. The store comes
  // before the hand-over, which reads the object.
  stored = static_cast<uint8_t>((stored & 0x80) | std::clamp(level, 0, 127));
  HandToChannelRecord(strip, o);
}

void ChangeAudioStripPan(const MixerStrip& strip, int pan) {
  uint8_t* o = ConfigObjectOf(strip);
  if (!o) return;
  o[ObjField::Pan] = static_cast<uint8_t>(std::clamp(pan, 0, 127));
  HandToChannelRecord(strip, o);
}

void SendAllMixerStrips(int32_t folder, const MixerViewOptions& options) {
  // The mask 0x7C covers rows 2 to 6 only, so volume and pan are sent even when the view hides
  // those rows, and so are bank and program. Bus and auxiliary strips have object -1, for which
  // the upgrade returns null, and are skipped.
  for (const MixerStrip& s : CollectMixerStrips(folder, options))
    if (UpgradeInstrumentMixer(s.object)) SendInstrumentMixer(s.object, options.hiddenRows & 0x7C);
}

// ---- The window ----------------------------------------------------------------------

namespace {

constexpr COLORREF kBack = RGB(0xB8, 0xB8, 0xB8);
constexpr COLORREF kStripBack = RGB(0xD8, 0xD4, 0xCC);
constexpr COLORREF kStripSelected = RGB(0xE8, 0xE4, 0xB0);
constexpr COLORREF kSlot = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kKnob = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kValueBar = RGB(0x40, 0x80, 0xC0);
constexpr int kRowTop = 44;
constexpr int kRowHeight = 28;
// Five value bars of 28 pixels stand above the pan row: 44 + 5 * 28 = 184. Drawing and hit testing
// both count from these constants.
constexpr int kPanTop = kRowTop + 5 * kRowHeight;

// What one mixer view remembers between calls. The strips are the ones last drawn; the signature
// stands for what was last shown and starts at 0.
struct MixerWindowState {
  MixerViewOptions options;
  std::vector<MixerStrip> strips;
  uint32_t signature = 0;
  ActivityMeters meters;  // by object
};
// Keyed by the view's address, so the entry has to go when the view does, which the lost view
// reason takes care of; otherwise a later view at the same address would inherit it. References
// into a std::map stay valid while other views are added.
std::map<const WindowClassRec*, MixerWindowState>& States() {
  static std::map<const WindowClassRec*, MixerWindowState> states;
  return states;
}

int32_t ShownFolder(const WindowClassRec* view) { return view->sequence >= 0 ? view->sequence : kRootFolder; }

void Fill(int x, int y, int w, int h, COLORREF c) { PaintRectInColor(x, y, w, h, c); }

void Text(int x, int y, const std::string& text, COLORREF back, COLORREF c = RGB(0, 0, 0)) {
  DrawStringInColors(x, y, text.c_str(), c, back);
}

std::string Fitting(std::string text, int width) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && StringWidth(text.c_str()) > width) text.pop_back();
  // Blanks are cut at both ends first, then characters drop off the end until the text fits. The
  // result can be empty when the width does not hold even one character.
  return text;
}

int RowValue(const uint8_t* m, int row) { return m ? GetU16(m + MixerBlock::Rows + 2 * row) >> 8 : 0; }

void DrawValueBar(int x, int y, int w, int value) {
  Fill(x, y, w, 6, kSlot);
  // Multiplying before dividing keeps the fraction: for a width of 60 and value 64 the bar is 58 *
  // 64 / 127 = 29 pixels long.
  Fill(x + 1, y + 1, (w - 2) * value / 127, 4, kValueBar);
}

// The strip's activity meter beside its volume fader.
RECT StripMeterRect(int x, const MixerStrip& s) {
  const int left = x + s.width - 2 - kMeterWidth - 3;
  return RECT{left, kStripFaderTop, left + kMeterWidth, kStripFaderTop + kStripFaderHeight};
}

// The record button of an audio strip (below the name) and the meter the
// audio engine feeds.
RECT AudioRecordButton(int x) { return RECT{x + 3, 19, x + 3 + 22, 19 + 15}; }
constexpr COLORREF kArmedLit = RGB(0xE0, 0x20, 0x20);

// The engine's level of an audio object as a meter level: negative, at
// least 6 while anything sounds, in steps of 2^25; the top is a peak.
int AudioMeterLevel(int32_t object) {
  // A reading of 0x40000000 is 32 steps of 2^25 and gives -32. Readings below six steps are raised
  // to -6 so that quiet sound still shows, and from 63 steps on the answer is the positive 65.
  const int32_t fixed = AudioObjectMeter(object);
  if (fixed <= 0) return 0;
  if (fixed >= 0x7E000000) return 65;
  return -std::max(6, fixed >> 25);
}

void DrawAudioStrip(const MixerStrip& s, int x, COLORREF back, bool selected) {
  // A mono object under its stereo object: the lines that say so below its
  // name, no record button and its meter switched off.
  const std::vector<std::string> cover = AudioStripCoverLines(s);
  for (size_t i = 0; i < cover.size(); ++i)
    Text(x + 3, 19 + 14 * static_cast<int>(i), Fitting(cover[i], s.width - 8), back, RGB(0x30, 0x30, 0x30));
  // Three states: below 0 draws no button, 0 draws a grey frame and above 0 lights it. A covered
  // object is given -1 without asking, which also keeps its meter from being drawn as armed.
  const int armed = cover.empty() ? AudioObjectArmState(s.object) : -1;
  const RECT b = AudioRecordButton(x);
  if (armed >= 0) {
    Fill(b.left, b.top, b.right - b.left, b.bottom - b.top, armed > 0 ? kArmedLit : back);
    PushPortForeColor();
    SetForeColor(armed > 0 ? kArmedLit : RGB(0x60, 0x60, 0x60));
    FrameRectOut(b.left, b.top, b.right - b.left, b.bottom - b.top);
    PopPortForeColor();
    Text(b.left + 7, b.top + 1, "R", armed > 0 ? kArmedLit : back, armed > 0 ? RGB(255, 255, 255) : RGB(0x60, 0x60, 0x60));
  }
  const RECT meter = StripMeterRect(x, s);
  DrawMeter(meter.left, meter.top, kMeterWidth, kStripFaderHeight, cover.empty() ? AudioMeterLevel(s.object) : 0,
            armed > 0 || selected);
  char number[16];
  std::snprintf(number, sizeof number, "%d", s.track);
  Text(x + s.width - 5 - StringWidth(number), kStripFaderTop + kStripFaderHeight + 6, number, back,
       RGB(0x60, 0x60, 0x60));
}

// The panorama row and the volume fader (one pixel a value, 127 at the
// top) with its value below.
// Audio strips show what their section flags give: the pan row (its knob
// only with the knob flag) and the fader, both inside the fader section.
constexpr uint32_t kAllFaderSections = kStripFaderSection | kStripFader | kStripPanRow | kStripPanKnob;
bool ShowsFader(uint32_t sections) { return (sections & kStripFaderSection) && (sections & kStripFader); }
bool ShowsPanKnob(uint32_t sections) {
  return (sections & kStripFaderSection) && (sections & kStripPanRow) && (sections & kStripPanKnob);
}

void DrawPanAndFader(int x, int w, int pan, int volume, COLORREF back, uint32_t sections = kAllFaderSections) {
  if (!(sections & kStripFaderSection)) return;
  if (sections & kStripPanRow) {
    Text(x + 3, kPanTop, "Pan", back, RGB(0x30, 0x30, 0x30));
    Fill(x + 3, kPanTop + 16, w - 6, 6, kSlot);
    // The knob is 4 pixels wide and the slot w - 6, so its travel is w - 10 and at pan 127 it ends
    // flush with the slot. With w = 60 it then covers x + 53 to x + 57.
    if (sections & kStripPanKnob) Fill(x + 3 + (w - 10) * pan / 127, kPanTop + 14, 4, 10, kKnob);
  }
  if (!(sections & kStripFader)) return;
  Text(x + 3, kStripFaderTop - 18, "Volume", back, RGB(0x30, 0x30, 0x30));
  const int cx = x + w / 2;
  Fill(cx - 2, kStripFaderTop, 4, kStripFaderHeight, kSlot);
  // Volume 100 puts the line of the cap 27 pixels below the top of the slot. FaderValueAt is the
  // inverse of this formula, so the cap stays under the pointer while it is dragged.
  const int ky = kStripFaderTop + 127 - volume;
  // The cap's shade follows the value (four cap images).
  DrawFaderCap(cx - 10, ky - 4, 8, volume, 0);
  PushPortForeColor();
  SetForeColor(RGB(0, 0, 0));
  FrameRectOut(cx - 10, ky - 4, 20, 8);
  Fill(cx - 9, ky, 18, 1, RGB(0xC0, 0x20, 0x20));
  PopPortForeColor();
  char number[16];
  std::snprintf(number, sizeof number, "%d", volume);
  Text(x + 3, kStripFaderTop + kStripFaderHeight + 6, number, back);
}

// A bus or auxiliary strip: the configuration object's name, its pan and
// its level.
void DrawConfigStrip(const MixerStrip& s, int x, COLORREF back) {
  const uint8_t* o = ConfigObjectOf(s);
  if (!o) return;
  char name[16] = {};
  std::memcpy(name, o + ObjField::Name + 1, 14);
  name[14] = 0;
  Text(x + 3, 3, Fitting(name, s.width - 8), back);
  DrawPanAndFader(x, s.width - 2, AudioStripPan(s), AudioStripLevel(s), back);
}

// Chooses between three kinds of strip: a bus or auxiliary by its device number, an audio object
// by its type, and otherwise a MIDI strip, which needs a mixer block. An object without one gets
// just its frame and name.
void DrawStrip(const MixerStrip& s, int x, int height, const MixerViewOptions& options, bool selected, int level) {
  const int w = s.width - 2;
  const COLORREF back = selected ? kStripSelected : kStripBack;
  Fill(x, 0, w, height, back);
  FrameSunken(x, 0, w, height);
  if (s.device >= 0) {
    DrawConfigStrip(s, x, back);
    return;
  }
  uint8_t* o = ObjectOf(s.object);
  const char* name = o ? GetObjectName(o) : nullptr;
  std::string shown = name ? name : "";
  while (!shown.empty() && shown.front() == ' ') shown.erase(shown.begin());
  // An empty name or one that begins with an asterisk is replaced by the instrument name text for
  // the object.
  if (shown.empty() || shown[0] == '*') shown = InstrumentNameText(s.object, w);
  Text(x + 3, 3, Fitting(shown, w - 6), back);
  char number[16];
  if (TypeOf(o) == kAudioType) {
    DrawAudioStrip(s, x, back, selected);
    if (AudioStripLevel(s) >= 0) DrawPanAndFader(x, w, AudioStripPan(s), AudioStripLevel(s), back, AudioStripSections(s));
    return;
  }
  uint8_t* m = MixerBlockOf(o);
  if (!m) return;  // no MIDI rows: objects of other kinds and old objects that could not grow
  const int program = GetU32(m + MixerBlock::Program) & 0x7F;
  // Programs are stored from 0 and shown from 1, so stored 0 reads as 1.
  std::snprintf(number, sizeof number, "%d", program + 1);
  Text(x + 3, 19, Fitting(std::string(number) + " " + GetProgramNameTable(s.object), w - 6), back,
       RGB(0x30, 0x30, 0x60));
  // Rows 0 and 1 are drawn as fader and pan. A hidden row leaves its place empty because the y
  // comes from the row number, which lets ClickMixer find the others without knowing what is
  // hidden.
  for (int row = 2; row < kMixerRows; ++row) {
    if (options.hiddenRows & (1 << row)) continue;
    const int y = kRowTop + (row - 2) * kRowHeight;
    Text(x + 3, y, Fitting(MixerControllerName(MixerRowController(row)), w - 6), back, RGB(0x30, 0x30, 0x30));
    DrawValueBar(x + 3, y + 16, w - 6, RowValue(m, row));
  }
  DrawPanAndFader(x, w, RowValue(m, 1), RowValue(m, 0), back);
  const RECT meter = StripMeterRect(x, s);
  DrawMeter(meter.left, meter.top, kMeterWidth, kStripFaderHeight, level, selected);
  std::snprintf(number, sizeof number, "%d", s.track);
  Text(x + w - 3 - StringWidth(number), kStripFaderTop + kStripFaderHeight + 6, number, back, RGB(0x60, 0x60, 0x60));
}

void DrawGlobal(int height) {
  Fill(0, 0, kGlobalSectionWidth - 2, height, kStripBack);
  FrameSunken(0, 0, kGlobalSectionWidth - 2, height);
  uint8_t* r = GetMixerRecord();
  const int mode = r ? r[MixerRecordField::Mode] : 0;
  if (mode) {
    auto item = [&](int field, int index) {
      const std::vector<std::string> items = ModuleFieldItems(field, mode);
      // A stored value beyond the list shows the last name, in the same way as CodeOf picks the
      // last type for sending.
      return items.empty() ? std::string() : items[std::clamp<size_t>(index, 0, items.size() - 1)];
    };
    Text(3, 4, Fitting(item(kModuleReverbType, r[MixerRecordField::ReverbType]), 52), kStripBack);
    char text[16];
    std::snprintf(text, sizeof text, "Time %d", r[MixerRecordField::ReverbTime]);
    Text(3, 22, text, kStripBack);
    Text(3, 40, Fitting(item(kModuleChorusType, r[MixerRecordField::ChorusType]), 52), kStripBack);
    if (mode == 2) Text(3, 58, Fitting(item(kModuleVariation, r[MixerRecordField::VariationType]), 52), kStripBack);
  }
  // The tops and heights of these two buttons, and of the effect texts above, are repeated as
  // plain numbers in ClickMixer, so moving one means changing both places.
  DrawShape(ModuleFieldItems(kModuleMode, 0)[static_cast<size_t>(std::clamp(mode, 0, 2))].c_str(), 4, 195, 50, 18, 0);
  DrawShape("Reset", 4, 219, 50, 18, 0);
}

void DrawMixer(WindowClassRec* view, WindowRec* window) {
  RECT client;
  GetClientRect(window->window, &client);
  MixerWindowState& state = States()[view];
  // The list is collected afresh on each draw and kept for clicks, scrolling and the meters. A
  // reference to one of its strips does not outlive a redraw.
  state.strips = CollectMixerStrips(ShownFolder(view), state.options);
  for (const MixerStrip& s : state.strips) {
    // The strip's program is the instrument's own while the instrument has one.
    uint8_t* o = UpgradeInstrumentMixer(s.object);
    if (uint8_t* m = MixerBlockOf(o); m && !(GetU16(o + EnvBody::Program) & 0x80))
      Put32(m + MixerBlock::Program,
            (GetU32(m + MixerBlock::Program) & ~0x7Fu) | (GetU16(o + EnvBody::Program) & 0x7Fu));
  }
  // The scroll offset stays within the strips.
  int total = 0;
  for (const MixerStrip& s : state.strips) total += s.width;
  const int room = client.right - (state.options.hideGlobal ? 0 : kGlobalSectionWidth);
  // With strips 600 pixels wide in total and room for 400 the offset runs from 0 to 200. When they
  // all fit, the upper bound is 0 and the view returns to the start.
  view->scrollOffset = static_cast<int16_t>(std::clamp<int>(view->scrollOffset, 0, std::max(0, total - room)));
  Fill(0, 0, client.right, client.bottom, kBack);
  TextFont(0);
  const int height = std::min<int>(client.bottom, kStripFaderTop + kStripFaderHeight + 26);
  uint8_t* song = Song();
  const int recordTrack = song ? Get16(song + SongField::RecordTrack) : -1;
  for (size_t i = 0; i < state.strips.size(); ++i) {
    const int x = MixerStripX(view, static_cast<int>(i));
    // The strips run from left to right, so once one starts past the window's edge the rest do
    // too. One that ends left of the window is only skipped.
    if (x > client.right) break;
    if (x + state.strips[i].width < 0) continue;
    auto level = state.meters.levels.find(state.strips[i].object);
    DrawStrip(state.strips[i], x, height, state.options, state.strips[i].track == recordTrack,
              level == state.meters.levels.end() ? 0 : level->second);
  }
  // The global section stays at the left over strips scrolled behind it.
  if (!state.options.hideGlobal) DrawGlobal(height);
}

// Follows the mouse from the press at `start` while the button is held;
// each new value is applied (and sent) at once.
void DragValue(WindowRec* window, POINT start, const std::function<int(POINT)>& valueAt,
               const std::function<void(int)>& apply) {
  // -1 is outside the 0 to 127 that the value functions return, so the press itself applies a
  // value before the mouse has moved. After that only a changed value is applied, which avoids
  // sending the same controller again and again.
  int last = -1;
  CaptureMouse(window->window);
  // The first pass runs without asking for the button, so a very short click still takes effect at
  // the place it was made.
  for (bool first = true; first || StillDown(); first = false) {
    const int value = valueAt(first ? start : Mouse().point);
    if (value != last) {
      apply(value);
      last = value;
      InvalidateRect(window->window, nullptr, FALSE);
      // Paints at once, since this loop holds control until the button is released. The paint
      // rebuilds the strip list, so the functions passed in must not refer to a strip in that
      // list.
      UpdateWindow(window->window);
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
}

// The volume fader: the value by the y, 127 at the top.
int FaderValueAt(POINT p) { return std::clamp(kStripFaderTop + 127 - static_cast<int>(p.y), 0, 127); }
// A row bar: the value by the x inside it.
std::function<int(POINT)> RowValueAt(int left, int width) {
  return [left, width](POINT p) {
    // Pixels are scaled to the value range, so the middle of a bar 54 pixels wide gives 27 * 127 /
    // 54 = 63. Positions outside the bar are held to the ends, and a width below 1 is treated as 1
    // to avoid dividing by zero.
    return std::clamp((static_cast<int>(p.x) - left) * 127 / std::max(1, width), 0, 127);
  };
}

void DragFader(WindowRec* window, int32_t number, int y) {
  // FaderValueAt looks only at the y, so the x can be 0. DragRow does the reverse for its
  // horizontal bar.
  DragValue(window, POINT{0, y}, FaderValueAt, [number](int v) { ChangeMixerRow(number, 0, v); });
}

void DragRow(WindowRec* window, int32_t number, int row, int left, int width, int x) {
  DragValue(window, POINT{x, 0}, RowValueAt(left, width), [number, row](int v) { ChangeMixerRow(number, row, v); });
}

// A press on the fader or the pan row of a strip that shows a configuration
// object's level and pan (busses, auxiliaries and audio tracks).
int32_t ClickConfigStrip(WindowRec* window, const MixerStrip& s, int sx, int x, int y) {
  if (!ConfigObjectOf(s)) return 0;
  const uint32_t sections = AudioStripSections(s);
  // The six pixels of margin above and below make both ends of the travel easy to catch; the value
  // itself is clamped.
  if (ShowsFader(sections) && y >= kStripFaderTop - 6 && y < kStripFaderTop + kStripFaderHeight + 6) {
    // The strip is captured by value. The drag repaints the window, which replaces the list that
    // the reference s points into.
    DragValue(window, POINT{x, y}, FaderValueAt, [s](int v) { ChangeAudioStripLevel(s, v); });
    return 1;
  }
  if (ShowsPanKnob(sections) && y >= kPanTop && y < kPanTop + kRowHeight) {
    DragValue(window, POINT{x, y}, RowValueAt(sx + 3, s.width - 8), [s](int v) { ChangeAudioStripPan(s, v); });
    return 1;
  }
  return 0;
}

// Returns 1 when the press was used and 0 when it fell on nothing. The global section is tested
// first because it lies over strips scrolled behind it.
int32_t ClickMixer(WindowClassRec* view, WindowRec* window, int x, int y) {
  MixerWindowState& state = States()[view];
  if (!state.options.hideGlobal && x < kGlobalSectionWidth) {
    uint8_t* r = GetMixerRecord();
    // The effect fields of the mode: a click steps to the next choice.
    const int mode = r ? r[MixerRecordField::Mode] : 0;
    struct Field {
      int field, offset, top;
    };
    const Field fields[] = {{kModuleReverbType, MixerRecordField::ReverbType, 4},
                            {kModuleReverbTime, MixerRecordField::ReverbTime, 22},
                            {kModuleChorusType, MixerRecordField::ChorusType, 40},
                            {kModuleVariation, MixerRecordField::VariationType, 58}};
    for (const Field& f : fields) {
      if (!r || !mode || y < f.top || y >= f.top + 16 || (f.field == kModuleVariation && mode != 2)) continue;
      const int count = f.field == kModuleReverbTime ? 128 : static_cast<int>(ModuleFieldItems(f.field, mode).size());
      // Steps up by one and wraps: a reverb time of 127 goes back to 0. The value is stored before
      // the send because SendModuleMessage reads it from the record.
      r[f.offset] = static_cast<uint8_t>((r[f.offset] + 1) % std::max(1, count));
      SendModuleMessage(f.field, -1);
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
    if (r && y >= 195 && y < 213) {
      // Each click moves on through GM, GS and XG and then back to GM.
      SetModuleMode((r[MixerRecordField::Mode] + 1) % 3);
    } else if (r && y >= 219 && y < 237) {
      ResetMixer(r);
    } else {
      return 0;
    }
    InvalidateRect(window->window, nullptr, FALSE);
    return 1;
  }
  for (size_t i = 0; i < state.strips.size(); ++i) {
    const int sx = MixerStripX(view, static_cast<int>(i));
    const MixerStrip& s = state.strips[i];
    if (x < sx || x >= sx + s.width) continue;
    // These strips have no object number and no mixer block, so they must leave before the tests
    // below that look an object up.
    if (s.device >= 0) return ClickConfigStrip(window, s, sx, x, y);
    if (TypeOf(ObjectOf(s.object)) == kAudioType) {
      const RECT b = AudioRecordButton(sx);
      // (A mono object under its stereo object shows no record button.)
      if (AudioStripUsers(s) >= 0 && x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
        if (ToggleAudioObjectArm(s.object, ShownFolder(view), s.track) < 0) return 0;
        InvalidateRect(window->window, nullptr, FALSE);
        return 1;
      }
      if (ClickConfigStrip(window, s, sx, x, y)) return 1;
    }
    // Reached by audio strips whose button and controls were missed, and by objects without MIDI
    // rows. Here only the area above the rows does anything.
    if (!MixerBlockOf(ObjectOf(s.object))) {
      if (y >= kRowTop) return 0;
      // The name area of any strip makes its track the record track.
      if (uint8_t* song = Song()) Put16(song + SongField::RecordTrack, static_cast<uint16_t>(s.track));
      // The message names this window as its target. On idle the window passes over messages aimed
      // at itself, so a click does not make it scroll to the strip that was just clicked.
      PostUpdateEx(1045, window, ShownFolder(view), nullptr, nullptr);
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
    const int w = s.width - 2;
    // The program field lies within the area above the rows, so it is tested before the general
    // test against kRowTop.
    if (y >= 16 && y < 32) {
      // The program field: the instrument's programs to choose from.
      POINT at{x, y};
      ClientToScreen(window->window, &at);
      const int program = ProgramPopup(s.object, at.x, at.y);
      // A negative answer means that no program was chosen. Bank -1 leaves the bank as it is.
      if (program >= 0) ChangeMixerProgram(s.object, program, -1);
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
    if (y < kRowTop) {
      // The name area makes the strip's track the record track.
      if (uint8_t* song = Song()) Put16(song + SongField::RecordTrack, static_cast<uint16_t>(s.track));
      PostUpdateEx(1045, window, ShownFolder(view), nullptr, nullptr);
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
    // A double click with Alt puts a row back to its controller's reset value.
    const bool reset = Mouse().clickKind == 2 && (ModifierFlags() & kModAlt);
    auto resetRow = [&](int row) {
      ChangeMixerRow(s.object, row, MixerRowResetValue(MixerRowController(row)));
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    };
    if (y >= kStripFaderTop - 6 && y < kStripFaderTop + kStripFaderHeight + 6) {
      if (reset) return resetRow(0);
      DragFader(window, s.object, y);
      return 1;
    }
    // The loop goes one past the last row, and that extra turn stands for the pan bar, which is
    // row 1 in the block. Rows 2 to 6 map to themselves and 7 maps to 1.
    for (int row = 2; row <= kMixerRows; ++row) {
      const int top = row < kMixerRows ? kRowTop + (row - 2) * kRowHeight : kPanTop;
      if (y >= top && y < top + kRowHeight) {
        if (reset) return resetRow(row < kMixerRows ? row : 1);
        DragRow(window, s.object, row < kMixerRows ? row : 1, sx + 3, w - 6, x);
        return 1;
      }
    }
    return 0;
  }
  return 0;
}

// What the window shows, folded into one word.
uint32_t MixerSignature(const WindowClassRec* view, const MixerWindowState& state) {
  // The start value and multiplier are those of the 32 bit FNV-1a hash, applied here to whole
  // words. Each step depends on the result so far, so swapping two strips changes the outcome as
  // well.
  uint32_t h = 2166136261u;
  auto mix = [&](uint32_t v) { h = (h ^ v) * 16777619u; };
  uint8_t* song = Song();
  if (!song) return 0;
  mix(static_cast<uint32_t>(Get16(song + SongField::RecordTrack)));
  if (uint8_t* r = GetMixerRecord()) {
    for (int f : {MixerRecordField::Mode, MixerRecordField::ReverbType, MixerRecordField::ReverbTime,
                  MixerRecordField::ChorusType, MixerRecordField::VariationType})
      mix(r[f]);
  }
  // The strips are collected again instead of taken from the state, so a track that was added,
  // removed or moved since the last draw changes the signature.
  for (const MixerStrip& s : CollectMixerStrips(ShownFolder(view), state.options)) {
    mix(static_cast<uint32_t>(s.object));
    if (s.device >= 0) {
      mix(static_cast<uint32_t>(s.configType << 8 | s.configIndex));
      mix(static_cast<uint32_t>(AudioStripLevel(s)));
      mix(static_cast<uint32_t>(AudioStripPan(s)));
      continue;
    }
    // Audio strips: their arming and their meter.
    if (TypeOf(ObjectOf(s.object)) == kAudioType) {
      // The meter level is part of the signature, so an audio strip is redrawn as its level moves;
      // MIDI meters are refreshed through StepActivity instead.
      mix(static_cast<uint32_t>(AudioObjectArmState(s.object)));
      mix(static_cast<uint32_t>(AudioMeterLevel(s.object)));
      mix(static_cast<uint32_t>(AudioStripLevel(s)));
      mix(static_cast<uint32_t>(AudioStripPan(s)));
      mix(AudioStripSections(s));
      mix(static_cast<uint32_t>(AudioStripUsers(s)));
    }
    if (uint8_t* m = MixerBlockOf(ObjectOf(s.object)))
      for (int i = 8; i < 30; ++i) mix(m[i]);
  }
  return h;
}

}  // namespace

namespace {
bool SequenceExists(int32_t sequence) {
  // A sequence number must be a multiple of 4, must not be negative and must not lead to the
  // song's null object.
  uint8_t* song = Song();
  uint8_t* seq = song && sequence >= 0 && sequence % 4 == 0 ? GetSeq(sequence) : nullptr;
  return seq && seq != NullObject(song);
}
}  // namespace

// Answers with the folder a mixer should change to after an update message, or -1 to stay. A
// folder answers with itself and another sequence with its parent, provided the parent exists, is
// a folder and is not below the root folder.
int32_t MixerFollowFolder(int code, int32_t sequence) {
  if (code != 1034 && code != 1075 && code != 1076) return -1;
  // The trash (0) and numbers that name no sequence leave the mixer as it is.
  if (sequence < kRootFolder || !SequenceExists(sequence)) return -1;
  if (IsFolder(sequence)) return sequence;
  const int32_t parent = static_cast<int32_t>(Get32(GetSeq(sequence) + SeqField::Parent));
  return parent >= kRootFolder && SequenceExists(parent) && IsFolder(parent) ? parent : -1;
}

void MixerPollStep() {
  bool shown = false;
  for (WindowRec* w = FirstProgramWindow(); w && !shown; w = NextProgramWindow(w)) shown = w->classNumber == kMixerClass;
  // Runs on the engine poll and takes itself off when no mixer window is left. The idle reason
  // puts it back for as long as a mixer is shown.
  if (!shown) {
    WindowPollStep() = nullptr;
    return;
  }
  // The mixer has no level meters of its own: each poll counts the blinks on.
  DecayMixerBlinks(true);
}

int MixerStripX(const WindowClassRec* view, int index) {
  // Gives the left edge in window coordinates, which is negative for strips scrolled off. It
  // relies on the strips of the last draw; a view without a state gives -1, and an index past the
  // end gives the right edge of the last strip.
  auto it = States().find(view);
  if (it == States().end()) return -1;
  int x = (it->second.options.hideGlobal ? 0 : kGlobalSectionWidth) - view->scrollOffset;
  for (int i = 0; i < index && i < static_cast<int>(it->second.strips.size()); ++i) x += it->second.strips[i].width;
  return x;
}

// Returns the smallest scroll that brings a strip fully into view, or the old one when it is
// already visible or the index is out of range. The global section takes its width from the room.
int ScrollToStrip(const std::vector<MixerStrip>& strips, int index, int scroll, int width, bool global) {
  if (index < 0 || index >= static_cast<int>(strips.size())) return scroll;
  int left = 0;
  for (int i = 0; i < index; ++i) left += strips[static_cast<size_t>(i)].width;
  const int right = left + strips[static_cast<size_t>(index)].width;
  const int room = width - (global ? kGlobalSectionWidth : 0);
  if (left < scroll) return left;
  // For a strip from 300 to 360 and a room of 200 the new scroll is 160. A strip wider than the
  // room is limited by its left edge, so that its beginning is shown.
  if (right > scroll + room) return std::max(0, std::min(left, right - room));
  return scroll;
}

int RecordTrackStrip(const std::vector<MixerStrip>& strips, int32_t folder, int track) {
  // An exact track number wins. The second search is for tracks that play through an object whose
  // strip carries the number of an earlier track: if tracks 1 and 3 share an object, track 3 finds
  // the strip marked 1.
  for (size_t i = 0; i < strips.size(); ++i)
    if (strips[i].track == track) return static_cast<int>(i);
  uint8_t* e = GetTrackEntry(folder, track);
  const int32_t object = e ? GetU16(e + 6) : -1;
  for (size_t i = 0; i < strips.size(); ++i)
    if (strips[i].object == object) return static_cast<int>(i);
  return -1;
}

int32_t MixerClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  switch (reason) {
    case kReasonDraw: DrawMixer(view, window); return 0;
    case kReasonClick:
      // The position is packed with x in the low word and y in the high one. The casts to 16 bits
      // keep the sign, so positions left of or above the window stay negative.
      return ClickMixer(view, window, static_cast<int16_t>(argument & 0xFFFF),
                        static_cast<int16_t>((argument >> 16) & 0xFFFF));
    // Drops the remembered options, strips and meters of this view.
    case kReasonLostView: States().erase(view); return 0;
    case kReasonIdle: {
      // While a mixer is shown each engine poll runs down its change blinks.
      WindowPollStep() = MixerPollStep;
      // Redrawn when the strips or a value they show changed.
      MixerWindowState& state = States()[view];
      int count = 0;
      const updates::UpdateMessage* m = updates::DispatchedMessages(&count);
      for (int i = 0; state.options.followFolder && m && i < count; ++i) {
        // Messages can belong to another open song, whose sequence numbers would mean something
        // else here.
        if (m[i].song != Song()) continue;
        const int32_t folder = MixerFollowFolder(m[i].code, m[i].number);
        if (folder >= 0 && folder != ShownFolder(view)) {
          // The scroll belongs to the old folder's strips, so it starts again at the left. When
          // several messages name folders, the last one decides.
          view->sequence = folder;
          view->scrollOrigin = 0;
          view->scrollOffset = 0;
        }
      }
      for (int i = 0; m && i < count; ++i) {
        if (m[i].song != Song() || m[i].target == window || (m[i].code != 1045 && m[i].code != 1074)) continue;
        // The record track changed elsewhere: its strip is scrolled into view.
        uint8_t* song = Song();
        // Only a record track in the folder on show can have a strip here, so the record folder
        // must match.
        if (!state.options.followRecord || !song || Get16(song + SongField::RecordFolder) != ShownFolder(view)) continue;
        RECT client;
        GetClientRect(window->window, &client);
        const int index = RecordTrackStrip(state.strips, ShownFolder(view), Get16(song + SongField::RecordTrack));
        if (index < 0) continue;
        const int scroll = ScrollToStrip(state.strips, index, view->scrollOffset, client.right, !state.options.hideGlobal);
        if (scroll != view->scrollOffset) {
          view->scrollOffset = static_cast<int16_t>(scroll);
          InvalidateRect(window->window, nullptr, FALSE);
        }
      }
      // The meters take in what the objects played and decay.
      if (StepActivity(state.meters, -1, SysTicks())) {
        // Only the meter rectangles are invalidated, which spares a full repaint while notes are
        // playing.
        for (size_t i = 0; i < state.strips.size(); ++i) {
          const RECT r = StripMeterRect(MixerStripX(view, static_cast<int>(i)), state.strips[i]);
          InvalidateRect(window->window, &r, FALSE);
        }
      }
      const uint32_t now = MixerSignature(view, state);
      if (now != state.signature) {
        // Stored before the repaint is asked for, so one change causes one redraw and not another
        // on each idle call.
        state.signature = now;
        InvalidateRect(window->window, nullptr, FALSE);
      }
      return 0;
    }
    default: return 0;
  }
}

int MixerWindowCommand(int flags) {
  // Both questions that these two flag bits ask get the same answer: 1 while there is a song.
  // Nothing is opened in that case.
  if (flags & 0x300) return Song() ? 1 : 0;
  if (!Song()) return 0;
  OpenOrRaiseWindow(kMixerClass, -1, 0x105);
  return 1;
}
