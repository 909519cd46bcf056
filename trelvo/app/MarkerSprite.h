// A small position mark moved over a time ruler without redrawing it: the
// ruler pixels under the mark are saved off screen before it is drawn and
// copied back before it moves.
#pragma once

#include "host/afx/Afx.h"

class MarkerSprite {
 public:
  MarkerSprite() = default;
  ~MarkerSprite();
  MarkerSprite(const MarkerSprite&) = delete;
  MarkerSprite& operator=(const MarkerSprite&) = delete;

  // The mark's image; nothing is saved yet.
  void Init(HBITMAP image);
  // Draws the mark centred on x with its bottom at `bottom`, clipped to
  // [left, right), after saving what it covers.
  void SaveAndDraw(HDC dc, LONG x, LONG bottom, LONG left, LONG right);
  // Only saves the pixels the mark would cover.
  void SaveUnder(HDC dc, LONG x, LONG bottom, LONG left, LONG right);
  // Copies the saved pixels back (when any) and forgets them.
  void Restore(HDC dc);
  // Forgets them without restoring (the ruler was redrawn whole).
  void Forget() { m_savedX = m_savedY = -1; }
  bool HasSaved() const { return m_savedX >= 0; }

 private:
  // The clipped placement: target x, the first image column and the width.
  bool Place(LONG x, LONG left, LONG right, LONG* at, LONG* from, LONG* width) const;
  HBITMAP m_image = nullptr;
  LONG m_w = 0, m_h = 0;
  HDC m_saveDc = nullptr;
  HBITMAP m_saveBitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  LONG m_savedX = -1, m_savedY = -1, m_savedW = 0;
};
