// Conformance tests of the in-process component runtime: initialisation
// counts, class entries served by built-in servers and by libraries, the
// runtime's errors, and GUID texts.
#include "host/com/Com.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/com/tests/testlib/ComTestServer.h"
#include "host/kernel/Modules.h"

namespace {

constexpr CLSID kLibraryClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID kBuiltInClass = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
constexpr CLSID kMissingLibraryClass = {0x0000ABCD, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kNoEntryClass = {0x0000ABCD, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr CLSID kUnregisteredClass = {0x0000ABCD, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 10}};

// A built-in server whose factory answers every creation with its own
// reference-counted unknown.
int builtInLive = 0;
struct BuiltInObject final : IUnknown {
  BuiltInObject() { ++builtInLive; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = IsEqualIID(iid, IID_IUnknown) ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --count;
    if (!n) {
      --builtInLive;
      delete this;
    }
    return n;
  }
  ULONG count = 0;
};
struct BuiltInFactory final : IClassFactory {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = IsEqualIID(iid, IID_IClassFactory) || IsEqualIID(iid, IID_IUnknown) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** object) override {
    auto* o = new BuiltInObject;
    o->AddRef();
    const HRESULT hr = o->QueryInterface(iid, object);
    o->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
BuiltInFactory builtInFactory;
HRESULT BuiltInGetClassObject(REFCLSID, REFIID iid, LPVOID* object) {
  return builtInFactory.QueryInterface(iid, object);
}

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::RegisterComClass(kLibraryClass, COM_TESTSERVER));
    ASSERT_TRUE(host::RegisterComClass(kBuiltInClass, "TestBuiltIn"));
    ASSERT_TRUE(host::RegisterComClass(kMissingLibraryClass, "NoSuchServerLibrary.dll"));
    ASSERT_TRUE(host::RegisterComClass(kNoEntryClass, COM_NOSERVER));
    static const bool registered = [] {
      host::RegisterComServer("TestBuiltIn", &BuiltInGetClassObject, nullptr);
      return true;
    }();
    ASSERT_TRUE(registered);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ComTest, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // the second call of this thread
  CoUninitialize();
  HRESULT other = S_OK;
  void* object = &other;
  std::thread([&] { other = CoCreateInstance(kBuiltInClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object); })
      .join();
  EXPECT_EQ(other, CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  std::thread([&] {
    other = CoInitialize(nullptr);
    CoUninitialize();
  }).join();
  EXPECT_EQ(other, S_OK);  // a thread's first call
}

TEST_F(ComTest, TheRuntimesErrorsLeaveNoObject) {
  struct Case {
    const CLSID* clsid;
    DWORD context;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {&kUnregisteredClass, CLSCTX_INPROC_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
      {&kMissingLibraryClass, CLSCTX_INPROC_SERVER, &IID_IUnknown, CO_E_DLLNOTFOUND},
      {&kNoEntryClass, CLSCTX_INPROC_SERVER, &IID_IUnknown, CO_E_ERRORINDLL},
      {&kBuiltInClass, CLSCTX_LOCAL_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
      {&kBuiltInClass, CLSCTX_INPROC_SERVER, &IID_ITestCounter, E_NOINTERFACE},
      {&kLibraryClass, CLSCTX_INPROC_SERVER, &IID_IClassFactory, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    int sentinel;
    void* object = &sentinel;
    EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, c.context, *c.iid, &object), c.expected) << host::GuidText(*c.clsid);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(CoCreateInstance(kBuiltInClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ComTest, BuiltInServerMakesObjects) {
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kBuiltInClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(builtInLive, 1);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(builtInLive, 0);
}

TEST_F(ComTest, LibraryServerIsLoadedServesAndUnloadsWhenItMay) {
  ITestCounter* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(kLibraryClass, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                             reinterpret_cast<void**>(&counter)),
            S_OK);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(counter->Next(), 2);
  EXPECT_NE(GetModuleHandle("ComTestServer"), nullptr);
  CoFreeUnusedLibraries();  // the object lives: the library stays
  EXPECT_NE(GetModuleHandle("ComTestServer"), nullptr);
  EXPECT_EQ(counter->Next(), 3);

  // A class object held with a lock keeps the library too.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(kLibraryClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(counter->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_NE(GetModuleHandle("ComTestServer"), nullptr);

  ASSERT_EQ(CoGetClassObject(kLibraryClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  factory->LockServer(FALSE);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandle("ComTestServer"), nullptr);
}

// The controlling unknown of an aggregate: it owns the inner unknown and
// answers the counter interface through it.
struct Outer final : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = this;
      return S_OK;
    }
    ++delegated;
    return inner ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  IUnknown* inner = nullptr;
  ULONG count = 1;
  int delegated = 0;
};

TEST_F(ComTest, AggregationAsksForTheInnerUnknownOnly) {
  Outer outer;
  void* object = &outer;
  EXPECT_EQ(CoCreateInstance(kLibraryClass, &outer, CLSCTX_INPROC_SERVER, IID_ITestCounter, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(CoCreateInstance(kLibraryClass, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  ITestCounter* counter = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_EQ(counter->Next(), 1);
  // The counter's own IUnknown calls go to the outer object.
  const ULONG before = outer.count;
  counter->AddRef();
  EXPECT_EQ(outer.count, before + 1);
  counter->Release();
  counter->Release();
  EXPECT_EQ(outer.inner->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandle("ComTestServer"), nullptr);
}

TEST(GuidText, WritesUpperCaseAndReadsBack) {
  constexpr GUID g = {0xC1D06481, 0xCB39, 0x11D2, {0xA7, 0xE0, 0x00, 0x00, 0xB4, 0x3F, 0x4F, 0xFC}};
  EXPECT_EQ(host::GuidText(g), "{C1D06481-CB39-11D2-A7E0-0000B43F4FFC}");
  EXPECT_EQ(host::GuidText(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"{C1D06481-CB39-11D2-A7E0-0000B43F4FFC}", true}, {"{c1d06481-cb39-11d2-a7e0-0000b43f4ffc}", true},
               {"C1D06481-CB39-11D2-A7E0-0000B43F4FFC", false},  {"{C1D06481-CB39-11D2-A7E0-0000B43F4FFG}", false},
               {"{C1D06481+CB39-11D2-A7E0-0000B43F4FFC}", false}, {"{C1D06481-CB39-11D2-A7E0-0000B43F4FFC}x", false},
               {"", false}};
  for (const Case& c : cases) {
    GUID out = GUID_NULL;
    EXPECT_EQ(host::ParseGuidText(c.text, &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(IsEqualGUID(out, g)) << c.text;
    }
  }
  EXPECT_FALSE(host::ParseGuidText(nullptr, nullptr));
}

}  // namespace
