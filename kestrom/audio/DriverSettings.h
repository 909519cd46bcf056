// Where the two native devices keep their settings in the preferences: the
// ten-byte settings block each engine reads and the name of the chosen
// driver (ASIO at 8672, ORVU at 12772).
#pragma once

#include <cstdint>

#include "kestrom/audio/AudioEngine.h"

constexpr int kPrefsAsioName = 8672;
constexpr int kPrefsAsioBlock = 8768;
constexpr int kPrefsPcAvBlock = 11902;
constexpr int kPrefsOrvuName = 12772;
constexpr int kAsioNameLength = 31;
constexpr int kOrvuNameLength = 63;

// The settings block of device kind 1 or 9 (null for other kinds).
EngineSettings* DriverSettingsBlock(int kind);
// Bytes 6..9 of the ASIO block: stream limits and buffer delays.
uint8_t* DriverSettingsBytes(int kind);
// The chosen driver's name ("" when none).
const char* ChosenDriverName(int kind);
// Stores a name, cut to the kind's length.
void SetChosenDriverName(int kind, const char* name);
