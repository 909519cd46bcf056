/*
 * Ties the on-screen controls of an effects rack to the audio effects of a chain, through one
 * module class per rack unit. A module's Create finds its effect, adds controls in a fixed order
 * that draws ids from shared counters, reserves preset command ids and ends with UpdateFromEffect.
 * After that, handlers for buttons, faders, knobs, displays and preset commands write to the
 * effect and refresh the dependent controls, while UpdateFromEffect copies the effect's state
 * back. Handlers return 0 for ids that belong elsewhere, and toggles must already hold their new
 * state when OnButton runs. Replacing an effect in the chain changes its pointer, so modules store
 * the returned one.
 */
#include "trelvo/skin/FxRackModules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/ProjektInfo.h"

const char* const kUserDefined = "User def.";

namespace {

// One step of the 0 to 240 position scale that Pos produces; the setters multiply by it to turn a
// position back into a share of the parameter's range.
constexpr float kStep = 0.004166667f;  // 1/240 as a 32-bit float
// The reciprocal of 4294967295, the factor TakeSnapshot scales by, so RestoreSnapshot can undo
// that normalisation with a multiplication.
constexpr double kInvFull = 2.3283064370807974e-10;

// Gives false for a null effect or an id the effect has no range for, and then leaves the outputs
// untouched. Callers may pass null for the ends they don't need, and must not read the others
// after a false result.
bool Range(CAudioEffect* e, LONG id, float* mn, float* mx, float* df) {
  float a = 0, b = 0, d = 0;
  if (!e || !e->GetParameterRangeById(id, &a, &b, &d)) return false;
  if (mn) *mn = a;
  if (mx) *mx = b;
  if (df) *df = d;
  return true;
}

// Maps a value linearly onto 0 to 240, rounded to the nearest step: in a range of -20 to 20 the
// value 5 gives 25 / 40 * 240 = 150. An empty range gives 0 instead of a division by zero. Nothing
// is clamped, so a value outside the range gives a position outside the scale.
int Pos(float v, float mn, float mx) {
  if (mx == mn) return 0;
  return static_cast<int>((v - mn) / (mx - mn) * 240.0f + 0.5f);
}

// Turns a null name into an empty string, so callers can pass on whatever an effect returns, and
// limits the length in bytes.
std::string Cut(const char* s, size_t n) { return s ? std::string(s).substr(0, n) : std::string(); }

std::string OneDecimal(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

}  // namespace

// ---- Shared value functions -------------------------------------------------------------------

int GetParameterPosition(CAudioEffect* effect, LONG id, std::string* name) {
  // The result -1 means that there is no such parameter, which differs from 0, the low end of the
  // scale; the name is then left unwritten.
  float mn, mx;
  if (!Range(effect, id, &mn, &mx, nullptr)) return -1;
  if (name) *name = Cut(effect->GetParameterNameById(id), 255);
  return Pos(effect->GetParameterValueById(id), mn, mx);
}

// The inverse of GetParameterPosition: position 150 in a range of -20 to 20 writes -20 + 40 * 150
// / 240 = 5. Effects of type 3 are left alone, as they also are in the volume faders of the stereo
// enhancer, which don't come through here.
void SetParameterFromPosition(CAudioEffect* effect, LONG id, int position) {
  float mn, mx;
  if (!effect || effect->GetEffectType() == 3 || !Range(effect, id, &mn, &mx, nullptr)) return;
  effect->SetParameterValueById(id, mn + (mx - mn) * static_cast<float>(position) * kStep, 1, 0);
}

int GetDefaultPosition(CAudioEffect* effect, LONG id) {
  float mn, mx, df;
  if (!Range(effect, id, &mn, &mx, &df)) return -1;
  return Pos(df, mn, mx);
}

// Works like GetParameterPosition, but on the effect's easy controls, whose ranges are whole
// numbers; the cast to float keeps the division from being cut to an integer. A null effect or an
// unusable range gives -1, while type 3 gives 0 before its range is even asked for.
int GetEasyControlPosition(CAudioEffect* effect, LONG knob, std::string* name) {
  if (!effect) return -1;
  if (effect->GetEffectType() == 3) return 0;
  LONG mn, mx, df;
  if (!effect->GetEasyControlRange(knob, &mn, &mx, &df) || mx == mn) return -1;
  if (name) *name = Cut(effect->GetParameterNameById(knob), 255);
  return static_cast<int>((effect->GetEasyControl(knob) - mn) / static_cast<float>(mx - mn) * 240.0f + 0.5f);
}

// Needs no test for an empty range, because equal ends simply yield the lower end for each
// position. Returns 0 without a range, otherwise what the effect reports.
int SetEasyControlFromPosition(CAudioEffect* effect, LONG knob, int position) {
  LONG mn, mx, df;
  if (!effect || !effect->GetEasyControlRange(knob, &mn, &mx, &df)) return 0;
  return effect->SetEasyControl(knob, mn + (mx - mn) * static_cast<float>(position) * kStep);
}

// Collects the digits before and after the point separately and then adds them up. Characters
// without a meaning here are skipped, so "12.5 ms" stores 1, 2 and 5 and gives 12.5, and the
// padding of DenoiserLengthText does no harm. Returns 1 with the value written, or 0 with it
// untouched.
int ParseDecimalText(const char* text, float* value) {
  if (!text) return 0;
  constexpr int kMaxDigits = 32;
  int sign = 1, intCount = 0, fracCount = 0;
  char intDigits[kMaxDigits], fracDigits[kMaxDigits];
  bool fraction = false, seen = false;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Line breaks and the other control codes from 10 to 31 refuse the whole text; a tab, code 9,
    // is skipped like a space.
    if (c >= 10 && c <= 31) return 0;
    if (c == '-') {
      // A minus counts until the first whole digit is stored; later ones, as in "5-3", change
      // nothing.
      if (intCount == 0) sign = -1;
    } else if (c == '.') {
      // Stores a zero for a text such as ".5", which also closes the place where a minus is still
      // accepted.
      if (intCount == 0) intDigits[intCount++] = 0;
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      // Leading zeros take no room in the digit store and don't set seen either. After the point
      // zeros do count, since fraction is set by then.
      if (!fraction && c == '0' && intCount == 0) continue;  // leading zero
      seen = true;
      if (!fraction) {
        // Longer numbers than the store holds are refused, not cut.
        if (intCount == kMaxDigits) return 0;
        intDigits[intCount++] = static_cast<char>(c - '0');
      } else {
        // Digits past the 32nd decimal place are dropped rather than refused, because they no
        // longer matter to a float, whereas a lost whole digit would change the size of the
        // number.
        if (fracCount < kMaxDigits) fracDigits[fracCount++] = static_cast<char>(c - '0');
      }
    }
  }
  if (!seen) return 0;
  double v = 0;
  for (int i = 0; i < intCount; ++i) v = v * 10 + intDigits[i];
  double scale = 0.1;
  for (int i = 0; i < fracCount; ++i, scale *= 0.1) v += fracDigits[i] * scale;
  if (value) *value = static_cast<float>(sign * v);
  return 1;
}

// Logarithmic scale with 100 steps per factor of ten: 0.1 is at 0, 1 at 100, 100 at 300 and 10000
// at 500. The added 0.1 keeps a logarithm that comes out a hair under a whole step from being cut
// to the step below. The value has to be above zero for the logarithm to exist.
int AttackKnobPosition(float value) { return static_cast<int>(std::log10(value * 10.0) * 100.0 + 0.1); }

// The inverse of AttackKnobPosition: position 300 gives 1000 * 0.1 = 100. The lower bound holds
// the result at 0.1 for positions of 0 and less.
float AttackKnobValue(int position) {
  return std::max(0.1f, static_cast<float>(std::pow(10.0, position * 0.01) * 0.1));
}

namespace {
// Decibel values at the breakpoints of the level scale. Entry i belongs to entry i of kPos, and
// both tables must stay in descending order, since the segment searches below test neighbouring
// entries.
const float kDb[9] = {6, 3, 0, -3, -6, -10, -20, -30, -50};
const int kPos[9] = {80, 70, 60, 50, 40, 30, 20, 10, 0};
}  // namespace

// Finds the segment between two breakpoints and interpolates in it. For -15 dB that is the segment
// from -10 to -20 dB, positions 30 to 20, so the result is 20 + 5 = 25. Levels beyond the table
// continue the slope of the outer segment, so the result can leave 0 to 80: 9 dB gives 90 and -100
// dB gives -24. Callers clamp to what their control can show.
int DbToScalePosition(float x) {
  // A value that is not a number would fail each comparison below; it is shown at 60, the position
  // of 0 dB.
  if (std::isnan(x)) return 60;
  int k = -1;
  if (x >= kDb[0]) k = 0;
  else if (x < kDb[8]) k = 7;
  else
    for (int i = 0; i < 8; ++i)
      if (kDb[i + 1] <= x && x < kDb[i]) {
        k = i;
        break;
      }
  if (k < 0) return 60;
  return static_cast<int>(kPos[k + 1] + (x - kDb[k + 1]) * (kPos[k + 1] - kPos[k]) / (kDb[k + 1] - kDb[k]) + 0.5f);
}

// The volume faders end at 79, while 6 dB lies at 80 on the scale, so the top and bottom are
// clamped here.
int DbToFaderPosition(float db) { return std::clamp(DbToScalePosition(db), 0, 79); }

// The inverse of DbToScalePosition, with the same segments. Position 60 gives exactly 0 dB, and
// 79, the top of the volume faders, gives 3 + 9 * 0.3 = 5.7 dB, not the 6 dB of the table's end.
float FaderPositionToDb(int p) {
  int k = 0;
  if (p >= kPos[0]) k = 0;
  else if (p < kPos[8]) k = 7;
  else
    for (int i = 0; i < 8; ++i)
      if (kPos[i + 1] <= p && p < kPos[i]) {
        k = i;
        break;
      }
  return kDb[k + 1] + static_cast<float>(p - kPos[k + 1]) * (kDb[k + 1] - kDb[k]) / static_cast<float>(kPos[k + 1] - kPos[k]);
}

// Parameter 4 is the automatic switch and takes precedence. Otherwise parameter 3 is shown divided
// by ten, so a stored 25 reads 2.5; CDenoiserModule::CommitEdit multiplies by ten on the way back.
std::string DenoiserLengthText(CAudioEffect* effect) {
  if (!effect) return std::string();
  if (effect->GetParameterValueById(4) > 0.5f) return "Auto";
  char b[32];
  std::snprintf(b, sizeof b, "%5.1f", effect->GetParameterValueById(3) * 0.1);
  return b;
}

// Stores the effect's type, user state and parameters, each value scaled from its own range to the
// full 32 bits. The middle of a range becomes 2147483647, as the half step is cut off. A null
// effect leaves the snapshot as it was.
void TakeSnapshot(CAudioEffect* effect, EffectSnapshot* s) {
  if (!effect || !s) return;
  s->marker = -1;
  s->type = effect->GetEffectType();
  s->state = effect->GetUserState();
  s->values.clear();
  const LONG n = effect->GetParameterCount();
  for (LONG i = 0; i < n; ++i) {
    float mn, mx;
    uint32_t v = 0;
    // Parameters without a usable range are stored as 0, so that the list still holds an entry for
    // each index.
    if (Range(effect, i, &mn, &mx, nullptr) && mx != mn)
      v = static_cast<uint32_t>((effect->GetParameterValueById(i) - mn) / static_cast<double>(mx - mn) * 4294967295.0);
    s->values.emplace_back(i, v);
  }
}

// Puts an effect of the stored type in place of the current one and loads the stored values into
// it. The caller's slot receives the new pointer, and pointers taken from the slot earlier must
// not be used afterwards. Returns the number of stored values, including ones skipped for lack of
// a range, or 0 with the slot unchanged when the replacement fails.
LONG RestoreSnapshot(CAudioEffChain* chain, const EffectSnapshot& s, CAudioEffect** slot) {
  if (!chain || !slot || !*slot) return 0;
  CAudioEffect* e = chain->ReplaceEffectById(*slot, s.type, 1);
  if (!e) return 0;
  *slot = e;
  e->SetUserState(static_cast<WORD>(s.state), 1);
  for (const auto& [id, value] : s.values) {
    float mn, mx;
    if (!Range(e, id, &mn, &mx, nullptr)) continue;
    const double span = mx - mn;
    // Undoes the scaling of TakeSnapshot. In a range of -20 to 20, a zero was stored as 2147483647
    // and comes back as about -0.000000005; the tests below turn such remains into an exact zero.
    double v = mn + value * kInvFull * span;
    // Values that only the rounding of the normalisation moved off zero are zero.
    if (span != 0 && std::fabs(v / span) < kInvFull) v = 0;
    if (mn < 0 && 0 < mx && std::fabs(v) * 4294967295.0 < span) v = 0;
    e->SetParameterValueById(id, static_cast<float>(v), 1, 0);
  }
  return static_cast<LONG>(s.values.size());
}

// Switching on clears both USER_OFF and USER_BYPASS, so it lifts a bypass as well; switching off
// sets just USER_OFF. The remaining state bits pass through unchanged.
void ApplyPowerToEffect(CAudioEffect* effect, int on) {
  if (!effect) return;
  const WORD s = effect->GetUserState();
  effect->SetUserState(on ? static_cast<WORD>(s & ~(USER_BYPASS | USER_OFF)) : static_cast<WORD>(s | USER_OFF), 1);
}

// Bypassed counts as off here, matching what ApplyPowerToEffect clears. A missing effect is off.
bool EffectIsOn(CAudioEffect* effect) { return effect && !(effect->GetUserState() & (USER_BYPASS | USER_OFF)); }

// ---- Module base ------------------------------------------------------------------------------

CAudioFXModule::CAudioFXModule(const char* controlSection) : section_(controlSection) { ctrls_.reserve(40); }

// The pointers refer to the module's own list and stay owned by it; adding controls beyond the
// reserved capacity would invalidate them.
std::vector<RackCtrl*> CAudioFXModule::Controls() {
  std::vector<RackCtrl*> v;
  for (RackCtrl& c : ctrls_) v.push_back(&c);
  return v;
}

// Compares without regard to case, so names in calling code need not match the spelling used in
// Create. Returns null when nothing matches.
RackCtrl* CAudioFXModule::Find(const char* element) {
  for (RackCtrl& c : ctrls_)
    if (strcasecmp(c.element.c_str(), element) == 0) return &c;
  return nullptr;
}

// Returns the first control with the id in creation order. Ids are counted separately per kind, so
// callers that expect one kind should check it, as the compressor's OnKnob does.
RackCtrl* CAudioFXModule::FindId(int id) {
  for (RackCtrl& c : ctrls_)
    if (c.id == id) return &c;
  return nullptr;
}

// Creates a control, gives it the next id of its kind and places it by the layout entry of the
// same name. The order of the calls in a Create therefore fixes the ids. Modules keep the returned
// pointer for good, which works because the constructor reserves 40 entries: a module with more
// controls than that would make the list move and leave those pointers dangling.
RackCtrl* CAudioFXModule::Add(const char* element, RackCtrlKind kind, int* counter) {
  ctrls_.emplace_back();
  RackCtrl& c = ctrls_.back();
  c.element = element;
  c.kind = kind;
  // Without a counter the id stays 0 until the caller sets one, as the denoiser does for two of
  // its controls.
  c.id = counter ? (*counter)++ : 0;
  int v[4];
  // Layout coordinates are relative to the module, so dx and dy shift them into the rack; they
  // must be set before Create. Without a layout entry the control still exists, but placed is not
  // set here.
  if (rack_ && rack_->layout() && rack_->layout()->Values(section_.c_str(), element, v, 4)) {
    c.rect = RECT{v[0] + dx, v[1] + dy, v[2] + dx, v[3] + dy};
    c.placed = true;
  }
  // For a text control flags carries its colour, yellow by default; knobs and meters use the same
  // field for other bits.
  if (kind == RACK_TEXT) c.flags = RGB(255, 255, 0);
  if (kind == RACK_BUTTON || kind == RACK_TOGGLE) {
    // The first and last ids let handlers test quickly whether an id is theirs and turn a fader id
    // into an index. A first id of 0 stands for no control of that kind so far.
    if (firstButton_ == 0 || c.id < firstButton_) firstButton_ = c.id;
    lastButton_ = std::max(lastButton_, c.id);
  } else if (kind == RACK_FADER) {
    if (firstFader_ == 0) firstFader_ = c.id;
    lastFader_ = std::max(lastFader_, c.id);
  } else if (kind == RACK_KNOB) {
    if (firstKnob_ == 0) firstKnob_ = c.id;
    lastKnob_ = std::max(lastKnob_, c.id);
  }
  return &c;
}

// Claims a run of command ids and moves the shared counter past it, so modules never overlap: with
// the counter at 100 and a count of 18, this module gets 100 to 117 and the next starts at 118.
void CAudioFXModule::TakePresetRange(RackIdCounters* ids, int count) {
  ReadPresetLook();
  firstPreset_ = ids->preset;
  presetCount_ = count;
  ids->preset += count;
}

void CSingleEffectModule::FindEffects() { effect = chain_ ? chain_->FindFirstEff(category_, FIND_VISIBLE) : nullptr; }

void CSingleEffectModule::AddPower(RackIdCounters* ids, const char* element) {
  power_ = Add(element, RACK_TOGGLE, &ids->button);
  // The switch starts as on whatever the effect's state is. If the effect is off,
  // FollowEffectPower then sees a difference during the first UpdateFromEffect and runs
  // ApplyPowerState; if it is on, nothing runs, so Create has to set up the controls for the on
  // state itself.
  power_->on = 1;
}

void CSingleEffectModule::BeginCreate(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids,
                                      const char* power) {
  // Both pointers must be set first: FindEffects searches the chain, and Add reads the layout
  // through the rack.
  chain_ = chain, rack_ = rack;
  FindEffects();
  AddPower(ids, power);
}

// Brings the switch in line with the effect and runs the module's ApplyPowerState only on a
// change. That call also writes to the effect, so one that was merely bypassed counts as off and
// gets USER_OFF as well.
void CSingleEffectModule::FollowEffectPower() {
  const int on = EffectIsOn(effect) ? 1 : 0;
  if (power_ && power_->on != on) {
    power_->on = on;
    ApplyPowerState();
  }
}

// Easy control 0 is the horizontal and 1 the vertical place of the handle, both on the 0 to 240
// scale; -1 marks an axis the effect doesn't have.
void ShowEasyControls(RackCtrl* area, CAudioEffect* effect) {
  if (!area) return;
  area->x = GetEasyControlPosition(effect, 0);
  area->y = GetEasyControlPosition(effect, 1);
}

// Handlers call this before they write a value, so that touching a control of a switched-off
// module turns it on. It does nothing without an effect.
void CSingleEffectModule::AutoOn() {
  if (effect && !EffectIsOn(effect)) {
    power_->on = 1;
    ApplyPowerState();
  }
}

void CSingleEffectModule::ResetModule() {
  // The preset has to come before the power change: ChoosePreset writes the preset's name even
  // while the module is off, and ApplyPowerState then clears it.
  ChoosePreset(0);
  power_->on = 0;
  ApplyPowerState();
}

// An index without a name, or a missing effect, reads as user defined.
std::string CSingleEffectModule::PresetText(int index) {
  const char* n = effect ? effect->PresetDisplayName(index) : nullptr;
  return n && *n ? Cut(n, 32) : std::string(kUserDefined);
}

// Code 4 resets the effect alone and doesn't refresh the controls. Code 1 goes back to preset 0 in
// each case, code 2 only while the effect reports itself active; other codes do nothing.
void CSingleEffectModule::ResetByCode(int code) {
  if (!effect) return;
  if (code == 4)
    effect->ResetEffect();
  else if (code == 1 || (code == 2 && effect->CheckActive()))
    ChoosePreset(0);
}

// Reads two numbers, width and height. A missing key or layout leaves the fader's present thumb
// size.
void CAudioFXModule::ReadThumb(const char* key, RackCtrl* fader) {
  int v[4];
  const RackLayout* l = rack_ ? rack_->layout() : nullptr;
  if (fader && l && l->Values(section_.c_str(), key, v, 2)) fader->thumbWidth = v[0], fader->thumbHeight = v[1];
}

void CAudioFXModule::ReadPresetLook() {
  // The defaults are set first, so a layout may give some of the keys, or none.
  menuHeight = 11, menuHeightSel = 12;
  menuBg = RGB(43, 137, 255), menuFg = RGB(255, 232, 23), menuBgSel = RGB(255, 232, 23), menuFgSel = RGB(43, 137, 255);
  const RackLayout* l = rack_ ? rack_->layout() : nullptr;
  if (!l) return;
  int v[4];
  auto height = [&](const char* key, int* out) {
    // Heights outside 6 to 100 are ignored and the default stays.
    if (l->Values(section_.c_str(), key, v, 1) && v[0] > 5 && v[0] <= 100) *out = v[0];
  };
  auto colour = [&](const char* key, COLORREF* out) {
    // A colour counts as a whole: one component outside 0 to 255 discards all three, so no mix of
    // default and layout values arises.
    if (l->Values(section_.c_str(), key, v, 3) && v[0] >= 0 && v[0] <= 255 && v[1] >= 0 && v[1] <= 255 && v[2] >= 0 &&
        v[2] <= 255)
      *out = RGB(v[0], v[1], v[2]);
  };
  height("PresetMenuTxtHeight", &menuHeight);
  colour("PresetMenuBG", &menuBg);
  colour("PresetMenuFG", &menuFg);
  height("PresetMenuTxtHeightSel", &menuHeightSel);
  colour("PresetMenuBGSel", &menuBgSel);
  colour("PresetMenuFGSel", &menuFgSel);
}

// Names the preset that the effect's present values match, or user defined when there is none. A
// negative count uses the lookup without a count; otherwise the count is handed to the effect, as
// the dehisser does with 2 and the denoiser with 0.
std::string CAudioFXModule::MatchingName(CAudioEffect* effect, LONG count) {
  if (!effect) return kUserDefined;
  LONG pos = 0;
  const char* n = count < 0 ? effect->FindMatchingPresetDisplayName(&pos) : effect->FindMatchingPresetDisplayName(count, &pos);
  return n && *n ? Cut(n, 32) : std::string(kUserDefined);
}

// Collects the preset names, notes which one matches the present values and has the rack show the
// menu. The choice comes back later through OnPresetCommand, so the order of menuNames must agree
// with the index calculated there.
void CAudioFXModule::OpenPresetMenu(CAudioEffect* effect, const RackCtrl* button) {
  menuNames.clear();
  menuChecked = -1;
  if (!effect) return;
  const bool denoiser = effect->GetEffectType() == 200;
  LONG pos = 0;
  // Type 201 is matched with the same count of 2 that CDehisserModule::PresetName uses, so the
  // tick and the displayed name agree.
  const char* cur = effect->GetEffectType() == 201 ? effect->FindMatchingPresetDisplayName(2, &pos)
                                                   : effect->FindMatchingPresetDisplayName(&pos);
  const std::string current = Cut(cur, 30);
  bool first = true;
  for (const char* n = effect->FirstPresetDisplayName(); n && *n; n = effect->NextPresetDisplayName()) {
    // Preset 0 is left out of the menu, except for type 200. That is why the general
    // OnPresetCommand adds 1 to the menu index and the denoiser's own version does not.
    if (first && !denoiser) {
      first = false;
      continue;
    }
    first = false;
    const std::string name = Cut(n, 30);
    // The index refers to the entry about to be added. Both names were cut to 30 bytes, so longer
    // names that differ only after that look equal, and the last of them gets the tick.
    if (!current.empty() && name.substr(0, 31) == current.substr(0, 31)) menuChecked = static_cast<int>(menuNames.size());
    menuNames.push_back(name);
  }
  if (rack_) rack_->TrackPresetMenu(this, 0, button);
}

// Accepts the ids reserved by TakePresetRange. With the range starting at 100, command 100 chooses
// preset 1, because the menu leaves out preset 0.
int CAudioFXModule::OnPresetCommand(int id) {
  if (presetCount_ <= 0 || id < firstPreset_ || id >= firstPreset_ + presetCount_) return 0;
  ChoosePreset(id - firstPreset_ + 1);
  return 1;
}

// The right and bottom edges don't belong to the band, so a point on the border of two adjoining
// bands hits just one module. With force set, the position doesn't matter.
int CAudioFXModule::ShowHelpAt(int x, int y, int force) {
  const bool inside = x >= band.left && x < band.right && y >= band.top && y < band.bottom;
  if (!inside && !force) return 0;
  if (rack_) rack_->OpenHelp(kRackHelpBase + static_cast<DWORD>(GetModuleID()));
  return 1;
}

// Expects the switch in its new state. On means a change to B: the present effect is saved in A
// and B is loaded, and off does the reverse, so edits stay with the side they were made on. The
// slot ends up with a replaced effect, so callers refresh their controls afterwards.
void CAudioFXModule::SwitchAB(RackCtrl* ab, CAudioEffect** slot, EffectSnapshot* a, EffectSnapshot* b) {
  if (!ab || !slot || !*slot) return;
  if (ab->on) {
    TakeSnapshot(*slot, a);
    RestoreSnapshot(chain_, *b, slot);
  } else {
    TakeSnapshot(*slot, b);
    RestoreSnapshot(chain_, *a, slot);
  }
}

// ---- Equalizer --------------------------------------------------------------------------------

void CEQModule::Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) {
  BeginCreate(chain, rack, ids, "powerswitch");
  preset_ = Add("PresetBtn", RACK_BUTTON, &ids->button);
  ab_ = Add("ABBtn", RACK_TOGGLE, &ids->button);
  // Both sides start as copies of the effect as found, so the first change to B brings back that
  // state.
  TakeSnapshot(effect, &a_);
  TakeSnapshot(effect, &b_);
  link_ = Add("LinkBandsBtn", RACK_TOGGLE, &ids->button);
  reset_ = Add("ResetBtn", RACK_BUTTON, &ids->button);
  TakePresetRange(ids, effect ? effect->GetPresetCount() : 0);
  text_ = Add("PresetTxt", RACK_TEXT, &ids->text);
  text_->text = MatchingName(effect);
  for (int i = 0; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "EQBand%d", i + 1);
    faders_[i] = Add(name, RACK_FADER, &ids->fader);
    ReadThumb("EQFader", faders_[i]);
    // The band parameters have ids 0 to 9, the same as the fader index; 120 is the middle of the
    // 240 steps.
    faders_[i]->neutral = 120;
    faders_[i]->position = GetParameterPosition(effect, i);
  }
  curve_ = Add("TouchscreenRect", RACK_DISPLAY, &ids->display);
  curve_->display = RACK_CURVE;
  curve_->points.assign(10, 120);
  for (int i = 0; i < 10; ++i) curve_->points[i] = GetParameterPosition(effect, i);
  UpdateFromEffect();
}

void CEQModule::UpdateFromEffect() {
  // Comes first because it may change the power switch, which decides below whether a name is
  // shown.
  FollowEffectPower();
  for (int i = 0; i < 10; ++i) faders_[i]->position = GetParameterPosition(effect, i);
  if (power_->on) text_->text = MatchingName(effect);
  for (int i = 0; i < 10; ++i) curve_->points[i] = GetParameterPosition(effect, i);
}

void CEQModule::ApplyPowerState() {
  // Without an effect the module can't be switched on, so the switch falls back.
  if (!effect) {
    power_->on = 0;
    return;
  }
  ApplyPowerToEffect(effect, power_->on);
  if (power_->on) {
    link_->enabled = true;
    link_->on = keptLink_;
    ab_->on = keptAB_;
    text_->text = MatchingName(effect);
    curve_->enabled = true;
  } else {
    // The link and A/B switches are remembered before they are cleared, so that switching on again
    // restores them. In the opposite order the zeros would be remembered.
    keptAB_ = ab_->on, keptLink_ = link_->on;
    ab_->on = link_->on = 0;
    text_->text.clear();
    link_->enabled = false;
    curve_->enabled = false;
  }
}

int CEQModule::OnButton(int id) {
  if (id == power_->id) {
    ApplyPowerState();
  } else if (id == preset_->id) {
    AutoOn();
    OpenPresetMenu(effect, preset_);
  } else if (id == ab_->id) {
    AutoOn();
    SwitchAB(ab_, &effect, &a_, &b_);
    UpdateFromEffect();
  } else if (id == reset_->id) {
    ResetModule();
  } else {
    // The link switch needs no action of its own; OnFader looks at its state on the next move.
    return id == link_->id ? 1 : 0;
  }
  return 1;
}

// Moves one band, or with linking on also its two neighbours by half the distance. With the band
// at 120 and a neighbour at 100, a move to 160 shifts the band by 40 and the neighbour by 20, to
// 120.
int CEQModule::OnFader(int id, int position) {
  if (id < firstFader_ || id > lastFader_) return 0;
  const int b = id - firstFader_;
  AutoOn();
  if (!link_->on) {
    cacheBand_ = -1;
    curve_->points[b] = position;
    faders_[b]->position = position;
    SetParameterFromPosition(effect, b, position);
  } else {
    // The starting positions are cached once per band and not updated while the same fader moves.
    // Shifts are thus measured from the start: a neighbour pushed from 230 against the limit of
    // 240 returns to 230 when the fader goes back, and rounding doesn't add up.
    if (cacheBand_ != b) {
      cacheBand_ = b;
      for (int j = -1; j <= 1; ++j)
        if (b + j >= 0 && b + j < 10) cache_[j + 1] = GetParameterPosition(effect, b + j);
    }
    for (int j = -1; j <= 1; ++j) {
      // The outer bands have a neighbour on one side only.
      if (b + j < 0 || b + j > 9) continue;
      int p = static_cast<int>((position - cache_[1]) / static_cast<double>(1 << std::abs(j)) + cache_[j + 1]);
      p = std::clamp(p, 0, 240);
      faders_[b + j]->position = p;
      SetParameterFromPosition(effect, b + j, p);
    }
    // Reads the curve back from the effect, so that it shows the values as stored.
    for (int i = 0; i < 10; ++i) curve_->points[i] = GetParameterPosition(effect, i);
  }
  if (power_->on) text_->text = kUserDefined;
  return 1;
}

int CEQModule::OnDisplay(RackCtrl* sender, int index) {
  if (sender != curve_) return 0;
  AutoOn();
  // Index -1 writes nothing to the effect; it brings the faders and the name in line with what the
  // effect holds. An index from 0 to 9 stores that single point.
  if (index == -1) {
    for (int i = 0; i < 10; ++i) faders_[i]->position = GetParameterPosition(effect, i);
    if (power_->on) text_->text = MatchingName(effect);
  } else if (index >= 0 && index < 10) {
    SetParameterFromPosition(effect, index, curve_->points[index]);
    faders_[index]->position = curve_->points[index];
    if (power_->on) text_->text = kUserDefined;
  }
  return 1;
}

void CEQModule::ChoosePreset(int index) {
  // The cached positions belong to the values from before the preset, so the next linked move has
  // to take new ones.
  cacheBand_ = -1;
  if (effect) effect->ApplyPreset(index, 10);
  for (int i = 0; i < 10; ++i) faders_[i]->position = GetParameterPosition(effect, i);
  text_->text = PresetText(index);
  for (int i = 0; i < 10; ++i) curve_->points[i] = GetParameterPosition(effect, i);
}

// Unlike the general version, this one resets the effect before it chooses preset 0, and code 4
// has no action.
void CEQModule::ResetByCode(int code) {
  if (!effect) return;
  if (code == 1 || (code == 2 && effect->CheckActive())) {
    effect->ResetEffect();
    ChoosePreset(0);
  }
}

// ---- Reverb and echo --------------------------------------------------------------------------

const LONG CReverbEchoModule::kReverbTypes[7] = {24, 25, 26, 27, 28, 29, 30};
// Indexed by menu entry. The 7 reverb types come first in the shared command range and these 11
// follow, which makes up the 18 ids reserved in Create. Entry 0, type 46, is the one shown as
// "None".
const LONG CReverbEchoModule::kEchoTypes[11] = {46, 49, 48, 47, 50, 51, 53, 55, 43, 44, 45};

void CReverbEchoModule::FindEffects() {
  reverb = chain_ ? chain_->FindFirstEff(21, FIND_VISIBLE) : nullptr;
  echo = chain_ ? chain_->FindFirstEff(40, FIND_VISIBLE) : nullptr;
}

void CReverbEchoModule::Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) {
  chain_ = chain, rack_ = rack;
  FindEffects();
  power_ = Add("PowerBtn", RACK_TOGGLE, &ids->button);
  power_->on = 1;
  rev_.menu = Add("ReverbPresetBtn", RACK_BUTTON, &ids->button);
  rev_.ab = Add("ReverbABBtn", RACK_TOGGLE, &ids->button);
  TakeSnapshot(reverb, &rev_.a);
  TakeSnapshot(reverb, &rev_.b);
  rev_.reset = Add("ReverbResetBtn", RACK_BUTTON, &ids->button);
  rev_.bypass = Add("ReverbBypassBtn", RACK_TOGGLE, &ids->button);
  ech_.menu = Add("EchoPresetBtn", RACK_BUTTON, &ids->button);
  ech_.ab = Add("EchoABBtn", RACK_TOGGLE, &ids->button);
  TakeSnapshot(echo, &ech_.a);
  TakeSnapshot(echo, &ech_.b);
  ech_.reset = Add("EchoResetBtn", RACK_BUTTON, &ids->button);
  ech_.bypass = Add("EchoBypassBtn", RACK_TOGGLE, &ids->button);
  TakePresetRange(ids, 18);
  rev_.text = Add("ReverbPresetTxt", RACK_TEXT, &ids->text);
  ech_.text = Add("EchoPresetTxt", RACK_TEXT, &ids->text);
  rev_.knobs = {Add("ReverbRoomSizeKnb", RACK_KNOB, &ids->knob), Add("ReverbTimeKnb", RACK_KNOB, &ids->knob),
                nullptr, nullptr};
  // The colour knob is created before the mix knob and so gets the lower id, but the arrays are
  // ordered by parameter: mix is parameter 2 and colour parameter 3. Keep knobs and params in step
  // when changing either.
  RackCtrl* colour = Add("ReverbColorKnb", RACK_KNOB, &ids->knob);
  RackCtrl* mix = Add("ReverbMixKnb", RACK_KNOB, &ids->knob);
  rev_.knobs[2] = mix, rev_.knobs[3] = colour;
  rev_.params = {0, 1, 2, 3};
  RackCtrl* delay = Add("EchoDelayKnb", RACK_KNOB, &ids->knob);
  RackCtrl* feedback = Add("EchoFeedbackKnb", RACK_KNOB, &ids->knob);
  RackCtrl* emix = Add("EchoMixKnb", RACK_KNOB, &ids->knob);
  ech_.knobs = {emix, delay, feedback};
  ech_.params = {0, 1, 2};
  for (RackCtrl* k : rev_.knobs) k->flags = 0x40;
  for (RackCtrl* k : ech_.knobs) k->flags = 0x40;
  rev_.sensor = Add("ReverbSensorArea", RACK_DISPLAY, &ids->display);
  ech_.sensor = Add("EchoSensorArea", RACK_DISPLAY, &ids->display);
  for (Half* h : {&rev_, &ech_}) {
    h->text->text = (*h->effect && (*h->effect)->GetEffectType() != h->defaultType)
                        ? Cut((*h->effect)->GetTypeName(), 32)
                        : std::string();
    ShowEasyControls(h->sensor, *h->effect);
  }
  UpdateFromEffect();
}

// The default type shows a matching preset name; a half with another type shows the name of that
// type.
void CReverbEchoModule::FillText(Half& h) {
  CAudioEffect* e = *h.effect;
  if (!e) return;
  h.text->text = e->GetEffectType() == h.defaultType ? MatchingName(e) : Cut(GetAudioEffectTypeName(e->GetEffectType()), 32);
}

// Knob positions follow the effect even while the power is off; the bypass switch, handle and text
// are refreshed only while it is on, since ApplyPowerState clears or hides them.
void CReverbEchoModule::RefreshHalf(Half& h) {
  for (size_t i = 0; i < h.knobs.size(); ++i) h.knobs[i]->position = GetParameterPosition(*h.effect, h.params[i]);
  if (!power_->on) return;
  CAudioEffect* e = *h.effect;
  h.bypass->on = e && (e->GetUserState() & USER_BYPASS) ? 1 : 0;
  ShowEasyControls(h.sensor, e);
  FillText(h);
}

void CReverbEchoModule::UpdateFromEffect() {
  // The common switch is off only when both effects are missing or carry USER_OFF. A bypass
  // doesn't count, as each half has its own switch for it.
  auto off = [](CAudioEffect* e) { return !e || (e->GetUserState() & USER_OFF); };
  const int on = off(reverb) && off(echo) ? 0 : 1;
  if (power_->on != on) {
    power_->on = on;
    ApplyPowerState();
  }
  RefreshHalf(rev_);
  RefreshHalf(ech_);
}

void CReverbEchoModule::ApplyPowerState() {
  for (Half* h : {&rev_, &ech_}) {
    CAudioEffect* e = *h->effect;
    if (!power_->on) {
      if (e) e->SetUserState(static_cast<WORD>(e->GetUserState() | USER_OFF), 1);
      // Only the A/B state is remembered here. The bypass needs no copy, because USER_BYPASS stays
      // set in the effect and is read back when the power returns.
      h->keptAB = h->ab->on;
      h->bypass->on = h->ab->on = 0;
      h->text->text.clear();
      h->bypass->enabled = h->ab->enabled = false;
      h->sensor->visible = false;
    } else {
      h->bypass->enabled = h->ab->enabled = true;
      if (e) e->SetUserState(static_cast<WORD>(e->GetUserState() & ~USER_OFF), 1);
      h->bypass->on = e && (e->GetUserState() & USER_BYPASS) ? 1 : 0;
      h->ab->on = h->keptAB;
      FillText(*h);
      h->sensor->visible = true;
      RefreshHalf(*h);
    }
  }
}

void CReverbEchoModule::ApplyBypass(Half& h) {
  CAudioEffect* e = *h.effect;
  if (!e) return;
  const WORD s = e->GetUserState();
  e->SetUserState(h.bypass->on ? static_cast<WORD>(s | USER_BYPASS) : static_cast<WORD>(s & ~USER_BYPASS), 1);
}

// Makes the touched half audible again by lifting first its bypass and then the power. The power
// step clears USER_OFF in both halves, so turning a reverb knob also brings back the echo, unless
// that is bypassed.
void CReverbEchoModule::AutoOn(Half& h) {
  CAudioEffect* e = *h.effect;
  if (!e) return;
  if (e->GetUserState() & USER_BYPASS) {
    h.bypass->on = 0;
    ApplyBypass(h);
  }
  if (e->GetUserState() & USER_OFF) {
    power_->on = 1;
    ApplyPowerState();
  }
}

// Puts the chosen type in place of the current reverb and then reads the handle, knobs and name
// from the new effect. If the chain returns nothing, the module keeps its old pointer.
void CReverbEchoModule::ChooseReverbType(int entry) {
  if (entry < 0 || entry > 6 || !chain_) return;
  CAudioEffect* old = chain_->FindFirstEff(21, FIND_VISIBLE);
  if (!old) return;
  CAudioEffect* e = chain_->ReplaceEffectById(old, kReverbTypes[entry], 1);
  if (!e) return;
  reverb = e;
  e->SwitchOn(1, 0, 0);
  ShowEasyControls(rev_.sensor, e);
  for (size_t i = 0; i < rev_.knobs.size(); ++i) rev_.knobs[i]->position = GetParameterPosition(e, rev_.params[i]);
  rev_.text->text = MatchingName(e);
}

void CReverbEchoModule::ChooseEchoType(int entry) {
  if (entry < 0 || entry > 10 || !chain_) return;
  CAudioEffect* old = chain_->FindFirstEff(40, FIND_VISIBLE);
  if (!old) return;
  const LONG type = kEchoTypes[entry];
  CAudioEffect* e = chain_->ReplaceEffectById(old, type, 1);
  if (!e) return;
  echo = e;
  e->SwitchOn(1, 0, 0);
  float mn, mx, d;
  ProjektInfo* project = rack_ ? rack_->ActiveProject() : nullptr;
  if ((type == 47 || type == 48 || type == 49) && project && Range(e, 1, &mn, &mx, &d)) {
    // The delay starts from the project's tempo, or from the parameter's default when the tempo
    // isn't positive. A tempo of 120 gives 22050; type 47 halves that to 11025, type 49 doubles it
    // to 44100 and type 48 takes it as it is.
    if (project->pi_Tempo > 0) d = static_cast<float>(2646000.0 / project->pi_Tempo);
    if (type == 47) d *= 0.5f;
    if (type == 49) d *= 2.0f;
    e->SetParameterValueById(1, d, 1, 0);
  }
  ShowEasyControls(ech_.sensor, e);
  for (size_t i = 0; i < ech_.knobs.size(); ++i) ech_.knobs[i]->position = GetParameterPosition(e, ech_.params[i]);
  ech_.text->text = entry == 0 ? std::string("None") : Cut(GetAudioEffectTypeName(type), 32);
}

// The first 7 ids are reverb types and the other 11 echo types, so the eighth id means echo entry
// 0.
int CReverbEchoModule::OnPresetCommand(int id) {
  if (id < firstPreset_ || id >= firstPreset_ + 18) return 0;
  const int entry = id - firstPreset_;
  if (entry < 7)
    ChooseReverbType(entry);
  else
    ChooseEchoType(entry - 7);
  return 1;
}

void CReverbEchoModule::ResetHalf(Half& h, Half& other) {
  if (&h == &rev_)
    ChooseReverbType(0);
  else
    ChooseEchoType(0);
  // A reset half goes silent by bypass. If the other half is bypassed already, nothing would be
  // left working, so the whole module is switched off instead.
  if (other.bypass->on) {
    power_->on = 0;
    ApplyPowerState();
  } else {
    h.bypass->on = 1;
    ApplyBypass(h);
  }
  if (reverb) reverb->CheckChangedState(1, 0);
  if (echo) echo->CheckChangedState(1, 0);
}

int CReverbEchoModule::OnButton(int id) {
  if (id == power_->id) {
    ApplyPowerState();
    return 1;
  }
  for (auto [h, other] : {std::pair{&rev_, &ech_}, std::pair{&ech_, &rev_}}) {
    if (id == h->menu->id) {
      AutoOn(*h);
      menuNames.clear();
      menuChecked = -1;
      if (h == &rev_)
        for (LONG t : kReverbTypes) menuNames.push_back(GetAudioEffectTypeName(t));
      else
        for (LONG t : kEchoTypes) menuNames.push_back(GetAudioEffectTypeName(t));
      // The offset 7 makes the echo commands start behind the reverb entries, as OnPresetCommand
      // expects. No entry is ticked in these menus.
      if (rack_) rack_->TrackPresetMenu(this, h == &rev_ ? 0 : 7, h->menu, true);
      return 1;
    }
    if (id == h->ab->id) {
      // The half holds a pointer to its effect slot, through which the replacement effect is
      // stored; RefreshHalf then reads from the new effect.
      SwitchAB(h->ab, h->effect, &h->a, &h->b);
      RefreshHalf(*h);
      return 1;
    }
    if (id == h->reset->id) {
      ResetHalf(*h, *other);
      return 1;
    }
    if (id == h->bypass->id) {
      ApplyBypass(*h);
      return 1;
    }
  }
  return 0;
}

int CReverbEchoModule::OnKnob(int id, int position) {
  for (Half* h : {&rev_, &ech_})
    for (size_t i = 0; i < h->knobs.size(); ++i) {
      if (h->knobs[i]->id != id) continue;
      AutoOn(*h);
      h->knobs[i]->position = position;
      SetParameterFromPosition(*h->effect, h->params[i], position);
      ShowEasyControls(h->sensor, *h->effect);
      // Echo types other than 46 keep their type name in the text when a value changes; the reverb
      // and type 46 switch to user defined.
      const bool plain = h == &rev_ || (*h->effect && (*h->effect)->GetEffectType() == 46);
      if (power_->on && plain) h->text->text = kUserDefined;
      return 1;
    }
  return 0;
}

int CReverbEchoModule::OnDisplay(RackCtrl* sender, int) {
  for (Half* h : {&rev_, &ech_}) {
    if (sender != h->sensor) continue;
    AutoOn(*h);
    SetEasyControlFromPosition(*h->effect, 0, sender->x);
    SetEasyControlFromPosition(*h->effect, 1, sender->y);
    // One easy control can affect several parameters, so the knobs are read again from the effect.
    for (size_t i = 0; i < h->knobs.size(); ++i) h->knobs[i]->position = GetParameterPosition(*h->effect, h->params[i]);
    const bool plain = h == &rev_ || (*h->effect && (*h->effect)->GetEffectType() == 46);
    if (power_->on && plain) h->text->text = kUserDefined;
    return 1;
  }
  return 0;
}

void CReverbEchoModule::ResetByCode(int code) {
  // Resets both effects where they are, without replacing them or refreshing the controls. The
  // other codes choose entry 0, and code 2 tests each half for itself.
  if (code == 4) {
    if (echo) echo->ResetEffect();
    if (reverb) reverb->ResetEffect();
    return;
  }
  if (echo && (code == 1 || (code == 2 && echo->CheckActive()))) ChooseEchoType(0);
  if (reverb && (code == 1 || (code == 2 && reverb->CheckActive()))) ChooseReverbType(0);
}

// ---- Compressor -------------------------------------------------------------------------------

void CCompressorModule::Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) {
  BeginCreate(chain, rack, ids);
  preset_ = Add("PresetBtn", RACK_BUTTON, &ids->button);
  ab_ = Add("ABBtn", RACK_TOGGLE, &ids->button);
  TakeSnapshot(effect, &a_);
  TakeSnapshot(effect, &b_);
  reset_ = Add("ResetBtn", RACK_BUTTON, &ids->button);
  TakePresetRange(ids, effect ? effect->GetPresetCount() : 0);
  text_ = Add("PresetTxt", RACK_TEXT, &ids->text);
  text_->text = effect && effect->GetEffectType() != 84 ? Cut(effect->GetDisplayName(), 30) : std::string();
  threshold_ = Add("TresholdKnb", RACK_KNOB, &ids->knob);
  ratio_ = Add("RatioKnb", RACK_KNOB, &ids->knob);
  attack_ = Add("AttackKnb", RACK_KNOB, &ids->knob);
  release_ = Add("ReleaseKnb", RACK_KNOB, &ids->knob);
  for (RackCtrl* k : {attack_, release_}) {
    float mn = 0;
    Range(effect, k == attack_ ? 2 : 3, &mn, nullptr, nullptr);
    // Attack and release run on the logarithmic scale of AttackKnobPosition, whose 500 steps span
    // 0.1 to 10000, instead of the usual 240. Their neutral place is the lowest value of the
    // parameter.
    k->maximum = 500;
    k->neutral = k->position = AttackKnobPosition(mn);
  }
  gain_ = Add("GainKnb", RACK_KNOB, &ids->knob);
  gain_->neutral = 120;
  for (RackCtrl* k : {threshold_, ratio_, attack_, release_}) k->flags = 0x40;
  sensor_ = Add("SensorArea", RACK_DISPLAY, &ids->display);
  ShowEasyControls(sensor_, effect);
  metersAvailable_ = 1;
  // The meters read parameters 6 to 9. If one of them has no range, UpdateMeters leaves all four
  // alone.
  for (LONG p = 6; p <= 9; ++p)
    if (!Range(effect, p, nullptr, nullptr, nullptr)) metersAvailable_ = 0;
  const char* names[4] = {"PeakMeterLeft", "PeakMeterRight", "ReductionMeterLeft", "ReductionMeterRight"};
  for (int i = 0; i < 4; ++i) {
    meters_[i] = Add(names[i], RACK_METER, &ids->meter);
    meters_[i]->flags = i < 2 ? 3 : 11;
  }
  UpdateFromEffect();
}

// The ids don't follow the order of the knobs: ratio is parameter 0 and threshold parameter 1.
// Attack and release, 2 and 3, go through the logarithmic scale, and without an effect they keep
// their place.
void CCompressorModule::RefreshKnobs() {
  threshold_->position = GetParameterPosition(effect, 1);
  ratio_->position = GetParameterPosition(effect, 0);
  if (effect) {
    attack_->position = AttackKnobPosition(effect->GetParameterValueById(2));
    release_->position = AttackKnobPosition(effect->GetParameterValueById(3));
  }
  gain_->position = GetParameterPosition(effect, 4);
}

void CCompressorModule::UpdateFromEffect() {
  FollowEffectPower();
  RefreshKnobs();
  if (power_->on) {
    ShowEasyControls(sensor_, effect);
    text_->text = MatchingName(effect);
  }
}

void CCompressorModule::ApplyPowerState() {
  ApplyPowerToEffect(effect, power_->on);
  if (power_->on) {
    ab_->enabled = true;
    ab_->on = keptAB_;
    text_->text = MatchingName(effect);
    sensor_->visible = true;
  } else {
    keptAB_ = ab_->on;
    ab_->on = 0;
    text_->text.clear();
    // UpdateMeters returns early while the power is off, so without this the meters would stay at
    // their last reading.
    for (RackCtrl* m : meters_) m->position = 0;
    ab_->enabled = false;
    sensor_->visible = false;
  }
}

int CCompressorModule::OnButton(int id) {
  if (id == power_->id) {
    ApplyPowerState();
  } else if (id == preset_->id) {
    AutoOn();
    OpenPresetMenu(effect, preset_);
  } else if (id == ab_->id) {
    SwitchAB(ab_, &effect, &a_, &b_);
    UpdateFromEffect();
  } else if (id == reset_->id) {
    ResetModule();
  } else {
    return 0;
  }
  return 1;
}

int CCompressorModule::OnKnob(int id, int position) {
  RackCtrl* k = FindId(id);
  // FindId searches controls of all kinds, so the kind is checked to keep a button or display with
  // that id from being treated as a knob.
  if (!k || k->kind != RACK_KNOB) return 0;
  AutoOn();
  k->position = position;
  if (k == threshold_) {
    SetParameterFromPosition(effect, 1, position);
  } else if (k == ratio_) {
    SetParameterFromPosition(effect, 0, position);
  } else if (k == attack_ || k == release_) {
    // The log scale reaches 0.1 to 10000; what is stored stays within the
    // parameter's own range.
    const LONG p = k == attack_ ? 2 : 3;
    float mn, mx;
    float v = AttackKnobValue(position);
    if (Range(effect, p, &mn, &mx, nullptr)) v = std::clamp(v, mn, mx);
    if (effect) effect->SetParameterValueById(p, v, 1, 0);
  } else if (k == gain_) {
    SetParameterFromPosition(effect, 4, position);
  }
  ShowEasyControls(sensor_, effect);
  if (power_->on) text_->text = kUserDefined;
  return 1;
}

int CCompressorModule::OnDisplay(RackCtrl* sender, int) {
  if (sender != sensor_) return 0;
  AutoOn();
  SetEasyControlFromPosition(effect, 0, sender->x);
  SetEasyControlFromPosition(effect, 1, sender->y);
  RefreshKnobs();
  if (power_->on) text_->text = kUserDefined;
  return 1;
}

void CCompressorModule::UpdateMeters() {
  if (!power_->on || !metersAvailable_ || !effect) return;
  for (int i = 0; i < 4; ++i) {
    float mn, mx;
    // Scales the reading to 0 to 240 and cuts the fraction; a meter with an empty range keeps its
    // position.
    if (Range(effect, 6 + i, &mn, &mx, nullptr) && mx != mn)
      meters_[i]->position = static_cast<int>((effect->GetParameterValueById(6 + i) - mn) * 240 / (mx - mn));
  }
}

void CCompressorModule::ChoosePreset(int index) {
  if (effect) effect->SelectPreset(index);
  RefreshKnobs();
  if (power_->on) {
    ShowEasyControls(sensor_, effect);
  }
  text_->text = PresetText(index);
}

// ---- Stereo enhancer --------------------------------------------------------------------------

void CStereoEnhancerModule::Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) {
  BeginCreate(chain, rack, ids);
  preset_ = Add("PresetBtn", RACK_BUTTON, &ids->button);
  reset_ = Add("ResetBtn", RACK_BUTTON, &ids->button);
  TakePresetRange(ids, effect ? effect->GetPresetCount() : 0);
  text_ = Add("PresetTxt", RACK_TEXT, &ids->text);
  text_->text = MatchingName(effect);
  volText_[0] = Add("VolLeftTxt", RACK_TEXT, &ids->text);
  volText_[1] = Add("VolRightTxt", RACK_TEXT, &ids->text);
  peakText_[0] = Add("PeakLeftTxt", RACK_TEXT, &ids->text);
  peakText_[1] = Add("PeakRightTxt", RACK_TEXT, &ids->text);
  vol_[0] = Add("volleftfader", RACK_FADER, &ids->fader);
  vol_[1] = Add("volrightfader", RACK_FADER, &ids->fader);
  // The volume faders use the decibel scale with its own end at 79; 60 is the place of 0 dB.
  for (RackCtrl* f : vol_) f->maximum = 79, f->neutral = f->position = 60, ReadThumb("volfaderthumb", f);
  enhance_ = Add("EnhancerFader", RACK_FADER, &ids->fader);
  ReadThumb("EnhancerFaderThumb", enhance_);
  enhance_->neutral = 120, enhance_->flags = 1;
  sensor_ = Add("EnhancerDisplay", RACK_DISPLAY, &ids->display);
  ShowEasyControls(sensor_, effect);
  display = Add("StereoMeterDisplay", RACK_DISPLAY, &ids->display);
  display->display = RACK_BITMAP;
  meter_[0] = Add("PeakMeterLeft", RACK_METER, &ids->meter);
  meter_[1] = Add("PeakMeterRight", RACK_METER, &ids->meter);
  // Matches the upper limit that SetLevels clamps to.
  for (RackCtrl* m : meter_) m->maximum = 102;
  display->drawUser = true;
  UpdateFromEffect();
}

void CStereoEnhancerModule::RefreshValues() {
  // Parameters 1 and 2 are the left and right volume in decibels, so they go through the bent
  // level scale rather than the linear one used for parameter 0.
  for (int i = 0; i < 2; ++i) {
    vol_[i]->position = effect ? DbToFaderPosition(effect->GetParameterValueById(1 + i)) : 0;
    if (power_->on && effect) volText_[i]->text = OneDecimal(effect->GetParameterValueById(1 + i));
  }
  enhance_->position = GetParameterPosition(effect, 0);
}

void CStereoEnhancerModule::UpdateFromEffect() {
  FollowEffectPower();
  RefreshValues();
  if (power_->on) {
    ShowEasyControls(sensor_, effect);
    text_->text = MatchingName(effect);
  }
}

void CStereoEnhancerModule::ApplyPowerState() {
  ApplyPowerToEffect(effect, power_->on);
  if (power_->on) {
    text_->text = MatchingName(effect);
    for (int i = 0; i < 2; ++i)
      if (effect) volText_[i]->text = OneDecimal(effect->GetParameterValueById(1 + i));
    sensor_->visible = true;
    display->drawUser = true;
  } else {
    text_->text.clear();
    volText_[0]->text.clear(), volText_[1]->text.clear();
    // SetLevels ignores new levels while the power is off, so the meters have to be emptied here.
    meter_[0]->position = meter_[1]->position = 0;
    sensor_->visible = false;
    display->drawUser = false;
  }
}

int CStereoEnhancerModule::OnButton(int id) {
  if (id == power_->id) {
    ApplyPowerState();
  } else if (id == preset_->id) {
    AutoOn();
    OpenPresetMenu(effect, preset_);
  } else if (id == reset_->id) {
    ResetModule();
  } else {
    return 0;
  }
  return 1;
}

int CStereoEnhancerModule::OnFader(int id, int position) {
  if (id < firstFader_ || id > lastFader_) return 0;
  AutoOn();
  for (int i = 0; i < 2; ++i)
    if (id == vol_[i]->id) {
      vol_[i]->position = position;
      // The fader position becomes decibels, for example 60 gives 0 and 79 gives 5.7. The text
      // below reads the value back, so it shows what the effect holds.
      if (effect && effect->GetEffectType() != 3) effect->SetParameterValueById(1 + i, FaderPositionToDb(position), 1, 0);
      if (power_->on && effect) volText_[i]->text = OneDecimal(effect->GetParameterValueById(1 + i));
    }
  if (id == enhance_->id) {
    enhance_->position = position;
    SetParameterFromPosition(effect, 0, position);
  }
  ShowEasyControls(sensor_, effect);
  if (power_->on) text_->text = kUserDefined;
  return 1;
}

int CStereoEnhancerModule::OnDisplay(RackCtrl* sender, int) {
  if (sender != sensor_) return 0;
  AutoOn();
  SetEasyControlFromPosition(effect, 0, sender->x);
  SetEasyControlFromPosition(effect, 1, sender->y);
  // Takes the handle's place back from the effect, which may differ from where it was dropped.
  ShowEasyControls(sensor_, effect);
  RefreshValues();
  if (power_->on) text_->text = MatchingName(effect);
  return 1;
}

// The meters follow the present level, while the peak texts keep the highest value so far. A peak
// under -99.9 dB clears the text and starts the hold again from -100.
void CStereoEnhancerModule::SetLevels(float left, float right, float leftPeak, float rightPeak) {
  if (!power_->on) return;
  const float peaks[2] = {leftPeak, rightPeak};
  for (int i = 0; i < 2; ++i) {
    if (peaks[i] < -99.9f) {
      peakText_[i]->text.clear();
      heldPeak[i] = -100.0f;
    } else if (peaks[i] > heldPeak[i]) {
      peakText_[i]->text = OneDecimal(peaks[i]);
      heldPeak[i] = peaks[i];
    }
  }
  // The shift by 11 leaves room below the scale's zero: 0 dB shows at 71 and -50 dB at 11. Silence
  // at -100 dB gives -24 + 11 = -13, which is clamped to 0.
  meter_[0]->position = std::clamp(DbToScalePosition(left) + 11, 0, 102);
  meter_[1]->position = std::clamp(DbToScalePosition(right) + 11, 0, 102);
}

void CStereoEnhancerModule::ChoosePreset(int index) {
  if (effect) effect->ApplyPreset(index, 3);
  RefreshValues();
  if (power_->on) {
    ShowEasyControls(sensor_, effect);
  }
  text_->text = PresetText(index);
}

// ---- Dehisser ---------------------------------------------------------------------------------

void CDehisserModule::Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) {
  BeginCreate(chain, rack, ids);
  preset_ = Add("PresetBtn", RACK_BUTTON, &ids->button);
  reset_ = Add("ResetBtn", RACK_BUTTON, &ids->button);
  hiss_ = Add("RemovedHissBtn", RACK_TOGGLE, &ids->button);
  hiss_->on = effect && effect->GetParameterValueById(11) != 0 ? 1 : 0;
  TakePresetRange(ids, effect ? effect->GetPresetCount() : 0);
  text_ = Add("PresetTxt", RACK_TEXT, &ids->text);
  level_ = Add("NoiseLevelTxt", RACK_TEXT, &ids->text);
  // A starting text: with an effect, RefreshValues replaces it at the end of Create; without one,
  // UpdateFromEffect returns at once and it stays.
  level_->text = "42";
  reduction_ = Add("NoiseReductionTxt", RACK_TEXT, &ids->text);
  reduction_->text = "-12";
  levelKnob_ = Add("NoiseLevelKnb", RACK_KNOB, &ids->knob);
  // A parameter without a range reports -1, which becomes 0 here.
  levelKnob_->neutral = std::max(0, GetDefaultPosition(effect, 0));
  reductionKnob_ = Add("NoiseReductionKnb", RACK_KNOB, &ids->knob);
  UpdateFromEffect();
}

std::string CDehisserModule::PresetName() { return MatchingName(effect, 2); }

void CDehisserModule::RefreshValues() {
  levelKnob_->position = GetParameterPosition(effect, 0);
  reductionKnob_->position = GetParameterPosition(effect, 1);
  if (power_->on && effect) {
    level_->text = OneDecimal(effect->GetParameterValueById(0));
    reduction_->text = OneDecimal(effect->GetParameterValueById(1));
  } else {
    level_->text.clear(), reduction_->text.clear();
  }
}

void CDehisserModule::UpdateFromEffect() {
  if (!effect) return;
  FollowEffectPower();
  RefreshValues();
  hiss_->on = effect->GetParameterValueById(11) > 0.9f ? 1 : 0;
  if (power_->on) text_->text = PresetName();
}

void CDehisserModule::ApplyPowerState() {
  if (!effect) {
    power_->on = 0;
    return;
  }
  ApplyPowerToEffect(effect, power_->on);
  if (power_->on) {
    text_->text = PresetName();
    RefreshValues();
    hiss_->enabled = true;
  } else {
    text_->text.clear(), level_->text.clear(), reduction_->text.clear();
    hiss_->enabled = false;
  }
  hiss_->on = effect->GetParameterValueById(11) > 0.9f ? 1 : 0;
}

int CDehisserModule::OnButton(int id) {
  if (id == power_->id) {
    ApplyPowerState();
  } else if (id == preset_->id) {
    AutoOn();
    OpenPresetMenu(effect, preset_);
  } else if (id == reset_->id) {
    ResetModule();
  } else if (id == hiss_->id) {
    // While the switch is disabled the click is used up without effect, so no other module gets to
    // see it.
    if (!hiss_->enabled) return 1;
    // The new value comes from the effect's parameter, not from the switch, so the effect flips
    // from its actual state.
    if (effect) effect->SetParameterValueById(11, effect->GetParameterValueById(11) > 0.1f ? 0.0f : 1.0f, 1, 0);
  } else {
    return 0;
  }
  return 1;
}

int CDehisserModule::OnKnob(int id, int position) {
  RackCtrl* k = id == levelKnob_->id ? levelKnob_ : id == reductionKnob_->id ? reductionKnob_ : nullptr;
  if (!k) return 0;
  AutoOn();
  const LONG p = k == levelKnob_ ? 0 : 1;
  k->position = position;
  SetParameterFromPosition(effect, p, position);
  if (power_->on && effect) {
    (p == 0 ? level_ : reduction_)->text = OneDecimal(effect->GetParameterValueById(p));
    text_->text = kUserDefined;
  }
  return 1;
}

void CDehisserModule::ChoosePreset(int index) {
  if (effect) effect->ApplyPreset(index, 2);
  RefreshValues();
  // Read again, as the preset may have changed this parameter too.
  if (effect) hiss_->on = effect->GetParameterValueById(11) > 0.9f ? 1 : 0;
  text_->text = PresetText(index);
}

// ---- Denoiser ---------------------------------------------------------------------------------

CDenoiserModule::CDenoiserModule(CAudioEffChain* chain) : CSingleEffectModule("denoiser", 200) {
  // The chain is taken and searched here already, so the effect is available before Create, which
  // ignores its own chain argument.
  chain_ = chain;
  FindEffects();
}

void CDenoiserModule::Create(CAudioEffChain*, CAudioFXRack* rack, RackIdCounters* ids) {
  rack_ = rack;
  // This control and the length field have fixed ids and no counter, so they don't shift the ids
  // of the controls that follow.
  Add("DrabbTxt", RACK_TEXT, nullptr)->id = 60099;
  AddPower(ids, "PowerBtn");
  lowCut_ = Add("LowCutFilterBtn", RACK_TOGGLE, &ids->button);
  lowCut_->on = effect && effect->GetParameterValueById(2) > 0.9f ? 1 : 0;
  reduced_ = Add("ReducedNoiseBtn", RACK_TOGGLE, &ids->button);
  reduced_->on = effect && effect->GetParameterValueById(12) != 0 ? 1 : 0;
  pick_ = Add("PickSampleBtn", RACK_BUTTON, &ids->button);
  play_ = Add("PlaySampleBtn", RACK_TOGGLE, &ids->button);
  auto_ = Add("AutoLengthSampleBtn", RACK_TOGGLE, &ids->button);
  save_ = Add("SaveSampleBtn", RACK_BUTTON, &ids->button);
  preset_ = Add("PresetBtn", RACK_BUTTON, &ids->button);
  presetPlay_ = Add("PresetPlaySampleBtn", RACK_TOGGLE, &ids->button);
  reset_ = Add("ResetBtn", RACK_BUTTON, &ids->button);
  // A fixed run of 32 ids, independent of how many presets the effect has now.
  TakePresetRange(ids, 32);
  presetText = Add("PresetTxt", RACK_TEXT, &ids->text);
  level_ = Add("NoiseLevelTxt", RACK_TEXT, &ids->text);
  level_->text = "42";
  reduction_ = Add("NoiseReductionTxt", RACK_TEXT, &ids->text);
  reduction_->text = "-12";
  if (const RackLayout* l = rack_ ? rack_->layout() : nullptr) {
    int v[4];
    if (l->Values(section_.c_str(), "LengthSampleEdtHeight", v, 1)) lengthHeight = v[0] < 6 || v[0] > 100 ? 11 : v[0];
    auto colour = [&](const char* key, COLORREF* out) {
      // Unlike the preset menu colours, out-of-range components are not refused here but reduced
      // to their lowest 8 bits.
      if (l->Values(section_.c_str(), key, v, 3)) *out = RGB(v[0] & 255, v[1] & 255, v[2] & 255);
    };
    colour("LengthSampleEdtColor", &lengthColour);
    colour("LengthSampleEdtColorDisabled", &lengthDisabled);
    colour("LengthSampleEdtBG", &lengthBg);
  }
  lengthField = Add("LengthSampleEdt", RACK_EDIT, nullptr);
  lengthField->id = 60699;
  levelKnob_ = Add("NoiseLevelKnb", RACK_KNOB, &ids->knob);
  levelKnob_->neutral = std::max(0, GetDefaultPosition(effect, 0));
  reductionKnob_ = Add("NoiseReductionKnb", RACK_KNOB, &ids->knob);
  spectrum_ = Add("SpectrumDisplay", RACK_DISPLAY, &ids->display);
  spectrum_->display = RACK_BITMAP;
  spectrum_->drawUser = true;  // it follows the power switch, which shows on
  UpdateFromEffect();
}

void CDenoiserModule::RefreshValues() {
  levelKnob_->position = GetParameterPosition(effect, 0);
  reductionKnob_->position = GetParameterPosition(effect, 1);
  if (power_->on && effect) {
    level_->text = OneDecimal(effect->GetParameterValueById(0));
    reduction_->text = OneDecimal(effect->GetParameterValueById(1));
  } else {
    level_->text.clear(), reduction_->text.clear();
  }
}

void CDenoiserModule::RefreshSwitches() {
  if (!effect) return;
  reduced_->on = effect->GetParameterValueById(12) > 0.9f ? 1 : 0;
  lowCut_->on = effect->GetParameterValueById(2) > 0.9f ? 1 : 0;
  auto_->on = effect->GetParameterValueById(4) > 0.9f ? 1 : 0;
}

// Copies the state of the automatic switch, so that switch must be up to date first; callers run
// RefreshSwitches before or have just set it.
void CDenoiserModule::FillLength() {
  lengthField->text = DenoiserLengthText(effect);
  lengthField->on = auto_->on;  // read-only while the length follows by itself
}

std::string CDenoiserModule::PresetName() { return effect ? MatchingName(effect, 0) : std::string(); }

void CDenoiserModule::UpdateFromEffect() {
  if (!effect) return;
  FollowEffectPower();
  RefreshValues();
  RefreshSwitches();
  if (power_->on) {
    presetText->text = PresetName();
    FillLength();
  }
}

void CDenoiserModule::ApplyPowerState() {
  if (!effect) {
    power_->on = 0;
    return;
  }
  ApplyPowerToEffect(effect, power_->on);
  RackCtrl* dependent[] = {lowCut_, reduced_, pick_, play_, auto_, save_, presetPlay_, lengthField};
  // Disabling the length field also makes CommitEdit ignore it, so text left in it can't reach the
  // effect while the power is off.
  for (RackCtrl* c : dependent) c->enabled = power_->on != 0;
  if (power_->on) {
    presetText->text = PresetName();
    RefreshValues();
    RefreshSwitches();
    FillLength();
  } else {
    presetText->text.clear(), level_->text.clear(), reduction_->text.clear(), lengthField->text.clear();
  }
  spectrum_->drawUser = power_->on != 0;
  RefreshSwitches();
}

void CDenoiserModule::CommitEdit() {
  if (!effect || lengthField->on || !lengthField->enabled) return;
  const float current = effect->GetParameterValueById(3);
  float typed = 0;
  if (ParseDecimalText(lengthField->text.c_str(), &typed)) {
    float v = typed * 10.0f;
    float mn, mx;
    if (v != current && Range(effect, 3, &mn, &mx, nullptr)) {
      v = std::clamp(v, mn, mx);
      // Compared again because clamping may have led back to the present value, in which case
      // nothing is written.
      if (v != current) {
        effect->SetParameterValueById(3, v, 1, 0);
        RefreshValues();
      }
    }
  }
  // Runs for unreadable text as well, which puts the stored length back into the field.
  FillLength();
}

// No 1 is added to the index, because the denoiser's menu includes preset 0.
int CDenoiserModule::OnPresetCommand(int id) {
  if (id < firstPreset_ || id >= firstPreset_ + 32) return 0;
  ChoosePreset(id - firstPreset_);
  return 1;
}

void CDenoiserModule::ChoosePreset(int index) {
  if (!effect) return;
  effect->ApplyPreset(index, 0);
  RefreshValues();
  RefreshSwitches();
  const char* n = effect->PresetDisplayName(index);
  presetText->text = n ? Cut(n, 32) : std::string();
}

void CDenoiserModule::OnNotify(int playing, int) {
  // Releases both play switches once playback ends, whichever of them started it.
  if (!playing) play_->on = presetPlay_->on = 0;
}

int CDenoiserModule::OnButton(int id) {
  if (!effect || id < firstButton_ || id > lastButton_) return 0;
  // A typed length is stored before the button acts, since switching the power off clears the
  // field and the automatic switch overwrites it.
  CommitEdit();
  if (id == power_->id) {
    ApplyPowerState();
  } else if (id == lowCut_->id) {
    effect->SetParameterValueById(2, lowCut_->on ? 1.0f : 0.0f, 1, 0);
  } else if (id == reduced_->id) {
    // The removed-noise and noise print functions exist on CVirtualDenoiser; for another effect
    // type this switch falls back to parameter 12, and the noise print buttons do nothing.
    if (auto* d = dynamic_cast<CVirtualDenoiser*>(effect))
      d->SetRemovedNoiseOnly(reduced_->on);
    else
      effect->SetParameterValueById(12, reduced_->on ? 1.0f : 0.0f, 1, 0);
  } else if (id == auto_->id) {
    effect->SetParameterValueById(4, auto_->on ? 1.0f : 0.0f, 1, 0);
    FillLength();
  } else if (id == preset_->id) {
    AutoOn();
    OpenPresetMenu(effect, preset_);
  } else if (id == reset_->id) {
    effect->ResetEffect();
    ResetModule();
    effect->CheckChangedState(1, 0);
  } else if (id == pick_->id) {
    if (auto* d = dynamic_cast<CVirtualDenoiser*>(effect)) d->LearnNoisePrint();
    // Learning a new noise print can change which preset matches, so the name is looked up again.
    presetText->text = PresetName();
  } else if (auto* d = dynamic_cast<CVirtualDenoiser*>(effect)) {
    if (id == play_->id) d->PlayNoisePrint();
    if (id == save_->id) d->SaveNoisePrint();
    if (id == presetPlay_->id) d->TogglePreview();
  }
  return 1;
}

// Parameter 0 is the noise level and 1 the reduction. Unlike in the dehisser, the preset name
// stays as it is when a knob moves.
int CDenoiserModule::OnKnob(int id, int position) {
  RackCtrl* k = id == levelKnob_->id ? levelKnob_ : id == reductionKnob_->id ? reductionKnob_ : nullptr;
  if (!k) return 0;
  AutoOn();
  const LONG p = k == levelKnob_ ? 0 : 1;
  k->position = position;
  SetParameterFromPosition(effect, p, position);
  if (power_->on && effect) (p == 0 ? level_ : reduction_)->text = OneDecimal(effect->GetParameterValueById(p));
  return 1;
}

