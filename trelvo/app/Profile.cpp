/*
 * Reads and writes settings as text in INI files through the Win32 profile calls. Accessors
 * without a file argument use the path held in one shared buffer, which ToolbarProfileScope swaps
 * for its lifetime, so the same call can reach another file while such a scope lives. The writers
 * pass their result through Kept, which may show a message but hands the result back unchanged.
 */
#include "trelvo/app/Profile.h"

#include <cstdio>
#include <cstring>

#include "host/base/Config.h"
#include "host/base/Strings.h"
#include "host/base/Errors.h"
#include "host/base/Format.h"
#include "host/kernel/Profile.h"
#include "host/user/MessageBox.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"

#include <strings.h>

namespace {

// Empty means not set yet; ProfilePath then fills in the default.
char gProfilePath[kProfilePathSize];

// An INI value ends at its line end, so a raw CR LF would cut the text. The stored bytes are CR
// and LF with the top bit set: 0x0D becomes 0x8D and 0x0A becomes 0x8A. GetIniCString reverses
// this.
std::string LineBreaksStored(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '\r' && p[1] == '\n') {
      s += '\x8D';
      s += '\x8A';
      ++p;
    } else {
      s += *p;
    }
  }
  return s;
}

bool gSettingsNoticeShown = false;
// A count rather than a flag, so that nested scopes keep the notice back until the last one ends.
int gSettingsSaves = 0;

// A write of the profile `file` (null: the program's): a failure of the
// program's own profile is said once.
BOOL Kept(BOOL ok, LPCSTR file) {
  // A failure inside a SettingsSaveScope does not use up the notice; a later one outside can still
  // show it.
  if (ok || gSettingsNoticeShown || gSettingsSaves > 0) return ok;
  if (file && std::strcmp(file, ProfilePath()) != 0) return ok;
  // Taken before the calls below can change it, and set again at the end for the caller.
  const DWORD why = GetLastError();
  // Set before the box opens, so that a write failing while it is open does not bring up a second
  // one.
  gSettingsNoticeShown = true;
  std::string reason = WriteFailureReason(why);
  if (reason.empty()) reason = host::Format("Error %d", static_cast<int>(why));
  MessageBoxText(host::Format("Quarn Trelvo cannot keep its settings:\n%s\n%s", ProfilePath(), reason.c_str()).c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
  SetLastError(why);
  return ok;
}

}  // namespace

SettingsSaveScope::SettingsSaveScope() { ++gSettingsSaves; }
SettingsSaveScope::~SettingsSaveScope() { --gSettingsSaves; }
namespace profile_test {
void ForgetSettingsNotice() { gSettingsNoticeShown = false; }
}  // namespace profile_test

std::string DefaultProfilePath() { return host::ProgramFolder() + "/" + host::ProgramName() + ".ini"; }

// The pointer stays the same while the text behind it may change, so copy the path to keep it.
char* ProfilePath() {
  if (!gProfilePath[0]) host::CopyBounded(gProfilePath, sizeof gProfilePath, DefaultProfilePath().c_str());
  return gProfilePath;
}

std::string ToolbarProfilePath(const char* profile) {
  std::string p = profile ? profile : "";
  const size_t n = p.size();
  // The case of the extension does not matter: "a.INI" gives "a_TB.ini", while "a.cfg" gives
  // "a.cfg_TB.ini".
  if (n >= 4 && strcasecmp(p.c_str() + n - 4, ".ini") == 0) p.erase(n - 4);
  return p + "_TB.ini";
}

UINT GetIniInt(LPCSTR section, LPCSTR key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, ProfilePath());
}

DWORD GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, ProfilePath());
}

std::string GetIniCString(LPCSTR section, LPCSTR key, LPCSTR defaultValue) {
  char buffer[260];
  GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, ProfilePath());
  std::string s;
  for (const char* p = buffer; *p; ++p) {
    // The casts are needed because plain char may be signed, and 0x8D would then never match.
    if (static_cast<unsigned char>(p[0]) == 0x8D && static_cast<unsigned char>(p[1]) == 0x8A) {
      s += "\r\n";
      ++p;
    } else {
      s += *p;
    }
  }
  return s;
}

BOOL WriteIniInt(LPCSTR section, LPCSTR key, LONG value) { return WriteIniIntTo(section, key, value, nullptr); }

BOOL WriteIniString(LPCSTR section, LPCSTR key, LPCSTR text) {
  // Handled apart because LineBreaksStored reads through its pointer.
  if (!text) return Kept(WritePrivateProfileString(section, key, nullptr, ProfilePath()), nullptr);
  return Kept(WritePrivateProfileString(section, key, LineBreaksStored(text).c_str(), ProfilePath()), nullptr);
}

BOOL WriteIniIntTo(LPCSTR section, LPCSTR key, LONG value, LPCSTR file) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return Kept(WritePrivateProfileString(section, key, text, file ? file : ProfilePath()), file);
}

LONG GetIniIntFrom(LPCSTR section, LPCSTR key, LONG defaultValue, LPCSTR file) {
  char def[32], text[64];
  std::snprintf(def, sizeof def, "%ld", static_cast<long>(defaultValue));
  GetPrivateProfileString(section, key, def, text, sizeof text, file ? file : ProfilePath());
  long v = defaultValue;
  // Text that does not start with a number gives the default; "12abc" gives 12.
  if (std::sscanf(text, "%ld", &v) != 1) v = defaultValue;
  return static_cast<LONG>(v);
}

// Writes the text as it is, without the line break conversion of WriteIniString.
BOOL WriteIniStringTo(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file) {
  return Kept(WritePrivateProfileString(section, key, text, file ? file : ProfilePath()), file);
}

BOOL WriteIniDouble(LPCSTR section, LPCSTR key, double value) {
  char text[64];
  // Keeps six decimals: 0.1234567 is stored as 0.123457.
  std::snprintf(text, sizeof text, "%lf", value);
  return WriteIniString(section, key, text);
}

double GetIniDouble(LPCSTR section, LPCSTR key, double defaultValue) {
  char def[64];
  std::snprintf(def, sizeof def, "%lf", defaultValue);
  const std::string text = GetIniCString(section, key, def);
  double v = defaultValue;
  if (std::sscanf(text.c_str(), "%lf", &v) != 1) v = defaultValue;
  return v;
}

ToolbarProfileScope::ToolbarProfileScope() {
  // ProfilePath fills an empty buffer first, so saved_ holds a real path to restore.
  host::CopyBounded(saved_, sizeof saved_, ProfilePath());
  host::CopyBounded(ProfilePath(), kProfilePathSize, ToolbarProfilePath(saved_).c_str());
}

ToolbarProfileScope::~ToolbarProfileScope() { host::CopyBounded(ProfilePath(), kProfilePathSize, saved_); }
