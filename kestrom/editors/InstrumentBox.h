// The parameter box of an environment object: its name as the title and the
// rows its type has (instruments: port, channel, program, bank, volume and
// panorama; audio objects 5 rows, the wave player 4, other objects 1), each
// a callback field that draws, reads and changes the object's value; a
// change goes out through SendObjectParamChange. The box shows in a small
// window opened at the mouse (a double click on a track's name), where a
// click on a row's value takes a typed value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ParamDesc;

constexpr int kObjectBoxClass = 48;

// Field codes beyond the ones of TrackInstruments.h.
enum InstrumentBoxField { kFieldChannel = 7, kFieldBank = 11, kFieldTranspose = 12, kFieldVelocity = 13, kFieldName = 1 };

struct InstrumentBoxRow {
  const char* label;
  int field;
};
std::vector<InstrumentBoxRow> InstrumentBoxRows(int32_t number);

// The callback of the box's fields: 128 draws the value's text (up to 32
// characters) at a, b; 129 reads the value, 130 changes it (sent through
// SendObjectParamChange); 134 the number of choices - 1; 139 1 (a popup);
// 140 the width 160; 133 1 for the name field; the rest as a byte field.
// The field's code is the descriptor's `format`; the data is the object.
int32_t InstrumentFieldCallback(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data);
// The object the box fields change (the box's object number).
int32_t& InstrumentBoxObject();
// The value and text of a field of an object.
int32_t InstrumentFieldValue(int32_t number, int field);
std::string InstrumentFieldText(int32_t number, int field);
// A typed value for a field: numbers as shown (channels and programs
// 1-based; the program field takes "bank program"); false when the text
// gives none. The value is what the field stores.
bool InstrumentValueOfText(int32_t number, int field, const char* text, int32_t* value);
// Enters a typed text into a field of an object: 1 when it changed.
int EnterInstrumentText(int32_t number, int field, const char* text);

// A double click on a track's name: the wave player's window, else (with
// modifier keys held, or for objects of other types than 0) the object's
// parameter box at the screen point; a plain instrument opens its box with
// the port row taking the typing.
int TrackNameDoubleClick(int32_t number, int modifiers, int screenX, int screenY);
// The box window at a screen point; the row (index into the rows) whose
// value takes the typing at once, or -1.
int OpenObjectBox(int32_t number, int screenX, int screenY, int entryRow);
