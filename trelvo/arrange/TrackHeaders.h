// The header column of a virtual project: each track's buttons (drawn in
// the arrangement skin's built-in sizes), its number and name, and its
// volume and panorama faders with their value texts; the faders' mouse
// arithmetic and the value texts.
#pragma once

#include <string>

#include "host/base/Types.h"

struct HeaderButton;
struct ProjektInfo;
struct SampleInfo;
class CVex4View;

// "0 dB" style text of a track volume (-32768 .. 32767, 32767 unity):
// 0.01 - 20 log10(65536 / (v + 32768)), "%.0f dB" when not negative, else
// "%.1f"; -32768 counts as 90 dB down.
std::string FormatVolumeText(LONG volume);
// The attenuation of the weaker side of a panorama (limited to 32767).
std::string FormatPanText(LONG pan);

// Whether the point lies in the control (edges included); never in an
// absent one.
bool PtInControl(const HeaderButton& control, LONG x, LONG y);

// Knob of a fader at its value: its left pixel and the pixel after it.
void SliderKnob(const HeaderButton& fader, LONG* left, LONG* right);
// A press on a fader: 0 outside, 1 left of the knob (value - step), 2 right
// of it (value + step), 3 on the knob (a drag starts at x; with `reset` the
// value becomes `defaultValue` and no drag starts).
int ClickSlider(HeaderButton* fader, LONG x, LONG y, bool reset = false, LONG defaultValue = 0);
// Key flag of the fine drag (a tenth of the mouse distance).
constexpr DWORD kFineKey = 0x4;
// The drag: x clamped to the fader, the value moved by the mouse distance
// over the knob's travel (a tenth with kFineKey), clamped.
void MoveSliderTo(HeaderButton* fader, LONG x, DWORD keyFlags);
// The fader being dragged, and its last mouse x.
struct SliderDrag {
  HeaderButton* sd_Fader;
  LONG sd_LastX;
};
extern SliderDrag g_SliderDrag;
void EndSliderDrag();

// A button drawn from colours: raised when released, sunken when pressed,
// its label only when it is more than 13 pixels high.
void DrawTrackButton(const ProjektInfo* project, HDC dc, const HeaderButton& control, const char* label);
// A header peak meter at a peak word (0 .. 32767 full scale): the bar's
// length on a 60 dB scale, green, yellow from -6 dB, red at full scale,
// on black.
void DrawHeaderPeakMeter(const ProjektInfo* project, HDC dc, const HeaderButton& meter, LONG peak);
// With "Peak Meters": every shown header's two meters drawn again from the
// tracks' current peaks in the project's window (while playing, on every
// position tick). The meters drawn.
int RedrawHeaderPeakMeters(ProjektInfo* project);
// The bar's length in pixels for a peak word.
LONG PeakMeterLength(LONG width, LONG peak);
// The header strip's buttons above the header column (view and zoom
// memories and the strip buttons) of a VIP with headers.
// Mask bits leave groups to their own redraws: 0x40 the four view-memory
// and four zoom-memory buttons, 0x4 the first strip button, 0x10 the next
// five (and the sixth outside a single-object VIP), 0x20 the last.
int DrawCornerPanel(ProjektInfo* project, HDC dc, const CVex4View& view, DWORD mask = 0);
// The same on the project's window.
int RedrawCornerPanel(ProjektInfo* project, DWORD mask);
// The skin's frame of display d (flags as DrawDisplayFrameParts takes them):
// corners, marker bar with the selected (else the last) range over the
// section `view` shows (none: the whole bar outside a range), the header
// strip's buttons on the left corner. Nothing without the window's layout.
struct SectionSpan {
  LONG first, last;
};
int DrawDisplayFrame(ProjektInfo* project, const SectionSpan* view, HDC dc, LONG d, DWORD flags);
// Whether the arrangement skin draws the corners and the marker bar.
bool SkinDrawsDisplayFrame();
// Each display's corner: its four zoom buttons (a plus or minus on each)
// and two zoom menu buttons (a triangle), and display 1's channel buttons
// in a wave project.
int DrawDisplayCorners(ProjektInfo* project, HDC dc, const CVex4View& view);
// The same for display d alone (drawn with it, so that a redraw of its
// section keeps them).
int DrawDisplayCorner(ProjektInfo* project, HDC dc, const CVex4View& view, LONG d);
// Every track header of the view's first display into dc.
int DrawTrackHeaders(ProjektInfo* project, HDC dc, const CVex4View& view);
