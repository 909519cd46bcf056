// The project view: the one view class of every project window. It lays
// the window out (displays, rulers and the header column), has the
// arrangement paint the project, and routes keys, mouse, wheel and dropped
// files to the editing code.
#pragma once

#include "host/afx/Afx.h"
#include "trelvo/app/ViewActivation.h"
#include "trelvo/arrange/ProjectDrawing.h"

struct ProjektInfo;

constexpr UINT WM_VIEW_AFTER_CREATE = WM_USER + 116;

class CVex4View : public CView {
  DECLARE_DYNCREATE(CVex4View)
 public:
  CVex4View() = default;
  ProjektInfo* GetProject() const;
  void OnDraw(CDC* pDC) override;
  // Recomputes the layout from the client rectangle.
  void LayoutProjectView();
  const DisplayLayout& Layout() const { return m_layout; }
  int m_lanesDrawn = 0;  // lanes painted by the last OnDraw
  ViewEditorState m_editors;  // the open in-place editors

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnMediaCommand(UINT id);
  LRESULT OnAfterCreate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  DisplayLayout m_layout{};
};
