/*
 * Appends text to a log beside the running program, opening and closing the file for each call.
 * The path is worked out once and kept, and a mutex held for the whole write keeps the entries of
 * different threads from mixing.
 */
#include "trelvo/settings/CrashLog.h"

#include <cstring>
#include <mutex>
#include <string>

#include "host/base/Format.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Time.h"
#include "trelvo/app/ResourceStrings.h"

namespace {

std::mutex gCrashLogMutex;

std::string CrashLogPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut off, so it counts as empty and the result is the
  // relative name "Crash.log".
  std::string p(path, n < MAX_PATH ? n : 0);
  size_t slash = p.find_last_of("\\/");
  p = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  return p + "Crash.log";
}

std::string EntryHeader() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char title[256];
  LoadResString(179, title, sizeof title);
  std::string rule(70, '-');
  return "\r\n\r\n" + rule + "\r\n" +
         host::Format("%s   %02d.%02d.%d  %02d:%02d", title, t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute) + "\r\n" +
         rule + "\r\n";
}

}  // namespace

const char* GetCrashLogPath() {
  static const std::string path = CrashLogPath();
  return path.c_str();
}

int WriteCrashLog(const char* text, int withHeader) {
  std::lock_guard<std::mutex> lock(gCrashLogMutex);
  HANDLE f = CreateFile(GetCrashLogPath(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  // OPEN_ALWAYS keeps an existing file but starts at its front; without this move the new entry
  // would overwrite the oldest one.
  SetFilePointer(f, 0, nullptr, FILE_END);
  std::string out = withHeader ? EntryHeader() : std::string();
  out += text ? text : "";
  out += "\r\n";
  DWORD written = 0;
  WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  return CloseHandle(f) ? 1 : 0;
}
