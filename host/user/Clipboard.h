// The clipboard. Data handles are GlobalAlloc memory that the clipboard owns
// once set. Within the program every format works; with a display, text
// (CF_TEXT) is also exchanged with other programs of the desktop.
#pragma once

#include <string>

#include "host/base/Types.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// One thread at a time has the clipboard open (ERROR_ACCESS_DENIED else).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees what the clipboard holds; the opening window becomes its owner.
BOOL EmptyClipboard();
// A null handle promises the data: the owner renders it on WM_RENDERFORMAT.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// Registered clipboard formats and window messages share one table of names
// (0xC000 to 0xFFFF): the same name, compared without regard to case, has
// the same number in every program of the suite run by the user.
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR buffer, int max);
UINT RegisterWindowMessage(LPCSTR name);

namespace host::user {
// The name of a registered number ("" when unknown).
std::string RegisteredName(UINT id);
}  // namespace host::user
