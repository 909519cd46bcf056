// The device list, the module "DSound.dll" with its four entry points, and
// the test switches.
#include <alsa/asoundlib.h>

#include <cstring>
#include <mutex>

#include "host/base/Config.h"
#include "host/base/Strings.h"
#include "host/dsound/DSoundTesting.h"
#include "host/dsound/DsCore.h"
#include "host/kernel/Modules.h"

namespace host::dsound {
namespace {

// The registration at the end and the two module switches both use this name; if they differed,
// the switches would act on another module.
constexpr char kModuleStem[] = "DSound";

// The lock guards every field. The two flags tell a list that was set but is empty (no devices, no
// hints) from one that was never set.
struct TestState {
  std::mutex lock;
  bool devicesSet = false;
  std::vector<test::Device> devices;
  bool hintsSet = false;
  std::vector<test::AlsaHint> hints;
};
// Allocated once and never freed, so it can still be used while other static objects are being
// destroyed.
TestState& Tests() {
  static TestState* s = new TestState;
  return *s;
}

std::vector<test::AlsaHint> AlsaHints() {
  {
    // The test's hints are copied out under the lock, and the block ends before ALSA is asked, so
    // slow ALSA calls never hold the lock.
    TestState& t = Tests();
    std::lock_guard<std::mutex> lock(t.lock);
    if (t.hintsSet) return t.hints;
  }
  std::vector<test::AlsaHint> hints;
  mm::InstallErrorHandler();
  void** list = nullptr;
  // -1 asks for the hints of all cards. A failure gives an empty list, which ListDevices passes on
  // as no devices.
  if (snd_device_name_hint(-1, "pcm", &list) < 0 || !list) return hints;
  for (void** h = list; *h; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* desc = snd_device_name_get_hint(*h, "DESC");
    char* ioid = snd_device_name_get_hint(*h, "IOID");
    // ALSA returns null for a hint that is absent. A missing IOID means both directions and
    // becomes the empty string that AlsaDevices lets through for either mode.
    if (name) hints.push_back(test::AlsaHint{name, desc ? desc : "", ioid ? ioid : ""});
    // The caller owns the three strings and must free them one by one; snd_device_name_free_hint
    // frees only the list.
    std::free(name);
    std::free(desc);
    std::free(ioid);
  }
  snd_device_name_free_hint(list);
  return hints;
}

// One device per card: the card's "sysdefault" PCM, else its first "hw"
// device through the plug layer. The description is the card's name (the
// hint's first line).
std::vector<DeviceEntry> AlsaDevices(int mode) {
  const char* wanted = mode == kCapture ? "Input" : "Output";
  struct Card {
    std::string card, pcm, description;
  };
  std::vector<Card> cards;
  for (const test::AlsaHint& h : AlsaHints()) {
    if (!h.ioid.empty() && h.ioid != wanted) continue;
    std::string pcm;
    // For "hw:CARD=PCH,DEV=0" the kind is "hw", the card "PCH" and the PCM
    // "plughw:CARD=PCH,DEV=0". Names without a card, such as "default", are skipped.
    const size_t at = h.name.find(":CARD=");
    if (at == std::string::npos) continue;
    const std::string kind = h.name.substr(0, at);
    std::string card = h.name.substr(at + 6);
    card = card.substr(0, card.find(','));
    if (kind == "sysdefault") {
      pcm = h.name;
    } else if (kind == "hw") {
      // The plug layer converts formats and rates that the bare hardware device may refuse.
      pcm = "plug" + h.name;
    } else {
      continue;
    }
    std::string description = h.description.substr(0, h.description.find('\n'));
    if (description.empty()) description = card;
    bool known = false;
    for (Card& c : cards)
      if (c.card == card) {
        known = true;
        // A "sysdefault" hint replaces an "hw" hint seen earlier but keeps the card's place in the
        // order. Further "hw" hints of a known card change nothing.
        if (kind == "sysdefault") c = Card{card, pcm, description};
      }
    if (!known) cards.push_back(Card{card, pcm, description});
  }
  std::vector<DeviceEntry> devices;
  for (const Card& c : cards) {
    DeviceEntry d;
    d.mode = mode;
    // Names reach callers through the ANSI callback, so the UTF-8 text is converted here, before
    // NameGuid hashes it.
    d.description = Utf8ToAnsi(c.description);
    d.module = "alsa:" + c.pcm;
    d.wave = mm::WaveDevice{d.description, mm::AudioBackend::Alsa, c.pcm, ""};
    devices.push_back(d);
  }
  return devices;
}

// These entries carry neither GUID nor default mark; ListDevices adds both.
std::vector<DeviceEntry> BackendDevices(int mode) {
  std::vector<DeviceEntry> devices;
  switch (mm::CurrentAudioBackend()) {
    case mm::AudioBackend::Alsa:
      return AlsaDevices(mode);
    case mm::AudioBackend::File: {
      const std::vector<mm::WaveDevice> wave = mode == kOutput ? mm::WaveOutDevices() : mm::WaveInDevices();
      DeviceEntry d;
      d.mode = mode;
      d.description = mode == kOutput ? "WAV file output" : "WAV file input";
      d.module = "file";
      // With no wave device the entry is still listed, with a default WaveDevice.
      if (!wave.empty()) d.wave = wave.front();
      devices.push_back(d);
      break;
    }
    case mm::AudioBackend::Null: {
      DeviceEntry d;
      d.mode = mode;
      d.description = mode == kOutput ? "Null audio output" : "Null audio input";
      d.module = "null";
      d.wave = mm::WaveDevice{d.description, mm::AudioBackend::Null, "", ""};
      devices.push_back(d);
      break;
    }
  }
  return devices;
}

// False means that no test list is set and the back end should be asked. True with nothing added
// means that the test wants no devices of this mode.
bool TestDevices(int mode, std::vector<DeviceEntry>* out) {
  TestState& t = Tests();
  std::lock_guard<std::mutex> lock(t.lock);
  if (!t.devicesSet) return false;
  for (const test::Device& td : t.devices) {
    if (td.mode != mode) continue;
    DeviceEntry d;
    d.mode = mode;
    d.isDefault = td.defaultDevice;
    // The same derivation as DeviceGuid, so a test can work out the GUID of a device that isn't
    // the default.
    d.guid = td.defaultDevice ? GUID_NULL : NameGuid(td.description, mode);
    d.description = td.description;
    d.module = td.module.empty() ? "null" : td.module;
    d.emulatedCaps = td.emulatedCaps;
    d.refuseCreate = td.refuseCreate;
    d.fast = td.fast;
    d.wave = td.wavFile.empty() ? mm::WaveDevice{td.description, mm::AudioBackend::Null, "", ""}
                                : mm::WaveDevice{td.description, mm::AudioBackend::File, "", td.wavFile};
    out->push_back(d);
  }
  return true;
}

HRESULT Enumerate(int mode, LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  // The loop runs over its own list with no lock held, so the callback may create devices or
  // change the test list without a deadlock.
  for (DeviceEntry& d : ListDevices(mode)) {
    GUID guid = d.guid;
    // The GUID pointer refers to a local copy and ends with the callback. A callback that returns
    // FALSE stops the loop, and the result is still DS_OK.
    if (!callback(d.isDefault ? nullptr : &guid, d.description.c_str(), d.module.c_str(), context)) break;
  }
  return DS_OK;
}

}  // namespace

GUID NameGuid(const std::string& description, int mode) {
  // Two FNV-1a hashes of the mode and name, shaped as a name-based GUID.
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  // The second hash adds an offset to each byte, so the two halves differ for the same input.
  auto mix = [&](unsigned char c) {
    a = (a ^ c) * 0x100000001b3ull;
    b = (b ^ static_cast<unsigned char>(c + 0x5b)) * 0x100000001b3ull;
  };
  // The mode goes in first, so an output and an input of the same name get different GUIDs.
  mix(static_cast<unsigned char>('0' + mode));
  for (unsigned char c : description) mix(c);
  GUID g;
  g.Data1 = static_cast<DWORD>(a >> 32);
  g.Data2 = static_cast<WORD>(a >> 16);
  // The top four bits become 5, the version for name-based GUIDs; the hash bits in that place are
  // dropped.
  g.Data3 = static_cast<WORD>((a & 0x0FFF) | 0x5000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b >> (56 - 8 * i));
  // The top two bits become binary 10, the standard GUID variant: 0xFF turns into 0xBF.
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

// The first back end device appears twice, as the default with GUID_NULL and under its own name
// and GUID, so two cards give three entries. A test list is returned as it stands, with no default
// added.
std::vector<DeviceEntry> ListDevices(int mode) {
  std::vector<DeviceEntry> devices;
  if (TestDevices(mode, &devices)) return devices;
  std::vector<DeviceEntry> backend = BackendDevices(mode);
  if (backend.empty()) return devices;
  // The default device is the back end's first device (the sound system's
  // own default for ALSA).
  DeviceEntry primary = backend.front();
  primary.isDefault = true;
  primary.guid = GUID_NULL;
  primary.description = mode == kOutput ? "Primary Sound Driver" : "Primary Sound Capture Driver";
  primary.module = "";
  // The default entry follows the user's ALSA configuration instead of being tied to the first
  // card.
  if (primary.wave.backend == mm::AudioBackend::Alsa) primary.wave.pcm = "default";
  devices.push_back(primary);
  for (DeviceEntry& d : backend) {
    d.guid = NameGuid(d.description, mode);
    devices.push_back(d);
  }
  return devices;
}

// The list is built anew on each call, so a GUID from an earlier enumeration is matched against
// the devices present now. `out` is written only on success.
bool FindDevice(LPCGUID guid, int mode, DeviceEntry* out) {
  const GUID wanted = guid ? *guid : GUID_NULL;
  for (const DeviceEntry& d : ListDevices(mode))
    if (IsEqualGUID(d.guid, wanted)) {
      *out = d;
      return true;
    }
  return false;
}

namespace test {

void SetModulePresent(bool present) { host::SetHostModuleAbsent(kModuleStem, !present); }
void SetMissingEntryPoint(const char* name) { host::SetHostModuleHiddenExport(kModuleStem, name); }

void SetDevices(const std::vector<Device>& devices) {
  TestState& t = Tests();
  std::lock_guard<std::mutex> lock(t.lock);
  // Devices created earlier keep their own copy of their entry; only later enumerations and
  // creations see the new list.
  t.devicesSet = true;
  t.devices = devices;
}

void ResetDevices() {
  TestState& t = Tests();
  std::lock_guard<std::mutex> lock(t.lock);
  t.devicesSet = false;
  t.devices.clear();
}

GUID DeviceGuid(const char* description, int mode) { return NameGuid(description, mode); }

void SetAlsaHints(const std::vector<AlsaHint>* hints) {
  TestState& t = Tests();
  std::lock_guard<std::mutex> lock(t.lock);
  t.hintsSet = hints != nullptr;
  // The hints are copied, so the caller's vector may go away after the call.
  t.hints = hints ? *hints : std::vector<AlsaHint>{};
}

void LoseBuffers() { LoseAllBuffers(); }

}  // namespace test
}  // namespace host::dsound

HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  return host::dsound::Enumerate(host::dsound::kOutput, callback, context);
}

HRESULT WINAPI DirectSoundCaptureEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  return host::dsound::Enumerate(host::dsound::kCapture, callback, context);
}

HRESULT WINAPI DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* sound, LPUNKNOWN outer) {
  using namespace host::dsound;
  if (!sound) return DSERR_INVALIDPARAM;
  *sound = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  DeviceEntry d;
  // An unknown GUID and a test device that refuses give the same error, and `*sound` is already
  // null by then.
  if (!FindDevice(device, kOutput, &d) || d.refuseCreate) return DSERR_NODRIVER;
  return CreateOutputDevice(d, sound);
}

HRESULT WINAPI DirectSoundCaptureCreate(LPCGUID device, LPDIRECTSOUNDCAPTURE* capture, LPUNKNOWN outer) {
  using namespace host::dsound;
  if (!capture) return DSERR_INVALIDPARAM;
  *capture = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  DeviceEntry d;
  // The lookup covers capture entries only, so the GUID of an output device ends here as
  // DSERR_NODRIVER.
  if (!FindDevice(device, kCapture, &d) || d.refuseCreate) return DSERR_NODRIVER;
  return CreateCaptureDevice(d, capture);
}

namespace {
// "DSound.dll" is found by LoadLibrary whenever this library is loaded.
const host::HostExport kExports[] = {
    {"DirectSoundEnumerateA", reinterpret_cast<FARPROC>(&DirectSoundEnumerateA)},
    {"DirectSoundCaptureEnumerateA", reinterpret_cast<FARPROC>(&DirectSoundCaptureEnumerateA)},
    {"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)},
    {"DirectSoundCaptureCreate", reinterpret_cast<FARPROC>(&DirectSoundCaptureCreate)},
};
// Runs during static initialisation, after the table above it in the same file. The count must
// match the entries of kExports.
[[maybe_unused]] const bool kRegistered = host::RegisterHostModule(host::dsound::kModuleStem, kExports, 4);
}  // namespace
