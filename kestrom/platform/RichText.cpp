/*
 * Builds and runs a small rich text editor window: a container that holds a toolbar with font and
 * size boxes above a RichEdit control. A RichTextRecord found through the container's user data
 * ties these windows together, and the public functions start by looking it up and do nothing
 * useful without it. User actions reach RichTextProc, which changes the selection's format;
 * selection changes come back as notifications that refresh the toolbar. Text goes in and out
 * through stream callbacks, as plain text, as RTF, or as RTF with a trailer that holds the
 * background colour. The RichEdit library and the font list are shared by the open windows and
 * counted, so creating and disposing must be paired.
 */
#include "kestrom/platform/RichText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/Fonts.h"
#include "host/kernel/Modules.h"
#include "host/user/ColorDialogs.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Resources.h"
#include "host/user/RichEdit.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"

// In points. The order matters: an index here is also the position in the size box and the
// sizeIndex of a RichFormat. RichEdit measures heights in twips, 20 to a point, so 12 points
// becomes 240.
const int kRichPointSizes[kRichSizeCount] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

namespace {

constexpr char kClassName[] = "RichEditWndClass";
constexpr int kToolbarImages = 7;

HMODULE gLibrary = nullptr;
// Successful UseRichEditLibrary(true) calls not yet released; the library stays loaded while this
// is above 0.
int gLibraryUses = 0;
std::vector<std::string> gFonts;  // face names, at most 31 characters each
bool gFontsRead = false;
// One hook for all the rich text windows, null for none; it gets the container whose selection
// changed.
RichSelectionHook gSelectionHook = nullptr;

LRESULT CALLBACK RichTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The module the window class and the toolbar's images belong to.
HINSTANCE Module() { return TheApp().instance ? TheApp().instance : GetModuleHandle(nullptr); }

// Registers once per process. A failed attempt leaves the atom at 0, so the next window tries
// again.
bool RegisterRichTextClass() {
  static ATOM atom = 0;
  if (atom) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = RichTextProc;
  wc.hInstance = Module();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Windows takes a system colour number plus one as a class brush, hence the + 1.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClassName;
  atom = RegisterClass(&wc);
  return atom != 0;
}

// The first user loads the library; each use counts. Releasing the last use
// frees it and the font list with it.
bool UseRichEditLibrary(bool use) {
  if (use) {
    // Loading the library registers the RICHEDIT_CLASSA window class, so this must come before the
    // edit control is created. A failed load adds no use and needs no release.
    if (!gLibrary) gLibrary = LoadLibrary("RICHED20.DLL");
    if (!gLibrary) return false;
    ++gLibraryUses;
    return true;
  }
  if (gLibraryUses > 0 && --gLibraryUses == 0) {
    FreeLibrary(gLibrary);
    gLibrary = nullptr;
    // The list goes with the library, so the next first window reads the fonts afresh.
    gFonts.clear();
    gFontsRead = false;
  }
  return true;
}

// Passed a null face name, EnumFonts calls back once per type face. Returning nonzero keeps the
// enumeration going.
int CALLBACK CountFont(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  return 1;
}

int CALLBACK CopyFont(const LOGFONT* lf, const TEXTMETRIC*, DWORD, LPARAM data) {
  auto* fonts = reinterpret_cast<std::vector<std::string>*>(data);
  char name[32];
  host::CopyBounded(name, sizeof name, lf->lfFaceName);
  fonts->push_back(name);
  return 1;
}

// Runs through the fonts twice, first to count them and then to copy them, so that the vector
// reserves its space once. The window only supplies the screen DC. Later windows find gFontsRead
// set and reuse the list.
void EnumScreenFonts(HWND window) {
  if (gFontsRead) return;
  HDC dc = GetDC(window);
  int count = 0;
  EnumFonts(dc, nullptr, CountFont, reinterpret_cast<LPARAM>(&count));
  gFonts.clear();
  gFonts.reserve(static_cast<size_t>(count));
  EnumFonts(dc, nullptr, CopyFont, reinterpret_cast<LPARAM>(&gFonts));
  ReleaseDC(window, dc);
  gFontsRead = true;
}

// The toolbar's images, 16 x 16 each: bold, italic and underlined letters,
// the three alignments and the colour button.
std::vector<BYTE> ToolbarBitmap() {
  // Seven images side by side make a strip 112 pixels wide. At three bytes a pixel a row is 336
  // bytes, already a multiple of four as bitmap rows must be; the rounding matters once the image
  // count or size changes.
  const int w = 16 * kToolbarImages, h = 16;
  const int rowBytes = (w * 3 + 3) & ~3;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = static_cast<DWORD>(rowBytes * h);
  // The fill makes every pixel light grey (192, 192, 192); the header then overwrites the first
  // bytes. A bitmap resource begins with this header, without the file header of a .bmp file.
  std::vector<BYTE> bytes(sizeof header + static_cast<size_t>(rowBytes) * h, 0xC0);
  std::memcpy(bytes.data(), &header, sizeof header);
  // Points outside the 16 x 16 cell are dropped, so a stroke cannot run into the neighbouring
  // image.
  auto put = [&](int image, int x, int y, COLORREF c) {
    if (x < 0 || x > 15 || y < 0 || y > 15) return;
    // Rows are stored bottom up, so y = 15 is the first row in memory. Image 2 at x = 3, y = 14
    // lands in row 1, pixel 35: 336 + 105 = 441 bytes past the header.
    BYTE* p = bytes.data() + sizeof header + static_cast<size_t>(h - 1 - y) * rowBytes + 3 * (image * 16 + x);
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  };
  auto line = [&](int image, int x0, int y0, int x1, int y1, COLORREF c) {
    // One step per pixel along the longer axis, so the stroke has no gaps; the other coordinate is
    // interpolated in integers. From (10, 3) to (6, 12) there are 9 steps, and step 3 gives (9,
    // 6). A single point has 0 steps, which must not be divided by.
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      put(image, x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0), c);
  };
  // B: two strokes wide.
  for (int t = 0; t < 2; ++t) {
    line(0, 4 + t, 3, 4 + t, 12, 0);
    line(0, 4, 3 + t, 9, 3 + t, 0);
    line(0, 4, 7 + t, 10, 7 + t, 0);
    line(0, 4, 11 + t, 10, 11 + t, 0);
    line(0, 10 + t, 4, 10 + t, 6, 0);
    line(0, 11 + t, 9, 11 + t, 11, 0);
  }
  // I: slanted.
  line(1, 7, 3, 12, 3, 0);
  line(1, 4, 12, 9, 12, 0);
  line(1, 10, 3, 6, 12, 0);
  line(1, 9, 3, 5, 12, 0);
  // U with its line.
  line(2, 4, 3, 4, 10, 0);
  line(2, 11, 3, 11, 10, 0);
  line(2, 5, 11, 10, 11, 0);
  line(2, 3, 14, 12, 14, 0);
  // Alignments: left, centre, right.
  const int lengths[5] = {12, 8, 12, 6, 10};
  for (int i = 0; i < 5; ++i) {
    // Gives rows 3, 5, 8, 10 and 13. A length of 8 covers x 2 to 9 on the left, 4 to 11 in the
    // centre and 6 to 13 on the right.
    int y = 3 + 2 * i + i / 2, len = lengths[i];
    line(3, 2, y, 2 + len - 1, y, 0);
    line(4, 8 - len / 2, y, 8 - len / 2 + len - 1, y, 0);
    line(5, 13 - len + 1, y, 13, y, 0);
  }
  // Colour: an A over a red bar.
  line(6, 4, 10, 8, 2, 0);
  line(6, 8, 2, 12, 10, 0);
  line(6, 6, 7, 10, 7, 0);
  for (int y = 12; y < 15; ++y) line(6, 2, y, 13, y, RGB(220, 0, 0));
  return bytes;
}

// Has to run before CreateToolbarEx, which looks the strip up by kRichToolbarId in the same
// module.
void RegisterToolbarBitmap() {
  static bool done = false;
  if (done) return;
  done = true;
  host::RegisterRawResource(Module(), RT_BITMAP, MAKEINTRESOURCE(kRichToolbarId), ToolbarBitmap());
}

// Expects the container to exist and gFonts to be filled. On false some windows may already exist;
// the caller destroys them through the record.
bool CreateRichToolbar(RichTextRecord* r) {
  RegisterToolbarBitmap();
  // Exactly full: 27 leading separators, seven buttons and two separators between the groups make
  // 36. Another button needs a larger array.
  TBBUTTON buttons[36] = {};
  int n = 0;
  for (; n < 27; ++n) buttons[n].fsStyle = TBSTYLE_SEP;  // room for the two boxes
  auto add = [&](int image, int command) {
    TBBUTTON& b = buttons[n++];
    b.iBitmap = image;
    b.idCommand = command;
    b.fsState = TBSTATE_ENABLED;
    // A plain button does not change its checked state when clicked; ToggleEffect,
    // RichSetAlignment and RichUpdateToolbar set it.
    b.fsStyle = TBSTYLE_BUTTON;
  };
  auto separator = [&]() { buttons[n++].fsStyle = TBSTYLE_SEP; };
  add(0, kRichCmdBold);
  add(1, kRichCmdItalic);
  add(2, kRichCmdUnderline);
  separator();
  add(3, kRichCmdLeft);
  add(4, kRichCmdCentre);
  add(5, kRichCmdRight);
  separator();
  add(6, kRichCmdColour);
  // Created without WS_VISIBLE, so it stays hidden until ShowRichToolbar shows it.
  r->toolbar = CreateToolbarEx(r->container, WS_CHILD | WS_BORDER, kRichToolbarId, kToolbarImages,
                               Module(), kRichToolbarId, buttons, n, 0, 0, 16, 16, sizeof(TBBUTTON));
  if (!r->toolbar) return false;
  const DWORD comboStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_HASSTRINGS | CBS_DROPDOWN;
  // For a drop-down box the height of 250 includes the opened list. CBS_SORT orders the entries,
  // so a position in this box is not an index into gFonts.
  r->fontCombo = CreateWindowEx(0, "COMBOBOX", "", comboStyle | CBS_DISABLENOSCROLL | CBS_SORT | CBS_AUTOHSCROLL, 2, 3,
                                150, 250, r->toolbar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRichFontComboId)),
                                TheApp().instance, nullptr);
  // Not sorted, because its positions must match kRichPointSizes; as sorted strings "10" would
  // come before "8".
  r->sizeCombo = CreateWindowEx(0, "COMBOBOX", "", comboStyle, 160, 3, 50, 250, r->toolbar,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRichSizeComboId)), TheApp().instance,
                                nullptr);
  if (!r->fontCombo || !r->sizeCombo) return false;
  for (const std::string& f : gFonts) SendMessage(r->fontCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  for (int size : kRichPointSizes) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", size);
    SendMessage(r->sizeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // The boxes borrow the toolbar's font, so they do not own it and must not delete it.
  WPARAM font = static_cast<WPARAM>(SendMessage(r->toolbar, WM_GETFONT, 0, 0));
  SendMessage(r->fontCombo, WM_SETFONT, font, FALSE);
  SendMessage(r->sizeCombo, WM_SETFONT, font, FALSE);
  return true;
}

// Also serves half-built records, whose missing windows are null. The children go before the
// container, since destroying the container first would take them with it.
void DestroyRecordWindows(RichTextRecord* r) {
  for (HWND w : {r->edit, r->fontCombo, r->sizeCombo, r->toolbar, r->container})
    if (w && IsWindow(w)) DestroyWindow(w);
}

// Reads the selection's format. The optional mask receives the attributes that are the same across
// the whole selection; a selection part bold and part not comes back without CFM_BOLD.
CHARFORMAT2A SelectionFormat(const RichTextRecord* r, DWORD* mask) {
  CHARFORMAT2A cf{};
  // The size tells the control which structure it gets; the larger CHARFORMAT2A is needed for the
  // background colour.
  cf.cbSize = sizeof cf;
  DWORD m = static_cast<DWORD>(SendMessage(r->edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  if (mask) *mask = m;
  return cf;
}

// Changes just the attributes named in cf.dwMask; the rest of the selection's format stays. With
// no text selected the format applies to what is typed next at the caret.
void SetSelectionFormat(const RichTextRecord* r, CHARFORMAT2A cf) {
  cf.cbSize = sizeof cf;
  SendMessage(r->edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

bool Checked(const RichTextRecord* r, int command) {
  return SendMessage(r->toolbar, TB_ISBUTTONCHECKED, static_cast<WPARAM>(command), 0) != 0;
}

void Check(const RichTextRecord* r, int command, bool on) {
  SendMessage(r->toolbar, TB_CHECKBUTTON, static_cast<WPARAM>(command), MAKELONG(on ? TRUE : FALSE, 0));
}

// Goes by the button and not by the text: a mixed selection shows as unchecked, so the first click
// sets the effect everywhere and the second removes it.
void ToggleEffect(RichTextRecord* r, int command, DWORD mask) {
  const bool wasChecked = Checked(r, command);
  Check(r, command, !wasChecked);
  CHARFORMAT2A cf{};
  cf.dwMask = mask;
  // Bold, italic and underline have the same bit as mask and as effect, so one value serves both.
  // A bit in the mask but not in the effects switches the effect off.
  cf.dwEffects = wasChecked ? 0 : mask;
  SetSelectionFormat(r, cf);
}

void RichSetAlignment(RichTextRecord* r, WORD alignment, int command) {
  // If the button is already checked the three are right as they are; the paragraph format is sent
  // either way.
  if (!Checked(r, command)) {
    for (int c : {kRichCmdLeft, kRichCmdCentre, kRichCmdRight}) Check(r, c, c == command);
  }
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = alignment;
  SendMessage(r->edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

// The colour button: with Shift the selection's background (and the whole
// control's), without it the selection's text colour, from the colour
// dialog started on the current one; cancel changes nothing.
void RichChooseColour(RichTextRecord* r) {
  // Static, so the custom colours picked in the dialog last until the program ends and are shared
  // by all windows.
  static COLORREF custom[kCustomColorCount] = {};
  // The key state's top bit means down now, which makes the signed result negative.
  const bool background = GetAsyncKeyState(VK_SHIFT) < 0;
  DWORD mask = 0;
  const CHARFORMAT2A now = SelectionFormat(r, &mask);
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = r->container;
  cc.lpCustColors = custom;
  cc.Flags = CC_SOLIDCOLOR;
  if (background) {
    // An automatic background has no colour of its own to start from, so the dialog then opens on
    // its default.
    if (!(now.dwEffects & CFE_AUTOBACKCOLOR)) {
      cc.rgbResult = now.crBackColor;
      cc.Flags |= CC_RGBINIT;
    }
  } else {
    cc.rgbResult = now.crTextColor;
    cc.Flags |= CC_RGBINIT;
  }
  if (!ChooseColor(&cc)) return;
  CHARFORMAT2A cf{};
  if (background) {
    cf.dwMask = CFM_BACKCOLOR;
    cf.crBackColor = cc.rgbResult;
    SetSelectionFormat(r, cf);
    SendMessage(r->edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(cc.rgbResult));
  } else {
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = cc.rgbResult;
    SetSelectionFormat(r, cf);
  }
}

// The text of a list entry, or an empty string when the index is not in the list. The extra
// character makes room for the terminator that CB_GETLBTEXT writes; the resize takes it off again.
std::string ComboText(HWND combo, int index) {
  LRESULT len = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return {};
  std::string text(static_cast<size_t>(len) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

LRESULT CALLBACK RichTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RichTextRecord* r = RichRecordOf(hwnd);
  // Messages that arrive while the container is being created or disposed of find no record and
  // get default handling.
  if (!r) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NOTIFY: {
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
      if (!h || h->hwndFrom != r->edit) break;
      if (h->code == EN_SELCHANGE) {
        // The toolbar is brought up to date before the hook runs, so the hook sees it matching the
        // new selection.
        RichUpdateToolbar(hwnd);
        if (gSelectionHook) gSelectionHook(hwnd);
        return 0;
      }
      if (h->code == EN_MSGFILTER) {
        const MSGFILTER* f = reinterpret_cast<const MSGFILTER*>(lParam);
        // Key mode 0 hands the filtered input messages to the parent. Returning 1 tells the edit
        // control to ignore them, so nothing is typed here even when there is no parent.
        if (r->keyMode == 0) {
          if (r->parent) SendMessage(r->parent, f->msg, f->wParam, f->lParam);
          return 1;
        }
        if (f->msg == WM_KEYDOWN && GetAsyncKeyState(VK_CONTROL) < 0) {
          // Returning 1 keeps the control from also handling the key, which would undo two steps
          // for one key press.
          if (f->wParam == 'Z') {
            RichUndo(hwnd);
            return 1;
          }
          if (f->wParam == 'Y') {
            RichRedo(hwnd);
            return 1;
          }
        }
        return 0;
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      bool done = true;
      if (id >= kRichCmdBold && id <= kRichCmdUnderline && code == BN_CLICKED) {
        // Indexed by the distance from the first command, so the three command numbers must be
        // consecutive and in this order; the alignments below work the same way.
        const DWORD masks[3] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE};
        ToggleEffect(r, id, masks[id - kRichCmdBold]);
      } else if (id >= kRichCmdLeft && id <= kRichCmdRight && code == BN_CLICKED) {
        const WORD aligns[3] = {PFA_LEFT, PFA_CENTER, PFA_RIGHT};
        RichSetAlignment(r, aligns[id - kRichCmdLeft], id);
      } else if (id == kRichCmdColour && code == BN_CLICKED) {
        RichChooseColour(r);
      } else if (id == kRichFontComboId && code == CBN_SELCHANGE) {
        int sel = static_cast<int>(SendMessage(r->fontCombo, CB_GETCURSEL, 0, 0));
        if (sel >= 0) {
          CHARFORMAT2A cf{};
          cf.dwMask = CFM_FACE;
          host::CopyBounded(cf.szFaceName, sizeof cf.szFaceName, ComboText(r->fontCombo, sel));
          SetSelectionFormat(r, cf);
        }
      } else if (id == kRichSizeComboId && code == CBN_SELCHANGE) {
        int sel = static_cast<int>(SendMessage(r->sizeCombo, CB_GETCURSEL, 0, 0));
        if (sel >= 0 && sel < kRichSizeCount) {
          CHARFORMAT2A cf{};
          cf.dwMask = CFM_SIZE;
          cf.yHeight = kRichPointSizes[sel] * 20;
          SetSelectionFormat(r, cf);
        }
      } else {
        done = false;
      }
      if (done) {
        // A click in the toolbar or a choice in a box can take the focus away; giving it back lets
        // the user type on with the new format.
        SetFocus(r->edit);
        return 0;
      }
      break;
    }
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A stream into a caller's buffer (null: counting only) or out of its data.
struct StreamTarget {
  char* buffer;
  int32_t size;
  int32_t used;
};

// Called by the control for one chunk of output after another. With 10 bytes of space, 8 used and
// a chunk of 5, it copies 2, brings used to 10 and returns 1 to stop the stream.
DWORD CALLBACK CopyOut(DWORD_PTR cookie, LPBYTE data, LONG count, LONG* done) {
  auto* t = reinterpret_cast<StreamTarget*>(cookie);
  if (!t->buffer) {
    // Counting takes the whole chunk as done, so the stream runs to its end and used becomes the
    // full length.
    t->used += count;
    *done = count;
    return 0;
  }
  LONG room = t->size - t->used;
  LONG n = std::min(room, count);
  if (n > 0) std::memcpy(t->buffer + t->used, data, static_cast<size_t>(n));
  t->used += std::max<LONG>(n, 0);
  *done = n;
  return n < count ? 1 : 0;  // full: the stream stops, the rest is dropped
}

struct StreamSource {
  const char* data;
  int32_t size;
  int32_t used;
};

// Feeds the control until the data runs out; reporting 0 bytes with a return of 0 is how the
// stream ends normally.
DWORD CALLBACK CopyIn(DWORD_PTR cookie, LPBYTE data, LONG count, LONG* done) {
  auto* s = reinterpret_cast<StreamSource*>(cookie);
  LONG n = std::min<LONG>(count, s->size - s->used);
  if (n > 0) std::memcpy(data, s->data + s->used, static_cast<size_t>(n));
  s->used += std::max<LONG>(n, 0);
  *done = std::max<LONG>(n, 0);
  return 0;
}

// Writes the lowest byte first whatever the machine's byte order and needs no alignment:
// 0x01020304 is stored as 04 03 02 01. Going through unsigned keeps the shifts well defined for
// negative values.
void PutInt32(char* at, int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

int32_t GetInt32(const char* at) {
  uint32_t v = 0;
  // The step through uint8_t avoids sign extension; a byte of 0xFF would otherwise fill all the
  // higher bytes with ones.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(at[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace

// Returned by reference so that a caller can both read the hook and set it.
RichSelectionHook& RichTextSelectionHook() { return gSelectionHook; }

// The class is checked first because another class may keep something else in its user data. The
// record must also name this very window as its container; otherwise the result is null.
RichTextRecord* RichRecordOf(HWND window) {
  if (!window || !IsRichTextWindow(window)) return nullptr;
  auto* r = reinterpret_cast<RichTextRecord*>(GetWindowLongPtr(window, GWLP_USERDATA));
  return r && r->container == window ? r : nullptr;
}

// Goes by the class name alone, so it can be true for a container that has no record attached.
bool IsRichTextWindow(HWND window) {
  if (!window || !IsWindow(window)) return false;
  char name[100] = {};
  GetClassName(window, name, sizeof name);
  return host::EqualNoCase(name, kClassName);
}

int RichFontCount() { return static_cast<int>(gFonts.size()); }
// The pointer leads into the shared list and is valid only until the last rich text window is
// disposed of. An index out of range gives null.
const char* RichFontName(int index) {
  return index >= 0 && index < RichFontCount() ? gFonts[static_cast<size_t>(index)].c_str() : nullptr;
}

// Returns the container, or null after undoing what was done so far. The order matters: library,
// record, container, user data, fonts, toolbar, edit control, and only then layout and format,
// which look up the record and use the child windows.
HWND NewRichTextWindow(HWND parent, int left, int top, int right, int bottom, int toolbar) {
  if (!RegisterRichTextClass()) return nullptr;
  if (!UseRichEditLibrary(true)) return nullptr;
  auto* r = new (std::nothrow) RichTextRecord;
  if (!r) {
    UseRichEditLibrary(false);
    return nullptr;
  }
  r->parent = parent;
  r->container = CreateWindowEx(0, kClassName, "", WS_CHILD | WS_VISIBLE, left, top, right - left, bottom - top, parent,
                                nullptr, TheApp().instance, nullptr);
  // One exit for every failure after the record exists: windows first, since the record holds
  // their handles, then the record, then the library use.
  auto fail = [&]() -> HWND {
    DestroyRecordWindows(r);
    delete r;
    UseRichEditLibrary(false);
    return nullptr;
  };
  if (!r->container) return fail();
  // From here on RichRecordOf finds the record, and the container's messages are handled by
  // RichTextProc.
  SetWindowLongPtr(r->container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
  EnumScreenFonts(r->container);
  if (!CreateRichToolbar(r)) return fail();
  r->edit = CreateWindowEx(0, RICHEDIT_CLASSA, "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_SAVESEL | ES_AUTOVSCROLL | ES_MULTILINE,
                           0, 0, right - left, bottom - top, r->container,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRichEditId)), TheApp().instance, nullptr);
  if (!r->edit) return fail();
  // The control sends EN_SELCHANGE and EN_MSGFILTER only when asked to; without this the toolbar
  // would not follow the selection and the key modes would have no effect.
  SendMessage(r->edit, EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_KEYEVENTS);
  RECT rect{left, top, right, bottom};
  // Must come before RichSetFormat, because ShowRichToolbar lays the window out again from the
  // rectangle remembered here.
  LayoutRichText(r->container, &rect, 0);
  RichFormat f;
  // Starts from the control's own format, then sets a white background, no bold, keys handled here
  // and the toolbar as asked.
  RichGetFormat(r->container, &f);
  f.backColour = 0xFFFFFF;
  f.bold = 0;
  f.keyMode = 1;
  f.toolbarShown = toolbar ? 1 : 0;
  RichSetFormat(r->container, &f);
  return r->container;
}

int DisposeRichTextWindow(HWND window) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r) return 0;
  // Cleared first, so messages sent while the windows are destroyed no longer reach the record.
  SetWindowLongPtr(window, GWLP_USERDATA, 0);
  DestroyRecordWindows(r);
  delete r;
  UseRichEditLibrary(false);
  return 1;
}

// The rectangle is in the parent's client coordinates. For {10, 20, 310, 220} and a toolbar 28
// high, the container is 300 x 200 at (10, 20) and the edit control 300 x 172 at (0, 28).
void LayoutRichText(HWND window, const RECT* rect, int onlyIfChanged) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r || !rect) return;
  if (onlyIfChanged && EqualRect(rect, &r->last)) return;
  MoveWindow(r->container, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  r->last = *rect;
  int toolbarHeight = 0;
  if (r->toolbarShown) {
    // The toolbar fits itself to the container's new width, so this has to follow the move and
    // precede the measuring.
    SendMessage(r->toolbar, TB_AUTOSIZE, 0, 0);
    RECT tb;
    GetWindowRect(r->toolbar, &tb);
    toolbarHeight = tb.bottom - tb.top;
  }
  MoveWindow(r->edit, 0, toolbarHeight, rect->right - rect->left, rect->bottom - rect->top - toolbarHeight, TRUE);
}

void ShowRichToolbar(HWND window, int show) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r) return;
  r->toolbarShown = show ? 1 : 0;
  ShowWindow(r->toolbar, show ? SW_SHOW : SW_HIDE);
  RECT last = r->last;
  // Laid out without the check for change: the rectangle is the same, but the edit control gains
  // or loses the toolbar's height.
  LayoutRichText(window, &last, 0);
}

void SetRichKeyMode(HWND window, int mode) {
  if (RichTextRecord* r = RichRecordOf(window)) r->keyMode = mode ? 1 : 0;
}

// Format 1 is plain text, 2 is RTF. Returns the bytes written, or with a null buffer the bytes
// needed; -1 for a bad window or format. Output that does not fit is cut off, and no terminator is
// added.
int32_t RichStreamOut(HWND window, char* buffer, int32_t size, int format) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r || (format != 1 && format != 2)) return -1;
  StreamTarget t{buffer, buffer ? std::max<int32_t>(0, size) : 0, 0};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&t), 0, CopyOut};
  SendMessage(r->edit, EM_STREAMOUT, format == 2 ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
  return t.used;
}

// Replaces the control's whole content and returns the bytes the control took. Null or empty data
// gives -1 and leaves the content as it was.
int32_t RichStreamIn(HWND window, const char* data, int32_t length, int format) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r || !data || length <= 0 || (format != 1 && format != 2)) return -1;
  StreamSource s{data, length, 0};
  EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, CopyIn};
  SendMessage(r->edit, EM_STREAMIN, format == 2 ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
  return s.used;
}

int32_t RichGetPlainText(HWND window, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return -1;
  std::memset(buffer, 0, static_cast<size_t>(size));
  // One byte is held back for the terminator, so a buffer of 10 gets at most 9 characters. The
  // clearing above already ends an empty text.
  int32_t n = RichStreamOut(window, buffer, size - 1, 1);
  if (n > 0) buffer[n] = '\0';
  return n;
}

int32_t RichSetPlainText(HWND window, const char* text, int32_t length) {
  return RichStreamIn(window, text, length, 1);
}

// The RTF, a zero byte if its length is odd, then the trailer: its size, its tag and the
// background colour, four bytes each. An RTF of 101 bytes puts the trailer at 102. The full length
// is returned even when the buffer is too small, so a result above size means the form is
// incomplete.
int32_t RichGetStoredForm(HWND window, char* buffer, int32_t size) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r) return 0;
  const int32_t rtf = RichStreamOut(window, nullptr, 0, 2);
  const int32_t total = rtf + (rtf & 1) + kRichTrailerSize;
  if (!buffer) return total;
  std::memset(buffer, 0, static_cast<size_t>(std::max<int32_t>(0, size)));
  RichStreamOut(window, buffer, size, 2);
  // The background colour: set it and put back what it was.
  COLORREF background = static_cast<COLORREF>(SendMessage(r->edit, EM_SETBKGNDCOLOR, 0, 0));
  SendMessage(r->edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(background));
  const int32_t at = rtf + (rtf & 1);
  if (size >= at + kRichTrailerSize) {  // the trailer goes in only where it fits
    char* t = buffer + at;
    std::memset(t, 0, kRichTrailerSize);
    PutInt32(t, kRichTrailerSize);
    PutInt32(t + 4, kRichTrailerTag);
    PutInt32(t + 8, static_cast<int32_t>(background));
  }
  return total;
}

// The trailer is looked for at the very end, so size must be the exact length of the stored form
// and not that of a larger buffer. Data without a matching size and tag is read as RTF throughout,
// and the background is left alone.
int32_t RichSetStoredForm(HWND window, const char* data, int32_t size) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r || !data || size <= 0) return 0;
  if (size > kRichTrailerSize) {
    const char* t = data + size - kRichTrailerSize;
    if (GetInt32(t) == kRichTrailerSize && GetInt32(t + 4) == kRichTrailerTag) {
      int32_t n = RichStreamIn(window, data, size - kRichTrailerSize, 2);
      SendMessage(r->edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(static_cast<COLORREF>(GetInt32(t + 8))));
      return std::max<int32_t>(n, 0) + kRichTrailerSize;
    }
  }
  return RichStreamIn(window, data, size, 2);
}

// Returns 0 and fills nothing unless the caller's size field matches, which guards against a
// structure of another layout.
int RichGetFormat(HWND window, RichFormat* f) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r || !f || f->size != kRichFormatBytes) return 0;
  CHARFORMAT2A cf = SelectionFormat(r, nullptr);
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  SendMessage(r->edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  LRESULT font = SendMessage(r->fontCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(cf.szFaceName));
  // A position in the sorted font box; 0 also stands for a face that is not in the list.
  f->fontIndex = font >= 0 ? static_cast<int32_t>(font) : 0;
  // One past the last index means a height outside the table, such as 210 twips (10.5 points).
  // RichSetFormat takes that value as "leave the size alone".
  f->sizeIndex = kRichSizeCount;
  for (int i = 0; i < kRichSizeCount; ++i)
    if (kRichPointSizes[i] * 20 == cf.yHeight) f->sizeIndex = i;
  f->textColour = static_cast<int32_t>(cf.crTextColor);
  f->backColour = static_cast<int32_t>(cf.crBackColor);
  f->bold = (cf.dwEffects & CFE_BOLD) ? 1 : 0;
  f->italic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
  f->underline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
  f->strikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
  f->superscript = (cf.dwEffects & CFE_SUPERSCRIPT) ? 1 : 0;
  f->subscript = (cf.dwEffects & CFE_SUBSCRIPT) ? 1 : 0;
  f->alignLeft = pf.wAlignment == PFA_LEFT ? 1 : 0;
  f->alignRight = pf.wAlignment == PFA_RIGHT ? 1 : 0;
  f->alignCentre = pf.wAlignment == PFA_CENTER ? 1 : 0;
  f->toolbarShown = r->toolbarShown;
  f->keyMode = r->keyMode;
  return 1;
}

int RichSetFormat(HWND window, const RichFormat* f) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r || !f || f->size != kRichFormatBytes) return 0;
  CHARFORMAT2A cf = SelectionFormat(r, nullptr);
  // These attributes are all in the mask, so a flag that is 0 in f switches its effect off. Size
  // and face join only when their index is valid.
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SUBSCRIPT | CFM_SUPERSCRIPT | CFM_COLOR |
              CFM_BACKCOLOR;
  DWORD effects = 0;
  if (f->bold) effects |= CFE_BOLD;
  if (f->italic) effects |= CFE_ITALIC;
  if (f->underline) effects |= CFE_UNDERLINE;
  if (f->strikeOut) effects |= CFE_STRIKEOUT;
  // Superscript wins when both are set, as text cannot be both at once.
  if (f->superscript) effects |= CFE_SUPERSCRIPT;
  else if (f->subscript) effects |= CFE_SUBSCRIPT;
  cf.dwEffects = effects;  // automatic text and background colour off
  cf.crTextColor = static_cast<COLORREF>(f->textColour) & 0xFFFFFF;
  cf.crBackColor = static_cast<COLORREF>(f->backColour) & 0xFFFFFF;
  if (f->sizeIndex >= 0 && f->sizeIndex < kRichSizeCount) {
    cf.dwMask |= CFM_SIZE;
    cf.yHeight = kRichPointSizes[f->sizeIndex] * 20;
  }
  if (f->fontIndex >= 0 && f->fontIndex < static_cast<int32_t>(SendMessage(r->fontCombo, CB_GETCOUNT, 0, 0))) {
    cf.dwMask |= CFM_FACE;
    host::CopyBounded(cf.szFaceName, sizeof cf.szFaceName, ComboText(r->fontCombo, f->fontIndex));
  }
  SetSelectionFormat(r, cf);
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_ALIGNMENT;
  // Centre goes before right, and left is what remains; alignLeft itself is not read.
  pf.wAlignment = f->alignCentre ? PFA_CENTER : f->alignRight ? PFA_RIGHT : PFA_LEFT;
  SendMessage(r->edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  ShowRichToolbar(window, f->toolbarShown);
  r->keyMode = f->keyMode ? 1 : 0;
  // Comes last, so that the buttons and boxes show what the control really took on.
  RichUpdateToolbar(window);
  return 1;
}

void RichUpdateToolbar(HWND window) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r) return;
  DWORD mask = 0;
  CHARFORMAT2A cf = SelectionFormat(r, &mask);
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  SendMessage(r->edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  // Checked only if the whole selection has the effect; a mixed one lacks the mask bit and shows
  // as unchecked.
  Check(r, kRichCmdBold, (mask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD));
  Check(r, kRichCmdItalic, (mask & CFM_ITALIC) && (cf.dwEffects & CFE_ITALIC));
  Check(r, kRichCmdUnderline, (mask & CFM_UNDERLINE) && (cf.dwEffects & CFE_UNDERLINE));
  int size = -1;
  for (int i = 0; i < kRichSizeCount; ++i)
    if (kRichPointSizes[i] == cf.yHeight / 20) size = i;
  SendMessage(r->sizeCombo, CB_SETCURSEL, static_cast<WPARAM>(size), 0);
  // Searches for the beginning of a name from the top; in the sorted list "Arial" comes before
  // "Arial Black". An unknown face leaves the box as it was.
  LRESULT face = SendMessage(r->fontCombo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(cf.szFaceName));
  if (face >= 0) SendMessage(r->fontCombo, CB_SETCURSEL, static_cast<WPARAM>(face), 0);
  const int command = pf.wAlignment == PFA_LEFT     ? kRichCmdLeft
                      : pf.wAlignment == PFA_CENTER ? kRichCmdCentre
                      : pf.wAlignment == PFA_RIGHT  ? kRichCmdRight
                                                    : 0;
  // Any other alignment leaves the three buttons unchanged.
  if (command)
    for (int c : {kRichCmdLeft, kRichCmdCentre, kRichCmdRight}) Check(r, c, c == command);
}

// Positions count characters from 0, with end just past the last one selected; 0 and -1 select
// everything.
void RichSetSelection(HWND window, int32_t start, int32_t end) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r) return;
  CHARRANGE cr{start, end};
  SendMessage(r->edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}

void ActivateRichText(HWND window) {
  RichTextRecord* r = RichRecordOf(window);
  if (!r) return;
  SetFocus(r->edit);
  RichUpdateToolbar(window);
}

// One step back or forward: the edit control keeps typing together as one
// step, so a single undo takes back what the user last did.
void RichUndo(HWND window) {
  RichTextRecord* r = RichRecordOf(window);
  if (r && SendMessage(r->edit, EM_CANUNDO, 0, 0)) SendMessage(r->edit, EM_UNDO, 0, 0);
}

// Redo needs Rich Edit 2.0 or later, which RICHED20.DLL provides.
void RichRedo(HWND window) {
  RichTextRecord* r = RichRecordOf(window);
  if (r && SendMessage(r->edit, EM_CANREDO, 0, 0)) SendMessage(r->edit, EM_REDO, 0, 0);
}

void RichCut(HWND window) {
  if (RichTextRecord* r = RichRecordOf(window)) SendMessage(r->edit, WM_CUT, 0, 0);
}
void RichCopy(HWND window) {
  if (RichTextRecord* r = RichRecordOf(window)) SendMessage(r->edit, WM_COPY, 0, 0);
}
void RichPaste(HWND window) {
  if (RichTextRecord* r = RichRecordOf(window)) SendMessage(r->edit, WM_PASTE, 0, 0);
}
// Deletes the selection without touching the clipboard, unlike RichCut.
void RichClear(HWND window) {
  if (RichTextRecord* r = RichRecordOf(window)) SendMessage(r->edit, WM_CLEAR, 0, 0);
}
