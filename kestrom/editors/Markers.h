// The song's markers: events of status 0x12 in the marker list (entry 4 of
// song table 22), three cells each: the position, the negated length, the
// negated number of the marker's text block in the data-block table (song
// table 6).
#pragma once

#include <cstdint>
#include <string>

constexpr int kMarkerTable = 22;
constexpr int32_t kMarkerList = 4;
constexpr int kTextBlockTable = 6;
constexpr int kTextBlockHeader = 18;
constexpr int kMaxTextBytes = 30000;
constexpr int kMaxTextBlock = 32000;

// The marker list object, or null when the song has none.
uint8_t* MarkerList();
// A new text block holding the text; its number, or -1.
int32_t NewTextBlock(const char* text);
// Stores a text into a block (cut to 30000 bytes with its terminator):
// 1 stored, 0 failed (an invalid block, or the block would grow past 32000
// bytes: "Text too long!").
int StoreTextBlock(int32_t block, const char* text);
// The text of a block ("" for an invalid one).
std::string TextBlockText(int32_t block);
// Inserts a marker with a text at a position (length -1: one tick); the
// marker event or null.
uint8_t* InsertMarker(int32_t position, int32_t length, const char* text);
// The marker commands of the transport: 5 locates to the first marker after
// the song position, 6 to the last one before it. True when the position
// moved (nothing happens without such a marker).
constexpr int kNextMarkerCommand = 5;
constexpr int kPreviousMarkerCommand = 6;
bool MarkerCommand(int code);
// The marker commands of the menus (TextWindow.h).
int MarkerMenuCommand(int number);
