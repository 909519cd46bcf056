/*
 * Serves as the COM front door of the library: it hands out class factories, which create driver
 * objects, and tells the system when the library may be unloaded. Factories and drivers report
 * their birth and death through ObjectCreated and ObjectDeleted, and LockServer keeps a separate
 * count. DllCanUnloadNow agrees only when both counts are zero. Objects start with a reference
 * count of 0, so the code that creates one must take a reference before doing anything else with
 * it.
 */
#include "OrvuDS/DSound/Library.h"

#include <atomic>
#include <new>

#include "OrvuDS/DSound/DsSettings.h"
#include "OrvuDS/DSound/OrvuDriver.h"

namespace {

constexpr DWORD kProcessAttach = 1;

std::atomic<LONG> gLiveObjects{0};
std::atomic<LONG> gServerLocks{0};

// The class factory, laid out as the driver object: an outer-facing
// interface whose IUnknown delegates to the controlling unknown (its own
// inner one, as a factory is never aggregated) and the inner unknown.
class DsClassFactory final : public IClassFactory {
 public:
  DsClassFactory() { m_inner.owner = this; quarnds::ObjectCreated(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return m_inner.QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_inner.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return m_inner.Release(); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // COM's aggregation rule: an outer object may ask only for the inner IUnknown at creation,
    // because any other interface would already delegate to the outer one.
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    OrvuDriverObject* driver = new (std::nothrow) OrvuDriverObject(outer);
    if (!driver) return E_OUTOFMEMORY;
    IUnknown* inner = driver->Inner();
    // The inner unknown holds the object while it is asked; a refused
    // interface leaves no reference and deletes it.
    inner->AddRef();
    // On success the count goes 1, 2 and back to 1, which is the caller's reference. On refusal it
    // goes from 1 to 0.
    HRESULT hr = inner->QueryInterface(iid, object);
    inner->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    gServerLocks += lock ? 1 : -1;
    return S_OK;
  }

  IUnknown* Inner() { return &m_inner; }

 private:
  struct InnerUnknown : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      if (!object) return E_POINTER;
      if (iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(Owner());
      } else if (iid == IID_IUnknown) {
        *object = this;
      } else {
        *object = nullptr;
        return E_NOINTERFACE;
      }
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override {
      // The result is kept in a local because the delete destroys this inner unknown, and `count`
      // with it.
      const LONG left = --count;
      if (left == 0) delete Owner();
      return static_cast<ULONG>(left);
    }
    DsClassFactory* Owner() { return owner; }
    DsClassFactory* owner = nullptr;
    std::atomic<LONG> count{0};
  };

  // Private, so that only the inner Release can end a factory's life.
  ~DsClassFactory() { quarnds::ObjectDeleted(); }

  InnerUnknown m_inner;
};

}  // namespace

namespace quarnds {
void ObjectCreated() { ++gLiveObjects; }
void ObjectDeleted() { --gLiveObjects; }
}  // namespace quarnds

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // The module handle is needed later, when the setup dialog is registered and run.
  if (reason == kProcessAttach) SetDsResourceModule(module);
  return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Checked before anything is created, so a refused interface leaves no factory behind.
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  DsClassFactory* factory = new (std::nothrow) DsClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  factory->Inner()->AddRef();
  *object = iid == IID_IUnknown ? factory->Inner() : static_cast<IClassFactory*>(factory);
  return S_OK;
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return gLiveObjects == 0 && gServerLocks == 0 ? S_OK : S_FALSE; }

LONG WINAPI WPGetDllVersion() { return 1; }

}  // extern "C"
