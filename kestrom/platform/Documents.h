// Documents: each open file of the sequencer (in practice a song) held whole
// in memory in a data handle, with the file kept open and a table of
// callback slots through which the application shell gives the data its
// meaning; the document list and the current document, unique names, the
// songs of the Window menu, the recent-file list in the registry, the
// autoload song and the file commands.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Memory.h"

// Results of this layer beyond the memory and file codes.
constexpr int32_t kNewDocumentInstead = -29999;  // the open-copy question asked for a new document
constexpr int32_t shortReadErr = -130;

// A callback slot: one argument, a result code.
typedef int32_t (*DocCallback)(intptr_t argument);

enum DocSlot : int {
  kDocActivate,
  kDocDeactivate,
  kDocNew,
  kDocFileOpened,
  kDocClose,
  kDocBeforeWrite,
  kDocAfterRead,
  kDocSelect,
  kDocSpare1,
  kDocSpare2,
  kDocRevertBefore,
  kDocRevertAfter,
  kDocWrite,
  kDocReader,
  kDocSlotCount
};

// The contents of a document's handle, fields in the toolbox's order. The
// handle's data lies 4 bytes into its block, so the record is packed to 4.
#pragma pack(push, 4)
struct DocumentRec {
  Handle next;           // next document of the list
  int32_t reserved;
  int32_t readOnly;      // 1 when the file was opened for reading only
  int32_t writeRefused;  // 1 when the system refused opening it for writing
  HANDLE file;           // the open file, INVALID_HANDLE_VALUE when none
  FileSpec fileSpec;         // folder and name; folder[0] == 0: not bound to a file
  DocCallback slots[kDocSlotCount];
  Handle data;           // the file's bytes (the song block once loaded)
  int16_t menuId;        // command id of the document's Window-menu item
  int32_t opened;        // 1 once the new-document or file-opened slot succeeded
};
#pragma pack(pop)

// Command ids of the Window and File menus.
constexpr int kFirstMdiChildId = 1600;
constexpr int kFirstSongItemId = 1800;
constexpr int kLastSongItemId = 1999;
constexpr int kFirstRecentFileId = 1400;
constexpr int kRecentFileCount = 9;
constexpr const char* kAutoloadName = "AUTOLOAD.MSP";

DocumentRec* Doc(Handle document);
Handle DocumentList();
Handle CurrentDocument();
int32_t CallDocCallback(int slot, intptr_t argument);

int32_t NewDocument(Handle* out);
// mode: low byte 0 read, 1 write, other read and write; 0x200 keeps the file
// off the recent-file list.
int32_t OpenDocument(Handle* out, const FileSpec* fileSpec, int mode);
int32_t ReadDocument(Handle document);
int32_t DocumentOpened(Handle document, int fromFile, int32_t previous);
int32_t DisposeDocument(Handle document);
int32_t RevertDocument(Handle document);
void SetCurrentSong(Handle document);
int32_t NameDocument(Handle document, const char* name, bool allowDuplicate);
bool DocumentHasFile(Handle document);
void ClearDocumentFile(Handle document);
void CloseDocumentFile(Handle document);
void DetachDocumentFile(Handle document);
// mode 0 save, 1 save as, 2 close, 3 quit: 0 go on, -128 cancelled, else an error.
int32_t SaveDocument(Handle document, int mode);
// Whether the document holds changes not yet saved (asks the application).
bool DocumentModified(Handle document);

void AddSongMenuItem(Handle document);
void RemoveSongMenuItems();
void RebuildSongMenu();
void RefreshWindowMenu();
Handle FindDocumentByMenuId(int id);
void SelectDocumentFromMenu(Handle document);
void HideDocumentFloaters(Handle document);
void SwitchDocumentFloaters(Handle document);

void AddRecentFile(const FileSpec* fileSpec);
// The path of entry n (0 .. 8) of the recent-file list; false when none.
bool ReadRecentFile(int index, char* path, int size);
bool GetRecentFileSpec(int index, FileSpec* fileSpec);
void RebuildRecentMenu();

void OpenAutoloadSong();
int32_t NewSongDocument(bool useTemplate, Handle* out);
int32_t OpenFileDocument(const FileSpec* fileSpec);
void ResetDocumentList();

// File commands: with bit 0x100 in the flag word only whether they can run.
int32_t CmdNew(int flags);
int32_t CmdOpen(int flags);
int32_t CloseCurrentDocument(int flags);
int32_t CloseFrontDocumentWindow(int flags);
int32_t SaveCommand(int flags);
int32_t SaveAsCommand(int flags);
int32_t SaveIfNamed(int flags);
int32_t RevertCommand(int flags);
int16_t CloseAllDocuments(int mode);
int32_t QuitApplication(int flags);
int32_t QuitAllDocuments(int flags);

// Set by another part of the program; when it answers 0 the program does
// not quit.
extern int32_t (*QuitVetoHook)();

// 1 while a menu command runs, 2 while a key command runs, 0 otherwise.
int16_t& DocumentCommandOrigin();
struct WindowRec;
void MenuCommand(WindowRec* front, int id);
void OpenRecentFile(int index);

namespace kestrom::test {
// Forgets every document without closing anything (between tests).
void ForgetDocuments();
}  // namespace kestrom::test
