/*
 * Keeps the driver's choices (input and output device, bytes per part) in the current user's
 * registry and lets the user change them in a modal dialog. Both paths go through SettingsKey,
 * which opens the key when constructed and closes it when it goes out of scope. On the dialog path
 * InitDialog copies the stored values into a DsSetupData record and fills the combo boxes, and
 * StoreChoices later writes back what differs from that record. LoadDsSettings is the driver's
 * side: it turns the stored texts and number into a GUID and a play buffer size, and repairs the
 * store when it is empty or the size is out of range. The combo boxes are filled from CDdDevice's
 * list, so that list must be initialised before the dialog runs.
 */
#include "OrvuDS/DSound/DsSettings.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "OrvuDS/DSound/DdDevice.h"
#include "OrvuDS/DSound/DdSound.h"
#include "host/kernel/Registry.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"

namespace {

constexpr int kNameChars = 128;
constexpr DWORD kMinBufferSize = 0x250, kMaxBufferSize = 0x8000;
// These texts are hexadecimal: InitDialog prints the stored size with %X to find its entry, and
// StoreChoices reads the entry back in base 16, so "4000" stands for 16384 bytes.
const char* const kSizeTexts[] = {"250", "500", "1000", "2000", "3000", "4000", "6000", "8000"};

HINSTANCE gResourceModule = nullptr;

// The dialog's record; the process-wide pointer refers to it while it runs.
struct DsSetupData {
  // Set once something has really been written to the registry, and returned by RunDsSetupDialog.
  // Pressing OK with unchanged choices leaves it false.
  bool changed = false;
  LONG bufferSize = 0;
  char inName[kNameChars] = {};
  char outName[kNameChars] = {};
  HWND inCombo = nullptr, outCombo = nullptr, sizeCombo = nullptr;
};
DsSetupData* gSetupData = nullptr;

// The settings key, opened for one load or store.
class SettingsKey {
 public:
  // Opens or creates the key one level at a time. Each parent handle is closed on the way out, as
  // an open subkey stays valid without it. If a level fails, key_ stays null, and from then on
  // reads return false and writes do nothing, so callers need no check of their own.
  SettingsKey() {
    HKEY software = nullptr, maker = nullptr, studio = nullptr;
    // "SOFTWARE" is there on every user's platform; a fresh host registry
    // may not have it yet.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS &&
        RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE", &software) != ERROR_SUCCESS)
      return;
    if (RegCreateKey(software, "Quarn", &maker) == ERROR_SUCCESS) {
      if (RegCreateKey(maker, "Studio", &studio) == ERROR_SUCCESS) {
        if (RegCreateKey(studio, "DirectSound", &key_) != ERROR_SUCCESS) key_ = nullptr;
        RegCloseKey(studio);
      }
      RegCloseKey(maker);
    }
    RegCloseKey(software);
  }
  ~SettingsKey() {
    if (key_) RegCloseKey(key_);
  }
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  // Into a zero-filled buffer of `chars`; false when it cannot be read.
  bool ReadText(const char* name, char* text, DWORD chars) const {
    std::memset(text, 0, chars);
    if (!key_) return false;
    // One byte less than the buffer is offered, so the last zero from the memset always ends the
    // text. That matters because WriteText stores no terminator. `chars` must be at least 1.
    DWORD type = 0, size = chars - 1;
    return RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
  }
  bool ReadNumber(const char* name, DWORD& value) const {
    value = 0;
    if (!key_) return false;
    DWORD type = 0, size = sizeof value;
    return RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
  }
  // Stored with its length in characters as the size (no terminator).
  void WriteText(const char* name, const char* text) const {
    if (key_)
      RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                    static_cast<DWORD>(std::strlen(text)));
  }
  void WriteNumber(const char* name, DWORD value) const {
    if (key_) RegSetValueEx(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  void WriteGuid(const char* name, const GUID& guid) const {
    // 38 characters (32 digits, 4 dashes, 2 braces) and the terminator.
    char text[39];
    DsGuidToText(guid, text);
    WriteText(name, text);
  }

 private:
  HKEY key_ = nullptr;
};

// The value of one digit, or -1 for anything else, lower-case letters and the terminating zero
// included. ReadHex therefore stops at the end of a short text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `digits` hexadecimal digits at `text`, most significant first.
bool ReadHex(const char* text, int digits, DWORD& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
    // Eight digits fill the DWORD, so more would push the first ones out.
    value = value << 4 | static_cast<DWORD>(d);
  }
  return true;
}

bool IsNullGuid(const GUID& g) { return g == GUID_NULL; }

// Builds the dialog in code and registers it under the module once per process. Later calls do
// nothing, even with another module.
void RegisterTemplate(HINSTANCE module) {
  static std::once_flag once;
  std::call_once(once, [module] {
    const DWORD combo = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_DS_SETUP, "Orvu DirectSound Driver Setup",
                                                      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                      300, 111);
    d.items.push_back({"BUTTON", "OK", IDC_DS_OK, 243, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Cancel", IDC_DS_CANCEL, 243, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"STATIC", "Input:", -1, 15, 24, 41, 8, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "Output:", -1, 15, 49, 41, 8, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"STATIC", "BufferSize:", -1, 15, 74, 41, 8, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"COMBOBOX", "", IDC_DS_INPUT, 63, 22, 152, 82, combo});
    d.items.push_back({"COMBOBOX", "", IDC_DS_OUTPUT, 63, 46, 152, 58, combo});
    d.items.push_back({"COMBOBOX", "", IDC_DS_BUFFERSIZE, 63, 70, 69, 34, combo});
    host::RegisterDialog(module, d);
  });
}

// Selects the entry whose text equals `text` exactly; false when none does.
bool SelectText(HWND combo, const char* text) {
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  char entry[256];
  for (LRESULT i = 0; i < count; ++i) {
    // An entry that would not fit in the buffer with its terminator is passed over, because
    // CB_GETLBTEXT takes no buffer size and would write past the end.
    if (SendMessage(combo, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof entry)) continue;
    SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
    if (std::strcmp(entry, text) == 0) {
      SendMessage(combo, CB_SETCURSEL, i, 0);
      return true;
    }
  }
  return false;
}

// The selected entry's text and index; false without a selection.
bool SelectedText(HWND combo, char* text, int chars, LRESULT& index) {
  std::memset(text, 0, chars);
  index = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // The reported length excludes the terminator, so a text of exactly `chars` characters is
  // already too long and counts as no selection.
  if (index == CB_ERR || SendMessage(combo, CB_GETLBTEXTLEN, index, 0) >= chars) return false;
  SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  return true;
}

// Reads the stored values first, since the selections below are made by comparing list entries
// with them. The record keeps them unchanged so that StoreChoices can tell what the user altered.
void InitDialog(HWND dialog, DsSetupData& data) {
  SettingsKey key;
  DWORD size = 0;
  key.ReadNumber("BufferSize", size);
  data.bufferSize = static_cast<LONG>(size);
  key.ReadText("InName", data.inName, kNameChars);
  key.ReadText("OutName", data.outName, kNameChars);
  data.inCombo = GetDlgItem(dialog, IDC_DS_INPUT);
  data.outCombo = GetDlgItem(dialog, IDC_DS_OUTPUT);
  data.sizeCombo = GetDlgItem(dialog, IDC_DS_BUFFERSIZE);

  char name[kNameChars];
  // "No Driver" takes entry 0 of the input list, which moves each input device one place down:
  // device 0 is entry 1. StoreDevice takes that 1 off again.
  SendMessage(data.inCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDsNoDriver));
  for (LONG i = 0; i < CDdDevice::CountDevices(kOrvuInput); ++i) {
    CDdDevice::GetName(i, kOrvuInput, name, kNameChars);
    SendMessage(data.inCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // Without a match entry 0 is chosen: "No Driver" for the input, and the first device for the
  // output below.
  if (!SelectText(data.inCombo, data.inName)) SendMessage(data.inCombo, CB_SETCURSEL, 0, 0);

  for (LONG i = 0; i < CDdDevice::CountDevices(kOrvuOutput); ++i) {
    CDdDevice::GetName(i, kOrvuOutput, name, kNameChars);
    SendMessage(data.outCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  if (!SelectText(data.outCombo, data.outName)) SendMessage(data.outCombo, CB_SETCURSEL, 0, 0);

  for (const char* text : kSizeTexts) SendMessage(data.sizeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  char stored[16];
  // A stored 0x2000 becomes "2000" and finds its entry. A size with no entry, such as the 0 left
  // by a failed read, selects nothing, and StoreChoices then leaves the stored size alone.
  std::snprintf(stored, sizeof stored, "%X", static_cast<unsigned>(data.bufferSize));
  SelectText(data.sizeCombo, stored);
}

// Stores the chosen device's name and GUID when either differs from what
// is stored: the driver opens the device by its GUID.
void StoreDevice(const SettingsKey& key, DsSetupData& data, HWND combo, _ORVUiomode mode, char* storedName,
                 const char* nameValue, const char* guidValue) {
  char text[kNameChars];
  LRESULT index = CB_ERR;
  if (!SelectedText(combo, text, kNameChars, index)) return;
  GUID guid = kDsNoDeviceGuid;
  // Input entry 0 gives device -1, which skips the lookup and keeps kDsNoDeviceGuid; input entry 2
  // gives device 1. Output entries are device numbers as they stand.
  const LONG device = mode == kOrvuInput ? static_cast<LONG>(index) - 1 : static_cast<LONG>(index);
  if (device >= 0) CDdDevice::GetGuid(device, mode, guid);
  char storedGuidText[40], guidText[39];
  key.ReadText(guidValue, storedGuidText, sizeof storedGuidText);
  DsGuidToText(guid, guidText);
  // The dialog preselects by name alone, so a device that kept its name but has another GUID is
  // caught only by the second comparison. A GUID that could not be read is an empty text here and
  // so counts as different.
  if (std::strcmp(text, storedName) == 0 && std::strcmp(guidText, storedGuidText) == 0) return;
  key.WriteText(nameValue, text);
  key.WriteText(guidValue, guidText);
  data.changed = true;
}

void StoreChoices(DsSetupData& data) {
  SettingsKey key;
  char text[32];
  LRESULT index = CB_ERR;
  if (SelectedText(data.sizeCombo, text, sizeof text, index)) {
    const DWORD size = static_cast<DWORD>(std::strtoul(text, nullptr, 16));
    // Only a changed size within the limits is written. The upper limit 0x8000 doubles to 65536,
    // the largest play buffer LoadDsSettings accepts.
    if (size != static_cast<DWORD>(data.bufferSize) && size >= kMinBufferSize && size <= kMaxBufferSize) {
      key.WriteNumber("BufferSize", size);
      data.changed = true;
    }
  }
  StoreDevice(key, data, data.inCombo, kOrvuInput, data.inName, "InName", "InGUID");
  StoreDevice(key, data, data.outCombo, kOrvuOutput, data.outName, "OutName", "OutGUID");
}

// The dialog's own button ids and the standard IDOK and IDCANCEL are handled alike, because
// Windows sends IDCANCEL for Escape and the close box. Choices are stored before EndDialog, while
// the combo boxes still exist.
INT_PTR CALLBACK DsSetupDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (gSetupData) InitDialog(dialog, *gSetupData);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_DS_OK:
        case IDOK:
          if (gSetupData) StoreChoices(*gSetupData);
          EndDialog(dialog, IDC_DS_OK);
          return TRUE;
        case IDC_DS_CANCEL:
        case IDCANCEL:
          EndDialog(dialog, IDC_DS_CANCEL);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void DsGuidToText(const GUID& g, char* text) {
  std::snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
}

bool DsTextToGuid(const char* text, GUID& guid) {
  // The last digit pair starts at 25 + 2 * 5 = 35, so 37 characters are needed to reach every
  // digit read below.
  if (!text || std::strlen(text) < 37) return false;
  DWORD d1, d2, d3, b;
  if (!ReadHex(text + 1, 8, d1) || !ReadHex(text + 10, 4, d2) || !ReadHex(text + 15, 4, d3)) return false;
  GUID g = {d1, static_cast<WORD>(d2), static_cast<WORD>(d3), {}};
  if (!ReadHex(text + 20, 2, b)) return false;
  g.Data4[0] = static_cast<BYTE>(b);
  if (!ReadHex(text + 22, 2, b)) return false;
  g.Data4[1] = static_cast<BYTE>(b);
  for (int i = 0; i < 6; ++i) {
    if (!ReadHex(text + 25 + 2 * i, 2, b)) return false;
    g.Data4[2 + i] = static_cast<BYTE>(b);
  }
  // Assigned only after all digits were read, so a failure leaves the caller's GUID untouched.
  guid = g;
  return true;
}

// A readable OutName marks the settings as written before; without it the first-use branch runs.
// The device list should already be initialised, as that branch looks for the default devices in
// it.
void LoadDsSettings(_ORVUiomode mode, WAVEFORMATEX& format, GUID& guid, DWORD& playBytes) {
  format = CDdSound::GetStandardFormat();
  guid = GUID_NULL;
  SettingsKey key;
  char text[kNameChars];
  if (key.ReadText("OutName", text, kNameChars)) {
    char guidText[40];
    if (!key.ReadText(mode == kOrvuInput ? "InGUID" : "OutGUID", guidText, sizeof guidText) ||
        !DsTextToGuid(guidText, guid))
      guid = GUID_NULL;
    DWORD size = 0;
    key.ReadNumber("BufferSize", size);
    // Doubled in 64 bits so that a huge stored value cannot wrap into the valid range: 0x80000100
    // would become 0x200 in a DWORD and pass the check.
    const uint64_t bytes = 2ull * size;
    if (bytes >= 256 && bytes <= 65536) {
      playBytes = static_cast<DWORD>(bytes);
      return;
    }
  } else {
    key.WriteGuid("OutGUID", GUID_NULL);
    key.WriteGuid("InGUID", GUID_NULL);
    for (_ORVUiomode m : {kOrvuOutput, kOrvuInput}) {
      for (LONG i = 0; i < CDdDevice::CountDevices(m); ++i) {
        GUID g;
        // Only the entry with the null GUID, DirectSound's default device, gives its name to the
        // settings, matching the null GUIDs just written.
        if (!CDdDevice::GetGuid(i, m, g) || !IsNullGuid(g)) continue;
        CDdDevice::GetName(i, m, text, kNameChars);
        key.WriteText(m == kOrvuOutput ? "OutName" : "InName", text);
      }
    }
  }
  // Reached on first use and when the stored size is out of range. The default is written back, so
  // the next load finds a usable value: 0x4000 per part, 0x8000 for the buffer.
  key.WriteNumber("BufferSize", kDsDefaultBufferSize);
  playBytes = 2 * kDsDefaultBufferSize;
}

void StoreDsOutputGuid(const GUID& guid) {
  SettingsKey key;
  key.WriteGuid("OutGUID", guid);
}

void SetDsResourceModule(HINSTANCE module) { gResourceModule = module; }

bool RunDsSetupDialog(HWND owner) {
  CDdDevice::DdInitialize();
  RegisterTemplate(gResourceModule);
  DsSetupData data;
  // The record lives on this stack frame. That works because DialogBoxParam returns only after the
  // dialog has ended, and the pointer is cleared before the record goes.
  gSetupData = &data;
  DialogBoxParam(gResourceModule, MAKEINTRESOURCE(IDD_DS_SETUP), owner, DsSetupDialog, 0);
  gSetupData = nullptr;
  CDdDevice::DdUninitialize();
  return data.changed;
}
