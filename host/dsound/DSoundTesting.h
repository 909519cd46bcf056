// Switches for tests of the code above the sound devices: the module absent
// or an entry point missing, a device list of the test's own, devices that
// refuse or report emulated drivers, and lost buffers.
#pragma once

#include <string>
#include <vector>

#include "host/com/Com.h"

namespace host::dsound::test {

// false: LoadLibrary("DSound.dll") fails with ERROR_MOD_NOT_FOUND (a handle
// taken before stays valid). true again restores it.
void SetModulePresent(bool present);
// GetProcAddress of the entry point of this name fails (null: every entry
// point is found again).
void SetMissingEntryPoint(const char* name);

struct Device {
  int mode = 0;              // 0 output, 1 capture
  std::string description;   // as enumerated
  std::string module;        // the driver module text (empty: "null")
  bool defaultDevice = false;  // enumerated with a null GUID
  bool emulatedCaps = false;   // output: DSCAPS_EMULDRIVER in GetCaps
  bool refuseCreate = false;   // DirectSoundCreate / DirectSoundCaptureCreate fail (DSERR_NODRIVER)
  bool fast = false;           // runs as fast as buffers come instead of in real time
  std::string wavFile;         // non-empty: a WAV file device on this path (output written, capture read)
};
// Replaces the enumerated devices of both modes by these (in this order)
// until ResetDevices. A device's GUID is derived from its description and
// mode (the default device: GUID_NULL).
void SetDevices(const std::vector<Device>& devices);
void ResetDevices();
// The GUID that device `description` of `mode` is enumerated with.
GUID DeviceGuid(const char* description, int mode);

// ALSA's device hints as snd_device_name_hint gives them (NAME, DESC,
// IOID; an empty ioid stands for both directions). The ALSA back end lists
// one device per card from them; null gives ALSA's own hints again.
struct AlsaHint {
  std::string name;
  std::string description;
  std::string ioid;
};
void SetAlsaHints(const std::vector<AlsaHint>* hints);

// Every secondary buffer that exists now is lost: it stops playing, its
// Lock, Play and Unlock answer DSERR_BUFFERLOST and its status carries
// DSBSTATUS_BUFFERLOST until Restore.
void LoseBuffers();

}  // namespace host::dsound::test
