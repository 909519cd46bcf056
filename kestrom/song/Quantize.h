// Groove and quantize: the 35 built-in quantize templates, the grid event
// list built from a template, the non-destructive quantizing of a sequence
// (a moved note keeps its moved distance in its second cell, so value 0
// gives back the played positions), quantizing a folder tree, snapping one
// position to a grid, and the texts of the parameter box's quantize field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QuantizeTemplate {
  int16_t length;  // 18 + 2 x the number of positions
  int16_t kind;    // 0 grid, 1 groove (an event list instead of positions)
  int16_t cycle;   // ticks
  char title[13];  // 12 characters
  std::vector<int16_t> positions;  // ticks inside the cycle
  const uint8_t* events = nullptr; // kind 1: the event list
};

constexpr int kQuantizeTemplates = 35;
constexpr int16_t kOwnQuantize = static_cast<int16_t>(0x82FF);
constexpr int kGrooveCells = 2 * 25 + 1;  // 25 notes of two cells and the end cell
constexpr int kGrooveBufferBytes = 6 * kGrooveCells;

// Sequence header fields quantizing reads.
namespace QuantizeField {
enum : int {
  Value = 60,
  Range = 90,
  Swing = 94,
  ChordSpread = 116,
};
}

// The template of a quantize value (0 and above: template 0; below -34: -34).
const QuantizeTemplate& GetQuantizeTemplate(int32_t value);
// True when the template moves nothing (one position).
inline bool MeansNoQuantize(const QuantizeTemplate& t) { return t.length <= 20; }
// The template's grid as an event list in `buffer` (kGrooveBufferBytes);
// kind 1 gives its own list; null after an alert for other kinds.
const uint8_t* GetGrooveTemplate(const QuantizeTemplate& t, uint8_t* buffer);

void QuantizeEvents(int32_t sequence, int32_t value, int notesOnly);
void QuantizeSeq(int32_t sequence, int32_t value, int notesOnly);
void QuantizeTree(int32_t sequence, int32_t value, int notesOnly, int depth);

// What QuantizeToGroove leaves for its callers (positions without status).
struct GrooveSnap {
  int32_t previous = 0, next = 0, nearest = 0;
  int32_t previous2 = 0, next2 = 0;
};
GrooveSnap& GrooveSnapRecord();
void QuantizeToGroove(int32_t position, int32_t value);

// The quantize field: the text shown for a value, the value of a typed text
// (a number of up to 6 digits n means "1/n-"; other texts are looked up
// among the titles; false when nothing matches), and the popup's values:
// the built-in templates 0 .. -34, then the song's sequences by name.
std::string QuantizeFieldText(int32_t value);
bool QuantizeValueOfText(const char* text, int32_t* value);
std::vector<int32_t> QuantizePopupValues();
