/*
 * Loads skin pictures, reads the layout entries of the skin's ini file and provides a dialog that
 * wears a picture as its window. Layout entries are lists of up to four numbers: ReadSurfaceRect
 * parses them, ReadSurfaceRectOffset adds the shift of the section, and PlaceFromSurface moves a
 * control there. The dialog expects its picture through SetBitmaps before it is initialised,
 * because OnInitDialog takes the window size from it; painting then splits the picture between
 * frame and client area. Wheel turns over the dialog are passed to the window under the pointer.
 */
#include "trelvo/bmpdlg/SkinSurface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/afx/File.h"
#include "host/kernel/Files.h"
#include "host/kernel/Profile.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/skin/SkinFiles.h"

// Frame thickness and caption height as measured in the skin picture. They can differ from the
// system's values, which is why OnNcPaint stretches the pieces.
int SkinBorder = 3;
int SkinCaption = 19;

// The folder is put directly before the name, so it must end with a separator. A new CDIB is
// stored in out before the file is opened, and the caller owns it even when 0 is returned. A
// palette that cannot be created is not an error; its pointer is then null.
int LoadSkinDib(const char* fileName, const char* folder, CDIB** out, CDIBPal** palette) {
  if (!out) return 0;
  if (palette) *palette = nullptr;
  const std::string path = std::string(folder ? folder : "") + (fileName ? fileName : "");
  *out = new CDIB;
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead)) return 0;
  if (!(*out)->Read(&file)) return 0;
  file.Close();
  if (palette) {
    *palette = new CDIBPal;
    if (!(*palette)->Create(*out)) {
      delete *palette;
      *palette = nullptr;
    }
  }
  return 1;
}

// Takes a name without extension, which must not be null, and loads the first match whose last
// extension is bmp in either case. If there is no match, out stays null; once a file is found, the
// ownership rule of LoadSkinDib applies.
int LoadSkinBitmapFile(const char* name, const char* folder, CDIB** out) {
  if (!out) return 0;
  *out = nullptr;
  const std::string base = folder ? folder : "";
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile((base + name + ".*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  std::string chosen;
  do {
    const char* dot = std::strrchr(found.cFileName, '.');
    if (dot && strcasecmp(dot + 1, "BMP") == 0) {
      chosen = found.cFileName;
      break;
    }
  } while (FindNextFile(find, &found));
  FindClose(find);
  if (chosen.empty()) return 0;
  return LoadSkinDib(chosen.c_str(), base.c_str(), out, nullptr);
}

// The rectangle counts from the top, excludes right and bottom, and must lie within the source and
// not be empty. With a source 100 high, top 10 and height 20, the first stored row is 100 - 20 -
// 10 = 70. The early checks leave the destination alone, but a failure after Create leaves it
// already changed.
int CopyDibRect(CDIB* destination, const CDIB* source, int left, int top, int right, int bottom) {
  if (!destination || !source || !source->Header()) return 0;
  const int sw = source->Width(), sh = source->Height();
  if (right < left || bottom < top || left < 0 || top < 0 || right > sw || bottom > sh) return 0;
  const int w = right - left, h = bottom - top;
  const int bpp = source->BytesPerPixel();
  if (w <= 0 || h <= 0 || bpp < 1) return 0;
  // Plain rows are copied whole bytes per pixel; a bit count between bytes
  // (a damaged header) has no such pixel, compressed data no rows.
  if (source->Header()->biBitCount != 8 * bpp || source->Header()->biCompression != BI_RGB) return 0;
  if (!destination->Create(w, h, bpp)) return 0;
  // The source's header and colour table, then the new size.
  BITMAPINFOHEADER* dh = destination->Header();
  const int colours = source->NumColors();
  std::memcpy(dh, source->Header(),
              sizeof(BITMAPINFOHEADER) + static_cast<size_t>(colours > 256 ? 256 : colours) * sizeof(RGBQUAD));
  // The copied header still carries the source's size, so the size fields have to be set after the
  // copy.
  dh->biWidth = w;
  dh->biHeight = h;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored in
  // 16.
  const int dstride = (w * dh->biBitCount / 8 + 3) & ~3;
  dh->biSizeImage = static_cast<DWORD>(dstride) * h;
  if (!destination->Bits() || !source->Bits()) return 0;
  const int sstride = source->Stride();
  // A file cut short may hold fewer rows than its header declares; checking the full size keeps
  // the row copy within the source's data.
  if (static_cast<size_t>(sstride) * sh > source->BitsSize()) return 0;
  // Both store rows bottom-up: the first stored source row used is
  // source height - destination height - top.
  const int first = sh - h - top;
  const int rowBytes = w * dh->biBitCount / 8;
  for (int r = 0; r < h; ++r)
    std::memcpy(destination->Bits() + static_cast<size_t>(r) * dstride,
                source->Bits() + static_cast<size_t>(first + r) * sstride + static_cast<size_t>(left) * bpp, rowBytes);
  return 1;
}

std::string SurfaceFilePath() { return std::string(GetBitmapFolder()) + "Surface" + ".ini"; }

// A missing or empty entry gives 0, 0, 1, 1 and the result 0, so callers with defaults of their
// own must test the result. Null outputs are skipped. The text "12,,7" gives 12, 0, 7, 0.
int ReadSurfaceRect(const char* section, const char* key, int* a, int* b, int* c, int* d) {
  char value[128] = "";
  GetPrivateProfileString(section, key, "", value, sizeof value, SurfaceFilePath().c_str());
  int* out[4] = {a, b, c, d};
  if (!value[0]) {
    const int fallback[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
      if (out[i]) *out[i] = fallback[i];
    return 0;
  }
  // The first four pieces between commas; missing pieces are 0.
  const char* p = value;
  for (int i = 0; i < 4; ++i) {
    int n = 0;
    if (p) {
      n = static_cast<int>(std::strtol(p, nullptr, 10));
      p = std::strchr(p, ',');
      if (p) ++p;
    }
    if (out[i]) *out[i] = n;
  }
  return 1;
}

int ReadSurfaceRectOffset(const char* section, const char* key, RECT* rect) {
  int l, t, r, b;
  const int ok = ReadSurfaceRect(section, key, &l, &t, &r, &b);
  // Rectangles whose bottom is 0 or less are not shifted. Otherwise an entry 10,20,50,40 with a
  // section offset of 5,8 becomes 15,28,55,48.
  if (b > 0) {
    int x = 0, y = 0, unused;
    if (ReadSurfaceRect(section, "SectionOffset", &x, &y, &unused, &unused)) {
      l += x, r += x, t += y, b += y;
    }
  }
  if (rect) *rect = RECT{l, t, r, b};
  return ok;
}

// The outputs are written only for a valid entry, so the caller fills in its defaults beforehand.
// Colour parts must lie in 0..255 and the height in 1..99.
void ReadSurfaceColorAndHeight(const char* section, const char* element, COLORREF* colour, int* height) {
  if (!element) return;
  const size_t n = std::strlen(element);
  char key[300];
  if (colour && n < 250) {
    std::snprintf(key, sizeof key, "%sColor", element);
    int r, g, b, unused;
    if (ReadSurfaceRect(section, key, &r, &g, &b, &unused) && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 &&
        b <= 255)
      *colour = RGB(r, g, b);
  }
  if (height && n <= 247) {
    std::snprintf(key, sizeof key, "%sHeight", element);
    int h, unused;
    if (ReadSurfaceRect(section, key, &h, &unused, &unused, &unused) && h >= 1 && h <= 99) *height = h;
  }
}

// Layout positions include the window frame while child windows are placed from the client area,
// so the border is taken off the position but not the size: 10,20,50,40 with border 3 puts a 40 x
// 20 control at 7,17. The returned rectangle keeps the border. Without a created control, only the
// rectangle is worked out.
bool PlaceFromSurface(CWnd* control, const char* section, const char* element, const POINT* offset, int border,
                      RECT* rect) {
  RECT r;
  if (!ReadSurfaceRectOffset(section, element, &r)) return false;
  if (offset) {
    r.left += offset->x, r.right += offset->x;
    r.top += offset->y, r.bottom += offset->y;
  }
  if (control && control->GetSafeHwnd())
    control->MoveWindow(r.left - border, r.top - border, r.right - r.left, r.bottom - r.top, FALSE);
  if (rect) *rect = r;
  return true;
}

int SystemFrameBorder() {
  const int b = GetSystemMetrics(SM_CXDLGFRAME);
  return b ? b : SkinBorder;
}
int SystemBorder() {
  const int b = GetSystemMetrics(SM_CXBORDER);
  return b ? b : 1;
}

CBitmapCtrl::~CBitmapCtrl() { DestroyWindow(); }

BEGIN_MESSAGE_MAP(CBitmapDialog, CDialog)
ON_WM_NCPAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CBitmapDialog::CBitmapDialog(UINT id, CWnd* parent) : CDialog(id, parent), templateId(id), parentWindow(parent) {}

CBitmapDialog::~CBitmapDialog() {
  // SetBitmaps does not set ownsBitmaps; unless it is set elsewhere, the pictures stay with the
  // caller and must outlive the dialog.
  if (ownsBitmaps) {
    delete background;
    delete second;
    background = second = nullptr;
  }
}

int CBitmapDialog::SetBitmaps(CDIB* bg, CDIB* other, int flags) {
  background = bg;
  second = other;
  movable = flags & 1;
  return 1;
}

BOOL CBitmapDialog::CreateModeless() { return Create(templateId, parentWindow); }

BOOL CBitmapDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  if (background) {
    CRect r;
    GetWindowRect(&r);
    // The picture covers the whole window including its frame, so its size is used as the outer
    // size.
    SetWindowPos(nullptr, r.left, r.top, background->Width(), background->Height(), SWP_NOZORDER | SWP_NOMOVE);
  }
  return result;
}

// Here b and c are the thicknesses on screen, edge and band those in the picture. For a picture
// 200 high with edge 3 and band 19, the caption edges start at source row 178, just where the side
// pieces, 175 rows from row 3, end. Between the two caption edges nothing is drawn.
void CBitmapDialog::OnNcPaint() {
  if (!background) {
    Default();
    return;
  }
  CWindowDC dc(this);
  int c = GetSystemMetrics(SM_CYCAPTION);
  if (!c) c = 24;
  int b = GetSystemMetrics(SM_CXDLGFRAME);
  if (!b) b = 3;
  CRect wr;
  GetWindowRect(&wr);
  const int W = wr.Width(), H = wr.Height();
  const int w = background->Width(), h = background->Height();
  const int band = SkinCaption, edge = SkinBorder;
  // Source y counts from the bitmap's bottom row.
  background->StretchDraw(&dc, 0, 0, W, b, 0, h - edge, w, edge);
  background->StretchDraw(&dc, 0, b, b, c, 0, h - edge - band, edge, band);
  background->StretchDraw(&dc, W - b, b, b, c, w - edge, h - edge - band, edge, band);
  background->StretchDraw(&dc, b, H - b, W - 2 * b, b, edge, 0, w - 2 * edge, edge);
  background->StretchDraw(&dc, 0, b + c, b, H - b - c, 0, edge, edge, h - 2 * edge - band);
  background->StretchDraw(&dc, W - b, b + c, b, H - b - c, w - edge, edge, edge, h - 2 * edge - band);
}

BOOL CBitmapDialog::OnEraseBkgnd(CDC* dc) {
  if (!background) return CDialog::OnEraseBkgnd(dc);
  CRect cr;
  GetClientRect(&cr);
  // Starting one border into the picture makes the client area line up with the frame pieces of
  // OnNcPaint.
  background->DrawPart(dc, 0, 0, cr.Width(), cr.Height(), SkinBorder, SkinBorder, FALSE);
  return 0;
}

void CBitmapDialog::OnLButtonDown(UINT flags, CPoint point) {
  if (movable) {
    SetCapture();
    anchorX = point.x;
    anchorY = point.y;
    dragging = 1;
  }
  CDialog::OnLButtonDown(flags, point);
}

void CBitmapDialog::OnMouseMove(UINT flags, CPoint point) {
  if (movable && dragging) {
    CRect r;
    GetWindowRect(&r);
    // The anchor stays fixed because client coordinates move along with the window: with anchor 40
    // and pointer at 46 the window shifts by 6, which puts the pointer at 40 again.
    MoveWindow(r.left + point.x - anchorX, r.top + point.y - anchorY, r.Width(), r.Height(), TRUE);
    return;
  }
  CDialog::OnMouseMove(flags, point);
}

void CBitmapDialog::OnLButtonUp(UINT flags, CPoint point) {
  if (movable && dragging) {
    ReleaseCapture();
    dragging = 0;
  }
  CDialog::OnLButtonUp(flags, point);
}

// Windows sends wheel messages to the window with the focus, so this passes the turn to the one
// under the pointer as WM_CTRL_WHEEL. The cast through LONG keeps the sign for the receiver, which
// casts back.
void ForwardWheel(short delta) {
  POINT p{};
  GetCursorPos(&p);
  HWND under = WindowFromPoint(p);
  if (under) SendMessage(under, WM_CTRL_WHEEL, static_cast<WPARAM>(static_cast<LONG>(delta)), 0);
}

BOOL CBitmapDialog::OnMouseWheel(UINT, short delta, CPoint) {
  ForwardWheel(delta);
  return TRUE;
}
