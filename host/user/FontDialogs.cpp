/*
 * Builds the font dialog from a layout made in code, runs it modally and hands the result back
 * through the caller's record. ChooseFont keeps a FontChoice on its stack, and the address of it
 * travels with WM_INITDIALOG into the DWLP_USER slot of the window, where later messages find it.
 * A change in a control reads the controls back into the working font and makes a new sample font
 * from it. The caller's LOGFONT is written only after OK, so a cancelled dialog leaves it as it
 * was.
 */
#include "host/user/FontDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "host/base/Strings.h"
#include "host/user/Controls.h"
#include "host/user/DialogManager.h"
#include "host/user/Window.h"

namespace host::user {
namespace {

constexpr int kPixelsPerInch = 96;

// The result is negative because a LOGFONT height below zero means the height of the characters,
// not of the cell. The 36 is half of 72 and rounds to the nearest pixel: 10 points give (960 + 36)
// / 72 = 13, so -13.
LONG HeightOfPoints(int points) { return -((points * kPixelsPerInch + 36) / 72); }
// Drops the sign and rounds the other way: -13 gives (936 + 48) / 96 = 10 points.
int PointsOfHeight(LONG height) {
  const LONG h = height < 0 ? -height : height;
  return static_cast<int>((h * 72 + kPixelsPerInch / 2) / kPixelsPerInch);
}

// The state of one running dialog. The sample font is owned here: ShowSample replaces it and
// WM_DESTROY deletes it.
struct FontChoice {
  CHOOSEFONT* cf;
  LOGFONT font;
  HFONT sample = nullptr;
};

// The set sorts the faces and drops names reported twice. Returning nonzero keeps the enumeration
// going.
int CALLBACK AddFace(const LOGFONT* lf, const TEXTMETRIC*, DWORD, LPARAM data) {
  auto* faces = reinterpret_cast<std::set<std::string>*>(data);
  if (lf && lf->lfFaceName[0]) faces->insert(lf->lfFaceName);
  return 1;
}

// The upper limit is raised to the lower one, since std::clamp is undefined for a reversed range:
// a minimum of 12 with a maximum of 0 allows just 12.
int SizeLimit(const CHOOSEFONT* cf, int points) {
  if (!(cf->Flags & CF_LIMITSIZE)) return std::clamp(points, 1, 999);
  const int lo = std::max(cf->nSizeMin, 1), hi = std::max(cf->nSizeMax, lo);
  return std::clamp(points, lo, hi);
}

// The chosen font from the controls.
void ReadControls(HWND dialog, FontChoice* c) {
  HWND list = GetDlgItem(dialog, IDC_FONT_FACES);
  const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  // With no selection the index is negative and the face stays as it was.
  if (at >= 0) {
    char face[LF_FACESIZE * 2] = "";
    // LB_GETTEXT is not told the size of the buffer, so the length is tested first; the strict
    // comparison leaves room for the terminating null.
    if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof face)) {
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
      host::CopyBounded(c->font.lfFaceName, LF_FACESIZE, face);
    }
  }
  BOOL ok = FALSE;
  const UINT points = GetDlgItemInt(dialog, IDC_FONT_SIZE, &ok, FALSE);
  // An empty or zero size field keeps the last height, so the sample survives while the user
  // clears the field to type another number.
  if (ok && points > 0) c->font.lfHeight = HeightOfPoints(SizeLimit(c->cf, static_cast<int>(points)));
  // Width 0 lets the font mapper pick the natural width; one kept from the caller's font would
  // distort the face at a new height.
  c->font.lfWidth = 0;
  // Two weights can come back from the check box, so a weight of 900 with the box checked becomes
  // 700.
  c->font.lfWeight = IsDlgButtonChecked(dialog, IDC_FONT_BOLD) == BST_CHECKED ? 700 : 400;
  c->font.lfItalic = IsDlgButtonChecked(dialog, IDC_FONT_ITALIC) == BST_CHECKED ? 1 : 0;
}

void ShowSample(HWND dialog, FontChoice* c) {
  // The new font goes into the control before the old one is deleted, so the control does not keep
  // a dead handle. If the creation fails, the old sample stays.
  HFONT font = CreateFontIndirect(&c->font);
  if (!font) return;
  SendDlgItemMessage(dialog, IDC_FONT_SAMPLE, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (c->sample) DeleteObject(c->sample);
  c->sample = font;
}

INT_PTR CALLBACK FontDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<FontChoice*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<FontChoice*>(lParam);
      std::set<std::string> faces;
      HDC dc = GetDC(dialog);
      EnumFontFamilies(dc, nullptr, AddFace, reinterpret_cast<LPARAM>(&faces));
      ReleaseDC(dialog, dc);
      // A face that the enumeration did not report is still listed, so that it can be found and
      // selected below.
      if (c->font.lfFaceName[0]) faces.insert(c->font.lfFaceName);
      HWND list = GetDlgItem(dialog, IDC_FONT_FACES);
      for (const std::string& f : faces) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
      // The index is looked up after the last insertion because a sorted list moves its items as
      // others are added.
      const LRESULT at =
          SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c->font.lfFaceName));
      SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at >= 0 ? at : 0), 0);
      SetDlgItemInt(dialog, IDC_FONT_SIZE, static_cast<UINT>(SizeLimit(c->cf, PointsOfHeight(c->font.lfHeight))), FALSE);
      CheckDlgButton(dialog, IDC_FONT_BOLD, c->font.lfWeight >= 600 ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_FONT_ITALIC, c->font.lfItalic ? BST_CHECKED : BST_UNCHECKED);
      ShowSample(dialog, c);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        ReadControls(dialog, c);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if ((id == IDC_FONT_FACES && code == LBN_SELCHANGE) || (id == IDC_FONT_SIZE && code == EN_CHANGE) ||
          ((id == IDC_FONT_BOLD || id == IDC_FONT_ITALIC) && code == BN_CLICKED)) {
        ReadControls(dialog, c);
        ShowSample(dialog, c);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (c) {
        // The control lets go of the font before it is deleted.
        SendDlgItemMessage(dialog, IDC_FONT_SAMPLE, WM_SETFONT, 0, FALSE);
        if (c->sample) DeleteObject(c->sample);
        c->sample = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Positions and sizes are in dialog units. The order of the items is the tab order, and a label's
// mnemonic leads to the control after it, so a label has to stand right before its field.
DialogLayout FontLayout() {
  DialogLayout s;
  s.id = IDD_CHOOSE_FONT;
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
  s.font = "MS Sans Serif";
  s.pointSize = 8;
  s.cx = 240;
  s.cy = 150;
  s.caption = "Font";
  auto add = [&](const char* cls, const char* text, int id, short x, short y, short cx, short cy, DWORD style) {
    s.items.push_back({cls, text, id, x, y, cx, cy, static_cast<DWORD>(style | WS_VISIBLE), 0, nullptr});
  };
  add("Static", "&Font:", -1, 7, 7, 100, 8, SS_LEFT);
  add("ListBox", "", IDC_FONT_FACES, 7, 17, 120, 84,
      LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
  add("Static", "&Size:", -1, 135, 7, 40, 8, SS_LEFT);
  add("Edit", "", IDC_FONT_SIZE, 135, 17, 40, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  add("Button", "&Bold", IDC_FONT_BOLD, 135, 36, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
  add("Button", "&Italic", IDC_FONT_ITALIC, 135, 50, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
  add("Button", "OK", IDOK, 185, 7, 48, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  add("Button", "Cancel", IDCANCEL, 185, 25, 48, 14, BS_PUSHBUTTON | WS_TABSTOP);
  add("Static", "AaBbYyZz 01:23:45", IDC_FONT_SAMPLE, 7, 108, 226, 34, SS_CENTER | WS_BORDER);
  return s;
}

}  // namespace
}  // namespace host::user

BOOL ChooseFont(LPCHOOSEFONT choice) {
  using namespace host::user;
  // A record shorter than CHOOSEFONT is refused, as the size limits near its end are read later.
  if (!choice || choice->lStructSize < sizeof(CHOOSEFONT) || !choice->lpLogFont) return FALSE;
  FontChoice c{choice, {}, nullptr};
  if (choice->Flags & CF_INITTOLOGFONTSTRUCT) {
    c.font = *choice->lpLogFont;
  } else {
    host::CopyBounded(c.font.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    c.font.lfHeight = HeightOfPoints(10);
    c.font.lfWeight = 400;
  }
  // A height of 0 asks for a default; left alone it would turn into 0 points and be raised to the
  // lower size limit.
  if (c.font.lfHeight == 0) c.font.lfHeight = HeightOfPoints(10);
  const DialogLayout layout = FontLayout();
  HWND dialog = CreateDialogFromLayout(nullptr, layout, choice->hwndOwner, FontDialogProc, reinterpret_cast<LPARAM>(&c));
  if (!dialog) return FALSE;
  // The owner may be given as a child control, so the modal loop gets its top-level window.
  HWND owner = choice->hwndOwner ? GetAncestor(choice->hwndOwner, GA_ROOT) : nullptr;
  const INT_PTR result = RunModal(dialog, owner, IDD_CHOOSE_FONT, layout.caption, nullptr);
  if (result != IDOK) return FALSE;
  *choice->lpLogFont = c.font;
  // Whole points in tenths: a height of -13 is 10 points and gives 100.
  choice->iPointSize = PointsOfHeight(c.font.lfHeight) * 10;
  choice->nFontType = 0x2000;  // a screen font
  return TRUE;
}
