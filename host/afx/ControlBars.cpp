/*
 * Implements the bars around a frame window's client area: toolbars, status bars, dock bars that
 * hold other bars in rows, small floating frames, and the profile records that save the
 * arrangement. Layout runs through WM_SIZEPARENT: a visible, aligned bar computes its size, cuts
 * its strip from the shared rectangle and moves there. Showing and hiding can be postponed as
 * state flags, which the next layout or idle update carries out. Idle updates also refresh buttons
 * and panes through CCmdUI objects. A bar links itself to its frame on creation and must be
 * unhooked from dock bar and frame before it goes away.
 */
#include "host/afx/ControlBars.h"

#include <algorithm>
#include <cstring>

#include "host/afx/App.h"
#include "host/afx/Resources.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)
IMPLEMENT_SERIAL(CDockState, CObject, 1)

namespace {

// Two border widths: bars overlap their neighbours by this much.
constexpr int kBorder2 = 2;
// The room a gripper takes at the start of a docked bar.
constexpr int kGripper = 7;

// Moves a bar to r, given in its parent's client coordinates. The present rectangle is mapped to
// the same coordinates first, so a bar already in place gets no needless move and repaint.
void Reposition(AFX_SIZEPARENTPARAMS* layout, HWND hWnd, const CRect& r) {
  if (!layout->hDWP) return;  // a query moves nothing
  CRect old;
  ::GetWindowRect(hWnd, &old);
  ::MapWindowPoints(nullptr, ::GetParent(hWnd), reinterpret_cast<LPPOINT>(&old), 2);
  if (old != r) ::SetWindowPos(hWnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
}

// The dock bar ids form one run, from the top bar to the floating one, so a range test is enough.
bool IsDockBarId(UINT id) { return id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_FLOAT; }

}  // namespace

// ---- CControlBar -----------------------------------------------------------------------

CControlBar::CControlBar() = default;

// Destroying the window normally runs OnDestroy, which already unhooks the bar. The check of
// m_pDockSite afterwards covers a bar that is attached to a frame but has no window left.
CControlBar::~CControlBar() {
  // Destroyed while this class's handlers still run.
  if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  m_pDockSite = nullptr;
  delete m_pDockContext;
  m_pDockContext = nullptr;
}

// Joins the bar to its frame's bar list. If the parent is not itself a frame, the frame above it
// is used. An owner that was set earlier is kept.
void CControlBar::AttachToFrame(CWnd* pParentWnd) {
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(pParentWnd);
  if (!frame && pParentWnd) frame = pParentWnd->GetParentFrame();
  m_pDockSite = frame;
  if (frame) {
    frame->AddControlBar(this);
    if (!m_hWndOwner) m_hWndOwner = frame->m_hWnd;
  }
  // Bars are laid out in the order they were made, like the platform's
  // children that each go below the ones before.
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CControlBar::SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

// Creates the docking context once; a later call only changes the permitted sides and keeps the
// remembered positions. The destructor deletes the context.
void CControlBar::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle;
  if (!m_pDockContext) m_pDockContext = new CDockContext(this);
  if (!m_hWndOwner) m_hWndOwner = ::GetParent(m_hWnd);
}

// A dock bar answers for itself; an ordinary bar floats exactly when the dock bar holding it does.
BOOL CControlBar::IsFloating() const {
  if (IsDockBar()) return static_cast<const CDockBar*>(this)->m_bFloating;
  return m_pDockBar && m_pDockBar->m_bFloating;
}

// Reports the state the bar is heading for: a pending hide or show outranks the window's actual
// style. Layout and saved state therefore agree with a DelayShow that has not been carried out
// yet.
BOOL CControlBar::IsVisible() const {
  if (m_nStateFlags & delayHide) return FALSE;
  return (m_nStateFlags & delayShow) || (GetStyle() & WS_VISIBLE) != 0;
}

CFrameWnd* CControlBar::GetDockingFrame() const {
  CFrameWnd* frame = GetParentFrame();
  return frame ? frame : m_pDockSite;
}

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

// Records a wish only where it differs from the present state. On a visible bar, DelayShow(FALSE)
// sets delayHide, and a following DelayShow(TRUE) clears it again and sets nothing, so the window
// never flickers.
void CControlBar::DelayShow(BOOL bShow) {
  m_nStateFlags &= ~static_cast<UINT>(delayHide | delayShow);
  bool visible = (GetStyle() & WS_VISIBLE) != 0;
  if (bShow && !visible) m_nStateFlags |= delayShow;
  if (!bShow && visible) m_nStateFlags |= delayHide;
}

// Returns the alignment bits together with the visibility the bar is about to have. In a query (no
// hDWP) the flags stay pending, so the real pass that follows still carries them out.
DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout) {
  DWORD style = (m_dwStyle & CBRS_ALIGN_ANY) | (GetStyle() & WS_VISIBLE);
  if (m_nStateFlags & (delayHide | delayShow)) {
    UINT swp = 0;
    if ((m_nStateFlags & delayHide) && (style & WS_VISIBLE)) swp = SWP_HIDEWINDOW;
    if ((m_nStateFlags & delayShow) && !(style & WS_VISIBLE)) swp = SWP_SHOWWINDOW;
    if (swp) {
      style ^= WS_VISIBLE;  // as it is about to be
      if (lpLayout->hDWP) {
        m_nStateFlags &= ~static_cast<UINT>(delayHide | delayShow);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, swp | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    } else {
      // The window already is as wished, so the flag has nothing left to do.
      m_nStateFlags &= ~static_cast<UINT>(delayHide | delayShow);
    }
  }
  return style;
}

// 32767 stands for "as long as there is room"; OnSizeParent cuts it down to the available size.
// The other direction is 0 here, and derived bars supply their real thickness.
CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  return CSize(bStretch && bHorz ? 32767 : 0, bStretch && !bHorz ? 32767 : 0);
}

// A plain docked request (no length, no MRU width, no commit) takes its direction from the docking
// flags, any other from LM_HORZ. This base version ignores the length.
CSize CControlBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  if (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && (dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZDOCK) != 0);
  return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

// Shrinks rect by the drawn border lines, the bar's own margins and the gripper, leaving room for
// the content. Callers also pass an empty rectangle and read the borders' total from the negative
// size that results.
void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
  if (m_dwStyle & CBRS_BORDER_LEFT) rect.left += kBorder2;
  if (m_dwStyle & CBRS_BORDER_TOP) rect.top += kBorder2;
  if (m_dwStyle & CBRS_BORDER_RIGHT) rect.right -= kBorder2;
  if (m_dwStyle & CBRS_BORDER_BOTTOM) rect.bottom -= kBorder2;
  // Comparing both bits at once means "has a gripper and does not float"; a floating bar is
  // dragged by its frame's caption instead.
  bool gripper = (m_dwStyle & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER;
  if (bHorz) {
    rect.left += m_cxLeftBorder + (gripper ? kGripper : 0);
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
  } else {
    // On a vertical bar the margins turn with it: the left margin, with the gripper, moves to the
    // top, and the top margin to the left.
    rect.left += m_cyTopBorder;
    rect.top += m_cxLeftBorder + (gripper ? kGripper : 0);
    rect.right -= m_cyBottomBorder;
    rect.bottom -= m_cxRightBorder;
  }
}

// Takes this bar's strip out of the rectangle that the bars share. With 0,0,800,600 left and a top
// bar wanting 32767 by 28, the bar gets 0,0,800,28, sizeTotal.cy grows by 28 and the next bar
// finds 0,28,800,600. The order in which bars get the message thus decides who lies outside.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  DWORD style = RecalcDelayShow(layout);
  if ((style & WS_VISIBLE) && (style & CBRS_ALIGN_ANY)) {
    CRect rect(layout->rect);
    CSize avail = rect.Size();
    DWORD mode = layout->bStretch ? LM_STRETCH : 0;
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING))
      mode |= LM_HORZ | LM_MRUWIDTH;
    else if (style & CBRS_ORIENT_HORZ)
      mode |= LM_HORZ | LM_HORZDOCK;
    else
      mode |= LM_VERTDOCK;
    CSize size = CalcDynamicLayout(-1, mode);
    // Trimming also turns the 32767 of a stretched bar into the real length.
    size.cx = std::min(size.cx, avail.cx);
    size.cy = std::min(size.cy, avail.cy);
    if (style & CBRS_ORIENT_HORZ) {
      layout->sizeTotal.cy += size.cy;
      layout->sizeTotal.cx = std::max(layout->sizeTotal.cx, size.cx);
      if (style & CBRS_ALIGN_TOP) {
        layout->rect.top += size.cy;
      } else if (style & CBRS_ALIGN_BOTTOM) {
        // Bottom and right bars sit at the far edge, so their near edge is set back by the bar's
        // size; the common code below then derives the opposite edge from it.
        rect.top = rect.bottom - size.cy;
        layout->rect.bottom -= size.cy;
      }
    } else if (style & CBRS_ORIENT_VERT) {
      layout->sizeTotal.cx += size.cx;
      layout->sizeTotal.cy = std::max(layout->sizeTotal.cy, size.cy);
      if (style & CBRS_ALIGN_LEFT) {
        layout->rect.left += size.cx;
      } else if (style & CBRS_ALIGN_RIGHT) {
        rect.left = rect.right - size.cx;
        layout->rect.right -= size.cx;
      }
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    Reposition(layout, m_hWnd, rect);
  }
  return 0;
}

// Idle time is the second place, next to layout, where a delayed show or hide takes effect. The
// change is made before the visibility test, so a bar that has just appeared gets its items
// updated in the same pass.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  bool visible = (GetStyle() & WS_VISIBLE) != 0;
  UINT swp = 0;
  if ((m_nStateFlags & delayHide) && visible) swp = SWP_HIDEWINDOW;
  if ((m_nStateFlags & delayShow) && !visible) swp = SWP_SHOWWINDOW;
  m_nStateFlags &= ~static_cast<UINT>(delayShow | delayHide);
  if (swp) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, swp | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A visible bar (in a visible dock bar) updates its items through its frame.
  if ((GetStyle() & WS_VISIBLE) && (!m_pDockBar || (m_pDockBar->GetStyle() & WS_VISIBLE))) {
    CFrameWnd* target = dynamic_cast<CFrameWnd*>(GetOwner());
    if (!target) target = GetParentFrame();
    if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  }
  return 0;
}

LRESULT CControlBar::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    // These messages come from child controls or belong to owner drawing. The bar's message map
    // has the first chance, then the owner gets the message unchanged, and its answer is returned
    // to the control.
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
      // What the bar's controls tell it goes on to its owner.
      LRESULT result = 0;
      if (OnWndMsg(nMsg, wParam, lParam, &result)) return result;
      CWnd* owner = GetOwner();
      return owner ? owner->SendMessage(nMsg, wParam, lParam) : 0;
    }
    default: return CWnd::WindowProc(nMsg, wParam, lParam);
  }
}

// Unhooks the bar while its window still exists. The dock bar drops it from its rows and the frame
// from its list, so neither keeps a pointer to a bar that may be deleted next.
void CControlBar::OnDestroy() {
  if (m_pDockBar) {
    m_pDockBar->RemoveControlBar(this);
    m_pDockBar = nullptr;
  }
  if (m_pDockSite) {
    m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
  }
  CWnd::OnDestroy();
}

void CControlBar::PostNcDestroy() {
  // Bars made with new can free themselves with their window. A bar that is a member of another
  // object must have m_bAutoDelete off, as the floating frame does for its dock bar.
  if (m_bAutoDelete) delete this;
}

// Fills a record for saving. The position is relative to the dock bar and is written only for a
// docked bar; the MRU fields are filled only once docking has been enabled.
void CControlBar::GetBarInfo(CControlBarInfo* pInfo) {
  pInfo->m_nBarID = static_cast<UINT>(::GetDlgCtrlID(m_hWnd));
  pInfo->m_pBar = this;
  pInfo->m_bVisible = IsVisible();
  pInfo->m_nMRUWidth = m_nMRUWidth;
  if (m_pDockBar) {
    CRect rect;
    GetWindowRect(&rect);
    m_pDockBar->ScreenToClient(&rect);
    pInfo->m_pointPos = rect.TopLeft();
  }
  if (m_pDockContext) {
    pInfo->m_bDocking = TRUE;
    pInfo->m_uMRUDockID = m_pDockContext->m_uMRUDockID;
    pInfo->m_rectMRUDockPos = m_pDockContext->m_rectMRUDockPos;
    pInfo->m_dwMRUFloatStyle = m_pDockContext->m_dwMRUFloatStyle;
    pInfo->m_ptMRUFloatPos = m_pDockContext->m_ptMRUFloatPos;
  }
}

void CControlBar::SetBarInfo(CControlBarInfo* pInfo, CFrameWnd*) {
  UINT flags = (pInfo->m_bVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // -1 in either coordinate means that no position was saved, so the bar stays where it is.
  if (pInfo->m_pointPos.x == -1 || pInfo->m_pointPos.y == -1) flags |= SWP_NOMOVE;
  m_nMRUWidth = pInfo->m_nMRUWidth;
  SetWindowPos(nullptr, pInfo->m_pointPos.x, pInfo->m_pointPos.y, 0, 0, flags);
  // The call above has just set the visibility, and a leftover delayed show or hide would undo it
  // at the next layout.
  m_nStateFlags &= ~static_cast<UINT>(delayShow | delayHide);
  if (pInfo->m_bDocking && m_pDockContext) {
    m_pDockContext->m_uMRUDockID = pInfo->m_uMRUDockID;
    m_pDockContext->m_rectMRUDockPos = pInfo->m_rectMRUDockPos;
    m_pDockContext->m_dwMRUFloatStyle = pInfo->m_dwMRUFloatStyle;
    m_pDockContext->m_ptMRUFloatPos = pInfo->m_ptMRUFloatPos;
  }
}

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// ---- CToolBar --------------------------------------------------------------------------

namespace {

// Carries the state that a command handler sets over to one toolbar button. m_pOther is the
// toolbar and m_nIndex the button, both filled in by CToolBar::OnUpdateCmdUI. Each change reads
// the button's style, alters the bits concerned and writes it back.
class CToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CToolBar*>(m_pOther);
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~static_cast<UINT>(TBBS_DISABLED);
    // The pressed bit goes too, so a button disabled while held down does not stay drawn as
    // pressed.
    if (!bOn) style = (style | TBBS_DISABLED) & ~static_cast<UINT>(TBBS_PRESSED);
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
  }
  void SetCheck(int nCheck) override {
    auto* bar = static_cast<CToolBar*>(m_pOther);
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~static_cast<UINT>(TBBS_CHECKED | TBBS_INDETERMINATE);
    // 1 is checked and 2 is indeterminate; any other value leaves both bits off.
    if (nCheck == 1) style |= TBBS_CHECKED;
    if (nCheck == 2) style |= TBBS_INDETERMINATE;
    // TBBS_CHECKBOX alters the style part, not just the state, so the first call on an ordinary
    // button makes SetButtonStyle insert it anew.
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCSTR) override {}
};

// A bitmap resource with the button greys in the system's button colours.
HBITMAP LoadSysColorBitmap(LPCSTR name) {
  CBitmap bitmap;
  // Colour mapping is available for numeric ids only; a bitmap given by name is loaded with its
  // own colours.
  if (IS_INTRESOURCE(name)) {
    if (!bitmap.LoadMappedBitmap(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)))) return nullptr;
  } else if (!bitmap.LoadBitmap(name)) {
    return nullptr;
  }
  // Detach keeps the local CBitmap from deleting the handle when it goes out of scope. The caller
  // owns it from here.
  return static_cast<HBITMAP>(bitmap.Detach());
}

}  // namespace

CToolBar::CToolBar() {
  m_cxLeftBorder = m_cxRightBorder = 0;
  m_cyTopBorder = m_cyBottomBorder = 0;
}

// The window goes first, because the control draws from the image bitmap until it is destroyed.
// Doing it here also lets the toolbar's own handlers see the destruction, before the base class
// destructor runs.
CToolBar::~CToolBar() {
  if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder),
                  nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  SetBorders(rcBorders);
  // The CBRS_ bits are the framework's and are kept in m_dwStyle; the rest go to the window. The
  // CCS_ flags added below stop the control from placing itself, which is the layout's task.
  m_dwStyle = dwStyle & CBRS_ALL;
  DWORD style = (dwStyle & ~static_cast<DWORD>(CBRS_ALL)) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                CCS_NORESIZE | dwCtrlStyle;
  if (m_dwStyle & CBRS_TOOLTIPS) style |= TBSTYLE_TOOLTIPS;
  if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  AttachToFrame(pParentWnd);
  // The control needs the size of TBBUTTON before any button is added, so this comes ahead of
  // SetButtons.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // The buttons' commands go to the frame wherever the bar is docked.
  if (m_hWndOwner) SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(m_hWndOwner));
  SetSizes(m_sizeButton, m_sizeImage);
  return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
  Invalidate();
}

// Spreads spare height above and below the buttons. For height 31 and buttons of 22, inside is 27
// and 5 are spare: 2 go above and 3 below. A height without room to spare leaves the borders
// unchanged.
void CToolBar::SetHeight(int cyHeight) {
  int inside = cyHeight - 4;
  if (inside > m_sizeButton.cy) {
    m_cyTopBorder = (inside - m_sizeButton.cy) / 2;
    m_cyBottomBorder = inside - m_sizeButton.cy - m_cyTopBorder;
  }
  Invalidate();
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }

// Reads a toolbar resource: four 16-bit words (version, image width, image height, count), then
// one command id per item. Buttons come first, then sizes, then the bitmap of the same name,
// because SetBitmap divides by the image width that SetSizes stores.
BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR);
  HRSRC res = ::FindResource(module, lpszResourceName, RT_TOOLBAR);
  if (!res) return FALSE;
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, res)));
  DWORD size = ::SizeofResource(module, res);
  if (!data || size < 8) return FALSE;
  // Joins two bytes, low byte first, so the data needs no particular alignment.
  auto word = [data](size_t i) { return static_cast<WORD>(data[2 * i] | (data[2 * i + 1] << 8)); };
  WORD version = word(0), width = word(1), height = word(2), count = word(3);
  // A resource that does not hold what it says is refused.
  if (version != 1 || width == 0 || height == 0 || size < 8u + 2u * count) return FALSE;
  std::vector<UINT> ids(count);
  for (WORD i = 0; i < count; ++i) ids[i] = word(4u + i);
  if (!SetButtons(ids.data(), count)) return FALSE;
  // A button is 7 pixels larger than its image each way, so images of 16 by 15 give buttons of 23
  // by 22.
  SetSizes(CSize(width + 7, height + 7), CSize(width, height));
  return LoadBitmap(lpszResourceName);
}

BOOL CToolBar::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  HBITMAP bitmap = LoadSysColorBitmap(lpszResourceName);
  if (!bitmap) return FALSE;
  // SetBitmap takes over the handle only when it succeeds, so on failure it is deleted here.
  if (!SetBitmap(bitmap)) {
    ::DeleteObject(bitmap);
    return FALSE;
  }
  return TRUE;
}

// On success the toolbar owns the bitmap and frees it in its destructor; on failure it remains the
// caller's. SetSizes must have set a positive image width.
BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell) {
  BITMAP bm{};
  if (!hbmImageWell || !::GetObject(hbmImageWell, sizeof bm, &bm) || m_sizeImage.cx <= 0) return FALSE;
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(hbmImageWell)};
  // The image count follows from the width: a strip 80 wide with images of 16 holds 5.
  if (SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(bm.bmWidth / m_sizeImage.cx), reinterpret_cast<LPARAM>(&add)) < 0)
    return FALSE;
  // Skipped when the same handle is set again, or the bitmap now in use would be deleted.
  if (m_hbmImageWell && m_hbmImageWell != hbmImageWell) ::DeleteObject(m_hbmImageWell);
  m_hbmImageWell = hbmImageWell;
  Invalidate();
  return TRUE;
}

// Replaces all buttons. An id of 0 makes a separator, which uses up no image: ids 100, 0, 101 get
// image 0, a gap and image 1. Without an array, nIDCount blank buttons are added for SetButtonInfo
// to fill in later.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT));
  while (count-- > 0) SendMessage(TB_DELETEBUTTON, 0);
  TBBUTTON button{};
  // -1 means the button has no text.
  button.iString = -1;
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    button.fsState = TBSTATE_ENABLED;
    button.idCommand = lpIDArray ? static_cast<int>(lpIDArray[i]) : 0;
    if (lpIDArray && button.idCommand == 0) {
      button.fsStyle = TBSTYLE_SEP;
      // For a separator, iBitmap holds its width in pixels rather than an image number; CalcLayout
      // relies on that.
      button.iBitmap = (GetStyle() & TBSTYLE_FLAT) ? 6 : 8;
    } else {
      button.fsStyle = TBSTYLE_BUTTON;
      button.iBitmap = lpIDArray ? image++ : 0;
    }
    if (!SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button))) return FALSE;
  }
  m_bDelayedButtonLayout = TRUE;
  return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }

int CToolBar::CommandToIndex(UINT nIDFind) const {
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    TBBUTTON b{};
    if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) &&
        static_cast<UINT>(b.idCommand) == nIDFind)
      return i;
  }
  return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return 0;
  return static_cast<UINT>(b.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect))) ::SetRectEmpty(lpRect);
}

// Packs style and state into one number, style in the low word. The enabled bit is inverted: state
// 0x05 (enabled and checked) becomes 0x01 (checked), and a disabled button shows the bit set. An
// index without a button gives 0.
UINT CToolBar::GetButtonStyle(int nIndex) const {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return 0;
  // TBBS_DISABLED stands for a state without ENABLED.
  return MAKELONG(b.fsStyle, b.fsState ^ TBSTATE_ENABLED);
}

// Undoes the packing of GetButtonStyle. An unchanged button is left alone, so idle updates that
// repeat the same state cause no repainting.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return;
  BYTE style = static_cast<BYTE>(LOWORD(nStyle));
  BYTE state = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
  if (b.fsStyle == style && b.fsState == state) return;
  // A mere state change is sent by command id, without rebuilding the button.
  if (b.fsStyle == style) {
    SendMessage(TB_SETSTATE, static_cast<WPARAM>(b.idCommand), MAKELONG(state, 0));
  } else {
    // A new style is applied by taking the button out and putting it back at the same index, with
    // its id, image and text index kept in b. The widths may now differ, hence the delayed layout
    // flag.
    b.fsStyle = style;
    b.fsState = state;
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
    SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
    m_bDelayedButtonLayout = TRUE;
  }
  CRect r;
  if (SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&r))) InvalidateRect(&r);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  TBBUTTON b{};
  SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
  nID = static_cast<UINT>(b.idCommand);
  nStyle = MAKELONG(b.fsStyle, b.fsState ^ TBSTATE_ENABLED);
  iImage = b.iBitmap;
}

// Replaces id, style, state and image together. The button read first supplies the fields not
// given here, such as its text index.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return;
  b.idCommand = static_cast<int>(nID);
  b.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
  b.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
  b.iBitmap = iImage;
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
  SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
  m_bDelayedButtonLayout = TRUE;
  Invalidate();
}

BOOL CToolBar::SetButtonText(int nIndex, LPCSTR lpszText) {
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b))) return FALSE;
  // The control keeps its strings in a list ended by an empty one.
  std::string text = lpszText ? lpszText : "";
  // This explicit null and the one that ends c_str() form the double terminator that the control
  // expects after the last string.
  text.push_back('\0');
  LRESULT index = SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (index < 0) return FALSE;
  // TB_ADDSTRING returns the index of the new string, and the button refers to its text by that
  // index.
  b.iString = index;
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
  SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
  m_bDelayedButtonLayout = TRUE;
  return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const {
  char buffer[256] = {};
  UINT id = GetItemID(nIndex);
  SendMessage(TB_GETBUTTONTEXT, id, reinterpret_cast<LPARAM>(buffer));
  return CString(buffer);
}

// Computes the toolbar's size from its buttons for a horizontal or a vertical bar. It is more than
// a measurement: it also sends the indent and wrap states to the control, so the buttons are
// arranged for the direction asked about last.
CSize CToolBar::CalcLayout(BOOL bHorz) {
  int n = GetCount();
  bool gripper = (m_dwStyle & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER;
  int indent = m_cxLeftBorder + (gripper && bHorz ? kGripper : 0);
  SendMessage(TB_SETINDENT, static_cast<WPARAM>(indent));
  CSize size;
  if (bHorz) {
    int width = 0;
    for (int i = 0; i < n; ++i) {
      TBBUTTON b{};
      SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
      // Hidden buttons take up no space.
      if (b.fsState & TBSTATE_HIDDEN) continue;
      // Clears the line break that an earlier vertical layout left behind.
      if (b.fsState & TBSTATE_WRAP) SendMessage(TB_SETSTATE, static_cast<WPARAM>(b.idCommand), b.fsState & ~TBSTATE_WRAP);
      width += (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : 8) : m_sizeButton.cx;
      // A drop-down button with an arrow part of its own is wider.
      if ((b.fsStyle & TBSTYLE_DROPDOWN) && (SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS)) width += 12;
    }
    // Example: gripper, no margins, three buttons of 23 and a separator of 8 give an indent of 7
    // and a width of 77, so cx is 7 + 2 + 77 + 2 = 88. With buttons 22 high, cy is 26.
    size.cx = indent + 2 + width + 2 + m_cxRightBorder;
    size.cy = m_cyTopBorder + m_sizeButton.cy + 4 + m_cyBottomBorder;
  } else {
    // Docked at a side: one button per row.
    int rows = 0;
    for (int i = 0; i < n; ++i) {
      TBBUTTON b{};
      SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
      if (b.fsState & TBSTATE_HIDDEN) continue;
      if (!(b.fsState & TBSTATE_WRAP))
        SendMessage(TB_SETSTATE, static_cast<WPARAM>(b.idCommand), b.fsState | TBSTATE_WRAP);
      ++rows;
    }
    // The bar is one button wide, and its margins are swapped as in CalcInsideRect: top and bottom
    // count towards the width, the right one towards the height.
    size.cx = m_sizeButton.cx + 4 + m_cyTopBorder + m_cyBottomBorder;
    size.cy = indent + 2 + rows * m_sizeButton.cy + 2 + m_cxRightBorder;
  }
  m_bDelayedButtonLayout = FALSE;
  return size;
}

// Stretching only lengthens the bar along its direction; the thickness remains the one measured
// from the buttons.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CalcLayout(bHorz);
  if (bStretch) {
    if (bHorz) size.cx = 32767;
    else size.cy = 32767;
  }
  return size;
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  if ((nLength == -1) && !(dwMode & LM_MRUWIDTH) && !(dwMode & LM_COMMIT) &&
      ((dwMode & LM_HORZDOCK) || (dwMode & LM_VERTDOCK)))
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZDOCK) != 0);
  return CalcLayout((dwMode & LM_HORZ) != 0);
}

// Uses one CToolCmdUI for the whole bar and moves its index from button to button. Separators are
// skipped as they have no command. Controls placed on the bar get their update last, through
// UpdateDialogControls.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    TBBUTTON b{};
    SendMessage(TB_GETBUTTON, state.m_nIndex, reinterpret_cast<LPARAM>(&b));
    if (b.fsStyle & TBSTYLE_SEP) continue;
    state.m_nID = static_cast<UINT>(b.idCommand);
    // The bar's own handlers first, then the frame's route.
    if (CWnd::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr)) continue;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// ---- CStatusBar ---------------------------------------------------------------------------

namespace {

// A pane's text is drawn this much inside its borders.
constexpr int kPaneBorder = 6;

// The status bar's counterpart of CToolCmdUI: the same calls change a pane's style or text. A
// checked pane is drawn popped out, which is how key indicators show that they are on.
class CStatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~static_cast<UINT>(SBPS_DISABLED);
    if (!bOn) style |= SBPS_DISABLED;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
  }
  void SetCheck(int nCheck) override {
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~static_cast<UINT>(SBPS_POPOUT);
    if (nCheck) style |= SBPS_POPOUT;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), style);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCSTR lpszText) override {
    static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText);
  }
};

}  // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  m_cxLeftBorder = m_cxRightBorder = 0;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 0;
  m_dwStyle = dwStyle & CBRS_ALL;
  DWORD style = (dwStyle & ~static_cast<DWORD>(CBRS_ALL)) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                CCS_NORESIZE | dwCtrlStyle;
  // A size grip makes sense only if the parent can be resized.
  if (pParentWnd && (pParentWnd->GetStyle() & WS_THICKFRAME)) style |= SBARS_SIZEGRIP;
  if (!CWnd::Create(STATUSCLASSNAME, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  AttachToFrame(pParentWnd);
  return TRUE;
}

// Defines the panes and their first texts. An ordinary id names a string resource, whose width in
// the current font becomes the pane's width. The limit keeps a pane's index within the low byte,
// which it shares with the drawing bits in SetPaneText.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (nIDCount < 0 || nIDCount > 255) return FALSE;
  m_panes.assign(static_cast<size_t>(nIDCount), Pane{});
  BOOL ok = TRUE;
  if (lpIDArray) {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont = nullptr;
    if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) oldFont = ::SelectObject(dc, font);
    for (int i = 0; i < nIDCount; ++i) {
      Pane& p = m_panes[static_cast<size_t>(i)];
      p.nID = lpIDArray[i];
      // Marks the text as not yet sent to the control; UpdateAllPanes sends the marked ones.
      p.nFlags = 1;
      if (p.nID != ID_SEPARATOR) {
        if (!p.strText.LoadString(p.nID)) {
          // A missing string stops the loop, but the font and DC below are still restored and the
          // panes prepared so far are shown. The later ones stay blank.
          ok = FALSE;
          break;
        }
        SIZE extent{};
        ::GetTextExtentPoint32(dc, p.strText, p.strText.GetLength(), &extent);
        p.cxText = extent.cx;
      } else {
        // No indicator: a quarter of the screen; the first one stretches.
        p.cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
        if (i == 0) p.nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
      }
    }
    if (oldFont) ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
  }
  UpdateAllPanes(TRUE, TRUE);
  return ok;
}

// Recomputes the panes' right edges, sends unsent texts, or both. Without a window it does
// nothing.
void CStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText) {
  if (!m_hWnd) return;
  if (bUpdateRects && !m_panes.empty()) {
    CRect rect;
    GetWindowRect(&rect);
    rect.OffsetRect(-rect.left, -rect.top);
    CalcInsideRect(rect, TRUE);
    int borders[3] = {0, 0, 0};
    SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // One gap is added up front because the loop below charges a gap to each pane, while the last
    // pane has none after it.
    int extra = rect.Width() + borders[2];
    int stretchy = 0;
    for (const Pane& p : m_panes) {
      if (p.nStyle & SBPS_STRETCH) ++stretchy;
      extra -= p.cxText + kPaneBorder + borders[2];
    }
    std::vector<int> rights(m_panes.size());
    // Example: width 800, gap 2, no side border, a stretching pane of 200 and one of 40. extra is
    // 802 - 208 - 48 = 546, the first edge is 206 + 546 = 752 and the second 754 + 46 = 800, which
    // fills the bar exactly.
    int right = borders[0];
    for (size_t i = 0; i < m_panes.size(); ++i) {
      const Pane& p = m_panes[i];
      right += p.cxText + kPaneBorder;
      if ((p.nStyle & SBPS_STRETCH) && extra > 0 && stretchy > 0) {
        // Dividing by the stretching panes still to come hands out the remainder as well: 5 pixels
        // over two panes become 2 and then 3.
        int add = extra / stretchy;
        right += add;
        --stretchy;
        extra -= add;
      }
      rights[i] = right;
      right += borders[2];
    }
    SendMessage(SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
  }
  if (bUpdateText) {
    for (size_t i = 0; i < m_panes.size(); ++i)
      if (m_panes[i].nFlags) SetPaneText(static_cast<int>(i), m_panes[i].strText);
  }
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nID == nIDFind) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (nIndex < 0 || nIndex >= GetCount() ||
      !SendMessage(SB_GETRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)))
    ::SetRectEmpty(lpRect);
}

CString CStatusBar::GetPaneText(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return CString();
  return m_panes[static_cast<size_t>(nIndex)].strText;
}

// Stores a pane's text and sends it to the control. With bUpdate off it is only stored and marked,
// to be sent by a later UpdateAllPanes. Null counts as empty text.
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  const char* text = lpszNewText ? lpszNewText : "";
  if (!p.nFlags && p.strText.Compare(text) == 0) return TRUE;  // nothing changes
  p.strText = text;
  if (!bUpdate) {
    p.nFlags = 1;
    return TRUE;
  }
  p.nFlags = 0;
  // The control takes the pane index and the drawing bits in one number. The cast keeps the
  // style's low word and drops the framework's own bits above it.
  WPARAM how = static_cast<WPARAM>(static_cast<WORD>(p.nStyle) | static_cast<UINT>(nIndex));
  // A disabled pane looks empty but keeps its text, so GetPaneText still returns it and enabling
  // the pane brings it back.
  LPCSTR shown = (p.nStyle & SBPS_DISABLED) ? "" : p.strText.GetString();
  SendMessage(SB_SETTEXT, how, reinterpret_cast<LPARAM>(shown));
  return TRUE;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (nIndex < 0 || nIndex >= GetCount()) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  const Pane& p = m_panes[static_cast<size_t>(nIndex)];
  nID = p.nID;
  nStyle = p.nStyle;
  cxWidth = p.cxText;
}

// Sends the text again only for a new style, and recomputes the edges only when the width or the
// stretching changed.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  bool changed = false;
  p.nID = nID;
  if (p.nStyle != nStyle) {
    if ((p.nStyle ^ nStyle) & SBPS_STRETCH) changed = true;
    p.nStyle = nStyle;
    // Without this mark SetPaneText would see the same text, return early, and the new style would
    // not reach the control.
    p.nFlags = 1;
    SetPaneText(nIndex, p.strText);
  }
  if (cxWidth != p.cxText) {
    p.cxText = cxWidth;
    changed = true;
  }
  if (changed) UpdateAllPanes(TRUE, FALSE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nStyle : 0;
}

// Called through CStatusCmdUI at idle time, so an unchanged style returns at once. The new style
// is stored before the edges are recomputed, because UpdateAllPanes reads it from the pane.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(nIndex)];
  if (p.nStyle == nStyle) return;
  bool stretchChanged = ((p.nStyle ^ nStyle) & SBPS_STRETCH) != 0;
  p.nStyle = nStyle;
  if (stretchChanged) UpdateAllPanes(TRUE, FALSE);
  p.nFlags = 1;
  SetPaneText(nIndex, p.strText);
}

// On a horizontal bar the size grip's corner is kept free, so the last pane does not run beneath
// it.
void CStatusBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
  CControlBar::CalcInsideRect(rect, bHorz);
  if (bHorz && m_hWnd && (GetStyle() & SBARS_SIZEGRIP))
    rect.right -= ::GetSystemMetrics(SM_CXVSCROLL) + 2 * ::GetSystemMetrics(SM_CXBORDER);
}

// The height depends on the control's font, so it follows a font change at the next layout.
CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
  TEXTMETRIC tm{};
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ oldFont = nullptr;
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) oldFont = ::SelectObject(dc, font);
  ::GetTextMetrics(dc, &tm);
  if (oldFont) ::SelectObject(dc, oldFont);
  ::ReleaseDC(m_hWnd, dc);
  // Shrinking an empty rectangle gives a negative height equal to the borders. With a top border
  // of 2 alone, Height() is -2, and subtracting it below adds the 2.
  CRect inside;
  CalcInsideRect(inside, bHorz);
  int borders[3] = {0, 0, 0};
  SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  size.cy = tm.tmHeight - tm.tmInternalLeading - 1 + borders[1] * 2 + ::GetSystemMetrics(SM_CYBORDER) * 2 - inside.Height();
  return size;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  CStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(m_panes.size());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = m_panes[state.m_nIndex].nID;
    if (CWnd::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr)) continue;
    // Panes are never disabled for want of a handler.
    state.DoUpdate(pTarget, FALSE);
  }
  UpdateDialogControls(pTarget, FALSE);
}

void CStatusBar::OnSize(UINT, int, int) {
  // The control handles its new size first, and then the panes are fitted to it. The texts are
  // unchanged and need not be sent again.
  Default();
  UpdateAllPanes(TRUE, FALSE);
}

// Setting the window's text means setting the first separator pane, the message area. Without such
// a pane the call fails with -1.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  int index = CommandToIndex(ID_SEPARATOR);
  if (index < 0) return -1;
  return SetPaneText(index, reinterpret_cast<LPCSTR>(lParam)) ? TRUE : -1;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  int index = CommandToIndex(ID_SEPARATOR);
  // wParam is the buffer's size, and 0 leaves no room even for the terminating null.
  if (index < 0 || wParam == 0) return 0;
  CString text = GetPaneText(index);
  lstrcpyn(reinterpret_cast<LPSTR>(lParam), text, static_cast<int>(wParam));
  // Measured after copying, so a text cut to fit the buffer reports the length actually delivered.
  return lstrlen(reinterpret_cast<LPSTR>(lParam));
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) {
  int index = CommandToIndex(ID_SEPARATOR);
  return index < 0 ? 0 : GetPaneText(index).GetLength();
}

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

// ---- CDockBar ------------------------------------------------------------------------------

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {
  m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
  // m_arrBars lists the bars row by row, with a null after each row and one at the very start.
  // Bars A and B in one row and C in the next are stored as null, A, B, null, C, null. Insert,
  // RemoveControlBar and CalcFixedLayout depend on this form.
  m_arrBars.Add(nullptr);
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  AfxRegisterFrameworkClasses();
  if (!CWnd::Create(AFX_WNDCONTROLBAR, nullptr, dwStyle & ~static_cast<DWORD>(CBRS_ALL), CRect(0, 0, 0, 0),
                    pParentWnd, nID))
    return FALSE;
  AttachToFrame(pParentWnd);
  return TRUE;
}

// Null means that the entry is a row's end, not that the index is wrong; a wrong index throws.
CControlBar* CDockBar::GetDockedControlBar(int nPos) const { return static_cast<CControlBar*>(m_arrBars[nPos]); }

int CDockBar::GetDockedCount() const {
  int n = 0;
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
    if (m_arrBars[i]) ++n;
  return n;
}

int CDockBar::GetDockedVisibleCount() const {
  int n = 0;
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
    if (auto* bar = GetDockedControlBar(static_cast<int>(i)); bar && bar->IsVisible()) ++n;
  return n;
}

// Finds the row and the place for a dropped bar from its rectangle and centre, in client
// coordinates, and returns its index. Take null, A, null with A at the left edge and 26 high.
// Centre y 12 with a larger left gives null, A, new, null; y 40 gives null, A, null, new, null; y
// -10 gives null, new, null, A, null.
int CDockBar::Insert(CControlBar* pBarIns, CRect rect, CPoint ptMid) {
  bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  int posInsAfter = 0;
  int width = 0;
  int totalWidth = 0;
  for (int pos = 0; pos < m_arrBars.GetSize(); ++pos) {
    CControlBar* bar = GetDockedControlBar(pos);
    if (bar && bar->IsVisible()) {
      CRect r;
      bar->GetWindowRect(&r);
      ScreenToClient(&r);
      width = std::max(width, horz ? r.Height() : r.Width() - 1);
      // Remembers the last bar that starts before the dropped one, so the new bar goes right
      // behind it.
      if (horz ? rect.left > r.left : rect.top > r.top) posInsAfter = pos;
    } else if (!bar) {
      // The end of a row: the place belongs to it when ptMid lies above its end.
      totalWidth += width - kBorder2;
      width = 0;
      if ((horz ? ptMid.y : ptMid.x) < totalWidth) {
        // Only a centre before the first row matches at index 0, and then the bar needs a row of
        // its own. The cast picks the element overload, as a bare nullptr would fit the array
        // pointer too.
        if (pos == 0) m_arrBars.InsertAt(posInsAfter + 1, static_cast<void*>(nullptr));
        m_arrBars.InsertAt(posInsAfter + 1, pBarIns);
        return posInsAfter + 1;
      }
      posInsAfter = pos;
    }
  }
  // Below every row: a new row.
  m_arrBars.InsertAt(posInsAfter + 1, static_cast<void*>(nullptr));
  m_arrBars.InsertAt(posInsAfter + 1, pBarIns);
  return posInsAfter + 1;
}

// Moves a bar here from wherever it was. With a rectangle, in screen coordinates, the bar goes
// where that falls; without one it gets a new row at the end. The final position comes from the
// layout requested at the end.
void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
  CRect rectBar;
  pBar->GetWindowRect(&rectBar);
  if (pBar->m_pDockBar == this && (lpRect == nullptr || rectBar == *lpRect)) return;
  // The bar takes the side's alignment, with every border.
  DWORD style = pBar->GetBarStyle() & ~static_cast<DWORD>(CBRS_ALIGN_ANY);
  style |= (m_dwStyle & CBRS_ALIGN_ANY) | CBRS_BORDER_ANY;
  if (m_bFloating)
    style |= CBRS_FLOATING;
  else
    style &= ~static_cast<DWORD>(CBRS_FLOATING);
  pBar->SetBarStyle(style);
  if (m_bFloating) {
    // The bar's title is stored on the dock bar, from where the floating frame's RecalcLayout
    // copies it to the caption.
    char title[MAX_PATH];
    pBar->GetWindowText(title, sizeof title);
    AfxSetWindowText(m_hWnd, title);
  }
  // Out of its old place first.
  if (pBar->m_pDockBar) pBar->m_pDockBar->RemoveControlBar(pBar);
  if (lpRect) {
    CRect rect(lpRect);
    ScreenToClient(&rect);
    CPoint mid(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
    Insert(pBar, rect, mid);
    if (pBar->GetParent() != this) pBar->SetParent(this);
    pBar->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // The list already ends with a null, so the bar and one more null make a complete new row.
    m_arrBars.Add(pBar);
    m_arrBars.Add(nullptr);
    if (pBar->GetParent() != this) pBar->SetParent(this);
    // Rows start two border widths outside the client area, so the bars' outer borders fall off
    // the edge.
    pBar->SetWindowPos(nullptr, -kBorder2, -kBorder2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  pBar->m_pDockBar = this;
  // Only real sides are remembered, so that a floating bar still knows where it was last docked.
  if (pBar->m_pDockContext && !m_bFloating) pBar->m_pDockContext->m_uMRUDockID = static_cast<UINT>(GetDlgCtrlID());
  if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
}

// Takes a bar out of the rows and returns FALSE if it was not there. Taking A from null, A, null,
// B, null would leave two nulls side by side, that is an empty row, so one of them goes too.
BOOL CDockBar::RemoveControlBar(CControlBar* pBar) {
  INT_PTR pos = -1;
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
    if (m_arrBars[i] == pBar) pos = i;
  if (pos < 0) return FALSE;
  m_arrBars.RemoveAt(pos);
  // An emptied row loses its end.
  if (pos > 0 && m_arrBars[pos - 1] == nullptr && pos < m_arrBars.GetSize() && m_arrBars[pos] == nullptr)
    m_arrBars.RemoveAt(pos);
  if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
  if (m_hWnd) {
    if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
  }
  // A floating frame without bars goes away.
  if (m_bFloating && GetDockedCount() == 0 && m_hWnd) {
    // Posted rather than sent, so the frame closes only after this call and its callers have
    // finished with the dock bar.
    if (CWnd* frame = GetParent()) frame->PostMessage(WM_CLOSE);
  }
  return TRUE;
}

// Places the visible bars row by row and returns the space they need. Take a horizontal bar with
// two bars of 100 by 26. The first starts at -2, the second at -2 + 100 - 2 = 96, so neighbouring
// borders overlap. The row's end moves y from -2 to 22, which becomes the height before borders
// are added.
CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize fixed = CControlBar::CalcFixedLayout(bStretch, bHorz);
  CRect frameRect;
  if (CWnd* parent = GetParent()) parent->GetClientRect(&frameRect);
  CSize sizeMax = frameRect.Size();
  AFX_SIZEPARENTPARAMS layout{};
  // Reposition only asks whether this is null, so any non-null value makes it move the bars; it is
  // not used as a handle.
  layout.hDWP = &layout;
  CPoint pt(-kBorder2, -kBorder2);
  int width = 0;
  for (int pos = 0; pos < m_arrBars.GetSize(); ++pos) {
    CControlBar* bar = GetDockedControlBar(pos);
    if (bar && bar->IsVisible()) {
      DWORD mode = bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
      // A floating bar that can change shape is measured by its last width instead of as a docked
      // strip.
      if ((bar->m_dwStyle & CBRS_SIZE_DYNAMIC) && (bar->m_dwStyle & CBRS_FLOATING)) mode = LM_HORZ | LM_MRUWIDTH;
      CSize sizeBar = bar->CalcDynamicLayout(-1, mode);
      CRect rect(pt, sizeBar);
      CRect current;
      bar->GetWindowRect(&current);
      ScreenToClient(&current);
      if (bHorz) {
        // A bar keeps its place in the row unless the one before pushes it.
        if (current.left > rect.left && !m_bFloating) rect.OffsetRect(current.left - rect.left, 0);
        // A bar sticking out at the end is pulled back, but not over its predecessor. In a width
        // of 800, a bar of 100 at 750 moves to 702, unless the one before reaches further.
        if (rect.right > sizeMax.cx && !m_bFloating)
          rect.OffsetRect(std::max(sizeMax.cx - rect.Width() + kBorder2, pt.x) - rect.left, 0);
        pt.x = rect.left + sizeBar.cx - kBorder2;
        width = std::max(width, sizeBar.cy);
      } else {
        if (current.top > rect.top && !m_bFloating) rect.OffsetRect(0, current.top - rect.top);
        if (rect.bottom > sizeMax.cy && !m_bFloating)
          rect.OffsetRect(0, std::max(sizeMax.cy - rect.Height() + kBorder2, pt.y) - rect.top);
        pt.y = rect.top + sizeBar.cy - kBorder2;
        width = std::max(width, sizeBar.cx);
      }
      if (rect != current) {
        // Remembers the latest docked place, which is saved with the bar's state.
        if (bar->m_pDockContext && !m_bFloating) bar->m_pDockContext->m_rectMRUDockPos = rect;
        Reposition(&layout, bar->m_hWnd, rect);
      }
    }
    // The width is still 0 at the leading null and after a row whose bars are hidden, so neither
    // takes up space.
    if (!bar && width != 0) {
      // The end of a row.
      if (bHorz) {
        pt.y += width - kBorder2;
        fixed.cx = std::max(fixed.cx, pt.x);
        fixed.cy = std::max(fixed.cy, pt.y);
        pt.x = -kBorder2;
      } else {
        pt.x += width - kBorder2;
        fixed.cx = std::max(fixed.cx, pt.x);
        fixed.cy = std::max(fixed.cy, pt.y);
        pt.y = -kBorder2;
      }
      width = 0;
    }
  }
  // The borders are read from a shrunk empty rectangle again, where right and bottom end up below
  // left and top. They are added only to a side that has contents and is not stretched, so a dock
  // bar without visible bars collapses to nothing.
  CRect inside;
  CalcInsideRect(inside, bHorz);
  if ((!bStretch || !bHorz) && fixed.cx != 0) fixed.cx += -inside.right + inside.left;
  if ((!bStretch || bHorz) && fixed.cy != 0) fixed.cy += -inside.bottom + inside.top;
  return fixed;
}

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam) { return CControlBar::OnSizeParent(wParam, lParam); }

// Describes the rows as a list of control ids, with 0 for a row's end. A docked side has no
// position of its own and records -1, -1; a floating one records its frame's place on the screen.
void CDockBar::GetBarInfo(CControlBarInfo* pInfo) {
  CControlBar::GetBarInfo(pInfo);
  pInfo->m_bDockBar = TRUE;
  pInfo->m_pointPos = CPoint(-1, -1);
  pInfo->m_bDocking = FALSE;
  if (m_bFloating) {
    CRect rect;
    if (CWnd* frame = GetParent()) frame->GetWindowRect(&rect);
    pInfo->m_bFloating = TRUE;
    pInfo->m_bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    pInfo->m_pointPos = rect.TopLeft();
  }
  pInfo->m_arrBarID.RemoveAll();
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
    auto* bar = static_cast<CControlBar*>(m_arrBars[i]);
    UINT id = bar ? static_cast<UINT>(bar->GetDlgCtrlID()) : 0;
    // The array holds pointers, so the id travels as a number inside one.
    pInfo->m_arrBarID.Add(reinterpret_cast<void*>(static_cast<UINT_PTR>(id)));
  }
}

// Rebuilds the rows from the ids that GetBarInfo wrote. The bars must already exist, as they are
// looked up in the frame.
void CDockBar::SetBarInfo(CControlBarInfo* pInfo, CFrameWnd* pFrameWnd) {
  // The bars listed, in rows as listed; ids without a bar are left out.
  for (INT_PTR i = 0; i < pInfo->m_arrBarID.GetSize(); ++i) {
    UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(pInfo->m_arrBarID[i]));
    if (id == 0) {
      // Adds a row's end only after a bar. This absorbs the list's leading 0, since the array
      // starts with a null already, and rows left empty because their bars were not found.
      if (m_arrBars[m_arrBars.GetUpperBound()] != nullptr) m_arrBars.Add(nullptr);
      continue;
    }
    CControlBar* bar = pFrameWnd->GetControlBar(id);
    // A damaged record could name a dock bar, even this one; only ordinary bars may be placed in
    // rows.
    if (!bar || bar == this || bar->IsDockBar()) continue;
    if (bar->m_pDockBar) bar->m_pDockBar->RemoveControlBar(bar);
    DWORD style = bar->GetBarStyle() & ~static_cast<DWORD>(CBRS_ALIGN_ANY | CBRS_FLOATING);
    style |= (m_dwStyle & CBRS_ALIGN_ANY) | CBRS_BORDER_ANY | (m_bFloating ? CBRS_FLOATING : 0);
    bar->SetBarStyle(style);
    if (bar->GetParent() != this) bar->SetParent(this);
    m_arrBars.Add(bar);
    bar->m_pDockBar = this;
  }
  // The list may stop in the middle of a row, but the array must end with a null.
  if (m_arrBars[m_arrBars.GetUpperBound()] != nullptr) m_arrBars.Add(nullptr);
  if (!m_bFloating) {
    UINT flags = (pInfo->m_bVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
                 SWP_NOACTIVATE;
    SetWindowPos(nullptr, 0, 0, 0, 0, flags);
  } else if (CWnd* frame = GetParent()) {
    frame->SetWindowPos(nullptr, pInfo->m_pointPos.x, pInfo->m_pointPos.y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

// ---- CMiniDockFrameWnd ---------------------------------------------------------------------

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) { m_wndDockBar.m_bAutoDelete = FALSE; }

BOOL CMiniDockFrameWnd::Create(CFrameWnd* pParent, DWORD dwBarStyle) {
  m_pDockSiteFrame = pParent;
  // Blocks RecalcLayout while the window and its dock bar are being made, because messages sent
  // during creation could otherwise start a layout too early. Each way out clears it again.
  m_bInRecalcLayout = TRUE;
  AfxRegisterFrameworkClasses();
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | FWS_SNAPTOBARS;
  if (!CreateEx(WS_EX_TOOLWINDOW, AFX_WNDCONTROLBAR, "", style, 0, 0, 0, 0, pParent ? pParent->m_hWnd : nullptr,
                nullptr)) {
    m_bInRecalcLayout = FALSE;
    return FALSE;
  }
  // A floating dock bar knows only two directions: bars that came from the left or right side are
  // laid out vertically, others horizontally.
  DWORD dockStyle = (dwBarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
  dockStyle |= dwBarStyle & CBRS_FLOAT_MULTI;
  // Made in the frame (whose bar list it joins), then moved here.
  if (!m_wndDockBar.Create(pParent, WS_CHILD | WS_VISIBLE | dockStyle, AFX_IDW_DOCKBAR_FLOAT)) {
    m_bInRecalcLayout = FALSE;
    return FALSE;
  }
  m_wndDockBar.SetParent(this);
  m_bInRecalcLayout = FALSE;
  return TRUE;
}

// The caption follows the dock bar's title, which DockControlBar sets from the docked bar.
void CMiniDockFrameWnd::RecalcLayout(BOOL bNotify) {
  if (m_bInRecalcLayout) return;
  CFrameWnd::RecalcLayout(bNotify);
  char title[MAX_PATH];
  m_wndDockBar.GetWindowText(title, sizeof title);
  AfxSetWindowText(m_hWnd, title);
}

void CMiniDockFrameWnd::OnClose() {
  // Closing a floating frame hides its bars.
  for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i) {
    if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(static_cast<int>(i)); bar && m_pDockSiteFrame) {
      bar->ShowWindow(SW_HIDE);
      // The bar is hidden by now, so this sets no flag; it clears a pending show that would bring
      // the bar back.
      bar->DelayShow(FALSE);
    }
  }
  // An empty frame is destroyed, which is how the close posted by RemoveControlBar ends. With bars
  // inside it is only hidden, so they keep their places and can be shown again.
  if (m_wndDockBar.GetDockedCount() == 0)
    DestroyWindow();
  else
    ShowWindow(SW_HIDE);
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

// ---- Saved state ---------------------------------------------------------------------------

namespace {

// The number of records a section may name; more is a damaged file.
constexpr int kMaxSavedBars = 1024;

// Each bar has its own profile section, such as "Main-Bar0" for profile "Main" and index 0.
CString Section(LPCSTR profile, int index) {
  CString s;
  s.Format("%s-Bar%d", profile, index);
  return s;
}

}  // namespace

// Reads one bar's section. The defaults are the values that SaveState leaves out, so a missing
// entry and an ordinary value mean the same, and the two functions must be changed together.
BOOL CControlBarInfo::LoadState(LPCSTR lpszProfileName, int nIndex) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString section = Section(lpszProfileName, nIndex);
  auto get = [&](LPCSTR key, int def) { return static_cast<int>(app->GetProfileInt(section, key, def)); };
  m_nBarID = static_cast<UINT>(get("BarID", 0));
  m_bVisible = get("Visible", TRUE);
  m_bHorz = get("Horz", TRUE);
  m_bFloating = get("Floating", FALSE);
  m_pointPos = CPoint(get("XPos", -1), get("YPos", -1));
  m_nMRUWidth = get("MRUWidth", 32767);
  m_bDocking = get("Docking", 0);
  if (m_bDocking) {
    m_uMRUDockID = static_cast<UINT>(get("MRUDockID", 0));
    m_rectMRUDockPos = CRect(get("MRUDockLeftPos", 0), get("MRUDockTopPos", 0), get("MRUDockRightPos", 0),
                             get("MRUDockBottomPos", 0));
    m_dwMRUFloatStyle = static_cast<DWORD>(get("MRUFloatStyle", 0));
    m_ptMRUFloatPos = CPoint(get("MRUFloatXPos", 0), get("MRUFloatYPos", 0));
  }
  // The count comes from stored data; clamping it keeps a wrong number from causing a huge or
  // negative loop.
  int bars = std::clamp(get("Bars", 0), 0, kMaxSavedBars);
  m_arrBarID.RemoveAll();
  for (int i = 0; i < bars; ++i) {
    CString key;
    key.Format("Bar#%d", i);
    m_arrBarID.Add(reinterpret_cast<void*>(static_cast<UINT_PTR>(static_cast<UINT>(get(key, 0)))));
  }
  // Not stored but derived: a dock bar is known by its id or by having a list of bars.
  m_bDockBar = IsDockBarId(m_nBarID) || bars > 0;
  // An absent section reads as id 0, which reports failure and makes the caller drop the record.
  return m_nBarID != 0;
}

// Writes one bar's section and returns TRUE only if a record was written, so that the caller
// reuses the index otherwise.
BOOL CControlBarInfo::SaveState(LPCSTR lpszProfileName, int nIndex) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString section = Section(lpszProfileName, nIndex);
  // A null entry name deletes the whole section. Otherwise entries left out below because they
  // have their default would keep an old value.
  app->WriteProfileString(section, nullptr, nullptr);
  // A visible docked side with no more than its leading row end holds nothing worth saving, so it
  // gets no record.
  if (m_bDockBar && m_bVisible && !m_bFloating && m_pointPos.x == -1 && m_pointPos.y == -1 &&
      m_arrBarID.GetSize() <= 1)
    return FALSE;
  app->WriteProfileInt(section, "BarID", static_cast<int>(m_nBarID));
  if (!m_bVisible) app->WriteProfileInt(section, "Visible", m_bVisible);
  if (m_bFloating) {
    app->WriteProfileInt(section, "Horz", m_bHorz);
    app->WriteProfileInt(section, "Floating", m_bFloating);
  }
  if (m_pointPos.x != -1) app->WriteProfileInt(section, "XPos", m_pointPos.x);
  if (m_pointPos.y != -1) app->WriteProfileInt(section, "YPos", m_pointPos.y);
  if (m_nMRUWidth != 32767) app->WriteProfileInt(section, "MRUWidth", m_nMRUWidth);
  if (m_bDocking) {
    app->WriteProfileInt(section, "Docking", m_bDocking);
    app->WriteProfileInt(section, "MRUDockID", static_cast<int>(m_uMRUDockID));
    app->WriteProfileInt(section, "MRUDockLeftPos", m_rectMRUDockPos.left);
    app->WriteProfileInt(section, "MRUDockTopPos", m_rectMRUDockPos.top);
    app->WriteProfileInt(section, "MRUDockRightPos", m_rectMRUDockPos.right);
    app->WriteProfileInt(section, "MRUDockBottomPos", m_rectMRUDockPos.bottom);
    app->WriteProfileInt(section, "MRUFloatStyle", static_cast<int>(m_dwMRUFloatStyle));
    app->WriteProfileInt(section, "MRUFloatXPos", m_ptMRUFloatPos.x);
    app->WriteProfileInt(section, "MRUFloatYPos", m_ptMRUFloatPos.y);
  }
  if (m_bDockBar && m_arrBarID.GetSize() > 1) {
    app->WriteProfileInt(section, "Bars", static_cast<int>(m_arrBarID.GetSize()));
    for (INT_PTR i = 0; i < m_arrBarID.GetSize(); ++i) {
      CString key;
      key.Format("Bar#%d", static_cast<int>(i));
      app->WriteProfileInt(section, key, static_cast<int>(reinterpret_cast<UINT_PTR>(m_arrBarID[i])));
    }
  }
  return TRUE;
}

void CDockState::Clear() {
  // The array holds void pointers, so the cast is needed for the right destructor to run and free
  // the record's own id list. The records belong to this object.
  for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) delete static_cast<CControlBarInfo*>(m_arrBarInfo[i]);
  m_arrBarInfo.RemoveAll();
}

CSize CDockState::GetScreenSize() const {
  return CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

void CDockState::LoadState(LPCSTR lpszProfileName) {
  Clear();
  CWinApp* app = AfxGetApp();
  if (!app) return;
  CString summary;
  summary.Format("%s-Summary", lpszProfileName);
  int bars = std::clamp(static_cast<int>(app->GetProfileInt(summary, "Bars", 0)), 0, kMaxSavedBars);
  // The screen size at the time of saving, kept apart from the present one that GetScreenSize
  // reports.
  m_sizeScreen = CSize(static_cast<int>(app->GetProfileInt(summary, "ScreenCX", 0)),
                       static_cast<int>(app->GetProfileInt(summary, "ScreenCY", 0)));
  for (int i = 0; i < bars; ++i) {
    auto* info = new CControlBarInfo;
    if (info->LoadState(lpszProfileName, i))
      m_arrBarInfo.Add(info);
    else
      delete info;
  }
}

// Writes the records and then a summary with their number, which LoadState uses to know how many
// sections to read.
void CDockState::SaveState(LPCSTR lpszProfileName) {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  int index = 0;
  // The index moves on only for records really written, so the sections are numbered without gaps
  // even when empty dock bars are skipped.
  for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i)
    if (static_cast<CControlBarInfo*>(m_arrBarInfo[i])->SaveState(lpszProfileName, index)) ++index;
  CString summary;
  summary.Format("%s-Summary", lpszProfileName);
  app->WriteProfileInt(summary, "Bars", index);
  CSize screen = GetScreenSize();
  app->WriteProfileInt(summary, "ScreenCX", screen.cx);
  app->WriteProfileInt(summary, "ScreenCY", screen.cy);
}
