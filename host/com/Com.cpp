/*
 * Finds the server of a class and creates its objects inside the process. CoCreateInstance gets a
 * class factory from CoGetClassObject, which turns the class id into a server name, through the
 * registry or else the list of system classes, and the name into an entry function. Built-in
 * servers are tried first, then libraries already loaded, then LoadLibrary. The lists are shared
 * by all threads under one lock, while the count of initializations belongs to each thread and
 * must be above zero before objects are requested.
 */
#include "host/com/Com.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Registry.h"

namespace host {
namespace {

struct BuiltInServer {
  std::string name;
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnload;
};

// A server library loaded for a class entry; kept until it may unload.
struct LoadedServer {
  std::string name;
  // The entry owns the reference obtained from LoadLibrary; CoFreeUnusedLibraries gives it back.
  HMODULE module;
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnload;
};

// A class that the system provides without a registry entry.
struct SystemClass {
  CLSID clsid;
  std::string server;
};

struct ComState {
  // Guards the three lists. It is not recursive, so code that runs while it is held must not enter
  // a function that takes it.
  std::mutex lock;
  std::vector<BuiltInServer> builtIn;
  std::vector<SystemClass> system;
  std::vector<LoadedServer> loaded;
};

// Never destroyed: objects may be released while the process exits.
ComState& State() {
  static ComState* state = new ComState;
  return *state;
}

thread_local int initCount = 0;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The class's server name from its entry; empty when it has none.
std::string ServerName(REFCLSID clsid) {
  const std::string key = "CLSID\\" + GuidText(clsid) + "\\InprocServer32";
  char value[1024] = {};
  LONG size = sizeof value;
  // A registry entry takes precedence over a system class. An entry that exists but is empty does
  // not fall back; it yields an empty name, which CoGetClassObject reports as not registered.
  if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) {
    ComState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    for (const SystemClass& c : s.system)
      if (IsEqualCLSID(c.clsid, clsid)) return c.server;
    return "";
  }
  // Ends the text within the buffer whatever the query wrote.
  value[sizeof value - 1] = 0;
  return value;
}

// The class-object function of a server, loading its library when needed.
HRESULT ServerEntry(const std::string& name, LPFNGETCLASSOBJECT* entry) {
  ComState& s = State();
  // Held across search and load, so two threads asking for the same new server cannot both load
  // and record it.
  std::lock_guard<std::mutex> lock(s.lock);
  for (const BuiltInServer& b : s.builtIn)
    if (EqualNoCase(b.name, name)) {
      *entry = b.getClassObject;
      return S_OK;
    }
  for (const LoadedServer& l : s.loaded)
    if (l.name == name) {
      *entry = l.getClassObject;
      return S_OK;
    }
  HMODULE module = LoadLibrary(name.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (!get) {
    // Nothing has been recorded yet, so the reference must be dropped here.
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  // May be null; such a library is then never unloaded by CoFreeUnusedLibraries.
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  s.loaded.push_back(LoadedServer{name, module, get, canUnload});
  *entry = get;
  return S_OK;
}

}  // namespace

void RegisterComServer(const char* name, LPFNGETCLASSOBJECT getClassObject, LPFNCANUNLOADNOW canUnload) {
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  // Duplicates are not checked: the search runs from the front, so the first server registered
  // under a name wins.
  s.builtIn.push_back(BuiltInServer{name, getClassObject, canUnload});
}

void RegisterSystemComClass(REFCLSID clsid, const char* server) {
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  s.system.push_back(SystemClass{clsid, server});
}

std::string GuidText(REFGUID g) {
  // The text has 38 characters, braces and dashes included, plus the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Accepts exactly the form GuidText writes, with hex digits in either case. The value is built in
// a local and copied at the end, so a failure leaves *guid untouched.
bool ParseGuidText(const char* text, GUID* guid) {
  if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return false;
  for (int dash : {9, 14, 19, 24})
    if (text[dash] != '-') return false;
  auto hex = [&](int at, int digits, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
      const int d = HexValue(text[at + i]);
      if (d < 0) return false;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
  };
  GUID g;
  uint32_t v;
  if (!hex(1, 8, &v)) return false;
  g.Data1 = v;
  if (!hex(10, 4, &v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!hex(15, 4, &v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // Offsets of the byte pairs; the jump from 22 to 25 skips the dash at 24.
  static const int kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(kBytes[i], 2, &v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *guid = g;
  return true;
}

bool RegisterComClass(REFCLSID clsid, const char* server) {
  const std::string key = "CLSID\\" + GuidText(clsid) + "\\InprocServer32";
  // The length passed leaves out the terminator. The server name must not be null.
  return RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, server, static_cast<DWORD>(std::strlen(server))) ==
         ERROR_SUCCESS;
}

}  // namespace host

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call on a thread gives S_OK and nested ones S_FALSE. Both are successes, and each
// raises the count that CoUninitialize lowers.
HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*coInit*/) {
  // Every thread shares one in-process space here: the model asked for does
  // not change how objects are called.
  return host::initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  // A surplus call is ignored, since a negative count would make the next initialization return
  // S_FALSE.
  if (host::initCount > 0) --host::initCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID /*reserved*/, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (host::initCount == 0) return CO_E_NOTINITIALIZED;
  // Only in-process servers exist here, so a request without that bit fails as if the class were
  // unknown.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  const std::string name = host::ServerName(clsid);
  if (name.empty()) return REGDB_E_CLASSNOTREG;
  LPFNGETCLASSOBJECT entry = nullptr;
  if (HRESULT hr = host::ServerEntry(name, &entry); FAILED(hr)) return hr;
  // The lock is already released, so the server may call back into these functions.
  return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  // Covers a server that reports success without handing out a factory.
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory is needed for this one call only; the new object carries its own reference.
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

void CoFreeUnusedLibraries() {
  host::ComState& s = host::State();
  std::vector<HMODULE> unload;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    // The index moves on only when an entry stays, because erase shifts the next entry into the
    // same place.
    for (size_t i = 0; i < s.loaded.size();) {
      const host::LoadedServer& l = s.loaded[i];
      if (l.canUnload && l.canUnload() == S_OK) {
        // The handle must be read before the erase, as l refers into the vector.
        unload.push_back(l.module);
        s.loaded.erase(s.loaded.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  // Done after the lock is released, so code run by a library on unloading can use these
  // functions. The entries are already gone, so no later lookup finds them.
  for (HMODULE m : unload) FreeLibrary(m);
}
