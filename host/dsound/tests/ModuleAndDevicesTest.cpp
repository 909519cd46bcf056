// The module "DSound.dll", its entry points and test switches, and the
// device lists of the back ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dsound/tests/DSoundTestSupport.h"
#include "host/kernel/Modules.h"

namespace {

using host::dsound::test::AlsaHint;
using host::dsound::test::Device;
using dstest::Dev;

struct Listed {
  // Keeps a null GUID pointer apart from a GUID of zeros, since guid holds GUID_NULL in both
  // cases.
  bool hasGuid;
  GUID guid;
  std::string description;
  std::string module;
};

BOOL CALLBACK Collect(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
  // The context is the caller's vector. The strings are copied into it, so the list does not
  // depend on the callback's pointers once it has returned.
  auto* v = static_cast<std::vector<Listed>*>(context);
  v->push_back(Listed{guid != nullptr, guid ? *guid : GUID_NULL, description, module});
  // TRUE asks for the next device; FALSE would end the list here.
  return TRUE;
}

std::vector<Listed> List(int mode) {
  std::vector<Listed> v;
  // The mode has the same meaning as in a test device: 0 lists outputs, anything else captures.
  EXPECT_EQ((mode ? DirectSoundCaptureEnumerateA : DirectSoundEnumerateA)(&Collect, &v), DS_OK);
  return v;
}

std::vector<std::string> Descriptions(const std::vector<Listed>& v) {
  std::vector<std::string> d;
  for (const Listed& l : v) d.push_back(l.description);
  return d;
}

TEST(DSoundModule, LoadLibraryFindsItsEntryPointsAndTheSwitchesTakeThemAway) {
  dstest::DeviceScope scope;
  HMODULE m = LoadLibrary("DSound.dll");
  ASSERT_NE(m, nullptr);
  struct Entry {
    const char* name;
    FARPROC expected;
  } entries[] = {
      {"DirectSoundEnumerateA", reinterpret_cast<FARPROC>(&DirectSoundEnumerateA)},
      {"DirectSoundCaptureEnumerateA", reinterpret_cast<FARPROC>(&DirectSoundCaptureEnumerateA)},
      {"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)},
      {"DirectSoundCaptureCreate", reinterpret_cast<FARPROC>(&DirectSoundCaptureCreate)},
  };
  // Each round hides one entry point and checks that it alone is gone. The name is cleared at the
  // end of the round, or the first check of the next round would run with a switch still set.
  for (const Entry& e : entries) {
    EXPECT_EQ(GetProcAddress(m, e.name), e.expected) << e.name;
    host::dsound::test::SetMissingEntryPoint(e.name);
    EXPECT_EQ(GetProcAddress(m, e.name), nullptr) << e.name;
    for (const Entry& other : entries)
      if (&other != &e) {
        EXPECT_EQ(GetProcAddress(m, other.name), other.expected) << e.name << " hides " << other.name;
      }
    host::dsound::test::SetMissingEntryPoint(nullptr);
  }
  // A name that the module does not have gives null without any switch.
  EXPECT_EQ(GetProcAddress(m, "DirectSoundCreate8"), nullptr);

  host::dsound::test::SetModulePresent(false);
  // Clears an earlier error, so that ERROR_MOD_NOT_FOUND must come from this LoadLibrary.
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("DSound.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The module has to be present again before the next load. That load uses lower case and no
  // extension and must still give the same handle.
  host::dsound::test::SetModulePresent(true);
  HMODULE again = LoadLibrary("dsound");
  EXPECT_EQ(again, m);
  // Each successful LoadLibrary is paired with one FreeLibrary; the failed one needs none.
  FreeLibrary(again);
  FreeLibrary(m);
}

TEST(DSoundDevices, EachBackEndListsTheDefaultDeviceFirstThenItsOwn) {
  dstest::DeviceScope scope;
  struct Case {
    const char* backend;
    std::vector<std::string> outputs, inputs;
  } cases[] = {
      {"null", {"Primary Sound Driver", "Null audio output"}, {"Primary Sound Capture Driver", "Null audio input"}},
      {"file", {"Primary Sound Driver", "WAV file output"}, {"Primary Sound Capture Driver", "WAV file input"}},
  };
  for (const Case& c : cases) {
    mmtest::ScopedEnv env;
    // Both back ends run in one process, so the lists pass only if the choice follows the variable
    // on each call and is not fixed by the first.
    env.Set("HOST_AUDIO", c.backend);
    const std::vector<Listed> out = List(0), in = List(1);
    EXPECT_EQ(Descriptions(out), c.outputs) << c.backend;
    EXPECT_EQ(Descriptions(in), c.inputs) << c.backend;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(out[0].hasGuid);  // the default device comes without a GUID
    EXPECT_TRUE(out[1].hasGuid);
    // The GUID can be computed from the description and the mode alone, which lets other tests
    // name a device without listing it first.
    EXPECT_TRUE(IsEqualGUID(out[1].guid, host::dsound::test::DeviceGuid(c.outputs[1].c_str(), 0)));
    EXPECT_FALSE(IsEqualGUID(out[1].guid, in[1].guid));
    EXPECT_EQ(List(0)[1].guid, out[1].guid);  // stable from call to call
  }
}

TEST(DSoundDevices, AlsaListsOneDevicePerCardFromTheHints) {
  dstest::DeviceScope scope;
  mmtest::ScopedEnv env;
  env.Set("HOST_AUDIO", "alsa");
  // The entries "null" and "default" name no card and are skipped. PCH has three entries but gives
  // one device. An empty last field means both directions, so Usb and PCH are in both lists, while
  // Mic is only an input and HDMI only an output. The description is the first line of the text,
  // and the cards keep the order of the hints.
  const std::vector<AlsaHint> hints = {
      {"null", "Discard all samples", ""},
      {"default", "Default Audio Device", ""},
      {"hw:CARD=Usb,DEV=0", "USB Audio, USB Audio\nDirect hardware device", ""},
      {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC892 Analog\nDefault Audio Device", ""},
      {"front:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nFront speakers", "Output"},
      {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nDirect hardware device", ""},
      {"sysdefault:CARD=Mic", "Desk Mic\nDefault Audio Device", "Input"},
      {"sysdefault:CARD=HDMI", "HDA Intel HDMI\nDefault Audio Device", "Output"},
  };
  host::dsound::test::SetAlsaHints(&hints);
  const std::vector<Listed> out = List(0), in = List(1);
  EXPECT_EQ(Descriptions(out), (std::vector<std::string>{"Primary Sound Driver", "USB Audio, USB Audio",
                                                         "HDA Intel PCH, ALC892 Analog", "HDA Intel HDMI"}));
  EXPECT_EQ(Descriptions(in), (std::vector<std::string>{"Primary Sound Capture Driver", "USB Audio, USB Audio",
                                                        "HDA Intel PCH, ALC892 Analog", "Desk Mic"}));
  ASSERT_EQ(out.size(), 4u);
  // The plughw form of the hw name goes through ALSA's plug layer, which converts formats that the
  // hardware does not take.
  EXPECT_EQ(out[1].module, "alsa:plughw:CARD=Usb,DEV=0");  // no sysdefault: the card's hw device
  EXPECT_EQ(out[2].module, "alsa:sysdefault:CARD=PCH");
  const std::vector<AlsaHint> noCards = {{"null", "Discard all samples", ""}};
  host::dsound::test::SetAlsaHints(&noCards);
  EXPECT_TRUE(List(0).empty());  // no card: no device, not even a default
}

TEST(DSoundDevices, TestDevicesReplaceTheListAndTheCallbackMayStopIt) {
  dstest::DeviceScope scope({Dev(0, "Default Out", [](Device& d) { d.defaultDevice = true; }),
                             Dev(0, "Second Out", [](Device& d) { d.module = "drv.sys"; }), Dev(1, "Only In"),
                             Dev(0, "Third Out")});
  // The lists keep the order given and are split by mode: the capture device between the second
  // and third outputs leaves no gap.
  EXPECT_EQ(Descriptions(List(0)), (std::vector<std::string>{"Default Out", "Second Out", "Third Out"}));
  EXPECT_EQ(List(0)[1].module, "drv.sys");
  EXPECT_EQ(Descriptions(List(1)), (std::vector<std::string>{"Only In"}));
  int calls = 0;
  // A lambda without captures converts to the plain callback pointer, so the counter has to travel
  // through the context.
  auto stopAtOnce = [](LPGUID, LPCSTR, LPCSTR, LPVOID c) -> BOOL {
    ++*static_cast<int*>(c);
    return FALSE;
  };
  EXPECT_EQ(DirectSoundEnumerateA(stopAtOnce, &calls), DS_OK);
  // Three outputs are listed, so a count of 1 shows that FALSE ended the enumeration after the
  // first.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(DirectSoundEnumerateA(nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST(DSoundDevices, CreateFindsDevicesByGuidAndReportsTheirCaps) {
  dstest::DeviceScope scope({Dev(0, "Default Out", [](Device& d) { d.defaultDevice = true; }),
                             Dev(0, "Emulated Out", [](Device& d) { d.emulatedCaps = true; }),
                             Dev(0, "Refusing Out", [](Device& d) { d.refuseCreate = true; }),
                             Dev(1, "Refusing In", [](Device& d) { d.refuseCreate = true; }), Dev(1, "Good In")});
  // The second argument is the mode and has to match the device's own, 0 for outputs and 1 for
  // captures.
  const GUID emulated = host::dsound::test::DeviceGuid("Emulated Out", 0);
  const GUID refusing = host::dsound::test::DeviceGuid("Refusing Out", 0);
  const GUID refusingIn = host::dsound::test::DeviceGuid("Refusing In", 1);
  const GUID goodIn = host::dsound::test::DeviceGuid("Good In", 1);
  const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // A null pointer and GUID_NULL both select the default output. The GUID of "Good In" belongs to
  // a listed device, but a capture one, so DirectSoundCreate refuses it just like an unknown GUID.
  struct Case {
    LPCGUID guid;
    HRESULT expected;
    DWORD emulatedFlag;
  } outputs[] = {{nullptr, DS_OK, 0},          {&GUID_NULL, DS_OK, 0},        {&emulated, DS_OK, DSCAPS_EMULDRIVER},
                 {&refusing, DSERR_NODRIVER, 0}, {&unknown, DSERR_NODRIVER, 0}, {&goodIn, DSERR_NODRIVER, 0}};
  for (const Case& c : outputs) {
    // Starts as a pointer that is not null, so the check after a failure proves that
    // DirectSoundCreate cleared it.
    IDirectSound* s = reinterpret_cast<IDirectSound*>(&scope);
    EXPECT_EQ(DirectSoundCreate(c.guid, &s, nullptr), c.expected);
    if (c.expected != DS_OK) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    DSCAPS caps{};
    EXPECT_EQ(s->GetCaps(&caps), DSERR_INVALIDPARAM);  // no size given
    // The caller states the size of the structure before the call; the zero left by the
    // initializer was refused just above.
    caps.dwSize = 96;
    EXPECT_EQ(s->GetCaps(&caps), DS_OK);
    // Only this bit is compared, because the other flags may be set for any output; the stereo
    // flag is checked separately.
    EXPECT_EQ(caps.dwFlags & DSCAPS_EMULDRIVER, c.emulatedFlag);
    EXPECT_TRUE(caps.dwFlags & DSCAPS_PRIMARYSTEREO);
    EXPECT_EQ(s->Release(), 0u);
  }
  IDirectSound* s = nullptr;
  // Any outer object that is not null asks for aggregation, so the pointer's real type does not
  // matter for this check.
  EXPECT_EQ(DirectSoundCreate(nullptr, &s, reinterpret_cast<IUnknown*>(&scope)), DSERR_NOAGGREGATION);
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);

  IDirectSoundCapture* c = nullptr;
  EXPECT_EQ(DirectSoundCaptureCreate(&refusingIn, &c, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &c, nullptr), DSERR_NODRIVER);  // no default capture device listed
  // "Good In" is not marked as default, so it opens by its GUID although the null GUID just
  // failed.
  ASSERT_EQ(DirectSoundCaptureCreate(&goodIn, &c, nullptr), DS_OK);
  DSCCAPS ccaps{};
  ccaps.dwSize = 16;
  EXPECT_EQ(c->GetCaps(&ccaps), DS_OK);
  EXPECT_EQ(ccaps.dwChannels, 2u);
  EXPECT_NE(ccaps.dwFormats, 0u);
  EXPECT_EQ(c->Release(), 0u);
}

}  // namespace
