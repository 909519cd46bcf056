/*
 * Moves two position marks over each ruler of a project view by saving the pixels under a mark and
 * copying them back before the next move. Each view has one entry in a static map, made by
 * ResetRulerMarks and dropped by ReleaseRulerMarks; moving, hiding and forgetting do nothing for a
 * view without one. MoveRulerMarks turns sample positions into pixels and touches a display only
 * when one of its two x values has changed. After a repaint ForgetRulerMarks has to discard the
 * saved pixels, or the next restore would put old ruler content over the new.
 */
#include "trelvo/app/MarkerSprite.h"

#include <algorithm>
#include <map>
#include <memory>

#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// GDI does not delete a bitmap that is still selected into a device context, so the original one
// goes back in first. m_image is not deleted here: it stays the caller's and must live as long as
// the sprite draws.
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
  // With a 9 pixel wide image, x 100, left 98 and right 500, edge is 96, so the mark starts at 98
  // with image column 2 and is 7 pixels wide.
  const LONG edge = x - m_w / 2;
  *at = std::max(edge, left);
  *from = *at - edge;
  *width = std::min(edge + m_w, right) - *at;
  // A mark wholly outside [left, right) gets a width of zero or less and is refused, as is a
  // sprite without an image.
  return m_image && m_w > 0 && m_h > 0 && *width > 0;
}

void MarkerSprite::SaveUnder(HDC dc, LONG x, LONG bottom, LONG left, LONG right) {
  LONG at = 0, from = 0, width = 0;
  if (!dc || !Place(x, left, right, &at, &from, &width)) return;
  // The save surface is made on the first save and kept; it has the full image size, so a clipped
  // width fits too.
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
  // Forgetting makes a second Restore do nothing until pixels are saved again.
  Forget();
}

namespace {

struct ViewMarks {
  MarkerSprite sprites[3][2];
  LONG shownX[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
};

// The view's address is the key, so an entry that outlived its view could be found by a later view
// at the same address.
std::map<const CVex4View*, std::unique_ptr<ViewMarks>>& AllMarks() {
  static std::map<const CVex4View*, std::unique_ptr<ViewMarks>> marks;
  return marks;
}

ViewMarks* MarksOf(const CVex4View* view) {
  auto it = AllMarks().find(view);
  return it == AllMarks().end() ? nullptr : it->second.get();
}

}  // namespace

void ResetRulerMarks(CVex4View* view, HBITMAP playImage, HBITMAP startImage) {
  if (!view) return;
  auto marks = std::make_unique<ViewMarks>();
  for (auto& display : marks->sprites) {
    display[0].Init(playImage);
    display[1].Init(startImage);
  }
  // Marks the view had before are destroyed without being copied back.
  AllMarks()[view] = std::move(marks);
}

void ForgetRulerMarks(CVex4View* view, const RECT* painted) {
  if (ViewMarks* m = MarksOf(view))
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 2; ++k) {
        // A paint that does not cover a mark leaves it on the ruler; what
        // it saved is the ruler as it stays.
        if (painted && !m->sprites[d][k].SavedWithin(*painted)) continue;
        m->sprites[d][k].Forget();
        m->shownX[d][k] = -1;
      }
}

void MoveRulerMarks(CVex4View* view, LONG playPosition, LONG startPosition) {
  ViewMarks* m = MarksOf(view);
  ProjektInfo* p = view ? view->GetProject() : nullptr;
  if (!m || !p || !view->m_hWnd) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  if (!first) return;
  HDC dc = ::GetDC(view->m_hWnd);
  if (!dc) return;
  const LONG positions[2] = {playPosition, startPosition};
  // The sprite arrays hold three displays, so the project's count is clamped to 1 to 3 before it
  // is used as a bound.
  const int displays = std::clamp<int>(static_cast<int>(p->pi_Displays), 1, 3);
  for (int d = 0; d < displays; ++d) {
    const RECT& ruler = view->DisplayControlsOf(d).dc_Ruler;
    const DisplayInfo& di = first->si_Displays[d];
    LONG xs[2] = {-1, -1};
    for (int k = 0; k < 2; ++k)
      if (positions[k] >= di.di_FirstSample && positions[k] <= di.di_LastSample && ruler.right > ruler.left)
        xs[k] = SampleToPixel(&di, positions[k]);
    // When either mark moves both are redrawn, because they may overlap.
    if (xs[0] == m->shownX[d][0] && xs[1] == m->shownX[d][1]) continue;
    // Taken off in the reverse order of drawing, so that overlapping
    // marks leave the ruler as it was.
    m->sprites[d][1].Restore(dc);
    m->sprites[d][0].Restore(dc);
    for (int k = 1; k >= 0; --k) {
      m->shownX[d][k] = xs[k];
      if (xs[k] >= 0) m->sprites[d][k].SaveAndDraw(dc, xs[k], ruler.bottom, ruler.left, ruler.right);
    }
  }
  ::ReleaseDC(view->m_hWnd, dc);
}

void HideRulerMarks(CVex4View* view) {
  ViewMarks* m = MarksOf(view);
  if (!m || !view->m_hWnd) return;
  bool any = false;
  for (auto& d : m->sprites)
    for (auto& s : d) any = any || s.HasSaved();
  if (!any) return;
  HDC dc = ::GetDC(view->m_hWnd);
  for (int d = 0; d < 3; ++d) {
    m->sprites[d][1].Restore(dc);
    m->sprites[d][0].Restore(dc);
    // With -1 stored, the next MoveRulerMarks sees a difference and draws the marks again.
    m->shownX[d][0] = m->shownX[d][1] = -1;
  }
  ::ReleaseDC(view->m_hWnd, dc);
}

void ReleaseRulerMarks(CVex4View* view) { AllMarks().erase(view); }

LONG RulerMarkX(CVex4View* view, int display, int mark) {
  ViewMarks* m = MarksOf(view);
  return m && display >= 0 && display < 3 && mark >= 0 && mark < 2 ? m->shownX[display][mark] : -1;
}
