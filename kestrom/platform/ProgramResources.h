// The program's own resources that are not string tables or dialogs: custom
// resources ("TEXT" and others) found by a four-character type and a number.
// The sequencer's tables are registered on first use.
#pragma once

#include <cstdint>
#include <string>

namespace kestrom {

// A four-character type code from its characters, most significant first.
constexpr uint32_t ResourceType(const char (&t)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8) | static_cast<uint8_t>(t[3]);
}

// Adds or replaces a resource of the program.
void RegisterCustomResource(uint32_t type, int number, std::string bytes);
// Removes one (tests).
void RemoveCustomResource(uint32_t type, int number);
// The bytes of a resource, or null.
const std::string* FindCustomResource(uint32_t type, int number);

// Registers the program's texts, string tables and alert dialog (once).
void RegisterProgramResources();

// The number of the alert dialog template (the template named ALERTDIALOG).
constexpr int kAlertDialogId = 4000;

}  // namespace kestrom
