// The program's profile file and its accessors: every settings access of
// the program reads and writes the file that ProfilePath names at that
// moment (the toolbar code points it at the toolbar file for a while).
#pragma once

#include <string>

#include "host/base/Types.h"

constexpr size_t kProfilePathSize = 260;

// The path buffer: the program's own folder and name with ".ini" until
// someone points it elsewhere.
char* ProfilePath();
// The default path: the program's folder, name and ".ini".
std::string DefaultProfilePath();
// The toolbar file beside the profile file: ".ini" replaced by "_TB.ini".
std::string ToolbarProfilePath(const char* profile);

UINT GetIniInt(LPCSTR section, LPCSTR key, int defaultValue);
// Copies the text into the buffer; returns the number of characters.
DWORD GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
// The text (up to 259 characters) with each byte pair 0x8D 0x8A turned back
// into CR LF.
std::string GetIniCString(LPCSTR section, LPCSTR key, LPCSTR defaultValue);
BOOL WriteIniInt(LPCSTR section, LPCSTR key, LONG value);
// Stores CR LF as the bytes 0x8D 0x8A; a null text deletes the key.
BOOL WriteIniString(LPCSTR section, LPCSTR key, LPCSTR text);
BOOL WriteIniIntTo(LPCSTR section, LPCSTR key, LONG value, LPCSTR file);
LONG GetIniIntFrom(LPCSTR section, LPCSTR key, LONG defaultValue, LPCSTR file);
BOOL WriteIniStringTo(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file);
BOOL WriteIniDouble(LPCSTR section, LPCSTR key, double value);
double GetIniDouble(LPCSTR section, LPCSTR key, double defaultValue);

// The first write to the program's profile that fails during a run says
// so, once, naming the file and the reason: the settings are not kept.
// While a SettingsSaveScope lives (the save of all settings, which reports
// its own failure) nothing is said.
class SettingsSaveScope {
 public:
  SettingsSaveScope();
  ~SettingsSaveScope();
  SettingsSaveScope(const SettingsSaveScope&) = delete;
  SettingsSaveScope& operator=(const SettingsSaveScope&) = delete;
};
namespace profile_test {
// Lets the next failed write say it again.
void ForgetSettingsNotice();
}  // namespace profile_test

// Points ProfilePath at the toolbar file while it lives.
class ToolbarProfileScope {
 public:
  ToolbarProfileScope();
  ~ToolbarProfileScope();
  ToolbarProfileScope(const ToolbarProfileScope&) = delete;
  ToolbarProfileScope& operator=(const ToolbarProfileScope&) = delete;

 private:
  char saved_[kProfilePathSize];
};
