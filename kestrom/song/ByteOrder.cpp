/*
 * Converts a song block in place from the opposite byte order. Structures are described by short
 * layout texts, which BuildLayout packs into code strings and SwapByLayout walks field by field,
 * while SwapField does the exchange and passes over fields that would cross a limit.
 * ConvertSongByteOrder runs the stages in order: header, section and master pointers, the record
 * and null objects, the other tables, then the environment, since later stages find their data
 * through values converted earlier. The limits and the structure start are state shared by the
 * whole file, so the code that sets them for a while puts the old values back.
 */
#include "kestrom/song/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"

namespace {

// The header limit: fields that end beyond it stay as they are.
uint8_t* gHeaderLimit = nullptr;
// The limit of the memory being converted (the song block).
uint8_t* gBound = nullptr;
// The start of the structure a layout is being applied to.
uint8_t* gStructureStart = nullptr;
// Counts table entries that were redirected because their object or pointer could not be used;
// ConvertSongByteOrder starts it again at 0.
int gDropped = 0;
bool gMarkerTextFailed = false;

// Gives the bytes a code covers, whether or not they are exchanged. Codes 3 to 6 are skipped
// bytes, 7 to 10 are one to four longs, 11 to 14 are one to four words, 15 is a long and a word,
// and 16 is a size word.
int FieldSize(int code) {
  switch (code) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 4;
    case 8: return 8;
    case 9: return 12;
    case 10: return 16;
    case 11: return 2;
    case 12: return 4;
    case 13: return 6;
    case 14: return 8;
    case 15: return 6;
    case 16: return 2;
    default: return 1;
  }
}

// A field may end exactly at a limit but not beyond it. A null limit means that no such limit
// applies.
bool Fits(const uint8_t* p, int size) {
  if (gHeaderLimit && p + size > gHeaderLimit) return false;
  if (gBound && p + size > gBound) return false;
  return true;
}

void Reverse4(uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
void Exchange2(uint8_t* p) { std::swap(p[0], p[1]); }

// Each item is offset:code, or offset:count, an x and the code. The offset must equal the sum of
// the sizes before it: 4:4x11 is four words from 4 to 12, so the next item starts at 12.
const char* const kSongHeaderText =
    "0:7 4:4x11 12:2x7 20:11 22:4x7 38:2x7 46:6 50:4x7 66:4x7 82:7 86:6 90:15x7 150:80x3 230:16x3 246:11x7 "
    "290:6x11 302:4 304:6x3 310:3x7 322:4 324:3x7 336:2x11 340:4 342:11 344:4 346:22x3 368:3x11 374:6 378:6";
const char* const kSequenceHeaderText =
    "0:11 2:3x11 8:5 11:5 14:32x3 46:2x7 54:2x11 58:4 60:3x11 66:4 68:2x11 72:6 76:4 78:6 82:2x7 90:3x11 96:4 "
    "98:2x11 102:6 106:4 108:15 114:3x11 120:7 124:4x11 132:11 134:3x7 146:11";
const char* const kTrackEntryText = "0:6 4:3x11 10:7";
const char* const kExtraHeadText = "0:11 2:6 6:7 10:2x11";
const char* const kExtraElementText = "0:4 2:2x11 6:4 8:6 12:11 14:6x3 20:7 24:7 28:7 32:6";
const char* const kEnvCommonText = "0:11 2:4 4:4x11 12:4x11 20:11 22:32x3 54:2x11 58:6 62:11";
const char* const kDataBlockText = "0:4x11";

// Offsets here count from the type's own part, 64 bytes into the object. Types 9 and 12 have no
// text because ConvertEnvObject handles their repeated groups in loops; other types without one
// keep that part unconverted.
const char* EnvTypeText(int type) {
  switch (type) {
    case 0: case 4: case 5: case 13: return "0:4 2:15 8:6 12:11 14:4 16:11";
    case 1: case 2: case 3: case 14: case 16: return "0:4 2:2x7";
    case 6: return "0:15 6:15 12:10x3 22:3x11";
    case 7: return "0:4x11 8:11 10:7 14:22x3 36:4 38:2x11";
    case 10: return "0:6 4:4 6:7";
    case 11: return "0:40x3 40:2x11";
    case 15:
      return "0:4 2:4x7 18:4 20:4x7 36:4 38:4x7 54:4 56:4x7 72:4 74:4x7 90:4 92:4x7 108:4 110:4x7 126:15 132:15";
    case 17: return "0:11 2:6 6:7 10:2x11 14:6 18:2x7 26:2x11 30:6 34:2x7 42:2x11 46:4";
    case 18: return "0:4 2:15 8:6 12:11 14:4 16:11 18:4x11 26:2x11 30:6 34:2x11 38:4 40:2x11";
    case 23: return "0:3x11 6:4 8:11 10:4 12:4x11";
    case 24: return "0:3x7 12:2x11";
    case 26: return "0:7";
    default: return nullptr;
  }
}

// Entries are found by the address of the text, not its contents, so callers must pass literals or
// other text that stays in place unchanged. The built strings are never freed, which keeps the
// pointers returned by L valid. With all 64 places taken, the empty layout comes back and converts
// nothing.
const std::string& Cached(const char* text) {
  static std::string* cache[64] = {};
  static const char* keys[64] = {};
  for (int i = 0; i < 64; ++i) {
    if (keys[i] == text) return *cache[i];
    if (!keys[i]) {
      keys[i] = text;
      cache[i] = new std::string(kestrom::BuildLayout(text));
      return *cache[i];
    }
  }
  static std::string empty;
  return empty;
}

const uint8_t* L(const char* text) { return reinterpret_cast<const uint8_t*>(Cached(text).c_str()); }

// Converts the cells of a list up to its end cell.
void ConvertEvents(uint8_t* p, uint8_t* end, bool markerMode) {
  // These two remember across cells that the next ones are continuation data and need a different
  // exchange from ordinary cells.
  bool sysex = false;
  int tempoLeft = 0;
  for (; p + kCellSize <= end; p += kCellSize) {
    if (sysex) {
      if (p[0] & 0x80) {
        // SysEx data keeps its byte order; the continuation mark moves to
        // the sign bit.
        p[0] &= 0x7F;
        // Only the low seven bits of these bytes are data; the top bit of the fourth byte now
        // carries the mark.
        p[1] &= 0x7F;
        p[2] &= 0x7F;
        p[3] |= 0x80;
        continue;
      }
      // A cell without the mark ends the SysEx data and is itself handled as an ordinary cell
      // below.
      sysex = false;
    }
    // The two cells after an extended tempo hold data of their own. From 01 02 03 04 05 06 the
    // first becomes 06 05 04 83 02 01, the full reverse with the top bit set in the fourth byte;
    // the second becomes 06 05 04 83 01 82.
    if (tempoLeft > 0) {
      uint8_t c[6];
      std::memcpy(c, p, 6);
      const bool first = tempoLeft == 2;
      p[0] = c[5];
      p[1] = c[4];
      p[2] = c[3];
      p[3] = static_cast<uint8_t>(c[2] | 0x80);
      p[4] = first ? c[1] : c[0];
      p[5] = first ? c[0] : static_cast<uint8_t>(c[1] | 0x80);
      --tempoLeft;
      continue;
    }
    SwapField(p, kSwapCell);
    // The value can be judged only after the swap. The end cell is therefore converted too, before
    // the loop stops.
    int32_t w = Get32(p);
    if (w >= kEndCell) return;
    // Marker lists swap all their cells alike, and a negative value is a continuation cell without
    // a status, so neither may start the SysEx or tempo handling.
    if (markerMode || w < 0) continue;
    uint8_t status = p[0];
    if (status == kStatusSysEx) sysex = true;
    else if (status == kStatusTempo && (p[5] & 0x7F) == 0x7F) tempoLeft = 2;
  }
}

// Converts an event-list object: header, extra block, track list, events.
void ConvertEventListObject(uint8_t* object, bool markerMode) {
  uint8_t* usedEnd = UsedEnd(CurrentSong());
  if (object + kSequenceHeaderSize > usedEnd) return;
  // The sizes read next come from this header and mean nothing until it has been converted.
  SwapByLayoutLimited(object, L(kSequenceHeaderText), object + kSequenceHeaderSize);
  const uint16_t header = GetU16(object + SeqField::HeaderSize);
  const int16_t tracks = Get16(object + SeqField::TrackListSize);
  const int16_t extra = Get16(object + SeqField::ExtraSize);
  // A header size that is too small, too large or leaves no space for one cell ends the conversion
  // here, with only the fixed header converted.
  if (header < kSequenceHeaderSize || header >= 0x8000 || object + header + kCellSize > usedEnd) return;
  uint8_t* headerEnd = object + header;
  // The extra block lies at the very end of the header. It needs at least the 14 bytes of its head
  // and may not reach back into the fixed part.
  if (extra >= 14 && extra <= header - kSequenceHeaderSize) {
    uint8_t* head = headerEnd - extra;
    SwapByLayoutLimited(head, L(kExtraHeadText), headerEnd);
    for (int i = 0; i < head[3]; ++i) {
      // Elements follow the head 40 bytes apart, at 14, 54, 94 and so on, and the layout covers
      // the first 36 bytes of each. The count is a single byte and needs no swap.
      uint8_t* element = head + 14 + 40 * i;
      if (element + 36 > headerEnd) break;
      SwapByLayoutLimited(element, L(kExtraElementText), headerEnd);
    }
  }
  for (int i = 0; tracks > 0 && i < tracks / kTrackEntrySize; ++i) {
    uint8_t* t = object + kTrackListOffset + kTrackEntrySize * i;
    // A track list size larger than the header is cut off here.
    if (t + kTrackEntrySize > headerEnd) break;
    SwapByLayoutLimited(t, L(kTrackEntryText), headerEnd);
  }
  // The extra cell size admits a cell that starts exactly at the used end.
  ConvertEvents(headerEnd, usedEnd + kCellSize, markerMode);
}

// With common false, the first 64 bytes must already be in native order, because the size and the
// type are taken from them.
void ConvertEnvObject(uint8_t* object, bool common) {
  uint8_t* usedEnd = UsedEnd(CurrentSong());
  if (common) SwapByLayoutLimited(object, L(kEnvCommonText), usedEnd);
  const uint16_t size = GetU16(object);
  uint8_t* end = std::min(usedEnd, object + size);
  const int type = object[EnvField::Type];
  if (const char* text = EnvTypeText(type)) SwapByLayoutLimited(object + 64, L(text), end);
  if (type == 9) {
    // Three groups of 20 bytes: when they start at 80 they end at 140, just where the cable list
    // begins, and that offset is used to recognize this form.
    uint8_t* g = object + (GetU16(object + EnvField::CableList) == 140 ? 80 : 64);
    for (int i = 0; i < 3; ++i, g += 20) {
      SwapByLayoutLimited(g, L("0:15 6:15 12:2x7"), end);
    }
  } else if (type == 12) {
    // One word in each of twelve records 14 bytes apart, from offset 70 to 224.
    for (int i = 0; i < 12; ++i) SwapByLayoutLimited(object + 70 + 14 * i, L("0:11"), end);
  } else if (type == 0 && GetU16(object + EnvField::CableList) > 131) {
    // A type-0 object whose cable list starts at 82 has a group behind its part.
    SwapByLayoutLimited(object + 82, L("0:3x7 12:4 14:4 16:4x11 24:4x11"), end);
  }
}

bool IsEntryZeroObject(uint8_t* song, int table, uint8_t* object) {
  return object == SongTableEntryOrNullOf(song, table, 0);
}

// Walks the four-byte entries of one table and converts the objects they lead to. The set is
// shared by the calls for all tables, since a second swap would undo the first.
void ConvertTable(int table, std::unordered_set<uint8_t*>& done) {
  uint8_t* song = CurrentSong();
  const int32_t size = TableSizeOf(song, table);
  uint8_t* usedEnd = UsedEnd(song);
  for (int32_t n = 0; n + 4 <= size; n += 4) {
    uint8_t* entry = TableStart(song, table) + n;
    uint8_t* object = EntryObject(song, entry);
    if (object == NullObject(song)) continue;
    if (table == 4 && n != 0 && IsEntryZeroObject(song, 4, object)) continue;
    if (!done.insert(object).second) continue;  // an object two entries share is converted once
    // The object is still unconverted, so its first byte is the high byte of its leading word.
    // With the top bit set, the entry is pointed at the null section instead.
    if (object[0] & 0x80) {
      Put32(entry, SectionPointer(song, kNullSection));
      ++gDropped;
      continue;
    }
    switch (table) {
      case 1: ConvertEventListObject(object, true); break;
      case 3: case 16: case 22: case 23: ConvertEventListObject(object, false); break;
      case 6:
        // A status that already reads correctly means the block needs no swap. If it still does
        // not match after the swap, the caller shows a warning once the table is finished.
        if (GetU16(object + 2) == kStatusDataBlock) break;
        SwapByLayoutLimited(object, L(kDataBlockText), usedEnd);
        if (GetU16(object + 2) != kStatusDataBlock) gMarkerTextFailed = true;
        break;
      case 0: {
        // Window records read 0x8E00 (142 bytes) before conversion; others go.
        if (GetU16(object) != 0x8E00) {
          Put32(entry, SectionPointer(song, kNullSection));
          ++gDropped;
          break;
        }
        uint8_t* end = std::min(usedEnd, object + 142);
        SwapByLayoutLimited(object, L("0:16 2:11"), end);
        SwapByLayoutLimited(object + 102, L("0:2x11"), end);
        SwapByLayoutLimited(object + 108, L("0:2x7"), end);
        // The kind is usable only after the first layout has swapped it, and it decides which
        // further parts hold words.
        const uint16_t kind = GetU16(object + 2);
        if (kind == 0x7048 || kind == 27) SwapByLayoutLimited(object + 62, L("0:10x11"), end);
        if (kind == 0x1056 && object + 82 <= end) {
          SwapByLayoutLimited(object + 64, L("0:11"), end);
          SwapByLayoutLimited(object + 72, L("0:11"), end);
          // The two halves at 74 and 76 change places, and likewise those at 78 and 80; the bytes
          // inside each half keep their order.
          for (int at : {74, 78}) {
            uint8_t t[2];
            std::memcpy(t, object + at, 2);
            std::memcpy(object + at, object + at + 2, 2);
            std::memcpy(object + at + 2, t, 2);
          }
        }
        // A second swap of the same eight bytes restores them, so for kind 27 they end up as they
        // were.
        if (kind == 27) SwapByLayoutLimited(object + 108, L("0:2x7"), end);
        break;
      }
      case 10: {
        uint8_t* end = std::min(usedEnd, object + GetU16(object));
        SwapByLayoutLimited(object, L(kEnvCommonText), end);
        // The size word is now in native order, so the end is worked out again before the part at
        // 64 is converted.
        end = std::min(usedEnd, object + GetU16(object));
        SwapByLayoutLimited(object + 64, L(EnvTypeText(15)), end);
        break;
      }
      case 11: {
        SwapByLayoutLimited(object, L("0:11"), usedEnd);
        // The region count sizes a record whose size word is 0x8000.
        if (GetU16(object) == kAudioFileSizeWord) SwapByLayoutLimited(object + 202, L("0:11"), usedEnd);
        break;
      }
      case 12: {
        uint8_t* end = std::min(usedEnd, object + GetU16(object));
        SwapByLayoutLimited(object, L(kExtraHeadText), usedEnd);
        // The end is taken again from the converted size word; it bounds the second head at 38 and
        // its elements.
        end = std::min(usedEnd, object + GetU16(object));
        uint8_t* head = object + 38;
        if (head + 14 <= end) {
          SwapByLayoutLimited(head, L(kExtraHeadText), end);
          for (int i = 0; i < head[3]; ++i) {
            uint8_t* element = head + 14 + 40 * i;
            if (element + 36 > end) break;
            SwapByLayoutLimited(element, L(kExtraElementText), end);
          }
        }
        break;
      }
      case 14:
        // These are byte offsets into the table: entries 4 and 19 hold event lists, while the
        // others have just their size word converted.
        if (n == 16 || n == 76) {
          ConvertEventListObject(object, false);
        } else {
          SwapByLayoutLimited(object, L("0:11"), usedEnd);
        }
        break;
      default:
        // Records whose layouts are not known here keep all but their size word.
        SwapByLayoutLimited(object, L("0:11"), usedEnd);
        break;
    }
  }
}

}  // namespace

namespace kestrom {

int& DroppedObjectCount() { return gDropped; }
void ConvertEventCells(uint8_t* first, uint8_t* end, bool markerMode) { ConvertEvents(first, end, markerMode); }
// Passing null removes the bound, after which SwapField checks the header limit alone.
void SetSwapBound(uint8_t* bound) { gBound = bound; }

// Packs a layout text into bytes ended by a zero. A single field is its code; a run of up to 255
// is 1, code, count; a longer one is 2, code, count high, count low. Codes start at 3, so they
// cannot be taken for the run marks 1 and 2 or the end. A wrong offset, code or count returns an
// empty string, which converts nothing.
std::string BuildLayout(const char* text) {
  std::string out;
  long expected = 0;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* end;
    long offset = std::strtol(p, &end, 10);
    if (*end != ':' || offset != expected) return {};
    p = end + 1;
    long count = 1, code = std::strtol(p, &end, 10);
    if (*end == 'x') {
      count = code;
      code = std::strtol(end + 1, &end, 10);
    }
    p = end;
    if (code < 3 || code > 16 || count < 1 || count > 0xFFFF) return {};
    if (count == 1) {
      out += static_cast<char>(code);
    } else if (count <= 255) {
      out += '\1';
      out += static_cast<char>(code);
      out += static_cast<char>(count);
    } else {
      out += '\2';
      out += static_cast<char>(code);
      out += static_cast<char>(count >> 8);
      out += static_cast<char>(count & 0xFF);
    }
    expected += count * FieldSize(static_cast<int>(code));
  }
  return out;
}

// Adds up the bytes a packed layout covers; 1, 11, 4 stands for four words and adds 8.
size_t LayoutSize(const uint8_t* layout) {
  size_t size = 0;
  for (const uint8_t* p = layout; *p;) {
    if (*p == 1) {
      size += FieldSize(p[1]) * static_cast<size_t>(p[2]);
      p += 3;
    } else if (*p == 2) {
      size += FieldSize(p[1]) * static_cast<size_t>((p[2] << 8) | p[3]);
      p += 4;
    } else {
      size += FieldSize(*p++);
    }
  }
  return size;
}

const uint8_t* LayoutString(Layout which) {
  switch (which) {
    case Layout::SongHeader: return L(kSongHeaderText);
    case Layout::SequenceHeader: return L(kSequenceHeaderText);
    case Layout::TrackEntry: return L(kTrackEntryText);
    case Layout::ExtraBlockHead: return L(kExtraHeadText);
    case Layout::ExtraBlockElement: return L(kExtraElementText);
    case Layout::EnvObjectCommon: return L(kEnvCommonText);
    case Layout::DataBlock: return L(kDataBlockText);
  }
  return nullptr;
}

const uint8_t* EnvTypeLayout(int type) {
  const char* text = EnvTypeText(type);
  return text ? L(text) : nullptr;
}

}  // namespace kestrom

// Exchanges one field and returns the address behind it. A field past a limit is left alone but
// still stepped over, so the offsets of later fields hold.
uint8_t* SwapField(uint8_t* p, int code) {
  const int size = FieldSize(code);
  if (!Fits(p, size)) return p + size;  // converted and back: unchanged
  switch (code) {
    case 3: case 4: case 5: case 6: break;
    case 7: Reverse4(p); break;
    case 8: case 9: case 10:
      for (int i = 0; i < size; i += 4) Reverse4(p + i);
      break;
    case 11: Exchange2(p); break;
    case 12: case 13: case 14:
      for (int i = 0; i < size; i += 2) Exchange2(p + i);
      break;
    case 15:
      Reverse4(p);
      Exchange2(p + 4);
      break;
    case 16:
      Exchange2(p);
      // From here on the structure's own size, just converted, is the limit. It counts from the
      // structure's start, or from this field when no layout is being applied.
      gHeaderLimit = (gStructureStart ? gStructureStart : p) + GetU16(p);
      break;
    default:
      AlertBox(1, "[1][unknown Swap Type][Exit]");
      break;
  }
  return p + size;
}

uint8_t* SwapFields(uint8_t* p, int code, int count) {
  for (int i = 0; i < count; ++i) p = SwapField(p, code);
  return p;
}

uint8_t* SwapByLayout(uint8_t* address, const uint8_t* layout) {
  // Saved and put back so that a layout applied inside another does not lose the outer start.
  uint8_t* savedStart = gStructureStart;
  gStructureStart = address;
  uint8_t* p = address;
  for (const uint8_t* l = layout; *l;) {
    if (*l == 1) {
      p = SwapFields(p, l[1], l[2]);
      l += 3;
    } else if (*l == 2) {
      p = SwapFields(p, l[1], (l[2] << 8) | l[3]);
      l += 4;
    } else {
      p = SwapField(p, *l++);
    }
  }
  gStructureStart = savedStart;
  return p;
}

// Also puts back the limit when a size field, code 16, has replaced it during the layout.
uint8_t* SwapByLayoutLimited(uint8_t* address, const uint8_t* layout, uint8_t* limit) {
  uint8_t* saved = gHeaderLimit;
  gHeaderLimit = limit;
  uint8_t* end = SwapByLayout(address, layout);
  gHeaderLimit = saved;
  return end;
}

bool ConvertSongByteOrder() {
  uint8_t* song = CurrentSong();
  if (!song) return false;
  uint8_t* savedBound = gBound;
  // The bound is shared state, so each return below this line has to restore it.
  gBound = BlockEnd(song);
  uint8_t counter = song[SongField::SwapCounter];
  // The counter rises with each conversion but stays below 254: 252 gives 253, and 253 gives 252,
  // so it goes on alternating between odd and even.
  song[SongField::SwapCounter] = counter + 1 >= 254 ? 252 : static_cast<uint8_t>(counter + 1);
  AlertBox(1, "[1][Converting Song from|Mac or Atari version.][OK]");
  gDropped = 0;
  gMarkerTextFailed = false;

  // The header swap would reverse this field as well, so its value is kept and written back
  // afterwards.
  const uint32_t blockEnd = GetU32(song + SongField::BlockEnd);
  SwapByLayout(song, kestrom::LayoutString(kestrom::Layout::SongHeader));
  SwapByLayout(song + kSongRecordSize, kestrom::LayoutString(kestrom::Layout::SongHeader));
  Put32(song + SongField::BlockEnd, blockEnd);
  // 100 words from 1088 end at 1288, where the next run of 150 begins.
  SwapFields(song + 1088, kSwapWord, 100);
  SwapFields(song + 1288, kSwapWord, 150);
  SwapFields(song + kSectionPointers, kSwapLong, kSectionCount);

  const int16_t version = Get16(song + SongField::Version);
  // Songs below 1001 keep their section pointers elsewhere until their
  // header is raised by the loader; they are not converted further here.
  if (version < 1001) {
    gBound = savedBound;
    return false;
  }
  const uint32_t base = GetU32(song + SongField::BaseAddress);
  const uint64_t room = (SongBlockSize(song) - kSongHeaderSize) / 4;
  // The master pointers fill the space between the header and the null section. A null section
  // below that start wraps to a huge unsigned number, which the minimum with the room in the block
  // cuts down.
  uint64_t masters = static_cast<uint32_t>(SectionPointer(song, kNullSection) - base - kSongHeaderSize) / 4;
  SwapFields(song + kSongHeaderSize, kSwapLong, static_cast<int>(std::min(masters, room)));
  // Needs the section and master pointers in native order; a song that fails either step is given
  // up before any object is touched.
  if (!RelocateSong(song) || !SongLayoutValid(song, SongBlockSize(song))) {
    gBound = savedBound;
    return false;
  }
  // The record object's list may end anywhere: the block bounds it meanwhile.
  Put32(song + SongField::UsedEnd, StoredAddress(song, BlockEnd(song) - kInsertReserve - kCellSize));
  ConvertEventListObject(RecordObject(song), false);
  if (!clearrec()) {
    gBound = savedBound;
    return false;
  }
  ConvertEventListObject(NullObject(song), false);
  ValidateMasterPointers();

  std::unordered_set<uint8_t*> done;
  // Both were converted above, and a table entry that leads to one of them must not swap it back.
  done.insert(RecordObject(song));
  done.insert(NullObject(song));
  // The first table that reaches a shared object decides how it is converted: an object in both 22
  // and 1 is read as an event list, not as a marker list.
  for (int table : {22, 23, 3, 16, 1, 6, 12, 2, 4, 14, 15, 0, 10, 11}) {
    ConvertTable(table, done);
    if (table == 6 && gMarkerTextFailed) AlertBox(1, "[1][Warning!|Couldn't convert marker text.][Ok]");
  }

  // The environment: entry 0's common part first, then every entry.
  const uint32_t null = SectionPointer(song, kNullSection), record = SectionPointer(song, kRecordSection);
  uint8_t* zero = SongTableEntryOf(song, kEnvTable, 0);
  bool zeroCommonDone = false;
  if (zero && zero != NullObject(song)) {
    ConvertEnvObject(zero, true);
    zeroCommonDone = true;
  }
  for (int32_t n = 0; n + 4 <= TableSizeOf(song, kEnvTable); n += 4) {
    uint8_t* entry = TableStart(song, kEnvTable) + n;
    uint32_t v = GetU32(entry);
    // A usable pointer lies between the null and record sections and is even. Any other entry is
    // redirected to entry 0's object, or to the null object when there is none.
    if (v < null || v > record || (v & 1)) {
      Put32(entry, StoredAddress(song, zero ? zero : NullObject(song)));
      ++gDropped;
      continue;
    }
    uint8_t* object = SongAddress(song, v);
    if (object == NullObject(song) || !done.insert(object).second) continue;
    ConvertEnvObject(object, !(object == zero && zeroCommonDone));
  }
  // The type is set last because ConvertEnvObject chooses the layout by it.
  for (int32_t n : {0, 4}) {
    uint8_t* env = SongTableEntryOf(song, kEnvTable, n);
    if (env && env != NullObject(song)) env[EnvField::Type] = 3;
  }
  gBound = savedBound;
  return true;
}

bool SwapNotationHeader(uint8_t* data, size_t size) {
  // The size covers the last run below: 1024 + 1616 * 4 = 7488 bytes. The two leading bytes are
  // the mark in the other order, so data that has been converted once is refused here.
  if (size < 1024 + 1616 * 4 || data[0] != 0x3B || data[1] != 0x9E) return false;
  uint8_t* saved = gBound;
  gBound = data + size;
  SwapField(data, kSwapWord);
  SwapFields(data + 66, kSwapWord, 12);
  SwapFields(data + 1008, kSwapLong, 4);
  SwapFields(data + 1024, kSwapLong, 1616);
  gBound = saved;
  return true;
}
