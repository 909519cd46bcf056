/*
 * Keeps a registry as folders on disk: each key is a folder below one of four roots, and its
 * values are lines of a text file inside it. Calls turn a handle into a Key with Resolve, follow
 * sub-key paths with Descend and read the disk afresh through ListSubKeys and LoadValues. Value
 * changes run through ChangeValues, which loads, edits and saves under TreeLock; creating and
 * deleting keys takes the same lock, while readers take none. A handle stands for a table entry
 * with the folder names and the folder's identity, which Resolve compares at each use.
 */
#include "host/kernel/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"

namespace host {
namespace {

// IsPredefined computes the index from the handle, 0x80000000 being entry 0 and 0x80000003 entry
// 3, so the order must stay. The strings are also the names of the root folders on disk.
const char* const kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
const char kValuesFile[] = "%values";
constexpr size_t kMaxKeyName = 255;
constexpr off_t kMaxValuesFile = 64 << 20;

// The folders are in the encoded spelling found on disk, not the caller's, so FolderOf can join
// them without escaping anything again.
struct Key {
  int root = 0;
  std::vector<std::string> folders;  // folder names below the root
  REGSAM access = 0;
  // The identity of the key's folder, so that a handle to a deleted key
  // never reaches a later key of the same name.
  dev_t dev = 0;
  ino_t ino = 0;
  // Birth time in nanoseconds, or 0 where the file system reports none. It tells two folders apart
  // when an inode number is used a second time.
  int64_t born = 0;
};

bool Identify(const std::string& folder, dev_t* dev, ino_t* ino, int64_t* born) {
  struct statx sx;
  if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return false;
  *dev = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
  *ino = sx.stx_ino;
  *born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec * 1000000000LL + sx.stx_btime.tv_nsec : 0;
  return true;
}

// Made on first use, so it does not depend on the order in which static objects are set up.
HandleTable<Key>& Keys() {
  static HandleTable<Key> table(HandleTag::Registry);
  return table;
}

// In-process writers; flock serialises processes.
std::mutex gWriteMutex;

class TreeLock {
 public:
  // Must not be nested: a second TreeLock in the same thread would lock gWriteMutex twice. The
  // mutex is taken before the file lock.
  TreeLock() : guard_(gWriteMutex) {
    std::string path = ConfigFolder("registry") + "/.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~TreeLock() {
    // Closing the file releases the flock. guard_ is let go only after this body, so the next
    // thread of this process finds the file lock already given up.
    if (fd_ >= 0) ::close(fd_);
  }
  TreeLock(const TreeLock&) = delete;
  TreeLock& operator=(const TreeLock&) = delete;

 private:
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// ---- Names on disk -----------------------------------------------------------

// A key name (code page 1252) as a folder name: UTF-8 with '%' and '/'
// escaped, and "." and ".." spelled out, so every key name is a valid and
// distinct folder name and no key can be called like the values file.
std::string EncodeName(const std::string& ansi) {
  if (ansi == ".") return "%2E";
  if (ansi == "..") return "%2E%2E";
  std::string out;
  // Each '%' in the result begins an escape, which lets DecodeName undo it: "a/b%" becomes
  // "a%2Fb%25".
  for (char c : AnsiToUtf8(ansi)) {
    if (c == '%')
      out += "%25";
    else if (c == '/')
      out += "%2F";
    else
      out += c;
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The escapes are undone on the UTF-8 bytes, before the conversion to code page 1252. A '%'
// without two hexadecimal digits behind it is kept as it stands.
std::string DecodeName(const std::string& folder) {
  std::string out;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == '%' && i + 2 < folder.size() && Hex(folder[i + 1]) >= 0 && Hex(folder[i + 2]) >= 0) {
      out += static_cast<char>(Hex(folder[i + 1]) * 16 + Hex(folder[i + 2]));
      i += 2;
    } else {
      out += folder[i];
    }
  }
  return Utf8ToAnsi(out);
}

// Asks for the folder on each call, so a predefined key can be used before anything was ever
// stored below it.
std::string RootFolder(int root) {
  std::string f = ConfigFolder("registry") + "/" + kRoots[root];
  MakeFolders(f, 0700);
  return f;
}

std::string FolderOf(const Key& k) {
  std::string f = RootFolder(k.root);
  for (const std::string& s : k.folders) f += "/" + s;
  return f;
}

struct SubKey {
  std::string name;    // code page 1252
  std::string folder;  // on disk
};

// Sorted by name ignoring case and then by folder name, since readdir promises no order and
// RegEnumKeyEx needs the same one at each call. A folder that cannot be opened gives an empty
// list.
std::vector<SubKey> ListSubKeys(const std::string& folder) {
  std::vector<SubKey> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    // Skips just "." and ".."; other folders whose names begin with a dot are keys.
    if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
    struct stat st;
    std::string path = folder + "/" + e->d_name;
    // lstat does not follow links, so a link to a folder is not a key. The values file drops out
    // here too.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    out.push_back(SubKey{DecodeName(e->d_name), e->d_name});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const SubKey& a, const SubKey& b) {
    int c = CompareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.folder < b.folder;
  });
  return out;
}

// The folder of a sub-key (ignoring case), or "" when there is none.
std::string FindSubKey(const std::string& folder, const std::string& name) {
  // The direct lookup spares a listing when the spelling fits, and lets the exact name win where
  // two folders differ only in case.
  std::string exact = EncodeName(name);
  struct stat st;
  if (::lstat((folder + "/" + exact).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return exact;
  for (const SubKey& s : ListSubKeys(folder))
    if (EqualNoCase(s.name, name)) return s.folder;
  return "";
}

// Empty parts are dropped, so "\A\\B\" gives A and B. A null or empty path gives no parts, which
// stands for the starting key itself.
std::vector<std::string> SplitKeyPath(const char* path) {
  std::vector<std::string> parts;
  if (!path) return parts;
  std::string cur;
  for (const char* p = path;; ++p) {
    if (*p == '\\' || *p == '\0') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return parts;
}

bool IsPredefined(HKEY key, int* root) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  if (v < 0x80000000u || v > 0x80000003u) return false;
  *root = static_cast<int>(v - 0x80000000u);
  return true;
}

// The key behind a handle; ERROR_KEY_DELETED when its folder is gone.
LONG Resolve(HKEY handle, Key* out) {
  int root;
  // Predefined keys have no table entry. They get full access, and no identity is compared.
  if (IsPredefined(handle, &root)) {
    out->root = root;
    out->folders.clear();
    out->access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  // The shared_ptr keeps the entry alive during the check and the caller receives a copy, so
  // another thread may close the handle meanwhile.
  std::shared_ptr<Key> k = Keys().Get(reinterpret_cast<uintptr_t>(handle));
  if (!k) return ERROR_INVALID_HANDLE;
  dev_t dev;
  ino_t ino;
  int64_t born;
  if (!Identify(FolderOf(*k), &dev, &ino, &born) || dev != k->dev || ino != k->ino || born != k->born)
    return ERROR_KEY_DELETED;
  *out = *k;
  return ERROR_SUCCESS;
}

// All bits of `needed` must be granted, not just one of them.
bool Allowed(const Key& k, REGSAM needed) { return (k.access & needed) == needed; }

// The new handle gets the access asked for, in place of the one in `base`. The folder's identity
// is taken at this moment, and later Resolve calls compare with it.
LONG NewHandle(const Key& base, REGSAM access, PHKEY result) {
  auto k = std::make_shared<Key>(base);
  k->access = access == 0x02000000u ? KEY_ALL_ACCESS : access;  // MAXIMUM_ALLOWED
  if (!Identify(FolderOf(*k), &k->dev, &k->ino, &k->born)) return ERROR_FILE_NOT_FOUND;
  uintptr_t h = Keys().Add(k);
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *result = reinterpret_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

// Walks `parts` below `k`; false when a key is missing.
bool Descend(Key& k, const std::vector<std::string>& parts) {
  // k grows with each part found, so after a failure it names the deepest key reached and not the
  // starting one. RegCreateKeyEx therefore tries with a copy.
  for (const std::string& part : parts) {
    std::string f = FindSubKey(FolderOf(k), part);
    if (f.empty()) return false;
    k.folders.push_back(f);
  }
  return true;
}

// ---- Values files ------------------------------------------------------------

struct ValueLine {
  // When false, the fields from name on may be half filled and must not be used. SaveValues writes
  // only raw, so a change to name, type or data reaches the disk only if raw is built again with
  // FormatValue.
  bool parsed = false;
  std::string raw;  // the line as read (kept for lines that are not touched)
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct Values {
  std::vector<ValueLine> lines;
  // When false, ChangeValues refuses to save, as it would put an incomplete list in place of the
  // full file.
  bool readable = true;
  struct timespec mtime {};
};

// Control characters are escaped because a line break in a name or text would split the line in
// the file. The letter a, a line feed and a quote are written as "a\x0A\"".
std::string QuoteText(const std::string& ansi) {
  std::string out = "\"";
  for (char c : AnsiToUtf8(ansi)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text at s[*i]; false when it is not well formed.
bool UnquoteText(const std::string& s, size_t* i, std::string* ansi) {
  // On success *i ends up just behind the closing quote, where the caller goes on reading. On
  // failure *i and *ansi are left as they were.
  if (*i >= s.size() || s[*i] != '"') return false;
  std::string utf8;
  for (size_t p = *i + 1; p < s.size(); ++p) {
    char c = s[p];
    if (c == '"') {
      *i = p + 1;
      *ansi = Utf8ToAnsi(utf8);
      return true;
    }
    if (c != '\\') {
      utf8 += c;
      continue;
    }
    if (++p >= s.size()) return false;
    if (s[p] == '\\' || s[p] == '"') {
      utf8 += s[p];
    } else if (s[p] == 'x' && p + 2 < s.size() && Hex(s[p + 1]) >= 0 && Hex(s[p + 2]) >= 0) {
      // The escape gives one byte of UTF-8, so the conversion to code page 1252 has to wait for
      // the closing quote.
      utf8 += static_cast<char>(Hex(s[p + 1]) * 16 + Hex(s[p + 2]));
      p += 2;
    } else {
      return false;
    }
  }
  return false;
}

// Uses a readable form when the data has the shape that its type promises. Anything else, such as
// a REG_SZ without its final zero or a REG_DWORD of two bytes, is written as plain bytes with the
// type number.
std::string FormatValue(const ValueLine& v) {
  std::string line = v.name.empty() ? "@" : QuoteText(v.name);
  line += "=";
  const std::string& d = v.data;
  // Exactly one zero byte, at the very end. The quoted form leaves it out and ParseValue adds it
  // again.
  bool text = !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1;
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && text)
    return line + (v.type == REG_SZ ? "sz:" : "expand:") + QuoteText(d.substr(0, d.size() - 1));
  if (v.type == REG_DWORD && d.size() == 4) {
    // The first byte is the lowest: 10 27 00 00 becomes dword:00002710. The casts to uint8_t keep
    // bytes from 80 upwards from being sign-extended.
    uint32_t n = static_cast<uint8_t>(d[0]) | (static_cast<uint8_t>(d[1]) << 8) | (static_cast<uint8_t>(d[2]) << 16) |
                 (static_cast<uint32_t>(static_cast<uint8_t>(d[3])) << 24);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return line + buf;
  }
  // Asks for at least one string and no double zero before the end. "a\0b\0\0" becomes
  // multi:"a","b", while an empty list goes to the hex form.
  if (v.type == REG_MULTI_SZ && d.size() >= 3 && d.substr(d.size() - 2) == std::string("\0\0", 2) &&
      d.find(std::string("\0\0", 2)) == d.size() - 2 && d[0] != '\0') {
    line += "multi:";
    size_t start = 0;
    // The bound leaves out the last zero, which closes the list, so no empty item is written for
    // it.
    while (start < d.size() - 1) {
      size_t z = d.find('\0', start);
      if (start) line += ",";
      line += QuoteText(d.substr(start, z - start));
      start = z + 1;
    }
    return line;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "hex(%u):", static_cast<unsigned>(v.type));
  line += buf;
  // REG_BINARY with the bytes 0A FF gives hex(3):0a,ff. Empty data leaves nothing behind the
  // colon.
  for (size_t i = 0; i < d.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<uint8_t>(d[i]));
    line += buf;
  }
  return line;
}

// Reads the forms that FormatValue writes. False is no error for the file: LoadValues keeps such a
// line in raw, so comments and unknown forms survive a save.
bool ParseValue(const std::string& s, ValueLine* v) {
  size_t i = 0;
  if (s.empty() || s[0] == ';' || s.find('\0') != std::string::npos) return false;
  if (s[0] == '@') {
    v->name.clear();
    i = 1;
  } else if (!UnquoteText(s, &i, &v->name)) {
    return false;
  }
  if (i >= s.size() || s[i] != '=') return false;
  std::string rest = s.substr(i + 1);
  auto startsWith = [&](const char* p) { return rest.compare(0, std::strlen(p), p) == 0; };
  if (startsWith("sz:") || startsWith("expand:")) {
    v->type = startsWith("sz:") ? REG_SZ : REG_EXPAND_SZ;
    size_t p = rest.find(':') + 1;
    std::string text;
    // UnquoteText moves p behind the closing quote; if anything follows there, the line is not
    // accepted.
    if (!UnquoteText(rest, &p, &text) || p != rest.size()) return false;
    v->data = text + std::string(1, '\0');
    return true;
  }
  if (startsWith("dword:")) {
    std::string digits = rest.substr(6);
    if (digits.size() != 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      if (Hex(c) < 0) return false;
      n = n * 16 + static_cast<uint32_t>(Hex(c));
    }
    v->type = REG_DWORD;
    v->data.clear();
    // Puts the lowest byte first, as FormatValue expects it.
    for (int b = 0; b < 4; ++b) v->data += static_cast<char>((n >> (8 * b)) & 0xFF);
    return true;
  }
  if (startsWith("multi:")) {
    size_t p = 6;
    v->type = REG_MULTI_SZ;
    v->data.clear();
    while (p < rest.size()) {
      std::string item;
      if (!UnquoteText(rest, &p, &item)) return false;
      v->data += item;
      v->data += '\0';
      // Steps over the comma between two items; another character there rejects the line.
      if (p < rest.size() && rest[p++] != ',') return false;
    }
    v->data += '\0';
    return true;
  }
  if (startsWith("hex(")) {
    size_t close = rest.find("):");
    // "hex(" is 4 characters long, so a bracket at 4 means that the type number is missing.
    if (close == std::string::npos || close == 4) return false;
    uint64_t type = 0;
    for (size_t p = 4; p < close; ++p) {
      // The limit is tested before each further digit, so the 64-bit number cannot overflow
      // however many digits follow. The test behind the loop catches the last digit.
      if (rest[p] < '0' || rest[p] > '9' || type > 0xFFFFFFFFu) return false;
      type = type * 10 + static_cast<uint64_t>(rest[p] - '0');
    }
    if (type > 0xFFFFFFFFu) return false;
    v->type = static_cast<DWORD>(type);
    v->data.clear();
    for (size_t p = close + 2; p < rest.size();) {
      if (p + 1 >= rest.size() || Hex(rest[p]) < 0 || Hex(rest[p + 1]) < 0) return false;
      v->data += static_cast<char>(Hex(rest[p]) * 16 + Hex(rest[p + 1]));
      p += 2;
      if (p < rest.size() && rest[p++] != ',') return false;
    }
    return true;
  }
  return false;
}

std::string ValuesPath(const Key& k) { return FolderOf(k) + "/" + kValuesFile; }

Values LoadValues(const Key& k) {
  Values vals;
  std::string path = ValuesPath(k);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No values file simply means a key without values. Other failures must not look the same, or
    // the next change would overwrite values that could not be read.
    vals.readable = errno == ENOENT;
    return vals;
  }
  struct stat st;
  std::string bytes;
  if (::fstat(fd, &st) != 0 || st.st_size > kMaxValuesFile) {
    ::close(fd);
    vals.readable = false;
    return vals;
  }
  vals.mtime = st.st_mtim;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) vals.readable = false;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > static_cast<size_t>(kMaxValuesFile)) {
      vals.readable = false;
      break;
    }
  }
  ::close(fd);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    ValueLine line;
    // raw is kept without its '\n'. SaveValues adds one to each line, also to a last line that had
    // none.
    line.raw = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    line.parsed = ParseValue(line.raw, &line);
    vals.lines.push_back(std::move(line));
  }
  return vals;
}

LONG SaveValues(const Key& k, const Values& vals) {
  std::string out;
  for (const ValueLine& l : vals.lines) out += l.raw + "\n";
  return WriteFileAtomically(ValuesPath(k), out) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// The pointer leads into vals.lines, so it holds only while vals lives unchanged. An empty name
// finds the default value, which is written as "@" in the file.
const ValueLine* FindValue(const Values& vals, const std::string& name) {
  for (const ValueLine& l : vals.lines)
    if (l.parsed && EqualNoCase(l.name, name)) return &l;
  return nullptr;
}

// The values of a key, one per name (the first line counts), sorted.
std::vector<const ValueLine*> SortedValues(const Values& vals) {
  // These pointers depend on vals in the same way as the result of FindValue.
  std::vector<const ValueLine*> out;
  for (const ValueLine& l : vals.lines) {
    if (!l.parsed) continue;
    bool seen = false;
    for (const ValueLine* o : out) seen = seen || EqualNoCase(o->name, l.name);
    if (!seen) out.push_back(&l);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ValueLine* a, const ValueLine* b) { return CompareNoCase(a->name, b->name) < 0; });
  return out;
}

// Copies data to a caller's buffer with the registry's size rules.
LONG PutData(const std::string& data, LPBYTE buffer, LPDWORD size) {
  // Without a size nothing is reported, and without a buffer only the size is. If the buffer is
  // too small nothing is copied, and *size tells how much is needed.
  if (buffer && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(data.size());
  if (buffer && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (buffer) std::memcpy(buffer, data.data(), data.size());
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name to a caller's buffer of *length characters (terminator included).
LONG PutName(const std::string& name, LPSTR buffer, LPDWORD length) {
  if (!buffer || !length) return ERROR_INVALID_PARAMETER;
  // An equal length is too short as well, because of the terminator: "abc" needs a *length of 4,
  // and 3 is given back. On failure *length is not changed, unlike the size in PutData.
  if (*length <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

FILETIME FolderTime(const std::string& path) {
  struct stat st;
  // Zero is not later than any other time, so RegQueryInfoKey keeps the folder's time when there
  // is no values file.
  if (::stat(path.c_str(), &st) != 0) return FILETIME{0, 0};
  return UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

LONG ChangeValues(HKEY handle, REGSAM needed, const std::function<LONG(Values&)>& change) {
  Key k;
  if (LONG r = Resolve(handle, &k)) return r;
  if (!Allowed(k, needed)) return ERROR_ACCESS_DENIED;
  TreeLock lock;
  // Resolved a second time because the key may have been deleted while this thread waited for the
  // lock. The first time lets a bad handle or missing access fail without waiting.
  if (LONG r = Resolve(handle, &k)) return r;
  Values vals = LoadValues(k);
  if (!vals.readable) return ERROR_CANTWRITE;
  // An error from `change` ends the call here, with nothing written.
  if (LONG r = change(vals)) return r;
  return SaveValues(k, vals);
}
}  // namespace
}  // namespace host

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  // An empty or null subKey gives no parts, so the result is a second handle to the same key with
  // an access of its own.
  if (!host::Descend(k, host::SplitKeyPath(subKey))) return ERROR_FILE_NOT_FOUND;
  return host::NewHandle(k, access, result);
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // The caller gets back the very handle it passed and not a new one, so unless it is predefined,
  // closing the result closes `key` too.
  if (!subKey || !*subKey) {
    host::Key k;
    if (LONG r = host::Resolve(key, &k)) return r;
    *result = key;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  std::vector<std::string> parts = host::SplitKeyPath(subKey);
  // Checked before the first folder is made, so that an overlong part does not leave half of the
  // path behind.
  for (const std::string& p : parts)
    if (p.size() > host::kMaxKeyName) return ERROR_INVALID_PARAMETER;
  bool created = false;
  {
    // Tries without the lock first: if the whole path exists, neither the lock nor
    // KEY_CREATE_SUB_KEY is needed.
    host::Key probe = k;
    if (!host::Descend(probe, parts)) {
      if (!host::Allowed(k, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      host::TreeLock lock;
      // Starts again from k, since other writers may have made some of the parts before the lock
      // was obtained. For "A\B\C" with only A present, B and C are made and `created` is set.
      for (const std::string& part : parts) {
        std::string folder = host::FolderOf(k);
        std::string f = host::FindSubKey(folder, part);
        if (f.empty()) {
          f = host::EncodeName(part);
          if (::mkdir((folder + "/" + f).c_str(), 0700) != 0 && errno != EEXIST) return ERROR_CANTWRITE;
          created = true;
        }
        k.folders.push_back(f);
      }
    } else {
      k = probe;
    }
  }
  if (LONG r = host::NewHandle(k, access, result)) return r;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!subKey || !*subKey) {
    host::Key k;
    if (LONG r = host::Resolve(key, &k)) return r;
    *result = key;
    return ERROR_SUCCESS;
  }
  return RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  int root;
  if (host::IsPredefined(key, &root)) return ERROR_SUCCESS;
  return host::Keys().Remove(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  if (!host::Allowed(k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  host::Values vals = host::LoadValues(k);
  const host::ValueLine* v = host::FindValue(vals, name ? name : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Set before the data is copied, so the caller learns the type even with ERROR_MORE_DATA.
  if (type) *type = v->type;
  return host::PutData(v->data, data, size);
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::string n = name ? name : "";
  // The bytes are taken as they are: size has to count the terminator of a string, and none is
  // added here.
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  return host::ChangeValues(key, KEY_SET_VALUE, [&](host::Values& vals) -> LONG {
    host::ValueLine line;
    line.parsed = true;
    line.name = n;
    line.type = type;
    line.data = bytes;
    line.raw = host::FormatValue(line);
    // The first match is the one that FindValue returns, so this line is replaced and later
    // duplicates stay hidden. It keeps its place and the old spelling of its name, for which raw
    // must be formatted again.
    for (host::ValueLine& l : vals.lines) {
      if (l.parsed && host::EqualNoCase(l.name, n)) {
        line.name = l.name;
        line.raw = host::FormatValue(line);
        l = line;
        return ERROR_SUCCESS;
      }
    }
    vals.lines.push_back(line);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, LPCSTR name) {
  std::string n = name ? name : "";
  return host::ChangeValues(key, KEY_SET_VALUE, [&](host::Values& vals) -> LONG {
    size_t before = vals.lines.size();
    // Removes duplicates as well, or the next line of that name would become the value. Lines that
    // could not be parsed stay.
    vals.lines.erase(std::remove_if(vals.lines.begin(), vals.lines.end(),
                                    [&](const host::ValueLine& l) { return l.parsed && host::EqualNoCase(l.name, n); }),
                     vals.lines.end());
    // The error also keeps ChangeValues from saving when nothing was removed.
    return vals.lines.size() == before ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  if (!host::Descend(k, host::SplitKeyPath(subKey))) return ERROR_FILE_NOT_FOUND;
  // No folders means a root, which cannot be deleted. An empty subKey is allowed and deletes the
  // key behind the handle itself.
  if (k.folders.empty()) return ERROR_ACCESS_DENIED;
  host::TreeLock lock;
  std::string folder = host::FolderOf(k);
  // Sub-keys are not deleted along with their parent; the caller has to remove them first.
  if (!host::ListSubKeys(folder).empty()) return ERROR_ACCESS_DENIED;
  // The folder holds only the values file (and a writer's temporary file).
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string p = folder + "/" + e->d_name;
      struct stat st;
      // The directory test also leaves out "." and "..".
      if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(p.c_str());
    }
    ::closedir(d);
  }
  // Once the folder is gone, Resolve answers ERROR_KEY_DELETED for handles still open on it.
  if (::rmdir(folder.c_str()) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
                  LPDWORD classLength, LPFILETIME lastWrite) {
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  if (!host::Allowed(k, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::string folder = host::FolderOf(k);
  // Listed anew for each call, so indexes shift when keys come or go between calls: with A, B and
  // C, deleting A makes B index 0, and going on with index 1 skips it.
  std::vector<host::SubKey> subs = host::ListSubKeys(folder);
  if (index >= subs.size()) return ERROR_NO_MORE_ITEMS;
  if (LONG r = host::PutName(subs[index].name, name, nameLength)) return r;
  // No class is stored for a key, so it is reported as empty.
  if (keyClass && classLength && *classLength) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (lastWrite) *lastWrite = host::FolderTime(folder + "/" + subs[index].folder);
  return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameLength) {
  // RegEnumKeyEx writes the length back, so it is given a local copy.
  DWORD length = nameLength;
  return RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD size) {
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  if (!host::Allowed(k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  host::Values vals = host::LoadValues(k);
  std::vector<const host::ValueLine*> sorted = host::SortedValues(vals);
  if (index >= sorted.size()) return ERROR_NO_MORE_ITEMS;
  const host::ValueLine* v = sorted[index];
  // The name is copied before the data. If only the data does not fit, the name and type have
  // already been delivered and *size tells what is needed.
  if (LONG r = host::PutName(v->name, name, nameLength)) return r;
  if (type) *type = v->type;
  return host::PutData(v->data, data, size);
}

LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                     LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                     LPDWORD securityDescriptor, LPFILETIME lastWrite) {
  host::Key k;
  if (LONG r = host::Resolve(key, &k)) return r;
  if (!host::Allowed(k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::string folder = host::FolderOf(k);
  std::vector<host::SubKey> subs = host::ListSubKeys(folder);
  host::Values vals = host::LoadValues(k);
  std::vector<const host::ValueLine*> sorted = host::SortedValues(vals);
  // The name lengths leave out the terminator, so a caller's buffer needs one character more. The
  // data length counts all stored bytes, including the zero of a string.
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (const host::SubKey& s : subs) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(s.name.size()));
  for (const host::ValueLine* v : sorted) {
    maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v->name.size()));
    maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v->data.size()));
  }
  if (keyClass && classLength && *classLength) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(subs.size());
  if (maxSubKeyLength) *maxSubKeyLength = maxSub;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = static_cast<DWORD>(sorted.size());
  if (maxValueNameLength) *maxValueNameLength = maxName;
  if (maxValueLength) *maxValueLength = maxData;
  if (securityDescriptor) *securityDescriptor = 0;
  if (lastWrite) {
    // The later of the two times counts, since writing into an existing values file does not touch
    // the folder's own time. A FILETIME is one number in two halves, so the high half decides
    // first.
    FILETIME a = host::FolderTime(folder), b = host::FolderTime(host::ValuesPath(k));
    bool later = b.dwHighDateTime > a.dwHighDateTime || (b.dwHighDateTime == a.dwHighDateTime && b.dwLowDateTime > a.dwLowDateTime);
    *lastWrite = later ? b : a;
  }
  return ERROR_SUCCESS;
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, PLONG size) {
  HKEY sub;
  // RegOpenKeyEx makes a new handle even for a null subKey, so the RegCloseKey below does not
  // close the caller's `key`.
  if (LONG r = RegOpenKeyEx(key, subKey, 0, KEY_QUERY_VALUE, &sub)) return r;
  DWORD type = REG_SZ;
  DWORD n = 0;
  // Asks for the size first and then fetches the data. If the value grows between the two calls,
  // the second one gives ERROR_MORE_DATA, which is passed on.
  LONG r = RegQueryValueEx(sub, nullptr, nullptr, &type, nullptr, &n);
  std::string data(1, '\0');
  if (r == ERROR_SUCCESS) {
    data.resize(n);
    r = RegQueryValueEx(sub, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &n);
    // Cuts the rest off if the value became shorter between the two calls.
    data.resize(n);
  }
  RegCloseKey(sub);
  // A key without a default value reads as an empty string and not as an error.
  if (r == ERROR_FILE_NOT_FOUND) {
    data.assign(1, '\0');
    r = ERROR_SUCCESS;
  }
  if (r != ERROR_SUCCESS) return r;
  // The stored bytes need not end in a zero, but the caller expects a string.
  if (data.empty() || data.back() != '\0') data += '\0';
  if (!size) return value ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  LONG needed = static_cast<LONG>(data.size());
  if (value && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (value) std::memcpy(value, data.data(), data.size());
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY sub;
  if (LONG r = RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &sub, nullptr))
    return r;
  // The length comes from the string itself, with its terminator; the last parameter is not used.
  LONG r = RegSetValueEx(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(std::strlen(data) + 1));
  RegCloseKey(sub);
  return r;
}

// Only the handle is checked, because SaveValues has written each change before its call returns.
LONG RegFlushKey(HKEY key) {
  host::Key k;
  return host::Resolve(key, &k);
}
