// Localized texts: the user texts live in "TEXT" resources, one per text
// group and language, and are named by 32-bit text ids that may stand
// wherever a text pointer is expected.
#pragma once

#include <cstdint>

#include "kestrom/platform/Memory.h"

// 0xFF, the group letter, the two key characters.
typedef uint32_t TextId;

constexpr TextId MakeTextId(char group, char key1, char key2) {
  return 0xFF000000u | (static_cast<uint32_t>(static_cast<uint8_t>(group)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(key1)) << 8) | static_cast<uint8_t>(key2);
}

// A text argument that is a text id rather than an address. The range
// 0xFF000000 .. 0xFFFFFFFF is reserved at start-up, so no text lies there.
inline bool IsTextId(const char* text) {
  uintptr_t v = reinterpret_cast<uintptr_t>(text);
  return v >= 0xFF000000u && v <= 0xFFFFFFFFu;
}
inline const char* TextIdArg(TextId id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id)); }

constexpr TextId kTextUntitled = 0xFF476F66;  // group G, key "of"
constexpr TextId kTextCancel = 0xFF474835;    // group G, key "H5"
constexpr TextId kTextAbort = 0xFF487032;     // group H, key "p2"
constexpr TextId kTextHelp = 0xFF47746F;      // group G, key "to"

// The text returned for a key that is missing.
constexpr const char* kTextNotFound = " Text not found! ";

// The text of an id in the current language; never null.
const char* LookupText(TextId id);
// A text argument as text: a text id is looked up, null stays null.
const char* ResolveText(const char* text);
bool LoadTextGroup(Handle* slot, void* module, char group);
const char* FindTextInGroup(Handle group, TextId id);
// Resources by a four-character type code and a number.
Handle LoadLanguageResource(uint32_t type, int number);
Handle LoadResourceHandle(uint32_t type, int number);

int GetLanguageSetting();
int GetLanguage();
void SetLanguageBase();
// 100 x the program language; 0 while no language is set.
int16_t LanguageBase();

// The program's registry key under HKEY_CURRENT_USER.
constexpr const char* kProgramRegistryKey = "SOFTWARE\\quarn\\QuarnKestrom7Demo";

namespace kestrom {
// The primary language of the user's keyboard layout (the platform's
// language numbers: 0x07 German, 0x09 English, ...). The locale of the
// environment stands for it here.
int KeyboardLayoutLanguage();
namespace test {
// Forgets every loaded text group, the language base and the alert
// throttle, as at program start.
void ResetTexts();
// Takes `language` as the keyboard layout's primary language (-1: the
// environment again).
void SetKeyboardLayoutLanguage(int language);
}  // namespace test
}  // namespace kestrom
