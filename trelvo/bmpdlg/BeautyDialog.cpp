/*
 * Paints and steers a dialog according to the bits in styleFlags, passing a message on to the
 * inherited handling where its bit is clear. Background and controls work as a pair: one handler
 * stretches the skin bitmap over the client area, the other hands out a hollow brush so that the
 * picture shows behind the controls. Draw requests for buttons go back to the button objects
 * through ReflectDrawItem.
 */
#include "trelvo/bmpdlg/BeautyDialog.h"

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/skin/SkinBitmaps.h"

BEGIN_MESSAGE_MAP(CBeautyDialog, CDialog)
ON_MESSAGE(0x471, OnPrivate471)
ON_WM_NCPAINT()
ON_WM_NCLBUTTONDOWN()
ON_WM_CREATE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_MOUSEWHEEL()
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CBeautyDialog::CBeautyDialog(UINT id, CWnd* parent, DWORD flags) : CDialog(id, parent), styleFlags(flags), dialogId(id) {}

CBeautyDialog::~CBeautyDialog() {
  if (secondFont.GetSafeHandle()) secondFont.DeleteObject();
  if (font.GetSafeHandle()) font.DeleteObject();
}

LRESULT CBeautyDialog::OnPrivate471(WPARAM, LPARAM) { return 0; }

void CBeautyDialog::OnNcPaint() {
  // Returning without Default() keeps Windows from drawing its caption and border.
  if (styleFlags & BEAUTY_NO_FRAME) return;
  Default();
}

void CBeautyDialog::OnNcLButtonDown(UINT hit, CPoint point) { CDialog::OnNcLButtonDown(hit, point); }

int CBeautyDialog::OnCreate(LPCREATESTRUCT create) { return CDialog::OnCreate(create) == -1 ? -1 : 0; }

void CBeautyDialog::OnLButtonUp(UINT keys, CPoint point) {
  CDialog::OnLButtonUp(keys, point);
  if (styleFlags & BEAUTY_FOCUS_ON_CLICK) SetFocus();
  if ((styleFlags & BEAUTY_CLOSE_AFTER_DRAG) && dialogId != 2102 && dialogId != 2104 && dragging) {
    ReleaseCapture();
    // Cleared before the message goes out, because SendMessage runs the close handler before it
    // returns.
    dragging = 0;
    SendMessage(WM_CLOSE);
  }
}

void CBeautyDialog::OnMouseMove(UINT keys, CPoint point) { CDialog::OnMouseMove(keys, point); }

BOOL CBeautyDialog::OnEraseBkgnd(CDC* dc) {
  SkinBitmap* skin = (styleFlags & BEAUTY_BITMAP_BACKGROUND) && backgroundBitmap ? FindSkinBitmap(backgroundBitmap)
                                                                                  : nullptr;
  // A clear flag, a bitmap number of 0 and a failed lookup all end here, with the ordinary
  // background.
  if (!skin) return CDialog::OnEraseBkgnd(dc);
  CRect r;
  GetClientRect(&r);
  r.right += 1, r.bottom += 1;
  DrawSkinBitmapStretched(skin, dc->GetSafeHdc(), &r);
  return TRUE;
}

HBRUSH CBeautyDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  // Edit and list boxes keep their solid brush: they repaint changing text, and with a hollow
  // brush the old characters would show through.
  if ((styleFlags & (BEAUTY_TRANSPARENT_LABELS | BEAUTY_BITMAP_BACKGROUND)) && backgroundBitmap &&
      FindSkinBitmap(backgroundBitmap) && kind != CTLCOLOR_EDIT && kind != CTLCOLOR_LISTBOX) {
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return CDialog::OnCtlColor(dc, wnd, kind);
}

BOOL CBeautyDialog::OnMouseWheel(UINT keys, short delta, CPoint point) {
  if (!(styleFlags & BEAUTY_FORWARD_WHEEL)) return CDialog::OnMouseWheel(keys, delta, point);
  ForwardWheel(delta);
  return TRUE;
}

void CBeautyDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
  // The colour buttons draw themselves.
  if (!ReflectDrawItem(item)) CDialog::OnDrawItem(id, item);
}
