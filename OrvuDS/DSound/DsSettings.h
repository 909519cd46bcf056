// The DirectSound driver's settings per user in the registry (devices to
// open, bytes per part of the stream) and its setup dialog.
#pragma once

#include "OrvuDS/DSound/OrvuInterface.h"
#include "host/dsound/DSound.h"

// The key below HKEY_CURRENT_USER.
inline constexpr const char* kDsSettingsPath = "SOFTWARE\\Quarn\\Studio\\DirectSound";
// Bytes per part when nothing usable is stored.
inline constexpr DWORD kDsDefaultBufferSize = 0x4000;
// The input entry that opens no capture device.
inline constexpr const char* kDsNoDriver = "No Driver";
// The input GUID stored with "No Driver": no device has it.
inline constexpr GUID kDsNoDeviceGuid = {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

enum : int {
  IDD_DS_SETUP = 135,
  IDC_DS_INPUT = 1008,
  IDC_DS_OUTPUT = 1009,
  IDC_DS_BUFFERSIZE = 1010,
  IDC_DS_OK = 1011,
  IDC_DS_CANCEL = 1012,
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; `text` holds 39.
void DsGuidToText(const GUID& guid, char* text);
// Reads that form; only digits and upper-case A to F are taken.
bool DsTextToGuid(const char* text, GUID& guid);

// The stream format (always the standard one), the GUID of the device to
// open for `mode` and the byte size of the play buffer (two parts). Writes
// the first-use defaults when nothing is stored.
void LoadDsSettings(_ORVUiomode mode, WAVEFORMATEX& format, GUID& guid, DWORD& playBytes);
// Replaces the stored output GUID (the driver's fallback to the default).
void StoreDsOutputGuid(const GUID& guid);

// The setup dialog with `owner`; true when a setting was changed. Lists the
// devices itself.
bool RunDsSetupDialog(HWND owner);

// The module whose resources hold the dialog (the library's, once known).
void SetDsResourceModule(HINSTANCE module);
