/*
 * Runs a topmost popup tip for one owner window. Relayed mouse moves pick a tool rectangle, or a
 * point the owner answers for, and start a hover timer; when it fires, Show finds the text,
 * ApplyText sizes the box and the window appears near the mouse. The same timer then runs on to
 * hide the tip once the mouse has left. SetTipText and SetTipTextAt skip the hover wait and force
 * their text up. m_current ties these paths together: a positive value is a tool's id, -1 stands
 * for text from the owner or a direct call, 0 for nothing.
 */
#include "trelvo/app/ToolTip.h"

#include <algorithm>
#include <cstring>

#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"

namespace {

const char* ClassName() {
  static const char* name = nullptr;
  if (!name) {
    HBRUSH brush = ::CreateSolidBrush(kToolTipColour);
    name = brush ? AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS, nullptr, brush, nullptr) : nullptr;
  }
  return name;
}

// The result has at least one line, even for empty text, so callers may take size() - 1 as the
// number of extra lines. "a\r\nb" gives "a" and "b"; a trailing newline adds an empty last line.
std::vector<std::string> Lines(const std::string& text, bool firstOnly) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (true) {
    const size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos || firstOnly) break;
    at = nl + 1;
  }
  return lines;
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolTip, CWnd)
  ON_WM_PAINT()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CToolTip::~CToolTip() {
  if (m_hWnd) {
    StopTimer();
    DestroyWindow();
  }
  if (m_font) ::DeleteObject(m_font);
}

BOOL CToolTip::Create(CWnd* owner, ToolTipOwner* answers) {
  const char* cls = ClassName();
  if (!cls) return FALSE;
  m_owner = owner;
  m_answers = answers;
  if (CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr))
    m_flags |= TTF_CREATED;
  LOGFONT lf{};
  // Integer arithmetic: 11 * 96 / 72 is 14, less 4 is 10. The negative sign asks for a character
  // height of 10 pixels rather than a cell height.
  lf.lfHeight = -(11 * 96 / 72 - 4);
  lf.lfPitchAndFamily = 0x20;
  lf.lfClipPrecision = 18;
  m_font = ::CreateFontIndirect(&lf);
  return (m_flags & TTF_CREATED) != 0;
}

// Ids count up from 1, which keeps 0 and -1 free for m_current. Text wins over textId; with
// neither, Show asks the owner, passing value1 and value2.
UINT CToolTip::AddTool(const RECT& r, const char* text, UINT textId, LONG value1, LONG value2) {
  m_tools.push_back({r, ++m_lastId, text ? text : "", text ? 0u : textId, value1, value2});
  return m_lastId;
}

void CToolTip::RemoveAllTools() {
  m_tools.clear();
  m_lastId = 0;
  // Ids restart at 1, so a kept positive id would match an unrelated new tool. -1 belongs to no
  // tool and stays.
  if (m_current > 0) m_current = 0;
}

bool CToolTip::TipsOff() const { return (g_Settings.Flags2 & kFlags2NoToolTips) != 0; }

bool CToolTip::OwnerUnderMouse() const {
  if (!m_owner || !m_owner->m_hWnd) return false;
  POINT p{};
  ::GetCursorPos(&p);
  HWND under = ::WindowFromPoint(p);
  // The tip itself counts as the owner, or a tip lying under the mouse would hide itself.
  return under == m_owner->m_hWnd || under == m_hWnd;
}

const CToolTip::Tool* CToolTip::CurrentTool() const {
  for (const Tool& t : m_tools)
    if (static_cast<LONG>(t.id) == m_current) return &t;
  return nullptr;
}

void CToolTip::StartTimer() {
  // Returning early leaves a running delay untouched; to restart it, call StopTimer first.
  if (m_flags & TTF_HOVER_TIMER) return;
  if (m_hWnd) SetTimer(kToolTipTimerId, kToolTipHoverMs, nullptr);
  m_flags |= TTF_HOVER_TIMER;
}

void CToolTip::StopTimer() {
  if (!(m_flags & TTF_HOVER_TIMER)) return;
  if (m_hWnd) KillTimer(kToolTipTimerId);
  m_flags &= ~static_cast<DWORD>(TTF_HOVER_TIMER);
}

void CToolTip::ApplyText(const char* text) {
  const std::string t = text ? text : "";
  const bool firstOnly = (m_flags & TTF_FIRST_LINE_ONLY) != 0;
  const std::vector<std::string> lines = Lines(t, firstOnly);
  const int n = static_cast<int>(lines.size()) - 1;
  if (n > 0)
    m_flags |= TTF_MULTI_LINE;
  else
    m_flags &= ~static_cast<DWORD>(TTF_MULTI_LINE);
  int width = 0, lineHeight = 12;
  if (m_hWnd) {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    lineHeight = tm.tmHeight + tm.tmExternalLeading;
    for (const std::string& l : lines) {
      SIZE s{};
      ::GetTextExtentPoint32(dc, l.c_str(), static_cast<int>(l.size()), &s);
      width = std::max(width, static_cast<int>(s.cx));
    }
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
  }
  const int border = ::GetSystemMetrics(SM_CXBORDER);
  // n counts the lines after the first. With a line height of 12 and a border of 1, one line gives
  // 12 + 6 = 18 and three give 12 + 6 + 24 = 42.
  int w = width + 6 * border + 6, h = lineHeight + 6 * border + n * lineHeight;
  m_text = t;
  if (!m_hWnd) return;
  CRect now;
  GetWindowRect(&now);
  // One-shot flag: this text may enlarge the box but not shrink it, so a visible tip doesn't
  // jitter as its text changes.
  if (m_flags & TTF_KEEP_SIZE) {
    w = std::max(w, now.Width());
    h = std::max(h, now.Height());
    m_flags &= ~static_cast<DWORD>(TTF_KEEP_SIZE);
  }
  if (w != now.Width() || h != now.Height())
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate(TRUE);
}

void CToolTip::Show(bool forced, const POINT* at) {
  // Forced calls pass over m_suppressed but not the other tests. OwnerUnderMouse also ensures that
  // m_owner has a window for the coordinate conversions below.
  if (TipsOff() || !m_hWnd || !OwnerUnderMouse() || (!forced && m_suppressed)) return;
  POINT p{};
  if (at) {
    p = *at;
    ::ClientToScreen(m_owner->m_hWnd, &p);
  } else {
    ::GetCursorPos(&p);
  }
  // A forced call with no current tool falls through both branches, because its caller has already
  // applied the text.
  if (const Tool* t = CurrentTool()) {
    if (!forced) {
      POINT c = p;
      ::ScreenToClient(m_owner->m_hWnd, &c);
      if (!::PtInRect(&t->rect, c)) return;
    }
    if (!t->text.empty())
      ApplyText(t->text.c_str());
    else if (t->textId)
      ApplyText(LoadResString(t->textId, static_cast<const char*>(nullptr)));
    else if (!m_answers || !m_answers->GetTipForTool(this, t->value1, t->value2))
      return;
    else
      ApplyOwnersText();
  } else if (!forced) {
    POINT c = p;
    ::ScreenToClient(m_owner->m_hWnd, &c);
    if (!m_answers || !m_answers->GetTipForPoint(c.x, c.y, this)) return;
    ApplyOwnersText();
  }
  CRect box;
  // Read after the text is applied, since ApplyText may have resized the window.
  GetWindowRect(&box);
  LONG x = p.x + 2, y = p.y + 18;
  if (m_flags & TTF_ABOVE_MOUSE) {
    POINT mouse{};
    ::GetCursorPos(&mouse);
    y = mouse.y - box.Height() - 5;
  }
  RECT desk{};
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &desk, 0);
  // With a work area ending at 1920, a box 100 wide at x 1902 would reach 2002, so it moves to
  // 1820.
  if (x + box.Width() > desk.right) x = desk.right - box.Width();
  if (y + box.Height() > desk.bottom) y = desk.bottom - box.Height();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNA);
  UpdateWindow();
  m_flags |= TTF_VISIBLE;
}

// The owner's queries set the window's text; the box takes it.
void CToolTip::ApplyOwnersText() {
  char text[512] = "";
  GetWindowText(text, sizeof text);
  if (m_text != text) ApplyText(text);
}

void CToolTip::SetTipText(const char* text) {
  if (TipsOff()) {
    HideTip();
    return;
  }
  // Without the timer OnTimer won't hide this tip; it stays until HideTip or a relayed move takes
  // it down.
  StopTimer();
  if (m_flags & TTF_VISIBLE) {
    if (text) m_flags |= TTF_KEEP_SIZE;
    ApplyText(text);
    if (m_hWnd) UpdateWindow();
    return;
  }
  m_flags |= TTF_FIRST_LINE_ONLY;
  ApplyText(text);
  m_current = -1;
  Show(true, nullptr);
}

void CToolTip::SetTipTextAt(LONG x, LONG y, const char* text) {
  if (TipsOff()) {
    HideTip();
    return;
  }
  // Stopping first restarts the full interval. The running timer then lets OnTimer hide the tip
  // when the mouse leaves.
  StopTimer();
  StartTimer();
  if (m_flags & TTF_VISIBLE) {
    if (text) m_flags |= TTF_KEEP_SIZE;
    ApplyText(text);
    return;
  }
  ApplyText(text);
  m_current = -1;
  const POINT at{x, y};
  Show(true, &at);
}

// Flags 0x5 with bits 0x2 and mask 0x3 become 0x6. A zero mask replaces the whole word, including
// the state bits kept there, such as TTF_VISIBLE and TTF_HOVER_TIMER.
void CToolTip::SetStyleFlags(DWORD bits, DWORD mask) {
  if (mask)
    m_flags = (m_flags & ~mask) | (bits & mask);
  else
    m_flags = bits;
}

void CToolTip::HideTip() {
  StopTimer();
  m_hovered = false;
  if (m_hWnd && (m_flags & TTF_VISIBLE)) ShowWindow(SW_HIDE);
  m_flags &= ~static_cast<DWORD>(TTF_VISIBLE);
  // Keeps an unforced Show from bringing the tip back while the mouse stays on the same tool. Code
  // that hides because the mouse has left clears this afterwards.
  m_suppressed = true;
}

void CToolTip::RelayMouseMove(LONG x, LONG y, LONG context) {
  if (TipsOff()) {
    HideTip();
    return;
  }
  const bool moved = x != m_last.x || y != m_last.y;
  // Each move before the tip shows cancels the delay, and the search below starts it anew, so the
  // mouse must rest for the full interval.
  if ((m_flags & TTF_HOVER_TIMER) && moved && !(m_flags & TTF_VISIBLE)) StopTimer();
  if (((m_flags & TTF_VISIBLE) || m_suppressed) && moved) {
    const Tool* t = CurrentTool();
    const POINT c{x, y};
    const bool gone = (t && !::PtInRect(&t->rect, c)) || (m_current == -1 && m_answers &&
                                                           !m_answers->GetTipForPoint(x, y, nullptr)) ||
                      m_current == 0;
    if (gone) {
      HideTip();
      m_suppressed = false;
    }
  }
  if (!(m_flags & TTF_HOVER_TIMER) && !(m_flags & TTF_VISIBLE)) {
    const POINT c{x, y};
    // The first tool added wins where rectangles overlap. A nonzero context skips the tools and
    // leaves the point to the owner.
    for (const Tool& t : m_tools)
      if (context == 0 && ::PtInRect(&t.rect, c)) {
        m_current = static_cast<LONG>(t.id);
        m_hovered = true;
        StartTimer();
        m_last = c;
        m_context = 0;
        return;
      }
    if (m_answers && m_answers->GetTipForPoint(x, y, nullptr)) {
      m_current = -1;
      m_hovered = true;
      StartTimer();
    } else {
      m_current = 0;
      m_suppressed = false;
    }
  }
  m_last = POINT{x, y};
  m_context = context;
}

void CToolTip::OnTimer(UINT_PTR id) {
  if (id != kToolTipTimerId) return;
  // Polls the cursor, because the owner may get no further mouse moves once the mouse is outside
  // it. The timer keeps running while the tip stays up.
  if (m_flags & TTF_VISIBLE) {
    POINT p{};
    ::GetCursorPos(&p);
    if (m_owner && m_owner->m_hWnd) ::ScreenToClient(m_owner->m_hWnd, &p);
    const Tool* t = CurrentTool();
    if (!OwnerUnderMouse() || (t && !::PtInRect(&t->rect, p)) ||
        (m_current == -1 && m_answers && !m_answers->GetTipForPoint(p.x, p.y, nullptr))) {
      HideTip();
      m_suppressed = false;
    }
    return;
  }
  if (!m_hovered) return;
  m_hovered = false;
  StopTimer();
  m_flags &= ~static_cast<DWORD>(TTF_FIRST_LINE_ONLY);
  if (g_Settings.Flags3 & 0x8000000) m_flags |= TTF_FIRST_LINE_ONLY;
  Show(false, nullptr);
  // Show may have refused; the timer restarts just for a tip that is really up, now to watch for
  // the mouse leaving.
  if (m_flags & TTF_VISIBLE) StartTimer();
}

void CToolTip::OnPaint() {
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  PaintToolTipBox(dc.m_hDC, c, m_text, m_flags, m_font);
}

void PaintToolTipBox(HDC dc, const RECT& client, const std::string& text, DWORD flags, HFONT font) {
  const LONG width = client.right - client.left, height = client.bottom - client.top;
  const bool firstOnly = (flags & TTF_FIRST_LINE_ONLY) != 0;
  // Split with the same flag as in ApplyText, so the line count agrees with the box's size.
  const std::vector<std::string> lines = Lines(text, firstOnly);
  const int n = static_cast<int>(lines.size()) - 1;
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
  auto fill = [dc](LONG x, LONG y, LONG w, LONG h, COLORREF colour) {
    const RECT r{x, y, x + w, y + h};
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
  };
  fill(client.left, client.top, width, height, kToolTipColour);
  if (flags & TTF_MULTI_LINE) {
    // The title band, a line under it and the rest of the box, the last two
    // in the arrangement skin's tip colours.
    COLORREF body = kSkinNoColour, line = kSkinNoColour;
    GetTooltipColours(&body, &line);
    const LONG band = client.top + lineHeight + 3;
    fill(client.left, band, width, 1, line == kSkinNoColour ? kToolTipColour : line);
    fill(client.left, band + 1, width, std::max<LONG>(0, client.bottom - band - 1),
         body == kSkinNoColour ? kToolTipColour : body);
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetTextAlign(dc, TA_TOP | TA_CENTER);
  for (int i = n; i >= 0; --i) {
    // Centres the block of lines: a client height of 40 with three lines of 12 leaves 4 over, so
    // they start at 2, 14 and 26 below the top.
    const int y = client.top + (height - lineHeight * (n + 1)) / 2 + i * lineHeight;
    const std::string& l = lines[static_cast<size_t>(i)];
    ::TextOut(dc, client.left + width / 2, y, l.c_str(), static_cast<int>(l.size()));
  }
  if (old) ::SelectObject(dc, old);
}
