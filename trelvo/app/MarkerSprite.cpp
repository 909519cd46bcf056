#include "trelvo/app/MarkerSprite.h"

#include <algorithm>

MarkerSprite::~MarkerSprite() {
  if (m_saveDc) {
    ::SelectObject(m_saveDc, m_oldBitmap);
    ::DeleteDC(m_saveDc);
  }
  if (m_saveBitmap) ::DeleteObject(m_saveBitmap);
}

void MarkerSprite::Init(HBITMAP image) {
  m_image = image;
  BITMAP b{};
  if (image && ::GetObject(image, sizeof b, &b)) {
    m_w = b.bmWidth;
    m_h = b.bmHeight;
  }
  Forget();
}

bool MarkerSprite::Place(LONG x, LONG left, LONG right, LONG* at, LONG* from, LONG* width) const {
  const LONG edge = x - m_w / 2;
  *at = std::max(edge, left);
  *from = *at - edge;
  *width = std::min(edge + m_w, right) - *at;
  return m_image && m_w > 0 && m_h > 0 && *width > 0;
}

void MarkerSprite::SaveUnder(HDC dc, LONG x, LONG bottom, LONG left, LONG right) {
  LONG at = 0, from = 0, width = 0;
  if (!dc || !Place(x, left, right, &at, &from, &width)) return;
  if (!m_saveDc) {
    m_saveDc = ::CreateCompatibleDC(dc);
    m_saveBitmap = ::CreateCompatibleBitmap(dc, m_w, m_h);
    if (!m_saveDc || !m_saveBitmap) return;
    m_oldBitmap = ::SelectObject(m_saveDc, m_saveBitmap);
  }
  ::BitBlt(m_saveDc, 0, 0, width, m_h, dc, at, bottom - m_h, SRCCOPY);
  m_savedX = at;
  m_savedY = bottom - m_h;
  m_savedW = width;
}

void MarkerSprite::SaveAndDraw(HDC dc, LONG x, LONG bottom, LONG left, LONG right) {
  LONG at = 0, from = 0, width = 0;
  if (!dc || !Place(x, left, right, &at, &from, &width)) return;
  SaveUnder(dc, x, bottom, left, right);
  HDC imageDc = ::CreateCompatibleDC(dc);
  if (!imageDc) return;
  HGDIOBJ old = ::SelectObject(imageDc, m_image);
  ::BitBlt(dc, at, bottom - m_h, width, m_h, imageDc, from, 0, SRCCOPY);
  ::SelectObject(imageDc, old);
  ::DeleteDC(imageDc);
}

void MarkerSprite::Restore(HDC dc) {
  if (!dc || m_savedX < 0 || !m_saveDc) return;
  ::BitBlt(dc, m_savedX, m_savedY, m_savedW, m_h, m_saveDc, 0, 0, SRCCOPY);
  Forget();
}
