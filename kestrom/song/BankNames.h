// Bank labels and descriptions of the sound modules that instruments select
// banks for (the XG methods 12 and 14 and method 15), and the program-name
// table that goes with the bank.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using NameTable = std::array<std::string, 128>;  // 14-character entries

// The short label of a bank (at most 20 characters); makes the bank's
// program-name table the current one and sets the module flag.
std::string GetBankNames(int method, int bank, int caller, int32_t object);
// The long description of a bank, empty when none.
std::string GetBankDescription(int method, int bank);
int XgBankCount(int method);
const NameTable& CurrentNameTable();
// Set while the current table is one of the XG methods' tables: programs
// then count from 1 in the program field.
int ModuleFlag();
