// A server library as the runtime loads it: DllGetClassObject gives a
// factory of counters, DllCanUnloadNow answers S_OK when no object lives and
// no lock is held. Counters may be aggregated (outer asks for IUnknown).
#include "host/com/tests/testlib/ComTestServer.h"

#include <new>

namespace {

long liveObjects = 0;
long locks = 0;

// The counter, with a non-delegating inner unknown for aggregation.
class Counter final : public ITestCounter {
 public:
  explicit Counter(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) { ++liveObjects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return outer_->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }
  LONG STDMETHODCALLTYPE Next() override { return ++value_; }

  IUnknown* InnerUnknown() { return &inner_; }

 private:
  struct NonDelegating final : IUnknown {
    explicit NonDelegating(Counter* c) : self(c) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      if (!object) return E_POINTER;
      if (IsEqualIID(iid, IID_IUnknown)) {
        *object = this;
        AddRef();
        return S_OK;
      }
      if (IsEqualIID(iid, IID_ITestCounter)) {
        *object = static_cast<ITestCounter*>(self);
        self->AddRef();
        return S_OK;
      }
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG n = --count;
      if (n == 0) {
        --liveObjects;
        delete self;
      }
      return n;
    }
    Counter* self;
    ULONG count = 0;
  };
  NonDelegating inner_;
  IUnknown* outer_;
  LONG value_ = 0;
};

class Factory final : public IClassFactory {
 public:
  Factory() { ++liveObjects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --count_;
    if (n == 0) {
      --liveObjects;
      delete this;
    }
    return n;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    Counter* c = new (std::nothrow) Counter(outer);
    if (!c) return E_OUTOFMEMORY;
    IUnknown* inner = c->InnerUnknown();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(iid, object);
    inner->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    locks += lock ? 1 : -1;
    return S_OK;
  }

 private:
  ULONG count_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  Factory* f = new (std::nothrow) Factory;
  if (!f) return E_OUTOFMEMORY;
  f->AddRef();
  const HRESULT hr = f->QueryInterface(iid, object);
  f->Release();
  return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return liveObjects == 0 && locks == 0 ? S_OK : S_FALSE;
}
