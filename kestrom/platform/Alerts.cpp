/*
 * Shows bracketed alert strings as modal dialogs and turns result codes into such alerts. AlertBox
 * resolves the text, SubstituteAlert fills its marks, ParseAlert splits it, and AlertDlgProc has
 * InitAlertDialog measure and place the controls; the chosen control id comes back as a button
 * number counted from 1. String-table alerts take two calls, LoadAlertString and then StringAlert,
 * which share gLoadedAlert and gLoadedNumber. Parameters stay in gParams between alerts, so they
 * must be set before the alert that uses them.
 */
#include "kestrom/platform/Alerts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/gdi/Fonts.h"
#include "host/kernel/Files.h"
#include "host/gdi/GdiObjects.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Dialog.h"
#include "host/user/Draw.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/ProgramResources.h"
#include "kestrom/platform/Texts.h"

// Message numbers of the platform that not every version of the host's
// headers declares yet.
#ifndef WM_HELP
#define WM_HELP 0x0053
#endif
#ifndef WM_NCACTIVATE
#define WM_NCACTIVATE 0x0086
#endif
#ifndef BM_SETSTYLE
#define BM_SETSTYLE 0x00F4
#endif

using kestrom::ParsedAlert;
using kestrom::test::AlertRecord;

namespace {

constexpr int kFirstButton = 101;
constexpr int kMaxButtons = 10;
// The line controls have the ids 11 to 30, so a higher kMaxLines would run into the icon control,
// 31.
constexpr int kFirstLine = 11;
constexpr int kMaxLines = 20;
constexpr int kIconControl = 31;

bool gAlertUp = false;
// The alert parameters: text ids are kept as ids (looked up when shown),
// texts are copied.
struct AlertParam {
  bool set = false;
  const char* id = nullptr;
  std::string text;
};
// Slot n serves "^n" and keeps its value until the next SetAlertParams, which LoadAlertString
// calls too.
AlertParam gParams[4];

void SetParam(AlertParam& p, const char* value) {
  p.set = value != nullptr;
  p.id = IsTextId(value) ? value : nullptr;
  p.text = value && !p.id ? value : "";
}

// The pointer returned for a copied text points into the slot, so it is good until the next
// SetParam on that slot.
const char* ParamText(const AlertParam& p) {
  if (!p.set) return nullptr;
  return p.id ? LookupText(static_cast<TextId>(reinterpret_cast<uintptr_t>(p.id))) : p.text.c_str();
}
std::string gLoadedAlert;
// -1 until a load succeeds, and again after a load fails.
int gLoadedNumber = -1;

bool gRecording = false;
std::vector<AlertRecord> gRecords;
std::function<int(const AlertRecord&)> gResponder;

// What the dialog procedure works from.
struct AlertDialogData {
  const ParsedAlert* alert;
  // Counts from 1, unlike the three fields below, which hold control ids: button 2 is 102 there.
  int defaultButton;
  int cancelButton = 0;  // buttons chosen by Escape, IDABORT and IDHELP (0: none)
  int abortButton = 0;
  int helpButton = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A button label without its accelerator marks: "(&X)" is dropped, "&" removed.
std::string KeyLabel(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '(' && i + 3 < label.size() && label[i + 1] == '&' && label[i + 3] == ')') {
      // "Cancel (&C)" loses its four-character mark here, three by this step and one by the loop;
      // the blank left at the end is trimmed below, giving "Cancel".
      i += 3;
      continue;
    }
    if (label[i] != '&') out += label[i];
  }
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  size_t start = 0;
  while (start < out.size() && IsBlank(out[start])) ++start;
  return out.substr(start);
}

// Measures with the font selected into dc at the time, so the dialog's font must be selected
// before any layout.
SIZE TextSize(HDC dc, const std::string& s) {
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size;
}

struct LaidLine {
  std::string text;
  int x, y, width;
};

// Cuts the forced lines at the wrap width: at the last blank that fits; a
// word longer than the width stays whole.
std::vector<LaidLine> LayOutLines(HDC dc, const ParsedAlert& a, int wrap, int left, int top, int lineHeight) {
  std::vector<LaidLine> out;
  int y = top;
  for (const std::string& forced : a.lines) {
    int indent = 0;
    size_t pos = 0;
    bool first = true;
    // The body runs at least once, so an empty forced line still yields a line and takes up its
    // height.
    do {
      size_t end = forced.size();
      if (TextSize(dc, forced.substr(pos)).cx + indent > wrap) {
        size_t best = std::string::npos;
        for (size_t i = pos + 1; i < forced.size(); ++i)
          if (forced[i] == ' ' && TextSize(dc, forced.substr(pos, i - pos)).cx + indent <= wrap) best = i;
        // No blank lies within the width: the piece runs to the next blank, or to the end of the
        // line when there is none.
        if (best == std::string::npos) {
          best = forced.find(' ', pos + 1);
          if (best == std::string::npos) best = forced.size();
        }
        end = best;
      }
      std::string piece = forced.substr(pos, end - pos);
      out.push_back({piece, left + indent, y, static_cast<int>(TextSize(dc, piece).cx)});
      y += lineHeight;
      // A first piece whose second character is a blank, such as "- item", gives a hanging indent:
      // the lines wrapped from it start under the text after those two characters.
      if (first && piece.size() > 1 && piece[1] == ' ') indent = TextSize(dc, piece.substr(0, 2)).cx;
      first = false;
      // A cut lies at pos + 1 or later, so every round moves forward and the loop ends. The blanks
      // at the cut belong to neither piece.
      pos = end;
      while (pos < forced.size() && forced[pos] == ' ') ++pos;
    } while (pos < forced.size());
  }
  return out;
}

void InitAlertDialog(HWND dialog, AlertDialogData* data) {
  const ParsedAlert& a = *data->alert;
  // These values stand in when the work area cannot be read.
  RECT monitor{0, 0, 1024, 768};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &monitor, 0);
  int monitorWidth = monitor.right - monitor.left;

  // The labels that the keys choose, resolved once.
  static const std::string cancel = KeyLabel(LookupText(kTextCancel));
  static const std::string abortLabel = KeyLabel(LookupText(kTextAbort));
  static const std::string help = KeyLabel(LookupText(kTextHelp));

  // Neither font is created here, so neither is deleted. A null answer from WM_GETFONT leaves the
  // device context and the line controls with the font they have.
  HFONT font = LanguageBase() == 400 ? static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))
                                     : reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  HDC dc = GetDC(dialog);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  // The average letter width, rounded: 52 letters that take 312 pixels give 312 / 26 = 12, and (12
  // + 1) / 2 = 6.
  int v = (static_cast<int>(TextSize(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx) / 26 + 1) / 2;
  if (v < 1) v = 1;
  // The margin is seven horizontal dialog units, each a quarter of the average width: v = 6 gives
  // 10 pixels.
  int m = v * 7 / 4;
  int lineHeight = static_cast<int>(TextSize(dc, "Ag").cy);
  if (lineHeight < 1) lineHeight = 13;

  bool icon = a.icon != '0';
  HWND iconControl = GetDlgItem(dialog, kIconControl);
  ShowWindow(iconControl, icon ? SW_SHOW : SW_HIDE);
  if (icon) {
    LPCSTR systemIcon = a.icon == '1' ? IDI_EXCLAMATION : a.icon == '2' ? IDI_QUESTION : IDI_HAND;
    SendMessage(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, systemIcon)), 0);
    MoveWindow(iconControl, m, m, 32, 32, FALSE);
  }
  int textLeft = m + (icon ? v + 32 : 0);

  // The two cases meet at a work area 1060 wide, where both give 450. A width of 1024 gives 450,
  // and 1920 gives 960 - 80 = 880.
  int wrap = monitorWidth / 2 < 530 ? 450 : monitorWidth / 2 - 80;

  // Button widths do not depend on the wrap width.
  size_t buttonCount = std::min<size_t>(a.buttons.size(), kMaxButtons);
  std::vector<int> widths;
  int rowWidth = 0;
  for (size_t i = 0; i < buttonCount; ++i) {
    int w = std::max(static_cast<int>(TextSize(dc, "&" + a.buttons[i]).cx) + v, 58);
    widths.push_back(w);
    // The gap v goes between buttons and not before the first: three buttons of 58 with v = 6 take
    // 58 + 64 + 64 = 186.
    rowWidth += w + (i ? v : 0);
  }
  // rightFrom can equal the number of buttons, as after "A||", where no label follows the empty
  // one; the row is then not split.
  bool split = a.rightFrom >= 0 && static_cast<size_t>(a.rightFrom) < buttonCount;
  if (split) rowWidth += 50;

  std::vector<LaidLine> lines;
  int textRight = 0, contentRight = 0, buttonTop = 0, buttonHeight = lineHeight * 14 / 8, clientWidth = 0,
      clientHeight = 0;
  // Everything computed here depends on wrap, so it must run again after each change of wrap.
  auto layOut = [&] {
    lines = LayOutLines(dc, a, wrap, textLeft, m, lineHeight);
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    textRight = 0;
    int textBottom = m;
    for (const LaidLine& l : lines) {
      textRight = std::max(textRight, l.x + l.width);
      textBottom = std::max(textBottom, l.y + lineHeight);
    }
    // The floor of 60 counts for short texts: one line of height 13 under a margin of 10 ends at
    // 23, and 23 + 11 = 34 would put the buttons beside the icon.
    buttonTop = std::max(textBottom + lineHeight * 7 / 8, 60);
    contentRight = std::max(textRight, m + rowWidth);
    clientWidth = contentRight + m;
    clientHeight = buttonTop + buttonHeight + m;
  };
  // Narrows a flat box by a third per round, 450 to 300 to 200, while the text is wider than the
  // button row, the box is over three times as wide as high and there are at most 10 lines. The
  // lower bound on wrap ends the loop when an unbreakable word keeps the box wide.
  for (;;) {
    layOut();
    bool balance = m + rowWidth < contentRight && clientWidth > 3 * clientHeight && lines.size() <= 10;
    if (!balance || wrap * 2 / 3 <= 10) break;
    wrap = wrap * 2 / 3;
  }
  // A word wider than the wrap width (a long name) sets the box's width:
  // the other lines fill that width, as far as whole words reach.
  if (contentRight - textLeft > wrap) {
    // The button row can set contentRight as well; the text then spreads over the width of the
    // row.
    wrap = contentRight - textLeft;
    layOut();
  }

  for (int i = 0; i < kMaxLines; ++i) {
    HWND c = GetDlgItem(dialog, kFirstLine + i);
    if (static_cast<size_t>(i) < lines.size()) {
      const LaidLine& l = lines[static_cast<size_t>(i)];
      if (font) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      SetWindowText(c, l.text.c_str());
      MoveWindow(c, l.x, l.y, l.width, lineHeight, FALSE);
      ShowWindow(c, SW_SHOW);
    } else {
      // The dialog has a control for each possible line, so the unused ones must be hidden.
      ShowWindow(c, SW_HIDE);
    }
  }

  int x = m;
  for (int i = 0; i < kMaxButtons; ++i) {
    HWND b = GetDlgItem(dialog, kFirstButton + i);
    if (static_cast<size_t>(i) >= buttonCount) {
      ShowWindow(b, SW_HIDE);
      continue;
    }
    if (split && i == a.rightFrom) {
      int rest = 0;
      for (size_t j = static_cast<size_t>(i); j < buttonCount; ++j) rest += widths[j] + (j > static_cast<size_t>(i) ? v : 0);
      // Puts the right group's last button flush with contentRight: at 400, two buttons of 58 with
      // v = 6 need 122 and start at 278. The maximum keeps the group from sliding over the left
      // one.
      x = std::max(x, contentRight - rest);
    }
    SetWindowText(b, a.buttons[static_cast<size_t>(i)].c_str());
    MoveWindow(b, x, buttonTop, widths[static_cast<size_t>(i)], buttonHeight, FALSE);
    ShowWindow(b, SW_SHOW);
    x += widths[static_cast<size_t>(i)] + v;
    std::string key = KeyLabel(a.buttons[static_cast<size_t>(i)]);
    // Both sides went through KeyLabel, so accelerator marks do not matter. The test for 0 lets
    // the first matching button win.
    if (!data->cancelButton && key == cancel) data->cancelButton = kFirstButton + i;
    if (!data->abortButton && key == abortLabel) data->abortButton = kFirstButton + i;
    if (!data->helpButton && key == help) data->helpButton = kFirstButton + i;
  }
  int def = data->defaultButton;
  if (def < 1 || static_cast<size_t>(def) > buttonCount) def = 1;
  if (HWND b = GetDlgItem(dialog, kFirstButton + def - 1)) {
    // Both messages are needed: this one draws the button as the default, and DM_SETDEFID tells
    // the dialog which button Enter presses.
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(kFirstButton + def - 1), 0);
    SetFocus(b);
  }

  // The frame adds what it adds now to the client area.
  RECT outer, inner;
  GetWindowRect(dialog, &outer);
  GetClientRect(dialog, &inner);
  // MoveWindow takes the outer size, so the current difference between window and client area is
  // added to the wanted client size.
  int w = clientWidth + (outer.right - outer.left) - (inner.right - inner.left);
  // The title bar shows the caption whole (the dialog is at least as wide).
  w = std::max(w, std::min(host::user::WholeCaptionWidth(a.title), monitorWidth));
  int h = clientHeight + (outer.bottom - outer.top) - (inner.bottom - inner.top);
  MoveWindow(dialog, monitor.left + (monitorWidth - w) / 2, monitor.top + (monitor.bottom - monitor.top - h) / 2, w, h,
             FALSE);
  SetWindowText(dialog, a.title.c_str());
  // The font must be out of the device context before that is released.
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(dialog, dc);
}

void Record(const AlertRecord& r) {
  if (gRecording) gRecords.push_back(r);
}

}  // namespace

namespace kestrom {

std::string SubstituteAlert(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '^') {
      out += *p;
      continue;
    }
    char c = p[1];
    if (!c) break;  // a "^" at the very end is dropped
    // Skips the character after "^" whatever it is, so an unknown mark such as "^x" and a null
    // parameter both leave nothing in the text.
    ++p;
    if (c == 'P') {
      out += kProductTitle;
    } else if (c >= '0' && c <= '3') {
      if (const char* param = ParamText(gParams[c - '0'])) out += param;
    }
  }
  return out;
}

bool ParseAlert(const std::string& s, ParsedAlert* out) {
  if (s.empty() || s[0] != '[') return false;
  std::string groups[3];
  int g = 0;
  size_t start = 1;
  for (size_t i = 1; i < s.size() && g < 3; ++i) {
    if (s[i] != ']') continue;
    size_t j = i + 1;
    while (j < s.size() && IsBlank(s[j])) ++j;
    // A "]" closes a group when "[" or the end of the string follows, blanks aside. In "[1][Item
    // [2] missing][OK]" the one after 2 is followed by "m" and stays in the text.
    if (j < s.size() && s[j] != '[') continue;
    groups[g++] = s.substr(start, i - start);
    // i stands on the next "[" and the loop steps past it, so an empty group "[]" is found too.
    i = j;
    start = j + 1;
  }
  // Returns before *out is touched, so a failed parse leaves the caller's value as it was.
  if (g < 3) return false;
  *out = ParsedAlert{};
  const std::string& icon = groups[0];
  out->icon = icon.empty() ? '3' : icon[0];
  // "1|Disk" gives the icon '1' and the title "Disk"; without the bar in second place the product
  // title is used.
  out->title = icon.size() > 1 && icon[1] == '|' ? icon.substr(2) : kProductTitle;
  size_t pos = 0;
  for (;;) {
    size_t bar = groups[1].find('|', pos);
    out->lines.push_back(groups[1].substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  pos = 0;
  for (;;) {
    size_t bar = groups[2].find('|', pos);
    std::string label = groups[2].substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    if (label.empty() && bar != std::string::npos) {
      // An empty label before a bar starts the right-hand group: "Save||Cancel" gives two buttons
      // and rightFrom = 1. Later empty labels change nothing.
      if (out->rightFrom < 0) out->rightFrom = static_cast<int>(out->buttons.size());
    } else if (!label.empty() && out->buttons.size() < kMaxButtons) {
      out->buttons.push_back(label);
    }
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return true;
}

// The texts come from this fixed table and the system is not asked, so a code not listed gives an
// empty reason in the reports below.
std::string SystemErrorText(int32_t code) {
  switch (code) {
    case 1: return "Incorrect function.";
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 4: return "The system cannot open the file.";
    case 5: return "Access is denied.";
    case 6: return "The handle is invalid.";
    case 8: return "Not enough storage is available to process this command.";
    case 14: return "Not enough storage is available to complete this operation.";
    case 15: return "The system cannot find the drive specified.";
    case 19: return "The media is write protected.";
    case 21: return "The device is not ready.";
    case 29: return "The system cannot write to the specified device.";
    case 30: return "The system cannot read from the specified device.";
    case 32: return "The process cannot access the file because it is being used by another process.";
    case 33: return "The process cannot access the file because another process has locked a portion of the file.";
    case 39: return "The disk is full.";
    case 80: return "The file exists.";
    case 87: return "The parameter is incorrect.";
    case 112: return "There is not enough space on the disk.";
    case 123: return "The filename, directory name, or volume label syntax is incorrect.";
    case 183: return "Cannot create a file when that file already exists.";
    case 206: return "The filename or extension is too long.";
    default: return "";
  }
}

namespace test {
void RecordAlerts(bool on) {
  // The records are dropped on switching off as well, so take them before that.
  gRecording = on;
  gRecords.clear();
}
std::vector<AlertRecord> TakeAlertRecords() {
  std::vector<AlertRecord> r;
  // The swap leaves the list empty while recording goes on.
  r.swap(gRecords);
  return r;
}
void SetAlertResponder(std::function<int(const AlertRecord&)> responder) { gResponder = std::move(responder); }
}  // namespace test

}  // namespace kestrom

bool AlertIsUp() { return gAlertUp; }

void SetAlertParams(const char* p0, const char* p1, const char* p2, const char* p3) {
  SetParam(gParams[0], p0);
  SetParam(gParams[1], p1);
  SetParam(gParams[2], p2);
  SetParam(gParams[3], p3);
}

int16_t AlertBox(int defaultButton, const char* text) {
  CursorId cursor = CurrentCursorId();
  // The dialog runs a message loop, so code called from it can ask for another alert. Such a call
  // is neither shown nor recorded.
  if (gAlertUp) return static_cast<int16_t>(defaultButton);
  kestrom::RegisterProgramResources();
  text = ResolveText(text);
  if (!text || text[0] != '[') text = kAlertFormatError;
  AlertRecord record;
  record.text = kestrom::SubstituteAlert(text);
  record.defaultButton = defaultButton;
  // A text can start with "[" and still lack one of its three groups; the format error then takes
  // its place, so there is a button to press.
  if (!kestrom::ParseAlert(record.text, &record.parsed)) {
    record.text = kAlertFormatError;
    kestrom::ParseAlert(record.text, &record.parsed);
  }
  const int buttons = static_cast<int>(record.parsed.buttons.size());

  AppRecord& app = TheApp();
  // Saved rather than cleared later, because an alert can come up while another modal loop has
  // already set it to 1.
  int16_t savedBusy = app.modalBusy;
  SetCursorId(kArrowCursor);
  gAlertUp = true;
  app.modalBusy = 1;
  ++app.messageNesting;

  int result;
  if (gResponder) {
    result = gResponder(record);
    if (result < 1 || result > buttons) result = defaultButton;
  } else {
    // Lives on this stack frame; the dialog keeps a pointer to it, which holds because
    // DialogBoxParam returns after the dialog has closed.
    AlertDialogData data{&record.parsed, defaultButton};
    INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(kestrom::kAlertDialogId), app.frame, AlertDlgProc,
                               reinterpret_cast<LPARAM>(&data));
    // Control id 101 becomes button 1. A dialog that could not be created returns a value outside
    // the range and counts as the default button.
    result = r >= kFirstButton && r < kFirstButton + kMaxButtons ? static_cast<int>(r) - 100 : defaultButton;
  }

  --app.messageNesting;
  app.modalBusy = savedBusy;
  gAlertUp = false;
  SetCursorId(cursor);
  record.result = result;
  Record(record);
  return static_cast<int16_t>(result);
}

INT_PTR CALLBACK AlertDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG, hence the checks on data below.
  auto* data = reinterpret_cast<AlertDialogData*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Stored before the setup, so that messages sent during it already find the data.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      InitAlertDialog(dialog, reinterpret_cast<AlertDialogData*>(lParam));
      return FALSE;  // the focus is set already
    case WM_NCACTIVATE:
      if (!wParam) {
        // The alert refuses to be deactivated while it is up.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        // TRUE makes the dialog hand back the value just stored in DWLP_MSGRESULT as the answer to
        // the message.
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
      if (data && data->helpButton) EndDialog(dialog, data->helpButton);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (!data) return FALSE;
      // Escape arrives as IDCANCEL. Without a matching button the id becomes 0, fails the range
      // test below and the alert stays open.
      if (id == IDCANCEL) id = data->cancelButton;
      else if (id == IDABORT) id = data->abortButton;
      else if (id == IDHELP) id = data->helpButton;
      if (id >= kFirstButton && id < kFirstButton + kMaxButtons &&
          static_cast<size_t>(id - kFirstButton) < data->alert->buttons.size())
        EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

const char* LoadAlertString(int number, const char* p0, const char* p1, const char* p2, const char* p3) {
  kestrom::RegisterProgramResources();
  SetAlertParams(p0, p1, p2, p3);
  // LoadString cuts a longer string to 255 characters and the closing null.
  char buffer[256];
  if (LoadString(nullptr, static_cast<UINT>(number), buffer, sizeof buffer) <= 0) {
    gLoadedNumber = -1;
    return nullptr;
  }
  const char* params[4] = {p0, p1, p2, p3};
  gLoadedAlert.clear();
  for (const char* p = buffer; *p; ++p) {
    if (*p != '^') {
      gLoadedAlert += *p;
      continue;
    }
    char c = p[1];
    if (!c) break;
    ++p;
    // Unlike SubstituteAlert, a mark without a parameter keeps its character: "^^" gives "^" and
    // "^P" gives "P". AlertBox substitutes the result once more, so "^^P" in the table ends as the
    // product title.
    if (c >= '0' && c <= '3' && params[c - '0'])
      gLoadedAlert += ResolveText(params[c - '0']);
    else
      gLoadedAlert += c;
  }
  gLoadedNumber = number;
  return gLoadedAlert.c_str();
}

int16_t StringAlert(int number, int defaultButton) {
  // The loaded string is kept after it is shown, so the same number can be shown again without
  // another load.
  if (number != gLoadedNumber) return static_cast<int16_t>(defaultButton);
  std::string text = gLoadedAlert;
  return AlertBox(defaultButton, text.c_str());
}

int ReportError(int32_t code) {
  if (code == 0 || code == userCanceledErr) return 1;
  std::string message = kestrom::SystemErrorText(code);
  std::string number = std::to_string(code);
  SetCursorId(kArrowCursor);
  // If the table lacks this string, gLoadedNumber is -1 and StringAlert shows nothing; the return
  // value is 0 all the same.
  LoadAlertString(10005, message.c_str(), number.c_str(), nullptr, nullptr);
  StringAlert(10005, 1);
  return 0;
}

int ReportFileError(int32_t code, const char* path) {
  if (code == 0 || code == userCanceledErr) return 1;
  if (!path || !*path) return ReportError(code);
  // The alert's own separators cannot stand in a name; a name too long for
  // one line of the screen keeps its start and its end.
  std::string name = path;
  for (char& c : name)
    if (c == '|' || c == '[' || c == ']') c = '_';
  constexpr size_t kLongestShownName = 90;
  // 40 + 3 + 47 makes exactly 90: a name of 120 characters loses the 33 in its middle.
  if (name.size() > kLongestShownName) name = name.substr(0, 40) + "..." + name.substr(name.size() - 47);
  std::string reason = kestrom::SystemErrorText(code);
  // Asks about the path as given, not the altered name. What the path turns out to be takes
  // precedence over the text for the code.
  const DWORD attributes = GetFileAttributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = "This is a folder, not a file.";
  } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE)) {
    reason = "This is a pipe or a device, not a file.";
  } else if (code == static_cast<int32_t>(ERROR_PATH_NOT_FOUND)) {
    reason = "Its folder does not exist and cannot be made.";
  }
  SetCursorId(kArrowCursor);
  // Three forced lines: the name, the reason and the code. An empty reason leaves a blank line
  // between the other two.
  std::string text = "[1][\"" + name + "\"|" + reason + "|Result Code = " + std::to_string(code) + "][Ok]";
  AlertBox(1, text.c_str());
  return 0;
}

int32_t FatalError(int32_t code) {
  // userCanceledErr is not filtered here as it is in ReportError, so -128 does bring up the alert.
  if (code == 0) return 0;
  std::string message = kestrom::SystemErrorText(code);
  std::string number = std::to_string(code);
  SetCursorId(kArrowCursor);
  LoadAlertString(10003, message.c_str(), number.c_str(), nullptr, nullptr);
  // Button 2 runs the quit hook if one is set; control still returns to the caller with the code.
  if (StringAlert(10003, 1) == 2 && TheApp().quitHook) TheApp().quitHook();
  return code;
}
