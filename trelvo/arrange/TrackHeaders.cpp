/*
 * Draws the header column of a VIP project's tracks, its button strip, the zoom controls in the
 * display corners and the frame around a display, and implements the mouse behaviour of the header
 * sliders. Positions come from the controls laid out in CVex4View; button states, volume, pan and
 * peaks are fetched at drawing time. Buttons share DrawTrackButton, which prefers a skin bitmap
 * and otherwise paints with plain colours. A slider drag starts in ClickSlider, continues through
 * MoveSliderTo and ends in EndSliderDrag, with g_SliderDrag as the state between them.
 */
#include "trelvo/arrange/TrackHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/ArrangementSkinDrawing.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// The slider being dragged and the last pointer x, or null when none is. The slider is recognised
// by its address, so MoveSliderTo must get the same HeaderButton object that ClickSlider got, not
// a copy.
SliderDrag g_SliderDrag{nullptr, 0};

std::string FormatVolumeText(LONG volume) {
  const double a = volume <= -32768 ? 90.0 : 20.0 * std::log10(65536.0 / (static_cast<double>(volume) + 32768.0));
  // The added 0.01 lifts the maximum just above zero: 32767 gives about 0.0099 and reads "0 dB". A
  // volume of 0 gives -6.01 and reads "-6.0"; -32768 would divide by zero, so it is set to 90 dB
  // of attenuation.
  const double value = 0.01 - a;
  char text[32];
  std::snprintf(text, sizeof text, value >= 0 ? "%.0f dB" : "%.1f", value);
  return text;
}

std::string FormatPanText(LONG pan) {
  // Keeps x at 1 or more in the positive branch, so the division stays finite.
  pan = std::min<LONG>(pan, 32767);
  // The distance from the nearer end of the pan range, so both sides read alike: 16384 and -16384
  // each leave 16384, half of 32768, and show "-6.0".
  const double x = pan < 0 ? static_cast<double>(pan) + 32768.0 : 32768.0 - pan;
  const double a = pan <= -32768 ? 90.0 : 20.0 * std::log10(32768.0 / x);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", -a);
  return text;
}

bool PtInControl(const HeaderButton& c, LONG x, LONG y) {
  // A height of zero or less marks a hidden control. Both edges count as inside, which matches
  // DrawTrackButton painting one pixel more than hb_Width and hb_Height.
  return c.hb_Height > 0 && x >= c.hb_X && x <= c.hb_X + c.hb_Width && y >= c.hb_Y && y <= c.hb_Y + c.hb_Height;
}

// Maps the value onto the travel left beside the handle, in 64 bits because travel times value can
// exceed a LONG. With width 100, handle 10 and range -32768 to 32767, value 0 puts the left edge
// 45 pixels in. The right edge is exclusive, and an empty range leaves the knob at the left.
void SliderKnob(const HeaderButton& f, LONG* left, LONG* right) {
  const LONGLONG range = static_cast<LONGLONG>(f.hb_Maximum) - f.hb_Minimum;
  const LONGLONG value = std::clamp<LONGLONG>(f.hb_Value, f.hb_Minimum, f.hb_Maximum) - f.hb_Minimum;
  const LONG travel = std::max<LONG>(0, f.hb_Width - f.hb_HandleWidth);
  const LONG l = f.hb_X + (range > 0 ? static_cast<LONG>(travel * value / range) : 0);
  if (left) *left = l;
  if (right) *right = l + f.hb_HandleWidth;
}

// Returns 0 for a miss, 1 or 2 for a step down or up beside the knob, and 3 for the knob itself.
// Only a hit on the knob touches the drag state.
int ClickSlider(HeaderButton* f, LONG x, LONG y, bool reset, LONG defaultValue) {
  if (!f || !PtInControl(*f, x, y)) return 0;
  LONG left = 0, right = 0;
  SliderKnob(*f, &left, &right);
  if (x < left) {
    f->hb_Value = std::max<LONG>(f->hb_Minimum, f->hb_Value - f->hb_Step);
    return 1;
  }
  if (x >= right) {
    f->hb_Value = std::min<LONG>(f->hb_Maximum, f->hb_Value + f->hb_Step);
    return 2;
  }
  if (reset) {
    // A reset also clears the drag, so pointer moves that follow with the button held do not shift
    // the default value again.
    f->hb_Value = std::clamp(defaultValue, f->hb_Minimum, f->hb_Maximum);
    g_SliderDrag = SliderDrag{nullptr, 0};
  } else {
    g_SliderDrag = SliderDrag{f, x};
  }
  return 3;
}

void MoveSliderTo(HeaderButton* f, LONG x, DWORD keyFlags) {
  if (!f) return;
  // Limited to the slider, so a pointer far outside counts as being at its edge and builds up no
  // extra movement.
  x = std::clamp(x, f->hb_X, f->hb_X + f->hb_Width);
  const LONG travel = std::max<LONG>(1, f->hb_Width - f->hb_HandleWidth);
  // Without a running drag of this slider the last position equals x, so the value does not move.
  const LONG lastX = g_SliderDrag.sd_Fader == f ? g_SliderDrag.sd_LastX : x;
  // Movement is relative to the last pointer position, so the knob does not jump to the pointer
  // when grabbed off centre. With a range of 65535 and 90 pixels of travel, 9 pixels change the
  // value by 6553, or by 655 with the fine key.
  LONGLONG delta = (static_cast<LONGLONG>(f->hb_Maximum) - f->hb_Minimum) * (x - lastX) / travel;
  if (keyFlags & kFineKey) delta /= 10;
  f->hb_Value = static_cast<LONG>(std::clamp<LONGLONG>(f->hb_Value + delta, f->hb_Minimum, f->hb_Maximum));
  // Must follow the use of lastX above; otherwise the next move would count this distance again.
  if (g_SliderDrag.sd_Fader == f) g_SliderDrag.sd_LastX = x;
}

void EndSliderDrag() { g_SliderDrag = SliderDrag{nullptr, 0}; }

namespace {

// The lower and right edges are painted after the upper and left ones, so the two shared corners
// take the bottomRight colour.
void Frame3D(const ProjektInfo* p, HDC dc, LONG x, LONG y, LONG w, LONG h, COLORREF topLeft, COLORREF bottomRight) {
  OrientedVBar(p, dc, x, y, y + h - 1, topLeft);
  FillOrientedRect(p, dc, x, y, x + w, y + 1, topLeft);
  OrientedVBar(p, dc, x + w - 1, y, y + h - 1, bottomRight);
  FillOrientedRect(p, dc, x, y + h - 1, x + w, y + h, bottomRight);
}

COLORREF ReleasedColour() { return RGB(192, 192, 192); }
COLORREF PressedColour(const HeaderButton& c) {
  // State bit 0x2 selects the second pressed colour; it has no influence on a released button.
  return (c.hb_State & 0x2) ? RGB(255, 224, 96) : RGB(160, 200, 160);
}

}  // namespace

// Draws in one of two ways: through the skin if it has a bitmap for the element, else as a filled
// box with a two-pixel 3D edge. In both, the button's own hb_Text wins over label, and a height of
// 13 or less leaves no room for text.
void DrawTrackButton(const ProjektInfo* project, HDC dc, const HeaderButton& c, const char* label) {
  if (!dc || c.hb_Height <= 0 || c.hb_Width <= 0) return;
  const bool pressed = (c.hb_State & 0x1) != 0;
  // A skin with a look for the button draws it.
  if (HasSkinPartBitmap(c.hb_Element, 0, c.hb_Skin)) {
    // Its label centred, as on the drawn buttons, where there is room.
    HeaderButton b = c;
    // Works on the copy b, so the caller's control keeps its text and flags.
    if (!b.hb_Text[0] && label) std::snprintf(b.hb_Text, sizeof b.hb_Text, "%s", label);
    if (b.hb_Height <= 13) b.hb_Text[0] = 0;
    b.hb_Flags |= 1u << 19;
    DrawSkinButton(project, &b, dc, pressed ? 1 : 0);
    return;
  }
  const COLORREF fill = pressed ? PressedColour(c) : ReleasedColour();
  FillOrientedRect(project, dc, c.hb_X + 1, c.hb_Y + 1, c.hb_X + c.hb_Width, c.hb_Y + c.hb_Height, fill);
  // At least 3, so that the inner frame, two pixels narrower, still has a width.
  const LONG w = std::max<LONG>(3, c.hb_Width + 1), h = c.hb_Height + 1;
  if (pressed) {
    // Dark upper and left edges make the button look sunken; the released case swaps the colours
    // to make it look raised.
    Frame3D(project, dc, c.hb_X, c.hb_Y, w, h, RGB(0, 0, 0), RGB(255, 255, 255));
    Frame3D(project, dc, c.hb_X + 1, c.hb_Y + 1, w - 2, h - 2, RGB(128, 128, 128), fill);
  } else {
    Frame3D(project, dc, c.hb_X, c.hb_Y, w, h, RGB(255, 255, 255), RGB(0, 0, 0));
    Frame3D(project, dc, c.hb_X + 1, c.hb_Y + 1, w - 2, h - 2, fill, RGB(128, 128, 128));
  }
  const char* text = c.hb_Text[0] ? c.hb_Text : label;
  if (c.hb_Height > 13 && text && *text)
    DrawClippedText(project, dc, c.hb_X + 1, c.hb_Y + 1, text, c.hb_Width - 2, c.hb_Height - 2,
                    pressed ? RGB(0, 0, 0) : RGB(0, 0, 0), LT_CENTRE);
}

// Length on a logarithmic scale from -60 to 0 dB. A peak of 16423 is -6 dB, 54 of the 60 dB, and
// fills 90 of 100 pixels. Zero is returned early because its logarithm has no finite value.
LONG PeakMeterLength(LONG width, LONG peak) {
  if (width <= 0 || peak <= 0) return 0;
  const double db = 20.0 * std::log10(std::min<LONG>(peak, 32767) / 32767.0);
  const double fraction = std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
  return static_cast<LONG>(std::lround(fraction * width));
}

void DrawHeaderPeakMeter(const ProjektInfo* project, HDC dc, const HeaderButton& m, LONG peak) {
  if (!dc || m.hb_Height <= 0 || m.hb_Width <= 0) return;
  // A skin with the meter's dark and lit looks draws it from them: 48
  // segments over the meter's 60 dB scale.
  if (!IsVerticalLayout(project) && HasSkinPartBitmap(m.hb_Element, 0, m.hb_Skin) &&
      HasSkinPartBitmap(m.hb_Element, 1, m.hb_Skin)) {
    TrackMeterLook look{};
    // Each segment lights at the upper end of its 1.25 dB: the first at -58.75 dB, a peak of 38,
    // the last at 32767.
    for (int k = 0; k < 48; ++k)
      look.tm_Thresholds[k] = static_cast<LONG>(std::lround(32767.0 * std::pow(10.0, (-60.0 + 60.0 * (k + 1) / 48) / 20.0)));
    look.tm_X = m.hb_X, look.tm_Y = m.hb_Y, look.tm_Width = m.hb_Width, look.tm_Height = m.hb_Height;
    look.tm_Flags = 0x2;
    look.tm_HeldPeak = -1;
    look.tm_Level = peak;
    look.tm_Element = m.hb_Element, look.tm_Skin = m.hb_Skin;
    DrawTrackPeakMeter(&look, dc, true);
    return;
  }
  const LONG length = PeakMeterLength(m.hb_Width, peak);
  const LONG yellowAt = PeakMeterLength(m.hb_Width, 16423);  // -6 dB
  // The black fill erases the previous reading, so RedrawHeaderPeakMeters can repaint a meter
  // without its surroundings.
  FillOrientedRect(project, dc, m.hb_X, m.hb_Y, m.hb_X + m.hb_Width, m.hb_Y + m.hb_Height, RGB(0, 0, 0));
  // Green ends at the -6 dB mark: a width of 100 and length 95 give green up to 90 and yellow for
  // the last 5. Below the mark the second rectangle has no width. At full scale that upper part
  // turns red.
  const LONG green = std::min(length, yellowAt);
  FillOrientedRect(project, dc, m.hb_X, m.hb_Y, m.hb_X + green, m.hb_Y + m.hb_Height, RGB(0, 200, 0));
  FillOrientedRect(project, dc, m.hb_X + green, m.hb_Y, m.hb_X + length, m.hb_Y + m.hb_Height,
                   peak >= 32767 ? RGB(255, 0, 0) : RGB(255, 220, 0));
}

namespace {

// The number field at the left of the number button.
constexpr LONG kNumberFieldWidth = 18;

// The short labels of the buttons drawn from colours (the number button
// shows the track number and name instead).
const char* ButtonLabel(int slot) {
  switch (slot) {
    case TC_MUTE: return "M";
    case TC_SOLO: return "S";
    case TC_RECORD: return "R";
    case TC_LOCK: return "L";
    case TC_VOLUME_CURVE: return "V";
    case TC_PAN_CURVE: return "P";
    case TC_INPUT: return "In";
    case TC_OUTPUT: return "Out";
    case TC_MENU: return "T";
    default: return "";
  }
}

// Draws rail, knob and, if given, the value field. defaultValue only decides the colours, so a
// changed setting stands out from an untouched one.
void DrawSlider(const ProjektInfo* project, HDC dc, const HeaderButton& f, LONG defaultValue,
                const HeaderButton* textControl, const std::string& text) {
  if (f.hb_Height > 1 && f.hb_Width > 0) {
    const bool changed = f.hb_Value != defaultValue;
    const LONG mid = f.hb_Y + f.hb_Height / 2;
    FillOrientedRect(project, dc, f.hb_X, mid - 1, f.hb_X + f.hb_Width, mid + 2,
                     changed ? RGB(96, 96, 160) : RGB(96, 96, 96));
    LONG left = 0, right = 0;
    SliderKnob(f, &left, &right);
    HeaderButton knob{};
    knob.hb_X = left;
    knob.hb_Y = f.hb_Y;
    knob.hb_Width = std::max<LONG>(3, right - left);
    knob.hb_Height = f.hb_Height;
    FillOrientedRect(project, dc, left + 1, f.hb_Y + 1, left + knob.hb_Width, f.hb_Y + f.hb_Height,
                     changed ? RGB(192, 192, 192) : RGB(128, 128, 128));
    Frame3D(project, dc, left, f.hb_Y, knob.hb_Width + 1, f.hb_Height + 1, RGB(255, 255, 255), RGB(0, 0, 0));
  }
  // Skipped in vertical layouts, whose text is not turned.
  if (!IsVerticalLayout(project) && textControl && textControl->hb_Height > 1 && textControl->hb_Width > 0) {
    // The white fill clears the old value before the new text is centred over it.
    FillOrientedRect(project, dc, textControl->hb_X, textControl->hb_Y, textControl->hb_X + textControl->hb_Width,
                     textControl->hb_Y + textControl->hb_Height, RGB(255, 255, 255));
    DrawClippedText(project, dc, textControl->hb_X, textControl->hb_Y, text.substr(0, 30).c_str(),
                    textControl->hb_Width, textControl->hb_Height, RGB(0, 0, 0), LT_CENTRE);
  }
}

}  // namespace

// Returns the number of headers drawn, 0 when the project is no VIP or its headers are switched
// off. Each header is painted background first, then buttons, name, meters and sliders, as later
// parts lie on top of earlier ones.
int DrawTrackHeaders(ProjektInfo* project, HDC dc, const CVex4View& view) {
  if (!project || !dc || project->pi_Type != PROJECT_VIP || !(DrawModeFlags(project) & DMF_HEADERS)) return 0;
  const LONG headerWidth = view.HeaderWidth();
  if (headerWidth <= 0) return 0;
  const LONG current = GetCurrentTrack(project);
  // Here pi_Mode serves as the number of tracks.
  const LONG tracks = project->pi_Mode;
  int drawn = 0;
  const auto& headers = view.TrackHeaders();
  for (size_t i = 0; i < headers.size(); ++i) {
    const TrackHeaderControls& h = headers[i];
    const SampleInfo* t = h.th_Track;
    if (!t) continue;
    const DisplayInfo& di = t->si_Displays[0];
    const LONG left = view.ClientArea().left;
    const LONG top = di.di_Top;
    // An entry without a track ends the run just as the end of the list does, so the next line
    // reads a following track only if there is one.
    const bool last = !(i + 1 < headers.size() && headers[i + 1].th_Track);
    // A header reaches down to the top of the next one, which leaves no unpainted gap between
    // lanes; the last ends 5 pixels below its lane.
    LONG bottom = last ? di.di_Top + di.di_Height + 5 : headers[i + 1].th_Track->si_Displays[0].di_Top;
    // Over a skin's bottom bar the last header runs down beside the scroll
    // bar to the bottom corner.
    if (last && BottomBarHeight(project) > 0 && view.Layout().count > 0)
      bottom = std::max(bottom, view.Layout().displays[0].bottom - GetBottomBarHeight());
    // The header's background: the skin's header column, else a raised
    // panel per track.
    if (HasSkinPartBitmap(SKIN_TRACK_TILE, 0, 0)) {
      DrawTrackHeaderColumn(dc, h.th_Index == current, tracks, false, top, di.di_Height, top, bottom);
    } else {
      FillOrientedRect(project, dc, left, top, left + headerWidth, bottom, g_Colors.DlgBackGround);
      FillOrientedRect(project, dc, left, bottom - 1, left + headerWidth, bottom, RGB(128, 128, 128));
      FillOrientedRect(project, dc, left, top, left + headerWidth, top + 1, RGB(255, 255, 255));
    }
    for (int slot = 0; slot <= TC_MENU; ++slot) {
      // A copy, because the state is looked up afresh for each drawing and not written back into
      // the view's controls.
      HeaderButton b = h.th_Controls[slot];
      b.hb_State = TrackButtonState(t, slot);
      if (slot == TC_PROPERTIES) {
        // The number button is pressed for the current track of a project
        // with more than one track.
        b.hb_State = (h.th_Index == current && tracks > 1) ? (b.hb_State | 0x1) : (b.hb_State & ~0x1u);
      }
      DrawTrackButton(project, dc, b, ButtonLabel(slot));
    }
    // The link button (drawn here: the skin has none).
    HeaderButton link = h.th_Controls[TC_LINK];
    link.hb_State = TrackButtonState(t, TC_LINK);
    DrawTrackButton(project, dc, link, "Lk");
    // Number and name right of the number button (or at the header's top).
    const HeaderButton& number = h.th_Controls[TC_PROPERTIES];
    char index[16];
    std::snprintf(index, sizeof index, "%ld", static_cast<long>(h.th_Index + 1));
    LONG nameX;
    LONG nameY = top + 1;
    // Without a number button the index stands at the header's left edge and the name may use the
    // full header width.
    if (number.hb_Height <= 0) {
      DrawLabelText(project, dc, left + 3, top + 1, index, 18, RGB(0, 0, 0), LT_SMALL, 0);
      nameX = left + 20;
    } else {
      // The number in the button's text field at its left, the name after
      // it inside the button (the buttons right of it stay clear).
      DrawClippedText(project, dc, number.hb_X + 1, number.hb_Y, index, kNumberFieldWidth, number.hb_Height,
                      RGB(0, 0, 0), LT_CENTRE);
      nameX = number.hb_X + 1 + kNumberFieldWidth + 2;
      nameY = number.hb_Y + 1;
    }
    const LONG nameRight = number.hb_Height <= 0 ? left + headerWidth - 4 : number.hb_X + number.hb_Width - 2;
    DrawClippedText(project, dc, nameX, nameY, t->si_Name, nameRight - nameX, -1, RGB(0, 0, 0), 0);
    if (DrawModeFlags(project) & DMF_PEAK_METERS) {
      LONG peakLeft = 0, peakRight = 0;
      GetTrackPeaks(h.th_Index, &peakLeft, &peakRight);
      DrawHeaderPeakMeter(project, dc, h.th_Controls[TC_NUMBER_UPPER], peakLeft);
      DrawHeaderPeakMeter(project, dc, h.th_Controls[TC_NUMBER_LOWER], peakRight);
    }
    // 32767 is the volume that reads "0 dB" and 0 the middle of the pan range, so a slider takes
    // the changed colours as soon as it leaves these.
    DrawSlider(project, dc, h.th_Controls[TC_VOLUME], 32767, &h.th_Controls[TC_VOLUME_VALUE],
               FormatVolumeText(t->si_Volume));
    DrawSlider(project, dc, h.th_Controls[TC_PAN], 0, &h.th_Controls[TC_PAN_VALUE], FormatPanText(t->si_Pan));
    ++drawn;
  }
  return drawn;
}

// Bits set in mask hide groups: 0x40 the first eight buttons, 0x4 button 8, 0x10 those between it
// and the last, 0x20 the last. A mask of 0 hides none of them. Returns the number of buttons
// drawn.
int DrawCornerPanel(ProjektInfo* project, HDC dc, const CVex4View& view, DWORD mask) {
  if (!project || !dc || project->pi_Type != PROJECT_VIP || !(DrawModeFlags(project) & DMF_HEADERS)) return 0;
  int drawn = 0;
  const std::vector<HeaderButton>& buttons = view.ProjectButtons();
  const size_t last = buttons.empty() ? 0 : buttons.size() - 1;
  const bool single = (project->pi_Status & PS_STANDS_FOR_WAVE) != 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].hb_Height <= 0) continue;
    // The groups: memories (0-7), the first strip button, five more and a
    // sixth, the last.
    if (i < 8 && (mask & 0x40)) continue;
    if (i == 8 && (mask & 0x4)) continue;
    if (i > 8 && i < last && ((mask & 0x10) || (i == 14 && single))) continue;
    // The test for i > 8 keeps a short list's last button in its own earlier group.
    if (i == last && i > 8 && (mask & 0x20)) continue;
    HeaderButton b = buttons[i];
    b.hb_State = StripButtonState(project, static_cast<int>(i));
    // The memory buttons carry their number.
    const char label[2] = {static_cast<char>(i < 8 ? '1' + i % 4 : 0), 0};
    // The first eight buttons run through 1 to 4 twice, so button 5 shows 2; the others get an
    // empty label.
    DrawTrackButton(project, dc, b, label);
    ++drawn;
  }
  return drawn;
}

// Repaints only the meters, straight into the project window, under the same conditions
// DrawTrackHeaders sets for them. Returns the number of meters, two for each track.
int RedrawHeaderPeakMeters(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  const DWORD flags = DrawModeFlags(project);
  if (!(flags & DMF_HEADERS) || !(flags & DMF_PEAK_METERS)) return 0;
  const CVex4View* view = GetProjectView(project);
  if (!view || view->HeaderWidth() <= 0) return 0;
  ProjectWindowDC own(project);
  if (!own.dc()) return 0;
  int drawn = 0;
  for (const TrackHeaderControls& h : view->TrackHeaders()) {
    if (!h.th_Track) continue;
    LONG left = 0, right = 0;
    GetTrackPeaks(h.th_Index, &left, &right);
    DrawHeaderPeakMeter(project, own.dc(), h.th_Controls[TC_NUMBER_UPPER], left);
    DrawHeaderPeakMeter(project, own.dc(), h.th_Controls[TC_NUMBER_LOWER], right);
    drawn += 2;
  }
  return drawn;
}

int RedrawCornerPanel(ProjektInfo* project, DWORD mask) {
  const CVex4View* view = GetProjectView(project);
  if (!view) return 0;
  ProjectWindowDC own(project);
  // DrawCornerPanel does the checks on project type and draw mode, so only view and device context
  // are tested here.
  return own.dc() ? DrawCornerPanel(project, own.dc(), *view, mask) : 0;
}

int DrawDisplayCorner(ProjektInfo* project, HDC dc, const CVex4View& view, LONG d) {
  if (!project || !dc || d < 0 || d > 2) return 0;
  int drawn = 0;
  const DisplayControls& c = view.DisplayControlsOf(static_cast<int>(d));
  for (int i = 0; i < 4; ++i) {
    const HeaderButton& b = c.dc_Zoom[i];
    if (b.hb_Height <= 0 || b.hb_Width <= 0) continue;
    DrawTrackButton(project, dc, b, "");
    // Zoom in (0, 2) shows a plus, zoom out (1, 3) a minus.
    const LONG cx = b.hb_X + (b.hb_Width + 1) / 2, cy = b.hb_Y + (b.hb_Height + 1) / 2;
    // The sign is painted over the finished button: a bar 7 pixels wide and 1 high, crossed by an
    // upright one for even i.
    FillOrientedRect(project, dc, cx - 3, cy, cx + 4, cy + 1, RGB(0, 0, 0));
    if (i % 2 == 0) FillOrientedRect(project, dc, cx, cy - 3, cx + 1, cy + 4, RGB(0, 0, 0));
    ++drawn;
  }
  // The zoom menus show a small triangle pointing down.
  for (const HeaderButton& b : c.dc_Scales) {
    if (b.hb_Element == 0 || b.hb_Height <= 0 || b.hb_Width <= 0) continue;
    DrawTrackButton(project, dc, b, "");
    const LONG cx = b.hb_X + (b.hb_Width + 1) / 2, cy = b.hb_Y + (b.hb_Height + 1) / 2;
    // Each row loses a pixel on both sides, so the widths are 7, 5 and 3.
    for (LONG row = 0; row < 3; ++row)
      FillOrientedRect(project, dc, cx - 3 + row, cy - 1 + row, cx + 4 - row, cy + row, RGB(0, 0, 0));
    ++drawn;
  }
  // The two channel buttons belong to the first display only.
  if (d != 0) return drawn;
  for (int i = 0; i < 2; ++i) {
    const HeaderButton& b = view.ChannelButton(i);
    if (b.hb_Element == 0 || b.hb_Height <= 0) continue;
    DrawTrackButton(project, dc, b, i == 0 ? "L" : "R");
    ++drawn;
  }
  return drawn;
}

int DrawDisplayCorners(ProjektInfo* project, HDC dc, const CVex4View& view) {
  if (!project || !dc) return 0;
  int drawn = 0;
  // Kept within the three displays that DrawDisplayCorner accepts; a count of 0 still draws the
  // first.
  const LONG displays = std::clamp<LONG>(project->pi_Displays, 1, 3);
  for (LONG d = 0; d < displays; ++d) drawn += DrawDisplayCorner(project, dc, view, d);
  return drawn;
}

namespace {

// Context handed to the two callbacks below through their void pointer. It lives on the stack of
// DrawDisplayFrame, so the callbacks may run only until that function returns.
struct FrameSource {
  ProjektInfo* project;
  const CVex4View* view;
  const DisplayInfo* lane;
};

LONG FramePixel(LONG sample, void* data) {
  const FrameSource* f = static_cast<const FrameSource*>(data);
  // Without a visible track there is no display to convert with, so every position becomes pixel
  // 0.
  return f->lane ? SampleToPixel(f->lane, sample) : 0;
}

// One group of the header strip's buttons: the corner panel with every
// other group masked.
void FrameButtons(HDC dc, int group, void* data) {
  const FrameSource* f = static_cast<const FrameSource*>(data);
  if (!f->view) return;
  // Starts with all four groups hidden and reveals one. The group number is the position of its
  // bit, so group 4 clears 0x10; a number without a branch draws nothing.
  DWORD mask = 0x4 | 0x10 | 0x20 | 0x40;
  if (group == 2) mask &= ~0x4u;
  else if (group == 4) mask &= ~0x10u;
  else if (group == 5) mask &= ~0x20u;
  else if (group == 6) mask &= ~0x40u;
  DrawCornerPanel(f->project, dc, *f->view, mask);
}

}  // namespace

bool SkinDrawsDisplayFrame() {
  // The top tile is required, the corner in either of its two looks.
  return HasSkinPartBitmap(SKIN_TOP_MARKERTILE, 0, 0) &&
         (HasSkinPartBitmap(SKIN_TOP_LEFTCORNER, 0, 0) || HasSkinPartBitmap(SKIN_TOP_LEFTCORNER, 1, 0));
}

// Gathers the state of display d and passes it to DrawDisplayFrameParts. Returns 1 once that is
// called, and 0 without a view or when the layout has fewer displays.
int DrawDisplayFrame(ProjektInfo* project, const SectionSpan* span, HDC dc, LONG d, DWORD flags) {
  if (!project || !dc || d < 0 || d > 2) return 0;
  const CVex4View* view = GetProjectView(project);
  if (!view) return 0;
  const DisplayLayout& layout = view->Layout();
  if (d >= layout.count) return 0;
  FrameSource source{project, view, nullptr};
  LONG index = 0;
  // Finds the first track shown in this display; the end index is exclusive. Its lane supplies the
  // sample-to-pixel mapping for the whole frame.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !source.lane; t = NextEntry(t), ++index)
    if (index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d])
      source.lane = &t->si_Displays[d];
  DisplayFrame f{};
  f.display = d;
  f.area = layout.displays[d];
  f.columnLeft = layout.client.left;
  // The header column stands left of the displays that start at its edge.
  f.headers = layout.headerWidth > 0 && (DrawModeFlags(project) & DMF_HEADERS) &&
              f.area.left == layout.client.left + layout.headerWidth;
  // Both are needed: the span gives the visible samples, the lane converts them to pixels.
  f.hasView = span != nullptr && source.lane != nullptr;
  if (span) f.viewFirst = span->first, f.viewLast = span->last;
  f.rangeStart = project->pi_RangeInfo.ri_Left;
  f.rangeEnd = project->pi_RangeInfo.ri_Right;
  // The inactive range is the first entry of the range history.
  f.inactiveStart = project->pi_RangeHistory[0].ri_Left;
  f.inactiveEnd = project->pi_RangeHistory[0].ri_Right;
  f.toPixel = FramePixel;
  f.drawButtons = FrameButtons;
  f.data = &source;
  DrawDisplayFrameParts(dc, f, flags);
  return 1;
}
