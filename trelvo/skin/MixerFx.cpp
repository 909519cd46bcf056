/*
 * Carries out the mixer's commands: master section, effect switches and editors, AUX sends, strip
 * menus, resets, setups and the mix file name. BindMasterControls and BindStripMenus hook handlers
 * to the skin's controls; a handler changes the project's records, brings the controls into line
 * and usually counts a change. Where SCTRL_NOTIFY is passed, the record is meant to follow through
 * the control's own handler. Making an AUX bus takes two steps that share the pending send: the
 * knob notes it and posts a message, and CreatePendingAuxBus uses it later.
 */
#include "trelvo/skin/MixerFx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MixerSetup.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/arrange/ParaEqDialog.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/dsp/DistortionDialog.h"
#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/EchoDialog.h"
#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/skin/MixerAutomation.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/WaveProjectChunks.h"

namespace {

// Accepts null, so handlers can call it without a test of their own.
void MarkModified(ProjektInfo* p) {
  if (p) ++p->pi_Changes;
}

// The project must not be null here. A track outside its list gives -1, which StripControl turns
// into a null control.
int TrackNumber(ProjektInfo* p, const SampleInfo* track) {
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++n)
    if (t == track) return n;
  return -1;
}

SctrlControl* StripControl(ProjektInfo* p, int n, int id, int sub) {
  return n >= 0 ? SctrlFind(GetStripGroup(p, n), id, n, sub) : nullptr;
}

SctrlControl* MasterControl(ProjektInfo* p, int id, int sub) {
  return SctrlFind(GetMixerRoot(p), id, kSctrlNoTrack, sub);
}

// A skin may lack the control, so null is accepted. A switch already in the wanted state is left
// alone.
void SetSwitch(SctrlControl* c, int on) {
  if (c && c->buttonState != on) SctrlSetValue(c, on, 0);
}

// Pass filters shape the sound whatever their gain, so they count as active at gain 0; the other
// types count only with a gain other than 0.
bool EqActive(const EqBand* bands) {
  for (int i = 0; i < 4; ++i)
    if (bands[i].eb_Gain != 0 || bands[i].eb_Type == EQ_LOW_PASS || bands[i].eb_Type == EQ_HIGH_PASS) return true;
  return false;
}

// The new state for a mode; `inUse` decides modes 2 to 4.
int NewState(int mode, int current, bool inUse) {
  // Mode -1 toggles, 0 and 1 force a state, 2 can only switch off, 3 can only switch on, and 4
  // makes the state equal to the use. With current 1 and nothing in use, mode 2 gives 0 while mode
  // 3 keeps 1. Unknown modes change nothing.
  switch (mode) {
    case -1: return current ? 0 : 1;
    case 0: return 0;
    case 1: return 1;
    case 2: return inUse ? current : 0;
    case 3: return inUse ? 1 : current;
    case 4: return inUse ? 1 : 0;
    default: return current;
  }
}

// The track's flag and switch control of a code (0 when not handled).
DWORD TrackFlagOf(int code, int* control) {
  // A returned 0 marks the code as not handled. Distortion has a flag but no switch on the strip,
  // so its control number is 0 while its flag is valid.
  switch (code) {
    case MIXFX_EQ: *control = 274; return TE_EQ_BYPASSED;
    case MIXFX_DYNAMICS: *control = 275; return TE_DYNAMICS_ON;
    case MIXFX_DX_POST:
    case MIXFX_DX_PRE: *control = 303; return TE_DX_ACTIVE;
    case MIXFX_DELAY: *control = 276; return TE_ECHO_ON;
    case MIXFX_DISTORTION: *control = 0; return TE_DISTORTION_ON;
    default: *control = 0; return 0;
  }
}

}  // namespace

// Returns the state after the call, or -1 for a null argument or a code without a track flag. Flag
// and strip switch are changed only when the state really changes.
int SwitchTrackFx(ProjektInfo* project, SampleInfo* track, int code, int mode) {
  if (!project || !track) return -1;
  int control = 0;
  const DWORD bit = TrackFlagOf(code, &control);
  if (!bit) return -1;
  TrackEffectBlock& e = track->si_Effects;
  const bool eq = code == MIXFX_EQ, dx = code == MIXFX_DX_POST || code == MIXFX_DX_PRE;
  // The EQ's flag means bypassed, so it is read inverted: a clear bit is state 1. The other flags
  // are set when the effect is on.
  const int current = eq ? !(e.te_Flags & bit) : (e.te_Flags & bit) ? 1 : 0;
  // EQ and plug-ins are in use by their bands and graphs, asked only where
  // the mode needs it; dynamics, delay and distortion always are.
  bool inUse = true;
  // For modes outside 2 to 4 this leaves inUse false, which does no harm because NewState ignores
  // it there.
  if (eq || dx) inUse = mode >= 2 && mode <= 4 && (eq ? EqActive(e.te_Eq) : (e.te_DxPre || e.te_DxPost));
  const int state = NewState(mode, current, inUse);
  if (state == current) return state;
  // One test serves both flag meanings. EQ going to 0 sets its bypass bit and EQ going to 1 clears
  // it; dynamics going to 1 sets its bit, and going to 0 clears it.
  if (eq == (state == 0)) e.te_Flags |= bit;
  else e.te_Flags &= ~bit;
  if (control) SetSwitch(StripControl(project, TrackNumber(project, track), control, 0), state);
  return state;
}

// Only shows a state that was decided elsewhere: neither the master's flags nor its chain are
// touched. Codes without a switch are ignored, and both plug-in codes share one button.
void ShowMasterFxState(ProjektInfo* project, LONG code, LONG state) {
  if (!GetMixerRoot(project)) return;
  int control = 0;
  switch (code) {
    case MIXFX_EQ: control = 320; break;
    case MIXFX_DYNAMICS: control = 319; break;
    case MIXFX_FFT: control = 313; break;
    case MIXFX_DEHISS: control = 330; break;
    case MIXFX_ENHANCER: control = 314; break;
    case MIXFX_COMPRESSOR: control = 318; break;
    case MIXFX_DX_POST:
    case MIXFX_DX_PRE: control = 311; break;
    default: return;
  }
  SetSwitch(MasterControl(project, control, 0), state);
}

// Works in one direction only: flat bands put the EQ into bypass, while active bands leave the
// flag as it is. The result tells whether some band is active.
int SwitchMasterEqIfFlat(ProjektInfo* project) {
  if (!project) return 0;
  MixerChannel& m = project->pi_Master;
  const bool active = EqActive(m.mc_Eq);
  if (!active) {
    m.mc_Flags |= MC_EQ_BYPASSED;
    SetSwitch(MasterControl(project, 320, 0), 0);
  }
  return active ? 1 : 0;
}

// The value -100 doubles as the mark for "no peak measured yet" that NormalizeMasterVolume tests.
void ResetPeakHold(ProjektInfo*) { g_MasterPeakHoldDb[0] = g_MasterPeakHoldDb[1] = -100.0f; }

// Scales each master volume by the inverse of its held peak, with one percent kept as headroom. A
// peak of +6 dB gives 10^(-0.3), about 0.501, times 0.99, so the volume is multiplied by about
// 0.496; a peak of -6 dB raises it by about 1.975. Returns 0 when nothing was changed.
int NormalizeMasterVolume(ProjektInfo* project) {
  if (!project) return 0;
  float peak[2] = {g_MasterPeakHoldDb[0], g_MasterPeakHoldDb[1]};
  // Both sides need a real peak. The mark -100 taken as a level would give a factor of 99000.
  if (peak[0] == -100.0f || peak[1] == -100.0f) {
    MessageBoxText("Cannot normalize volume without playback peak data !\n\nPlease play the loudest section and try again.",
                   MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  MixerChannel& m = project->pi_Master;
  // Linked faders must move by the same factor, and the louder side decides it, so neither side
  // goes over.
  if (m.mc_Flags & MASTER_LINKED) peak[0] = peak[1] = std::max(peak[0], peak[1]);
  for (int k = 0; k < 2; ++k) {
    const float factor = static_cast<float>(std::pow(10.0f, -0.05f * peak[k])) * 0.99f;
    m.mc_Volume[k] *= factor;
    SctrlSetValue(MasterControl(project, 210, k), GainToFaderPos(m.mc_Volume[k]), 0);
  }
  // The held peaks were measured at the old volume. Clearing them makes a second normalize ask for
  // playback first, instead of applying the same correction twice.
  ResetMixerMeters(project, 1);
  ResetPeakHold(project);
  MarkModified(project);
  return 1;
}

// --- Master section -------------------------------------------------------

void RefreshMasterSwitches(ProjektInfo* project) {
  if (!GetMixerRoot(project)) return;
  const DWORD f = project->pi_Master.mc_Flags;
  bool solo = false, mute = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    // Bit 2 is read as solo and bit 1 as mute; one track with the bit is enough to light the
    // master's button.
    solo = solo || (t->si_Effects.te_Flags & (1u << 2));
    mute = mute || (t->si_Effects.te_Flags & (1u << 1));
  }
  SetSwitch(MasterControl(project, 418, 0), solo);
  SetSwitch(MasterControl(project, 419, 0), mute);
  SetSwitch(MasterControl(project, 401, 0), (f & MASTER_AUX_MUTE) ? 1 : 0);
  SetSwitch(MasterControl(project, 402, 0), (f & MASTER_FX_MUTE) ? 1 : 0);
  SetSwitch(MasterControl(project, 310, 0), (f & MASTER_LINKED) ? 1 : 0);
  SetSwitch(MasterControl(project, 311, 0), (f & MC_DX_ACTIVE) ? 1 : 0);
  // The flag means bypassed, so the switch is lit when it is clear.
  SetSwitch(MasterControl(project, 320, 0), (f & MC_EQ_BYPASSED) ? 0 : 1);
  SetSwitch(MasterControl(project, 328, 0), (f & MC_MONO_FOLD) ? 1 : 0);
  // The four buttons work as one choice: only the one whose index equals the stored attenuation is
  // lit.
  for (int k = 0; k < 4; ++k) SetSwitch(MasterControl(project, 412, k), project->pi_InputAttenuation == k ? 1 : 0);
  UpdateOsciButton(project);
  for (int code : {MIXFX_FFT, MIXFX_DEHISS, MIXFX_ENHANCER, MIXFX_COMPRESSOR, MIXFX_DYNAMICS})
    SwitchMasterFx(project, code, -2, 0);
}

namespace {

// Giving both faders the same number, 64000, makes them one link group; passing 0 takes them out
// of it. A skin without one of the faders is accepted.
void LinkMasterFaders(ProjektInfo* p, bool on) {
  for (int k = 0; k < 2; ++k)
    if (SctrlControl* f = MasterControl(p, 210, k)) SctrlSetLink(f, on ? 64000 : 0, on ? 4 : 0);
}

// The flag also makes NormalizeMasterVolume use one common peak, so flag and fader link are
// changed together.
void OnMasterLink(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) return;
  if (x != 0) p->pi_Master.mc_Flags |= MASTER_LINKED;
  else p->pi_Master.mc_Flags &= ~static_cast<DWORD>(MASTER_LINKED);
  LinkMasterFaders(p, x != 0);
  MarkModified(p);
}

void OnMasterDirectX(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) return;
  MixerChannel& m = p->pi_Master;
  // Without a plug-in graph the switch has nothing to switch.
  if (x != 0 && (m.mc_DxPre || m.mc_DxPost)) {
    m.mc_Flags |= MC_DX_ACTIVE;
  } else {
    m.mc_Flags &= ~static_cast<DWORD>(MC_DX_ACTIVE);
    // The click has already lit the button, so a refused switch-on has to put it out again.
    SetSwitch(c, 0);
  }
  MarkModified(p);
}

void OnMasterMono(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) return;
  if (x > 0.5f) p->pi_Master.mc_Flags |= MC_MONO_FOLD;
  else p->pi_Master.mc_Flags &= ~static_cast<DWORD>(MC_MONO_FOLD);
  MarkModified(p);
}

// The bounce: the options of a mono master mix prepared, then the main
// frame's "Track Bouncing..." command.
void OnMasterBounce(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  ReleaseCapture();
  // Four option bits from bit 23 form one field. It is cleared first, so nothing from an earlier
  // bounce remains, and then holds 1 for a mono master or 0 otherwise.
  g_Settings.Flags3 &= ~(0xFu << 23);
  if (p->pi_Master.mc_Flags & MC_MONO_FOLD) g_Settings.Flags3 |= 1u << 23;
  // Posted, not sent: the command runs after this handler has returned, so the options must be
  // complete by now.
  if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, 32960, 0);
}

// The master's destination: the routing menu of the master output, then
// its device in the text.
void OnMasterDestination(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  ReleaseCapture();
  POINT at{};
  GetCursorPos(&at);
  CWnd* frame = AfxGetMainWnd();
  // The number -1 stands for the master where a strip would pass its track number. The label is
  // refreshed afterwards whether or not something was chosen.
  ShowTrackRoutingPopup(p, at, frame ? frame->m_hWnd : nullptr, -1);
  UpdateStripOutputNames(p, 0);
}

void OnMasterNormalize(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  // Only a value above one half starts the work, so the button's return to 0 does not.
  if (p && x > 0.5f) NormalizeMasterVolume(p);
}

void OnMasterFxSwitch(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  // The handler is bound to 313, 314 and 319 only, so the last case stands for 319.
  const int code = c->id == 313 ? MIXFX_FFT : c->id == 314 ? MIXFX_ENHANCER : MIXFX_DYNAMICS;
  SwitchMasterFx(p, code, x > 0.5f ? 1 : 0, 0);
  MarkModified(p);
}

// The FFT and limiter knobs switch their effect on (when it exists) and
// spring back to 0.
void OnMasterFxKnob(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  // Bound to 213 and 216 only; the second case is the limiter knob, 216.
  const int code = c->id == 213 ? MIXFX_FFT : MIXFX_DYNAMICS;
  SwitchMasterFx(p, code, 1, 0);
  SctrlSetValue(c, 0, 0);
  SwitchMasterFx(p, code, 2, 0);
  MarkModified(p);
}

// The enhancer knob sets the enhancer's width (parameter 13, 0 to 200).
void OnMasterEnhancerKnob(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  SwitchMasterFx(p, MIXFX_ENHANCER, 1, 0);
  LONG* count = nullptr;
  CAudioEffChain*** chains = GetChannelEffectChains(p, 0, &count);
  // Each link is tested before the next is followed: the chain array, its count, the first chain.
  // If one is missing, fx stays null and the knob falls back to 0.
  CAudioEffect* fx = chains && *chains && count && *count > 0 && (*chains)[0] ? (*chains)[0]->FindFirstEff(235, 0) : nullptr;
  // The knob's 0 to 1 covers the whole width, so the middle position 0.5 sets 100.
  if (fx) fx->SetParameterValue(13, 200.0f * x, 1, 0);
  else SctrlSetValue(c, 0, 0);
  MarkModified(p);
}

// The master's editors by control: the limiter's (216, 319, 333 and label
// 669), the FFT filter's (213, 313, 324 and label 660) and the stereo
// enhancer's (214, 314 and label 670: the only way to its editor) open the
// master chain's effect; the mixer's values follow what the editor left.
int MasterEditCode(int id) {
  // A result of 0 means the control has no editor. BindMasterControls uses that to choose which
  // controls get the right-click handler, so a new id added here is bound without further work.
  switch (id) {
    case 216: case 319: case 333: case 669: return MIXFX_DYNAMICS;
    case 213: case 313: case 324: case 660: return MIXFX_FFT;
    case 214: case 314: case 670: return MIXFX_ENHANCER;
    default: return 0;
  }
}

void OnMasterFxEdit(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  const int code = MasterEditCode(c->id);
  if (!p || !code) return;
  // The chain's editors work on the current project: while they run it is
  // the mixer's, whichever window had the focus before.
  ProjektInfo* const current = g_CurrentProject;
  g_CurrentProject = p;
  // A click's button still holds the mouse: the editor must get it.
  ReleaseCapture();
  EditMasterFx(p, code, 0, MASTER_FX_EDIT_SWITCH_ON);
  // Put back as soon as the editor returns; the refresh below is given the mixer's project
  // directly and does not depend on the current one.
  g_CurrentProject = current;
  UpdateMixer(p);
  MarkModified(p);
}

void OnMasterEqEdit(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { EditMasterEq(p); }

}  // namespace

// The EQ is on while its dialog runs. Afterwards SwitchMasterEqIfFlat puts it back into bypass if
// no band does anything, and this happens after a cancel too; only the mixer refresh waits for OK.
void EditMasterEq(ProjektInfo* project) {
  if (!project) return;
  MixerChannel& m = project->pi_Master;
  m.mc_Flags &= ~static_cast<DWORD>(MC_EQ_BYPASSED);
  SetSwitch(MasterControl(project, 320, 0), 1);
  if (RunParaEqOnMaster(GetMixerWindow(project), project, &m) == IDOK) UpdateMixer(project);
  SwitchMasterEqIfFlat(project);
  MarkModified(project);
}

// Bit 1 of flags switches the effect on before its editor opens; bit 2 switches it off afterwards
// if it is not in use. The result is 1 once an editor was run, however the user closed it, and 0
// for null arguments or a code without an editor.
int EditTrackFx(ProjektInfo* project, SampleInfo* track, int code, int flags) {
  if (!project || !track) return 0;
  const int n = TrackNumber(project, track);
  SampleInfo* partner = GetLinkPartner(project, track);
  // A track without a link partner stands in for its own partner, so the EQ and compressor dialogs
  // get two valid blocks, in that case the same one twice.
  if (!partner) partner = track;
  if (flags & 1) SwitchTrackFx(project, track, code, 1);
  HWND owner = GetMixerWindow(project);
  switch (code) {
    case MIXFX_EQ:
      if (RunParaEqOnTrack(owner, project, &track->si_Effects, &partner->si_Effects, n) == IDOK) UpdateMixer(project);
      break;
    case MIXFX_DYNAMICS:
      EditMixCompressor(owner, project, &track->si_Effects.te_Dyn, &partner->si_Effects.te_Dyn, 3, n, nullptr);
      UpdateMixer(project);
      break;
    case MIXFX_DELAY:
      RunTrackEchoDialog(project, n);
      break;
    case MIXFX_DISTORTION:
      // On the track's dynamics block; a linked partner follows its switch only.
      EditMixDistortion(owner, project, &track->si_Effects.te_Dyn, EDIT_MIXER_TRACK, n, track);
      UpdateMixer(project);
      break;
    default:
      return 0;  // no editor here: the plug-ins' is the track's DirectX dialog
  }
  if (flags & 2) SwitchTrackFx(project, track, code, 2);
  return 1;
}

// Devices count from 0 but are shown from 1, and the name is read only for a real device. Names
// over 18 characters keep their first nine and last six around three dots, which makes 18 again:
// device 0 named "Speakers (High Definition Audio)" becomes "1:Speakers ...Audio)".
std::string MasterDestinationText(LONG device, const char* name) {
  if (device == -1) return "???";
  if (device < -1) return "-------";
  char text[64];
  const size_t length = std::strlen(name);
  if (length > 18)
    std::snprintf(text, sizeof text, "%ld:%.9s...%s", static_cast<long>(device + 1), name, name + length - 6);
  else
    std::snprintf(text, sizeof text, "%ld:%s", static_cast<long>(device + 1), name);
  return text;
}

// The text goes to the master's destination control whatever n is; n only chooses the channel
// whose device is named. The callers here pass 0.
void UpdateStripOutputNames(ProjektInfo* project, int n) {
  SctrlControl* c = MasterControl(project, 325, -1);
  MixerChannel* m = GetMixerChannel(project, n);
  if (!c || !m) return;
  c->buttonState = 0;
  char name[128] = {};
  // A negative device has no name to ask for; the name stays empty and the text is made from the
  // number alone.
  if (m->mc_Device >= 0) GetWaveOutDeviceName(m->mc_Device, name, sizeof name);
  SctrlChangeText(c, MasterDestinationText(m->mc_Device, name).c_str(), 49);
  SctrlRedraw(c);
}

// Copies the master's record to its controls, never the other way. The volume faders' positions
// are not set here, only their link.
void UpdateMasterControls(ProjektInfo* project) {
  if (!GetMixerRoot(project)) return;
  UpdateStripOutputNames(project, 0);
  const MixerChannel& m = project->pi_Master;
  LinkMasterFaders(project, (m.mc_Flags & MASTER_LINKED) != 0);
  for (int k = 0; k < 4; ++k) {
    // Gains from -20 to +20 dB map to 0 to 1: a flat band gives 20 * 5 * 0.005 = 0.5, and +20 dB
    // gives 1.
    SctrlSetValue(MasterControl(project, 212, k), (m.mc_Eq[k].eb_Gain + 20) * 5 * 0.005, 0);
    SctrlSetValue(MasterControl(project, 217, k), FreqToKnob(m.mc_Eq[k].eb_Frequency), 0);
  }
  RefreshMasterSwitches(project);
}

// Call it once the master section's controls exist. The table sets what a change does; the walk
// over the direct children adds the right-click handlers, so a knob such as 213 can have both.
void BindMasterControls(SctrlControl* master) {
  struct {
    int id;
    SctrlValueFn fn;
  } const binds[] = {{310, OnMasterLink},     {311, OnMasterDirectX},  {328, OnMasterMono},
                     {312, OnMasterNormalize}, {313, OnMasterFxSwitch}, {314, OnMasterFxSwitch},
                     {319, OnMasterFxSwitch}, {213, OnMasterFxKnob},     {216, OnMasterFxKnob},
                     {214, OnMasterEnhancerKnob}, {327, OnMasterBounce}, {325, OnMasterDestination}};
  // The inner loop runs at most once, because its step clears c: it binds the first control found
  // for an id and skips ids the skin lacks.
  for (const auto& b : binds)
    for (SctrlControl* c = SctrlFind(master, b.id, -1, -1); c; c = nullptr) c->onChange = b.fn;
  for (SctrlControl* c = master ? master->firstChild : nullptr; c; c = c->next) {
    if (MasterEditCode(c->id)) c->onRightClick = OnMasterFxEdit;
    // The edit buttons open their editor on a click too.
    if (c->id == 324 || c->id == 333) c->onChange = OnMasterFxEdit;
    if (c->id == 212 || c->id == 217 || c->id == 320) c->onRightClick = OnMasterEqEdit;
    if (c->id == 325) c->onRightClick = OnMasterDestination;
  }
}

// --- AUX sends -------------------------------------------------------------

namespace {

// The send that the menu, the pre-fader commands and the bus creation work on. The project pointer
// is not owned and may outlive its project, so it is compared with a project the caller holds
// before it is used.
ProjektInfo* gPendingProject = nullptr;
int gPendingTrack = -1, gPendingSend = -1;
// Set while InsertTracks runs, so that a nested call cannot insert a second bus.
bool gCreatingBus = false;

// A send list is one memory block: a LONG with the number of entries, then the entries. Each
// starts with target -1, which IsFreeAuxSend recognises. The caller owns the block; null means
// that no memory was available.
void* NewFreeList(LONG count) {
  auto* list = static_cast<BYTE*>(MyGlobalAlloc(SendTableBytes(count), kSendTableMemType));
  if (!list) return nullptr;
  std::memcpy(list, &count, sizeof count);
  SendEntry* e = AuxSendEntries(list);
  for (LONG i = 0; i < count; ++i) e[i] = SendEntry{0, -1, 0.0f};
  return list;
}

}  // namespace

// Target 0 is a real destination, the first track, so only negative targets count as free. Flags
// with all bits set mark a free entry as well.
bool IsFreeAuxSend(const SendEntry& e) { return e.se_Target < 0 || e.se_Flags == 0xFFFFFFFFu; }

// Skips the count at the head of the block; a null list gives null entries.
SendEntry* AuxSendEntries(void* list) {
  return list ? reinterpret_cast<SendEntry*>(static_cast<BYTE*>(list) + sizeof(LONG)) : nullptr;
}

// An existing list is kept and reported as success whatever its length, so callers must still
// compare their index with the count.
int AllocAuxSends(void** list, int n) {
  if (!list) return 0;
  if (*list) return 1;
  if (n < 1) return 0;
  // Rounded up to a multiple of 4, at least 4: a request for 1 gives (4 + 3) / 4 * 4 = 4, and one
  // for 5 gives 8.
  n = (std::max(n, 4) + 3) / 4 * 4;
  *list = NewFreeList(n);
  return *list ? 1 : 0;
}

// Looks for the track's send to a bus and, with add, creates it in the first free entry or in a
// longer list. The returned pointer leads into the list itself. When the list grows, the old block
// is freed, so earlier entry pointers must not be used after a call with add.
SendEntry* FindAuxSend(void** list, LONG bus, int add, int* number) {
  if (!list || !*list) return nullptr;
  LONG count = SendTableCount(*list);
  SendEntry* e = AuxSendEntries(*list);
  for (LONG i = 0; i < count; ++i)
    if (!IsFreeAuxSend(e[i]) && e[i].se_Target == bus) {
      if (number) *number = i;
      return &e[i];
    }
  if (!add) return nullptr;
  LONG freeAt = -1;
  for (LONG i = 0; i < count && freeAt < 0; ++i)
    if (IsFreeAuxSend(e[i])) freeAt = i;
  if (freeAt < 0) {
    // Full: a list one entry longer (to the next multiple of 4) takes over.
    const LONG grown = (count + 1 + 3) / 4 * 4;
    void* bigger = NewFreeList(grown);
    if (!bigger) return nullptr;
    // The old entries are copied before their block is freed, because e still points into it. A
    // full list of 4 grows to (4 + 1 + 3) / 4 * 4 = 8, and the new send takes index 4, the old
    // count.
    std::memcpy(AuxSendEntries(bigger), e, static_cast<size_t>(count) * sizeof(SendEntry));
    FreeSendTable(list);
    *list = bigger;
    e = AuxSendEntries(bigger);
    freeAt = count;
  }
  // A new send begins silent, with its flags clear and therefore not pre-fader.
  e[freeAt] = SendEntry{0, bus, 0.0f};
  if (number) *number = freeAt;
  return &e[freeAt];
}

// Gives entry k a bus of its own choosing. The caller must have found the entry free, since it is
// overwritten without a look. Returns 0 when there are too few unused buses or k is not one of the
// first two sends.
int AssignAuxBus(ProjektInfo* project, SampleInfo* track, void* list, int k) {
  if (!project || !IsValidVip(project) || !track || !list || k < 0 || k > 1 || k >= SendTableCount(list)) return 0;
  SendEntry* e = AuxSendEntries(list);
  // Free entries up to k decide which unused bus is taken, so that lower entries keep the earlier
  // ones. With both entries free and buses at tracks 5 and 6, k = 1 wants the second and gets 6.
  // If entry 0 already goes to 5, k = 1 wants the first, skips 5 as taken and again gets 6.
  int wanted = 0;
  for (int i = 0; i <= k; ++i)
    if (IsFreeAuxSend(e[i])) ++wanted;
  const int self = TrackNumber(project, track);
  const LONG count = SendTableCount(list);
  int found = 0, j = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++j) {
    // Only AUX tracks below the sending track qualify, so a send assigned here never leads back to
    // its own track or to one above it.
    if (j <= self || !(t->si_TrackKind & ROUTE_IS_AUX)) continue;
    bool taken = false;
    for (LONG i = 0; i < count; ++i) taken = taken || (!IsFreeAuxSend(e[i]) && e[i].se_Target == j);
    if (taken) continue;
    if (++found == wanted) {
      e[k] = SendEntry{0, j, 0.0f};
      return 1;
    }
  }
  return 0;
}

// Returns the number of the target track, or -1 when there is no such send. The pre-fader result
// is set to 0 first, so it is defined in the failing cases too.
LONG GetAuxSend(ProjektInfo*, SampleInfo* track, int k, int* pre) {
  if (pre) *pre = 0;
  void* list = track ? track->si_Effects.te_Sends : nullptr;
  if (!list || k < 0 || k >= SendTableCount(list)) return -1;
  const SendEntry& e = AuxSendEntries(list)[k];
  if (IsFreeAuxSend(e)) return -1;
  if (pre) *pre = (e.se_Flags & kAuxPreFader) ? 1 : 0;
  return e.se_Target;
}

// Shows the track's first two sends on its strip. Knobs and labels are also cleared here, which is
// why the callers run it after removing sends.
void UpdateStripAux(ProjektInfo* project, SampleInfo* track) {
  const int n = project ? TrackNumber(project, track) : -1;
  if (n < 0) return;
  void* list = track->si_Effects.te_Sends;
  // Without a list the count is -1, so both passes below skip the entries and set the knob to 0
  // and the label to empty.
  const LONG count = list ? SendTableCount(list) : -1;
  for (int k = 0; k < 2; ++k) {
    SctrlControl* knob = StripControl(project, n, 202, k);
    SctrlControl* label = StripControl(project, n, 272, k);
    char text[16] = "";
    double value = 0;
    bool pre = false;
    if (k < count) {
      const SendEntry& e = AuxSendEntries(list)[k];
      // The level goes from 0 to 2 and the knob from 0 to 1: level 1.0 stands at the middle.
      // OnAuxSendKnob applies the opposite factor.
      value = e.se_Level / 2;
      if (!IsFreeAuxSend(e)) {
        pre = (e.se_Flags & kAuxPreFader) != 0;
        SampleInfo* bus = GetVipTrack(project, e.se_Target);
        // A named bus shows up to ten characters of its name, an unnamed one its number counted
        // from 1: target 4 shows as 5.
        if (bus && bus->si_Name[0]) std::snprintf(text, sizeof text, "%.10s", bus->si_Name);
        else std::snprintf(text, sizeof text, "%2d", static_cast<int>(e.se_Target + 1));
      }
    }
    if (knob) {
      SctrlSetValue(knob, value, 0);
      // The pre-fader mark is a state bit and not part of the value, so a change of it needs its
      // own redraw.
      const DWORD before = knob->state;
      if (pre) knob->state |= SCT_ALTERNATE;
      else knob->state &= ~SCT_ALTERNATE;
      if (knob->state != before) SctrlRedraw(knob);
    }
    if (label && std::strcmp(label->text, text) != 0) {
      SctrlChangeText(label, text, 10);
      SctrlRedraw(label);
    }
  }
}

void SetPendingAuxSend(ProjektInfo* project, int track, int send) {
  gPendingProject = project;
  gPendingTrack = track;
  gPendingSend = send;
}

int GetPendingAuxTrack() { return gPendingTrack; }

// Writes a send's level, first creating what is missing: the list, then the bus. If one of them
// cannot be had at once, the knob returns to 0 and no level is stored.
void OnAuxSendKnob(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int k, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t || k < 0) return;
  void** list = &t->si_Effects.te_Sends;
  // A list is made only for a real turn. A knob moved to about 0 on a track without sends falls
  // through to the next test and leaves the track without a list.
  if (!*list && x >= 0.000001f && !AllocAuxSends(list, 4)) {
    SctrlSetValue(c, 0, 0);
    return;
  }
  if (!*list || k >= SendTableCount(*list)) {
    SctrlSetValue(c, 0, 0);
    return;
  }
  if (IsFreeAuxSend(AuxSendEntries(*list)[k])) {
    if (!AssignAuxBus(p, t, *list, k)) {
      // No bus to send to: the main frame makes one, and the next turn of
      // the knob finds it.
      SctrlSetValue(c, 0, 0);
      SetPendingAuxSend(p, n, k);
      ReleaseCapture();
      HideMixerControlTip();
      // The window's own note of the captured control has to go with the system's mouse capture;
      // while it stands, IsMixerControlHeld can still take controls for held.
      if (SctrlControl* w = c->window) w->captured = nullptr;
      // Posted, so this handler has finished with the knob before the frame acts on the message.
      if (CWnd* frame = AfxGetMainWnd()) frame->PostMessage(WM_FRAME_ADDAUXBUS, 0, 0);
      return;
    }
    UpdateStripAux(p, t);
  }
  // The knob's middle, 0.5, stores level 1.0 and its end stores 2.0.
  AuxSendEntries(*list)[k].se_Level = 2 * x;
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

// The second step of making a bus. It returns 0 without inserting when the mixer now shows another
// project, the track is gone, or a bus is already being made.
int CreatePendingAuxBus(HWND window) {
  ProjektInfo* p = GetMixerVip();
  if (!p || p != gPendingProject || !IsValidVip(p) || gCreatingBus) return 0;
  SampleInfo* t = GetVipTrack(p, gPendingTrack);
  if (!t || gPendingSend < 0) return 0;
  void* list = t->si_Effects.te_Sends;
  // The send may have got its bus since the message was posted, for instance through an earlier
  // message; then there is nothing left to insert.
  if (list && gPendingSend < SendTableCount(list) && !IsFreeAuxSend(AuxSendEntries(list)[gPendingSend])) return 0;
  gCreatingBus = true;
  // The bus is appended, which puts it below the sending track, where AssignAuxBus looks for it.
  // The send itself is not assigned here: that happens at the knob's next turn.
  const int made = InsertTracks(p, IT_AUX | IT_APPEND | IT_UPDATE, 1);
  // Only a call without a window rebuilds the strips and gives the mixer the focus.
  if (!window) {
    // The strips follow the new track list.
    BuildMixerWindowStrips(p);
    RefreshMixerSwitches(p);
    if (HWND h = GetMixerWindow(p)) SetFocus(h);
  }
  gCreatingBus = false;
  return made;
}

// Gives 1 for pre-fader, 0 for post-fader, and -1 when the project is not the pending one or the
// pending send has no bus.
int GetPendingAuxPre(ProjektInfo* project) {
  int pre = 0;
  if (project != gPendingProject) return -1;
  return GetAuxSend(project, GetVipTrack(project, gPendingTrack), gPendingSend, &pre) < 0 ? -1 : pre;
}

int TogglePendingAuxPre(ProjektInfo* project) {
  // A result of 0 or more proves that track, list and entry exist, so the lines below use them
  // without further tests.
  if (GetPendingAuxPre(project) < 0) return -1;
  SampleInfo* t = GetVipTrack(project, gPendingTrack);
  SendEntry& e = AuxSendEntries(t->si_Effects.te_Sends)[gPendingSend];
  e.se_Flags ^= kAuxPreFader;
  UpdateStripAux(project, t);
  MarkModified(project);
  return (e.se_Flags & kAuxPreFader) ? 1 : 0;
}

// Removes the track's whole list, not just the pending send: of the pending values only the
// project and the track matter here.
int ResetPendingAuxSends(ProjektInfo* project) {
  SampleInfo* t = project == gPendingProject ? GetVipTrack(project, gPendingTrack) : nullptr;
  if (!t || !t->si_Effects.te_Sends) return 0;
  FreeSendTable(&t->si_Effects.te_Sends);
  UpdateStripAux(project, t);
  MarkModified(project);
  return 1;
}

// --- Menus and the destination label -----------------------------------------

void ShowAuxSendMenu(ProjektInfo* project, int n, int k) {
  SampleInfo* t = GetVipTrack(project, n);
  if (!t) return;
  SetPendingAuxSend(project, n, k);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenu(menu, MF_STRING, ID_RESET_AUX_SENDS, "Reset AUX Sends");
  POINT at{};
  GetCursorPos(&at);
  CWnd* frame = AfxGetMainWnd();
  // The mixer carries the command out on its pending send.
  const UINT chosen = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y,
                                     0, frame ? frame->m_hWnd : GetMixerWindow(project), nullptr);
  // TPM_RETURNCMD gives the choice as the call's result, with 0 for a dismissed menu, so the menu
  // can be destroyed before the command runs.
  DestroyMenu(menu);
  if (chosen == ID_RESET_AUX_SENDS) ResetPendingAuxSends(project);
}

void ShowStripRoutingMenu(ProjektInfo* project, int n) {
  // The track is looked up again after the menu rather than kept in a pointer, because the command
  // has run in between.
  if (!GetVipTrack(project, n)) return;
  SelectTrack(project, n);
  POINT at{};
  GetCursorPos(&at);
  CWnd* frame = AfxGetMainWnd();
  ShowTrackRoutingPopup(project, at, frame ? frame->m_hWnd : nullptr, n);
  // The command changed the output when one was chosen: the label follows,
  // and tracks on more than one device play each on its own.
  UpdateStripDestination(project, GetVipTrack(project, n));
  CheckMixerOutputMode(project);
}

void ShowStripTrackMenu(ProjektInfo* project, int n) {
  if (!GetVipTrack(project, n)) return;
  // The popup call receives no track number, so the clicked strip has to be the selected one
  // before the menu opens.
  SelectTrack(project, n);
  POINT at{};
  GetCursorPos(&at);
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  ShowPopupAtScreenPoint("POPUP_TRACKTYPEMIXER", at.x, at.y, frame ? frame->m_hWnd : nullptr,
                         frame ? frame->m_hAccelTable : nullptr);
}

// Names where the track plays: "StMast" with state 0 for the master's own device, a device number
// with state 2 for another device, and a track's name or number with state 1. The state pointer
// must not be null.
std::string StripDestinationText(ProjektInfo* project, SampleInfo* track, int* state) {
  char text[24] = "";
  *state = 0;
  // Values from 1 up name a track, counted from 1, so 3 means the track at index 2. Anything lower
  // means the track plays to a device.
  const LONG o = GetTrackOutputNumber(project, track);
  if (o < 1) {
    const LONG d = GetTrackOutputDevice(track);
    if (d == project->pi_Master.mc_Device) {
      std::snprintf(text, sizeof text, "StMast");
    } else {
      std::snprintf(text, sizeof text, "  %2ld", static_cast<long>(d + 1));
      *state = 2;
    }
  } else {
    *state = 1;
    SampleInfo* bus = GetVipTrack(project, o - 1);
    // A number without a track behind it is still shown, with a minus sign before it.
    if (!bus) std::snprintf(text, sizeof text, " -%2ld", static_cast<long>(o));
    else if (bus->si_Name[0]) std::snprintf(text, sizeof text, "%.7s", bus->si_Name);
    else std::snprintf(text, sizeof text, "  %2ld", static_cast<long>(o));
  }
  return text;
}

void UpdateStripDestination(ProjektInfo* project, SampleInfo* track) {
  // A null project or track becomes number -1 and therefore no button, so the return below
  // protects StripDestinationText, which uses both untested.
  const int n = project && track ? TrackNumber(project, track) : -1;
  SctrlControl* b = StripControl(project, n, 270, -1);
  if (!b) return;
  int state = 0;
  const std::string text = StripDestinationText(project, track, &state);
  // A state shows only when the button has a picture for it.
  b->buttonState = state && b->bitmaps[state == 1 ? 2 : 3] ? state : 0;
  if (!text.empty()) SctrlChangeText(b, text.c_str(), 7);
  SctrlRedraw(b);
}

namespace {

void OnAuxDestination(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int k, float) { ShowAuxSendMenu(p, n, k); }
void OnRoutingClick(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float) { ShowStripRoutingMenu(p, n); }
void OnTrackMenuClick(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float) { ShowStripTrackMenu(p, n); }

// The EQ knobs and switch: the track's equalizer, switched on, and off
// again afterwards when no band is active.
void OnTrackEqEdit(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float) {
  // The 3 joins both flags: 1 switches the EQ on before the dialog, 2 puts it into bypass again if
  // the bands stayed flat.
  EditTrackFx(p, GetVipTrack(p, n), MIXFX_EQ, 3);
}

// The dynamics knob and switch: dynamics on, then its dialog.
void OnTrackDynamicsEdit(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float) {
  // Only flag 1: dynamics always counts as in use, so flag 2 could never switch it off again.
  EditTrackFx(p, GetVipTrack(p, n), MIXFX_DYNAMICS, 1);
}

}  // namespace

// Call it for each strip built, since handlers belong to the control and not to its id. Knobs and
// switches get only a right-click handler here, while the labels 272 and 270 open their menu on
// either button.
void BindStripMenus(SctrlControl* strip) {
  for (SctrlControl* c = strip ? strip->firstChild : nullptr; c; c = c->next) {
    if (c->id == 202) c->onRightClick = OnAuxDestination;
    if (c->id == 272) c->onChange = c->onRightClick = OnAuxDestination;
    if (c->id == 301 || c->id == 302) c->onRightClick = OnRoutingClick;
    if (c->id == 270) c->onChange = c->onRightClick = OnRoutingClick;
    if (c->id == 304 || c->id == 277) c->onRightClick = OnTrackMenuClick;
    if (c->id == 203 || c->id == 274) c->onRightClick = OnTrackEqEdit;
    if (c->id == 205 || c->id == 275) c->onRightClick = OnTrackDynamicsEdit;
    if (c->id == 276) c->onRightClick = OnEchoEdit;
  }
}

// --- Resets -------------------------------------------------------------------

namespace {

// Passing SCTRL_NOTIFY lets each control's own handler carry the value into the track. Only direct
// children of a strip are reached.
void BroadcastToStrips(ProjektInfo* p, int id, double value) {
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++n)
    for (SctrlControl* c = GetStripGroup(p, n) ? GetStripGroup(p, n)->firstChild : nullptr; c; c = c->next)
      if (c->id == id) SctrlSetValue(c, value, SCTRL_NOTIFY);
}

// Pans the tracks of one channel count apart in linked pairs (even left, odd
// right) and centres and unlinks the others.
void ResetMixerPans(ProjektInfo* p, LONG pairedChannels) {
  int i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i) {
    TrackEffectBlock& e = t->si_Effects;
    // Only bits 1 and 2 and the EQ bypass survive. The other flags go, among them automation,
    // dynamics and delay; bit 0 is cleared too and set again below for paired tracks.
    e.te_Flags &= (1u << 1) | (1u << 2) | TE_EQ_BYPASSED;
    if (SctrlControl* f = StripControl(p, i, 200, -1)) SctrlSetValue(f, DbToFaderPos(0), SCTRL_NOTIFY);
    SctrlControl* pan = StripControl(p, i, 201, -1);
    const bool paired = t->si_Channels == pairedChannels;
    // With pairedChannels 1, one-channel tracks 0 and 1 go to 0.0 and 1.0, while a two-channel
    // track goes to 0.5.
    const double at = paired ? (i & 1 ? 1.0 : 0.0) : 0.5;
    if (pan) {
      // The control's default moves along, so a later reset of this knob returns to the side
      // chosen here and not to the centre.
      pan->defaultValue = pan->resetValue = at;
      SctrlSetValue(pan, at, SCTRL_NOTIFY);
    }
    if (paired) e.te_Flags |= 1u;
    // Only the odd track's link button is set, once for each pair.
    if (i & 1)
      if (SctrlControl* link = StripControl(p, i, 300, -1)) SctrlSetValue(link, paired ? 1 : 0, SCTRL_NOTIFY);
  }
}

void ResetMasterFaders(ProjektInfo* p, int link) {
  SelectAudioOutMode(p);
  // The mode must be selected for this project before it is read. In mode 1 the master faders keep
  // their positions.
  if (GetAudioOutMode() != 1)
    for (int k = 0; k < 2; ++k) SctrlSetValue(MasterControl(p, 210, k), DbToFaderPos(0), SCTRL_NOTIFY);
  // The notification runs OnMasterLink, which sets the flag and links or frees the faders, so this
  // line needs no second step.
  SctrlSetValue(MasterControl(p, 310, 0), link, SCTRL_NOTIFY);
}

void RefreshAfterReset(ProjektInfo* p) {
  RefreshMixerSwitches(p);
  UpdateMixerWindow(p);
  // Linked faders move from their new values.
  SctrlRebaseLinks(GetMixerRoot(p), 0, 1);
  MarkModified(p);
}

// The master's settings blocks back to the program's defaults: limiter,
// band compressors, multiband, enhancer and dehisser values, the flat FFT
// curve and the compressor's ratio. The playback lock keeps the refill off
// the curve tables while they are freed.
void ResetMasterBlocks(MixerChannel* m) {
  const MixerChannel* d = GetDefaultMasterTemplate();
  CPlayLock lock;
  auto reset = [](DynamicsBlock* block, const DynamicsBlock& defaults) {
    // The block's own curve is freed before the copy overwrites its pointer. The copied pointer
    // belongs to the default template and is cleared, otherwise two blocks would own one table.
    // The state is prepared last, from the new values.
    FreeDynamicsCurve(&block->db_Curve);
    *block = defaults;
    block->db_Curve = nullptr;
    PrepareDynamicsState(block);
  };
  reset(&m->mc_Limiter, d->mc_Limiter);
  for (int b = 0; b < 4; ++b) reset(&m->mc_BandComp[b], d->mc_BandComp[b]);
  std::memcpy(m->mc_Multiband, d->mc_Multiband, sizeof m->mc_Multiband);
  std::memcpy(m->mc_Stereo, d->mc_Stereo, sizeof m->mc_Stereo);
  std::memcpy(m->mc_Dehiss, d->mc_Dehiss, sizeof m->mc_Dehiss);
  // A ratio of 1 leaves levels unchanged, so the compressor has no effect although its other
  // values stay.
  m->mc_Comp.db_Ratio = 1.0f;
  PrepareDynamicsState(&m->mc_Comp);
  for (float& v : m->mc_FftCurve) v = 1.0f;
}

// The types a new master chain has switched on: its stage wrappers and the
// resampler, without which nothing plays through the master.
bool IsDefaultMasterType(LONG type) {
  // The list of types that start off is asked first and wins over the list of chain members.
  for (LONG i = 0; i < kMasterChainOffTypeCount; ++i)
    if (kMasterChainOffTypes[i] == type) return false;
  for (LONG i = 0; i < kMasterChainTypeCount; ++i)
    if (kMasterChainTypes[i] == type) return true;
  return false;
}

// Every effect of the master's chains reset and off; then the members a new
// master chain has on go on and out of bypass again.
void ResetMasterChainEffects(MixerChannel* m) {
  CEffectLock lock;
  for (LONG c = 0; m->mc_Chains && c < m->mc_ChainCount; ++c) {
    CAudioEffChain* chain = m->mc_Chains[c];
    if (!chain) continue;
    // The members are collected first, so the iteration is finished before one of them is reset or
    // switched.
    std::vector<CAudioEffect*> members;
    chain->BeginIteration();
    for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) members.push_back(e);
    chain->EndIteration();
    for (CAudioEffect* e : members) {
      e->ResetEffect();
      e->SwitchOn(0, 0, 0);
    }
    // A second pass, so that all members are off before the default ones come on again.
    for (CAudioEffect* e : members)
      if (IsDefaultMasterType(e->GetEffectType())) {
        e->SwitchOn(1, 0, 0);
        e->SwitchBypass(0, 0, 0);
      }
  }
}

// The question before a reset, unless the user asked not to see it again.
bool ConfirmReset(UINT button) {
  if (g_Settings.Flags2 & (1u << 24)) return true;
  int ask = 1;
  const int yes = TwoReqId(754, button, 21368, &ask);
  // The wish not to be asked is stored with either answer; from then on this function returns true
  // at once.
  if (!ask) g_Settings.Flags2 |= 1u << 24;
  return yes == 1;
}

}  // namespace

// Resets effects only and leaves fader and pan controls to the callers. It neither counts a change
// nor refreshes the window: RefreshAfterReset does both, so it has to follow.
void ResetAllMixerFx(ProjektInfo* project) {
  if (!project) return;
  int tracks = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) ++tracks;
  for (int n = 0; n < tracks; ++n)
    if (TrackEffectBlock* mix = GetMixTrackPtr(project, n)) ResetTrackEffectBlock(mix);
  // Set without SCTRL_NOTIFY: the tracks' records were reset above, so the controls only have to
  // show it.
  for (int id : {204, 203, 274, 275, 276}) {
    int n = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n)
      for (SctrlControl* c = GetStripGroup(project, n) ? GetStripGroup(project, n)->firstChild : nullptr; c; c = c->next)
        if (c->id == id) SctrlSetValue(c, 0, 0);
  }
  MixerChannel& m = project->pi_Master;
  ResetMasterBlocks(&m);
  SelectAudioOutMode(project);
  InitEqBands(m.mc_Eq, 4);
  // The filters are computed from the bands, so this must follow InitEqBands.
  UpdateMasterEqFilters(&m);
  m.mc_Flags &= ~(0xFu << 18);
  m.mc_Flags |= MC_EQ_BYPASSED;
  SetSwitch(MasterControl(project, 320, 0), 0);
  ResetMasterChainEffects(&m);
}

// With full 0 only effects are reset and the mix of volumes and pans stays. With full set, faders
// go to 0 dB and pans to the middle first; 32768 / 65535 is just over 0.5.
void RunFxReset(ProjektInfo* project, int full) {
  if (!project || !GetMixerRoot(project)) return;
  if (full) {
    BroadcastToStrips(project, 200, DbToFaderPos(0));
    BroadcastToStrips(project, 201, 32768.0 / 65535);
    for (int k = 0; k < 2; ++k) SctrlSetValue(MasterControl(project, 210, k), DbToFaderPos(0), SCTRL_NOTIFY);
  }
  ResetAllMixerFx(project);
  RefreshAfterReset(project);
}

// One-channel tracks are panned apart in pairs and the master faders end up linked.
void RunStereoReset(ProjektInfo* project) {
  if (!project || !GetMixerRoot(project)) return;
  ResetMixerPans(project, 1);
  ResetMasterFaders(project, 1);
  ResetAllMixerFx(project);
  RefreshAfterReset(project);
}

// Here the two-channel tracks form the pairs, all others are centred, and the master faders end up
// unlinked.
void RunMonoReset(ProjektInfo* project) {
  if (!project || !GetMixerRoot(project)) return;
  ResetAllMixerFx(project);
  ResetMixerPans(project, 2);
  ResetMasterFaders(project, 0);
  RefreshAfterReset(project);
}

// One handler serves the reset buttons: 404 resets effects, 405 does the stereo reset, and another
// id does the mono reset. A refused question leaves the project untouched.
void OnMixerResetButton(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  const UINT button = c->id == 404 ? 31 : c->id == 405 ? 29 : 28;
  if (!p || !ConfirmReset(button)) return;
  if (c->id == 404) RunFxReset(p, 0);
  else if (c->id == 405) RunStereoReset(p);
  else RunMonoReset(p);
}

// --- Mixer presets -----------------------------------------------------------

void OnMixerPresetButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // An empty folder gives nothing to choose.
  if (AppendFxPresets(menu, "mis") > 0) {
    g_PopupListMode = 3;
    ApplyMenuConfig(menu);
    POINT at{};
    GetCursorPos(&at);
    CWnd* frame = AfxGetMainWnd();
    if (frame) frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    // Without TPM_RETURNCMD the choice reaches the owner window as a command, so nothing is read
    // back here.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, frame ? frame->m_hWnd : GetMainFrameWindow(),
                   nullptr);
  }
  DestroyMenu(menu);
}

void OnMixerSetupButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (p) RunMixerSetup(p);
}

void ShowMixerPresetName(ProjektInfo* project, const char* name) {
  SctrlControl* button = SctrlFind(GetMixerRoot(project), 433, -1, -1);
  if (!button || !name) return;
  SctrlChangeText(button, name, 255);
  SctrlRedraw(button);
}

// --- Setups, grouping and help -------------------------------------------------

void GroupMixerControls(ProjektInfo* project, int on) {
  SctrlControl* w = GetMixerRoot(project);
  if (!w) return;
  SctrlControl* focused = w->focused;
  // The focused control decides how grouping works: an info button, id 304, means whole strips,
  // anything else means single controls.
  if (!focused || focused->id != 304) {
    SctrlAssignLinkGroups(w, focused, on);
  } else {
    // Info buttons stand for their whole strips: the selected ones join the
    // focused one's strip groups, or leave theirs.
    int n = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n) {
      SctrlControl* info = StripControl(project, n, 304, -1);
      // A strip takes part only if its own info button is selected. The focused button's index
      // then names the strip whose groups the others join.
      if (!info || !(info->style & SCS_SELECTED)) continue;
      if (on) LinkStripControls(project, n, -1, focused->index);
      else UnlinkStripControls(project, n, -1);
    }
  }
  SctrlInvalidate(w);
}

void OpenMixerHelp() {
  // No help file is read here: the program's own help, as the Help menu's.
  if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, 57670, 0);
}

void OnMixerGroupButton(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  GroupMixerControls(p, c->id == 430 ? 1 : 0);
}

void OnMixerHelpButton(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { OpenMixerHelp(); }

void OnMixerLoadSetupButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  // The file dialog takes the mouse from the button.
  ReleaseCapture();
  // A load that reports no success ends here, so the mixer is not refreshed and no change is
  // counted.
  if (!LoadMixerSetupAsk(p)) return;
  RefreshMixerSwitches(p);
  UpdateMixerWindow(p);
  // Links are restored after the controls have their loaded values and rebased after that, so
  // linked faders move from the new positions.
  RestoreMixerLinks(p);
  SctrlRebaseLinks(GetMixerRoot(p), 0, 1);
  MarkModified(p);
}

void OnMixerSaveSetupButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  ReleaseCapture();
  // Saving does not count as a change to the project.
  SaveMixerSetupAs(p);
}

// --- Effect mute, input attenuation, state buttons, visualisation, mix file ------

void SetMixerFxMute(ProjektInfo* project, int on) {
  if (!project) return;
  MixerChannel& m = project->pi_Master;
  if (on) m.mc_Flags |= MASTER_FX_MUTE;
  else m.mc_Flags &= ~static_cast<DWORD>(MASTER_FX_MUTE);
  CEffectLock lock;
  for (LONG c = 0; m.mc_Chains && c < m.mc_ChainCount; ++c) {
    CAudioEffChain* chain = m.mc_Chains[c];
    if (!chain) continue;
    // The members are collected first, so the iteration has ended before the bypass is switched.
    std::vector<CAudioEffect*> members;
    chain->BeginIteration();
    for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) members.push_back(e);
    chain->EndIteration();
    // The master volume and the resampler are no effects to mute: without
    // them the faders would stop and a project of another rate would play
    // at the device's.
    for (CAudioEffect* e : members)
      if (e->GetEffectType() != EFFECT_MASTER_VOLUME && e->GetEffectType() != EFFECT_RESAMPLER)
        e->SwitchBypass(on ? DWORD{MASTER_FX_MUTE} : DWORD{0}, 1, 0);
  }
}

void OnMixerFxMuteButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) return;
  SetMixerFxMute(p, x != 0);
  MarkModified(p);
}

// Puts all four buttons out and lights one. A number outside 0 to 3 is refused before anything
// changes, so the value stored here always matches a button.
void SetMixerInputAttenuation(ProjektInfo* project, int k) {
  if (!project || k < 0 || k > 3) return;
  for (int b = 0; b < 4; ++b) SetSwitch(MasterControl(project, 412, b), 0);
  SetSwitch(MasterControl(project, 412, k), 1);
  project->pi_InputAttenuation = k;
}

void OnMixerInputAttenuationButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float) {
  if (!p) return;
  SetMixerInputAttenuation(p, k);
  MarkModified(p);
}

void OnMixerStateButton(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  // No track is named (null and -1); the button's id alone chooses solo for 418 and mute
  // otherwise.
  SetTrackMixFlag(p, nullptr, -1, 0, c->id == 418 ? STRIP_SOLO : STRIP_MUTE, 0);
  MarkModified(p);
}

void OnMixerOsciButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  SctrlControl* root = p ? GetMixerRoot(p) : nullptr;
  // With the skin's visualisation option the button latches: its state asks
  // for the windows; without it a click toggles them.
  const bool open = root && root->showOsciState ? x >= 0.5f : !HasActiveOsciWindow();
  if (open) {
    if (!HasActiveOsciWindow()) ReopenVisualisationWindows(true, true);
  } else if (HasActiveOsciWindow()) {
    // The open ones are marked, so that the next click brings them back.
    ReopenOsciWindows();
    CloseFloatingWindows();
  }
  // The button is set from what is really open now, so it falls back if no window appeared.
  UpdateOsciButton(p);
}

void UpdateOsciButton(ProjektInfo* project) {
  SctrlControl* root = project ? GetMixerRoot(project) : nullptr;
  // Without the skin's visualisation option the button does not show a state and is left alone.
  if (!root || !root->showOsciState) return;
  if (SctrlControl* b = SctrlFind(root, 411, -1, -1)) {
    SctrlSetValue(b, HasActiveOsciWindow() ? 1 : 0, 0);
    SctrlRedraw(b);
  }
}

// Shows only the name part of the stored output path; a skin without the button is accepted.
void ShowMixerFileName(ProjektInfo* project) {
  SctrlControl* button = MasterControl(project, 415, 0);
  if (!button) return;
  char name[MAX_PATH];
  GetFileNamePart(g_Settings.OutputProjectName, name);
  SctrlChangeText(button, name, MAX_PATH - 1);
  SctrlRedraw(button);
}

void OnMixerFileNameButton(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) {
  if (!p) return;
  ReleaseCapture();
  char folder[MAX_PATH] = "", name[MAX_PATH] = "";
  SplitFolderAndFileName(g_Settings.OutputProjectName, folder, name);
  // The dialog starts with a name derived from the stored one in the same folder. A cancelled
  // dialog leaves the stored path as it was.
  MakeUniqueProjectName(nullptr, name, folder, ".WAV");
  if (!FileOpenDialog(21292, folder, name, 21265)) return;
  // The dialog leaves the whole path chosen in the shared path.
  char path[MAX_PATH];
  // Copied to a local buffer first, so the extension is set on this copy and the shared path stays
  // as the dialog left it.
  host::CopyBounded(path, sizeof path, g_SharedPath);
  SetExtension(path, ".WAV", 1);
  host::CopyBounded(g_Settings.OutputProjectName, sizeof g_Settings.OutputProjectName, path);
  ShowMixerFileName(p);
}
