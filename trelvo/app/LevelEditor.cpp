/*
 * Keeps at most one in-place edit open, described by gOpen, and turns its text into a track's
 * stored volume or panorama. OpenTrackLevelEditor finds the value's place in the header and fills
 * gOpen; the view then passes the edit's notifications to LevelEditorChanged, which applies the
 * text or closes the edit. CloseTrackLevelEditor clears gOpen, restores the old value if asked,
 * and repaints. The edit belongs to this code, while the view, project and track in gOpen are
 * borrowed.
 */
#include "trelvo/app/LevelEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr LONG kVolumeMin = -32768, kVolumeMax = 98303;

// A numeric edit that reports Enter and Escape to its owner through its
// change notification (bits 16 and 17 of its flags).
class CLevelEdit : public CEdit {
 public:
  DWORD flags = 0;
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
      flags |= nChar == VK_RETURN ? 0x10000u : 0x20000u;
      // The owner may close and delete this edit inside the call, so no member may be touched
      // after it.
      if (CWnd* owner = GetParent())
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
      return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  }
  // Without this a dialog manager could take Enter and Escape before OnKeyDown sees them.
  afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLevelEdit, CEdit)
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

struct Open {
  CLevelEdit* edit = nullptr;
  CVex4View* view = nullptr;
  ProjektInfo* project = nullptr;
  SampleInfo* track = nullptr;
  LONG kind = 0;
  // The stored value, not the shown text, so Escape brings it back exactly.
  LONG before = 0;
};
Open gOpen;

SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  return t;
}

// Any kind other than LEVEL_VOLUME means the panorama.
LONG& Value(SampleInfo* t, LONG kind) { return kind == LEVEL_VOLUME ? t->si_Volume : t->si_Pan; }

void ApplyText() {
  if (!gOpen.edit || !gOpen.track) return;
  char text[64] = "";
  gOpen.edit->GetWindowText(text, sizeof text);
  char* end = nullptr;
  const double db = std::strtod(text, &end);
  // No number could be read, as with an empty field: the track keeps its value.
  if (end == text) return;
  Value(gOpen.track, gOpen.kind) = gOpen.kind == LEVEL_VOLUME ? VolumeFromDb(db) : PanoramaFromDb(db);
  if (gOpen.project) UpdateProjectViews(gOpen.project, PV_VIEW | PV_HEADERS);
}

}  // namespace

LONG VolumeFromDb(double db) {
  // 0 dB gives 65535 - 32768 = 32767; -20 dB gives 6553 - 32768 = -26215.
  const double v = std::trunc(std::pow(10.0, db / 20.0) * 65535.0) - 32768.0;
  // A level above the fader's top would not fit the value; it is the top.
  return static_cast<LONG>(std::clamp(v, static_cast<double>(kVolumeMin), static_cast<double>(kVolumeMax)));
}

LONG PanoramaFromDb(double db) {
  // The two branches mirror each other and meet at c = 0.5, which truncates to 0. At +20 dB c is
  // 0.95, giving 29490; at -20 dB it is 0.05, giving -29491.
  const double c = db > 0 ? 1.0 - std::pow(10.0, -db / 20.0) / 2.0 : std::pow(10.0, db / 20.0) / 2.0;
  return static_cast<LONG>(std::trunc(c * 65535.0 - 32768.0));
}

LONG LevelDisplayAt(CVex4View* view, POINT p, LONG* kind) {
  if (!view) return -1;
  const std::vector<TrackHeaderControls>& headers = view->TrackHeaders();
  for (const TrackHeaderControls& h : headers)
    for (LONG k : {LEVEL_VOLUME, LEVEL_PANORAMA}) {
      const HeaderButton& b = h.th_Controls[k == LEVEL_VOLUME ? TC_VOLUME_VALUE : TC_PAN_VALUE];
      // A height of zero marks a hidden display; `kind` is written on a hit only.
      if (b.hb_Height > 0 && PtInControl(b, p.x, p.y)) {
        if (kind) *kind = k;
        return h.th_Index;
      }
    }
  return -1;
}

bool OpenTrackLevelEditor(ProjektInfo* project, LONG index, LONG kind) {
  CloseTrackLevelEditor(true);
  CVex4View* view = project ? GetProjectView(project) : nullptr;
  SampleInfo* track = project ? TrackAt(project, index) : nullptr;
  if (!view || !track) return false;
  const HeaderButton* b = nullptr;
  for (const TrackHeaderControls& h : view->TrackHeaders())
    if (h.th_Track == track) b = &h.th_Controls[kind == LEVEL_VOLUME ? TC_VOLUME_VALUE : TC_PAN_VALUE];
  if (!b || b->hb_Height <= 0) return false;
  auto* e = new CLevelEdit;
  const CRect place(b->hb_X - 10, b->hb_Y - 5, b->hb_X + b->hb_Width + 10, b->hb_Y + b->hb_Height + 5);
  if (!e->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL, place, view, IDC_LEVEL_EDITOR)) {
    delete e;
    return false;
  }
  // Filled before the text is set, because that already raises EN_CHANGE.
  gOpen = Open{e, view, project, track, kind, Value(track, kind)};
  e->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  const std::string text = kind == LEVEL_VOLUME ? FormatVolumeText(track->si_Volume) : FormatPanText(track->si_Pan);
  e->SetWindowText(text.c_str());
  e->SetSel(0, -1);
  e->SetFocus();
  return true;
}

void CloseTrackLevelEditor(bool keep) {
  Open o = gOpen;
  if (!o.edit) return;
  // Cleared first, so notifications raised by the focus change or the destruction below find no
  // open editor.
  gOpen = Open{};
  if (!keep && o.track) Value(o.track, o.kind) = o.before;
  if (o.view && o.view->m_hWnd && ::GetFocus() == o.edit->m_hWnd) o.view->SetFocus();
  o.edit->DestroyWindow();
  delete o.edit;
  if (o.project) UpdateProjectViews(o.project, PV_VIEW | PV_HEADERS);
}

SampleInfo* GetOpenLevelTrack() { return gOpen.track; }
CWnd* GetOpenLevelEditor() { return gOpen.edit; }

bool LevelEditorChanged(CVex4View* view, UINT controlId) {
  if (controlId != IDC_LEVEL_EDITOR || !gOpen.edit || gOpen.view != view) return false;
  const DWORD f = gOpen.edit->flags;
  // Read and reset before closing, which deletes the edit that holds the flags.
  gOpen.edit->flags = 0;
  if (f & 0x10000u)
    CloseTrackLevelEditor(true);
  else if (f & 0x20000u)
    CloseTrackLevelEditor(false);
  else
    ApplyText();
  return true;
}
