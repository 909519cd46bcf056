// Values of skinned controls: setting and reporting them, selection and
// focus, and spreading changes to a selection or a link group.
#include <cmath>
#include <cstdio>

#include "host/user/Input.h"
#include "trelvo/skin/Sctrl.h"

namespace {

double Identity(double v) { return v; }

// GetKeyState sets the high bit while a key is down; the low bit only records toggling, so it is
// masked off.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool IsFaderKind(const SctrlControl* c) {
  return c->kind == SCTRL_FADER || c->kind == SCTRL_HFADER || c->kind == SCTRL_KNOB;
}

// The button state, fader value or scroll code an owner is given.
float ReportedValue(const SctrlControl* c) {
  if (c->kind == SCTRL_BUTTON) return static_cast<float>(c->buttonState);
  if (IsFaderKind(c)) return static_cast<float>(c->value);
  if (c->kind == SCTRL_SCROLLBAR) return c->pageCode ? static_cast<float>(c->pageCode) : static_cast<float>(c->scrollValue);
  return 0.0f;
}

void Call(SctrlValueFn fn, SctrlControl* c, float value) {
  if (fn) fn(c, GetWindowProject(c->window), SctrlTrackOf(c), c->index, c->subindex, value);
}

void MarkControls(SctrlControl* c) {
  if (c->window) c->window->dirtyControls = 1;
}

// Link arithmetic runs in this scale. Results go back through g_LinkScaleToFader under the same
// bit 16, as BroadcastVisit does.
double LinkValue(const SctrlControl* c) {
  return (c->linkFlags & 16) ? g_FaderToLinkScale(c->value) : c->value;
}

void StoreBase(SctrlControl* c) {
  if (!IsFaderKind(c)) return;
  // The scale bit has to be set before LinkValue runs, or the base would be in another scale than
  // the differences later taken from it.
  if (SctrlIsVolumeControl(c)) c->linkFlags |= 16;
  c->linkBase = LinkValue(c);
}

int ClassOf(const SctrlControl* c) {
  if (!c) return -1;
  if (c->kind == SCTRL_BUTTON) return 0;
  if (IsFaderKind(c)) return 1;
  if (c->kind == SCTRL_SCROLLBAR) return 2;
  return 3;
}

struct BroadcastArgs {
  int id, index, subindex, group;
  double value;
  SctrlControl* source;
  int flags;
  int hits;
};

bool BroadcastVisit(SctrlControl* c, void* data) {
  auto* a = static_cast<BroadcastArgs*>(data);
  if (!SctrlIsLeaf(c->kind) || c == a->source) return true;
  const bool button = c->kind == SCTRL_BUTTON, fader = IsFaderKind(c);
  if (!button && !fader) return true;
  double v = a->value;
  if (a->flags & SCTRL_SELECTION) {
    if (!(c->style & SCS_SELECTED)) return true;
    // For a button, -1 is a request to toggle, not a state; SctrlSetValue interprets it.
    if (button) v = -1;
    else {
      // The broadcast carries a difference, applied to this control's own base: base 0.5 and
      // difference 0.2 give 0.7, or 0.3 with inverting bit 2. Starting from linkBase and not the
      // current value keeps repeated moves from adding up.
      v = (c->linkFlags & 2) ? c->linkBase - a->value : c->linkBase + a->value;
      if (c->linkFlags & 16) v = g_LinkScaleToFader(v);
    }
  } else if (a->group) {
    if (c->linkGroup != a->group) return true;
    if (button) v = -1;
    else {
      // Bit 4 makes the link relative, an offset on linkBase. Without it members take the source's
      // position, mirrored under bit 2, so 0.8 arrives as 0.2.
      if (c->linkFlags & 4) v = (c->linkFlags & 2) ? c->linkBase - a->value : c->linkBase + a->value;
      else v = (c->linkFlags & 2) ? 1 - a->value : a->value;
      if (c->linkFlags & 16) v = g_LinkScaleToFader(v);
    }
  } else {
    // With neither selection nor group, the three numbers act as filters and -1 accepts anything.
    if ((a->id != -1 && a->id != c->id) || (a->index != -1 && a->index != c->index) ||
        (a->subindex != -1 && a->subindex != c->subindex))
      return true;
  }
  SctrlSetValue(c, v, a->flags & ~SCTRL_SELECTION);
  ++a->hits;
  return true;
}

}  // namespace

// The two functions must be inverses of each other, or linked faders would shift even when the
// offset is zero.
double (*g_FaderToLinkScale)(double) = Identity;
double (*g_LinkScaleToFader)(double) = Identity;

// The new state is stored before anything is called, because the callbacks and SctrlSpreadLink
// read it from the control.
void SctrlSetValue(SctrlControl* c, double value, int flags) {
  if (!c) return;
  if (c->kind == SCTRL_BUTTON) {
    const int old = c->buttonState;
    // A final call reports the release but keeps the state, so a press and its release toggle only
    // once.
    if (!(flags & SCTRL_FINAL)) {
      if (value >= -0.5) {
        // The 0.01 absorbs rounding error in multi-state values: 1.999 becomes 2, while 0.7 gives
        // 1 and 0.3 gives 0.
        c->buttonState = value > 1.5 ? static_cast<int>(value + 0.01) : value > 0.5 ? 1 : 0;
      } else if (((flags & SCTRL_NOTIFY) && c->onChange) || flags == 0) {
        c->buttonState = old == 0 && !(c->buttonFlags & 4) ? 1 : 0;
      }
    }
    if (flags & SCTRL_NOTIFY) Call(c->onChange, c, static_cast<float>(c->buttonState));
    if (flags & SCTRL_FINAL) Call(c->onRelease, c, static_cast<float>(c->buttonState));
    if (flags & SCTRL_SPREAD) SctrlSpreadLink(c, (flags & SCTRL_FINAL) ? 17 : 1);
    if (c->buttonState != old) {
      if (c->window) {
        if (c->style & SCS_PARENTPART) c->window->dirtyControls = 1;
        else c->window->dirtyAll = 1;
      }
      SctrlInvalidate(c);
    }
    return;
  }
  if (!IsFaderKind(c)) return;
  // A negative value means "keep the current one", so callers can run the notify and redraw steps
  // alone.
  if (value < 0) {
    if (c->value < 0) c->value = 0;
  } else {
    c->value = value > 1 ? 1 : value;
  }
  if (flags & SCTRL_NOTIFY) Call(c->onChange, c, static_cast<float>(c->value));
  if (flags & SCTRL_SPREAD) SctrlSpreadLink(c, (flags & SCTRL_FINAL) ? 17 : 1);
  if (flags & SCTRL_FINAL) Call(c->onRelease, c, static_cast<float>(c->value));
  MarkControls(c);
  if (flags & SCTRL_FORMAT) SctrlFormatValue(c, flags);
  SctrlInvalidate(c);
}

int SctrlBroadcast(SctrlControl* root, int id, int index, int subindex, int group, double value, SctrlControl* source,
                   int flags) {
  if (!root) return 0;
  BroadcastArgs a{id, index, subindex, group, value, source, flags, 0};
  SctrlWalk(root, BroadcastVisit, &a);
  return a.hits ? 1 : 0;
}

// Sends a selected control's distance from its linkBase to the other selected ones, so faders keep
// their spacing until one reaches an end of its range.
void SctrlSpreadSelection(SctrlControl* c, int flags) {
  if (!c || !(c->style & SCS_SELECTED) || !c->window) return;
  double v;
  if (c->kind == SCTRL_BUTTON) {
    if (KeyDown(VK_SHIFT)) return;
    v = -1;
  } else if (IsFaderKind(c)) {
    v = LinkValue(c) - c->linkBase;
    // An inverted source is negated to give the direction for normal members: going from 0.6 to
    // 0.5 sends 0.1 and raises them.
    if (c->linkFlags & 2) v = -v;
  } else {
    return;
  }
  SctrlBroadcast(c->window, -1, -1, -1, 0, v, c, (flags & ~SCTRL_SPREAD) | SCTRL_SELECTION);
}

void SctrlSpreadLink(SctrlControl* c, int flags) {
  if (!c || !c->window) return;
  // Partners are set without SCTRL_SPREAD; otherwise two members of a group would keep setting
  // each other.
  flags &= ~SCTRL_SPREAD;
  // A selection of two or more takes precedence over the link group, while a lone selected control
  // still moves its group.
  if ((c->style & SCS_SELECTED) && c->window->selectedCount > 1) {
    SctrlSpreadSelection(c, flags);
    return;
  }
  if (!c->linkGroup) return;
  double v;
  if (c->kind == SCTRL_BUTTON) {
    if (KeyDown(VK_SHIFT)) return;
    v = -1;
  } else if (IsFaderKind(c)) {
    v = LinkValue(c);
    const bool inverted = c->linkFlags & 2, relative = c->linkFlags & 4;
    if (relative) v = inverted ? c->linkBase - v : v - c->linkBase;
    else if (inverted) v = 1 - v;
  } else {
    return;
  }
  SctrlBroadcast(c->window, -1, -1, -1, c->linkGroup, v, c, flags);
}

void SctrlNotify(SctrlControl* c, int flags) {
  if (!c) return;
  if ((flags & SCTRL_NOTIFY) && c->onChange) Call(c->onChange, c, ReportedValue(c));
  if (flags & SCTRL_SPREAD) {
    // With Alt held the control moves away from its partners. Rebasing the selection makes the
    // next spread start from the new positions instead of catching up.
    if (!KeyDown(VK_MENU)) SctrlSpreadLink(c, (flags & SCTRL_FINAL) ? 17 : 1);
    else SctrlRebaseLinks(c->window, 0, 0);
  }
  if ((flags & SCTRL_FINAL) && c->onRelease) Call(c->onRelease, c, static_cast<float>(c->value));
}

void SctrlFormatValue(SctrlControl* c, int flags) {
  if (!SctrlAsFader(c) || c->value < 0 || c->value > 1) return;
  if (c->formatValue) c->formatValue(c);
  else std::snprintf(c->valueText, sizeof c->valueText, "%4.2f", c->value);
  (void)flags;  // the time displays of the mixer are the mixer window's
}

void SctrlWheelStep(SctrlControl* c, int flags) {
  if (!c) return;
  if (c->kind == SCTRL_SCROLLBAR) {
    Call(c->onChange, c, static_cast<float>(((flags & 1) ? 16 : 17) + ((flags & 2) ? 2 : 0)));
    return;
  }
  if (!IsFaderKind(c)) return;
  const double step = (flags & 2) ? c->step / 10 : c->step;
  // The clamp is needed here because SctrlSetValue takes a negative value as "no change": 0.02
  // less a step of 0.05 would otherwise stay at 0.02.
  double v = c->value + ((flags & 1) ? -step : step);
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  SctrlSetValue(c, v, 19);
}

// The early returns keep selectedCount exact when a control is selected or deselected twice;
// SctrlSpreadLink depends on that count.
void SctrlSetSelected(SctrlControl* c, int on) {
  if (!c || !c->window) return;
  SctrlControl* w = c->window;
  if (on) {
    if (c->style & SCS_SELECTED) return;
    c->style |= SCS_SELECTED;
    ++w->selectedCount;
    SctrlInvalidate(c);
    if (!c->linkGroup) StoreBase(c);
  } else {
    if (!(c->style & SCS_SELECTED)) return;
    c->style &= ~SCS_SELECTED;
    --w->selectedCount;
    SctrlInvalidate(c);
  }
}

namespace {

struct GroupArgs {
  int group, on;
};

bool SelectVisit(SctrlControl* c, void* data) {
  auto* a = static_cast<GroupArgs*>(data);
  if (SctrlIsLeaf(c->kind) && (a->group == 0 || c->linkGroup == a->group)) SctrlSetSelected(c, a->on);
  return true;
}

struct RebaseArgs {
  int group, all;
};

bool RebaseVisit(SctrlControl* c, void* data) {
  auto* a = static_cast<RebaseArgs*>(data);
  if (!IsFaderKind(c)) return true;
  if (a->all || (a->group == 0 && (c->style & SCS_SELECTED)) || (a->group != 0 && c->linkGroup == a->group))
    c->linkBase = LinkValue(c);
  return true;
}

// Returns false for a member of the probed group, so a walk that yields true means the number is
// free.
bool UsesGroup(SctrlControl* c, void* data) { return c->linkGroup != *static_cast<int*>(data); }

bool AssignVisit(SctrlControl* c, void* data) {
  const int group = *static_cast<int*>(data);
  if (!SctrlIsLeaf(c->kind) || !(c->style & SCS_SELECTED)) return true;
  c->linkGroup = group;
  if (group && SctrlIsVolumeControl(c)) c->linkFlags |= 16;
  if (group) StoreBase(c);
  return true;
}

void SelectWithGroup(SctrlControl* w, SctrlControl* c, int on) {
  if (c->linkGroup) SctrlSelectGroup(w, c->linkGroup, on);
  else SctrlSetSelected(c, on);
}

void ToggleInverted(SctrlControl* w, SctrlControl* c) {
  if (c->kind == SCTRL_FADER && (c->valueFlags & 16)) return;
  c->linkFlags ^= 2;
  // Without new bases, an offset already made would be applied in the opposite direction at the
  // next spread.
  SctrlRebaseLinks(w, 0, 0);
}

}  // namespace

void SctrlSelectGroup(SctrlControl* root, int group, int on) {
  GroupArgs a{group, on};
  SctrlWalk(root, SelectVisit, &a);
}

void SctrlRebaseLinks(SctrlControl* root, int group, int all) {
  RebaseArgs a{group, all};
  SctrlWalk(root, RebaseVisit, &a);
}

// The flags are replaced before the base is taken, since StoreBase may add bit 16 for a volume
// control and a later assignment would erase it.
void SctrlSetLink(SctrlControl* c, int group, DWORD flags) {
  if (!c) return;
  c->linkGroup = group;
  c->linkFlags = flags;
  if (group && IsFaderKind(c)) StoreBase(c);
}

// With fresh set, the selected leaves get the lowest unused number from 65000 to 70000, and
// nothing changes if none is free. Otherwise they get group 0, which unlinks them.
void SctrlAssignLinkGroups(SctrlControl* root, SctrlControl* carrier, int fresh) {
  if (!root) return;
  (void)carrier;
  int group = 0;
  if (fresh) {
    for (int g = 65000; g <= 70000 && !group; ++g) {
      int probe = g;
      if (SctrlWalk(root, UsesGroup, &probe)) group = g;
    }
    if (!group) return;
  }
  SctrlWalk(root, AssignVisit, &group);
}

void SctrlSelect(SctrlControl* w, SctrlControl* c, int keyFlags) {
  if (!w) return;
  // In this edit mode only the focus moves; selection and links stay as they are.
  if (w->editFlags & (1u << 5)) {
    if (w->focused) SctrlInvalidate(w->focused);
    w->focused = c;
    if (c) SctrlInvalidate(c);
    return;
  }
  const bool ctrl = keyFlags & SCK_CTRL, shift = keyFlags & SCK_SHIFT;
  const bool ctrlAlone = ctrl && !shift, ctrlShift = ctrl && shift;
  SctrlControl* focused = w->focused;
  if (!c) {
    if (!focused) return;
    w->focused = nullptr;
    SctrlInvalidate(focused);
    if (!ctrlAlone) SctrlSelectGroup(w, 0, 0);
    return;
  }
  if (c != focused) {
    if (ctrlAlone && (c->style & SCS_SELECTED)) {
      SelectWithGroup(w, c, 0);
      if (focused && c->linkGroup && focused->linkGroup == c->linkGroup) w->focused = nullptr;
      SctrlInvalidate(c);
      return;
    }
    const bool sameClass = focused && ClassOf(focused) == ClassOf(c);
    // Ctrl extends a selection only within one class of control. A control that is already
    // selected never clears the others, so clicking a member keeps the selection together.
    if ((!ctrlAlone || !sameClass) && !(c->style & SCS_SELECTED)) SctrlSelectGroup(w, 0, 0);
    SelectWithGroup(w, c, 1);
    if (ctrlAlone) SctrlRebaseLinks(w, 0, 0);
    // This follows the selection step because ToggleInverted rebases selected controls only.
    if (ctrlShift) ToggleInverted(w, c);
    if (focused) SctrlInvalidate(focused);
    w->focused = c;
    SctrlInvalidate(c);
    return;
  }
  if (ctrlAlone && (c->style & SCS_SELECTED)) {
    SelectWithGroup(w, c, 0);
    w->focused = nullptr;
  } else if (ctrlShift) {
    ToggleInverted(w, c);
  }
  SctrlInvalidate(c);
}
