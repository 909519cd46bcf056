// Files dropped on windows: WM_DROPFILES with an HDROP that holds the names
// (the platform's DROPFILES record followed by the names, each terminated,
// then one more terminator), and the functions that read it.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

HOST_DECLARE_HANDLE(HDROP);

typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the names from the start of the record
  POINT pt;      // where the files were dropped (client coordinates)
  BOOL fNC;      // dropped outside the client area
  BOOL fWide;    // the names are UTF-16
} DROPFILES, *LPDROPFILES;

// Windows with WS_EX_ACCEPTFILES (set by DragAcceptFiles) take drops.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. A null buffer: the length of the
// name. Else the name, cut to size - 1 characters, and the characters copied.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// TRUE when the point lies in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

namespace host::test {
// Drops files on a window at a client point, as the desktop does; the
// window (or its first ancestor that accepts files) gets WM_DROPFILES.
bool DropFiles(HWND hwnd, POINT clientPoint, const std::vector<std::string>& files);
}  // namespace host::test
