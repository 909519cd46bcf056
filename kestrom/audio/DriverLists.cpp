/*
 * Reads the installed audio drivers from the registry into two in-memory lists and answers lookups
 * on them. A load replaces its whole list, and the counts, finds and item names then work on that
 * copy without touching the registry again. The second half turns result codes into message texts,
 * where the text for a driver that was not found is built at run time and kept in two strings with
 * different lifetimes.
 */
#include "kestrom/audio/DriverLists.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/Registry.h"

namespace {

std::vector<DriverListEntry> gAsio, gOrvu;
std::string gNotFound;      // the text of -10202
std::string gLastNotFound;  // kept for -1000 until a driver initialises

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Advances the caller's `p` past the digits read and writes `out` only when all of them were
// valid. The terminating zero is no hex digit, so a short text fails here instead of being read
// past its end.
bool Hex(const char*& p, int digits, uint32_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i, ++p) {
    const int d = HexDigit(*p);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

// Enumerates HKLM\SOFTWARE\<list> for at most `limit` drivers.
std::vector<DriverListEntry> Scan(const char* list, int limit, bool skipSystemDrivers) {
  std::vector<DriverListEntry> found;
  HKEY software = nullptr, drivers = nullptr;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", &software) != ERROR_SUCCESS) return found;
  if (RegOpenKey(software, list, &drivers) != ERROR_SUCCESS) {
    RegCloseKey(software);
    return found;
  }
  // `i` counts registry keys while the limit applies to accepted drivers, so a skipped or
  // unreadable key does not use up a place.
  for (DWORD i = 0; static_cast<int>(found.size()) < limit; ++i) {
    char name[81] = {};
    if (RegEnumKey(drivers, i, name, sizeof name) != ERROR_SUCCESS) break;
    if (skipSystemDrivers && (std::strcmp(name, "ASIO Multimedia") == 0 || std::strcmp(name, "ASIO DirectX") == 0))
      continue;
    HKEY key = nullptr;
    if (RegOpenKey(drivers, name, &key) != ERROR_SUCCESS) continue;
    char text[81] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the value fills
    // all 80 bytes.
    DWORD size = 80, type = 0;
    DriverListEntry e{};
    if (RegQueryValueEx(key, "CLSID", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        ParseDriverClsid(text, &e.clsid)) {
      std::strncpy(e.name, name, sizeof e.name - 1);
      found.push_back(e);
    }
    RegCloseKey(key);
  }
  RegCloseKey(drivers);
  RegCloseKey(software);
  return found;
}

int Find(const std::vector<DriverListEntry>& list, const char* name) {
  if (!name || !*name) return -1;
  // Names that agree in their first 31 characters count as equal, and the earliest entry wins.
  for (size_t i = 0; i < list.size(); ++i)
    if (std::strncmp(list[i].name, name, 31) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool ParseDriverClsid(const char* text, CLSID* clsid) {
  if (!text) return false;
  const char* p = text;
  uint32_t v = 0;
  CLSID g{};
  // The tests short-circuit from left to right, so parsing stops at the first mismatch and never
  // goes beyond the end of a short text. `clsid` stays untouched on failure.
  if (*p++ != '{' || !Hex(p, 8, &v)) return false;
  g.Data1 = v;
  if (*p++ != '-' || !Hex(p, 4, &v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (*p++ != '-' || !Hex(p, 4, &v)) return false;
  g.Data3 = static_cast<WORD>(v);
  if (*p++ != '-') return false;
  for (int i = 0; i < 2; ++i) {
    if (!Hex(p, 2, &v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  if (*p++ != '-') return false;
  for (int i = 2; i < 8; ++i) {
    if (!Hex(p, 2, &v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *clsid = g;
  return true;
}

int LoadAsioDriverList() {
  // Replacing the vector invalidates the pointer an earlier AsioDriverList call returned.
  gAsio = Scan("ASIO", kMaxAsioDrivers, true);
  return static_cast<int>(gAsio.size());
}
int LoadOrvuDriverList(int on) {
  if (!on) return 0;
  gOrvu = Scan("ORVU", kMaxOrvuDrivers, false);
  return static_cast<int>(gOrvu.size());
}
const DriverListEntry* AsioDriverList() { return gAsio.data(); }
int AsioDriverCount() { return static_cast<int>(gAsio.size()); }
const DriverListEntry* OrvuDriverList() { return gOrvu.data(); }
int OrvuDriverCount() { return static_cast<int>(gOrvu.size()); }
int FindAsioDriver(const char* name) { return Find(gAsio, name); }
int FindOrvuDriver(const char* name) { return Find(gOrvu, name); }

const char* AsioDriverItemName(int index) {
  // One buffer shared by all calls: the next call overwrites the name returned before.
  static char shown[32];
  if (index < 0 || index >= AsioDriverCount()) return "No Driver";
  std::strncpy(shown, gAsio[static_cast<size_t>(index)].name, 31);
  shown[31] = 0;
  return shown;
}

void AsioCardLimits(const char* name, int* inputs, int* outputs) {
  *inputs = *outputs = 0;
  if (!name) return;
  if (std::strstr(name, "DS2416")) {
    *inputs = 4;
    *outputs = 8;
  } else if (std::strstr(name, "Core32")) {
    *inputs = 2;
  }
}

void NoteAsioDriverNotFound(const char* name) {
  gNotFound = std::string("Selected ASIO Driver|\"") + std::string(name ? name : "").substr(0, 31) + "\"|not found.";
  gLastNotFound = gNotFound;
}
// Only the text for -1000 falls back to the general one; -10202 still names the driver.
void ForgetAsioNotFoundText() { gLastNotFound.clear(); }

const char* AsioErrorText(int32_t code) {
  switch (code) {
    // Points into the stored string, so the text is good only until the next
    // NoteAsioDriverNotFound.
    case -10202: return gNotFound.empty() ? nullptr : gNotFound.c_str();
    case -1000: return gLastNotFound.empty() ? "Hardware not available" : gLastNotFound.c_str();
    case -999: return "Hardware is malfunctioning";
    case -998: return "Invalid parameter";
    case -997: return "Hardware is in a bad mode";
    case -996: return "Hardware is not running";
    case -995: return "Sample clock problem";
    case -994: return "Not enough memory";
    default: return nullptr;
  }
}

// Result 3, for example, becomes -10703, for which OrvuErrorText picks index -10701 + 10703 = 2,
// "Hardware failure.". Values outside 1..6 pass through unchanged.
int32_t MapOrvuResult(int32_t result) { return result >= 1 && result <= 6 ? -10700 - result : result; }

const char* OrvuErrorText(int32_t code) {
  static const char* const kTexts[6] = {"Feature not supported.", "Hardware not found.",
                                        "Hardware failure.",      "Hardware is busy.",
                                        "System Overload.|(ORVU driver message).", "Parameter out of range."};
  return code <= -10701 && code >= -10706 ? kTexts[-10701 - code] : nullptr;
}
