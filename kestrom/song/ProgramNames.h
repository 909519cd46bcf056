// Program names of instruments: the name banks that instruments with named
// programs (environment type 18) carry, the names of the port's device from
// the studio devices file, and the General MIDI and drum kit tables.
#pragma once

#include <cstdint>
#include <string>

constexpr int kNameEntryLength = 14;
extern const char* const kGmProgramNames[128];
// The drum kit entry of a program (14 characters, beginning with a blank).
std::string DrumKitName(int program);

// Fields of an instrument with named programs.
namespace NameField {
enum : int {
  Flags = 94,        // bit 1 bank names on channel 10, bit 2 own names first, bit 3 names from the device
  NameLength = 102,
  NamesPerBank = 103,
  BankCount = 104,   // 16 bits
  Names = 124,
};
}

// The name of a program (at most 14 characters), " (unknown)" for an
// object that is not an instrument with named programs.
std::string GetProgramName(int32_t instrument, uint16_t programWord, int channel);
// The offset in the instrument of the names of the bank a program word
// selects, or -1.
int32_t NameBankOf(int32_t instrument, uint16_t programWord);
// Fills a bank (growing the object bank by bank up to it): mode 1 the
// General MIDI names, other modes numbered labels. False after an alert or
// when the object could not grow.
bool InitNameBank(int32_t instrument, int bank, int mode);
// The defaults of a new instrument with named programs and its first bank.
bool InitNamedInstrument(int32_t instrument);
// The numbered label of a program ("Prg  0=11", "Prg 64", "Prg 100").
std::string ProgramLabel(int program);
// Forgets the bank value of the last device request.
void ForgetNameBankRequest();
