// Bitmaps, icons and cursors loaded from a program's resources or from
// files (LoadImage).
#pragma once

#include "host/base/Types.h"

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

// IMAGE_BITMAP, IMAGE_ICON and IMAGE_CURSOR are in Controls.h.

// A bitmap resource (RT_BITMAP, a packed DIB) of the module; null with
// ERROR_RESOURCE_NAME_NOT_FOUND when missing or ERROR_INVALID_DATA when bad.
HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);
// type: IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR. With LR_LOADFROMFILE,
// `name` is a .bmp file; a truncated or malformed file gives null.
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
