// The quantize field of the sequence parameter box: it shows the template's
// title (or the groove sequence's name), takes a typed value ("16" finds
// "1/16-Note  ") and offers the templates and the song's sequences in a
// popup; a chosen value goes to the box's quantize row.
#pragma once

#include <cstdint>

struct ParamDesc;

// The field callback: 128 draws the text at a, b; 129 reads the value (an
// int16 at the data); 130 stores it; 133 and 134 the limits (-34 and the
// last popup value's index); 139 1 (a popup); the rest as a byte field.
int32_t QuantizeFieldCallback(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data);
// The value of a typed text for the field, or false.
bool QuantizeFieldEntry(const char* text, int32_t* value);
// The popup's items at a screen point: the chosen value, or false.
bool QuantizePopup(int x, int y, int32_t current, int32_t* value);
// The value one step after or before a value in the popup's order (past the
// last built-in template comes the first sequence).
int32_t QuantizeStep(int32_t value, int step);
// Puts a value into the box's quantize row (the selected launches).
int32_t EnterQuantizeValue(int32_t value, int modifiers);
