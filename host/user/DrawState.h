// Drawing an image or a text in a state (normal or disabled, embossed), and
// the bitmap helpers of owner-drawn buttons: a copy of a bitmap at another
// size and a bitmap resource loaded through the common controls' mapped
// loader.
#pragma once

#include "host/base/Types.h"

// Kinds of DrawState's data.
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_BITMAP 0x0004
// States.
#define DSS_NORMAL 0x0000
#define DSS_DISABLED 0x0020

using DRAWSTATEPROC = BOOL (*)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);

// Text (data the string, wData its length or 0 for all of it; DST_PREFIXTEXT
// underlines the letter after an ampersand) in the DC's text colour, or a
// bitmap (data the HBITMAP), at (x, y); cx, cy 0 take the natural size.
// DSS_DISABLED draws it embossed: the picture's ink (text, or the bitmap's
// pixels darker than mid grey) in the highlight colour one pixel down and
// right, then in the shadow colour at the place. The brush and the callback
// are not used. FALSE for other kinds.
BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
               UINT flags);

// A new bitmap of cx x cy pixels (0: the source's size) with the source
// stretched onto it; only IMAGE_BITMAP is served (null otherwise).
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// A colour map entry: the colour to replace and its replacement, two
// COLORREFs (COLORMAP of the class library's bitmaps).
struct tagCOLORMAP;
// The module's bitmap resource `id` with the colours of `map` replaced
// (none given: as it is); null when it is missing.
HBITMAP CreateMappedBitmap(HINSTANCE module, INT_PTR id, UINT flags, tagCOLORMAP* map, int count);
