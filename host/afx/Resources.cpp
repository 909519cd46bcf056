#include "host/afx/Resources.h"

#include <atomic>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"

namespace {

// The framework's own texts, used when neither the resource module nor the
// program has an entry of the number.
const host::StringEntry kFrameworkStrings[] = {
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDS_HELPMODEMESSAGE, "Select an object on which to get Help"},
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_SAVEFILE, "Save As"},
    {AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDS_SAVEFILECOPY, "Save As"},
    {AFX_IDS_UNNAMED_FILE, "an unnamed file"},
    {AFX_IDS_RECENT_FILE, "Recent File"},
    {AFX_IDP_INVALID_FILENAME, "Invalid filename."},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
    {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {AFX_IDP_FILE_TOO_LARGE, "The file is too large to open."},
    {AFX_IDP_FAILED_TO_START_PRINT, "Could not start print job."},
    {AFX_IDP_FAILED_TO_LAUNCH_HELP, "Failed to launch help."},
    {AFX_IDP_INTERNAL_FAILURE, "Internal application error."},
    {AFX_IDP_COMMAND_FAILURE, "Command failed."},
    {AFX_IDP_FAILED_MEMORY_ALLOC, "Insufficient memory to perform operation."},
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {AFX_IDP_PARSE_RADIO_BUTTON, "Please select a button."},
    {AFX_IDP_PARSE_BYTE, "Please enter an integer between 0 and 255."},
    {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
    {AFX_IDP_FAILED_INVALID_FORMAT, "Unexpected file format."},
    {AFX_IDP_FAILED_INVALID_PATH, "%1\nCannot find this file.\nPlease verify that the correct path and file name are given."},
    {AFX_IDP_FAILED_DISK_FULL, "Destination disk drive is full."},
    {AFX_IDP_FAILED_ACCESS_READ, "Unable to read from %1, it is opened by someone else."},
    {AFX_IDP_FAILED_ACCESS_WRITE, "Unable to write to %1, it is read-only or opened by someone else."},
    {AFX_IDP_FAILED_IO_ERROR_READ, "An unexpected error occurred while reading %1."},
    {AFX_IDP_FAILED_IO_ERROR_WRITE, "An unexpected error occurred while writing %1."},
    {AFX_IDS_MEMORY_EXCEPTION, "Out of memory."},
    {AFX_IDS_NOT_SUPPORTED_EXCEPTION, "An unsupported operation was attempted."},
    {AFX_IDS_RESOURCE_EXCEPTION, "A required resource was unavailable."},
    {AFX_IDS_USER_EXCEPTION, "An unknown error has occurred."},
    {AFX_IDS_INVALID_ARG_EXCEPTION, "Encountered an improper argument."},
    {AFX_IDP_FILE_NONE, "No error occurred."},
    {AFX_IDP_FILE_GENERIC, "An unknown error occurred while accessing %1."},
    {AFX_IDP_FILE_NOT_FOUND, "%1 was not found."},
    {AFX_IDP_FILE_BAD_PATH, "%1 contains an invalid path."},
    {AFX_IDP_FILE_TOO_MANY_OPEN, "%1 could not be opened because there are too many open files."},
    {AFX_IDP_FILE_ACCESS_DENIED, "Access to %1 was denied."},
    {AFX_IDP_FILE_INVALID_FILE, "An invalid file handle was associated with %1."},
    {AFX_IDP_FILE_REMOVE_CURRENT, "%1 could not be removed because it is the current directory."},
    {AFX_IDP_FILE_DIR_FULL, "%1 could not be created because the directory is full."},
    {AFX_IDP_FILE_BAD_SEEK, "Seek failed on %1"},
    {AFX_IDP_FILE_HARD_IO, "A hardware I/O error was reported while accessing %1."},
    {AFX_IDP_FILE_SHARING, "A sharing violation occurred while accessing %1."},
    {AFX_IDP_FILE_LOCKING, "A locking violation occurred while accessing %1."},
    {AFX_IDP_FILE_DISKFULL, "Disk full while accessing %1."},
    {AFX_IDP_FILE_EOF, "An attempt was made to access %1 past its end."},
    {AFX_IDP_ARCH_NONE, "No error occurred."},
    {AFX_IDP_ARCH_GENERIC, "An unknown error occurred while accessing %1."},
    {AFX_IDP_ARCH_READONLY, "An attempt was made to write to the reading %1."},
    {AFX_IDP_ARCH_ENDOFFILE, "An attempt was made to access %1 past its end."},
    {AFX_IDP_ARCH_WRITEONLY, "An attempt was made to read from the writing %1."},
    {AFX_IDP_ARCH_BADINDEX, "%1 has a bad format."},
    {AFX_IDP_ARCH_BADCLASS, "%1 contained an unexpected object."},
    {AFX_IDP_ARCH_BADSCHEMA, "%1 contains an incorrect schema."},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
};

std::atomic<HINSTANCE> gResourceHandle{nullptr};
std::atomic<bool> gResourceHandleSet{false};

const char* FrameworkString(UINT id) {
  for (const host::StringEntry& e : kFrameworkStrings)
    if (e.id == id) return e.text;
  return nullptr;
}

bool ModuleHas(HINSTANCE module, LPCSTR name, LPCSTR type) {
  if (type == RT_DIALOG) return host::FindDialogResource(module, name) != nullptr;
  if (type == RT_MENU) return host::FindMenuResource(module, name) != nullptr;
  if (type == RT_ACCELERATOR) return host::FindAcceleratorResource(module, name) != nullptr;
  if (type == RT_CURSOR || type == RT_GROUP_CURSOR) return host::FindCursorResource(module, name) != nullptr;
  if (type == RT_ICON || type == RT_GROUP_ICON) return host::FindIconResource(module, name) != nullptr;
  if (type == RT_STRING && IS_INTRESOURCE(name))
    return host::FindString(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))) != nullptr;
  DWORD error = GetLastError();
  bool found = FindResource(module, name, type) != nullptr;
  SetLastError(error);
  return found;
}

}  // namespace

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandle(nullptr); }

HINSTANCE AfxGetResourceHandle() {
  return gResourceHandleSet.load() ? gResourceHandle.load() : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) {
  gResourceHandle.store(hInstResource);
  gResourceHandleSet.store(true);
}

HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
  HINSTANCE res = AfxGetResourceHandle();
  if (ModuleHas(res, lpszName, lpszType)) return res;
  HINSTANCE self = AfxGetInstanceHandle();
  if (self != res && ModuleHas(self, lpszName, lpszType)) return self;
  return res;
}

namespace host::afx {

const char* FindResourceString(UINT nID) {
  HINSTANCE res = AfxGetResourceHandle();
  if (const char* t = host::FindString(res, nID)) return t;
  HINSTANCE self = AfxGetInstanceHandle();
  if (self != res)
    if (const char* t = host::FindString(self, nID)) return t;
  return FrameworkString(nID);
}

void RegisterToolBarResource(HINSTANCE module, UINT nID, int buttonWidth, int buttonHeight,
                             const std::vector<WORD>& commands) {
  std::vector<BYTE> bytes;
  auto put = [&bytes](WORD w) {
    bytes.push_back(static_cast<BYTE>(w & 0xFF));
    bytes.push_back(static_cast<BYTE>(w >> 8));
  };
  put(1);
  put(static_cast<WORD>(buttonWidth));
  put(static_cast<WORD>(buttonHeight));
  put(static_cast<WORD>(commands.size()));
  for (WORD c : commands) put(c);
  host::RegisterRawResource(module, RT_TOOLBAR, MAKEINTRESOURCE(nID), std::move(bytes));
}

}  // namespace host::afx

int AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf) {
  if (!lpszBuf || nMaxBuf == 0) return 0;
  const char* text = host::afx::FindResourceString(nIDS);
  if (!text) {
    lpszBuf[0] = '\0';
    return 0;
  }
  host::CopyBounded(lpszBuf, nMaxBuf, text);
  return lstrlen(lpszBuf);
}
