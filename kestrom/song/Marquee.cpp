/*
 * Turns a mouse drag over an editor window into a zoom or a running change of the selection.
 * MarqueeSelect pulls one rectangle after another from the description's track function and flips
 * just the events whose overlap changed since the step before. One static record keeps the events
 * and count of the latest selecting drag and is reset when the next begins. At the end its first
 * two events go to SelectionMemory.
 */
#include "kestrom/song/Marquee.h"

#include <algorithm>

#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

MarqueeStateRec gMarquee;
std::function<void(uint8_t*)> gAudition;
bool gFollow = false;

// The drag may run in either direction, so the sides of a are sorted first: 50 to 10 becomes 10 to
// 50. b must come sorted, and edges that merely touch do not overlap.
bool Overlaps(const ZoomRect& a, const ZoomRect& b) {
  const int al = std::min(a.left, a.right), ar = std::max(a.left, a.right);
  const int at = std::min(a.top, a.bottom), ab = std::max(a.top, a.bottom);
  return b.left < ar && b.right > al && b.top < ab && b.bottom > at;
}

void Remember(uint8_t* e) {
  MarqueeStateRec& m = gMarquee;
  if (!m.first) m.first = e;
  else if (!m.second && e != m.first) m.second = e;
  m.last = e;
}

}  // namespace

MarqueeStateRec& MarqueeState() { return gMarquee; }
std::function<void(uint8_t*)>& MarqueeAudition() { return gAudition; }
bool& MarqueeFollowOption() { return gFollow; }

int MarqueeSelect(MarqueeDescription& d, uint8_t* clicked, int modifiers) {
  EditorWindow* window = CurrentEditorWindow();
  if (!d.track) return 0;
  if ((modifiers & kMarqueeModifier) || (window && window->state[WinField::Tool] == kZoomTool)) {
    // The rectangle zooms.
    ZoomRect rect, last;
    bool any = false;
    while (d.track(&rect)) {
      last = rect;
      any = true;
    }
    if (any && window) ZoomToRectangle(*window, last, d.rows);
    return 0;
  }
  const int32_t sequence = window ? window->Seq() : -1;
  // The window's sequence stops being selected in its parent.
  if (sequence >= 0) {
    if (uint8_t* launch = FindParentLaunch(sequence); launch && IsSelected(launch)) SelectParentLaunch(sequence, 0);
  }
  gMarquee = MarqueeStateRec{};
  gMarquee.clicked = clicked;
  std::vector<bool> inside(d.objects.size(), false);
  ZoomRect rect;
  while (d.track(&rect)) {
    uint8_t* touchedLaunch = nullptr;
    for (size_t i = 0; i < d.objects.size(); ++i) {
      const bool now = Overlaps(rect, d.objects[i].rect);
      if (now == inside[i]) continue;
      inside[i] = now;
      uint8_t* e = d.objects[i].event;
      if (!e || e == clicked) continue;
      FlipSelection(e);
      Remember(e);
      // The flip is already done, so an unselected event here was just deselected; the 99 then
      // sticks for the rest of the drag.
      if (!IsSelected(e)) gMarquee.count = 99;
      else if (gMarquee.count < 99) ++gMarquee.count;
      if (gAudition && IsSelected(e)) gAudition(e);
      if (IsLaunchEvent(e)) touchedLaunch = e;
    }
    // The box shows the one or two events remembered (or none).
    if (sequence >= 0 && IsFolder(sequence)) {
      CollectLaunchParams(sequence, nullptr);
    }
    if (gFollow && touchedLaunch) PostUpdateEx(1075, nullptr, sequence, touchedLaunch, nullptr);
  }
  SelectionMemory().first = gMarquee.first;
  SelectionMemory().second = gMarquee.second;
  // The mark 99 is posted as 3, and a drag that flipped nothing posts nothing.
  if (gMarquee.first) PostSelectionUpdate(gMarquee.count >= 99 ? 3 : gMarquee.count, sequence);
  return gMarquee.count;
}
