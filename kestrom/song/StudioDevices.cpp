/*
 * Answers questions about MIDI ports, devices and program names by scanning text held in memory;
 * besides that text, just a bank-method table and the last program lookup are kept. A port and
 * channel lead through the <MIDIPorts> block of the main text to a device name, and that name
 * leads to a <DeviceMIDI> block in the main text or in a cached file of its own. Edits change the
 * record's text first, then the whole file is written. Line offsets go stale when text before them
 * changes, so blocks are searched again after an edit.
 */
#include "kestrom/song/StudioDevices.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "host/kernel/Files.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/SongBlock.h"

namespace {

StudioTextRec gMain;
// Map entries stay where they are while others are added, so a record pointer or text reference
// stays valid when an include loads a further file. ResetStudioDevices clears the map and ends all
// of them.
std::map<std::string, StudioTextRec> gCache;
// Holds a method of 0 to 15 per port. SetBankMapOf changes this table alone; WriteBankMap carries
// the value into the device's text.
uint8_t gBankMaps[kStudioPorts] = {};

// Remembers the port, channel and bank DeviceProgramName was last asked for, and the index of the
// content line that matched. After a miss, program queries for the same three return empty without
// reading, until another key, a query with program -1 or a reset of the lookup clears it.
struct ProgramLookup {
  bool valid = false;
  int port = -1, channel = -1, bank = -1;
  size_t last = 0;
  bool miss = false;
};
ProgramLookup gLookup;

// The longest name a line's value holds.
constexpr size_t kValueLength = 32;

// A name that a line is built from must fit the value it is read back as.
bool NameFits(const char* name) {
  if (std::strlen(name) <= kValueLength) return true;
  AlertBox(1, "[1][Parser|Variable Name too long][OK]");
  return false;
}

std::string PathOf(const char* folder, const char* name, const char* extension) {
  std::string path = ProgramFolderSpec().folder;
  if (folder && *folder) path += std::string(folder) + "\\";
  return path + name + extension;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

size_t LineEnd(const std::string& t, size_t line) {
  size_t e = line;
  while (e < t.size() && !IsLineEnd(t[e])) ++e;
  return e;
}
// CR LF, a lone CR and a lone LF each count as one line end. At the end of the text the result is
// its size, which is what stops the callers' loops.
size_t NextLine(const std::string& t, size_t line) {
  size_t e = LineEnd(t, line);
  if (e < t.size() && t[e] == '\r') ++e;
  if (e < t.size() && t[e] == '\n') ++e;
  return e;
}

// The keyword at a line start (after blanks), or empty.
std::string LineKeyword(const std::string& t, size_t line) {
  size_t p = line;
  while (p < t.size() && IsBlank(t[p])) ++p;
  if (p >= t.size() || t[p] != '<') return {};
  const size_t close = t.find('>', p);
  if (close == std::string::npos || close > LineEnd(t, p)) return {};
  return t.substr(p, close - p + 1);
}

// Skips the opening bracket of the keyword: "<Group>" becomes "</Group>".
std::string EndKeyword(const char* keyword) { return std::string("</") + (keyword + 1); }

// A file that cannot be read is cached too, as a record that is not loaded, so the disk is not
// asked again for that name until a reset. With 100 records held, a new name gets null, while
// cached names still work.
StudioTextRec* DeviceFile(const std::string& device) {
  auto it = gCache.find(device);
  if (it != gCache.end()) return &it->second;
  if (static_cast<int>(gCache.size()) >= kStudioCacheSize) return nullptr;
  StudioTextRec& rec = gCache[device];
  ReadTextFile(rec, kStudioFolder, device.c_str(), kStudioExtension);
  return &rec;
}

// The file and block of a device: in the main file, else in its own file.
StudioTextRec* FindDeviceRec(const std::string& device, size_t* first, size_t* end) {
  // The list is built before the loop starts, so the device's own file is read and takes a cache
  // entry even when the main text has the block.
  for (StudioTextRec* rec : {&gMain, DeviceFile(device)}) {
    if (!rec || !rec->loaded) continue;
    for (size_t at = FindKeyLine(rec->text, "<DeviceMIDI>"); at != std::string::npos;
         at = FindKeyLine(rec->text, "<DeviceMIDI>", NextLine(rec->text, at))) {
      if (LineValue(rec->text, at) != device) continue;
      // A device line without an end line after it ends the whole search; the device's own file is
      // then not tried.
      if (!FindBlock(rec->text, "<DeviceMIDI>", at, first, end)) return nullptr;
      return rec;
    }
  }
  return nullptr;
}
bool FindDevice(const std::string& device, const std::string** text, size_t* first, size_t* end) {
  StudioTextRec* rec = FindDeviceRec(device, first, end);
  if (rec) *text = &rec->text;
  return rec != nullptr;
}

bool WriteRec(StudioTextRec& rec) {
  return WriteTextFile(rec, rec.folder.c_str(), rec.name.c_str(), kStudioExtension);
}

// The leading tabs and blanks of a line.
std::string Indentation(const std::string& t, size_t line) {
  size_t p = line;
  while (p < t.size() && IsBlank(t[p])) ++p;
  return t.substr(line, p - line);
}

// Replaces a whole line, keeping its indentation.
void ReplaceLine(std::string& t, size_t line, const std::string& content) {
  t.replace(line, NextLine(t, line) - line, Indentation(t, line) + content + "\r\n");
}

// The first number of a content line, or -1.
int FirstNumber(const std::string& t, size_t line) {
  size_t p = line;
  while (p < t.size() && IsBlank(t[p])) ++p;
  if (p >= t.size() || !std::isdigit(static_cast<unsigned char>(t[p]))) return -1;
  // The cap at 9999 keeps a long run of digits from overflowing: the largest step is 9999 * 10 +
  // 9.
  int v = 0;
  while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) v = std::min(v * 10 + (t[p++] - '0'), 9999);
  return v;
}
bool IsContentLine(const std::string& t, size_t line) {
  size_t p = line;
  while (p < t.size() && IsBlank(t[p])) ++p;
  return p < t.size() && !IsLineEnd(t[p]) && t[p] != '<' && t[p] != ';';
}

// The name goes behind the ";" of a <BankMap> line for the reader of the file. Loading takes the
// number alone.
const char* MethodName(int method) {
  static const char* const names[16] = {"None",     "Method 1",  "Method 2",  "Method 3",
                                        "Method 4", "Method 5",  "Method 6",  "Method 7",
                                        "Method 8", "Method 9",  "Method 10", "Method 11",
                                        "Yamaha CS1x (XG)", "Method 13", "Yamaha CS2x (XG)", "Alesis"};
  return names[method & 15];
}

// Works on the values the previous line left in p. A line without numbers takes the previous
// program plus 1, a single number changes the program and keeps the bank, and two numbers set msb
// and program and clear lsb.
void ParseContent(const std::string& t, size_t line, StudioProgram& p) {
  size_t q = line;
  while (q < t.size() && IsBlank(t[q])) ++q;
  const size_t end = LineEnd(t, q);
  int numbers[32];
  int count = 0;
  // Stops at 31 numbers, which leaves room in key[32] for the closing 255.
  while (q < end && std::isdigit(static_cast<unsigned char>(t[q])) && count < 31) {
    int v = 0;
    while (q < end && std::isdigit(static_cast<unsigned char>(t[q]))) v = std::min(v * 10 + (t[q++] - '0'), 9999);
    numbers[count++] = v;
    // Exactly one character is skipped, so two separators in a row end the numbers. In 0 5
    // followed by a blank, a tab and a quoted name, the blank after 5 is skipped and the tab stops
    // the loop with count 2.
    if (q < end) ++q;  // one separator
  }
  p.count = count;
  for (int i = 0; i < count; ++i) p.key[i] = static_cast<uint8_t>(numbers[i] & 0xFF);
  p.key[count] = 255;
  if (count == 0) {
    p.program = (p.program + 1) & 0xFF;
  } else if (numbers[0] >= 128) {
    // A first number of 128 or more means the line spells out MIDI bytes. 176 0 1 176 32 2 192 5
    // sets msb 1, lsb 2 and program 5: controllers 0 and 32 select the bank, 192 is a program
    // change. Other numbers are passed over one at a time.
    for (int i = 0; i < count; ++i) {
      if (numbers[i] == 176 && i + 2 < count && numbers[i + 1] == 0) {
        p.msb = numbers[i + 2] & 0x7F;
        i += 2;
      } else if (numbers[i] == 176 && i + 2 < count && numbers[i + 1] == 32) {
        p.lsb = numbers[i + 2] & 0x7F;
        i += 2;
      } else if (numbers[i] == 192 && i + 1 < count) {
        p.program = numbers[i + 1] & 0x7F;
        i += 1;
      }
    }
  } else if (count == 1) {
    p.program = numbers[0];
  } else if (count == 2) {
    p.msb = numbers[0];
    p.lsb = 0;
    p.program = numbers[1];
  } else {
    p.msb = numbers[0];
    p.lsb = numbers[1];
    p.program = numbers[2];
  }
  const std::string rest = t.substr(q, end - q);
  // A quoted name is cut by the rules of LineValue; without a quotation mark the rest of the line
  // is taken as it stands.
  p.name = rest.find('"') != std::string::npos ? LineValue(t, q) : rest;
}

// Includes one read of a device block may make: four levels of a device
// that includes itself many times would read it for hours.
constexpr int kIncludesPerRead = 1000;

// Returns false as soon as the visitor does, and that ends the including devices' reads as well.
// An unknown device returns true, so an include of it is just passed over. The state is shared
// with the includes, so implied program numbers run on through them. The visitor must not edit the
// texts, because a reference and the block's end are held across its calls.
bool ReadDevice(const std::string& device, int depth, int* includes, StudioProgram& state,
                const std::function<bool(const StudioProgram&)>& visit) {
  const std::string* text = nullptr;
  size_t first = 0, end = 0;
  if (!FindDevice(device, &text, &first, &end)) return true;
  const std::string& t = *text;
  for (size_t line = first; line < end; line = NextLine(t, line)) {
    size_t p = line;
    while (p < end && (t[p] == '\t' || IsLineEnd(t[p]))) ++p;
    if (p >= end) break;
    // The line ends skipped start no lines of their own: the next line is
    // the one after this line's text.
    line = p;
    if (t[p] == '<') {
      const std::string k = LineKeyword(t, p);
      if (k == "<Use>" && depth < 4 && *includes < kIncludesPerRead) {
        ++*includes;
        if (!ReadDevice(LineValue(t, p), depth + 1, includes, state, visit)) return false;
      }
      continue;
    }
    if (t[p] == ';' || IsLineEnd(t[p])) continue;
    ParseContent(t, p, state);
    if (!visit(state)) return false;
  }
  return true;
}

// The port line of a port and channel in the port block: its start, or npos.
size_t FindPortLine(const std::string& t, size_t first, size_t end, int port, int channel, uint16_t* mask) {
  // The first fitting line wins, so a line for the whole port hides later lines for single
  // channels of it. A channel outside 0 to 15 accepts any line of the port.
  for (size_t line = first; line < end; line = NextLine(t, line)) {
    size_t p = line;
    while (p < end && IsBlank(t[p])) ++p;
    if (p >= end || !std::isdigit(static_cast<unsigned char>(t[p]))) continue;
    int n = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(t[p]))) n = std::min(n * 10 + (t[p++] - '0'), 9999);
    // Without a "/" list the line serves all 16 channels.
    uint16_t m = 0xFFFF;
    if (p < end && t[p] == '/') {
      const size_t eq = t.find('=', p);
      // With no "=" in the text eq is npos, and the minimum falls back to the line's end.
      const size_t stop = std::min(eq, LineEnd(t, p));
      m = ParseChannelList(t.substr(p + 1, stop - p - 1).c_str());
    }
    if (n != port) continue;
    if (channel >= 0 && channel < 16 && !(m & (1u << channel))) continue;
    if (mask) *mask = m;
    return line;
  }
  return std::string::npos;
}

}  // namespace

StudioTextRec& StudioDevicesFile() { return gMain; }

// Drops the old content before opening the file, so after a failure the record is empty and not
// loaded but already carries its name and folder. An empty file counts as loaded.
bool ReadTextFile(StudioTextRec& rec, const char* folder, const char* name, const char* extension) {
  rec.text.clear();
  rec.loaded = false;
  rec.name = name;
  rec.folder = folder ? folder : "";
  rec.cursor = 0;
  HANDLE file = CreateFile(PathOf(folder, name, extension).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  std::string text(size, '\0');
  DWORD got = 0;
  const bool ok = size == 0 || (ReadFile(file, text.data(), size, &got, nullptr) && got == size);
  CloseHandle(file);
  if (!ok) return false;
  // The text ends at its terminating zero.
  text.resize(std::strlen(text.c_str()));
  rec.text = std::move(text);
  rec.loaded = true;
  return true;
}

bool WriteTextFile(StudioTextRec& rec, const char* folder, const char* name, const char* extension) {
  const std::string path = PathOf(folder, name, extension);
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // CREATE_ALWAYS makes a file but no folder, so a failed open is tried once more after creating
  // the folder.
  if (file == INVALID_HANDLE_VALUE && folder && *folder) {
    CreateDirectory((std::string(ProgramFolderSpec().folder) + folder).c_str(), nullptr);
    file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const DWORD size = static_cast<DWORD>(rec.text.size() + 1);  // with the terminating zero
  const bool ok = WriteFile(file, rec.text.c_str(), size, &wrote, nullptr) && wrote == size;
  CloseHandle(file);
  if (ok) rec.loaded = true;
  return ok;
}

// The start offset must be the start of a line, since whatever follows it is tested as a line's
// beginning.
size_t FindKeyLine(const std::string& text, const char* keyword, size_t from) {
  const size_t n = std::strlen(keyword);
  for (size_t line = from; line < text.size(); line = NextLine(text, line)) {
    size_t p = line;
    while (p < text.size() && IsBlank(text[p])) ++p;
    if (text.compare(p, n, keyword) != 0) continue;
    const unsigned char after = p + n < text.size() ? static_cast<unsigned char>(text[p + n]) : 0;
    // A digit or letter right behind the keyword rules the line out: <BankMap> followed by a tab
    // and 3 is found, <BankMap>3 is not.
    if (after <= ' ' || after == '"' || after == '/' || after == '=' || after >= 0x80) return line;
  }
  return std::string::npos;
}

// The first end line after the keyword closes the block; nesting is not counted. On false the two
// outputs are left untouched.
bool FindBlock(const std::string& text, const char* keyword, size_t from, size_t* first, size_t* end) {
  const size_t at = FindKeyLine(text, keyword, from);
  if (at == std::string::npos) return false;
  const size_t e = FindKeyLine(text, EndKeyword(keyword).c_str(), NextLine(text, at));
  if (e == std::string::npos) return false;
  *first = NextLine(text, at);
  *end = e;
  return true;
}

std::string LineValue(const std::string& text, size_t line) {
  const size_t end = LineEnd(text, line);
  const size_t q = text.find('"', line);
  if (q == std::string::npos || q >= end) return {};
  std::string v;
  for (size_t p = q + 1; p < end && text[p] != '"' && text[p] != ',' && v.size() < kValueLength; ++p) v += text[p];
  return v;
}

// "1-4,10" sets bits 0 to 3 and bit 9, giving 0x020F. Any character that is no digit separates,
// apart from a "-" between two numbers. Ranges are clipped to 1 to 16, and a list that sets no bit
// at all, such as "20" or "5-2", means all channels.
uint16_t ParseChannelList(const char* list) {
  uint16_t mask = 0;
  const char* p = list;
  while (*p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    int a = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) a = std::min(a * 10 + (*p++ - '0'), 99);
    int b = a;
    if (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1]))) {
      ++p;
      b = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) b = std::min(b * 10 + (*p++ - '0'), 99);
    }
    for (int c = std::max(a, 1); c <= std::min(b, 16); ++c) mask = static_cast<uint16_t>(mask | (1u << (c - 1)));
  }
  return mask ? mask : 0xFFFF;
}

// Joins neighbouring channels into ranges, so 0x020F becomes "1-4,10" again. Mask 0 gives an empty
// text, which ParseChannelList reads back as all channels.
std::string ChannelListText(uint16_t mask) {
  std::string out;
  for (int c = 0; c < 16;) {
    if (!(mask & (1u << c))) {
      ++c;
      continue;
    }
    int e = c;
    while (e + 1 < 16 && (mask & (1u << (e + 1)))) ++e;
    if (!out.empty()) out += ",";
    out += std::to_string(c + 1);
    if (e > c) out += "-" + std::to_string(e + 1);
    c = e + 1;
  }
  return out;
}

void LoadStudioDevices() {
  ReadTextFile(gMain, kStudioFolder, kStudioDevicesName, kStudioExtension);
  gLookup = ProgramLookup{};
  for (int port = 0; port < kStudioPorts; ++port) {
    gBankMaps[port] = 0;
    // The device on channel 0 decides the method of the whole port.
    const std::string device = PortDevice(port, 0, nullptr, nullptr);
    if (device.empty()) continue;
    const std::string* text = nullptr;
    size_t first = 0, end = 0;
    if (!FindDevice(device, &text, &first, &end)) continue;
    const size_t line = FindKeyLine(*text, "<BankMap>", first);
    // The search runs to the end of the text, not of the block, so a <BankMap> line of a later
    // device has to be turned away here.
    if (line == std::string::npos || line >= end) continue;
    const size_t gt = text->find('>', line);
    gBankMaps[port] = static_cast<uint8_t>(std::strtol(text->c_str() + gt + 1, nullptr, 10) & 0x0F);
  }
}

void ResetStudioDevices() {
  gMain = StudioTextRec{};
  gCache.clear();
  gLookup = ProgramLookup{};
  std::memset(gBankMaps, 0, sizeof gBankMaps);
}

std::string PortDevice(int port, int channel, uint16_t* mask, const char* name) {
  if (channel == 77) {
    // The channel is taken before the shift drops it: port 0x0203 becomes port 2, channel 3.
    channel = port & 0xFF;
    port >>= 8;
  }
  std::string& t = gMain.text;
  if (name && !NameFits(name)) return {};
  if (name) {
    // The first write creates the port block, on a line of its own even if the text lacks a final
    // line end, and marks the record loaded although no file may exist yet.
    if (!gMain.loaded || FindKeyLine(t, "<MIDIPorts>") == std::string::npos) {
      if (!t.empty() && t.back() != '\n') t += "\r\n";
      t += "<MIDIPorts>\r\n</MIDIPorts>\r\n";
      gMain.loaded = true;
    }
    size_t first = 0, end = 0;
    if (!FindBlock(t, "<MIDIPorts>", 0, &first, &end)) {
      AlertBox(1, "[3][Parser Format Error|Missing blockend mark:|</MIDIPorts>][OK]");
      return {};
    }
    const uint16_t m = mask ? *mask : 0xFFFF;
    std::string line = std::to_string(port);
    if (m != 0xFFFF) line += "/" + ChannelListText(m);
    line += " = \"" + std::string(name) + "\"\r\n";
    // The line that now serves this port and channel is replaced together with its channel list,
    // so its channels become those of the mask. Otherwise a new line is added at the block's end.
    const size_t old = FindPortLine(t, first, end, port, channel, nullptr);
    if (old != std::string::npos) {
      size_t p = old;
      while (p < t.size() && IsBlank(t[p])) ++p;
      t.replace(p, NextLine(t, old) - p, line);
    } else {
      t.insert(end, "\t" + line);
    }
  }
  if (!gMain.loaded) return {};
  // The edit may have moved the block's end, so it is searched again. After a write the result is
  // therefore what the text now reads back, and the mask is overwritten with that of the line
  // found.
  size_t first = 0, end = 0;
  if (!FindBlock(t, "<MIDIPorts>", 0, &first, &end)) return {};
  const size_t line = FindPortLine(t, first, end, port, channel, mask);
  return line == std::string::npos ? std::string() : LineValue(t, line);
}

bool SetPortDevice(int port, int channel, uint16_t mask, const char* name) {
  // An empty read-back covers a name that is too long, an empty name and a port block without its
  // end; the file is not written then.
  if (PortDevice(port, channel, &mask, name).empty()) return false;
  if (!WriteTextFile(gMain, kStudioFolder, kStudioDevicesName, kStudioExtension)) {
    AlertBox(1, "[1][Warning!|Could not create the Studio Devices File.|Possibly there is no Studio Folder?][Cancel]");
    return false;
  }
  PostUpdateEx(1038, nullptr, -1, nullptr, nullptr);
  return true;
}

bool ReadDeviceBlock(const std::string& device, const std::function<bool(const StudioProgram&)>& visit) {
  StudioProgram state;
  // Starting at 255 makes a first line without numbers program 0, as (255 + 1) & 0xFF is 0.
  state.program = 255;
  int includes = 0;
  return ReadDevice(device, 0, &includes, state, visit);
}

std::string DeviceProgramName(int port, int channel, int bank, int program) {
  const std::string device = PortDevice(port, channel, nullptr, nullptr);
  const bool same = gLookup.valid && gLookup.port == port && gLookup.channel == channel && gLookup.bank == bank;
  if (program < 0 || !same) {
    gLookup = ProgramLookup{true, port, channel, bank, 0, false};
  } else if (gLookup.miss) {
    return {};
  }
  if (device.empty()) return {};
  // Banks 0 and 1 both look for the number 0, bank 5 for the number 4.
  const uint8_t b = static_cast<uint8_t>(bank > 1 ? bank - 1 : 0);
  std::string found;
  size_t index = 0, at = 0;
  auto matches = [&](const StudioProgram& p) {
    // For program -1 the bank is either the line's first number or, in a line of MIDI bytes, the
    // value of controller 0.
    if (program < 0) {
      if (p.count == 0) return false;
      if (p.key[0] < 128) return p.key[0] == b;
      for (int i = 0; i + 2 < p.count; ++i)
        if (p.key[i] == 176 && p.key[i + 1] == 0 && p.key[i + 2] == b) return true;
      return false;
    }
    // Other queries accept just the two-number form: bank 5, program 17 needs a line starting with
    // 4 17.
    return p.count == 2 && p.key[0] == b && p.key[1] == (program & 0xFF) && p.key[2] == 255;
  };
  // The line after the last one found first, then the whole block.
  if (same && program >= 0) {
    ReadDeviceBlock(device, [&](const StudioProgram& p) {
      if (index++ == gLookup.last + 1) {
        if (matches(p)) {
          found = p.name;
          at = index - 1;
        }
        return false;
      }
      return true;
    });
  }
  if (found.empty()) {
    index = 0;
    ReadDeviceBlock(device, [&](const StudioProgram& p) {
      if (matches(p)) {
        found = p.name;
        at = index;
        return false;
      }
      ++index;
      return true;
    });
  }
  if (program >= 0) {
    // A matching line whose name is empty counts as a miss too.
    gLookup.miss = found.empty();
    if (!found.empty()) gLookup.last = at;
  }
  return found;
}

int BankMapOf(int port, int) { return port >= 0 && port < kStudioPorts ? gBankMaps[port] : 0; }

void SetBankMapOf(int port, int method) {
  if (port >= 0 && port < kStudioPorts) gBankMaps[port] = static_cast<uint8_t>(method & 15);
}

std::string DeviceGroupName(int port, int channel, int bank, const char* newName) {
  const std::string device = PortDevice(port, channel, nullptr, nullptr);
  if (device.empty()) return {};
  size_t first = 0, end = 0;
  StudioTextRec* rec = FindDeviceRec(device, &first, &end);
  if (!rec) return {};
  std::string& t = rec->text;
  const int b = bank > 1 ? bank - 1 : 0;
  size_t previous = std::string::npos, program = std::string::npos;
  for (size_t line = first; line < end; line = NextLine(t, line)) {
    if (IsContentLine(t, line) && FirstNumber(t, line) == b) {
      program = line;
      break;
    }
    // Empty lines are not remembered, so a <Group> line still belongs to the bank when an empty
    // line stands between them.
    if (!IsLineEnd(t[line]) || line + 1 >= end) previous = line;
  }
  if (program == std::string::npos) return {};
  const bool grouped = previous != std::string::npos && LineKeyword(t, previous) == "<Group>";
  if (newName) {
    gLookup = ProgramLookup{};
    if (!NameFits(newName)) return {};
    const std::string groupLine = "<Group> \"" + std::string(newName) + "\"";
    if (grouped) {
      ReplaceLine(t, previous, groupLine);
    } else {
      // The end line goes where the search for the bank's lines ended: the
      // end of the device's block, after at most 1000 lines of the bank.
      size_t stop = end;
      int lines = 0;
      for (size_t line = program; line < end; line = NextLine(t, line))
        if (IsContentLine(t, line) && FirstNumber(t, line) == b && ++lines >= 1000) {
          stop = NextLine(t, line);
          break;
        }
      // The later place is filled first. Inserting the group line first would shift the text and
      // leave stop pointing too early.
      t.insert(stop, "</Group>\r\n");
      t.insert(program, Indentation(t, program) + groupLine + "\r\n");
    }
    WriteRec(*rec);
    return newName;
  }
  return grouped ? LineValue(t, previous) : std::string();
}

// The line belongs to the device, not the port: at the next load, other ports whose channel 0 has
// the same device take over this method. A block without the line gets it as its first line.
bool WriteBankMap(int port, int channel) {
  const std::string device = PortDevice(port, channel, nullptr, nullptr);
  if (device.empty()) return false;
  size_t first = 0, end = 0;
  StudioTextRec* rec = FindDeviceRec(device, &first, &end);
  if (!rec) return false;
  std::string& t = rec->text;
  const int method = BankMapOf(port, channel);
  const std::string line = "<BankMap>\t" + std::to_string(method) + "\t\t\t;" + MethodName(method);
  const size_t old = FindKeyLine(t, "<BankMap>", first);
  if (old != std::string::npos && old < end)
    ReplaceLine(t, old, line);
  else
    t.insert(first, line + "\r\n");
  return WriteRec(*rec);
}

namespace {

// A new device file: the device's block and nothing else.
StudioTextRec* CreateDeviceFile(const std::string& device) {
  // Replaces whatever the cached record held, so this is for a device whose block was not found.
  // Null means that the cache is full.
  StudioTextRec* rec = DeviceFile(device);
  if (!rec) return nullptr;
  rec->name = device;
  rec->folder = kStudioFolder;
  rec->text = "<DeviceMIDI> \"" + device + "\"\r\n</DeviceMIDI>\r\n";
  rec->loaded = true;
  return rec;
}

// Writes one bank of names as content lines of the device block.
void PutNameLines(StudioTextRec& rec, const std::string& device, int bankValue, const uint8_t* names, int count,
                  int length) {
  const int bank = std::max(bankValue - 1, 0);
  for (int p = 0; p < count; ++p) {
    size_t first = 0, end = 0;
    // The block is located anew for each name, since the line written before may have moved its
    // end. The record passed in must be the one this search finds, because the offsets are applied
    // to its text.
    if (!FindDeviceRec(device, &first, &end)) return;
    std::string& t = rec.text;
    const char* n = reinterpret_cast<const char*>(names + p * length);
    // Names are fields of fixed width that need no terminating zero when they fill it; blanks used
    // as padding are cut off.
    std::string name(n, strnlen(n, static_cast<size_t>(length)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Bank value 3, program 5 starts the line with 2 5, the two-number form that DeviceProgramName
    // matches. An existing line with the same two numbers is replaced, so storing again adds no
    // duplicates.
    const std::string line = std::to_string(bank) + " " + std::to_string(p) + " \t\"" + name + "\"";
    StudioProgram probe;
    size_t same = std::string::npos;
    for (size_t l = first; l < end; l = NextLine(t, l)) {
      if (!IsContentLine(t, l)) continue;
      ParseContent(t, l, probe);
      if (probe.count == 2 && probe.key[0] == bank && probe.key[1] == p) {
        same = l;
        break;
      }
    }
    if (same != std::string::npos)
      ReplaceLine(t, same, line);
    else
      t.insert(end, "\t" + line + "\r\n");
  }
}

}  // namespace

bool WriteInstrumentNames(int32_t instrument) {
  uint8_t* song = CurrentSong();
  uint8_t* env = song ? GetEnvObject(instrument) : nullptr;
  if (!env || env == NullObject(song) || env[EnvField::Type] != 18) return false;
  const int length = env[102], perBank = env[103];
  const int banks = std::max<int>(GetU16(env + 104), 1);
  if (length == 0 || length > 100) return false;
  const int port = env[EnvField::Port];
  const std::string device = PortDevice(port, 0, nullptr, nullptr);
  if (device.empty()) return false;
  // The upper byte of the program word is the bank value, kept to 7 bits: 0x0305 gives 3.
  int bankValue = (GetU16(env + EnvField::Program) >> 8) & 0x7F;
  size_t first = 0, end = 0;
  StudioTextRec* rec = FindDeviceRec(device, &first, &end);
  const int32_t size = GetU16(env + EnvField::Size);
  auto bankNames = [&](int b) -> const uint8_t* {
    // The names start at byte 124, bank after bank. With 128 names of 10 bytes, bank 0 covers 124
    // to 1403 and bank 1 starts at 1404; a bank that would reach past the object's size gives null
    // and is skipped.
    const int32_t at = 124 + b * length * perBank;
    return at + length * perBank <= size ? env + at : nullptr;
  };
  // New lines shift the indexes that the lookup remembers, and an earlier miss may now have a
  // name.
  gLookup = ProgramLookup{};
  if (rec) {
    // A device that already has a block gets the first bank of names, stored under the
    // instrument's current bank value. A new file below gets all the banks, numbered from 0.
    if (const uint8_t* names = bankNames(0)) PutNameLines(*rec, device, bankValue ? bankValue : 1, names, perBank, length);
    return WriteRec(*rec);
  }
  rec = CreateDeviceFile(device);
  if (!rec) return false;
  if (banks > 1) {
    for (int b = 0; b < banks; ++b)
      if (const uint8_t* names = bankNames(b)) PutNameLines(*rec, device, b + 1, names, perBank, length);
  } else if (const uint8_t* names = bankNames(0)) {
    PutNameLines(*rec, device, bankValue, names, perBank, length);
  }
  // Method 0 is what a block without a <BankMap> line loads as, so just the other methods are
  // written.
  if (BankMapOf(port, 0)) {
    size_t f = 0, e = 0;
    if (FindDeviceRec(device, &f, &e)) {
      const int method = BankMapOf(port, 0);
      rec->text.insert(f, "<BankMap>\t" + std::to_string(method) + "\t\t\t;" + MethodName(method) + "\r\n");
    }
  }
  return WriteRec(*rec);
}

bool EnsurePortDevice(int32_t object) {
  uint8_t* song = CurrentSong();
  uint8_t* env = song ? GetEnvObject(object) : nullptr;
  if (!env || env == NullObject(song)) return false;
  const int port = env[EnvField::Port];
  const bool named = env[EnvField::Type] == 18;
  if (PortDevice(port, 0, nullptr, nullptr).empty()) {
    char name[16];
    // Port 3 is named "Port 03", and the line covers all channels of the port. The name comes
    // first because WriteInstrumentNames gives up on a port without a device.
    std::snprintf(name, sizeof name, "Port %02d", port & 63);
    if (!SetPortDevice(port, 0, 0xFFFF, name)) return false;
  }
  return named ? WriteInstrumentNames(object) : true;
}
