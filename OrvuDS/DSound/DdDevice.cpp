/*
 * Loads the DirectSound module at run time, lists its devices and creates device objects through
 * its exported functions. DdInitialize counts users and on the first call loads the module, starts
 * COM and runs both enumerations, whose callback opens each candidate and stores the usable ones.
 * The queries by index go through GetAt and read these shared lists, so they find nothing before
 * DdInitialize or after the last DdUninitialize. The state is static and has no lock of its own.
 */
#include "OrvuDS/DSound/DdDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "OrvuDS/DSound/CheckReport.h"
#include "host/kernel/Modules.h"

#define CHECK(expr) DD_CHECK_AT("OrvuDS\\DSound\\DdDevice", expr)

std::vector<CDdDevice*>* CDdDevice::m_pOutDevices = nullptr;
// Also tells DdInitialize whether the lists were already made.
std::vector<CDdDevice*>* CDdDevice::m_pInDevices = nullptr;
HMODULE CDdDevice::m_library = nullptr;
LONG CDdDevice::m_initCount = 0;
bool CDdDevice::m_comInitialized = false;

namespace {

// GetProcAddress returns an untyped pointer, so these types must match the parameters and calling
// convention of the exports exactly.
typedef HRESULT(WINAPI* EnumerateFn)(LPDSENUMCALLBACKA, LPVOID);
typedef HRESULT(WINAPI* CreateFn)(LPCGUID, IDirectSound**, IUnknown*);
typedef HRESULT(WINAPI* CapCreateFn)(LPCGUID, IDirectSoundCapture**, IUnknown*);

// The emulated-driver flag of the output capabilities.
constexpr DWORD kCapsEmulated = 0x20;

// Replaces a null GUID pointer, so that every device has an identifier that can be stored and
// compared by value.
const GUID kNoGuid = {};

// Gives null when the module is not loaded or lacks the name; callers test for that before
// calling.
template <typename Fn>
Fn Entry(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Fn>(GetProcAddress(library, name)) : nullptr;
}

// The deleter is passed in because the destructor of CDdDevice is private and only its members can
// delete one.
void FreeList(std::vector<CDdDevice*>*& list, void (*destroy)(CDdDevice*)) {
  if (!list) return;
  for (CDdDevice* d : *list) destroy(d);
  delete list;
  list = nullptr;
}

}  // namespace

CDdDevice::CDdDevice(const GUID* guid, _ORVUiomode mode, const char* description, const char* module)
    : m_guid(guid ? *guid : kNoGuid),
      m_description(description ? description : ""),
      m_module(module ? module : ""),
      m_mode(mode) {}

bool CDdDevice::DdInitialize() {
  // Raised before anything can fail, so a call that returns false still has to be matched by
  // DdUninitialize.
  ++m_initCount;
  if (m_pInDevices) return true;
  m_pInDevices = new (std::nothrow) std::vector<CDdDevice*>();
  CHECK(m_pInDevices);
  // Both lists must exist before Enumerate, because the callback appends to them without a test.
  m_pOutDevices = new (std::nothrow) std::vector<CDdDevice*>();
  CHECK(m_pOutDevices);
  if (!OpenLibrary()) return false;
  if (FAILED(CoInitialize(nullptr))) return false;
  m_comInitialized = true;
  return Enumerate();
}

void CDdDevice::DdUninitialize() {
  // With two users the first call only brings the count to 1 and leaves everything in place.
  if (--m_initCount >= 1) return;
  m_initCount = 0;
  // COM counts initializations per thread, so this is called only after a successful CoInitialize
  // and belongs on the same thread.
  if (m_comInitialized) CoUninitialize();
  m_comInitialized = false;
  auto destroy = [](CDdDevice* d) { delete d; };
  FreeList(m_pInDevices, destroy);
  FreeList(m_pOutDevices, destroy);
  CloseLibrary();
}

bool CDdDevice::OpenLibrary() {
  m_library = LoadLibrary("DSound.dll");
  return m_library != nullptr;
}

void CDdDevice::CloseLibrary() {
  if (m_library) FreeLibrary(m_library);
  m_library = nullptr;
}

// Each direction is enumerated even if the other fails, but both must succeed. The address of the
// mode travels as the callback context and tells it which list to fill.
bool CDdDevice::Enumerate() {
  static const _ORVUiomode output = kOrvuOutput, input = kOrvuInput;
  bool play = DSEnum(EnumCallback, const_cast<_ORVUiomode*>(&output));
  CHECK(play);
  bool cap = DSCapEnum(EnumCallback, const_cast<_ORVUiomode*>(&input));
  CHECK(cap);
  return play && cap;
}

bool CDdDevice::DSEnum(LPDSENUMCALLBACKA callback, LPVOID context) {
  auto fn = Entry<EnumerateFn>(m_library, "DirectSoundEnumerateA");
  return fn && SUCCEEDED(fn(callback, context));
}

bool CDdDevice::DSCapEnum(LPDSENUMCALLBACKA callback, LPVOID context) {
  auto fn = Entry<EnumerateFn>(m_library, "DirectSoundCaptureEnumerateA");
  return fn && SUCCEEDED(fn(callback, context));
}

bool CDdDevice::DSCreate(const GUID& guid, IDirectSound** out) {
  auto fn = Entry<CreateFn>(m_library, "DirectSoundCreate");
  return fn && SUCCEEDED(fn(&guid, out, nullptr));
}

bool CDdDevice::DSCapCreate(const GUID& guid, IDirectSoundCapture** out) {
  auto fn = Entry<CapCreateFn>(m_library, "DirectSoundCaptureCreate");
  return fn && SUCCEEDED(fn(&guid, out, nullptr));
}

// Returning TRUE without storing skips the device and lets the enumeration go on; FALSE ends it.
// Each device is opened briefly, so one that cannot be created is not listed and takes no index.
BOOL CALLBACK CDdDevice::EnumCallback(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
  const _ORVUiomode mode = *static_cast<const _ORVUiomode*>(context);
  const GUID& id = guid ? *guid : kNoGuid;
  // The text is tested first, which spares opening a device that would be dropped anyway.
  if (IsEmulated(description)) return TRUE;
  if (mode == kOrvuInput) {
    IDirectSoundCapture* capture = nullptr;
    if (!DSCapCreate(id, &capture) || !capture) return TRUE;
    DSCCAPS caps = {};
    caps.dwSize = sizeof caps;
    capture->GetCaps(&caps);
    capture->Release();
  } else {
    IDirectSound* sound = nullptr;
    if (!DSCreate(id, &sound) || !sound) return TRUE;
    DSCAPS caps = {};
    caps.dwSize = sizeof caps;
    HRESULT hr = sound->GetCaps(&caps);
    sound->Release();
    // A device whose capabilities cannot be read is kept; only a flag actually seen excludes it.
    if (SUCCEEDED(hr) && (caps.dwFlags & kCapsEmulated)) return TRUE;
  }
  CDdDevice* pD = new (std::nothrow) CDdDevice(guid, mode, description, module);
  if (!CHECK(pD)) return FALSE;
  (mode == kOrvuInput ? m_pInDevices : m_pOutDevices)->push_back(pD);
  return TRUE;
}

bool CDdDevice::GetAt(LONG index, _ORVUiomode mode, CDdDevice*& device) {
  std::vector<CDdDevice*>* list = mode == kOrvuInput ? m_pInDevices : mode == kOrvuOutput ? m_pOutDevices : nullptr;
  // The cast turns a negative index into a very large one, so one comparison rejects both ends: -1
  // becomes 4294967295.
  if (!list || static_cast<ULONG>(index) >= list->size()) return false;
  CDdDevice* pD = (*list)[index];
  if (!CHECK(pD)) return false;
  device = pD;
  return true;
}

LONG CDdDevice::CountDevices(_ORVUiomode mode) {
  std::vector<CDdDevice*>* list = mode == kOrvuInput ? m_pInDevices : mode == kOrvuOutput ? m_pOutDevices : nullptr;
  return list ? static_cast<LONG>(list->size()) : 0;
}

// The buffer is cleared first, which supplies the terminator: "Speakers" with size 5 leaves "Spea"
// and returns 4. A size of 0 or less does not touch the buffer.
LONG CDdDevice::CopyText(const std::string& text, char* buffer, LONG size) {
  if (size <= 0) return 0;
  std::memset(buffer, 0, size);
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  return static_cast<LONG>(std::strlen(buffer));
}

LONG CDdDevice::GetName(LONG index, _ORVUiomode mode, char* buffer, LONG size) {
  CDdDevice* d = nullptr;
  if (!GetAt(index, mode, d)) return 0;
  return CopyText(d->m_description, buffer, size);
}

LONG CDdDevice::GetDriver(LONG index, _ORVUiomode mode, char* buffer, LONG size) {
  CDdDevice* d = nullptr;
  if (!GetAt(index, mode, d)) return 0;
  return CopyText(d->m_module, buffer, size);
}

bool CDdDevice::GetGuid(LONG index, _ORVUiomode mode, GUID& guid) {
  CDdDevice* d = nullptr;
  if (!GetAt(index, mode, d)) return false;
  guid = d->m_guid;
  return true;
}

bool CDdDevice::IsEmulated(LONG index, _ORVUiomode mode) {
  CDdDevice* d = nullptr;
  // An unknown device counts as emulated, so a caller that avoids emulated devices avoids it too.
  if (!GetAt(index, mode, d)) return true;
  return IsEmulated(d->m_description.c_str());
}

// Finds the word in any letter case, so "Emulated" matches. A null description does not.
bool CDdDevice::IsEmulated(const char* description) { return StringContains(description, "emul"); }

// Folds only the letters a to z, so the result does not depend on the locale.
bool CDdDevice::CharEqual(char a, char b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(a) == upper(b);
}

bool CDdDevice::StringContains(const char* text, const char* word) {
  const size_t w = word ? std::strlen(word) : 0;
  // An empty word is found in every text. The return also keeps w at 1 or more, without which the
  // unsigned loop below would never end.
  if (w == 0) return true;
  const size_t t = text ? std::strlen(text) : 0;
  if (t < w) return false;
  // The word right-aligned at every end position, from the last backwards.
  for (size_t end = t; end >= w; --end) {
    size_t i = 0;
    while (i < w && CharEqual(text[end - 1 - i], word[w - 1 - i])) ++i;
    if (i == w) return true;
  }
  return false;
}
