// Objects of the component model, in process: GUIDs, result codes, the
// IUnknown and IClassFactory interfaces, and CoCreateInstance through the
// class entries of the registry (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32).
//
// An interface is a C++ class of pure virtual functions; its slots are the
// declaration order (x86-64 has one calling convention, so STDMETHODCALLTYPE
// is empty). Interfaces have no virtual destructor: objects end in Release.
//
// A class entry's default value names its server: either a server built into
// the program (registered with host::RegisterComServer under that name) or a
// library loaded with LoadLibrary ("QuarnDS.dll", a path, "libX.so") that
// exports DllGetClassObject and, optionally, DllCanUnloadNow.
#pragma once

#include <string>

#include "host/base/Types.h"

typedef LONG HRESULT;

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
// A Win32 error code as a result code of the facility 7.
#define HRESULT_FROM_WIN32(x) \
  ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)((((DWORD)(x)) & 0x0000FFFF) | 0x80070000))
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8L)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)

// ---- GUIDs ----------------------------------------------------------------

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;
static_assert(sizeof(GUID) == 16);

typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef const GUID* LPCGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- Interfaces ------------------------------------------------------------

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  // outer: the controlling unknown of an aggregate, or null.
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;

// The two exports of a server library.
typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID clsid, REFIID iid, LPVOID* object);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)();

// ---- The runtime -----------------------------------------------------------

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

// Counted per thread: S_OK for the first call of a thread, S_FALSE for the
// next ones; each is balanced by one CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// The class object of `clsid` from its server (only in-process servers are
// served: any other context gives REGDB_E_CLASSNOTREG). Needs CoInitialize
// on the calling thread (CO_E_NOTINITIALIZED). A class without an entry:
// REGDB_E_CLASSNOTREG; a library that does not load: CO_E_DLLNOTFOUND; one
// without DllGetClassObject: CO_E_ERRORINDLL.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID reserved, REFIID iid, LPVOID* object);
// The class object's IClassFactory::CreateInstance(outer, iid). *object is
// null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
// Unloads the server libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace host {
// Makes `name` a server built into the program: a class entry whose
// InprocServer32 value is `name` is served by these functions (canUnload may
// be null). Safe during static initialisation.
void RegisterComServer(const char* name, LPFNGETCLASSOBJECT getClassObject, LPFNCANUNLOADNOW canUnload);
// A class of the system itself (the shell's link object): served by the
// built-in server `server` when the registry has no entry for it.
void RegisterSystemComClass(REFCLSID clsid, const char* server);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal, as the
// class entries are named.
std::string GuidText(REFGUID guid);
// Reads that text (either case); false when it is not one.
bool ParseGuidText(const char* text, GUID* guid);
// Writes the class entry HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 =
// server. False when the registry refuses.
bool RegisterComClass(REFCLSID clsid, const char* server);
}  // namespace host
