// The table of registered names behind RegisterWindowMessage and
// RegisterClipboardFormat. It lives in a file of the configuration's run
// folder, one name a line, locked while it is read or extended, so that the
// programs of the suite give a name the same number.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/user/Clipboard.h"

namespace host::user {
namespace {

constexpr UINT kFirst = 0xC000;
constexpr size_t kMaxNames = 0x4000;
constexpr size_t kMaxName = 255;

std::mutex gMutex;
std::vector<std::string>& Names() {
  static auto* names = new std::vector<std::string>;
  return *names;
}
std::string gLoadedFrom;
bool gEndsInNewline = true;  // false: the file's last line is unfinished

std::string TablePath() { return host::ConfigFolder("run") + "/registered-names"; }

// Reads the file's names into the cache (fd locked by the caller). Lines
// that are too long, empty or unfinished still take their number, so that
// numbers never shift.
void ReadAll(int fd) {
  std::string data;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > kMaxNames * (kMaxName + 2)) break;
  }
  std::vector<std::string> names;
  size_t start = 0;
  gEndsInNewline = true;
  while (start < data.size() && names.size() < kMaxNames) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) {
      // A line left unfinished (a writer that died, a damaged file) counts
      // as a name; the next name added starts on a line of its own.
      names.push_back(data.substr(start, kMaxName));
      gEndsInNewline = false;
      break;
    }
    names.push_back(data.substr(start, std::min(end - start, kMaxName)));
    start = end + 1;
  }
  Names() = names;
}

int Find(const std::string& name) {
  for (size_t i = 0; i < Names().size(); ++i)
    if (host::EqualNoCase(Names()[i], name)) return static_cast<int>(i);
  return -1;
}

UINT Register(LPCSTR name) {
  if (!name || IS_INTRESOURCE(name) || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string n = name;
  if (n.size() > kMaxName || n.find_first_of("\r\n") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  std::string path = TablePath();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Without the shared table the numbers hold within this program only.
    int i = Find(n);
    if (i >= 0) return kFirst + static_cast<UINT>(i);
    if (Names().size() >= kMaxNames) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    Names().push_back(n);
    return kFirst + static_cast<UINT>(Names().size() - 1);
  }
  flock(fd, LOCK_EX);
  ReadAll(fd);
  gLoadedFrom = path;
  int i = Find(n);
  UINT result = 0;
  if (i >= 0) {
    result = kFirst + static_cast<UINT>(i);
  } else if (Names().size() < kMaxNames) {
    std::string line = (gEndsInNewline ? "" : "\n") + n + "\n";
    lseek(fd, 0, SEEK_END);
    if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      Names().push_back(n);
      result = kFirst + static_cast<UINT>(Names().size() - 1);
    } else {
      SetLastError(ERROR_WRITE_FAULT);
    }
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  flock(fd, LOCK_UN);
  close(fd);
  return result;
}

}  // namespace

std::string RegisteredName(UINT id) {
  if (id < kFirst) return {};
  std::lock_guard<std::mutex> lock(gMutex);
  size_t index = id - kFirst;
  if (index >= Names().size() || gLoadedFrom != TablePath()) {
    int fd = open(TablePath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      flock(fd, LOCK_SH);
      ReadAll(fd);
      gLoadedFrom = TablePath();
      flock(fd, LOCK_UN);
      close(fd);
    }
  }
  return index < Names().size() ? Names()[index] : std::string();
}

}  // namespace host::user

UINT RegisterWindowMessage(LPCSTR name) { return host::user::Register(name); }

UINT RegisterClipboardFormat(LPCSTR name) { return host::user::Register(name); }

int GetClipboardFormatName(UINT format, LPSTR buffer, int max) {
  if (!buffer || max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = host::user::RegisteredName(format);
  if (name.empty()) {
    buffer[0] = '\0';
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  host::CopyBounded(buffer, static_cast<size_t>(max), name);
  return static_cast<int>(std::strlen(buffer));
}
