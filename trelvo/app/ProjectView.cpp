#include "trelvo/app/ProjectView.h"
#include "trelvo/app/TrackDevices.h"

#include "trelvo/app/MarkerSprite.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/DropFiles.h"
#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/ViewCommands.h"
#include "trelvo/app/LevelEditor.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/ViewTips.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/TitleText.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"

IMPLEMENT_DYNCREATE(CVex4View, CView)

BEGIN_MESSAGE_MAP(CVex4View, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_MOUSEACTIVATE()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_CAPTURECHANGED()
  ON_WM_SETCURSOR()
  ON_WM_MBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_DROPFILES()
  ON_MESSAGE(WM_VIEW_AFTER_CREATE, OnAfterCreate)
  ON_COMMAND_RANGE(ID_IMPORT_AUDIO, ID_IMPORT_AUDIO, OnMediaCommand)
  ON_COMMAND_RANGE(ID_IMPORT_AUDIO_2, ID_IMPORT_AUDIO_2, OnMediaCommand)
  ON_COMMAND_RANGE(ID_LOAD_RAM_PROJECT, ID_LOAD_HD_PROJECT, OnMediaCommand)
  ON_COMMAND_RANGE(ID_OPEN_WAVE_FILE, ID_OPEN_WAVE_FILE, OnMediaCommand)
END_MESSAGE_MAP()

BOOL CVex4View::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == EN_CHANGE && TimeEditWindowChanged(this, LOWORD(wParam))) return TRUE;
  if (HIWORD(wParam) == EN_CHANGE && LevelEditorChanged(this, LOWORD(wParam))) return TRUE;
  return CView::OnCommand(wParam, lParam);
}

BOOL CVex4View::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (IsViewCommand(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      if (UpdateViewCommand(this, static_cast<CCmdUI*>(pExtra))) return TRUE;
    } else if (nCode == CN_COMMAND) {
      if (pHandlerInfo) return TRUE;
      RunViewCommand(this, nID);
      return TRUE;
    }
  }
  return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

ProjektInfo* CVex4View::GetProject() const {
  auto* doc = dynamic_cast<CVex4Doc*>(GetDocument());
  return doc ? doc->m_project : nullptr;
}

bool CVex4View::IsPositionEntryOpen() const {
  if (m_editors.timeEditor && m_editors.timeEditor->m_hWnd) return true;
  const HWND focus = ::GetFocus();
  if (!focus) return false;
  auto* self = const_cast<CVex4View*>(this);
  for (LONG d = 0; d < kTimeEditDisplays; ++d)
    for (LONG i = 0; i < kMaxTimeEditWindows; ++i)
      if (CSmpteEdit* w = GetTimeEditWindow(self, d, i); w && w->m_hWnd == focus) return true;
  return false;
}

int CVex4View::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  PostMessage(WM_VIEW_AFTER_CREATE, 0, 0);
  return 0;
}

LRESULT CVex4View::OnAfterCreate(WPARAM wParam, LPARAM) {
  ProjektInfo* p = GetProject();
  if (!p) return 0;
  if (wParam & 1) {
    RedrawChangedTracks(p);
    return 0;
  }
  // The first full drawing, once the window is shown.
  if (p->pi_Type == PROJECT_WAVE && !(p->pi_Options & PO_PEAKS_REQUESTED))
    p->pi_Status &= ~static_cast<DWORD>(PS_OVERVIEW_INCOMPLETE);
  Invalidate(TRUE);
  return 0;
}

namespace {

bool IsVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP; }
bool ShowsHeaders(const ProjektInfo* p) { return IsVip(p) && (DrawModeFlags(p) & DMF_HEADERS); }
bool ShowsVideo(const ProjektInfo* p) { return IsVip(p) && (p->pi_VideoFlags & (PVF_SHOWN | PVF_SHOWN_2)); }

constexpr LONG kVideoNarrow = 51;     // below: one video area and a thumbnail area
constexpr LONG kVideoWide = 199;      // above: two areas of half the width
constexpr LONG kVideoAreaWidth = 85;  // the narrow strip's video area
constexpr LONG kPanFaderOffset = 20;  // the panorama fader sits below the volume fader

// The controls of the project strip above the track headers, with their
// tool-tip texts (0: none).
struct ProjectControl {
  LONG element;
  UINT tip;
};
const ProjectControl kProjectControls[] = {
    {SKIN_LOADSTATUS1_BUTTON, 647}, {SKIN_LOADSTATUS1_BUTTON + 1, 647}, {SKIN_LOADSTATUS1_BUTTON + 2, 647},
    {SKIN_LOADSTATUS1_BUTTON + 3, 647}, {SKIN_LOADZOOM1_BUTTON, 648}, {SKIN_LOADZOOM1_BUTTON + 1, 648},
    {SKIN_LOADZOOM1_BUTTON + 2, 648}, {SKIN_LOADZOOM1_BUTTON + 3, 648}, {SKIN_MULTICARD_BUTTON, 642},
    {SKIN_MARKERS_BUTTON, 588}, {SKIN_GRID_BUTTON, 589}, {SKIN_GLOBALMUTE_BUTTON, 894},
    {SKIN_GLOBALSOLO_BUTTON, 895}, {SKIN_GLOBALMIXFX_BUTTON, 0}, {SKIN_HIDE_BUSSES, 896},
    {SKIN_LOCKMARKERS_BUTTON, 649},
};

// The header controls of a track: element and tool-tip text per slot.
struct TrackControl {
  int slot;
  LONG element;
  UINT tip;
};
const TrackControl kTrackControls[] = {
    {TC_PROPERTIES, SKIN_TRACKINFO_BUTTON, 635}, {TC_MUTE, SKIN_MUTE_BUTTON, 640},
    {TC_SOLO, SKIN_SOLO_BUTTON, 636},           {TC_RECORD, SKIN_RECORD_BUTTON, 641},
    {TC_LOCK, SKIN_LOCK_BUTTON, 637},           {TC_VOLUME_CURVE, SKIN_VOLUMECURVES_BUTTON, 638},
    {TC_PAN_CURVE, SKIN_PANCURVES_BUTTON, 639}, {TC_INPUT, SKIN_RECORDDEVICE_BUTTON, 1082},
    {TC_OUTPUT, SKIN_PLAYDEVICE_BUTTON, 1083},  {TC_MENU, SKIN_TRACKTYPE_BUTTON, 1081},
};

void SetFader(HeaderButton* fader, LONG minimum, LONG maximum, LONG step, LONG page, LONG value) {
  fader->hb_Minimum = minimum;
  fader->hb_Maximum = maximum;
  fader->hb_Step = step;
  fader->hb_Page = page;
  fader->hb_Value = std::clamp(value, minimum, maximum);
}

}  // namespace

LONG InnerTrackHeight(const ProjektInfo* project, LONG rowHeight) {
  return InnerTrackHeight(rowHeight, project && (DrawModeFlags(project) & DMF_WIDE_GAPS));
}

bool IsInVideoStrip(const ProjektInfo* project, LONG x, LONG y) {
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view) return false;
  for (int i = 0; i < 3; ++i) {
    const RECT& r = view->VideoRect(i);
    if (r.top != r.bottom && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
  }
  return false;
}

TrackHeaderControls* CVex4View::FindTrackHeader(const SampleInfo* track) {
  for (TrackHeaderControls& h : m_trackHeaders)
    if (track && h.th_Track == track) return &h;
  return nullptr;
}

void CVex4View::ClearLayoutControls() {
  m_tipRegions.clear();
  m_projectButtons.clear();
  m_trackHeaders.clear();
  for (DisplayControls& c : m_displayControls) c = DisplayControls{};
  for (HeaderButton& b : m_channelButtons) b = HeaderButton{};
}

// Registers a present control's rectangle; the control keeps the region's
// identifier (from 1).
void CVex4View::AddTipRegion(HeaderButton* control, UINT textId, LONG index) {
  if (!textId || control->hb_Element == 0 || control->hb_Height <= 0) return;
  m_tipRegions.push_back(ViewTipRegion{
      RECT{control->hb_X, control->hb_Y, control->hb_X + control->hb_Width, control->hb_Y + control->hb_Height},
      textId, index});
  control->hb_TipId = static_cast<LONG>(m_tipRegions.size());
}

// The strip takes the top of the client area when the window is tall
// enough; `area` is what is left for the displays.
void CVex4View::LayoutVideoStrip(const ProjektInfo* project, RECT* area) {
  const LONG height = g_Settings.VideoHeight;
  m_videoStrip = RECT{m_client.left, m_client.top, m_client.right, m_client.top};
  for (RECT& r : m_videoRects) r = RECT{m_client.left, m_client.top, m_client.left, m_client.top};
  if (!ShowsVideo(project) || m_client.bottom - m_client.top <= height + 100) return;
  m_videoStrip.bottom = m_client.top + height;
  area->top = m_videoStrip.bottom + kVideoStripGap;
  const LONG l = m_client.left, t = m_videoStrip.top, b = m_videoStrip.bottom;
  if (height < kVideoNarrow) {
    m_videoRects[0] = RECT{l, t, l + kVideoAreaWidth, b};
    m_videoRects[1] = RECT{l + kVideoAreaWidth + 1, t, l + 2 * kVideoAreaWidth, b};
  } else if (height > kVideoWide) {
    const LONG half = l + (m_client.right - l) / 2;
    m_videoRects[0] = RECT{l, t, half, b};
    m_videoRects[1] = RECT{half, t, m_client.right, b};
  } else {
    m_videoRects[0] = RECT{l, t, l + 2 * kVideoAreaWidth, b};
  }
}

// One display takes the area whole, two split it into upper and lower
// halves, three put display 1 above and displays 2 and 3 side by side
// below. Each display lies below its ruler.
void CVex4View::LayoutDisplays(const ProjektInfo* project, const RECT& area) {
  m_layout = DisplayLayout{};
  m_layout.count = std::clamp<LONG>(project->pi_Displays, 1, 3);
  // The drawing turns the rectangles back into window pixels from the
  // window's own client rectangle.
  GetClientRect(&m_layout.client);
  m_layout.vertical = (DrawModeFlags(project) & DMF_VERTICAL) != 0;
  RECT* d = m_layout.displays;
  SplitDisplays(area, m_layout.count, m_rulerHeight, d);
  m_headerWidth = 0;
  if (ShowsHeaders(project)) {
    m_headerWidth = GetSkinPartSpan(SKIN_TRACK_TILE, 0, 0);
    d[0].left = std::min(d[0].right, m_client.left + m_headerWidth);
  }
  m_layout.headerWidth = m_headerWidth;
}

// The project buttons above the header column and the header controls of
// every track that display 1 shows, each registered with its tool-tip text.
void CVex4View::LayoutHeaderControls(ProjektInfo* project) {
  const RECT& d0 = m_layout.displays[0];
  const LONG stripTop = d0.top - m_rulerHeight;
  for (const ProjectControl& c : kProjectControls) {
    HeaderButton b{};
    PlaceTrackButton(&b, c.element, m_client.left, stripTop, -1);
    m_projectButtons.push_back(b);
    AddTipRegion(&b, c.tip, -1);
  }
  const SkinElement* numberField = GetSkinElement(SKIN_PEAKMETER_SCALE, 0);
  const LONG first = project->pi_VisibleStartChannels[0], end = project->pi_VisibleEndChannels[0];
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    if (index < first || index >= end) continue;
    const DisplayInfo& di = t->si_Displays[0];
    // The row reaches to the next track's top: the drawn height plus the gap.
    const LONG top = di.di_Top;
    const LONG bottom = index == end - 1 ? d0.bottom - m_rulerHeight : NextEntry(t)->si_Displays[0].di_Top;
    TrackHeaderControls h{};
    h.th_Track = t;
    h.th_Index = index;
    for (const TrackControl& c : kTrackControls) {
      PlaceTrackButton(&h.th_Controls[c.slot], c.element, m_client.left, top, bottom);
      AddTipRegion(&h.th_Controls[c.slot], c.tip, index);
    }
    // The record and mute buttons name the track's devices.
    for (const auto& [slot, text] : {std::pair{TC_RECORD, RecordButtonLabel(t)}, std::pair{TC_MUTE, MuteButtonLabel(project, t)}}) {
      HeaderButton& b = h.th_Controls[slot];
      const size_t n = std::min(text.size(), sizeof b.hb_Text - 1);
      text.copy(b.hb_Text, n);
      b.hb_Text[n] = '\0';
    }
    h.th_Controls[TC_MUTE].hb_State = MuteButtonState(t);
    HeaderButton& volume = h.th_Controls[TC_VOLUME];
    PlaceTrackButton(&volume, SKIN_VOLUME_FADER, m_client.left, top, bottom);
    SetFader(&volume, -32768, 98303, 10, 1000, t->si_Volume);
    PlaceTrackButton(&h.th_Controls[TC_VOLUME_VALUE], SKIN_VOLUME_FADERVALUE, m_client.left, top, bottom);
    AddTipRegion(&volume, 644, index);
    HeaderButton& pan = h.th_Controls[TC_PAN];
    PlaceTrackButton(&pan, SKIN_PAN_FADER, m_client.left, top + kPanFaderOffset, bottom);
    SetFader(&pan, 0, 32767, 10, 1000, t->si_Pan);
    PlaceTrackButton(&h.th_Controls[TC_PAN_VALUE], SKIN_PAN_FADERVALUE, m_client.left, top + kPanFaderOffset, bottom);
    AddTipRegion(&pan, 645, index);
    // The skin has no link button: a track of a pair of mono tracks gets
    // one of the panorama curve button's size right of it.
    if (t->si_Channels != 2 && (t->si_Flags & (SI_LEFT | SI_RIGHT)) && h.th_Controls[TC_PAN_CURVE].hb_Height > 0) {
      HeaderButton& link = h.th_Controls[TC_LINK];
      link = h.th_Controls[TC_PAN_CURVE];
      link.hb_X += link.hb_Width + 2;
      link.hb_State = 0;
    }
    if (numberField && bottom - top >= numberField->se_Position.bottom) {
      PlaceTrackButton(&h.th_Controls[TC_NUMBER_UPPER], SKIN_PEAKMETER_UPPER, m_client.left, top, bottom);
      PlaceTrackButton(&h.th_Controls[TC_NUMBER_LOWER], SKIN_PEAKMETER_LOWER, m_client.left, top, bottom);
    }
    m_trackHeaders.push_back(h);
  }
}

// Per display: zoom buttons and scale areas at the lower right corner,
// the ruler above the display and the vertical scale along its right edge;
// the channel buttons of wave projects at display 1's lower left.
void CVex4View::LayoutDisplayControls(const ProjektInfo* project) {
  static const LONG kZoom[4] = {SKIN_VZOOMIN_BUTTON, SKIN_VZOOMOUT_BUTTON, SKIN_HZOOMIN_BUTTON, SKIN_HZOOMOUT_BUTTON};
  static const LONG kScales[2] = {SKIN_HZOOMMENU_BUTTON, SKIN_VZOOMMENU_BUTTON};
  for (LONG d = 0; d < m_layout.count; ++d) {
    const RECT& r = m_layout.displays[d];
    DisplayControls& c = m_displayControls[d];
    for (int i = 0; i < 4; ++i) PlaceTrackButton(&c.dc_Zoom[i], kZoom[i], r.right, r.bottom, -1);
    for (int i = 0; i < 2; ++i) PlaceTrackButton(&c.dc_Scales[i], kScales[i], r.right, r.bottom, -1);
    c.dc_Ruler = RECT{r.left, r.top - m_rulerHeight, r.right, r.top};
    RECT scaleTop;
    GetSkinElementRect(SKIN_VZOOMMENU_BUTTON, &scaleTop, r.right, r.bottom, 0);
    const LONG width = GetSkinPartSpan(SKIN_VZOOMIN_BUTTON, 0, 0);
    c.dc_VerticalScale = RECT{r.right - width, r.top, r.right, std::max(r.top, scaleTop.top)};
    LayoutTimeEditWindows(this, const_cast<ProjektInfo*>(project), d, r);
  }
  if (project->pi_Type == PROJECT_WAVE || (project->pi_Status & PS_STANDS_FOR_WAVE)) {
    const RECT& d0 = m_layout.displays[0];
    PlaceTrackButton(&m_channelButtons[0], SKIN_BYPASS_LEFT, d0.left, d0.bottom, -1);
    PlaceTrackButton(&m_channelButtons[1], SKIN_BYPASS_RIGHT, d0.left, d0.bottom, -1);
  }
}

// The time edit windows are children of the view: its drawing leaves them
// alone.
BOOL CVex4View::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CLIPCHILDREN;
  return CView::PreCreateWindow(cs);
}

// The view's ruler marks and the pictures they keep go with it, and so does
// its tool tip.
CVex4View::~CVex4View() {
  ReleaseRulerMarks(this);
  ForgetViewToolTip(this);
}

void CVex4View::LayoutProjectView() {
  DragAcceptFiles(TRUE);
  ProjektInfo* project = GetProject();
  if (!project || !FirstEntry<SampleInfo>(&project->pi_Channels)) return;
  ClearLayoutControls();
  ResetRulerMarks(this, GetFrameOptionalDib(485), GetFrameOptionalDib(486));
  CRect client;
  GetClientRect(&client);
  m_client = client;
  if (DrawModeFlags(project) & DMF_VERTICAL) {
    m_client = RECT{client.top + kVerticalTracksInset, client.left, client.bottom, client.right};
  }
  m_rulerHeight = GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0);
  RECT area = m_client;
  LayoutVideoStrip(project, &area);
  LayoutDisplays(project, area);
  // The rows end the layout when a display shows no track.
  if (!LayoutTrackRows(project, m_layout, m_rulerHeight)) return;
  if (ShowsHeaders(project)) LayoutHeaderControls(project);
  LayoutDisplayControls(project);
}

void CVex4View::OnDraw(CDC* pDC) {
  ProjektInfo* project = GetProject();
  if (!project || !pDC) return;
  // Where the rulers are drawn again, the marks' saved pixels are stale.
  CRect painted;
  pDC->GetClipBox(&painted);
  ForgetRulerMarks(this, &painted);
  // The undo project's window is kept out of the way.
  if (strcasecmp(project->pi_Name, "Undo") == 0) GetParentFrame()->ShowWindow(SW_MINIMIZE);
  LayoutProjectView();
  // The header column's background, below the video strip; the displays
  // paint themselves.
  if (m_headerWidth > 0) {
    HBRUSH brush = CreateSolidBrush(g_Colors.DlgBackGround);
    const LONG top = m_layout.displays[0].top - m_rulerHeight;
    RECT column{m_client.left, top, m_layout.displays[0].left, m_client.bottom};
    if (brush) {
      FillRect(pDC->m_hDC, &column, brush);
      DeleteObject(brush);
    }
  }
  m_lanesDrawn = DrawProject(project, pDC->m_hDC, m_layout);
  // The time fields show the range, or the play position while it plays.
  for (LONG d = 0; d < m_layout.count; ++d) DrawTimeFieldRow(project, d, pDC->m_hDC);
  // The title follows the project (set only when it changed, so the paint
  // does not make the frame paint again).
  if (CDocument* doc = GetDocument()) {
    const std::string title = DocumentTitleText(project);
    if (doc->GetTitle() != title.c_str()) doc->SetTitle(title.c_str());
  }
  if (IsRecordingRunning()) project->pi_RecordingDrawn = 1;
}

BOOL CVex4View::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CVex4View::OnBeginPrinting(CDC*, CPrintInfo*) {}

// A page shows the window as on screen, moved to the page's printable area.
void CVex4View::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (!pDC) return;
  if (pInfo) pDC->SetWindowOrg(pInfo->m_rectDraw.left, -pInfo->m_rectDraw.top);
  OnDraw(pDC);
}

void CVex4View::OnEndPrinting(CDC*, CPrintInfo*) {}

void CVex4View::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  LayoutProjectView();
}

// Only the video strip's band is painted here; everything else is painted
// by the drawing, so the window never flickers.
BOOL CVex4View::OnEraseBkgnd(CDC* pDC) {
  LayoutProjectView();
  ProjektInfo* project = GetProject();
  if (!project || !pDC || m_videoStrip.top == m_videoStrip.bottom) return TRUE;
  const COLORREF colour = g_Settings.VideoBackground;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  if (pen && brush) {
    HGDIOBJ oldPen = SelectObject(pDC->m_hDC, pen);
    HGDIOBJ oldBrush = SelectObject(pDC->m_hDC, brush);
    CRect client;
    GetClientRect(&client);
    Rectangle(pDC->m_hDC, client.left, m_videoStrip.top, client.right, m_videoStrip.bottom + kVideoStripGap);
    SelectObject(pDC->m_hDC, oldPen);
    SelectObject(pDC->m_hDC, oldBrush);
  }
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
  return TRUE;
}

void CVex4View::OnSetFocus(CWnd* pOldWnd) {
  CView::OnSetFocus(pOldWnd);
  ActivateProjectView(this, GetProject());
}

void CVex4View::OnKillFocus(CWnd* pNewWnd) {
  CView::OnKillFocus(pNewWnd);
  CloseEditorsOnFocusLoss(m_editors, pNewWnd);
}

int CVex4View::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  MouseActivateProject(GetProject());
  return CView::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

void CVex4View::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!DoKeyDown(GetProject(), nChar, nRepCnt, nFlags, m_hWnd)) CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CVex4View::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!DoKeyUp(GetProject(), nChar, nRepCnt, nFlags)) CView::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CVex4View::OnLButtonDown(UINT nFlags, CPoint point) {
  ViewLeftDown(this, nFlags, point);
  CView::OnLButtonDown(nFlags, point);
}

void CVex4View::OnLButtonUp(UINT nFlags, CPoint point) {
  ViewLeftUp(this, nFlags, point);
  CView::OnLButtonUp(nFlags, point);
}

void CVex4View::OnLButtonDblClk(UINT nFlags, CPoint point) { ViewLeftDoubleClick(this, nFlags, point); }

void CVex4View::OnRButtonDown(UINT nFlags, CPoint point) {
  CView::OnRButtonDown(nFlags, point);
  ViewRightDown(this, nFlags, point);
}

void CVex4View::OnRButtonUp(UINT nFlags, CPoint point) {
  CView::OnRButtonUp(nFlags, point);
  ViewRightUp(this, nFlags, point);
}

void CVex4View::OnRButtonDblClk(UINT nFlags, CPoint point) { ViewRightDoubleClick(this, nFlags, point); }

void CVex4View::OnMouseMove(UINT nFlags, CPoint point) { ViewMove(this, nFlags, point); }

void CVex4View::OnCaptureChanged(CWnd* pWnd) {
  ViewCaptureLost();
  CView::OnCaptureChanged(pWnd);
}

BOOL CVex4View::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  ProjektInfo* project = GetProject();
  if (project && nHitTest == HTCLIENT) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    if (DrawModeFlags(project) & DMF_VERTICAL) std::swap(p.x, p.y);
    if (HCURSOR cursor = ViewCursorAt(project, p.x, p.y)) {
      SetCursor(cursor);
      return TRUE;
    }
  }
  return CView::OnSetCursor(pWnd, nHitTest, message);
}

void CVex4View::OnMButtonDown(UINT, CPoint) { DoMiddleButton(GetProject()); }

BOOL CVex4View::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
  DoMouseWheel(GetProject(), zDelta, (nFlags & MK_SHIFT) != 0, (nFlags & MK_CONTROL) != 0);
  return TRUE;
}

void CVex4View::OnDropFiles(HDROP hDropInfo) {
  std::vector<std::string> files;
  const UINT count = DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH];
    if (DragQueryFile(hDropInfo, i, path, sizeof path)) files.emplace_back(path);
  }
  POINT at{0, 0};
  DragQueryPoint(hDropInfo, &at);
  DragFinish(hDropInfo);
  HandleDroppedFiles(GetProject(), at, files);
}

// The open and import commands with the view's project as target.
void CVex4View::OnMediaCommand(UINT id) { RunMediaCommand(id, GetProject(), false); }
