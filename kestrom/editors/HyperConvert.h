// The hyper editor's convert window ("Convert Definition"): a definition
// beside a copy of it ("to") whose parameters are edited; "Convert" gives
// the definition the copy's fields (not its name) and turns the events of
// the sequence that match it into events of the new definition, quantized
// with its Grid when "Quantize Events" is checked.
#pragma once

#include <cstdint>

constexpr int kConvertWindowClass = 62;

// The events of a sequence matching `from` take the status and channel of
// `to`, and its first data byte unless that is "all"; each is selected.
// Notes to or from other data are refused with the alert: -1. Else the
// number converted.
int ConvertDefinitionEvents(int32_t sequence, const uint8_t* from, const uint8_t* to);
// The conversion of the convert window: definition `lane` of a set takes
// the fields of `to` but keeps its name, its sequence's events are
// converted and moved by the difference of the two Delays (quantized with
// the new Grid when asked). -1 when refused.
int ApplyConvertDefinition(int set, int lane, int32_t sequence, const uint8_t* to, bool quantize);
// Opens the window on a definition of a set and a sequence; 0 after the
// alert when it cannot open.
int OpenConvertWindow(int set, int lane, int32_t sequence);
