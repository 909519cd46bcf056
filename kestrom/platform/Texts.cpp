/*
 * Loads the user texts of the current language from resources, one group at a time, and finds them
 * by text id. LookupText takes the group byte of the id, loads that group through LoadTextGroup
 * when its slot is empty and searches it with FindTextInGroup; a missing key raises a throttled
 * alert and yields a fixed text. SetLanguageBase turns the language picked by GetLanguage into the
 * number offset that LoadLanguageResource adds. It has to run before the first lookup, because a
 * loaded group stays in its slot until ResetTexts.
 */
#include "kestrom/platform/Texts.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/kernel/Registry.h"
#include "host/kernel/Time.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramResources.h"
#include "kestrom/shell/ShellServices.h"

namespace {

Handle gTextGroups[256] = {};
int16_t gLanguageBase = 0;
bool gAlertShownOnce = false;
DWORD gLastMissingAlert = 0;
int gKeyboardOverride = -1;

// Reserves the address range of text ids, so that no object can ever lie at
// an address that reads as a text id.
const bool gTaggedRangeReserved = [] {
  void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(0xFF000000u));
  // MAP_FIXED_NOREPLACE refuses the request when something is mapped there already, so existing
  // memory is not overwritten.
  void* got = mmap(want, 0x01000000u, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE,
                   -1, 0);
  return got == want;
}();

// Converts a loaded group in place: every CR becomes a terminator (a LF
// behind it is dropped), every 0x0B a terminator. Returns the new length.
int32_t ConvertGroup(char* data, int32_t size) {
  // out cannot run ahead of i, so writing into the same block leaves the bytes still to be read
  // untouched: "a\r\nb" (4 bytes) becomes "a", a terminator and "b" (3 bytes).
  int32_t out = 0;
  for (int32_t i = 0; i < size; ++i) {
    char c = data[i];
    if (c == '\r') {
      data[out++] = '\0';
      if (i + 1 < size && data[i + 1] == '\n') ++i;
    } else if (c == 0x0B) {
      data[out++] = '\0';
    } else {
      data[out++] = c;
    }
  }
  return out;
}

void MissingTextAlert(TextId id) {
  DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps.
  if (gAlertShownOnce && now - gLastMissingAlert < 10000) return;
  gAlertShownOnce = true;
  gLastMissingAlert = now;
  char k1 = static_cast<char>(id >> 8), k2 = static_cast<char>(id);
  std::string text = "[3][Text not found.|Check Text Resource for|ID '";
  text += k1 ? k1 : ' ';
  text += k2 ? k2 : ' ';
  text += "'][OK]";
  AlertBox(1, text.c_str());
}

}  // namespace

namespace kestrom {

int KeyboardLayoutLanguage() {
  if (gKeyboardOverride >= 0) return gKeyboardOverride;
  // The first variable that is set and not empty decides, even when its language is not in the
  // table: "de_DE.UTF-8" gives 0x07, "pl_PL" gives 0x09.
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (!v || !*v) continue;
    std::string l(v, strnlen(v, 2));
    struct {
      const char* code;
      int language;
    } const table[] = {{"de", 0x07}, {"ja", 0x11}, {"fr", 0x0C}, {"nl", 0x13}, {"es", 0x0A},
                       {"it", 0x10}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"zh", 0x04}};
    for (const auto& t : table)
      if (l == t.code) return t.language;
    return 0x09;
  }
  return 0x09;
}

namespace test {
void ResetTexts() {
  for (Handle& h : gTextGroups) {
    DisposeHandle(h);
    h = nullptr;
  }
  gLanguageBase = 0;
  gAlertShownOnce = false;
}
void SetKeyboardLayoutLanguage(int language) { gKeyboardOverride = language; }
}  // namespace test
}  // namespace kestrom

// The result points into the group's block and holds until ResetTexts disposes of it. A group that
// could not be loaded leaves its slot empty, so the next lookup tries again.
const char* LookupText(TextId id) {
  (void)gTaggedRangeReserved;
  uint8_t group = static_cast<uint8_t>(id >> 16);
  if (!gTextGroups[group]) LoadTextGroup(&gTextGroups[group], nullptr, static_cast<char>(group));
  const char* text = gTextGroups[group] ? FindTextInGroup(gTextGroups[group], id) : nullptr;
  if (text) return text;
  MissingTextAlert(id);
  return kTextNotFound;
}

const char* ResolveText(const char* text) {
  return IsTextId(text) ? LookupText(static_cast<TextId>(reinterpret_cast<uintptr_t>(text))) : text;
}

bool LoadTextGroup(Handle* slot, void*, char group) {
  Handle h = LoadLanguageResource(kestrom::ResourceType("TEXT"), static_cast<uint8_t>(group));
  if (!h) return false;
  *slot = h;
  HLock(h);
  int32_t n = ConvertGroup(h->data, h->size);
  // One terminator more keeps the last string terminated whatever the
  // resource ends with.
  SetHandleSize(h, n + 1);
  // If the block could not grow, a last string without terminator stays as it is and
  // FindTextInGroup passes it over.
  if (MemError() == noErr) h->data[n] = '\0';
  return true;
}

// An entry is two key characters, a colon and the text. For id 0xFF476F66 the entry starting "of:"
// matches and the result begins behind the colon; of two entries with the same key the first wins.
const char* FindTextInGroup(Handle group, TextId id) {
  if (!kestrom::IsValidHandle(group) || !group->data) return nullptr;
  const char k1 = static_cast<char>(id >> 8), k2 = static_cast<char>(id);
  const char* data = group->data;
  size_t size = static_cast<size_t>(group->size);
  for (size_t pos = 0; pos < size;) {
    const char* s = data + pos;
    size_t len = strnlen(s, size - pos);
    if (pos + len >= size) break;  // not terminated inside the block
    if (len >= 3 && s[0] == k1 && s[1] == k2 && s[2] == ':') return s + 3;
    pos += len + 1;
  }
  return nullptr;
}

Handle LoadResourceHandle(uint32_t type, int number) {
  const std::string* bytes = kestrom::FindCustomResource(type, number);
  if (!bytes) return nullptr;
  Handle h = NewHandle(static_cast<int32_t>(bytes->size()));
  if (!h) return nullptr;
  std::memcpy(h->data, bytes->data(), bytes->size());
  return h;
}

Handle LoadLanguageResource(uint32_t type, int number) {
  Handle h = nullptr;
  // Group G is number 71, so with base 300 resource 371 is tried first and 271 after it.
  if (gLanguageBase) h = LoadResourceHandle(type, number + gLanguageBase);
  if (!h) h = LoadResourceHandle(type, number + 200);
  return h;
}

int GetLanguageSetting() {
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG r = RegQueryValueEx(key, "Language", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || value >= 11) return 0;
  return static_cast<int>(value);
}

int GetLanguage() {
  int8_t& prefs = PrefsLanguageByte();
  // A byte of 0 or less is set to 1 in the preferences themselves; 1 leaves the choice to the
  // registry and then to the keyboard layout.
  if (prefs <= 0) prefs = 1;
  int language = prefs;
  if (language <= 1) language = GetLanguageSetting();
  if (language <= 1) {
    switch (kestrom::KeyboardLayoutLanguage() & 0x3FF) {
      case 0x07: language = 3; break;
      case 0x11: language = 4; break;
      case 0x0C: language = 5; break;
      case 0x13: language = 6; break;
      case 0x0A: language = 7; break;
      case 0x10: language = 8; break;
      case 0x14: language = 9; break;
      case 0x04: language = 10; break;
      default: language = 2; break;
    }
  }
  // A preference above 10 ends as 2, which keeps the base within 200 to 1000.
  if (language < 2 || language > 10) language = 2;
  return language;
}

void SetLanguageBase() { gLanguageBase = static_cast<int16_t>(100 * GetLanguage()); }

int16_t LanguageBase() { return gLanguageBase; }
