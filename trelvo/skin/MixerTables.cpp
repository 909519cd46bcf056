/*
 * Holds the mixer's control tables and tip texts and turns 0..1 control values into shown numbers
 * and back. Conversions are switched on the control id: AttachMixerLaw hooks them onto a fader or
 * knob through three callbacks, and BuildMixerTip later calls the attached one to put the value
 * into the tip. The meter functions work on a MeterState owned by the caller: BuildMeterScale must
 * set the segment count and thresholds first, then FeedMeterState raises the level, FallMeterState
 * lowers it, and both hold the peak. The segment thresholds are spaced with the same fader law as
 * the volume controls.
 */
#include "trelvo/skin/MixerTables.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Rows: id, columns, name, init, tip text, description, caption, unit.
#define ROW(id, n, name, tip, desc, caption, unit) {id, n, name, nullptr, tip, desc, caption, unit, 0}

}  // namespace

// The row with id -1 fills index 0 so that BuildMixerTip can read a lookup result of 0 as "not
// found"; a real control placed there would get no tip row. The row with id 0 and a null name
// closes the table and has to stay last. Control ids and text numbers are separate number ranges:
// control 640 is a static text, while text 640 belongs to the mute button, control 301.
const SctrlCtrlInfo StripCtrlTable[] = {
    {-1, 0, "", nullptr, 0, "", "", "", 0},
    ROW(200, 1, "VOLUME_FADER", 748, "Volume", "", "dB"),
    ROW(201, 1, "PAN_KNOB", 749, "Pan", "", "dB"),
    ROW(202, 2, "AUX_KNOB", 691, "AUX", "", "dB"),
    ROW(203, 4, "EQ_KNOB", 693, "Equalizer", "", "dB"),
    ROW(205, 1, "DYN_KNOB", 692, "Dynamics", "", ""),
    ROW(204, 1, "DELAY_KNOB", 694, "Delay", "", "%"),
    ROW(301, 1, "MUTE_BUTTON", 640, "Mute", "Mute", ""),
    ROW(302, 1, "SOLO_BUTTON", 636, "Solo", "Solo", ""),
    ROW(305, 1, "AUTO_BUTTON", 697, "Automation", "Auto", ""),
    ROW(303, 1, "DIRX_BUTTON", 698, "DirectX PlugIn", "DirX", ""),
    ROW(304, 1, "TRACKINFO_BUTTON", 701, "Info", "", ""),
    ROW(277, 1, "TRACKINFO2_BUTTON", 701, "Info", "", ""),
    ROW(207, 1, "GAIN_FADER", 893, "Gain", "", "dB"),
    ROW(270, 1, "TRACKDEST_BUTTON", 892, "Info", "", ""),
    ROW(273, 1, "TRACKBOUNCING_BUTTON", 701, "Info", "", ""),
    ROW(272, 2, "AUX_DEST", 691, "AUX", "", "dB"),
    ROW(278, 1, "AUXROUTING_BUTTON", 891, "Info", "", ""),
    ROW(274, 1, "EQ_BUTTON", 0, "EQ", "", ""),
    ROW(275, 1, "DYN_BUTTON", 0, "Dynamics", "", ""),
    ROW(276, 1, "DELAY_BUTTON", 0, "Delay", "", ""),
    ROW(300, 1, "TRACKLINK_BUTTON", 700, "Link", "Link", ""),
    ROW(206, 1, "SURPAN_DISPLAY", 0, "Surround Pan Display", "", ""),
    ROW(220, 2, "TRACK_PEAKMETER", 0, "Peakmeter", "", ""),
    ROW(640, 1, "STATICTEXT_MUTE", 0, "", "", ""),
    ROW(641, 1, "STATICTEXT_SOLO", 0, "", "", ""),
    ROW(642, 1, "STATICTEXT_DIRX", 0, "", "", ""),
    ROW(643, 1, "STATICTEXT_AUTO", 0, "", "", ""),
    {0, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0},
};

// Built like the strip table, with a placeholder at index 0 and a closing row. BuildMixerTip
// searches the strip table first, so an id used in both tables would be treated as a strip
// control.
const SctrlCtrlInfo MasterCtrlTable[] = {
    {-1, 0, "", nullptr, 0, "", "", "", 0},
    ROW(210, 2, "MASTER_VOLUME_FADER", 702, "Master Volume", "", "dB"),
    ROW(211, 2, "MASTER_AUX_KNOB", 703, "Master AUX", "", "dB"),
    ROW(212, 4, "MASTER_EQ_KNOB", 704, "Master Equalizer", "", "dB"),
    ROW(217, 4, "MASTER_EQFREQ_KNOB", 704, "Master Equalizer", "", "Hz"),
    ROW(213, 1, "MASTER_FFT_KNOB", 705, "Master FFT Filter", "", "dB"),
    ROW(214, 1, "MASTER_STE_KNOB", 706, "Master Stereo Enhancer", "", ""),
    ROW(310, 1, "MASTER_TRACKLINK_BUTTON", 707, "Master Link", "Link", ""),
    ROW(311, 1, "MASTER_DIRX_BUTTON", 708, "Master DirectX PlugIn", "DirX", ""),
    ROW(312, 1, "MASTER_NORM_BUTTON", 709, "Master Normalize", "Norm", ""),
    ROW(313, 1, "MASTER_FFT_BUTTON", 710, "Master FFT Filter Button", "", ""),
    ROW(324, 1, "MASTER_FFT_EDIT", 710, "Master FFT Filter Button", "", ""),
    ROW(330, 1, "MASTER_DEHISSER_BUTTON", 710, "Master Dehisser Button", "", ""),
    ROW(331, 1, "MASTER_DEHISSER_EDIT", 710, "Master Dehisser Button", "", ""),
    ROW(314, 1, "MASTER_STE_BUTTON", 711, "Master Stero Enh. Button", "", ""),
    ROW(315, 1, "MASTER_INFO_BUTTON", 712, "Master Info/Devices", "?", ""),
    ROW(316, 2, "MASTER_AUXDIRX_BUTTON", 713, "Master AUX DirectX", "", ""),
    ROW(317, 2, "MASTER_AUXEXT_BUTTON", 714, "Master AUX Extern", "", ""),
    ROW(325, 1, "MASTER_DESTINATION", 0, "Master Destination", "", ""),
    ROW(417, 1, "MIXER_SETUP", 0, "Mixer Setup", "", ""),
    ROW(433, 1, "MIXER_PRESET", 0, "Mixer Preset", "", ""),
    ROW(327, 1, "MASTER_BOUNCING", 0, "Master Bouncing", "", ""),
    ROW(328, 1, "MASTER_MONO", 0, "Master Mono", "", ""),
    ROW(329, 6, "MASTER_PLUGINSLOT", 0, "Master Plugin", "", ""),
    ROW(215, 1, "MASTER_COMPRESS_KNOB", 0, "Master Compressor Ratio", "", ""),
    ROW(216, 1, "MASTER_LIMITER_KNOB", 0, "Master Limiter Threshold", "", "dB"),
    ROW(318, 1, "MASTER_COMPRESSOR_BUTTON", 0, "Master Compressor Button", "", ""),
    ROW(332, 1, "MASTER_COMPRESSOR_EDIT", 0, "Master Compressor Button", "", ""),
    ROW(319, 1, "MASTER_LIMTER_BUTTON", 0, "Master Limiter Button", "", ""),
    ROW(333, 1, "MASTER_LIMTER_EDIT", 0, "Master Limiter Button", "", ""),
    ROW(320, 1, "MASTER_EQ_BUTTON", 0, "Master Equalizer Button", "", ""),
    ROW(221, 2, "MASTER_PEAKMETER", 0, "Peakmeter", "", ""),
    ROW(400, 1, "PLAY_BUTTON", 863, "Play/Stop", "Play", ""),
    ROW(412, 4, "INPUTDB_RADIOBUTTON", 872, "Set Input Attenuation", "", ""),
    ROW(414, 1, "MIXTOFILE_BUTTON", 873, "write mixer output to file", "mix to file", ""),
    ROW(415, 1, "MIXTONAME_BUTTON", 874, "set filename", "", ""),
    ROW(421, 1, "HIDEAUX_BUTTON", 866, "hide AUX section", "hide AUX", ""),
    ROW(422, 1, "HIDEFX_BUTTON", 867, "hide FX section", "hide FX", ""),
    ROW(423, 1, "HIDETRACKS_BUTTON", 868, "hide all tracks", "hide tracks", ""),
    ROW(429, 1, "HIDEEQ_BUTTON", 867, "hide EQ section", "hide FX", ""),
    ROW(432, 1, "HIDEMASTER_BUTTON", 868, "hide master", "hide tracks", ""),
    ROW(401, 1, "AUXMUTE_BUTTON", 715, "AUX Mute", "AUX mute", ""),
    ROW(402, 1, "FXMUTE_BUTTON", 716, "FX Mute", "FX mute", ""),
    ROW(403, 1, "AUXRESET_BUTTON", 717, "AUX Reset", "AUX reset", ""),
    ROW(404, 1, "FXRESET_BUTTON", 718, "FX Reset", "FX reset", ""),
    ROW(405, 1, "STEREORESET_BUTTON", 719, "Stereo Reset", "Stereo Reset", ""),
    ROW(406, 1, "MONORESET_BUTTON", 720, "Mono Reset", "Mono Reset", ""),
    ROW(407, 1, "LOADSETUP_BUTTON", 721, "Load Mixer Setup", "Load Setup", ""),
    ROW(408, 1, "SAVESETUP_BUTTON", 722, "Save Mixer Setup", "Save Setup", ""),
    ROW(409, 1, "AUXINFO", 723, "AUX Info/Devices", "?", ""),
    ROW(410, 1, "PEAKRESET", 724, "Reset Peak Values", "Peak reset", ""),
    ROW(411, 1, "OSCI", 725, "open Oscilloscope Window", "Osci", ""),
    ROW(413, 1, "HELP", 726, "open Mixer Help", "Help", ""),
    ROW(424, 1, "MULTICARD_BUTTON", 865, "set Multicard Mode", "Multicard", ""),
    ROW(425, 1, "SURROUND_BUTTON", 864, "set 5.1 Surround Mode", "5.1 Surround", ""),
    ROW(426, 1, "RECORDAUTO_BUTTON", 871, "record automation", "Rec.Auto", ""),
    ROW(430, 1, "GROUP_BUTTON", 869, "group selected controls", "Group", ""),
    ROW(431, 1, "UNGROUP_BUTTON", 870, "ungroup selected controls", "Ungroup", ""),
    ROW(419, 1, "MUTESTATE_BUTTON", 894, "Mute State", "", ""),
    ROW(418, 1, "SOLOSTATE_BUTTON", 895, "Solo State", "", ""),
    ROW(607, 8, "SNAPSHOT_BUTTON", 888, "Snapshots", "", ""),
    ROW(608, 8, "SNAPSHOT_NAME", 889, "Snapshots", "", ""),
    ROW(609, 4, "SNAPSHOT_SCREEN", 890, "Snapshots", "", ""),
    ROW(502, 1, "SCROLL_BAR", 0, "Scrollbar", "", ""),
    ROW(503, 1, "SCROLL_LEFT", 0, "Scrollbar", "", ""),
    ROW(504, 1, "SCROLL_RIGHT", 0, "Scrollbar", "", ""),
    ROW(650, 1, "STATICTEXT_AUX1", 0, "", "", ""),
    ROW(651, 1, "STATICTEXT_AUX2", 0, "", "", ""),
    ROW(652, 1, "STATICTEXT_DELAY", 0, "", "", ""),
    ROW(653, 1, "STATICTEXT_DYN", 0, "", "", ""),
    ROW(654, 1, "STATICTEXT_EQ", 0, "", "", ""),
    ROW(655, 1, "STATICTEXT_PAN", 0, "", "", ""),
    ROW(656, 1, "STATICTEXT_VOLUME", 0, "", "", ""),
    ROW(657, 1, "STATICTEXT_MASTERAUX", 0, "", "", ""),
    ROW(665, 2, "STATICTEXT_MASTERAUXDIRX", 0, "", "", ""),
    ROW(666, 2, "STATICTEXT_MASTERAUXEXT", 0, "", "", ""),
    ROW(658, 1, "STATICTEXT_MASTERCOMP", 0, "", "", ""),
    ROW(669, 1, "STATICTEXT_MASTERLIMITER", 0, "", "", ""),
    ROW(659, 1, "STATICTEXT_MASTEREQ", 0, "", "", ""),
    ROW(660, 1, "STATICTEXT_MASTERFFT", 0, "", "", ""),
    ROW(671, 1, "STATICTEXT_MASTERDEHISS", 0, "", "", ""),
    ROW(670, 1, "STATICTEXT_MASTERSTEREO", 0, "", "", ""),
    ROW(661, 1, "STATICTEXT_SURFILTER", 0, "", "", ""),
    ROW(662, 1, "STATICTEXT_SURSOLO", 0, "", "", ""),
    ROW(663, 1, "STATICTEXT_SURDIRX", 0, "", "", ""),
    ROW(664, 6, "STATICTEXT_SURTRACK", 0, "", "", ""),
    ROW(667, 3, "STATICLINE_MASTER", 0, "", "", ""),
    ROW(222, 2, "STATICTEXT_PEAK", 0, "", "", ""),
    ROW(223, 2, "PEAK_DISPLAY", 0, "", "", ""),
    ROW(668, 1, "STATICTEXT_MASTERDIRX", 0, "", "", ""),
    ROW(700, 1, "GROUP_HEAD", 0, "", "", ""),
    ROW(701, 1, "GROUP_TRACKS", 0, "", "", ""),
    ROW(702, 1, "GROUP_MASTER", 0, "", "", ""),
    ROW(707, 1, "GROUP_MASTER", 0, "", "", ""),
    ROW(705, 1, "GROUP_SURROUND", 0, "", "", ""),
    ROW(703, 1, "GROUP_TAIL", 0, "", "", ""),
    {0, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0},
};
#undef ROW

// The returned pointers are string literals and stay valid for the whole run. Several texts carry
// %s or %d, which the caller has to fill: BuildMixerTip uses 747 as a printf format and splices
// values into the others by hand. A changed placeholder in a text needs a matching change there.
const char* MixerText(int number) {
  // Built once, on the first call, and only read afterwards.
  static const std::map<int, const char*> texts = {
      {636, "Solo Track %d\n\nright click: track routing menu\nshift-click: exclusive Solo"},
      {640, "Mute Track %d   PlayDevice: %s\n\nright click: track routing menu\nshift-click: exclusive mute"},
      {691, "AUX%s\n\nclick right to edit"},
      {692, "Dynamics%s\n\nclick right to edit"},
      {693, "Equalizer%s\n\nclick right to edit"},
      {694, "Delay%s\n\nclick right to edit"},
      {697, "Automation"},
      {698, "DirextXPlugin%s\n\nclick right to edit"},
      {700, "Link"},
      {701, "Info%s\n\nclick right to edit"},
      {702, "Master Volume%s"},
      {703, "Master AUX%s"},
      {704, "Master Equalizer%s\n\nclick right to edit"},
      {705, "Master FFT Filter%s\n\nclick right to edit"},
      {706, "Master Stereo Enhancer%s\n\nclick right to edit"},
      {707, "Master Link"},
      {708, "Master DirectX PlugIn"},
      {709, "Master Normalize"},
      {710, "Master FFT Filter Button"},
      {711, "Master Stero Enh. Button"},
      {712, "Master Info/Devices"},
      {713, "Master AUX DirectX"},
      {714, "Master AUX Extern"},
      {715, "AUX Mute"},
      {716, "FX Mute"},
      {717, "AUX Reset"},
      {718, "FX Reset"},
      {719, "Stereo Reset"},
      {720, "Mono Reset"},
      {721, "Load Mixer Setup"},
      {722, "Save Mixer Setup"},
      {723, "AUX Info/Devices"},
      {724, "Reset Peak Values"},
      {725, "Open Visualization Window"},
      {726, "Open Mixer Help"},
      {747, "Track %d "},
      {748, "Volume"},
      {749, "Pan"},
      {863, "Play/Stop"},
      {864, "Switch 5.1 Surround-Mode"},
      {865, "Switch Multi IO Mode"},
      {866, "Hide AUX controls"},
      {867, "Hide  effect controls"},
      {868, "Hide all tracks"},
      {869, "Group selected controls"},
      {870, "Ungroup controls"},
      {871, "Display recording of automation data"},
      {872, "Input attenuation"},
      {873, "Copy mixer output to file"},
      {874, "Filename for mixer output"},
      {888, "Store mixer settings\n\nleft click: restore (or save if empty)\nshift left click: save\nright click: "
            "delete"},
      {889, "Mixer snapshot name\n\ndouble click: edit (or save if empty)\n right click: delete"},
      {890, "Store mixer start track\n\nleft click: restore (or save if empty)\nshift left click: save\nright "
            "click: delete"},
      {891, "Track effect order and routing\n\nLeftclick for dialog\nRightclick for context menu"},
      {892, "Track destination (output-device or bus)\nClick opens Track Destination Menu"},
      {893, "Gain"},
      {894, "Indicates any active mute states\n\nSwitch complete mute states off or on"},
      {895, "Indicates any active solo states\n\nSwitch complete solo states off or on"},
      {897, "Click opens Track Info dialog\nClick right for menu"},
      {898, "Click opens File-Dialog for "},
      {899, "Click opens Master Destination Menu"},
      {901, "Master -> "},
      {902, "click right for menu"},
  };
  auto it = texts.find(number);
  // An unknown number gives an empty string and not null, because callers build std::string
  // objects straight from the result.
  return it == texts.end() ? "" : it->second;
}

namespace {

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The nearest doubles the law is defined with.
constexpr double kThreeTenths = 0.29999999999999998890;
// One over the 76 dB span of the law, from -70 to +6 dB.
constexpr double kOver76 = 0.013157894736842105;
// One over the 110 units of fader travel.
constexpr double kOver110 = 0.00909090909090909;

}  // namespace

// Converts the position to 0..110 units, then to dB, then to a share of the 76 dB span. The lower
// part moves 1 dB per unit and the upper part 0.3 dB per unit, which gives finer control near 0
// dB. Position 0.5 is 55 units, or -15 dB, which gives a scale of 55 / 76 = 0.724; position 1 is
// 110 units, or +6 dB, which gives 1.
double FaderToLinkScale(float position) {
  // The position is scaled in 32-bit arithmetic, as the law was defined.
  const float a = 110.0f * position;
  const double y = a > 62 ? kThreeTenths * (a - 90) : a - 70;
  return Clamp01((y + 70) * kOver76);
}

// Runs the law backwards: scale to dB, dB to units, units to position. For 0 dB the scale is 70 /
// 76, y is 0 and a is 90, so the fader stands at 90 / 110 = 0.818.
double LinkScaleToFader(float scale) {
  const float y = 76.0f * scale - 70.0f;
  const double a = y >= -8 ? y * 3.3333333333333335 + 90 : y + 70;
  return Clamp01(a * kOver110);
}

double FaderPosToDb(double position) { return 76 * FaderToLinkScale(static_cast<float>(position)) - 70; }

// Values outside -70..+6 dB end at 0 or 1 through the clamp in LinkScaleToFader.
double DbToFaderPos(double db) { return LinkScaleToFader(static_cast<float>((db + 70) * kOver76)); }

double GainToFaderPos(double gain) {
  // A gain of zero or less has no logarithm, so it takes the bottom of the law, -70 dB, and lands
  // on position 0. Gain 1 is 0 dB and lands on 0.818.
  const float db = gain > 0 ? static_cast<float>(20 * std::log10(gain)) : -70.0f;
  return static_cast<float>(DbToFaderPos(db));
}

// Spreads 3.4 decades evenly over the knob: 0 gives 10 Hz, 0.5 gives 10^2.7, about 501 Hz, and 1
// gives 10^4.4, about 25.1 kHz.
double KnobToFreq(double x) { return std::pow(10.0, 3.4 * x + 1); }

// Frequencies below 1 skip the logarithm, which has no value at zero or below; those from 1 to 10
// Hz are clamped to 0.
double FreqToKnob(double f) { return f >= 1 ? Clamp01((std::log10(f) - 1) / 3.4) : 0; }

namespace {

// The knob centre is unity gain: 0.5 gives 0 dB and 1 gives about +6 dB. Below 0.005 the floor is
// returned, which keeps the logarithm away from zero. At exactly 0.005 the curve stands at -40 dB.
double GainLawToDisplay(double x, double floor) { return 200 * x < 1 ? floor : 20 * std::log10(2 * x); }

// The sign tells the side and the size tells how far the opposite side is lowered. At 0.25, b is
// 50 and the result is about -6; at 0.75, b is 150 and the result is about +6. The outermost steps
// are held at -40 and +40, so the logarithm never sees zero.
double PanToDisplay(double x) {
  const double b = 200 * x;
  if (b == 100) return 0;
  if (b < 1) return -40;
  if (b > 199) return 40;
  if (b < 100) return 20 * std::log10(b / 100);
  return -20 * std::log10((200 - b) / 100);
}

// In these modes control 216 runs from 0 down to -40; in the others it runs from 1 up to 11, as a
// ratio.
bool IsLimiterThreshold(LONG mode) { return mode == 3 || mode == 5; }

}  // namespace

// An id without a law gets its raw 0..1 value back. Each case has its inverse in MixerFromDisplay,
// so a changed range has to be changed in both, and in FormatMixerValue where that computes the
// number itself.
double MixerToDisplay(int id, double x, LONG limiterMode) {
  switch (id) {
    case 200: case 210: return FaderPosToDb(x);
    case 207: return GainLawToDisplay(x, -90);
    case 202: return GainLawToDisplay(x, -40);
    case 201: return PanToDisplay(x);
    case 203: case 212: return (200 * x - 100) * 0.2;
    case 217: return KnobToFreq(x);
    case 204: return 100 * x;
    case 205: return 200 * x * 0.05 + 1;
    case 213: return -30 * x;
    case 214: return 200 * x;
    case 216: return IsLimiterThreshold(limiterMode) ? -40 * x : 10 * x + 1;
    default: return x;
  }
}

// Typed or computed numbers may lie outside the range of a law; the clamp at the end brings them
// back to 0..1. For control 203, +20 gives (5 * 20 + 100) * 0.005 = 1, and +30 also ends at 1.
double MixerFromDisplay(int id, double d, LONG limiterMode) {
  double x = d;
  switch (id) {
    case 200: case 210: x = DbToFaderPos(d); break;
    case 207: case 202: {
      const double g = std::pow(10.0, d / 20);
      // The test cuts off at -40 dB, matching the 0.005 limit of GainLawToDisplay, so a shown
      // floor of -40 or -90 leads back to the bottom of the travel. 0 dB gives g = 1 and x = 0.5.
      x = 100 * g >= 1 ? g / 2 : 0;
      break;
    }
    case 201:
      // Both ends are taken first, since the curves only approach 0 and 1. About +6 dB gives (200
      // - 50) * 0.005 = 0.75, and 0 falls into the last branch and gives the centre, 0.5.
      if (d <= -40) x = 0;
      else if (d >= 40) x = 1;
      else if (d > 0) x = (200 - 100 * std::pow(10.0, -d / 20)) * 0.005;
      else x = 100 * std::pow(10.0, d / 20) * 0.005;
      break;
    case 203: case 212: x = (5 * d + 100) * 0.005; break;
    case 217: x = FreqToKnob(d); break;
    case 204: x = d * 0.01; break;
    case 205: x = (d - 1) * 20 * 0.005; break;
    case 213: x = d / -30; break;
    case 214: x = 0.005 * d; break;
    case 216: x = IsLimiterThreshold(limiterMode) ? d * -10 * 0.0025 : (d - 1) * 40 * 0.0025; break;
    default: break;
  }
  return Clamp01(x);
}

// When it returns false the buffer has not been written, so the caller must supply its own text,
// as LawFormat does.
bool FormatMixerValue(int id, double x, int subindex, char* text, size_t size, double stored) {
  if (!text || !size) return false;
  switch (id) {
    case 200: case 210: {
      // A level that rounds to 0 dB reads "0.0", not "-0.0".
      const double db = FaderPosToDb(x);
      std::snprintf(text, size, " %.1f", std::fabs(db) < 0.05 ? 0.0 : db);
      return true;
    }
    case 207: case 202:
      // Only an exact 0 reads "off". Unlike the display law there is no floor here: 0.001 reads
      // "-54.0".
      if (x == 0) std::snprintf(text, size, "off");
      else std::snprintf(text, size, "%.1f", 20 * std::log10(2 * x));
      return true;
    case 201: {
      // Rounding to float lets values a tiny step away from the centre or the ends still match the
      // exact comparisons below. The letter names the side being lowered: 0.25 reads "r:-6" and
      // 0.75 reads "l:-6".
      const float b = static_cast<float>(200 * x);
      if (b == 100) std::snprintf(text, size, "0");
      else if (b < 100) {
        if (b == 0) std::snprintf(text, size, "r:off");
        else std::snprintf(text, size, "r:%.0f", 20 * std::log10(b / 100.0));
      } else if (b == 200) std::snprintf(text, size, "l:off");
      else std::snprintf(text, size, "l:%.0f", 20 * std::log10((200 - b) / 100.0));
      return true;
    }
    case 203: case 212: {
      const float db = static_cast<float>((200 * x - 100) * 0.2);
      static const char* const names[] = {"Lo", "ML", "Hi", "MH"};
      // A band at rest shows its name in place of 0.0. The order of the names follows the subindex
      // and agrees with the band list in BuildMixerTip.
      if (db == 0 && subindex >= 0 && subindex < 4) std::snprintf(text, size, "%s", names[subindex]);
      else std::snprintf(text, size, "%.1f", db);
      return true;
    }
    case 217: {
      const double f = KnobToFreq(x);
      if (f >= 1000) std::snprintf(text, size, "%.1fk", f / 1000);
      else std::snprintf(text, size, "%.0f", f);
      return true;
    }
    case 204:
      if (x == 0) std::snprintf(text, size, "off");
      else if (100 * x > 99.95) std::snprintf(text, size, "100");
      else std::snprintf(text, size, "%.1f", 100 * x);
      return true;
    case 205: {
      const float ratio = static_cast<float>(200 * x * 0.05 + 1);
      if (ratio == 1.0f) std::snprintf(text, size, "off");
      else std::snprintf(text, size, "%.1f", ratio);
      return true;
    }
    case 213: {
      // The cast cuts towards zero, so the small offset keeps a product such as -2.9999999 from
      // showing as -2. A value of 0.5 gives -15.0001 and shows -15.
      const int n = static_cast<int>(-30 * x - 0.0001);
      if (n == 0) std::snprintf(text, size, "%d dB", n);
      else std::snprintf(text, size, "%d", n);
      return true;
    }
    case 214: std::snprintf(text, size, "%d", static_cast<int>(200 * x)); return true;
    // Here x is ignored; the text shows the number the caller passes in.
    case 216: std::snprintf(text, size, "%.1f", stored); return true;
    default: return false;
  }
}

namespace {

// The callbacks have no access to the master channel's mode and pass 3, so through them control
// 216 is always a threshold from 0 to -40.
double LawToDisplay(SctrlControl* c, ProjektInfo*, SampleInfo*, int) { return MixerToDisplay(c->id, c->value, 3); }

double LawFromDisplay(SctrlControl* c, ProjektInfo*, SampleInfo*, int, int, double number) {
  return MixerFromDisplay(c->id, number, 3);
}

// For control 216 the converted value is passed as the stored one, so its text follows the knob.
// Ids without a law show the raw value with two decimals.
void LawFormat(SctrlControl* c) {
  if (!FormatMixerValue(c->id, c->value, c->subindex, c->valueText, sizeof c->valueText,
                        MixerToDisplay(c->id, c->value, 3)))
    std::snprintf(c->valueText, sizeof c->valueText, "%4.2f", c->value);
}

}  // namespace

void AttachMixerLaw(SctrlControl* c) {
  // Controls without a fader part are left untouched.
  if (!SctrlAsFader(c)) return;
  c->toDisplay = LawToDisplay;
  c->fromDisplay = LawFromDisplay;
  c->formatValue = LawFormat;
}

// Turns the step into dB with the two slopes of the fader law, then into a volume word where
// -32768 is silence and 32767 is 0 dB. Step 90 is 0 dB: -32768 + 65535 = 32767. Steps above 90
// exceed 32767, so the result needs more than 16 bits.
LONG AutomationStepToVolume(LONG step) {
  const float db = static_cast<float>(step < 63 ? step - 70.0 : (step - 90) * 0.3000003000003);
  return -32768 - static_cast<LONG>(std::pow(10.0, db * 0.05) * -65535.0);
}

LONG VolumeToAutomationStep(LONG word) {
  // Here x is the attenuation in dB, positive for quieter. The lowest word would divide by zero,
  // so a fixed 90 dB is used for it.
  const double x = word <= -32768 ? 90.0 : 20 * std::log10(65536.0 / (word + 32768.0));
  // The casts cut the fraction off, which is why the upper branch starts from 91: word 32767 gives
  // x just above 0, so 90.9996 becomes step 90.
  return -x >= -8 ? static_cast<LONG>(91 - 3 * x) : static_cast<LONG>(70 - x);
}

namespace {

const char* KindName(int kind) {
  switch (kind) {
    case SCTRL_BUTTON: return "Button";
    case SCTRL_FADER: return "Fader";
    case SCTRL_HFADER: return "HFader";
    case SCTRL_KNOB: return "Knob";
    case SCTRL_SCROLLBAR: return "Scrollbar";
    case SCTRL_SURROUND: return "Surround Pan Display";
    case SCTRL_MASTER_EQ: return "Master Equalizer";
    // A null name makes BuildMixerTip return an empty tip.
    default: return nullptr;
  }
}

// The attribute lets the compiler check the arguments against literal formats.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // Longer results are cut at 511 characters, so names from the project are joined as strings and
  // not passed through here.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The text filled with one string argument, when it asks for one.
std::string WithValue(const std::string& text, const std::string& value) {
  // Without a placeholder the value goes to the end: "Volume" becomes "Volume: -3.000 dB". An
  // empty value simply removes the placeholder, as for buttons whose text contains %s.
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text + value;
  return text.substr(0, at) + value + text.substr(at + 2);
}

}  // namespace

// Builds the tip in three parts: the track number for strip controls, a body chosen by id, and a
// suffix telling apart controls with several columns. Callbacks missing from the source are
// tolerated and leave their part empty or at its fallback.
std::string BuildMixerTip(SctrlControl* c, ProjektInfo* project, int faderOnly, const MixerTipSource& source) {
  if (!c) return "";
  const char* kind = KindName(c->kind);
  if (!kind) return "";
  const bool fader = SctrlAsFader(c) != nullptr;
  if (faderOnly && !fader) return "";
  std::string text = kind;
  const SctrlCtrlInfo* row = nullptr;
  bool strip = false;
  if (int i = SctrlCtrlInfoIndexOfId(StripCtrlTable, c->id)) {
    row = &StripCtrlTable[i];
    strip = true;
  } else if (int j = SctrlCtrlInfoIndexOfId(MasterCtrlTable, c->id)) {
    row = &MasterCtrlTable[j];
  }
  // A control found in neither table still gets the name of its kind as its tip.
  if (!row) return text;
  const int n = c->index;
  const char* trackName = strip && source.trackName ? source.trackName(project, n) : nullptr;
  const bool hasTrack = strip && trackName;
  text = strip ? Printf(MixerText(747), n + 1) : "";
  std::string value;
  if (fader) {
    // Without an attached law the raw 0..1 value is shown.
    const double shown = c->toDisplay ? c->toDisplay(c, project, nullptr, n) : c->value;
    const char* unit = row->unitTextId ? MixerText(row->unitTextId) : (row->unit ? row->unit : "");
    value = Printf(": %.3lf ", shown) + unit;
  }
  const std::string tip = row->stringId ? MixerText(row->stringId) : "";
  switch (c->id) {
    case 202: {
      int pre = 0;
      // A missing callback counts as no send. Then the value is left out too, since the knob feeds
      // nothing; otherwise the tip reads like "Track 1 : -6.021 dB -> name (Pre)".
      const int bus = source.auxSend ? source.auxSend(project, n, c->subindex, &pre) : -1;
      if (bus < 0) {
        text += " no AUX";
      } else {
        const char* busName = source.trackName ? source.trackName(project, bus) : nullptr;
        text += value + " -> " + (busName ? busName : "") + (pre ? " (Pre)" : "") + "\n\n" + MixerText(902);
      }
      break;
    }
    case 270: {
      const std::string name = !hasTrack ? std::string("no actSI")
                                         : (source.playDevice ? source.playDevice(project, n) : std::string());
      text += " -> " + name + "\n\n" + tip;
      break;
    }
    case 277: case 304:
      if (hasTrack) text += std::string(": ") + trackName;
      text += std::string("\n\n") + MixerText(897);
      break;
    case 301: {
      const std::string format = MixerText(640);
      const std::string device = source.playDevice ? source.playDevice(project, n) : std::string();
      // The number is spliced in first and shifts the rest, so %s is searched again. The device
      // name goes in last, so percent signs inside it are never taken for placeholders.
      const size_t s = format.find("%s"), d = format.find("%d");
      if (s != std::string::npos && d != std::string::npos) {
        std::string filled = format.substr(0, d) + std::to_string(n + 1) + format.substr(d + 2);
        const size_t s2 = filled.find("%s");
        filled = filled.substr(0, s2) + device + filled.substr(s2 + 2);
        text += filled;
      } else {
        text += format;
      }
      break;
    }
    case 302: {
      const std::string format = MixerText(636);
      const size_t d = format.find("%d");
      text += d == std::string::npos ? format : format.substr(0, d) + std::to_string(n + 1) + format.substr(d + 2);
      break;
    }
    case 325:
      text += std::string(MixerText(901)) + (source.masterDevice ? source.masterDevice(project) : std::string()) +
              "\n\n" + MixerText(899) + tip;
      break;
    case 415:
      // Text 898 ends in a space because the control's own tip, the file name text, completes the
      // sentence.
      text += std::string(MixerText(901)) + (source.mixFileName ? source.mixFileName(project) : std::string()) +
              "\n\n" + MixerText(898) + tip;
      break;
    default:
      text += WithValue(!tip.empty() ? tip : std::string(row->description ? row->description : ""), value);
      break;
  }
  // Control 202 is left out, as its body already names the bus of the chosen send. Snapshot button
  // with subindex 2 gets " (3)".
  if (row->columns > 1 && c->id != 202) {
    if (c->id == 203 || c->id == 212 || c->id == 217) {
      static const char* const bands[] = {"Low", "MidLow", "High", "MidHigh"};
      if (c->subindex >= 0 && c->subindex < 4) text += Printf(" (%s)", bands[c->subindex]);
    } else {
      text += Printf(" (%d)", c->subindex + 1);
    }
  }
  return text;
}

// Lays out the rectangles, then fills thresholds and colours from the top segment down. Only the
// thresholds and colours are renewed on every call; level and held peak stay as they are.
void BuildMeterScale(MeterState* m, int x, int y, int width, int height, DWORD flags, double zoomY,
                     int floatSamples) {
  if (!m) return;
  const bool fine = zoomY >= 0.99;
  const int count = fine ? 40 : 20, n = fine ? 7 : 3;
  m->count = count;
  // The over mark belongs to the running meter, so it survives a rebuild and the same bit in the
  // passed flags is ignored.
  m->flags = (m->flags & METER_STATE_OVER) | (flags & ~METER_STATE_OVER);
  if (x != -1) {
    m->x = x, m->y = y, m->width = width, m->height = height;
    for (int i = 0; i < count; ++i) {
      // The loop runs from the top of the window, while segment 0 is the bottom one. The fine
      // scale places each top in proportion, which spreads leftover pixels over the height; the
      // coarse one uses whole steps, so 210 pixels give 20 steps of 10 from y.
      MeterStateSegment& s = m->segments[count - 1 - i];
      const int top = fine ? static_cast<int>(static_cast<double>(i) / count * height + y) : y + i * (height / count);
      s.rect = RECT{x + 1, top, x + width - 1, top + height / count - 1};
      s.separator = 0;
    }
  }
  const COLORREF dark = RGB(64, 64, 64);
  auto set = [&](int s, LONG threshold, COLORREF lit, COLORREF off) {
    m->segments[s].threshold = threshold;
    m->segments[s].lit = lit;
    m->segments[s].dark = off;
  };
  set(count - 1, 65534, floatSamples && (flags & 0x10) ? RGB(200, 0, 100) : RGB(255, 0, 0), dark);
  // Segments between full scale and the top are spaced evenly in level. With n = 3 their
  // thresholds are 54611 and 43689, followed by 32767 for full scale.
  int s = count - 2;
  for (int k = n - 1; k >= 1; --k, --s) set(s, static_cast<LONG>(k * 32767 / n + 32767), RGB(255, 128, 0), dark);
  set(s--, 32767, RGB(255, 128, 0), dark);
  const double zero = DbToFaderPos(0);
  for (; s >= 1; --s) {
    const int m1 = s;  // m - 1 with m = count - j
    // Below full scale the segments are even steps of fader travel up to the 0 dB position. With
    // 20 segments, segment 8 is half of 0.818, which is -25 dB and a threshold of 1842.
    const double g = std::pow(10.0, 0.05 * FaderPosToDb(zero * m1 / (count - n - 1)));
    const COLORREF lit = s > count / 2 ? RGB(255, 255, 0) : s > count / 2 - 3 ? RGB(0, 255, 0) : RGB(150, 210, 240);
    set(s, static_cast<LONG>(32768 * g), lit, s > count / 2 ? RGB(128, 128, 128) : dark);
  }
  set(0, 0, RGB(150, 210, 240), dark);
}

namespace {

// Finds the highest segment the level reaches and moves the held peak up to its threshold, never
// down. The peak is therefore a segment threshold and not the exact level; only a full reset
// clears it.
void RaisePeak(MeterState* m) {
  for (int s = m->count - 1; s >= 0; --s)
    if (m->level >= m->segments[s].threshold) {
      if (m->segments[s].threshold > m->peakThreshold) m->peakThreshold = m->segments[s].threshold;
      return;
    }
}

}  // namespace

void FeedMeterState(MeterState* m, LONG value, DWORD now) {
  if (!m) return;
  // The upper limit equals the threshold of the top segment, so that segment lights only at the
  // limit.
  value = value < 0 ? 0 : value > 65534 ? 65534 : value;
  if (value > 32766) m->flags |= METER_STATE_OVER;
  // A lower value is ignored here and does not touch the time, so the fall goes on undisturbed.
  if (value > m->level) {
    m->level = value;
    m->peakTime = now;
  }
  RaisePeak(m);
}

void FallMeterState(MeterState* m, DWORD now) {
  if (!m || m->level <= 0) return;
  // Each step falls by the time since the last one, so the steps make one
  // exponential fall from the peak.
  const double dt = static_cast<double>(static_cast<LONG>(now - m->peakTime));
  if (dt <= 0) return;
  // After 333 ms a level of 32767 has fallen to 12054. The cast below drops the fraction, so the
  // level does reach 0.
  const double fallen = m->level * std::exp(-dt / kMeterFallMs);
  m->level = static_cast<LONG>(fallen);
  // This field holds the time of the last change, rise or fall; without this update each step
  // would count the earlier time again.
  m->peakTime = now;
  RaisePeak(m);
}

void ResetMeterState(MeterState* m, int full) {
  if (!m) return;
  m->decay = 0.9;
  // A partial reset drops only the level and keeps the held peak and the over mark.
  if (full) {
    m->peakThreshold = 0;
    m->flags &= ~METER_STATE_OVER;
  }
  m->level = 0;
}

int MeterTopSegment(const MeterState* m) {
  if (!m) return 0;
  // Segment 0 is not tested, since it is the answer whenever no higher one is reached.
  for (int s = m->count - 1; s > 0; --s)
    if (m->level >= m->segments[s].threshold) return s;
  return 0;
}

// Slots count from 0 and names from 1, so slot 0 becomes "Snap 1".
std::string DefaultSnapshotName(int slot) { return Printf("Snap %d", slot + 1); }
