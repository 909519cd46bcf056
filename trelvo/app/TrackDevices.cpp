/*
 * Keeps the device numbers of a project's tracks within fixed limits and shows them on the track
 * header buttons. StepTrackDevice writes a new number into the track and its mono partner,
 * refreshes the buttons and runs a limit check, which may in turn disarm or reroute other tracks.
 * The tracks hold the real state: si_RecDevice and TF_ARMED for recording, tr_Target for playing.
 * The header buttons hold copies of it, so code that changes a track must also refresh its button.
 * Device numbers are stored from 0 and shown from 1.
 */
#include "trelvo/app/TrackDevices.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// The input check counts in mono channels, where a stereo input weighs 2, so 4 stereo inputs fill
// the same 8. The stereo figure itself appears just in the message.
constexpr LONG kMaxMonoChannels = 8, kMaxStereoChannels = 4, kMaxPlayDevices = 4;

// Message 1123 is a format that receives the mono and then the stereo limit. Both the input and
// the output check show it.
void ShowLimit() {
  char format[kResStringSize], text[kResStringSize];
  LoadResString(1123, format, sizeof format);
  std::snprintf(text, sizeof text, format, static_cast<int>(kMaxMonoChannels), static_cast<int>(kMaxStereoChannels));
  MessageBoxText(text, 0);
}

bool Armed(const SampleInfo* t) { return (t->si_TrackFlags & TF_ARMED) != 0; }
LONG Channels(const SampleInfo* t) { return t->si_RecInput == REC_INPUT_STEREO ? 2 : 1; }

// The other half of a mono pair (left and right on consecutive tracks).
SampleInfo* MonoPartner(SampleInfo* t) {
  // A track with two channels of its own has no partner. For the others the SI_LEFT and SI_RIGHT
  // flags tell on which side the neighbour lies, so the two halves must stay adjacent in the track
  // list.
  if (!t || t->si_Channels == 2) return nullptr;
  if (t->si_Flags & SI_LEFT) return NextEntry(t);
  if (t->si_Flags & SI_RIGHT) return PrevEntry(t);
  return nullptr;
}

}  // namespace

std::string RecordButtonText(LONG device, LONG kind) {
  // A device of -1 gives n = 0, which falls through to the plain form below and shows as " 0".
  const LONG n = device + 1;
  char text[32];
  if (kind == REC_INPUT_STEREO && n >= 1 && n <= 9) {
    std::snprintf(text, sizeof text, " %s%ld%s", "R", static_cast<long>(n), "");
  } else {
    const char* letter = kind == REC_INPUT_LEFT ? "L" : kind == REC_INPUT_RIGHT ? "R" : kind == 8 ? "M" : "";
    std::snprintf(text, sizeof text, "%s %ld%s", n >= 10 ? "  " : "", static_cast<long>(n), letter);
  }
  return text;
}

std::string MuteButtonText(LONG device, bool ownOutput) {
  const LONG n = device + 1;
  char text[32];
  if (ownOutput)
    std::snprintf(text, sizeof text, " %s%ld", "B", static_cast<long>(n));
  else if (n >= 1 && n <= 9)
    std::snprintf(text, sizeof text, " %s%ld", "M", static_cast<long>(n));
  else
    std::snprintf(text, sizeof text, " %ld", static_cast<long>(n));
  return text;
}

namespace {

// The width of the text rectangle the skin gives a button.
LONG TextAreaWidth(LONG element) {
  RECT r{};
  GetSkinTextRect(element, &r, 0, 0, 0);
  return r.right - r.left;
}

// The first 30 is a width in pixels, the second a length in characters. The cut applies to the
// whole text, so a long device name loses its end and the number in front stays readable.
std::string WithName(std::string text, LONG element, const char* name) {
  if (TextAreaWidth(element) <= 30) return text;
  text += ": ";
  text += name;
  return text.substr(0, 30);
}

// Null when the project has no view or the view has no header for the track. Callers then skip the
// button, while the track's own data stays valid.
HeaderButton* HeaderControl(ProjektInfo* project, const SampleInfo* track, int slot) {
  CVex4View* view = GetProjectView(project);
  TrackHeaderControls* h = view ? view->FindTrackHeader(track) : nullptr;
  return h ? &h->th_Controls[slot] : nullptr;
}

void SetText(HeaderButton* b, const std::string& text) {
  // One byte is kept back for the terminator, because std::string::copy writes none.
  const size_t n = std::min(text.size(), sizeof b->hb_Text - 1);
  text.copy(b->hb_Text, n);
  b->hb_Text[n] = '\0';
}

// Input kinds that may share a device: the left and the right channel.
bool InputsConflict(LONG a, LONG b) {
  // Left with right is the one pair that can share a device. Two left inputs conflict, and stereo
  // conflicts with every kind, itself included.
  return !((a == REC_INPUT_LEFT && b == REC_INPUT_RIGHT) || (a == REC_INPUT_RIGHT && b == REC_INPUT_LEFT));
}

}  // namespace

std::string RecordButtonLabel(const SampleInfo* track) {
  if (!track) return "";
  char name[kDeviceNameLength] = "";
  // The name is looked up under the same width test that WithName applies, so a narrow button
  // costs no device query.
  if (TextAreaWidth(SKIN_RECORD_BUTTON) > 30) GetWaveInDeviceName(track->si_RecDevice, name, sizeof name);
  return WithName(RecordButtonText(track->si_RecDevice, track->si_RecInput), SKIN_RECORD_BUTTON, name);
}

std::string MuteButtonLabel(ProjektInfo* project, SampleInfo* track) {
  if (!track) return "";
  const LONG bus = GetTrackOutputNumber(project, track);
  // Bus numbers start at 1, and MuteButtonText adds 1 to what it gets. Bus 2 is therefore passed
  // as 1 and shown as " B2".
  const LONG device = bus > 0 ? bus - 1 : GetTrackOutputDevice(track);
  char name[kDeviceNameLength] = "";
  if (bus <= 0 && TextAreaWidth(SKIN_MUTE_BUTTON) > 30) GetWaveOutDeviceName(device, name, sizeof name);
  return WithName(MuteButtonText(device, bus > 0), SKIN_MUTE_BUTTON, name);
}

DWORD MuteButtonState(const SampleInfo* track) {
  // HF_SECOND_MUTE counts just together with HF_MUTED; alone it leaves the button in state 0.
  if (!track || !(track->si_TrackFlags & HF_MUTED)) return 0;
  return (track->si_TrackFlags & HF_SECOND_MUTE) ? 0x3 : 0x1;
}

void UpdateRecordButtonText(ProjektInfo* project, SampleInfo* track, bool redraw) {
  HeaderButton* b = HeaderControl(project, track, TC_RECORD);
  if (!b) return;
  SetText(b, RecordButtonLabel(track));
  if (redraw) UpdateProjectViews(project, PV_HEADERS);
}

void UpdateMuteButtonText(ProjektInfo* project, SampleInfo* track, bool redraw) {
  HeaderButton* b = HeaderControl(project, track, TC_MUTE);
  if (!b) return;
  SetText(b, MuteButtonLabel(project, track));
  if (redraw) UpdateProjectViews(project, PV_HEADERS);
}

void SyncMuteButtonState(ProjektInfo* project, SampleInfo* track, bool redraw, bool refreshMixer) {
  if (!project || !track) return;
  if (HeaderButton* b = HeaderControl(project, track, TC_MUTE)) {
    // Only the two low bits are replaced; the button's other state bits survive.
    b->hb_State = (b->hb_State & ~DWORD{0x3}) | MuteButtonState(track);
    if (redraw) UpdateProjectViews(project, PV_HEADERS);
  }
  // This stands outside the button test, so the mixer strip follows even when the track has no
  // header on screen.
  if (refreshMixer) UpdateMixerStrip(project, track);
}

void DisarmTrack(ProjektInfo* project, SampleInfo* track) {
  if (!track) return;
  // The flag is cleared before the button is looked up, so a track without a visible header is
  // disarmed too.
  track->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
  if (HeaderButton* b = HeaderControl(project, track, TC_RECORD)) {
    b->hb_State &= ~DWORD{0x3};
    UpdateProjectViews(project, PV_HEADERS);
  }
}

bool ResolveInputConflicts(ProjektInfo* project, LONG device, SampleInfo* track, LONG kind, bool showMessage) {
  if (!project) return true;
  // Disarming changes flags and leaves the list alone, so walking on from t is sound. The channel
  // count comes afterwards, when the conflicting tracks no longer weigh in.
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (t != track && Armed(t) && t->si_RecDevice == device && InputsConflict(t->si_RecInput, kind))
      DisarmTrack(project, t);
  return CheckInputChannelLimit(project, track, showMessage);
}

LONG ReassignConflictingInputs(ProjektInfo* project, LONG device, SampleInfo* track, LONG kind, LONG newDevice) {
  if (!project) return 0;
  LONG moved = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (t == track || !Armed(t) || t->si_RecDevice != device || !InputsConflict(t->si_RecInput, kind)) continue;
    // The track stays armed and keeps its input kind; the new device is not tested for conflicts
    // here.
    t->si_RecDevice = newDevice;
    UpdateRecordButtonText(project, t, true);
    ++moved;
  }
  return moved;
}

bool CheckInputChannelLimit(ProjektInfo* project, SampleInfo* track, bool showMessage) {
  if (!project) return true;
  LONG count = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (Armed(t)) count += Channels(t);
  if (count <= kMaxMonoChannels) return true;
  // The given track gives way first. With seven mono tracks armed, arming a stereo one makes 9;
  // dropping it brings the count back to 7 and the others stay armed. A null track is ignored by
  // DisarmTrack, and the second pass then does all the work.
  DisarmTrack(project, track);
  count = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!Armed(t)) continue;
    // Tracks are admitted in list order, and one that doesn't fit is passed over without ending
    // the pass. At a count of 7 a stereo track is disarmed, but a mono track after it still fits
    // and makes 8.
    if (count + Channels(t) > kMaxMonoChannels)
      DisarmTrack(project, t);
    else
      count += Channels(t);
  }
  if (showMessage) ShowLimit();
  return false;
}

bool CheckOutputDeviceLimit(ProjektInfo* project) {
  if (!project) return true;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return true;
  const LONG firstDevice = GetTrackOutputDevice(first);
  std::vector<LONG> used;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    const LONG d = GetTrackOutputDevice(t);
    // A negative number names no play device and uses up none of the four places.
    if (d < 0) continue;
    bool known = false;
    for (LONG u : used) known = known || u == d;
    if (!known) used.push_back(d);
  }
  // Devices count in their own order, each once.
  std::vector<LONG> sorted = used;
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = i + 1; j < sorted.size(); ++j)
      if (sorted[j] < sorted[i]) std::swap(sorted[i], sorted[j]);
  if (static_cast<LONG>(sorted.size()) <= kMaxPlayDevices) return true;
  bool moved = false;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    const LONG d = GetTrackOutputDevice(t);
    // The places go to the four lowest device numbers, whatever the track order. With the first
    // track on 0 and others on 7, 2, 5 and 1, the sorted list is 0, 1, 2, 5, 7, so the track on 7
    // moves to 0.
    for (size_t k = kMaxPlayDevices; k < sorted.size(); ++k)
      if (d == sorted[k]) {
        GetTrackRouting(t)->tr_Target = firstDevice;
        UpdateMuteButtonText(project, t, true);
        UpdateMixerStrip(project, t);
        moved = true;
      }
  }
  if (moved) ShowLimit();
  return !moved;
}

LONG NextDeviceIndex(LONG current, LONG count) {
  if (count <= 0) return -1;
  // A negative current, or one beyond a device list that has shrunk, also restarts at 0. With 4
  // devices, 2 leads to 3, and 3 leads to 0.
  return current < 0 || current + 1 >= count ? 0 : current + 1;
}

bool StepTrackDevice(ProjektInfo* project, SampleInfo* track, bool record) {
  if (!project || !track) return false;
  SampleInfo* partner = MonoPartner(track);
  if (record) {
    // This test comes before any write, so a refused step leaves the track and its partner as they
    // were.
    if (Armed(track) && IsRecordFlagSet()) return false;
    const LONG count = GetWaveInDeviceCount();
    if (count <= 0) return false;
    const LONG next = NextDeviceIndex(track->si_RecDevice, count);
    track->si_RecDevice = next;
    if (partner) {
      partner->si_RecDevice = next;
      UpdateRecordButtonText(project, partner, true);
    }
    if (Armed(track)) CheckInputChannelLimit(project, track, true);
    UpdateRecordButtonText(project, track, true);
    return true;
  }
  const LONG count = GetWaveOutDeviceCount();
  if (count <= 0) return false;
  const LONG next = NextDeviceIndex(GetTrackOutputDevice(track), count);
  GetTrackRouting(track)->tr_Target = next;
  if (partner) {
    GetTrackRouting(partner)->tr_Target = next;
    UpdateMuteButtonText(project, partner, true);
  }
  UpdateMuteButtonText(project, track, true);
  // The check runs after both halves of a pair have moved, so it sees the final devices. It may
  // reroute tracks again and then refreshes their buttons itself.
  CheckOutputDeviceLimit(project);
  return true;
}
