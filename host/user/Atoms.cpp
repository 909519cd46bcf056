// The table lives in a file of the configuration's run folder, one entry a
// line ("<count> <name>", "0" for a free entry), locked while it is read and
// rewritten, so that every program of the user sees the same atoms.
#include "host/user/Atoms.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/base/Strings.h"

namespace {

// The atom of an entry is kFirst plus its index in the table, so an entry must never move while it
// is in use.
constexpr unsigned kFirst = 0xC000;
// The last index gives 0xC000 + 0x3FFF = 0xFFFF, the largest value a 16-bit atom can hold.
constexpr size_t kMaxEntries = 0x4000;
constexpr size_t kMaxName = 255;

// A count of 0 marks a free slot, which a later add may take over.
struct Entry {
  unsigned long count = 0;
  std::string name;
};

// Makes the threads of this process take turns, as the file lock does for processes. It is taken
// before a Table is made, so the file is closed again before the mutex is released.
std::mutex gMutex;

// The locked table file; closing it releases the lock.
class Table {
 public:
  // Reading takes a shared lock and does not create the file, so before the first add Open() is
  // false and lookups find nothing. Writing creates the file for this user alone and locks out the
  // others until the destructor runs. The entries are read under the lock, so they stay current
  // for as long as the object lives.
  explicit Table(bool write) {
    const std::string path = host::ConfigFolder("run") + "/global-atoms";
    fd_ = ::open(path.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    ::flock(fd_, write ? LOCK_EX : LOCK_SH);
    Read();
  }
  ~Table() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }
  std::vector<Entry>& Entries() { return entries_; }

  // Rewrites the whole table in place, which needs an object constructed for writing. The offsets
  // are given explicitly because Read has already moved the file position.
  bool Write() {
    std::string data;
    for (const Entry& e : entries_) {
      data += std::to_string(e.count);
      // A free slot is written as a bare "0", which keeps its line and with it the numbers of the
      // entries after it.
      if (e.count) data += " " + e.name;
      data += "\n";
    }
    if (::ftruncate(fd_, 0) != 0) return false;
    size_t done = 0;
    while (done < data.size()) {
      // A write may take only part of the data; the loop goes on from where it stopped.
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // A damaged line stays an entry of its own (free), so that the numbers of
  // the others never shift.
  void Read() {
    std::string data;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      // Room for a full table with 24 bytes a line besides the name, about 4.5 MB. It keeps an
      // oversized file from filling the memory.
      if (data.size() > kMaxEntries * (kMaxName + 24)) break;
    }
    size_t start = 0;
    while (start < data.size() && entries_.size() < kMaxEntries) {
      size_t end = data.find('\n', start);
      // A last line without a newline still counts as an entry.
      if (end == std::string::npos) end = data.size();
      const std::string line = data.substr(start, end - start);
      start = end + 1;
      Entry e;
      char* rest = nullptr;
      const unsigned long count = std::strtoul(line.c_str(), &rest, 10);
      // For "3 Foo" the number ends at the blank, giving count 3 and name "Foo". A line without a
      // number, a blank or a name of valid length leaves the entry free.
      if (rest && rest != line.c_str() && *rest == ' ' && count > 0 && std::strlen(rest + 1) > 0 &&
          std::strlen(rest + 1) <= kMaxName) {
        e.count = count;
        e.name = rest + 1;
      }
      entries_.push_back(e);
    }
  }

  int fd_ = -1;
  std::vector<Entry> entries_;
};

// An integer atom written as "#123"; 0 when the name is none.
ATOM IntegerAtom(LPCSTR name) {
  // Such a pointer is a small number and not an address, so it must not be read through.
  if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  if (name[0] != '#' || !name[1]) return 0;
  unsigned long v = 0;
  for (const char* c = name + 1; *c; ++c) {
    // Testing v before it is multiplied keeps it below 655360, however many digits follow.
    // "#49151" gives 0xBFFF, while "#49152" reaches the string atoms and gives 0.
    if (*c < '0' || *c > '9' || v > 0xFFFF) return 0;
    v = v * 10 + static_cast<unsigned long>(*c - '0');
  }
  return v >= 1 && v < kFirst ? static_cast<ATOM>(v) : 0;
}

// The order of the two tests matters: name[0] may be read only when name is a real address.
bool IsIntegerAtomName(LPCSTR name) { return IS_INTRESOURCE(name) || name[0] == '#'; }

// Skips free slots; gives the index, or -1 when no entry in use has the name.
int Find(std::vector<Entry>& entries, const std::string& name) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].count && host::EqualNoCase(entries[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool ValidName(LPCSTR name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  // A line break would split the entry in the file and shift the number of each one after it.
  return n > 0 && n <= kMaxName && !std::strchr(name, '\n') && !std::strchr(name, '\r');
}

}  // namespace

ATOM GlobalAddAtom(LPCSTR name) {
  // Must come before ValidName, which would take the length of a number passed as a pointer.
  if (name && IsIntegerAtomName(name)) {
    const ATOM a = IntegerAtom(name);
    if (!a) SetLastError(ERROR_INVALID_PARAMETER);
    return a;
  }
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  Table t(true);
  if (!t.Open()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::vector<Entry>& entries = t.Entries();
  int i = Find(entries, name);
  if (i >= 0) {
    ++entries[static_cast<size_t>(i)].count;
  } else {
    // Takes the first free slot before growing the table; i turning non-negative ends the loop.
    for (size_t j = 0; j < entries.size() && i < 0; ++j)
      if (!entries[j].count) i = static_cast<int>(j);
    if (i < 0) {
      if (entries.size() >= kMaxEntries) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      entries.emplace_back();
      i = static_cast<int>(entries.size() - 1);
    }
    entries[static_cast<size_t>(i)] = Entry{1, name};
  }
  // Still under both locks, so no other program can add or delete between the read and the write.
  if (!t.Write()) {
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  // The entry at index 2, for example, is atom 0xC002.
  return static_cast<ATOM>(kFirst + static_cast<unsigned>(i));
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom && atom < kFirst) return 0;  // integer atoms are not stored
  std::lock_guard<std::mutex> lock(gMutex);
  Table t(true);
  std::vector<Entry>& entries = t.Entries();
  const size_t i = static_cast<size_t>(atom) - kFirst;
  // For atom 0 the subtraction above wraps round, so !atom is tested before the index is used.
  if (!atom || !t.Open() || i >= entries.size() || !entries[i].count) {
    SetLastError(ERROR_INVALID_HANDLE);
    return atom;
  }
  // A slot freed in the middle stays, so that the later atoms keep their numbers; the loop below
  // drops free slots at the end alone.
  if (--entries[i].count == 0) entries[i].name.clear();
  while (!entries.empty() && !entries.back().count) entries.pop_back();
  if (!t.Write()) {
    SetLastError(ERROR_WRITE_FAULT);
    return atom;
  }
  return 0;
}

ATOM GlobalFindAtom(LPCSTR name) {
  if (name && IsIntegerAtomName(name)) return IntegerAtom(name);
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  Table t(false);
  // A table that cannot be opened counts as one without the name.
  const int i = t.Open() ? Find(t.Entries(), name) : -1;
  if (i < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return static_cast<ATOM>(kFirst + static_cast<unsigned>(i));
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
  if (!buffer || size <= 0 || !atom) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name;
  if (atom < kFirst) {
    // Integer atoms have no entry, so the text is made from the value: 123 gives "#123".
    name = "#" + std::to_string(atom);
  } else {
    std::lock_guard<std::mutex> lock(gMutex);
    Table t(false);
    const size_t i = static_cast<size_t>(atom) - kFirst;
    if (!t.Open() || i >= t.Entries().size() || !t.Entries()[i].count) {
      buffer[0] = '\0';
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    name = t.Entries()[i].name;
  }
  host::CopyBounded(buffer, static_cast<size_t>(size), name);
  // Counts what reached the buffer, which is less than the full name when the name was cut.
  return static_cast<UINT>(std::strlen(buffer));
}
