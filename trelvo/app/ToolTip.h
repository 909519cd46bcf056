// The program's own tool-tip window: a pale yellow borderless box near the
// mouse. It comes up after the mouse rested on a registered rectangle of
// its owner, or on a spot for which the owner supplies a text, and shows
// texts set directly by the program (a value while something is dragged).
// A text with line breaks shows its first line as a title band.
#pragma once

#include <string>
#include <vector>

#include "host/afx/Afx.h"

class CToolTip;

// What the owner answers: whether there is a tip at a point (with `tip`
// given it sets the text), and the text of a tool registered without one.
struct ToolTipOwner {
  virtual ~ToolTipOwner() = default;
  virtual bool GetTipForPoint(LONG x, LONG y, CToolTip* tip) = 0;
  virtual bool GetTipForTool(CToolTip* tip, LONG value1, LONG value2) = 0;
};

// Style flags.
enum : DWORD {
  TTF_CREATED = 0x1,
  TTF_VISIBLE = 0x2,
  TTF_HOVER_TIMER = 0x4,
  TTF_KEEP_SIZE = 0x8,
  TTF_ABOVE_MOUSE = 0x10,
  TTF_FIRST_LINE_ONLY = 0x20,
  TTF_MULTI_LINE = 0x40,
};
constexpr UINT_PTR kToolTipTimerId = 739314;
constexpr UINT kToolTipHoverMs = 600;
constexpr COLORREF kToolTipColour = RGB(0xFF, 0xFF, 0xE1);

class CToolTip : public CWnd {
 public:
  ~CToolTip() override;
  BOOL Create(CWnd* owner, ToolTipOwner* answers);
  // A rectangle of the owner (client coordinates) with a text, or a string
  // table id (textId) when text is null. Returns the tool's id.
  UINT AddTool(const RECT& r, const char* text, UINT textId, LONG value1, LONG value2);
  void RemoveAllTools();
  void SetTipText(const char* text);
  void SetTipTextAt(LONG x, LONG y, const char* text);
  void SetStyleFlags(DWORD bits, DWORD mask);
  void RelayMouseMove(LONG x, LONG y, LONG context);
  void HideTip();
  DWORD GetStyleFlags() const { return m_flags; }
  const std::string& GetTipText() const { return m_text; }
  bool IsTipShown() const { return (m_flags & TTF_VISIBLE) != 0; }
  size_t GetToolCount() const { return m_tools.size(); }
  // The owner's mark of the tools it registered (to see when they changed).
  LONG m_ownerStamp = 0;

  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  struct Tool {
    RECT rect;
    UINT id;
    std::string text;
    UINT textId;
    LONG value1, value2;
  };
  bool TipsOff() const;
  bool OwnerUnderMouse() const;
  void Show(bool forced, const POINT* at);
  void ApplyText(const char* text);
  void ApplyOwnersText();
  void StartTimer();
  void StopTimer();
  const Tool* CurrentTool() const;

  CWnd* m_owner = nullptr;
  ToolTipOwner* m_answers = nullptr;
  DWORD m_flags = 0;
  std::vector<Tool> m_tools;
  UINT m_lastId = 0;
  POINT m_last{-1, -1};
  LONG m_context = 0;
  LONG m_current = 0;  // -1 the owner's own tip, 0 none, else a tool id
  bool m_suppressed = false;
  bool m_hovered = false;
  std::string m_text;
  HFONT m_font = nullptr;
};

// The box's face in `client`: the class colour, or with TTF_MULTI_LINE the
// title band, a line under it and the body in the arrangement skin's tip
// colours; the text's lines centred in black.
void PaintToolTipBox(HDC dc, const RECT& client, const std::string& text, DWORD flags, HFONT font);
