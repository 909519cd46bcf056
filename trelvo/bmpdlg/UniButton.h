// The image button of the processing dialogs and the rack: push button or
// latching switch, optionally repeating while held, reporting with
// WM_COMMAND codes of its own.
#pragma once

#include "host/afx/Afx.h"
#include "trelvo/bmpdlg/Dib.h"

// Bit flags for the setup calls; they may be combined.
enum : int { UNIBUTTON_TOGGLE = 0x1, UNIBUTTON_SIZE_TO_IMAGE = 0x8, UNIBUTTON_AUTO_REPEAT = 0x4000 };
// High words of the WM_COMMAND messages. Codes 0 (click or repeat), 2 (right click) and 5
// (double-click) are sent as plain numbers.
enum : WORD { UNIBUTTON_PRESSED = 1241, UNIBUTTON_RELEASED = 1242 };

// The interval after a repeat that came `delay` ms after the one before.
int UniButtonNextRepeatDelay(int delay);

// Has to be set up before use: until then `id` is 0, and the id names both the messages and the
// repeat timer.
class RL_UniButton : public CStatic {
 public:
  RL_UniButton();
  ~RL_UniButton() override;

  void Setup(int id, int upId, int downId, const char* caption, int flags, int further1, int further2, int disabledId);
  void SetupFromSkin(int id, const CDIB* up, const CDIB* down, const char* caption, int flags, const CDIB* further1,
                     const CDIB* further2, const CDIB* disabled, int left, int top, int right, int bottom);
  void SetCheck(int state);
  // Gives -1 for a push button, whereas the BM_GETCHECK message answers 0 or 1.
  int GetCheck() const { return toggle ? latched : -1; }

  // `down` is the look painted now, `latched` the lasting state of a switch. They differ while a
  // press is under way.
  int captured = 0, rightPressed = 0, down = 0, latched = 0, noDownImage = 0;
  int toggle = 0, sizeToImage = 0, autoRepeat = 0;
  // The clickable and painted area in client coordinates, refreshed by UpdateHit.
  RECT hit{};
  // Milliseconds to the next repeat; back to 160 when a repeat stops.
  int repeatDelay = 160;
  // Owned by the button and deleted in its destructor. `up` exists from construction on; the other
  // two may stay null.
  CDIB *up = nullptr, *disabled = nullptr, *downImage = nullptr;
  int enabled = 1;
  char text[64] = "";
  int id = 0;
  CFont font;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg void OnKillFocus(CWnd* wnd);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnEnable(BOOL enable);
  afx_msg LRESULT OnSetCheck(WPARAM state, LPARAM);
  afx_msg LRESULT OnGetCheck(WPARAM, LPARAM);
  afx_msg LRESULT OnSetText(WPARAM, LPARAM text);
  DECLARE_MESSAGE_MAP()

 private:
  void SetFlagFields(int flags);
  void UpdateHit();
  void Send(WORD code, bool post = false);
  void PaintNow();
  void StopRepeat();
  void Paint(CDC* dc);
};

bool CreateUniButtonFromSurface(RL_UniButton* button, const char* element, int id, int flags, const CDIB* hover,
                                CWnd* parent, const char* section, const CDIB* up, const CDIB* down,
                                const POINT* offset);
