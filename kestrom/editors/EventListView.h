// The event list window's lines: right of its parameter box, one line an
// event of the sequence with its position, kind, channel, number, value and
// length. A click selects the event of a line; a double click on a value
// opens the typed entry there, and the entry's move keys go on from field
// to field and from line to line; Escape duplicates the event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowClassRec;
struct WindowRec;

int32_t EventListClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// The layout: the lines start at x = kEventListLeft and y = kEventListTop,
// kEventLineHeight apart; the fields stand at their first cell (of the
// list's font) from the left.
constexpr int kEventListLeft = 164;
constexpr int kEventListTop = 20;
constexpr int kEventLineHeight = 16;
constexpr int kEventListFont = 2;
enum EventField : int {
  kEventPosition,
  kEventKind,
  kEventChannel,
  kEventNumber,
  kEventValue,
  kEventLength,
  kEventFieldCount
};
struct EventColumn {
  int firstCell, cells;
  bool typed;  // false: shown only
};
const EventColumn& EventColumnOf(int field);
// The field and the word of it at a cell of a line (-1: none).
int EventFieldAtCell(int cell);

// The events shown: the heads of the sequence's list in order.
std::vector<uint8_t*> EventListLines(int32_t sequence);
// A field's text on an event's line.
std::string EventFieldText(const uint8_t* event, int field);
// The first cell of each word of a field's text (relative to the field).
std::vector<int> EventFieldWords(const std::string& text);

// The duplicate command of the event editors: an undo step "Duplicate"; the
// selected events copied, the copies selected instead; with none selected a
// new note inserted at bar 1. The number of events made.
int DuplicateEvents(int32_t sequence);

// Where the typed entry of the event list stands: the line, field and word
// (-1 when none is open).
struct EventEntrySpot {
  int line = -1, field = -1, word = 0;
};
const EventEntrySpot& EventEntry();
