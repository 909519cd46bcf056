/*
 * Reads, edits and draws single values that descriptors place inside a data record. An edit works
 * on the current field held in the shared port state: EditParamValueEx reads the old value, clamps
 * the new one, stores it, notifies a receiver and redraws. Pair descriptors are followed along
 * their display links to find limits and appearance, while callback fields answer operation codes
 * instead of having their bits read directly. File-level variables carry results between calls,
 * such as the last edited value, the last limits and the cursor state. The current field, its data
 * and its rectangle must therefore be set before the editing and cursor functions run, as
 * EditFieldAt does.
 */
#include "kestrom/shell/ParamFields.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gdi/Edges.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/TextDrawing.h"
#include "kestrom/shell/ValueFormat.h"

namespace {

int32_t gLastEdit = kNoEditValue;
int32_t gLastRange = 0;
int8_t gForceStore = 0;
int32_t gPlusMinusStep = 1;
uint8_t gToggleMask = 0;
FieldServices gServices;
// Filled by FieldRangeCheck and used by ClampFieldValue straight after, so they hold the limits of
// the field that was current at the last check.
int32_t gFieldMin = 0, gFieldMax = 0;

// The rectangle and drawing form are kept from the moment the cursor was shown. Hiding inverts
// those same pixels again, even if another field has become current since.
struct FieldCursor {
  bool shown = false;
  bool blinking = true;
  RECT rect{0, 0, 0, 0};
  bool character = false;
} gCursor;

// A check box drawn pressed shows its mark form.
bool gCheckMarkForm = false;

PortState& P() { return ThePort(); }

// The width is the number of bits less one, so width 6 gives seven bits and the mask 127. The
// 64-bit type keeps the shift defined for a full 32-bit field.
int64_t Mask(int width) { return (int64_t{1} << (width + 1)) - 1; }

// The storage unit of a bit field and how it is read.
enum class Unit { Byte, BigEndianPair, Word, Long };
Unit UnitOf(const ParamDesc* d, const void* data) {
  // Position is the lowest bit plus one, so the sum is the number of bits needed counted from bit
  // 0. Position 3 with width 4 covers bits 2 to 6 and gives 7, which fits a byte.
  const int end = d->position + d->width;
  if (end < 9) return Unit::Byte;
  // The address is tested before the word and long cases, so a field that needs more than one byte
  // at an odd address is put together from two bytes, high byte first. The same value at an even
  // address uses the machine's own byte order.
  if (reinterpret_cast<uintptr_t>(data) & 1) return Unit::BigEndianPair;
  if (end < 17) return Unit::Word;
  return Unit::Long;
}

// Copying with memcpy avoids alignment and aliasing trouble, since the data pointer is only known
// as bytes. WriteUnit must be given the same unit, or the bytes would go back in another order.
uint32_t ReadUnit(Unit u, const uint8_t* p) {
  switch (u) {
    case Unit::Byte: return p[0];
    case Unit::BigEndianPair: return static_cast<uint32_t>(p[0]) << 8 | p[1];
    case Unit::Word: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case Unit::Long: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
  return 0;
}

void WriteUnit(Unit u, uint8_t* p, uint32_t v) {
  switch (u) {
    case Unit::Byte: p[0] = static_cast<uint8_t>(v); break;
    case Unit::BigEndianPair:
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
      break;
    case Unit::Word: {
      const uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(p, &w, 2);
      break;
    }
    case Unit::Long: std::memcpy(p, &v, 4); break;
  }
}

bool IsBitFlagDisplay(ParamDesc* d) { return FieldKind(DisplayDescriptor(d)) == kFieldBitFlag; }

// While redraw is suspended, two things still get drawn: the field named in the suspension, and
// fields of the object list named there.
bool RedrawSuspendedFor(void* field) {
  const RedrawSuspension& s = Suspension();
  if (!s.flag) return false;
  return field != s.field && P().objectList != s.list;
}

// Draws the pressed picture of a button field in a state.
void DrawPressed(ParamDesc* d, int style) {
  const int x = P().fieldX, y = P().fieldY, w = P().objectWidth, h = P().objectHeight;
  switch (style) {
    case 0:
      DrawCurrentObject();
      if (h > 6) FillBox(x + 3, y + 3, h - 6, h - 6, 0x8000);
      break;
    case 1:
      // DrawCurrentObject ends in DrawBitFlag for these fields, which has no parameter for the
      // pressed look. The flag carries it there and must be cleared again, or later check boxes
      // would be drawn in the other form.
      gCheckMarkForm = true;
      DrawCurrentObject();
      gCheckMarkForm = false;
      break;
    default: {
      // The highlight setting is shared, so it is put back before the rectangle is inverted.
      const int16_t saved = TextHighlight();
      TextHighlight() = 1;
      DrawCurrentObject();
      TextHighlight() = saved;
      InvertRect(x, y, w, h);
      break;
    }
  }
  (void)d;
}

// Mode 2 on a button: the press is followed until release; released outside
// gives the old value back.
int32_t PressFeedback(ParamDesc* desc, int32_t old, int32_t value) {
  // Only input source 1 is followed with the mouse. For other sources the new value is passed
  // straight through.
  if (InputSource() != 1) return value;
  ParamDesc* d = DisplayDescriptor(desc);
  int style;
  if (FieldKind(d) == 12 && !(d->format & 0x10))
    style = 2;
  else if (FieldKind(d) == kFieldBitFlag && (d->style & 0x40))
    style = d->style & 1;
  else
    return value;
  HWND window = PortWindow() ? PortWindow()->window : MousePortWindow();
  CaptureMouse(window);
  // The first pass has to draw even when the mouse is outside, which a plain comparison with the
  // previous state would miss.
  bool inside = false, first = true;
  while (StillDown()) {
    UpdateMouseXY();
    const bool now = MouseInField();
    if (now != inside || first) {
      inside = now;
      first = false;
      if (inside)
        DrawPressed(desc, style);
      else
        DrawCurrentObject();
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  UpdateMouseXY();
  // The position is taken once more after release, because the mouse may have moved since the last
  // pass of the loop. The redraw that follows removes the pressed picture and still shows the old
  // value, as nothing has been stored yet.
  inside = MouseInField();
  DrawCurrentObject();
  return inside ? value : old;
}

// ---- Drawing of value kinds -------------------------------------------------------

void DrawListValue(ParamDesc* d, int32_t v, int x, int y, int w) {
  const uint16_t flags = static_cast<uint16_t>(d->format);
  // A value outside the limits has no entry in the list text, so dashes are shown and TextItem is
  // not asked.
  if (v < d->minimum || v > d->maximum) {
    DrawStringFit(x, y, "----------------", w, 0);
    return;
  }
  int width = 255;
  const char* item = TextItem(v - d->minimum, &width, d->listText);
  // The item is cut at the width TextItem reports, so it need not end with a zero byte there. A
  // negative width counts as an empty text.
  const std::string text(item, strnlen(item, static_cast<size_t>(std::max(width, 0))));
  if (flags & 0x01) {
    const int16_t font = Port().fontNumber;
    TextFont(100);
    EraseOrPaint(x, y, w, P().objectHeight);
    DrawTextCentered(x, y, w, text.c_str(), DrawString);
    TextFont(font < 0 ? 0 : font);
  } else {
    DrawStringFit(x, y, text.c_str(), (flags & 0x10) ? w - 8 : w, 0);
  }
  if (flags & 0x10) {
    // The popup mark: a small triangle at the right.
    const int tx = x + w - 7, ty = y + Port().cellHeight / 2 - 1;
    // Three lines of 5, 3 and 1 pixels, each starting one pixel further right and down, form the
    // triangle. The text above was given 8 pixels less so that it does not run into it.
    for (int i = 0; i < 3; ++i) HLine(tx + i, ty + i, 5 - 2 * i);
  }
}

void DrawBar(ParamDesc* d, int32_t v, int x, int y, int w, int h, bool vertical) {
  int bw = d->barWidth ? d->barWidth : w, bh = d->barHeight ? d->barHeight : h;
  if (d->barFlags & kBarFills) {
    bw = w;
    bh = h - Port().cellHeight - 1;
  }
  const int bx = x + d->barX, by = y + d->barY;
  const int range = BarPixelRange(d, w, h);
  // A span of at least 1 prevents a division by zero when both limits are equal.
  const int64_t span = std::max<int64_t>(int64_t{d->maximum} - d->minimum, 1);
  // The product is formed in 64 bits so that wide limits do not overflow. With limits 0 to 127, a
  // range of 100 pixels and value 64, the fill is 6400 / 127 = 50.
  const int fill = static_cast<int>((int64_t{std::clamp(v, d->minimum, d->maximum)} - d->minimum) * range / span);
  EraseRect(bx, by, bw, bh);
  DrawStyledFrame(bx + 1, by + 1, bw - 2, bh - 2, kFrameSunken);
  const bool knob = (d->barFlags & (kBarKnob | kBarKnobCell)) != 0;
  // The fill stays inside the frame.
  if (vertical) {
    // A vertical bar grows from the bottom, so the top edge is the inner height less the fill.
    // With an inner height of 100 and a fill of 50, the 6-pixel knob starts at 47, centred on the
    // fill line, and is kept within 0 to 94.
    const int inner = bh - 2, f = std::clamp(fill, 0, inner);
    if (knob) {
      PaintRect(bx + 1, by + 1 + std::clamp(inner - f - 3, 0, std::max(inner - 6, 0)), bw - 2, std::min(6, inner));
    } else if (f > 0) {
      PaintRect(bx + 1, by + 1 + inner - f, bw - 2, f);
    }
  } else {
    const int inner = bw - 2, f = std::clamp(fill, 0, inner);
    if (knob) {
      PaintRect(bx + 1 + std::clamp(f - 3, 0, std::max(inner - 6, 0)), by + 1, std::min(6, inner), bh - 2);
    } else if (f > 0) {
      PaintRect(bx + 1, by + 1, f, bh - 2);
      if (d->barFlags & 8) EraseRect(bx + 1 + f, by + 1, inner - f, bh - 2);
    }
  }
  // A low format byte of 0xFF means that the bar has no label.
  if ((d->format & 0xFF) != 0xFF) {
    // The label below the bar.
    const int ly = by + bh + 1;
    const int16_t font = Port().fontNumber;
    if (d->barFlags & kBarPlainLabel)
      TextFont(1);
    else
      FillBox(x, ly, w, Port().cellHeight, 4);
    DrawEventValue(v + d->displayOffset, d->format & 0xFF, x, ly);
    TextFont(font < 0 ? 0 : font);
  }
}

void DrawScrollBar(ParamDesc* d, int32_t v, int x, int y, int w, int h, void* data, bool vertical) {
  HDC dc = Port().dc;
  FillBox(x, y, w, h, 6);
  if (!dc) return;
  RECT a = vertical ? RECT{x, y, x + w, y + kScrollArrow} : RECT{x, y, x + kScrollArrow, y + h};
  RECT b = vertical ? RECT{x, y + h - kScrollArrow, x + w, y + h} : RECT{x + w - kScrollArrow, y, x + w, y + h};
  DrawFrameControl(dc, &a, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
                                           (PressedScrollPart() == 3 && v >= 0 ? 0 : 0));
  DrawFrameControl(dc, &b, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  const int start = vertical ? VScrollThumbTop(d, h) : HScrollThumbLeft(d, w);
  int16_t thumb = 0;
  // The thumb length is the 16-bit word lying directly before the field's data, so a scroll field
  // needs two readable bytes in front of its value. A length of zero or less, or no data, gives 16
  // pixels.
  if (data) std::memcpy(&thumb, static_cast<uint8_t*>(data) - 2, 2);
  if (thumb <= 0) thumb = 16;
  RECT t = vertical ? RECT{x, y + start, x + w, y + start + thumb} : RECT{x + start, y, x + start + thumb, y + h};
  DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

void DrawBitFlag(ParamDesc* d, int32_t v, int x, int y, int w, int h) {
  const bool set = v != 0;
  if (d->style & 0x40) {
    // Style bit 0x20 turns the display round, so the mark appears when the stored bit is clear.
    // The stored value itself is not affected.
    const bool shown = (d->style & 0x20) ? !set : set;
    const int size = std::min(h, 15);
    const int by = y + (h - size) / 2;
    EraseOrPaint(x, y, w, h);
    if ((d->style & 0x1F) == 1 || gCheckMarkForm) {
      RECT r{x, by, x + size, by + size};
      if (Port().dc) DrawFrameControl(Port().dc, &r, DFC_BUTTON, DFCS_BUTTONRADIO | (shown ? DFCS_CHECKED : 0));
    } else {
      DrawCheckBox(x, by, size, size, shown ? 1 : 0);
    }
    if (d->picture) DrawString(x + size + 4, y + (h - Port().cellHeight) / 2, static_cast<const char*>(d->picture));
    return;
  }
  // The low three style bits give the picture state for a set flag, the next three that for a
  // clear one. Style 0x0A therefore draws state 2 when set and state 1 when clear.
  const int state = set ? d->style & 7 : (d->style >> 3) & 7;
  if (gServices.drawShape)
    gServices.drawShape(d->picture, x, y, w, h, state);
  else if (set)
    PaintRect(x, y, w, h);
  else
    FrameRectOut(x, y, w, h);
}

// Draws a value through a descriptor.
void DrawValue(ParamDesc* d, int32_t v, int x, int y, void* data) {
  const int w = P().objectWidth, h = P().objectHeight;
  switch (FieldKind(d)) {
    case kFieldNumber: {
      const int16_t font = Port().fontNumber;
      if (d->numberFlags & 1) TextFont(101);
      // This display type shows the value as a character, so the display offset is not added.
      if ((d->format & 0xFFF) == 26) {
        const char s[2] = {static_cast<char>(v), 0};
        DrawString(x, y, s);
      } else {
        DrawEventValue(v + d->displayOffset, d->format, x, y);
      }
      if (d->numberFlags & 1) TextFont(font < 0 ? 0 : font);
      break;
    }
    case kFieldList: DrawListValue(d, v, x, y, w); break;
    case kFieldVBar:
    case kFieldHBar: DrawBar(d, v, x, y, w, h, FieldKind(d) == kFieldVBar); break;
    case kFieldVScroll:
    case kFieldHScroll: DrawScrollBar(d, v, x, y, w, h, data, FieldKind(d) == kFieldVScroll); break;
    case kFieldBitFlag: DrawBitFlag(d, v, x, y, w, h); break;
    default: AlertBox(1, "[1][Undefined ID End-Value][EXIT]"); break;
  }
}

}  // namespace

// Bit 0x20 only tells whether the field has its own notification, so it is masked out: 0x30 is a
// number just like 0x10, and 0x71 is the bit flag 0x51.
int FieldKind(const void* field) { return Flags(field) & 0xDF; }
bool IsValueField(const void* object) { return object && !(Flags(object) & kObjCompound) && (Flags(object) & 0x10); }

int32_t& LastEditValue() { return gLastEdit; }
int32_t& LastRange() { return gLastRange; }
int8_t& ForceStore() { return gForceStore; }
int32_t& PlusMinusStep() { return gPlusMinusStep; }
uint8_t& ToggleMask() { return gToggleMask; }
FieldServices& Fields() { return gServices; }

ParamDesc* DisplayDescriptor(ParamDesc* desc) {
  // At most eight links are followed, so a chain that leads back to itself still ends. A pair
  // without a display descriptor is returned as it is.
  for (int i = 0; desc && FieldKind(desc) == kFieldPair && desc->display && i < 8; ++i) desc = desc->display;
  return desc;
}

// ---- Reading and writing ---------------------------------------------------------

int32_t GetParamValue(ParamDesc* d, void* data) {
  if (!d) return 0;
  const int kind = FieldKind(d);
  // The masked bit comes back in place and signed, not reduced to 1: mask 0x10 gives 16 and mask
  // 0x80 gives -128. Callers should compare with zero only.
  if (kind == kFieldBitFlag) return data ? static_cast<int8_t>(*static_cast<uint8_t*>(data) & d->mask) : 0;
  // Pairs and callback fields are asked even without data, since their functions may find the
  // value elsewhere.
  if (kind == kFieldPair) return d->getter ? d->getter(d, data) : 0;
  if (kind == kFieldCallback) return d->callback ? d->callback(kOpGet, 0, 0, d, data) : 0;
  if (!data) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (d->position == 0) return d->minimum < 0 ? static_cast<int8_t>(p[0]) : p[0];
  const Unit u = UnitOf(d, data);
  const int64_t raw = ReadUnit(u, p);
  int64_t v = (raw >> (d->position - 1)) & Mask(d->width);
  // A negative minimum makes the top bit of the field a sign. With position 3 and width 4, the
  // byte 0x58 gives 22; that is above 15, so 32 is subtracted and the value is -10.
  if (d->minimum < 0 && v > (int64_t{1} << d->width) - 1) v -= int64_t{1} << (d->width + 1);
  return static_cast<int32_t>(v);
}

// Nothing is clamped here, so callers limit the value first. Bits that do not fit the field are
// cut off, and the neighbouring bits of the unit keep their contents.
void SetParamValue(ParamDesc* d, void* data, int32_t value) {
  if (!d) return;
  const int kind = FieldKind(d);
  if (kind == kFieldPair) {
    if (d->setter) d->setter(d, data, value);
    return;
  }
  if (kind == kFieldCallback) {
    if (d->callback) d->callback(kOpSet, value, 0, d, data);
    return;
  }
  if (!data) return;
  uint8_t* p = static_cast<uint8_t*>(data);
  if (kind == kFieldBitFlag) {
    if (value)
      p[0] |= d->mask;
    else
      p[0] &= static_cast<uint8_t>(~d->mask);
    return;
  }
  if (d->position == 0) {
    p[0] = static_cast<uint8_t>(value);
    return;
  }
  const Unit u = UnitOf(d, data);
  const int shift = d->position - 1;
  const uint64_t mask = static_cast<uint64_t>(Mask(d->width)) << shift;
  uint64_t unit = ReadUnit(u, p);
  // Negative values need no special case, because the mask keeps just their low bits. Storing -10
  // with position 3 and width 4 sets those bits to 0x58, which GetParamValue turns back into -10.
  unit = (unit & ~mask) | ((static_cast<uint64_t>(static_cast<uint32_t>(value)) << shift) & mask);
  WriteUnit(u, p, static_cast<uint32_t>(unit));
}

// A null descriptor gives 0 and 0. Either result pointer may be null if that limit is not wanted.
void FieldLimits(ParamDesc* desc, void* data, int32_t* minimum, int32_t* maximum) {
  ParamDesc* d = DisplayDescriptor(desc);
  int32_t lo = 0, hi = 0;
  if (!d) {
  } else if (FieldKind(d) == kFieldCallback && d->callback) {
    lo = d->callback(kOpMinimum, 0, 0, d, data);
    hi = d->callback(kOpMaximum, 0, 0, d, data);
  } else if (FieldKind(d) == kFieldBitFlag) {
    lo = 0;
    hi = 1;
  } else {
    lo = d->minimum;
    hi = d->maximum;
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
}

int32_t ParamValueClamped(ParamDesc* desc, void* data) {
  const int32_t v = GetParamValue(desc, data);
  if (FieldKind(DisplayDescriptor(desc)) == kFieldBitFlag) return v;
  int32_t lo, hi;
  FieldLimits(desc, data, &lo, &hi);
  // The range is recorded for LastRange. Bit flags return earlier and leave the previous range
  // standing.
  gLastRange = hi - lo;
  // Sorting the limits first allows a descriptor whose minimum is above its maximum, which
  // std::clamp does not permit.
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

// The value is read through the display descriptor, so the getter of desc itself is not run.
int32_t ParamValueOf(ParamDesc* desc, void* data) { return GetParamValue(desc ? desc->display : nullptr, data); }
void SetParamValueOf(ParamDesc* desc, void* data, int32_t value) {
  SetParamValue(desc ? desc->display : nullptr, data, value);
}

int32_t ClampParam(int mode, ParamDesc* desc, int32_t old, int32_t value) {
  ParamDesc* d = DisplayDescriptor(desc);
  if (FieldKind(d) == kFieldBitFlag) {
    // For a bit flag any nonzero step toggles, whatever its sign or size, and a step of zero keeps
    // the old value.
    if (mode != 0) return value != 0 ? (old == 0 ? 1 : 0) : old;
    return value;
  }
  int32_t lo, hi;
  // The limits are asked with the current field's data, so desc should be the current field.
  FieldLimits(desc, P().fieldData, &lo, &hi);
  int64_t v = value;
  // The sum is formed in 64 bits, so a large step cannot overflow before it is limited.
  if (mode != 0) v = int64_t{old} + value;
  const int64_t span = int64_t{hi} - lo;
  // Fields with only two values wrap round instead of stopping: with limits 0 and 1, stepping up
  // from 1 gives 0. Wider ones stop at the limit, so with 0 to 127 a step of 10 from 120 gives
  // 127.
  if (v > hi) return span > 1 ? hi : lo;
  if (v >= lo) return static_cast<int32_t>(v);
  return span < 2 ? hi : lo;
}

int FieldRangeCheck(int32_t value) {
  FieldLimits(static_cast<ParamDesc*>(P().currentField), P().fieldData, &gFieldMin, &gFieldMax);
  if (value < gFieldMin) return 1;
  if (value > gFieldMax) return 2;
  return 0;
}

int32_t ClampFieldValue(int32_t value) {
  // Called for the limits it leaves behind; its result is not needed.
  FieldRangeCheck(value);
  return std::clamp(value, gFieldMin, std::max(gFieldMin, gFieldMax));
}

int32_t FieldDisplayOffset(ParamDesc* desc) {
  if (!desc) return 0;
  switch (FieldKind(desc)) {
    case kFieldNumber:
    case 0x18:
    case 0x19:
    case 0x1C:
    case 0x1D:
    case 0x1E: return desc->displayOffset;
    case kFieldPair: return FieldDisplayOffset(desc->display);
    case kFieldCallback: return desc->callback ? desc->callback(kOpDisplayOffset, 0, 0, desc, P().fieldData) : 0;
    default: return 0;
  }
}

// ---- Editing --------------------------------------------------------------------

int EditParamValueEx(int mode, int32_t value) {
  // Cleared first so that the branches below can tell whether a field's own edit function has
  // already recorded a value.
  gLastEdit = kNoEditValue;
  ParamDesc* f = static_cast<ParamDesc*>(P().currentField);
  if (!f || !IsValueField(f)) return 0;
  void* data = P().fieldData;
  const int kind = FieldKind(f);
  // A field's own editor gets the first chance. Such an editor can call back with bit 0x100 set,
  // which skips these branches and does the plain edit, so the two do not call each other for
  // ever.
  if (kind == kFieldCallback && !(mode & 0x100)) {
    gPlusMinusStep = 1;
    const int r = f->callback ? f->callback(kOpEdit, mode, value, f, data) : 0;
    if (gLastEdit == kNoEditValue) gLastEdit = GetParamValue(f, data);
    return r;
  }
  if (kind == kFieldPair && !(mode & 0x100) && f->edit) {
    gPlusMinusStep = 1;
    const int r = f->edit(mode, value);
    // The current field is read afresh, because the edit function may have changed or cleared it.
    if (gLastEdit == kNoEditValue && P().currentField && P().fieldData)
      gLastEdit = GetParamValue(static_cast<ParamDesc*>(P().currentField), P().fieldData);
    return r;
  }
  mode &= 0xFF;
  gPlusMinusStep = 1;
  // The hook is asked with code 3 before anything is read or stored, and a nonzero answer cancels
  // the edit. Code 4 at the end tells it that the edit is done.
  if (P().editHook && P().editHook(0, 0, 3)) return 0;
  const int32_t old = GetParamValue(f, data);
  int32_t now = ClampParam(mode, f, old, value);
  if (mode == 2) now = PressFeedback(f, old, now);
  gLastEdit = now;
  // The result 0 means that nothing was stored, yet LastEditValue already holds the value that was
  // reached.
  if (now == old && !gForceStore) return 0;
  if (gForceStore == -1) gForceStore = 0;
  // The cursor is drawn by inverting pixels, so it must go before the field is repainted.
  // Inverting afterwards would leave marks on the new picture.
  HideFieldCursor();
  int32_t pre = 0;
  if (gServices.styleRecordCallback && WithoutPreCheck(P().changeCallback) == gServices.styleRecordCallback)
    pre = gServices.styleRecordCallback(now, old, 0);
  SetParamValue(f, data, now);
  if (IsBitFlagDisplay(f)) {
    ParamDesc* d = DisplayDescriptor(f);
    if ((d->style & 0x3F) && InputSource() == 1) {
      const int state = old == 0 ? 2 : 5;
      if (gServices.drawShape && (d->style & 7)) gServices.drawShape(d->picture, P().fieldX, P().fieldY,
                                                                      P().objectWidth, P().objectHeight, state);
    }
    // Style bit 0x80 decides whether the change is announced before or after TrackButton. The two
    // tests exclude each other, so it is announced once.
    if (d->style & 0x80) NotifyFieldChange(now, old, pre);
    if (d->style & 0x3F) TrackButton();
    Typing().timeout = 0;
    if (!(d->style & 0x80)) NotifyFieldChange(now, old, pre);
  } else {
    NotifyFieldChange(now, old, pre);
  }
  // A negative suspension flag skips the redraw of a single edit and is then used up, while a
  // positive one stays in force.
  if (Suspension().flag < 0) {
    Suspension().flag = 0;
  } else if (!RedrawSuspendedFor(f)) {
    // For these formats the old picture is cleared before the new value is drawn.
    if ((kind == kFieldNumber && (f->format & 0xFFF) > 255) || (kind == kFieldList && (f->format & 0x1000)))
      EraseOrPaint(P().fieldX, P().fieldY, P().objectWidth, P().objectHeight);
    DrawCurrentObject();
  }
  if (P().editHook) P().editHook(0, 0, 4);
  return 1;
}

int EditParamValue(int mode, int32_t value) { return EditParamValueEx(mode | 0x100, value); }

int EditFieldAt(int mode, int32_t value, void* field, void* data, int x, int y, int w, int h,
                ChangeCallback changeCb, SelectCallback selectCb) {
  PortState& p = P();
  // The field stays current after the call. Null callbacks leave those of the previous field in
  // place.
  p.currentField = field;
  p.fieldData = data;
  p.fieldX = static_cast<int16_t>(x);
  p.fieldY = static_cast<int16_t>(y);
  p.objectWidth = static_cast<int16_t>(w);
  p.objectHeight = static_cast<int16_t>(h);
  if (changeCb) p.changeCallback = changeCb;
  if (selectCb) p.selectCallback = selectCb;
  return EditParamValueEx(mode, value);
}

int EditCallbackPairField(int mode, int32_t value) {
  ParamDesc* f = static_cast<ParamDesc*>(P().currentField);
  if (!f || FieldKind(f) != kFieldPair) return 0;
  const FieldEditFn savedEdit = f->edit;
  // If this function is itself the pair's edit function, EditParamValueEx would call it again
  // without end. EditParamValue stands in during the call and takes the plain path. Every way out
  // below must pass the line that puts the old function back.
  f->edit = EditParamValue;
  int result = 0;
  const bool popupClick = InputSource() == 1 && !(ModifierFlags() & kModFine) && GetMouseButtons() &&
                          !(GetMouseButtons() & kMouseRight);
  if (popupClick) {
    if (HeldDown()) {
      if (gServices.popupParamList) result = gServices.popupParamList(f, P().fieldX, P().fieldY, P().fieldData);
    } else if (gServices.runFieldCallback) {
      result = gServices.runFieldCallback(0, 1);
    }
  } else {
    // The pending callback is offered the value first. If it takes it, the field is not edited
    // here and the call still counts as handled.
    const int taken = gServices.runFieldCallback ? gServices.runFieldCallback(value, 1) : 0;
    if (!taken) {
      // Only steps are transformed; a value set with mode 0 is used as given.
      const int32_t v = gServices.valueTransform && mode ? gServices.valueTransform(mode, value) : value;
      result = EditParamValueEx(mode, v);
    } else {
      result = 1;
    }
  }
  f->edit = savedEdit;
  return result;
}

void NotifyFieldChange(int32_t value, int32_t old, int32_t pre) {
  ParamDesc* f = static_cast<ParamDesc*>(P().currentField);
  void* data = P().fieldData;
  if (!f) return;
  if (f->flags & kFieldStoreTwice) SetParamValue(f, data, value);
  ParamDesc* d = f;
  for (int i = 0; d && FieldKind(d) == kFieldPair && d->display && i < 8; ++i) d = d->display;
  // The whole low byte is needed here, because FieldKind drops the bit that marks a field with its
  // own notification. The values tested below are the number, list and bit flag kinds with that
  // bit set.
  const int low = d ? (d->flags & 0xFF) : 0;
  if (d && FieldKind(d) == kFieldCallback) {
    if (d->callback) d->callback(kOpChanged, value, old, d, data);
  } else if ((low == 0x30 || low == 0x32 || low == 0x71) && d->notify) {
    d->notify(value, old, pre);
  } else {
    CallChangeCallback(value, old, pre);
  }
  // The receiver may have chosen another font, so the field's font is selected again for the
  // redraw that follows.
  TextFont(P().fieldFont);
}

void DrawCurrentObject() {
  if (P().currentField) DrawObject(P().currentField, P().fieldX, P().fieldY, P().fieldData);
}

// The meaning of a and b depends on the operation: a position for drawing, the mode and value for
// an edit, the new and old value for a change. A minimum request falls to the default, so the
// limits are 0 to 127.
int32_t ByteFieldCallback(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data) {
  uint8_t* p = static_cast<uint8_t*>(data);
  switch (op) {
    case kOpDraw:
      if (p) DrawEventValue(*p, 11, a, b);
      return 0;
    case kOpGet: return p ? *p : 0;
    case kOpSet:
      if (p) *p = static_cast<uint8_t>(a);
      return 0;
    // Bit 0x100 keeps EditParamValueEx from sending the edit straight back to this callback.
    case kOpEdit: return EditParamValueEx(a | 0x100, b);
    case kOpMaximum: return 127;
    case kOpChanged: CallChangeCallback(a, b, 0); return 0;
    case kOpDraggable: return 1;
    case kOpPopup:
      if (gServices.popupParamList) gServices.popupParamList(desc, P().fieldX, P().fieldY, data);
      return 1;
    case kOpClick: {
      PendingLocatedHook() = desc->callback;
      // The search is narrowed to the current row and must be opened to any row again afterwards,
      // or later lookups would stay limited. Searching by data is the second try, when nothing is
      // found at the position.
      LookupRow() = P().rowIndex;
      const int found = LocateFieldAt(desc, data, P().fieldX, P().fieldY) || FindFieldByData(desc, data);
      LookupRow() = kAnyRow;
      return found ? LocatedHookAnswer() : 0;
    }
    default: return 0;
  }
}

// ---- Field cursor ---------------------------------------------------------------

void ToggleFieldCursor() {
  if (!gCursor.shown) {
    // Taken only when showing. On hiding, the stored rectangle is inverted a second time, which
    // brings the original pixels back.
    gCursor.rect = RECT{P().fieldX, P().fieldY, P().fieldX + P().objectWidth, P().fieldY + P().objectHeight};
    gCursor.character = CharacterFieldFlag();
  }
  gCursor.shown = !gCursor.shown;
  const RECT& r = gCursor.rect;
  if (gCursor.character)
    InvertRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  else
    XorFrameRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void HideFieldCursor() {
  if (gCursor.shown) ToggleFieldCursor();
}

void FieldCursorBlink(int phase) {
  // Phase 2 forgets the cursor without drawing, for when its pixels are no longer on the screen.
  // Toggling then would draw a new cursor instead of removing one.
  if (phase == 2) {
    gCursor.shown = false;
    return;
  }
  if (phase == 0 && gCursor.blinking) ToggleFieldCursor();
}

bool CurrentFieldIsValue() { return IsValueField(P().currentField); }
bool& FieldCursorBlinking() { return gCursor.blinking; }
bool FieldCursorShown() { return gCursor.shown; }

// ---- Drawing --------------------------------------------------------------------

int BarPixelRange(ParamDesc* bar, int fieldWidth, int fieldHeight) {
  const bool vertical = FieldKind(bar) == kFieldVBar;
  // A filling bar follows the size of its field, so its range is worked out on each call and not
  // stored.
  if (bar->barFlags & kBarFills) {
    const int h = fieldHeight - Port().cellHeight - 1;
    const int size = vertical ? h : fieldWidth;
    return std::max(size - (size < 80 ? size / 8 + 1 : 0), 1);
  }
  // Once stored, the range no longer follows the bar's size or the cell width. Setting it to 0 has
  // it computed again.
  if (bar->range) return bar->range;
  const int size = vertical ? (bar->barHeight ? bar->barHeight : fieldHeight)
                            : (bar->barWidth ? bar->barWidth : fieldWidth);
  // Bars shorter than 80 pixels give up an eighth and one pixel more: a size of 64 gives 64 - 9 =
  // 55, while a size of 100 stays 100.
  int range = (bar->barFlags & kBarKnobCell) ? size - Port().cellWidth : size < 80 ? size - (size / 8 + 1) : size;
  range = std::max(range, 1);
  bar->range = static_cast<int16_t>(range);
  return range;
}

void DrawValueField(ParamDesc* desc, int x, int y, void* data) {
  if (!desc) return;
  const int kind = FieldKind(desc);
  if (kind == kFieldCallback) {
    if (desc->callback) desc->callback(kOpDraw, x, y, desc, data);
    return;
  }
  if (kind == kFieldPair) {
    if (desc->draw) {
      desc->draw(desc, x, y, data);
      return;
    }
    ParamDesc* d = DisplayDescriptor(desc);
    // A pair supplies the value through its getter, and the display descriptor supplies only the
    // look. A pair without a display descriptor resolves to itself and draws nothing, as DrawValue
    // has no case for pairs and would raise its alert.
    if (d && d != desc) DrawValue(d, desc->getter ? desc->getter(desc, data) : 0, x, y, data);
    return;
  }
  DrawValue(desc, GetParamValue(desc, data), x, y, data);
}
