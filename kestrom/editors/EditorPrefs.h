// The two preference bytes the sequence editors read: the display byte
// (thin song-position line, sequence colour on object names, the larger
// header font) and the drag byte (the axis lock at the start of object and
// note drags).
#pragma once

#include <cstdint>

#include "kestrom/platform/Preferences.h"

constexpr int kPrefsDisplayByte = 340;
constexpr int kPrefsDragByte = 341;

constexpr uint8_t kPrefsThinPositionLine = 0x01;
constexpr uint8_t kPrefsColourNames = 0x02;
constexpr uint8_t kPrefsLargeHeaderFont = 0x04;
constexpr uint8_t kPrefsDragLockArrange = 0x40;
constexpr uint8_t kPrefsDragLockMatrix = 0x80;

inline uint8_t& DisplayPrefsByte() { return PrefsBlock()[kPrefsDisplayByte]; }
inline uint8_t& DragPrefsByte() { return PrefsBlock()[kPrefsDragByte]; }
