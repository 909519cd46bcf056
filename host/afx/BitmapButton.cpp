/*
 * Keeps one bitmap per button state and copies the matching one to the button's device context
 * when asked to draw. The up bitmap is the last resort, so drawing does nothing without it.
 */
#include "host/afx/BitmapButton.h"

#include "host/gdi/Bitmaps.h"

BOOL CBitmapButton::LoadBitmaps(LPCSTR up, LPCSTR selected, LPCSTR focus, LPCSTR disabled) {
  CBitmap* slots[4] = {&m_bitmap, &m_bitmapSel, &m_bitmapFocus, &m_bitmapDisabled};
  LPCSTR names[4] = {up, selected, focus, disabled};
  for (int i = 0; i < 4; ++i) {
    // Freeing the slot first lets a second call replace the set; a null name then leaves its slot
    // empty.
    if (slots[i]->GetSafeHandle()) slots[i]->DeleteObject();
    if (names[i]) slots[i]->LoadBitmap(names[i]);
  }
  return m_bitmap.GetSafeHandle() != nullptr;
}

void CBitmapButton::SizeToContent() {
  BITMAP b{};
  if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetObject(sizeof b, &b)) return;
  SetWindowPos(nullptr, 0, 0, b.bmWidth, b.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CBitmap* use = &m_bitmap;
  // A state without a loaded bitmap falls through to the next test: selected and focused with no
  // selected bitmap shows the focus one.
  if ((item->itemState & ODS_SELECTED) && m_bitmapSel.GetSafeHandle())
    use = &m_bitmapSel;
  else if ((item->itemState & ODS_FOCUS) && m_bitmapFocus.GetSafeHandle())
    use = &m_bitmapFocus;
  else if ((item->itemState & ODS_DISABLED) && m_bitmapDisabled.GetSafeHandle())
    use = &m_bitmapDisabled;
  if (!use->GetSafeHandle()) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap* old = mem.SelectObject(use);
  const RECT& r = item->rcItem;
  dc->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
}
