// The logical list of wave devices: the user's order, names and switch-off
// of the installed wave-out (and wave-in) devices, kept in the profile, and
// the map from logical index to device id.
#pragma once

#include "host/base/Types.h"

constexpr int kMaxWaveDevices = 64;
constexpr int kDeviceNameLength = 128;

enum : LONG { DEVICE_SWITCHED_OFF = 0x2 };
enum : int { DEVICE_KIND_OUT = 0, DEVICE_KIND_IN = 1 };

struct WaveDeviceEntry {
  LONG wd_Order;  // 1-based position
  LONG wd_Flags;  // DEVICE_SWITCHED_OFF
  char wd_Name[kDeviceNameLength];  // empty: the driver's name
};

struct WaveDeviceTable {
  WaveDeviceEntry wdt_Entries[kMaxWaveDevices];
  LONG wdt_Map[kMaxWaveDevices];  // logical index to device id, -1 none
  LONG wdt_Count;                 // usable logical devices
  LONG wdt_Enumerated;            // the installed devices were counted
};

extern WaveDeviceTable g_WaveOutTable;
extern WaveDeviceTable g_WaveInTable;

LONG GetWaveOutDeviceCount();
LONG MapWaveOutDevice(LONG logical);
void GetWaveOutDeviceName(LONG logical, char* out, LONG length);
// The installed devices of a kind and the driver's name of one.
LONG InstalledDeviceCount(int kind);
void InstalledDeviceName(int kind, LONG device, char* out, LONG length);

LONG OrderDevices(LONG* map, WaveDeviceEntry* entries, LONG count, int includeSwitchedOff);
void LoadDeviceSettings(int kind, WaveDeviceTable* table);
void SaveDeviceSettings(int kind, WaveDeviceTable* table);
void AssignDeviceSetting(int kind, WaveDeviceTable* table, const char* driverName, LONG order, LONG flags,
                         const char* name);
LONG ReloadWaveOutDevices();
void CopyDeviceTableForEditing(WaveDeviceEntry* table, LONG* map, LONG* count);
void ApplyEditedDeviceTable(WaveDeviceEntry* table, LONG* map, LONG* count);

// Back to the start-up state (no count, names empty, map -1).
void ResetWaveDeviceTables();
