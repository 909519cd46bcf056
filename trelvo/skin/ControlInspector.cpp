/*
 * Shows the properties of one skinned control in a modal dialog whose template is built in memory
 * instead of coming from a resource file. The constructor makes sure the template is registered,
 * OnInitDialog fills the text fields once, and OnPaint draws the preview anew on each repaint. The
 * control is held by a plain pointer and read at both times, so it must outlive the dialog.
 */
#include "trelvo/skin/ControlInspector.h"

#include <cstdio>
#include <mutex>

#include "host/user/Controls.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/skin/SkinWindow.h"

namespace {

void RegisterTemplate() {
  constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
  host::DialogResource d =
      host::MakeDialogResource(IDD_SCTRL_PROPERTIES, "Control Properties", host::kModalDialogStyle, 240, 172);
  // The captions share the id -1 because nothing looks them up. The value fields start empty and
  // OnInitDialog fills them by their ids.
  d.items = {
      {"STATIC", "", IDC_SCTRL_PREVIEW, 7, 7, 226, 80, SS_BLACKFRAME | WS_VISIBLE},
      {"STATIC", "Name:", -1, 7, 94, 34, 9, kText},
      {"STATIC", "", IDC_SCTRL_NAME, 42, 94, 78, 9, kText},
      {"STATIC", "Kind:", -1, 124, 94, 40, 9, kText},
      {"STATIC", "", IDC_SCTRL_KIND, 166, 94, 67, 9, kText},
      {"STATIC", "Id:", -1, 7, 106, 34, 9, kText},
      {"STATIC", "", IDC_SCTRL_ID, 42, 106, 78, 9, kText},
      {"STATIC", "Index:", -1, 124, 106, 40, 9, kText},
      {"STATIC", "", IDC_SCTRL_INDEX, 166, 106, 67, 9, kText},
      {"STATIC", "Column:", -1, 7, 118, 34, 9, kText},
      {"STATIC", "", IDC_SCTRL_COLUMN, 42, 118, 78, 9, kText},
      {"STATIC", "Position:", -1, 124, 118, 40, 9, kText},
      {"STATIC", "", IDC_SCTRL_POSITION, 166, 118, 67, 9, kText},
      {"STATIC", "Parent:", -1, 7, 130, 34, 9, kText},
      {"STATIC", "", IDC_SCTRL_PARENT, 42, 130, 78, 9, kText},
      {"STATIC", "Size:", -1, 124, 130, 40, 9, kText},
      {"STATIC", "", IDC_SCTRL_SIZE, 166, 130, 67, 9, kText},
      {"BUTTON", "OK", IDOK, 179, 151, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
  };
  host::RegisterDialog(nullptr, d);
}

void EnsureTemplate() {
  static std::once_flag once;
  // However many inspectors are opened, and on whichever thread, the template is registered a
  // single time.
  std::call_once(once, RegisterTemplate);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSctrlProperties, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CSctrlProperties::CSctrlProperties(SctrlControl* control, CWnd* parent)
    : CDialog(IDD_SCTRL_PROPERTIES, parent), m_control(control) {
  // The base class only has the template's number so far, so registering here is early enough for
  // the dialog to be created from it.
  EnsureTemplate();
}

SkinBitmap* CSctrlProperties::PreviewBitmap(const SctrlControl* c) {
  if (!c) return nullptr;
  if (c->bitmaps[0]) return c->bitmaps[0];
  // Only the direct parent is asked, not its ancestors; without a picture in either place the
  // result is null and the preview stays empty.
  return c->parent ? c->parent->bitmaps[0] : nullptr;
}

BOOL CSctrlProperties::OnInitDialog() {
  CDialog::OnInitDialog();
  const SctrlControl* c = m_control;
  if (!c) return TRUE;
  const SkinWindowEntry* e = c->window ? FindSkinWindow(c->window->hwnd) : nullptr;
  // SkinControlName gets this as a writable buffer, so it is declared in the scope where name is
  // used.
  char column[16] = {};
  const char* name = SkinControlName(e, c, column, sizeof column);
  char text[64];
  // The lambda reads the shared text buffer by reference, so each value must be formatted right
  // before its put, or the field shows the previous one.
  auto put = [this, &text](int id) { SetDlgItemText(id, text); };
  std::snprintf(text, sizeof text, "%s", name);
  put(IDC_SCTRL_NAME);
  std::snprintf(text, sizeof text, "%d", c->kind);
  put(IDC_SCTRL_KIND);
  std::snprintf(text, sizeof text, "%d", c->id);
  put(IDC_SCTRL_ID);
  // kSctrlNoTrack marks a control without an index and is shown as a word, not as its number.
  if (c->index == kSctrlNoTrack) std::snprintf(text, sizeof text, "none");
  else std::snprintf(text, sizeof text, "%d", c->index);
  put(IDC_SCTRL_INDEX);
  std::snprintf(text, sizeof text, "%d", c->subindex);
  put(IDC_SCTRL_COLUMN);
  std::snprintf(text, sizeof text, "%d, %d", c->x, c->y);
  put(IDC_SCTRL_POSITION);
  std::snprintf(text, sizeof text, "%d, %d", c->relX, c->relY);
  put(IDC_SCTRL_PARENT);
  std::snprintf(text, sizeof text, "%d x %d", c->width, c->height);
  put(IDC_SCTRL_SIZE);
  return TRUE;
}

void CSctrlProperties::OnPaint() {
  // The paint context comes before the early return because creating it validates the window;
  // without it WM_PAINT would keep arriving when there is no picture.
  CPaintDC dc(this);
  SkinBitmap* b = PreviewBitmap(m_control);
  RECT frame;
  if (!b || !GetDlgItemClientRect(m_hWnd, IDC_SCTRL_PREVIEW, &frame)) return;
  // At its own size from the frame's top-left corner, kept inside the frame.
  const int saved = SaveDC(dc.m_hDC);
  // The clip leaves out the one-pixel black frame and cuts off a picture larger than the field.
  // RestoreDC removes it again.
  IntersectClipRect(dc.m_hDC, frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
  DrawSkinBitmapUnscaled(b, dc.m_hDC, frame.left + 1, frame.top + 1, nullptr);
  RestoreDC(dc.m_hDC, saved);
}
