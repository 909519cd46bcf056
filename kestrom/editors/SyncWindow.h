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

int OpenSyncWindow(int flags);
