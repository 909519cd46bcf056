/*
 * Builds dialogs from resources or in-memory templates and runs them. Both sources become one
 * DialogLayout, from which CreateDialogFromLayout makes the font, the window and the controls; the
 * DialogBox calls then pass the window to RunModal, which disables the owner and pumps messages
 * until EndDialog marks the dialog as ended. IsDialogMessage turns keys into focus moves and
 * commands, and DefDlgProc offers each message to the program's dialog procedure before applying
 * the default. What these steps share, such as the default id, result, saved focus, font and
 * script, is kept in the dialog's WindowRecord.
 */
#include "host/user/Dialog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/kernel/System.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Controls.h"
#include "host/user/DialogManager.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/TextFit.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Private message that runs a queued test script inside the modal loop.
constexpr UINT kRunScriptMessage = 0x03FE;

// Dialog units are quarters of the base width and eighths of the base height. With base 6 by 13, x
// 10 and cx 50 give left 15 and right 15 + 75 = 90, and cy 14 gives 22.75, rounded to 23. Position
// and size are rounded separately, so controls of equal size stay equal wherever they stand.
RECT ToPixels(LONG bx, LONG by, short x, short y, short cx, short cy) {
  RECT r;
  r.left = MulDiv(x, bx, 4);
  r.top = MulDiv(y, by, 8);
  r.right = r.left + MulDiv(cx, bx, 4);
  r.bottom = r.top + MulDiv(cy, by, 8);
  return r;
}

// For other messages a nonzero return only means "handled", and DefDlgProc takes the result from
// msgResult.
bool ResultIsReturnValue(UINT msg) {
  // For these the dialog procedure's own return value is the result.
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
         msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

// Window procedure of the built-in dialog class. The script message is taken out here, before the
// program's dialog procedure could see it.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (msg == kRunScriptMessage) {
    std::function<void(HWND)> script;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // Swapping empties the record's copy, so the script runs once. It is called after the lock
      // is released because it drives the dialog with messages of its own.
      script.swap(w->script);
    }
    if (script) script(hwnd);
    return 0;
  }
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

// Registered during static initialisation, so that the class exists by the time the program
// creates its first dialog.
const bool gDialogClass = RegisterBuiltinClass({"#32770", DialogWindowProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA,
                                                IDC_ARROW, nullptr});

int DefaultButton(HWND dialog) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w) return IDOK;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->defaultId;
}

// Takes the record and not the window handle, so the answer is still available after the window
// has been destroyed.
bool Ended(const std::shared_ptr<WindowRecord>& w) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->dialogEnded;
}

// Owner-drawn buttons count as push buttons here, so Enter presses one that has the focus. Check
// boxes, radio buttons and group boxes do not count.
bool IsPushButton(HWND c) {
  char cls[16];
  if (!GetClassName(c, cls, sizeof cls) || !host::EqualNoCase(cls, "Button")) return false;
  LONG_PTR type = GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

bool Usable(HWND c) { return IsWindowVisible(c) && IsWindowEnabled(c); }

// The controls of a dialog in tab order, with the controls of child dialogs
// (WS_EX_CONTROLPARENT) in their place.
void Controls(HWND parent, std::vector<HWND>& out, int depth = 0) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // A child dialog is replaced by its controls and is not listed itself; a hidden one drops out
    // with everything in it. At depth 8 the descent stops and the container is listed like a plain
    // control.
    if ((GetWindowLongPtr(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && depth < 8) {
      if (IsWindowVisible(c)) Controls(c, out, depth + 1);
    } else {
      out.push_back(c);
    }
  }
}

HWND FirstTabStop(HWND dialog) {
  std::vector<HWND> all;
  Controls(dialog, all);
  for (HWND c : all)
    if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) return c;
  return nullptr;
}

// The default button follows the focus: a push button that has it is the
// default, otherwise the dialog's default id is.
void UpdateDefaultButton(HWND dialog, HWND focus) {
  int defId = DefaultButton(dialog);
  std::vector<HWND> all;
  Controls(dialog, all);
  // With the focus on Cancel, Cancel is drawn as the default and OK as a plain button. When the
  // focus moves to an edit field, the button with the default id becomes the default again.
  bool focusIsButton = focus && IsPushButton(focus);
  for (HWND c : all) {
    // Owner-drawn buttons are left out because the style sent below would replace their type and
    // they would no longer be owner-drawn.
    if (!IsPushButton(c) || (GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) continue;
    bool def = focusIsButton ? c == focus : GetDlgCtrlID(c) == defId;
    LONG_PTR type = GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK;
    // Sent only when the look really changes, which avoids needless repainting on each focus move.
    if (def != (type == BS_DEFPUSHBUTTON)) SendMessage(c, BM_SETSTYLE, def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void FocusControl(HWND dialog, HWND control, bool keyboard) {
  if (!control) return;
  SetFocus(control);
  // A text field reached by keyboard gets all its text selected, so that typing replaces it.
  if (keyboard && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessage(control, EM_SETSEL, 0, -1);
  UpdateDefaultButton(dialog, control);
}

// A mnemonic typed in a dialog: the control whose label has it, after the
// focus, wrapping around.
bool DialogMnemonic(HWND dialog, char ch) {
  std::vector<HWND> all;
  Controls(dialog, all);
  if (all.empty()) return false;
  HWND focus = GetFocus();
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == focus) start = i + 1;
  char up = host::UpperChar(ch);
  for (size_t k = 0; k < all.size(); ++k) {
    // With 5 controls and the focus on index 3, the order is 4, 0, 1, 2, 3. The focused control
    // comes last, so repeating a mnemonic walks through all controls that share it.
    HWND c = all[(start + k) % all.size()];
    if (!IsWindowVisible(c)) continue;
    char cls[32];
    GetClassName(c, cls, sizeof cls);
    bool isStatic = host::EqualNoCase(cls, "Static");
    bool isButton = host::EqualNoCase(cls, "Button");
    if (!isStatic && !isButton) continue;
    // In such a label an ampersand is ordinary text and marks no mnemonic.
    if (isStatic && (GetWindowLongPtr(c, GWL_STYLE) & SS_NOPREFIX)) continue;
    char text[256];
    GetWindowText(c, text, sizeof text);
    char m = host::user::Mnemonic(text);
    if (!m || host::UpperChar(m) != up) continue;
    LONG_PTR type = GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK;
    if (isStatic || (isButton && type == BS_GROUPBOX)) {
      // A label gives the focus to the next control that can take it.
      size_t at = (start + k) % all.size();
      for (size_t j = 1; j < all.size(); ++j) {
        // Other labels and controls that are hidden or disabled are passed over, and the walk
        // wraps past the end of the list.
        HWND next = all[(at + j) % all.size()];
        char ncls[32];
        GetClassName(next, ncls, sizeof ncls);
        if (host::EqualNoCase(ncls, "Static") || !Usable(next)) continue;
        FocusControl(dialog, next, true);
        return true;
      }
      // The key counts as used even when no control can take the focus.
      return true;
    }
    // A disabled button does not end the search, so a later control with the same letter still
    // gets its turn.
    if (!IsWindowEnabled(c)) continue;
    FocusControl(dialog, c, true);
    SendMessage(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The control of the dialog that holds `hwnd` (a combo box for its edit).
HWND DialogControl(const std::vector<HWND>& all, HWND hwnd) {
  // Climbs through the parents until a listed control is found. The climb ends at the first window
  // that is not a child, and the handle passed in is returned when nothing matched.
  for (HWND h = hwnd; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (std::find(all.begin(), all.end(), h) != all.end()) return h;
  return hwnd;
}

// Finds the neighbour for an arrow key within the group of the control, wrapping at both ends.
// Null means the control is not part of the dialog.
HWND NextInGroup(HWND dialog, HWND control, bool previous) {
  std::vector<HWND> all;
  Controls(dialog, all);
  control = DialogControl(all, control);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return nullptr;
  size_t at = static_cast<size_t>(it - all.begin());
  // The group runs from its WS_GROUP control to the one before the next.
  size_t first = at;
  while (first > 0 && !(GetWindowLongPtr(all[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = at;
  while (last + 1 < all.size() && !(GetWindowLongPtr(all[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
  size_t n = last - first + 1;
  for (size_t k = 1; k <= n; ++k) {
    // For a group at indexes 2 to 5 with the control at 2, going back gives 2 + (0 + 4 - 1) % 4 =
    // 5 and going forward gives 3. Adding n first keeps the unsigned subtraction from wrapping.
    // The last round reaches the control itself.
    size_t i = previous ? first + (at - first + n - k) % n : first + (at - first + k) % n;
    if (Usable(all[i])) return all[i];
  }
  return control;
}

std::string WindowTextOf(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  // One character more than the length leaves room for the terminator, and a negative length
  // counts as 0.
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  GetWindowText(hwnd, text.data(), n + 1);
  // Cuts the string at its terminator, since the text may turn out shorter than the length
  // reported.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// A line of text as a log shows it: its line breaks become " | ".
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Dropping the carriage return makes a "\r\n" pair give one separator and not two.
    if (text[i] == '\r') continue;
    out += text[i] == '\n' ? std::string(" | ") : std::string(1, text[i]);
  }
  return out;
}

// What a dialog shows a user, on one line: its texts (labels, group
// captions, check and radio boxes with their state, edit fields in quotes)
// in tab order, then its push buttons in brackets.
std::string DescribeShownDialog(HWND dialog) {
  std::vector<HWND> all;
  Controls(dialog, all);
  std::vector<std::string> texts, buttons;
  for (HWND c : all) {
    // Shown with the dialog: the dialog itself may not be on screen yet.
    std::shared_ptr<WindowRecord> w = FindWindowRecord(c);
    if (!w) continue;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      if (!w->visible) continue;
    }
    char cls[32] = "";
    GetClassName(c, cls, sizeof cls);
    LONG_PTR style = GetWindowLongPtr(c, GWL_STYLE);
    std::string text = WindowTextOf(c);
    if (host::EqualNoCase(cls, "Static")) {
      LONG_PTR type = style & SS_TYPEMASK;
      if (type == SS_ICON || type == SS_BITMAP || text.empty()) continue;
      // The ampersand is removed only where it marks a mnemonic; a label with SS_NOPREFIX shows it
      // to the user.
      texts.push_back(OneLine((style & SS_NOPREFIX) ? text : StripMnemonic(text)));
    } else if (host::EqualNoCase(cls, "Button")) {
      LONG_PTR type = style & BS_TYPEMASK;
      std::string label = OneLine(StripMnemonic(text));
      if (IsPushButton(c)) {
        buttons.push_back(label);
      } else if (type == BS_GROUPBOX) {
        if (!label.empty()) texts.push_back(label);
      } else {
        bool checked = SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
        texts.push_back(std::string(checked ? "[x] " : "[ ] ") + label);
      }
    } else if (host::EqualNoCase(cls, "Edit") || host::EqualNoCase(cls, "ComboBox")) {
      texts.push_back("\"" + OneLine(text) + "\"");
    }
  }
  // A dialog with a label, an edit field, a ticked box and two buttons comes out as: Name: | "abc"
  // | [x] Save [OK|Cancel]. Without any texts the line begins at the bracket.
  std::string line;
  for (const std::string& t : texts) line += (line.empty() ? "" : " | ") + t;
  line += line.empty() ? "[" : " [";
  for (size_t i = 0; i < buttons.size(); ++i) line += (i ? "|" : "") + buttons[i];
  return line + "]";
}

}  // namespace

// Measures the average character width and the height of the font, or of the system font when it
// is null. If there is no device context or no usable metrics, the values 6 and 13 set first
// remain, so callers get nonzero units in any case.
void DialogBaseUnits(HFONT font, LONG* x, LONG* y) {
  *x = 6;
  *y = 13;
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
    *x = tm.tmAveCharWidth;
    *y = tm.tmHeight;
  }
  // The old font goes back in before the context is released, so the measured font is no longer
  // selected when its owner deletes it.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

DialogLayout LayoutFromResource(const host::DialogResource& res) {
  DialogLayout s;
  s.id = res.id;
  s.style = res.style;
  s.exStyle = res.exStyle;
  s.x = res.x;
  s.y = res.y;
  s.cx = res.cx;
  s.cy = res.cy;
  s.caption = res.caption;
  s.font = res.font;
  s.pointSize = res.pointSize;
  for (const host::DialogItem& item : res.items) {
    ItemSpec i;
    // A null class or text must be replaced before it reaches a std::string, which cannot be built
    // from a null pointer.
    i.className = item.className ? item.className : "Static";
    i.text = item.text ? item.text : "";
    i.id = item.id;
    i.x = item.x;
    i.y = item.y;
    i.cx = item.cx;
    i.cy = item.cy;
    i.style = item.style;
    i.exStyle = item.exStyle;
    s.items.push_back(i);
  }
  return s;
}

namespace {

// Reads the UTF-16 string or number at p; advances p.
std::string ReadName(const BYTE*& p, int* ordinal) {
  // Copied bytewise, because a name in a template need not lie at an address suited to a WORD.
  WORD first;
  std::memcpy(&first, p, 2);
  // An ordinal of -1 tells the caller that a text was read; 0 or more means a number was found and
  // the returned text is empty.
  if (ordinal) *ordinal = -1;
  // The marker 0xFFFF is followed by the number itself, 4 bytes in all. An absent name is a single
  // zero word, which the loop below reads as an empty text.
  if (first == 0xFFFF) {
    WORD v;
    std::memcpy(&v, p + 2, 2);
    p += 4;
    if (ordinal) *ordinal = v;
    return {};
  }
  std::string utf8;
  for (int n = 0; n < 0x10000; ++n) {
    WORD c;
    std::memcpy(&c, p, 2);
    p += 2;
    if (!c) break;
    uint32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF) {
      WORD lo;
      std::memcpy(&lo, p, 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        p += 2;
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (lo - 0xDC00);
      }
    }
    // Encodes the code point in one to four UTF-8 bytes. For example U+00E9 takes the second
    // branch: 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | (cp >> 6));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (cp >> 12));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (cp >> 18));
      utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return host::Utf8ToAnsi(utf8);
}

// Rounds the offset from the start of the template, not the address, up to a multiple of 4: 22
// becomes 24, and 24 stays.
const BYTE* AlignDword(const BYTE* p, const BYTE* base) {
  size_t off = static_cast<size_t>(p - base);
  return base + ((off + 3) & ~static_cast<size_t>(3));
}

// These are the standard class numbers of dialog templates. An unknown number becomes a static
// control, so the dialog can still be built.
const char* ClassOfOrdinal(int ordinal) {
  switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "Static";
  }
}

}  // namespace

// Walks the template in one pass with p moving over each field, so the order of the reads is the
// format. The result goes to a local layout and is stored at the end, leaving *layout untouched
// when FALSE is returned.
bool LayoutFromTemplate(const void* dialogTemplate, DialogLayout* layout) {
  if (!dialogTemplate || !layout) return false;
  const BYTE* base = static_cast<const BYTE*>(dialogTemplate);
  const BYTE* p = base;
  WORD ver, sig;
  std::memcpy(&ver, p, 2);
  std::memcpy(&sig, p + 2, 2);
  // An extended template announces itself by version 1 and signature 0xFFFF. In a plain one the
  // same four bytes are the style.
  bool ex = ver == 1 && sig == 0xFFFF;
  DialogLayout s;
  WORD count;
  auto read32 = [&](DWORD& v) {
    std::memcpy(&v, p, 4);
    p += 4;
  };
  auto read16 = [&](auto& v) {
    std::memcpy(&v, p, 2);
    p += 2;
  };
  if (ex) {
    // The extended header has a help id and puts the extended style before the style; the plain
    // one has them the other way round.
    p += 4;
    DWORD help;
    read32(help);
    read32(s.exStyle);
    read32(s.style);
  } else {
    read32(s.style);
    read32(s.exStyle);
  }
  read16(count);
  read16(s.x);
  read16(s.y);
  read16(s.cx);
  read16(s.cy);
  int ordinal;
  ReadName(p, &ordinal);  // the menu: a dialog's menu is not shown here
  std::string cls = ReadName(p, &ordinal);
  // A class given as a number is ignored. The name then stays empty and the dialog gets the
  // built-in class.
  if (ordinal < 0) s.className = cls;
  s.caption = ReadName(p, nullptr);
  if (s.style & (DS_SETFONT | DS_SHELLFONT)) {
    read16(s.pointSize);
    if (ex) {
      read16(s.weight);
      s.italic = p[0] != 0;
      // The italic flag is one byte and is followed by the character set byte, which is skipped.
      p += 2;
    }
    s.font = ReadName(p, nullptr);
    if (s.pointSize == 0x7FFF) s.font.clear();  // the message-box font: the system font here
  }
  for (WORD i = 0; i < count; ++i) {
    // Each item starts on a DWORD boundary, and the variable-length names before it can end
    // anywhere.
    p = AlignDword(p, base);
    ItemSpec item;
    if (ex) {
      DWORD help, id;
      read32(help);
      read32(item.exStyle);
      read32(item.style);
      read16(item.x);
      read16(item.y);
      read16(item.cx);
      read16(item.cy);
      read32(id);
      item.id = static_cast<int>(id);
    } else {
      WORD id;
      read32(item.style);
      read32(item.exStyle);
      read16(item.x);
      read16(item.y);
      read16(item.cx);
      read16(item.cy);
      read16(id);
      // A plain template has 16-bit ids that are sign-extended, so 0xFFFF becomes -1, the usual id
      // of static controls. Extended templates carry the full 32 bits.
      item.id = static_cast<SHORT>(id);
    }
    std::string className = ReadName(p, &ordinal);
    item.className = ordinal >= 0 ? ClassOfOrdinal(ordinal) : className;
    item.text = ReadName(p, &ordinal);
    WORD extra;
    read16(extra);
    // The pointer includes the size word in front of the data, as controls expect it. It points
    // into the caller's template, which must therefore stay alive until the controls have been
    // created.
    if (extra) item.createParams = p - 2;
    p += extra;
    s.items.push_back(item);
  }
  *layout = s;
  return true;
}

// Creates the dialog hidden, fills it, sends WM_INITDIALOG and shows it last. Null is returned
// when the window cannot be made, and also when the dialog was destroyed during its own
// initialisation.
HWND CreateDialogFromLayout(HINSTANCE instance, const DialogLayout& layout, HWND parent, DLGPROC proc, LPARAM param) {
  HFONT font = nullptr;
  // Points become pixels at 96 per inch: 9 points give -MulDiv(9, 96, 72) = -12. The negative sign
  // asks for the height of the characters without internal leading.
  if (!layout.font.empty() && (layout.style & (DS_SETFONT | DS_SHELLFONT)))
    font = CreateFont(-MulDiv(layout.pointSize, 96, 72), 0, 0, 0, layout.weight, layout.italic, FALSE, FALSE, ANSI_CHARSET,
                      0, 0, 0, 0, layout.font.c_str());
  LONG bx, by;
  // Measured with the dialog's own font, so all positions and sizes below scale with it.
  DialogBaseUnits(font, &bx, &by);

  // WS_VISIBLE is held back so the user does not see the dialog before its controls and texts are
  // ready. It takes effect through ShowWindow at the end.
  DWORD style = (layout.style & ~static_cast<DWORD>(WS_VISIBLE)) | WS_POPUP;
  if (layout.style & WS_CHILD) style = layout.style & ~static_cast<DWORD>(WS_VISIBLE | WS_POPUP);
  DWORD exStyle = layout.exStyle | ((layout.style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
  if (layout.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  RECT client = ToPixels(bx, by, layout.x, layout.y, layout.cx, layout.cy);
  // A temporary record that belongs to no window. It only carries the styles to NonClientInsets,
  // because the layout gives the client size and the frame has to be added around it.
  WindowRecord probe;
  probe.style = style;
  probe.exStyle = exStyle;
  probe.isDialog = true;
  RECT nc = NonClientInsets(probe);
  int width = client.right - client.left + nc.left + nc.right;
  int height = client.bottom - client.top + nc.top + nc.bottom;
  POINT at{client.left, client.top};
  if ((layout.style & DS_CENTER) && !(style & WS_CHILD)) {
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // In a work area from 0 to 1000 a dialog 400 wide is placed at (1000 - 400) / 2 = 300.
    at.x = work.left + (work.right - work.left - width) / 2;
    at.y = work.top + (work.bottom - work.top - height) / 2;
  } else if (!(style & WS_CHILD) && !(layout.style & DS_ABSALIGN) && (parent || GetActiveWindow())) {
    // A frame's dialog is placed in the frame's work area, its MDI client,
    // so that it does not come up over the frame's tool bars; one without
    // an owner goes where it would go for the program's active window
    // (rather than over the top left of the desktop, where the frame's
    // menu bar is).
    const HWND reference = parent ? parent : GetActiveWindow();
    HWND origin = reference;
    for (HWND c = GetWindow(reference, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16] = "";
      GetClassName(c, cls, sizeof cls);
      if (host::EqualNoCase(cls, "MDICLIENT") && IsWindowVisible(c)) {
        origin = c;
        break;
      }
    }
    ClientToScreen(origin, &at);
  }

  const char* cls = layout.className.empty() ? "#32770" : layout.className.c_str();
  HWND hwnd = CreateWindowEx(exStyle, cls, layout.caption.c_str(), style, at.x, at.y, width, height, parent, nullptr,
                             instance, nullptr);
  if (!hwnd) {
    // No record owns the font yet, so it has to be deleted here.
    if (font) DeleteObject(font);
    return nullptr;
  }
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->isDialog = true;
    // The dialog procedure is attached after the window has been created, so it does not see the
    // creation messages. WM_INITDIALOG is the place for its setup.
    w->dlgProc = proc;
    w->dialogId = layout.id;
    // From here on the font belongs to the dialog and is deleted when WM_NCDESTROY arrives.
    w->ownedFont = font;
    w->font = font;
  }
  HWND firstTab = nullptr;
  bool haveDefault = false;
  for (const ItemSpec& item : layout.items) {
    RECT r = ToPixels(bx, by, item.x, item.y, item.cx, item.cy);
    // A child window has no menu, and that parameter carries its id instead.
    HWND c = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                            item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance,
                            const_cast<void*>(item.createParams));
    // A control that cannot be created is left out and the rest of the dialog is still built.
    if (!c) continue;
    if (font) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first control that can take the focus is remembered and offered to the dialog procedure
    // as wParam of WM_INITDIALOG.
    if (!firstTab && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED)) firstTab = c;
    // Only the first default push button sets the default id, even when the layout marks several.
    if (!haveDefault && host::EqualNoCase(item.className, "BUTTON") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->defaultId = item.id;
      haveDefault = true;
    }
  }
  // Creating the controls runs window procedures, and one of them may have destroyed the dialog.
  if (!IsWindow(hwnd)) return nullptr;
  // A nonzero answer asks for the standard focus. Zero means that the procedure chose the focus
  // itself, which must then be left alone.
  const bool focus = SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) != 0;
  // With the texts the dialog set itself, each control gets the room its text needs.
  FitControlsToTexts(hwnd);
  if (focus && firstTab && IsWindow(firstTab)) {
    // A child dialog without DS_CONTROL is not a part of its parent's tab order and does not pull
    // the focus to itself.
    if (!(style & WS_CHILD) || (layout.style & DS_CONTROL)) FocusControl(hwnd, firstTab, true);
  }
  if (IsWindow(hwnd) && (layout.style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Runs the modal loop and destroys the dialog at the end. The result is the value given to
// EndDialog, or -1 when the loop stopped for another reason, such as a quit request or the window
// being destroyed.
INT_PTR RunModal(HWND hwnd, HWND owner, int id, const std::string& caption, const std::function<void(HWND)>* preset) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return -1;
  // An owner that is already disabled, for instance by an outer modal dialog, is neither touched
  // now nor enabled afterwards.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) {
    EnableWindow(owner, FALSE);
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // Handed to EndDialog through the record, so that it can enable the owner before it hides the
    // dialog.
    w->disabledOwner = owner;
  }

  host::test::DialogScript script;
  // A preset takes the place of the queued scripts. Even an empty one does so, and it also turns
  // off the automatic answer below.
  bool scripted = preset ? static_cast<bool>(*preset) : TakeDialogScript(id, script);
  if (preset) script = *preset;
  if (!scripted && !preset && !DisplayInteractive()) {
    // No user can answer: the dialog says what it shows and answers with
    // its default button.
    int defId = DefaultButton(hwnd);
    std::string title = WindowTextOf(hwnd);
    HWND defButton = GetDlgItem(hwnd, defId);
    std::string answer = !defButton                   ? "its default button " + std::to_string(defId)
                         : !IsWindowEnabled(defButton) ? std::string("Escape (its default button is disabled)")
                                                       : OneLine(StripMnemonic(WindowTextOf(defButton)));
    std::fprintf(stderr, "[dialog %d \"%s\"] %s -> %s (default)\n", id, (title.empty() ? caption : title).c_str(),
                 DescribeShownDialog(hwnd).c_str(), answer.c_str());
    script = [defId](HWND d) {
      HWND b = GetDlgItem(d, defId);
      if (b && !IsWindowEnabled(b)) {
        // A disabled default button would leave the dialog waiting for a
        // user who is not there: it is left as Escape leaves it.
        SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      } else if (b) {
        SendMessage(b, BM_CLICK, 0, 0);
      } else {
        SendMessage(d, WM_COMMAND, MAKEWPARAM(defId, BN_CLICKED), 0);
      }
    };
  }
  // A dialog may call EndDialog while it handles WM_INITDIALOG. It is then not shown at all, and
  // the loop below does not start.
  if (!Ended(w)) {
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->script = std::move(script);
    }
    ShowWindow(hwnd, SW_SHOW);
    // Posted, so that the script runs from inside the loop, as a user's input would.
    if (w->script) PostMessage(hwnd, kRunScriptMessage, 0, 0);
  }
  bool quit = false;
  int quitCode = 0;
  std::vector<host::test::ControlRecord> controls;
  while (!Ended(w) && IsWindow(hwnd)) {
    MSG m;
    // No window filter is given, so the program's other windows on this thread keep getting their
    // messages.
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    if (got == FALSE) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessage(hwnd, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // Must happen before the window is destroyed below, since the controls go with it.
  if (IsWindow(hwnd)) controls = DescribeControls(hwnd);
  INT_PTR result;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    result = w->dialogEnded ? w->dialogResult : -1;
  }
  // Covers the ways out that did not pass through EndDialog. It comes before DestroyWindow so that
  // the activation can return to the owner.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  RecordDialog({id, caption, scripted, result, controls});
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (ownerWasEnabled && IsWindow(owner) && GetActiveWindow() == nullptr) SetActiveWindow(owner);
  // A quit request that ended the loop is left for the outer loop.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

// Pumps messages until done() is true, which is tested before each message. It returns false on a
// quit request, or when the queue is empty and no user can add to it.
bool RunNestedLoop(const std::function<bool()>& done, HWND dialog) {
  while (!done()) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Waiting here would last forever, since no input can arrive.
      if (!DisplayInteractive()) return false;
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      // The quit message has been taken from the queue, so it is posted again for the outer loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    if (!dialog || !IsDialogMessage(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  return true;
}

}  // namespace host::user

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

namespace {
// The root window is taken as owner because disabling only a child would leave the rest of its
// frame open to the user.
HWND Owner(HWND parent) { return parent ? host::user::RootWindow(parent) : nullptr; }
}  // namespace

// Returns -1 when the resource is missing or the dialog cannot be created, the same value RunModal
// gives for a dialog that was not ended properly.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const host::DialogResource* res = host::FindDialogResource(instance, templateName);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  host::user::DialogLayout layout = host::user::LayoutFromResource(*res);
  HWND hwnd = host::user::CreateDialogFromLayout(instance, layout, parent, proc, param);
  if (!hwnd) return -1;
  return host::user::RunModal(hwnd, Owner(parent), layout.id, layout.caption);
}

INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, parent, proc, 0);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param) {
  host::user::DialogLayout layout;
  if (!host::user::LayoutFromTemplate(dialogTemplate, &layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND hwnd = host::user::CreateDialogFromLayout(instance, layout, parent, proc, param);
  if (!hwnd) return -1;
  // An in-memory template has no resource id, so the dialog runs under the id 0.
  return host::user::RunModal(hwnd, Owner(parent), 0, layout.caption);
}

INT_PTR DialogBoxIndirect(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc) {
  return DialogBoxIndirectParam(instance, dialogTemplate, parent, proc, 0);
}

// Creates a modeless dialog. The caller's message loop has to pass messages to IsDialogMessage for
// the keyboard to work, and the caller also has to destroy the window, since EndDialog only hides
// it.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const host::DialogResource* res = host::FindDialogResource(instance, templateName);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return host::user::CreateDialogFromLayout(instance, host::user::LayoutFromResource(*res), parent, proc, param);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, parent, proc, 0);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param) {
  host::user::DialogLayout layout;
  if (!host::user::LayoutFromTemplate(dialogTemplate, &layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return host::user::CreateDialogFromLayout(instance, layout, parent, proc, param);
}

HWND CreateDialogIndirect(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc) {
  return CreateDialogIndirectParam(instance, dialogTemplate, parent, proc, 0);
}

// Does not destroy the dialog: it stores the result, hides the window and lets RunModal do the
// rest. A call from inside the dialog procedure therefore returns to a window that still exists.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w || !w->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HWND owner = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->dialogEnded = true;
    w->dialogResult = result;
    // Taking the owner out of the record means it is enabled once, even if EndDialog is called
    // again. A later call still replaces the result.
    owner = std::exchange(w->disabledOwner, nullptr);
  }
  // The owner first: hiding the active dialog then gives it the activation,
  // not some other window that stayed enabled.
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  // Wakes the modal loop, which tests the ended flag after each message.
  PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

// The program's dialog procedure gets each message first, and a nonzero return ends the handling.
// Only then does the default below apply, with DefWindowProc for whatever is not specific to
// dialogs.
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w) return 0;
  DLGPROC proc;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    proc = w->dlgProc;
  }
  if (proc) {
    INT_PTR r = proc(dialog, msg, wParam, lParam);
    if (r) {
      if (host::user::ResultIsReturnValue(msg)) return r;
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return w->msgResult;
    }
    // The procedure may have destroyed the dialog and still returned zero, and there is nothing
    // left to apply a default to.
    if (!IsWindow(dialog)) return 0;
  }
  switch (msg) {
    case WM_INITDIALOG:
      return 0;
    case WM_CLOSE:
      // Closing becomes the Cancel command, so the close button and Escape reach the same handler.
      // The dialog is not destroyed here; that is up to the program's reply to the command.
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case DM_GETDEFID: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // The low word is the id and the high word marks it as valid. IsDialogMessage takes the
      // value apart again for Enter.
      return MAKELONG(w->defaultId, DC_HASDEFID);
    }
    case DM_SETDEFID: {
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        w->defaultId = static_cast<int>(wParam);
      }
      // The button borders must follow the new id at once, not only at the next focus change.
      host::user::UpdateDefaultButton(dialog, GetFocus());
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // With a nonzero lParam, wParam is the control itself. Otherwise wParam is a direction,
      // nonzero for the previous tab stop.
      if (lParam)
        target = reinterpret_cast<HWND>(wParam);
      else
        target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target && IsWindow(target)) host::user::FocusControl(dialog, target, true);
      return 0;
    }
    case WM_ACTIVATE: {
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a control of this dialog is worth remembering; by now the focus may already be
        // somewhere else.
        if (focus && IsChild(dialog, focus)) {
          std::lock_guard<std::recursive_mutex> lock(TableMutex());
          w->savedFocus = focus;
        }
        return 0;
      }
      HWND saved;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        saved = w->savedFocus;
      }
      HWND focus = GetFocus();
      if (focus && IsChild(dialog, focus)) return 0;
      // The remembered control may have been destroyed or moved to another window since, in which
      // case the first usable tab stop takes its place.
      if (!saved || !IsWindow(saved) || !IsChild(dialog, saved)) saved = host::user::FirstTabStop(dialog);
      if (saved) SetFocus(saved);
      else SetFocus(dialog);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND saved;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        saved = w->savedFocus;
      }
      if (!saved || !IsWindow(saved) || !IsChild(dialog, saved)) saved = host::user::FirstTabStop(dialog);
      // The dialog passes the focus on to a control, since the keyboard would have no visible
      // target on the dialog itself.
      if (saved) SetFocus(saved);
      return 0;
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The dialog asks itself for the brush, which gives the program's procedure the chance to
      // choose the background.
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      if (!brush) brush = host::user::SysColorBrush(COLOR_3DFACE);
      RECT r;
      GetClientRect(dialog, &r);
      host::user::FillWithBrush(dc, r, brush);
      return 1;
    }
    case WM_NCDESTROY: {
      HFONT f;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        f = w->ownedFont;
        w->ownedFont = nullptr;
      }
      // This is a window's last message and its controls are already gone, so nothing draws with
      // the font any more.
      if (f) DeleteObject(f);
      return 0;
    }
    default:
      return DefWindowProc(dialog, msg, wParam, lParam);
  }
}

// TRUE means the message is finished, including the ordinary dispatch at the end, so the caller
// must not dispatch it again. FALSE is returned when the message is for a window outside the
// dialog.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !msg->hwnd || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND target = msg->hwnd;
  switch (msg->message) {
    case WM_KEYDOWN: {
      LRESULT code = SendMessage(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
      // The control claims this key for itself, so it goes through the normal dispatch below.
      if (code & DLGC_WANTMESSAGE) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
          // Goes through WM_NEXTDLGCTL and not straight to SetFocus, so the dialog procedure sees
          // the move and the default button is updated.
          if (next) SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND focus = GetFocus();
          HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          if (next && next != focus) {
            SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            // Arrow keys also select automatic radio buttons. For other controls of a group they
            // only move the focus.
            if ((SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                (GetWindowLongPtr(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              SendMessage(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          HWND focus = GetFocus();
          int id;
          // A push button with the focus answers Enter in place of the default button.
          if (focus && host::user::IsPushButton(focus) && IsChild(dialog, focus)) {
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          }
          HWND button = GetDlgItem(dialog, id);
          // A disabled button must not be triggered from the keyboard. The key is used up with a
          // beep.
          if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE:
          // The command is sent even if the dialog has no Cancel button; lParam is then 0.
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = SendMessage(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
      // An edit field keeps plain letters for itself. Together with Alt they arrive as WM_SYSCHAR,
      // where the control is not asked and the mnemonic works from any field.
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      // Codes below 32 are control characters and cannot be mnemonics.
      if (msg->wParam >= 32 && host::user::DialogMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (msg->wParam >= 32 && host::user::DialogMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> all;
  host::user::Controls(dialog, all);
  if (all.empty()) return nullptr;
  control = host::user::DialogControl(all, control);
  auto it = std::find(all.begin(), all.end(), control);
  size_t n = all.size();
  // An unknown control starts just outside the list. With 5 controls, going forward starts at 4
  // and tries (4 + 1) % 5 = 0 first, and going back starts at 0 and tries index 4 first.
  size_t at = it == all.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - all.begin());
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (at + n - k) % n : (at + k) % n;
    HWND c = all[i];
    if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && host::user::Usable(c)) return c;
  }
  // No control is a usable tab stop, so the focus has nowhere else to go.
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  // With no control to start from there is no group either, and the first tab stop is given.
  if (!control) return host::user::FirstTabStop(dialog);
  return host::user::NextInGroup(dialog, control, previous != FALSE);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller finds a valid empty text even when the control does not exist.
  if (buffer && size > 0) buffer[0] = '\0';
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowText(c, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // Large enough for the longest value, "-2147483648", which has 11 characters and a terminator.
  char buf[16];
  if (isSigned)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemText(dialog, id, buf);
}

// Returns 0 both for the number 0 and for a text that is no number; only *translated tells them
// apart. Spaces around the number are accepted.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char buf[64];
  if (translated) *translated = FALSE;
  if (!GetDlgItemText(dialog, id, buf, sizeof buf)) return 0;
  char* p = buf;
  while (*p == ' ') ++p;
  char* end = nullptr;
  errno = 0;
  long long v = isSigned ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
  while (end && *end == ' ') ++end;
  // Rejects a text without digits, one with anything but spaces behind the number, such as "12a",
  // and one too large for 64 bits.
  if (end == p || (end && *end) || errno) return 0;
  // The unsigned conversion accepts a minus sign and wraps, so "-18446744073709551615" would come
  // out as 1 and pass the range check.
  if (!isSigned && *p == '-') return 0;
  // An unsigned number above the signed 64-bit range has turned negative in v, and the test for v
  // < 0 catches it.
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control reads as unchecked, since BST_UNCHECKED is 0 as well.
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return FALSE;
  // Ids in the range without a control are skipped. If check lies outside the range, the whole
  // group ends up unchecked.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

// Converts in place with the font the dialog holds now. With base units 6 by 13 the rectangle 0,
// 0, 50, 14 becomes 0, 0, 75, 23.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w || !w->isDialog || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HFONT font;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    font = w->font;
  }
  LONG bx, by;
  host::user::DialogBaseUnits(font, &bx, &by);
  rect->left = MulDiv(rect->left, bx, 4);
  rect->right = MulDiv(rect->right, bx, 4);
  rect->top = MulDiv(rect->top, by, 8);
  rect->bottom = MulDiv(rect->bottom, by, 8);
  return TRUE;
}

// Describes the system font only, with the width in the low word and the height in the high word.
// A dialog with its own font needs MapDialogRect.
LONG GetDialogBaseUnits() {
  LONG bx, by;
  host::user::DialogBaseUnits(nullptr, &bx, &by);
  return MAKELONG(bx, by);
}
