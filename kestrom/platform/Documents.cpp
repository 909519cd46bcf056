/*
 * Keeps the open documents as a linked list of handles with at most one of them current, and
 * carries out the new, open, save, revert, close and quit commands on them. What a document does
 * with its bytes is left to the callbacks in its slots, called through RunSlot. A document comes
 * up in two steps: NewDocument or OpenDocument makes the record and links it, then DocumentOpened
 * runs the slot that completes it or disposes it again. SetCurrentSong moves activation between
 * documents, and DisposeDocument undoes everything that refers to a record before freeing it. The
 * song items of the Window menu and the recent files kept in the registry are rebuilt as documents
 * come and go.
 */
#include "kestrom/platform/Documents.h"

#include <cstring>
#include <map>
#include <string>

#include "host/base/Errors.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Registry.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/AppStart.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"

using namespace kestrom::fields;

// Asked by QuitApplication before any document is closed; a return of 0 stops the quit.
// QuitAllDocuments does not ask it.
int32_t (*QuitVetoHook)() = nullptr;

namespace {

constexpr TextId kTextSaveBeforeClosing = 0xFF476F62;
constexpr TextId kTextSaveBeforeQuitting = 0xFF476F63;
constexpr TextId kTextRevert = 0xFF476F64;
constexpr TextId kTextSavePrompt = 0xFF472E63;
// Counts the whole item text with its "&1 " prefix, so a path of up to 47 characters is shown in
// full.
constexpr int kMaxRecentMenuText = 50;

// Head of the list, newest document first, linked through each record's next field.
Handle gList = nullptr;
Handle gCurrent = nullptr;
// The document that was current when the newest one was made; DocumentOpened goes back to it when
// the new one fails.
Handle gFallback = nullptr;
// The current document if its activation needs no repeat. It stays null after an activate slot
// returned 0, so that selecting the same document again runs its slots again.
Handle gActivated = nullptr;
// Where the running command came from: 1 while MenuCommand runs, 0 after it. CmdNew ignores the
// Control key when it is 2.
int16_t gOrigin = 0;
// The path a document's open file was opened under (its name may have been
// made unique since).
std::map<Handle, std::string> gFilePaths;
// The file whose open, read or write failed last, for the alert of the
// command that asked for it.
std::string gFailedPath;

// Follows only the list's own links and never dereferences doc, so a handle that may already be
// disposed can be tested here.
bool InList(Handle doc) {
  for (Handle h = gList; h; h = Doc(h)->next)
    if (h == doc) return true;
  return false;
}

std::string FileSpecPath(const FileSpec& fileSpec) {
  char path[2 * kFileSpecField] = {};
  FileSpec copy = fileSpec;
  return FSpGetPath(&copy, path);
}

// Never returns 0: a failure for which the system recorded no code must not pass for success.
int32_t LastError() {
  DWORD e = GetLastError();
  return e ? static_cast<int32_t>(e) : static_cast<int32_t>(ERROR_INVALID_FUNCTION);
}

// A failure of the file at `path`, noted for the alert.
int32_t FileFailed(const std::string& path, int32_t code) {
  // Success leaves an earlier note in place, which is why the commands clear gFailedPath before
  // they start.
  if (code != 0) gFailedPath = path;
  return code;
}

// ReportError for a document command, naming the file that failed.
int ReportDocumentError(int32_t code) {
  // The note is taken and cleared first, so that a later failure without a path does not name this
  // file. The alert's result goes back to the caller: the closing commands dispose a document only
  // when it is nonzero.
  const std::string path = gFailedPath;
  gFailedPath.clear();
  return path.empty() ? ReportError(code) : ReportFileError(code, path.c_str());
}

// An empty slot counts as a callback that returned 0.
int32_t RunSlot(Handle doc, int slot, intptr_t argument) {
  DocCallback cb = Doc(doc)->slots[slot];
  return cb ? cb(argument) : 0;
}

// Reads the whole open file of a document into a handle.
int32_t ReadFileInto(Handle doc, Handle target) {
  DocumentRec* d = Doc(doc);
  DWORD high = 0;
  DWORD size = GetFileSize(d->file, &high);
  // INVALID_FILE_SIZE is also a possible low half of a real size, so the last error decides
  // whether the call failed.
  if (size == INVALID_FILE_SIZE && GetLastError() != 0) return LastError();
  // Handle sizes are signed 32-bit values: a file of 2,147,483,647 bytes passes, one byte more is
  // refused before the cast below could turn negative.
  if (high || size > 0x7FFFFFFFu) return memFullErr;
  // The file stays open between reads and a revert reads it again, so the position must go back to
  // the start.
  SetFilePointer(d->file, 0, nullptr, FILE_BEGIN);
  SetHandleSize(target, static_cast<int32_t>(size));
  if (MemError() != 0) return MemError();
  DWORD got = 0;
  // An empty file skips the read and succeeds with an empty handle.
  if (size && !ReadFile(d->file, target->data, size, &got, nullptr)) return LastError();
  return got < size ? shortReadErr : 0;
}

HANDLE OpenPath(const std::string& path, DWORD access, DWORD share) {
  return CreateFile(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Writes the document through its slots into a new file beside `path`,
// which then replaces the old one: a failed write leaves the old file whole.
int32_t WriteDocumentTo(Handle doc, const std::string& path) {
  DocumentRec* d = Doc(doc);
  // Runs even when there is no write slot; such a document then returns 0 and nothing is written
  // here.
  RunSlot(doc, kDocBeforeWrite, reinterpret_cast<intptr_t>(doc));
  if (!d->slots[kDocWrite]) return 0;
  const std::string fresh = path + ".$$$";
  // CREATE_ALWAYS also empties a leftover of the same name from a save that was cut short.
  HANDLE file = CreateFile(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // The target path is noted, not the temporary one, so the alert names the file the user knows.
  if (file == INVALID_HANDLE_VALUE) return FileFailed(path, LastError());
  HANDLE kept = d->file;
  // The write slot finds its file in the record, so the new file takes the place of the document's
  // own for this one call.
  d->file = file;
  int32_t result = RunSlot(doc, kDocWrite, reinterpret_cast<intptr_t>(doc));
  d = Doc(doc);
  d->file = kept;
  // Flushing brings out late disk errors while the old file is still untouched.
  if (result == 0 && !FlushFileBuffers(file)) result = LastError();
  CloseHandle(file);
  if (result != 0) {
    DeleteFile(fresh.c_str());
    return FileFailed(path, result);
  }
  // The document's own handle to the old file must not stand in the way.
  const bool reopen = d->file != INVALID_HANDLE_VALUE && gFilePaths[doc] == path;
  // Only a save over the very file the document holds open needs this; saving under another path
  // leaves the old handle alone.
  if (reopen) {
    CloseHandle(d->file);
    d->file = INVALID_HANDLE_VALUE;
  }
  if (!MoveFileEx(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) result = LastError();
  if (result != 0) DeleteFile(fresh.c_str());
  // Done after a failed move as well, since the handle to the old file was closed above.
  if (reopen) d->file = OpenPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  return FileFailed(path, result);
}

std::string DocName(Handle doc) { return Doc(doc)->fileSpec.name; }

HMENU WindowMenu() { return MenuBar().windowMenu; }

// GetMenuState returns all bits set when the menu has no such item.
bool MenuHasId(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND) != 0xFFFFFFFFu; }

// The greyed or enabled state of the document menus follows whether a
// document is current.
void EnableDocumentMenus(bool enable) {
  HMENU bar = MenuBar().bar;
  if (!bar) return;
  // The first of these menus keeps its state so that it can be used without a document. With first
  // 0 and last 4, positions 1 to 4 change.
  for (int i = MenuBar().firstDocumentMenu + 1; i <= MenuBar().lastDocumentMenu; ++i)
    EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
  if (FrameWindow()) DrawMenuBar(FrameWindow());
}

// Returns null when the key cannot be opened; otherwise the caller must close it.
HKEY OpenProgramKey(REGSAM access, bool create) {
  HKEY key = nullptr;
  LONG r = create ? RegCreateKeyEx(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, access, nullptr, &key, nullptr)
                  : RegOpenKeyEx(HKEY_CURRENT_USER, kProgramRegistryKey, 0, access, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

std::string QueryString(HKEY key, const char* name, DWORD max) {
  std::string value(max + 1, '\0');
  DWORD size = max + 1, type = 0;
  // A value longer than max makes the query fail and reads as empty, the same as a missing one.
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  // The returned size may include the terminator, or the stored text may lack one; the string is
  // cut at the first zero within that size.
  value.resize(strnlen(value.data(), size));
  return value;
}

std::string RecentValueName(char letter) {
  char name[16];
  wsprintf(name, "%s%c", "RecentFile", letter);
  return name;
}

// Each letter names one registry value, so the stored order is checked before it is used: "CAB"
// passes, "CAJ" does not. An empty order is valid and means no recent files.
bool ValidOrder(const std::string& order) {
  if (order.size() > static_cast<size_t>(kRecentFileCount)) return false;
  for (char c : order)
    if (c < 'A' || c > 'I') return false;
  return true;
}

}  // namespace

// ---- Records and the list ------------------------------------------------------------

DocumentRec* Doc(Handle document) { return reinterpret_cast<DocumentRec*>(document->data); }
Handle DocumentList() { return gList; }
Handle CurrentDocument() { return gCurrent; }
int16_t& DocumentCommandOrigin() { return gOrigin; }

int32_t CallDocCallback(int slot, intptr_t argument) {
  // The handle value -1 is a marker, not a record, and must not be dereferenced.
  if (!gCurrent || gCurrent == reinterpret_cast<Handle>(-1) || slot < 0 || slot >= kDocSlotCount) return 0;
  return RunSlot(gCurrent, slot, argument);
}

// An empty folder is the mark of a document without a file; the name alone says nothing, as it
// also holds the title of an untitled document.
bool DocumentHasFile(Handle document) { return Doc(document)->fileSpec.folder[0] != '\0'; }
void ClearDocumentFile(Handle document) { Doc(document)->fileSpec.folder[0] = '\0'; }

// Can be called repeatedly, because the field is set back to INVALID_HANDLE_VALUE after the close.
void CloseDocumentFile(Handle document) {
  DocumentRec* d = Doc(document);
  if (d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
  d->file = INVALID_HANDLE_VALUE;
}

// Contents and title stay, but the next save has to ask for a name. Used on documents made from
// the autoload song, so that saving does not write over it.
void DetachDocumentFile(Handle document) {
  CloseDocumentFile(document);
  ClearDocumentFile(document);
  gFilePaths.erase(document);
}

// Without a hook no document counts as modified, and closing never asks to save.
bool DocumentModified(Handle document) {
  return document && TheApp().modifiedHook && TheApp().modifiedHook(document) != 0;
}

// Gives the document a name no other listed document has, compared with case. On a clash the
// character before the first dot, or the last one if there is no dot, becomes '1' and then counts
// up: "Song.msp" becomes "Son1.msp", then "Son2.msp". If the clashing document has a file and
// duplicates are not allowed, the result is dupFNErr and the name is not touched.
int32_t NameDocument(Handle document, const char* name, bool allowDuplicate) {
  std::string n = name ? name : "";
  for (int changes = 0;; ++changes) {
    Handle clash = nullptr;
    for (Handle h = gList; h; h = Doc(h)->next)
      if (h != document && std::strcmp(Doc(h)->fileSpec.name, n.c_str()) == 0) {
        clash = h;
        break;
      }
    if (!clash) {
      host::CopyBounded(Doc(document)->fileSpec.name, kFileSpecField, n);
      return 0;
    }
    if (DocumentHasFile(clash) && !allowDuplicate) return dupFNErr;
    // After ten rounds the record keeps the name it already had, and the result is still 0.
    if (changes == 10) return 0;
    size_t dot = n.find('.');
    // A name that is empty or begins with a dot has no character to change; the loop just runs on
    // to its limit.
    if (dot == 0 || n.empty()) continue;
    size_t at = dot == std::string::npos ? n.size() - 1 : dot - 1;
    char& c = n[at];
    c = (c >= '1' && c <= '9') ? static_cast<char>(c + 1) : '1';
  }
}

// Makes an untitled document, links it at the head and makes it current. The caller must still
// pass it to DocumentOpened; until then its opened flag is 0. On failure out stays null.
int32_t NewDocument(Handle* out) {
  *out = nullptr;
  Handle h = NewHandleClear(static_cast<int32_t>(sizeof(DocumentRec)));
  if (!h) return memFullErr;
  static const std::string untitled = LookupText(kTextUntitled);
  // The record is locked because d is used across calls that allocate and could move it.
  uint8_t state = LockAndGetState(h);
  DocumentRec* d = Doc(h);
  d->reserved = 0;
  d->readOnly = 0;
  d->writeRefused = 0;
  d->file = INVALID_HANDLE_VALUE;
  NameDocument(h, untitled.c_str(), true);
  d->data = NewHandle(0);
  d->menuId = 0;
  d->opened = 0;
  // DocumentOpened runs this hook again on the same document, so it must bear being run twice.
  if (TheApp().installHook) TheApp().installHook(h);
  HSetState(h, state);
  if (!Doc(h)->data) {
    DisposeHandle(h);
    return memFullErr;
  }
  // Must come before SetCurrentSong below, which replaces gCurrent.
  gFallback = gCurrent;
  Doc(h)->next = gList;
  gList = h;
  SetCurrentSong(h);
  *out = h;
  return 0;
}

// Opens and reads a file, asking for one when fileSpec is null or has no name. The low byte of
// mode chooses the access: 0 reads, 1 writes, anything else does both; bit 0x200 keeps the file
// out of the recent list. On success the caller goes on with DocumentOpened; on failure the
// document made here is already disposed and out is null.
int32_t OpenDocument(Handle* out, const FileSpec* fileSpec, int mode) {
  *out = nullptr;
  FileSpec s{};
  if (fileSpec && fileSpec->name[0]) {
    s = *fileSpec;
    if (!s.folder[0])
      GetCurrentFolder(s.folder);
    else
      SetCurrentFolder(s.folder);
  } else {
    StandardFileReply reply{};
    StandardGetFile(&reply, nullptr, nullptr);
    // Nothing has been created yet, so a cancel has nothing to undo.
    if (!reply.chosen) return userCanceledErr;
    s = reply.file;
    SetCurrentFolder(s.folder);
  }
  Handle doc;
  int32_t r = NewDocument(&doc);
  if (r) return r;
  r = SetCurrentFolder(s.folder);
  if (r) {
    DisposeDocument(doc);
    return r;
  }
  if (!(mode & 0x200)) AddRecentFile(&s);
  const int kind = mode & 0xFF;
  const DWORD access = kind == 0 ? GENERIC_READ : kind == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  const std::string path = FileSpecPath(s);
  int32_t readOnly = 0, writeRefused = 0;
  HANDLE file = OpenPath(path, access, FILE_SHARE_READ);
  if (file == INVALID_HANDLE_VALUE) {
    // Read at once, since the alert and the second open can change the last error.
    DWORD e = GetLastError();
    // The document keeps its file and path here, but readOnly makes a later save ask for a name.
    if (e == ERROR_ACCESS_DENIED) {
      readOnly = writeRefused = 1;
      file = OpenPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    } else if (e == ERROR_SHARING_VIOLATION) {
      // Another program holds the file. Button 1 asks the caller for a new document instead,
      // button 3 opens a copy, and any other button cancels.
      LoadAlertString(10000, s.name, nullptr, nullptr, nullptr);
      int button = StringAlert(10000, 2);
      if (button == 1) {
        DisposeDocument(doc);
        return kNewDocumentInstead;
      }
      if (button != 3) {
        DisposeDocument(doc);
        return userCanceledErr;
      }
      readOnly = 1;
      // Write sharing is needed here: Windows refuses the open if another program already has
      // write access and this call does not allow it.
      file = OpenPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    } else {
      SetLastError(e);
    }
    if (file == INVALID_HANDLE_VALUE) {
      // Taken before DisposeDocument, whose own calls could overwrite the last error.
      r = LastError();
      DisposeDocument(doc);
      return FileFailed(path, r);
    }
  }
  DocumentRec* d = Doc(doc);
  // Kept for the copy case below, which goes back to this title and its empty folder once the file
  // has been read.
  const FileSpec untitled = d->fileSpec;
  d->file = file;
  d->readOnly = readOnly;
  d->writeRefused = writeRefused;
  d->fileSpec = s;
  gFilePaths[doc] = path;
  NameDocument(doc, s.name, true);
  r = ReadDocument(doc);
  if (r) {
    DisposeDocument(doc);
    return FileFailed(path, r);
  }
  d = Doc(doc);
  if (d->readOnly && !d->writeRefused) {
    // A copy of a file another program holds: untitled, its file closed.
    CloseDocumentFile(doc);
    gFilePaths.erase(doc);
    d->fileSpec = untitled;
    d->readOnly = 1;
  }
  *out = doc;
  return 0;
}

// Expects the file to be open in the record. The reader slot does the reading if there is one;
// otherwise the raw bytes go into the data handle.
int32_t ReadDocument(Handle document) {
  CursorId cursor = CurrentCursorId();
  SetWatchCursor();
  uint8_t state = LockAndGetState(document);
  DocumentRec* d = Doc(document);
  int32_t result = d->slots[kDocReader] ? RunSlot(document, kDocReader, reinterpret_cast<intptr_t>(document))
                                        : ReadFileInto(document, d->data);
  HSetState(document, state);
  // Runs after a failed read too, so the slot must cope with incomplete data.
  RunSlot(document, kDocAfterRead, reinterpret_cast<intptr_t>(document));
  SetCursorId(cursor);
  return result;
}

// Second step of opening. An error from the first step passes straight through, so callers can
// chain the two calls without a test; document may be null in that case.
int32_t DocumentOpened(Handle document, int fromFile, int32_t previous) {
  if (previous != 0) return previous;
  if (TheApp().installHook) TheApp().installHook(document);
  SetCurrentSong(document);
  int32_t r = CallDocCallback(fromFile ? kDocFileOpened : kDocNew, 0);
  if (r != 0) {
    // Copied first, because disposing the document can clear gFallback.
    Handle fallback = gFallback;
    DisposeDocument(document);
    // DisposeDocument leaves the head of the list current; this returns to the document used
    // before, if it is still open.
    SetCurrentSong(fallback && InList(fallback) ? fallback : nullptr);
    gFallback = nullptr;
    return r;
  }
  // From here on SetCurrentSong runs the activate slot for this document.
  Doc(document)->opened = 1;
  return 0;
}

// Deactivates the current document and activates the given one; null leaves none current. A handle
// that is not in the list is ignored.
void SetCurrentSong(Handle document) {
  if (document == reinterpret_cast<Handle>(-1)) return;
  if (document && document == gCurrent && gActivated == document) return;
  if (document && !InList(document)) return;
  const bool had = gCurrent != nullptr;
  // Runs while gCurrent is still the old document, so its slot can use CurrentDocument; the new
  // one is in place before its activate slot runs.
  if (gCurrent) RunSlot(gCurrent, kDocDeactivate, 0);
  gCurrent = document;
  if (document) {
    // A document not yet opened has nothing to activate; the -1 marks it as activated without
    // calling its slot.
    int32_t r = Doc(document)->opened ? RunSlot(document, kDocActivate, 0) : -1;
    gActivated = r != 0 ? document : nullptr;
  }
  // The menu bar changes only between no document and some document, not on a switch between two.
  if (had != (document != nullptr)) EnableDocumentMenus(document != nullptr);
}

// Closes the file and windows, runs the close slot, unlinks the record and frees it. Nothing is
// saved or asked here; callers run SaveDocument first. Null and invalid handles are ignored.
int32_t DisposeDocument(Handle document) {
  if (!document || !kestrom::IsValidHandle(document)) return 0;
  // A field edit still open ends before its document goes.
  FinishFieldEdit();
  CloseDocumentFile(document);
  gFilePaths.erase(document);
  CloseDocumentWindows(document);
  if (InList(document)) {
    // CallDocCallback works on the current document, so this one must be current for its close
    // slot to run.
    SetCurrentSong(document);
    CallDocCallback(kDocClose, 0);
    if (gCurrent == document) SetCurrentSong(nullptr);
    // Walking the links themselves lets the head be removed in the same way as any other record.
    Handle* link = &gList;
    while (*link && *link != document) link = &Doc(*link)->next;
    if (*link) *link = Doc(document)->next;
  }
  if (gFallback == document) gFallback = nullptr;
  if (gActivated == document) gActivated = nullptr;
  RemoveSongMenuItems();
  if (Doc(document)->data) {
    DisposeHandle(Doc(document)->data);
    ReportError(MemError());
  }
  DisposeHandle(document);
  ReportError(MemError());
  RebuildSongMenu();
  // The newest remaining document becomes current, or none when the list is empty.
  SetCurrentSong(gList);
  UpdateWindowMenus(FrontProgramWindow(false), MenuBar().lastDocumentMenu);
  if (!gCurrent) CloseDocumentWindows(nullptr);
  return 0;
}

// Only button 2 goes ahead. A refusal and a document without an open file both return 0, like a
// finished revert.
int32_t RevertDocument(Handle document) {
  std::string name = DocName(document);
  SetAlertParams(name.c_str(), nullptr, nullptr, nullptr);
  if (AlertBox(2, TextIdArg(kTextRevert)) != 2 || !DocumentHasFile(document) ||
      Doc(document)->file == INVALID_HANDLE_VALUE)
    return 0;
  // The file is read into a block of its own first: a failed read leaves the
  // document and its song as they were.
  Handle fresh = NewHandle(0);
  if (!fresh) {
    ReportError(memFullErr);
    return memFullErr;
  }
  CursorId cursor = CurrentCursorId();
  SetWatchCursor();
  int32_t result = ReadFileInto(document, fresh);
  SetCursorId(cursor);
  if (result != 0) {
    DisposeHandle(fresh);
    ReportError(result);
    return result;
  }
  // This slot still sees the old data; the blocks are exchanged after it.
  RunSlot(document, kDocRevertBefore, reinterpret_cast<intptr_t>(document));
  AddRecentFile(&Doc(document)->fileSpec);
  DocumentRec* d = Doc(document);
  Handle old = d->data;
  d->data = fresh;
  // Checked for validity so that a block the slot has already freed is not disposed twice.
  if (old && kestrom::IsValidHandle(old)) DisposeHandle(old);
  RunSlot(document, kDocAfterRead, reinterpret_cast<intptr_t>(document));
  // The bytes just read are no song yet: the document is not activated on
  // them; the revert-after slot makes them one.
  RunSlot(document, kDocRevertAfter, 0);
  return 0;
}

// Mode 0 saves, 1 asks for a new name first, 2 and 3 ask whether to save before closing or
// quitting. Choosing not to save (button 1) returns 0 just as a finished save does, so the caller
// goes on closing; userCanceledErr tells it to stop.
int32_t SaveDocument(Handle document, int mode) {
  if (!document) return 0;
  if (mode == 2 || mode == 3) {
    if (!DocumentModified(document)) return 0;
    std::string name = DocName(document);
    SetAlertParams(name.c_str(), nullptr, nullptr, nullptr);
    int button = AlertBox(3, TextIdArg(mode == 2 ? kTextSaveBeforeClosing : kTextSaveBeforeQuitting));
    if (button == 1) return 0;
    if (button != 3) return userCanceledErr;
    mode = 0;
  }
  DocumentRec* d = Doc(document);
  // Falls back to asking for a name when the document has no file, is read-only or has no known
  // path.
  if (mode == 0 && (!DocumentHasFile(document) || d->readOnly || !gFilePaths.count(document))) mode = 1;
  // The stored path is used because the name in the record may have been changed: a document
  // titled "Son1.msp" can belong to the file "Song.msp".
  if (mode == 0) return WriteDocumentTo(document, gFilePaths[document]);

  StandardFileReply reply{};
  host::CopyBounded(reply.file.name, kFileSpecField, d->fileSpec.name);
  StandardPutFile(&reply, nullptr, nullptr, TextIdArg(kTextSavePrompt));
  if (!reply.chosen) return userCanceledErr;
  const std::string path = FileSpecPath(reply.file);
  int32_t result = WriteDocumentTo(document, path);
  // Leaving here keeps the document on its previous file, since nothing below has run.
  if (result != 0) return result;
  // The document is now the new file's.
  CloseDocumentFile(document);
  d = Doc(document);
  // The previous handle has to be closed by now: if the same path was chosen, two handles with
  // write access that share only reading would refuse each other.
  d->file = OpenPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  d->readOnly = d->writeRefused = 0;
  d->fileSpec = reply.file;
  gFilePaths[document] = path;
  NameDocument(document, reply.file.name, true);
  AddRecentFile(&reply.file);
  RebuildSongMenu();
  return 0;
}

// ---- The Window menu's songs ---------------------------------------------------------

void AddSongMenuItem(Handle document) {
  HMENU menu = WindowMenu();
  if (!menu) return;
  DocumentRec* d = Doc(document);
  const UINT check = document == gCurrent ? MF_CHECKED : MF_UNCHECKED;
  // An item that exists only has its check mark brought up to date.
  if (d->menuId) {
    CheckMenuItem(menu, static_cast<UINT>(d->menuId), MF_BYCOMMAND | check);
    return;
  }
  // Takes the lowest free id, so ids of removed items are used again. When the range is full the
  // document gets no item and its menuId stays 0.
  UINT id = kFirstSongItemId;
  while (id <= static_cast<UINT>(kLastSongItemId) && MenuHasId(menu, id)) ++id;
  if (id > static_cast<UINT>(kLastSongItemId)) return;
  AppendMenu(menu, MF_STRING | check, id, d->fileSpec.name);
  d->menuId = static_cast<int16_t>(id);
}

void RemoveSongMenuItems() {
  HMENU menu = WindowMenu();
  for (Handle h = gList; h; h = Doc(h)->next) {
    if (menu && Doc(h)->menuId) DeleteMenu(menu, static_cast<UINT>(Doc(h)->menuId), MF_BYCOMMAND);
    // Cleared even without a menu, so that no record keeps an id that AddSongMenuItem would take
    // for a live item.
    Doc(h)->menuId = 0;
  }
  if (!menu) return;
  int n = GetMenuItemCount(menu);
  // This is the separator RebuildSongMenu puts before the songs. It goes by position and is the
  // last item once the songs are gone.
  if (n > 0 && (GetMenuState(menu, static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
}

void RebuildSongMenu() {
  RemoveSongMenuItems();
  if (HMENU menu = WindowMenu()) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (Handle h = gList; h; h = Doc(h)->next) AddSongMenuItem(h);
}

// The songs come off before the MDI client refreshes its window list in the menu and go back on
// afterwards, which keeps them at the end.
void RefreshWindowMenu() {
  RemoveSongMenuItems();
  if (HWND client = MdiClientWindow()) SendMessage(client, WM_MDIREFRESHMENU, 0, 0);
  RebuildSongMenu();
}

Handle FindDocumentByMenuId(int id) {
  for (Handle h = gList; h; h = Doc(h)->next)
    if (Doc(h)->menuId == id) return h;
  return nullptr;
}

void SelectDocumentFromMenu(Handle document) {
  if (!document || document == gCurrent) return;
  SelectSong(document);
  WindowRec* first = nullptr;
  // The first window goes to the top and each further one directly below the one before, which
  // raises them as a group without activating any.
  HWND above = HWND_TOP;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (w->document == document && !(w->flags & kWinFloating)) {
      if (!first) first = w;
      SetWindowPos(w->window, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      above = w->window;
    }
  if (first) {
    SelectProgramWindow(first);
  } else if (HMENU bar = MenuBar().bar) {
    // The document has no window to show, so its select slot gets the id of the first item in the
    // first menu, less 100 if it is at least 100: 140 gives 40, while 57 stays 57.
    int command = static_cast<int>(GetMenuItemID(GetSubMenu(bar, 0), 0));
    if (command >= 100) command -= 100;
    RunSlot(document, kDocSelect, command);
  }
  SwitchDocumentFloaters(document);
}

void HideDocumentFloaters(Handle document) {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if ((w->flags & kWinFloating) && w->document == document) ShowWindow(w->window, SW_HIDE);
}

// Hides the given document's floating windows, then shows those of the current one. While the
// program is inactive they are only hidden.
void SwitchDocumentFloaters(Handle document) {
  HideDocumentFloaters(document);
  if (!ProgramActive() || !gCurrent) return;
  // SW_SHOWNA shows a window without taking the activation from the one in use.
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if ((w->flags & kWinFloating) && w->document == gCurrent) ShowWindow(w->window, SW_SHOWNA);
}

// ---- Recent files --------------------------------------------------------------------

void AddRecentFile(const FileSpec* fileSpec) {
  if (host::EqualNoCase(fileSpec->name, "Autoload.MSP")) return;
  // Each path is stored under its own letter, and RecentFileOrder lists the letters newest first.
  // With the order "BAC", using the file of C again gives "CBA"; a new file takes the free letter
  // D and gives "DBAC".
  HKEY key = OpenProgramKey(KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, true);
  if (!key) return;
  // Cut before the comparison, so that a long path is compared in the form in which it was stored.
  const std::string path = FileSpecPath(*fileSpec).substr(0, kFileSpecField - 1);
  std::string order = QueryString(key, "RecentFileOrder", kRecentFileCount);
  // An unusable order starts a new list, and the old letter values are overwritten as letters are
  // handed out again.
  if (!ValidOrder(order)) order.clear();
  size_t position = order.size();
  char letter = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (QueryString(key, RecentValueName(order[i]).c_str(), MAX_PATH) == path) {
      position = i;
      letter = order[i];
      break;
    }
  if (!letter) {
    // The list is full: the oldest entry gives up its letter, and the new path overwrites its
    // value.
    if (order.size() >= static_cast<size_t>(kRecentFileCount)) {
      position = kRecentFileCount - 1;
      letter = order[position];
    } else {
      // The first letter no entry uses.
      for (char c = 'A'; c <= 'I'; ++c)
        if (order.find(c) == std::string::npos) {
          letter = c;
          break;
        }
    }
  }
  // The size counts the terminating zero, as REG_SZ data requires.
  RegSetValueEx(key, RecentValueName(letter).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                static_cast<DWORD>(path.size() + 1));
  if (position < order.size()) order.erase(position, 1);
  order.insert(order.begin(), letter);
  RegSetValueEx(key, "RecentFileOrder", 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                static_cast<DWORD>(order.size() + 1));
  RegCloseKey(key);
  RebuildRecentMenu();
}

// Index 0 is the most recent file: with the order "CAB", index 1 reads the value RecentFileA. When
// the result is false, path is left unchanged.
bool ReadRecentFile(int index, char* path, int size) {
  if (index < 0 || index >= kRecentFileCount || size <= 0) return false;
  HKEY key = OpenProgramKey(KEY_QUERY_VALUE, false);
  if (!key) return false;
  std::string order = QueryString(key, "RecentFileOrder", kRecentFileCount);
  bool found = false;
  if (ValidOrder(order) && static_cast<size_t>(index) < order.size()) {
    std::string value = QueryString(key, RecentValueName(order[static_cast<size_t>(index)]).c_str(), MAX_PATH);
    if (!value.empty()) {
      host::CopyBounded(path, static_cast<size_t>(size), value);
      found = true;
    }
  }
  RegCloseKey(key);
  return found;
}

bool GetRecentFileSpec(int index, FileSpec* fileSpec) {
  char path[2 * kFileSpecField] = {};
  if (!ReadRecentFile(index, path, sizeof path)) return false;
  std::memset(fileSpec, 0, sizeof *fileSpec);
  PathToFileSpec(path, fileSpec);
  return true;
}

void RebuildRecentMenu() {
  MenuBarLayout& layout = MenuBar();
  HMENU file = layout.fileMenu;
  if (!file) return;
  // The items added last time stand right before the anchor; they go by
  // position, since a separator cannot be found by its id.
  int anchor = -1;
  for (int i = 0, n = GetMenuItemCount(file); i < n; ++i)
    if (GetMenuItemID(file, i) == layout.recentAnchor) {
      anchor = i;
      break;
    }
  // Works backward from the anchor: with the anchor at 8 and three items added, positions 7, 6 and
  // 5 go. An id outside the recent range ends the loop, so the menu's own items stay even if the
  // count no longer fits.
  for (int i = 0; i < layout.recentAdded && anchor > 0; ++i) {
    const UINT id = GetMenuItemID(file, anchor - 1);
    // The upper bound is included because the separator carries the id after the last file.
    if (id < static_cast<UINT>(kFirstRecentFileId) || id > static_cast<UINT>(kFirstRecentFileId + kRecentFileCount))
      break;
    DeleteMenu(file, static_cast<UINT>(--anchor), MF_BYPOSITION);
  }
  int count = 0;
  for (int n = 0; n < kRecentFileCount; ++n) {
    char path[2 * kFileSpecField] = {};
    if (!ReadRecentFile(n, path, sizeof path)) continue;
    // The ampersand makes the digit the item's access key.
    std::string text = "&" + std::to_string(n + 1) + " " + path;
    if (text.size() > static_cast<size_t>(kMaxRecentMenuText)) {
      FileSpec fileSpec{};
      PathToFileSpec(path, &fileSpec);
      text = "&" + std::to_string(n + 1) + " " + fileSpec.name;
    }
    // Inserting each item right before the anchor keeps them in list order.
    InsertMenu(file, layout.recentAnchor, MF_BYCOMMAND | MF_STRING, static_cast<UINT_PTR>(kFirstRecentFileId + count),
               text.c_str());
    ++count;
  }
  if (count > 0) {
    InsertMenu(file, layout.recentAnchor, MF_BYCOMMAND | MF_SEPARATOR, static_cast<UINT_PTR>(kFirstRecentFileId + count),
               nullptr);
    // The separator counts too, so that the next rebuild removes it.
    layout.recentAdded = count + 1;
  } else {
    layout.recentAdded = 0;
  }
}

// ---- Start-up and the file commands ----------------------------------------------

void ResetDocumentList() {
  // Only forgets the documents: no slot runs and no record, window or file is released.
  gList = nullptr;
  gCurrent = nullptr;
  gFallback = nullptr;
  gActivated = nullptr;
}

void OpenAutoloadSong() {
  FileSpec fileSpec{};
  // The folder is left empty, so OpenDocument looks in the current folder.
  host::CopyBounded(fileSpec.name, kFileSpecField, kAutoloadName);
  Handle doc = nullptr;
  int32_t r = OpenDocument(&doc, &fileSpec, 2);
  r = DocumentOpened(doc, 1, r);
  if (r == 0 && doc && InList(doc)) DetachDocumentFile(doc);
  // With no document open, holding Shift brings up the open dialog; otherwise a new song is made.
  if (gCurrent) return;
  if (GetAsyncKeyState(VK_SHIFT) < 0)
    CmdOpen(0);
  else
    CmdNew(0);
}

int32_t NewSongDocument(bool useTemplate, Handle* out) {
  Handle doc = nullptr;
  if (out) *out = nullptr;
  if (useTemplate) {
    // The template is looked for in the program's own folder, whatever folder is current.
    FileSpec fileSpec = ProgramFolderSpec();
    host::CopyBounded(fileSpec.name, kFileSpecField, kAutoloadName);
    SetFileExtension(fileSpec.name, DefaultTypeString());
    int32_t r = OpenDocument(&doc, &fileSpec, 2);
    KeepCurrentSong();
    if (r == 0) {
      r = DocumentOpened(doc, 1, 0);
      if (r == 0 && InList(doc)) DetachDocumentFile(doc);
    }
    // A cancel ends the command. Any other failure, such as a missing template, falls through to a
    // blank document.
    if (r == 0 || r == userCanceledErr) {
      if (out && r == 0) *out = doc;
      return r;
    }
  }
  int32_t r = NewDocument(&doc);
  r = DocumentOpened(doc, 0, r);
  if (out && r == 0) *out = doc;
  return r;
}

int32_t OpenFileDocument(const FileSpec* fileSpec) {
  // The open documents are closed before the new file is even chosen; a cancel there keeps the
  // rest open and opens nothing.
  if (CloseAllDocuments(2) != 0) return userCanceledErr;
  gFailedPath.clear();
  Handle doc = nullptr;
  int32_t r = OpenDocument(&doc, fileSpec, 2);
  if (r == userCanceledErr) return r;
  r = DocumentOpened(doc, 1, r);
  // The user chose a new document in place of a file in use. OpenDocument has already disposed its
  // own record, so a new one is made.
  if (r == kNewDocumentInstead) {
    Handle fresh = nullptr;
    r = NewDocument(&fresh);
    r = DocumentOpened(fresh, 0, r);
  }
  ReportDocumentError(r);
  return r;
}

int32_t CmdNew(int flags) {
  // Commands called with kQueryCommand only answer whether they are available and change nothing.
  if (flags & kQueryCommand) return 1;
  CloseCurrentDocument(0);
  // A document is still current, for example because the user canceled closing it, so no new one
  // is made.
  if (gCurrent) return 0;
  // Holding Control skips the template and gives a blank song.
  const bool control = gOrigin != 2 && (ReadModifierKeys() & kModControl);
  int32_t r = NewSongDocument(!control, nullptr);
  ReportError(r);
  return r;
}

int32_t CmdOpen(int flags) {
  if (flags & kQueryCommand) return 1;
  return OpenFileDocument(nullptr);
}

int32_t CloseCurrentDocument(int flags) {
  if (flags & kQueryCommand) return gCurrent ? 1 : 0;
  if (!gCurrent) return 0;
  Handle doc = gCurrent;
  gFailedPath.clear();
  int32_t r = SaveDocument(doc, 2);
  // The document stays open after a cancel or when the error alert returns 0, so unsaved work is
  // not dropped.
  if (r != userCanceledErr && ReportDocumentError(r)) DisposeDocument(doc);
  return r;
}

int32_t CloseFrontDocumentWindow(int flags) {
  WindowRec* front = FrontProgramWindow(false);
  if (flags & kQueryCommand) return front || gCurrent ? 1 : 0;
  if (front && gCurrent && front->document == gCurrent) {
    int windows = 0;
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      if (w->document == gCurrent) ++windows;
    // Only the window closes while the document has others; closing its last window closes the
    // document, with the question about saving.
    if (windows > 1) return CloseProgramWindow(front) ? 0 : 1;
  }
  return CloseCurrentDocument(0);
}

int32_t SaveCommand(int flags) {
  if (flags & kQueryCommand) return gCurrent && DocumentModified(gCurrent) ? 1 : 0;
  if (!gCurrent) return 0;
  gFailedPath.clear();
  int32_t r = SaveDocument(gCurrent, 0);
  ReportDocumentError(r);
  return r;
}

int32_t SaveAsCommand(int flags) {
  if (flags & kQueryCommand) return gCurrent ? 1 : 0;
  if (!gCurrent) return 0;
  gFailedPath.clear();
  int32_t r = SaveDocument(gCurrent, 1);
  ReportDocumentError(r);
  return r;
}

int32_t SaveIfNamed(int flags) {
  if (flags & kQueryCommand) return gCurrent && DocumentHasFile(gCurrent) ? 1 : 0;
  if (!gCurrent || !DocumentHasFile(gCurrent)) return 0;
  return SaveCommand(0);
}

int32_t RevertCommand(int flags) {
  const bool available = gCurrent && DocumentModified(gCurrent) && DocumentHasFile(gCurrent);
  if (flags & kQueryCommand) return available ? 1 : 0;
  return gCurrent ? RevertDocument(gCurrent) : 0;
}

int16_t CloseAllDocuments(int mode) {
  // Each pass disposes the head, so the loop ends. A cancel returns 1 and leaves the remaining
  // documents open; those already closed stay closed.
  while (gList) {
    Handle head = gList;
    SetCurrentSong(head);
    gFailedPath.clear();
    int32_t r = SaveDocument(head, mode);
    if (r == userCanceledErr || !ReportDocumentError(r)) return 1;
    DisposeDocument(head);
  }
  CloseDocumentWindows(nullptr);
  return 0;
}

int32_t QuitApplication(int flags) {
  if (flags & kQueryCommand) return 1;
  if (QuitVetoHook && QuitVetoHook() == 0) return 0;
  return QuitAllDocuments(0);
}

int32_t QuitAllDocuments(int flags) {
  if (flags & kQueryCommand) return 1;
  // Quitting is requested only when every document was closed; the result is 0 either way.
  if (CloseAllDocuments(3) == 0) RequestQuit();
  return 0;
}

void OpenRecentFile(int index) {
  FileSpec fileSpec{};
  if (GetRecentFileSpec(index, &fileSpec)) OpenFileDocument(&fileSpec);
}

void MenuCommand(WindowRec* front, int id) {
  if (!ProgramActive()) return;
  gOrigin = 1;
  ReadModifierKeys();
  // Song items and recent files are told apart by their id ranges; an id below the global commands
  // that fits neither does nothing.
  if (id >= kFirstSongItemId && id <= kLastSongItemId) {
    SelectDocumentFromMenu(FindDocumentByMenuId(id));
  } else if (id >= kFirstRecentFileId && id < kFirstRecentFileId + kRecentFileCount) {
    OpenRecentFile(id - kFirstRecentFileId);
  } else if (id >= kFirstGlobalCommand) {
    // The global menus, a window's own menus and the popups of object lists.
    RunMenuCommand(static_cast<UINT>(id));
  }
  (void)front;
  gOrigin = 0;
}

namespace kestrom::test {
// Drops the list and the stored paths without closing files or freeing records.
void ForgetDocuments() {
  ResetDocumentList();
  gFilePaths.clear();
}
}  // namespace kestrom::test
