// The time entry control: an edit control that shows a sample count in one
// of the program's time units as fields ("00:01:02:03"). Digits run in from
// the right, the field at the caret steps with the arrow and page keys, the
// wheel or a vertical drag, a small button at the right end switches the
// unit, and a right click offers the last ten values entered anywhere in
// the program. The owner hears of every change through EN_CHANGE.
#pragma once

#include <string>
#include <vector>

#include "host/afx/Afx.h"

struct ProjektInfo;

// Flags given by the owner, and the two the control sets.
enum : DWORD {
  SEF_DURATION = 0x1,        // a length: handed to the formatter and parser (bars count from 0)
  SEF_OWNER_KEYS = 0x2,      // Enter and Escape are left to the owner
  SEF_EMPTY_ALLOWED = 0x4,   // an empty text is the value 0
  SEF_NO_BUTTON = 0x8,       // no unit button
  SEF_NEGATIVE = 0x10,       // "-" toggles the sign
  SEF_NOTIFY_KEYS = 0x20,    // with SEF_OWNER_KEYS: Enter and Escape notify the owner
  SEF_DAY_LIMIT = 0x80,      // no unit menu, hours below 24
  SEF_ENTER_PRESSED = 0x10000,
  SEF_ESCAPE_PRESSED = 0x20000,
};

// The message of owners that forward wheel turns (wParam > 0 up, < 0 down).
constexpr UINT WM_SMPTE_WHEEL = 1248;
// The unknown value: the text was edited and not parsed yet.
constexpr LONG kSmpteUnknown = static_cast<LONG>(0x80000000u);
constexpr int kSmpteButtonWidth = 19;
constexpr int kSmpteRecentCount = 10;

// Menu commands of the control.
enum : UINT {
  ID_SMPTE_UNDO = 33683,
  ID_SMPTE_SELECT_ALL = 33684,
  ID_SMPTE_RECENT_FIRST = 34520,  // to 34529
};

class CSmpteEdit : public CEdit {
  DECLARE_DYNAMIC(CSmpteEdit)
 public:
  CSmpteEdit() = default;
  ~CSmpteEdit() override;

  // Binds the control to a project (and its time unit), stores the flags,
  // sets the font when given and shows the value.
  void Setup(ProjektInfo* project, LONG value, DWORD flags, CFont* font);
  void SetValue(LONG value);
  LONG GetValue();
  // Switches the unit (0 or the current one: nothing) and shows the value in it.
  void SetTimeFormat(LONG unit);
  LONG GetTimeFormat() const { return m_unit; }
  // A sample rate in place of the project's (0: the project's).
  void SetRate(LONG rate) { m_rate = rate; }
  DWORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD flags) { m_flags = flags; }
  BOOL IsModified() const { return m_modified; }
  int ButtonWidth() const { return m_buttonWidth; }

  // The values remembered by every control of the program, newest first.
  static const std::vector<LONG>& RecentValues();
  static void ForgetRecentValues();
  // The unit a menu command chooses, 0 for others.
  static LONG UnitOfCommand(UINT id);

  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnMenuCommand(UINT id);
  LRESULT OnForwardedWheel(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  struct Field {
    int start, end;  // the field's characters [start, end)
  };
  std::vector<Field> Fields(const std::string& text) const;
  int FieldAt(const std::vector<Field>& fields, int pos) const;
  void FieldLimits(int fromRight, LONG& low, LONG& high) const;
  char Separator() const;
  bool DigitReplacesText() const;
  std::string Text() const;
  void SetText(const char* text, int selStart, int selEnd);
  void ShowValue(LONG value);
  void UserChanged();
  void SelectAll();
  int SelectFieldAtCaret();
  void BeginFieldDrag(CPoint point);
  void SelectField(int index);
  void StepField(LONG delta);
  void SetFieldValue(int index, LONG value);
  void TypeDigit(char digit);
  void ToggleSign();
  void Backspace();
  void ZeroSelection();
  void MoveFocusOn();
  bool OverButton(CPoint point) const;
  int CharFromPoint(CPoint point) const;
  void ShowUnitMenu(CPoint point);
  void ShowEditMenu(CPoint point);
  void Remember();
  void NarrowEditRect();

  ProjektInfo* m_project = nullptr;
  LONG m_rate = 0;
  LONG m_unit = 17;
  LONG m_original = kSmpteUnknown;
  DWORD m_flags = 0;
  LONG m_value = kSmpteUnknown;
  BOOL m_modified = FALSE;
  bool m_textSet = false;  // the text was set since the last change was told
  bool m_settingText = false;
  bool m_wholeSelected = false;
  bool m_hasFocus = false;
  bool m_firstClick = false;
  bool m_negativePending = false;
  int m_typedDigits = 0;
  int m_typedField = -1;
  bool m_dragging = false;
  int m_dragField = -1;
  LONG m_dragValue = 0;
  int m_dragY = 0;
  int m_buttonWidth = kSmpteButtonWidth;
  CPoint m_lastMouse{-1, -1};
};
