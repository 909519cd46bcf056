// The output and capture devices of the machine, listed once from the
// DirectSound module that is loaded at run time. Every class of the library
// reaches DirectSound only through these statics.
#pragma once

#include <string>
#include <vector>

#include "OrvuDS/DSound/OrvuInterface.h"
#include "host/dsound/DSound.h"

class CDdDevice {
 public:
  CDdDevice(const CDdDevice&) = default;
  CDdDevice& operator=(const CDdDevice&) = default;

  // Counts up; lists the devices on the first call. False when DirectSound
  // is missing or could not list its devices.
  static bool DdInitialize();
  // Counts down; the last call frees the lists and the module.
  static void DdUninitialize();

  static LONG CountDevices(_ORVUiomode mode);
  // The length of the text placed in the buffer (cut to size - 1); 0 and the
  // buffer untouched when there is no such device.
  static LONG GetName(LONG index, _ORVUiomode mode, char* buffer, LONG size);
  static LONG GetDriver(LONG index, _ORVUiomode mode, char* buffer, LONG size);
  static bool GetGuid(LONG index, _ORVUiomode mode, GUID& guid);
  static bool IsEmulated(LONG index, _ORVUiomode mode);
  static bool IsEmulated(const char* description);

  static bool DSCreate(const GUID& guid, IDirectSound** out);
  static bool DSCapCreate(const GUID& guid, IDirectSoundCapture** out);

  // Exposed for the checks of the text rules.
  static bool StringContains(const char* text, const char* word);

 private:
  CDdDevice(const GUID* guid, _ORVUiomode mode, const char* description, const char* module);
  ~CDdDevice() = default;

  static bool GetAt(LONG index, _ORVUiomode mode, CDdDevice*& device);
  static bool Enumerate();
  static BOOL CALLBACK EnumCallback(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);
  static bool OpenLibrary();
  static void CloseLibrary();
  static bool DSEnum(LPDSENUMCALLBACKA callback, LPVOID context);
  static bool DSCapEnum(LPDSENUMCALLBACKA callback, LPVOID context);
  static bool CharEqual(char a, char b);
  static LONG CopyText(const std::string& text, char* buffer, LONG size);

  GUID m_guid;
  std::string m_description;
  std::string m_module;
  _ORVUiomode m_mode;

  static std::vector<CDdDevice*>* m_pOutDevices;
  static std::vector<CDdDevice*>* m_pInDevices;
  static HMODULE m_library;
  static LONG m_initCount;
  static bool m_comInitialized;  // CoInitialize succeeded and is owed its CoUninitialize
};
