/*
 * Builds the object editor's dialog templates in code, one function to a page, and registers them.
 * A page function makes a Page, lets shared helpers such as PositionGroup add whole sections at a
 * given corner, and ends with Finish. Add notes the ids that are placed; Finish compares them with
 * kAllControls, adds a hidden control for each id still missing and only then registers the
 * template. RegisterObjectEditorTemplates runs the page functions under a once flag.
 */
#include "trelvo/arrange/ObjectEditorPages.h"

#include <mutex>
#include <set>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ObjectEditor.h"

namespace {

constexpr DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// BS_PUSHLIKE draws a check box as a button that stays down while checked, so one control can take
// the click and show the state.
constexpr DWORD kPage = BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kGroup = BS_GROUPBOX | WS_VISIBLE;
constexpr DWORD kKnob = TBS_HORZ | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kFader = TBS_VERT | TBS_NOTICKS | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kSlot = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;

// Finish picks the window class and style of a hidden control by this. Push buttons, check boxes
// and radio buttons are all BUTTON windows but handle their check state differently, so the kind
// has to match what the pages show.
enum Kind { K_EDIT, K_PUSH, K_BOX, K_RADIO, K_BAR, K_LABEL, K_SLOT };

// Every id a handler addresses, with the kind of control it is.
const struct {
  // Some ids, such as IDC_OE_ROUTING and IDC_OE_DYN_THRESHOLD, are placed by no page and exist
  // hidden in all five templates. A new id that handlers use needs an entry here, or the pages
  // that do not place it will lack the control.
  int id;
  Kind kind;
} kAllControls[] = {
    {IDC_OE_NAME, K_EDIT}, {IDC_OE_FADE_IN_LENGTH, K_EDIT}, {IDC_OE_FADE_OUT_LENGTH, K_EDIT},
    {IDC_OE_FADE_IN_CURVE, K_EDIT}, {IDC_OE_FADE_OUT_CURVE, K_EDIT}, {IDC_OE_FADE_IN_OFFSET, K_EDIT},
    {IDC_OE_FADE_OUT_OFFSET, K_EDIT}, {IDC_OE_PITCH, K_EDIT}, {IDC_OE_PITCH_FACTOR, K_EDIT},
    {IDC_OE_STRETCH_LENGTH, K_EDIT}, {IDC_OE_STRETCH_FACTOR, K_EDIT}, {IDC_OE_START, K_EDIT},
    {IDC_OE_LENGTH, K_EDIT}, {IDC_OE_END, K_EDIT}, {IDC_OE_VOLUME_DB, K_EDIT}, {IDC_OE_GAIN_DB, K_EDIT},
    {IDC_OE_AUX1_FIELD, K_EDIT}, {IDC_OE_AUX2_FIELD, K_EDIT},
    {IDC_OE_VOLUME_FADER, K_BAR}, {IDC_OE_GAIN_FADER, K_BAR}, {IDC_OE_AUX1_FADER, K_BAR},
    {IDC_OE_AUX2_FADER, K_BAR}, {IDC_OE_FADE_IN_FADER, K_BAR}, {IDC_OE_FADE_OUT_FADER, K_BAR},
    {IDC_OE_PAN_KNOB, K_BAR}, {IDC_OE_WIDTH_KNOB, K_BAR}, {IDC_OE_PITCH_KNOB, K_BAR},
    {IDC_OE_STRETCH_KNOB, K_BAR}, {IDC_OE_EQ_LOW, K_BAR}, {IDC_OE_EQ_MF1, K_BAR}, {IDC_OE_EQ_HIGH, K_BAR},
    {IDC_OE_EQ_MF2, K_BAR}, {IDC_OE_DYN_RATIO, K_BAR}, {IDC_OE_DYN_THRESHOLD, K_BAR},
    {IDC_OE_PAN_LABEL, K_LABEL}, {IDC_OE_WIDTH_LABEL, K_LABEL}, {IDC_OE_EQ_LOW_LABEL, K_LABEL},
    {IDC_OE_EQ_MF1_LABEL, K_LABEL}, {IDC_OE_EQ_HIGH_LABEL, K_LABEL}, {IDC_OE_EQ_MF2_LABEL, K_LABEL},
    {IDC_OE_DYN_RATIO_LABEL, K_LABEL}, {IDC_OE_DYN_THRESHOLD_LABEL, K_LABEL}, {IDC_OE_AUX1_LABEL, K_LABEL},
    {IDC_OE_AUX2_LABEL, K_LABEL},
    {IDC_OE_FX_SLOT1, K_SLOT}, {IDC_OE_FX_SLOT2, K_SLOT}, {IDC_OE_FX_SLOT3, K_SLOT}, {IDC_OE_DX_SLOT1, K_SLOT},
    {IDC_OE_DX_SLOT2, K_SLOT}, {IDC_OE_DX_SLOT3, K_SLOT},
    {IDC_OE_PLAY, K_PUSH}, {IDC_OE_SAMPLE_COLOUR, K_PUSH}, {IDC_OE_BACK_COLOUR, K_PUSH}, {IDC_OE_APPLY_ALL, K_PUSH},
    {IDC_OE_NEXT, K_PUSH}, {IDC_OE_PREVIOUS, K_PUSH}, {IDC_OE_FADE_IN_RESET, K_PUSH},
    {IDC_OE_FADE_OUT_RESET, K_PUSH}, {142, K_PUSH}, {141, K_PUSH}, {145, K_PUSH}, {158, K_PUSH}, {157, K_PUSH},
    {148, K_PUSH}, {147, K_PUSH}, {151, K_PUSH}, {159, K_PUSH}, {153, K_PUSH}, {IDC_OE_FADE_INSIDE, K_PUSH},
    {IDC_OE_FADE_SYMMETRIC, K_PUSH}, {IDC_OE_FADE_OUTSIDE, K_PUSH}, {IDC_OE_FADE_GET, K_PUSH},
    {IDC_OE_FADE_SET, K_PUSH}, {IDC_OE_RESET_VOLUME, K_PUSH}, {IDC_OE_NORMALIZE, K_PUSH},
    {IDC_OE_RESET_PITCH, K_PUSH}, {IDC_OE_PAN_EDIT, K_PUSH}, {IDC_OE_EQ_EDIT, K_PUSH}, {IDC_OE_DYN_EDIT, K_PUSH},
    {IDC_OE_SOUND_FX, K_PUSH}, {IDC_OE_FX_RESET, K_PUSH}, {IDC_OE_CLEAN_FX, K_PUSH}, {IDC_OE_DX_EDIT, K_PUSH},
    {IDC_OE_DX_RESET, K_PUSH}, {IDC_OE_FX_SLOT1_EDIT, K_PUSH}, {IDC_OE_FX_SLOT2_EDIT, K_PUSH},
    {IDC_OE_FX_SLOT3_EDIT, K_PUSH}, {IDC_OE_DX_SLOT1_EDIT, K_PUSH}, {IDC_OE_DX_SLOT2_EDIT, K_PUSH},
    {IDC_OE_DX_SLOT3_EDIT, K_PUSH}, {IDC_OE_FX_COPY, K_PUSH}, {IDC_OE_FX_PASTE, K_PUSH}, {IDC_OE_ROUTING, K_PUSH},
    {IDC_OE_AUX_EDIT, K_PUSH}, {IDC_OE_FADE_PREVIEW, K_PUSH}, {IDC_OE_PAGE_EFFECTS, K_BOX},
    {IDC_OE_PAGE_FADES, K_BOX}, {IDC_OE_PAGE_TIME_PITCH, K_BOX},
    {IDC_OE_LOCK, K_BOX}, {IDC_OE_SWAP, K_BOX}, {IDC_OE_INVERT_LEFT, K_BOX}, {IDC_OE_INVERT_RIGHT, K_BOX},
    {IDC_OE_MUTE_LEFT, K_BOX}, {IDC_OE_MUTE_RIGHT, K_BOX}, {IDC_OE_ASYMMETRIC, K_BOX}, {IDC_OE_FX_BYPASS, K_BOX},
    {IDC_OE_MINI, K_BOX}, {IDC_OE_MAXI, K_BOX}, {IDC_OE_EQ_ON, K_BOX}, {IDC_OE_DYN_ON, K_BOX},
    {IDC_OE_FX_ON, K_BOX}, {IDC_OE_DX_ON, K_BOX}, {IDC_OE_FX_SLOT1_ON, K_BOX}, {IDC_OE_FX_SLOT1_ON + 1, K_BOX},
    {IDC_OE_FX_SLOT1_ON + 2, K_BOX}, {IDC_OE_DX_SLOT1_ON, K_BOX}, {IDC_OE_DX_SLOT1_ON + 1, K_BOX},
    {IDC_OE_DX_SLOT1_ON + 2, K_BOX},
    {IDC_OE_MODE_STRETCH, K_RADIO}, {IDC_OE_MODE_BEATS, K_RADIO}, {IDC_OE_MODE_RESAMPLE, K_RADIO},
};

// A template being laid out: the controls shown, then every other id
// hidden and disabled.
struct Page {
  // Items keep the order in which they are added, and in a dialog template that is also the tab
  // order, so the order of calls in a page function decides how the focus travels.
  host::DialogResource r;
  // The positive ids placed so far, from which Finish tells what is missing.
  std::set<int> ids;
  Page(int id, const char* caption, short cx, short cy)
      : r(host::MakeDialogResource(id, caption, DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, cx, cy)) {}
  // Callers compute in int; the casts narrow to the 16-bit fields of a dialog item, so coordinates
  // have to fit a short.
  void Add(const char* cls, const char* text, int id, int x, int y, int w, int h, DWORD style) {
    r.items.push_back({cls, text, id, static_cast<short>(x), static_cast<short>(y), static_cast<short>(w),
                       static_cast<short>(h), style});
    // Frames and plain labels share the id -1, which may repeat in a dialog and is not recorded.
    if (id > 0) ids.insert(id);
  }
  void Label(const char* text, int x, int y, int w, int id = -1) { Add("STATIC", text, id, x, y, w, 10, kLabel); }
  void Edit(int id, int x, int y, int w) { Add("EDIT", "", id, x, y, w, 12, kEdit); }
  void Push(const char* text, int id, int x, int y, int w, int h = 14) { Add("BUTTON", text, id, x, y, w, h, kPush); }
  // The EQ and dynamics "ON" boxes tell their double clicks (they open the section's dialog).
  void Box(const char* text, int id, int x, int y, int w) {
    const bool notify = id == IDC_OE_EQ_ON || id == IDC_OE_DYN_ON;
    Add("BUTTON", text, id, x, y, w, 10, kBox | (notify ? BS_NOTIFY : 0));
  }
  // A section: its frame and, over the frame's top, its caption strip (the
  // caption ids the dialog draws in the caption colours, in order).
  void Group(const char* text, int x, int y, int w, int h) {
    // The frame starts 2 lower and is 2 shorter, so its bottom stays at y + h while the strip
    // covers its top edge. For y = 36 and h = 56 the frame runs from 38 to 92 and the strip from
    // 36 to 45.
    Add("BUTTON", "", -1, x, y + 2, w, h - 2, kGroup);
    if (!text || !*text) return;
    while (nextCaption <= 1836 && !IsObjectEditorCaption(nextCaption)) ++nextCaption;
    // The id is taken and stepped past at once, so no two sections of a page share one. When the
    // range up to 1836 is used up, the strip gets -1 and is an ordinary label.
    Add("STATIC", text, nextCaption <= 1836 ? nextCaption++ : -1, x + 1, y, w - 2, 9, kLabel);
  }
  // Counts per Page, so each template starts again at 1810. Maxi needs the most, fifteen captions.
  int nextCaption = 1810;
  void Knob(int id, int x, int y, int w = 50) { Add(TRACKBAR_CLASS, "", id, x, y, w, 14, kKnob); }
  void Fader(int id, int x, int y, int h) { Add(TRACKBAR_CLASS, "", id, x, y, 20, h, kFader); }
  // The 80 is the height with the list dropped down. Closed, a combo box takes up just its field,
  // so slot rows 16 apart do not collide.
  void Slot(int id, int x, int y, int w) { Add("COMBOBOX", "", id, x, y, w, 80, kSlot); }
  // Has to be the last call on a page: a control added afterwards would come too late for the
  // registration, and its id might already belong to a hidden one.
  void Finish() {
    for (const auto& c : kAllControls) {
      // Without this check a shown control would get a hidden twin with the same id, and a lookup
      // by id finds just one of them. Add records the hidden ids too, so a repeated table entry is
      // still added once.
      if (ids.count(c.id)) continue;
      // Leaving out WS_VISIBLE is what hides the control; WS_DISABLED and the missing WS_TABSTOP
      // keep it away from the keyboard.
      const DWORD hidden = WS_DISABLED;
      switch (c.kind) {
        case K_EDIT: Add("EDIT", "", c.id, 0, 0, 10, 10, ES_AUTOHSCROLL | hidden); break;
        case K_BAR: Add(TRACKBAR_CLASS, "", c.id, 0, 0, 10, 10, TBS_HORZ | hidden); break;
        case K_LABEL: Add("STATIC", "", c.id, 0, 0, 10, 10, SS_LEFT | hidden); break;
        case K_SLOT: Add("COMBOBOX", "", c.id, 0, 0, 10, 40, CBS_DROPDOWNLIST | hidden); break;
        case K_PUSH: Add("BUTTON", "", c.id, 0, 0, 10, 10, BS_PUSHBUTTON | hidden); break;
        case K_BOX: Add("BUTTON", "", c.id, 0, 0, 10, 10, BS_AUTOCHECKBOX | hidden); break;
        case K_RADIO: Add("BUTTON", "", c.id, 0, 0, 10, 10, BS_AUTORADIOBUTTON | hidden); break;
      }
    }
    host::RegisterDialog(nullptr, r);
  }
};

// The page buttons and the Mini and Max boxes along the top.
void PageRow(Page& p, int width) {
  p.Add("BUTTON", "Effects", IDC_OE_PAGE_EFFECTS, 6, 4, 44, 13, kPage);
  p.Add("BUTTON", "Fades", IDC_OE_PAGE_FADES, 52, 4, 44, 13, kPage);
  p.Add("BUTTON", "Time/Pitch", IDC_OE_PAGE_TIME_PITCH, 98, 4, 50, 13, kPage);
  p.Add("BUTTON", "Mini", IDC_OE_MINI, width - 64, 4, 28, 13, kPage);
  p.Add("BUTTON", "Max", IDC_OE_MAXI, width - 34, 4, 28, 13, kPage);
}

// The name field takes what the label and the button leave: at width 356 it runs from 36 to 282
// and the button from 286 to 350.
void NameRow(Page& p, int y, int width) {
  p.Label("Name:", 6, y + 2, 28);
  p.Edit(IDC_OE_NAME, 36, y, width - 110);
  p.Push("&Play / Stop", IDC_OE_PLAY, width - 70, y - 1, 64);
}

void PositionGroup(Page& p, int x, int y) {
  p.Group("Position / Length", x, y, 150, 56);
  p.Label("Object Start:", x + 6, y + 12, 56);
  p.Edit(IDC_OE_START, x + 64, y + 10, 80);
  p.Label("Object Length:", x + 6, y + 26, 56);
  p.Edit(IDC_OE_LENGTH, x + 64, y + 24, 80);
  p.Label("Object End:", x + 6, y + 40, 56);
  p.Edit(IDC_OE_END, x + 64, y + 38, 80);
}

void PitchGroup(Page& p, int x, int y) {
  p.Group("Pitchshifting/Timestretching", x, y, 150, 140);
  p.Label("Pitch Shift (Halfsteps)", x + 6, y + 12, 80);
  p.Edit(IDC_OE_PITCH, x + 92, y + 10, 50);
  p.Knob(IDC_OE_PITCH_KNOB, x + 6, y + 24, 136);
  p.Label("Pitch &Factor:", x + 6, y + 42, 80);
  p.Edit(IDC_OE_PITCH_FACTOR, x + 92, y + 40, 50);
  // WS_GROUP opens the group in which the three auto radio buttons clear one another. Only this
  // first one is a tab stop; the arrow keys reach the other two, which have to follow directly and
  // without WS_GROUP.
  p.Add("BUTTON", "&Time Stretching", IDC_OE_MODE_STRETCH, x + 6, y + 56, 100, 10,
        BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE);
  p.Add("BUTTON", "Beat Marker Mode", IDC_OE_MODE_BEATS, x + 6, y + 67, 100, 10, BS_AUTORADIOBUTTON | WS_VISIBLE);
  p.Add("BUTTON", "Resample", IDC_OE_MODE_RESAMPLE, x + 6, y + 78, 100, 10, BS_AUTORADIOBUTTON | WS_VISIBLE);
  p.Label("Stretch Length:", x + 6, y + 94, 60);
  p.Edit(IDC_OE_STRETCH_LENGTH, x + 70, y + 92, 72);
  p.Label("Stretch Factor:", x + 6, y + 108, 60);
  p.Edit(IDC_OE_STRETCH_FACTOR, x + 70, y + 106, 40);
  p.Push("Reset", IDC_OE_RESET_PITCH, x + 112, y + 105, 30);
  p.Knob(IDC_OE_STRETCH_KNOB, x + 6, y + 122, 136);
}

// The height h moves only the frame's bottom and the L<->R box, which is counted from there: at y
// = 36 and h = 130 the box lies at 152 to 162, inside the frame's end at 166. The other controls
// keep fixed offsets from y.
void VolumeGroup(Page& p, int x, int y, int h, bool width) {
  p.Group("Volume / Pan", x, y, 84, h);
  p.Fader(IDC_OE_VOLUME_FADER, x + 4, y + 12, 70);
  p.Label("dB", x + 28, y + 12, 20);
  p.Edit(IDC_OE_VOLUME_DB, x + 28, y + 24, 50);
  p.Push("Reset", IDC_OE_RESET_VOLUME, x + 28, y + 40, 50);
  p.Push("Norm.", IDC_OE_NORMALIZE, x + 28, y + 56, 50);
  p.Knob(IDC_OE_PAN_KNOB, x + 4, y + 86, 50);
  p.Label("", x + 56, y + 88, 26, IDC_OE_PAN_LABEL);
  if (width) {
    p.Knob(IDC_OE_WIDTH_KNOB, x + 4, y + 102, 50);
    p.Label("", x + 56, y + 104, 26, IDC_OE_WIDTH_LABEL);
  }
  p.Box("L<->R", IDC_OE_SWAP, x + 4, y + h - 14, 40);
}

void FadesGroups(Page& p, int x, int y) {
  // The row is the fade and the column the curve, in the order of curveLabels. The ids are not
  // consecutive, so they are listed instead of computed: 142 is Lin of Fade In, 148 is Lin of Fade
  // Out.
  const int curveIds[2][5] = {{142, 141, 145, 158, 157}, {148, 147, 151, 159, 153}};
  const char* curveLabels[5] = {"Lin", "Exp", "Inv", "Cos", "Sin"};
  const struct {
    const char* title;
    int length, reset, curve, fader;
  } fades[2] = {{"Fade In", IDC_OE_FADE_IN_LENGTH, IDC_OE_FADE_IN_RESET, IDC_OE_FADE_IN_CURVE, IDC_OE_FADE_IN_FADER},
                {"Fade Out", IDC_OE_FADE_OUT_LENGTH, IDC_OE_FADE_OUT_RESET, IDC_OE_FADE_OUT_CURVE,
                 IDC_OE_FADE_OUT_FADER}};
  for (int f = 0; f < 2; ++f) {
    // Sections are 100 wide with a gap of 4, so with x = 6 they start at 6 and 110. The two offset
    // fields below are 104 apart as well, which puts each in its own section's column.
    const int gx = x + f * 104;
    p.Group(fades[f].title, gx, y, 100, 96);
    p.Label("Length (ms)", gx + 6, y + 12, 50);
    p.Edit(fades[f].length, gx + 6, y + 24, 44);
    p.Push("Reset", fades[f].reset, gx + 52, y + 23, 24);
    p.Label("Curve", gx + 6, y + 40, 30);
    p.Edit(fades[f].curve, gx + 6, y + 52, 30);
    p.Fader(fades[f].fader, gx + 76, y + 10, 64);
    for (int b = 0; b < 5; ++b) p.Push(curveLabels[b], curveIds[f][b], gx + 4 + 18 * b, y + 78, 17, 12);
  }
  p.Label("Fade offset (%)", x, y + 102, 60);
  p.Edit(IDC_OE_FADE_IN_OFFSET, x + 62, y + 100, 40);
  p.Edit(IDC_OE_FADE_OUT_OFFSET, x + 166, y + 100, 40);
  p.Push("Fade &inside", IDC_OE_FADE_INSIDE, x, y + 116, 64, 13);
  p.Push("Fade s&ymmetric", IDC_OE_FADE_SYMMETRIC, x + 68, y + 116, 68, 13);
  p.Push("Fade outside", IDC_OE_FADE_OUTSIDE, x + 140, y + 116, 64, 13);
}

// The global crossfade buttons; the asymmetric crossfade box at (bx, by).
void CrossfadeGroup(Page& p, int x, int y, int bx, int by) {
  p.Group("Global Crossf.", x, y, 80, 30);
  p.Push("&Get", IDC_OE_FADE_GET, x + 6, y + 11, 32);
  p.Push("&Set", IDC_OE_FADE_SET, x + 42, y + 11, 32);
  // At 120 the box is wider than the frame, so the caller places it separately. Both pages that
  // use it put it just below the fade preview.
  p.Box("Enable asymmetric Crossfade", IDC_OE_ASYMMETRIC, bx, by, 120);
}

// One header row, then rows of 16: the frame is 30 high for 0 slots, 62 for 2 and 78 for 3. The id
// arrays hold three entries, so 3 is the upper limit. The controls of slots left out come hidden
// from Finish.
void InsertGroup(Page& p, int x, int y, int slots) {
  p.Group("FX Inserts", x, y, 120, 30 + 16 * slots);
  p.Box("ON", IDC_OE_FX_ON, x + 6, y + 12, 24);
  p.Push("Sound FX...", IDC_OE_SOUND_FX, x + 32, y + 10, 46);
  p.Push("Reset", IDC_OE_FX_RESET, x + 82, y + 10, 32);
  const int slotIds[3] = {IDC_OE_FX_SLOT1, IDC_OE_FX_SLOT2, IDC_OE_FX_SLOT3};
  const int editIds[3] = {IDC_OE_FX_SLOT1_EDIT, IDC_OE_FX_SLOT2_EDIT, IDC_OE_FX_SLOT3_EDIT};
  for (int s = 0; s < slots; ++s) {
    p.Slot(slotIds[s], x + 6, y + 28 + 16 * s, 62);
    // The box ids are reached by offset, so IDC_OE_FX_SLOT1_ON and the two numbers after it have
    // to stay reserved for the three slots. kAllControls counts them the same way.
    p.Box("ON", IDC_OE_FX_SLOT1_ON + s, x + 70, y + 30 + 16 * s, 22);
    p.Push("Edit...", editIds[s], x + 92, y + 28 + 16 * s, 24, 13);
  }
}

// No plug-in host exists on this system: the section shows, disabled.
void PlugInGroup(Page& p, int x, int y, int slots) {
  // The shared helpers take no extra style, so these controls go through Add with WS_DISABLED
  // joined in. Their ids are recorded as usual, and Finish does not add them again. The sizes
  // match InsertGroup.
  const DWORD off = WS_DISABLED;
  p.Group("DirectX Plugins", x, y, 120, 30 + 16 * slots);
  p.Add("BUTTON", "ON", IDC_OE_DX_ON, x + 6, y + 12, 24, 10, kBox | off);
  p.Add("BUTTON", "DirX...", IDC_OE_DX_EDIT, x + 32, y + 10, 46, 14, kPush | off);
  p.Add("BUTTON", "Reset", IDC_OE_DX_RESET, x + 82, y + 10, 32, 14, kPush | off);
  const int slotIds[3] = {IDC_OE_DX_SLOT1, IDC_OE_DX_SLOT2, IDC_OE_DX_SLOT3};
  const int editIds[3] = {IDC_OE_DX_SLOT1_EDIT, IDC_OE_DX_SLOT2_EDIT, IDC_OE_DX_SLOT3_EDIT};
  for (int s = 0; s < slots; ++s) {
    p.Add("COMBOBOX", "", slotIds[s], x + 6, y + 28 + 16 * s, 62, 80, kSlot | off);
    p.Add("BUTTON", "ON", IDC_OE_DX_SLOT1_ON + s, x + 70, y + 30 + 16 * s, 22, 10, kBox | off);
    p.Add("BUTTON", "Edit...", editIds[s], x + 92, y + 28 + 16 * s, 24, 13, kPush | off);
  }
}

void ColourGroup(Page& p, int x, int y, bool narrow = false) {
  // Stacked buttons fit Maxi's slim volume column; the wide form below sets them side by side.
  if (narrow) {
    p.Group("Color", x, y, 60, 44);
    p.Push("Sample", IDC_OE_SAMPLE_COLOUR, x + 4, y + 11, 52, 13);
    p.Push("Background", IDC_OE_BACK_COLOUR, x + 4, y + 26, 52, 13);
    return;
  }
  p.Group("Color", x, y, 96, 30);
  p.Push("Sample", IDC_OE_SAMPLE_COLOUR, x + 4, y + 11, 36, 13);
  p.Push("Background", IDC_OE_BACK_COLOUR, x + 42, y + 11, 50, 13);
}

void ChannelGroup(Page& p, int x, int y) {
  p.Group("Invert and Mute", x, y, 100, 40);
  p.Box("Invert Left", IDC_OE_INVERT_LEFT, x + 4, y + 12, 46);
  p.Box("Invert Right", IDC_OE_INVERT_RIGHT, x + 50, y + 12, 48);
  p.Box("Mute Left", IDC_OE_MUTE_LEFT, x + 4, y + 26, 46);
  p.Box("Mute Right", IDC_OE_MUTE_RIGHT, x + 50, y + 26, 48);
}

// Takes up 28 in height, and the pages that use it pass a y that is 30 less than their own height,
// such as 240 of 270 in Effects. The right-hand buttons are counted from width: at 356, OK runs
// from 238 to 292 and Cancel from 296 to 350.
void BottomRow(Page& p, int y, int width) {
  p.Box("Lock ", IDC_OE_LOCK, 6, y, 36);
  p.Box("FX &Bypass", IDC_OE_FX_BYPASS, 44, y, 50);
  p.Push("&Apply changes to all selected", IDC_OE_APPLY_ALL, 6, y + 14, 112);
  p.Push("&<<", IDC_OE_PREVIOUS, width - 168, y + 14, 22);
  p.Push("&>>", IDC_OE_NEXT, width - 144, y + 14, 22);
  // BS_DEFPUSHBUTTON lets Enter press OK, which the plain style of Push would not. IDOK and
  // IDCANCEL are not in kAllControls, so a page has to place them itself.
  p.Add("BUTTON", "&OK", IDOK, width - 118, y + 14, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE);
  p.Push("C&ancel", IDCANCEL, width - 60, y + 14, 54);
}

void Effects() {
  const int w = 356;
  Page p(IDD_OE_EFFECTS, "Object Editor", w, 270);
  PageRow(p, w);
  NameRow(p, 20, w);
  PositionGroup(p, 6, 36);
  PitchGroup(p, 6, 94);
  VolumeGroup(p, 160, 36, 130, false);
  // With 0 slots just the header row shows. At 30 high this section ends at 66, and the next
  // starts at 70.
  InsertGroup(p, 250, 36, 0);
  PlugInGroup(p, 250, 70, 0);
  p.Push("Copy FX", IDC_OE_FX_COPY, 250, 106, 40);
  p.Push("Paste FX", IDC_OE_FX_PASTE, 294, 106, 40);
  ColourGroup(p, 160, 170);
  BottomRow(p, 240, w);
  p.Finish();
}

void Fades() {
  const int w = 356;
  Page p(IDD_OE_FADES, "Object Editor", w, 268);
  PageRow(p, w);
  NameRow(p, 20, w);
  PositionGroup(p, 6, 36);
  ColourGroup(p, 160, 36);
  CrossfadeGroup(p, 264, 36, 216, 200);
  FadesGroups(p, 6, 96);
  // The preview's rectangle.
  p.Add("BUTTON", "Fade graphics", IDC_OE_FADE_PREVIEW, 216, 96, 134, 100, BS_PUSHBUTTON);
  BottomRow(p, 238, w);
  p.Finish();
}

void TimePitch() {
  const int w = 356;
  Page p(IDD_OE_TIME_PITCH, "Object Editor", w, 230);
  PageRow(p, w);
  NameRow(p, 20, w);
  PositionGroup(p, 6, 36);
  // Stands beside the position section, not below it as in Effects, which lets this page be 40
  // shorter.
  PitchGroup(p, 170, 36);
  ColourGroup(p, 6, 100);
  BottomRow(p, 200, w);
  p.Finish();
}

// At 132 wide the strip has no room for PageRow or BottomRow and places its few buttons itself.
// The name, position, fade, pitch and colour controls come hidden from Finish, as do the three
// page buttons.
void Mini() {
  const int w = 132;
  Page p(IDD_OE_MINI, "OE", w, 290);
  p.Add("BUTTON", "Mini", IDC_OE_MINI, 6, 4, 28, 13, kPage);
  p.Add("BUTTON", "Max", IDC_OE_MAXI, 36, 4, 28, 13, kPage);
  p.Label("Gain", 6, 22, 30);
  p.Knob(IDC_OE_GAIN_FADER, 36, 20, 90);
  p.Label("AUX", 6, 38, 30);
  p.Knob(IDC_OE_AUX1_FADER, 36, 36, 50);
  p.Label("No AUX", 88, 38, 40, IDC_OE_AUX1_LABEL);
  p.Knob(IDC_OE_AUX2_FADER, 36, 50, 50);
  p.Label("No AUX", 88, 52, 40, IDC_OE_AUX2_LABEL);
  PlugInGroup(p, 6, 66, 2);
  InsertGroup(p, 6, 132, 2);
  p.Box("Dyn.", IDC_OE_DYN_ON, 6, 200, 30);
  p.Push("Edit...", IDC_OE_DYN_EDIT, 40, 198, 30);
  p.Box("EQ", IDC_OE_EQ_ON, 6, 216, 30);
  p.Push("Edit...", IDC_OE_EQ_EDIT, 40, 214, 30);
  p.Label("Pan", 76, 200, 20);
  p.Push("Edit...", IDC_OE_PAN_EDIT, 96, 198, 30);
  // The volume trackbar lies flat here but stands upright in Effects and Maxi. A trackbar counts
  // from left to right or from top to bottom, so the same position puts the thumb at the top there
  // and at the left here.
  p.Add(TRACKBAR_CLASS, "", IDC_OE_VOLUME_FADER, 6, 232, 120, 14, kKnob);
  p.Edit(IDC_OE_VOLUME_DB, 6, 248, 40);
  p.Box("FX &Bypass", IDC_OE_FX_BYPASS, 50, 250, 50);
  p.Box("Lock ", IDC_OE_LOCK, 6, 264, 36);
  p.Add("BUTTON", "&OK", IDOK, 46, 270, 38, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE);
  p.Push("C&ancel", IDCANCEL, 88, 270, 38);
  p.Finish();
}

void Maxi() {
  const int w = 670;
  Page p(IDD_OE_MAXI, "Object Editor - Maximode", w, 330);
  PageRow(p, w);
  NameRow(p, 20, w);
  // Mixing column.
  p.Group("Gain", 6, 36, 120, 30);
  p.Knob(IDC_OE_GAIN_FADER, 10, 48, 70);
  p.Edit(IDC_OE_GAIN_DB, 82, 48, 40);
  p.Group("AUX Sends", 6, 68, 120, 46);
  p.Knob(IDC_OE_AUX1_FADER, 10, 80, 50);
  p.Edit(IDC_OE_AUX1_FIELD, 62, 80, 24);
  p.Label("No AUX", 88, 82, 36, IDC_OE_AUX1_LABEL);
  p.Knob(IDC_OE_AUX2_FADER, 10, 96, 50);
  p.Edit(IDC_OE_AUX2_FIELD, 62, 96, 24);
  p.Label("No AUX", 88, 98, 36, IDC_OE_AUX2_LABEL);
  PlugInGroup(p, 6, 116, 3);
  InsertGroup(p, 6, 198, 3);
  // EQ and dynamics.
  p.Group("EQ", 132, 36, 100, 92);
  // The three arrays share the index b, which is also the row from the top, so they have to be
  // reordered together. Rows are 14 apart, with the knobs at 46 for Low down to 88 for High.
  const int eq[4] = {IDC_OE_EQ_LOW, IDC_OE_EQ_MF1, IDC_OE_EQ_MF2, IDC_OE_EQ_HIGH};
  const int eqLabels[4] = {IDC_OE_EQ_LOW_LABEL, IDC_OE_EQ_MF1_LABEL, IDC_OE_EQ_MF2_LABEL, IDC_OE_EQ_HIGH_LABEL};
  const char* eqNames[4] = {"Low", "MF1", "MF2", "High"};
  for (int b = 0; b < 4; ++b) {
    p.Label(eqNames[b], 136, 48 + 14 * b, 18);
    p.Knob(eq[b], 154, 46 + 14 * b, 46);
    p.Label("", 202, 48 + 14 * b, 28, eqLabels[b]);
  }
  p.Box("ON", IDC_OE_EQ_ON, 136, 108, 24);
  p.Push("Edit...", IDC_OE_EQ_EDIT, 176, 106, 32);
  p.Group("Dynamic (Comp.)", 132, 130, 100, 44);
  p.Knob(IDC_OE_DYN_RATIO, 136, 142, 60);
  p.Label("", 198, 144, 30, IDC_OE_DYN_RATIO_LABEL);
  p.Box("ON", IDC_OE_DYN_ON, 136, 160, 24);
  p.Push("Edit...", IDC_OE_DYN_EDIT, 176, 158, 32);
  p.Group("Pan", 132, 176, 100, 54);
  p.Knob(IDC_OE_PAN_KNOB, 136, 188, 56);
  p.Label("", 194, 190, 36, IDC_OE_PAN_LABEL);
  p.Knob(IDC_OE_WIDTH_KNOB, 136, 204, 56);
  p.Label("", 194, 206, 36, IDC_OE_WIDTH_LABEL);
  p.Push("Edit...", IDC_OE_PAN_EDIT, 196, 216, 32, 11);
  ChannelGroup(p, 132, 232);
  p.Box("L<->R", IDC_OE_SWAP, 132, 274, 40);
  // Laid out by hand, since VolumeGroup is 84 wide and would bring along the pan knob, which has
  // its own section on this page.
  p.Group("Vol.", 238, 36, 60, 130);
  p.Fader(IDC_OE_VOLUME_FADER, 242, 48, 70);
  p.Edit(IDC_OE_VOLUME_DB, 242, 120, 50);
  p.Push("Reset", IDC_OE_RESET_VOLUME, 242, 134, 24, 12);
  p.Push("Norm.", IDC_OE_NORMALIZE, 268, 134, 24, 12);
  p.Push("Copy FX", IDC_OE_FX_COPY, 238, 170, 28, 13);
  p.Push("Paste FX", IDC_OE_FX_PASTE, 268, 170, 30, 13);
  ColourGroup(p, 238, 188, true);
  // Position, fades and time.
  PositionGroup(p, 304, 36);
  CrossfadeGroup(p, 304, 94, 390, 138);
  // Without WS_VISIBLE the button is created hidden and just holds the preview's place. Adding it
  // here also keeps Finish from putting a 10 by 10 one in the corner instead.
  p.Add("BUTTON", "Fade graphics", IDC_OE_FADE_PREVIEW, 390, 94, 120, 42, BS_PUSHBUTTON);
  FadesGroups(p, 304, 152);
  PitchGroup(p, 514, 36);
  BottomRow(p, 300, w);
  p.Finish();
}

}  // namespace

// Later calls return at once, and concurrent callers wait until the first has registered all five.
// If a page function throws, the flag stays unset and the next call starts again from Effects.
void RegisterObjectEditorTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    Effects();
    Fades();
    TimePitch();
    Mini();
    Maxi();
  });
}

// Effects, Fades and Time/Pitch share one key through the default case, so they have one placement
// between them, while Mini and Maxi have their own. An unknown id gets the shared key too.
const char* ObjectEditorPlacementKey(int templateId) {
  switch (templateId) {
    case IDD_OE_MINI: return "MiniObjectEditor";
    case IDD_OE_MAXI: return "MaxiObjectEditor";
    default: return "ObjectEditor";
  }
}
