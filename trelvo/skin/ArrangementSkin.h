// The arrangement skin: one program-wide record of the element geometry of
// the project windows (track header controls, the bars above and below each
// display, the header column), its lookups and measures, the choice of an
// alternative skin by track height and the placing of one header button.
// Until a layout file is read the record holds the built-in default skin.
#pragma once

#include "host/base/Types.h"
#include "trelvo/skin/SkinBitmaps.h"

struct ProjektInfo;
struct SctrlCtrlInfo;

// Element ids (the section names of the skin's layout file).
enum : LONG {
  SKIN_VOLUME_FADER = 1,
  SKIN_PAN_FADER = 2,
  SKIN_PEAK_METER = 3,
  SKIN_TRACKINFO_BUTTON = 4,
  SKIN_MUTE_BUTTON = 5,
  SKIN_SOLO_BUTTON = 6,
  SKIN_LOCK_BUTTON = 7,
  SKIN_VOLUMECURVES_BUTTON = 8,
  SKIN_PANCURVES_BUTTON = 9,
  SKIN_RECORD_BUTTON = 10,
  SKIN_MULTICARD_BUTTON = 11,
  SKIN_SURROUND_BUTTON = 12,
  SKIN_MARKERS_BUTTON = 13,
  SKIN_LOCKMARKERS_BUTTON = 14,
  SKIN_VZOOMIN_BUTTON = 15,
  SKIN_VZOOMOUT_BUTTON = 16,
  SKIN_HZOOMIN_BUTTON = 17,
  SKIN_HZOOMOUT_BUTTON = 18,
  SKIN_TRACK_TILE = 19,
  SKIN_TRACK_UPPEREND = 20,
  SKIN_TRACK_LOWEREND = 21,
  SKIN_VOLUME_FADERHANDLE = 22,
  SKIN_PAN_FADERHANDLE = 23,
  SKIN_TOP_LEFTCORNER = 24,
  SKIN_TOP_LEFTGRIDFILL = 25,
  SKIN_TOP_LEFTMARKERSTART = 26,
  SKIN_TOP_MARKERTILE = 27,
  SKIN_TOP_RIGHTCORNER = 28,
  SKIN_PEAKMETER_UPPER = 29,
  SKIN_PEAKMETER_LOWER = 30,
  SKIN_PEAKMETER_SCALE = 31,
  SKIN_TRACKTYPE_BUTTON = 32,
  SKIN_BOTTOM_LEFTCORNER = 33,
  SKIN_BOTTOM_TILE = 34,
  SKIN_BOTTOM_RIGHTCORNER = 35,
  SKIN_MARKER_NORMAL = 36,
  SKIN_MARKER_PAUSE = 37,
  SKIN_MARKER_PUNCHIN = 38,
  SKIN_MARKER_PUNCHOUT = 39,
  SKIN_LOADSTATUS1_BUTTON = 44,  // to 47
  SKIN_LOADZOOM1_BUTTON = 48,    // to 51
  SKIN_HSCROLLBAR = 52,
  SKIN_VSCROLLBAR = 53,
  SKIN_VSCROLL_UPPEREND = 54,
  SKIN_VSCROLL_LOWEREND = 56,
  SKIN_HSCROLL_RIGHTEND = 58,
  SKIN_VOLUME_FADERVALUE = 59,
  SKIN_PAN_FADERVALUE = 60,
  SKIN_HZOOMMENU_BUTTON = 61,
  SKIN_VZOOMMENU_BUTTON = 62,
  SKIN_MARKER_INDEX = 63,
  SKIN_MARKER_SUBINDEX = 64,
  SKIN_PLAYDEVICE_BUTTON = 65,
  SKIN_RECORDDEVICE_BUTTON = 66,
  SKIN_PLUGINS_BUTTON = 67,
  SKIN_PLUGIN_SLOT1 = 68,
  SKIN_TIME_EDIT = 69,
  SKIN_MIXER_BUTTON = 70,
  SKIN_GRID_BUTTON = 82,
  SKIN_GLOBALMUTE_BUTTON = 83,
  SKIN_GLOBALSOLO_BUTTON = 84,
  SKIN_GLOBALMIXFX_BUTTON = 85,
  SKIN_BYPASS_LEFT = 86,
  SKIN_BYPASS_RIGHT = 87,
  SKIN_HIDE_BUSSES = 88,
};
constexpr LONG kSkinElementIds = 89;  // ids 1 to 89
constexpr LONG kSkinCount = 5;        // skin 0 and the alternatives 1 to 4
constexpr COLORREF kSkinNoColour = 0xFFFFFFFF;

// One element of one skin; all zero until it is given.
struct SkinElement {
  SkinBitmap* se_Bitmaps[4];  // the looks: 0 normal, 1 pressed or lit, 2 and 3 as the element uses them
  RECT se_Parts[4];        // the part of the bitmap that is each look
  RECT se_Position;        // relative to the origin of its area
  RECT se_TextRect;        // where a button's text goes, same coordinates
  LONG se_HideY;           // hidden in a track lower than this (0: the position's bottom)
  DWORD se_Flags;          // bit 0 visual group 0, bit 1 visual group 1
  COLORREF se_TextColour;  // kSkinNoColour: none
};

struct ArrangementSkin {
  SkinBitmapList as_Bitmaps;                                 // the looks' pictures, on the skin folder
  SkinElement as_Elements[kSkinCount][kSkinElementIds + 1];  // [skin][id]; id 0 unused
  LONG as_TrackHeightSkin[4];                                // "trackheight_skin1" to "trackheight_skin4"
  LONG as_TrackHeightMinimized;
  LONG as_TrackHeightInitial;
  COLORREF as_TextColourGlobal;
  COLORREF as_TrackGapColours[4];  // kSkinNoColour: none
  COLORREF as_TrackSelectColour;
  COLORREF as_TooltipColours[2];
};

// A header control of a project window or of a track header.
struct HeaderButton {
  LONG hb_X, hb_Width, hb_Y, hb_Height;  // a height of 0 or less: absent
  LONG hb_Element;                       // skin element id, 0: no button
  LONG hb_Skin;
  DWORD hb_State;  // 0x1 pressed, 0x2 lit
  char hb_Text[32];
  LONG hb_Label;
  DWORD hb_Flags;       // bit 6 value field with label, bit 19 centred text
  LONG hb_HandleWidth;  // faders: the width of the handle
  // Faders: value range, step and page.
  LONG hb_Minimum, hb_Maximum, hb_Step, hb_Page, hb_Value;
  LONG hb_TipId;  // the tool-tip region of the control, 0: none
};

// The sections of the skin's layout file "vip.ini" and their element ids
// (the TRACKRIGHT_ sections name the TRACKLEFT_ elements).
extern const SctrlCtrlInfo ArrangementSkinTable[];

// The program's arrangement skin (the built-in default skin until another
// is loaded or the record is freed).
ArrangementSkin& GetArrangementSkin();
// Clears the record and sets the built-in default skin.
void LoadDefaultArrangementSkin();
// Clears the whole record: every element is empty.
void FreeArrangementSkin();

// The element, or null when the id is outside 1 to 89 or the skin outside 0 to 4.
SkinElement* GetSkinElement(LONG id, LONG skin);
bool IsSkinElementDefined(const SkinElement* element);
LONG GetSkinPartHeight(LONG id, LONG part, LONG skin);
LONG GetSkinPartSpan(LONG id, LONG part, LONG skin);
// The element's position (or text rectangle) moved by (x, y); empty
// without the element.
void GetSkinElementRect(LONG id, RECT* out, LONG x, LONG y, LONG skin);
void GetSkinTextRect(LONG id, RECT* out, LONG x, LONG y, LONG skin);
LONG GetSkinHideY(LONG id, LONG skin);
LONG GetMinimizedTrackHeight();
LONG GetInitialTrackHeight();
LONG GetTopBarHeight();
LONG GetBottomBarHeight();
bool HasTrackGapLine();
// The alternative skin (1 to 4) for a track of height h, 0 for the base skin.
LONG ChooseTrackSkin(LONG height, LONG id);

// Places a header button from its element at (x, y) of its area; a track
// bottom b hides the button when the track is too low for it (b -1: no
// such test).
void LayoutTrackButton(const SkinElement* element, HeaderButton* button, LONG id, LONG x, LONG y, LONG b);
// As LayoutTrackButton with the skin chosen by the track height (b - y);
// without an element the button becomes absent (id 0).
void PlaceTrackButton(HeaderButton* button, LONG id, LONG x, LONG y, LONG b);

// Reads "vip.ini" of the folder (the chosen arrangement skin's subfolder
// when one is chosen) into a cleared record, its pictures from the same
// folder; nonzero when a file was read. Without one the built-in skin stays.
int LoadArrangementSkin(const char* folder);
// The picture of a look a layout line names, loaded into the skin's list.
SkinBitmap* LoadArrangementBitmap(const char* fileName);
// The display colours of the program from "vip.ini" of the bitmap folder.
void LoadArrangementColours();
void GetTooltipColours(COLORREF* colour2, COLORREF* colour3);
COLORREF GetSkinTextColour(LONG id);
// Whether the element's look `part` has a picture to draw.
bool HasSkinPartBitmap(LONG id, LONG part, LONG skin);

// Drawing of looks, unscaled: at (x, y) plus the element's position.
void DrawSkinPart(LONG id, LONG part, HDC dc, LONG x, LONG y, LONG skin);
// Skin 0, cut to the columns l .. r, with the transparent colour when asked.
void DrawSkinPartClipped(LONG id, LONG part, HDC dc, LONG x, LONG y, LONG l, LONG r, int transparent);
void TileSkinPartRow(HDC dc, LONG id, LONG part, LONG xFrom, LONG xTo, LONG y);
void TileSkinPartColumn(HDC dc, LONG id, LONG part, LONG x, LONG yFrom, LONG yTo);
// A header button in one of its looks at its place, with its text (and,
// for a value field, its label); false without an element.
bool DrawSkinButton(const ProjektInfo* project, const HeaderButton* button, HDC dc, LONG part);
// The label of a value field by number ("Pos", "Len", ...), null outside 0 to 10.
const char* SkinButtonLabel(LONG label);
