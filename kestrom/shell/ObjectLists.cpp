/*
 * Walks a window's tree of object records, drawing leaves or running some other pass over them.
 * DrawObjectNode places a record and hands its children back to gNode and its leaves to gLeaf, so
 * a pass changes its behaviour by putting its own pair of drawers there. The walk's context
 * (position, size, current group, view, callbacks, clip) lives in the shared port state, which
 * branches save and restore around their children. DrawWindowObjects starts a walk at the root,
 * and its callers hold a PassSave so that drawers and port come back afterwards. The drawAll flag
 * separates a full redraw from a walk that merely visits.
 */
#include "kestrom/shell/ObjectLists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/TextDrawing.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

// The drawer pair of the running pass. Recursion goes through these and not straight to
// DrawObjectNode, otherwise a pass's own drawer would miss the deeper levels.
ObjectDrawer gNode = DrawObjectNode;
ObjectDrawer gLeaf = DrawObject;
void* gTarget = nullptr;
uint16_t gRedrawFlags = kRedrawBackgrounds;
RedrawSuspension gSuspension;
bool gShowHidden = false;
// False while RedrawCurrentGroupQuiet runs; the three list kinds are then skipped by the walk.
bool gListDrawing = true;
ObjectServices gServices;
void* gHover = nullptr;

// The data-range redraw: the range and the base copy.
uint8_t* gRangeStart = nullptr;
uint8_t* gRangeEnd = nullptr;
// Null asks for a plain redraw of the range. Otherwise it is a second block laid out like the
// range, and the fields are edited from it.
const uint8_t* gRangeBase = nullptr;

// SetObjectFlags: the object sought and what to do in its subtree.
void* gFlagTarget = nullptr;
bool gInFlagTarget = false;
int gFlagSet = 0;
// Mask and value are tested when bits are set, not when they are cleared.
uint16_t gFlagBits = 0, gFlagMask = 0, gFlagValue = 0;

ObjectRec* Rec(void* o) { return static_cast<ObjectRec*>(o); }
PortState& P() { return ThePort(); }

// While a suspension is on, just its list and its field may still be redrawn.
bool Suspended(const void* object) {
  if (!gSuspension.flag) return false;
  return object != gSuspension.list && object != gSuspension.field;
}

// The drawers and the port around a nested pass.
struct PassSave {
  // Copies the whole port, so whatever a pass changes in it (drawAll, clip, current field) is
  // undone at the end of the scope. Keep it as a local; nested passes then unwind in the right
  // order.
  PassSave() : port(ThePort()), node(gNode), leaf(gLeaf) {}
  ~PassSave() {
    gNode = node;
    gLeaf = leaf;
    SetPortState(&port);
  }
  PortState port;
  ObjectDrawer node, leaf;
};

int CellHeight() { return Port().cellHeight; }

// A label up to its '&', at most 63 characters, without a leading mark.
std::string RowLabel(const char* text) {
  std::string s;
  const char* t = ResolveText(text);
  if (!t) return s;
  // At most one leading character is dropped, so a label with two leading blanks keeps the second.
  // The casts matter where char is signed: there the byte 0xFB would compare as a negative number.
  if (*t && (static_cast<uint8_t>(*t) == 0xA0 || static_cast<uint8_t>(*t) == 0xFB || *t == ' ')) ++t;
  for (; *t && *t != '&' && s.size() < 63; ++t) s += *t;
  return s;
}

void DrawCheckMark(int x, int y, int size) {
  // The size only centres the mark vertically; the mark does not scale. At 0, 0 with size 16 the
  // strokes run from (2, 8) to (4, 11) and on to (9, 5).
  const int cx = x + 2, cy = y + size / 2;
  LineFromTo(cx, cy, cx + 2, cy + 3);
  LineFromTo(cx + 2, cy + 3, cx + 7, cy - 3);
}

// ---- Fixed leaves ---------------------------------------------------------------

void DrawTextRow(ObjectRec* o, int x, int y, int w, int h) {
  const uint16_t f = o->leafFlags;
  const int16_t style = TextHighlight();
  // A highlight of 99 set by the caller wins over the row's own flag.
  if ((f & 0x100) && style != 99) TextHighlight() = 4;
  const char* t = ResolveText(o->text);
  if (!t || !*t) {
    EraseOrPaint(x, y, w, h);
  } else {
    const int mark = f & 0x2000 ? 12 : 0;
    const std::string label = RowLabel(t);
    if (mark) EraseOrPaint(x, y, mark, h);
    DrawStringFit(x + mark, y, label.c_str(), w - mark, 0);
    const int lh = LineHeight() > 0 ? LineHeight() : CellHeight();
    // Clears the rest of a row taller than its text: with h 20 and a line height of 16, the strip
    // of 4 pixels at y + 16.
    if (h > lh) EraseOrPaint(x, y + lh, w, h - lh);
    if (f & 0x2000) {
      // The square form of the radio mark at the right end.
      const int s = std::min(lh, w) - 4;
      if (s > 0) FrameRectOut(x + w - s - 2, y + 2, s, s);
    }
  }
  TextHighlight() = 0;
}

void DrawMenuRow(ObjectRec* o, int x, int y, int w, int h) {
  const uint16_t word = o->leafFlags;
  bool enabled = !(word & 0x8000), checked = false;
  if (gServices.commandHandler) {
    // The handler's answer replaces the 0x8000 bit. A word of 0x8105 asks with 0x105, and a
    // non-zero answer enables the row although the bit is set. The check query works alike with
    // 0x200 in place of 0x100.
    if (word & 0x100) enabled = gServices.commandHandler(word & 0x17F) != 0;
    if (word & 0x200) checked = gServices.commandHandler(word & 0x27F) != 0;
  }
  const char* t = ResolveText(o->text);
  if (!t || *t == '-') {
    EraseOrPaint(x, y, w, h);
    // The result tells whether dimming took effect, and DimTextOff is called only in that case.
    const int changed = DimTextOn();
    HLine(x, y + h / 2, w);
    if (changed) DimTextOff();
    return;
  }
  const int16_t style = TextHighlight();
  if (Flags(o) & kLeafHighlighted) TextHighlight() = 4;
  int changed = 0;
  if (!enabled) changed = DimTextOn();
  EraseOrPaint(x, y, w, h);
  if (checked || static_cast<uint8_t>(*t) == 0xFB) DrawCheckMark(x, y, h);
  int right = x + w;
  if (gServices.commandKeyText) {
    if (const char* key = gServices.commandKeyText(word & 0x7F)) {
      const int kw = StringWidth(key);
      // The key text takes its width plus 4 from the label. In a row 100 wide with a key of 20,
      // the key starts at x + 78 and the label gets 64 pixels from x + 12.
      right -= kw + 4;
      DrawString(right + 2, y, key);
    }
  }
  const std::string label = RowLabel(t);
  DrawStringFit(x + 12, y, label.c_str(), right - x - 12, 0);
  // Where the text could not be dimmed, the finished row is grayed over instead, so this has to
  // come after all drawing.
  if (!enabled) {
    if (changed)
      DimTextOff();
    else
      GrayRect(x, y, w, h);
  }
  TextHighlight() = style;
}

void DrawPicture(ObjectRec* o, int x, int y, int w, int h) {
  const bool high = (Flags(o) & kLeafHighlighted) != 0;
  const int picture = o->leafStyle;
  // Both values draw a shape and a text without a box colour; -1 adds the outline, which needs a
  // device context.
  if (picture == -1 || picture == -2) {
    if (picture == -1 && Port().dc) {
      // The rounded outline of a default button.
      HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x20, 0x20, 0x60));
      HGDIOBJ oldPen = SelectObject(Port().dc, pen);
      HGDIOBJ oldBrush = SelectObject(Port().dc, GetStockObject(NULL_BRUSH));
      RoundRect(Port().dc, x - 3, y - 3, x + w + 3, y + h + 3, 6, 6);
      // The old brush and pen go back first, because a pen must not be deleted while it is
      // selected in a device context.
      SelectObject(Port().dc, oldBrush);
      SelectObject(Port().dc, oldPen);
      DeleteObject(pen);
    }
    if (o->shape && gServices.drawShape) gServices.drawShape(o->shape, x, y, w, h, high ? 4 : 1);
    if (o->text) DrawTextInBox(x, y, w, h, 0, high ? 4 : 0, o->text);
    return;
  }
  int colour = picture;
  // Highlighting replaces the low four bits n by (16 - n) % 16 and keeps the rest: 0x23 becomes
  // 0x2D, and a low digit of 0 stays 0.
  if (high) colour = (colour & ~0xF) | (16 - (colour & 0xF)) % 16;
  DrawTextInBox(x, y, w, h, colour, (o->leafFlags & 0xFF) | (high ? 4 : 0), o->text);
}

// ---- Targeted and range drawers --------------------------------------------------

void TargetedNode(void* o, int x, int y, void* data) {
  // Nodes outside the target are still walked, since the target's position, data and group context
  // come from its ancestors. drawAll is raised for the target's subtree alone and put back before
  // its siblings follow.
  if (o == gTarget) {
    const uint8_t saved = P().drawAll;
    P().drawAll = 1;
    DrawObjectNode(o, x, y, data);
    P().drawAll = saved;
    return;
  }
  DrawObjectNode(o, x, y, data);
}

void TargetedLeaf(void* o, int x, int y, void* data) {
  if (P().drawAll || o == gTarget) DrawObject(o, x, y, data);
}

// The start is included and the end is not. Only the address where a field begins is tested, not
// its length.
bool InRange(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return b >= gRangeStart && b < gRangeEnd;
}

void RangeNode(void* o, int x, int y, void* data) {
  // Visible groups know the size of their data, so whole subtrees can be decided here. For a range
  // of 100 to 120, data at 90 to 100 is skipped, 104 to 112 is drawn in full, and 110 to 130 is
  // searched field by field.
  if (CompoundKind(o) == kVisibleGroup && !(Flags(o) & kObjNoGeometry)) {
    ObjectPlace pl;
    // DrawObjectNode places the group again from the same x, y and data, so the offsets are not
    // added twice.
    if (!PlaceCompound(Rec(o), x, y, data, &pl)) return;
    const int32_t size = Rec(o)->dataSize;
    if (size > 0) {
      const uint8_t* start = static_cast<const uint8_t*>(pl.data);
      const uint8_t* end = start + size;
      if (end <= gRangeStart || start >= gRangeEnd) return;  // nothing of it in the range
      // With a base copy there is no shortcut, because each field must be edited from its own
      // value in the copy.
      if (start >= gRangeStart && end <= gRangeEnd && !gRangeBase) {
        const uint8_t saved = P().drawAll;
        P().drawAll = 1;
        DrawObjectNode(o, x, y, data);
        P().drawAll = saved;
        return;
      }
    }
  }
  DrawObjectNode(o, x, y, data);
}

void RangeLeaf(void* o, int x, int y, void* data) {
  if (P().drawAll) {
    DrawObject(o, x, y, data);
    return;
  }
  if (!IsValueField(o) || !InRange(data)) return;
  if (!gRangeBase) {
    DrawObject(o, x, y, data);
    return;
  }
  // Re-edit the field from the base copy.
  PortState saved = P();
  // EditParamValueEx gets no field as an argument; the field, its data and its place are handed
  // over in the port, which is restored right after.
  P().currentField = o;
  P().fieldData = data;
  P().fieldX = static_cast<int16_t>(x);
  P().fieldY = static_cast<int16_t>(y);
  ParamDesc* desc = static_cast<ParamDesc*>(o);
  if (FieldKind(desc) == kFieldBitFlag) {
    // Several flags can share one data word, so only the flag whose mask equals ToggleMask is
    // edited.
    if (desc->mask == ToggleMask()) EditParamValueEx(1, 1);
  } else {
    // The offset into the range is carried over to the copy: a field 6 bytes after gRangeStart
    // takes its value from gRangeBase + 6.
    void* copy = const_cast<uint8_t*>(gRangeBase + (static_cast<uint8_t*>(data) - gRangeStart));
    EditParamValueEx(0, GetParamValue(desc, copy));
  }
  SetPortState(&saved);
}

// ---- SetObjectFlags ---------------------------------------------------------------

void FlagNode(void* o, int x, int y, void* data) {
  if (o == gFlagTarget) {
    // The old state is kept so that leaves following the target's subtree are left alone again.
    const bool saved = gInFlagTarget;
    gInFlagTarget = true;
    DrawObjectNode(o, x, y, data);
    gInFlagTarget = saved;
    return;
  }
  DrawObjectNode(o, x, y, data);
}

void FlagLeaf(void* o, int x, int y, void* data) {
  if (!gInFlagTarget && o != gFlagTarget) return;
  uint16_t& f = *static_cast<uint16_t*>(o);
  bool changed = false;
  if (gFlagSet) {
    // Bits are set only where the masked flags match and something would change. With bits 0x4000,
    // mask 0x0F00 and value 0x0100, flags of 0x0100 become 0x4100, while 0x0200 and 0x4100 stay as
    // they are and are not redrawn.
    if ((f & gFlagMask) == gFlagValue && (f & gFlagBits) != gFlagBits) {
      f |= gFlagBits;
      changed = true;
    }
  } else if (f & gFlagBits) {
    f &= ~gFlagBits;
    changed = true;
  }
  if (changed) {
    // The pass itself runs with drawAll at 0, so it is raised here for the one leaf that changed.
    const uint8_t saved = P().drawAll;
    P().drawAll = 1;
    DrawObject(o, x, y, data);
    P().drawAll = saved;
  }
}

// ---- Hover -------------------------------------------------------------------------

void HoverNode(void* o, int x, int y, void* data) {
  if (Flags(o) & kObjCompound) {
    // Such a placement has its own function do the hover work, called with the resolved place and
    // data; its item is not walked.
    if ((Flags(o) & 0xFF) == kDataPlacement && Rec(o)->function) {
      ObjectPlace pl;
      if (PlaceCompound(Rec(o), x, y, data, &pl)) Rec(o)->function(o, pl.x, pl.y, pl.data);
      return;
    }
    // Leaves inside visible groups do not take part in the hover pass.
    if (CompoundKind(o) == kVisibleGroup) return;
  }
  DrawObjectNode(o, x, y, data);
}

void HoverLeaf(void* o, int x, int y, void* data) {
  uint16_t& f = *static_cast<uint16_t*>(o);
  if (!(f & kLeafHover)) return;
  const int w = P().objectWidth, h = P().objectHeight;
  // The mouse must be inside the leaf and inside the clip, right and bottom edges excluded: a leaf
  // at x 10 with width 20 covers 10 to 29.
  const bool under = MouseX() >= x && MouseX() < x + w && MouseY() >= y && MouseY() < y + h &&
                     MouseX() >= P().clipLeft && MouseX() < P().clipRight && MouseY() >= P().clipTop &&
                     MouseY() < P().clipBottom;
  if (!under) {
    // A leaf that the mouse has left drops its highlight here and is redrawn at once, provided all
    // bits of 0x4500 are set.
    if ((f & 0x4500) == 0x4500) {
      f &= ~kLeafHighlighted;
      const uint8_t saved = P().drawAll;
      P().drawAll = 1;
      DrawObject(o, x, y, data);
      P().drawAll = saved;
    }
    return;
  }
  if (!IsValueField(o) && LeafKind(o) == kLeafMenuRow && (Rec(o)->leafFlags & 0x8000)) return;
  // The port is copied in the middle of the walk because PassSave discards this context when the
  // pass ends. If several leaves lie under the mouse, the last one walked stays as the candidate.
  FoundPort() = P();
  FoundPort().currentField = o;
  FoundPort().fieldData = data;
  FoundPort().fieldX = static_cast<int16_t>(x);
  FoundPort().fieldY = static_cast<int16_t>(y);
  gHover = o;
  if (IsValueField(o)) FoundValue() = GetParamValue(static_cast<ParamDesc*>(o), data);
}

}  // namespace

// Reads the first 16 bits, which hold the flags in object records and in value fields alike. Null
// gives 0.
uint16_t Flags(const void* object) { return object ? *static_cast<const uint16_t*>(object) : 0; }
// The mask leaves out 0x20 and 0x40, which a callback scope uses to say which callbacks it
// replaces.
int CompoundKind(const void* object) { return Flags(object) & 0x9F; }
int LeafKind(const void* object) { return Flags(object) & 0xDF; }

ObjectDrawer& NodeDrawer() { return gNode; }
ObjectDrawer& LeafDrawer() { return gLeaf; }
void*& TargetObject() { return gTarget; }
uint16_t& RedrawFlags() { return gRedrawFlags; }
RedrawSuspension& Suspension() { return gSuspension; }
bool& ShowHiddenObjects() { return gShowHidden; }
ObjectServices& Objects() { return gServices; }
void*& HoverCandidate() { return gHover; }

ObjectRec* ItemOf(ObjectRec* o) {
  // The address is written back, so a record without a child must really be followed by its item
  // in memory.
  if (!o->child) o->child = o + 1;  // the item follows its array
  return static_cast<ObjectRec*>(o->child);
}

int GroupCount(ObjectRec* group) {
  if (group->count < 1) {
    ObjectRec* children = static_cast<ObjectRec*>(group->child);
    // Children stored in the array just before their group can be counted by address: children
    // from element 4 and the group at element 9 give 5. Any other layout without an explicit count
    // gives 1. The result is kept in the record.
    group->count = static_cast<int16_t>(children && children < group ? group - children : 1);
  }
  return group->count;
}

bool PlaceCompound(ObjectRec* o, int x, int y, void* data, ObjectPlace* out) {
  // Hidden is the one case that returns false; the caller must then leave out the whole subtree.
  if ((o->flags & kObjHidden) && !gShowHidden) return false;
  PortState& p = P();
  const int kind = CompoundKind(o);
  // Callback scopes and value switches keep other things where geometry
  // lies; the data field of custom groups, pairs and view switches is not an
  // offset.
  if ((o->flags & kObjNoGeometry) || kind == kCallbackScope || kind == kValueSwitch) {
    *out = {x, y, p.objectWidth, p.objectHeight, data};
    return true;
  }
  void* d = data;
  // For these three kinds the data pointer passes through unchanged. For the others o->data is an
  // offset to the parent's data or, with the absolute flag, an address.
  if (kind != kCustomGroup && kind != kPair && kind != kViewSwitch) {
    if (o->flags & kObjAbsoluteData) {
      d = reinterpret_cast<void*>(o->data);
      p.absoluteObject = o;
    } else if (d || o->data) {
      d = static_cast<uint8_t*>(data) + o->data;
    }
  }
  int nx = x + o->x, ny = y + o->y;
  if (o->flags & kObjAbsolutePosition) {
    nx = o->x;
    ny = o->y;
  }
  // A size of 0 takes over the parent's size and stores it in the record, so later walks use that
  // stored size even if the parent's has changed.
  if (o->width == 0) o->width = p.objectWidth;
  if (o->height == 0) o->height = p.objectHeight;
  p.objectWidth = o->width;
  p.objectHeight = o->height;
  *out = {nx, ny, o->width, o->height, d};
  return true;
}

void DrawObjectNode(void* object, int x, int y, void* data) {
  if (!object) return;
  const uint16_t f = Flags(object);
  if ((f & kObjHidden) && !gShowHidden) return;
  PortState& p = P();
  if (!(f & kObjCompound)) {
    // Leaves of these kinds carry a position relative to the parent and a size of their own. The
    // others, value fields and data texts among them, fill the place the parent set in the port.
    if (!(f & 0x18) && (f & 0xFF) != kLeafDataText) {
      ObjectRec* o = Rec(object);
      x += o->x;
      y += o->y;
      p.objectWidth = o->width;
      p.objectHeight = o->height;
    }
    if (!NoVisibilityTest()) {
      WindowRec* w = PortWindow();
      const int extra = w ? w->objects.extraTextHeight : 0;
      if (!VisibilityTest(x, y, p.objectWidth, p.objectHeight + extra)) return;
    }
    gLeaf(object, x, y, data);
    return;
  }
  ObjectRec* o = Rec(object);
  ObjectPlace pl;
  if (!PlaceCompound(o, x, y, data, &pl)) return;
  const int kind = CompoundKind(o);
  switch (kind) {
    case kPlacement:
      gNode(o->child, pl.x, pl.y, pl.data);
      // The gray goes on after the child, which would otherwise paint over it.
      if ((o->flags & kObjDisabled) && p.drawAll) GrayRect(pl.x, pl.y, pl.w, pl.h);
      return;
    case kVisibleGroup:
      if (!NoVisibilityTest() && !VisibilityTest(pl.x, pl.y, pl.w, pl.h)) return;
      [[fallthrough]];
    case kGroup: {
      // Saved one by one because siblings of this group must see the parent's context again, not
      // this group's.
      void* savedGroup = p.currentGroup;
      const int16_t savedX = p.originX, savedY = p.originY;
      void* savedData = p.groupData;
      p.currentGroup = o;
      p.originX = static_cast<int16_t>(pl.x);
      p.originY = static_cast<int16_t>(pl.y);
      p.groupData = pl.data;
      if (p.drawAll && o->background && (gRedrawFlags & kRedrawBackgrounds)) FillBox(pl.x, pl.y, pl.w, pl.h, o->background);
      ObjectRec* children = static_cast<ObjectRec*>(o->child);
      const int n = GroupCount(o);
      for (int i = 0; i < n && children; ++i) {
        // Set anew for each child, since placing the previous one may have changed the size in the
        // port.
        P().objectWidth = static_cast<int16_t>(pl.w);
        P().objectHeight = static_cast<int16_t>(pl.h);
        gNode(&children[i], pl.x, pl.y, pl.data);
      }
      P().currentGroup = savedGroup;
      P().originX = savedX;
      P().originY = savedY;
      P().groupData = savedData;
      return;
    }
    case kHArray:
    case kVArray: {
      ObjectRec* item = ItemOf(o);
      if (!NoVisibilityTest() && !VisibilityTest(pl.x, pl.y, pl.w, pl.h)) return;
      if (p.drawAll && o->background && (gRedrawFlags & kRedrawBackgrounds)) FillBox(pl.x, pl.y, pl.w, pl.h, o->background);
      const bool across = kind == kHArray;
      // At least 1, as the pitch is a divisor below.
      const int pitch = std::max<int>(o->pitch, 1);
      int count = (across ? pl.w : pl.h) / pitch;
      // The stored count is the number that fits, before clipping shortens it.
      o->count = static_cast<int16_t>(count);
      int cx = pl.x, cy = pl.y;
      uint8_t* d = static_cast<uint8_t*>(pl.data);
      if (!NoVisibilityTest()) {
        const int start = across ? pl.x : pl.y;
        const int clipStart = across ? p.clipLeft : p.clipTop;
        const int clipEnd = across ? p.clipRight : p.clipBottom;
        // Skips items before the clip and drops those behind it. A column of height 100 and pitch
        // 10 at y 0, clipped to 35 to 62, skips 3 items, moves the data 3 steps on and draws 4
        // items, at 30 to 60.
        if (clipStart > start) {
          const int skip = std::min(count, (clipStart - start) / pitch);
          (across ? cx : cy) += skip * pitch;
          if (d) d += skip * o->step;
          count -= skip;
        }
        const int first = across ? cx : cy;
        while (count > 0 && first + (count - 1) * pitch >= clipEnd) --count;
      }
      const int itemW = across ? (o->itemSize ? o->itemSize : pitch) : pl.w;
      const int itemH = across ? pl.h : (o->itemSize ? o->itemSize : pitch);
      if (p.drawAll && IsValueField(item) && Flags(item) == kFieldNumber &&
          reinterpret_cast<ParamDesc*>(item)->format == 26 && o->step == 1 && pitch == 8 && d) {
        // Characters one byte apart: one string.
        std::string s(reinterpret_cast<const char*>(d), static_cast<size_t>(std::max(count, 0)));
        // The copy supplies the terminating zero that the data itself may lack.
        DrawString(cx, cy, s.c_str());
        return;
      }
      for (int i = 0; i < count; ++i) {
        P().objectWidth = static_cast<int16_t>(itemW);
        P().objectHeight = static_cast<int16_t>(itemH);
        gNode(item, cx, cy, d);
        (across ? cx : cy) += pitch;
        if (d) d += o->step;
      }
      return;
    }
    case kView: {
      void* savedView = p.currentView;
      p.currentView = o;
      // The constant may hold several bits, and a view counts as off only when all of them are
      // set. An off view is drawn only in a full redraw, then grayed.
      const bool off = (o->flags & kObjOutOfHits) == kObjOutOfHits;
      if (!off || p.drawAll) {
        if (gServices.viewDrawer) gServices.viewDrawer(o, pl.x, pl.y, pl.data);
        if (off) GrayRect(pl.x, pl.y, pl.w, pl.h);
      }
      P().currentView = savedView;
      return;
    }
    case kShadow:
      AlertBox(1, "[1][Schatten!?][BAD]");
      if (p.drawAll) FillBox(pl.x, pl.y, pl.w, pl.h, 0xE000);
      gNode(o->child, pl.x, pl.y, pl.data);
      return;
    case kCustomGroup:
      // The function gets the item and does the walking itself; gNode is not called for it here.
      if (o->function) o->function(ItemOf(o), pl.x, pl.y, pl.data);
      return;
    case kCallbackScope: {
      const ChangeCallback savedChange = p.changeCallback;
      const SelectCallback savedSelect = p.selectCallback;
      // A scope replaces only the callbacks its bits name, so the other one still comes from the
      // scope around it.
      if ((o->flags & 0x40) && o->changeFn) p.changeCallback = o->changeFn;
      if ((o->flags & 0x20) && o->selectFn) p.selectCallback = o->selectFn;
      gNode(ItemOf(o), pl.x, pl.y, pl.data);
      P().changeCallback = savedChange;
      P().selectCallback = savedSelect;
      return;
    }
    case kDataPlacement:
    case kDataPlacement2: gNode(ItemOf(o), pl.x, pl.y, pl.data); return;
    case kListObject1:
    case kListObject2:
    case kListObject3: {
      const int k = kind == kListObject1 ? 0 : kind == kListObject2 ? 1 : 2;
      if (gListDrawing && gServices.listDrawers[k]) gServices.listDrawers[k](o, pl.x, pl.y, pl.data);
      return;
    }
    case kPair:
    case kViewSwitch: {
      if (kind == kViewSwitch) {
        if (o->child && CompoundKind(o->child) == kView) {
          uint16_t& vf = Rec(o->child)->flags;
          // The switch's state is copied into its view before the view is walked, because the view
          // case decides by its own flags whether it is off.
          if (o->leafFlags & 1)
            vf &= ~kObjOutOfHits;
          else
            vf |= kObjOutOfHits;
        }
        p.currentSwitch = o;
      }
      const int modeBit = kind == kPair ? 1 : 2;
      // A child that is switched off is still visited in a full redraw, or when the draw mode has
      // the bit for this kind: 1 for a pair, 2 for a view switch.
      if ((o->leafFlags & 1) || p.drawAll || (p.drawMode & modeBit)) {
        PortState saved = P();
        gNode(o->child, pl.x, pl.y, pl.data);
        // Restores the whole port, so nothing the child changed reaches the list drawn next. The
        // current switch was set before the copy and therefore stays.
        SetPortState(&saved);
      }
      if (o->list) {
        void* savedGroup = P().currentGroup;
        P().currentGroup = o->list;
        gNode(o->list, pl.x, pl.y, pl.data);
        P().currentGroup = savedGroup;
      }
      return;
    }
    case kValueSwitch: {
      ParamDesc* desc = static_cast<ParamDesc*>(o->child);
      if (!desc || !o->arrays || !o->counts) return;
      const int32_t v = GetParamValue(desc, pl.data);
      int32_t index;
      if (FieldKind(desc) == kFieldBitFlag) {
        index = v ? 1 : 0;
      } else {
        if (v > desc->maximum || v < desc->minimum) return;
        // The arrays start at the field's minimum: with a minimum of -2, the value 1 picks entry
        // 3. A value outside the limits draws nothing, and a bit flag uses entries 0 and 1.
        index = v - desc->minimum;
      }
      ObjectRec* chosen = o->arrays[index];
      for (int i = 0; chosen && i < o->counts[index]; ++i) gNode(&chosen[i], pl.x, pl.y, pl.data);
      return;
    }
    default: AlertBox(1, "[3][Undefined Recursion][EXIT]"); return;
  }
}

void DrawObject(void* object, int x, int y, void* data) {
  if (!object) return;
  const uint16_t f = Flags(object);
  PortState& p = P();
  const int w = p.objectWidth, h = p.objectHeight;
  // Outside a full redraw, the background is renewed only for leaves with both bits of 0x1100.
  if ((f & (kLeafErase | kLeafFrame)) && (p.drawAll || (f & 0x1100) == 0x1100)) {
    if ((f & (kLeafErase | kLeafFrame)) == (kLeafErase | kLeafFrame)) {
      EraseRect(x, y, w, h);
      DrawStyledFrame(x, y, w, h, kFrameRaised);
    } else if (f & kLeafErase) {
      EraseRect(x, y, w, h);
    } else {
      FrameRectOut(x, y, w, h);
    }
  }
  if (f & kLeafValue) {
    DrawValueField(static_cast<ParamDesc*>(object), x, y, data);
    if (f & kLeafHighlighted) InvertRect(x, y, w, h);
    return;
  }
  ObjectRec* o = Rec(object);
  const int kind = LeafKind(object);
  switch (kind) {
    case kLeafText:
      // A text id is resolved once and the pointer stored in its place, so later draws skip the
      // lookup.
      if (IsTextId(o->text)) o->text = ResolveText(o->text);
      if (o->text) DrawStringN(99, x, y, o->text);
      break;
    case kLeafBoxedText: DrawTextInBox(x, y, w, h, o->leafStyle, o->leafFlags, o->text); break;
    case kLeafBitmap:
      if (o->child)
        DrawBitmapIcon(x, y, w, h, static_cast<const uint8_t*>(o->child) + o->leafStyle,
                       o->leafFlags ? o->leafFlags : 12);
      break;
    case kLeafDataText:
      if (p.drawAll && data) DrawString(x, y, static_cast<const char*>(data));
      break;
    case kLeafFill:
      if (o->leafStyle) FillBox(x, y, w, h, o->leafStyle);
      break;
    case kLeafTextRow: DrawTextRow(o, x, y, w, h); break;
    // Rows and pictures show their highlight themselves and return; the inversion below would be
    // applied on top of it.
    case kLeafMenuRow: DrawMenuRow(o, x, y, w, h); return;
    case kLeafFunction:
      if (o->function) o->function(o, x, y, data);
      break;
    case kLeafPicture: DrawPicture(o, x, y, w, h); return;
    default: AlertBox(1, "[3][Undefined ID End-Fixob][EXIT]"); return;
  }
  if (f & kLeafHighlighted) InvertRect(x, y, w, h);
}

void DrawObjectArray(void** list, int x, int y, void* data, intptr_t count, int mode, ObjectDrawer node,
                     ObjectDrawer leaf) {
  {
    PassSave save;
    P().drawMode = static_cast<int16_t>(mode);
    if (mode == kPassFull) P().drawAll = 1;
    gNode = node ? node : DrawObjectNode;
    gLeaf = leaf ? leaf : DrawObject;
    // The count doubles as a function address: 0 to 100 walks the list, and any other value is
    // called with it. A list of 101 entries must therefore be split.
    if (count >= 0 && count <= 100) {
      for (intptr_t i = 0; i < count; ++i) gNode(list[i], x, y, data);
    } else {
      reinterpret_cast<ObjectArrayFunction>(count)(list, x, y, data);
    }
  }
  // Runs after the inner block so that PassSave has already put the port's clip back.
  ApplyClip();
}

void DrawObjectTree(void** list, int x, int y, void* data, intptr_t count) {
  DrawObjectArray(list, x, y, data, count, kPassFull, DrawObjectNode, DrawObject);
}

void DrawWindowObjects(ObjectDrawer node, ObjectDrawer leaf, int mode) {
  WindowRec* w = PortWindow();
  PortState& p = P();
  // Resets the walk's context but saves nothing and leaves drawAll alone: callers set drawAll
  // beforehand and keep a PassSave if the old state matters.
  p.drawMode = static_cast<int16_t>(mode);
  p.currentGroup = p.objectList;
  p.changeCallback = NullCallback;
  p.selectCallback = NullSelect;
  p.editHook = ZeroCallback;
  if (w) {
    RECT r{0, 0, 0, 0};
    GetClientRect(w->window, &r);
    p.objectWidth = static_cast<int16_t>(r.right - r.left);
    p.objectHeight = static_cast<int16_t>(r.bottom - r.top);
  }
  p.currentSwitch = nullptr;
  p.currentView = nullptr;
  p.reserved0 = 0;
  gNode = node ? node : DrawObjectNode;
  gLeaf = leaf ? leaf : DrawObject;
  TextFont(w ? w->objects.standardFont : 0);
  p.fieldFont = static_cast<uint8_t>(Port().fontNumber);
  TextHighlight() = 0;
  DefaultColors();
  if (p.objectList) gNode(p.objectList, 0, 0, w ? w->objects.data : nullptr);
}

void DrawWindowObjectsClipped(ObjectDrawer node, ObjectDrawer leaf, int mode) {
  ClipToWindow();
  DrawWindowObjects(node, leaf, mode);
}

bool& KeepUndoLabel() {
  static bool keep = false;
  return keep;
}

void SetPortObjects(void* list) {
  PortState& p = P();
  WindowRec* w = PortWindow();
  if (w) {
    // Must come before currentField is cleared below; with no current field, the window keeps the
    // last one it remembered.
    if (p.currentField) w->objects.lastField = p.currentField;
    w->objects.objectList = list;
    p.currentView = w->objects.mainView;
  }
  p.objectList = list;
  p.currentField = nullptr;
  p.reserved0 = 0;
  if (!KeepUndoLabel()) SetUndoLabel("");
  p.editHook = ZeroCallback;
}

void SetPortObjectsData(void* list, void* data) {
  SetPortObjects(list);
  if (WindowRec* w = PortWindow()) w->objects.data = data;
  FieldCursorBlink(2);
}

void PortWindowEntered(const RECT* clip) {
  PortState& p = P();
  if (clip) {
    p.clipLeft = clip->left;
    p.clipTop = clip->top;
    p.clipRight = clip->right;
    p.clipBottom = clip->bottom;
  }
  if (WindowRec* w = PortWindow()) p.objectList = w->objects.objectList;
}

// ---- Redraw ---------------------------------------------------------------------

void RedrawView(uint16_t flags) {
  void* view = P().currentView;
  RedrawViewFlags(flags, view ? view : P().objectList);
}

void RedrawViewFlags(uint16_t flags, void* object) {
  if (!object) return;
  const uint16_t saved = gRedrawFlags;
  gRedrawFlags = flags;
  DrawView(object);
  gRedrawFlags = saved;
}

namespace {
void DrawTargeted(void* object, bool scrollStep) {
  const int16_t highlight = TextHighlight();
  const int16_t font = Port().fontNumber;
  {
    PassSave save;
    if (object == P().objectList) P().drawAll = 1;
    gTarget = object;
    DrawWindowObjectsClipped(TargetedNode, TargetedLeaf, kPassFull);
    const int kind = CompoundKind(object);
    WindowRec* w = PortWindow();
    if (scrollStep && w && w == FrontProgramWindow(false) && (Flags(object) & kObjCompound) &&
        (kind == kView || kind == kViewSwitch || kind == kListObject1 || kind == kListObject2 ||
         kind == kListObject3) &&
        (gRedrawFlags & (kRedrawBackgrounds | kRedrawScrollBars)) == (kRedrawBackgrounds | kRedrawScrollBars) &&
        gServices.updateScrollBars)
      gServices.updateScrollBars(object);
    gTarget = nullptr;
  }
  TextHighlight() = highlight;
  TextFont(font < 0 ? 0 : font);
}
}  // namespace

void DrawView(void* object) {
  if (!object || Suspended(object)) return;
  DrawTargeted(object, true);
}

void DrawObjectNow(void* object) {
  if (object) DrawTargeted(object, false);
}

void RedrawCurrentGroup() { DrawView(P().currentGroup); }

void RedrawCurrentGroupQuiet() {
  const bool saved = gListDrawing;
  gListDrawing = false;
  DrawView(P().currentGroup);
  gListDrawing = saved;
}

void RedrawRect(int x, int y, int w, int h, int mode, int inset) {
  if (gSuspension.flag) return;
  PassSave save;
  const int16_t tests = NoVisibilityTest();
  NoVisibilityTest() = 0;
  ClipToWindow();
  x -= inset;
  y -= inset;
  w += 2 * inset;
  h += 2 * inset;
  if (w > 0 && h > 0 && ClipRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                                 static_cast<int16_t>(h)) &&
      (mode == 0 || mode == 0x100)) {
    P().drawAll = 1;
    DrawWindowObjects(DrawObjectNode, DrawObject, kPassRedraw);
  }
  NoVisibilityTest() = tests;
}

void RedrawGroupArea() {
  ObjectRec* g = Rec(P().currentGroup);
  if (!g) return;
  RedrawRect(P().originX, P().originY, g->width, g->height, 0, 0);
}

void RedrawWindowObjects() {
  PassSave save;
  P().drawAll = 1;
  DrawWindowObjectsClipped(DrawObjectNode, DrawObject, kPassRedraw);
}

void RedrawDataRange(void* address, const void* base, int32_t length) {
  if (gSuspension.flag || length <= 0) return;
  PassSave save;
  const int16_t tests = NoVisibilityTest();
  if (base) ++NoVisibilityTest();
  gRangeStart = static_cast<uint8_t*>(address);
  gRangeEnd = gRangeStart + length;
  gRangeBase = static_cast<const uint8_t*>(base);
  P().drawAll = 0;
  DrawWindowObjectsClipped(RangeNode, RangeLeaf, kPassDataRedraw);
  gRangeStart = gRangeEnd = nullptr;
  gRangeBase = nullptr;
  NoVisibilityTest() = tests;
}

void RedrawFieldsInRange(void* address, int32_t length) { RedrawDataRange(address, nullptr, length); }

void SetObjectFlags(void* object, int set, uint16_t bits, uint16_t mask, uint16_t value) {
  if (!object) return;
  if (object == P().currentField && !(Flags(object) & kObjCompound)) {
    uint16_t& f = *static_cast<uint16_t*>(object);
    if (set)
      f |= bits;
    else
      f &= ~bits;
    DrawCurrentObject();
    return;
  }
  PassSave save;
  ++NoVisibilityTest();
  gFlagTarget = object;
  gInFlagTarget = false;
  gFlagSet = set;
  gFlagBits = bits;
  gFlagMask = mask;
  gFlagValue = value;
  P().drawAll = 0;
  DrawWindowObjectsClipped(FlagNode, FlagLeaf, kPassPlain);
  gFlagTarget = nullptr;
  --NoVisibilityTest();
}

ObjectSpec* FindObjectSpec(ObjectSpec* list, uint16_t id, uint16_t mask) {
  for (ObjectSpec* s = list; s; s = s->next)
    if ((s->id & mask) == id) return s;
  AlertBox(1, "[3][Spec not found][BAD]");
  return nullptr;
}

void HoverPass() {
  PassSave save;
  gHover = nullptr;
  UpdateMouseXY();
  P().drawAll = 0;
  DrawWindowObjectsClipped(HoverNode, HoverLeaf, kPassPlain);
}
