// Control records: allocation, defaults by kind, the child lists, texts,
// identifiers, searching the tree and moving controls by section.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinWindow.h"

int g_SctrlMessageFlags = 0;
int g_SctrlRepeatRequest = 0;

namespace {

bool Accepted(int kind) {
  switch (kind) {
    case 0: case 1: case 10: case 11: case 12: case 13: case 20: case 30: case 35: case 36: case 40: case 41:
    case 50: case 100: case 1001:
      return true;
    default:
      return false;
  }
}

bool IsFaderKind(int kind) { return kind == SCTRL_FADER || kind == SCTRL_HFADER || kind == SCTRL_KNOB; }

void Unlink(SctrlControl* c) {
  SctrlControl* p = c->parent;
  if (!p) return;
  if (c->prev) c->prev->next = c->next;
  else if (p->firstChild == c) p->firstChild = c->next;
  else return;  // not in the list
  if (c->next) c->next->prev = c->prev;
  else p->lastChild = c->prev;
  c->next = c->prev = nullptr;
  --p->childCount;
}

// The per-kind part of a fader's tail.
void FaderKindDefaults(SctrlControl* c, int kind) {
  c->handleX = c->extraWidth = c->handleLength = 0;
  c->dragAnchor = c->fineAnchor = 0;
  c->barMargin = c->pressY = 0;
  for (COLORREF& f : c->fillColors) f = 0xFFFFFFFF;
  c->inner = RECT{};
  c->centerX = c->centerY = c->radius = c->innerRadius = c->pointerPen = 0;
  switch (kind) {
    case SCTRL_FADER:
      c->handleX = 1;
      c->extraWidth = 10;
      c->handleLength = 30;
      c->fineAnchor = -1;
      break;
    case SCTRL_HFADER:
      c->barMargin = 3;
      c->fineAnchor = -1;
      break;
    case SCTRL_KNOB:
      c->centerX = c->centerY = 16;
      c->radius = 10;
      break;
  }
}

DWORD DefaultValueFlags(int kind) { return kind == SCTRL_KNOB ? 8u : kind == SCTRL_HFADER ? 64u : 0u; }

}  // namespace

bool SctrlIsLeaf(int kind) {
  switch (kind) {
    case 0: case 1: case 11: case 12: case 13: case 20: case 30: case 35: case 36: case 40: case 41: case 50:
      return true;
    default:
      return false;
  }
}

bool SctrlIsGroup(int kind) { return kind >= SCTRL_GROUP; }

SctrlControl* SctrlAlloc(int kind) {
  if (!Accepted(kind)) return nullptr;
  SctrlControl* c = new SctrlControl;
  c->kind = kind;
  return c;
}

void SctrlInit(SctrlControl* c, int kind, int x, int y, int width, int height) {
  if (!c) return;
  // Everything back to the cleared record, keeping the place in the tree's
  // lists and the children of a group.
  SctrlControl* next = c->next;
  SctrlControl* prev = c->prev;
  SctrlControl* first = c->firstChild;
  SctrlControl* last = c->lastChild;
  int count = c->childCount;
  *c = SctrlControl{};
  c->next = next;
  c->prev = prev;
  if (SctrlIsGroup(kind)) {
    c->firstChild = first;
    c->lastChild = last;
    c->childCount = count;
  }
  c->kind = kind;
  c->x = x;
  c->y = y;
  c->width = width;
  c->height = height;
  c->right = x + width;
  c->bottom = y + height;
  c->state = 3;
  switch (kind) {
    case SCTRL_BUTTON:
      c->buttonFlags = 2;
      break;
    case SCTRL_FADER:
    case SCTRL_HFADER:
    case SCTRL_KNOB:
      FaderKindDefaults(c, kind);
      c->paintMode = kind == SCTRL_HFADER ? 4 : 5;
      c->defaultValue = kind == SCTRL_FADER ? 1.0 : kind == SCTRL_HFADER ? 0.5 : 0.0;
      c->value = c->resetValue = c->defaultValue;
      c->defaultTolerance = c->step = 0.01;
      c->valueFlags = DefaultValueFlags(kind);
      c->boxWidth = 30;
      c->boxHeight = 11;
      c->style |= SCS_SMALL;
      break;
    case SCTRL_SCROLLBAR:
      c->scrollColors[0] = RGB(170, 170, 170);
      c->scrollColors[1] = RGB(100, 100, 100);
      c->scrollColors[2] = c->scrollColors[3] = 0xFFFFFFFF;
      break;
    case SCTRL_SURROUND:
      c->pointColor = RGB(255, 50, 50);
      c->sourceColor = RGB(0, 0, 255);
      for (auto& s : c->sources) s[0] = -1.0, s[1] = 0.0;
      break;
    case SCTRL_MASTER_EQ:
    case SCTRL_HOSTED:
      c->areaColor = RGB(255, 255, 100);
      break;
    case SCTRL_EMBEDDED_WINDOW:
    case SCTRL_WINDOW:
      c->paintBitmaps = c->paintOverlays = 1;
      c->zoomMode = 3;
      c->globalTextColor = RGB(0, 0, 0);
      c->inactiveTextColor = RGB(150, 150, 150);
      c->columnsVisible = 4;
      c->window = c;
      for (int i = 0; i < 12; i += 2) c->gradient[i] = RGB(200, 200, 200), c->gradient[i + 1] = RGB(170, 170, 170);
      c->valueFill = RGB(240, 240, 240);
      break;
  }
}

SctrlControl* SctrlCreateChild(SctrlControl* parent, int kind, int relX, int relY, int width, int height) {
  if (!parent) return nullptr;
  SctrlControl* c = SctrlAlloc(kind);
  if (!c) return nullptr;
  SctrlInit(c, kind, parent->x + relX, parent->y + relY, width, height);
  c->prev = parent->lastChild;
  if (parent->lastChild) parent->lastChild->next = c;
  else parent->firstChild = c;
  parent->lastChild = c;
  ++parent->childCount;
  c->parent = parent;
  c->window = parent->window;
  c->relX = relX;
  c->relY = relY;
  if (SctrlControl* w = c->window) {
    if ((w->windowStyle & 8) && kind == SCTRL_BUTTON) c->style |= SCS_BACKGROUND;
    if ((w->windowStyle & 32) && IsFaderKind(kind)) c->paintMode = 4;
  }
  return c;
}

void SctrlSetSize(SctrlControl* c, int width, int height) {
  if (!c) return;
  c->width = width;
  c->height = height;
  c->right = c->x + width;
  c->bottom = c->y + height;
}

void SctrlSetText(SctrlControl* c, const char* text, int textDX, int textDY) {
  if (!c) return;
  std::strncpy(c->text, text ? text : "", kSctrlTextMax - 1);
  c->text[kSctrlTextMax - 1] = '\0';
  if (textDX != -1) c->textDX = textDX;
  if (textDY != -1) c->textDY = textDY;
}

int SctrlChangeText(SctrlControl* c, const char* text, int length) {
  if (!c) return 0;
  if (length < 0 || length > kSctrlTextMax - 1) length = kSctrlTextMax - 1;
  char buffer[kSctrlTextMax] = {};
  if (text) std::strncpy(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
  if (std::strcmp(buffer, c->text) == 0) return 0;
  std::memcpy(c->text, buffer, sizeof buffer);
  SctrlInvalidate(c);
  return 1;
}

void SctrlSetValueBox(SctrlControl* c, int x, int y, int width, COLORREF valueColor) {
  if (!SctrlAsFader(c)) return;
  c->valueFlags |= 3;
  c->boxX = x;
  c->boxY = y;
  c->boxWidth = width;
  c->valueColor = valueColor;
}

void SctrlSetId(SctrlControl* c, int id, int index, int subindex) {
  if (!c) return;
  c->id = id;
  c->index = index;
  c->subindex = subindex;
}

void SctrlSetSection(SctrlControl* c, int section) {
  if (c) c->section = section;
}

SctrlControl* SctrlAsFader(SctrlControl* c) { return c && IsFaderKind(c->kind) ? c : nullptr; }
SctrlControl* SctrlAsScrollbar(SctrlControl* c) { return c && c->kind == SCTRL_SCROLLBAR ? c : nullptr; }

int SctrlIsVolumeControl(const SctrlControl* c) {
  return c && (c->id == 200 || c->id == 210 || c->id == 350) ? 1 : 0;
}

void SctrlChangeKind(SctrlControl* c, int kind) {
  if (!SctrlAsFader(c) || !IsFaderKind(kind) || c->kind == kind) return;
  FaderKindDefaults(c, kind);
  const DWORD kindBits = 8u | 64u;
  c->valueFlags = (c->valueFlags & ~kindBits) | (DefaultValueFlags(kind) & kindBits);
  c->kind = kind;
  c->state |= SCT_KINDCHANGED;
}

void SctrlDestroy(SctrlControl* c) {
  if (!c) return;
  SctrlControl* w = c->window;
  if (w && w->editing == c) w->editing = nullptr;  // the owner's editor is closed by the window
  if (w) {
    if (w->captured == c) w->captured = nullptr;
    if (w->focused == c) w->focused = nullptr;
    if (w->hover == c) w->hover = nullptr;
  }
  if (SctrlIsGroup(c->kind)) {
    for (SctrlControl* child = c->firstChild; child;) {
      SctrlControl* next = child->next;
      const bool embedded = child->kind == SCTRL_GROUP_PAIR || child->kind == SCTRL_EMBEDDED_WINDOW;
      if (embedded) child->next = child->prev = nullptr;  // stays alive, leaves the list
      SctrlDestroy(child);
      child = next;
    }
    c->firstChild = c->lastChild = nullptr;
    c->childCount = 0;
    switch (c->kind) {
      case SCTRL_GROUP: Unlink(c); delete c; return;
      case SCTRL_GROUP_NAV: case SCTRL_GROUP_STRIPS: case SCTRL_GROUP_STRIPS2: case SCTRL_GROUP_EMBEDDED:
        Unlink(c); return;
      case SCTRL_WINDOW:
        if (c->bitmapList) FreeSkinBitmapList(c->bitmapList);
        delete c->bitmapList;
        delete c;
        return;
      default: return;  // 102 and 1000 are embedded
    }
  }
  if (c->boxCache && w && w->bitmapList) FreeSkinBitmap(w->bitmapList, c->boxCache);
  c->boxCache = nullptr;
  if (c->kind == SCTRL_HOSTED && c->owns == 1 && c->hosted && c->destroyHosted) c->destroyHosted(c->hosted);
  if (c->bitmaps[7] && w && w->bitmapList) FreeSkinBitmap(w->bitmapList, c->bitmaps[7]);
  c->bitmaps[7] = nullptr;
  if ((c->style & SCS_SELECTED) && w && w->selectedCount > 0) --w->selectedCount;
  Unlink(c);
  delete c;
}

bool SctrlWalk(SctrlControl* c, bool (*visit)(SctrlControl*, void*), void* data) {
  if (!c) return true;
  if (!visit(c, data)) return false;
  if (SctrlIsGroup(c->kind))
    for (SctrlControl* child = c->firstChild; child;) {
      SctrlControl* next = child->next;
      if (!SctrlWalk(child, visit, data)) return false;
      child = next;
    }
  return true;
}

SctrlControl* SctrlFind(SctrlControl* root, int id, int index, int subindex) {
  if (!root) return nullptr;
  if (root->window && (root->window->windowStyle & (1u << 16))) return nullptr;
  const bool rest = (index == -1 || index == root->index) && (subindex == -1 || subindex == root->subindex);
  if (SctrlIsLeaf(root->kind)) return (id == -1 || id == root->id) && rest ? root : nullptr;
  if (!SctrlIsGroup(root->kind)) return nullptr;
  if (id != -1 && id == root->id && rest) return root;
  for (SctrlControl* child = root->firstChild; child; child = child->next)
    if (SctrlControl* found = SctrlFind(child, id, index, subindex)) return found;
  return nullptr;
}

SctrlControl* SctrlFindLinkGroup(SctrlControl* root, int group) {
  if (!root || group == 0) return nullptr;
  if (SctrlIsLeaf(root->kind)) return root->linkGroup == group ? root : nullptr;
  if (!SctrlIsGroup(root->kind)) return nullptr;
  for (SctrlControl* child = root->firstChild; child; child = child->next)
    if (SctrlControl* found = SctrlFindLinkGroup(child, group)) return found;
  return nullptr;
}

int SctrlGetButtonState(SctrlControl* root, int id, int index, int subindex) {
  SctrlControl* c = SctrlFind(root, id, index, subindex);
  return c && c->kind == SCTRL_BUTTON ? c->buttonState : 0;
}

int SctrlHitTest(const SctrlControl* c, int x, int y) {
  return c && x >= c->x && x < c->right && y >= c->y && y < c->bottom ? 1 : 0;
}

void SctrlMoveSection(SctrlControl* c, int dx, int dy, int visible, int section) {
  if (!c) return;
  if (section == 0 || std::abs(c->section) == section) {
    c->x += dx;
    c->right += dx;
    c->y += dy;
    c->bottom += dy;
    if (visible == 1) c->state |= SCT_VISIBLE;
    else if (visible == 0) c->state &= ~SCT_VISIBLE;
    c->state |= SCT_REBUILD;
  }
  if (SctrlIsGroup(c->kind))
    for (SctrlControl* child = c->firstChild; child; child = child->next)
      SctrlMoveSection(child, dx, dy, visible, section);
}

void SctrlRunInitTable(SctrlControl* c, const SctrlCtrlInfo* table) {
  if (!c || !table) return;
  for (const SctrlCtrlInfo* e = table; e->id != 0; ++e)
    if (e->init) e->init(c);
}

int SctrlCtrlInfoIndexOfId(const SctrlCtrlInfo* table, int id) {
  if (!table) return 0;
  for (int i = 1; table[i].id != 0; ++i)
    if (table[i].id == id) return i;
  return 0;
}

int SctrlCtrlInfoIndexOfName(const SctrlCtrlInfo* table, const char* name) {
  if (!table || !name) return 0;
  for (int i = 0; table[i].id != 0; ++i)
    if (table[i].name && strcasecmp(table[i].name, name) == 0) return i;
  return 0;
}

namespace {

SkinBitmap* LoadForControl(SctrlControl* c, const char* fileName) {
  SctrlControl* w = c->window;
  if (!w || (w->windowStyle & 64) || !fileName || !*fileName) return nullptr;
  if (!w->bitmapList) {
    w->bitmapList = new SkinBitmapList{};
    InitSkinBitmapList(w->bitmapList, GlobalSkinBitmaps()->folders);
  }
  SkinBitmap* b = LoadSkinBitmap(w->bitmapList, fileName, 0);
  if (!b && (g_SctrlMessageFlags & 4)) {
    char text[300];
    std::snprintf(text, sizeof text, "Could not open %s!", fileName);
    g_SctrlMessageFlags &= ~4;
    SctrlError(text, 0);
  }
  return b;
}

}  // namespace

void SctrlLoadBitmap(SctrlControl* c, int slot, const char* fileName) {
  if (!c || slot < 0 || slot >= 8 || !fileName) return;
  if (!c->window || (c->window->windowStyle & 64)) return;
  c->bitmaps[slot] = LoadForControl(c, fileName);
}

void SctrlSetBitmaps(SctrlControl* c, const char* slot0, const char* slot1, const char* slot2) {
  SctrlLoadBitmap(c, 0, slot0);
  SctrlLoadBitmap(c, 1, slot1);
  SctrlLoadBitmap(c, 2, slot2);
}

void SctrlLoadHandleBitmap(SctrlControl* c, const char* fileName) {
  if (!c || c->kind != SCTRL_FADER) return;
  if (SkinBitmap* b = LoadForControl(c, fileName)) {
    if (b->kind) b->kind = 4;
    c->altHandle = b;
  }
}

void SctrlLoadZoomBitmap(SctrlControl* c, const char* fileName) {
  if (!c || c->kind != SCTRL_FADER) return;
  if (SkinBitmap* b = LoadForControl(c, fileName)) c->zoomBackground = b;
}
