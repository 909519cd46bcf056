/*
 * Gives one set of calls for two kinds of text field, a plain edit control and a rich text window.
 * TECreate picks the kind from the style bits, and the other functions find it out again from the
 * window handle, mostly by asking IsRichTextWindow first and IsPlain second. Plain fields are
 * subclassed with EditFieldProc, which offers keys to the hooks before the control sees them. The
 * hooks, the text buffer and the extra creation style are shared by all fields.
 */
#include "kestrom/platform/TextEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/user/Controls.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/RichText.h"

namespace {

// Any hook may be null; each is tested before it is called.
TEFieldHooks gHooks;
int32_t gEndedFields = 0;
DWORD gExtraStyle = 0;
// One buffer serves every field: the next TEGetText overwrites the text the last one returned, so
// copy it if it has to last.
char gText[kTETextBuffer];
char* gTextHandle = gText;
WNDPROC gEditProc = nullptr;

bool EditActive() { return gHooks.editActive && gHooks.editActive(); }

LRESULT CALLBACK EditFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      // Return is counted and kept from the control even when no edit is active; the commit hook
      // runs only during an active edit.
      if (wParam == VK_RETURN) {
        ++gEndedFields;
        if (EditActive() && gHooks.commitFrontEdit) gHooks.commitFrontEdit();
        return 0;
      }
      // The key is translated first, as the hooks are given the code that CurrentKeyEvent holds
      // afterwards. Without an active edit the key goes to the front text window's hook, if there
      // is one.
      if (TranslateKey(wParam, HIWORD(lParam))) {
        if (!EditActive()) {
          if (gHooks.frontTextWindowKey) {
            gHooks.frontTextWindowKey();
            return 0;
          }
        } else if (gHooks.editKey && gHooks.editKey(CurrentKeyEvent().code, false) == 0) {
          return 0;
        }
      }
      break;
    case WM_KEYUP:
      // During an active edit the release goes to the hook alone, whatever it answers.
      if (EditActive() && gHooks.editKey) {
        TranslateKey(wParam, HIWORD(lParam));
        gHooks.editKey(CurrentKeyEvent().code, true);
        return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProc(gEditProc, hwnd, msg, wParam, lParam);
}

// Accepts live edit controls only, so null, destroyed and foreign windows are turned away.
// Subclassing does not change the class name, so the fields made here still pass.
bool IsPlain(TEField field) {
  char name[100] = {};
  return field && IsWindow(field) && GetClassName(field, name, sizeof name) && host::EqualNoCase(name, "EDIT");
}

// The port's current font, as the port selects it.
HFONT PortFont() {
  // With a context the font is selected and then read back from it. Without one it is looked up by
  // number, a negative number counting as 0, and may be null.
  if (Port().dc) {
    SelectPortFont();
    return static_cast<HFONT>(GetCurrentObject(Port().dc, OBJ_FONT));
  }
  const FieldFontRec* f = FieldFont(Port().fontNumber < 0 ? 0 : Port().fontNumber);
  return f ? f->font : nullptr;
}

}  // namespace

TEFieldHooks& TEHooks() { return gHooks; }
int32_t& TEEndedFieldCount() { return gEndedFields; }
DWORD& TEExtraCreateStyle() { return gExtraStyle; }

// Centring is tested first and wins if both bits are set.
int TEJustOf(DWORD style) {
  if (style & ES_CENTER) return 1;
  if (style & ES_RIGHT) return -1;
  return 0;
}

// Widens the rectangle by 6 pixels on the sides away from the text's fixed edge, so the alignment
// point stays put. A span of 10 to 110 becomes 10 to 116 for left, 4 to 110 for right and 7 to 113
// for centred text.
void TEAdjustRect(RECT* rect, DWORD style) {
  if (style & ES_CENTER) {
    rect->left -= 3;
    rect->right += 3;
  } else if (style & ES_RIGHT) {
    rect->left -= 6;
  } else {
    rect->right += 6;
  }
}

TEField TECreate(const RECT* rect, DWORD style) {
  const DWORD extra = gExtraStyle;
  // The extra style counts for one creation. It is cleared before anything can fail, so it cannot
  // leak into a later field.
  gExtraStyle = 0;
  RECT r = *rect;
  TEAdjustRect(&r, style);
  const DWORD full = style | extra | WS_CHILD | WS_VISIBLE;
  AdjustWindowRect(&r, full, FALSE);
  // Horizontal scrolling is what marks a plain field. TENew leaves that bit out and so makes a
  // rich text window, while TENewField sets it.
  if (!(style & ES_AUTOHSCROLL)) {
    // A rich text field reaches down to the parent's client height plus its top.
    HWND parent = Port().window;
    RECT client{0, 0, 0, 0};
    if (parent) GetClientRect(parent, &client);
    return NewRichTextWindow(parent, r.left, r.top, r.right, client.bottom + r.top, TERichToolbarWanted() ? 1 : 0);
  }
  TEField field = CreateWindowEx(0, "EDIT", "", full, r.left, r.top, r.right - r.left, r.bottom - r.top, Port().window,
                                 nullptr, nullptr, nullptr);
  if (!field) return nullptr;
  TEStyleRec portFont{};
  // A negative font number tells TESetStyle to take the port's current font as it is.
  portFont.font = -1;
  TESetStyle(kTEAll, &portFont, field);
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditFieldProc)));
  // Edit controls share one class procedure, so the first one found serves all later fields too.
  // EditFieldProc passes on to it what it does not use up.
  if (!gEditProc) gEditProc = previous;
  return field;
}

TEField TENew(const RECT* rect) { return TECreate(rect, ES_MULTILINE | ES_WANTRETURN); }

TEField TENewField(const RECT* rect, const TEStyleRec* style, int alignment) {
  DWORD s = ES_AUTOHSCROLL | ES_WANTRETURN | ES_MULTILINE;
  // Any alignment other than 0 and 1, such as -1, makes the field right-aligned.
  if (alignment != 0 && alignment != 1) s |= ES_RIGHT;
  TEField field = TECreate(rect, s);
  // Without a style the field keeps the port font it got from TECreate.
  if (field && style) TESetStyle(kTEAll, style, field);
  return field;
}

void TEDispose(TEField field) {
  if (IsRichTextWindow(field)) {
    DisposeRichTextWindow(field);
    return;
  }
  if (field && IsWindow(field)) DestroyWindow(field);
}

void TESetText(const char* text, int32_t length, TEField field) {
  if (IsRichTextWindow(field)) {
    RichSetPlainText(field, text, length);
    return;
  }
  if (!IsPlain(field)) return;
  // The copy supplies the terminating zero that SetWindowText needs and the caller's text may
  // lack. Null text or a negative length gives an empty field, and a zero inside the text ends it
  // early.
  std::string t(text ? text : "", text ? static_cast<size_t>(std::max<int32_t>(0, length)) : 0);
  SetWindowText(field, t.c_str());
}

char** TEGetText(TEField field, bool* cut) {
  if (cut) *cut = false;
  // Emptied first, so that a null or foreign window yields an empty text and not that of the field
  // read before.
  gText[0] = '\0';
  if (IsRichTextWindow(field)) {
    RichGetPlainText(field, gText, kTETextBuffer);
    return &gTextHandle;
  }
  if (!IsPlain(field)) return &gTextHandle;
  const int length = GetWindowTextLength(field);
  GetWindowText(field, gText, kTETextBuffer);
  // The buffer holds one character less than its size, because of the terminating zero. The cut
  // flag is raised for plain fields only.
  if (length > kTETextBuffer - 1 && cut) *cut = true;
  return &gTextHandle;
}

namespace {
// The window that edits: the plain control or the rich window's edit control.
HWND EditingWindow(TEField field) {
  if (RichTextRecord* r = RichRecordOf(field)) return r->edit;
  return field;
}
}  // namespace

void TEDelete(TEField field) { SendMessage(EditingWindow(field), WM_CLEAR, 0, 0); }
void TECut(TEField field) { SendMessage(EditingWindow(field), WM_CUT, 0, 0); }
void TECopy(TEField field) { SendMessage(EditingWindow(field), WM_COPY, 0, 0); }
void TEPaste(TEField field) { SendMessage(EditingWindow(field), WM_PASTE, 0, 0); }

void TESetRichViewRect(const RECT* rect, TEField field) {
  if (!rect || !IsRichTextWindow(field)) return;
  RECT r = *rect;
  RECT client{0, 0, 0, 0};
  if (HWND parent = GetParent(field)) GetClientRect(parent, &client);
  // The same rule for the bottom as in TECreate; the caller's own bottom is ignored.
  r.bottom = client.bottom + r.top;
  LayoutRichText(field, &r, 0);
}

void TESetViewRect(const RECT* rect, TEField field) {
  if (!IsPlain(field)) return;
  RECT r = *rect;
  // Callers pass the text rectangle, so it is widened here just as at creation.
  TEAdjustRect(&r, static_cast<DWORD>(GetWindowLong(field, GWL_STYLE)));
  RECT now;
  GetWindowRect(field, &now);
  POINT tl{now.left, now.top};
  // GetWindowRect answers in screen coordinates, while MoveWindow takes the parent's client
  // coordinates. Without this step the comparison below would mix the two.
  ScreenToClient(GetParent(field), &tl);
  // A field already in place is left alone, which saves a repaint.
  if (tl.x != r.left || tl.y != r.top || now.right - now.left != r.right - r.left ||
      now.bottom - now.top != r.bottom - r.top)
    MoveWindow(field, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int32_t TEGetHeight(int32_t endLine, int32_t startLine, TEField) { return (endLine - startLine) * kTELineHeight; }

// The size means different things for the two kinds: an index into kRichPointSizes for a rich
// window, the font height for a plain field. Plain fields report neither font number nor colour;
// those keep their defaults. Both line height and ascent may be null.
void TEGetStyle(TEStyleRec* style, int16_t* lineHeight, int16_t* ascent, TEField field) {
  *style = TEStyleRec{};
  if (lineHeight) *lineHeight = kTELineHeight;
  if (ascent) *ascent = 0;
  if (IsRichTextWindow(field)) {
    RichFormat f;
    RichGetFormat(field, &f);
    style->font = static_cast<int16_t>(f.fontIndex);
    style->face = static_cast<uint8_t>((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0));
    style->size = static_cast<int16_t>(f.sizeIndex);
    // The colour has red in its low byte and blue in its third. Each 8-bit part moves to the high
    // byte of a 16-bit one, so 0x80 becomes 0x8000.
    style->red = static_cast<uint16_t>((f.textColour & 0xFF) << 8);
    style->green = static_cast<uint16_t>(((f.textColour >> 8) & 0xFF) << 8);
    style->blue = static_cast<uint16_t>(((f.textColour >> 16) & 0xFF) << 8);
    return;
  }
  if (!IsPlain(field)) return;
  LOGFONT lf{};
  HFONT font = reinterpret_cast<HFONT>(SendMessage(field, WM_GETFONT, 0, 0));
  // A control that was never given a font answers null; it is then reported as 12 high with no
  // face bits.
  if (!font || !GetObject(font, sizeof lf, &lf)) {
    lf = LOGFONT{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    host::CopyBounded(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  }
  style->face = static_cast<uint8_t>((lf.lfWeight == FW_BOLD ? 1 : 0) | (lf.lfItalic ? 2 : 0) | (lf.lfUnderline ? 4 : 0));
  // A negative height is the character height, so -12 is reported as 12.
  style->size = static_cast<int16_t>(std::abs(static_cast<int>(lf.lfHeight)));
}

// The mode matters for plain fields only; a rich window takes font, face, size and colour
// together.
void TESetStyle(int mode, const TEStyleRec* style, TEField field) {
  if (style && IsRichTextWindow(field)) {
    RichFormat f;
    // The present format is read first so that what a style does not cover, such as the alignment,
    // goes back unchanged.
    RichGetFormat(field, &f);
    f.fontIndex = style->font;
    f.bold = (style->face & 1) ? 1 : 0;
    f.italic = (style->face & 2) ? 1 : 0;
    f.underline = (style->face & 4) ? 1 : 0;
    f.sizeIndex = style->size;
    // The colour as an RGB value with the palette flag in its top byte.
    f.textColour = static_cast<int32_t>(0x02000000u | static_cast<uint32_t>(style->red >> 8) |
                                        (static_cast<uint32_t>(style->green >> 8) << 8) |
                                        (static_cast<uint32_t>(style->blue >> 8) << 16));
    RichSetFormat(field, &f);
    return;
  }
  if (!style || !IsPlain(field)) return;
  // The port font replaces the whole font here, so mode, face and size are not looked at.
  if (style->font < 0) {
    SendMessage(field, WM_SETFONT, reinterpret_cast<WPARAM>(PortFont()), TRUE);
    return;
  }
  TEStyleRec now;
  TEGetStyle(&now, nullptr, nullptr, field);
  if (mode & kTEFont) now.font = style->font;
  if (mode & kTEFace) {
    // Face 0 clears all bits. Otherwise bold (1) on bold italic (3) leaves italic (2) when
    // toggling, and 3 when adding.
    if (style->face == 0) now.face = 0;
    else if (mode & kTEToggleFace) now.face ^= style->face;
    else now.face |= style->face;
  }
  if (mode & kTESize) now.size = style->size;
  // Colour (kTEColor) has no effect on a plain control.
  OutputFontKey key;
  key.fontNumber = now.font;
  // The alignment is read from the window, as a style record does not carry it.
  key.justification = static_cast<int16_t>(TEJustOf(static_cast<DWORD>(GetWindowLong(field, GWL_STYLE))));
  key.size = now.size;
  key.face = now.face;
  SendMessage(field, WM_SETFONT, reinterpret_cast<WPARAM>(GetOutputFont(key)), TRUE);
}

void TESetSelect(int32_t start, int32_t end, TEField field) {
  SendMessage(field, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  if (IsRichTextWindow(field)) RichSetSelection(field, start, end);
}
// The range 0 to -1 is the edit control's way of saying all of the text.
void TESelectAll(TEField field) { TESetSelect(0, -1, field); }
void TEActivate(TEField field) {
  if (IsRichTextWindow(field)) {
    ActivateRichText(field);
    return;
  }
  SetFocus(field);
}

// Acts out a mouse click so that the control places the caret itself. A rich window is only
// activated; the point and the extend flag are not used there.
void TEClick(POINT point, bool extend, TEField field) {
  if (IsRichTextWindow(field)) {
    ActivateRichText(field);
    return;
  }
  if (!IsPlain(field)) return;
  // The point is in the port window's coordinates.
  HWND parent = GetParent(field);
  if (parent) ClientToScreen(parent, &point);
  // The point goes from the parent to the screen and from there to the field: for a borderless
  // field at (40, 20), the point (50, 25) becomes (10, 5).
  ScreenToClient(field, &point);
  const LPARAM at = MAKELPARAM(point.x, point.y);
  const WPARAM keys = extend ? MK_SHIFT : 0;
  SendMessage(field, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
  // The release has to follow, since the control captures the mouse on the press and would go on
  // selecting.
  SendMessage(field, WM_LBUTTONUP, keys, at);
}

// Tells how much room the style data needs, so call it before TEGetStyleData. A rich window is
// measured by asking for its stored form without a buffer. Either result pointer may be null.
void TEStyleDataSize(TEField field, int32_t* size, int32_t* kind) {
  if (IsRichTextWindow(field)) {
    if (kind) *kind = kTEStyleKindRich;
    if (size) *size = RichGetStoredForm(field, nullptr, 0);
    return;
  }
  if (kind) *kind = kTEStyleKindPlain;
  if (size) *size = static_cast<int32_t>(sizeof(TEStyleRec));
}

int32_t TEGetStyleData(TEField field, char* buffer, int32_t size) {
  if (!IsRichTextWindow(field)) return 0;
  return RichGetStoredForm(field, buffer, size);
}

// Plain fields have no stored form, so here and in TEGetStyleData they answer 0 and nothing is
// touched.
int32_t TESetStyleData(TEField field, const char* data, int32_t size) {
  if (!IsRichTextWindow(field)) return 0;
  return RichSetStoredForm(field, data, size);
}

// Starts as true and can be changed through the reference; TECreate reads it when it makes a rich
// text window.
bool& TERichToolbarWantedFlag() {
  static bool wanted = true;
  return wanted;
}
bool TERichToolbarWanted() { return TERichToolbarWantedFlag(); }

bool IsEditField(HWND window) {
  if (!window) return false;
  // Any direct child of a rich text window counts, so the inner edit control is recognised
  // although its class is not EDIT.
  if (IsRichTextWindow(GetParent(window))) return true;
  char name[100] = {};
  return GetClassName(window, name, sizeof name) && host::EqualNoCase(name, "EDIT");
}
