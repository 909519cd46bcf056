/*
 * Finds a field at the mouse, in a direction or by identity by walking the window's object list
 * with drawers that test instead of paint. The leaf test copies the port, with the leaf's place
 * filled in, into FoundPort(), whose fieldX is set to kNotFound before a field search so that a
 * miss shows. The entry points save the port first, then restore it on a miss or pass the copy to
 * MakeFieldCurrent on a hit. Criteria and results travel in file-level variables, so a nested
 * search overwrites those of the outer one.
 */
#include "kestrom/shell/FieldLookup.h"

#include <cstdlib>

#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ParamFields.h"

namespace {

int32_t gFoundValue = 0;
HitGroup gHitGroup;
void* gHitFilter = nullptr;
// While false, FieldUnderMouse may answer from the current field without a walk. Set it to true
// when objects may have moved; the next walk clears it.
bool gRetest = true;
// FieldAt turns this off so that MakeFieldCurrent neither highlights the field nor runs the select
// callback.
bool gSelectSwitch = true;
LocatedFieldHook gPendingHook = nullptr;
int32_t gHookAnswer = 0;
int32_t gLookupRow = kAnyRow;
int16_t gClickNesting = 0;
int16_t gInputSource = 0;

// What a lookup looks for.
struct Criteria {
  void* object = nullptr;
  void* data = nullptr;
  // kAnyPosition matches any coordinate, as null `data` matches any data.
  int x = kAnyPosition, y = kAnyPosition;
} gSought;

// Navigation.
int gKey = 0;
int gOriginX = 0, gOriginY = 0;
int gBest = 64000;

// ViewUnderMouse.
void* gView = nullptr;

PortState& P() { return ThePort(); }

void NullNode(void*, int, int, void*) {}
void NullLeaf(void*, int, int, void*) {}

// Half-open: x 10 with w 5 takes 10 to 14, and a zero width or height contains nothing.
bool Contains(int x, int y, int w, int h) {
  return MouseX() >= x && MouseX() < x + w && MouseY() >= y && MouseY() < y + h;
}

bool InsideClip() {
  const PortState& p = P();
  return MouseX() >= p.clipLeft && MouseX() < p.clipRight && MouseY() >= p.clipTop && MouseY() < p.clipBottom;
}

// The located port as the port stands at a leaf.
void Locate(void* object, int x, int y, void* data) {
  PortState& f = FoundPort();
  // The whole port is taken, so the clip and switch in force at this leaf come along; the lines
  // below then replace the field's own entries.
  f = P();
  f.fieldX = static_cast<int16_t>(x);
  f.fieldY = static_cast<int16_t>(y);
  f.currentField = object;
  f.fieldData = data;
  f.fieldFont = static_cast<uint8_t>(Port().fontNumber);
  f.fieldStyle = static_cast<uint8_t>(TextHighlight());
  f.fieldFontHigh = static_cast<uint8_t>(Port().fontStyle >> 8);
}

// Walks the current window's list with two drawers, the drawers put back.
void Walk(ObjectDrawer node, ObjectDrawer leaf, int mode) {
  // Leaf tests swap NodeDrawer() for NullNode to end a walk early, so the drawers must be put back
  // here or later walks would visit nothing.
  const ObjectDrawer savedNode = NodeDrawer(), savedLeaf = LeafDrawer();
  P().drawAll = 0;
  DrawWindowObjects(node, leaf, mode);
  NodeDrawer() = savedNode;
  LeafDrawer() = savedLeaf;
}

// ---- The hit walk --------------------------------------------------------------------

void HitNode(void* object, int x, int y, void* data) {
  const uint16_t f = Flags(object);
  if (!(f & kObjCompound)) {
    DrawObjectNode(object, x, y, data);
    return;
  }
  // Skips the whole subtree, not just this object.
  if (f & kObjOutOfHits) return;
  ObjectRec* o = static_cast<ObjectRec*>(object);
  const int kind = CompoundKind(o);
  // DrawObjectNode at the end gets the original x, y and data, so it must also see the original
  // size, not the one left after placing.
  const int16_t savedW = P().objectWidth, savedH = P().objectHeight;
  ObjectPlace pl;
  if (!PlaceCompound(o, x, y, data, &pl)) return;
  switch (kind) {
    case kVisibleGroup:
    case kGroup:
      if (!Contains(pl.x, pl.y, pl.w, pl.h)) return;
      // A containing group met later replaces the earlier one, so nested groups end with the inner
      // one. The place stays that of the parent until ResolveHitGroup adds the group's own
      // offsets.
      if (!gHitFilter || gHitFilter == o) gHitGroup = {o, data, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0};
      break;
    case kPlacement:
    case kDataPlacement:
    case kDataPlacement2:
      if (!Contains(pl.x, pl.y, pl.w, pl.h)) return;
      break;
    case kHArray:
    // Goes straight to the item under the mouse instead of trying them in turn. With pl.x 100,
    // pl.w 90 and pitch 20 there are 4 whole items: mouse x 165 gives index 3 at x 160, while 185
    // gives index 4 and is refused as part of an incomplete item.
    case kVArray: {
      if (!Contains(pl.x, pl.y, pl.w, pl.h)) return;
      const bool across = kind == kHArray;
      // Keeps the divisions below from dividing by zero.
      const int pitch = o->pitch > 0 ? o->pitch : 1;
      const int count = (across ? pl.w : pl.h) / pitch;
      const int index = ((across ? MouseX() - pl.x : MouseY() - pl.y)) / pitch;
      if (index < 0 || index >= count) return;
      ObjectRec* item = ItemOf(o);
      const int ix = across ? pl.x + index * pitch : pl.x, iy = across ? pl.y : pl.y + index * pitch;
      uint8_t* d = static_cast<uint8_t*>(pl.data);
      // Null data stays null, so an array without data is still hit by position.
      if (d) d += index * o->step;
      P().objectWidth = static_cast<int16_t>(across ? (o->itemSize ? o->itemSize : pitch) : pl.w);
      P().objectHeight = static_cast<int16_t>(across ? pl.h : (o->itemSize ? o->itemSize : pitch));
      // Called through NodeDrawer(), not directly, so that ViewNode also receives array items and
      // NullNode can stop the descent.
      NodeDrawer()(item, ix, iy, d);
      return;
    }
    case kViewSwitch: {
      void* view = o->child;
      if (view && CompoundKind(view) == kView) {
        ObjectRec* v = static_cast<ObjectRec*>(view);
        // A view's position is relative to the switch unless flagged absolute; a zero width or
        // height takes the switch's.
        const int vx = (v->flags & kObjAbsolutePosition) ? v->x : pl.x + v->x;
        const int vy = (v->flags & kObjAbsolutePosition) ? v->y : pl.y + v->y;
        if (Contains(vx, vy, v->width ? v->width : pl.w, v->height ? v->height : pl.h)) {
          // Must precede the descent, because Locate copies currentSwitch with the port.
          P().currentSwitch = o;
          NodeDrawer()(view, pl.x, pl.y, pl.data);
          // With bit 1 set, a hit view shuts out the list; otherwise the list is walked too, and
          // does nothing if a value field has already ended the walk.
          if (o->leafFlags & 1) return;
        }
      }
      if (o->list) NodeDrawer()(o->list, pl.x, pl.y, pl.data);
      return;
    }
    default: break;
  }
  P().objectWidth = savedW;
  P().objectHeight = savedH;
  DrawObjectNode(object, x, y, data);
}

void HitLeaf(void* object, int x, int y, void* data) {
  const uint16_t f = Flags(object);
  if (!(f & (kLeafClickable | kLeafValue))) return;
  const int w = P().objectWidth, h = P().objectHeight;
  // Unlike Contains, the right and bottom edges count as inside, so adjoining leaves share an
  // edge.
  if (MouseX() < x || MouseX() > x + w || MouseY() < y || MouseY() > y + h || !InsideClip()) return;
  Locate(object, x, y, data);
  if (IsValueField(object)) {
    // A value field ends the descent. A leaf that is merely clickable does not, so a leaf met
    // later can replace it.
    NodeDrawer() = NullNode;
    gFoundValue = GetParamValue(static_cast<ParamDesc*>(object), data);
  }
}

void ResolveHitGroup() {
  ObjectRec* g = static_cast<ObjectRec*>(gHitGroup.group);
  // Other flag combinations keep the place recorded by HitNode, with width and height 0.
  if (!g || (g->flags & 0x90) != 0x80) return;
  if (g->flags & kObjAbsoluteData)
    gHitGroup.data = reinterpret_cast<void*>(g->data);
  else if (gHitGroup.data || g->data)
    gHitGroup.data = static_cast<uint8_t*>(gHitGroup.data) + g->data;
  if (g->flags & kObjAbsolutePosition) {
    gHitGroup.x = g->x;
    gHitGroup.y = g->y;
  } else {
    // A group recorded at x 40 with its own x 12 ends at 52; with the absolute flag it would be
    // 12.
    gHitGroup.x = static_cast<int16_t>(gHitGroup.x + g->x);
    gHitGroup.y = static_cast<int16_t>(gHitGroup.y + g->y);
  }
  gHitGroup.width = g->width;
  gHitGroup.height = g->height;
}

// ---- ViewUnderMouse ----------------------------------------------------------------

void ViewNode(void* object, int x, int y, void* data) {
  // A view is tested but not entered, so views inside it are not considered; among several under
  // the mouse, the last one met wins.
  if ((Flags(object) & kObjCompound) && CompoundKind(object) == kView) {
    ObjectPlace pl;
    const int16_t w = P().objectWidth, h = P().objectHeight;
    if (PlaceCompound(static_cast<ObjectRec*>(object), x, y, data, &pl) && Contains(pl.x, pl.y, pl.w, pl.h) &&
        InsideClip()) {
      gView = object;
      FoundPort() = P();
    }
    P().objectWidth = w;
    P().objectHeight = h;
    return;
  }
  HitNode(object, x, y, data);
}

// ---- Navigation ----------------------------------------------------------------------

void NavNode(void* object, int x, int y, void* data) {
  if ((Flags(object) & kObjCompound) && (Flags(object) & kObjOutOfHits)) return;
  DrawObjectNode(object, x, y, data);
}

void NavLeaf(void* object, int x, int y, void* data) {
  if (!IsValueField(object)) {
    const ObjectRec* o = static_cast<const ObjectRec*>(object);
    // The default button: Return takes it; for the cursor keys it is a
    // candidate at the distance of its y.
    if (LeafKind(object) == kLeafPicture && o->leafStyle == -1 && (gKey == kKeyReturn || y < gBest)) {
      gBest = y;
      Locate(object, x, y, data);
    }
    return;
  }
  if (gKey == kKeyReturn) return;
  int dx = x - gOriginX, dy = y - gOriginY;
  switch (gKey) {
    case kKeyRight:
      if (x <= gOriginX) return;
      break;
    case kKeyLeft:
      if (x >= gOriginX) return;
      // Measures from the candidate's right edge less 3, the side facing the origin; kKeyUp does
      // the same with the bottom edge.
      dx += P().objectWidth - 3;
      break;
    case kKeyDown:
      if (y <= gOriginY) return;
      break;
    case kKeyUp:
      if (y >= gOriginY) return;
      dy += P().objectHeight - 3;
      break;
    default: return;
  }
  const bool sideways = gKey == kKeyRight || gKey == kKeyLeft;
  // Distance across the direction of travel counts double, favouring fields in line. Going right
  // from (147, 40), a field at (157, 40) scores 10 and one at (150, 50) scores 3 + 20 = 23, so the
  // farther but aligned field wins.
  const int distance = sideways ? std::abs(dx) + 2 * std::abs(dy) : 2 * std::abs(dx) + std::abs(dy);
  if (distance == 0 || distance >= gBest) return;
  gBest = distance;
  Locate(object, x, y, data);
}

// ---- Lookup --------------------------------------------------------------------------

void LocateLeaf(void* object, int x, int y, void* data) {
  if (object != gSought.object) return;
  if (gSought.data && data != gSought.data) return;
  if (gSought.x != kAnyPosition && x != gSought.x) return;
  if (gSought.y != kAnyPosition && y != gSought.y) return;
  // One object can be drawn for several rows; the row index tells those apart.
  if (gLookupRow != kAnyRow && P().rowIndex != gLookupRow) return;
  Locate(object, x, y, data);
  NodeDrawer() = NullNode;
}

// Finds the field by a walk in `mode` that draws nothing; true when found.
bool Lookup(void* object, void* data, int x, int y, int mode) {
  gSought = {object, data, x, y};
  FoundPort().fieldX = kNotFound;
  // A counter rather than a flag, so a nested lookup does not end the setting for the outer one.
  ++NoVisibilityTest();
  Walk(DrawObjectNode, LocateLeaf, mode);
  --NoVisibilityTest();
  return FoundPort().fieldX != kNotFound;
}

}  // namespace

int32_t& FoundValue() { return gFoundValue; }
HitGroup& LastHitGroup() { return gHitGroup; }
void*& HitGroupFilter() { return gHitFilter; }
bool& RetestFields() { return gRetest; }
bool& SelectSwitch() { return gSelectSwitch; }
LocatedFieldHook& PendingLocatedHook() { return gPendingHook; }
int32_t& LocatedHookAnswer() { return gHookAnswer; }
int32_t& LookupRow() { return gLookupRow; }
int16_t& ClickNesting() { return gClickNesting; }
int16_t& InputSource() { return gInputSource; }

int FieldUnderMouse() {
  PortState& p = P();
  // This shortcut leaves FoundValue() and LastHitGroup() as the last walk set them.
  if (!gRetest && IsValueField(p.currentField) && MouseInField() && InsideClip()) return 1;
  const PortState saved = p;
  FoundPort().fieldX = kNotFound;
  gHitGroup = HitGroup{};
  WindowRec* w = PortWindow();
  // With modifier bit 4 in such a window, leaves are ignored: the result is 0, but the group is
  // still recorded.
  const bool noLeaves = w && w->objects.leafHitSwitch && (ModifierFlags() & 4);
  Walk(HitNode, noLeaves ? NullLeaf : HitLeaf, kPassHitTest);
  gRetest = false;
  // Done before the miss is handled, so LastHitGroup() is resolved even when no field was hit.
  ResolveHitGroup();
  if (FoundPort().fieldX == kNotFound) {
    SetPortState(&saved);
    P().currentField = nullptr;
    return 0;
  }
  MakeFieldCurrent(&FoundPort());
  // The copied port was taken in the middle of the walk and still carries its pass mode.
  P().drawMode = 0;
  return P().currentField ? 1 : 0;
}

// Moves the mouse position to the point for one forced walk, then puts the port and mouse back.
// FoundPort(), FoundValue() and LastHitGroup() keep the answer for the caller.
int FieldAt(int x, int y) {
  const PortState saved = P();
  const int16_t mx = MouseX(), my = MouseY();
  const bool selecting = gSelectSwitch;
  MouseX() = static_cast<int16_t>(x);
  MouseY() = static_cast<int16_t>(y);
  gSelectSwitch = false;
  gRetest = true;
  const int found = FieldUnderMouse();
  SetPortState(&saved);
  MouseX() = mx;
  MouseY() = my;
  gSelectSwitch = selecting;
  return found;
}

// On a hit, FoundPort() holds the port at the view; on null it is left as it was.
void* ViewUnderMouse() {
  const PortState saved = P();
  gView = nullptr;
  Walk(ViewNode, NullLeaf, kPassHitTest);
  SetPortState(&saved);
  return gView;
}

int NavigateField(int key) {
  const PortState saved = P();
  gKey = key;
  gOriginX = P().fieldX;
  gOriginY = P().fieldY;
  // Starts 3 short of the far edge, so slightly overlapping neighbours still qualify: a field at x
  // 100 with width 50 gives 147, and a field starting at 148 is accepted.
  if (key == kKeyRight) gOriginX = P().fieldX + P().objectWidth - 3;
  if (key == kKeyDown) gOriginY = P().fieldY + P().objectHeight - 3;
  gBest = 64000;
  FoundPort().fieldX = kNotFound;
  ++NoVisibilityTest();
  Walk(NavNode, NavLeaf, kPassPlain);
  --NoVisibilityTest();
  if (FoundPort().fieldX == kNotFound) {
    SetPortState(&saved);
    return 0;
  }
  MakeFieldCurrent(&FoundPort());
  return 1;
}

int LocateFieldAt(void* object, void* data, int x, int y) {
  const PortState saved = P();
  if (!Lookup(object, data, x, y, kPassLocate)) {
    SetPortState(&saved);
    return 0;
  }
  MakeFieldCurrent(&FoundPort());
  if (LocatedFieldHook hook = gPendingHook) {
    // Cleared before the call, so the hook runs once, may locate fields itself without re-entry,
    // and may install a successor.
    gPendingHook = nullptr;
    const PortState around = P();
    gHookAnswer = hook(kOpLocated, 0, 0, static_cast<ParamDesc*>(object), data);
    SetPortState(&around);
  }
  // The select callback run by MakeFieldCurrent can change the current field, in which case the
  // answer is 0.
  return P().currentField == object ? 1 : 0;
}

int FindFieldByData(void* object, void* data) { return LocateFieldAt(object, data, kAnyPosition, kAnyPosition); }

// With null, the port's current field is classified and highlighted in place, without the select
// callback.
void MakeFieldCurrent(PortState* found) {
  if (found) {
    P() = *found;
    // Copying the record does not change the drawing state, so font, highlight, colors and clip
    // are applied again from it.
    TextFont(P().fieldFont);
    TextHighlight() = P().fieldStyle;
    ReapplyColors();
    ApplyClip();
  }
  void* field = P().currentField;
  ClassifyField(field);
  WindowRec* w = PortWindow();
  if (!(Flags(field) & kFieldHighlightAtOnce)) {
    if (w) P().currentSwitch = w->objects.lastSwitch;
  } else {
    if (FieldDisabled(field) || !gSelectSwitch) return;
    if (!(Flags(field) & kFieldHighlighted)) SetObjectFlags(field, 1, kFieldHighlighted, kFieldHighlighted, 0);
  }
  if (found && gSelectSwitch && P().selectCallback) P().selectCallback(&P());
}

// Leaves the found field current, unlike EditFieldOf, and does not run a pending located hook.
int SetFieldValueByObject(void* object, void* data, int mode, int32_t value) {
  const PortState saved = P();
  if (!Lookup(object, data, kAnyPosition, kAnyPosition, kPassDataRedraw)) {
    SetPortState(&saved);
    return 0;
  }
  MakeFieldCurrent(&FoundPort());
  EditParamValueEx(mode, value);
  return 1;
}

int EditFieldOf(int mode, int32_t value, void* object, void* data) {
  const PortState saved = P();
  const int found = FindFieldByData(object, data);
  if (found) EditParamValueEx(mode, value);
  SetPortState(&saved);
  return found;
}

// Answers 1 only during a hit-test walk with a button down and no nested click, so the same row
// code gets 0 while painting.
int RowUnderMouse(int x, int y) {
  const PortState& p = P();
  return p.drawMode == kPassHitTest && GetMouseButtons() && gClickNesting == 0 && MouseX() >= x &&
                 MouseX() < x + p.objectWidth && MouseY() >= y && MouseY() < y + p.objectHeight
             ? 1
             : 0;
}

void TrackButton() {
  WindowRec* w = PortWindow();
  if ((w && !w->objects.acceptsTracking) || gInputSource != 1) return;
  void* field = P().currentField;
  if (!field) return;
  // Relies on the 16-bit flags being the first member of the object.
  uint16_t& flags = *static_cast<uint16_t*>(field);
  const uint16_t saved = flags;
  flags |= kObjHidden;
  CaptureMouse(w ? w->window : MousePortWindow());
  while (StillDown()) RunPeriodicStep();
  ReleaseMouse(nullptr);
  // Restores the whole word, so flag changes made to this object by the periodic steps do not
  // last.
  flags = saved;
}

// Sets currentSwitch back to the window's lastSwitch if the last walk recorded a group; otherwise
// changes nothing.
void ClearLastSwitch() {
  if (gHitGroup.group)
    if (WindowRec* w = PortWindow()) P().currentSwitch = w->objects.lastSwitch;
}
