/*
 * Shows where a drag from one project would land in another by inverting the target span on its
 * tracks. One shared state, gState, describes the marks now on screen. Inverting the same span
 * twice restores the pixels, so old marks are taken off by drawing them again from that state
 * before it changes. A mouse move passes the checks for target, track and stereo match before the
 * new span is computed and, if it differs, drawn. The target's painter restores the marks on what
 * it repaints, and the end of the drag clears everything.
 */
#include "trelvo/arrange/DropFeedback.h"

#include <algorithm>

#include "host/user/Cursors.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/RulerMarks.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

DropFeedbackState gState{};

SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    if (i == index) return t;
  return nullptr;
}

bool Stereo(const SampleInfo* t) { return t && t->si_Channels == 2; }

// Both channel bounds are inclusive: firstTrack 2 with 3 tracks gives channels 2 to 4.
RangeInfo Span(const DropFeedbackState& s) {
  RangeInfo r{};
  r.ri_Left = s.start;
  r.ri_Right = s.end;
  r.ri_StartChannel = s.firstTrack;
  r.ri_EndChannel = s.firstTrack + s.tracks - 1;
  return r;
}

// Inverts the marks of the state on its target's tracks in every display.
void Invert(const DropFeedbackState& s, HDC given = nullptr, const SampleInfo* only = nullptr,
            const DisplayInfo* lane = nullptr) {
  ProjektInfo* p = s.target;
  if (!p) return;
  ProjectWindowDC own(given ? nullptr : p);
  HDC dc = given ? given : own.dc();
  if (!dc) return;
  const RangeInfo r = Span(s);
  const LONG displays = std::clamp<LONG>(p->pi_Displays, 1, 3);
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i) {
    if (i < s.firstTrack || i >= s.firstTrack + s.tracks || (only && t != only)) continue;
    for (LONG d = 0; d < displays; ++d)
      if (!lane || lane == &t->si_Displays[d]) DrawRangeMark(p, i, &t->si_Displays[d], r, dc);
  }
}

// Must run while gState still holds the span that was drawn, or the second inversion would hit
// other pixels. conflictShown is kept, so the status message can still be cleared later.
void RemoveMarks() {
  Invert(gState);
  gState.target = nullptr;
}

void NoDrop() { SetCursor(LoadCursor(nullptr, IDC_NO)); }

}  // namespace

const DropFeedbackState& GetDropFeedback() { return gState; }

// Only stereo onto mono is refused; mono onto stereo passes. If firstTrack lies past the last
// track there is no pair to compare and the answer is 1.
int CheckStereoMonoDrop(ProjektInfo* source, ProjektInfo* target, LONG firstTrack) {
  if (!source || !target || target->pi_Type != PROJECT_VIP || (target->pi_Status & PS_STANDS_FOR_WAVE)) return 0;
  SampleInfo* s = FirstEntry<SampleInfo>(&source->pi_Channels);
  SampleInfo* t = TrackAt(target, firstTrack);
  for (; s && t; s = NextEntry(s), t = NextEntry(t))
    if (Stereo(s) && !Stereo(t)) return 0;
  return 1;
}

int UpdateDropFeedback(ProjektInfo* source, ProjektInfo* target, LONG x, LONG y) {
  if (!source || !target || target == source) {
    RemoveMarks();
    NoDrop();
    return 0;
  }
  const LONG track = TrackIndexAtPoint(target, x, y);
  if (track < 0) {
    RemoveMarks();
    NoDrop();
    return 0;
  }
  if (!CheckStereoMonoDrop(source, target, track)) {
    RemoveMarks();
    if (!gState.conflictShown) SetStatusPaneText(kStereoMonoConflict, 0, 0x20001);
    gState.conflictShown = true;
    NoDrop();
    return 0;
  }
  if (gState.conflictShown) SetStatusPaneText("", 0, 0x20001);
  gState.conflictShown = false;
  // The span: every channel of a wave project, one track of a virtual
  // project; from the sample under the pointer, as long as the source's range.
  SampleInfo* t = TrackAt(target, track);
  LONG tracks = 1;
  if (source->pi_Type != PROJECT_VIP) {
    tracks = 0;
    for (SampleInfo* s = FirstEntry<SampleInfo>(&source->pi_Channels); s; s = NextEntry(s)) ++tracks;
    tracks = std::max<LONG>(tracks, 1);
  }
  // Display 0 stays the choice when y falls in none of the lanes.
  LONG display = 0;
  for (LONG d = 0; d < std::clamp<LONG>(target->pi_Displays, 1, 3); ++d) {
    const DisplayInfo& di = t->si_Displays[d];
    if (y >= di.di_Top && y < di.di_Top + di.di_Height) display = d;
  }
  const LONG start = std::max<LONG>(0, PixelToSample(&t->si_Displays[display], x));
  const RangeInfo& r = source->pi_RangeInfo;
  // The source range may be stored in either direction, so its ends are ordered first.
  const LONG length = std::max<LONG>(0, std::max(r.ri_Left, r.ri_Right) - std::min(r.ri_Left, r.ri_Right));
  DropFeedbackState next = gState;
  next.target = target;
  next.firstTrack = track;
  next.tracks = tracks;
  next.start = start;
  // An empty source range still gets a span of one sample: start 5000 gives end 5001.
  next.end = start + std::max<LONG>(length, 1);
  const bool same = gState.target == next.target && gState.firstTrack == next.firstTrack &&
                    gState.tracks == next.tracks && gState.start == next.start && gState.end == next.end;
  if (!same) {
    // Read before RemoveMarks, which sets gState.target to null and would make every move look
    // like a change of window.
    const bool changedWindow = gState.target != target;
    RemoveMarks();
    gState = next;
    Invert(gState);
    if (changedWindow && target->pi_Window) SetActiveWindow(GetAncestor(target->pi_Window, GA_ROOT));
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 1;
}

void RedrawDropFeedback(ProjektInfo* project, SampleInfo* track, HDC dc, const DisplayInfo* lane) {
  if (!project || project != gState.target || !track || !dc) return;
  // Limited to the track and lane just painted: marks elsewhere are still on screen, and a second
  // inversion would erase them.
  Invert(gState, dc, track, lane);
}

void EndDropFeedback() {
  RemoveMarks();
  if (gState.conflictShown) SetStatusPaneText("", 0, 0x20001);
  gState = DropFeedbackState{};
}
