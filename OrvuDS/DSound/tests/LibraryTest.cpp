// The library's entry points, its class factory and unload rule, and the
// form of its check reports.
#include <gtest/gtest.h>

#include "OrvuDS/DSound/CheckReport.h"
#include "OrvuDS/DSound/Library.h"
#include "OrvuDS/DSound/OrvuInterface.h"
#include "OrvuDS/DSound/tests/QuarnTestSupport.h"

namespace {

using quarnds_test::QuarnTest;

// An arbitrary class id. TestHost::MakeDriver asks with a different one and is served too, so no
// check here rests on its value.
const CLSID kAnyClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

class LibraryTest : public QuarnTest {};

TEST_F(LibraryTest, TheClassObjectIsServedForAnyClassAndOnlyItsTwoInterfaces) {
  struct Case {
    const IID* iid;
    HRESULT result;
  };
  const Case cases[] = {{&IID_IClassFactory, S_OK}, {&IID_IUnknown, S_OK}, {&IID_IOrvuDriver, E_NOINTERFACE},
                        {&IID_IOrvuCallback, E_NOINTERFACE}};
  for (const Case& c : cases) {
    // Starts out non-null so that a refusal has to clear the pointer itself; starting from null
    // would hide a refusal that leaves it untouched.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(kAnyClass, *c.iid, &object), c.result);
    EXPECT_EQ(object != nullptr, c.result == S_OK);
    // A served object comes with a reference owned by the caller, given back here before the
    // unload rule is asked below.
    if (object) static_cast<IUnknown*>(object)->Release();
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(WPGetDllVersion(), 1);

  // The factory answers for its two interfaces and nothing else.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(kAnyClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  void* asked = nullptr;
  EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, &asked), S_OK);
  EXPECT_EQ(asked, factory);
  static_cast<IUnknown*>(asked)->Release();
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, &asked), S_OK);
  ASSERT_NE(asked, nullptr);
  static_cast<IUnknown*>(asked)->Release();
  // The pointer still holds the factory from the query before, already released, so the null found
  // next was written by this refused query.
  EXPECT_EQ(factory->QueryInterface(IID_IOrvuDriver, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(LibraryTest, TheFactoryMakesDriversAndRefusesAggregationOtherThanThroughIUnknown) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(kAnyClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  quarnds_test::TestHost host;
  void* object = reinterpret_cast<void*>(1);
  // With an outer object, COM lets a caller ask for IUnknown only, since that is the one interface
  // through which the outer object can own the inner one. Asking for the driver interface directly
  // is therefore refused, and the marker value in `object` must be cleared.
  EXPECT_EQ(factory->CreateInstance(&host, IID_IOrvuDriver, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // Without an outer object the aggregation rule does not apply; this refusal comes from the
  // interface asked for, which the driver does not have.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  // Alone, the driver is its own controlling unknown.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IOrvuDriver, &object), S_OK);
  auto* driver = static_cast<IOrvuDriver*>(object);
  void* again = nullptr;
  EXPECT_EQ(driver->QueryInterface(IID_IUnknown, &again), S_OK);
  EXPECT_NE(again, nullptr);
  static_cast<IUnknown*>(again)->Release();
  // Factory and driver are both alive here. Releasing them one at a time shows that the driver
  // alone is enough to keep the library loaded.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the driver still lives";
  driver->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // Aggregated, the driver's IUnknown calls go to the host's object.
  IOrvuDriver* inside = host.MakeDriver();
  ASSERT_NE(inside, nullptr);
  // Taking the driver interface may already have counted on the host, so the check compares with
  // this starting value and not with zero.
  const LONG before = host.refs;
  inside->AddRef();
  EXPECT_EQ(host.refs, before + 1);
  inside->Release();
  void* callback = nullptr;
  // The question reaches TestHost::QueryInterface, which hands out itself without adding a
  // reference; that is why `callback` is not released.
  EXPECT_EQ(inside->QueryInterface(IID_IOrvuCallback, &callback), S_OK);
  EXPECT_EQ(callback, static_cast<IOrvuCallback*>(&host));
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // Releases the driver interface first and the inner unknown last. The library may unload only
  // once both are gone.
  host.DropDriver(inside);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The lock belongs to the library and not to the factory that set it: it outlasts the first
// factory's release, and a second factory can undo it.
TEST_F(LibraryTest, ALockedServerStaysLoadedUntilItIsUnlocked) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(kAnyClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  IClassFactory* second = nullptr;
  ASSERT_EQ(DllGetClassObject(kAnyClass, IID_IClassFactory, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(second->LockServer(FALSE), S_OK);
  second->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(LibraryTest, AFailedCheckPrintsItsLineAndAnEmptyLine) {
  bool held = true;
  // The expected text below takes its number from __LINE__ - 3, so this check must stay exactly
  // three lines above that expression. A line added or removed between them breaks the comparison.
  const std::string out = DebugOutputOf([&] { held = DD_CHECK_AT("OrvuDS\\DSound\\DdBuffer", 1 == 2); });
  EXPECT_FALSE(held);
  const std::string expected =
      std::string("OrvuDS\\DSound\\DdBuffer(") + std::to_string(__LINE__ - 3) + ") : error : '1 == 2' assertion failed\n\n";
  EXPECT_EQ(out, expected);
  // Plain report text is formatted as by printf and ends with one newline, where a failed check
  // ends with two.
  EXPECT_EQ(DebugOutputOf([] { quarnds::ReportText("DSERR_%s", "INVALIDPARAM"); }), "DSERR_INVALIDPARAM\n");
  EXPECT_EQ(DebugOutputOf([] { EXPECT_TRUE(DD_CHECK_AT("x", 2 == 2)); }), "");
}

TEST_F(LibraryTest, TheComRuntimeMakesTheDriverFromTheBuiltLibrary) {
  const CLSID clsid = {0xA1B2C3D4, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
  // Ties the class id to the built library file, so that the creation below goes through COM's own
  // lookup and loading instead of a direct call to DllGetClassObject.
  ASSERT_TRUE(host::RegisterComClass(clsid, QUARNDS_LIBRARY));
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOrvuDriver, &object), S_OK);
  auto* driver = static_cast<IOrvuDriver*>(object);
  // Rate and channel names are answered before Open has been called.
  EXPECT_EQ(driver->GetRate(0), 44100);
  EXPECT_STREQ(driver->GetChannelName(0, 1), "ORVUDS out 1");
  // The driver has to go before CoUninitialize, which may unload the library that holds its code.
  driver->Release();
  CoUninitialize();
}

}  // namespace
