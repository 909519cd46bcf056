// The program names window ("Patch Name Editor") of an instrument with
// named programs: the bank line, the grid of the bank's names, choosing a
// program or a bank, and copying, cutting, pasting and initialising the
// names of the bank in use.
#pragma once

#include <cstdint>
#include <string>

struct WindowRec;

// The bank line of an instrument for its program word.
std::string NameBankLine(int32_t instrument, uint16_t programWord);
// The names of the bank in use as text: one line per name, padded to the
// name length (24 for type 6), the program number right-aligned in 4
// characters and CR LF.
std::string NameBankText(int32_t instrument);
// Takes names from text into the bank in use, one per line (tabs become
// blanks, empty lines are skipped); the number of names taken.
int PasteNameBank(int32_t instrument, const std::string& text);
// Makes a program of the bank the instrument's program, sends it and posts
// update 1038. False for an object that is not an instrument.
bool SelectNamedProgram(int32_t instrument, int program);
// Chooses the bank value (bank + 1, 0 none) of the program word; a bank
// beyond the instrument's asks whether to initialise it. False when the
// bank was not chosen.
bool ChooseNameBank(int32_t instrument, int bankValue);

// The clipboard commands of the window on the current instrument: 0, or
// -1 when there is nothing to work on.
int NameWindowCopy();
int NameWindowCut();
int NameWindowPaste();
int NameWindowInitialize(int mode);

// Opens the window for the current instrument at 50, 50 (raises it when it
// is open); null when it cannot be made.
WindowRec* OpenNameBankWindow();
// The window's layout: the grid starts below the header lines; names stand
// in columns of 32 rows.
constexpr int kNameGridTop = 64;
constexpr int kNameRowHeight = 14;
constexpr int kNameColumnWidth = 120;
constexpr int kNameGridLeft = 8;
// The program a point of the window's grid names, or -1.
int NameGridProgram(int x, int y);
