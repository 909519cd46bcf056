/*
 * Holds the one skin record of the program, fills it from a built-in table or from "vip.ini", and
 * answers questions of geometry, colour and drawing from it. The first access through
 * GetArrangementSkin loads the built-in skin if nothing else has filled the record.
 * PlaceTrackButton chooses a skin by track height and stores element id, skin number and place in
 * a HeaderButton; DrawSkinButton later finds the same element again from those numbers. Each load
 * or free clears the record first, so element and bitmap pointers should not be kept across one.
 */
#include "trelvo/skin/ArrangementSkin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Shapes.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinLayout.h"

namespace {

ArrangementSkin gSkin;
// Set by ClearRecord, so it means "the record has been set up", not "a skin file was read".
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

// In each row the look is as large as the position. The rows name no pictures, so this skin places
// controls but the bitmap drawing below has nothing to draw. Negative coordinates count back from
// a right or lower edge. The volume and pan faders share one place, as do their value fields.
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
  // The bitmap list has to be freed before the record is overwritten, since the assignment below
  // wipes the only reference to it.
  FreeSkinBitmapList(&gSkin.as_Bitmaps);
  gSkin = ArrangementSkin{};
  gSkin.as_TextColourGlobal = RGB(235, 235, 235);
  // Without a colour here HasTrackGapLine is false and the top bar gets no extra line.
  gSkin.as_TrackGapColours[0] = kSkinNoColour;
  gSkin.as_TrackGapColours[1] = RGB(111, 113, 115);
  gSkin.as_TrackGapColours[2] = RGB(154, 158, 163);
  gSkin.as_TrackGapColours[3] = RGB(63, 65, 67);
  gSkin.as_TrackSelectColour = RGB(255, 0, 0);
  gSkin.as_TooltipColours[0] = gSkin.as_TooltipColours[1] = kSkinNoColour;
  // The zero left by the reset would mean black, so "no colour" has to be written into every
  // element of all skins.
  for (auto& skin : gSkin.as_Elements)
    for (SkinElement& e : skin) e.se_TextColour = kSkinNoColour;
  // Set before a loader fills the record, so a lookup made during loading sees the record being
  // filled and does not start the default load.
  gLoaded = true;
}

LONG Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// The reference is to the same object for the whole run; a later load changes its contents in
// place.
ArrangementSkin& GetArrangementSkin() {
  if (!gLoaded) LoadDefaultArrangementSkin();
  return gSkin;
}

// Fills only skin 0 and look 0. The height limits of the alternative skins stay 0, so
// ChooseTrackSkin returns 0 for every track height that is not negative.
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

// The record counts as loaded afterwards, so lookups find empty elements and the built-in skin
// does not come back until a load function is called.
void FreeArrangementSkin() { ClearRecord(); }

// The bounds match the array, whose index 0 is unused. The range test comes first, so a bad id or
// skin does not trigger the default load.
SkinElement* GetSkinElement(LONG id, LONG skin) {
  if (id < 1 || id > kSkinElementIds || skin < 0 || skin >= kSkinCount) return nullptr;
  return &GetArrangementSkin().as_Elements[skin][id];
}

// Defined means that one of the looks 0 to 2 has a width or height, or that the position has a
// left, top or right other than 0. Look 3 or a bottom coordinate alone is not enough.
bool IsSkinElementDefined(const SkinElement* e) {
  if (!e) return false;
  for (int part = 0; part < 3; ++part)
    if (e->se_Parts[part].right != e->se_Parts[part].left || e->se_Parts[part].bottom != e->se_Parts[part].top)
      return true;
  return e->se_Position.left != 0 || e->se_Position.top != 0 || e->se_Position.right != 0;
}

// 0 for an unknown element or a look outside 0 to 3, which the bar heights below simply take as no
// height.
LONG GetSkinPartHeight(LONG id, LONG part, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e && part >= 0 && part < 4 ? Height(e->se_Parts[part]) : 0;
}

LONG GetSkinPartSpan(LONG id, LONG part, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e && part >= 0 && part < 4 ? e->se_Parts[part].right - e->se_Parts[part].left : 0;
}

// For the built-in vertical zoom-in button, {-12, -48, 0, -36}, and a corner at (500, 300) this
// gives {488, 252, 500, 264}.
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
  // An element without a text rectangle gives an empty rectangle at (x, y), while an unknown
  // element gives one at (0, 0).
  const RECT& t = e->se_TextRect;
  *out = RECT{t.left + x, t.top + y, t.right + x, t.bottom + y};
}

// The stored value as it is: 0 means that no limit was given, and LayoutTrackButton then uses the
// position's bottom.
LONG GetSkinHideY(LONG id, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e ? e->se_HideY : 0;
}

LONG GetMinimizedTrackHeight() { return GetArrangementSkin().as_TrackHeightMinimized; }
LONG GetInitialTrackHeight() { return GetArrangementSkin().as_TrackHeightInitial; }

// One pixel is added for the gap line when it has a colour. The built-in skin has none, so its top
// bar is 20 high.
LONG GetTopBarHeight() { return GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0) + (HasTrackGapLine() ? 1 : 0); }
LONG GetBottomBarHeight() { return GetSkinPartHeight(SKIN_BOTTOM_LEFTCORNER, 0, 0); }
bool HasTrackGapLine() { return GetArrangementSkin().as_TrackGapColours[0] != kSkinNoColour; }

// Skins are tried from 4 down to 1, and the first whose limit lies above the height wins. With the
// limits 60, 40, 0, 0 a height of 30 gives skin 2, 50 gives 1 and 60 gives 0. If skin 2 does not
// define the element, height 30 falls back to skin 1. An id of 0 asks for the skin alone, without
// the element test.
LONG ChooseTrackSkin(LONG height, LONG id) {
  const ArrangementSkin& skin = GetArrangementSkin();
  for (LONG n = 4; n >= 1; --n)
    if (height < skin.as_TrackHeightSkin[n - 1] && (id == 0 || IsSkinElementDefined(GetSkinElement(id, n)))) return n;
  return 0;
}

// Sets only the place, the element id and, for faders, the handle width; text, state and values
// stay as they were. hb_Skin must already be set, since the fader of a value field is looked up in
// that skin.
void LayoutTrackButton(const SkinElement* e, HeaderButton* button, LONG id, LONG x, LONG y, LONG b) {
  if (!e || !button) return;
  button->hb_Element = id;
  button->hb_X = x + e->se_Position.left;
  button->hb_Width = e->se_Position.right - e->se_Position.left;
  button->hb_Y = y + e->se_Position.top;
  button->hb_Height = e->se_Position.bottom - e->se_Position.top;
  // The handle is measured in skin 0 whatever skin the button uses.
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
  // A built-in mute button has its bottom at 32, so in a track starting at y = 100 it is hidden
  // for b = 131 and shown for b = 132. A volume value ends at 48 but takes its fader's 46, so both
  // appear and vanish together.
  const LONG limit = limitOf->se_HideY ? limitOf->se_HideY : limitOf->se_Position.bottom;
  // Only the height is cleared; the element id stays, unlike for an undefined element in
  // PlaceTrackButton.
  if (b < y + limit) button->hb_Height = 0;
}

void PlaceTrackButton(HeaderButton* button, LONG id, LONG x, LONG y, LONG b) {
  if (!button) return;
  // Has to come before LayoutTrackButton, which reads hb_Skin. With b at 0 or below, -1 included,
  // there is no track height to judge by and the base skin is used.
  button->hb_Skin = b > 0 ? ChooseTrackSkin(b - y, id) : 0;
  const SkinElement* e = GetSkinElement(id, button->hb_Skin);
  // ChooseTrackSkin returns an alternative only if it defines the element, so this is reached when
  // the base skin lacks it too.
  if (!IsSkinElementDefined(e)) {
    button->hb_Element = 0;
    button->hb_Height = 0;
    return;
  }
  LayoutTrackButton(e, button, id, x, y, b);
}

#define SKIN_ROW(name, id) {id, 1, name, nullptr, 0, nullptr}
// Each row carries its own id, so the rows need not follow id order. The ids have to agree with
// the SKIN_ constants, by which the rest of the code looks the elements up.
const SctrlCtrlInfo ArrangementSkinTable[] = {
    {-1, 0, "", nullptr, 0, nullptr},
    SKIN_ROW("VOLUME_FADER", 1), SKIN_ROW("PAN_FADER", 2), SKIN_ROW("PEAK_METER", 3),
    SKIN_ROW("TRACKINFO_BUTTON", 4), SKIN_ROW("MUTE_BUTTON", 5), SKIN_ROW("SOLO_BUTTON", 6),
    SKIN_ROW("LOCK_BUTTON", 7), SKIN_ROW("VOLUMECURVES_BUTTON", 8), SKIN_ROW("PANCURVES_BUTTON", 9),
    SKIN_ROW("RECORD_BUTTON", 10), SKIN_ROW("MULTICARD_BUTTON", 11), SKIN_ROW("SURROUND_BUTTON", 12),
    SKIN_ROW("MARKERS_BUTTON", 13), SKIN_ROW("GRID_BUTTON", 82), SKIN_ROW("GLOBALMUTE_BUTTON", 83),
    SKIN_ROW("GLOBALSOLO_BUTTON", 84), SKIN_ROW("GLOBALMIXFX_BUTTON", 85), SKIN_ROW("BYPASS_LEFT", 86),
    SKIN_ROW("BYPASS_RIGHT", 87), SKIN_ROW("HIDE_BUSSES", 88), SKIN_ROW("LOCKMARKERS_BUTTON", 14),
    SKIN_ROW("VZOOMIN_BUTTON", 15), SKIN_ROW("VZOOMOUT_BUTTON", 16), SKIN_ROW("VZOOMMENU_BUTTON", 62),
    SKIN_ROW("HZOOMIN_BUTTON", 17), SKIN_ROW("HZOOMOUT_BUTTON", 18), SKIN_ROW("HZOOMMENU_BUTTON", 61),
    SKIN_ROW("TRACKLEFT_TILE", 19), SKIN_ROW("TRACKLEFT_UPPEREND", 20), SKIN_ROW("TRACKLEFT_LOWEREND", 21),
    SKIN_ROW("TRACKRIGHT_TILE", 19), SKIN_ROW("TRACKRIGHT_UPPEREND", 20), SKIN_ROW("TRACKRIGHT_LOWEREND", 21),
    SKIN_ROW("VOLUME_FADERHANDLE", 22), SKIN_ROW("PAN_FADERHANDLE", 23), SKIN_ROW("TOP_LEFTCORNER", 24),
    SKIN_ROW("TOP_LEFTGRIDFILL", 25), SKIN_ROW("TOP_LEFTMARKERSTART", 26), SKIN_ROW("TOP_MARKERTILE", 27),
    SKIN_ROW("TOP_RIGHTCORNER", 28), SKIN_ROW("TRACKTYPE_BUTTON", 32), SKIN_ROW("PEAKMETER_UPPER", 29),
    SKIN_ROW("PEAKMETER_LOWER", 30), SKIN_ROW("PEAKMETER_SCALE", 31), SKIN_ROW("BOTTOM_LEFTCORNER", 33),
    SKIN_ROW("BOTTOM_TILE", 34), SKIN_ROW("BOTTOM_RIGHTCORNER", 35), SKIN_ROW("LOADSTATUS1_BUTTON", 44),
    SKIN_ROW("LOADSTATUS2_BUTTON", 45), SKIN_ROW("LOADSTATUS3_BUTTON", 46), SKIN_ROW("LOADSTATUS4_BUTTON", 47),
    SKIN_ROW("LOADZOOM1_BUTTON", 48), SKIN_ROW("LOADZOOM2_BUTTON", 49), SKIN_ROW("LOADZOOM3_BUTTON", 50),
    SKIN_ROW("LOADZOOM4_BUTTON", 51), SKIN_ROW("HSCROLLBAR", 52), SKIN_ROW("VSCROLLBAR", 53),
    SKIN_ROW("VSCROLL_UPPEREND", 54), SKIN_ROW("VSCROLL_LOWEREND", 56), SKIN_ROW("HSCROLL_RIGHTEND", 58),
    SKIN_ROW("VOLUME_FADERVALUE", 59), SKIN_ROW("PAN_FADERVALUE", 60), SKIN_ROW("MARKER_NORMAL", 36),
    SKIN_ROW("MARKER_PAUSE", 37), SKIN_ROW("MARKER_INDEX", 63), SKIN_ROW("MARKER_SUBINDEX", 64),
    SKIN_ROW("MARKER_PUNCHIN", 38), SKIN_ROW("MARKER_PUNCHOUT", 39), SKIN_ROW("PLAYDEVICE_BUTTON", 65),
    SKIN_ROW("RECORDDEVICE_BUTTON", 66), SKIN_ROW("PLUGINS_BUTTON", 67), SKIN_ROW("PLUGIN_SLOT1", 68),
    SKIN_ROW("TIME_EDIT", 69), SKIN_ROW("MIXER_BUTTON", 70),
    {0, 0, nullptr, nullptr, 0, nullptr},
};
#undef SKIN_ROW

// An empty or null folder means the bitmap folder. With the folder "skins" and the chosen skin
// "Dark" the file is "skins/Dark/vip.ini".
int LoadArrangementSkin(const char* folder) {
  std::string dir = folder && *folder ? folder : GetBitmapFolder();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (g_Settings.VIPSkin[0]) dir += std::string(g_Settings.VIPSkin) + "/";
  // Without a readable layout file the built-in skin stays: the project
  // windows place their controls from it.
  std::string text;
  if (FILE* f = std::fopen((dir + "vip.ini").c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    // Reading stops once the text has passed the limit, by at most one buffer, which is enough for
    // the size test below to reject it.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= static_cast<size_t>(kLayoutMaxBytes))
      text.append(buffer, n);
    std::fclose(f);
  }
  // A missing, empty or oversized file also replaces a skin loaded earlier by the built-in one.
  if (text.empty() || text.size() > static_cast<size_t>(kLayoutMaxBytes)) {
    LoadDefaultArrangementSkin();
    return 0;
  }
  // The order matters: ClearRecord resets the bitmap list, so the list is set up after it, and the
  // layout is applied last because its pictures are loaded through that list. Nothing of the
  // built-in skin remains underneath: what the file does not give stays empty.
  ClearRecord();
  InitSkinBitmapList(&gSkin.as_Bitmaps, dir.c_str());
  return ApplyLayoutText(nullptr, ArrangementSkinTable, text.data(), static_cast<long>(text.size()), &gSkin);
}

// The picture goes into the record's list, which ClearRecord frees, so it lasts only until the
// next load or free.
SkinBitmap* LoadArrangementBitmap(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  return LoadSkinBitmap(&GetArrangementSkin().as_Bitmaps, fileName, 0);
}

void LoadArrangementColours() { LoadSkinColors(); }

// Either pointer may be null. A colour that the skin does not give comes back as kSkinNoColour,
// which the caller has to test for.
void GetTooltipColours(COLORREF* colour2, COLORREF* colour3) {
  const ArrangementSkin& skin = GetArrangementSkin();
  if (colour2) *colour2 = skin.as_TooltipColours[0];
  if (colour3) *colour3 = skin.as_TooltipColours[1];
}

// The element's own colour in skin 0 comes first, then fixed colours for the horizontal scroll bar
// and the value fields, then the global one. The fixed ones therefore do not follow a skin's
// global text colour.
COLORREF GetSkinTextColour(LONG id) {
  const ArrangementSkin& skin = GetArrangementSkin();
  if (id < 0) return skin.as_TextColourGlobal;
  if (const SkinElement* e = GetSkinElement(id, 0); e && e->se_TextColour != kSkinNoColour) return e->se_TextColour;
  if (id == SKIN_HSCROLLBAR || id == SKIN_HSCROLL_RIGHTEND) return RGB(0, 0, 0);
  if (id == SKIN_VOLUME_FADERVALUE || id == SKIN_PAN_FADERVALUE) return RGB(235, 235, 235);
  return skin.as_TextColourGlobal;
}

bool HasSkinPartBitmap(LONG id, LONG part, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e && part >= 0 && part < 4 && e->se_Bitmaps[part];
}

namespace {
// Gives the element only if the look has a picture, so the drawing functions below can index
// se_Bitmaps and se_Parts without further tests.
const SkinElement* Look(LONG id, LONG part, LONG skin) {
  const SkinElement* e = GetSkinElement(id, skin);
  return e && part >= 0 && part < 4 && e->se_Bitmaps[part] ? e : nullptr;
}
}  // namespace

void DrawSkinPart(LONG id, LONG part, HDC dc, LONG x, LONG y, LONG skin) {
  const SkinElement* e = Look(id, part, skin);
  if (!e || !dc) return;
  DrawSkinBitmap(e->se_Bitmaps[part], dc, x + e->se_Position.left, y + e->se_Position.top, &e->se_Parts[part],
                 SKIN_DRAW_UNSCALED);
}

void DrawSkinPartClipped(LONG id, LONG part, HDC dc, LONG x, LONG y, LONG l, LONG r, int transparent) {
  const SkinElement* e = Look(id, part, 0);
  if (!e || !dc) return;
  RECT src = e->se_Parts[part];
  LONG at = x + e->se_Position.left;
  // Cutting on the left moves source and target by the same amount. A look 20 wide at 10, cut to
  // 15 .. 25, starts at source column 5; the right cut then ends it at 15, and columns 5 to 15
  // land on 15 to 25.
  if (at < l) {
    src.left += l - at;
    at = l;
  }
  if (r < src.right + at - src.left) src.right = src.left + r - at;
  // Nothing of the look lies between l and r.
  if (src.left >= src.right) return;
  DrawSkinBitmap(e->se_Bitmaps[part], dc, at, y + e->se_Position.top, &src,
                 transparent ? SKIN_DRAW_UNSCALED | SKIN_DRAW_TRANSPARENT : SKIN_DRAW_UNSCALED);
}

// The coordinates are final: unlike in DrawSkinPart, the element's position is not added. The same
// holds for TileSkinPartColumn.
void TileSkinPartRow(HDC dc, LONG id, LONG part, LONG xFrom, LONG xTo, LONG y) {
  const SkinElement* e = Look(id, part, 0);
  if (!e || !dc) return;
  TileSkinBitmapRow(e->se_Bitmaps[part], dc, xFrom, xTo, y, &e->se_Parts[part]);
}

void TileSkinPartColumn(HDC dc, LONG id, LONG part, LONG x, LONG yFrom, LONG yTo) {
  const SkinElement* e = Look(id, part, 0);
  if (!e || !dc) return;
  const RECT& p = e->se_Parts[part];
  const LONG hp = p.bottom - p.top;
  // A look without height would never advance the loop below.
  if (hp <= 0 || yFrom >= yTo) return;
  // A look 40 high tiled from 0 to 100 is drawn at 0, 40 and 80, the last copy only 20 high.
  for (LONG y = yFrom; y < yTo; y += hp) {
    RECT src = p;
    if (y + hp > yTo) src.bottom = src.top + (yTo - y);  // the last copy ends at yTo
    DrawSkinBitmap(e->se_Bitmaps[part], dc, x, y, &src, SKIN_DRAW_UNSCALED);
  }
}

const char* SkinButtonLabel(LONG label) {
  static const char kLabels[11][10] = {"Pos", "Len", "End", "Mouse", "SrcIn", "SrcOut",
                                       "DstIn", "DstOut", "Mixer", "SrcPos", "DstPos"};
  // The upper bound belongs to the array size above; both have to change together. The text is
  // static and must not be freed.
  return label >= 0 && label <= 10 ? kLabels[label] : nullptr;
}

// hb_X and hb_Y already contain the element's position, so it is not added again. The height is
// not tested before the picture is drawn; a caller has to leave out buttons hidden with a height
// of 0.
bool DrawSkinButton(const ProjektInfo* project, const HeaderButton* b, HDC dc, LONG part) {
  if (!b || !dc) return false;
  const SkinElement* e = GetSkinElement(b->hb_Element, b->hb_Skin);
  if (!e || !IsSkinElementDefined(e)) return false;
  // A mute button without a picture for look 2 shows look 1 instead.
  if (b->hb_Element == SKIN_MUTE_BUTTON && part == 2 && !e->se_Bitmaps[2]) part = 1;
  // A missing picture is no failure: the text is still drawn and the result is true.
  if (part >= 0 && part < 4 && e->se_Bitmaps[part])
    DrawSkinBitmap(e->se_Bitmaps[part], dc, b->hb_X, b->hb_Y, &e->se_Parts[part], SKIN_DRAW_UNSCALED);
  if (!b->hb_Text[0] || b->hb_Element == SKIN_VOLUME_FADER || b->hb_Element == SKIN_PAN_FADER) return true;
  RECT t = e->se_TextRect;
  // The text rectangle is given in the coordinates of the area and is made relative to the button
  // here: with the position at (102, 2), {104, 3, 116, 15} becomes {2, 1, 14, 13}. Without one the
  // text gets the whole button.
  if (t.left || t.right)
    t = RECT{t.left - e->se_Position.left, t.top - e->se_Position.top, t.right - e->se_Position.left,
             t.bottom - e->se_Position.top};
  else
    t = RECT{0, 0, b->hb_Width, b->hb_Height};
  const COLORREF colour = GetSkinTextColour(b->hb_Element);
  const LONG width = t.right - t.left;
  if (b->hb_Flags & (1u << 6)) {
    // A value field: the value ends at the rectangle's right edge, the label
    // stands at its left.
    DrawClippedText(project, dc, b->hb_X + t.left, b->hb_Y + t.top, b->hb_Text, width, t.bottom - t.top, colour,
                    LT_SMALL | LT_RIGHT);
    if (const char* label = SkinButtonLabel(b->hb_Label))
      DrawClippedText(project, dc, b->hb_X + 2, b->hb_Y, label, b->hb_Width, b->hb_Height, colour, LT_SMALL);
  } else {
    DrawClippedText(project, dc, b->hb_X + t.left, b->hb_Y + t.top, b->hb_Text, width, t.bottom - t.top, colour,
                    (b->hb_Flags & (1u << 19)) ? static_cast<DWORD>(LT_CENTRE) : 0u);
  }
  return true;
}
