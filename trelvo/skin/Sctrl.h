// The skinned control framework: windows whose controls are plain records
// drawn from skin bitmaps. Every operation takes a control, switches on its
// kind and does nothing for a null record; owners attach behaviour through
// the function pointers of the record and address controls by (id, index,
// subindex), -1 meaning any.
#pragma once

#include <cstdio>

#include "host/base/Types.h"
#include "trelvo/skin/SkinBitmaps.h"

struct ProjektInfo;
struct SampleInfo;
struct SctrlControl;

enum : int {
  SCTRL_PLAIN = 0,
  SCTRL_BUTTON = 1,
  SCTRL_INERT = 10,
  SCTRL_FADER = 11,
  SCTRL_HFADER = 12,
  SCTRL_KNOB = 13,
  SCTRL_SCROLLBAR = 20,
  SCTRL_METER = 30,
  SCTRL_SURROUND = 35,
  SCTRL_MASTER_EQ = 36,
  SCTRL_OWNER_DRAWN = 40,
  SCTRL_HOSTED = 41,
  SCTRL_DRAG_AREA = 50,
  SCTRL_GROUP = 100,
  SCTRL_GROUP_NAV = 101,
  SCTRL_GROUP_PAIR = 102,
  SCTRL_GROUP_STRIPS = 103,
  SCTRL_GROUP_STRIPS2 = 104,
  SCTRL_GROUP_EMBEDDED = 105,
  SCTRL_EMBEDDED_WINDOW = 1000,
  SCTRL_WINDOW = 1001,
};
constexpr int kSctrlNoTrack = 0xFFFF;
constexpr int kSctrlTextMax = 50;

// Value-change flags.
enum : int { SCTRL_NOTIFY = 1, SCTRL_SPREAD = 2, SCTRL_SELECTION = 4, SCTRL_FINAL = 16, SCTRL_FORMAT = 32 };

using SctrlValueFn = void (*)(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int index, int subindex,
                              float value);
using SctrlGetTimeFn = long long (*)(SctrlControl* c, int what);
using SctrlSetTimeFn = void (*)(SctrlControl* c, long long samples);
using SctrlToDisplayFn = double (*)(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int index);
using SctrlFromDisplayFn = double (*)(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int index,
                                      int subindex, double number);
using SctrlFormatFn = void (*)(SctrlControl* c);
using SctrlPaintFn = void (*)(SctrlControl* c, HDC dc);

struct SctrlCtrlInfo {
  int id;
  int columns;
  const char* name;
  void (*init)(SctrlControl* c);
  int stringId;
  const char* description;
  const char* caption = nullptr;  // a button's default caption
  const char* unit = nullptr;     // shown after a value
  int unitTextId = 0;             // string number used instead of `unit` when set
};

struct SctrlControl {
  // Common head.
  SctrlControl* next = nullptr;
  SctrlControl* prev = nullptr;
  int kind = 0;
  int x = 0, y = 0, right = 0, bottom = 0, width = 0, height = 0;
  SctrlControl* parent = nullptr;
  int relX = 0, relY = 0;
  SctrlControl* window = nullptr;
  DWORD style = 0;
  DWORD state = 0;
  char text[kSctrlTextMax] = {};
  COLORREF textColor = 0xFFFFFFFF;
  int textDX = 0, textDY = 0;
  int editFont = -1;
  int backdrop = 0;
  int paintMode = 0;
  SkinBitmap* bitmaps[8] = {};
  RECT srcRects[8] = {};
  int id = 0;
  int index = kSctrlNoTrack;
  int subindex = 0;
  int linkGroup = 0;
  DWORD linkFlags = 0;
  int section = 0;
  SctrlValueFn onChange = nullptr, onPress = nullptr, onRelease = nullptr, onRightClick = nullptr,
               onRepeat = nullptr;
  SctrlGetTimeFn getTime = nullptr;
  SctrlSetTimeFn setTime = nullptr;

  // Button.
  int buttonState = 0, pressState = 0;
  DWORD buttonFlags = 0;

  // Fader, HFader, Knob.
  double value = 0, defaultValue = 0, defaultTolerance = 0, linkBase = 0, resetValue = 0, dragStartValue = 0,
         boxValue = 0, step = 0, eventValue = 0;
  DWORD valueFlags = 0;
  char valueText[kSctrlTextMax] = {};
  int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
  COLORREF valueColor = 0xFFFFFFFF, valueColorDefault = 0xFFFFFFFF;
  SkinBitmap* boxCache = nullptr;
  double editStep = 0;
  double secondValue = -1.0;
  SctrlToDisplayFn toDisplay = nullptr;
  SctrlFromDisplayFn fromDisplay = nullptr;
  SctrlFormatFn formatValue = nullptr;
  //   Fader.
  int handleX = 0, extraWidth = 0, handleLength = 0;
  int dragAnchor = 0, fineAnchor = 0;
  SkinBitmap* altHandle = nullptr;
  SkinBitmap* zoomBackground = nullptr;
  //   HFader.
  int barMargin = 0, pressY = 0;
  COLORREF fillColors[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  RECT inner{};  // also the Surround Pan Display's
  //   Knob.
  int centerX = 0, centerY = 0, radius = 0, innerRadius = 0, pointerPen = 0;

  // Scrollbar.
  int thumbStart = 0, thumbEnd = 0, pressX = 0, frameless = 0;
  COLORREF scrollColors[4] = {};  // "clr_scroll", "clr_scrollsmall", "clr_outlight", "clr_outdark"
  int pageCode = 0;
  double scrollValue = 0, scrollStart = 0;

  // Meter.
  double level = 0, peak = 0;
  int drawnLevel = -1, drawnPeak = -1;
  DWORD meterFlags = 0;

  // Surround Pan Display.
  double posX = 0.5, posY = 0.5;
  COLORREF pointColor = 0, sourceColor = 0;
  double sources[5][2] = {};

  // Master Equalizer, hosted.
  COLORREF areaColor = 0;
  int owns = 0;
  void* hosted = nullptr;
  void (*destroyHosted)(void*) = nullptr;

  // Owner-drawn.
  SctrlPaintFn paint = nullptr;
  void* owner[3] = {};

  // Groups and windows.
  SctrlControl* firstChild = nullptr;
  SctrlControl* lastChild = nullptr;
  int childCount = 0;

  // Windows.
  HWND hwnd = nullptr;
  HDC paintDC = nullptr, cacheDC = nullptr;
  int winX = 0, winY = 0, winWidth = 0, winHeight = 0;
  int paintBitmaps = 0, paintOverlays = 0;
  int dirtyControls = 0, dirtyAll = 0, backgroundPainted = 0;
  int backgroundMode = 0;
  int zoomMode = 0;
  double zoomX = 1.0, zoomY = 1.0, savedZoom = 1.0;
  DWORD editFlags = 0;
  DWORD windowStyle = 0;
  int assignGroup = 0;
  int selectedCount = 0;
  int currentPen = -1;
  COLORREF globalTextColor = 0, inactiveTextColor = 0;
  int fontNormal = 0, fontSmall = 1, fontLarge = 2, fontEdit = 3;
  SctrlControl* captured = nullptr;
  int capturedGroup = 0;
  HCURSOR cursor = nullptr;
  SctrlControl* focused = nullptr;
  SctrlControl* hover = nullptr;
  SctrlControl* editing = nullptr;
  HWND editor = nullptr;
  void* editorObject = nullptr;
  SkinBitmapList* bitmapList = nullptr;
  int columnsVisible = 0, scrollPos = 0, scrollRange = 0;
  int projectSource = 0;
  ProjektInfo* project = nullptr;
  // Window-wide skin values ("dialog" section).
  COLORREF gradient[12] = {};
  COLORREF valueFill = 0;
  int zoomedFaderScale = 60;
  int selectionFrames = 5;
  int showPlayState = 0, showOsciState = 0;
};

// Style bits.
enum : DWORD {
  SCS_FRAME = 1u << 0,
  SCS_RAISED = 1u << 1,
  SCS_CENTRED = 1u << 2,
  SCS_SHADOW = 1u << 3,
  SCS_SELECTED = 1u << 4,
  SCS_RIGHT = 1u << 5,
  SCS_SMALL = 1u << 6,
  SCS_BACKGROUND = 1u << 7,
  SCS_EDITFOCUS = 1u << 8,
  SCS_LARGE = 1u << 10,
  SCS_PARENTPART = 1u << 11,
  SCS_NOSPREAD = 1u << 12,
  SCS_INACTIVE = 1u << 13,
  SCS_EDITABLE = 1u << 14,
  SCS_TIME = 1u << 15,
  SCS_TIME2 = 1u << 16,
  SCS_SEGMENTS = 1u << 17,
  SCS_NUMERIC = 1u << 18,
};
// State bits.
enum : DWORD {
  SCT_SHOWN = 1u << 0,
  SCT_VISIBLE = 1u << 1,
  SCT_REBUILD = 1u << 3,
  SCT_PRESSED = 1u << 4,
  SCT_NOTEXT = 1u << 12,
  SCT_KINDCHANGED = 1u << 13,
  SCT_PARENTSLOT3 = 1u << 14,
  SCT_ALTERNATE = 1u << 15,
  SCT_REPEATED = 1u << 17,
};

// Framework-wide state.
extern int g_SctrlMessageFlags;  // bit 0 pointer drag, bit 1 its companion, bit 2 report a missing bitmap, bit 4
extern int g_SctrlRepeatRequest;

// Records and the tree.
SctrlControl* SctrlAlloc(int kind);
void SctrlInit(SctrlControl* c, int kind, int x, int y, int width, int height);
SctrlControl* SctrlCreateChild(SctrlControl* parent, int kind, int relX, int relY, int width, int height);
void SctrlSetSize(SctrlControl* c, int width, int height);
void SctrlSetText(SctrlControl* c, const char* text, int textDX, int textDY);
int SctrlChangeText(SctrlControl* c, const char* text, int length);
void SctrlSetValueBox(SctrlControl* c, int x, int y, int width, COLORREF valueColor);
void SctrlSetId(SctrlControl* c, int id, int index, int subindex);
void SctrlSetSection(SctrlControl* c, int section);
SctrlControl* SctrlAsFader(SctrlControl* c);
SctrlControl* SctrlAsScrollbar(SctrlControl* c);
int SctrlIsVolumeControl(const SctrlControl* c);
void SctrlChangeKind(SctrlControl* c, int kind);
void SctrlDestroy(SctrlControl* c);
SctrlControl* SctrlFind(SctrlControl* root, int id, int index, int subindex);
SctrlControl* SctrlFindLinkGroup(SctrlControl* root, int group);
int SctrlGetButtonState(SctrlControl* root, int id, int index, int subindex);
int SctrlHitTest(const SctrlControl* c, int x, int y);
void SctrlMoveSection(SctrlControl* c, int dx, int dy, int visible, int section);
void SctrlRunInitTable(SctrlControl* c, const SctrlCtrlInfo* table);
int SctrlCtrlInfoIndexOfId(const SctrlCtrlInfo* table, int id);
int SctrlCtrlInfoIndexOfName(const SctrlCtrlInfo* table, const char* name);
bool SctrlIsLeaf(int kind);
bool SctrlIsGroup(int kind);
// Calls `visit` for the control and every control below it in the walk
// order of the framework (children in list order); a visit that returns
// false stops the walk (false then).
bool SctrlWalk(SctrlControl* c, bool (*visit)(SctrlControl* c, void* data), void* data);

// Bitmaps of controls.
void SctrlLoadBitmap(SctrlControl* c, int slot, const char* fileName);
void SctrlSetBitmaps(SctrlControl* c, const char* slot0, const char* slot1, const char* slot2);
void SctrlLoadHandleBitmap(SctrlControl* c, const char* fileName);
void SctrlLoadZoomBitmap(SctrlControl* c, const char* fileName);

// Painting.
void InitSkinPens();
void FreeSkinPens();
HPEN SkinPen(int index);
void SctrlInvalidate(SctrlControl* c);
void SctrlRedraw(SctrlControl* c);
void SctrlPaint(SctrlControl* c);
void SctrlDrawFrame(SctrlControl* c, int pen, int valueBox);
void SctrlDraw3DFrame(SctrlControl* c, int sunken);
// 1 when the background under the control (or its value box) is in place:
// drawn now, or a cache the window's background pass stands for.
int DrawFaderBackground(SctrlControl* c, int valueBox);
// Makes the cached background of a fader kind (or of its value box) over the
// rectangle by its paintMode and returns the cache; modes 4 and 5 draw it
// straight into the window and return null.
SkinBitmap* BuildControlBackground(SctrlControl* c, int valueBox, const RECT* rect, SkinBitmap* cache,
                                   SkinBitmap* overlay);
void DrawParentPart(SctrlControl* c, int slot, int toCache);
void DrawMeterBitmaps(SctrlControl* c, HDC dc, int incremental);
// Paints a meter control that is not drawn from its bitmaps (below full
// size); set by the mixer.
extern void (*g_PaintMeterSegments)(SctrlControl* c, HDC dc);
// One band of a mixer part's bitmap (parts mode): the rows of the hidden
// aux, effect and EQ sections are left out.
void DrawMixerPart(SctrlControl* window, SctrlControl* part, int shift, int x, int tailTop, int slot, int xOffset,
                   int width);
// The zoomed value of a window unit.
int SctrlZoomX(double v);
int SctrlZoomY(double v);
// The handle's top offset of a Fader for its value.
int SctrlHandleOffset(const SctrlControl* c, double v);

// Values, selection and links.
void SctrlSetValue(SctrlControl* c, double value, int flags);
int SctrlBroadcast(SctrlControl* root, int id, int index, int subindex, int group, double value,
                   SctrlControl* source, int flags);
void SctrlSpreadSelection(SctrlControl* c, int flags);
void SctrlSpreadLink(SctrlControl* c, int flags);
void SctrlNotify(SctrlControl* c, int flags);
void SctrlFormatValue(SctrlControl* c, int flags);
void SctrlWheelStep(SctrlControl* c, int flags);
void SctrlSelect(SctrlControl* window, SctrlControl* c, int keyFlags);
void SctrlSetSelected(SctrlControl* c, int on);
void SctrlSelectGroup(SctrlControl* root, int group, int on);
void SctrlRebaseLinks(SctrlControl* root, int group, int all);
void SctrlSetLink(SctrlControl* c, int group, DWORD flags);
void SctrlAssignLinkGroups(SctrlControl* root, SctrlControl* carrier, int fresh);
// The mixer's volume law between fader positions and link scale; the
// identity until the mixer gives its own.
extern double (*g_FaderToLinkScale)(double v);
extern double (*g_LinkScaleToFader)(double v);

// Mouse.
enum : int {
  SCM_MOVE = 512,
  SCM_LDOWN = 513,
  SCM_LUP = 514,
  SCM_LDBL = 515,
  SCM_RDOWN = 516,
  SCM_RDBL = 518,
  SCM_STEP_DOWN = 528,
  SCM_STEP_UP = 529,
  SCM_REPEAT = 530,
};
enum : int { SCK_SHIFT = 4, SCK_CTRL = 8 };
int SctrlMouse(SctrlControl* c, int x, int y, int event, int keyFlags);
double SctrlKnobValueAt(double dx, double dy, int full);
void SctrlWarpToKnobPointer(SctrlControl* knob);
// The window project and the track record of a control's index.
ProjektInfo* GetWindowProject(SctrlControl* window);
SampleInfo* SctrlTrackOf(SctrlControl* c);
