/*
 * Finds a device kind's settings and driver name at fixed offsets inside the preferences block.
 * The pointers returned lead straight into that block, so writing through them changes the
 * preferences themselves. Kinds other than the two known ones get offset -1, which the accessors
 * turn into null, an empty name or no action.
 */
#include "kestrom/audio/DriverSettings.h"

#include <cstring>

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/platform/Preferences.h"

namespace {
int BlockOffset(int kind) { return kind == kKindAsio ? kPrefsAsioBlock : kind == kKindPcAv ? kPrefsPcAvBlock : -1; }
int NameOffset(int kind) { return kind == kKindAsio ? kPrefsAsioName : kind == kKindPcAv ? kPrefsOrvuName : -1; }
int NameLength(int kind) { return kind == kKindAsio ? kAsioNameLength : kOrvuNameLength; }
}  // namespace

EngineSettings* DriverSettingsBlock(int kind) {
  const int at = BlockOffset(kind);
  return at < 0 ? nullptr : reinterpret_cast<EngineSettings*>(PrefsBlock() + at);
}

uint8_t* DriverSettingsBytes(int kind) {
  const int at = BlockOffset(kind);
  return at < 0 ? nullptr : PrefsBlock() + at;
}

const char* ChosenDriverName(int kind) {
  const int at = NameOffset(kind);
  if (at < 0) return "";
  // The stored text always ends within its field.
  char* name = reinterpret_cast<char*>(PrefsBlock() + at);
  name[NameLength(kind)] = 0;
  return name;
}

void SetChosenDriverName(int kind, const char* name) {
  const int at = NameOffset(kind);
  if (at < 0) return;
  char* field = reinterpret_cast<char*>(PrefsBlock() + at);
  const int n = NameLength(kind);
  // Clears the terminator's byte too, since strncpy adds none when the name fills all `n`
  // characters.
  std::memset(field, 0, static_cast<size_t>(n) + 1);
  if (name) std::strncpy(field, name, static_cast<size_t>(n));
}
