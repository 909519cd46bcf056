// Reading and writing skin layout files.
#include "trelvo/skin/SkinLayout.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/SkinFiles.h"

// Filled from the [dialog] section of a layout that is read without a control tree and without a
// skin. ApplyBbox takes trackWidth from it, so the geometry has to be read before a layout that
// places scroll bars.
MixerGeometry g_MixerGeometry;

namespace {

constexpr size_t kLineMax = 100;  // a line holds at most 99 characters

bool IsFaderKind(const SctrlControl* c) {
  return c && (c->kind == SCTRL_FADER || c->kind == SCTRL_HFADER || c->kind == SCTRL_KNOB);
}

// The value of an integer key standing at the start of the line, directly
// followed by "=" and a non-empty value.
bool IntKey(const char* line, const char* key, int* value) {
  const size_t n = std::strlen(key);
  // The "=" must follow the name at once, which keeps "text" from matching "textsize=1". Blanks
  // after the "=" do no harm, as strtol skips them.
  if (strncasecmp(line, key, n) != 0 || line[n] != '=' || !line[n + 1]) return false;
  char* end = nullptr;
  const long v = std::strtol(line + n + 1, &end, 10);
  // A value that does not start with a number counts as no match and leaves *value alone.
  if (end == line + n + 1) return false;
  *value = static_cast<int>(v);
  return true;
}

// The text after "key=" anywhere in the line; null when the key is absent.
const char* ValueOf(const char* line, const char* key) {
  // The "=" is part of the search, so "bbox" is not found in "bbox2=". The match may begin inside
  // a longer name, though, when that name ends with the key.
  std::string k = std::string(key) + "=";
  const char* at = strcasestr(line, k.c_str());
  return at ? at + k.size() : nullptr;
}

bool ColourKey(const char* line, const char* key, COLORREF* out) {
  const char* v = ValueOf(line, key);
  if (!v) return false;
  int r, g, b;
  // Blanks are allowed around the commas. Red goes into the low byte: "255,128,0" gives 255 +
  // 32768 = 33023, or 0x0080FF. With fewer than three numbers *out is not touched.
  if (std::sscanf(v, "%d ,%d ,%d", &r, &g, &b) != 3) return false;
  *out = static_cast<COLORREF>(r + 256 * g + 65536 * b);
  return true;
}

// What is remembered between the lines of one section; ApplyLayoutText starts a fresh one at each
// "[name]". The control or element is looked up at the first key that needs it, and `ignore` drops
// the rest of the section.
struct Section {
  bool dialog = false;
  const SctrlCtrlInfo* entry = nullptr;
  bool ignore = false;
  SctrlControl* control = nullptr;
  SkinElement* element = nullptr;
  // A filter for TrackPasses and not a plain index: the default of -1 takes only controls without
  // a track.
  int track = -1;
  int column = 0;
  int skin = 0;
  // Size of the last rectangle read, which ReadRect uses for a value that gives a position only.
  int lastWidth = 0, lastHeight = 0;
  // Slot of the last bitmap line; a "transparency" line that follows acts on it.
  int latestSlot = 0;
};

// Four numbers x1, y1, x2, y2, or a width and height with "+"; with fewer
// than four the last size of the section is kept.
bool ReadRect(const char* value, Section& s, RECT* out, bool keepSize = true) {
  int n[4] = {};
  int count = 0;
  const char* p = value;
  while (count < 4) {
    while (*p == ' ' || *p == '\t' || *p == '+') ++p;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    n[count++] = static_cast<int>(v);
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != ',') break;
    ++p;
  }
  // Two numbers are the least that make a position; a third one without a fourth is read but not
  // used.
  if (count < 2) return false;
  // One "+" anywhere makes the third and fourth numbers a size: "10,20,+30,+40" gives 10,20,40,60.
  // A later "5,6" in the same section keeps the 30 by 40 and gives 5,6,35,46.
  const bool sized = std::strchr(value, '+') != nullptr;
  int w, h;
  if (count < 4) {
    w = s.lastWidth;
    h = s.lastHeight;
  } else if (sized) {
    w = n[2];
    h = n[3];
  } else {
    w = n[2] - n[0];
    h = n[3] - n[1];
  }
  // ApplyControlKey passes false for bbox2 and vbox, so these do not change the size that a later
  // bitmap line falls back on.
  if (keepSize) {
    s.lastWidth = w;
    s.lastHeight = h;
  }
  *out = RECT{n[0], n[1], n[0] + w, n[1] + h};
  return true;
}

// Filter 0 takes even track indices, 1 takes odd ones, and 2 or more takes a control with or
// without a track. An index from 8192 up counts as no track, so filter 0 refuses 8192 although it
// is even.
bool TrackPasses(int filter, int index) {
  const bool noTrack = index == kSctrlNoTrack || index >= 8192;
  if (filter == -1) return noTrack;
  if (noTrack) return filter >= 2;
  if (filter == 0) return index % 2 == 0;
  if (filter == 1) return index % 2 == 1;
  return true;
}

// Passes the window's style on to one control. It runs when a section first reaches its control,
// so the [dialog] section has to stand before the control sections, and the section's own keys can
// still override what is set here.
void AdjustToWindow(SctrlControl* c) {
  SctrlControl* w = c->window;
  if (!w) return;
  if ((w->windowStyle & 8) && c->kind == SCTRL_BUTTON) c->style |= SCS_BACKGROUND;
  if (w->windowStyle & 128) c->style &= ~(SCS_FRAME | SCS_RAISED);
  if ((w->windowStyle & 256) && c->kind == SCTRL_BUTTON) c->buttonFlags &= ~1u;
  if ((w->windowStyle & 32) && (w->backgroundMode == 0 || (w->backgroundMode & 4)) && IsFaderKind(c)) c->paintMode = 4;
}

void ApplyBbox(SctrlControl* c, const RECT& r) {
  // A window takes only its size from the file; its origin becomes 0,0 whatever the rectangle
  // says.
  if (c->kind == SCTRL_EMBEDDED_WINDOW || c->kind == SCTRL_WINDOW) {
    c->x = c->y = c->relX = c->relY = 0;
    SctrlSetSize(c, r.right - r.left, r.bottom - r.top);
    return;
  }
  // relX and relY take the file's values while x and y move by the same distance: with relX 10 and
  // x 110, a left edge of 25 gives relX 25 and x 125.
  const int dx = r.left - c->relX, dy = r.top - c->relY;
  c->relX = r.left;
  c->relY = r.top;
  c->x += dx;
  c->y += dy;
  int width = r.right - r.left;
  // The width in the file fits eight visible columns, and each two columns more or fewer change it
  // by one track width: 16 columns add 16 / 2 - 4 = 4 track widths.
  if (c->kind == SCTRL_SCROLLBAR && c->window && c->window->kind == SCTRL_EMBEDDED_WINDOW)
    width += (c->window->columnsVisible / 2 - 4) * g_MixerGeometry.trackWidth;
  SctrlSetSize(c, width, r.bottom - r.top);
}

// The bitmap key of the line: its slot and the text after its "=".
int BitmapKey(const char* line, const char** value) {
  // When a line holds several bitmap keys the leftmost one wins. With none the slot is -1 and
  // *value is not set, so callers test the slot first.
  const char* best = nullptr;
  int slot = -1;
  for (int i = 0; i < 8; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "bitmap%d=", i);
    const char* at = strcasestr(line, key);
    if (at && (!best || at < best)) {
      best = at;
      slot = i;
    }
  }
  // Eight is the length of "bitmap0=", the same for each one-digit slot.
  if (best) *value = best + 8;
  return slot;
}

void ApplyBitmap(SctrlControl* c, int slot, const char* value, Section& s) {
  std::string v = value;
  const size_t comma = v.find(',');
  std::string name = v.substr(0, comma);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
  // The name ends at its first blank, so a file name containing blanks cannot be given here.
  const size_t space = name.find_first_of(" \t");
  if (space != std::string::npos) name.resize(space);
  RECT r{};
  // A part given by position only takes the section's last size: after "bbox=10,20,50,40",
  // "bitmap0=a.bmp,5,6" selects 5,6,45,26.
  const bool hasRect = comma != std::string::npos && ReadRect(v.c_str() + comma + 1, s, &r);
  s.latestSlot = slot;
  // A fader's slots 3 and 4 have loaders of their own and get no source rectangle; WriteLeaf
  // writes them from altHandle and zoomBackground.
  if (c->kind == SCTRL_FADER && slot == 3) {
    SctrlLoadHandleBitmap(c, name.c_str());
    return;
  }
  if (c->kind == SCTRL_FADER && slot == 4) {
    SctrlLoadZoomBitmap(c, name.c_str());
    return;
  }
  if (slot == 7) return;
  SctrlLoadBitmap(c, slot, name.c_str());
  if (hasRect) c->srcRects[slot] = r;
  // A picture in slot 1 takes away the background style that AdjustToWindow may have given the
  // button just before.
  if (c->kind == SCTRL_BUTTON && slot == 1) c->style &= ~SCS_BACKGROUND;
  if (c->kind == SCTRL_FADER && slot == 1) {
    // The handle is as long as the chosen part is high, or as the whole bitmap when the line names
    // no part.
    if (hasRect) c->handleLength = r.bottom - r.top;
    else if (c->bitmaps[1]) c->handleLength = c->bitmaps[1]->height;
  }
}

void ApplyDialogKey(SctrlControl* w, const char* line, Section& s) {
  int v;
  RECT r{};
  COLORREF colour;
  const char* value;
  if ((value = ValueOf(line, "bbox")) && ReadRect(value, s, &r)) {
    ApplyBbox(w, r);
    return;
  }
  const int slot = BitmapKey(line, &value);
  if (slot >= 0 && slot <= 6) {
    ApplyBitmap(w, slot, value, s);
    return;
  }
  // Any number but zero sets the bit and zero clears it. True means that the line was this key,
  // which ends the chain of tests for it.
  auto bit = [&](const char* key, DWORD mask) {
    if (!IntKey(line, key, &v)) return false;
    if (v) w->windowStyle |= mask;
    else w->windowStyle &= ~mask;
    return true;
  };
  if (bit("caption", 1) || bit("resize", 4) || bit("globaldrag", 2)) return;
  if (ColourKey(line, "textcolorRGBglobal", &colour)) w->globalTextColor = colour;
  else if (ColourKey(line, "textcolorRGBglobalinactive", &colour)) w->inactiveTextColor = colour;
  else if (strcasestr(line, "backgroundmode")) {
    // The "=" must touch the word; an unknown mode, or a blank between them, leaves the mode as it
    // was.
    if (strcasestr(line, "=tiled")) w->backgroundMode = 1;
    else if (strcasestr(line, "=single")) w->backgroundMode = 0;
    else if (strcasestr(line, "=parts")) w->backgroundMode = 4;
    else if (strcasestr(line, "=gradient")) w->backgroundMode = 8;
  } else if (IntKey(line, "frames", &v)) {
    // Bit 0 of the value is stored inverted in style bit 128, bit 1 directly in 256: frames=1
    // clears both, frames=2 sets both, frames=0 sets 128 alone. AdjustToWindow later acts on these
    // two bits.
    if (v & 1) w->windowStyle &= ~128u;
    else w->windowStyle |= 128u;
    if (v & 2) w->windowStyle |= 256u;
    else w->windowStyle &= ~256u;
  } else if (IntKey(line, "zoomed_faderscale", &v)) {
    w->zoomedFaderScale = v;
  } else if (IntKey(line, "showplaystate", &v)) {
    w->showPlayState = v;
  } else if (IntKey(line, "showoscistate", &v)) {
    w->showOsciState = v;
    // The button has to be in the tree already, else only the window's own field changes.
    // Switching off also resets the button's state.
    if (SctrlControl* b = SctrlFind(w, 411, -1, -1)) {
      if (v) b->buttonFlags &= ~4u;
      else b->buttonFlags |= 4u, b->buttonState = 0;
    }
  } else if (IntKey(line, "paint_selections", &v)) {
    // The levels add up: 1 sets bit 8, 2 adds bit 9, and from 3 on bit 10 is set too and the
    // number itself is kept in selectionFrames. Clearing all three first lets a lower level
    // replace a higher one.
    w->editFlags &= ~(7u << 8);
    if (v >= 1) w->editFlags |= 1u << 8;
    if (v >= 2) w->editFlags |= 1u << 9;
    if (v >= 3) w->editFlags |= 1u << 10, w->selectionFrames = v;
  } else if (ColourKey(line, "clr_value", &colour)) {
    w->valueFill = colour;
  } else {
    static const char* const kPairs[] = {"clr_auxbg1", "clr_auxbg2", "clr_equbg1",   "clr_equbg2",
                                         "clr_volbg1", "clr_volbg2", "clr_rightbg1", "clr_rightbg2",
                                         "clr_delbg1", "clr_delbg2", "clr_panbg1",   "clr_panbg2"};
    for (int i = 0; i < 12; ++i)
      if (ColourKey(line, kPairs[i], &colour)) {
        w->gradient[i] = colour;
        return;
      }
  }
}

void ApplyGeometryKey(const char* line) {
  struct Key {
    const char* name;
    int MixerGeometry::*field;
  };
  static const Key kKeys[] = {
      {"head_width", &MixerGeometry::headWidth},   {"track_width", &MixerGeometry::trackWidth},
      {"master_width", &MixerGeometry::masterWidth}, {"tail_width", &MixerGeometry::tailWidth},
      {"mixer_height", &MixerGeometry::mixerHeight}, {"track_height", &MixerGeometry::trackHeight},
      {"aux_height", &MixerGeometry::auxHeight},   {"fx_height", &MixerGeometry::fxHeight},
      {"eq_height", &MixerGeometry::eqHeight},     {"tail_top", &MixerGeometry::tailTop},
  };
  int v;
  // IntKey wants the full name, so a line sets at most one field; fields not named in the layout
  // keep their earlier values.
  for (const Key& k : kKeys)
    if (IntKey(line, k.name, &v)) g_MixerGeometry.*(k.field) = v;
}

// Handles one line for one control; the first key that fits ends the work. bbox2 and vbox are
// stored relative to relX and relY, so a section has to give its bbox before them.
void ApplyControlKey(SctrlControl* c, const char* line, Section& s) {
  int v;
  RECT r{};
  COLORREF colour;
  const char* value;
  if ((value = ValueOf(line, "bbox")) && ReadRect(value, s, &r)) {
    ApplyBbox(c, r);
    return;
  }
  if ((value = ValueOf(line, "bbox2")) && ReadRect(value, s, &r, false)) {
    // These two kinds keep a whole inner rectangle. For the others only the left top corner
    // counts, as an offset of the text: with relX 100, a left edge of 110 gives textDX 10.
    if (c->kind == SCTRL_SURROUND || c->kind == SCTRL_HFADER)
      c->inner = RECT{r.left - c->relX, r.top - c->relY, r.right - c->relX, r.bottom - c->relY};
    else
      c->textDX = r.left - c->relX, c->textDY = r.top - c->relY;
    return;
  }
  if ((value = ValueOf(line, "vbox")) && ReadRect(value, s, &r, false)) {
    if (!IsFaderKind(c)) return;
    // The first box sets bits 0 and 1 together. When bit 0 is already set the flags stay as they
    // are and only the box's place and size change.
    if (!(c->valueFlags & 1)) c->valueFlags |= 3;
    c->boxX = r.left - c->relX;
    c->boxY = r.top - c->relY;
    c->boxWidth = r.right - r.left;
    c->boxHeight = r.bottom - r.top;
    return;
  }
  if ((value = ValueOf(line, "textsize"))) {
    const int size = std::atoi(value);
    // Both bits are cleared first, so 2, or any number other than 1 and 3, gives the size between
    // small and large.
    c->style &= ~(SCS_SMALL | SCS_LARGE);
    if (size == 1) c->style |= SCS_SMALL;
    else if (size == 3) c->style |= SCS_LARGE;
    return;
  }
  if (ColourKey(line, "textcolorRGBdefault", &colour)) {
    if (IsFaderKind(c)) c->valueColorDefault = colour;
    return;
  }
  if (ColourKey(line, "textcolorRGB", &colour)) {
    // This sets both colours of a fader or knob, so a "textcolorRGBdefault" line has to come after
    // it to last.
    if (IsFaderKind(c)) c->valueColor = c->valueColorDefault = colour;
    else c->textColor = colour;
    return;
  }
  if (c->kind == SCTRL_HFADER) {
    if (ColourKey(line, "fillcolorRGBdefault", &colour)) return void(c->fillColors[1] = colour);
    if (ColourKey(line, "fillcolorRGB", &colour)) return void(c->fillColors[0] = colour);
    if (ColourKey(line, "fillcolor2RGB", &colour)) return void(c->fillColors[2] = colour);
  }
  if (ColourKey(line, "transparency", &colour)) {
    // Acts on the slot of the section's last bitmap line, so it belongs below that line; with no
    // such line the slot is 0.
    SetTransparentColor(c->bitmaps[s.latestSlot], colour);
    return;
  }
  if (IntKey(line, "text", &v)) {
    // Only 0 does something: text=1 does not bring back a text that was switched off earlier.
    if (v == 0) c->state |= SCT_NOTEXT;
    return;
  }
  if (c->kind == SCTRL_SCROLLBAR) {
    static const char* const kScroll[] = {"clr_scroll", "clr_scrollsmall", "clr_outlight", "clr_outdark"};
    for (int i = 3; i >= 0; --i)  // the longer names first
      if (ColourKey(line, kScroll[i], &colour)) return void(c->scrollColors[i] = colour);
    if (IntKey(line, "frames", &v)) return void(c->frameless = v == 0);
  }
  // The group number is stored negated; WriteLeaf writes a group only for a section below zero and
  // turns the sign back.
  if (IntKey(line, "visualgroup", &v)) return void(c->section = -v);
  if (IntKey(line, "controltype", &v)) {
    // A number other than 0, 1 and 2 is passed on as kind -1.
    SctrlChangeKind(c, v == 0 ? SCTRL_KNOB : v == 1 ? SCTRL_FADER : v == 2 ? SCTRL_HFADER : -1);
    return;
  }
  const int slot = BitmapKey(line, &value);
  if (slot >= 0) ApplyBitmap(c, slot, value, s);
}

// Unlike a control's, an element's bbox2 is stored as it stands in the file and not relative to
// its bbox, and it does replace the section's last size.
void ApplyElementKey(SkinElement* e, const char* line, Section& s) {
  int v;
  RECT r{};
  COLORREF colour;
  const char* value;
  if ((value = ValueOf(line, "bbox")) && ReadRect(value, s, &r)) return void(e->se_Position = r);
  if ((value = ValueOf(line, "bbox2")) && ReadRect(value, s, &r)) return void(e->se_TextRect = r);
  if (ColourKey(line, "textcolorRGB", &colour)) return void(e->se_TextColour = colour);
  if (IntKey(line, "y_hide", &v)) return void(e->se_HideY = v);
  if (IntKey(line, "visualgroup", &v)) {
    if (v == 0) e->se_Flags |= 1;
    if (v == 1) e->se_Flags |= 2;
    return;
  }
  const int slot = BitmapKey(line, &value);
  if (slot >= 0 && slot <= 3) {
    const char* comma = std::strchr(value, ',');
    std::string name(value, comma ? static_cast<size_t>(comma - value) : std::strlen(value));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
    e->se_Bitmaps[slot] = LoadArrangementBitmap(name.c_str());
    // Without a readable part the whole bitmap is taken; if the bitmap is missing as well, the
    // part stays as it was.
    if (comma && ReadRect(comma + 1, s, &r)) e->se_Parts[slot] = r;
    else if (e->se_Bitmaps[slot]) e->se_Parts[slot] = RECT{0, 0, e->se_Bitmaps[slot]->width, e->se_Bitmaps[slot]->height};
    s.latestSlot = slot;
  }
}

void ApplyArrangementDialogKey(ArrangementSkin* a, const char* line) {
  int v;
  COLORREF colour;
  for (int i = 1; i <= 4; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "trackheight_skin%d", i);
    // The names count from 1 and the array from 0: "trackheight_skin1" is entry 0.
    if (IntKey(line, key, &v)) return void(a->as_TrackHeightSkin[i - 1] = v);
  }
  if (IntKey(line, "trackheight_minimized", &v)) return void(a->as_TrackHeightMinimized = v);
  if (IntKey(line, "trackheight_initial", &v)) return void(a->as_TrackHeightInitial = v);
  if (ColourKey(line, "textcolorRGBglobal", &colour)) return void(a->as_TextColourGlobal = colour);
  for (int i = 0; i < 4; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "trackgapcolor%d", i);
    if (ColourKey(line, key, &colour)) return void(a->as_TrackGapColours[i] = colour);
  }
  if (ColourKey(line, "trackselectcolor", &colour)) return void(a->as_TrackSelectColour = colour);
  if (ColourKey(line, "tooltipcolor2", &colour)) return void(a->as_TooltipColours[0] = colour);
  if (ColourKey(line, "tooltipcolor3", &colour)) return void(a->as_TooltipColours[1] = colour);
}

// Only the first folder of the window's search path is used, with a separator added if it lacks
// one: "/a/dark;/a/base" gives "/a/dark/". Without a window, a bitmap list or a path the bitmap
// folder is taken.
std::string FolderOf(SctrlControl* root) {
  if (root && root->window && root->window->bitmapList && root->window->bitmapList->folders[0]) {
    std::string f = root->window->bitmapList->folders;
    const size_t semi = f.find(';');
    if (semi != std::string::npos) f.resize(semi);
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f;
  }
  return GetBitmapFolder();
}

// True says that the file could be opened, not that it gave any text: an empty, too long or partly
// read file returns true as well. ReadLayoutFile passes an empty vector and so can tell such a
// file from one that is absent.
bool ReadWhole(const std::string& path, std::vector<char>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (n >= 1 && n <= kLayoutMaxBytes) {
    out->resize(static_cast<size_t>(n));
    if (std::fread(out->data(), 1, out->size(), f) != out->size()) out->clear();
  }
  std::fclose(f);
  return true;
}

const char* KindName(int kind) { return kind == SCTRL_KNOB ? "0" : kind == SCTRL_FADER ? "1" : "2"; }

void WriteRect(FILE* out, const char* key, int l, int t, int r, int b) {
  std::fprintf(out, "%s= %4d,%4d,%4d,%4d\n", key, l, t, r, b);
}

// Takes the colour apart in the order ColourKey puts it together, red from the low byte.
void WriteColour(FILE* out, const char* key, COLORREF c) {
  std::fprintf(out, "%s=%d,%d,%d\n", key, static_cast<int>(c & 255), static_cast<int>((c >> 8) & 255),
               static_cast<int>((c >> 16) & 255));
}

// Track and column are written first because they choose the control on reading, and bbox comes
// before bbox2 and vbox, which the reader turns into offsets from it.
void WriteLeaf(SctrlControl* c, FILE* out, const SctrlCtrlInfo* info) {
  std::fprintf(out, "[%s]\n", info->name);
  // Left out for a control without a track, since the reader's default filter of -1 accepts just
  // those.
  if (c->index != kSctrlNoTrack && c->index < 8192) std::fprintf(out, "track= %4d\n", c->index);
  if (info->columns > 1) std::fprintf(out, "column= %4d\n", c->subindex);
  if ((c->state & SCT_KINDCHANGED) && IsFaderKind(c)) std::fprintf(out, "controltype= %4s\n", KindName(c->kind));
  WriteRect(out, "bbox", c->relX, c->relY, c->relX + c->width, c->relY + c->height);
  const bool innerKind = c->kind == SCTRL_SURROUND || c->kind == SCTRL_HFADER;
  // The inner rectangle is held relative to the control, so relX and relY are added back: an inner
  // left of 10 at relX 100 is written as 110.
  if (innerKind && c->inner.right > c->inner.left)
    WriteRect(out, "bbox2", c->inner.left + c->relX, c->inner.top + c->relY, c->inner.right + c->relX,
              c->inner.bottom + c->relY);
  else if (c->textDX || c->textDY)
    WriteRect(out, "bbox2", c->relX + c->textDX, c->relY + c->textDY, c->relX + c->width, c->relY + c->height);
  if (IsFaderKind(c) && (c->valueFlags & 1))
    WriteRect(out, "vbox", c->relX + c->boxX, c->relY + c->boxY, c->relX + c->boxX + c->boxWidth,
              c->relY + c->boxY + c->boxHeight);
  for (int slot = 0; slot <= 6; ++slot) {
    // For a fader these two slots are written further down from their own fields.
    if (c->kind == SCTRL_FADER && (slot == 3 || slot == 4)) continue;
    SkinBitmap* b = c->bitmaps[slot];
    if (!b) continue;
    std::fprintf(out, "bitmap%d=%s", slot, b->fileName);
    const RECT& r = c->srcRects[slot];
    if (r.left || r.top || r.right || r.bottom) {
      std::fprintf(out, ",%4d,%4d", static_cast<int>(r.left), static_cast<int>(r.top));
      if (r.right - r.left != c->width || r.bottom - r.top != c->height)
        std::fprintf(out, ",%4d,%4d", static_cast<int>(r.right), static_cast<int>(r.bottom));
    }
    std::fprintf(out, "\n");
  }
  if (c->kind == SCTRL_FADER) {
    if (c->altHandle) std::fprintf(out, "bitmap3=%s\n", c->altHandle->fileName);
    if (c->zoomBackground) std::fprintf(out, "bitmap4=%s\n", c->zoomBackground->fileName);
  }
  if (c->kind == SCTRL_HFADER) {
    // 0xFFFFFFFF stands for a colour that is not set; it is left out here and for the text colours
    // below.
    if (c->fillColors[0] != 0xFFFFFFFF) WriteColour(out, "fillcolorRGB", c->fillColors[0]);
    if (c->fillColors[1] != 0xFFFFFFFF && c->fillColors[1] != c->fillColors[0])
      WriteColour(out, "fillcolorRGBdefault", c->fillColors[1]);
    if (c->fillColors[2] != 0xFFFFFFFF) WriteColour(out, "fillcolor2RGB", c->fillColors[2]);
  }
  if (IsFaderKind(c)) {
    if (c->valueColor != 0xFFFFFFFF) WriteColour(out, "textcolorRGB", c->valueColor);
    // Not written when both are equal, because reading "textcolorRGB" sets the two together.
    if (c->valueColorDefault != 0xFFFFFFFF && c->valueColorDefault != c->valueColor)
      WriteColour(out, "textcolorRGBdefault", c->valueColorDefault);
  } else if (c->textColor != 0xFFFFFFFF) {
    WriteColour(out, "textcolorRGB", c->textColor);
  }
  std::fprintf(out, "textsize=%d\n", (c->style & SCS_SMALL) ? 1 : (c->style & SCS_LARGE) ? 3 : 2);
  if (!c->text[0] && (c->state & SCT_NOTEXT)) std::fprintf(out, "text=0\n");
  if (c->section < 0) std::fprintf(out, "visualgroup=%d\n", -c->section);
  std::fprintf(out, "\n");
}

}  // namespace

// Works in one of three ways: root and table read into a control tree, a skin without a root reads
// the arrangement's elements, and anything else reads only the mixer geometry from [dialog]. A
// result of 1 means that the text was gone through, not that some line matched.
int ApplyLayoutText(SctrlControl* root, const SctrlCtrlInfo* table, const char* text, long length,
                    ArrangementSkin* skin) {
  if (!text || length < 1 || length > kLayoutMaxBytes) return 0;
  const bool tree = root && table;
  const bool arrangement = !root && skin;
  const bool geometry = !tree && !arrangement;
  Section s;
  bool inSection = false;
  long at = 0;
  while (at < length) {
    long end = at;
    while (end < length && text[end] != '\n' && text[end] != '\r' && text[end] != '\0') ++end;
    char line[kLineMax];
    // A longer line is cut at 99 characters and its rest is lost, as reading goes on after the
    // line end and not after the cut. A CR LF pair gives an empty line, which is skipped.
    const size_t n = std::min<size_t>(static_cast<size_t>(end - at), kLineMax - 1);
    std::memcpy(line, text + at, n);
    line[n] = '\0';
    at = end + 1;
    if (!line[0] || line[0] == ';') continue;
    if (line[0] == '[') {
      char* close = std::strrchr(line, ']');
      // A "[" without a "]" is skipped, and the section before it goes on.
      if (!close) continue;
      *close = '\0';
      const char* name = line + 1;
      s = Section{};
      inSection = true;
      if (strcasecmp(name, "dialog") == 0) {
        s.dialog = true;
      } else if (geometry) {
        s.ignore = true;
      } else {
        const SctrlCtrlInfo* t = table;
        // Index 0 means not found, so the table's entry 0 cannot be reached by name. An unknown
        // section is passed over up to the next "[".
        const int i = SctrlCtrlInfoIndexOfName(t, name);
        if (i && t) s.entry = &t[i];
        else s.ignore = true;
      }
      continue;
    }
    if (!inSection || s.ignore) continue;
    if (geometry) {
      if (s.dialog) ApplyGeometryKey(line);
      continue;
    }
    if (s.dialog) {
      if (tree) ApplyDialogKey(root->window ? root->window : root, line, s);
      else ApplyArrangementDialogKey(skin, line);
      continue;
    }
    int v;
    // A new track or column drops the control found so far, and the next key looks it up again.
    // Both have to stand above the other keys: once a lookup has failed, `ignore` is set and a
    // later track line is not read any more.
    if (IntKey(line, "track", &v)) {
      s.track = v;
      s.control = nullptr;
      continue;
    }
    if (IntKey(line, "column", &v)) {
      s.column = v;
      s.control = nullptr;
      continue;
    }
    // Dropping the element lets one section fill several skins in turn, each "skin=" line
    // directing the keys below it.
    if (IntKey(line, "skin", &v)) {
      s.skin = v;
      s.element = nullptr;
      s.control = nullptr;
      continue;
    }
    if (arrangement) {
      if (!s.element) {
        s.element = GetSkinElement(s.entry->id, s.skin);
        if (!s.element) {
          s.ignore = true;
          continue;
        }
        // Clears a colour left from an earlier reading, so an element whose section names no
        // "textcolorRGB" ends up without one.
        s.element->se_TextColour = kSkinNoColour;
      }
      ApplyElementKey(s.element, line, s);
      continue;
    }
    if (!s.control) {
      SctrlControl* c = SctrlFind(root, s.entry->id, -1, s.column);
      // No such control, or one that the track filter refuses, ends the section; its remaining
      // lines are passed over.
      if (!c || !TrackPasses(s.track, c->index)) {
        s.ignore = true;
        continue;
      }
      s.control = c;
      AdjustToWindow(c);
    }
    ApplyControlKey(s.control, line, s);
  }
  return 1;
}

// The built-in text in `resource` steps in only when the file cannot be opened; a file that opens
// but yields no text does not fall back on it.
int ReadLayoutFile(SctrlControl* root, const char* fileName, const char* resource, const SctrlCtrlInfo* table,
                   ArrangementSkin* skin) {
  if (!fileName) return 0;
  // The root is used for the folder even when there is no table and nothing is read into the tree.
  const std::string path = FolderOf(root) + fileName;
  std::vector<char> text;
  // A root without a table reads the geometry only.
  SctrlControl* treeRoot = table ? root : nullptr;
  if (ReadWhole(path, &text)) {
    if (text.empty()) return 0;  // empty or too long: not applied
    return ApplyLayoutText(treeRoot, table, text.data(), static_cast<long>(text.size()), treeRoot ? nullptr : skin);
  }
  if (resource) {
    const long n = static_cast<long>(std::strlen(resource));
    return ApplyLayoutText(treeRoot, table, resource, n, treeRoot ? nullptr : skin);
  }
  return 0;
}

// Follows the same folder rule as ReadLayoutFile, so for the same control both look at the same
// path.
int LayoutFileExists(const char* fileName, SctrlControl* c) {
  if (!fileName) return 0;
  FILE* f = std::fopen((FolderOf(c) + fileName).c_str(), "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

// Writes into the bitmap folder, while reading may use a window's own search path. An existing
// file is emptied at once, and the caller has to close the stream. A failed open gives null, which
// WriteLayout accepts and ignores.
FILE* OpenLayoutForWriting(const char* fileName) {
  if (!fileName) return nullptr;
  return std::fopen((std::string(GetBitmapFolder()) + fileName).c_str(), "wt");
}

// Walks the tree and writes one section per named control. Flag 1 stops before the children, flag
// 2 leaves out plain groups with all they hold, and flag 4 leaves out the section of the group the
// call starts with.
void WriteLayout(SctrlControl* c, FILE* out, const SctrlCtrlInfo* table, int flags) {
  if (!c || !out) return;
  if (SctrlIsLeaf(c->kind)) {
    if (c->kind == SCTRL_SCROLLBAR || c->kind == SCTRL_MASTER_EQ) return;
    const int i = SctrlCtrlInfoIndexOfId(table, c->id);
    // As in reading, index 0 means not in the table, and such a control is not written.
    if (i) WriteLeaf(c, out, &table[i]);
    return;
  }
  if (!SctrlIsGroup(c->kind)) return;
  // These two group kinds are left out together with everything below them.
  if (c->kind == SCTRL_GROUP_STRIPS2 || c->kind == SCTRL_GROUP_EMBEDDED) return;
  if (c->kind == SCTRL_EMBEDDED_WINDOW || c->kind == SCTRL_WINDOW) {
    // Written before the children, so that on reading the window's style is set by the time
    // AdjustToWindow passes it on to the controls.
    std::fprintf(out, "[Dialog]\n");
    if (c->kind == SCTRL_WINDOW) WriteRect(out, "bbox", 0, 0, c->width, c->height);
    for (int slot = 0; slot <= 6; ++slot)
      if (c->bitmaps[slot]) std::fprintf(out, "bitmap%d=%s\n", slot, c->bitmaps[slot]->fileName);
    if (c->kind == SCTRL_EMBEDDED_WINDOW)
      std::fprintf(out, "backgroundmode=%s\n",
                   c->backgroundMode == 8 ? "gradient" : (c->backgroundMode & 4) ? "parts" : c->backgroundMode == 1 ? "tiled" : "single");
    std::fprintf(out, "caption=%d\n", (c->windowStyle & 1) ? 1 : 0);
    if (c->kind == SCTRL_WINDOW) {
      std::fprintf(out, "resize=%d\n", (c->windowStyle & 4) ? 1 : 0);
      std::fprintf(out, "globaldrag=%d\n", (c->windowStyle & 2) ? 1 : 0);
      WriteColour(out, "textcolorRGBglobal", c->globalTextColor);
      WriteColour(out, "textcolorRGBglobalinactive", c->inactiveTextColor);
    }
    std::fprintf(out, "\n");
  } else {
    // Returning here skips the children too, not just the group's own section.
    if (flags & 2) return;
    const int i = SctrlCtrlInfoIndexOfId(table, c->id);
    // A group that is not in the table gets no section, but its children are still visited.
    if (i && !(flags & 4)) {
      std::fprintf(out, "[%s]\n", table[i].name);
      for (int slot = 0; slot <= 6; ++slot) {
        if (!c->bitmaps[slot]) continue;
        std::fprintf(out, "bitmap%d=%s", slot, c->bitmaps[slot]->fileName);
        const RECT& r = c->srcRects[slot];
        if (r.left || r.top || r.right || r.bottom)
          std::fprintf(out, ",%4d,%4d,%4d,%4d", static_cast<int>(r.left), static_cast<int>(r.top),
                       static_cast<int>(r.right), static_cast<int>(r.bottom));
        std::fprintf(out, "\n");
      }
      std::fprintf(out, "\n");
    }
  }
  if (flags & 1) return;
  // Flag 4 is taken off for the children, so that groups further down do write their sections; the
  // other flags go on unchanged.
  for (SctrlControl* child = c->firstChild; child; child = child->next) WriteLayout(child, out, table, flags & ~4);
}
