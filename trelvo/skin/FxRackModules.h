// The FX rack's modules: one horizontal band of the rack per effect kind of
// a chain, each with its controls, and the functions they share (value
// positions on the 0-240 scale, easy controls, A/B snapshots, typed
// numbers, help). A module's controls are records the rack draws and
// routes events to; a module never owns its effects, the chain does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"

class CAudioEffect;
class CAudioEffChain;

// Module kinds (values stored in module lists).
enum : LONG {
  MODULE_NONE = 0,
  MODULE_EQUALIZER = 1,
  MODULE_REVERB_ECHO = 2,
  MODULE_COMPRESSOR = 3,
  MODULE_FILTER = 5,
  MODULE_STEREO_ENHANCER = 8,
  MODULE_DEHISSER = 9,
  MODULE_DENOISER = 10,
};

// Help context of module m: kRackHelpBase + m.
constexpr DWORD kRackHelpBase = 131973;
// The text of a preset text when no preset matches.
extern const char* const kUserDefined;  // "User def."

// ---- Shared value functions -------------------------------------------------------------------

// Position 0-240 of a parameter (-1 without effect or range); `name` gets
// its name when given.
int GetParameterPosition(CAudioEffect* effect, LONG id, std::string* name = nullptr);
void SetParameterFromPosition(CAudioEffect* effect, LONG id, int position);
int GetDefaultPosition(CAudioEffect* effect, LONG id);
int GetEasyControlPosition(CAudioEffect* effect, LONG knob, std::string* name = nullptr);
int SetEasyControlFromPosition(CAudioEffect* effect, LONG knob, int position);
// A typed decimal number: 1 and the value, or 0 for a text without digits
// or with a control character.
int ParseDecimalText(const char* text, float* value);

// Attack and release knobs: log scale 0-500.
int AttackKnobPosition(float value);
float AttackKnobValue(int position);

// The decibel scale of the enhancer's volume faders and meters.
int DbToScalePosition(float db);
int DbToFaderPosition(float db);
float FaderPositionToDb(int position);

// The denoiser's length field text: "Auto" or "%5.1f" of Length / 10.
std::string DenoiserLengthText(CAudioEffect* effect);

// One A/B slot: the effect's type, user state and normalised parameters.
struct EffectSnapshot {
  int marker = -1;
  LONG type = 0;
  int state = 0;
  std::vector<std::pair<LONG, uint32_t>> values;
};
void TakeSnapshot(CAudioEffect* effect, EffectSnapshot* s);
// Puts a new effect of the snapshot's type in the chain in place of
// *slot and restores the values; the parameter count, 0 when no effect came.
LONG RestoreSnapshot(CAudioEffChain* chain, const EffectSnapshot& s, CAudioEffect** slot);

// ---- Controls ---------------------------------------------------------------------------------

enum RackCtrlKind { RACK_BUTTON, RACK_TOGGLE, RACK_KNOB, RACK_FADER, RACK_TEXT, RACK_DISPLAY, RACK_METER, RACK_EDIT };
// What a display is: a sensor area (XY), the equalizer's curve or a picture
// another part of the program draws.
enum RackDisplayKind { RACK_SENSOR, RACK_CURVE, RACK_BITMAP };

// Counters of the seven id kinds (preset commands, buttons, knobs, faders,
// texts, displays, meters).
struct RackIdCounters {
  int preset = 60900, button = 60300, knob = 60400, fader = 60500, text = 60600, display = 60700, meter = 60800;
};

struct RackCtrl {
  std::string element;
  RackCtrlKind kind = RACK_BUTTON;
  int id = 0;
  RECT rect{};      // rack coordinates; empty when the layout lacks the element
  bool placed = false;
  int on = 0;       // buttons
  bool enabled = true, visible = true;
  int position = 0, minimum = 0, maximum = 240, neutral = 0;  // knobs, faders, meters
  int x = 0, y = 0;  // sensor areas
  std::vector<int> points;  // the EQ curve
  std::string text;
  bool drawUser = false;  // bitmap displays
  RackDisplayKind display = RACK_SENSOR;
  int thumbWidth = 0, thumbHeight = 0;  // faders
  int flags = 0;
};

// Where the module's elements lie: rectangles in skin coordinates by
// element name (letter case ignored), and the keys with plain values.
class RackLayout {
 public:
  virtual ~RackLayout() = default;
  // The first four values of `key` in `section`; false when missing.
  virtual bool Values(const char* section, const char* key, int* v, int count) const = 0;
};

class CAudioFXRack;

class CAudioFXModule {
 public:
  CAudioFXModule(const char* controlSection);
  virtual ~CAudioFXModule() = default;
  CAudioFXModule(const CAudioFXModule&) = delete;
  CAudioFXModule& operator=(const CAudioFXModule&) = delete;

  virtual LONG GetModuleID() const = 0;
  virtual void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) = 0;
  virtual void FindEffects() = 0;
  virtual void UpdateFromEffect() = 0;
  virtual void ResetByCode(int code) = 0;
  virtual int OnPresetCommand(int id);
  virtual int OnButton(int) { return 0; }
  virtual int OnFader(int, int) { return 0; }
  virtual int OnDisplay(RackCtrl*, int) { return 0; }
  virtual int OnKnob(int, int) { return 0; }
  virtual int ShowHelpAt(int x, int y, int force);
  virtual void OnNotify(int, int) {}
  virtual void CommitEdit() {}
  virtual void UpdateMeters() {}
  virtual void SetLevels(float, float, float, float) {}

  // The band: its place in the rack and the offset added to skin rectangles.
  RECT band{};
  int dx = 0, dy = 0;
  std::vector<RackCtrl*> Controls();
  RackCtrl* Find(const char* element);
  RackCtrl* FindId(int id);
  const std::string& section() const { return section_; }
  int firstPreset() const { return firstPreset_; }
  int presetCount() const { return presetCount_; }

 protected:
  RackCtrl* Add(const char* element, RackCtrlKind kind, int* counter);
  void ReadPresetLook();
  // Preset menu: the entries' names and the checked one, then the choice
  // (a preset command) arrives through OnPresetCommand.
  void OpenPresetMenu(CAudioEffect* effect, const RackCtrl* button);
  // The preset look and a range of `count` preset command ids.
  void TakePresetRange(RackIdCounters* ids, int count);
  // A fader's thumb size from the key's first two values.
  void ReadThumb(const char* key, RackCtrl* fader);
  virtual void ChoosePreset(int) {}
  std::string MatchingName(CAudioEffect* effect, LONG count = -1);
  void SwitchAB(RackCtrl* ab, CAudioEffect** slot, EffectSnapshot* a, EffectSnapshot* b);

  std::string section_;
  CAudioEffChain* chain_ = nullptr;
  CAudioFXRack* rack_ = nullptr;
  std::vector<RackCtrl> ctrls_;  // reserved up front: pointers stay valid
  int firstPreset_ = 0, presetCount_ = 0;
  int firstButton_ = 0, lastButton_ = -1, firstFader_ = 0, lastFader_ = -1, firstKnob_ = 0, lastKnob_ = -1;

 public:
  // Preset menu look: heights and colours (red + green*256 + blue*65536).
  int menuHeight = 11, menuHeightSel = 12;
  COLORREF menuBg = 0, menuFg = 0, menuBgSel = 0, menuFgSel = 0;
  // The names the last preset menu listed and the checked entry (-1 none).
  std::vector<std::string> menuNames;
  int menuChecked = -1;
};

// A sensor area shows the effect's two easy controls.
void ShowEasyControls(RackCtrl* area, CAudioEffect* effect);
// Power state of an effect: on clears bits 0 and 1, off sets bit 1.
void ApplyPowerToEffect(CAudioEffect* effect, int on);
bool EffectIsOn(CAudioEffect* effect);

// A module that edits one effect of the chain, found by its category: its
// power switch, automatic switching on, reset to preset 0, preset text and
// reset by code are the same for each of them.
class CSingleEffectModule : public CAudioFXModule {
 public:
  CSingleEffectModule(const char* section, LONG category) : CAudioFXModule(section), category_(category) {}
  void FindEffects() override;
  void ResetByCode(int code) override;
  CAudioEffect* effect = nullptr;

 protected:
  // Keeps chain and rack, finds the effect and adds the power switch.
  void BeginCreate(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids, const char* power = "PowerBtn");
  void AddPower(RackIdCounters* ids, const char* element);
  virtual void ApplyPowerState() = 0;
  // A bypassed or switched-off effect is switched on first.
  void AutoOn();
  // The power switch shows the effect's state, applied when it changes.
  void FollowEffectPower();
  // Preset 0, then switched off.
  void ResetModule();
  // Preset i's display name, "User def." when it has none.
  std::string PresetText(int index);
  RackCtrl* power_ = nullptr;
  LONG category_;
};

class CEQModule : public CSingleEffectModule {
 public:
  CEQModule() : CSingleEffectModule("equalizer", 101) {}
  LONG GetModuleID() const override { return MODULE_EQUALIZER; }
  void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) override;
  void UpdateFromEffect() override;
  void ResetByCode(int code) override;
  int OnButton(int id) override;
  int OnFader(int id, int position) override;
  int OnDisplay(RackCtrl* sender, int index) override;
  void ChoosePreset(int index) override;

 private:
  void ApplyPowerState() override;
  RackCtrl *preset_ = nullptr, *ab_ = nullptr, *link_ = nullptr, *reset_ = nullptr,
           *text_ = nullptr, *curve_ = nullptr;
  RackCtrl* faders_[10] = {};
  EffectSnapshot a_, b_;
  int keptAB_ = 0, keptLink_ = 0;
  int cacheBand_ = -1, cache_[3] = {};
};

class CReverbEchoModule : public CAudioFXModule {
 public:
  CReverbEchoModule() : CAudioFXModule("reverbecho") {}
  LONG GetModuleID() const override { return MODULE_REVERB_ECHO; }
  void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) override;
  void FindEffects() override;
  void UpdateFromEffect() override;
  void ResetByCode(int code) override;
  int OnPresetCommand(int id) override;
  int OnButton(int id) override;
  int OnKnob(int id, int position) override;
  int OnDisplay(RackCtrl* sender, int index) override;
  void ChooseReverbType(int entry);
  void ChooseEchoType(int entry);
  CAudioEffect *reverb = nullptr, *echo = nullptr;
  static const LONG kReverbTypes[7];
  static const LONG kEchoTypes[11];

 private:
  struct Half {
    CAudioEffect** effect;
    LONG category;
    RackCtrl *bypass = nullptr, *ab = nullptr, *reset = nullptr, *menu = nullptr, *text = nullptr, *sensor = nullptr;
    std::vector<RackCtrl*> knobs;
    std::vector<LONG> params;
    EffectSnapshot a, b;
    int keptAB = 0;
    LONG defaultType;
  };
  void ApplyPowerState();
  void RefreshHalf(Half& h);
  void FillText(Half& h);
  void AutoOn(Half& h);
  void ResetHalf(Half& h, Half& other);
  void ApplyBypass(Half& h);
  RackCtrl* power_ = nullptr;
  Half rev_{&reverb, 21, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 24};
  Half ech_{&echo, 40, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 46};
};

class CCompressorModule : public CSingleEffectModule {
 public:
  CCompressorModule() : CSingleEffectModule("compressor", 80) {}
  LONG GetModuleID() const override { return MODULE_COMPRESSOR; }
  void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) override;
  void UpdateFromEffect() override;
  int OnButton(int id) override;
  int OnKnob(int id, int position) override;
  int OnDisplay(RackCtrl* sender, int index) override;
  void UpdateMeters() override;
  void ChoosePreset(int index) override;

 private:
  void ApplyPowerState() override;
  void RefreshKnobs();
  RackCtrl *preset_ = nullptr, *ab_ = nullptr, *reset_ = nullptr, *text_ = nullptr,
           *threshold_ = nullptr, *ratio_ = nullptr, *attack_ = nullptr, *release_ = nullptr, *gain_ = nullptr,
           *sensor_ = nullptr;
  RackCtrl* meters_[4] = {};
  EffectSnapshot a_, b_;
  int keptAB_ = 0, metersAvailable_ = 0;
};

class CStereoEnhancerModule : public CSingleEffectModule {
 public:
  CStereoEnhancerModule() : CSingleEffectModule("stereofx", 171) {}
  LONG GetModuleID() const override { return MODULE_STEREO_ENHANCER; }
  void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) override;
  void UpdateFromEffect() override;
  int OnButton(int id) override;
  int OnFader(int id, int position) override;
  int OnDisplay(RackCtrl* sender, int index) override;
  void SetLevels(float left, float right, float leftPeak, float rightPeak) override;
  void ChoosePreset(int index) override;
  float heldPeak[2] = {-100.0f, -100.0f};
  RackCtrl* display = nullptr;

 private:
  void ApplyPowerState() override;
  void RefreshValues();
  RackCtrl *preset_ = nullptr, *reset_ = nullptr, *text_ = nullptr, *volText_[2] = {},
           *peakText_[2] = {}, *vol_[2] = {}, *enhance_ = nullptr, *sensor_ = nullptr, *meter_[2] = {};
};

class CDehisserModule : public CSingleEffectModule {
 public:
  CDehisserModule() : CSingleEffectModule("dehisser", 201) {}
  LONG GetModuleID() const override { return MODULE_DEHISSER; }
  void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) override;
  void UpdateFromEffect() override;
  int OnButton(int id) override;
  int OnKnob(int id, int position) override;
  void ChoosePreset(int index) override;

 private:
  void ApplyPowerState() override;
  void RefreshValues();
  std::string PresetName();
  RackCtrl *preset_ = nullptr, *reset_ = nullptr, *hiss_ = nullptr, *text_ = nullptr,
           *level_ = nullptr, *reduction_ = nullptr, *levelKnob_ = nullptr, *reductionKnob_ = nullptr;
};

class CDenoiserModule : public CSingleEffectModule {
 public:
  explicit CDenoiserModule(CAudioEffChain* chain);
  LONG GetModuleID() const override { return MODULE_DENOISER; }
  void Create(CAudioEffChain* chain, CAudioFXRack* rack, RackIdCounters* ids) override;
  void UpdateFromEffect() override;
  int OnPresetCommand(int id) override;
  int OnButton(int id) override;
  int OnKnob(int id, int position) override;
  void CommitEdit() override;
  void OnNotify(int playing, int value) override;
  void ChoosePreset(int index) override;
  RackCtrl* lengthField = nullptr;
  RackCtrl* presetText = nullptr;
  COLORREF lengthColour = RGB(255, 255, 0), lengthDisabled = RGB(255, 255, 0), lengthBg = RGB(10, 89, 138);
  int lengthHeight = 11;

 private:
  void ApplyPowerState() override;
  void RefreshValues();
  void RefreshSwitches();
  void FillLength();
  std::string PresetName();
  RackCtrl *reset_ = nullptr, *lowCut_ = nullptr, *reduced_ = nullptr, *pick_ = nullptr,
           *play_ = nullptr, *auto_ = nullptr, *save_ = nullptr, *preset_ = nullptr, *presetPlay_ = nullptr,
           *level_ = nullptr, *reduction_ = nullptr, *levelKnob_ = nullptr, *reductionKnob_ = nullptr,
           *spectrum_ = nullptr;
};
