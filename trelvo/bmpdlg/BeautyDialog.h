// The common base of the processing dialogs: two fonts and a flags word
// that switches frameless painting, a skin bitmap as background with
// transparent labels, wheel forwarding, focus on click and closing after a
// drag.
#pragma once

#include "host/afx/Afx.h"

enum : DWORD {
  BEAUTY_NO_FRAME = 0x0008,
  BEAUTY_CLOSE_AFTER_DRAG = 0x0010,
  BEAUTY_TRANSPARENT_LABELS = 0x1000,
  BEAUTY_BITMAP_BACKGROUND = 0x2000,
  BEAUTY_FORWARD_WHEEL = 0x4000,
  BEAUTY_FOCUS_ON_CLICK = 0x8000,
  BEAUTY_DEFAULT = 0xC000,
};

class CBeautyDialog : public CDialog {
 public:
  CBeautyDialog(UINT id, CWnd* parent, DWORD flags);
  ~CBeautyDialog() override;

  DWORD styleFlags;
  int dragging = 0;
  CFont font;
  CFont secondFont;
  UINT dialogId;
  int backgroundBitmap = 0;

 protected:
  afx_msg LRESULT OnPrivate471(WPARAM, LPARAM);
  afx_msg void OnNcPaint();
  afx_msg void OnNcLButtonDown(UINT hit, CPoint point);
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  DECLARE_MESSAGE_MAP()
};
