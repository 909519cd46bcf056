// The lists of installed low-latency (HKLM\SOFTWARE\ASIO) and ORVU
// (HKLM\SOFTWARE\ORVU) drivers, read from the registry, and the texts of
// their result codes.
#pragma once

#include <cstdint>

#include "host/com/Com.h"

// One list entry: the driver's class id and its registry key name (only the
// first 31 characters count for matching and display).
struct DriverListEntry {
  CLSID clsid;
  char name[256];
};
static_assert(sizeof(DriverListEntry) == 272);

constexpr int kMaxAsioDrivers = 100;
constexpr int kMaxOrvuDrivers = 16;

// Scans the registry; the count (also kept as the list's count).
int LoadAsioDriverList();
int LoadOrvuDriverList(int on);
const DriverListEntry* AsioDriverList();
int AsioDriverCount();
const DriverListEntry* OrvuDriverList();
int OrvuDriverCount();
// The first entry whose name is `name`, or -1 (also for an empty name).
int FindAsioDriver(const char* name);
int FindOrvuDriver(const char* name);
// The name the driver popup shows for an entry ("No Driver" outside).
const char* AsioDriverItemName(int index);
// The channel limits a driver's name sets (0: none).
void AsioCardLimits(const char* name, int* inputs, int* outputs);

// Parses "{8-4-4-2 2-6 pairs}" hexadecimal into a class id.
bool ParseDriverClsid(const char* text, CLSID* clsid);

// The texts of the ASIO result codes; -10202 names the driver that was not
// found (`NoteAsioDriverNotFound`). Null when a code has none.
const char* AsioErrorText(int32_t code);
void NoteAsioDriverNotFound(const char* name);
// After a successful driver init the not-found text is forgotten.
void ForgetAsioNotFoundText();

// An ORVU driver result as the engine's code: 1..6 become -10701..-10706.
int32_t MapOrvuResult(int32_t result);
const char* OrvuErrorText(int32_t code);
