/*
 * Keeps a table of wave devices for output and input, with a user-defined order, flags and names,
 * and translates logical device numbers into system ones. Enumerate fills a table with defaults
 * once; ReloadWaveOutDevices then lays the profile's settings over them and lets OrderDevices
 * rebuild the map. The map leads from a logical number to a device id, which also indexes the
 * entries. Editing works on copies: CopyDeviceTableForEditing hands them out and
 * ApplyEditedDeviceTable takes them back, while SaveDeviceSettings writes a table to the profile.
 */
#include "trelvo/engine/WaveDevices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Profile.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "trelvo/settings/Colors.h"

WaveDeviceTable g_WaveOutTable;
WaveDeviceTable g_WaveInTable;

namespace {

const char* SectionOf(int kind) { return kind == DEVICE_KIND_IN ? "AudioIn" : "AudioOut"; }
const char* PrefixOf(int kind) { return kind == DEVICE_KIND_IN ? "in" : "out"; }

// The map needs -1 as its empty mark, because 0 is a valid device id.
void ClearTable(WaveDeviceTable* t) {
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  for (LONG& m : t->wdt_Map) m = -1;
}

// Runs during static initialization. It must stay below the two tables, since objects in one
// source file are initialized in the order of their definition.
struct TablesAtStart {
  TablesAtStart() { ResetWaveDeviceTables(); }
} gTablesAtStart;

// Counts the installed devices once: identity map, positions in device order.
void Enumerate(int kind, WaveDeviceTable* t) {
  // Later calls keep the first count and any order set since; only clearing the table makes it
  // count again.
  if (t->wdt_Enumerated) return;
  t->wdt_Enumerated = 1;
  LONG n = InstalledDeviceCount(kind);
  for (LONG i = 0; i < kMaxWaveDevices; ++i) {
    t->wdt_Map[i] = i < n ? i : -1;
    // Orders start at 1, while map indexes and device ids start at 0.
    t->wdt_Entries[i].wd_Order = i + 1;
  }
  t->wdt_Count = n;
}

// Parses a stored value "driver",order,flags,"name"; false when it is not one.
bool ParseDeviceValue(std::string value, std::string* driver, LONG* order, LONG* flags, std::string* name) {
  if (value.size() <= 2) return false;
  // The profile reader takes off one pair of surrounding quotes.
  if (value.front() != '"') value.insert(value.begin(), '"');
  // Each end is repaired separately. Dev",2,0,"Name becomes "Dev",2,0,"Name" again. A value
  // without a name, "Dev",2,0, gets a stray quote at its end, where the second strtol simply
  // stops.
  if (value.back() != '"') value.push_back('"');
  size_t close = value.find('"', 1);
  if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != ',') return false;
  *driver = value.substr(1, close - 1);
  const char* numbers = value.c_str() + close + 2;
  char* end = nullptr;
  long o = std::strtol(numbers, &end, 10);
  // strtol leaves `end` at the start when it finds no digits, which tells a missing number from a
  // real 0.
  if (end == numbers || *end != ',') return false;
  const char* second = end + 1;
  long f = std::strtol(second, &end, 10);
  if (end == second) return false;
  *order = static_cast<LONG>(o);
  *flags = static_cast<LONG>(f);
  name->clear();
  // The name is optional. Cutting at the last quote keeps quotes inside the name.
  if (*end == ',' && end[1] == '"') {
    std::string rest = end + 2;
    size_t last = rest.rfind('"');
    *name = last == std::string::npos ? rest : rest.substr(0, last);
  }
  return true;
}

}  // namespace

void ResetWaveDeviceTables() {
  ClearTable(&g_WaveOutTable);
  ClearTable(&g_WaveInTable);
}

LONG InstalledDeviceCount(int kind) {
  UINT n = kind == DEVICE_KIND_IN ? waveInGetNumDevs() : waveOutGetNumDevs();
  // Limits the count to the table size, so that loops over devices can index the entries directly.
  return n > static_cast<UINT>(kMaxWaveDevices) ? kMaxWaveDevices : static_cast<LONG>(n);
}

void InstalledDeviceName(int kind, LONG device, char* out, LONG length) {
  if (!out || length < 1) return;
  // Set first, so that each failure below leaves an empty string.
  out[0] = '\0';
  if (device < 0) return;
  if (kind == DEVICE_KIND_IN) {
    WAVEINCAPS caps{};
    if (waveInGetDevCaps(static_cast<UINT_PTR>(device), &caps, sizeof caps) != MMSYSERR_NOERROR) return;
    caps.szPname[MAXPNAMELEN - 1] = '\0';
    host::CopyBounded(out, static_cast<size_t>(length), caps.szPname);
  } else {
    WAVEOUTCAPS caps{};
    if (waveOutGetDevCaps(static_cast<UINT_PTR>(device), &caps, sizeof caps) != MMSYSERR_NOERROR) return;
    caps.szPname[MAXPNAMELEN - 1] = '\0';
    host::CopyBounded(out, static_cast<size_t>(length), caps.szPname);
  }
}

LONG GetWaveOutDeviceCount() {
  Enumerate(DEVICE_KIND_OUT, &g_WaveOutTable);
  return g_WaveOutTable.wdt_Count;
}

// Negative numbers, such as -1 for the wave mapper, pass through unchanged. A number without a
// device falls back to the first mapped one, and to 0 if there is none: with a map of 2, 0, -1,
// logical 1 gives 0 and logical 5 gives 2.
LONG MapWaveOutDevice(LONG logical) {
  if (logical < 0) return logical;
  GetWaveOutDeviceCount();
  const LONG* map = g_WaveOutTable.wdt_Map;
  LONG id = logical < kMaxWaveDevices ? map[logical] : -1;
  if (id < 0) id = map[0];
  return id < 0 ? 0 : id;
}

// Unlike MapWaveOutDevice this has no fallback: a number out of range gives an empty name. A
// configured name goes before the driver's.
void GetWaveOutDeviceName(LONG logical, char* out, LONG length) {
  if (!out || length < 1) return;
  out[0] = '\0';
  if (logical < 0 || logical >= GetWaveOutDeviceCount() || logical >= kMaxWaveDevices) return;
  LONG id = g_WaveOutTable.wdt_Map[logical];
  if (id < 0 || id >= kMaxWaveDevices) return;
  const char* configured = g_WaveOutTable.wdt_Entries[id].wd_Name;
  if (configured[0])
    host::CopyBounded(out, static_cast<size_t>(length), configured);
  else
    InstalledDeviceName(DEVICE_KIND_OUT, id, out, length);
}

// Makes the orders a gapless sequence from 1, changing the entries in place, and writes the device
// ids into the map in that order. Orders 2, 2, 5 with count 3 are first limited to 2, 2, 3.
// Position 1 is empty, so all move down to 1, 1, 2. The second device then yields to 2 and the
// third to 3, giving 1, 2, 3.
LONG OrderDevices(LONG* map, WaveDeviceEntry* entries, LONG count, int includeSwitchedOff) {
  for (int i = 0; i < kMaxWaveDevices; ++i) map[i] = -1;
  if (count > kMaxWaveDevices) count = kMaxWaveDevices;
  if (count <= 0) return 0;
  for (LONG e = 0; e < count; ++e) {
    // Devices without a valid order go to the end.
    if (entries[e].wd_Order < 1) entries[e].wd_Order = count;
    if (entries[e].wd_Order > count) entries[e].wd_Order = count;
  }
  LONG written = 0;
  for (LONG position = 1; position <= count; ++position) {
    LONG first = -1;
    for (;;) {
      for (LONG e = 0; e < count && first < 0; ++e)
        if (entries[e].wd_Order == position) first = e;
      if (first >= 0) break;
      // Nothing holds this position: the later ones move down into it.
      bool later = false;
      for (LONG e = 0; e < count; ++e)
        if (entries[e].wd_Order > position) {
          // Moving all later entries together keeps their relative order. The search repeats until
          // one of them reaches this position.
          --entries[e].wd_Order;
          later = true;
        }
      if (!later) break;
    }
    if (first < 0) break;
    // On a tie the lower device id keeps the position, and the others move one further.
    for (LONG e = first + 1; e < count; ++e)
      if (entries[e].wd_Order == position) entries[e].wd_Order = position + 1;
    // A switched-off device keeps its place in the order but gets no logical number, so the result
    // can be smaller than count.
    if (includeSwitchedOff || !(entries[first].wd_Flags & DEVICE_SWITCHED_OFF)) map[written++] = first;
  }
  return written;
}

// Matches by driver name, not by number, so a setting follows its device when the system numbers
// devices differently. A setting whose device is not installed is ignored, and an empty name
// leaves the present one.
void AssignDeviceSetting(int kind, WaveDeviceTable* table, const char* driverName, LONG order, LONG flags,
                         const char* name) {
  if (!table || !driverName) return;
  const LONG n = InstalledDeviceCount(kind);
  for (LONG d = 0; d < n; ++d) {
    char installed[kDeviceNameLength];
    InstalledDeviceName(kind, d, installed, sizeof installed);
    if (std::strcmp(installed, driverName) != 0) continue;
    WaveDeviceEntry& e = table->wdt_Entries[d];
    e.wd_Order = order;
    e.wd_Flags = flags;
    if (name && name[0]) host::CopyBounded(e.wd_Name, sizeof e.wd_Name, name);
    return;
  }
}

void LoadDeviceSettings(int kind, WaveDeviceTable* table) {
  if (!table) return;
  // Tries all key numbers rather than just the installed count, since a key's number need not
  // match the device's present one.
  for (int i = 0; i < kMaxWaveDevices; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%s%02d", PrefixOf(kind), i);
    char value[512];
    GetPrivateProfileString(SectionOf(kind), key, "", value, sizeof value, GetProfilePath());
    std::string driver, name;
    LONG order = 0, flags = 0;
    if (!ParseDeviceValue(value, &driver, &order, &flags, &name)) continue;
    AssignDeviceSetting(kind, table, driver.c_str(), order, flags, name.c_str());
  }
}

// Writes one key per installed device, such as out00. Keys with higher numbers are left as they
// are.
void SaveDeviceSettings(int kind, WaveDeviceTable* table) {
  if (!table) return;
  const LONG n = InstalledDeviceCount(kind);
  for (LONG d = 0; d < n; ++d) {
    char driver[kDeviceNameLength];
    InstalledDeviceName(kind, d, driver, sizeof driver);
    const WaveDeviceEntry& e = table->wdt_Entries[d];
    char key[16];
    std::snprintf(key, sizeof key, "%s%02ld", PrefixOf(kind), static_cast<long>(d));
    std::string value = host::Format("\"%s\",%d,%d,\"%s\"", driver, static_cast<int>(e.wd_Order),
                                     static_cast<int>(e.wd_Flags), e.wd_Name);
    WritePrivateProfileString(SectionOf(kind), key, value.c_str(), GetProfilePath());
  }
}

LONG ReloadWaveOutDevices() {
  WaveDeviceTable& t = g_WaveOutTable;
  // Must come before loading: its first run writes the default orders and would overwrite loaded
  // ones. Ordering comes last, as it works on the final orders and flags.
  Enumerate(DEVICE_KIND_OUT, &t);
  LoadDeviceSettings(DEVICE_KIND_OUT, &t);
  t.wdt_Count = OrderDevices(t.wdt_Map, t.wdt_Entries, InstalledDeviceCount(DEVICE_KIND_OUT), 0);
  return t.wdt_Count;
}

// Each target may be null. Those given must have room for the full table, since all
// kMaxWaveDevices entries are copied, not just the used ones.
void CopyDeviceTableForEditing(WaveDeviceEntry* table, LONG* map, LONG* count) {
  GetWaveOutDeviceCount();
  if (table) std::memcpy(static_cast<void*>(table), g_WaveOutTable.wdt_Entries, sizeof g_WaveOutTable.wdt_Entries);
  if (map) std::memcpy(map, g_WaveOutTable.wdt_Map, sizeof g_WaveOutTable.wdt_Map);
  if (count) *count = g_WaveOutTable.wdt_Count;
}

void ApplyEditedDeviceTable(WaveDeviceEntry* table, LONG* map, LONG* count) {
  if (!table || !map) return;
  const LONG n = InstalledDeviceCount(DEVICE_KIND_OUT);
  for (LONG d = 0; d < n; ++d) {
    char driver[kDeviceNameLength];
    InstalledDeviceName(DEVICE_KIND_OUT, d, driver, sizeof driver);
    // A name equal to the driver's is stored as empty, so it counts as not configured and the name
    // is asked from the driver.
    if (std::strcmp(table[d].wd_Name, driver) == 0) table[d].wd_Name[0] = '\0';
  }
  // Works on the caller's arrays, so the editor also gets the corrected orders and the new map.
  LONG newCount = OrderDevices(map, table, n, 0);
  if (count) *count = newCount;
  WaveDeviceTable& t = g_WaveOutTable;
  std::memcpy(static_cast<void*>(t.wdt_Entries), table, sizeof t.wdt_Entries);
  std::memcpy(t.wdt_Map, map, sizeof t.wdt_Map);
  t.wdt_Count = newCount;
  // Keeps a later Enumerate from replacing the edited orders and map with defaults.
  t.wdt_Enumerated = 1;
}
