/*
 * Turns mouse and key input for the field in the drawing port's state into value changes, popups,
 * drags and scroll steps. ClassifyField first notes whether the mouse is on a field's bar and
 * whether it is a character field; FieldClick then reads both flags and hands the click to the
 * first handler that takes it, ending in DragFieldValue, TrackSlider, ScrollFieldStep or a single
 * step. Keys take a separate path through FieldKey, which collects digits into a timed number. The
 * paths share one set of file-level state and the port's current field, data and rectangle, which
 * must be set beforehand.
 */
#include "kestrom/shell/FieldInput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/kernel/Time.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ParamFields.h"

namespace {

// gOnBar and gCharacter describe the field last passed to ClassifyField, so they go stale as soon
// as the current field changes without a new call.
bool gOnBar = false;
bool gCharacter = false;
bool gDragging = false;
// 0 when nothing is pressed, 2 while a page zone and 3 while a line-step zone is shown pressed;
// ScrollFieldStep sets and clears it around its redraws.
int16_t gPressedPart = 0;
bool gDragEnabled = true;
TypingState gTyping;
InlineFieldRecord gInline;
FieldInputServices gServices;
bool gTextEditing = false;
void* gChosenRow = nullptr;

PortState& P() { return ThePort(); }
ParamDesc* Desc(void* f) { return static_cast<ParamDesc*>(f); }

int16_t Modifiers() { return ModifierFlags(); }

// Opens popups for a plain click only: the fine modifier or the right button lets the click fall
// through to dragging or stepping.
bool PopupClick() {
  return !(Modifiers() & kModFine) && !(GetMouseButtons() & kMouseRight);
}

// Blocks until the button is up but keeps the program's periodic work running meanwhile.
void WaitRelease() {
  while (StillDown()) RunPeriodicStep();
}

// The zone of a scroll-bar click: 4 and 5 the line steps at the ends, 0 and 1
// (vertical) or 2 and 3 (horizontal) the pages before and after the thumb;
// -1 on the thumb.
int ScrollZone(ParamDesc* d) {
  const bool vertical = FieldKind(d) == kFieldVScroll;
  const int start = vertical ? P().fieldY : P().fieldX;
  const int extent = vertical ? P().objectHeight : P().objectWidth;
  const int at = (vertical ? MouseY() : MouseX()) - start;
  // The ends are tested before the thumb, so a click within kScrollArrow pixels of either end is a
  // line step wherever the thumb stands.
  if (at < kScrollArrow) return 4;
  if (at >= extent - kScrollArrow) return 5;
  const int thumbStart = vertical ? VScrollThumbTop(d, extent) : HScrollThumbLeft(d, extent);
  int16_t thumb = 16;
  // The thumb length is a 16-bit word stored directly before the value that fieldData points to;
  // without data, or when it is zero or negative, 16 pixels are used.
  if (P().fieldData) std::memcpy(&thumb, static_cast<uint8_t*>(P().fieldData) - 2, 2);
  if (thumb <= 0) thumb = 16;
  if (at < thumbStart) return vertical ? 0 : 2;
  if (at >= thumbStart + thumb) return vertical ? 1 : 3;
  return -1;
}

// The current view is an object whose child is the view record; null without a current view, so
// callers must test the result.
ViewRec* CurrentViewRec() {
  ObjectRec* view = static_cast<ObjectRec*>(P().currentView);
  return view ? static_cast<ViewRec*>(view->child) : nullptr;
}

// The scroll total is a 32-bit number starting 6 bytes before the value, directly ahead of the
// thumb word. Data given to a scroll bar must therefore lie inside a block with these 6 bytes in
// front. memcpy is used because the address need not be aligned for 32 bits.
int32_t ScrollTotal(void* data) {
  int32_t total = 0;
  if (data) std::memcpy(&total, static_cast<uint8_t*>(data) - 6, 4);
  return total;
}

int16_t ScrollThumb(void* data) {
  int16_t thumb = 0;
  if (data) std::memcpy(&thumb, static_cast<uint8_t*>(data) - 2, 2);
  return thumb > 0 ? thumb : 16;
}

}  // namespace

// These accessors return references, so callers in other files read and write the same state as
// the functions here.
bool& OnBarFlag() { return gOnBar; }
bool& CharacterFieldFlag() { return gCharacter; }
bool& ValueDragging() { return gDragging; }
int16_t& PressedScrollPart() { return gPressedPart; }
bool& DragEnabled() { return gDragEnabled; }
TypingState& Typing() { return gTyping; }
InlineFieldRecord& LastInlineField() { return gInline; }
FieldInputServices& FieldInput() { return gServices; }
bool& TextBeingEdited() { return gTextEditing; }
void*& ChosenRow() { return gChosenRow; }

// Milliseconds in which another digit still joins the number being typed; a timeout of 0 ends the
// number at once.
int TypingTimeLeft() {
  const int64_t left = int64_t{gTyping.timeout} - static_cast<int64_t>(GetTickCount() - gTyping.stamp);
  return left > 0 ? static_cast<int>(left) : 0;
}

// ---- Field tests ---------------------------------------------------------------

bool MouseInField() {
  const PortState& p = P();
  return MouseX() >= p.fieldX && MouseX() < p.fieldX + p.objectWidth && MouseY() >= p.fieldY &&
         MouseY() < p.fieldY + p.objectHeight;
}

// Counts the pixels on the right and bottom borders as inside, unlike MouseInField: with fieldX 10
// and objectWidth 20, x = 30 is still a hit. FieldClick uses it for the release over a picture.
bool MouseInFieldInclusive() {
  const PortState& p = P();
  return MouseX() >= p.fieldX && MouseX() <= p.fieldX + p.objectWidth && MouseY() >= p.fieldY &&
         MouseY() <= p.fieldY + p.objectHeight;
}

// Bit 0x8000 marks a disabled field, in the format of a value field and in the leaf flags of other
// objects. A null field counts as enabled.
bool FieldDisabled(const void* field) {
  if (!field) return false;
  if (IsValueField(field)) return (static_cast<const ParamDesc*>(field)->format & 0x8000) != 0;
  return (static_cast<const ObjectRec*>(field)->leafFlags & 0x8000) != 0;
}

// The popup bit 0x10 sits in the format of a list field but in numberFlags of a number field; a
// callback field is asked instead and has none without a callback.
bool FieldHasPopup(void* field) {
  if (!IsValueField(field)) return false;
  ParamDesc* d = Desc(field);
  switch (FieldKind(d)) {
    case kFieldList: return (d->format & 0x10) != 0;
    case kFieldNumber: return (d->numberFlags & 0x10) != 0;
    case kFieldCallback: return d->callback && d->callback(kOpHasPopup, 0, 0, d, P().fieldData) != 0;
    default: return false;
  }
}

bool FieldDraggable(void* field) {
  if (!field) return false;
  if (IsValueField(field)) {
    ParamDesc* d = Desc(field);
    if (FieldKind(d) == kFieldBitFlag) return false;
    if (FieldKind(d) == kFieldCallback) {
      if (!d->callback) return false;
      // Stores the callback's range in LastRange even when the answer below is no.
      LastRange() = d->callback(kOpMaximum, 0, 0, d, P().fieldData) - d->callback(kOpMinimum, 0, 0, d, P().fieldData);
      return d->callback(kOpDraggable, 0, 0, d, P().fieldData) != 0;
    }
    if (Modifiers() & kModFine) return true;
    int32_t lo, hi;
    FieldLimits(d, P().fieldData, &lo, &hi);
    // A range of two values, such as 0 to 1, is not dragged; 0 to 2 is. The difference is taken in
    // 64 bits because the limits may span more than an int32_t holds. On the bar, the click
    // belongs to TrackSlider instead.
    return int64_t{hi} - lo > 1 && !gOnBar;
  }
  return (Flags(field) & kLeafClickable) && !gOnBar && false;
}

bool MouseOnBar(void* field) {
  ParamDesc* d = DisplayDescriptor(Desc(field));
  if (!d) return false;
  const PortState& p = P();
  const int x = p.fieldX + d->barX, y = p.fieldY + d->barY;
  // A bar width or height of 0 means the full size of the field, and an ignore flag drops the test
  // in that direction.
  const int w = d->barWidth ? d->barWidth : p.objectWidth, h = d->barHeight ? d->barHeight : p.objectHeight;
  const bool inX = (d->barFlags & kBarIgnoreX) || (MouseX() >= x && MouseX() < x + w);
  const bool inY = (d->barFlags & kBarIgnoreY) || (MouseY() >= y && MouseY() < y + h);
  return inX && inY;
}

// Must run before FieldClick for the same field. Both flags are reset first, so a field that is
// not a value field leaves them false.
void ClassifyField(void* field) {
  gOnBar = false;
  gCharacter = false;
  if (!IsValueField(field)) return;
  ParamDesc* f = Desc(field);
  if (FieldKind(f) == kFieldCallback) {
    gOnBar = f->callback && f->callback(kOpOnBar, 0, 0, f, P().fieldData) != 0;
    return;
  }
  ParamDesc* d = DisplayDescriptor(f);
  const int kind = FieldKind(d);
  if (kind >= 0x18 && kind <= 0x1F) gOnBar = MouseOnBar(d);
  gCharacter = kind == kFieldNumber && (d->format & 0xFFF) == 26;
}

// ---- Views ---------------------------------------------------------------------

int ViewContentWidth() {
  ViewRec* v = CurrentViewRec();
  if (!v) return 0;
  // The inset counts on both sides, the ruler once and only with option 0x800: width 300, inset 5
  // and ruler 16 give 274. The result is not held above zero.
  return v->width - 2 * v->insetX - ((v->options & 0x800) ? v->rulerWidth : 0);
}

int ViewContentHeight() {
  ViewRec* v = CurrentViewRec();
  if (!v) return 0;
  return v->height - 2 * v->insetY - ((v->options & 0x800) ? v->rulerHeight : 0);
}

int VScrollThumbTop(ParamDesc* bar, int fieldHeight) {
  void* data = P().fieldData;
  const int64_t total = ScrollTotal(data);
  const int thumb = ScrollThumb(data);
  const int64_t value = GetParamValue(bar, data);
  // The thumb's start can move only over what the two arrows and the thumb itself leave free. With
  // a track of 100, a total of 400 and a value of 100, it stands 25 pixels after the first arrow.
  const int track = fieldHeight - 2 * kScrollArrow - thumb;
  if (total <= 0 || track <= 0) return kScrollArrow;
  return kScrollArrow + static_cast<int>(std::clamp<int64_t>(track * value / total, 0, track));
}

// The calculation needs only a length, so the vertical one serves for the width too.
int HScrollThumbLeft(ParamDesc* bar, int fieldWidth) { return VScrollThumbTop(bar, fieldWidth); }

// ---- Clicks --------------------------------------------------------------------

int FieldClick() {
  const int clicks = ClickCount() > 1 ? 2 : 1;
  HideFieldCursor();
  void* field = P().currentField;
  if (!field || gCharacter) return 0;
  // Every return from here on must lower the nesting count again, as the early returns below do.
  ++ClickNesting();
  int result = 0;
  const int16_t font = Port().fontNumber;
  // The edit hook is called with 1 before the click, where a nonzero answer cancels it, and with 2
  // once the click is done.
  if (P().editHook && P().editHook(0, 0, 1)) {
    --ClickNesting();
    return 0;
  }
  void* data = P().fieldData;
  const uint16_t f = Flags(field);
  if ((f & kLeafClickable) && !(f & kLeafValue)) {
    ObjectRec* o = static_cast<ObjectRec*>(field);
    switch (LeafKind(o)) {
      case kLeafTextRow:
        if (!FieldDisabled(o) && gServices.popupParamMenu) gServices.popupParamMenu(o, P().fieldX, P().fieldY, data);
        break;
      case kLeafMenuRow:
        if (!FieldDisabled(o) && !(GetMouseButtons() & kMouseRight)) {
          // The only path that returns 1: the caller finds the chosen row through ChosenRow().
          gChosenRow = o;
          if (P().editHook) P().editHook(0, 0, 2);
          result = 1;
          --ClickNesting();
          return result;
        }
        break;
      case kLeafPicture: {
        bool inside = true;
        // With input source 1 the picture acts on release, and only when the mouse is still over
        // it, so a press can be taken back by moving away.
        if (InputSource() == 1) {
          WaitRelease();
          UpdateMouseXY();
          inside = MouseInFieldInclusive();
        }
        if (inside && o->click) o->click(data);
        DrawCurrentObject();
        break;
      }
      default:
        if (o->click) o->click(data);
        break;
    }
  } else if (IsValueField(field)) {
    ParamDesc* d = Desc(field);
    const int kind = FieldKind(DisplayDescriptor(d));
    // The tests below run in order of priority and the first that takes the click sets handled;
    // moving one changes which action wins, for example popup before drag.
    bool handled = false;
    if (FieldKind(d) == kFieldCallback && d->callback && d->callback(kOpClick, clicks, 0, d, data)) handled = true;
    if (!handled && IsPreCheck(P().changeCallback)) {
      const int32_t v = GetParamValue(d, data);
      // A callback marked for pre-check is asked with the present value as both old and new; an
      // answer of 0 refuses the click before anything is edited.
      if (!WithoutPreCheck(P().changeCallback)(v, v, 0)) handled = true;
    }
    if (!handled && kind == kFieldList && (DisplayDescriptor(d)->format & 0x20) && gServices.listFieldPopup) {
      gServices.listFieldPopup(d, P().fieldX, P().fieldY, data);
      handled = true;
    }
    if (!handled && clicks == 2 && !(Modifiers() & kModFine) && gServices.doubleClick &&
        gServices.doubleClick(field, data))
      handled = true;
    if (!handled && FieldHasPopup(d) && PopupClick()) {
      if (FieldKind(d) == kFieldCallback)
        d->callback(kOpPopup, 0, 0, d, data);
      else if (Fields().popupParamList)
        Fields().popupParamList(d, P().fieldX, P().fieldY, data);
      handled = true;
    }
    if (!handled && gDragEnabled && !(Modifiers() & kModFine) && FieldDraggable(d)) {
      DragFieldValue();
      handled = true;
    }
    if (!handled && (kind == kFieldVScroll || kind == kFieldHScroll)) {
      const int zone = ScrollZone(DisplayDescriptor(d));
      // On the thumb the zone is -1, so the click stays unhandled and goes on to the last step,
      // where gOnBar leads to TrackSlider.
      if (zone >= 0) {
        if (gServices.followWindow) gServices.followWindow(kind == kFieldVScroll ? 0 : 1);
        ScrollFieldStep(zone);
        handled = true;
      }
    }
    if (!handled) {
      if (!gOnBar) {
        EditParamValueEx(2, ButtonStep() ? ButtonStep() : 1);
        int32_t lo, hi;
        FieldLimits(d, data, &lo, &hi);
        // With fewer than five values, such as 0 to 3, one press makes one step: waiting for the
        // release keeps a held button from running through them.
        if (int64_t{hi} - lo < 4) WaitRelease();
      } else {
        TrackSlider();
      }
    }
  }
  // Read again because the handlers above may have changed the current field.
  field = P().currentField;
  if (IsValueField(field) && FieldKind(field) == kFieldCallback && Desc(field)->callback)
    Desc(field)->callback(kOpClickDone, 0, 0, Desc(field), P().fieldData);
  if (P().editHook) P().editHook(0, 0, 2);
  TextFont(font < 0 ? 0 : font);
  --ClickNesting();
  return result;
}

int InlineField(int dx, int dy, int w, int h, void* field, void* data, ChangeCallback changeCb, int font) {
  // A negative width counts character cells of the font set on entry, not of the font argument: -4
  // with cells of 8 pixels gives 32.
  if (w < 0) w = -w * Port().cellWidth;
  const int x = P().fieldX + dx, y = P().fieldY + dy;
  if (!(MouseX() >= x && MouseX() < x + w && MouseY() >= y && MouseY() < y + h)) return 0;
  // The whole port state is copied because the click runs with the inline field in place of the
  // enclosing one; it is put back before returning. A null callback or a negative font keeps the
  // enclosing field's. The result is 1 whenever the mouse was inside, whatever the click did.
  const PortState saved = P();
  const int16_t savedFont = Port().fontNumber;
  P().currentField = field;
  P().fieldData = data;
  P().fieldX = static_cast<int16_t>(x);
  P().fieldY = static_cast<int16_t>(y);
  P().objectWidth = static_cast<int16_t>(w);
  P().objectHeight = static_cast<int16_t>(h);
  if (changeCb) P().changeCallback = changeCb;
  if (font >= 0) {
    TextFont(font);
    P().fieldFont = static_cast<uint8_t>(font);
  }
  ClassifyField(field);
  gInline = {static_cast<int16_t>(w), field, data, static_cast<int16_t>(x)};
  FieldClick();
  SetPortState(&saved);
  TextFont(savedFont < 0 ? 0 : savedFont);
  return 1;
}

int InlineFieldPlain(int dx, int dy, int w, int h, void* field, void* data) {
  return InlineField(dx, dy, w, h, field, data, nullptr, -1);
}

// ---- Drags ---------------------------------------------------------------------

void DragFieldValue() {
  void* field = P().currentField;
  if (!field) return;
  gDragging = true;
  const bool coarse = Modifiers() & kModCoarse;
  const int granularity = coarse ? 8 : 2;
  // Works because the granularity is a power of two, and it rounds down for negative coordinates
  // as well, so steps stay even when the mouse leaves the top of the window.
  const int mask = ~(granularity - 1);
  POINT press{MouseX(), MouseY()};
  if (WindowRec* w = PortWindow()) ClientToScreen(w->window, &press);
  SetCursorPos(press.x, press.y);
  UpdateMouseXY();
  if (ClickCount() > 1 && (Modifiers() & kModFine))
    EditParamValueEx(0, -FieldDisplayOffset(Desc(field)));
  int previous = MouseY() & mask;
  RECT work = Screen().workArea;
  for (int round = 0; P().currentField == field && gDragEnabled; ++round) {
    if (!StillDown()) break;
    UpdateMouseXY();
    POINT screen{0, 0};
    GetCursorPos(&screen);
    const int rounded = MouseY() & mask;
    // Upward movement raises the value: from y = 101 to 95 the rounded positions are 100 and 94,
    // which gives 3 steps at granularity 2.
    int step = (previous - rounded) / granularity;
    // At the screen's edge the pointer can move no further, so each round adds one step for as
    // long as it stays there.
    if (screen.y <= work.top + 3) step = 1;
    if (screen.y >= work.bottom - 4) step = -1;
    if (step) EditParamValueEx(2, step);
    previous = rounded;
    if (round & 1) RunPeriodicStep();
  }
  gDragging = false;
}

void TrackSlider() {
  ParamDesc* f = Desc(P().currentField);
  if (!f) return;
  ParamDesc* d = DisplayDescriptor(f);
  const int kind = FieldKind(d);
  const bool scroll = kind == kFieldVScroll || kind == kFieldHScroll;
  int32_t lo, hi;
  FieldLimits(f, P().fieldData, &lo, &hi);
  if (!d->barFlags && !scroll) {
    // A two-state button.
    const int32_t v = GetParamValue(f, P().fieldData);
    EditParamValueEx(0, v == hi ? lo : hi);
    return;
  }
  if (hi == lo) return;
  const bool vertical = scroll ? kind == kFieldVScroll : (d->barFlags & kBarUpward) != 0;
  const bool across = scroll ? kind == kFieldHScroll : (d->barFlags & kBarAcross) != 0;
  int range;
  if (scroll)
    range = std::max((vertical ? P().objectHeight : P().objectWidth) - 32, 32);
  else
    range = BarPixelRange(d, P().objectWidth, P().objectHeight);
  WindowRec* w = PortWindow();
  RECT confine{P().fieldX, P().fieldY, P().fieldX + P().objectWidth, P().fieldY + P().objectHeight};
  // ClipCursor takes screen coordinates. The two extra pixels on each side let the pointer pass
  // the bar's ends, so that the end values can be reached.
  if (w) MapWindowPoints(w->window, nullptr, reinterpret_cast<POINT*>(&confine), 2);
  InflateRect(&confine, 2, 2);
  ClipCursor(&confine);
  SetCrossCursor();
  gDragging = true;
  // From the press point (the mouse may have moved on since).
  int32_t start = ParamValueClamped(f, P().fieldData);
  int startX = MouseX(), startY = MouseY();
  if (!scroll && (d->barFlags & kBarFromOrigin) && !(Modifiers() & kModFine) && (GetMouseButtons() & kMouseLeft)) {
    // Measures from the bar's origin instead of the press point, so the value jumps to the place
    // clicked. With limits 0 to 127 on a bar 100 pixels high, a press 50 pixels above the bottom
    // gives 50 * 127 / 100 = 63.
    start = lo;
    const int by = P().fieldY + d->barY;
    const int bh = d->barHeight ? d->barHeight : P().objectHeight;
    startY = (d->barFlags & kBarReversed) ? by : by + bh;
    startX = P().fieldX + d->barX;
  }
  const int64_t span = int64_t{hi} - lo;
  while (StillDown()) {
    UpdateMouseXY();
    int64_t pixels = 0;
    if (vertical) pixels += scroll ? MouseY() - startY : startY - MouseY();
    if (across) pixels += MouseX() - startX;
    // The distance always runs from the start point, so rounding errors do not add up from round
    // to round. With the fine modifier one pixel is one unit.
    int64_t delta = (Modifiers() & kModFine) ? pixels : pixels * span / range;
    if (!scroll && (d->barFlags & kBarReversed)) delta = -delta;
    const int32_t wanted = static_cast<int32_t>(std::clamp<int64_t>(start + delta, INT32_MIN, INT32_MAX));
    EditParamValueEx(0, wanted);
    RunPeriodicStep();
    // Leaves the loop rather than the function, because the cursor must still be released from its
    // confinement below.
    if (!P().currentField) break;
    const int32_t stored = GetParamValue(f, P().fieldData);
    // The limits are put in order first, since std::clamp needs the lower one in front.
    if (stored != std::clamp(wanted, std::min(lo, hi), std::max(lo, hi))) {
      // Someone else changed it meanwhile: go on from there.
      start = stored;
      startX = MouseX();
      startY = MouseY();
    }
    if ((d->barFlags & kBarAutoScroll) && gServices.autoScroll) gServices.autoScroll(P().currentView);
  }
  gDragging = false;
  DrawCurrentObject();
  ClipCursor(nullptr);
  InitCursor();
}

// ---- Scroll-bar steps ------------------------------------------------------------

int ScrollFieldStep(int zone) {
  ViewRec* v = CurrentViewRec();
  if (!v) return 0;
  const bool vertical = zone == 0 || zone == 1;
  int page = vertical ? ViewContentHeight() : ViewContentWidth();
  // Other views scroll by two thirds of their content, so part of the old content stays visible: a
  // height of 300 moves by 200.
  if (v->kind != kViewFullPage) page = page * 2 / 3;
  if (!vertical && (zone == 2 || zone == 3)) page = std::max(page, 16);
  int step = 0;
  switch (zone) {
    case 0:
    case 2: step = -page; break;
    case 1:
    case 3: step = page; break;
    case 4: step = -8; break;
    case 5: step = 8; break;
    default: return 0;
  }
  // Set before the first redraw and cleared before the second, so the part appears pressed while
  // the value changes.
  gPressedPart = zone <= 3 ? 2 : 3;
  DrawCurrentObject();
  EditParamValueEx(1, step);
  gPressedPart = 0;
  DrawCurrentObject();
  return 1;
}

// ---- Keys ------------------------------------------------------------------------

int32_t DigitEntry(int digit) {
  // -999 starts a negative number: a digit within 200 ms joins it, so a following 5 returns -5.
  // Each digit then allows 800 ms for the next; after a longer pause a digit starts a new positive
  // number.
  if (digit == -999) {
    gTyping = TypingState{0, true, 200, GetTickCount()};
    return 0;
  }
  if (TypingTimeLeft() <= 0) {
    gTyping.value = digit;
    gTyping.negative = false;
  } else {
    gTyping.value = gTyping.value * 10 + digit;
  }
  gTyping.timeout = 800;
  gTyping.stamp = GetTickCount();
  return gTyping.negative ? -gTyping.value : gTyping.value;
}

int FieldStepKey(int key) {
  if (key != '+' && key != '-') return 0;
  if (!P().currentField) {
    WindowRec* w = PortWindow();
    // Without a current field the step goes ahead only if the window's last field can still be
    // found.
    if (!w || !w->objects.lastField || !FindFieldByData(w->objects.lastField, nullptr)) return 0;
  }
  const int step = Modifiers() & (kModShift | kModControl | kModAlt | kModCoarse | kModFine) ? 10 : 1;
  EditParamValueEx(1, key == '+' ? step : -step);
  return 1;
}

int FieldKey(int key) {
  HideFieldCursor();
  WindowRec* w = PortWindow();
  if ((!w || w->objects.keysForFields) && !gTextEditing) {
    if (key == kKeyReturn && NavigateField(kKeyReturn)) FieldClick();
    // Return and Escape end here with the window's answer less 2; an answer of 0 gives -2, the
    // same as a key nobody used.
    if (key == kKeyReturn || key == 0x1B) return (w ? w->objects.answerToReturn : 0) - 2;
  }
  if (w && w->objects.keyHook) {
    // The hook's -1 and 0 end the key here; any other result passes it on to the value keys.
    const int32_t r = w->objects.keyHook(P().currentView);
    if (r == -1) return -1;
    if (r == 0) return 0;
  }
  if (!gTextEditing) {
    if ((key == '+' || key == '-') && !(Modifiers() & kModNotForFields)) {
      FieldStepKey(key);
      return 0;
    }
    if (key >= '0' && key <= '9' && IsValueField(P().currentField)) {
      ParamDesc* d = Desc(P().currentField);
      const int32_t v = DigitEntry(key - '0');
      // Typed digits are the displayed number, so the offset is taken off: with an offset of 1,
      // typing 10 stores 9.
      EditParamValueEx(0, v - FieldDisplayOffset(d));
      int32_t lo, hi;
      FieldLimits(d, P().fieldData, &lo, &hi);
      // Once the number exceeds the maximum, the next digit starts afresh: with a maximum of 127
      // and no offset, typing 1, 3, 0 and then 5 gives 5, not 1305.
      if (v - FieldDisplayOffset(d) > hi) gTyping.timeout = 0;
      return 0;
    }
  }
  return -2;
}
