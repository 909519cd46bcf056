/*
 * Asks the user for audio file names, and creates, resizes, splits and deletes the files behind
 * them. The name questions run through RunFileDialog and repeat until the answer fits the length
 * limits or the user cancels. The functions that make new files set the full length first, write
 * any header at offset 0, and remove their own files when a step fails. Replacing a recording or
 * mixdown file goes through DeleteAudioFileChecked, which refuses while an open song uses the
 * file. Changes of length to a record's open file are noted in its flags and in one shared changed
 * flag, where MarkChanged is called.
 */
#include "kestrom/audiofiles/AudioFilesOnDisk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/FileDialogs.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

// When null, DeleteAudioFileChecked walks the songs with ForEachOpenSong instead.
int (*gForEachOpenSong)(int (*function)(void* data), void* data) = nullptr;
// Null or a false result makes CreateMixdownFiles fall back to the source file's folder, then to
// the Windows folder.
bool (*gRecordFolderOfDevice)(FileSpec* spec) = nullptr;

namespace {

// Owned by SetScratchSize, which frees the old block before it makes another.
Ptr gScratch = nullptr;
bool gFilesChanged = false;
bool gModalDialogOpen = false;

// Remembered dialog state.
char gOpenFolder[kFileSpecField] = "";
// Counts from 1, as the Windows file dialog does; 1 is the first line of the filter list.
int32_t gOpenFilter = 1;
char gSaveFolder[kFileSpecField] = "";

// Cuts the text to size - 1 characters and terminates it: "abcdef" into 4 bytes gives "abc". A
// null source gives an empty text, and a size of 0 writes nothing, not even the terminator.
void Copy(char* to, size_t size, const char* from) {
  if (size == 0) return;
  const char* text = from ? from : "";
  const size_t n = strnlen(text, size - 1);
  std::memcpy(to, text, n);
  to[n] = 0;
}

bool EndsNoCase(const char* name, const char* ext) {
  size_t n = std::strlen(name), e = std::strlen(ext);
  // An empty extension matches no name; without this test a type that lacks one of its extensions
  // would match every file.
  if (e == 0 || n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    char a = name[n - e + i], b = ext[i];
    // Folds the letters A to Z alone, so accented letters must agree exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Gives a dialog pattern from any of three forms: "wav" and ".wav" both become "*.wav", and a text
// that already starts with a star is kept.
std::string PatternOf(const char* text) {
  if (text[0] == '*') return text;
  return text[0] == '.' ? std::string("*") + text : std::string("*.") + text;
}

const uint32_t kDefaultTypes[2] = {kTypeWAVE, kTypeAIFF};

int32_t SpecPath(const FileSpec* spec, char* path) {
  // Works on a copy, so the caller's spec stays as it was.
  FileSpec copy = *spec;
  FSpGetPath(&copy, path);
  return 0;
}

}  // namespace

// Raised by MarkChanged and not lowered here; a caller resets it through the reference.
bool& AudioFilesChanged() { return gFilesChanged; }

// Fills the spec whether or not the file exists, so a result of fnfErr still leaves a usable spec
// for creating it.
int32_t MakeFileSpec(int32_t drive, const char* folder, const char* name, FileSpec* spec) {
  std::memset(spec, 0, sizeof *spec);
  spec->drive = drive;
  // One byte less than the field holds, which leaves room for the backslash that may be added
  // below.
  Copy(spec->folder, kFileSpecField - 1, folder);
  size_t n = std::strlen(spec->folder);
  if (n > 0 && spec->folder[n - 1] != '\\' && spec->folder[n - 1] != '/') std::strcat(spec->folder, "\\");
  Copy(spec->name, kFileSpecField, name);
  char path[2 * kFileSpecField];
  SpecPath(spec, path);
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return fnfErr;
  // The search was needed just to learn whether the name exists; its handle must still be closed.
  FindClose(find);
  return 0;
}

// Accepts up to 127 characters. A result of 1 means the user has been told, so the dialogs use it
// directly as the condition for asking again.
int CheckPathLength(const char* path) {
  if (std::strlen(path) < 128) return 0;
  AlertBox(1, "[1][Pathname is too long.][Ok]");
  return 1;
}

// The limit of 31 characters includes the extension and matches the name field of an audio file
// record.
int CheckFileNameLength(const char* name) {
  if (std::strlen(name) < 32) return 0;
  AlertFormat(1, "[1][The filename|\"&\"|is too long.|A maximum number of|31 characters is allowed.][Ok]", {name});
  return 1;
}

// Works in place and never lengthens the name: "  a/b. " becomes "a_b". The result can be empty,
// for instance when the name held nothing but blanks and dots.
void MakeValidFileName(char* name, char replacement) {
  const char r = replacement ? replacement : '_';
  for (char* p = name; *p; ++p)
    if (std::strchr("\"*/:<>?\\|", *p)) *p = r;
  size_t lead = 0;
  while (name[lead] == ' ') ++lead;
  // The regions overlap, hence memmove; the added 1 carries the terminator along.
  std::memmove(name, name + lead, std::strlen(name + lead) + 1);
  size_t n = std::strlen(name);
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '.')) name[--n] = 0;
}

// The buffer needs 12 bytes for the longest text, "-2147483648" and its terminator.
void IntToText(int32_t value, char* out) { std::sprintf(out, "%d", value); }

// Blanks are skipped anywhere and the last sign met decides, so "1 2-3" gives -123. Any other
// character ends the number, and a text without digits gives 0.
void ParseDecimal(const char* text, int32_t* out) {
  bool negative = false;
  int64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ') continue;
    if (*p == '+' || *p == '-') {
      negative = *p == '-';
      continue;
    }
    if (*p < '0' || *p > '9') break;
    // Capped on every digit, so the 64-bit value cannot overflow however long the text is. The cap
    // is one above the largest positive result because -2147483648 must still be reachable; a
    // positive number is cut to 2147483647 afterwards.
    value = std::min<int64_t>(value * 10 + (*p - '0'), 0x80000000LL);
  }
  *out = static_cast<int32_t>(negative ? -value : std::min<int64_t>(value, 0x7FFFFFFF));
}

// The old block is freed first: its contents are lost and earlier pointers to it become invalid. A
// size of 0 or less just frees it and returns null.
void* SetScratchSize(int32_t bytes) {
  if (gScratch) DisposePtr(gScratch);
  gScratch = bytes > 0 ? NewPtr(bytes) : nullptr;
  return gScratch;
}

int AudioFileChangedHook() { return 1; }

// ---- Dialogs -------------------------------------------------------------------

int RunFileDialog(FileDialogRec* request, int mode) {
  std::vector<std::pair<std::string, std::string>> entries;
  const int count = std::clamp(request->entries, 0, 10);
  // The combined entry goes first and thereby moves the caller's entries up by one: with two
  // entries, filter index 2 is the caller's first. AskOpenAudioFile allows for this shift when it
  // turns the index back into a type.
  if (mode == 0 && count >= 2) {
    std::string all;
    for (int i = 0; i < count; ++i) {
      if (!all.empty()) all += ";";
      // Files with the longer spelling of the AIFF extension are listed too, though no entry names
      // it.
      if (std::strcmp(request->entryPatterns[i], ".aif") == 0) all += "*.aiff;";
      all += PatternOf(request->entryPatterns[i]);
    }
    entries.emplace_back("All Files", all);
  }
  for (int i = 0; i < count; ++i) entries.emplace_back(request->entryNames[i], PatternOf(request->entryPatterns[i]));
  std::string filter;
  // Windows expects pairs of name and pattern, each ended by a null character, with one more null
  // after the last pair. The nulls are appended as single characters because a C string would stop
  // at them.
  for (auto& e : entries) filter += e.first + '\0' + e.second + '\0';
  filter += '\0';
  for (;;) {
    char file[MAX_PATH] = {};
    // Refilled on each round from the request, so after a name that was too long the dialog starts
    // from the earlier one.
    Copy(file, sizeof file, request->name);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FrameWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(std::max(request->filterIndex, 1));
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = request->folder && request->folder[0] ? request->folder : nullptr;
    ofn.lpstrTitle = request->title;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (mode == 0 ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    gModalDialogOpen = true;
    BOOL ok = mode == 0 ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    gModalDialogOpen = false;
    if (!ok) return 0;
    if (request->path) Copy(request->path, static_cast<size_t>(request->pathSize), file);
    const char* slash = std::max(std::strrchr(file, '\\'), std::strrchr(file, '/'));
    const char* name = slash ? slash + 1 : file;
    // Mode 2 is left out because AskRecordBaseName applies its own, shorter limit once the
    // extension is gone.
    if (mode <= 1 && CheckFileNameLength(name)) continue;
    if (request->name) Copy(request->name, static_cast<size_t>(request->nameSize), name);
    if (request->folder) {
      // Keeps the trailing separator: "C:\Songs\a.wav" gives the folder "C:\Songs\" and the name
      // "a.wav".
      std::string folder(file, static_cast<size_t>(name - file));
      Copy(request->folder, static_cast<size_t>(request->folderSize), folder.c_str());
    }
    request->filterIndex = static_cast<int32_t>(ofn.nFilterIndex);
    return 1;
  }
}

// Returns the type of the chosen file, or 0 when the user cancels. Without an initial name the
// dialog offers the default types; with one it offers just the extension that name ends in, so a
// search for a known file lists similar files. An unknown extension leaves the filter list empty.
uint32_t AskOpenAudioFile(FileSpec* spec, const char* initial, bool splitStereo) {
  // Static, so the texts outlive the loop that fills them; the request receives pointers to them
  // after the last one is assigned.
  static std::string names[10], patterns[10];
  FileDialogRec r{};
  int n = 0;
  std::vector<uint32_t> entryType;
  if (!initial || !initial[0]) {
    for (uint32_t type : kDefaultTypes) {
      const AudioFileType* t = FindTypeEntry(type);
      names[n] = t->displayName;
      patterns[n] = t->mono;
      entryType.push_back(type);
      ++n;
      if (splitStereo && n < 10) {
        names[n] = std::string(t->displayName) + " (Split Stereo)";
        patterns[n] = t->left;
        // The split entry repeats the type of its mono entry, which keeps entryType in step with
        // the names.
        entryType.push_back(type);
        ++n;
      }
    }
  } else {
    for (const AudioFileType* t = AudioFileTypes(); t->type; ++t)
      for (const char* ext : {t->mono, t->left, t->right})
        if (ext[0] && EndsNoCase(initial, ext) && n == 0) {
          names[0] = t->displayName ? t->displayName : "";
          patterns[0] = ext;
          entryType.push_back(t->type);
          n = 1;
        }
  }
  for (int i = 0; i < n; ++i) {
    r.entryNames[i] = names[i].c_str();
    r.entryPatterns[i] = patterns[i].c_str();
  }
  r.entries = n;
  char path[MAX_PATH] = {}, folder[MAX_PATH], name[MAX_PATH] = {};
  Copy(folder, sizeof folder, gOpenFolder);
  if (initial) Copy(name, sizeof name, initial);
  r.path = path;
  r.pathSize = sizeof path;
  r.folder = folder;
  r.folderSize = sizeof folder;
  r.name = name;
  r.nameSize = sizeof name;
  r.filterIndex = gOpenFilter;
  // A path that is too long brings the dialog back with the folder and name just chosen, since
  // both were written to the buffers of the request.
  do {
    if (!RunFileDialog(&r, 0)) return 0;
  } while (CheckPathLength(path));
  // Remembered after the answer is accepted, so a cancelled dialog leaves the next starting folder
  // alone.
  Copy(gOpenFolder, sizeof gOpenFolder, folder);
  gOpenFilter = r.filterIndex;
  PathToFileSpec(path, spec);
  // The extension of the file outweighs the filter entry, because under a combined filter the
  // entry says nothing about the type.
  for (const AudioFileType* t = AudioFileTypes(); t->type; ++t)
    for (const char* ext : {t->mono, t->left, t->right})
      if (ext[0] && EndsNoCase(name, ext)) return t->type;
  // The entry chosen ("All Files" comes first when there are two or more).
  int index = r.filterIndex - (n >= 2 ? 2 : 1);
  // With four entries (WAVE, WAVE split, AIFF, AIFF split), filter index 4 gives index 2, which is
  // AIFF. The combined entry gives -1 and so falls back to WAVE.
  return index >= 0 && index < static_cast<int>(entryType.size()) ? entryType[static_cast<size_t>(index)] : kTypeWAVE;
}

// nameOut supplies the suggested name and receives the chosen one without its extension, in a
// buffer of at least 32 bytes. typeIndex counts from 1 in both directions. Cancelling returns 0
// and leaves the outputs untouched.
int AskSaveAudioFileName(FileSpec* spec, char* nameOut, int32_t* typeIndex, char* pathOut, const uint32_t* typeCodes,
                         int typeCount, const char* title) {
  static const uint32_t kWaveOnly[1] = {kTypeWAVE};
  if (!typeCodes || typeCount <= 0) {
    typeCodes = kWaveOnly;
    typeCount = 1;
  }
  typeCount = std::min(typeCount, 10);
  FileDialogRec r{};
  r.title = title ? title : "Save Audio File(s) as";
  for (int i = 0; i < typeCount; ++i) {
    const AudioFileType* t = FindTypeEntry(typeCodes[i]);
    r.entryNames[i] = t->displayName ? t->displayName : "";
    r.entryPatterns[i] = t->mono;
  }
  r.entries = typeCount;
  char path[MAX_PATH] = {}, folder[MAX_PATH], name[MAX_PATH] = {};
  Copy(folder, sizeof folder, gSaveFolder);
  if (nameOut) Copy(name, sizeof name, nameOut);
  r.path = path;
  r.pathSize = sizeof path;
  r.folder = folder;
  r.folderSize = sizeof folder;
  r.name = name;
  r.nameSize = sizeof name;
  r.filterIndex = typeIndex && *typeIndex > 0 ? *typeIndex : 1;
  do {
    if (!RunFileDialog(&r, 1)) return 0;
  } while (CheckPathLength(path));
  Copy(gSaveFolder, sizeof gSaveFolder, folder);
  int chosen = -1;
  // A typed extension that belongs to an offered type beats the filter entry. Otherwise the entry
  // decides and its extension is appended to both name and path, which must stay in step.
  for (int i = 0; i < typeCount && chosen < 0; ++i)
    if (EndsNoCase(name, FindTypeEntry(typeCodes[i])->mono)) chosen = i;
  if (chosen < 0) {
    // No combined entry is added when saving, so subtracting 1 is enough to reach the type.
    chosen = std::clamp(r.filterIndex - 1, 0, typeCount - 1);
    std::strcat(name, FindTypeEntry(typeCodes[chosen])->mono);
    std::strcat(path, FindTypeEntry(typeCodes[chosen])->mono);
  }
  if (typeIndex) *typeIndex = chosen + 1;
  // No size is passed: the accepted path has at most 127 characters and an extension adds up to 4,
  // so the caller's buffer needs 132 bytes.
  if (pathOut) std::strcpy(pathOut, path);
  PathToFileSpec(path, spec);
  if (nameOut) {
    Copy(nameOut, kAudioFileNameChars + 1, name);
    StripExtension(nameOut);
  }
  return 1;
}

// folder and baseName are both suggestion and result, and are written once the whole question has
// been answered. The bits of pathFlags say which parts of the suggestion count: 0x01 the drive,
// 0x02 the folder and 0x04 the base name.
int AskRecordBaseName(char* folder, int32_t folderSize, char* baseName, int32_t baseSize, uint8_t pathFlags,
                      const char* title, uint32_t type) {
  constexpr size_t kLongestBaseName = 23;  // room is left for the take number and the extension
  const AudioFileType* t = FindTypeEntry(type ? type : kTypeWAVE);
  std::string pattern = t->mono;
  if (!pattern.empty()) pattern.back() = '?';
  FileDialogRec r{};
  r.title = title;
  r.entries = 1;
  r.entryNames[0] = t->displayName ? t->displayName : "";
  r.entryPatterns[0] = pattern.c_str();
  char path[MAX_PATH] = {}, start[MAX_PATH] = {}, name[MAX_PATH] = {};
  // Where the dialog starts: no folder without a drive, the drive's root
  // without a folder.
  if (pathFlags & 0x01) {
    if ((pathFlags & 0x02) && folder && folder[0]) Copy(start, sizeof start, folder);
    else if (folder && folder[0] && folder[1] == ':') std::snprintf(start, sizeof start, "%c:\\", folder[0]);
  }
  // A missing or disregarded suggestion becomes "AUDIO", so the dialog does not start with an
  // empty name.
  Copy(name, sizeof name, (pathFlags & 0x04) && baseName && baseName[0] ? baseName : "AUDIO");
  r.path = path;
  r.pathSize = sizeof path;
  r.folder = start;
  r.folderSize = sizeof start;
  r.name = name;
  r.nameSize = sizeof name;
  r.filterIndex = 1;
  for (;;) {
    do {
      if (!RunFileDialog(&r, 2)) return 0;
    } while (CheckPathLength(path));
    StripExtension(name);
    // Measured after the extension is stripped. With 23 characters and an extension of 4, four of
    // the 31 allowed remain for the take number.
    if (std::strlen(name) <= kLongestBaseName) break;
    if (AlertFormat(1, "[1][\"&\"|is too long.|^P needs space|for name extensions.|(Maximum of % characters)][Ok|Cancel]",
                    {name, static_cast<int32_t>(kLongestBaseName)}) != 1)
      return 0;
    // Ok shortens the name and asks again with it, so the user sees and confirms the shorter form;
    // Cancel ends the question.
    name[kLongestBaseName] = 0;
  }
  if (folder) Copy(folder, static_cast<size_t>(folderSize), start);
  if (baseName) Copy(baseName, static_cast<size_t>(baseSize), name);
  return 1;
}

// ---- Files ---------------------------------------------------------------------

int32_t CreatePresizedFile(const FileSpec* spec, uint32_t type, int32_t size, FileRef* ref) {
  *ref = 0;
  // A failure here returns before the cleanup, so a file that already had this name is not
  // deleted.
  int32_t e = FSpCreate(spec, 0, type);
  if (e != 0) return e;
  e = FSpOpenRW(spec, ref);
  if (e == 0) e = SetEOF(*ref, 0);
  // Extends the file from 0 to its full length at once, so lack of disk space shows now and not
  // while data is being written.
  if (e == 0) e = SetEOF(*ref, size);
  if (e != 0) {
    if (*ref) FSClose(*ref);
    *ref = 0;
    FSpDelete(spec);
  }
  return e;
}

// On success the file is left open in *ref and the caller must close it; on failure *ref is 0.
int32_t CreateAudioFileWithHeader(const FileSpec* spec, FileRef* ref, int32_t frames, int32_t rate, uint32_t type,
                                  int32_t* headerSizeOut, bool silentReplace, int bits, int channels) {
  *ref = 0;
  uint8_t header[kAiffHeaderSize];
  int32_t headerSize = InitAudioFileHeader(header, type, frames, rate, channels, bits);
  // A type for which no header is built is stored as Sd2f with its samples starting at offset 0.
  if (headerSize == 0) type = kTypeSd2f;
  if (headerSizeOut) *headerSizeOut = headerSize;
  int32_t e = FSpCreate(spec, 0, type);
  if (e == dupFNErr) {
    // The first button is Cancel, so 1 means keep the existing file.
    if (!silentReplace && AlertFormat(1, "[2][File|\"&\"|exists.| ][Cancel|Replace]", {spec->name}) == 1)
      return userCanceledErr;
    e = DeleteAudioFileChecked(spec);
    if (e == 0) e = FSpCreate(spec, 0, type);
  }
  if (e != 0) return e;
  e = FSpOpenRW(spec, ref);
  const int64_t total = headerSize + static_cast<int64_t>(frames) * (bits / 8) * channels;
  // Computed in 64 bits because lengths here are signed 32-bit: 400000000 frames of 24-bit stereo
  // need 2400000000 bytes, which exceeds 2147483647 and is reported as a full disk.
  if (e == 0) e = total > 0x7FFFFFFF ? dskFulErr : SetEOF(*ref, static_cast<int32_t>(total));
  if (e == 0 && headerSize > 0) e = FSWriteAt(*ref, header, 0, headerSize);
  if (e != 0) {
    if (*ref) FSClose(*ref);
    *ref = 0;
    FSpDelete(spec);
  }
  return e;
}

// Makes one file, or a left and right pair when right is given, and closes them again; the specs
// tell the caller where they are. Success returns the header size, which is 0 for a type without a
// header. A name clash or a full disk leads to another round, up to 100 of them.
int32_t CreateMixdownFiles(FileSpec* left, FileSpec* right, int32_t frames, const char* name, const uint8_t* source,
                           int32_t* headerSizeOut, uint32_t type, int bits, int channels) {
  uint8_t header[kAiffHeaderSize];
  const int32_t headerSize = InitAudioFileHeader(header, type, frames, AudioSampleRate(), channels, bits);
  if (headerSize == 0) type = kTypeSd2f;
  if (headerSizeOut) *headerSizeOut = headerSize;
  FileSpec folder{};
  if (!gRecordFolderOfDevice || !gRecordFolderOfDevice(&folder)) {
    if (source && source[AF::Folder]) AudioFileSpecOf(&folder, source);
    else WindowsFolderSpec(&folder);
  }
  // Holds 27 characters, so that an extension of 4 brings the file name to the 31 allowed.
  char base[28];
  Copy(base, sizeof base, name);
  const int64_t total = headerSize + static_cast<int64_t>(frames) * (bits / 8) * channels;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *left = FileSpec{};
    left->drive = folder.drive;
    Copy(left->folder, kFileSpecField, folder.folder);
    std::snprintf(left->name, kFileSpecField, "%s%s", base, FindTypeEntry(type)->mono);
    if (right) {
      *right = *left;
      MakeSplitNames(left, right);
    }
    FileSpec* specs[2] = {left, right};
    // Marks files created in this round. The cleanup relies on it to leave alone a file that was
    // there before and caused the name clash.
    bool made[2] = {false, false};
    int32_t e = 0;
    for (int i = 0; i < 2 && e == 0; ++i) {
      if (!specs[i]) continue;
      FileRef ref = 0;
      e = FSpCreate(specs[i], 0, type);
      if (e != 0) break;
      made[i] = true;
      e = FSpOpenRW(specs[i], &ref);
      if (e == 0) e = total > 0x7FFFFFFF ? dskFulErr : SetEOF(ref, static_cast<int32_t>(total));
      // Windows and the file layer report a full disk with different codes; one code lets the test
      // after the loop catch both.
      if (e == static_cast<int32_t>(ERROR_DISK_FULL)) e = dskFulErr;
      if (e == 0 && headerSize > 0) e = FSWriteAt(ref, header, 0, headerSize);
      if (ref) FSClose(ref);
    }
    if (e == 0) return headerSize;
    for (int i = 0; i < 2; ++i)
      if (made[i]) FSpDelete(specs[i]);
    bool newName = false;
    if (e == dupFNErr) {
      const int answer = AlertFormat(1, "[1][\"&\" exists.|][Abort|Replace|New Name]", {left->name});
      if (answer == 1) return userCanceledErr;
      if (answer == 2) {
        for (FileSpec* s : specs) {
          if (!s) continue;
          int32_t d = DeleteAudioFileChecked(s);
          // A missing file counts as deleted, since perhaps just one of the pair existed. For a
          // file in use the user has already been alerted, so that code is not reported a second
          // time.
          if (d != 0 && d != fnfErr) {
            if (d != fBsyErr) ReportError(d);
            newName = true;
          }
        }
        // Both names are free now, so the next round uses them without asking.
        if (!newName) continue;
      } else {
        newName = true;
      }
    } else if (e == dskFulErr) {
      AlertDiskFull(left->drive, "for Mixdown.");
      newName = true;
    } else {
      return e;
    }
    FileSpec chosen{};
    char chosenName[MAX_PATH];
    Copy(chosenName, sizeof chosenName, base);
    const uint32_t types[1] = {type};
    if (!AskSaveAudioFileName(&chosen, chosenName, nullptr, nullptr, types, 1, nullptr)) return userCanceledErr;
    // The next round takes its drive and folder from here; its names are built again from base.
    folder = chosen;
    folder.name[0] = 0;
    Copy(base, sizeof base, chosenName);
  }
  return userCanceledErr;
}

namespace {
// Carries the spec through the song walk, whose data argument is an untyped, non-const pointer.
struct UseQuestion {
  const FileSpec* spec;
};
int SongUsesFile(void* data) {
  const FileSpec* spec = static_cast<UseQuestion*>(data)->spec;
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    FileSpec of;
    AudioFileSpecOf(&of, r);
    // Case is ignored, as Windows file names do not distinguish it.
    if (strcasecmp(of.name, spec->name) == 0 && strcasecmp(of.folder, spec->folder) == 0) return 1;
  }
  return 0;
}
}  // namespace

// fBsyErr means the file is in use and the alert has been shown; callers need not report it again.
int32_t DeleteAudioFileChecked(const FileSpec* spec) {
  UseQuestion q{spec};
  int used = gForEachOpenSong ? gForEachOpenSong(SongUsesFile, &q) : ForEachOpenSong(SongUsesFile, &q);
  if (used) {
    AlertFormat(1, "[1][Can't delete audio file|\"&\".|It is used in opened Song.| ][Abort]", {spec->name});
    return fBsyErr;
  }
  return FSpDelete(spec);
}

int32_t DeleteFileSpec(const FileSpec* spec) { return DeleteFileOfSpec(spec); }

// A failure is returned as the plain Windows error code, not as one of the file layer's codes.
int32_t DeletePath(const char* path) { return DeleteFile(path) ? 0 : static_cast<int32_t>(GetLastError()); }

int32_t MoveFilePath(const char* from, const char* to) {
  return MoveFile(from, to) ? 0 : static_cast<int32_t>(GetLastError());
}

namespace {
void MarkChanged(uint8_t* record) {
  // Includes bit 0x40, kReopenStreams, so the engine's streams of this file are marked for
  // reopening.
  record[AF::Flags] |= 0x42;
  gFilesChanged = true;
}
}  // namespace

// Adds bytes at the end of the file and leaves the FileSize and Frames of the record as they are.
// Both full-disk codes come back as dskFulErr after an alert.
int32_t EnlargeAudioFile(uint8_t* record, int32_t bytes) {
  FileRef ref = Get16(record + AF::FileRef);
  int32_t size = 0;
  int32_t e = GetEOF(ref, &size);
  if (e != 0) return e;
  MarkChanged(record);
  e = static_cast<int64_t>(size) + bytes > 0x7FFFFFFF ? dskFulErr : SetEOF(ref, size + bytes);
  if (e == dskFulErr || e == static_cast<int32_t>(ERROR_DISK_FULL)) {
    // Takes back any part of the extension that succeeded, so the length again matches what it was
    // before the call.
    SetEOF(ref, size);
    char name[kAudioFileNameChars + 1];
    std::memcpy(name, record + AF::Name, kAudioFileNameChars);
    // The name is copied at its full width and terminated here, whatever follows it in the record.
    name[kAudioFileNameChars] = 0;
    std::string text = std::string("to enlarge audio file|\"") + name + "\".";
    AlertDiskFull(AF16(record, AF::Drive), text.c_str());
    return dskFulErr;
  }
  if (e != 0) ReportError(e);
  return e;
}

int32_t ShrinkAudioFile(uint8_t* record, int32_t bytes) {
  FileRef ref = Get16(record + AF::FileRef);
  int32_t size = 0;
  int32_t e = GetEOF(ref, &size);
  if (e != 0) return e;
  // The clamp limits the cut to the file itself: a negative count changes nothing and one beyond
  // the size leaves an empty file.
  return SetEOF(ref, size - std::clamp(bytes, 0, size));
}

// Cuts the file after the given number of frames and reports the resulting size, also when nothing
// was cut. A frame at or past the end leaves the file unchanged.
int32_t TruncateAudioFile(uint8_t* record, int32_t frame, int32_t* sizeOut) {
  FileRef ref = Get16(record + AF::FileRef);
  int32_t size = 0;
  int32_t e = GetEOF(ref, &size);
  if (e != 0) return e;
  // With data at 44, 16-bit stereo and frame 1000, the cut falls at 44 + 1000 * 2 * 2 = 4044.
  const int64_t cut = AF32(record, AF::DataOffset) +
                      static_cast<int64_t>(frame) * BytesPerSample(AF16(record, AF::Bits)) * AF16(record, AF::Channels);
  if (cut >= 0 && cut < size) {
    e = SetEOF(ref, static_cast<int32_t>(cut));
    if (e == 0) {
      // The difference is negative, the number of bytes lost: from 10044 to 4044 it is -6000.
      UpdateAudioFileHeader(record, static_cast<int32_t>(cut - size));
      MarkChanged(record);
      size = static_cast<int32_t>(cut);
    }
  }
  if (sizeOut) *sizeOut = size;
  return e;
}

// Returns 1 when the pair was written or the user chose to use existing files, and -1 after a
// reported failure. Each output gets the source's header, one channel of the samples and whatever
// follows the samples; the headers are corrected last.
int SplitStereoFile(uint8_t* source, const FileSpec* left, const FileSpec* right) {
  const uint32_t type = GetU32(source + AF::Type);
  if ((type != kTypeWAVE && type != kTypeAIFF) || AF16(source, AF::Channels) != 2) {
    ReportError(memFullErr);
    return -1;
  }
  const int bps = BytesPerSample(AF16(source, AF::Bits));
  const int64_t frames = AF32(source, AF::Frames), dataOffset = AF32(source, AF::DataOffset);
  const int64_t d2 = frames * 2 * bps;
  // Bytes behind the sample data, such as further chunks. The floor of 0 covers a record whose
  // frame count reaches past its file size.
  const int64_t trailing = std::max<int64_t>(AF32(source, AF::FileSize) - dataOffset - d2, 0);
  // For 1000 frames of 16-bit stereo at offset 44 with nothing behind them, 4044 bytes become 2044
  // in each output.
  const int64_t outputSize = dataOffset + frames * bps + trailing;
  std::vector<uint8_t> transfer(200000);
  // For 24-bit samples: 50000 / 6 is 8333 frames, 49998 bytes of stereo, so each channel takes
  // 24999. Without the rounding a block could end inside a frame and the channels would swap or
  // shift.
  const int32_t quarter = 50000 / (2 * bps) * (2 * bps) / 2;  // whole frames in each output quarter
  const int32_t half = 2 * quarter;
  const FileSpec* specs[2] = {left, right};
  FileRef refs[2] = {0, 0};
  bool created[2] = {false, false};
  int32_t e = 0;
  // Closes before deleting, because Windows normally refuses to delete a file that is open. Files
  // not marked in created were there before and are kept.
  auto fail = [&](int32_t code) {
    for (int i = 0; i < 2; ++i) {
      if (refs[i]) FSClose(refs[i]);
      if (created[i]) FSpDelete(specs[i]);
    }
    CloseProgressWindow(0);
    if (code == dskFulErr) AlertDiskFull(left->drive, "to create Audiofiles.");
    else ReportError(code);
    return -1;
  };
  for (int i = 0; i < 2; ++i) {
    e = FSpCreate(specs[i], 0, type);
    if (e == dupFNErr) {
      int answer = AlertFormat(1, "[1][\"&\"|or|\"&\"|already exists!| ][Use|Replace]", {left->name, right->name});
      if (answer == 1) {
        for (int k = 0; k < 2; ++k)
          if (created[k]) FSpDelete(specs[k]);
        return 1;
      }
      // Starts at the file that clashed: if the right one existed, the left one was made a moment
      // ago and stays.
      for (int k = i; k < 2; ++k) {
        FSpDelete(specs[k]);
        if ((e = FSpCreate(specs[k], 0, type)) != 0) return fail(e);
        created[k] = true;
      }
      break;
    }
    if (e != 0) return fail(e);
    created[i] = true;
  }
  for (int i = 0; i < 2; ++i) {
    if ((e = FSpOpenRW(specs[i], &refs[i])) != 0) return fail(e);
    // Refused before the conversion below, which relies on file offsets that fit in 32 bits.
    if (outputSize > 0x7FFFFFFF) return fail(dskFulErr);
    if ((e = SetEOF(refs[i], static_cast<int32_t>(outputSize))) != 0)
      return fail(e == static_cast<int32_t>(ERROR_DISK_FULL) ? dskFulErr : e);
  }
  char name[kAudioFileNameChars + 1];
  std::memcpy(name, source + AF::Name, kAudioFileNameChars);
  name[kAudioFileNameChars] = 0;
  OpenProgressWindow();
  // The header is copied in one piece through the input part of the buffer, so it must fit there.
  if (dataOffset > half) return fail(memFullErr);
  if ((e = SampleReadAt(source, transfer.data(), 0, static_cast<int32_t>(dataOffset))) != 0) return fail(e);
  for (int i = 0; i < 2; ++i)
    if ((e = FSWriteAt(refs[i], transfer.data(), 0, static_cast<int32_t>(dataOffset))) != 0) return fail(e);
  // The buffer holds the stereo block first, then the left samples, then the right ones, so
  // splitting never overwrites input that is still to be read.
  uint8_t* outs[2] = {transfer.data() + half, transfer.data() + half + quarter};
  int64_t in = 0, out = dataOffset;
  while (in < d2) {
    // Both half and d2 are multiples of a stereo frame, hence so is every block, including a
    // shorter last one.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(half, d2 - in));
    if ((e = SampleReadAt(source, transfer.data(), static_cast<int32_t>(dataOffset + in), n)) != 0) return fail(e);
    // Progress is counted in kilobytes of source data and moves three times per block: after
    // reading, after splitting and after writing.
    SetProgressValues(static_cast<int32_t>(in / 1024), static_cast<int32_t>(d2 / 1024), name,
                      "Converting Stereo to Mono", true);
    const int32_t frameCount = n / (2 * bps);
    for (int32_t f = 0; f < frameCount; ++f) {
      // The left sample comes first in each frame: with 2 bytes per sample, frame 1 has its left
      // sample at byte 4 and its right one at byte 6.
      std::memcpy(outs[0] + f * bps, transfer.data() + f * 2 * bps, static_cast<size_t>(bps));
      std::memcpy(outs[1] + f * bps, transfer.data() + f * 2 * bps + bps, static_cast<size_t>(bps));
    }
    SetProgressValues(static_cast<int32_t>((in + n / 2) / 1024), static_cast<int32_t>(d2 / 1024), name,
                      "Converting Stereo to Mono", true);
    for (int i = 0; i < 2; ++i)
      if ((e = FSWriteAt(refs[i], outs[i], static_cast<int32_t>(out), frameCount * bps)) != 0)
        return fail(e == static_cast<int32_t>(ERROR_DISK_FULL) ? dskFulErr : e);
    SetProgressValues(static_cast<int32_t>((in + n) / 1024), static_cast<int32_t>(d2 / 1024), name,
                      "Converting Stereo to Mono", true);
    in += n;
    // Advances half as fast as the input, as each output receives one of the two channels.
    out += frameCount * bps;
    if (frameCount == 0) break;
  }
  if (trailing > 0) {
    // Copied in a single piece like the header, so it has the same limit.
    if (trailing > half) return fail(memFullErr);
    if ((e = SampleReadAt(source, transfer.data(), static_cast<int32_t>(dataOffset + d2),
                          static_cast<int32_t>(trailing))) != 0)
      return fail(e);
    for (int i = 0; i < 2; ++i)
      if ((e = FSWriteAt(refs[i], transfer.data(), static_cast<int32_t>(out), static_cast<int32_t>(trailing))) != 0)
        return fail(e);
  }
  // Each output's header now describes one channel.
  std::vector<uint8_t> mono(static_cast<size_t>(std::max(RecordSize(source), kNewAudioFileRecSize)));
  // The header functions work on a record, so a copy describes the outputs and the source record
  // stays unchanged. The copy takes the fixed part and the first region; the rest of the buffer
  // stays zero.
  std::memcpy(mono.data(), source, kNewAudioFileRecSize);
  for (int i = 0; i < 2; ++i) {
    SetAF16(mono.data(), AF::FileRef, refs[i]);
    SetAF16(mono.data(), AF::Channels, 1);
    SetAF32(mono.data(), AF::FileSize, static_cast<int32_t>(outputSize));
    // The header walk checks each chunk against the file's length: it runs
    // while the file still has the source's length, then the file is cut.
    SetEOF(refs[i], AF32(source, AF::FileSize));
    // Half of the stereo data is gone: 1000 frames of 16-bit samples give -2000.
    UpdateAudioFileHeader(mono.data(), static_cast<int32_t>(-(frames * bps)));
    if (type == kTypeAIFF) RewriteAiffChannels(mono.data());
    SetEOF(refs[i], static_cast<int32_t>(outputSize));
    FSClose(refs[i]);
    // Zeroed after closing, so the handle cannot be closed a second time.
    refs[i] = 0;
  }
  CloseProgressWindow(0);
  return 1;
}

// Gives a spec with drive and folder but no name, and returns 1 in every case. CreateMixdownFiles
// uses it as its last choice of folder.
int WindowsFolderSpec(FileSpec* spec) {
  char folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectory(folder, sizeof folder);
  // A failed call or a folder that is too long falls back to the root of drive C.
  if (n == 0 || n > 227) std::strcpy(folder, "C:\\");
  else if (folder[n - 1] != '\\' && folder[n - 1] != '/') std::strcat(folder, "\\");
  std::memset(spec, 0, sizeof *spec);
  // Drives count from 0 for A, so "C:\Windows\" gives 2; a path without a capital drive letter is
  // also given 2.
  spec->drive = folder[0] >= 'A' && folder[0] <= 'Z' && folder[1] == ':' ? folder[0] - 'A' : 2;
  Copy(spec->folder, kFileSpecField, folder);
  return 1;
}

void AlertDiskFull(int32_t drive, const char* text) {
  // The clamp keeps the letter between A and Z whatever number arrives; 2 gives "C:".
  char letter[3] = {static_cast<char>('A' + std::clamp(drive, 0, 25)), ':', 0};
  AlertFormat(1, "[1][Not enough space on disk|or partition \"&\"|&][Ok]", {letter, text});
}
