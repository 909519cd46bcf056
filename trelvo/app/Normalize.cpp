/*
 * Finds the loudest sample of a range, turns a wanted level into a gain, and runs the dialog in
 * which the user picks that level. RunNormalizeDialog measures the peak first, hands it to the
 * dialog and stores the choices after OK. It then normalizes virtually itself, or returns 1
 * without having changed any audio. Inside the dialog the level is one percentage: the buttons,
 * fader and edit fields feed it to UpdateNormalizeControls, which rewrites the other displays.
 * Peak and full scale must be in the same unit for the dB values to be right, so the scale factors
 * in the measuring code and in FullScale belong together.
 */
#include "trelvo/app/Normalize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/afx/Afx.h"
#include "host/user/Controls.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectNormalize.h"
#include "trelvo/bmpdlg/BeautyDialog.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/PackedDib.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"

namespace {

// Counts below 1 are treated as mono, so the result can be used as a divisor.
LONG Interleave(const SampleInfo* si) { return si->si_Channels > 1 ? si->si_Channels : 1; }

// Largest |sample| of `count` stored samples from `sample` on.
float ExactPeak(SampleInfo* si, LONGLONG sample, LONGLONG count) {
  // An empty span gives 0, and so does a pointer that cannot be made; callers cannot tell either
  // from silence.
  if (count <= 0) return 0.0f;
  VPointer* r = CreatePointer(si, sample, 0, __FILE__, __LINE__, 0);
  if (!r) return 0.0f;
  float top = 0.0f;
  for (LONGLONG i = 0; i < count; ++i) top = std::max(top, std::fabs(ReadSample(r)));
  FreeVPointer(r, __FILE__, __LINE__);
  return top;
}

// Frames [a, b) of one side (or both) of the record, sample by sample.
float ExactFrames(SampleInfo* si, LONGLONG a, LONGLONG b, int side) {
  if (b <= a) return 0.0f;
  const LONG k = Interleave(si);
  // With both sides wanted, or in mono, the frames are one unbroken run of stored samples: stereo
  // frames 10 to 20 are samples 20 to 40.
  if (side < 0 || k == 1) return ExactPeak(si, a * k, (b - a) * k);
  // Reading starts on the wanted side of the first frame. The single skip per frame steps over one
  // other sample, so this path fits two-channel records; MeasureChannelPeak picks a side for those
  // only.
  VPointer* r = CreatePointer(si, a * k + side, 0, __FILE__, __LINE__, 0);
  if (!r) return 0.0f;
  float top = 0.0f;
  for (LONGLONG f = a; f < b; ++f) {
    top = std::max(top, std::fabs(ReadSample(r)));
    // No skip after the last frame, which keeps the pointer from being moved on past the span.
    if (f + 1 < b) SkipSample(r);
  }
  FreeVPointer(r, __FILE__, __LINE__);
  return top;
}

// Overview blocks [j0, j1) of 128 frames: one value per block and side.
float OverviewBlocks(SampleInfo* si, LONGLONG j0, LONGLONG j1, int side) {
  SampleInfo* o = si->si_Overview;
  if (!o || j1 <= j0) return 0.0f;
  const LONG k = Interleave(si);
  const LONGLONG first = j0 * k, count = (j1 - j0) * k;
  // The overview can hold fewer values than the span asks for; the count is cut to what is there,
  // and blocks beyond it add nothing to the peak.
  const LONGLONG have = std::min<LONGLONG>(count, o->si_Length - first);
  if (have <= 0) return 0.0f;
  VPointer* r = CreatePointer(o, first, 0, __FILE__, __LINE__, 0);
  if (!r) return 0.0f;
  float top = 0.0f;
  for (LONGLONG i = 0; i < have; ++i) {
    const float v = std::fabs(ReadSample(r));
    // The span starts at a whole block, so i % k is the side a value belongs to.
    if (side < 0 || k == 1 || i % k == side) top = std::max(top, v);
  }
  FreeVPointer(r, __FILE__, __LINE__);
  return top;
}

}  // namespace

// Returns the peak in the record's own sample unit, with 32-bit records scaled up to the 24-bit
// range. Long spans take their whole blocks from the overview and read only the ragged ends sample
// by sample. An empty span or a null record gives 0.
float MeasureChannelPeak(ProjektInfo* project, SampleInfo* si, LONG a, LONG b, int mode) {
  if (!si || b <= a) return 0.0f;
  const LONG k = Interleave(si);
  // Mode 1 reads the right, mode 2 the left side of an interleaved record.
  const int side = (k == 2 && mode == 1) ? 1 : (k == 2 && mode == 2) ? 0 : -1;
  const LONGLONG frames = static_cast<LONGLONG>(si->si_Length) / k;
  // The span is clamped to the record's frames, so callers may pass a negative start or an end
  // behind the record.
  const LONGLONG lo = std::max<LONGLONG>(0, a), hi = std::min<LONGLONG>(b, frames);
  float peak;
  // An overview that is not there yet (or not complete) would read as
  // silence: such spans are read sample by sample like short ones.
  const bool exact = hi - lo <= kExactPeakFrames || !si->si_Overview || (si->si_Flags2 & SF2_PEAKS_PENDING) ||
                     (project && (project->pi_Status & PS_OVERVIEW_INCOMPLETE));
  if (exact) {
    peak = ExactFrames(si, lo, hi, side);
  } else {
    // The first block is rounded up and the last rounded down, so that only blocks wholly inside
    // the span are used. With lo 100 and hi 100000, j0 is 1 and j1 is 781: frames 100 to 128 and
    // 99968 to 100000 are read exactly.
    const LONGLONG j0 = (lo + 127) / 128;
    LONGLONG j1 = hi / 128;
    // The record's last value also holds the tail behind its last whole
    // block: that block is read exactly.
    if (j1 == frames / 128 && frames % 128 != 0 && j1 > j0) --j1;
    // With a record of 100000 frames read to its end, j1 has dropped from 781 to 780, and the
    // exact tail starts at frame 99840.
    peak = std::max({ExactFrames(si, lo, j0 * 128, side), OverviewBlocks(si, j0, j1, side),
                     ExactFrames(si, j1 * 128, hi, side)});
  }
  // 32-bit samples have 1.0 as full scale. Scaling by 8388607 puts them in the unit that FullScale
  // uses for more than 16 bits; NormalizeGain divides it out again.
  if (si->si_Bits == 32) peak *= 8388607.0f;
  return peak;
}

// Takes the loudest of the project's records. The end is cut to the project length here, a
// negative start in MeasureChannelPeak.
float MeasureRangePeakRaw(ProjektInfo* project, LONG a, LONG b, int mode) {
  if (!project) return 0.0f;
  b = std::min(b, project->pi_Length);
  if (b - a < 1) return 0.0f;
  float peak = 0.0f;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    peak = std::max(peak, MeasureChannelPeak(project, si, a, b, mode));
  return peak;
}

// Takes the factor in percent. For 16 bits with full scale 32767, factor 100 and peak 16384 the
// gain is 1.0 * 32767 / 16384, about 2. Silence gives 1.0, which avoids dividing by zero and
// leaves the material as it is.
double NormalizeGain(double factor, LONG fullScale, LONG bits, double peak) {
  const double measured = bits == 32 ? peak / 8388607.0 : peak;
  if (measured <= 0.0) return 1.0;
  return factor * 0.01 * (fullScale < 32769 ? fullScale : 1) / measured;
}

// 0 dB is 100 percent, 6.02 dB about 200 and -6.02 dB about 50.
double FactorFromDb(double db) { return 100.0 * std::pow(10.0, db / 20.0); }
// The inverse of the change text in FormatNormalizeTexts: the percentage that moves the peak by
// db. With peak 3276.7 and full scale 32767, 0 dB gives 10 percent and +20 dB gives 100. The full
// scale must not be zero, which ChangeScale sees to.
double FactorFromChange(double db, double peak, double fullScale) {
  return std::pow(10.0, db / 20.0) * peak * 100.0 / fullScale;
}

// v is the wanted level in percent, F the full scale and peak the measured value in the same unit.
// For v 50, F 65535 and peak 32767.5 the level is -6.02 dB, the change +0.00 and the peak -6.02.
NormalizeTexts FormatNormalizeTexts(double v, double F, double peak) {
  NormalizeTexts t;
  char s[64];
  std::snprintf(s, sizeof s, "%4.2lf", v);
  t.percent = s;
  // Zero has no logarithm, so it gets fixed texts.
  if (v == 0.0) {
    t.db = "off";
    t.change = "-90.00";
  } else {
    std::snprintf(s, sizeof s, "%4.2f", 20.0 * std::log10(v / 100.0));
    t.db = s;
    std::snprintf(s, sizeof s, "%+4.2f", peak > 0 ? 20.0 * std::log10(v * F / (peak * 100.0)) : 0.0);
    t.change = s;
  }
  std::snprintf(s, sizeof s, " %4.2f", peak > 0 && F > 0 ? 20.0 * std::log10(peak / F) : -90.0);
  t.peak = s;
  return t;
}

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);

bool IsWaveProject(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_WAVE; }
// A wrapper is a VIP that stands for a wave project. The dialog holds it to virtual working,
// whereas a wave project itself is held to destructive working.
bool IsWrapper(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE); }

// The fader's pictures: a dark groove with a scale, a grey thumb with a
// line, and the same thumb in green at the 100 % position.
COLORREF TrackLook(int x, int y, int w, int h) {
  const int mid = w / 2;
  if (std::abs(x - mid) <= 1 && y >= 10 && y < h - 10) return RGB(20, 20, 30);
  // Scale marks sit in the outer six columns on every 20th row from row 10, clear of the groove in
  // the middle.
  if ((x < 6 || x >= w - 6) && (y - 10) % 20 == 0 && y >= 10 && y < h - 10) return RGB(60, 60, 60);
  return kFace;
}
COLORREF ThumbLook(int x, int y, int w, int h, COLORREF body) {
  // The light edges are tested first, so they win at the corners they share with the dark ones.
  if (x == 0 || y == 0) return RGB(255, 255, 255);
  if (x == w - 1 || y == h - 1) return RGB(64, 64, 64);
  if (y == h / 2) return RGB(0, 0, 0);
  return body;
}
COLORREF ThumbNormal(int x, int y, int w, int h) { return ThumbLook(x, y, w, h, RGB(150, 150, 160)); }
COLORREF ThumbCentre(int x, int y, int w, int h) { return ThumbLook(x, y, w, h, RGB(90, 190, 90)); }

void RegisterResources() {
  static std::once_flag once;
  // The pictures and the template are registered once per process, however often the dialog is
  // opened.
  std::call_once(once, [] {
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_NORM_TRACK), PackedDib(30, 220, TrackLook));
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_NORM_THUMB), PackedDib(26, 14, ThumbNormal));
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_NORM_THUMB_CENTRE), PackedDib(26, 14, ThumbCentre));
    host::DialogResource d = host::MakeDialogResource(IDD_NORMALIZE, "Normalization", host::kModalDialogStyle, 296, 190);
    // The order of the calls is the tab order, and it also decides which radio buttons form a
    // group.
    auto add = [&](const char* cls, const char* text, int id, short x, short y, short cx, short cy, DWORD style) {
      d.items.push_back({cls, text, id, x, y, cx, cy, static_cast<DWORD>(style | WS_VISIBLE)});
    };
    constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
    add("STATIC", "", 3809, 6, 4, 182, 84, SS_LEFT);
    add("STATIC", "Normalize to:", 850, 12, 14, 64, 9, SS_LEFT);
    add("EDIT", "100.00", IDC_NORM_PERCENT, 84, 12, 56, 13, kEdit);
    add("STATIC", "%", -1, 146, 14, 20, 9, SS_LEFT);
    add("EDIT", "0.00", IDC_NORM_DB, 84, 30, 56, 13, kEdit);
    add("STATIC", "dB", -1, 146, 32, 20, 9, SS_LEFT);
    add("STATIC", "Peak change:", -1, 12, 50, 64, 9, SS_LEFT);
    add("EDIT", "+0.00", IDC_NORM_CHANGE, 84, 48, 56, 13, kEdit);
    add("STATIC", "dB", -1, 146, 50, 20, 9, SS_LEFT);
    add("STATIC", "Peak Maximum:", -1, 12, 70, 64, 9, SS_LEFT);
    add("STATIC", "0.00", IDC_NORM_PEAK, 84, 70, 40, 9, SS_RIGHT);
    add("STATIC", "dB", -1, 146, 70, 20, 9, SS_LEFT);
    add("STATIC", "400 %", -1, 192, 4, 30, 9, SS_CENTER);
    add("STATIC", "", IDC_NORM_FADER, 197, 14, 20, 147, SS_NOTIFY);
    add("STATIC", "0 %", -1, 192, 166, 30, 9, SS_CENTER);
    add("BUTTON", "&200%", IDC_NORM_200, 230, 8, 58, 14, kButton);
    add("BUTTON", "&100%", IDC_NORM_100, 230, 26, 58, 14, kButton);
    add("BUTTON", "&95%", IDC_NORM_95, 230, 44, 58, 14, kButton);
    add("BUTTON", "&50%", IDC_NORM_50, 230, 62, 58, 14, kButton);
    add("STATIC", "", 972, 6, 92, 70, 56, SS_LEFT);
    add("STATIC", "Working Mode", 3808, 12, 96, 60, 9, SS_LEFT);
    // WS_GROUP starts a radio group that runs to the next control with that style. Create Copy
    // carries it too and so closes this group; without these marks the working mode and the
    // selection mode would switch each other off.
    add("BUTTON", "Virtual", IDC_NORM_VIRTUAL, 12, 108, 60, 11, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    add("BUTTON", "Destruktive", IDC_NORM_DESTRUCTIVE, 12, 120, 60, 11, BS_AUTORADIOBUTTON);
    add("BUTTON", "Create Copy", IDC_NORM_COPY, 12, 133, 60, 11, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP);
    add("STATIC", "", 973, 80, 92, 108, 56, SS_LEFT);
    add("STATIC", "Multiple object selection", 3816, 86, 96, 100, 9, SS_LEFT);
    add("BUTTON", "independent normalization", IDC_NORM_INDEPENDENT, 86, 110, 104, 11,
        BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    add("BUTTON", "unified normalization", IDC_NORM_UNIFIED, 86, 124, 104, 11, BS_AUTORADIOBUTTON);
    add("STATIC", "", 1089, 6, 148, 182, 38, SS_LEFT);
    add("STATIC", "Quick access", -1, 12, 151, 60, 9, SS_LEFT);
    add("BUTTON", "&Set\nParameters", IDC_NORM_SET, 12, 162, 80, 21, kButton | BS_MULTILINE);
    add("BUTTON", "&Get\nParameters", IDC_NORM_GET, 100, 162, 80, 21, kButton | BS_MULTILINE);
    add("STATIC", "", 177, 226, 82, 66, 2, SS_LEFT);
    add("BUTTON", "&Play / Stop", IDC_NORM_PLAY, 230, 88, 58, 18, kButton);
    add("BUTTON", "&OK", IDOK, 230, 118, 58, 16, BS_DEFPUSHBUTTON | WS_TABSTOP);
    add("BUTTON", "&Cancel", IDCANCEL, 230, 140, 58, 16, kButton);
    add("BUTTON", "&Help", IDC_NORM_HELP, 230, 162, 58, 16, kButton);
    host::RegisterDialog(nullptr, d);
  });
}

// The caller fills in factor, unify, createCopy and peak before DoModal and reads the choices back
// after OK. The controls are the truth for the radio buttons and the check box while the dialog is
// open; factor alone is kept current throughout.
class CNormal : public CBeautyDialog {
 public:
  explicit CNormal(ProjektInfo* p) : CBeautyDialog(IDD_NORMALIZE, nullptr, BEAUTY_DEFAULT), project(p) {}

  // Percent, 0 to 400, including the fraction that the fader cannot show.
  float factor = 100.0f;
  // 0 virtual, 1 destructive; OnOK sets it from the buttons, after OnInitDialog may have forced
  // one of them.
  int mode = 0;
  int unify = 0;
  int createCopy = 0;
  ProjektInfo* project;
  // Measured before the dialog opens, in the unit of FullScale.
  float peak = 0.0f;
  // Set while UpdateNormalizeControls writes, so that the change messages this causes are not
  // taken for typing.
  int updating = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM w, LPARAM l) override;

  // The bits of skip name edit fields to leave alone: 1 percent, 2 dB, 4 change.
  void UpdateNormalizeControls(double v, int skip);
  double FullScale() const;
  double ChangeScale() const;

 protected:
  afx_msg LRESULT OnFaderChange(WPARAM, LPARAM value);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowCopy();
  void ReadEdit(int id);
  RL_Fader fader;
  TWEdit percentEdit, dbEdit, changeEdit;
  CColorButton buttons[12];
  CColoredFrame frames[5];
};

BEGIN_MESSAGE_MAP(CNormal, CBeautyDialog)
ON_MESSAGE(WM_FADER_VCHANGE, OnFaderChange)
END_MESSAGE_MAP()

double CNormal::FullScale() const {
  // Object peaks of a VIP are handed over scaled to 65535. For a wave project the first record
  // decides, and 24-bit and 32-bit records share 8388607 because MeasureChannelPeak scales the
  // latter.
  if (!project || project->pi_Type == PROJECT_VIP) return 65535.0;
  const SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  return first ? (first->si_Bits > 16 ? 8388607.0 : first->si_MaxValue) : 32767.0;
}
double CNormal::ChangeScale() const {
  // Replaces a zero full scale, by which FactorFromChange would otherwise divide.
  const double f = FullScale();
  return f == 0.0 ? 65535.0 : f;
}

void CNormal::UpdateNormalizeControls(double v, int skip) {
  // A value outside 0 to 400 is ignored and the last good factor stays. Typing 15 in the dB field
  // means about 562 percent and so changes nothing; the limit is near 12.04 dB.
  if (updating || v < 0 || v > 400) return;
  updating = 1;
  factor = static_cast<float>(v);
  fader.SetPos(static_cast<int>(v));
  const NormalizeTexts t = FormatNormalizeTexts(v, FullScale(), peak);
  // Setting the text of an edit field sends EN_CHANGE at once. The field being typed in is
  // skipped, since rewriting it would replace a half-typed number.
  if (!(skip & 1)) SetDlgItemText(IDC_NORM_PERCENT, t.percent.c_str());
  if (!(skip & 2)) SetDlgItemText(IDC_NORM_DB, t.db.c_str());
  if (!(skip & 4)) SetDlgItemText(IDC_NORM_CHANGE, t.change.c_str());
  SetDlgItemText(IDC_NORM_PEAK, t.peak.c_str());
  updating = 0;
}

void CNormal::ShowCopy() {
  // A copy matters only to destructive work. The hidden box keeps its check mark, and OnOK still
  // reads it, so the stored choice survives a virtual run.
  const bool hide = IsWrapper(project) || IsDlgButtonChecked(IDC_NORM_VIRTUAL);
  if (CWnd* copy = GetDlgItem(IDC_NORM_COPY)) copy->ShowWindow(hide ? SW_HIDE : SW_SHOW);
}

BOOL CNormal::OnInitDialog() {
  g_KeepRunning = 1;
  CBeautyDialog::OnInitDialog();
  const bool wave = IsWaveProject(project), wrapper = IsWrapper(project);
  // CheckRadioButton clears the buttons with ids from the first to the second and checks the
  // third, so the ids of a pair must stay in ascending order with no other button between them.
  CheckRadioButton(IDC_NORM_VIRTUAL, IDC_NORM_DESTRUCTIVE, mode ? IDC_NORM_DESTRUCTIVE : IDC_NORM_VIRTUAL);
  CheckRadioButton(IDC_NORM_INDEPENDENT, IDC_NORM_UNIFIED, unify ? IDC_NORM_UNIFIED : IDC_NORM_INDEPENDENT);
  CheckDlgButton(IDC_NORM_COPY, createCopy ? BST_CHECKED : BST_UNCHECKED);
  if (wave) {
    GetDlgItem(IDC_NORM_VIRTUAL)->EnableWindow(FALSE);
    CheckRadioButton(IDC_NORM_VIRTUAL, IDC_NORM_DESTRUCTIVE, IDC_NORM_DESTRUCTIVE);
  }
  if (wrapper) {
    CheckRadioButton(IDC_NORM_VIRTUAL, IDC_NORM_DESTRUCTIVE, IDC_NORM_VIRTUAL);
    GetDlgItem(IDC_NORM_DESTRUCTIVE)->EnableWindow(FALSE);
  }
  if (wave || wrapper) {
    GetDlgItem(IDC_NORM_INDEPENDENT)->EnableWindow(FALSE);
    GetDlgItem(IDC_NORM_UNIFIED)->EnableWindow(FALSE);
  }
  // Comes after the forced choices above, because it reads the state of the Virtual button.
  ShowCopy();
  const int ids[] = {IDC_NORM_200, IDC_NORM_100, IDC_NORM_95, IDC_NORM_50, IDC_NORM_SET, IDC_NORM_GET,
                     IDC_NORM_PLAY, IDOK, IDCANCEL, IDC_NORM_HELP};
  // The arrays have fixed sizes: at most 12 ids fit here, and the frame loop must leave frames[4]
  // for the separate call below it.
  for (size_t i = 0; i < std::size(ids); ++i)
    buttons[i].Attach(ids[i], this, kFace, RGB(0, 0, 0), RGB(128, 128, 128), 2, 0);
  const int frameIds[] = {3809, 972, 973, 177};
  for (size_t i = 0; i < std::size(frameIds); ++i) frames[i].Attach(frameIds[i], this, 1);
  frames[4].Attach(1089, this, 4);
  if (fader.SubclassDlgItem(IDC_NORM_FADER, this))
    fader.Setup(IDC_NORM_FADER, 400, 100, 100, static_cast<int>(factor), this, IDB_NORM_THUMB, IDB_NORM_THUMB_CENTRE,
                IDB_NORM_TRACK, 148, 0, static_cast<COLORREF>(-1));
  if (percentEdit.SubclassDlgItem(IDC_NORM_PERCENT, this)) percentEdit.Setup(1.0, 400.0, 0.0, 192);
  if (dbEdit.SubclassDlgItem(IDC_NORM_DB, this)) {
    dbEdit.Setup(0.1, 40.0, -40.0, 192);
    dbEdit.SetFormat("%.2f");
  }
  if (changeEdit.SubclassDlgItem(IDC_NORM_CHANGE, this)) {
    changeEdit.Setup(0.1, 200.0, -200.0, 192);
    changeEdit.SetFormat("%+.2f");
  }
  AppendEditModeToCaption(GetSafeHwnd(), EDIT_DESTRUCTIVE, -1);
  // Moves the fader and replaces the template's sample texts, so it follows the setup of the fader
  // and the edit fields.
  UpdateNormalizeControls(factor, 0);
  return TRUE;
}

void CNormal::ReadEdit(int id) {
  if (updating) return;
  char text[65] = "";
  GetDlgItemText(id, text, sizeof text);
  // Empty text or text without a leading number reads as 0. That means 0 percent in the first
  // field, but 100 percent in the dB field and an unchanged peak in the change field.
  const double n = std::strtod(text, nullptr);
  if (id == IDC_NORM_PERCENT) UpdateNormalizeControls(n, 1);
  if (id == IDC_NORM_DB) UpdateNormalizeControls(FactorFromDb(n), 2);
  if (id == IDC_NORM_CHANGE) UpdateNormalizeControls(FactorFromChange(n, peak, ChangeScale()), 4);
}

BOOL CNormal::OnCommand(WPARAM w, LPARAM l) {
  const int id = LOWORD(w), code = HIWORD(w);
  switch (id) {
    case IDC_NORM_PERCENT:
    case IDC_NORM_DB:
    case IDC_NORM_CHANGE:
      if (code == EN_CHANGE) ReadEdit(id);
      // On leaving a field its text is rewritten from the factor, which tidies the format and
      // replaces a rejected entry such as 500 percent.
      if (code == EN_KILLFOCUS && !updating) UpdateNormalizeControls(factor, 0);
      return TRUE;
    case IDC_NORM_200: UpdateNormalizeControls(200, 0); return TRUE;
    case IDC_NORM_100: UpdateNormalizeControls(100, 0); return TRUE;
    case IDC_NORM_95: UpdateNormalizeControls(95, 0); return TRUE;
    case IDC_NORM_50: UpdateNormalizeControls(50, 0); return TRUE;
    case IDC_NORM_GET:
      // Reads the stored quick-access values, which are separate from the last used ones: bit 0x10
      // goes with NormFaktorHotKey, bit 0x8 with NormFaktor. In both bits, set means independent.
      UpdateNormalizeControls(g_Settings.NormFaktorHotKey, 0);
      CheckRadioButton(IDC_NORM_INDEPENDENT, IDC_NORM_UNIFIED,
                       (g_Settings.Flags4 & 0x10) ? IDC_NORM_INDEPENDENT : IDC_NORM_UNIFIED);
      if (project && project->pi_Type == PROJECT_VIP && !IsWrapper(project))
        CheckRadioButton(IDC_NORM_VIRTUAL, IDC_NORM_DESTRUCTIVE, IDC_NORM_VIRTUAL);
      // CheckRadioButton sends no BN_CLICKED, so the copy box has to be updated by hand.
      ShowCopy();
      return TRUE;
    case IDC_NORM_SET:
      // Takes effect at once, and Cancel does not undo it. The working mode and the copy choice
      // are not part of the stored set.
      g_Settings.NormFaktorHotKey = factor;
      if (IsDlgButtonChecked(IDC_NORM_INDEPENDENT))
        g_Settings.Flags4 |= 0x10;
      else
        g_Settings.Flags4 &= ~static_cast<DWORD>(0x10);
      return TRUE;
    case IDC_NORM_PLAY:
      // The first seconds of the range normalized with this factor; a
      // press while it plays stops it.
      g_Settings.NormFaktor = factor;
      // The call has no parameter for the factor; it travels in g_Settings, so the assignment has
      // to come first.
      PreviewEffectOnRange(project, 1, nullptr);
      return TRUE;
    case IDC_NORM_VIRTUAL:
    case IDC_NORM_DESTRUCTIVE:
      if (code == BN_CLICKED) ShowCopy();
      // Leaves the switch instead of returning, so the base class gets the click as well.
      break;
    default: break;
  }
  return CBeautyDialog::OnCommand(w, l);
}

LRESULT CNormal::OnFaderChange(WPARAM, LPARAM value) {
  // The fader reports whole percents, so moving it drops any typed fraction; no field is skipped.
  UpdateNormalizeControls(static_cast<double>(value), 0);
  return 0;
}

void CNormal::OnOK() {
  // The buttons must be read before the base call ends the dialog; the members then outlive the
  // window for the caller.
  mode = IsDlgButtonChecked(IDC_NORM_DESTRUCTIVE) ? 1 : 0;
  unify = IsDlgButtonChecked(IDC_NORM_UNIFIED) ? 1 : 0;
  createCopy = IsDlgButtonChecked(IDC_NORM_COPY) ? 1 : 0;
  CBeautyDialog::OnOK();
}

}  // namespace

// Returns 1 when the destructive work is still to be done with the settings stored here, and 0
// after a cancel, for silence, or when the virtual normalization has been carried out. The mode
// parameter selects the side that is measured and is not the dialog's working mode.
int RunNormalizeDialog(ProjektInfo* project, PlayListEntry*, int mode) {
  if (!project) return 0;
  RegisterResources();
  CNormal dialog(project);
  dialog.factor = g_Settings.NormFaktor;
  dialog.unify = (g_Settings.Flags4 & 0x8) ? 0 : 1;
  dialog.createCopy = EffectCreatesCopy(1) ? 1 : 0;
  float peak;
  if (project->pi_Type == PROJECT_WAVE) {
    const RangeInfo& r = project->pi_RangeInfo;
    LONG a = std::min(r.ri_Left, r.ri_Right), b = std::max(r.ri_Left, r.ri_Right);
    // The range may have been marked from right to left, hence the minimum and maximum; an empty
    // one stands for the whole project.
    if (a >= b) a = 0, b = project->pi_Length;
    peak = MeasureRangePeakRaw(project, std::max<LONG>(a, 0), b, mode);
  } else {
    // The loudest selected object without its volume.
    double top = 0.0;
    // The measured peak includes the object's volume, where 65535 is unity, and is divided by it:
    // 0.25 at volume 32768 counts as about 0.5. Objects with volume 0 are passed over, as the
    // division needs a nonzero volume.
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if ((o->ple_Flags & OF_SELECTED) && o->ple_Volume > 0)
          top = std::max(top, MeasureObjectPeak(o) * 65535.0 / o->ple_Volume);
    // Brings the peak to the full scale of a VIP: 0.5 becomes 32767.5, shown as -6.02 dB.
    peak = static_cast<float>(top * 65535.0);
  }
  dialog.peak = peak;
  // Also true when no object is selected, as the peak then stays 0. The test is written as a
  // negation so that a NaN peak ends here too.
  if (!(peak > 0.0f)) {
    MessageBoxText(LoadResString(kZeroValuesText, "The marked range contains zero values only!"), MB_OK);
    return 0;
  }
  if (dialog.DoModal() != IDOK) return 0;
  // Bit 0x8 means independent, the opposite sense of unify.
  if (dialog.unify)
    g_Settings.Flags4 &= ~static_cast<DWORD>(0x8);
  else
    g_Settings.Flags4 |= 0x8;
  SetEffectCreatesCopy(1, dialog.createCopy != 0);
  g_Settings.NormFaktor = dialog.factor;
  if (dialog.mode == 1 || project->pi_Type == PROJECT_WAVE) return 1;
  // The percentage becomes a ratio, 95 giving 0.95, and the last argument asks for independent
  // treatment of the objects.
  NormalizeToLevel(project, nullptr, mode, dialog.factor * 0.01, (g_Settings.Flags4 & 0x8) != 0);
  return 0;
}
