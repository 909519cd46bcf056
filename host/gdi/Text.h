// Text drawing: TextOut, ExtTextOut and DrawText in the DC's font, text and
// background colours. Glyphs are FreeType's, smoothed (unless the font asks
// for NONANTIALIASED_QUALITY) and blended over what is there; onto palette and
// monochrome bitmaps they are drawn where they cover at least half a pixel.
// Each character moves the pen by the advance that GetTextExtentPoint32
// measures, so drawn text is as wide as measured. Text is not rotated
// (lfEscapement is ignored) and fonts keep their pixel size in every mapping
// mode.
#pragma once

#include "host/base/Types.h"
#include "host/gdi/DeviceContext.h"

// SetTextAlign flags.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

UINT SetTextAlign(HDC dc, UINT align);
// GDI_ERROR for an invalid DC.
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// `dx` (may be null) gives the distance from each character to the next.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);
// Text in a rectangle (count -1: up to the terminator); returns the height of
// the text, or with DT_VCENTER/DT_BOTTOM its bottom's offset from the
// rectangle's top. DT_CALCRECT measures only and sets the rectangle's right
// and bottom. '&' marks the next character as the mnemonic (underlined)
// unless DT_NOPREFIX; "&&" is one '&'.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
