// The synchronisation window and the scan of the MIDI interface's settings
// (its version and three settings bytes read by system exclusive requests),
// and the bounded wait for a system exclusive reply at the MIDI input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrom/engine/SyncInput.h"

constexpr int kSyncWindowClass = 47;

struct InterfaceScan {
  uint8_t model = 0;
  std::string version;     // "0.0.0" once read
  uint8_t settings[3] = {};  // parameters 0x23 (bit 1 kept), 0x20, 0x22
};
InterfaceScan& ScannedInterface();
// The port the requests go to (1-based).
int& SyncPort();

// Waits at most `ticks` (5 ms each) for an input message that matches the
// pattern up to its 0xFF; the bytes after the matched ones go to `rest`.
// False when the time ran out (also while other input keeps arriving).
bool WaitSysExReply(const uint8_t* pattern, int ticks, std::vector<uint8_t>* rest);
// Reads one parameter of the interface: its two-nibble value, or -1.
int ReadInterfaceParam(int n);
// The value of the two bytes of a parameter reply (low nibbles, high first).
int NibbleValue(uint8_t high, uint8_t low);
// Asks for the version and the three settings; what is not answered keeps
// its value.
void ScanInterface();

// The window's value texts: a settings value above 5 as a number, 5 as
// "Scan ", below as " off"; 0x7F as "All ".
std::string ScanValueText(int value);
std::string AllValueText(int value);
// The sync state of status bits (mask 0x0B): 1 -> 2, 2 -> 3, 8 -> 1, else 0.
int SyncStateCode(int status);
// The sync source of a table entry (0, 8, 1, 2).
int SyncSourceOfEntry(int n);

// The sync reference: the song's first tempo event, its position and the
// time code (subframe units) it plays at; false without one.
bool SyncReference(int32_t* position, int32_t* smpte);
// Moves the reference event to a position (the tempo list kept in order),
// or stores the time code it plays at; 1 when done.
int SetSyncReferencePosition(int32_t position);
int SetSyncReferenceSmpte(int32_t units);
// The delay of the transmitted time code in frames (a program setting, the
// engine's time code offset): the time sent is the song's time plus it.
int MtcDelayFrames();
void SetMtcDelayFrames(int frames);

// The Audio page: the sync state's values, the drift on a meter, the
// nominal rate and what the rate-control loop and the devices hold.
// Where the page puts them (client coordinates).
constexpr int kSyncListY = 36, kSyncListRow = 13;
constexpr int kSyncDeviceRows = 3;
constexpr int kMeterX = 24, kMeterY = 196, kMeterWidth = 320, kMeterHeight = 12;
constexpr int kRateFieldY = 232;
// The meter's range: a drift of two engine blocks either side of the centre
// (nudged from two blocks on) spans it.
int32_t DeviationMeterRange();
// A rate as the page shows it: "44100 Hz", "-" when none.
std::string RateText(int32_t rate);
// The value texts of the list's rows ("APS:" ... "Rep:"), in their order.
std::vector<std::string> SyncDiagnosticLabels();
std::vector<std::string> SyncDiagnosticValues();
// Draws the list at its rows; without labels only the values that changed
// since the last drawing. Returns the row below it.
int DrawSyncDiagnostics(bool drawLabels);
// The "SSA:" rows: each open device's label and offset, at most three.
std::vector<std::string> SyncDeviceRows();
// Where the bar splits: the value's place in its range on `width` pixels.
int DeviationMeterSplit(int32_t value, int32_t range, int width);
// A bar split at the value, a 3-pixel marker there, a centre mark, and the
// range's ends and the value as numbers below. Returns the row below it.
int DrawDeviationMeter(int x, int y, int32_t value, int32_t range);
// "Nominal Rate [Hz]" (the song's rate; a click takes the next of 44100,
// 48000, 32000) and the frame rate, loop and offset lines.
int DrawNominalRateField(int y);
std::vector<std::string> NominalRateLines();

int OpenSyncWindow(int flags);
