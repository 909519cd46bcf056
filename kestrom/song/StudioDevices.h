// The studio devices files: plain text files in "Studio Folder" of the
// program folder that say which device hangs on which MIDI port and
// channels, how it selects banks and what its programs are called. A
// small line engine finds keyword lines and blocks, reads device blocks
// line by line and inserts and replaces lines before a file is written
// back whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr const char* kStudioFolder = "Studio Folder";
constexpr const char* kStudioDevicesName = "Studio Devices";
constexpr const char* kStudioExtension = ".txt";
constexpr int kStudioCacheSize = 100;
constexpr int kStudioPorts = 64;

// One loaded file: its text (empty and not loaded when the file is missing).
struct StudioTextRec {
  std::string text;
  bool loaded = false;
  std::string name;
  std::string folder;
  size_t cursor = 0;  // an edit position in the text
};

bool ReadTextFile(StudioTextRec& rec, const char* folder, const char* name, const char* extension);
bool WriteTextFile(StudioTextRec& rec, const char* folder, const char* name, const char* extension);
// The start of the first line at or after `from` whose first non-blank
// text is the keyword followed by a blank, a control character, a
// quotation mark, "/", "=" or a byte of 0x80 or above; npos when none.
size_t FindKeyLine(const std::string& text, const char* keyword, size_t from = 0);
// The block of a keyword: the start of the line after its keyword line and
// the start of its end line ("</...>"); false when either is missing.
bool FindBlock(const std::string& text, const char* keyword, size_t from, size_t* first, size_t* end);
// A line's value: the text after its first quotation mark up to the next
// quotation mark or ",", at most 32 characters.
std::string LineValue(const std::string& text, size_t line);
// "1-4,10" as a mask (bit n for channel n + 1); 0xFFFF for an empty list.
uint16_t ParseChannelList(const char* list);
std::string ChannelListText(uint16_t mask);

// The main file: loaded into the program-wide record with the bank-select
// methods of all ports.
StudioTextRec& StudioDevicesFile();
void LoadStudioDevices();
// The device of a port and channel (0-based; 77: the port argument holds
// the port in its upper bits and the channel in its low 8 bits); empty
// when none. With a name, the port's line is written first (in the text;
// SetPortDevice writes the file).
std::string PortDevice(int port, int channel, uint16_t* mask, const char* name);
bool SetPortDevice(int port, int channel, uint16_t mask, const char* name);
// The name of a program of the port's device, empty when none; program -1
// names the bank's first program line.
std::string DeviceProgramName(int port, int channel, int bank, int program);
// The bank-select method of a port.
int BankMapOf(int port, int channel);
// The name of the bank's group in the port's device (the "<Group>" line
// directly before the bank's first program line), empty when none. With a
// new name the group line is replaced or made and the device's file written.
std::string DeviceGroupName(int port, int channel, int bank, const char* newName);
// Sets a port's bank-select method in the table.
void SetBankMapOf(int port, int method);
// Writes the port's method as the device's "<BankMap>" line, then the file.
bool WriteBankMap(int port, int channel);
// Stores an instrument's program names in the file of its port's device.
bool WriteInstrumentNames(int32_t instrument);
// Names the device of the object's port "Port xx" when it has none; for an
// instrument with named programs its names are then stored.
bool EnsurePortDevice(int32_t object);
// Forgets the loaded files and the remembered lookups.
void ResetStudioDevices();

// The device reader's view of a content line.
struct StudioProgram {
  int count = 0;           // numbers on the line
  uint8_t key[32] = {};    // the numbers, ended by 255
  int msb = 0, lsb = 0, program = 0;
  std::string name;
};
// Reads the content lines of a device block (includes followed) in order.
bool ReadDeviceBlock(const std::string& device, const std::function<bool(const StudioProgram&)>& visit);
