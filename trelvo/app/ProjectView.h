// The project view: the one view class of every project window. It lays
// the window out (displays, rulers and the header column), has the
// arrangement paint the project, and routes keys, mouse, wheel and dropped
// files to the editing code.
#pragma once

#include <vector>

#include "host/afx/Afx.h"
#include "trelvo/app/ViewActivation.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/skin/ArrangementSkin.h"

struct ProjektInfo;
struct SampleInfo;

constexpr UINT WM_VIEW_AFTER_CREATE = WM_USER + 116;

// The gap between the video strip and the displays below it.
constexpr LONG kVideoStripGap = 5;
// With tracks running vertically the exchanged client area starts this far
// to the right.
constexpr LONG kVerticalTracksInset = 18;

// A tool-tip region of a project window: a rectangle (client coordinates)
// with the string-table text shown there and, for the texts of a track
// header, the track index (-1 otherwise).
struct ViewTipRegion {
  RECT vt_Rect;
  UINT vt_TextId;
  LONG vt_Index;
};

// The header controls of one track, in the order they are placed.
enum : int {
  TC_PROPERTIES, TC_MUTE, TC_SOLO, TC_RECORD, TC_LOCK, TC_VOLUME_CURVE, TC_PAN_CURVE, TC_INPUT, TC_OUTPUT, TC_MENU,
  TC_VOLUME, TC_VOLUME_VALUE, TC_PAN, TC_PAN_VALUE, TC_NUMBER_UPPER, TC_NUMBER_LOWER, TC_LINK, TC_COUNT
};
struct TrackHeaderControls {
  const SampleInfo* th_Track;
  LONG th_Index;
  HeaderButton th_Controls[TC_COUNT];
};

// Per display: the zoom buttons (elements 15 to 18), the scale areas
// (elements 61 and 62), the time ruler and the vertical scale.
struct DisplayControls {
  HeaderButton dc_Zoom[4];
  HeaderButton dc_Scales[2];
  RECT dc_Ruler;
  RECT dc_VerticalScale;
};

// The drawn height of a track inside a row of the project's window.
LONG InnerTrackHeight(const ProjektInfo* project, LONG rowHeight);
// True when the point lies in one of the project's video rectangles
// (edges included; an empty rectangle never holds a point).
bool IsInVideoStrip(const ProjektInfo* project, LONG x, LONG y);

class CVex4View : public CView {
  DECLARE_DYNCREATE(CVex4View)
 public:
  CVex4View() = default;
  ~CVex4View() override;
  ProjektInfo* GetProject() const;
  void OnDraw(CDC* pDC) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  // The time edit windows' notifications, then the command routing.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // Recomputes the layout from the client rectangle.
  void LayoutProjectView();
  const DisplayLayout& Layout() const { return m_layout; }
  int m_lanesDrawn = 0;  // lanes painted by the last OnDraw
  ViewEditorState m_editors;  // the open in-place editors
  // A position is being typed: the in-place time editor is open, or one of
  // the view's time edit windows has the keyboard.
  bool IsPositionEntryOpen() const;

  // The layout's results, in client coordinates (exchanged ones while the
  // tracks run vertically).
  const RECT& ClientArea() const { return m_client; }
  LONG RulerHeight() const { return m_rulerHeight; }
  LONG HeaderWidth() const { return m_headerWidth; }
  const RECT& VideoStrip() const { return m_videoStrip; }
  const RECT& VideoRect(int i) const { return m_videoRects[i]; }
  const std::vector<HeaderButton>& ProjectButtons() const { return m_projectButtons; }
  const std::vector<TrackHeaderControls>& TrackHeaders() const { return m_trackHeaders; }
  // The header controls of a shown track (null when its header is not shown).
  TrackHeaderControls* FindTrackHeader(const SampleInfo* track);
  const DisplayControls& DisplayControlsOf(int d) const { return m_displayControls[d]; }
  const HeaderButton& ChannelButton(int i) const { return m_channelButtons[i]; }
  const std::vector<ViewTipRegion>& TipRegions() const { return m_tipRegions; }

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
  void LayoutVideoStrip(const ProjektInfo* project, RECT* area);
  void LayoutDisplays(const ProjektInfo* project, const RECT& area);
  void LayoutHeaderControls(ProjektInfo* project);
  void LayoutDisplayControls(const ProjektInfo* project);
  void AddTipRegion(HeaderButton* control, UINT textId, LONG index);
  void ClearLayoutControls();

  DisplayLayout m_layout{};
  RECT m_client{};
  LONG m_rulerHeight = 0;
  LONG m_headerWidth = 0;
  RECT m_videoStrip{};
  RECT m_videoRects[3]{};
  std::vector<HeaderButton> m_projectButtons;
  std::vector<TrackHeaderControls> m_trackHeaders;
  DisplayControls m_displayControls[3]{};
  HeaderButton m_channelButtons[2]{};
  std::vector<ViewTipRegion> m_tipRegions;
};
