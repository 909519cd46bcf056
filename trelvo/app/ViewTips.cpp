/*
 * Builds the text for a project view's tool tips and drives the tip windows. Mouse moves enter
 * through RelayViewTipMove, which keeps the tip's tools in step with the header layout and passes
 * the point on; the owner object given to the tip then supplies text, from HeaderTipText for a
 * header control or from GetHoverText for a spot in the arrangement. ShowObjectTip is a second way
 * in, setting the text for an object directly. The tips live in one map keyed by window handle,
 * shared by the functions that create, find, hide and forget them. Wording comes from string
 * resources, mostly used as printf formats.
 */
#include "trelvo/app/ViewTips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "host/base/Strings.h"
#include "host/user/Input.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/ViewMapping.h"

namespace {

// Longer texts are cut by snprintf to 255 characters plus the terminator.
constexpr size_t kTipTextSize = 256;

std::string Position(ProjektInfo* p, LONG samples, bool duration) {
  char text[64];
  FormatPosition(p, samples, text, duration ? 1 : 0, 1);
  return text;
}

// The resource string is the format, so the arguments must match its placeholders in number, order
// and type. Strings go in as char pointers; the c_str() of a temporary is fine, because it lives
// until the calling expression ends.
template <typename... A>
std::string Fill(UINT id, A... args) {
  char format[kResStringSize];
  LoadResString(id, format, sizeof format);
  char text[kTipTextSize];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace
// Declared ahead of its definition because the owner class calls it, and outside the unnamed
// namespace so that both name the same function.
std::string HeaderTipText(ProjektInfo* p, UINT textId, LONG index);
namespace {

// The view's answers for its tool tip.
class ViewTipOwner : public ToolTipOwner {
 public:
  explicit ViewTipOwner(CVex4View* view) : view_(view) {}
  bool GetTipForPoint(LONG x, LONG y, CToolTip* tip) override {
    ProjektInfo* p = view_->GetProject();
    std::string text;
    if (!GetHoverText(tip, p, x, y, &text)) return false;
    if (tip) tip->SetWindowText(text.c_str());
    return true;
  }
  // Header controls: their texts with the track's number, name and devices.
  bool GetTipForTool(CToolTip* tip, LONG textId, LONG index) override {
    // HeaderTipText reads the project's channel list without a null check, so the project is
    // tested here first.
    ProjektInfo* p = view_->GetProject();
    if (!p || !tip) return false;
    const std::string text = HeaderTipText(p, static_cast<UINT>(textId), index);
    if (text.empty()) return false;
    tip->SetWindowText(text.c_str());
    return true;
  }

 private:
  CVex4View* view_;
};

// Members are destroyed in reverse order, so the tip goes before the owner it was created with.
// Keep the owner declared first.
struct ViewTip {
  CVex4View* view = nullptr;
  std::unique_ptr<ViewTipOwner> owner;
  std::unique_ptr<CToolTip> tip;
};

std::map<HWND, ViewTip>& Tips() {
  static std::map<HWND, ViewTip> tips;
  return tips;
}

// Equal ends give string 667 and one position. Otherwise the ends are put in order: 5000 and 2000
// read as start 2000, length 3000, end 5000.
std::string RangeText(ProjektInfo* p, LONG a, LONG b, UINT id) {
  if (a == b) return LoadResString(667, static_cast<const char*>(nullptr)) + std::string(" ") + Position(p, a, false);
  if (a > b) std::swap(a, b);
  return Fill(id, Position(p, a, false).c_str(), Position(p, b - a, true).c_str(), Position(p, b, false).c_str());
}

}  // namespace

// The map owns the returned tip, so callers must not delete it or keep it past ForgetViewToolTip.
// If Create fails nothing is stored, and a later call with `make` tries again.
CToolTip* GetViewToolTip(CVex4View* view, bool make) {
  if (!view || !view->m_hWnd) return nullptr;
  auto& tips = Tips();
  // Entries whose window has gone are dropped on each lookup; erase returns the next iterator,
  // which keeps the loop valid.
  for (auto it = tips.begin(); it != tips.end();) it = ::IsWindow(it->first) ? std::next(it) : tips.erase(it);
  auto it = tips.find(view->m_hWnd);
  if (it != tips.end()) return it->second.tip.get();
  if (!make) return nullptr;
  ViewTip t;
  t.view = view;
  t.owner = std::make_unique<ViewTipOwner>(view);
  t.tip = std::make_unique<CToolTip>();
  if (!t.tip->Create(view, t.owner.get())) return nullptr;
  // Taken before the move, which leaves t.tip null. The objects themselves stay where they are, so
  // the owner pointer passed to Create remains good.
  CToolTip* made = t.tip.get();
  tips.emplace(view->m_hWnd, std::move(t));
  return made;
}

// Matches by view pointer and not by window handle, so it still works once the view's m_hWnd has
// been cleared.
void ForgetViewToolTip(CVex4View* view) {
  auto& tips = Tips();
  for (auto it = tips.begin(); it != tips.end();) it = it->second.view == view ? tips.erase(it) : std::next(it);
}

void RelayViewTipMove(CVex4View* view, UINT flags, POINT point) {
  // While a button is held the tip stays where it is.
  if (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) return;
  CToolTip* tip = GetViewToolTip(view, true);
  if (!tip) return;
  // The header controls' regions of the last layout are the tip's tools.
  const std::vector<ViewTipRegion>& regions = view->TipRegions();
  // A hash of the regions, wrapping (unsigned) over many of them.
  DWORD hash = static_cast<DWORD>(regions.size());
  for (const ViewTipRegion& r : regions)
    hash = hash * 31 + static_cast<DWORD>(r.vt_Rect.left + 7 * r.vt_Rect.top + r.vt_Rect.bottom);
  const LONG stamp = static_cast<LONG>(hash);
  // Tools are rebuilt when the layout stamp or the count differs. The count also catches a new
  // tip, which has no tools yet, whatever its initial stamp.
  if (stamp != tip->m_ownerStamp || tip->GetToolCount() != regions.size()) {
    tip->RemoveAllTools();
    for (const ViewTipRegion& r : regions) tip->AddTool(r.vt_Rect, nullptr, 0, static_cast<LONG>(r.vt_TextId), r.vt_Index);
    tip->m_ownerStamp = stamp;
  }
  // Comes after the rebuild, so the point is tested against the current regions.
  tip->RelayMouseMove(point.x, point.y, 0);
}

// `index` counts from 0 and the text from 1: index 2 walks two entries on and reads as track 3.
// Past the end of the list the track is null, and name and device stay empty.
std::string HeaderTipText(ProjektInfo* p, UINT textId, LONG index) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  const int number = static_cast<int>(index + 1);
  char device[kDeviceNameLength] = "";
  switch (textId) {
    case 635: return Fill(635, number, t ? t->si_Name : "");
    case 640:
      if (t) GetWaveOutDeviceName(GetTrackOutputDevice(t), device, sizeof device);
      return Fill(640, number, device);
    case 641:
      if (t) GetWaveInDeviceName(t->si_RecDevice, device, sizeof device);
      return Fill(641, number, device);
    case 636:
    case 637:
    case 638:
    case 639:
    case 644:
    case 645: return Fill(textId, number);
    // Other ids are loaded as plain text, without formatting.
    default: return LoadResString(textId, static_cast<const char*>(nullptr));
  }
}

void HideViewTip(CVex4View* view) {
  // Passing false avoids creating a tip merely to hide it.
  if (CToolTip* tip = GetViewToolTip(view, false)) tip->HideTip();
}

// Full level is 65536, so 32768 gives about -6.0 dB. Zero and below have no logarithm and read
// -90. Values within 0.1 dB of full level become exactly 0, which also avoids printing "-0.0".
double ObjectVolumeDb(LONG v) {
  if (v <= 0) return -90.0;
  const double db = 20.0 * std::log10(v / 65536.0);
  return std::fabs(db) < 0.1 ? 0.0 : db;
}

// Returns the string id and stores the attenuation as a negative dB value. For 16384 the ratio is
// 32768 / 16384 = 2, so the level is about -6.0 with id 664; -16384 gives the same level with 663.
UINT PanoramaPointText(LONG v, double* level) {
  const LONG a = std::labs(v);
  // At full deflection the divisor would be zero, so 90 dB is used instead.
  const double f = a >= 32768 ? 90.0 : 20.0 * std::log10(32768.0 / (32768.0 - a));
  // Up to about 375 either side of zero counts as the middle, whose text has no level.
  if (std::fabs(f) < 0.1) {
    if (level) *level = 0.0;
    return 658;
  }
  if (level) *level = -f;
  return v < 1 ? 663 : 664;
}

// Values run from -32768 upward and are shifted by 32768 first. For kind 0 a value of 0 is half
// scale, about -6.0 dB; for kinds above 1 it reads as 50 percent.
std::string EnvelopePointTipText(ProjektInfo* p, LONG kind, LONG v, LONG position) {
  const std::string at = Position(p, position, false);
  if (kind == 0) {
    const double db = v <= -32768 ? -90.0 : 20.0 * std::log10((v + 32768.0) / 65536.0);
    return Fill(657, db, at.c_str());
  }
  if (kind == 1) {
    double level = 0.0;
    const UINT id = PanoramaPointText(v, &level);
    // String 658 takes the position alone, the other two take level and then position.
    return id == 658 ? Fill(658, at.c_str()) : Fill(id, level, at.c_str());
  }
  return Fill(660, (v + 32768.0) * 100.0 / 65536.0, at.c_str());
}

std::string MarkerLabel(ProjektInfo* p, const PlayListEntry* m) {
  std::string label;
  const std::string name = m->ple_Name;
  char text[128];
  // The flags are tested in the order track, index, pause, so a marker with several is named by
  // the first that matches.
  if (m->ple_Flags & (MK_CD_TRACK | MK_CD_INDEX | MK_CD_PAUSE | MK_CD_OTHER)) {
    if (m->ple_Flags & MK_CD_TRACK)
      std::snprintf(text, sizeof text, "CD Track Marker %ld", static_cast<long>(m->ple_UpperBound));
    else if (m->ple_Flags & MK_CD_INDEX)
      std::snprintf(text, sizeof text, "CD SubIndex Marker %ld Track %ld", static_cast<long>(m->ple_LowerBound),
                    static_cast<long>(m->ple_UpperBound));
    else if (m->ple_Flags & MK_CD_PAUSE)
      std::snprintf(text, sizeof text, "CD Pause Marker");
    else
      std::snprintf(text, sizeof text, "CD End Marker");
    label = text;
    // A name that begins with "Marker", in any case, is not repeated after the CD text.
    if (!name.empty() && !host::EqualNoCase(name.substr(0, 6), "Marker")) label += " - Name: " + name;
  } else if (m->ple_Flags & MARKER_PUNCH_IN) {
    label = "Punch In Marker";
  } else if (m->ple_Flags & MARKER_PUNCH_OUT) {
    label = "Punch Out Marker";
  } else {
    label = host::EqualNoCase(name, "Marker") ? name : "Marker: " + name;
  }
  label += " - Position: " + Position(p, m->ple_StartZeit, false);
  // The position comes last, so with a long name it is the part that gets cut.
  if (label.size() > 128) label.resize(128);
  return label;
}

std::string ObjectHandleTipText(ProjektInfo* p, const PlayListEntry* o, LONG kind) {
  if (!p || !o) return {};
  switch (kind) {
    case OTK_START: return Fill(650, Position(p, o->ple_StartZeit, false).c_str());
    case OTK_MOVE: return Fill(862, Position(p, o->ple_StartZeit, false).c_str());
    case OTK_END:
      return Fill(652, Position(p, o->ple_EndZeit, false).c_str(),
                  Position(p, o->ple_EndZeit - o->ple_StartZeit, true).c_str());
    case OTK_FADE_IN: return Fill(651, Position(p, o->ple_FadeInLength, true).c_str());
    case OTK_FADE_OUT: return Fill(653, Position(p, o->ple_FadeOutLength, true).c_str());
    case OTK_VOLUME:
      // In the pitch and stretch mouse mode the volume handle changes the pitch.
      if (GetMouseMode(p) & MOUSE_PITCH_STRETCH) return ObjectHandleTipText(p, o, OTK_PITCH);
      return Fill(654, ObjectVolumeDb(o->ple_Volume));
    case OTK_PITCH:
      // Pitch is in semitones: 12 gives the factor 2 with a "+", -3 gives about 0.84. Negative
      // numbers bring their own sign and zero has none.
      return Fill(1069, std::exp2(o->ple_Pitch / 12.0), o->ple_Pitch > 0 ? "+" : "", static_cast<double>(o->ple_Pitch));
    case OTK_FADE_OFFSET_START: return Fill(750, o->ple_FadeInShare * 100.0);
    case OTK_FADE_OFFSET_END: return Fill(751, o->ple_FadeOutShare * 100.0);
    default: return {};
  }
}

// Both `tip` and `out` may be null. On a false return `out` is left untouched, and during playback
// there is no text at all.
bool GetHoverText(CToolTip* tip, ProjektInfo* p, LONG x, LONG y, std::string* out) {
  if (!p || IsPlaying()) return false;
  // Reset for each point, so that the flag set for a marker below does not carry over to the next
  // spot.
  if (tip) tip->SetStyleFlags(0, TTF_ABOVE_MOUSE);
  std::string text;
  const POINT at{x, y};
  // Objects of the track under the point: the first handle hit decides.
  SampleInfo* track = nullptr;
  DisplayInfo* di = DisplayInfoAtPoint(p, x, y, &track);
  const bool trackForm = p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE);
  if (di && track && TrackIndexAtPoint(p, x, y) >= 0) {
    // Wave projects, and virtual ones standing for a wave, have no object tips; their ruler tips
    // in the other branch still work.
    if (p->pi_Type != PROJECT_VIP || trackForm) return false;
    LONG d = 0;
    while (d < 2 && di != &track->si_Displays[d]) ++d;
    const LONG sample = PixelToSample(di, x);
    // A switched-on envelope point within a few pixels comes first.
    constexpr LONG kPointRadius = 4;
    for (LONG k = 0; k < ENV_KINDS && text.empty(); ++k) {
      if (!IsEnvelopeEnabled(track, k)) continue;
      for (auto* r = FirstEntry<RubberListEntry>(&track->si_Envelopes[k].er_Points); r; r = NextEntry(r)) {
        // Points outside the shown samples are skipped; min and max allow for a display whose
        // first sample is the larger.
        if (r->rle_Position < std::min(di->di_FirstSample, di->di_LastSample) ||
            r->rle_Position > std::max(di->di_FirstSample, di->di_LastSample))
          continue;
        // The hit area is a square: with x at 100, points drawn from 96 to 104 count.
        if (std::labs(SampleToPixel(di, r->rle_Position) - x) <= kPointRadius &&
            std::labs(ValueToPixel(di, static_cast<float>(r->rle_Value)) - y) <= kPointRadius) {
          text = EnvelopePointTipText(p, k, r->rle_Value, r->rle_Position);
          break;
        }
      }
    }
    // Order matters where handles overlap: the first one in this table that holds the point gives
    // the text.
    static const struct {
      int handle;
      LONG kind;
    } handles[] = {{HK_START, OTK_START},         {HK_END, OTK_END},
                   {HK_FADE_IN, OTK_FADE_IN},     {HK_FADE_OUT, OTK_FADE_OUT},
                   {HK_FADE_IN_EDGE, OTK_FADE_OFFSET_START}, {HK_FADE_OUT_EDGE, OTK_FADE_OFFSET_END},
                   {HK_VOLUME, OTK_VOLUME}};
    // For each object the handles come first, then the lock, then the body. The first object with
    // a text ends the search, so where objects overlap the earlier one in the list wins.
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o && text.empty(); o = NextEntry(o)) {
      for (const auto& h : handles) {
        const RECT r = GetObjectHandle(o, d, h.handle);
        if (IsHandlePresent(r) && ::PtInRect(&r, at)) {
          text = ObjectHandleTipText(p, o, h.kind);
          break;
        }
      }
      if (text.empty()) {
        const RECT lock = GetObjectHandle(o, d, HK_LOCK);
        if (IsHandlePresent(lock) && ::PtInRect(&lock, at))
          text = LoadResString((o->ple_Flags & OF_LOCKED) ? 656 : 655, static_cast<const char*>(nullptr));
      }
      // The end is exclusive: with objects at 1000-2000 and 2000-3000, sample 2000 belongs to the
      // second.
      if (text.empty() && sample >= o->ple_StartZeit && sample < o->ple_EndZeit)
        text = ObjectHandleTipText(p, o, OTK_MOVE);
    }
  } else {
    // The marker and grid bar above a display.
    for (LONG d = 0; d < 3 && text.empty(); ++d) {
      const RECT bar = GetRulerRect(p, d);
      if (::IsRectEmpty(&bar) || !::PtInRect(&bar, at)) continue;
      // The halves have different texts: with top 20 and bottom 40, y from 30 on is the lower one,
      // where the range is described.
      const bool lower = y >= (bar.top + bar.bottom) / 2;
      PlayListEntry* marker = nullptr;
      LONG cursorHit = 0;
      MarkerHitInRuler(p, x, y, 0, TRUE, &marker, nullptr, &cursorHit);
      const RangeInfo& r = p->pi_RangeInfo;
      // The cursor is preferred to a marker at the same place, and a marker to the range.
      if (cursorHit) {
        text = Fill(lower ? 886 : 882, Position(p, r.ri_Left, false).c_str());
      } else if (marker) {
        text = Fill(884, MarkerLabel(p, marker).c_str());
        if (tip) tip->SetStyleFlags(TTF_ABOVE_MOUSE, TTF_ABOVE_MOUSE);
      } else if (lower && r.ri_Left != r.ri_Right) {
        DisplayInfo& shown = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[d];
        const LONG s = PixelToSample(&shown, x);
        const LONG lo = std::min(r.ri_Left, r.ri_Right), hi = std::max(r.ri_Left, r.ri_Right);
        // Both ends of the range count as inside, and a range dragged backwards was put in order
        // above.
        text = s >= lo && s <= hi ? RangeText(p, r.ri_Left, r.ri_Right, 883)
                                  : LoadResString(887, static_cast<const char*>(nullptr));
      } else {
        text = LoadResString(887, static_cast<const char*>(nullptr));
      }
    }
  }
  if (text.empty()) return false;
  if (out) *out = text;
  return true;
}

void ShowObjectTip(ProjektInfo* p, PlayListEntry* o, LONG kind) {
  if (!p || !o || kind == OTK_NONE || (p->pi_Type != PROJECT_WAVE && p->pi_Type != PROJECT_VIP)) return;
  const LONG start = o->ple_StartZeit, end = o->ple_EndZeit, length = end - start;
  // Done before the tip is looked up, so the time displays follow even when no tip can be shown.
  // Fade, volume and pitch kinds leave start, end and length alone and update nothing here.
  switch (kind) {
    case OTK_START:
      UpdateTimeDisplays(p, start, TIME_FIELD_START, 0);
      UpdateTimeDisplays(p, length, TIME_FIELD_LENGTH, 0);
      break;
    case OTK_END:
      UpdateTimeDisplays(p, length, TIME_FIELD_LENGTH, 0);
      UpdateTimeDisplays(p, end, TIME_FIELD_END, 0);
      break;
    case OTK_MOVE:
      UpdateTimeDisplays(p, start, TIME_FIELD_START, 0);
      UpdateTimeDisplays(p, length, TIME_FIELD_LENGTH, 0);
      UpdateTimeDisplays(p, end, TIME_FIELD_END, 0);
      break;
    default:
      break;
  }
  CVex4View* view = GetProjectView(p);
  // Uses an existing tip and does not create one; that is left to mouse moves over the view.
  CToolTip* tip = view ? GetViewToolTip(view, false) : nullptr;
  if (!tip) return;
  // Not while the secondary button is held.
  const int secondary = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON;
  if (::GetAsyncKeyState(secondary) & 0x8000) return;
  const std::string text = ObjectHandleTipText(p, o, kind);
  if (text.empty()) return;
  tip->SetStyleFlags(TTF_FIRST_LINE_ONLY, TTF_FIRST_LINE_ONLY);
  tip->SetTipText(text.c_str());
}
