// An owner-drawn push button with up, selected, focused and disabled
// bitmaps loaded by resource name; the owner's WM_DRAWITEM reaches
// DrawItem through the dialog that holds the button.
#pragma once

#include "host/afx/Controls.h"
#include "host/afx/GdiClasses.h"

class CBitmapButton : public CButton {
 public:
  // The up bitmap is required; the others are optional.
  BOOL LoadBitmaps(LPCSTR up, LPCSTR selected = nullptr, LPCSTR focus = nullptr, LPCSTR disabled = nullptr);
  // Sizes the button to its up bitmap.
  void SizeToContent();
  virtual void DrawItem(LPDRAWITEMSTRUCT item);

  CBitmap m_bitmap, m_bitmapSel, m_bitmapFocus, m_bitmapDisabled;
};
