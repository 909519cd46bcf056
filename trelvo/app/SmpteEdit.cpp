/*
 * Lets the user type, step, drag or pick a time position in an edit control, shown in one of
 * several units. The text is what the user sees and m_value the exact position behind it; edits to
 * the digits set m_value to kSmpteUnknown, and GetValue then parses the text. Handlers for keys,
 * mouse, wheel and menus change the text through SetText and end in UserChanged, which makes sure
 * the owner hears of it. Setup is meant to come first, as it supplies project, unit and flags.
 * Positions the user changed go into one list shared by the fields, which the right-click menu
 * offers again.
 */
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/settings/MenuConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/user/Cursors.h"
#include "host/user/Images.h"
#include "host/user/Menus.h"
#include "host/user/Resources.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/ProjektInfo.h"

IMPLEMENT_DYNAMIC(CSmpteEdit, CEdit)

namespace {

// Longest text the field builds. Every path that lengthens the text checks it or cuts to it, and
// the buffer in Text() is sized from it.
constexpr int kMaxText = 32;
constexpr UINT kDragCursor = 207;
constexpr UINT kUnitIconStrip = 478;

// The unit commands of the menus and the units they choose. 33647 and
// 33648 carry the drop and non-drop codes of the time formatting.
struct UnitCommand {
  UINT id;
  LONG unit;
  const char* text;
};
// Both the units menu and UnitOfCommand read this table. A new row also needs its id in the
// message map ranges, and its unit must not be 0, because UnitOfCommand uses 0 for "not a unit
// command".
constexpr UnitCommand kUnitCommands[] = {
    {32884, TF_SAMPLES, "&Samples"},
    {32885, TF_MILLISECONDS, "&Milliseconds"},
    {32886, TF_SMPTE_24, "SMPTE 24"},
    {32887, TF_SMPTE_25, "SMPTE 25"},
    {33647, TF_SMPTE_2997_DROP, "SMPTE 29.97 drop"},
    {33648, TF_SMPTE_2997, "SMPTE 29.97 non drop"},
    {32888, TF_SMPTE_30, "SMPTE 30"},
    {33505, TF_SMPTE_MS, "SMPTE/M&illiseconds"},
    {32889, TF_BARS_BEATS, "&Bars/Beats"},
    {33152, TF_CD_MSF, "&CD MSF"},
    {33586, TF_FEET_16MM, "Feet and Frames 16 mm (40 fpf)"},
    {33587, TF_FEET_35MM, "Feet and Frames 35 mm (16 fpf)"},
    {33673, TF_HMS, "Hours/Min/Sec"},
};

// The icon of a unit in the unit icon strip.
int UnitIcon(LONG unit) {
  // The result is a cell position, which OnPaint multiplies by kSmpteButtonWidth, so the cases
  // have to follow the order of the pictures in the bitmap. Units without a case share cell 0.
  switch (unit) {
    case 12: return 1;
    case 14: return 2;
    case 15: return 3;
    case 16: return 4;
    case 2: return 5;
    case 1: return 6;
    case 7: return 7;
    case 10: return 8;
    case 11: return 9;
    case 6: return 10;
    case 9: return 11;
    case 17: return 12;
    case 18: return 13;
    default: return 0;
  }
}

// One list for the whole process, newest value first, without duplicates and cut to
// kSmpteRecentCount by Remember. There is no lock, so the fields have to live on one thread.
std::vector<LONG>& Recent() {
  static std::vector<LONG> values;
  return values;
}

void RegisterMenus() {
  static std::once_flag once;
  // Setup and both menu functions call this, so a menu can be loaded whichever of them runs first.
  std::call_once(once, [] {
    host::MenuResource units;
    units.name = "POPUP_UNITS";
    // The items sit one level down because a loaded menu is a bar: TrackPopupMenu needs a popup,
    // which ShowUnitMenu fetches with GetSubMenu(menu, 0).
    host::MenuItemResource popup{"Units", 0, MF_POPUP, {}};
    for (const UnitCommand& c : kUnitCommands) popup.popup.push_back({c.text, c.id, 0, {}});
    units.items.push_back(popup);
    host::RegisterMenu(nullptr, units);

    host::MenuResource edit;
    edit.name = "POPUP_SMPTEEDIT";
    // These are the fixed entries only. ShowEditMenu adds the recent values to its own loaded menu
    // each time.
    edit.items.push_back({"Edit", 0, MF_POPUP, {{"Undo", ID_SMPTE_UNDO, 0, {}}, {"Select All", ID_SMPTE_SELECT_ALL, 0, {}}}});
    host::RegisterMenu(nullptr, edit);
  });
}

// Compares directly instead of calling isdigit, which does not accept the negative char values of
// accented letters.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits in [start, end) and skips other characters, so the result is never negative and
// an empty range gives 0. Once v has nine digits further ones are ignored, which keeps it at
// 999999999 at most and inside a 32-bit LONG.
LONG DigitsValue(const std::string& text, int start, int end) {
  LONG v = 0;
  for (int i = start; i < end; ++i)
    if (IsDigit(text[static_cast<size_t>(i)]) && v < 100000000) v = v * 10 + (text[static_cast<size_t>(i)] - '0');
  return v;
}

}  // namespace

// The ranges repeat the ids of kUnitCommands so that a unit command routed to this window also
// works. The field's own popups do not need them, as they hand the chosen id straight to
// OnMenuCommand.
BEGIN_MESSAGE_MAP(CSmpteEdit, CEdit)
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_SETCURSOR()
  ON_WM_CAPTURECHANGED()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_COMMAND_RANGE(32884, 32889, OnMenuCommand)
  ON_COMMAND_RANGE(33152, 33152, OnMenuCommand)
  ON_COMMAND_RANGE(33505, 33505, OnMenuCommand)
  ON_COMMAND_RANGE(33586, 33587, OnMenuCommand)
  ON_COMMAND_RANGE(33647, 33648, OnMenuCommand)
  ON_COMMAND_RANGE(33673, 33673, OnMenuCommand)
  ON_COMMAND_RANGE(ID_SMPTE_UNDO, ID_SMPTE_SELECT_ALL, OnMenuCommand)
  ON_COMMAND_RANGE(ID_SMPTE_RECENT_FIRST, ID_SMPTE_RECENT_FIRST + kSmpteRecentCount - 1, OnMenuCommand)
  ON_MESSAGE(WM_SMPTE_WHEEL, OnForwardedWheel)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CSmpteEdit::~CSmpteEdit() { Remember(); }

// This is the live list, not a copy: the contents change whenever a field remembers a value.
const std::vector<LONG>& CSmpteEdit::RecentValues() { return Recent(); }
void CSmpteEdit::ForgetRecentValues() { Recent().clear(); }

LONG CSmpteEdit::UnitOfCommand(UINT id) {
  for (const UnitCommand& c : kUnitCommands)
    if (c.id == id) return c.unit;
  return 0;
}

// ---- Set-up and values -------------------------------------------------------------

void CSmpteEdit::Setup(ProjektInfo* project, LONG value, DWORD flags, CFont* font) {
  // The project is kept as a plain pointer and read at each format or parse, so it has to outlive
  // the field or be replaced by another Setup.
  RegisterMenus();
  m_project = project;
  // A project without a time format, or no project at all, leaves the unit as it was.
  if (project && project->pi_TimeFormat) m_unit = project->pi_TimeFormat;
  m_flags = flags;
  if (font && m_hWnd) SetFont(font, TRUE);
  // Width 0 switches the button off everywhere: OverButton is then false and OnPaint stops after
  // the text. It has to be set before NarrowEditRect, which subtracts it.
  m_buttonWidth = (flags & SEF_NO_BUTTON) ? 0 : kSmpteButtonWidth;
  NarrowEditRect();
  // A negative x means that no mouse position is known yet; OnSetCursor tests for it.
  m_lastMouse = CPoint(-1, -1);
  // The flags have to be in place by now, because SetValue and the formatting below it read them.
  SetValue(value);
  m_modified = FALSE;
}

// Sets a value from the program, not from the user: it becomes the one Escape and Undo return to,
// and it does not count as modified. Without SEF_NEGATIVE a negative value becomes 0, for the text
// as well as for m_original.
void CSmpteEdit::SetValue(LONG value) {
  if (value < 0 && !(m_flags & SEF_NEGATIVE)) value = 0;
  ShowValue(value);
  m_value = m_original = value;
  m_modified = FALSE;
  // Setting the text has raised this flag. Left standing, it would make the next UserChanged
  // believe that the owner had already been told.
  m_textSet = false;
  m_typedDigits = 0;
}

// Prefers the stored position to the text, because the text can be coarser: at 44100 Hz a SMPTE 25
// frame is 1764 samples, and the text cannot tell positions within it apart. Parsing happens only
// while m_value is unknown, and the result is not stored, so callers that want to keep it assign
// m_value themselves.
LONG CSmpteEdit::GetValue() {
  const std::string text = Text();
  if (text.empty() && (m_flags & SEF_EMPTY_ALLOWED)) return 0;
  if (m_value != kSmpteUnknown) return m_value;
  return ParsePositionAs(m_unit, m_project, text.c_str(), m_flags & SEF_DURATION, m_rate);
}

void CSmpteEdit::SetTimeFormat(LONG unit) {
  if (unit == 0 || unit == m_unit) return;
  // Has to be read before m_unit changes; text typed in the old unit would otherwise be parsed as
  // the new one.
  const LONG value = GetValue();
  m_unit = unit;
  ShowValue(value);
  // Keeping the exact position means that switching units back and forth does not round it again.
  m_value = value;
  if (m_hWnd) Invalidate(FALSE);
  UserChanged();
}

// Only changes the text; the callers set m_value. A text that was selected as a whole stays so,
// otherwise the caret goes to the end.
void CSmpteEdit::ShowValue(LONG value) {
  char out[64] = "";
  FormatPositionAs(m_unit, m_project, value, out, m_flags & SEF_DURATION, 0, m_rate);
  // Cuts a long result to kMaxText characters.
  out[kMaxText] = 0;
  const int n = static_cast<int>(std::strlen(out));
  if (m_wholeSelected)
    SetText(out, 0, n);
  else
    SetText(out, n, n);
}

// A change by the user. The edit control tells the owner of every new text
// itself; a change that left the text as it was (Enter, Escape for the
// owner) is told here.
void CSmpteEdit::UserChanged() {
  // The owner's handler runs inside SendMessage and may ask for the value at once, so callers
  // update m_value before they come here.
  m_modified = TRUE;
  // m_textSet says that SetText really changed the text, in which case the edit control has sent
  // its own notice. Reading and clearing it here avoids a second one.
  const bool told = m_textSet;
  m_textSet = false;
  if (!m_hWnd || told) return;
  if (CWnd* owner = GetParent())
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

std::string CSmpteEdit::Text() const {
  // Without a window the field counts as empty.
  if (!m_hWnd) return {};
  char buffer[kMaxText + 2] = "";
  GetWindowText(buffer, sizeof buffer);
  return buffer;
}

// Sets the text (when it differs) and selects [selStart, selEnd).
void CSmpteEdit::SetText(const char* text, int selStart, int selEnd) {
  if (!m_hWnd) return;
  // Writing the same text again would only raise a needless change notice. The selection is set in
  // either case.
  if (Text() != text) {
    // Tells OnSetText that this text comes from the field itself, so that it does not discard
    // m_value.
    m_settingText = true;
    SetWindowText(text);
    m_settingText = false;
    m_textSet = true;
  }
  SetSel(selStart, selEnd);
}

// ---- Fields --------------------------------------------------------------------------

char CSmpteEdit::Separator() const {
  switch (m_unit) {
    case TF_SAMPLES:
    case TF_MILLISECONDS: return '.';
    case TF_FEET_16MM:
    case TF_FEET_35MM: return '+';
    default: return ':';
  }
}

// For these units the text is a plain count without a fixed shape. Typing over the whole text
// starts a new number, whereas in the other units the digits move through a pattern such as
// 00:00:00:00.
bool CSmpteEdit::DigitReplacesText() const {
  return m_unit == TF_SAMPLES || m_unit == TF_MILLISECONDS || m_unit == TF_FEET_16MM || m_unit == TF_FEET_35MM;
}

// Splits at the separator into half-open ranges and leaves a leading minus out: "-1.234" gives
// {1,2} and {3,6}. The loop runs up to i == n to close the last field, so even an empty text
// yields one field, {0,0}.
std::vector<CSmpteEdit::Field> CSmpteEdit::Fields(const std::string& text) const {
  std::vector<Field> fields;
  const char sep = Separator();
  int start = (!text.empty() && text[0] == '-') ? 1 : 0;
  const int n = static_cast<int>(text.size());
  for (int i = start; i <= n; ++i) {
    if (i == n || text[static_cast<size_t>(i)] == sep) {
      fields.push_back({start, i});
      start = i + 1;
    }
  }
  return fields;
}

// The end counts as inside, so a caret right behind the last digit still belongs to its field. A
// caret in front of a minus sign is in no field and gives -1.
int CSmpteEdit::FieldAt(const std::vector<Field>& fields, int pos) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (pos >= fields[i].start && pos <= fields[i].end) return static_cast<int>(i);
  return -1;
}

// The limits of a field counted from the right (0: the rightmost); high
// -1 means no limit.
void CSmpteEdit::FieldLimits(int fromRight, LONG& low, LONG& high) const {
  // Counting from the right keeps the rules valid when the leftmost field varies.
  low = 0;
  high = -1;
  const bool day = (m_flags & SEF_DAY_LIMIT) != 0;
  switch (m_unit) {
    case TF_SAMPLES:
    // Every group of three stops at 999, the leading one included; stepping does not carry into
    // the next group.
    case TF_MILLISECONDS: high = 999; break;
    case TF_BARS_BEATS:
      if (fromRight == 0) {
        // Ticks run from 0, so a resolution of 384 allows 0 to 383. Beats run from 1 to the
        // project's count, 4 without one, and bars have no upper limit.
        high = (m_project && m_project->pi_Resolution > 0 ? m_project->pi_Resolution : 384) - 1;
      } else if (fromRight == 1) {
        low = 1;
        high = m_project && m_project->pi_Beats > 0 ? m_project->pi_Beats : 4;
      }
      break;
    case TF_CD_MSF:
      // A CD second has 75 frames, numbered 0 to 74. The minutes on the left stay open.
      if (fromRight == 0) high = 74;
      if (fromRight == 1) high = 59;
      break;
    case TF_SMPTE_MS:
      // Field 3 from the right is the hours, held to 23 only with SEF_DAY_LIMIT and to 59
      // otherwise.
      high = fromRight == 0 ? 999 : (fromRight == 3 && day ? 23 : 59);
      break;
    // Frames per foot less one: 40 on 16 mm film, 16 on 35 mm.
    case TF_FEET_16MM:
      if (fromRight == 0) high = 39;
      break;
    case TF_FEET_35MM:
      if (fromRight == 0) high = 15;
      break;
    case TF_SMPTE_24:
    case TF_SMPTE_25:
    case TF_SMPTE_2997_DROP:
    case TF_SMPTE_2997:
    case TF_SMPTE_30:
      // The highest frame number is one below the rate: 23, 24, or 29 for both 29.97 forms and 30.
      if (fromRight == 0)
        high = m_unit == TF_SMPTE_24 ? 23 : m_unit == TF_SMPTE_25 ? 24 : 29;
      else
        high = fromRight == 3 && day ? 23 : 59;
      break;
    case TF_HMS: high = fromRight == 2 && day ? 23 : 59; break;
    case TF_HM: high = fromRight == 1 && day ? 23 : 59; break;
    default: break;
  }
}

// m_wholeSelected is more than the visible selection: it makes the next digit start the whole
// value afresh, and StepField then works on the rightmost field.
void CSmpteEdit::SelectAll() {
  SetSel(0, -1);
  m_wholeSelected = true;
  m_typedDigits = 0;
}

// Selects exactly the digits of the field that holds the selection start;
// returns its index (-1 when there is none).
int CSmpteEdit::SelectFieldAtCaret() {
  int start = 0, end = 0;
  GetSel(start, end);
  const std::vector<Field> fields = Fields(Text());
  const int index = FieldAt(fields, start);
  if (index >= 0) SelectField(index);
  return index;
}

void CSmpteEdit::SelectField(int index) {
  const std::vector<Field> fields = Fields(Text());
  // Callers rely on a bad index being ignored: OnChar asks for the field behind the last one and
  // the selection then simply stays.
  if (index < 0 || index >= static_cast<int>(fields.size())) return;
  SetSel(fields[static_cast<size_t>(index)].start, fields[static_cast<size_t>(index)].end);
  // A text of one unsigned field, such as "120", is fully selected by now and is treated as such,
  // so the next digit replaces it.
  m_wholeSelected = fields.size() == 1 && fields[0].start == 0 &&
                    fields[0].end == static_cast<int>(Text().size()) && fields[0].end > 0;
  if (index != m_typedField) m_typedDigits = 0;
  m_typedField = index;
}

// Writes a field's value back, limited, with its digit count (a field that
// needs more digits grows), and keeps it selected.
void CSmpteEdit::SetFieldValue(int index, LONG value) {
  std::string text = Text();
  const std::vector<Field> fields = Fields(text);
  if (index < 0 || index >= static_cast<int>(fields.size())) return;
  LONG low = 0, high = -1;
  // Turns the index from the left into a count from the right: the last of four fields, index 3,
  // becomes 0.
  FieldLimits(static_cast<int>(fields.size()) - 1 - index, low, high);
  // Values stop at the limits and do not wrap or carry: frame 24 in SMPTE 25 stays 24 after a step
  // up.
  if (value < low) value = low;
  if (high >= 0 && value > high) value = high;
  const Field f = fields[static_cast<size_t>(index)];
  char digits[48];
  // Pads to the old width: 7 in a field of two digits becomes "07". Where no limit applies, 99
  // plus 1 becomes "100" and the field grows.
  std::snprintf(digits, sizeof digits, "%0*ld", std::clamp(f.end - f.start, 1, kMaxText), static_cast<long>(value));
  const std::string replaced = text.substr(0, static_cast<size_t>(f.start)) + digits + text.substr(static_cast<size_t>(f.end));
  if (replaced.size() > static_cast<size_t>(kMaxText)) return;
  const int end = f.start + static_cast<int>(std::strlen(digits));
  // A step against a limit leaves the text equal, so the exact m_value is kept and the owner hears
  // nothing.
  if (replaced != text) {
    SetText(replaced.c_str(), f.start, end);
    m_value = kSmpteUnknown;
    UserChanged();
  } else {
    SetSel(f.start, end);
  }
  m_wholeSelected = false;
}

// Steps the field at the selection start, or the rightmost one when the whole text is selected or
// the caret stands before a minus sign. The step stays within that field: "2.000" stepped down
// stays "2.000".
void CSmpteEdit::StepField(LONG delta) {
  const std::string text = Text();
  if (text.empty()) return;
  int start = 0, end = 0;
  GetSel(start, end);
  std::vector<Field> fields = Fields(text);
  int index = FieldAt(fields, start);
  if (m_wholeSelected || index < 0) index = static_cast<int>(fields.size()) - 1;
  if (index < 0) return;
  // Digit groups of a negative count run the other way.
  if ((m_unit == TF_SAMPLES || m_unit == TF_MILLISECONDS) && text[0] == '-') delta = -delta;
  const Field f = fields[static_cast<size_t>(index)];
  SetFieldValue(index, DigitsValue(text, f.start, f.end) + delta);
  // The next digit typed into this field clears it first instead of continuing an earlier entry.
  m_typedDigits = 0;
  m_typedField = index;
}

// ---- Typing ----------------------------------------------------------------------------

void CSmpteEdit::ToggleSign() {
  std::string text = Text();
  int start = 0, end = 0;
  GetSel(start, end);
  if (!text.empty() && text[0] == '-') {
    text.erase(0, 1);
    // Shifts the selection with the text, so that it still covers the same characters.
    start = std::max(0, start - 1);
    end = std::max(0, end - 1);
  } else {
    if (text.size() >= static_cast<size_t>(kMaxText)) return;
    text.insert(0, "-");
    ++start;
    ++end;
  }
  if (m_wholeSelected) start = 0, end = static_cast<int>(text.size());
  SetText(text.c_str(), start, end);
  // Text and value change sign together, so a known position stays exact and needs no parsing.
  if (m_value != kSmpteUnknown) m_value = -m_value;
  m_negativePending = true;
  UserChanged();
}

// Works in one of three ways: over a selected count the digit starts a new number, over another
// selected text it enters from the right, and otherwise it goes into the field at the caret. Typed
// digits do not pass through FieldLimits, unlike steps and drags.
void CSmpteEdit::TypeDigit(char digit) {
  std::string text = Text();
  int start = 0, end = 0;
  GetSel(start, end);
  if (m_wholeSelected) {
    if (DigitReplacesText()) {
      // After '-' the digit 5 gives "-5". The caret then stands at the end without a selection, so
      // the following digits are inserted plainly: 4 and 8 make "48".
      text = m_negativePending ? std::string("-") + digit : std::string(1, digit);
      m_wholeSelected = false;
      SetText(text.c_str(), static_cast<int>(text.size()), static_cast<int>(text.size()));
    } else {
      if (m_typedDigits == 0) {
        // The unit's zero text: the shape of a formatted value, all digits 0.
        char zero[64] = "";
        FormatPositionAs(m_unit, m_project, 0, zero, SEF_DURATION, 0, m_rate);
        text = zero;
        for (char& c : text)
          if (IsDigit(c)) c = '0';
        if (m_negativePending && (m_flags & SEF_NEGATIVE)) text.insert(0, "-");
      }
      // Every digit moves one place to the left across the separators.
      std::vector<size_t> at;
      for (size_t i = 0; i < text.size(); ++i)
        if (IsDigit(text[i])) at.push_back(i);
      if (at.empty()) return;
      const char out = text[at[0]];
      // Starting from 00:00:00:00, the keys 1, 2, 3, 4 give 00:00:12:34. Only digit places are
      // moved; the separators stay.
      for (size_t i = 0; i + 1 < at.size(); ++i) text[at[i]] = text[at[i + 1]];
      text[at.back()] = digit;
      // A leading digit other than 0 is put back in front instead of being lost: 12:00:00:00 and a
      // 5 give 120:00:00:05, until the text is full.
      if (out != '0' && text.size() < static_cast<size_t>(kMaxText))
        text.insert(text[0] == '-' ? 1 : 0, 1, out);
      ++m_typedDigits;
      SetText(text.c_str(), 0, static_cast<int>(text.size()));
    }
  } else {
    const std::vector<Field> fields = Fields(text);
    int index = FieldAt(fields, start);
    if (index < 0 || (DigitReplacesText() && start == end)) {
      // Plain typing into a count: the edit control inserts the digit.
      if (!DigitReplacesText() || text.size() >= static_cast<size_t>(kMaxText)) {
        MessageBeep(MB_OK);
        return;
      }
      // Default() hands on the message being handled, so TypeDigit works only from within WM_CHAR.
      // The control sends the change notice itself, which is why this path sets m_modified and
      // skips UserChanged.
      Default();
      m_value = kSmpteUnknown;
      m_negativePending = false;
      m_modified = TRUE;
      return;
    } else {
      if (index != m_typedField) m_typedDigits = 0;
      const Field f = fields[static_cast<size_t>(index)];
      if (m_typedDigits == 0)
        for (int i = f.start; i < f.end; ++i) text[static_cast<size_t>(i)] = '0';
      // The first digit finds the field cleared and later ones push it left: "15" becomes "03"
      // after a 3 and "34" after a 4.
      for (int i = f.start; i + 1 < f.end; ++i) text[static_cast<size_t>(i)] = text[static_cast<size_t>(i + 1)];
      if (f.end > f.start) text[static_cast<size_t>(f.end - 1)] = digit;
      ++m_typedDigits;
      m_typedField = index;
      SetText(text.c_str(), f.start, f.end);
      // A full field hands the caret to the next one.
      if (m_typedDigits >= f.end - f.start && index + 1 < static_cast<int>(fields.size())) {
        // In the last field there is nowhere to go on to, so further digits keep pushing: "34" and
        // a 5 give "45".
        m_typedDigits = 0;
        SelectField(index + 1);
      }
    }
  }
  m_value = kSmpteUnknown;
  m_negativePending = false;
  UserChanged();
}

void CSmpteEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const char c = static_cast<char>(nChar);
  // OnKeyDown has already acted on these keys. Passing the characters on would let the edit
  // control act a second time, for instance by deleting text on Backspace.
  if (c == '\r' || c == '\n' || c == 27 || c == '\b') return;  // handled as keys
  if (c == '\t') {
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    return;
  }
  if (c == '-' && (m_flags & SEF_NEGATIVE)) {
    ToggleSign();
    return;
  }
  if (c == Separator()) {
    // The separator moves on to the next field.
    const int index = SelectFieldAtCaret();
    // On the last field the index is out of range, and SelectField then leaves that field
    // selected.
    if (index >= 0) SelectField(index + 1);
    return;
  }
  if (!IsDigit(c)) {
    MessageBeep(MB_OK);
    return;
  }
  TypeDigit(c);
}

// ---- Keys --------------------------------------------------------------------------------

void CSmpteEdit::Backspace() {
  // The reverse of typing: the selected digits move one place to the right and a 0 enters on the
  // left, so 12:34 becomes 01:23. With a bare caret nothing happens.
  std::string text = Text();
  int start = 0, end = 0;
  GetSel(start, end);
  if (start > end) std::swap(start, end);
  std::vector<int> at;
  for (int i = start; i < end && i < static_cast<int>(text.size()); ++i)
    if (IsDigit(text[static_cast<size_t>(i)])) at.push_back(i);
  if (at.empty()) return;
  // Goes from right to left, so that each digit is read before it is overwritten.
  for (size_t i = at.size() - 1; i > 0; --i) text[static_cast<size_t>(at[i])] = text[static_cast<size_t>(at[i - 1])];
  text[static_cast<size_t>(at[0])] = '0';
  SetText(text.c_str(), start, end);
  m_value = kSmpteUnknown;
  UserChanged();
}

// Sets the selected digits to 0 and leaves sign, separators and length alone. If they are all 0
// already, the owner is not told.
void CSmpteEdit::ZeroSelection() {
  std::string text = Text();
  int start = 0, end = 0;
  GetSel(start, end);
  if (start > end) std::swap(start, end);
  bool changed = false;
  for (int i = start; i < end && i < static_cast<int>(text.size()); ++i)
    if (IsDigit(text[static_cast<size_t>(i)]) && text[static_cast<size_t>(i)] != '0') {
      text[static_cast<size_t>(i)] = '0';
      changed = true;
    }
  if (!changed) return;
  SetText(text.c_str(), start, end);
  m_value = kSmpteUnknown;
  UserChanged();
}

void CSmpteEdit::MoveFocusOn() {
  CWnd* parent = GetParent();
  if (!parent) return;
  // With no other tab stop the search can come back to this window. SetFocus runs OnKillFocus
  // before it returns, so the value is settled by then.
  if (HWND next = ::GetNextDlgTabItem(parent->m_hWnd, m_hWnd, FALSE); next && next != m_hWnd) ::SetFocus(next);
}

void CSmpteEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    case VK_UP: StepField(1); return;
    case VK_DOWN: StepField(-1); return;
    case VK_PRIOR: StepField(10); return;
    case VK_NEXT: StepField(-10); return;
    case VK_BACK: Backspace(); return;
    case VK_DELETE: ZeroSelection(); return;
    case VK_HOME:
      SetSel(0, 0);
      m_wholeSelected = false;
      return;
    case VK_END: {
      const int n = static_cast<int>(Text().size());
      SetSel(n, n);
      m_wholeSelected = false;
      return;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      const std::vector<Field> fields = Fields(Text());
      if (fields.empty()) return;
      int index = 0;
      // From a fully selected text, Left goes to the last field and Right to the first. Otherwise
      // the move stops at either end without wrapping.
      if (m_wholeSelected) {
        index = nChar == VK_LEFT ? static_cast<int>(fields.size()) - 1 : 0;
      } else {
        int start = 0, end = 0;
        GetSel(start, end);
        index = FieldAt(fields, start);
        if (index < 0) index = 0;
        else index += nChar == VK_LEFT ? -1 : 1;
        index = std::clamp(index, 0, static_cast<int>(fields.size()) - 1);
      }
      m_typedDigits = 0;
      SelectField(index);
      // Undoes the mark SelectField sets for a one-field text. The next digit then enters the
      // field, so "120" and a 5 give "005", not "5".
      m_wholeSelected = false;
      return;
    }
    case VK_RETURN:
    case VK_ESCAPE: {
      const bool enter = nChar == VK_RETURN;
      if (m_flags & SEF_OWNER_KEYS) {
        if (m_flags & SEF_NOTIFY_KEYS) {
          // The flag is set before the notice goes out, so the owner can tell which key caused the
          // change message.
          m_flags |= enter ? SEF_ENTER_PRESSED : SEF_ESCAPE_PRESSED;
          UserChanged();
          return;
        }
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
      }
      // Escape returns to the value last set by the program. Enter needs no work here, because
      // losing the focus parses and reformats the text.
      if (!enter) SetValue(m_original);
      MoveFocusOn();
      return;
    }
    default: CEdit::OnKeyDown(nChar, nRepCnt, nFlags); return;
  }
}

UINT CSmpteEdit::OnGetDlgCode() {
  // Claims arrows and characters, which a dialog would otherwise use to move between its controls.
  UINT code = static_cast<UINT>(Default()) | DLGC_WANTARROWS | DLGC_WANTCHARS;
  // Windows passes a message here when it asks about one particular key; the pointer is null for a
  // general query.
  const MSG* m = reinterpret_cast<const MSG*>(GetCurrentMessage()->lParam);
  if (m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE)) {
    // With SEF_OWNER_KEYS alone, Enter and Escape are left to the dialog and its default buttons.
    // In the other cases the field claims them and OnKeyDown handles them.
    const bool owners = (m_flags & SEF_OWNER_KEYS) && !(m_flags & SEF_NOTIFY_KEYS);
    if (owners)
      code &= ~static_cast<UINT>(DLGC_WANTALLKEYS);
    else
      code |= DLGC_WANTALLKEYS;
  }
  return code;
}

// ---- Mouse -------------------------------------------------------------------------------

bool CSmpteEdit::OverButton(CPoint point) const {
  if (m_buttonWidth <= 0) return false;
  CRect client;
  GetClientRect(&client);
  return point.x >= client.right - m_buttonWidth;
}

int CSmpteEdit::CharFromPoint(CPoint point) const {
  // The low word of the answer is the character index.
  return LOWORD(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y)));
}

void CSmpteEdit::OnLButtonDown(UINT, CPoint point) {
  if (OverButton(point)) {
    if (!(m_flags & SEF_DAY_LIMIT)) ShowUnitMenu(point);
    return;
  }
  // SetFocus runs OnSetFocus at once, which sets m_firstClick. The click that brings the focus
  // therefore selects everything, and only the next one picks a field.
  if (GetFocus() != this) SetFocus();
  if (m_firstClick) {
    m_firstClick = false;
    SelectAll();
    return;
  }
  BeginFieldDrag(point);
}

// Puts the caret at the point, selects the field there and starts a
// vertical drag of its value.
void CSmpteEdit::BeginFieldDrag(CPoint point) {
  const int at = CharFromPoint(point);
  // SelectFieldAtCaret reads the selection back from the control, so the caret has to be placed
  // first.
  SetSel(at, at);
  m_wholeSelected = false;
  const int index = SelectFieldAtCaret();
  if (index < 0) return;
  const std::string text = Text();
  const Field f = Fields(text)[static_cast<size_t>(index)];
  m_dragging = true;
  m_dragField = index;
  m_dragValue = DigitsValue(text, f.start, f.end);
  m_dragY = point.y;
  // With the capture, moves outside the small field still arrive, so long drags work.
  SetCapture();
}

void CSmpteEdit::OnLButtonUp(UINT, CPoint) {
  if (m_dragging) {
    m_dragging = false;
    if (GetCapture() == this) ReleaseCapture();
  }
}

// A double click selects the whole text.
void CSmpteEdit::OnLButtonDblClk(UINT, CPoint point) {
  if (OverButton(point)) return;
  SelectAll();
}

void CSmpteEdit::OnMouseMove(UINT nFlags, CPoint point) {
  // WM_SETCURSOR carries no position, so OnSetCursor uses the one kept here.
  m_lastMouse = point;
  if (m_dragging) {
    // Eight pixels up or down per step, from the value at the start.
    const LONG value = m_dragValue + (m_dragY - point.y) / 8;
    // Counting from the start of the drag avoids adding up rounding: 24 pixels up give +3, and 7
    // pixels either way give 0.
    SetFieldValue(m_dragField, value);
    return;
  }
  // The first click only selects the text. If the button stays down and the mouse moves, this
  // turns it into a drag of the field under the pointer.
  if ((nFlags & MK_LBUTTON) && m_wholeSelected && m_hasFocus && !OverButton(point)) {
    BeginFieldDrag(point);
  }
}

// Also ends the drag when another window takes the capture; the value reached so far stays.
void CSmpteEdit::OnCaptureChanged(CWnd*) { m_dragging = false; }

void CSmpteEdit::OnRButtonDown(UINT, CPoint) {}

void CSmpteEdit::OnRButtonUp(UINT, CPoint point) {
  if (OverButton(point)) {
    if (!(m_flags & SEF_DAY_LIMIT)) ShowUnitMenu(point);
    return;
  }
  ShowEditMenu(point);
}

BOOL CSmpteEdit::OnMouseWheel(UINT, short zDelta, CPoint) {
  // One step per message, whatever the size of the turn.
  if (zDelta > 0) StepField(1);
  if (zDelta < 0) StepField(-1);
  return TRUE;
}

// A text set from outside is parsed when the value is asked for.
LRESULT CSmpteEdit::OnSetText(WPARAM, LPARAM) {
  const LRESULT result = Default();
  // The stored position no longer matches a text from outside. m_modified is left alone, since the
  // user did not make this change.
  if (!m_settingText) m_value = kSmpteUnknown;
  return result;
}

LRESULT CSmpteEdit::OnForwardedWheel(WPARAM wParam, LPARAM) {
  // WPARAM is unsigned; the cast brings back the sign, which alone decides the direction.
  const auto turn = static_cast<INT_PTR>(wParam);
  if (turn > 0) StepField(1);
  if (turn < 0) StepField(-1);
  return 0;
}

void CSmpteEdit::ShowUnitMenu(CPoint point) {
  RegisterMenus();
  HMENU menu = ::LoadMenu(nullptr, "POPUP_UNITS");
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  for (const UnitCommand& c : kUnitCommands)
    ::CheckMenuItem(popup, c.id, MF_BYCOMMAND | (c.unit == m_unit ? MF_CHECKED : MF_UNCHECKED));
  ClientToScreen(&point);
  // TPM_RETURNCMD gives the chosen id as the result, or 0 when the menu is dismissed. The popup
  // belongs to the loaded menu and goes with it before the command runs.
  const UINT id = static_cast<UINT>(
      ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, point.x, point.y, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  if (id) OnMenuCommand(id);
}

void CSmpteEdit::ShowEditMenu(CPoint point) {
  RegisterMenus();
  HMENU menu = ::LoadMenu(nullptr, "POPUP_SMPTEEDIT");
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  // Runs before the recent values are added, so it is handed the fixed entries only.
  ApplyMenuConfig(popup);
  const std::vector<LONG>& recent = Recent();
  const LONG shown = GetValue();
  const LONG rate = m_rate ? m_rate : (m_project && m_project->pi_Rate ? m_project->pi_Rate : 44100);
  bool separated = false;
  // The index becomes part of the command id, so skipped values leave gaps in the ids and
  // OnMenuCommand can still look the value up directly.
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i] == shown) continue;
    // Computed as double because a day at 44100 Hz is 3810240000 samples, more than a 32-bit LONG
    // can hold.
    if ((m_flags & SEF_DAY_LIMIT) && static_cast<double>(recent[i]) >= 86400.0 * rate) continue;
    if (!separated) {
      ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
      separated = true;
    }
    char text[64] = "";
    FormatPositionAs(m_unit, m_project, recent[i], text, m_flags & SEF_DURATION, 1, m_rate);
    ::AppendMenu(popup, MF_STRING, ID_SMPTE_RECENT_FIRST + static_cast<UINT>(i), text);
  }
  ClientToScreen(&point);
  const UINT id = static_cast<UINT>(
      ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, point.x, point.y, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  if (id) OnMenuCommand(id);
}

void CSmpteEdit::OnMenuCommand(UINT id) {
  if (const LONG unit = UnitOfCommand(id)) {
    SetTimeFormat(unit);
    return;
  }
  // Undo does the same as Escape: it restores the value and moves the focus on.
  if (id == ID_SMPTE_UNDO) {
    SetValue(m_original);
    MoveFocusOn();
    return;
  }
  if (id == ID_SMPTE_SELECT_ALL) {
    SelectAll();
    return;
  }
  if (id >= ID_SMPTE_RECENT_FIRST && id < ID_SMPTE_RECENT_FIRST + kSmpteRecentCount) {
    const size_t i = id - ID_SMPTE_RECENT_FIRST;
    if (i >= Recent().size()) return;
    const LONG value = Recent()[i];
    // A recent value counts as a change by the user, so m_original stays and Undo can still go
    // back to it.
    ShowValue(value);
    m_value = value;
    UserChanged();
  }
}

BOOL CSmpteEdit::OnSetCursor(CWnd*, UINT, UINT) {
  HCURSOR cursor = nullptr;
  // The drag cursor appears only where a press would start a drag at once: over a selected field,
  // not over a fully selected text or the button.
  if (m_hasFocus && !m_wholeSelected && m_lastMouse.x >= 0 && !OverButton(m_lastMouse)) {
    int start = 0, end = 0;
    GetSel(start, end);
    const int at = CharFromPoint(m_lastMouse);
    if (start != end && at >= std::min(start, end) && at <= std::max(start, end)) {
      cursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kDragCursor));
      if (!cursor) cursor = ::LoadCursor(nullptr, IDC_SIZENS);
    }
  }
  ::SetCursor(cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

// ---- Focus, drawing and life time ----------------------------------------------------------

void CSmpteEdit::OnSetFocus(CWnd* pOldWnd) {
  CEdit::OnSetFocus(pOldWnd);
  m_hasFocus = true;
  m_firstClick = true;
  m_negativePending = false;
  SelectAll();
}

void CSmpteEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  m_hasFocus = false;
  m_dragging = false;
  // Cleared before ShowValue, which would otherwise select the whole text again.
  m_wholeSelected = false;
  if (Text().empty() && (m_flags & SEF_EMPTY_ALLOWED)) return;
  // Brings typed text into its proper form and makes m_value known again, without which Remember
  // would store nothing.
  const LONG value = GetValue();
  ShowValue(value);
  m_value = value;
  m_textSet = false;
  Remember();
}

// Keeps only known values that the user changed. A value already in the list keeps its place, so
// the repeated calls from focus loss and destruction add nothing. When the list is full, the
// oldest drops off the end.
void CSmpteEdit::Remember() {
  if (!m_modified || m_value == kSmpteUnknown) return;
  std::vector<LONG>& recent = Recent();
  if (std::find(recent.begin(), recent.end(), m_value) != recent.end()) return;
  recent.insert(recent.begin(), m_value);
  if (recent.size() > static_cast<size_t>(kSmpteRecentCount)) recent.resize(kSmpteRecentCount);
}

void CSmpteEdit::NarrowEditRect() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  client.right = std::max(client.left, client.right - m_buttonWidth);
  // Keeps the text clear of the button. Windows honours this message in multi-line edit controls
  // only, and this variant does not repaint.
  SendMessage(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(static_cast<LPRECT>(&client)));
}

void CSmpteEdit::OnSize(UINT nType, int cx, int cy) {
  CEdit::OnSize(nType, cx, cy);
  // Resizing resets the text area, so it has to be narrowed again afterwards.
  NarrowEditRect();
}

// The edit control paints its text; the unit button is drawn over the
// strip at the right end.
void CSmpteEdit::OnPaint() {
  // Has to come first: the control paints and validates its area here, and the button then goes on
  // top through a separate DC.
  Default();
  if (m_buttonWidth <= 0) return;
  CRect client;
  GetClientRect(&client);
  CRect strip(client.right - m_buttonWidth, client.top, client.right, client.bottom);
  CDC* dc = GetDC();
  if (!dc) return;
  dc->FillSolidRect(&strip, RGB(240, 240, 240));
  if (HBITMAP icons = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(kUnitIconStrip))) {
    BITMAP info{};
    ::GetObject(icons, sizeof info, &info);
    const int icon = UnitIcon(m_unit);
    // Cell 3, for instance, needs a bitmap at least four cells wide. If it is narrower, or
    // missing, the grey strip stays empty.
    if (info.bmWidth >= (icon + 1) * kSmpteButtonWidth) {
      CDC memory;
      memory.CreateCompatibleDC(dc);
      // The old bitmap has to be selected back before DeleteObject, which cannot delete one still
      // held by a DC.
      HGDIOBJ old = ::SelectObject(memory.m_hDC, icons);
      const int top = strip.top + (strip.Height() - info.bmHeight) / 2;
      dc->BitBlt(strip.left, top, kSmpteButtonWidth, info.bmHeight, &memory, icon * kSmpteButtonWidth, 0, SRCCOPY);
      ::SelectObject(memory.m_hDC, old);
    }
    ::DeleteObject(icons);
  }
  ReleaseDC(dc);
}

void CSmpteEdit::OnDestroy() {
  // Catches a known value whose window goes away without losing the focus first.
  Remember();
  CEdit::OnDestroy();
}
