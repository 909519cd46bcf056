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
  // Whether the saved pixels lie wholly inside the rectangle.
  bool SavedWithin(const RECT& r) const {
    return HasSaved() && m_savedX >= r.left && m_savedY >= r.top && m_savedX + m_savedW <= r.right &&
           m_savedY + m_h <= r.bottom;
  }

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

class CVex4View;
struct ProjektInfo;

// The two position marks of every display's ruler in a project view: the
// play position (image 485) and where playback started (image 486), moved
// as sprites while playback runs so that the ruler is never redrawn for
// them. Each view's marks are made when it lays itself out.
void ResetRulerMarks(CVex4View* view, HBITMAP playImage, HBITMAP startImage);
// The rulers were drawn again where they meet `painted` (all of them
// without it): the saved pixels there are stale.
void ForgetRulerMarks(CVex4View* view, const RECT* painted = nullptr);
// Moves the marks to the positions (samples; -1 hides a mark).
void MoveRulerMarks(CVex4View* view, LONG playPosition, LONG startPosition);
// Restores the ruler under the marks.
void HideRulerMarks(CVex4View* view);
// Drops the marks of a view that is going away.
void ReleaseRulerMarks(CVex4View* view);
// The x of a mark shown now on a display's ruler (-1 when none).
LONG RulerMarkX(CVex4View* view, int display, int mark);
