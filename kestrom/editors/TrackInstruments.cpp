/*
 * Works on a folder's tracks and the objects they play through. A track entry names its object by
 * number, and a launch event names its track by position, so moving a track rewrites both the
 * track list and the launches. The text functions derive what a row shows from the object's type,
 * name, channel and program word; the menus build on the same text. Edits change the song data in
 * place and then post updates so that other parts can follow. Object numbers advance in steps of
 * 4, and the menus carry them divided by 4.
 */
#include "kestrom/editors/TrackInstruments.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/user/Menus.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/BankNames.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/StudioDevices.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

// Values of an object's type byte; plain MIDI instruments have type 0, which is tested as a bare 0
// below.
constexpr int kPlaceholderType = 3;
constexpr int kMappedType = 5;
constexpr int kClickType = 9;
constexpr int kAudioType = 17;
constexpr int kMultiType = 18;
constexpr int kWavePlayerObject = 32;
constexpr uint8_t kMultiChannelFlags = 0xBB;
// From this column width on, a named instrument shows its program after its name.
constexpr int kWideColumn = 121;

uint8_t* Song() { return CurrentSongIfValid(); }

// The object of a number; a free slot holds entry 0's object.
uint8_t* ObjectOf(int32_t number) {
  // Yields null for a missing song, a negative number or a free slot, so callers need a single
  // null test.
  uint8_t* song = Song();
  if (!song || number < 0) return nullptr;
  uint8_t* o = GetEnvObject(number);
  return o && o != NullObject(song) ? o : nullptr;
}

// A null object gives -1, which equals no type, so a comparison such as TypeOf(o) == 0 fails for a
// missing object without a separate test.
int TypeOf(const uint8_t* o) { return o ? o[EnvField::Type] : -1; }

// Strips spaces at both ends and, at the back, zero bytes too, which a string cut from a
// fixed-size field can carry.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Reads at most 32 bytes, so a name without a closing zero byte within that length still ends
// there.
std::string NameOf(uint8_t* o) {
  const char* name = o ? GetObjectName(o) : nullptr;
  return name ? Trimmed(std::string(name, strnlen(name, 32))) : std::string();
}

// The cable is a 16-bit object number stored inside the object, at a byte offset that the object
// itself holds. The object's first word bounds the offset: with a size of 100, offset 98 is
// accepted and 99 gives -1. A target of 0 or below also counts as no cable.
int32_t CableTarget(const uint8_t* o) {
  const int at = GetU16(o + EnvBody::CableOffset);
  if (at <= 0 || at + 2 > GetU16(o)) return -1;
  const int16_t target = Get16(o + at);
  return target > 0 ? target : -1;
}

// The type test has to come first: for a null object it fails and keeps the following reads from
// running.
bool IsMultiChannel(const uint8_t* o) {
  return TypeOf(o) == 0 && o[EnvField::Flags] == kMultiChannelFlags && o[EnvField::Name + 1] == '@' &&
         CableTarget(o) >= 0;
}

// Derived from the byte size of the track list; without a song or a valid folder it is 0, which
// makes the callers' range checks fail.
int TrackCount(int32_t folder) {
  uint8_t* s = Song() ? GetSeq(folder) : nullptr;
  return s && s != NullObject(Song()) ? Get16(s + SeqField::TrackListSize) / kTrackEntrySize : 0;
}

// The track is stored negated and counts from 1: a word of -3 means track 3.
int TrackOfLaunch(const uint8_t* e) { return -Get16(e + 14); }

// A launch's track word with the marks it may carry kept (only the plain
// track numbers are touched).
void SetTrackOfLaunch(uint8_t* e, int track) { Put16(e + 14, static_cast<uint16_t>(-track)); }

}  // namespace

// The entry must lie in the track list of this same sequence. The first entry has distance 0 and
// gives track 1.
int TrackNumberOfEntry(const uint8_t* sequence, const uint8_t* entry) {
  return static_cast<int>((entry - sequence - kTrackListOffset) / kTrackEntrySize) + 1;
}

// Looks for the program's name in order of source: General MIDI names for objects other than type
// 0, drum kits on channel 9 (counted from 0), then the names of the bank, with the device's name
// as a substitute for a plain General MIDI one.
std::string GetProgramNameTable(int32_t number) {
  uint8_t* o = ObjectOf(number);
  if (!o) return {};
  const uint16_t word = GetU16(o + EnvBody::Program);
  const int program = word & 0x7F;
  if (TypeOf(o) != 0) return std::string(kGmProgramNames[program]).substr(0, kNameEntryLength);
  const int channel = o[EnvBody::Channel] & 0x7F;
  const int port = o[EnvBody::Port];
  if (channel == 9) return Trimmed(DrumKitName(program));
  // Bits 8 to 13 hold the bank plus one, with 0 for no bank. A word of 0x0305 is program 5 in bank
  // 2; 0x0005 falls back to bank 0.
  const int bankBits = (word >> 8) & 0x3F;
  const int bank = bankBits > 0 ? bankBits - 1 : 0;
  // The bank's names are requested before the current table is read, because the table is looked
  // up by program alone.
  GetBankNames(BankMapOf(port, channel), bank, 0, number);
  std::string name = CurrentNameTable()[static_cast<size_t>(program)];
  // A name equal to the General MIDI one says nothing specific about the device, so a device name
  // wins here if there is one.
  if (Trimmed(name) == Trimmed(kGmProgramNames[program])) {
    const std::string device = DeviceProgramName(port, channel, bank, program);
    if (!device.empty()) name = device;
  }
  return Trimmed(name.substr(0, kNameEntryLength));
}

// The cases run from special to general: cabled objects, multi instruments, objects without a
// program, then named and unnamed instruments. Their order matters, since a cabled object can also
// have type 0.
std::string InstrumentNameText(int32_t number, int columnWidth) {
  if (number < 0) return "no instrument";
  // A deleted object's tracks show entry 0.
  if (CheckObjectSlot(number) == 2) number = 0;
  uint8_t* o = ObjectOf(number);
  if (!o) return "no instrument";
  const int type = TypeOf(o);
  const std::string name = NameOf(o);
  // Channels of a multi instrument also have an '@' name and a cable; they are held back here and
  // get their text from the rules for type 0 further down.
  if (o[EnvField::Name + 1] == '@' && CableTarget(o) >= 0 && !IsMultiChannel(o)) {
    // The object the cable leads to names it; instruments add their channel.
    std::string text = name;
    // Bit 7 of the channel byte means the channel is off, so no number is added. Channels are
    // stored as 0 to 15 and shown as 1 to 16.
    if (type == 0 && !(o[EnvBody::Channel] & 0x80)) text += " " + std::to_string((o[EnvBody::Channel] & 15) + 1);
    return text;
  }
  // The name is cut to three characters to leave room for the channel: "Synth" with channel byte 4
  // starts as "Syn 5 ", followed by the program name.
  if (type == kMultiType && !(o[EnvBody::Channel] & 0x80)) {
    char channel[8];
    std::snprintf(channel, sizeof channel, "%2d", (o[EnvBody::Channel] & 15) + 1);
    return name.substr(0, 3) + channel + " " + GetProgramNameTable(number);
  }
  if (type != 0 && type != kMappedType) return name;
  // Bit 7 of the program word switches the program off; a program name would then be misleading,
  // so the object's name stands alone.
  const bool programOff = (GetU16(o + EnvBody::Program) & 0x80) != 0;
  if (programOff) return name;
  // An empty name or one starting with '*' gives way to the program name.
  if (!name.empty() && name[0] != '*') {
    if (columnWidth >= kWideColumn) return name + " : " + GetProgramNameTable(number).substr(0, 14);
    return name;
  }
  return GetProgramNameTable(number);
}

void DrawInstrumentName(int x, int y, int32_t number, int columnWidth, InstrumentTextDraw draw) {
  if (draw) draw(x, y, InstrumentNameText(number, columnWidth).c_str());
}

// x runs from left to right and each column shown moves the next one along; columns left out keep
// their defaults. With cellWidth 8, option 0 and flags 0x1B, the number takes 29, mute starts at
// 29, record at 44, the icon at 61 after the gap of 2, and the name at 91.
InstrumentColumns InstrumentColumnLayout(int flags, int option, int nameWidth, int cellWidth, int rowWidth) {
  InstrumentColumns c;
  int x = 0;
  if (!(option & 8)) {
    c.numberWidth = 3 * cellWidth + 5;
    x += c.numberWidth;
  }
  if (flags & 1) {
    c.muteX = x;
    c.muteWidth = 15;
    x += 15;
  }
  if (flags & 2) {
    c.recordX = x;
    c.recordWidth = 15;
    x += 15;
  }
  x += 2;
  if (flags & 8) {
    c.iconX = x;
    c.iconWidth = 30;
    x += 30;
  }
  if (flags & 0x10) {
    c.nameX = x;
    // With flag 0x20 the name has a fixed width, 80 if none is given. Otherwise it takes the rest
    // of the row, held at 0 when the row is too narrow.
    c.nameWidth = (flags & 0x20) ? (nameWidth > 0 ? nameWidth : 80) : std::max(0, rowWidth - x);
    c.activityBar = (flags & 0x20) != 0;
  }
  return c;
}

// Green weighs three times as much as red and blue is ignored. Red 40000 with green 50000 gives
// exactly 190000, which no longer counts as dark.
bool IsDarkColour(uint32_t red, uint32_t green) { return red + 3 * green < 190000; }

// The new state is the opposite of this track's own mute bit, whichever branch applies it. Without
// flag 0x20 the bit is flipped directly in the entry, and the folder's launches are then updated
// here.
void ToggleTrackMute(int flags, int32_t folder, int track) {
  uint8_t* entry = GetTrackEntry(folder, track);
  if (!entry) return;
  const bool muted = (entry[3] & 1) != 0;
  // Flag 8 matters only together with 0x20; this operation is also given the object number of the
  // track's entry.
  if ((flags & 0x20) && (flags & 8)) {
    TrackEntryOp(folder, 5, muted ? 0 : 1, GetU16(entry + 6));
  } else if (flags & 0x20) {
    TrackEntryOp(folder, 4, muted ? 0 : 1, 0);
  } else {
    entry[3] = static_cast<uint8_t>(entry[3] ^ 1);
    UpdateLaunches(folder);
  }
  RefreshSongCache();
  kestrom::EngineCommand(3);
  PostUpdateEx(135, nullptr, folder, nullptr, nullptr);
}

// Stores the record folder and track in the song and, unless flag 8 is set, marks the launches of
// that track and unmarks the others in the folder.
void SelectRecordTrack(int track, int32_t folder, int flags) {
  uint8_t* song = Song();
  const int count = TrackCount(folder);
  if (!song || count < 1) return;
  // Out-of-range tracks are pulled to the nearest end: 0 selects track 1.
  track = std::clamp(track, 1, count);
  Put16(song + SongField::RecordFolder, static_cast<uint16_t>(folder));
  Put16(song + SongField::RecordTrack, static_cast<uint16_t>(track));
  if (!(flags & 8)) {
    const bool cycle = SongByte(song, EngineSongField::CycleActive) != 0;
    const int32_t left = Get32(song + SongField::LeftLocator), right = Get32(song + SongField::RightLocator);
    // Subtracted from launch positions below, so that they can be compared with the locators.
    const int32_t origin = Get32(song + SongField::FolderOrigin) - kBar1;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) {
      if ((e[0] & 0xF0) != kStatusLaunch) continue;
      const int32_t at = (Get32(e) & ~0xFF) - origin;
      // With cycle on, a launch must also start inside the locators; the left one is included and
      // the right one is not.
      const bool want = TrackOfLaunch(e) == track && (!cycle || (at >= left && at < right));
      // The top bit of byte 5 is the mark. It is cleared on launches that don't match, and the
      // other seven bits stay.
      e[5] = static_cast<uint8_t>(want ? e[5] | 0x80 : e[5] & 0x7F);
    }
  }
  PostUpdateEx(1045, nullptr, folder, nullptr, nullptr);
  PostUpdateEx(135, nullptr, folder, nullptr, nullptr);
}

void AuditionTrackInstrument(int track, int32_t folder) {
  uint8_t* entry = GetTrackEntry(folder, track);
  if (!entry) return;
  if (uint8_t* o = ObjectOf(GetU16(entry + 6))) RefreshEnvObject(o, true);
}

// The target is an insertion point in the numbering before the move, from 1 to count + 1. Moving a
// track to its own position or the one after it would change nothing and is refused, whereas
// copying there is allowed.
bool MoveTrack(int32_t folder, int from, int to, bool copy) {
  const int count = TrackCount(folder);
  if (from < 1 || from > count || to < 1 || to > count + 1 || (!copy && (to == from || to == from + 1))) return false;
  // Saved first, because inserting the new entry shifts the list.
  uint8_t entry[kTrackEntrySize];
  std::memcpy(entry, GetTrackEntry(folder, from), kTrackEntrySize);
  // The new entry at the target; the tracks from there on move down one.
  if (InsertTrack(folder, to, GetU16(entry + 6)) != to) return false;
  std::memcpy(GetTrackEntry(folder, to), entry, kTrackEntrySize);
  // The old entry slides down when the new one lands at or above it: from 5 to 2 leaves it at 6,
  // from 2 to 5 leaves it at 2.
  const int source = from >= to ? from + 1 : from;
  std::vector<int64_t> sourceLaunches;
  uint8_t* list = ObjectEvents(GetSeq(folder));
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != kStatusLaunch) continue;
    // Holds the number from before the renumbering, so the test against the source track still
    // works after the launch has been shifted.
    const int t = TrackOfLaunch(e);
    if (t >= to) SetTrackOfLaunch(e, t + 1);
    if (t == from) sourceLaunches.push_back(e - list);
  }
  if (copy) {
    // The launches of the source are copied onto the new track.
    for (int64_t at : sourceLaunches) {
      uint8_t* l = ObjectEvents(GetSeq(folder)) + at;
      const int cells = GetEventCellCount(l);
      std::vector<uint8_t> bytes(l, l + cells * kCellSize);
      StructLock();
      uint8_t* made = InsertEventCells(GetSeq(folder), cells, GetU32(bytes.data()), 0);
      if (made) {
        std::memcpy(made, bytes.data(), bytes.size());
        SetTrackOfLaunch(made, to);
      }
      StructUnlock();
      if (!made) return false;
    }
  } else {
    // Example with tracks A, B, C and a move from 1 to 3: after the insertion C's launches are on
    // 4, and A's now go to 3. Removing the entry at 1 then lowers all three, leaving B on 1, A on
    // 2 and C on 3.
    for (int64_t at : sourceLaunches) SetTrackOfLaunch(ObjectEvents(GetSeq(folder)) + at, to);
    // The old entry goes; the launches behind it move up one track.
    StructLock();
    uint8_t* seq = GetSeq(folder);
    // A negative size removes the entry's bytes. The header and track list sizes must shrink by
    // the same amount, and this is done before the events are looked up again.
    const int failed = ins(seq + kTrackListOffset + kTrackEntrySize * (source - 1), -kTrackEntrySize);
    if (!failed) {
      seq = GetSeq(folder);
      Put16(seq + SeqField::HeaderSize, static_cast<uint16_t>(GetU16(seq + SeqField::HeaderSize) - kTrackEntrySize));
      Put16(seq + SeqField::TrackListSize,
            static_cast<uint16_t>(Get16(seq + SeqField::TrackListSize) - kTrackEntrySize));
      for (uint8_t* e = FirstHead(ObjectEvents(seq)); e; e = NextEvent(e))
        if ((e[0] & 0xF0) == kStatusLaunch && TrackOfLaunch(e) > source) SetTrackOfLaunch(e, TrackOfLaunch(e) - 1);
    }
    StructUnlock();
    if (failed) return false;
  }
  // Moving down, the removed entry above pulls the track up by one: from 1 to 3 ends at 2. The
  // record track follows it.
  const int placed = !copy && from < to ? to - 1 : to;
  if (uint8_t* song = Song()) Put16(song + SongField::RecordTrack, static_cast<uint16_t>(placed));
  PostUpdateEx(135, nullptr, folder, nullptr, nullptr);
  return true;
}

// Refuses to delete a folder's last track and the tracks of objects 0 and 32; the latter two bring
// up an alert.
bool DeleteTrackChecked(int32_t folder, int track) {
  if (TrackCount(folder) <= 1) return false;
  uint8_t* entry = GetTrackEntry(folder, track);
  if (!entry) return false;
  // Read now, since the entry is gone after DeleteTrack() and the number is still needed to decide
  // about the object.
  const int32_t object = GetU16(entry + 6);
  if (object == 0 || object == kWavePlayerObject) {
    AlertBox(1, "[1][You cannot delete|the 'No Output' and|the Waveplayer track.][Cancel]");
    return false;
  }
  // The folder with its track list and launches is the undo step.
  SetUndoLabel("Delete Track");
  // Without an undo step nothing is deleted.
  if (MakeUndoOne(kUndoSeq, folder) != 0) return false;
  if (DeleteTrack(folder, track) < 0) return false;
  // The object goes with its last track.
  if (TrackEntryOp(-1, 2, object, 0) == 0 && CheckObjectSlot(object) == 0) {
    StructLock();
    seqdelete(kEnvTable, object);
    StructUnlock();
    LinkFreeEnvEntries();
  }
  PostUpdateEx(135, nullptr, folder, nullptr, nullptr);
  return true;
}

// Stores one parameter in the object, plays it as a MIDI event where the field has one, and then
// brings instruments on the same port and channel into line.
void SendObjectParamChange(int32_t number, int field, int value) {
  uint8_t* o = ObjectOf(number);
  if (!o) return;
  switch (field) {
    case kFieldPort: {
      // Taken before the port is overwritten, as the loop finds the other instruments by their old
      // port. Answering Cancel limits the change to this object; it doesn't call it off.
      const uint8_t old = o[EnvBody::Port];
      const bool all = AlertBox(1, "[1][Do you want to change the|driver for all tracks?][Cancel|OK]") == 2;
      o[EnvBody::Port] = static_cast<uint8_t>(value);
      if (all)
        for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4) {
          uint8_t* other = CheckObjectSlot(n) == 0 ? ObjectOf(n) : nullptr;
          if (other && TypeOf(other) == 0 && other[EnvBody::Port] == old) other[EnvBody::Port] = static_cast<uint8_t>(value);
        }
      break;
    }
    case kFieldProgram: {
      // The top two bits survive; the rest, including the program's off bit 0x80, comes from the
      // value. No program change is played while that bit is set.
      const uint16_t word = static_cast<uint16_t>((GetU16(o + EnvBody::Program) & 0xC000) | (value & 0x3FFF));
      Put16(o + EnvBody::Program, word);
      if (!(word & 0x80)) {
        const int bankBits = (word >> 8) & 0x3F;
        // The program in the event's second byte, the bank in its first.
        PlayEventOnObject(number, 0, nullptr, 0xC0 | (o[EnvBody::Channel] & 15), bankBits > 0 ? bankBits - 1 : 0,
                          word & 0x7F, 0);
      }
      break;
    }
    case kFieldVolume:
    case kFieldPan: {
      // Bit 7 of the stored byte is kept apart from the 7-bit value. Controllers 7 and 10 are MIDI
      // volume and pan.
      uint8_t& stored = o[field == kFieldVolume ? EnvBody::Volume : EnvBody::Pan];
      stored = static_cast<uint8_t>((stored & 0x80) | (value & 0x7F));
      PlayEventOnObject(number, 0, nullptr, 0xB0 | (o[EnvBody::Channel] & 15), field == kFieldVolume ? 7 : 10,
                        value & 0x7F, 0);
      break;
    }
    case 7: {
      // The channel (bit 7: off, kept).
      uint8_t& channel = o[EnvBody::Channel];
      channel = static_cast<uint8_t>((channel & 0x80) | (value & 15));
      break;
    }
    case 12: o[EnvBody::Transpose] = static_cast<uint8_t>(value); break;
    case 13: o[EnvBody::VelocityOffset] = static_cast<uint8_t>(value); break;
    default: break;
  }
  (void)kClickType;
  PostUpdateEx(1038, nullptr, -1, o, nullptr);
  // The object already holds the new values, so a second update is posted only when another
  // instrument had to change.
  if (TypeOf(o) == 0 && !(o[EnvBody::Channel] & 0x80) &&
      UpdateInstrumentsFromInput(o[EnvBody::Port], o[EnvBody::Channel] & 15, GetU16(o + EnvBody::Program),
                                 o[EnvBody::Volume], o[EnvBody::Pan]))
    PostUpdateEx(1038, nullptr, -1, o, nullptr);
}

// Applies the values to each type 0 instrument on the root folder's tracks that uses this port and
// has this channel switched on, and reports whether anything differed.
bool UpdateInstrumentsFromInput(int port, int channel, int program, int volume, int pan) {
  if (channel < 0) return false;
  bool changed = false;
  const int count = TrackCount(kRootFolder);
  for (int t = 1; t <= count; ++t) {
    uint8_t* entry = GetTrackEntry(kRootFolder, t);
    uint8_t* o = entry ? ObjectOf(GetU16(entry + 6)) : nullptr;
    if (!o || TypeOf(o) != 0 || o[EnvBody::Port] != port || (o[EnvBody::Channel] & 0x80) ||
        (o[EnvBody::Channel] & 15) != channel)
      continue;
    const uint16_t word = GetU16(o + EnvBody::Program);
    // Bits 7 and 15 stay as they are and the others are replaced: 0x8385 with program 0x0412
    // becomes 0x8492.
    const uint16_t newWord = static_cast<uint16_t>((word & ~0x7F7F) | (program & 0x7F7F));
    const uint8_t v = static_cast<uint8_t>((o[EnvBody::Volume] & 0x80) | (volume & 0x7F));
    const uint8_t p = static_cast<uint8_t>((o[EnvBody::Pan] & 0x80) | (pan & 0x7F));
    // Compared before storing; afterwards the difference would be lost.
    if (newWord != word || v != o[EnvBody::Volume] || p != o[EnvBody::Pan]) changed = true;
    Put16(o + EnvBody::Program, newWord);
    o[EnvBody::Volume] = v;
    o[EnvBody::Pan] = p;
  }
  return changed;
}

// Limited to instruments with a program to choose and a channel that is on; object 32 is excluded
// by number.
bool OffersProgramPopup(int32_t number) {
  uint8_t* o = ObjectOf(number);
  const int type = TypeOf(o);
  return o && number != kWavePlayerObject && (type == 0 || type == kMappedType) && !(o[EnvBody::Channel] & 0x80);
}

// Writes each program number into the object in turn so that GetProgramNameTable() can name it;
// the high byte stays, which keeps the names in the current bank. Returns 0 to 127, or -1 when
// nothing is chosen.
int ProgramPopup(int32_t number, int x, int y) {
  uint8_t* o = ObjectOf(number);
  if (!o) return -1;
  const uint16_t word = GetU16(o + EnvBody::Program);
  HMENU menu = CreatePopupMenu();
  constexpr UINT kFirstId = 100;
  for (int p = 0; p < 128; ++p) {
    // Each program named as the instrument would name it.
    Put16(o + EnvBody::Program, static_cast<uint16_t>((word & 0xFF00) | p));
    const std::string text = std::to_string(p + 1) + " " + GetProgramNameTable(number);
    AppendMenu(menu, MF_STRING | ((word & 0x7F) == p && !(word & 0x80) ? MF_CHECKED : 0), kFirstId + p, text.c_str());
  }
  // The original word must be back before the menu opens, or the object would be left at program
  // 127.
  Put16(o + EnvBody::Program, word);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  return chosen >= kFirstId && chosen < kFirstId + 128 ? static_cast<int>(chosen - kFirstId) : -1;
}

// ---- Object menus --------------------------------------------------------------------

namespace {

// The text also serves as the grouping key: types that return the same text share one submenu.
const char* TypeSubmenu(int type) {
  switch (type) {
    case 0: return "MIDI Instruments";
    case 4: return "Splitters";
    case 5: return "Mapped Instruments";
    case 6:
    case 22: return "Faders";
    case 7:
    case 19: return "MIDI Graphics";
    case 8:
    case 10:
    case 11:
    case 12:
    case 15:
    case 20: return "MIDI Effects";
    case 16: return "Internal";
    case 25: return "Macros";
    default: return "Others";
  }
}

// The kind of an audio object's channel (-1: it points at none).
int AudioChannelKind(const uint8_t* o) { return AudioChannelKindOfEnv(o); }

// Kinds that differ by 8 are listed together, except for inputs and outputs, where they separate
// mono from stereo. A negative kind means the object points at no channel.
const char* AudioSubmenu(int kind) {
  switch (kind) {
    case 64:
    case 72: return "Audio Track";
    case 65: return "Audio Input Mono";
    case 73: return "Audio Input Stereo";
    case 66:
    case 74: return "Audio Aux";
    case 67:
    case 75: return "Audio Instrument";
    case 68: return "Audio Output Mono";
    case 76: return "Audio Output Stereo";
    case 69:
    case 77: return "Audio Bus";
    default: return kind < 0 ? "Audio Deactivated" : "Audio Others";
  }
}

}  // namespace

// Fills the item only when it returns true. Multi channels must be handled before the general
// case, since their type 0 would file them under the MIDI instruments instead of under their multi
// instrument.
bool ObjectMenuEntry(int32_t number, ObjectMenuItem* item) {
  if (!Song() || CheckObjectSlot(number) != 0) return false;
  uint8_t* o = ObjectOf(number);
  if (!o || (o[EnvBody::ObjFlags] & 1) || (TypeOf(o) == kPlaceholderType && number != 0)) return false;
  item->value = number / 4;
  if (IsMultiChannel(o)) {
    uint8_t* multi = ObjectOf(CableTarget(o));
    item->submenu = NameOf(multi);
    item->text = std::to_string((o[EnvBody::Channel] & 15) + 1);
    const std::string program = GetProgramName(CableTarget(o), GetU16(o + EnvBody::Program), o[EnvBody::Channel] & 15);
    // A program name over 30 characters is left out, and the channel number stands alone.
    if (program.size() <= 30) item->text += "  (" + Trimmed(program) + ")";
    return true;
  }
  const std::string name = Trimmed(std::string(reinterpret_cast<const char*>(o + EnvField::Name),
                                               strnlen(reinterpret_cast<const char*>(o + EnvField::Name), 32)));
  if (TypeOf(o) == kMultiType) {
    item->submenu = name;
    item->text = "All MIDI Channels";
    return true;
  }
  item->text = name;
  item->submenu = TypeOf(o) == kAudioType ? AudioSubmenu(AudioChannelKind(o)) : TypeSubmenu(TypeOf(o));
  return true;
}

// Lists objects from 32 up together with 4 and 8 in sorted order. A separator and objects 12, 0
// and 16 follow unsorted, with an empty submenu that puts them at the top level.
std::vector<ObjectMenuItem> BuildObjectMenuItems() {
  std::vector<ObjectMenuItem> items;
  if (!Song()) return items;
  std::vector<int32_t> numbers;
  for (int32_t n = 32; n + 4 <= TableSize(kEnvTable); n += 4) numbers.push_back(n);
  numbers.push_back(4);
  numbers.push_back(8);
  for (int32_t n : numbers) {
    ObjectMenuItem item;
    if (ObjectMenuEntry(n, &item)) items.push_back(item);
  }
  // Submenus and their items in alphabetical order.
  std::stable_sort(items.begin(), items.end(), [](const ObjectMenuItem& a, const ObjectMenuItem& b) {
    if (a.submenu != b.submenu) return a.submenu < b.submenu;
    return a.text < b.text;
  });
  items.push_back(ObjectMenuItem{"-", "", -1});
  for (int32_t n : {12, 0, 16}) {
    // Entry 0 is taken without asking for the state of its slot.
    uint8_t* o = CheckObjectSlot(n) == 0 || n == 0 ? ObjectOf(n) : nullptr;
    if (o) items.push_back(ObjectMenuItem{"", NameOf(o), n / 4});
  }
  return items;
}

// Command ids are the item's index plus 100, so the choice leads straight back to its item.
// Returns the object number, with value 8 giving 32, or -1 if nothing is chosen.
int32_t BuildObjectMenu(int x, int y, int32_t selection) {
  const std::vector<ObjectMenuItem> items = BuildObjectMenuItems();
  HMENU top = CreatePopupMenu();
  std::map<std::string, HMENU> submenus;
  constexpr UINT kFirstId = 100;
  for (size_t i = 0; i < items.size(); ++i) {
    const ObjectMenuItem& item = items[i];
    const UINT id = kFirstId + static_cast<UINT>(i);
    // Selections below 32 get no check mark.
    const UINT checked = selection >= 32 && item.value * 4 == selection ? MF_CHECKED : 0;
    if (item.submenu == "-") {
      AppendMenu(top, MF_SEPARATOR, 0, nullptr);
    } else if (item.submenu.empty()) {
      AppendMenu(top, MF_STRING | checked, id, item.text.c_str());
    } else {
      // The map yields a null handle at first use, which triggers creating the submenu and
      // attaching it. As the items arrive sorted, the submenus appear in alphabetical order.
      HMENU& sub = submenus[item.submenu];
      if (!sub) {
        sub = CreatePopupMenu();
        AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.submenu.c_str());
      }
      AppendMenu(sub, MF_STRING | checked, id, item.text.c_str());
    }
  }
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(top, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, FrameWindow(), nullptr));
  // Also destroys the submenus attached to it, so they need no cleanup of their own.
  DestroyMenu(top);
  // A dismissed menu returns 0, which lies below the first id.
  if (chosen < kFirstId || chosen >= kFirstId + items.size()) return -1;
  return items[chosen - kFirstId].value * 4;
}
