/*
 * Keeps faders, pan knobs and track envelopes in step during playback. FollowMixerAutomation walks
 * the tracks in list order; where automation is on, a held control writes the span since the last
 * call into the envelope, and a free one moves to the envelope's value. StartTrackAutomation sets
 * the envelope flags this walk asks for. The last position is one value for the whole file, so
 * each call must move it on.
 */
#include "trelvo/skin/MixerAutomation.h"

#include <algorithm>

#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/TrackInfo.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// The play position of the last call: automation is written from there.
LONG gPreviousPosition = 0;

}  // namespace

TrackEffectBlock* GetMixTrackPtr(ProjektInfo* project, int n) {
  if (!project) return nullptr;
  SampleInfo* track = n >= 0 ? GetVipTrack(project, n) : nullptr;
  if (!track) {
    InternalFailure("GetMixTrackPtr fails!", "Mixer", 150);
    return nullptr;
  }
  return &track->si_Effects;
}

void RedrawTrackWithPartner(ProjektInfo* project, SampleInfo* track, int n) {
  if (!project || !track) return;
  RedrawObject(project, track);
  // Strip pairs are tracks 0 and 1, 2 and 3, and so on: an odd n looks back, an even n ahead.
  SampleInfo* partner = track->si_Channels == 1 ? GetLinkedTrack(project, track)
                        : n & 1                 ? PrevEntry(track)
                                                : NextEntry(track);
  if (partner) RedrawObject(project, partner);
}

void StartTrackAutomation(int n) {
  ProjektInfo* project = GetMixerVip();
  SampleInfo* track = n >= 0 ? GetVipTrack(project, n) : nullptr;
  if (!track || !(track->si_Effects.te_Flags & STRIP_AUTOMATION)) return;
  track->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  if (track->si_Channels == 2) track->si_TrackFlags |= TF_PAN_ENVELOPE;
  // The header's curve buttons show the track's flags.
  UpdateProjectViews(project, PV_VIEW | PV_HEADERS);
  RedrawTrackWithPartner(project, track, n);
}

bool IsMixerControlHeld(const SctrlControl* c) {
  if (!c) return false;
  if (c->state & SCT_PRESSED) return true;
  const SctrlControl* captured = c->window ? c->window->captured : nullptr;
  if (!captured) return false;
  // Group 0 means not linked, so it must not match, or each unlinked control would count as held.
  return (c->style & SCS_SELECTED) || (captured->linkGroup != 0 && c->linkGroup == captured->linkGroup);
}

void FollowMixerAutomation(AudioOutUnit* unit, LONG position) {
  ProjektInfo* project = unit ? unit->pu_Project : nullptr;
  SctrlControl* root = project && IsValidVip(project) ? GetMixerRoot(project) : nullptr;
  if (root) {
    int n = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n) {
      if (!(t->si_Effects.te_Flags & STRIP_AUTOMATION)) continue;
      SctrlControl* fader = SctrlFind(root, 200, n, -1);
      if (fader && (t->si_TrackFlags & TF_VOLUME_ENVELOPE)) {
        if (IsMixerControlHeld(fader)) {
          // The fader's 0 to 1 covers 110 steps, cut to a whole number: 0.5 gives step 55. The
          // branch below divides by 110 to get back.
          const LONG word = AutomationStepToVolume(static_cast<LONG>(fader->value * 110));
          WriteEnvelopeAutomation(unit, project, t, word, gPreviousPosition, position, ENV_VOLUME);
        } else {
          const double step = VolumeToAutomationStep(VolumeEnvelopeValueAt(project, t, position));
          const double x = std::clamp(step / 110.0, 0.0, 1.0);
          if (x != fader->value) SctrlSetValue(fader, x, SCTRL_FORMAT);
        }
      }
      SctrlControl* pan = SctrlFind(root, 201, n, -1);
      if (pan && (t->si_TrackFlags & TF_PAN_ENVELOPE)) {
        if (IsMixerControlHeld(pan)) {
          // Position 0 gives 32768, the middle 0 and position 1 gives -32768; the following branch
          // inverts this.
          const LONG word = static_cast<LONG>(32768 - pan->value * 65536);
          WriteEnvelopeAutomation(unit, project, t, word, gPreviousPosition, position, ENV_PANORAMA);
        } else {
          const double x = std::clamp(0.5 - PanoramaEnvelopeValueAt(project, t, position) / 65536.0, 0.0, 1.0);
          if (x != pan->value) SctrlSetValue(pan, x, SCTRL_FORMAT);
        }
      }
    }
  }
  // Stored even when no mixer was found, so a later write does not begin at an outdated position.
  gPreviousPosition = position;
}

void MixerAutomationTick(AudioOutUnit* unit, LONG position) { FollowMixerAutomation(unit, position); }
