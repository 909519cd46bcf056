/*
 * Shows the range time window, a small tool window whose rows each hold a label and one time field
 * of the active project. Values enter through the free functions at the end, are formatted there
 * and reach CTimeDisplay::Draw, which repaints only the character cells that differ from the row's
 * stored copy. OnPaint rebuilds the window from that same copy, so the stored cells and the screen
 * must change together. A double click puts an edit control over a row, and CloseEditor writes its
 * value back to the project or drops it. At most one window exists, held in gDisplay, while its
 * placement outlives it and goes to the settings on closing.
 */
#include "trelvo/app/TimeDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/base/Strings.h"
#include "host/user/FontDialogs.h"
#include "host/user/Menus.h"
#include "host/user/Resources.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjektInfo.h"

COLORREF g_TimeDisplayTextColor = RGB(0xD2, 0xD2, 0xD2);
COLORREF g_TimeDisplayBackColor = RGB(0, 0, 0);

namespace {

// Index of this window's entries in the settings arrays TimeDisplayRows and TimeEditMaps.
constexpr int kLargeDisplay = 3;
// Indexed by field kind from 0 to 10, in the same order as kNames. The two tables have to be
// changed together.
constexpr const char* kLabels[11] = {"St.", "Len", "End", "Act", "SI", "SO", "DI", "DO", "Mix", "SP", "DP"};
constexpr const char* kNames[11] = {"Pos",   "Len",    "End",   "Mouse",  "SrcIn", "SrcOut",
                                    "DstIn", "DstOut", "Mixer", "SrcPos", "DstPos"};

// A row's column positions and its copy of what is on the screen. A cell of 0 is empty, and
// zeroing cells makes the next Draw paint every character of its text again.
struct Row {
  int x[kTimeDisplayCells] = {};
  char cells[kTimeDisplayCells] = {};
  int lead = -1;  // leading empty cells of the last text, -1 before the first
};

class CTimeDisplay;
CTimeDisplay* gDisplay = nullptr;
// Kept outside the window object so that closing and reopening within one run returns to the same
// place. The settings are read only for the first opening.
WINDOWPLACEMENT gPlacement{};
bool gPlacementLoaded = false;
long gCellDraws = 0;
char gOwnCaption[64] = "";

int RowCount() {
  // The field count of the large display; a count of 0 lays out as one row.
  return std::clamp<int>(static_cast<int>(g_Settings.TimeDisplayRows[kLargeDisplay]), 1, kTimeDisplayMaxRows);
}
// A kind outside 0 to 10 in the settings falls back to 0, so the result can index the label tables
// without a further check.
LONG RowKind(int row) {
  const LONG k = g_Settings.TimeEditMaps[kLargeDisplay][row];
  return k >= 0 && k <= 10 ? k : 0;
}

// The display stays off the main frame's menu bar and tool bars, so that
// a click there still reaches them: a rectangle that would cover them moves
// down to a little below the top of the frame's client area (a window
// manager's frame may be taller than ours).
void KeepOffFrameBars(RECT& n) {
  if (!g_MainFrame || !g_MainFrame->m_hWnd || !g_MainFrame->m_hWndMDIClient) return;
  RECT frame{}, client{};
  ::GetWindowRect(g_MainFrame->m_hWnd, &frame);
  ::GetWindowRect(g_MainFrame->m_hWndMDIClient, &client);
  // Moves the window only if it overlaps the frame's width and reaches into the part above the
  // client area. With client.top at 120, a window from 22 to 86 moves down by 120 + 8 - 22 = 106,
  // to 128 to 192.
  if (n.right > frame.left && n.left < frame.right && n.top < client.top && n.bottom > frame.top)
    ::OffsetRect(&n, 0, client.top + 8 - n.top);
}

class CTimeDisplay : public CDialog {
 public:
  Row rows[kTimeDisplayMaxRows];
  CFont font;
  LOGFONT fontDesc{};
  // The open edit control, owned by this window; null means no row is being edited. It changes
  // together with editedRow, which is -1 in that case.
  CSmpteEdit* editor = nullptr;
  int editedRow = -1;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (!gPlacementLoaded) {
      gPlacement.length = sizeof gPlacement;
      GetWindowPlacement(&gPlacement);
      RECT work{};
      ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
      const LONG* r = g_Settings.TimeWindowRect;
      // A stored rectangle without width or height counts as not set. The default then sits at the
      // top right: with a work area ending at 1920 it spans 1700 to 1910.
      const bool set = r[2] > r[0] && r[3] > r[1];
      gPlacement.rcNormalPosition = set ? RECT{r[0], r[1], r[2], r[3]}
                                        : RECT{work.right - 220, 22, work.right - 10, 86};
      gPlacementLoaded = true;
    }
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT& n = gPlacement.rcNormalPosition;
    // The window is shifted and keeps its size: with a work area ending at 1080, 1000 to 1100
    // becomes 980 to 1080. Left and top are corrected after right and bottom, so a window larger
    // than the work area keeps its upper left corner visible.
    if (n.bottom > work.bottom) {
      n.top -= n.bottom - work.bottom;
      n.bottom = work.bottom;
    }
    if (n.right > work.right) {
      n.left -= n.right - work.right;
      n.right = work.right;
    }
    // Nor may it start off the desktop's left or top edge.
    if (n.left < work.left) {
      n.right += work.left - n.left;
      n.left = work.left;
    }
    if (n.top < work.top) {
      n.bottom += work.top - n.top;
      n.top = work.top;
    }
    KeepOffFrameBars(n);
    gPlacement.showCmd = SW_SHOWNOACTIVATE;
    SetWindowPlacement(&gPlacement);
    Layout();
    return TRUE;
  }
  // Enter and Escape reach a dialog as OK and Cancel, and the base handlers would end it. Both are
  // emptied so that only WM_CLOSE closes the window.
  void OnOK() override {}
  void OnCancel() override {}
  // The window is modeless and was made with new, so it deletes itself after its last message.
  // gDisplay is compared first because OnClose has normally cleared it already.
  void PostNcDestroy() override {
    CloseEditor(false);
    if (gDisplay == this) gDisplay = nullptr;
    delete this;
  }
  // Without an open editor, keys pressed here act as if typed in the active project's view. The
  // space key is left out of the key-down branch so that it still produces the WM_CHAR handled
  // above it. While an editor is open, everything goes the normal way.
  BOOL PreTranslateMessage(MSG* m) override {
    if (!editor && m->message == WM_CHAR && m->wParam == ' ') {
      MySpace(GetActiveProject(), 0);
      return TRUE;
    }
    if (!editor && (m->message == WM_KEYDOWN || m->message == WM_KEYUP)) {
      ProjektInfo* p = GetActiveProject();
      if (p && GetProjectView(p) && m->wParam != VK_SPACE) {
        if (m->message == WM_KEYDOWN)
          DoKeyDown(p, static_cast<UINT>(m->wParam), LOWORD(m->lParam), HIWORD(m->lParam), m->hwnd);
        else
          DoKeyUp(p, static_cast<UINT>(m->wParam), LOWORD(m->lParam), HIWORD(m->lParam));
        return TRUE;
      }
    }
    return CDialog::PreTranslateMessage(m);
  }

  int RowHeightForClicks() const {
    CRect c;
    GetClientRect(&c);
    // The minimum of 1 keeps the division in OnLButtonDblClk from failing when the window is lower
    // than its row count.
    return std::max(1, c.Height() / RowCount());
  }
  // Row positions follow from the font. Layout makes the font 1.2 times the row height, and 0.8333
  // undoes that: 2 rows in 100 pixels give a font height of 60 and a step of 50. A tenth of the
  // font height is then taken off, so row 0 starts at -6.
  int RowTop(int r) const {
    const double h = std::abs(fontDesc.lfHeight);
    return static_cast<int>(r * h * 0.8333333 - static_cast<int>(h) / 10);
  }

  // Fits columns and font to the client area, at opening and after each size change. An open
  // editor is dropped without applying, as its position belongs to the old layout.
  void Layout() {
    CloseEditor(false);
    CRect c;
    GetClientRect(&c);
    const int count = RowCount();
    for (int r = 0; r < count; ++r)
      for (int i = 0; i < kTimeDisplayCells; ++i) rows[r].x[i] = i * (c.Width() / kTimeDisplayCells);
    LOGFONT lf{};
    lf.lfHeight = static_cast<LONG>(c.Height() * 1.2 / count);
    lf.lfWidth = static_cast<LONG>(c.Width() * 0.052083333);
    lf.lfWeight = FW_NORMAL;
    host::CopyBounded(lf.lfFaceName, sizeof lf.lfFaceName,
                      g_Settings.TimeWindowFontName[0] ? g_Settings.TimeWindowFontName : "Arial");
    CFont made;
    // The new font is made in a local object first, so the old one survives if the height is 0 or
    // creation fails.
    if (lf.lfHeight > 0 && made.CreateFontIndirect(&lf)) {
      font.DeleteObject();
      font.Attach(made.Detach());
      fontDesc = lf;
      SetFont(&font, FALSE);
    }
    // The values are not painted again here. Rows show only their labels until the next Draw fills
    // the cells.
    for (Row& row : rows) std::memset(row.cells, 0, sizeof row.cells);
    Invalidate(TRUE);
    UpdateWindow();
  }

  // The font dialog on the current font; a confirmed face is made at the
  // window's size (1.4 times the row height) and kept in the settings.
  void ChooseDisplayFont() {
    LOGFONT lf = fontDesc;
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = m_hWnd;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    if (::ChooseFont(&cf)) {
      CRect c;
      GetClientRect(&c);
      lf.lfHeight = static_cast<LONG>(c.Height() * 1.4 / RowCount());
      lf.lfWidth = static_cast<LONG>(c.Width() * 0.052083333);
      CFont made;
      if (lf.lfHeight > 0 && made.CreateFontIndirect(&lf)) {
        font.DeleteObject();
        font.Attach(made.Detach());
        fontDesc = lf;
        SetFont(&font, FALSE);
        host::CopyBounded(g_Settings.TimeWindowFontName, sizeof g_Settings.TimeWindowFontName, lf.lfFaceName);
      }
    }
    // Runs after a cancelled dialog too, so the caller has to refresh the digits in either case,
    // as OpenTimeDisplayFontDialog does.
    for (Row& row : rows) std::memset(row.cells, 0, sizeof row.cells);
    Invalidate(TRUE);
    UpdateWindow();
  }

  void OnPaint() {
    CPaintDC dc(this);
    CRect c;
    GetClientRect(&c);
    dc.FillSolidRect(&c, g_TimeDisplayBackColor);
    dc.SetTextColor(g_TimeDisplayTextColor);
    dc.SetBkColor(g_TimeDisplayBackColor);
    dc.SetTextAlign(TA_TOP | TA_LEFT);
    CFont* old = font.m_hObject ? dc.SelectObject(&font) : nullptr;
    for (int r = 0; r < RowCount(); ++r) {
      const char* label = TimeFieldLabel(RowKind(r));
      dc.TextOut(rows[r].x[0], RowTop(r), label, static_cast<int>(std::strlen(label)));
      // Starts behind the label because Draw also stores the label's letters in the first cells;
      // they were just painted as one string.
      for (int i = static_cast<int>(std::strlen(label)); i < kTimeDisplayCells; ++i)
        if (rows[r].cells[i]) dc.TextOut(rows[r].x[i], RowTop(r), &rows[r].cells[i], 1);
    }
    if (old) dc.SelectObject(old);
  }

  void ClearRow(int r) {
    std::memset(rows[r].cells, 0, sizeof rows[r].cells);
    Invalidate(TRUE);
    UpdateWindow();
  }

  // Paints the text right-aligned into the first row set to this kind. Nothing happens if no row
  // shows the kind or that row is being edited. With forced, cells are painted even when their
  // copy already matches.
  void Draw(const char* text, LONG kind, bool forced) {
    int r = 0;
    while (r < RowCount() && RowKind(r) != kind) ++r;
    if (r >= RowCount() || (editor && editedRow == r)) return;
    char t[kTimeDisplayCells + 1];
    // A longer text is cut to the number of cells, which keeps n, the count of cells before the
    // text, from going negative.
    host::CopyBounded(t, sizeof t, text ? text : "");
    const int len = static_cast<int>(std::strlen(t));
    const int n = kTimeDisplayCells - len;
    Row& row = rows[r];
    const char* label = TimeFieldLabel(kind);
    const int labelLen = static_cast<int>(std::strlen(label));
    CClientDC dc(this);
    if (!font.m_hObject) return;
    CFont* old = dc.SelectObject(&font);
    if (!old) return;
    dc.SetTextColor(g_TimeDisplayTextColor);
    dc.SetBkColor(g_TimeDisplayBackColor);
    dc.SetBkMode(OPAQUE);
    dc.SetTextAlign(TA_TOP | TA_LEFT);
    // The whole row is wiped if the new text starts further right than the last, if a colon
    // remains in cell 5 ahead of the text, or if the cell just before the text is still filled.
    // For example, a text with 5 leading cells followed by one with 12 clears the row.
    if (!forced && ((row.lead >= 0 && row.lead < n) || (n >= 6 && row.cells[5] == ':') ||
                    (n >= 2 && labelLen < n && row.cells[n - 1] != 0)))
      ClearRow(r);
    CRect c;
    GetClientRect(&c);
    // Kind 8 and a text that has become empty clear the row's full band in one fill, so no
    // cell-by-cell erasing follows.
    if (kind == 8 || (len == 0 && row.lead >= 0 && row.lead < n)) {
      CRect band(0, RowTop(r), c.right, RowTop(r + 1));
      dc.FillSolidRect(&band, g_TimeDisplayBackColor);
      std::memset(row.cells, 0, sizeof row.cells);
    } else {
      for (int i = labelLen; i < n; ++i)
        if (row.cells[i] || forced) {
          // The space erases the old character only because the background mode is OPAQUE.
          dc.TextOut(row.x[i], RowTop(r), " ", 1);
          row.cells[i] = 0;
          ++gCellDraws;
        }
    }
    // For a running time usually few cells differ: going from "00:00:01:05" to "00:00:01:06"
    // paints one character.
    for (int i = 0; i < len; ++i)
      if (row.cells[n + i] != t[i] || forced) {
        dc.TextOut(row.x[n + i], RowTop(r), &t[i], 1);
        row.cells[n + i] = t[i];
        ++gCellDraws;
      }
    // The label is painted last and wins where a long text reaches into its cells. Storing its
    // letters makes those text cells count as changed next time.
    dc.TextOut(row.x[0], RowTop(r), label, labelLen);
    for (int i = 0; i < labelLen && i < kTimeDisplayCells; ++i) row.cells[i] = label[i];
    row.lead = n;
    dc.SelectObject(old);
  }

  // Ends editing, with apply deciding whether the value reaches the project. The members are
  // cleared first because destroying the control can send EN_KILLFOCUS, which leads back here and
  // must find no editor. The value has to be read before the control is destroyed.
  void CloseEditor(bool apply) {
    CSmpteEdit* e = editor;
    if (!e) return;
    editor = nullptr;
    const int row = editedRow;
    editedRow = -1;
    ProjektInfo* p = GetActiveProject();
    const LONG value = apply && p ? e->GetValue() : kSmpteUnknown;
    e->DestroyWindow();
    delete e;
    if (apply && p && value != kSmpteUnknown) SetTimeFieldValue(p, RowKind(row), value);
    // Draw left the edited row alone while the editor was open, so its digits are brought up to
    // date now.
    if (p) RefreshTimeDisplayDigits(p, 0);
  }

  void OnLButtonDblClk(UINT, CPoint point) {
    ProjektInfo* p = GetActiveProject();
    if (!p) return;
    CloseEditor(true);
    const int h = RowHeightForClicks();
    // Integer division can leave pixels below the last row: 100 pixels in 3 rows give h = 33, and
    // y = 99 would be row 3. The clamp makes it row 2.
    const int row = std::clamp(point.y / h, 0, RowCount() - 1);
    const LONG kind = RowKind(row);
    const LONG value = TimeFieldValue(p, kind);
    // A negative value means the field has nothing to edit at the moment, so no editor opens.
    if (value < 0) return;
    CRect c;
    GetClientRect(&c);
    // The editor begins at 3/16 of the width, leaving the label visible: at 320 pixels that is x =
    // 60.
    const CRect place(c.Width() * 3 / 16, static_cast<int>(h * row - h * 0.2), c.right, h * (row + 1));
    auto* e = new CSmpteEdit;
    if (!e->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT | ES_MULTILINE | WS_TABSTOP, place, this,
                   IDC_TIME_DISPLAY_EDITOR)) {
      delete e;
      return;
    }
    // Set only after Create has succeeded. OnCommand tests this member, so notifications sent
    // during creation are passed to the base class.
    editor = e;
    editedRow = row;
    e->Setup(p, value, 0x3A | (kind == TIME_FIELD_LENGTH ? DWORD{SEF_DURATION} : DWORD{0}), &font);
    e->SetFocus();
  }
  void OnLButtonDown(UINT, CPoint) { CloseEditor(true); }
  void OnNcLButtonDown(UINT nHitTest, CPoint point) {
    CloseEditor(true);
    CDialog::OnNcLButtonDown(nHitTest, point);
  }
  // A right click drops an open edit, unlike a left click, which applies it. The menu's owner is
  // the main frame, so the chosen command arrives there and not in this window.
  void OnRButtonDown(UINT, CPoint point) {
    CloseEditor(false);
    EnsureViewMenuResourcesForDisplay();
    HMENU menu = ::LoadMenu(nullptr, "POPUP_TIMEDISPLAY");
    if (!menu) return;
    HMENU popup = ::GetSubMenu(menu, 0);
    if (popup) {
      ApplyMenuConfig(popup);
      POINT at = point;
      ClientToScreen(&at);
      ::TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x - 10, at.y - 22, 0, GetMainFrameWindow(),
                       nullptr);
    }
    ::DestroyMenu(menu);
  }
  void OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    if (m_hWnd) Layout();
  }
  void OnClose() {
    // Placement must be saved while the window and gDisplay still exist. DestroyWindow ends in
    // PostNcDestroy, which deletes this object, so no member may be used after it.
    UpdateTimeDisplayWindow(true);
    gDisplay = nullptr;
    DestroyWindow();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == IDC_TIME_DISPLAY_EDITOR && editor) {
      // Enter and Escape are recognised through the editor's flags at EN_CHANGE: the first applies
      // the value, the second drops it. Losing the focus applies it as well.
      if (HIWORD(wParam) == EN_CHANGE) {
        const DWORD f = editor->GetFlags();
        if (f & SEF_ENTER_PRESSED) CloseEditor(true);
        else if (f & SEF_ESCAPE_PRESSED) CloseEditor(false);
        return TRUE;
      }
      if (HIWORD(wParam) == EN_KILLFOCUS) {
        CloseEditor(true);
        return TRUE;
      }
    }
    return CDialog::OnCommand(wParam, lParam);
  }

  static void EnsureViewMenuResourcesForDisplay();
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTimeDisplay, CDialog)
  ON_WM_PAINT()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONDOWN()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_SIZE()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

void RegisterResources() {
  // Both opening the window and its context menu call this function; the flag lets the dialog and
  // the menu be registered once.
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(IDD_TIME_DISPLAY, "Range Time Display",
                                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
                                                      186, 94);
    d.exStyle = WS_EX_TOOLWINDOW;
    d.font = "MS Sans Serif";
    // This item also stores the alternative window title, which SetTimeDisplayCaption reads from
    // it.
    d.items.push_back({"STATIC", "Object Time Display", static_cast<int>(IDC_TIME_DISPLAY_OBJECT_CAPTION), 0, 0,
                       80, 8, SS_LEFT});
    host::RegisterDialog(nullptr, d);

    using I = host::MenuItemResource;
    auto item = [](const char* t, UINT id) { return I{t, id, 0, {}}; };
    std::vector<I> units = {item("&Samples", 32884),          item("&Milliseconds", 32885),
                            item("Hours/Min/Sec", 33673),     item("SMPTE", 32886),
                            item("SMPTE/M&illiseconds", 33505), item("&Bars/Beats", 32889),
                            item("&CD MSF", 33152),           item("Feet and Frames 16 mm (40 fpf)", 33586),
                            item("Feet and Frames 35 mm (16 fpf)", 33587)};
    host::MenuResource m;
    m.name = "POPUP_TIMEDISPLAY";
    m.items.push_back(
        {"POPUP_TIMEDISPLAY", 0, MF_POPUP,
         {item("Range E&ditor...", 32937), item("Time Display Background Color...", 33142),
          item("Time Display Font Color...", 33143), item("Reset all colors to default", 33588),
          I{"", 0, MF_SEPARATOR, {}}, item("Font for &Time Display...", 33141),
          I{"Units of &Measurement", 0, MF_POPUP, units},
          I{"Number of Rows", 0, MF_POPUP,
            {item("1", 33354), item("2", 33355), item("3", 33356), item("4", 33357), item("5", 33793)}},
          I{"Actual Field", 0, MF_POPUP,
            {item("Position/Range Start", 33785), item("Range Length", 33786), item("Range End", 33787),
             item("Mouse Position (not editable)", 33788), item("Mixer Value (not editable)", 33794)}}}});
    host::RegisterMenu(nullptr, m);
  });
}

void CTimeDisplay::EnsureViewMenuResourcesForDisplay() { RegisterResources(); }

// Only the active project may write to the display; calls for others are dropped without a
// message.
bool ForCurrent(ProjektInfo* project) { return gDisplay && gDisplay->m_hWnd && project && project == GetActiveProject(); }

}  // namespace

const char* TimeFieldLabel(LONG kind) { return kind >= 0 && kind <= 10 ? kLabels[kind] : ""; }
const char* TimeFieldName(LONG kind) { return kind >= 0 && kind <= 10 ? kNames[kind] : ""; }

// Leaves out empty when the field has no value, that is, when TimeFieldShownValue is negative. A
// null or zero-sized buffer is left untouched.
void TimeFieldText(ProjektInfo* project, LONG kind, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  const LONG value = TimeFieldShownValue(project, kind);
  if (value < 0) return;
  char text[64];
  FormatPosition(project, value, text, kind == TIME_FIELD_LENGTH ? 1 : 0, 0);
  host::CopyBounded(out, size, text);
}

void ShowTimeDisplay() {
  if (gDisplay) return;
  RegisterResources();
  CWnd* main = AfxGetMainWnd();
  auto* d = new CTimeDisplay;
  gDisplay = d;
  if (!d->Create(IDD_TIME_DISPLAY, main)) {
    gDisplay = nullptr;
    delete d;
    return;
  }
  gCellDraws = 0;
  // Resets lead to -1, which Layout does not do, and also the column positions. Layout must
  // therefore follow before anything is drawn.
  for (Row& r : d->rows) r = Row{};
  d->ShowWindow(SW_SHOWNOACTIVATE);
  d->Layout();
  DrawTimeDisplayField("00:00:00:00", 0, false);
  // The focus goes back to the main frame, so opening the display does not interrupt work there.
  if (main) main->SetFocus();
}

void CloseTimeDisplay() {
  // Sent, not posted, so OnClose has finished and the placement is saved when this returns.
  if (gDisplay && gDisplay->m_hWnd) gDisplay->SendMessage(WM_CLOSE, 0, 0);
}

bool UpdateTimeDisplayWindow(bool save) {
  if (!gDisplay || !gDisplay->m_hWnd) return false;
  if (save) {
    gPlacement.length = sizeof gPlacement;
    gDisplay->GetWindowPlacement(&gPlacement);
    const RECT& n = gPlacement.rcNormalPosition;
    g_Settings.TimeWindowRect[0] = n.left;
    g_Settings.TimeWindowRect[1] = n.top;
    g_Settings.TimeWindowRect[2] = n.right;
    g_Settings.TimeWindowRect[3] = n.bottom;
  }
  return true;
}

void OpenTimeDisplayFontDialog() {
  if (!GetTimeDisplayWindow()) ShowTimeDisplay();
  // The second test catches a window that could not be created.
  if (!GetTimeDisplayWindow()) return;
  gDisplay->ChooseDisplayFont();
  // The emptied cells show the project's times again at once.
  if (ProjektInfo* p = GetActiveProject()) RefreshTimeDisplayDigits(p, 0);
}

LOGFONT TimeDisplayFont() { return gDisplay && gDisplay->m_hWnd ? gDisplay->fontDesc : LOGFONT{}; }

CWnd* GetTimeDisplayWindow() { return gDisplay && gDisplay->m_hWnd ? gDisplay : nullptr; }

void SetTimeDisplayCaption(bool object) {
  if (!gDisplay || !gDisplay->m_hWnd) return;
  // The window's own title is read before the first change, since it could not be recovered from
  // the window afterwards.
  if (!gOwnCaption[0]) gDisplay->GetWindowText(gOwnCaption, sizeof gOwnCaption);
  if (object) {
    char text[64] = "";
    gDisplay->GetDlgItemText(IDC_TIME_DISPLAY_OBJECT_CAPTION, text, sizeof text);
    gDisplay->SetWindowText(text);
  } else {
    gDisplay->SetWindowText(gOwnCaption);
  }
}

void DrawTimeDisplayField(const char* text, LONG kind, bool forced) {
  if (gDisplay && gDisplay->m_hWnd) gDisplay->Draw(text, kind, forced);
}

void SetTimeDisplayPosition(ProjektInfo* project, LONG samples, LONG kind) {
  if (!ForCurrent(project)) return;
  if (samples < 0) {
    DrawTimeDisplayField("", kind, false);
    return;
  }
  char text[64];
  FormatPosition(project, samples, text, kind == TIME_FIELD_LENGTH ? 1 : 0, 1);
  const size_t len = std::strlen(text);
  // In the milliseconds format the unit is cut off, so "1234 ms" is shown as "1234".
  if (project->pi_TimeFormat == TF_MILLISECONDS && len >= 3 && std::strcmp(text + len - 3, " ms") == 0)
    text[len - 3] = 0;
  DrawTimeDisplayField(text, kind, false);
}

void SetTimeDisplayText(ProjektInfo* project, const char* text, LONG kind) {
  if (ForCurrent(project)) DrawTimeDisplayField(text, kind, true);
}

void RefreshTimeDisplayDigits(ProjektInfo* project, DWORD flags) {
  if (!ForCurrent(project)) return;
  // The full repaint needs flags of 0 or both bits of 0xA: 0xB qualifies, 0x8 alone does not. The
  // fields below are updated either way.
  if (flags == 0 || (flags & 0xA) == 0xA) {
    for (Row& r : gDisplay->rows) std::memset(r.cells, 0, sizeof r.cells);
    gDisplay->Invalidate(TRUE);
    gDisplay->UpdateWindow();
  }
  SetTimeDisplayPosition(project, TimeFieldShownValue(project, TIME_FIELD_START), TIME_FIELD_START);
  const RangeInfo& r = project->pi_RangeInfo;
  // Without a range, length and end are blanked instead of showing a zero length.
  if (r.ri_Left == r.ri_Right) {
    SetTimeDisplayText(project, "", TIME_FIELD_LENGTH);
    SetTimeDisplayText(project, "", TIME_FIELD_END);
  } else {
    SetTimeDisplayPosition(project, TimeFieldValue(project, TIME_FIELD_END), TIME_FIELD_END);
    SetTimeDisplayPosition(project, TimeFieldValue(project, TIME_FIELD_LENGTH), TIME_FIELD_LENGTH);
  }
  char text[64];
  for (LONG k : {4, 5, 6, 7, 9, 10}) {
    TimeFieldText(project, k, text, sizeof text);
    SetTimeDisplayText(project, text, k);
  }
  // Kinds 3 and 8, the mouse and mixer fields, get no value in this function, so they are blanked
  // until something else sets them.
  SetTimeDisplayText(project, "", 3);
  SetTimeDisplayText(project, "", 8);
}

// Returns the row's stored characters with empty cells as spaces, or an empty string if there is
// no display or the row is out of range.
std::string TimeDisplayRowCells(int row) {
  std::string s;
  if (!gDisplay || row < 0 || row >= kTimeDisplayMaxRows) return s;
  for (char c : gDisplay->rows[row].cells) s += c ? c : ' ';
  return s;
}
long TimeDisplayCellDraws() { return gCellDraws; }
int TimeDisplayRowCount() { return RowCount(); }
