/*
 * Reads and writes ini files as lists of lines, so that an edit touches one line and gives back
 * the rest unchanged. Reads go through Read and Load, which return a shared parsed Document from a
 * cache checked against the file's stat data; FindSection and FindKey search it, and CopyValue or
 * CopyList fills the caller's buffer. Writes go through Modify, which copies the document, applies
 * a change function and replaces the file if the bytes differ. gMutex guards the cache and is held
 * around Load; Modify adds a lock on the folder from before the load until after the write.
 */
#include "host/kernel/Profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"

namespace host {
namespace {

// Larger files are taken as damaged: read as missing, never rewritten.
constexpr off_t kMaxProfileSize = 64 << 20;

// Serialize writes only text and end. The other fields are derived from text by Classify, so a
// changed line is rebuilt with MakeLine instead of being edited in its name or value.
struct Line {
  enum Kind { Blank, Comment, Section, Entry, Other };
  std::string text;  // without its line end
  std::string end;   // "\r\n", "\n" or "" for a last line without one
  Kind kind = Other;
  std::string name;   // section name or key, trimmed
  std::string value;  // entry value, trimmed (quotes kept)
};

struct Document {
  std::vector<Line> lines;
};

// Counting '\r' as blank lets Trim drop stray carriage returns that Parse did not take as part of
// a line end.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The first non-blank character decides. "[ Main ] x" is a section "Main", as text after the
// bracket is ignored; "a = b=c" is the entry "a" with value "b=c", split at the first '='. "[Main"
// and "=x" stay Other, which no search matches but Serialize still writes.
void Classify(Line& l) {
  l.kind = Line::Other;
  if (l.text.find('\0') != std::string::npos) return;
  std::string t = Trim(l.text);
  if (t.empty()) {
    l.kind = Line::Blank;
  } else if (t[0] == ';') {
    l.kind = Line::Comment;
  } else if (t[0] == '[') {
    size_t close = t.find(']');
    if (close == std::string::npos) return;
    l.kind = Line::Section;
    l.name = Trim(std::string_view(t).substr(1, close - 1));
  } else {
    size_t eq = t.find('=');
    if (eq == std::string::npos) return;
    std::string key = Trim(std::string_view(t).substr(0, eq));
    if (key.empty()) return;
    l.kind = Line::Entry;
    l.name = key;
    l.value = Trim(std::string_view(t).substr(eq + 1));
  }
}

// Each line keeps its own ending, so Serialize gives back exactly the input even with mixed
// endings: "a\r\nb" becomes "a" with "\r\n" and "b" with "". Empty input gives no lines.
Document Parse(const std::string& bytes) {
  Document d;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    Line l;
    if (nl == std::string::npos) {
      l.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      l.text = bytes.substr(pos, nl - pos);
      l.end = "\n";
      pos = nl + 1;
      if (!l.text.empty() && l.text.back() == '\r') {
        l.text.pop_back();
        l.end = "\r\n";
      }
    }
    Classify(l);
    d.lines.push_back(std::move(l));
  }
  return d;
}

std::string Serialize(const Document& d) {
  std::string out;
  for (const Line& l : d.lines) {
    out += l.text;
    out += l.end;
  }
  return out;
}

Line MakeLine(std::string text) {
  Line l;
  l.text = std::move(text);
  l.end = "\r\n";
  Classify(l);
  return l;
}

// The size check keeps a lone quote from counting as both ends. Only one pair is removed, so ""x""
// becomes "x" with its inner quotes.
std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The first section of that name: [header, end) of its lines, or npos.
struct Range {
  // Both are indexes into Document::lines, so an insert or erase in front of them makes them
  // stale.
  size_t header = std::string::npos;
  size_t end = 0;
};

Range FindSection(const Document& d, std::string_view name, size_t from = 0) {
  Range r;
  for (size_t i = from; i < d.lines.size(); ++i) {
    if (d.lines[i].kind == Line::Section && EqualNoCase(d.lines[i].name, name)) {
      r.header = i;
      break;
    }
  }
  if (r.header == std::string::npos) return r;
  r.end = r.header + 1;
  while (r.end < d.lines.size() && d.lines[r.end].kind != Line::Section) ++r.end;
  return r;
}

// An absent section gives npos too, so callers can pass on the result of FindSection unchecked.
size_t FindKey(const Document& d, const Range& r, std::string_view key) {
  if (r.header == std::string::npos) return std::string::npos;
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (d.lines[i].kind == Line::Entry && EqualNoCase(d.lines[i].name, key)) return i;
  return std::string::npos;
}

// ---- Files and the cache ----------------------------------------------------

std::mutex gMutex;

// What fstat said about the file that was parsed. A replaced file normally shows by its inode, an
// edited one by its times or size; ctime also catches a file whose mtime was set back.
struct CacheEntry {
  dev_t dev;
  ino_t ino;
  struct timespec mtime;
  struct timespec ctime;
  off_t size;
  // Shared and const, so a reader can go on using its document after gMutex is released, even if
  // the entry is erased or replaced meanwhile.
  std::shared_ptr<const Document> doc;
};
std::map<std::string, CacheEntry> gCache;

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The exact spelling wins. Otherwise the match that strcmp puts first is taken, because readdir
// promises no order. Without a match the exact path comes back, and a write then creates the file
// there.
std::string FindInFolder(const std::string& folder, const std::string& utf8Name) {
  std::string exact = folder + "/" + utf8Name;
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  if (DIR* d = ::opendir(folder.c_str())) {
    std::string wanted = Utf8ToAnsi(utf8Name), best;
    while (dirent* e = ::readdir(d)) {
      if (EqualNoCase(Utf8ToAnsi(e->d_name), wanted) && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0))
        best = e->d_name;
    }
    ::closedir(d);
    if (!best.empty()) return folder + "/" + best;
  }
  return exact;
}

std::string ProfilePath(LPCSTR fileName, PathUse use) {
  const char* name = fileName ? fileName : "win.ini";
  if (!std::strpbrk(name, "\\/:")) return FindInFolder(ConfigFolder("Windows"), AnsiToUtf8(name));
  return ToHostPath(name, use);
}

// Missing and Unreadable are kept apart for Modify: a missing file may be created, but an
// unreadable one must not be replaced by a document that started out empty.
enum class LoadResult { Missing, Loaded, Unreadable };

// The parsed file (an empty document when it is missing). Call with gMutex held.
LoadResult Load(const std::string& path, std::shared_ptr<const Document>* doc) {
  static const auto kEmpty = std::make_shared<const Document>();
  *doc = kEmpty;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    gCache.erase(path);
    return errno == ENOENT || errno == ENOTDIR ? LoadResult::Missing : LoadResult::Unreadable;
  }
  // Only regular files are read; a pipe or device could block or never come to an end.
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxProfileSize) return LoadResult::Unreadable;
  auto it = gCache.find(path);
  if (it != gCache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      SameTime(it->second.mtime, st.st_mtim) && SameTime(it->second.ctime, st.st_ctim) && it->second.size == st.st_size) {
    *doc = it->second.doc;
    return LoadResult::Loaded;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LoadResult::Unreadable;
  // The cached identity comes from the opened descriptor and not from the stat above, since the
  // path may lead to a new file by now. It is taken before reading, so that a write during the
  // read can show as a difference at the next Load.
  struct stat now;
  std::string bytes;
  bool ok = ::fstat(fd, &now) == 0 && now.st_size <= kMaxProfileSize;
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // Checked again here because the file can grow after fstat.
    if (bytes.size() > static_cast<size_t>(kMaxProfileSize)) ok = false;
  }
  ::close(fd);
  if (!ok) return LoadResult::Unreadable;
  auto parsed = std::make_shared<const Document>(Parse(bytes));
  // Bounds the memory: once more than 64 paths are cached, all entries go and are parsed again on
  // demand.
  if (gCache.size() > 64) gCache.clear();
  gCache[path] = CacheEntry{now.st_dev, now.st_ino, now.st_mtim, now.st_ctim, now.st_size, parsed};
  *doc = parsed;
  return LoadResult::Loaded;
}

// Serialises writers of other processes: an exclusive lock on the folder.
class FolderLock {
 public:
  // The folder is locked and not the file, because a write replaces the file, and a lock on the
  // old one would not stop a process that opens the new one. "/a/b.ini" locks "/a", "/b.ini" locks
  // "/" and "b.ini" locks ".".
  explicit FolderLock(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      // A signal can interrupt the wait for the lock, so it is tried again.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    // Closing the descriptor also releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Applies `change` to the file's document and writes it when it changed.
template <typename F>
BOOL Modify(LPCSTR fileName, F change) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::string path = ProfilePath(fileName, PathUse::Write);
  // Taken before Load, so that no other process using this lock can write between the read and the
  // replacement; its change would be lost.
  FolderLock folderLock(path);
  std::shared_ptr<const Document> current;
  if (Load(path, &current) == LoadResult::Unreadable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The cached document is shared with readers, so the change works on a copy.
  Document doc = *current;
  std::string before = Serialize(doc);
  change(doc);
  std::string after = Serialize(doc);
  // Without a difference nothing is written: the file keeps its times, and deleting an absent key
  // succeeds without creating a file.
  if (after == before) return TRUE;
  if (!WriteFileAtomically(path, after)) return FALSE;
  gCache.erase(path);
  return TRUE;
}

// Makes sure the line before an insertion point ends.
void EndLine(Document& d, size_t index) {
  if (index < d.lines.size() && d.lines[index].end.empty()) d.lines[index].end = "\r\n";
}

void AppendSection(Document& d, const std::string& section, std::vector<Line> body) {
  // The last line of the file may lack a line end, and the new header would then run into it.
  if (!d.lines.empty()) EndLine(d, d.lines.size() - 1);
  d.lines.push_back(MakeLine("[" + section + "]"));
  for (Line& l : body) d.lines.push_back(std::move(l));
}

// Goes on to later sections of the same name, since the next one would otherwise take the place of
// the deleted one. After an erase the following section sits at r.header, so the search resumes
// there.
void DeleteSections(Document& d, std::string_view section) {
  for (Range r = FindSection(d, section); r.header != std::string::npos; r = FindSection(d, section, r.header))
    d.lines.erase(d.lines.begin() + static_cast<long>(r.header), d.lines.begin() + static_cast<long>(r.end));
}

void SetEntry(Document& d, const std::string& section, const std::string& key, const std::string& value) {
  Range r = FindSection(d, section);
  if (r.header == std::string::npos) {
    std::vector<Line> body;
    body.push_back(MakeLine(key + "=" + value));
    AppendSection(d, section, std::move(body));
    return;
  }
  size_t k = FindKey(d, r, key);
  if (k != std::string::npos) {
    Line& l = d.lines[k];
    // An equal value leaves the line alone, with its own spacing and line end.
    if (l.value == value) return;
    // Name and line end are saved first, as the assignment below overwrites the whole line. The
    // key keeps the spelling it has in the file, and a last line without a line end stays without
    // one.
    std::string name = l.name;
    std::string end = l.end.empty() ? "" : "\r\n";
    l = MakeLine(name + "=" + value);
    l.end = end;
    return;
  }
  // The new entry goes behind the last entry or unreadable line, before trailing blank lines and
  // comments. With the header at 3, an entry at 4 and a blank line at 5, it is inserted at 5.
  // Without entries it follows the header.
  size_t after = r.header;
  for (size_t i = r.header + 1; i < r.end; ++i)
    if (d.lines[i].kind == Line::Entry || d.lines[i].kind == Line::Other) after = i;
  EndLine(d, after);
  d.lines.insert(d.lines.begin() + static_cast<long>(after + 1), MakeLine(key + "=" + value));
}

void DeleteEntry(Document& d, std::string_view section, std::string_view key) {
  Range r = FindSection(d, section);
  // Duplicates go too, or the next equal key would come into force. Each erase moves the end of
  // the section up by one.
  for (size_t k = FindKey(d, r, key); k != std::string::npos; k = FindKey(d, r, key)) {
    d.lines.erase(d.lines.begin() + static_cast<long>(k));
    --r.end;
  }
}

// ---- Results into the caller's buffer ---------------------------------------

DWORD CopyValue(const std::string& s, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = s.size() < size ? s.size() : size - 1;
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// The list "ab", "c" takes 5 bytes, ab\0c\0, and a buffer of 6 holds it with the closing zero; 5
// is returned. A buffer of 5 gets the first 3 bytes and two zeros, and 3 is returned. An empty
// list gives a single zero and 0.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string all;
  for (const std::string& s : items) {
    all += s;
    all += '\0';
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
  }
  // One byte has no room for two zeros, and size - 2 would wrap around.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Equal names are listed once, in the spelling of the first header.
std::vector<std::string> SectionNames(const Document& d) {
  std::vector<std::string> names;
  for (const Line& l : d.lines) {
    if (l.kind != Line::Section) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || EqualNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

// The result is never null: on failure it is the empty document, which callers search like any
// other.
std::shared_ptr<const Document> Read(LPCSTR fileName, bool* present) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::shared_ptr<const Document> doc;
  *present = Load(ProfilePath(fileName, PathUse::Read), &doc) == LoadResult::Loaded;
  if (!*present) SetLastError(ERROR_FILE_NOT_FOUND);
  return doc;
}

// The value of a key, unquoted; false when the key is missing.
bool ReadValue(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string* value) {
  bool present;
  auto doc = Read(fileName, &present);
  size_t k = FindKey(*doc, FindSection(*doc, section), key);
  if (k == std::string::npos) return false;
  *value = Unquote(doc->lines[k].value);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace
}  // namespace host

// The section is tested first, so with section and key both null the section names are listed. A
// missing file needs no case of its own, as the searches in its empty document fail and lead to
// the default.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName) {
  bool present;
  auto doc = host::Read(fileName, &present);
  if (!section) return host::CopyList(host::SectionNames(*doc), buffer, size);
  host::Range r = host::FindSection(*doc, section);
  if (!key) {
    std::vector<std::string> keys;
    if (r.header != std::string::npos)
      for (size_t i = r.header + 1; i < r.end; ++i)
        if (doc->lines[i].kind == host::Line::Entry) keys.push_back(doc->lines[i].name);
    return host::CopyList(keys, buffer, size);
  }
  size_t k = host::FindKey(*doc, r, key);
  if (k != std::string::npos) return host::CopyValue(host::Unquote(doc->lines[k].value), buffer, size);
  // Quotes in the default stay, unlike those of a stored value.
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  return host::CopyValue(def, buffer, size);
}

// "12px" gives 12 and "px" gives 0. "-5" gives 4294967291, which is -5 when taken as an INT.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  std::string v;
  if (!section || !key || !host::ReadValue(section, key, fileName, &v)) return static_cast<UINT>(defaultValue);
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  // Unsigned, so that too many digits wrap modulo 2^32 instead of overflowing a signed number.
  uint32_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(v[i] - '0');
  return negative ? 0u - n : n;
}

// Values keep their quotes here, but blanks around '=' are gone. A null section gives an empty
// list.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  bool present;
  auto doc = host::Read(fileName, &present);
  std::vector<std::string> entries;
  host::Range r = host::FindSection(*doc, section ? section : "");
  if (section && r.header != std::string::npos)
    for (size_t i = r.header + 1; i < r.end; ++i)
      if (doc->lines[i].kind == host::Line::Entry) entries.push_back(doc->lines[i].name + "=" + doc->lines[i].value);
  return host::CopyList(entries, buffer, size);
}

DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName) {
  bool present;
  auto doc = host::Read(fileName, &present);
  return host::CopyList(host::SectionNames(*doc), buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section) {
    // All three null asks to flush the cache; every write is already on disk.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string s = section;
  return host::Modify(fileName, [&](host::Document& d) {
    if (!key)
      host::DeleteSections(d, s);
    else if (!value)
      host::DeleteEntry(d, s, key);
    else
      host::SetEntry(d, s, key, value);
  });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR fileName) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string s = section;
  std::vector<host::Line> body;
  // "a=1\0b=2\0\0" makes two lines. An empty list makes none, which empties an existing section or
  // adds a bare header.
  for (const char* p = data; p && *p; p += std::strlen(p) + 1) body.push_back(host::MakeLine(p));
  return host::Modify(fileName, [&](host::Document& d) {
    host::Range r = host::FindSection(d, s);
    if (!data) {
      host::DeleteSections(d, s);
    } else if (r.header == std::string::npos) {
      host::AppendSection(d, s, body);
    } else {
      host::EndLine(d, r.header);
      d.lines.erase(d.lines.begin() + static_cast<long>(r.header + 1), d.lines.begin() + static_cast<long>(r.end));
      d.lines.insert(d.lines.begin() + static_cast<long>(r.header + 1), body.begin(), body.end());
    }
  });
}

BOOL GetPrivateProfileStruct(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName) {
  std::string v;
  if (!section || !key || !data || !host::ReadValue(section, key, fileName, &v)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Two digits for each byte and two for the checksum: size 2 needs exactly 6.
  if (v.size() != 2 * (static_cast<size_t>(size) + 1)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::vector<BYTE> bytes(size + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = host::HexDigit(v[2 * i]), lo = host::HexDigit(v[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  // The sum is kept modulo 256: 01 and FF add up to 00, so "01FF00" is accepted for size 2.
  BYTE sum = 0;
  for (UINT i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
  if (sum != bytes[size]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // Copied after all checks, so the caller's data stays untouched on failure.
  std::memcpy(data, bytes.data(), size);
  return TRUE;
}

BOOL WritePrivateProfileStruct(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName) {
  if (!section || !key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null value makes WritePrivateProfileString delete the key.
  if (!data) return WritePrivateProfileString(section, key, nullptr, fileName);
  static const char kHex[] = "0123456789ABCDEF";
  std::string v;
  BYTE sum = 0;
  const BYTE* p = static_cast<const BYTE*>(data);
  auto put = [&](BYTE b) {
    v += kHex[b >> 4];
    v += kHex[b & 15];
  };
  for (UINT i = 0; i < size; ++i) {
    put(p[i]);
    sum = static_cast<BYTE>(sum + p[i]);
  }
  put(sum);
  return WritePrivateProfileString(section, key, v.c_str(), fileName);
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, "win.ini");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, "win.ini");
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileString(section, key, value, "win.ini");
}
