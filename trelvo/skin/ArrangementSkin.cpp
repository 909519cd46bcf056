#include "trelvo/skin/ArrangementSkin.h"

#include <cstring>

namespace {

ArrangementSkin gSkin;
bool gLoaded = false;

// The built-in default skin: where each element sits in its area and the
// size of its look. Track header controls are placed from the track's top
// left corner, the project buttons from the top left corner of the header
// column, the zoom and scale buttons from a display's lower right corner
// and the channel buttons and time edits from display 1's lower left.
struct DefaultElement {
  LONG id;
  RECT position;
  LONG width, height;  // the look (part 0)
};

const DefaultElement kDefaultSkin[] = {
    // Track header: name, menu and devices, then the switches, the faders.
    {SKIN_TRACKINFO_BUTTON, {2, 2, 100, 16}, 98, 14},
    {SKIN_TRACKTYPE_BUTTON, {102, 2, 118, 16}, 16, 14},
    {SKIN_RECORDDEVICE_BUTTON, {120, 2, 138, 16}, 18, 14},
    {SKIN_PLAYDEVICE_BUTTON, {140, 2, 158, 16}, 18, 14},
    {SKIN_MUTE_BUTTON, {2, 18, 20, 32}, 18, 14},
    {SKIN_SOLO_BUTTON, {22, 18, 40, 32}, 18, 14},
    {SKIN_RECORD_BUTTON, {42, 18, 60, 32}, 18, 14},
    {SKIN_LOCK_BUTTON, {62, 18, 80, 32}, 18, 14},
    {SKIN_VOLUMECURVES_BUTTON, {82, 18, 100, 32}, 18, 14},
    {SKIN_PANCURVES_BUTTON, {102, 18, 120, 32}, 18, 14},
    {SKIN_VOLUME_FADER, {2, 36, 110, 46}, 108, 10},
    {SKIN_PAN_FADER, {2, 36, 110, 46}, 108, 10},
    {SKIN_VOLUME_FADERHANDLE, {0, 0, 8, 10}, 8, 10},
    {SKIN_PAN_FADERHANDLE, {0, 0, 8, 10}, 8, 10},
    {SKIN_VOLUME_FADERVALUE, {112, 34, 158, 48}, 46, 14},
    {SKIN_PAN_FADERVALUE, {112, 34, 158, 48}, 46, 14},
    {SKIN_PEAKMETER_UPPER, {2, 72, 158, 76}, 156, 4},
    {SKIN_PEAKMETER_LOWER, {2, 77, 158, 81}, 156, 4},
    {SKIN_PEAKMETER_SCALE, {2, 70, 158, 82}, 156, 12},
    // The header column and the bars.
    {SKIN_TRACK_TILE, {0, 0, 160, 40}, 160, 40},
    {SKIN_TOP_MARKERTILE, {0, 0, 16, 20}, 16, 20},
    {SKIN_BOTTOM_LEFTCORNER, {0, 0, 16, 12}, 16, 12},
    {SKIN_BOTTOM_TILE, {0, 0, 16, 12}, 16, 12},
    // Project buttons above the track headers.
    {SKIN_LOADSTATUS1_BUTTON, {2, 1, 10, 10}, 8, 9},
    {SKIN_LOADSTATUS1_BUTTON + 1, {11, 1, 19, 10}, 8, 9},
    {SKIN_LOADSTATUS1_BUTTON + 2, {20, 1, 28, 10}, 8, 9},
    {SKIN_LOADSTATUS1_BUTTON + 3, {29, 1, 37, 10}, 8, 9},
    {SKIN_LOADZOOM1_BUTTON, {40, 1, 48, 10}, 8, 9},
    {SKIN_LOADZOOM1_BUTTON + 1, {49, 1, 57, 10}, 8, 9},
    {SKIN_LOADZOOM1_BUTTON + 2, {58, 1, 66, 10}, 8, 9},
    {SKIN_LOADZOOM1_BUTTON + 3, {67, 1, 75, 10}, 8, 9},
    {SKIN_MULTICARD_BUTTON, {78, 1, 90, 10}, 12, 9},
    {SKIN_MARKERS_BUTTON, {92, 1, 104, 10}, 12, 9},
    {SKIN_GRID_BUTTON, {106, 1, 118, 10}, 12, 9},
    {SKIN_LOCKMARKERS_BUTTON, {120, 1, 132, 10}, 12, 9},
    {SKIN_GLOBALMUTE_BUTTON, {2, 11, 20, 19}, 18, 8},
    {SKIN_GLOBALSOLO_BUTTON, {22, 11, 40, 19}, 18, 8},
    {SKIN_GLOBALMIXFX_BUTTON, {42, 11, 60, 19}, 18, 8},
    {SKIN_HIDE_BUSSES, {62, 11, 80, 19}, 18, 8},
    // A display's lower right corner: zoom buttons and scale areas.
    {SKIN_VZOOMMENU_BUTTON, {-12, -60, 0, -48}, 12, 12},
    {SKIN_VZOOMIN_BUTTON, {-12, -48, 0, -36}, 12, 12},
    {SKIN_VZOOMOUT_BUTTON, {-12, -36, 0, -24}, 12, 12},
    {SKIN_HZOOMMENU_BUTTON, {-48, -12, -36, 0}, 12, 12},
    {SKIN_HZOOMIN_BUTTON, {-36, -12, -24, 0}, 12, 12},
    {SKIN_HZOOMOUT_BUTTON, {-24, -12, -12, 0}, 12, 12},
    // Display 1's lower left: the channel buttons of wave projects.
    {SKIN_BYPASS_LEFT, {0, -12, 12, 0}, 12, 12},
    {SKIN_BYPASS_RIGHT, {12, -12, 24, 0}, 12, 12},
    // Each display's top left: the first time edit window.
    {SKIN_TIME_EDIT, {4, 2, 76, 18}, 72, 16},
};

void ClearRecord() {
  std::memset(&gSkin, 0, sizeof gSkin);
  gSkin.as_TextColourGlobal = RGB(235, 235, 235);
  gSkin.as_TrackGapColours[0] = kSkinNoColour;
  gSkin.as_TrackGapColours[1] = RGB(111, 113, 115);
  gSkin.as_TrackGapColours[2] = RGB(154, 158, 163);
  gSkin.as_TrackGapColours[3] = RGB(63, 65, 67);
  gSkin.as_TrackSelectColour = RGB(255, 0, 0);
  gSkin.as_TooltipColours[0] = gSkin.as_TooltipColours[1] = kSkinNoColour;
  for (auto& skin : gSkin.as_Elements)
    for (SkinElement& e : skin) e.se_TextColour = kSkinNoColour;
  gLoaded = true;
}

LONG Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

ArrangementSkin& GetArrangementSkin() {
  if (!gLoaded) LoadDefaultArrangementSkin();
  return gSkin;
}

void LoadDefaultArrangementSkin() {
  ClearRecord();
  for (const DefaultElement& d : kDefaultSkin) {
    SkinElement& e = gSkin.as_Elements[0][d.id];
    e.se_Position = d.position;
    e.se_Parts[0] = RECT{0, 0, d.width, d.height};
  }
  gSkin.as_TrackHeightMinimized = 20;
  gSkin.as_TrackHeightInitial = 80;
}

void FreeArrangementSkin() { ClearRecord(); }

SkinElement* GetSkinElement(LONG id, LONG skin) {
  if (id < 1 || id > kSkinElementIds || skin < 0 || skin >= kSkinCount) return nullptr;
  return &GetArrangementSkin().as_Elements[skin][id];
}

bool IsSkinElementDefined(const SkinElement* e) {
  if (!e) return false;
  for (int part = 0; part < 3; ++part)
    if (e->se_Parts[part].right != e->se_Parts[part].left || e->se_Parts[part].bottom != e->se_Parts[part].top)
      return true;
  return e->se_Position.left != 0 || e->se_Position.top != 0 || e->se_Position.right != 0;
}

LONG GetSkinPartHeight(LONG id, LONG part, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e && part >= 0 && part < 4 ? Height(e->se_Parts[part]) : 0;
}

LONG GetSkinPartSpan(LONG id, LONG part, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e && part >= 0 && part < 4 ? e->se_Parts[part].right - e->se_Parts[part].left : 0;
}

void GetSkinElementRect(LONG id, RECT* out, LONG x, LONG y, LONG skin) {
  if (!out) return;
  const SkinElement* e = GetSkinElement(id, skin);
  if (!e) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  const RECT& p = e->se_Position;
  *out = RECT{p.left + x, p.top + y, p.right + x, p.bottom + y};
}

void GetSkinTextRect(LONG id, RECT* out, LONG x, LONG y, LONG skin) {
  if (!out) return;
  const SkinElement* e = GetSkinElement(id, skin);
  if (!e) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  const RECT& t = e->se_TextRect;
  *out = RECT{t.left + x, t.top + y, t.right + x, t.bottom + y};
}

LONG GetSkinHideY(LONG id, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e ? e->se_HideY : 0;
}

LONG GetMinimizedTrackHeight() { return GetArrangementSkin().as_TrackHeightMinimized; }
LONG GetInitialTrackHeight() { return GetArrangementSkin().as_TrackHeightInitial; }

LONG GetTopBarHeight() { return GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0) + (HasTrackGapLine() ? 1 : 0); }
LONG GetBottomBarHeight() { return GetSkinPartHeight(SKIN_BOTTOM_LEFTCORNER, 0, 0); }
bool HasTrackGapLine() { return GetArrangementSkin().as_TrackGapColours[0] != kSkinNoColour; }

LONG ChooseTrackSkin(LONG height, LONG id) {
  const ArrangementSkin& skin = GetArrangementSkin();
  for (LONG n = 4; n >= 1; --n)
    if (height < skin.as_TrackHeightSkin[n - 1] && (id == 0 || IsSkinElementDefined(GetSkinElement(id, n)))) return n;
  return 0;
}

void LayoutTrackButton(const SkinElement* e, HeaderButton* button, LONG id, LONG x, LONG y, LONG b) {
  if (!e || !button) return;
  button->hb_Element = id;
  button->hb_X = x + e->se_Position.left;
  button->hb_Width = e->se_Position.right - e->se_Position.left;
  button->hb_Y = y + e->se_Position.top;
  button->hb_Height = e->se_Position.bottom - e->se_Position.top;
  if (id == SKIN_VOLUME_FADER) button->hb_HandleWidth = GetSkinPartSpan(SKIN_VOLUME_FADERHANDLE, 0, 0);
  if (id == SKIN_PAN_FADER) button->hb_HandleWidth = GetSkinPartSpan(SKIN_PAN_FADERHANDLE, 0, 0);
  if (b == -1) return;
  // A value field hides with its fader.
  const SkinElement* limitOf = e;
  if (id == SKIN_VOLUME_FADERVALUE || id == SKIN_PAN_FADERVALUE) {
    const SkinElement* fader =
        GetSkinElement(id == SKIN_VOLUME_FADERVALUE ? SKIN_VOLUME_FADER : SKIN_PAN_FADER, button->hb_Skin);
    if (IsSkinElementDefined(fader)) limitOf = fader;
  }
  const LONG limit = limitOf->se_HideY ? limitOf->se_HideY : limitOf->se_Position.bottom;
  if (b < y + limit) button->hb_Height = 0;
}

void PlaceTrackButton(HeaderButton* button, LONG id, LONG x, LONG y, LONG b) {
  if (!button) return;
  button->hb_Skin = b > 0 ? ChooseTrackSkin(b - y, id) : 0;
  const SkinElement* e = GetSkinElement(id, button->hb_Skin);
  if (!IsSkinElementDefined(e)) {
    button->hb_Element = 0;
    button->hb_Height = 0;
    return;
  }
  LayoutTrackButton(e, button, id, x, y, b);
}
