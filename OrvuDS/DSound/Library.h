// The library's entry points and its two process-wide counters: live COM
// objects (class factories and driver objects) and server locks.
#pragma once

#include "host/com/Com.h"

namespace quarnds {
void ObjectCreated();
void ObjectDeleted();
}  // namespace quarnds

extern "C" {
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT STDAPICALLTYPE DllCanUnloadNow();
LONG WINAPI WPGetDllVersion();
}
