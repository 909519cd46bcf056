#include "trelvo/app/ProjectView.h"

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "host/user/DropFiles.h"
#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/Synchronisation.h"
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

ProjektInfo* CVex4View::GetProject() const {
  auto* doc = dynamic_cast<CVex4Doc*>(GetDocument());
  return doc ? doc->m_project : nullptr;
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

void CVex4View::LayoutProjectView() {
  DragAcceptFiles(TRUE);
  ProjektInfo* project = GetProject();
  if (!project) return;
  CRect client;
  GetClientRect(&client);
  m_layout = ComputeDisplayLayout(client, project->pi_Displays, 0);
  LayoutProjectDisplays(project, m_layout);
}

void CVex4View::OnDraw(CDC* pDC) {
  ProjektInfo* project = GetProject();
  if (!project || !pDC) return;
  // The undo project's window is kept out of the way.
  if (strcasecmp(project->pi_Name, "Undo") == 0) GetParentFrame()->ShowWindow(SW_MINIMIZE);
  LayoutProjectView();
  m_lanesDrawn = DrawProject(project, pDC->m_hDC, m_layout);
}

void CVex4View::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  LayoutProjectView();
}

BOOL CVex4View::OnEraseBkgnd(CDC*) {
  // The drawing covers the whole client area itself.
  LayoutProjectView();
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
