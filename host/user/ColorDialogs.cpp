/*
 * Runs the modal colour chooser and converts between RGB and hue, luminance and saturation.
 * ChooseColor copies the caller's values into a ColorChoice on its stack, builds the layout in
 * memory and runs the dialog, whose procedure reaches that state through DWLP_USER. The chosen
 * colour is held only as RGB; clicks on cells and edits in fields change it, and ShowFields then
 * brings the number fields and the sample in line. Results go back to the caller's structure only
 * after the modal loop has ended.
 */
#include "host/user/ColorDialogs.h"

#include <algorithm>
#include <cstdio>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DialogManager.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"

// The index is also the cell's place, in rows of eight, and its offset from IDC_COLOR_BASIC. Entry
// 9, RGB(255, 255, 0), is thus the second cell of the second row; reordering the table moves the
// cells.
const COLORREF kBasicColors[kBasicColorCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255),
};

namespace {

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
// With a maximum of 240 this is 160. HlsToColor ignores the hue when the saturation is 0, so the
// value does not affect the grey that comes back.
constexpr int kHueUndefined = kHlsMax * 2 / 3;  // the hue of greys

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// One channel as a function of hue: it climbs from n1 to n2 over 0 to 39, stays at n2 up to 119,
// falls back until 159 and is n1 for the rest. Adding kHlsMax / 12, half the divisor, rounds to
// nearest: n1 = 0, n2 = 240 and hue 20 give (4800 + 20) / 40 = 120.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  // A hue of exactly 240 is not wrapped, but ends at n1 just as 0 does.
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}

}  // namespace

// Integer arithmetic, rounded by adding half the divisor. RGB(255, 128, 0) has hi 255 and lo 0, so
// luminance is 61455 / 510 = 120 and saturation 240; gd is 20 and bd is 40, which makes the hue
// 20. Any of the three output pointers may be null.
void ColorToHls(COLORREF colour, int* hue, int* lum, int* sat) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  int h = kHueUndefined, s = 0;
  const int l = ((hi + lo) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  // For greys d would be a zero divisor, so they keep the preset hue and a saturation of 0.
  if (hi != lo) {
    const int d = hi - lo;
    s = l <= kHlsMax / 2 ? (d * kHlsMax + (hi + lo) / 2) / (hi + lo)
                         : (d * kHlsMax + (2 * kRgbMax - hi - lo) / 2) / (2 * kRgbMax - hi - lo);
    // Each value is how far a channel lies below the largest one, scaled so that the largest gives
    // 0 and the smallest 40. Their differences place the hue within the sector of the largest
    // channel.
    const int rd = ((hi - r) * (kHlsMax / 6) + d / 2) / d;
    const int gd = ((hi - g) * (kHlsMax / 6) + d / 2) / d;
    const int bd = ((hi - b) * (kHlsMax / 6) + d / 2) / d;
    if (r == hi)
      h = bd - gd;
    else if (g == hi)
      h = kHlsMax / 3 + rd - bd;
    else
      h = kHlsMax * 2 / 3 + gd - rd;
    // Reds that lean to blue come out negative: RGB(255, 0, 128) gives 20 - 40 = -20, stored as
    // 220.
    if (h < 0) h += kHlsMax;
    if (h >= kHlsMax) h -= kHlsMax;
  }
  if (hue) *hue = h;
  if (lum) *lum = Clamp(l, 0, kHlsMax);
  if (sat) *sat = Clamp(s, 0, kHlsMax);
}

COLORREF HlsToColor(int hue, int lum, int sat) {
  // Hue is clamped, not wrapped: 240 becomes 239, though on the colour circle it would equal 0.
  hue = Clamp(hue, 0, kHlsMax - 1);
  lum = Clamp(lum, 0, kHlsMax);
  sat = Clamp(sat, 0, kHlsMax);
  if (sat == 0) {
    const int v = (lum * kRgbMax + kHlsMax / 2) / kHlsMax;
    return RGB(v, v, v);
  }
  // m2 is the highest channel level and m1 the lowest, the same distance either side of the
  // luminance. Hue 20, luminance 120 and saturation 240 give m2 = 240 and m1 = 0.
  const int m2 = lum <= kHlsMax / 2 ? (lum * (kHlsMax + sat) + kHlsMax / 2) / kHlsMax
                                    : lum + sat - (lum * sat + kHlsMax / 2) / kHlsMax;
  const int m1 = 2 * lum - m2;
  auto channel = [&](int h) { return Clamp((HueToRgb(m1, m2, h) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, kRgbMax); };
  // Red, green and blue read the same curve a third of the circle apart. For hue 20 they read it
  // at 100, 20 and -60 (wrapped to 180), giving levels 240, 120 and 0, that is RGB(255, 128, 0).
  return RGB(channel(hue + kHlsMax / 3), channel(hue), channel(hue - kHlsMax / 3));
}

namespace host::user {
namespace {

// Dialog units of the two halves.
constexpr short kLeftWidth = 152, kFullWidth = 276, kHeight = 186;

// Must outlive the dialog window, which keeps a bare pointer to it. At most one of basic and
// customAt is set; -1 means no cell of that kind is selected.
struct ColorChoice {
  CHOOSECOLOR* cc;
  COLORREF colour = 0;
  COLORREF custom[kCustomColorCount] = {};
  int basic = -1, customAt = -1;  // the selected cells
  int nextCustom = 0;             // where "Add" puts a colour without a selected custom cell
  bool full = false;
  bool updating = false;          // fields being written by the dialog itself
};

// Labels of the right half.
constexpr int kRightLabels = 0x02B0;
// A control of the right half that is missing from this list would stay visible when the dialog is
// narrow, which is why its labels have ids of their own instead of -1.
const int kRightControls[] = {IDC_COLOR_SAMPLE, IDC_COLOR_HUE,     IDC_COLOR_SAT,     IDC_COLOR_LUM,
                              IDC_COLOR_RED,    IDC_COLOR_GREEN,   IDC_COLOR_BLUE,    IDC_COLOR_ADD,
                              kRightLabels,     kRightLabels + 1,  kRightLabels + 2,  kRightLabels + 3,
                              kRightLabels + 4, kRightLabels + 5,  kRightLabels + 6};

COLORREF CellColour(const ColorChoice* c, int id) {
  if (id >= IDC_COLOR_BASIC && id < IDC_COLOR_BASIC + kBasicColorCount) return kBasicColors[id - IDC_COLOR_BASIC];
  if (id >= IDC_COLOR_CUSTOM && id < IDC_COLOR_CUSTOM + kCustomColorCount) return c->custom[id - IDC_COLOR_CUSTOM];
  return c->colour;
}

// The field named by except is left alone, so that text the user is typing is not rewritten under
// the cursor.
void ShowFields(HWND dialog, ColorChoice* c, int except) {
  // Writing an edit field raises EN_CHANGE before SetDlgItemInt returns. The flag makes the dialog
  // procedure ignore those, or each write would be read back as an edit by the user.
  c->updating = true;
  int h = 0, l = 0, s = 0;
  ColorToHls(c->colour, &h, &l, &s);
  const std::pair<int, int> values[] = {{IDC_COLOR_HUE, h},
                                        {IDC_COLOR_SAT, s},
                                        {IDC_COLOR_LUM, l},
                                        {IDC_COLOR_RED, GetRValue(c->colour)},
                                        {IDC_COLOR_GREEN, GetGValue(c->colour)},
                                        {IDC_COLOR_BLUE, GetBValue(c->colour)}};
  for (const auto& [id, v] : values)
    if (id != except) SetDlgItemInt(dialog, id, static_cast<UINT>(v), FALSE);
  c->updating = false;
  InvalidateRect(GetDlgItem(dialog, IDC_COLOR_SAMPLE), nullptr, TRUE);
}

void Redraw(HWND dialog, int id) {
  if (id >= 0) InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

// The old cells must be invalidated before the indices are reset, because their ids are computed
// from them. An id outside both ranges, such as -1, just clears the selection.
void SelectCell(HWND dialog, ColorChoice* c, int id) {
  Redraw(dialog, c->basic >= 0 ? IDC_COLOR_BASIC + c->basic : -1);
  Redraw(dialog, c->customAt >= 0 ? IDC_COLOR_CUSTOM + c->customAt : -1);
  c->basic = c->customAt = -1;
  if (id >= IDC_COLOR_BASIC && id < IDC_COLOR_BASIC + kBasicColorCount) c->basic = id - IDC_COLOR_BASIC;
  if (id >= IDC_COLOR_CUSTOM && id < IDC_COLOR_CUSTOM + kCustomColorCount) c->customAt = id - IDC_COLOR_CUSTOM;
  Redraw(dialog, id);
}

// Shows or hides the right half and sizes the dialog to match.
void OpenFully(HWND dialog, ColorChoice* c, bool full) {
  c->full = full;
  for (int id : kRightControls) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) continue;
    ShowWindow(item, full ? SW_SHOW : SW_HIDE);
    // Hiding alone does not disable a control, so both states are changed together.
    EnableWindow(item, full);
  }
  EnableWindow(GetDlgItem(dialog, IDC_COLOR_DEFINE),
               !full && !(c->cc->Flags & CC_PREVENTFULLOPEN));
  // The sizes are in dialog units, which depend on the font, so they are mapped to pixels. That
  // gives the client area, while SetWindowPos takes the outer size: the frame, measured as window
  // minus client, is added. A 300 pixel window with a 294 pixel client adds 6.
  RECT units{0, 0, full ? kFullWidth : kLeftWidth, kHeight};
  MapDialogRect(dialog, &units);
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const int frameX = (window.right - window.left) - client.right;
  const int frameY = (window.bottom - window.top) - client.bottom;
  SetWindowPos(dialog, nullptr, 0, 0, units.right + frameX, units.bottom + frameY, SWP_NOMOVE | SWP_NOZORDER);
  // The new size is a new surface: every control paints again.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void DrawCell(const DRAWITEMSTRUCT* d, const ColorChoice* c) {
  const int id = static_cast<int>(d->CtlID);
  RECT r = d->rcItem;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // The whole cell is painted over first, which removes the black frame of a cell that was
  // selected before.
  FillRect(d->hDC, &r, face);
  const bool selected = (c->basic >= 0 && id == IDC_COLOR_BASIC + c->basic) ||
                        (c->customAt >= 0 && id == IDC_COLOR_CUSTOM + c->customAt);
  if (selected) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(d->hDC, &r, black);
    DeleteObject(black);
  }
  // From the edge inwards: the selection frame on the outermost pixel, a gap of one pixel, the
  // grey frame, then the colour from the fourth pixel on.
  RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  HBRUSH shade = CreateSolidBrush(RGB(128, 128, 128));
  FrameRect(d->hDC, &inner, shade);
  DeleteObject(shade);
  RECT swatch{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
  HBRUSH fill = CreateSolidBrush(CellColour(c, id));
  FillRect(d->hDC, &swatch, fill);
  DeleteObject(fill);
  // Drawn last, as the fills above would cover it.
  if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &r);
}

void DrawSample(const DRAWITEMSTRUCT* d, const ColorChoice* c) {
  RECT r = d->rcItem;
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  FrameRect(d->hDC, &r, frame);
  DeleteObject(frame);
  RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  HBRUSH fill = CreateSolidBrush(c->colour);
  FillRect(d->hDC, &inside, fill);
  DeleteObject(fill);
}

// The colour from the fields: the edited one's group (RGB or HLS) wins.
void ReadFields(HWND dialog, ColorChoice* c, int edited) {
  // Yields -1 for a field that holds no number, such as one just emptied, and otherwise limits it
  // to its range: 300 typed for red counts as 255.
  auto field = [&](int id, int hi) {
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
    return ok ? Clamp(static_cast<int>(v), 0, hi) : -1;
  };
  const bool rgb = edited == IDC_COLOR_RED || edited == IDC_COLOR_GREEN || edited == IDC_COLOR_BLUE;
  if (rgb) {
    const int r = field(IDC_COLOR_RED, 255), g = field(IDC_COLOR_GREEN, 255), b = field(IDC_COLOR_BLUE, 255);
    // While a field of the group is empty the colour stays as it was, so clearing a field to
    // retype it does not jump to black.
    if (r < 0 || g < 0 || b < 0) return;
    c->colour = RGB(r, g, b);
  } else {
    const int h = field(IDC_COLOR_HUE, kHlsMax - 1), s = field(IDC_COLOR_SAT, kHlsMax),
              l = field(IDC_COLOR_LUM, kHlsMax);
    if (h < 0 || s < 0 || l < 0) return;
    c->colour = HlsToColor(h, l, s);
  }
  // A selected custom cell stays: "Add" then replaces it.
  if (c->basic >= 0) SelectCell(dialog, c, -1);
  // Refreshes the other group too: a new red value also changes hue, saturation and luminance.
  ShowFields(dialog, c, edited);
}

INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, hence the checks in the messages below.
  auto* c = reinterpret_cast<ColorChoice*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<ColorChoice*>(lParam);
      // The first match wins, and basic cells come before custom ones. A start in black selects
      // basic cell 40 even if a custom cell is black too.
      for (int i = 0; i < kBasicColorCount && c->basic < 0; ++i)
        if (kBasicColors[i] == c->colour) c->basic = i;
      for (int i = 0; i < kCustomColorCount && c->basic < 0 && c->customAt < 0; ++i)
        if (c->custom[i] == c->colour) c->customAt = i;
      // CC_PREVENTFULLOPEN overrides CC_FULLOPEN when both are set.
      OpenFully(dialog, c, (c->cc->Flags & CC_FULLOPEN) && !(c->cc->Flags & CC_PREVENTFULLOPEN));
      ShowFields(dialog, c, 0);
      return TRUE;
    }
    case WM_DRAWITEM: {
      if (!c) return FALSE;
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (static_cast<int>(d->CtlID) == IDC_COLOR_SAMPLE)
        DrawSample(d, c);
      else
        DrawCell(d, c);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        // Only the button id is passed on; ChooseColor decides from it whether the colour is
        // handed back.
        EndDialog(dialog, id);
        return TRUE;
      }
      if (code == BN_CLICKED && ((id >= IDC_COLOR_BASIC && id < IDC_COLOR_BASIC + kBasicColorCount) ||
                                 (id >= IDC_COLOR_CUSTOM && id < IDC_COLOR_CUSTOM + kCustomColorCount))) {
        c->colour = CellColour(c, id);
        SelectCell(dialog, c, id);
        ShowFields(dialog, c, 0);
        return TRUE;
      }
      if (id == IDC_COLOR_DEFINE && code == BN_CLICKED) {
        OpenFully(dialog, c, true);
        SetFocus(GetDlgItem(dialog, IDC_COLOR_RED));
        return TRUE;
      }
      if (id == IDC_COLOR_ADD && code == BN_CLICKED) {
        // A selected custom cell is replaced; otherwise the next cell in turn is used, going back
        // to 0 after the last. As the filled cell becomes selected, a second Add overwrites it
        // unless another cell was clicked between: the first Add fills cell 0, and after a click
        // on a basic cell the next fills cell 1.
        const int at = c->customAt >= 0 ? c->customAt : c->nextCustom;
        c->custom[at] = c->colour;
        if (c->customAt < 0) c->nextCustom = (c->nextCustom + 1) % kCustomColorCount;
        SelectCell(dialog, c, IDC_COLOR_CUSTOM + at);
        return TRUE;
      }
      // The range test needs the ids of the six edit fields to lie from IDC_COLOR_HUE to
      // IDC_COLOR_BLUE, with no other edit control between them.
      if (code == EN_CHANGE && !c->updating && id >= IDC_COLOR_HUE && id <= IDC_COLOR_BLUE) {
        ReadFields(dialog, c, id);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Describes the dialog at full width with every control visible; OpenFully then hides the right
// half during WM_INITDIALOG if it is not wanted.
DialogLayout ColorLayout() {
  DialogLayout s;
  s.id = IDD_CHOOSE_COLOR;
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
  s.font = "MS Sans Serif";
  s.pointSize = 8;
  s.x = 20;
  s.y = 20;
  s.cx = kFullWidth;
  s.cy = kHeight;
  s.caption = "Color";
  auto add = [&](const char* cls, const char* text, int id, short x, short y, short cx, short cy, DWORD style) {
    s.items.push_back({cls, text, id, x, y, cx, cy, static_cast<DWORD>(style | WS_VISIBLE), 0, nullptr});
  };
  add("Static", "&Basic colors:", -1, 4, 4, 140, 8, SS_LEFT);
  // Cells are 18 by 14 units, eight to a row: cell 9 lands at x = 22, y = 28. Only the first has
  // WS_GROUP and WS_TABSTOP, so Tab stops at the block once and the arrow keys move within it.
  for (int i = 0; i < kBasicColorCount; ++i)
    add("Button", "", IDC_COLOR_BASIC + i, static_cast<short>(4 + (i % 8) * 18), static_cast<short>(14 + (i / 8) * 14),
        18, 14, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0));
  add("Static", "&Custom colors:", -1, 4, 101, 140, 8, SS_LEFT);
  for (int i = 0; i < kCustomColorCount; ++i)
    add("Button", "", IDC_COLOR_CUSTOM + i, static_cast<short>(4 + (i % 8) * 18),
        static_cast<short>(111 + (i / 8) * 14), 18, 14, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0));
  // WS_GROUP here also ends the group of custom cells, keeping the arrow keys from running on into
  // the buttons.
  add("Button", "&Define Custom Colors >>", IDC_COLOR_DEFINE, 4, 146, 142, 14, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP);
  add("Button", "OK", IDOK, 4, 166, 44, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP);
  add("Button", "Cancel", IDCANCEL, 52, 166, 44, 14, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP);
  // The right half, shown when the dialog is opened fully.
  add("Static", "", IDC_COLOR_SAMPLE, 156, 14, 114, 40, SS_OWNERDRAW);
  add("Static", "Color|Solid", kRightLabels, 156, 56, 114, 8, SS_CENTER);
  const struct {
    const char* label;
    int id, labelId;
    short x, y;
  } fields[] = {{"Hu&e:", IDC_COLOR_HUE, kRightLabels + 1, 156, 70},
                {"&Sat:", IDC_COLOR_SAT, kRightLabels + 2, 156, 86},
                {"&Lum:", IDC_COLOR_LUM, kRightLabels + 3, 156, 102},
                {"&Red:", IDC_COLOR_RED, kRightLabels + 4, 216, 70},
                {"&Green:", IDC_COLOR_GREEN, kRightLabels + 5, 216, 86},
                {"Bl&ue:", IDC_COLOR_BLUE, kRightLabels + 6, 216, 102}};
  // Each label is added right before its edit field, since the mnemonic of a static control moves
  // the focus to the next control that can take it.
  for (const auto& f : fields) {
    add("Static", f.label, f.labelId, f.x, static_cast<short>(f.y + 2), 26, 8, SS_RIGHT);
    add("Edit", "", f.id, static_cast<short>(f.x + 28), f.y, 24, 12,
        ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
  }
  add("Button", "&Add to Custom Colors", IDC_COLOR_ADD, 156, 146, 114, 14, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP);
  return s;
}

}  // namespace
}  // namespace host::user

BOOL ChooseColor(LPCHOOSECOLOR choice) {
  using namespace host::user;
  // The custom colour array is required because it is both read and written, and it must hold
  // kCustomColorCount entries.
  if (!choice || choice->lStructSize < sizeof(CHOOSECOLOR) || !choice->lpCustColors) return FALSE;
  ColorChoice c{choice};
  // Masking off the top byte lets the start colour compare equal to table entries.
  c.colour = (choice->Flags & CC_RGBINIT) ? (choice->rgbResult & 0x00FFFFFF) : RGB(0, 0, 0);
  std::copy(choice->lpCustColors, choice->lpCustColors + kCustomColorCount, c.custom);
  const DialogLayout layout = ColorLayout();
  HWND dialog =
      CreateDialogFromLayout(nullptr, layout, choice->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(&c));
  if (!dialog) return FALSE;
  HWND owner = choice->hwndOwner ? GetAncestor(choice->hwndOwner, GA_ROOT) : nullptr;
  const INT_PTR result = RunModal(dialog, owner, IDD_CHOOSE_COLOR, layout.caption, nullptr);
  // The custom colours are the user's palette: kept also on cancel.
  std::copy(c.custom, c.custom + kCustomColorCount, choice->lpCustColors);
  // After a cancel rgbResult keeps the caller's value.
  if (result != IDOK) return FALSE;
  choice->rgbResult = c.colour;
  return TRUE;
}
