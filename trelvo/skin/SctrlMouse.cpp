// Mouse handling of skinned controls: the walk of an event down the tree,
// fader and knob drags with their fine and slow-down modes, stepping,
// double-click resets, value boxes as spin buttons, buttons, scroll bars
// and window drag areas.
#include <cmath>
#include <cstdlib>

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

bool IsFaderKind(const SctrlControl* c) {
  return c->kind == SCTRL_FADER || c->kind == SCTRL_HFADER || c->kind == SCTRL_KNOB;
}

double Clamp(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Does nothing without a callback. The project and the track it passes can be null, for example
// when the control's index is kSctrlNoTrack.
void Call(SctrlValueFn fn, SctrlControl* c, float value) {
  if (fn) fn(c, GetWindowProject(c->window), SctrlTrackOf(c), c->index, c->subindex, value);
}

// Bit 0 of valueFlags says the control has a value box. The box is placed relative to the control
// and its far edges are exclusive: x 100, boxX 4 and boxWidth 20 cover 104 to 123.
bool InBox(const SctrlControl* c, int x, int y) {
  if (!(c->valueFlags & 1)) return false;
  const int l = c->x + c->boxX, t = c->y + c->boxY;
  return x >= l && x < l + c->boxWidth && y >= t && y < t + c->boxHeight;
}

// In this mode right clicks open the inspector instead of calling onRightClick, and plain controls
// are selected instead of pressed.
bool EditMode(const SctrlControl* c) { return c->window && (c->window->editFlags & (1u << 5)); }

// From here SctrlMouse sends the window's events to this control alone, until the left release
// ends in EndCapture. The system capture keeps moves coming when the pointer leaves the window.
void Capture(SctrlControl* c) {
  SctrlControl* w = c->window;
  w->captured = c;
  w->capturedGroup = c->linkGroup;
  if (w->hwnd) SetCapture(w->hwnd);
}

// 19 is SCTRL_NOTIFY, SCTRL_SPREAD and SCTRL_FINAL together, so a step counts as a finished
// change, unlike a move within a drag, which sends 3.
void Step(SctrlControl* c, double delta) {
  c->value = Clamp(c->value + delta);
  SctrlInvalidate(c);
  SctrlNotify(c, 19);
}

// End of a gesture: capture released, the owner told, the change spread.
void EndCapture(SctrlControl* c) {
  // The capture fields are cleared before ReleaseCapture and onRelease, so code that runs from
  // either finds no gesture in progress. A value box gesture ends here too, though it never set
  // SCT_PRESSED.
  SctrlControl* w = c->window;
  c->state &= ~SCT_PRESSED;
  w->captured = nullptr;
  w->capturedGroup = 0;
  if (w->hwnd) ReleaseCapture();
  if (c->kind == SCTRL_BUTTON) Call(c->onRelease, c, static_cast<float>(c->buttonState));
  else if (IsFaderKind(c)) Call(c->onRelease, c, static_cast<float>(c->value));
  SctrlSpreadLink(c, 16);
}

// The box works as a spin button: left steps down, right steps up. A left press only arms the
// step, so that a held button can repeat instead; a short click from 0.50 with step 0.01 gives
// 0.49 on release.
int ValueBoxMouse(SctrlControl* c, int event, int keyFlags) {
  SctrlControl* w = c->window;
  switch (event) {
    case SCM_LDOWN:
      // Bit 6 notes that the press was in the value box; a press on the control's body clears it.
      w->editFlags |= 1u << 6;
      SctrlSelect(w, c, keyFlags);
      // With Ctrl the click only selects. Nothing is captured, so SctrlMouse drops the release and
      // no step follows.
      if (keyFlags & SCK_CTRL) return 1;
      g_SctrlRepeatRequest = SCM_STEP_DOWN;
      // Kept so that a double click can take back the step of its first click.
      c->boxValue = c->value;
      c->state &= ~SCT_REPEATED;
      // SCT_PRESSED stays off on purpose: captured without pressed is how FaderMouse tells a box
      // gesture from a drag.
      w->captured = c;
      w->capturedGroup = c->linkGroup;
      return 1;
    case SCM_LUP:
      // If repeats have already stepped the value, the release must not add one more; it only
      // reports the final value.
      if (!(c->state & SCT_REPEATED)) Step(c, -c->step);
      else {
        SctrlInvalidate(c);
        SctrlNotify(c, 19);
      }
      return 1;
    case SCM_STEP_DOWN:
      c->state |= SCT_REPEATED;
      Step(c, -c->step);
      return 1;
    case SCM_LDBL:
      // Bit 1 makes the box editable. The first click has already stepped, say from 0.50 to 0.49,
      // so 0.50 is put back and formatted before the editor opens. Without the bit a double click
      // is simply a second step down.
      if (c->valueFlags & 2) {
        c->value = c->boxValue;
        SctrlFormatValue(c, 0);
        SctrlBeginEdit(c);
        SctrlInvalidate(c);
        SctrlNotify(c, 19);
      } else {
        Step(c, -c->step);
      }
      return 1;
    // The right button steps at once and captures nothing, as SctrlMouse refuses right presses
    // during a capture.
    case SCM_RDOWN:
      w->editFlags |= 1u << 6;
      Step(c, c->step);
      g_SctrlRepeatRequest = SCM_STEP_UP;
      return 1;
    case SCM_RDBL:
    case SCM_STEP_UP:
      Step(c, c->step);
      return 1;
  }
  return 0;
}

void Drag(SctrlControl* c, int x, int y, int keyFlags) {
  const bool fine = keyFlags & SCK_SHIFT;
  double v = c->value;
  if (c->kind == SCTRL_FADER || c->kind == SCTRL_HFADER) {
    const bool vertical = c->kind == SCTRL_FADER;
    // The pixels of travel from 0 to 1. A fader 120 high with a handle of 20 has 100, so moving up
    // 20 pixels adds 0.2 to the value at the anchor.
    const double T = vertical ? c->height - c->handleLength : c->width - c->barMargin;
    if (T <= 0) return;
    const int pos = vertical ? y : x;
    const int sign = vertical ? 1 : -1;  // up raises a fader, right raises a horizontal one
    auto delta = [&](int anchor) { return sign * (anchor - pos) / T; };
    if (fine) {
      // Shift re-anchors at each move, so every move adds a tenth of its own travel: 10 of 100
      // pixels give 0.01. While fineAnchor is -1 the travel since the anchor was still made at
      // full speed and is counted in full, so the value does not jump.
      v = c->dragStartValue + delta(c->dragAnchor) * (c->fineAnchor != -1 ? 0.1 : 1.0);
      c->dragStartValue = Clamp(v);
      c->dragAnchor = c->fineAnchor = pos;
    } else {
      // P is how many pixels the pointer is off to the side of the control, 0 while it is level
      // with it.
      int P = 0;
      if (vertical) P = x < c->x ? c->x - x : x >= c->right ? x - c->right + 1 : 0;
      else P = y < c->y ? c->y - y : y >= c->bottom ? y - c->bottom + 1 : 0;
      if (P < 31) {
        v = c->dragStartValue + delta(c->dragAnchor);
        c->fineAnchor = -1;
      } else {
        // On entering the slow zone the travel so far is fixed at full speed and a new anchor set,
        // so only later travel is slowed. At P 60 the factor is 30 / 60, and 20 of 100 pixels then
        // add 0.1.
        if (c->fineAnchor == -1) {
          c->dragStartValue = Clamp(c->dragStartValue + delta(c->dragAnchor));
          c->dragAnchor = c->fineAnchor = pos;
        }
        v = c->dragStartValue + delta(c->dragAnchor) * 30.0 / P;
      }
    }
    // Bit 6 lets vertical movement count as well. It is measured from the press point and not
    // stored in dragStartValue: 20 pixels up add 0.1, or 0.01 with Shift.
    if (c->kind == SCTRL_HFADER && (c->valueFlags & 64)) v += (c->pressY - y) * 0.005 / (fine ? 10 : 1);
    // End stops: turning back moves the value again at once.
    const int half = vertical ? c->handleLength / 2 : c->barMargin / 2;
    // Past the end the anchor moves to the middle of the handle at its stop, dropping the
    // overshoot. With y 10, a handle of 20 and 100 pixels of travel the anchor is 20, so coming
    // back to 25 at full speed gives 0.95.
    if (v >= 1 && (vertical ? y <= c->y : x >= c->right)) {
      c->dragStartValue = 1;
      c->dragAnchor = vertical ? c->y + half : c->right - half;
      // fineAnchor follows only when in use, because -1 marks full speed.
      if (c->fineAnchor != -1) c->fineAnchor = c->dragAnchor;
    } else if (v <= 0 && (vertical ? y >= c->bottom : x <= c->x)) {
      c->dragStartValue = 0;
      c->dragAnchor = vertical ? c->bottom - half : c->x + half;
      if (c->fineAnchor != -1) c->fineAnchor = c->dragAnchor;
    }
    if (c->kind == SCTRL_FADER && (c->bitmaps[0] || c->paintMode) && c->window) c->window->dirtyControls = 1;
  } else {  // Knob
    if (c->valueFlags & 8) {
      // Bit 0 is still set when the press moved the pointer onto the knob. The first move after
      // that is swallowed, as it may be the warp itself and not the user.
      if (g_SctrlMessageFlags & 1) {
        g_SctrlMessageFlags &= ~3;
        return;
      }
      const double a = SctrlKnobValueAt(x - (c->x + c->centerX), y - (c->y + c->centerY), 0);
      // Crossing the gap at the bottom makes the angle jump from one end to the other. A jump of
      // half the range or more is ignored, so a knob at 1 does not flip to 0.
      if (std::fabs(a - c->value) >= 0.5) return;
      v = a;
    } else {
      // The mean of the height and the position to the right: the centre gives 0.5, the top right
      // corner 1, the bottom left 0.
      v = (static_cast<double>(c->bottom - y) / c->height + 1 - static_cast<double>(c->right - x) / c->width) / 2;
    }
  }
  v = Clamp(v);
  // FaderMouse set eventValue to the value before this event, so a move that changes nothing
  // notifies nobody.
  if (v != c->eventValue) {
    c->value = v;
    SctrlInvalidate(c);
    SctrlNotify(c, 3);
  }
}

// The order of the tests matters: hovering first, then inactive controls, a running drag, the
// box's gesture, steps, and only then new presses on the body.
int FaderMouse(SctrlControl* c, int x, int y, int event, int keyFlags, bool inside) {
  SctrlControl* w = c->window;
  const bool pressed = c->state & SCT_PRESSED;
  const bool inBox = InBox(c, x, y);
  if (event == SCM_MOVE && !pressed) {
    if (inside || inBox) {
      w->hover = c;
      return 1;
    }
    return 0;
  }
  // An inactive control still takes the clicks on it, so they do not reach controls behind it.
  if (c->style & SCS_INACTIVE) return inside ? 1 : 0;
  c->eventValue = c->value;
  if (pressed && event == SCM_MOVE) {
    Drag(c, x, y, keyFlags);
    return 1;
  }
  if (w->captured == c && !pressed) return ValueBoxMouse(c, event, keyFlags);  // the box's gesture
  // Steps are not tested against the control's area; any active fader or knob they reach takes
  // them.
  if (event == SCM_STEP_DOWN || event == SCM_STEP_UP) {
    if (inBox) return ValueBoxMouse(c, event, keyFlags);
    Step(c, event == SCM_STEP_DOWN ? -c->step : c->step);
    return 1;
  }
  if (inBox && event != SCM_LUP) return ValueBoxMouse(c, event, keyFlags);
  if (!inside) return 0;
  w->hover = c;
  // While link groups are being assigned a left click toggles membership instead of moving the
  // value, and other buttons are swallowed.
  if (w->assignGroup) {
    if (event == SCM_LDOWN || event == SCM_LDBL) {
      if (c->linkGroup == w->assignGroup) SctrlSetLink(c, 0, 0);
      else SctrlSetLink(c, w->assignGroup, (keyFlags & SCK_SHIFT) ? 2 : 0);
      SctrlInvalidate(c);
    }
    return 1;
  }
  switch (event) {
    case SCM_LDOWN:
    case SCM_LDBL: {
      w->editFlags &= ~(1u << 6);
      SctrlSelect(w, c, keyFlags);
      if (keyFlags & SCK_CTRL) return 1;
      // Stepping areas.
      if (c->kind == SCTRL_KNOB) {
        // The four corners of a knob are step areas: 3 pixels from the left and 4 from the top sum
        // to 7, under 12, so it steps down. The right corners step up.
        const int lx = x - c->x, rx = c->right - 1 - x, ty = y - c->y, by = c->bottom - 1 - y;
        int dir = 0;
        if (lx + ty < 12 || lx + by < 12) dir = -1;
        else if (rx + ty < 12 || rx + by < 12) dir = 1;
        if (dir) {
          Step(c, dir * c->step);
          g_SctrlRepeatRequest = dir < 0 ? SCM_STEP_DOWN : SCM_STEP_UP;
          return 1;
        }
      } else if (c->kind == SCTRL_FADER) {
        // A press above the handle steps up and one below it steps down, both repeating; only a
        // press on the handle starts a drag.
        const int top = c->y + SctrlHandleOffset(c, c->value);
        const int dir = y >= top + c->handleLength ? -1 : y < top ? 1 : 0;
        if (dir) {
          Step(c, dir * c->step);
          g_SctrlRepeatRequest = dir < 0 ? SCM_STEP_DOWN : SCM_STEP_UP;
          return 1;
        }
      }
      if (event == SCM_LDBL) {
        // Double clicks swap between the default and the value left behind: with default 0.5, 0.8
        // becomes 0.5 and the next double click brings 0.8 back.
        if (c->value != c->defaultValue) {
          c->resetValue = c->value;
          c->value = c->defaultValue;
        } else {
          c->value = c->resetValue;
        }
        if (c->kind == SCTRL_KNOB) SctrlWarpToKnobPointer(c);
        SctrlInvalidate(c);
        SctrlNotify(c, 19);
        return 1;
      }
      c->dragStartValue = c->value;
      if (c->kind == SCTRL_FADER) c->dragAnchor = y, c->fineAnchor = -1;
      else if (c->kind == SCTRL_HFADER) c->dragAnchor = x, c->fineAnchor = -1, c->pressY = y;
      else c->pressY = y;
      c->state |= SCT_PRESSED;
      // Without bit 5 the pointer is to go to the knob's value; with it the knob goes to the
      // pointer. That new value reaches the owner through onPress, not through SctrlNotify.
      if (!(c->valueFlags & 32)) {
        g_SctrlMessageFlags |= 1;
      } else if (c->kind == SCTRL_KNOB) {
        c->value = Clamp(SctrlKnobValueAt(x - (c->x + c->centerX), y - (c->y + c->centerY), 0));
        SctrlInvalidate(c);
      }
      Capture(c);
      Call(c->onPress, c, static_cast<float>(c->value));
      // For a knob bit 0 stays set after the warp, for Drag to use up; in other cases it is
      // cleared here.
      if (c->kind == SCTRL_KNOB && (g_SctrlMessageFlags & 1)) SctrlWarpToKnobPointer(c);
      else g_SctrlMessageFlags &= ~3;
      return 1;
    }
    case SCM_RDOWN:
      w->editFlags &= ~(1u << 6);
      SctrlSelect(w, c, keyFlags);
      if (EditMode(c)) {
        RunControlInspector(c);
      } else if (c->onRightClick) {
        Call(c->onRightClick, c, static_cast<float>(c->value));
        if (!(c->style & SCS_NOSPREAD)) SctrlSpreadLink(c, 17);
      }
      return 1;
  }
  return 1;
}

// In buttonFlags, 2 acts on release instead of press, 4 falls back to 0, 16 repeats while held, 32
// leaves buttonState to the owner, 128 refuses a press while off and 256 while on.
int ButtonMouse(SctrlControl* c, int x, int y, int event, int keyFlags, bool inside) {
  SctrlControl* w = c->window;
  const DWORD f = c->buttonFlags;
  if (event == SCM_LUP && (c->state & SCT_PRESSED)) {
    if (!inside) {  // a release outside cancels the click
      if (!(f & 32)) c->buttonState = (f & 4) ? 0 : c->pressState;
      SctrlInvalidate(c);
      return 1;
    }
    const int old = c->buttonState;
    if (f & 2) {
      // The toggle starts from pressState, because buttonState may hold the pressed look (1 or 2)
      // by now.
      if (!(f & 32)) c->buttonState = (f & 4) ? 0 : (c->pressState ? 0 : 1);
      SctrlNotify(c, 3);
    } else if ((f & 4) && !(f & (32 | 128 | 256))) {
      c->buttonState = 0;
    }
    if (c->buttonState != old) SctrlInvalidate(c);
    return 1;
  }
  // This also stops repeats while the pointer is off a held button.
  if (!inside) return 0;
  w->hover = c;
  if (event == SCM_MOVE) return 1;
  if (event == SCM_REPEAT) {
    Call(c->onRepeat, c, static_cast<float>(c->buttonState));
    return 1;
  }
  if (event == SCM_RDOWN) {
    if (EditMode(c)) RunControlInspector(c);
    else Call(c->onRightClick, c, 0);
    return 1;
  }
  if ((w->assignGroup && c->linkFlags == 0) || (c->style & SCS_INACTIVE)) return 1;
  if (event != SCM_LDOWN && event != SCM_LDBL) return 1;
  if (!(c->style & SCS_EDITFOCUS) || EditMode(c)) SctrlSelect(w, c, keyFlags);
  if (keyFlags & SCK_CTRL) return 1;
  const bool refused = (c->buttonState == 0 && (f & 128)) || (c->buttonState != 0 && (f & 256));
  if (f & 2) {
    // onPress is called even when the click is refused afterwards.
    if (event == SCM_LDOWN) Call(c->onPress, c, 0);
    if (refused) return 1;
    c->pressState = c->buttonState;
    if (!(f & 32)) {
      // State 2 is used when a fourth bitmap exists; without it an off button shows as on while
      // held.
      if (c->bitmaps[3]) c->buttonState = 2;
      else if (c->buttonState == 0) c->buttonState = 1;
    }
    c->state |= SCT_PRESSED;
    Capture(c);
    SctrlInvalidate(c);
    return 1;
  }
  if (refused) return 1;
  c->pressState = c->buttonState;
  if (!(f & 32)) c->buttonState = c->buttonState ? 0 : 1;
  SctrlNotify(c, 3);
  SctrlInvalidate(c);
  c->state |= SCT_PRESSED;
  Capture(c);
  if (f & 16) g_SctrlRepeatRequest = SCM_REPEAT;
  (void)x;
  (void)y;
  return 1;
}

// scrollValue is a share of the scroll range, valid when pageCode is 0; codes 16 and 17 ask for a
// page left or right. Dragging 50 pixels on a bar 200 wide adds 0.25.
int ScrollbarMouse(SctrlControl* c, int x, int y, int event, int keyFlags, bool inside) {
  SctrlControl* w = c->window;
  if ((c->state & SCT_PRESSED) && event == SCM_MOVE) {
    c->pageCode = 0;
    const double v = c->scrollStart + static_cast<double>(x - c->pressX) / std::max(1, c->width);
    c->scrollValue = Clamp(v);
    SctrlNotify(c, 3);
    return 1;
  }
  if (!inside) return 0;
  if (event == SCM_MOVE) {
    w->hover = c;
    return 1;
  }
  if (event == SCM_RDOWN) {
    if (EditMode(c)) RunControlInspector(c);
    else Call(c->onRightClick, c, 0);
    return 1;
  }
  if ((event != SCM_LDOWN && event != SCM_LDBL) || (c->style & SCS_INACTIVE) || (keyFlags & SCK_CTRL)) return 1;
  SctrlSelect(w, c, keyFlags);
  const int rx = x - c->x;
  if (rx >= c->thumbStart && rx < c->thumbEnd) {
    c->state |= SCT_PRESSED;
    Capture(c);
    // The drag starts from the window's real position, 10 of 40 being 0.25, and from 0 when there
    // is nothing to scroll.
    c->scrollStart = w->scrollRange ? static_cast<double>(w->scrollPos) / w->scrollRange : 0;
    c->scrollValue = c->scrollStart;
    c->pressX = x;
    c->pageCode = 0;
  } else {
    c->pageCode = rx < c->thumbStart ? 16 : 17;
    SctrlInvalidate(c);
    SctrlNotify(c, 3);
  }
  (void)y;
  return 1;
}

int DragAreaMouse(SctrlControl* c, int x, int y, int event, bool inside) {
  SctrlControl* w = c->window;
  // One pair serves all drag areas, since only one can hold the mouse at a time.
  static POINT start;
  static RECT startRect;
  if ((c->state & SCT_PRESSED) && event == SCM_MOVE) {
    POINT now;
    // Screen coordinates are needed because the window moves under the pointer. The offset is
    // taken from the start each time, so rounding or refused positions do not add up.
    GetCursorPos(&now);
    RECT r = startRect;
    OffsetRect(&r, now.x - start.x, now.y - start.y);
    if (w->hwnd && IsCaptionOnScreen(&r))
      SetWindowPos(w->hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
  }
  // A move over it is left to the controls under it: a drag area covering
  // the window would else stay the hovered control, and their tips with it.
  if (!inside || event == SCM_MOVE) return 0;
  if (event == SCM_LDOWN && !EditMode(c)) {
    GetCursorPos(&start);
    if (w->hwnd) GetWindowRect(w->hwnd, &startRect);
    c->state |= SCT_PRESSED;
    Capture(c);
  }
  (void)x;
  (void)y;
  return 1;
}

// Handles the leaf kinds without a handler of their own. Events it has no case for are still taken
// when inside, so later siblings do not get them.
int PlainMouse(SctrlControl* c, int event, bool inside) {
  if (!inside) return 0;
  SctrlControl* w = c->window;
  switch (event) {
    case SCM_MOVE: w->hover = c; return 1;
    case SCM_LDOWN:
      if (EditMode(c)) SctrlSelect(w, c, 0);
      else Call(c->onPress, c, 0);
      return 1;
    case SCM_LDBL:
      if ((c->style & SCS_EDITABLE) && !(c->style & SCS_INACTIVE)) SctrlBeginEdit(c);
      return 1;
    case SCM_RDOWN:
      if (EditMode(c)) RunControlInspector(c);
      else Call(c->onRightClick, c, 0);
      return 1;
  }
  return 1;
}

int Dispatch(SctrlControl* c, int x, int y, int event, int keyFlags);

// The first child to take the event ends the walk, so of overlapping controls the earlier in the
// list wins.
int Children(SctrlControl* c, int x, int y, int event, int keyFlags) {
  for (SctrlControl* child = c->firstChild; child; child = child->next)
    if (Dispatch(child, x, y, event, keyFlags)) return 1;
  return 0;
}

// Groups pass events on without a hit test, so their children may lie outside them. A captured
// control hidden during its gesture gets nothing more, but SctrlMouse still ends the capture.
int Dispatch(SctrlControl* c, int x, int y, int event, int keyFlags) {
  if (!(c->state & SCT_VISIBLE) || c->kind == SCTRL_INERT) return 0;
  if (SctrlIsGroup(c->kind)) return Children(c, x, y, event, keyFlags);
  const bool inside = SctrlHitTest(c, x, y);
  switch (c->kind) {
    case SCTRL_BUTTON: return ButtonMouse(c, x, y, event, keyFlags, inside);
    case SCTRL_FADER: case SCTRL_HFADER: case SCTRL_KNOB: return FaderMouse(c, x, y, event, keyFlags, inside);
    case SCTRL_SCROLLBAR: return ScrollbarMouse(c, x, y, event, keyFlags, inside);
    case SCTRL_DRAG_AREA: return DragAreaMouse(c, x, y, event, inside);
    default: return PlainMouse(c, event, inside);
  }
}

}  // namespace

// Called with the window record it handles zoom, capture, hover and the open editor. Any other
// control gets the event directly, so its coordinates must already be unzoomed.
int SctrlMouse(SctrlControl* c, int x, int y, int event, int keyFlags) {
  if (!c || !(c->state & SCT_VISIBLE)) return 0;
  SctrlControl* w = c->window;
  if (!w) return 0;
  if (c == w) {
    if (w->zoomMode == 3) {
      x = static_cast<int>(x / w->zoomX);
      y = static_cast<int>(y / w->zoomY);
    }
    SctrlControl* cap = w->captured;
    // Ends clicks that captured nothing, such as Ctrl clicks and single steps.
    if (event == SCM_LUP && !cap) return 0;
    if (event == SCM_MOVE && !cap) {
      // The control hovered last is asked first; only when it declines is the tree walked for
      // another.
      if (SctrlControl* h = w->hover) {
        if (h != w && Dispatch(h, x, y, event, keyFlags)) return 1;
        w->hover = nullptr;
      }
    }
    if (cap) {
      if (event == SCM_RDOWN) return 0;
      if (event == SCM_MOVE && cap->kind == SCTRL_BUTTON) return 0;
      const int handled = Dispatch(cap, x, y, event, keyFlags);
      // This must follow Dispatch, as the handlers recognise their release by SCT_PRESSED or the
      // capture.
      if (event == SCM_LUP) EndCapture(cap);
      return handled;
    }
    if (w->editing && event != SCM_MOVE) SctrlEndEdit(w->editing, (g_SctrlMessageFlags & 16) ? 1 : 0);
    const int handled = Children(w, x, y, event, keyFlags);
    // A click that no control takes is passed to the selection with no control.
    if (!handled && event != SCM_MOVE) SctrlSelect(w, nullptr, keyFlags);
    return handled;
  }
  return Dispatch(c, x, y, event, keyFlags);
}

// The angle runs clockwise from the top, which is 0.5; the range spans 300 degrees, or 360 with
// `full`. Straight right gives 0.8, or 0.75 with `full`. In the gap at the bottom results run from
// -0.1 to 1.1, so callers clamp or compare.
double SctrlKnobValueAt(double dx, double dy, int full) {
  const double a = (dx == 0 && dy == 0) ? 0 : std::atan2(dx, -dy);
  return 0.5 + a / (full ? 2 * M_PI : 5 * M_PI / 3);
}

void SctrlWarpToKnobPointer(SctrlControl* k) {
  if (!k || k->kind != SCTRL_KNOB || !k->window || !k->window->hwnd) return;
  SctrlControl* w = k->window;
  // The inverse of SctrlKnobValueAt without `full`, counted anticlockwise from the right: 0.5
  // gives 90 degrees, the top, and 0 gives 240, the lower left.
  const double a = (4 - 5 * k->value) * M_PI / 3;
  const double r = k->radius - 1;
  const double zx = w->zoomMode == 3 ? w->zoomX : 1, zy = w->zoomMode == 3 ? w->zoomY : 1;
  POINT p{static_cast<LONG>((k->x + k->centerX + r * std::cos(a)) * zx),
          static_cast<LONG>((k->y + k->centerY - r * std::sin(a)) * zy)};
  ClientToScreen(w->hwnd, &p);
  SetCursorPos(p.x, p.y);
}

ProjektInfo* GetWindowProject(SctrlControl* w) {
  if (!w) return nullptr;
  switch (w->projectSource) {
    case 1: return w->project;
    case 2: return g_MixerProject ? g_MixerProject() : nullptr;
    case 3: return g_ActiveProject ? g_ActiveProject() : nullptr;
    default: return nullptr;
  }
}

// Counts through the project's channel list from 0. The limit rejects kSctrlNoTrack without a
// walk, and an index past the end gives null.
SampleInfo* SctrlTrackOf(SctrlControl* c) {
  if (!c || c->index < 0 || c->index >= 8192) return nullptr;
  ProjektInfo* p = GetWindowProject(c->window);
  if (!p) return nullptr;
  int i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
    if (i == c->index) return t;
  return nullptr;
}
