// The FX rack: a modal skinned window stacking one module band per effect
// kind of a chain above its own band with Close, OK, Play, Stop and
// Transport, and the services the rest of the program calls while a rack is
// open. Its images and layout come from the bitmap folder: "FXRack_bg.bmp",
// "FXRack_dn.bmp" and "Surface.ini".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "trelvo/skin/FxRackModules.h"

class CAudioEffChain;
class CVirtualDenoiser;
class TDenoiseEngine;
struct ProjektInfo;

// A rack module id (0: none).
using TModuleID = LONG;

// The list of modules one rack shows, in top-to-bottom order, guarded by
// its own critical section.
class CModuleList {
 public:
  CModuleList();
  ~CModuleList();
  CModuleList(const CModuleList&) = delete;
  CModuleList& operator=(const CModuleList&) = delete;
  void Add(TModuleID id);
  LONG Count() const;
  TModuleID At(LONG index) const;
  bool Contains(TModuleID id) const;

 private:
  struct Impl;
  Impl* impl_;
};

// The module that edits an effect type (callers fold reverb and echo types
// to 21 and 40 first), 0 when there is none.
TModuleID GetModuleIdForEffect(LONG typeId);
// 1 when the list holds the module; 0 for no list.
int ModuleListContains(const CModuleList* list, TModuleID id);

// Results of a rack run.
enum : int { RACK_OK = 1, RACK_CLOSED = 2, RACK_ALREADY_OPEN = -1 };

// Runs the rack modally: 1 after OK, 2 after Close or when its bitmaps
// cannot be loaded, -1 when a rack was open (that one is asked to close).
int RunFXRackModal(const CModuleList* list, CAudioEffChain** slot);
int OpenFXRackModule(CAudioEffChain** slot, TModuleID id, int run);
int OpenDenoiserRack(CAudioEffChain** slot);
int OpenDehisserRack(CAudioEffChain** slot);
// Earlier callers that hand the chain itself.
int RunFXRackModal(const CModuleList* list, CAudioEffChain* chain);
int OpenFXRackModule(CAudioEffChain* chain, TModuleID id, int run);
void ShowFXRack(const CModuleList* list, CAudioEffChain* chain);

// Services while a rack is open (nothing and 0 while none is).
int NotifyFXRack(WPARAM playing, LPARAM value);
void UpdateFXRackMeters();
void SetFXRackLevels(float left, float right, float leftPeak, float rightPeak, int, int);
RackCtrl* GetStereoMeterDisplay();
RackCtrl* GetDenoiserSpectrumDisplay();
// The engine of the denoiser module's effect, which draws its spectrum;
// null without a rack, denoiser module or effect.
TDenoiseEngine* GetDenoiserSpectrumData();
// Repaints the denoiser's spectrum display, when it exists.
void RedrawDenoiserSpectrum();
// Repaints the window of a control of the open rack at once.
void RedrawFXRackControl(const RackCtrl* control);
int IsFXRackShown();
void CloseFXRack();
void UpdateTransportButton();

// Surface layout read from an INI file: up to four comma-separated
// integers per key; "SectionOffset" is added to rectangles.
class SurfaceLayout : public RackLayout {
 public:
  explicit SurfaceLayout(std::string path) : path_(std::move(path)) {}
  bool Values(const char* section, const char* key, int* v, int count) const override;
  bool Rect(const char* section, const char* key, RECT* r) const;

 private:
  std::string path_;
};

// A 24-bit picture, top row first, 3 bytes a pixel (blue, green, red).
struct RackImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool Load(const std::string& path);
  RackImage Cut(const RECT& r) const;
  void Append(const RackImage& below);
};

class CAudioFXRack {
 public:
  CAudioFXRack(const CModuleList* list, CAudioEffChain** slot, const std::string& folder,
               const RackLayout* layout = nullptr);
  ~CAudioFXRack();
  CAudioFXRack(const CAudioFXRack&) = delete;
  CAudioFXRack& operator=(const CAudioFXRack&) = delete;

  bool BitmapsLoaded() const { return loaded_; }
  const RackLayout* layout() const { return layout_; }
  // The first show: controls of the rack and its modules.
  void Build();
  // Message routing: every module is asked, in list order.
  void Command(int id);
  int Fader(int id, int position);
  int Knob(int id, int position);
  int Display(RackCtrl* sender, int index);
  // A key-down: 1 when consumed.
  int Key(UINT vk);
  // The denoiser module's effect, null without one.
  CVirtualDenoiser* DenoiserEffect() const;
  // Help at a client point: 1 when a module's help opened.
  int HelpAt(int x, int y);
  void OnOK();
  void OnCancel();
  void Close();
  int result() const { return result_; }
  bool ended() const { return ended_; }
  // Where the window goes in a work area: its left edge, vertically centred
  // without the work area's top.
  static POINT Placement(const RECT& work, int height);

  // What modules call back.
  // The module's preset menu at a corner of its button (the lower right,
  // or the lower left with `leftAligned`; at the cursor without one).
  void TrackPresetMenu(CAudioFXModule* module, int firstEntry = 0, const RackCtrl* at = nullptr,
                       bool leftAligned = false);
  void OpenHelp(DWORD context);
  ProjektInfo* ActiveProject();

  std::vector<std::unique_ptr<CAudioFXModule>> modules;
  CEQModule* eq = nullptr;
  CReverbEchoModule* reverbEcho = nullptr;
  CCompressorModule* compressor = nullptr;
  CStereoEnhancerModule* enhancer = nullptr;
  CDehisserModule* dehisser = nullptr;
  CDenoiserModule* denoiser = nullptr;
  RackImage background, pressed;
  RECT rackBand{};
  int offX = 0, offY = 0;
  std::vector<RackCtrl> buttons;  // Close, OK, Play, Stop, Transport
  std::vector<POINT> shape;       // the window's outline, when the skin gives one
  bool shown = false, modal = false;
  HWND hwnd = nullptr;
  DWORD lastHelp = 0;
  CAudioEffChain* chain() const { return chain_; }

 private:
  RECT AppendBand(const char* section, int* dx, int* dy);
  void End(int result);
  CAudioEffChain* chain_ = nullptr;
  std::unique_ptr<SurfaceLayout> ownLayout_;
  const RackLayout* layout_ = nullptr;
  RackImage bg_, dn_;
  bool loaded_ = false, ended_ = false;
  int result_ = RACK_CLOSED;
};

// The open rack, null when none.
CAudioFXRack* OpenFXRack();

namespace trelvo::test {
// Replaces the rack: every run returns `result` and records its module count
// (-1 restores the built-in rack).
void SetFxRackResult(int result);
// Modules shown by the last run (-1 when none ran) and whether it was modal.
LONG LastFxRackModules();
int LastFxRackModal();
}  // namespace trelvo::test
