/*
 * Shows the program names of the current instrument's bank in a floating window and lets the user
 * pick a program, choose a bank, and copy, cut, paste or initialize the names. The names lie in
 * fixed-length slots inside the instrument's own object; Named finds that object and BankInUse
 * gives the offset of the current bank in it. Edits are written straight into the object and then
 * announced with update 1038. Pointers into it are fetched again after calls that work on the
 * banks, and new code should do the same.
 */
#include "kestrom/song/ProgramNameWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Scrap.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/StudioDevices.h"

namespace {

constexpr uint32_t kTextScrap = 0x54455854;  // "TEXT"
constexpr int kNameWindowClass = 77;
constexpr int kRowsPerColumn = 32;
constexpr const char* kWindowTitle = "Patch Name Editor";

WindowRec* gWindow = nullptr;

// The instrument with named programs, or null.
uint8_t* Named(int32_t instrument) {
  uint8_t* env = EnvObjectOf(CurrentSong(), instrument);
  // The object's first word is its size. Requiring more than NameField::Names makes sure that the
  // fields in front of the names lie inside the object.
  return env && GetU16(env) > NameField::Names && env[EnvField::Type] == 18 ? env : nullptr;
}

int NameLength(const uint8_t* env) { return env[NameField::NameLength]; }
int NamesPerBank(const uint8_t* env) { return env[NameField::NamesPerBank]; }
// At least 1, which also keeps the remainder in NameBankLine from dividing by zero.
int BankCount(const uint8_t* env) { return std::max<int>(GetU16(env + NameField::BankCount), 1); }
uint16_t ProgramWordOf(const uint8_t* env) { return GetU16(env + EnvField::Program); }

// The names of the bank in use: their offset in the object, checked to lie
// within it (-1 otherwise).
int32_t BankInUse(int32_t instrument) {
  const int32_t at = NameBankOf(instrument, ProgramWordOf(Named(instrument)));
  uint8_t* env = Named(instrument);
  // The whole bank must fit. With 128 names of 16 characters it takes 2048 bytes, so a bank at
  // offset 100 needs an object of at least 2148 bytes.
  if (!env || at < 0 || at + int64_t{NameLength(env)} * NamesPerBank(env) > GetU16(env)) return -1;
  return at;
}

std::string NameAt(const uint8_t* env, int32_t at) {
  // A name that fills its slot has no terminator, so the search for one stops at the slot's
  // length.
  const char* p = reinterpret_cast<const char*>(env + at);
  return std::string(p, strnlen(p, static_cast<size_t>(NameLength(env))));
}

void NamesChanged(int32_t instrument) {
  // Flag 0x04 switches the studio setup data off, so the port device is seen to only while the
  // flag is clear. The update goes out in both cases.
  if (uint8_t* env = Named(instrument); env && !(env[NameField::Flags] & 0x04)) EnsurePortDevice(instrument);
  PostUpdateEx(1038, nullptr, -1, nullptr, nullptr);
}

int32_t CurrentNamed() { return Named(CurrentInstrumentNumber()) ? CurrentInstrumentNumber() : -1; }

// ---- The window ----------------------------------------------------------------------

int32_t Draw(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT r;
  GetClientRect(w->window, &r);
  NormalBackColor();
  EraseRect(0, 0, r.right, r.bottom);
  const int32_t instrument = CurrentInstrumentNumber();
  uint8_t* env = Named(instrument);
  if (!env) {
    DrawString(kNameGridLeft, 16, " (unknown)");
    return 0;
  }
  DrawString(kNameGridLeft, 16, GetObjectName(env));
  DrawString(kNameGridLeft, 32, " Program Names ");
  DrawString(kNameGridLeft, 48, NameBankLine(instrument, ProgramWordOf(env)).c_str());
  const int32_t bank = BankInUse(instrument);
  // Looked up again after BankInUse, so that the names are not read through a pointer from before
  // that call.
  env = Named(instrument);
  if (bank >= 0) {
    for (int p = 0; p < NamesPerBank(env); ++p) {
      const std::string name = NameAt(env, bank + p * NameLength(env));
      // Programs run down columns of 32, so program 33 is the second name of the second column.
      // The text's y is the lower edge of the cell that NameGridProgram tests, hence the + 1.
      DrawString(kNameGridLeft + (p / kRowsPerColumn) * kNameColumnWidth,
                 kNameGridTop + (p % kRowsPerColumn + 1) * kNameRowHeight, name.c_str());
    }
  }
  const int y = kNameGridTop + (kRowsPerColumn + 2) * kNameRowHeight;
  const uint8_t flags = env[NameField::Flags];
  DrawString(kNameGridLeft, y, (std::string(flags & 0x02 ? "[x] " : "[ ] ") +
                                "Use GM Drum Program Names for Channel 10").c_str());
  // This box is drawn the other way round from the one above: the flag being set means unchecked.
  DrawString(kNameGridLeft, y + kNameRowHeight,
             (std::string(flags & 0x04 ? "[ ] " : "[x] ") + "Use Studio Setup Data if available").c_str());
  return 0;
}

int32_t MouseDown(intptr_t x, intptr_t y, intptr_t) {
  const int program = NameGridProgram(static_cast<int>(x), static_cast<int>(y));
  if (program >= 0) SelectNamedProgram(CurrentInstrumentNumber(), program);
  if (WindowRec* w = CurrentWindow()) InvalidateRect(w->window, nullptr, FALSE);
  return 0;
}

int32_t Closed(intptr_t, intptr_t, intptr_t) {
  // Lets OpenNameBankWindow create a new window next time instead of selecting one that is gone.
  gWindow = nullptr;
  return 0;
}

}  // namespace

std::string NameBankLine(int32_t instrument, uint16_t programWord) {
  uint8_t* env = Named(instrument);
  if (!env) return " (unknown)";
  // Bits 8 to 14 hold the bank plus one, and 0 means no bank. The word 0x0305 therefore stands for
  // bank 2, program 5.
  const int b = (programWord >> 8) & 0x7F;
  char text[96];
  if (b == 0) return " Bank     (No Bank specified. Names of Bank 0 used)";
  const int count = BankCount(env);
  if (b - 1 < count) {
    const int32_t at = NameField::Names + int64_t{b - 1} * NameLength(env) * NamesPerBank(env);
    // The bank's first name serves as its title, but only if it lies inside the object.
    const std::string first = at + NameLength(env) <= GetU16(env) ? NameAt(env, at) : std::string();
    std::snprintf(text, sizeof text, " Bank    %d:%s", b - 1, first.c_str());
  } else if (b > 15) {
    std::snprintf(text, sizeof text, " Bank    %d (Names of Bank %2d used)", b - 1, (b - 1) % count);
  } else {
    // A bank beyond the count borrows names by remainder: with 4 banks, bank 6 shows those of bank
    // 2.
    std::snprintf(text, sizeof text, " Bank    %d (Names of Bank %2d used, not initialized)", b - 1, (b - 1) % count);
  }
  return text;
}

std::string NameBankText(int32_t instrument) {
  const int32_t bank = BankInUse(instrument);
  uint8_t* env = Named(instrument);
  if (bank < 0) return {};
  const int length = NameLength(env);
  std::string text;
  for (int p = 0; p < NamesPerBank(env); ++p) {
    std::string name = NameAt(env, bank + p * length);
    // Padding to the full slot puts the number after the name's last column. PasteNameBank cuts
    // lines at the slot length, so copied text can be pasted back without the numbers getting into
    // the names.
    name.resize(static_cast<size_t>(length), ' ');
    char number[16];
    std::snprintf(number, sizeof number, "%4d\r\n", p);
    text += name + number;
  }
  return text;
}

// Fills the bank from its first name on, one line per name, and returns how many were set. Names
// past the last line stay as they were, and lines beyond the bank's size are ignored.
int PasteNameBank(int32_t instrument, const std::string& text) {
  const int32_t bank = BankInUse(instrument);
  uint8_t* env = Named(instrument);
  if (bank < 0) return 0;
  const int length = NameLength(env);
  int taken = 0;
  size_t i = 0;
  while (i < text.size() && taken < NamesPerBank(env)) {
    std::string line;
    for (; i < text.size(); ++i) {
      // Taken as unsigned, or characters from 0x80 up would be negative where char is signed and
      // would end the line.
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < ' ' && c != '\t') break;
      line += c == '\t' ? ' ' : static_cast<char>(c);
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < ' ' && text[i] != '\t') ++i;
    // A run of control characters counts as one break, so CR LF and blank lines use up no name. An
    // empty line arises only when the text starts with a break.
    if (line.empty()) continue;
    uint8_t* name = env + bank + taken * length;
    // Cleared first, so a shorter name leaves no tail of the old one behind.
    std::memset(name, 0, static_cast<size_t>(length));
    std::memcpy(name, line.data(), std::min<size_t>(line.size(), static_cast<size_t>(length)));
    ++taken;
  }
  if (taken) NamesChanged(instrument);
  return taken;
}

bool SelectNamedProgram(int32_t instrument, int program) {
  uint8_t* env = Named(instrument);
  if (!env || program < 0 || program > 127) return false;
  // Only the low seven bits change: picking program 10 with the word at 0x0305 gives 0x030A, still
  // in the same bank.
  const uint16_t word = static_cast<uint16_t>((ProgramWordOf(env) & ~0x7F) | program);
  Put16(env + EnvField::Program, word);
  // A channel of 16 or more would spill into the status bits of the program change, so channel 0
  // is used instead.
  const int channel = env[EnvField::Channel] < 16 ? env[EnvField::Channel] : 0;
  PlayEventOnObject(instrument, 0, nullptr, 0xC0 | channel, 0, program, 0);
  PostUpdateEx(1038, nullptr, -1, nullptr, nullptr);
  return true;
}

bool ChooseNameBank(int32_t instrument, int bankValue) {
  uint8_t* env = Named(instrument);
  if (!env || bankValue < 0 || bankValue > 127) return false;
  // The value is the bank plus one. With 2 banks, 0 to 2 are taken at once and 3 asks first.
  // Cancelling leaves the program word alone.
  if (bankValue - 1 >= BankCount(env)) {
    if (AlertBox(1, "[1][Initialize New Bank?][Cancel|Initialize]") != 2) return false;
    if (!InitNameBank(instrument, bankValue - 1, 0)) return false;
    // InitNameBank works on this object, so the pointer from before it is not used for the write
    // below.
    env = Named(instrument);
    if (!env) return false;
  }
  // The mask keeps bit 15 and the program number: 0x0005 with value 3 becomes 0x0305.
  Put16(env + EnvField::Program, static_cast<uint16_t>((ProgramWordOf(env) & 0x807F) | bankValue << 8));
  NamesChanged(instrument);
  return true;
}

int NameWindowCopy() {
  const int32_t instrument = CurrentNamed();
  if (instrument < 0) return -1;
  const std::string text = NameBankText(instrument);
  if (text.empty()) return -1;
  // Cleared only once there is text to put in, so a failed lookup leaves the old scrap in place.
  ZeroScrap();
  return PutScrap(static_cast<int32_t>(text.size()), kTextScrap, text.data()) == 0 ? 0 : -1;
}

int NameWindowInitialize(int mode) {
  const int32_t instrument = CurrentNamed();
  if (instrument < 0) return -1;
  const int32_t bank = BankInUse(instrument);
  uint8_t* env = Named(instrument);
  if (bank < 0) return -1;
  // Turns the offset back into a bank number: 4096 bytes past the first name, with 2048 per bank,
  // is bank 2. The maximum guards against a division by zero.
  const int index = (bank - NameField::Names) / std::max(NameLength(env) * NamesPerBank(env), 1);
  if (!InitNameBank(instrument, index, mode)) return -1;
  NamesChanged(instrument);
  return 0;
}

int NameWindowCut() {
  // The names are reset only after the copy succeeded, otherwise they would be lost.
  if (NameWindowCopy() != 0) return -1;
  return NameWindowInitialize(0);
}

int NameWindowPaste() {
  const int32_t instrument = CurrentNamed();
  if (instrument < 0) return -1;
  Handle h = NewHandle(0);
  if (!h) return -1;
  const int32_t size = GetScrap(h, kTextScrap);
  std::string text;
  if (size > 0) text.assign(reinterpret_cast<const char*>(h->data), static_cast<size_t>(size));
  // The text is copied out before this, and the handle is released before the size test so that no
  // path leaks it.
  DisposeHandle(h);
  if (size <= 0) return -1;
  PasteNameBank(instrument, text);
  return 0;
}

int NameGridProgram(int x, int y) {
  // Must come before the divisions, which cut toward zero: a click just left of the grid would
  // otherwise count as column 0.
  if (x < kNameGridLeft || y < kNameGridTop) return -1;
  const int column = (x - kNameGridLeft) / kNameColumnWidth, row = (y - kNameGridTop) / kNameRowHeight;
  if (row >= kRowsPerColumn || column >= 4) return -1;
  // The reverse of the layout in Draw: column 2, row 5 is program 69, and the last cell is 127.
  return column * kRowsPerColumn + row;
}

WindowRec* OpenNameBankWindow() {
  std::string title = kWindowTitle;
  if (uint8_t* env = Named(CurrentInstrumentNumber())) {
    std::string name = GetObjectName(env);
    // A name of blanks alone is erased completely, and the standard title then stays.
    name.erase(0, name.find_first_not_of(' '));
    if (!name.empty()) title = name;
  }
  // There is one window at most. If it is open, it is selected, retitled for the current
  // instrument and redrawn.
  if (gWindow) {
    SelectProgramWindow(gWindow);
    SetWindowTitle(gWindow, title.c_str());
    InvalidateRect(gWindow->window, nullptr, FALSE);
    return gWindow;
  }
  // Room for four columns of names, with four extra rows below the 32 for the two option lines.
  RECT rect{50, 50, 50 + kNameGridLeft * 2 + 4 * kNameColumnWidth,
            50 + kNameGridTop + (kRowsPerColumn + 4) * kNameRowHeight};
  WindowRec* w = CreateProgramWindow(kWinFloating | kWinNoSizing, &rect, title.c_str(), kNameWindowClass, 0, 0);
  if (!w) return nullptr;
  w->slots[kSlotDraw] = Draw;
  w->slots[kSlotMouseDown] = MouseDown;
  w->slots[kSlotClosed] = Closed;
  gWindow = w;
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}
