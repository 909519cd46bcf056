/*
 * Keeps the texts of the song's markers in blocks of the data-block table and the markers
 * themselves as events that name those blocks by number. InsertMarker has NewTextBlock make an
 * empty block, StoreTextBlock fills it, and the event is inserted last. An insertion can shift the
 * song's bytes, so the code carries block numbers and looks the objects up again afterwards.
 * MarkerCommand only reads the list and leaves the move of the song position to Locate.
 */
#include "kestrom/editors/Markers.h"

#include <algorithm>
#include <cstring>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

// A block number is the byte distance of its entry from the start of the table, so it must be a
// positive multiple of 4. An entry that still leads to the song's null object counts as no block.
uint8_t* TextBlock(int32_t block) {
  uint8_t* song = CurrentSong();
  if (!song || block <= 0 || (block & 3)) return nullptr;
  uint8_t* o = SeqTableEntry(kTextBlockTable, block);
  return o && o != NullObject(song) ? o : nullptr;
}

}  // namespace

uint8_t* MarkerList() {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  uint8_t* o = SeqTableEntry(kMarkerTable, kMarkerList);
  return o && o != NullObject(song) ? o : nullptr;
}

int StoreTextBlock(int32_t block, const char* text) {
  uint8_t* b = TextBlock(block);
  if (!b) return 0;
  const int textOffset = GetU16(b + 2), textEnd = GetU16(b + 4), size = GetU16(b);
  if (textEnd < textOffset || textEnd > size) {
    AlertBox(1, "[1][Illegal text block.][Exit]");
    return 0;
  }
  // The text and its terminator, padded to an even length; a longer text
  // is cut to what fits with both (29998 characters when its length is
  // even, 29999 when odd).
  const size_t whole = std::strlen(text);
  // The terminator alone makes an odd length even, so only even lengths get a pad byte: "abc" is
  // stored in 3 + 1 = 4 bytes, "abcd" in 4 + 1 + 1 = 6.
  const int pad = (whole & 1) ? 0 : 1;
  const int full = static_cast<int>(std::min<size_t>(whole, kMaxTextBytes));
  const int stored = std::min(full + 1 + pad, kMaxTextBytes);
  int length = std::min(full, stored - 1 - pad);
  const int difference = stored - (textEnd - textOffset);
  if (difference != 0) {
    // Checked before a byte is changed, so a refused text leaves the block with its old one.
    if (size + difference > kMaxTextBlock) {
      AlertBox(1, "[1][Text too long!][Cancel]");
      return 0;
    }
    // Grown at the text's end, or shrunk by its last bytes.
    if (InsertBytesChecked(b + textEnd + std::min(difference, 0), difference) != 0) return 0;
    // Looked up again because the insertion may have moved the block. The size and end read above
    // are still the old values, so the difference is added to both.
    b = TextBlock(block);
    Put16(b, static_cast<uint16_t>(size + difference));
    Put16(b + 4, static_cast<uint16_t>(textEnd + difference));
  }
  // Clearing the stored range first supplies the terminator and the pad byte, since the copy below
  // brings neither.
  std::memset(b + textOffset, 0, static_cast<size_t>(stored));
  std::memcpy(b + textOffset, text, static_cast<size_t>(length));
  return 1;
}

int32_t NewTextBlock(const char* text) {
  uint8_t* song = CurrentSong();
  if (!song) return -1;
  for (int tries = 0; tries < 2; ++tries) {
    uint8_t* entry = NewObjectSlot(kTextBlockTable, kTextBlockHeader);
    if (!entry) return -1;
    uint8_t* b = EntryObject(song, entry);
    Put16(b + 2, kTextBlockHeader);
    // Start and end of the text are equal, which makes it empty. StoreTextBlock needs these
    // offsets in place to accept the block and to insert right behind the header.
    Put16(b + 4, kTextBlockHeader);
    Put16(b + 6, 0);  // plain text
    const int32_t number = static_cast<int32_t>(entry - TableStart(song, kTextBlockTable));
    if (number == 0) {
      // Slot 0 names no block: it keeps an empty text and the next is taken.
      continue;
    }
    return StoreTextBlock(number, text) ? number : -1;
  }
  return -1;
}

std::string TextBlockText(int32_t block) {
  const uint8_t* b = TextBlock(block);
  if (!b) return {};
  const int textOffset = GetU16(b + 2), textEnd = GetU16(b + 4);
  // An empty or inconsistent range gives an empty string. Otherwise reading stops at the first
  // zero byte, so terminator and padding are not returned.
  if (textEnd <= textOffset || textEnd > GetU16(b)) return {};
  const char* t = reinterpret_cast<const char*>(b + textOffset);
  return std::string(t, strnlen(t, static_cast<size_t>(textEnd - textOffset)));
}

uint8_t* InsertMarker(int32_t position, int32_t length, const char* text) {
  uint8_t* song = CurrentSong();
  if (!song || position < 0 || position >= kEndCell) return nullptr;
  StructLock();
  uint8_t* list = MarkerList();
  if (!list) list = SeqObjectForWrite(kMarkerTable, kMarkerList, 1);
  const int32_t block = list ? NewTextBlock(text ? text : "") : -1;
  // The list is fetched again because making the text block can have moved it.
  uint8_t* e = block > 0 ? InsertEventCells(MarkerList(), 3, (position & ~0xFF) | kStatusDataBlock, 0) : nullptr;
  if (e) {
    Put32(e, static_cast<uint32_t>(position & ~0xFF) | kStatusDataBlock);
    e[4] = 0;
    e[5] = 0;  // a text marker
    // A length of 0x500 is stored as 0xFFFFFB00; zero or a negative length becomes 256, which is
    // one tick.
    Put32(e + kCellSize, 0u - static_cast<uint32_t>(length > 0 ? length & ~0xFF : 256));
    Put16(e + kCellSize + 4, 0);
    Put32(e + 2 * kCellSize, 0u - static_cast<uint32_t>(block));
    Put16(e + 2 * kCellSize + 4, 0);
  } else if (block > 0) {
    // Without its event the new text block would stay in the table with no marker naming it.
    seqdelete(kTextBlockTable, block);
  }
  StructUnlock();
  return e;
}

bool MarkerCommand(int code) {
  uint8_t* song = CurrentSong();
  uint8_t* list = MarkerList();
  if (!song || !list || (code != kNextMarkerCommand && code != kPreviousMarkerCommand)) return false;
  const int32_t position = SongWord(song, EngineSongField::Position) & ~0xFF;
  bool found = false;
  int32_t target = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e)) {
    if (e[0] != kStatusDataBlock) continue;
    const int32_t at = Get32(e) & ~0xFF;
    if (code == kNextMarkerCommand && at > position) {
      target = at;
      found = true;
      break;  // the list is in position order
    }
    // No break here: each earlier marker replaces the one before, so the last one ahead of the
    // position remains. With markers at 0x100 and 0x500 and the position at 0x500, the target is
    // 0x100.
    if (code == kPreviousMarkerCommand && at < position) {
      target = at;
      found = true;
    }
  }
  if (!found) return false;
  Locate(target);
  return (SongWord(song, EngineSongField::Position) & ~0xFF) != position;
}
