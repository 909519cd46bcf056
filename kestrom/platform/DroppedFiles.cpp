/*
 * Paths that arrive as window drops, on the command line or as a DDE execute command become file
 * records here and go to an opener chosen by extension or to the window they were dropped on.
 * OpenFileByType is the common end of the command line and DDE routes. A second start of the
 * program can pass its file on with HandFileToRunningProgram, which talks to the server that
 * InitDdeServer sets up in the running one. NoteStartFolder has to run before anything changes the
 * current folder, because OpenCommandLineFile resolves relative names against the folder it saved.
 * OpenCommandLineFile in turn leaves a flag and a full path by which DdeCallback recognises a
 * repeated open of the same file.
 */
#include "kestrom/platform/DroppedFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/base/Strings.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Ddeml.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/ShellServices.h"

namespace {

// Packs four characters into one number, the first in the top byte: ".WAV" gives 0x2E574156. The
// array bound of 5 counts the closing zero, so a literal of another length does not compile.
constexpr uint32_t Code(const char (&e)[5]) {
  return (static_cast<uint32_t>(e[0]) << 24) | (static_cast<uint32_t>(e[1]) << 16) |
         (static_cast<uint32_t>(e[2]) << 8) | static_cast<uint32_t>(e[3]);
}

constexpr uint32_t kAudioTypes[] = {
    Code(".WAV"), Code(".WAL"), Code(".WAR"), Code(".AIF"), Code(".AIL"), Code(".AIR"),
    Code(".AUD"), Code(".AUL"), Code(".AUR"), Code(".DAV"), Code(".DAL"), Code(".DAR"),
    Code(".DIF"), Code(".DIL"), Code(".DIR"), Code(".DUD"), Code(".DUL"), Code(".DUR"),
};
constexpr uint32_t kSongType = Code(".MSP");
constexpr uint32_t kMidiType = Code(".MID");

AudioDropServices gAudio;
// In client coordinates of the arrange window, as DragQueryPoint gives them; each accepted drop
// there overwrites it.
POINT gArrangeDropPoint{};
bool gSkipDdeOpen = false;
// Empty when the folder could not be read; relative names then go by the current folder.
char gStartFolder[MAX_PATH] = {};

// A name without a drive and not starting at the root.
bool IsRelativeName(const char* name) {
  // A drive letter with a colon is enough to count as not relative, so "C:a.MID" is left to
  // GetFullPathName. The 0x20 bit folds upper case to lower, 'C' to 'c'.
  if (name[0] == '/' || name[0] == '\\') return false;
  return !(((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':');
}
// The command line's file as a full path, for the desktop's open of it.
std::string gCommandLineFile;
// Zero means that no server runs; InitDdeServer and EndDdeServer both go by this.
DWORD gDde = 0;
HSZ gService = nullptr, gTopic = nullptr;

// A dropped or commanded path as a file record: drive paths by their drive,
// others (paths of this system) as they stand.
void ToFileSpec(const char* path, FileSpec* fileSpec) {
  if (!DroppedPathToFileSpec(path, fileSpec)) PathToFileSpec(path, fileSpec);
}

// The mask never leaves a negative number, so -1 for no window cannot equal a masked class.
int ClassOf(const WindowRec* w) { return w ? (w->classNumber & 0x13F) : -1; }

std::string FullPath(const char* path) {
  char full[MAX_PATH * 2] = {};
  const DWORD n = GetFullPathName(path, sizeof full, full, nullptr);
  // When the buffer is too small GetFullPathName returns the size it needs, which is not below the
  // buffer size; the path then comes back unchanged, as it does on failure.
  return n && n < sizeof full ? std::string(full, n) : std::string(path);
}

// The command line's file name without surrounding blanks.
std::string CommandLinePath(const char* line) {
  const std::string path = UnquotedCommandLine(line);
  const size_t first = path.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return path.substr(first, path.find_last_not_of(' ') - first + 1);
}

HDDEDATA CALLBACK DdeCallback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      // hsz1 is the topic, hsz2 the service.
      return reinterpret_cast<HDDEDATA>(
          static_cast<uintptr_t>(DdeCmpStringHandles(hsz1, gTopic) == 0 && DdeCmpStringHandles(hsz2, gService) == 0));
    case XTYP_EXECUTE: {
      char command[kDdeCommandSize + 1] = {};
      // The buffer is zeroed and one byte longer than the most that is read, so the command ends
      // in a zero even when the sender's own does not fit.
      const DWORD n = DdeGetData(data, reinterpret_cast<LPBYTE>(command), kDdeCommandSize, 0);
      char name[32], argument[kDdeCommandSize];
      if (!ParseDdeCommand(command, static_cast<int>(n), name, sizeof name, argument, sizeof argument) ||
          !host::EqualNoCase(name, "OPEN("))
        return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FNOTPROCESSED));
      // The desktop's open of the file the command line opened already is
      // skipped; any other file opens (another start hands its file here).
      const bool skip = gSkipDdeOpen && host::EqualNoCase(FullPath(argument), gCommandLineFile);
      // The first well-formed OPEN uses the flag up whether or not its file matched, so a later
      // open of the same file goes through.
      gSkipDdeOpen = false;
      if (!skip) OpenFileByType(argument);
      return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
    }
    default: return nullptr;
  }
}

}  // namespace

AudioDropServices& AudioDrops() { return gAudio; }
POINT ArrangeDropPoint() { return gArrangeDropPoint; }
bool& SkipNextDdeOpen() { return gSkipDdeOpen; }

bool IsAudioFileName(const char* name) {
  const uint32_t type = name ? ExtensionCode(name) : 0;
  for (uint32_t t : kAudioTypes)
    if (type == t) return true;
  return false;
}
bool IsSongFileName(const char* name) { return name && ExtensionCode(name) == kSongType; }
bool IsMidiFileName(const char* name) { return name && ExtensionCode(name) == kMidiType; }

// The result tells whether there was a path, not whether it opened: 0 for null or empty, 1
// otherwise, also after a reported error.
int OpenFileByType(const char* path) {
  if (!path || !*path) return 0;
  // A folder or name too long for a file record would be cut short and
  // name another file.
  const std::string_view whole = path;
  const size_t slash = whole.find_last_of("/\\");
  // The folder's length includes its last slash: "C:\Songs\a.MID" splits into 9 and 5 characters.
  const size_t folderLength = slash == std::string_view::npos ? 0 : slash + 1;
  if (folderLength >= kFileSpecField || whole.size() - folderLength >= kFileSpecField) {
    ReportFileError(static_cast<int32_t>(ERROR_FILENAME_EXCED_RANGE), path);
    return 1;
  }
  FileSpec fileSpec{};
  ToFileSpec(path, &fileSpec);
  if (fileSpec.folder[0]) {
    char folder[kFileSpecField];
    host::CopyBounded(folder, sizeof folder, fileSpec.folder);
    SetCurrentFolder(folder);
  }
  if (!fileSpec.name[0]) {
    // A bare name lies in the current folder.
    host::CopyBounded(fileSpec.name, kFileSpecField, fileSpec.folder);
    fileSpec.folder[0] = '\0';
  }
  const uint32_t type = ExtensionCode(fileSpec.name);
  const AppRecord& app = TheApp();
  // The first entry with this type and an opener wins; an entry of the type without an opener is
  // passed over. Whatever the opener returns goes to ReportFileError.
  for (int i = 0; i < app.openerCount && i < kMaxDocumentTypes; ++i)
    if (app.openers[i].type == type && app.openers[i].opener) {
      ReportFileError(app.openers[i].opener(&fileSpec, 1, 0), path);
      return 1;
    }
  // No opener of the type.
  LoadAlertString(10006, path, nullptr, nullptr, nullptr);
  StringAlert(10006, 1);
  return 1;
}

bool OpenCommandLineFile() {
  char path[kCommandLineSize];
  const char* line = TheApp().commandLine;
  while (*line == ' ') ++line;
  host::CopyBounded(path, sizeof path, line);
  for (size_t n = std::strlen(path); n && path[n - 1] == ' '; --n) path[n - 1] = '\0';
  if (!path[0]) return false;
  gSkipDdeOpen = true;
  char full[2 * MAX_PATH];
  if (IsRelativeName(path) && gStartFolder[0]) {
    std::snprintf(full, sizeof full, "%s/%s", gStartFolder, path);
    char resolved[2 * MAX_PATH];
    // Resolving removes dot segments: "..\a.MID" started from "C:\Songs" becomes "C:\a.MID". If it
    // fails, the joined path stays as it is.
    const DWORD n = GetFullPathName(full, sizeof resolved, resolved, nullptr);
    if (n > 0 && n < sizeof resolved) host::CopyBounded(full, sizeof full, resolved);
  } else {
    host::CopyBounded(full, sizeof full, path);
  }
  // Must be worked out before the open, since OpenFileByType changes the current folder that
  // FullPath may depend on.
  gCommandLineFile = FullPath(full);
  OpenFileByType(full);
  return true;
}

// Blanks do not split the line; it is taken as one name with its quotes removed. Backslashes are
// only counted until the next character shows whether they stand before a quote: a\"b gives a"b,
// while a\\"b gives a\b. Null gives an empty string.
std::string UnquotedCommandLine(const char* line) {
  std::string out;
  size_t backslashes = 0;
  for (const char* p = line ? line : ""; *p; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    if (*p == '"') {
      // 2n backslashes and a quote: n backslashes, the quote opens or
      // closes; 2n+1: n backslashes and the quote itself.
      out.append(backslashes / 2, '\\');
      if (backslashes % 2) out += '"';
    } else {
      out.append(backslashes, '\\');
      out += *p;
    }
    backslashes = 0;
  }
  out.append(backslashes, '\\');
  return out;
}

void NoteStartFolder() {
  const DWORD n = GetCurrentDirectory(sizeof gStartFolder, gStartFolder);
  if (n == 0 || n >= sizeof gStartFolder) gStartFolder[0] = '\0';
}

// True only when a running program acknowledged the command; on false the caller still has the
// file to open.
bool HandFileToRunningProgram(const char* commandLine, unsigned waitMs) {
  const std::string path = CommandLinePath(commandLine);
  if (path.empty()) return false;
  // The running program has a current folder of its own: the full path.
  const std::string command = "[OPEN(" + FullPath(path.c_str()) + ")]";
  // The server reads at most kDdeCommandSize bytes, so a longer command would lose its closing
  // ")]" and not parse.
  if (command.size() > static_cast<size_t>(kDdeCommandSize)) return false;
  DWORD client = 0;
  if (DdeInitialize(&client, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
        return nullptr;
      }, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR)
    return false;
  HSZ service = DdeCreateStringHandle(client, kDdeServiceName, CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(client, kDdeTopicName, CP_WINANSI);
  // A program that is still starting offers its service a moment later.
  HCONV conv = nullptr;
  // The unsigned difference stays right when the tick count wraps. The connection is tried before
  // the time is checked, so a wait of 0 still makes one attempt.
  const DWORD start = GetTickCount();
  while (!(conv = DdeConnect(client, service, topic, nullptr)) && GetTickCount() - start < waitMs) Sleep(100);
  bool taken = false;
  if (conv) {
    std::string data = command;
    DWORD result = 0;
    taken = DdeClientTransaction(reinterpret_cast<LPBYTE>(data.data()), static_cast<DWORD>(data.size() + 1), conv,
                                 nullptr, 0, XTYP_EXECUTE, waitMs, &result) != nullptr;
    DdeDisconnect(conv);
  }
  DdeUninitialize(client);
  return taken;
}

void AcceptDrops(HWND window) { DragAcceptFiles(window, TRUE); }
void RefuseDrops(HWND window) { DragAcceptFiles(window, FALSE); }

// The buffer must hold kDroppedNameSize bytes. An index past the last file gives false, which ends
// the loop in DropFiles.
bool QueryDroppedFile(HDROP drop, int n, char* buffer) {
  std::memset(buffer, 0, kDroppedNameSize);
  return DragQueryFile(drop, static_cast<UINT>(n), buffer, kDroppedNameSize) > 0;
}

// The audio window takes every audio file of the drop, the arrange window only the first file it
// can use, and the frame or any other window opens each song. Files of other types are passed over
// silently.
void DropFiles(HWND window, HDROP drop) {
  WindowRec* w = window == FrameWindow() ? nullptr : WindowRecFromHwnd(window);
  const int cls = ClassOf(w);
  char name[kDroppedNameSize];
  for (int n = 0; QueryDroppedFile(drop, n, name); ++n) {
    FileSpec fileSpec{};
    if (cls == kAudioWindowClass) {
      if (!IsAudioFileName(name)) continue;
      ToFileSpec(name, &fileSpec);
      if (gAudio.engineOff) gAudio.engineOff();
      // The idle step runs only after addWaveFile was there and returned 0.
      if (gAudio.addWaveFile && gAudio.addWaveFile(&fileSpec) == 0 && gAudio.idleStep) gAudio.idleStep();
    } else if (cls == kArrangeWindowClass) {
      if (!IsMidiFileName(name) && !IsSongFileName(name) && !IsAudioFileName(name)) continue;
      // The message carries the file record of the last drop, which stays
      // until the next one.
      static FileSpec dropped;
      ToFileSpec(name, &dropped);
      DragQueryPoint(drop, &gArrangeDropPoint);
      PostUpdateEx(kDropUpdateCode, w, -1, w->view, &dropped);
      break;
    } else {
      if (!IsSongFileName(name)) continue;
      ToFileSpec(name, &fileSpec);
      OpenFileDocument(&fileSpec);
    }
  }
  // Releases the drop handle, so it has to follow the last name and point query; the break above
  // also ends here.
  DragFinish(drop);
}

// "[OPEN(song (2).MID)]" gives the name "OPEN(", with its parenthesis, and the argument "song
// (2).MID". Parts too long for their buffers are cut without failing.
bool ParseDdeCommand(const char* command, int length, char* name, int nameSize, char* argument, int argumentSize) {
  if (!command || length < 2 || nameSize < 1 || argumentSize < 1) return false;
  name[0] = argument[0] = '\0';
  int i = 0;
  if (command[i++] != '[') return false;
  int n = 0;
  while (i < length && command[i] && command[i] != '(' && command[i] != ']') {
    // Stopping two short leaves room for the parenthesis and the zero: with 32 bytes, 30
    // characters of the name are kept.
    if (n < nameSize - 2) name[n++] = command[i];
    ++i;
  }
  if (i >= length || command[i] != '(') return false;
  name[n++] = '(';
  name[n] = '\0';
  ++i;
  // The argument runs to the last ")]", so that a name with brackets of
  // its own ("song (2).MID") comes whole.
  int end = -1;
  for (int j = i; j + 1 < length && command[j]; ++j)
    if (command[j] == ')' && command[j + 1] == ']') end = j;
  // An empty argument still parses, as in "[OPEN()]"; OpenFileByType then does nothing with it.
  if (end < 0) return false;
  int a = 0;
  for (; i < end; ++i)
    if (a < argumentSize - 1) argument[a++] = command[i];
  argument[a] = '\0';
  return true;
}

bool InitDdeServer() {
  if (gDde) return true;
  if (DdeInitialize(&gDde, DdeCallback, APPCLASS_STANDARD | APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
    gDde = 0;
    return false;
  }
  // Both handles must exist before the service is registered, because DdeCallback compares each
  // connection with them.
  gService = DdeCreateStringHandle(gDde, kDdeServiceName, CP_WINANSI);
  gTopic = DdeCreateStringHandle(gDde, kDdeTopicName, CP_WINANSI);
  return DdeNameService(gDde, gService, nullptr, DNS_REGISTER) != nullptr;
}

// The name is withdrawn and the handles are freed while the instance still exists. Clearing gDde
// makes a second call harmless and lets InitDdeServer start anew.
void EndDdeServer() {
  if (!gDde) return;
  DdeNameService(gDde, gService, nullptr, DNS_UNREGISTER);
  DdeFreeStringHandle(gDde, gService);
  DdeFreeStringHandle(gDde, gTopic);
  DdeUninitialize(gDde);
  gDde = 0;
  gService = gTopic = nullptr;
}

DWORD DdeServerInstance() { return gDde; }
