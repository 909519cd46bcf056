/*
 * Runs the FX rack, a modal dialog whose background is put together from one picture band per
 * effect module. RunRack builds a CAudioFXRack, which stacks the bands and owns the modules, and a
 * CRackDialog, which gives each placed control record a child window. User input is first written
 * into the record, then passed to the modules, and Sync finally carries the records back to the
 * windows, so the records are the state both sides share. gRack and gDialog point to the one open
 * rack and are null otherwise; the free functions at the end use them to feed in levels, playback
 * state and redraws.
 */
#include "trelvo/skin/FxRack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/afx/App.h"
#include "host/user/Draw.h"
#include "host/user/Menus.h"
#include <cmath>
#include "host/kernel/Profile.h"
#include "host/kernel/Sync.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/GraphicEq.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Display.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/bmpdlg/UniButton.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/skin/FxRackDisplays.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/TransportConsole.h"

namespace {

constexpr int kRackTemplate = 900;
constexpr UINT_PTR kLiveSpectraTimer = 60211;
constexpr int kCloseId = 60203, kCancelId = 60204, kOkId = 60205, kPlayId = 60206, kStopId = 60207,
              kTransportId = 60208;

// Below zero the rack really opens; from zero up Run returns this value without opening anything.
int gTestResult = -1;
LONG gLastModules = -1;
int gLastModal = 0;
// Points to a local variable of RunRack, so it is valid only while that function is running.
CAudioFXRack* gRack = nullptr;

// Left and top belong to the rectangle, right and bottom do not, so adjoining rectangles never
// both claim a point.
bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
void SyncFXRackWindow();

}  // namespace

// ---- Module lists -----------------------------------------------------------------------------

struct CModuleList::Impl {
  // Guards ids. Count and At lock separately, so a list that changes between the two calls is
  // covered only by At's own range check, which gives 0.
  CRITICAL_SECTION section;
  std::vector<TModuleID> ids;
};

CModuleList::CModuleList() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }

CModuleList::~CModuleList() {
  DeleteCriticalSection(&impl_->section);
  delete impl_;
}

void CModuleList::Add(TModuleID id) {
  EnterCriticalSection(&impl_->section);
  impl_->ids.push_back(id);
  LeaveCriticalSection(&impl_->section);
}

LONG CModuleList::Count() const {
  EnterCriticalSection(&impl_->section);
  const LONG n = static_cast<LONG>(impl_->ids.size());
  LeaveCriticalSection(&impl_->section);
  return n;
}

TModuleID CModuleList::At(LONG index) const {
  EnterCriticalSection(&impl_->section);
  const TModuleID id = index >= 0 && index < static_cast<LONG>(impl_->ids.size()) ? impl_->ids[index] : 0;
  LeaveCriticalSection(&impl_->section);
  return id;
}

bool CModuleList::Contains(TModuleID id) const {
  EnterCriticalSection(&impl_->section);
  const bool found = std::find(impl_->ids.begin(), impl_->ids.end(), id) != impl_->ids.end();
  LeaveCriticalSection(&impl_->section);
  return found;
}

TModuleID GetModuleIdForEffect(LONG typeId) {
  // Several effect types can share one module, and a type without a module of its own gives
  // MODULE_NONE.
  switch (typeId) {
    case 21: case 24: case 40: case 46:
      return MODULE_REVERB_ECHO;
    case 62: case 122:
      return MODULE_FILTER;
    case 81: case 84: case 85:
      return MODULE_COMPRESSOR;
    case 101:
      return MODULE_EQUALIZER;
    case 171:
      return MODULE_STEREO_ENHANCER;
    case 200:
      return MODULE_DENOISER;
    case 201:
      return MODULE_DEHISSER;
    default:
      return MODULE_NONE;
  }
}

int ModuleListContains(const CModuleList* list, TModuleID id) { return list && list->Contains(id) ? 1 : 0; }

// ---- Surface layout and pictures --------------------------------------------------------------

bool SurfaceLayout::Values(const char* section, const char* key, int* v, int count) const {
  char buffer[128] = {};
  GetPrivateProfileString(section, key, "", buffer, sizeof buffer, path_.c_str());
  // A missing or empty key returns false and leaves v as it was, so callers must not read it then.
  if (!buffer[0]) return false;
  const char* p = buffer;
  for (int i = 0; i < count; ++i) {
    v[i] = static_cast<int>(std::strtol(p, nullptr, 10));
    const char* comma = std::strchr(p, ',');
    if (!comma) {
      // Values missing at the end become 0: "10,20" read with a count of 4 gives 10, 20, 0, 0.
      for (int j = i + 1; j < count; ++j) v[j] = 0;
      break;
    }
    p = comma + 1;
  }
  // Rectangles move by the section's offset.
  if (count == 4 && v[3] > 0 && std::strcmp(key, "SectionOffset") != 0) {
    int o[4] = {};
    // The offset is read with a count of 2, so the nested call does not try to move its own
    // result. A rectangle of 10,20,50,60 with an offset of 5,100 becomes 15,120,55,160.
    if (Values(section, "SectionOffset", o, 2)) v[0] += o[0], v[1] += o[1], v[2] += o[0], v[3] += o[1];
  }
  return true;
}

bool SurfaceLayout::Rect(const char* section, const char* key, RECT* r) const {
  int v[4];
  if (!Values(section, key, v, 4)) return false;
  *r = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

// Accepts uncompressed 24-bit bitmaps with a 40-byte info header and stores them top row first,
// without row padding and with the bytes in file order, blue first. The members are set only after
// the checks have passed, so a failed load leaves the picture as it was.
bool RackImage::Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> file;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && file.size() < (64u << 20)) file.insert(file.end(), chunk, chunk + n);
  std::fclose(f);
  // Reads through memcpy because the header fields do not lie on four-byte boundaries. A read past
  // the end gives 0.
  auto u32 = [&](size_t at) -> uint32_t {
    uint32_t v = 0;
    if (at + 4 <= file.size()) std::memcpy(&v, &file[at], 4);
    return v;
  };
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || u32(14) != 40) return false;
  const int32_t w = static_cast<int32_t>(u32(18)), h = static_cast<int32_t>(u32(22));
  uint16_t bits = 0;
  std::memcpy(&bits, &file[28], 2);
  const uint32_t offset = u32(10);
  // A negative height is legal and means the rows are stored top down. The bounds on both sides
  // also keep the negation and the size arithmetic below within range.
  if (bits != 24 || w <= 0 || w > 8192 || h == 0 || h > 8192 || h < -8192 || u32(30) != 0) return false;
  const int rows = h < 0 ? -h : h;
  // File rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  // The offset is compared first because the subtraction after it is unsigned and would wrap for
  // an offset beyond the end.
  if (offset > file.size() || file.size() - offset < stride * rows) return false;
  width = w, height = rows;
  pixels.assign(static_cast<size_t>(w) * 3 * rows, 0);
  for (int y = 0; y < rows; ++y) {
    // Turns a bottom-up file over: with three rows, row 0 of the picture comes from row 2 of the
    // file.
    const int src = h > 0 ? rows - 1 - y : y;
    std::memcpy(&pixels[static_cast<size_t>(y) * w * 3], &file[offset + stride * src], static_cast<size_t>(w) * 3);
  }
  return true;
}

RackImage RackImage::Cut(const RECT& r) const {
  RackImage out;
  const int l = std::clamp<int>(r.left, 0, width), t = std::clamp<int>(r.top, 0, height);
  // The right and bottom edges are clamped against the already clamped left and top, so a
  // rectangle outside the picture gives an empty cut and not a negative size. For a width of 100,
  // columns 120..150 become 100..100.
  const int rr = std::clamp<int>(r.right, l, width), b = std::clamp<int>(r.bottom, t, height);
  out.width = rr - l, out.height = b - t;
  out.pixels.resize(static_cast<size_t>(out.width) * 3 * out.height);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width * 3], &pixels[(static_cast<size_t>(t + y) * width + l) * 3],
                static_cast<size_t>(out.width) * 3);
  return out;
}

void RackImage::Append(const RackImage& below) {
  // The first band sets the width of the whole picture. Later bands are cut to it or filled with
  // zero bytes: a band 280 wide under one of 300 gets 60 bytes at the end of each row.
  if (width == 0) {
    *this = below;
    return;
  }
  RackImage fitted = below;
  if (below.width != width) fitted = below.Cut(RECT{0, 0, width, below.height});
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < fitted.height; ++y) {
    pixels.insert(pixels.end(), fitted.pixels.begin() + y * fitted.width * 3,
                  fitted.pixels.begin() + y * fitted.width * 3 + std::min<size_t>(row, fitted.width * 3));
    if (static_cast<size_t>(fitted.width) * 3 < row) pixels.insert(pixels.end(), row - fitted.width * 3, 0);
  }
  height += fitted.height;
}

// ---- The rack ---------------------------------------------------------------------------------

CAudioFXRack::CAudioFXRack(const CModuleList* list, CAudioEffChain** slot, const std::string& folder,
                           const RackLayout* layout) {
  // The chain is read out of the slot once; if the slot is changed later, the rack goes on with
  // the chain found here.
  chain_ = slot ? *slot : nullptr;
  if (layout) {
    // A layout passed in is only borrowed and must outlive the rack; the one made from the folder
    // belongs to it.
    layout_ = layout;
  } else {
    ownLayout_ = std::make_unique<SurfaceLayout>(folder + "Surface.ini");
    layout_ = ownLayout_.get();
  }
  // Both pictures are needed, the normal one and the pressed one. If either fails the rack stays
  // without modules, and the caller has to ask BitmapsLoaded before showing it.
  loaded_ = bg_.Load(folder + "FXRack_bg.bmp") && dn_.Load(folder + "FXRack_dn.bmp");
  if (!loaded_) return;
  // At most six modules are taken, in the order of the list, which is also their order from top to
  // bottom. The typed pointers set below refer to objects that modules owns; if a kind is listed
  // twice, its pointer means the later one.
  for (LONG i = 0; list && i < list->Count() && modules.size() < 6; ++i) {
    std::unique_ptr<CAudioFXModule> m;
    switch (list->At(i)) {
      case MODULE_EQUALIZER: m = std::make_unique<CEQModule>(); eq = static_cast<CEQModule*>(m.get()); break;
      case MODULE_REVERB_ECHO:
        m = std::make_unique<CReverbEchoModule>();
        reverbEcho = static_cast<CReverbEchoModule*>(m.get());
        break;
      case MODULE_COMPRESSOR:
        m = std::make_unique<CCompressorModule>();
        compressor = static_cast<CCompressorModule*>(m.get());
        break;
      case MODULE_STEREO_ENHANCER:
        m = std::make_unique<CStereoEnhancerModule>();
        enhancer = static_cast<CStereoEnhancerModule*>(m.get());
        break;
      case MODULE_DEHISSER: m = std::make_unique<CDehisserModule>(); dehisser = static_cast<CDehisserModule*>(m.get()); break;
      case MODULE_DENOISER:
        // The denoiser module is left out when the caller gave no slot.
        if (!slot) break;
        m = std::make_unique<CDenoiserModule>(chain_);
        denoiser = static_cast<CDenoiserModule*>(m.get());
        break;
      default: break;
    }
    if (!m) continue;
    m->band = AppendBand(m->section().c_str(), &m->dx, &m->dy);
    modules.push_back(std::move(m));
  }
  // The rack's own band with its buttons comes last, so it lies under the modules.
  rackBand = AppendBand("audiofxrack", &offX, &offY);
}

CAudioFXRack::~CAudioFXRack() {
  if (gRack == this) gRack = nullptr;
}

// Adds one section's band to the bottom of both pictures and gives the shift from layout to rack
// coordinates. With a border of 0,300,400,420 and 200 rows already present, dy is -100, a control
// at y 310 moves to 210 and the returned band is 0,200,400,320.
RECT CAudioFXRack::AppendBand(const char* section, int* dx, int* dy) {
  int v[4];
  // Without a border entry the section adds no band, and dx and dy keep their values.
  if (!layout_ || !layout_->Values(section, "border", v, 4)) return RECT{};
  RECT r{v[0], v[1], v[2], v[3]};
  if (background.width && background.width != r.right - r.left) r.left = 0, r.right = background.width;
  const RackImage piece = bg_.Cut(r), piecePressed = dn_.Cut(r);
  // The height must be read before the pieces are appended, because it is the top of the new band.
  const int b = background.height;
  *dx = 0 - r.left;
  *dy = b - r.top;
  background.Append(piece);
  pressed.Append(piecePressed);
  return RECT{0, b, piece.width, b + piece.height};
}

void CAudioFXRack::Build() {
  // Makes a second call harmless while the rack is shown; otherwise the modules would create their
  // records again.
  if (shown) return;
  shown = true;
  // The order matters: NotifyFXRack addresses the play button as entry 2 and UpdateTransportButton
  // the transport button as entry 4. A button missing from the layout therefore still gets its
  // entry, only without placed, and Bind makes no window for it.
  const struct {
    const char* element;
    int id;
    RackCtrlKind kind;
  } own[] = {{"CloseBtn", kCloseId, RACK_BUTTON},
             {"OKBtn", kOkId, RACK_BUTTON},
             {"PlayBtn", kPlayId, RACK_TOGGLE},
             {"StopBtn", kStopId, RACK_BUTTON},
             {"TransportControlBtn", kTransportId, RACK_TOGGLE}};
  buttons.clear();
  for (const auto& b : own) {
    RackCtrl c;
    c.element = b.element, c.id = b.id, c.kind = b.kind;
    int v[4];
    if (layout_ && layout_->Values("audiofxrack", b.element, v, 4)) {
      c.rect = RECT{v[0] + offX, v[1] + offY, v[2] + offX, v[3] + offY};
      c.placed = true;
    }
    buttons.push_back(c);
  }
  shape.clear();
  int n[4];
  // An outline needs at least four points; with fewer, shape stays empty and the window keeps its
  // full rectangle.
  if (layout_ && layout_->Values("audiofxrack", "NumPoints", n, 1) && n[0] > 3) {
    for (int i = 0; i < n[0]; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "Point_%d", i);
      int p[4] = {};
      layout_->Values("audiofxrack", key, p, 2);
      shape.push_back(POINT{p[0], p[1]});
    }
  }
  // The same counters go to one module after the other, so each Create continues from where the
  // one before left them.
  RackIdCounters ids;
  for (auto& m : modules) m->Create(chain_, this, &ids);
}

void CAudioFXRack::Command(int id) {
  // Every module is offered the id, without a lookup of its owner. Ids from 60300 to 60399 go to
  // OnButton as well, while the rack's own buttons are handled in the switch.
  for (auto& m : modules) m->OnPresetCommand(id);
  if (id >= 60300 && id <= 60399)
    for (auto& m : modules) m->OnButton(id);
  switch (id) {
    case kCloseId:
    case kCancelId:
      OnCancel();
      break;
    case kOkId:
      OnOK();
      break;
    case kPlayId:
      // Stopping from here moves a cursor to where playback was; both stops
      // go through the transport's, which leaves the space key ready for
      // the next start.
      if (IsPlaying())
        TransportStopPlay(GetActiveProject(), 0);
      else
        MySpace(GetMixerVip(), 0);
      break;
    case kStopId:
      if (IsPlaying()) TransportStopPlay(GetActiveProject(), 1);
      break;
    case kTransportId:
      ToggleTransportConsole();
      // The button shows whether the console is really open after the toggle, not merely that it
      // was pressed.
      UpdateTransportButton();
      break;
    default:
      break;
  }
}

int CAudioFXRack::Fader(int id, int position) {
  for (auto& m : modules) m->OnFader(id, position);
  return 0;
}

int CAudioFXRack::Knob(int id, int position) {
  for (auto& m : modules) m->OnKnob(id, position);
  return 0;
}

int CAudioFXRack::Display(RackCtrl* sender, int index) {
  for (auto& m : modules) m->OnDisplay(sender, index);
  return 0;
}

// A result of 1 tells the window that the key is used up; with 0 the key goes on to the normal
// dialog handling.
int CAudioFXRack::Key(UINT vk) {
  switch (vk) {
    case VK_F1: {
      POINT p{};
      GetCursorPos(&p);
      if (hwnd) ScreenToClient(hwnd, &p);
      return HelpAt(p.x, p.y);
    }
    case VK_SPACE:
      MySpace(GetMixerVip(), 0);
      return 1;
    case VK_RETURN:
      if (denoiser) denoiser->CommitEdit();
      return 1;
    case VK_TAB:
      // The window moves the focus out of the length field, which commits it.
      return denoiser ? 1 : 0;
    default:
      return 0;
  }
}

CVirtualDenoiser* CAudioFXRack::DenoiserEffect() const {
  // Null when there is no denoiser module, or when its effect is absent or of another class, so
  // each caller tests the result.
  return denoiser ? dynamic_cast<CVirtualDenoiser*>(denoiser->effect) : nullptr;
}

int CAudioFXRack::HelpAt(int x, int y) {
  for (auto& m : modules)
    if (m->ShowHelpAt(x, y, 0)) return 1;
  // A point in the rack's own band belongs to no module, so the last one is asked with a flag of 1
  // and the request counts as handled whatever it finds.
  if (InRect(rackBand, x, y) && !modules.empty()) {
    modules.back()->ShowHelpAt(x, y, 1);
    return 1;
  }
  return 0;
}

// The result is stored before the dialog is ended, because RunRack prefers it to the value DoModal
// returns. Without a window only the result is kept.
void CAudioFXRack::End(int result) {
  result_ = result;
  ended_ = true;
  shown = false;
  if (hwnd) EndDialog(hwnd, result);
}

void CAudioFXRack::OnOK() {
  // Cleared first, so that a focus loss while the window goes away is not taken as an edit of the
  // length field; the window checks shown before it commits.
  shown = false;
  {
    // The lock covers the editor's commit and the state change together and is released at the
    // brace, before the dialog ends.
    CEffectLock lock;
    if (denoiser && denoiser->effect) {
      CAudioEffect* e = denoiser->effect;
      if (CVirtualDenoiser* d = DenoiserEffect()) d->CommitNoiseEditor();
      RackCtrl* power = denoiser->Find("PowerBtn");
      const WORD s = e->GetUserState();
      if (power && power->on) {
        // Switching on clears USER_OFF alone and leaves a bypass in place, while switching off
        // replaces the bypass by USER_OFF.
        if (s & USER_OFF) e->SetUserState(static_cast<WORD>(s & ~USER_OFF), 1);
      } else {
        e->SetUserState(static_cast<WORD>((s & ~USER_BYPASS) | USER_OFF), 1);
      }
    }
  }
  End(RACK_OK);
}

void CAudioFXRack::OnCancel() {
  shown = false;
  {
    CEffectLock lock;
    // Cancelling takes back the noise editor's changes, which Close alone does not do.
    if (CVirtualDenoiser* d = DenoiserEffect()) d->CancelNoiseEditor();
  }
  Close();
}

void CAudioFXRack::Close() { End(RACK_CLOSED); }

POINT CAudioFXRack::Placement(const RECT& work, int height) {
  const int y = (static_cast<int>(work.bottom - work.top) - height) / 2;
  // A window taller than the work area would get a negative y and lose its upper part off the
  // screen, so it starts at 0.
  return POINT{work.left, y < 0 ? 0 : y};
}

void CAudioFXRack::OpenHelp(DWORD context) {
  lastHelp = context;
  if (AfxGetApp()) AfxGetApp()->WinHelp(context, 1);
}

ProjektInfo* CAudioFXRack::ActiveProject() { return GetActiveProject(); }

CAudioFXRack* OpenFXRack() { return gRack; }

// ---- The window -------------------------------------------------------------------------------

namespace {

void RegisterRackTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The template has no controls; they are created in OnInitDialog, when the bands and the
    // records exist.
    host::DialogResource d = host::MakeDialogResource(kRackTemplate, "", WS_POPUP | DS_MODALFRAME | DS_SETFONT, 186, 94);
    host::RegisterDialog(nullptr, d);
  });
}

// A composite picture as the bitmap controls take it (rows stored bottom up).
std::unique_ptr<CDIB> ToDib(const RackImage& img) {
  auto dib = std::make_unique<CDIB>();
  // An empty picture or a failed Create still gives an object, just without content, so the result
  // is never null.
  if (!img.width || !img.height || !dib->Create(img.width, img.height, 3)) return dib;
  const int stride = dib->Stride();
  for (int y = 0; y < img.height; ++y)
    std::memcpy(dib->Bits() + static_cast<size_t>(img.height - 1 - y) * stride,
                &img.pixels[static_cast<size_t>(y) * img.width * 3], static_cast<size_t>(img.width) * 3);
  return dib;
}

// One control record of the rack and the bitmap control that shows it.
struct Bound {
  // The record belongs to a module or to the rack's button list and is only referred to here,
  // while the window belongs to this entry.
  RackCtrl* rec = nullptr;
  std::unique_ptr<CWnd> wnd;
  enum Kind { BUTTON, FADER, KNOB, TEXT, METER, SENSOR, CURVE, BITMAP, EDIT } kind = BUTTON;
  std::string text;  // what the window shows
  // Starts at a value that is neither 0 nor 1, so the first Sync always sees a difference and
  // draws the display.
  int drawUser = -1;
};

class CRackDialog : public CBitmapDialog {
 public:
  explicit CRackDialog(CAudioFXRack* rack) : CBitmapDialog(kRackTemplate, nullptr), rack_(rack) {}
  ~CRackDialog() override {
    // The child windows go first, while the brush and the pictures they were created with still
    // exist.
    bound_.clear();
    if (brush_) DeleteObject(brush_);
  }

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window's controls brought in line with their records.
  void Sync();
  void OpenDenoiserEditor();
  // Paints the window of a bitmap display at once.
  void Redraw(const RackCtrl* rec);
  // Set only while a preset menu is open, so that the window can pass the owner-draw messages on
  // to it.
  CDynMenu* menu = nullptr;

 private:
  void BindAll();
  void Bind(RackCtrl* rec, const char* section, POINT offset);
  // A child window of the rack at a rack rectangle.
  bool CreateChildAt(CWnd* w, const char* text, int id, const RECT& r);
  Bound* Find(CWnd* w);
  Bound* Find(int id);
  void PullEdit();
  void Placement();
  CAudioFXRack* rack_;
  std::unique_ptr<CDIB> bg_, dn_;
  CEqSkinBitmap curveSkin_;
  std::vector<Bound> bound_;
  HBRUSH brush_ = nullptr;
  CFont editFont_;
  bool built_ = false;
};

CRackDialog* gDialog = nullptr;

BOOL CRackDialog::OnInitDialog() {
  // Must come first, because the rack and its menus reach the window through this handle.
  rack_->hwnd = m_hWnd;
  SetWindowText("FX Rack");  // no caption shows it; the desktop's lists do
  bg_ = ToDib(rack_->background);
  dn_ = ToDib(rack_->pressed);
  SetBitmaps(bg_.get(), dn_.get(), 1);
  std::vector<DWORD> px(static_cast<size_t>(rack_->background.width) * rack_->background.height);
  // The picture holds blue, green and red in this order, so the bytes are read backwards to build
  // the colour value the curve's skin takes.
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = RGB(rack_->background.pixels[3 * i + 2], rack_->background.pixels[3 * i + 1], rack_->background.pixels[3 * i]);
  curveSkin_.Assign(rack_->background.width, rack_->background.height, px.data());
  // The noise editor is prepared before the modules create their controls; the current noise print
  // is selected only after Build.
  if (CVirtualDenoiser* d = rack_->DenoiserEffect()) d->InitNoiseEditor();
  const BOOL result = CBitmapDialog::OnInitDialog();
  // The first show: the rack's and the modules' controls.
  rack_->Build();
  if (CVirtualDenoiser* d = rack_->DenoiserEffect()) d->SelectCurrentNoisePrint();
  BindAll();
  // The skin's outline of the window, when it gives one.
  if (rack_->shape.size() > 3) {
    HRGN region = CreatePolygonRgn(rack_->shape.data(), static_cast<int>(rack_->shape.size()), WINDING);
    // The system owns the region once SetWindowRgn succeeds, so it is deleted here only when that
    // call fails.
    if (region && !SetWindowRgn(m_hWnd, region, TRUE)) DeleteObject(region);
  }
  brush_ = CreateSolidBrush(rack_->denoiser ? rack_->denoiser->lengthBg : RGB(0, 0, 0));
  Placement();
  UpdateTransportButton();
  // The playing denoiser's spectra, taken from its blocks on a timer, go
  // over the noise print of the denoiser's display.
  if (CVirtualDenoiser* d = rack_->DenoiserEffect())
    if (CDSP1* editor = d->FindNoiseEditor()) {
      editor->m_LiveShown = false;
      OpenDisplaySpectrumFeed(editor->m_Context);
      SetTimer(kLiveSpectraTimer, 30, nullptr);
    }
  // Sync returns at once while this is false, so it must be set before the first call.
  built_ = true;
  Sync();
  return result;
}

// The denoiser's editor over the rack; the module shows what it changed and
// the rack's live spectra go on afterwards.
void CRackDialog::OpenDenoiserEditor() {
  CVirtualDenoiser* d = rack_->DenoiserEffect();
  CDSP1* editor = d ? d->FindNoiseEditor() : nullptr;
  if (!editor) return;
  if (!editor->m_Project) editor->m_Project = g_CurrentProject;
  // The result of KillTimer tells whether the live display was running. Its feed is closed while
  // the editor is open and started again afterwards only if it ran before.
  const bool live = KillTimer(kLiveSpectraTimer) != 0;
  if (live) CloseDisplaySpectrumFeed();
  editor->DoModal();
  if (live) {
    editor->m_LiveShown = false;
    OpenDisplaySpectrumFeed(editor->m_Context);
    SetTimer(kLiveSpectraTimer, 30, nullptr);
  }
  // The editor may have changed the effect, so the module reads it again before Sync shows the
  // records.
  if (rack_->denoiser) rack_->denoiser->UpdateFromEffect();
  Sync();
  RedrawDenoiserSpectrum();
}

void CRackDialog::Placement() {
  // The whole primary screen stands in if the work area cannot be read.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  CRect r;
  GetWindowRect(&r);
  const POINT at = CAudioFXRack::Placement(work, r.Height());
  SetWindowPos(nullptr, at.x, at.y, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOSIZE);
}

void CRackDialog::BindAll() {
  bound_.reserve(256);
  for (auto& m : rack_->modules)
    for (RackCtrl* c : m->Controls()) Bind(c, m->section().c_str(), POINT{m->dx, m->dy});
  for (RackCtrl& b : rack_->buttons) Bind(&b, "audiofxrack", POINT{rack_->offX, rack_->offY});
}

// Creates the window that fits the record's kind and keeps it only if creation succeeded.
// Otherwise the local entry deletes the object on return, and Sync and the message handler never
// meet a half-made control.
void CRackDialog::Bind(RackCtrl* c, const char* section, POINT off) {
  if (!c->placed) return;
  Bound b;
  b.rec = c;
  const char* e = c->element.c_str();
  bool ok = false;
  switch (c->kind) {
    case RACK_BUTTON:
    case RACK_TOGGLE: {
      auto* w = new RL_UniButton;
      b.wnd.reset(w);
      ok = CreateUniButtonFromSurface(w, e, c->id, c->kind == RACK_TOGGLE ? UNIBUTTON_TOGGLE : 0, nullptr, this, section,
                                      bg_.get(), dn_.get(), &off);
      b.kind = Bound::BUTTON;
      break;
    }
    case RACK_FADER: {
      auto* w = new RL_Fader;
      b.wnd.reset(w);
      ok = CreateFaderFromSurface(w, e, c->id, c->maximum, c->neutral, c->position, c->thumbWidth, c->thumbHeight,
                                  c->flags, this, section, bg_.get(), dn_.get(), &off);
      b.kind = Bound::FADER;
      break;
    }
    case RACK_KNOB: {
      auto* w = new CRellKnob;
      b.wnd.reset(w);
      ok = CreateKnobFromSurface(w, e, c->id, c->neutral, this, section, bg_.get(), &off);
      if (ok) {
        // The create function takes only the neutral position, so range, flags and value follow
        // here, and only for a knob that exists.
        w->max = c->maximum;
        w->flags |= c->flags;
        w->SetValue(c->position);
      }
      b.kind = Bound::KNOB;
      break;
    }
    case RACK_TEXT: {
      auto* w = new RL_Static;
      b.wnd.reset(w);
      // For a text record the flags field holds the text colour. The text with id 60099 is
      // left-aligned, the others are centred.
      ok = CreateStaticFromSurface(w, e, c->id, c->text.c_str(), 12, static_cast<COLORREF>(c->flags),
                                   c->id == 60099 ? SS_LEFT : SS_CENTER, 0, this, section, bg_.get(), &off);
      b.text = c->text;
      b.kind = Bound::TEXT;
      break;
    }
    case RACK_METER: {
      auto* w = new RL_PeakMeterCtrl;
      b.wnd.reset(w);
      ok = CreatePeakMeterFromSurface(w, e, c->id, c->maximum, c->flags, this, section, bg_.get(), dn_.get(), &off);
      b.kind = Bound::METER;
      break;
    }
    case RACK_DISPLAY: {
      const RECT& r = c->rect;
      if (c->display == RACK_CURVE) {
        auto* w = new CGraphicEQCtrl;
        b.wnd.reset(w);
        ok = CreateChildAt(w, "pippo", c->id, r);
        if (ok) {
          w->Setup(&curveSkin_, rack_, r.left, r.top, r.right, r.bottom, static_cast<int>(c->points.size()),
                   RGB(240, 240, 240));
          // The points stand 30 apart starting at 23, so the fourth one (i = 3) is at 113.
          for (size_t i = 0; i < c->points.size(); ++i)
            w->SetPoint(static_cast<int>(i), 23 + 30 * static_cast<int>(i), 0, 240, c->points[i]);
        }
        b.kind = Bound::CURVE;
      } else if (c->display == RACK_BITMAP) {
        auto* w = new CUserBitmapCtrl;
        b.wnd.reset(w);
        // Only the enhancer's stereo display and the denoiser's spectrum view have a drawing
        // function; another bitmap display keeps null.
        UserDrawFn draw = nullptr;
        DWORD style = SS_CENTER;
        if (rack_->enhancer && c == rack_->enhancer->display) draw = DrawRackStereoDisplay;
        // The denoiser's print view reports a double click: it opens the denoiser's editor.
        if (rack_->denoiser && c == rack_->denoiser->Find("SpectrumDisplay")) draw = DrawDenoiserSpectrum, style |= SS_NOTIFY;
        ok = CreateUserBitmapCtrlFromSurface(w, e, c->id, draw, nullptr, nullptr, "", 12, RGB(255, 255, 0), style,
                                             0, this, section, bg_.get(), &off, nullptr);
        b.kind = Bound::BITMAP;
      } else {
        auto* w = new CDualRingCtrl;
        b.wnd.reset(w);
        ok = CreateChildAt(w, "", c->id, r);
        if (ok) {
          w->SetImages(bg_.get(), dn_.get(), r.left, r.top, r.right, r.bottom, RGB(240, 240, 240));
          w->SetXRange(0, 240, 120);
          w->SetYRange(0, 240, 120);
        }
        b.kind = Bound::SENSOR;
      }
      break;
    }
    case RACK_EDIT: {
      auto* w = new CEdit;
      b.wnd.reset(w);
      const RECT& r = c->rect;
      ok = w->Create(WS_CHILD | WS_VISIBLE | ES_CENTER | ES_AUTOHSCROLL,
                     CRect(r.left - SkinBorder, r.top - SkinBorder, r.right - SkinBorder, r.bottom - SkinBorder), this,
                     static_cast<UINT>(c->id));
      if (ok && rack_->denoiser) {
        // The font is a member because the control only refers to it and needs it for as long as
        // it is shown.
        editFont_.CreateFont(-rack_->denoiser->lengthHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                             FF_SWISS, nullptr);
        w->SetFont(&editFont_);
      }
      b.kind = Bound::EDIT;
      break;
    }
  }
  if (ok) bound_.push_back(std::move(b));
}

bool CRackDialog::CreateChildAt(CWnd* w, const char* text, int id, const RECT& r) {
  // The class asks for double clicks, which Windows otherwise does not deliver. The window starts
  // one pixel in size and is moved to its place below.
  if (!w->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), text, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, m_hWnd,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
    return false;
  // Skin rectangles count from the window's outer corner, its frame included.
  w->MoveWindow(r.left - SkinBorder, r.top - SkinBorder, r.right - r.left, r.bottom - r.top, FALSE);
  return true;
}

Bound* CRackDialog::Find(CWnd* w) {
  for (Bound& b : bound_)
    if (b.wnd.get() == w) return &b;
  return nullptr;
}

Bound* CRackDialog::Find(int id) {
  for (Bound& b : bound_)
    if (b.rec->id == id) return &b;
  return nullptr;
}

// Copies typed text into the record. The cached text is set as well, so the next Sync finds no
// difference and does not rewrite the field while the user is typing.
void CRackDialog::PullEdit() {
  for (Bound& b : bound_)
    if (b.kind == Bound::EDIT) {
      CString t;
      b.wnd->GetWindowText(t);
      b.rec->text = static_cast<const char*>(t);
      b.text = b.rec->text;
    }
}

// Runs after each event and each level update. Buttons, faders, knobs, texts and curve points are
// therefore touched only where they differ from the record.
void CRackDialog::Sync() {
  if (!built_) return;
  for (Bound& b : bound_) {
    RackCtrl* c = b.rec;
    CWnd* w = b.wnd.get();
    if (!w->GetSafeHwnd()) continue;
    switch (b.kind) {
      case Bound::BUTTON: {
        auto* u = static_cast<RL_UniButton*>(w);
        // Only toggles have a state to carry over; a plain button is left alone.
        if (c->kind == RACK_TOGGLE && u->GetCheck() != (c->on ? 1 : 0)) u->SetCheck(c->on ? 1 : 0);
        break;
      }
      case Bound::FADER: {
        auto* f = static_cast<RL_Fader*>(w);
        if (f->GetPos() != c->position) f->SetPos(c->position);
        break;
      }
      case Bound::KNOB: {
        auto* k = static_cast<CRellKnob*>(w);
        if (k->GetValue() != c->position) k->SetValue(c->position);
        break;
      }
      case Bound::TEXT:
        if (b.text != c->text) static_cast<RL_Static*>(w)->SetText(c->text.c_str()), b.text = c->text;
        break;
      case Bound::METER:
        static_cast<RL_PeakMeterCtrl*>(w)->SetLevel(c->position);
        break;
      case Bound::SENSOR: {
        auto* d = static_cast<CDualRingCtrl*>(w);
        if (c->visible != (d->visible != 0)) c->visible ? d->Show() : d->Hide();
        d->SetX(c->x);
        d->SetY(c->y);
        break;
      }
      case Bound::CURVE: {
        auto* g = static_cast<CGraphicEQCtrl*>(w);
        if (c->enabled != (g->IsEnabled() != 0)) c->enabled ? g->Enable() : g->Disable();
        const bool was = g->IsEnabled() != 0;
        // The values are set while the curve is enabled, and a disabled curve is disabled again
        // afterwards.
        if (!was) g->Enable();
        for (size_t i = 0; i < c->points.size(); ++i)
          if (g->GetValue(static_cast<int>(i)) != c->points[i]) g->SetValue(static_cast<int>(i), c->points[i]);
        if (!was) g->Disable();
        break;
      }
      case Bound::BITMAP: {
        auto* u = static_cast<CUserBitmapCtrl*>(w);
        if (b.drawUser != (c->drawUser ? 1 : 0)) {
          b.drawUser = c->drawUser ? 1 : 0;
          u->drawUser = b.drawUser;
          u->Redraw();
        }
        break;
      }
      case Bound::EDIT: {
        auto* e = static_cast<CEdit*>(w);
        if (b.text != c->text) e->SetWindowText(c->text.c_str()), b.text = c->text;
        // For the edit field the record's on flag means read-only.
        e->SetReadOnly(c->on ? TRUE : FALSE);
        break;
      }
    }
    // Ring displays are left out here; Sync controls them through visible instead.
    if (b.kind != Bound::SENSOR && (w->IsWindowEnabled() != 0) != c->enabled) w->EnableWindow(c->enabled ? TRUE : FALSE);
  }
}

LRESULT CRackDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CAudioFXRack* rack = rack_;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDCANCEL) {
        rack->OnCancel();
        return 0;
      }
      if (id == IDOK) {
        PullEdit();
        rack->Key(VK_RETURN);  // Enter commits a typed length, it does not close
        Sync();
        return 0;
      }
      // The spectrum view uses up all its notifications here; only a double click does something.
      if (RackCtrl* view = rack->denoiser ? rack->denoiser->Find("SpectrumDisplay") : nullptr; view && id == view->id) {
        if (code == STN_DBLCLK) OpenDenoiserEditor();
        return 0;
      }
      if (code == EN_KILLFOCUS) {
        if (rack->shown && id == 60699 && rack->denoiser) {
          PullEdit();
          rack->denoiser->CommitEdit();
          Sync();
        }
        return 0;
      }
      // Buttons report clicks and repeats with code 0; the rest of their
      // codes (pressed, released, double and right clicks) do nothing here.
      if (code != 0) return 0;
      // The typed length is fetched before the command runs, so the modules do not work with an
      // old text.
      PullEdit();
      // The window has already changed its check mark, so the record must follow before the
      // command. Otherwise Sync would set the button back to its old state.
      if (Bound* b = Find(id))
        if (b->kind == Bound::BUTTON && b->rec->kind == RACK_TOGGLE)
          b->rec->on = static_cast<RL_UniButton*>(b->wnd.get())->GetCheck() == 1 ? 1 : 0;
      rack->Command(id);
      if (!rack->ended()) Sync();
      return 0;
    }
    case WM_FADER_HCHANGE:
    case WM_FADER_VCHANGE:
    case WM_KNOB_CHANGE: {
      // The position is stored first and then reported. A module may correct it in the record, and
      // Sync moves the control to the corrected place.
      if (Bound* b = Find(static_cast<int>(wParam))) b->rec->position = static_cast<int>(lParam);
      message == WM_KNOB_CHANGE ? rack->Knob(static_cast<int>(wParam), static_cast<int>(lParam))
                                : rack->Fader(static_cast<int>(wParam), static_cast<int>(lParam));
      Sync();
      return 0;
    }
    case WM_DUALRING_CHANGE: {
      // Here wParam carries the window object and not an id. It is only compared with the bound
      // windows, so an unknown pointer is ignored without being read.
      Bound* b = Find(reinterpret_cast<CWnd*>(wParam));
      if (!b) return 0;
      const int index = static_cast<int>(lParam);
      if (b->kind == Bound::SENSOR) {
        auto* d = static_cast<CDualRingCtrl*>(b->wnd.get());
        b->rec->x = d->GetX(), b->rec->y = d->GetY();
      } else if (b->kind == Bound::CURVE) {
        auto* g = static_cast<CGraphicEQCtrl*>(b->wnd.get());
        for (size_t i = 0; i < b->rec->points.size(); ++i) b->rec->points[i] = g->GetValue(static_cast<int>(i));
      }
      rack->Display(b->rec, index);
      Sync();
      return 0;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
      if (item && item->CtlType == ODT_MENU && menu) {
        menu->MeasureItem(item);
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      if (item && item->CtlType == ODT_MENU && menu) {
        menu->DrawItem(item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // An edit control that is read-only or disabled asks with WM_CTLCOLORSTATIC, which is why
      // that message selects the disabled colour for the length field.
      if (rack->denoiser && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, 60699)) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, message == WM_CTLCOLOREDIT ? rack->denoiser->lengthColour : rack->denoiser->lengthDisabled);
        ::SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(brush_);
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_TAB && rack->denoiser) {
        // Leaving the length field commits it (on losing the focus).
        Bound* field = Find(60699);
        // The focus moves to the preset text if it has a window, else to the rack. With a denoiser
        // present Tab ends here in either case.
        if (field && ::GetFocus() == field->wnd->m_hWnd) {
          if (Bound* t = rack->denoiser->presetText ? Find(rack->denoiser->presetText->id) : nullptr)
            t->wnd->SetFocus();
          else
            SetFocus();
        }
        return 0;
      }
      PullEdit();
      if (rack->Key(static_cast<UINT>(wParam))) {
        if (!rack->ended()) Sync();
        return 0;
      }
      break;
    case WM_HELP:
      rack->Key(VK_F1);
      return TRUE;
    case WM_TIMER:
      if (wParam == kLiveSpectraTimer) {
        CVirtualDenoiser* d = rack->DenoiserEffect();
        CDSP1* editor = d ? d->FindNoiseEditor() : nullptr;
        // The display is redrawn only when new spectra were taken, not on each tick.
        if (editor && editor->TakeLiveSpectra()) RedrawDenoiserSpectrum();
        return 0;
      }
      break;
    case WM_CLOSE:
      rack->Close();
      return 0;
    case WM_DESTROY:
      // The feed is open exactly as long as the timer runs, so a timer that was really stopped
      // means the feed must be closed too.
      if (KillTimer(kLiveSpectraTimer)) CloseDisplaySpectrumFeed();
      rack->shown = false;
      // Without the handle, a later End or CloseFXRack only records the result and sends nothing
      // to a window that is gone.
      rack->hwnd = nullptr;
      built_ = false;
      break;
    default:
      break;
  }
  return CBitmapDialog::WindowProc(message, wParam, lParam);
}

void SyncFXRackWindow() {
  if (gDialog) gDialog->Sync();
}

void CRackDialog::Redraw(const RackCtrl* rec) {
  for (Bound& b : bound_)
    if (b.rec == rec && b.kind == Bound::BITMAP) static_cast<CUserBitmapCtrl*>(b.wnd.get())->Redraw();
}

}  // namespace

// Shows a module's presets as a popup and sends the choice to the rack window as an ordinary
// command, which Command passes on to OnPresetCommand.
void CAudioFXRack::TrackPresetMenu(CAudioFXModule* module, int firstEntry, const RackCtrl* at, bool leftAligned) {
  if (!module || !hwnd || module->menuNames.empty()) return;
  // The owner-drawn popup in the module's preset look.
  CDynMenu menu;
  menu.CreatePopupMenu();
  menu.SetBkColours(module->menuBg, module->menuBgSel);
  menu.SetTextColours(module->menuFg, module->menuFgSel);
  menu.SetFontHeights(module->menuHeight, module->menuHeightSel);
  // The ids run on from the module's first preset: with firstPreset 100 and firstEntry 5 the third
  // name gets 107.
  for (size_t i = 0; i < module->menuNames.size(); ++i)
    menu.AppendItem(static_cast<int>(i) == module->menuChecked ? MF_CHECKED : 0,
                    static_cast<UINT>(module->firstPreset() + firstEntry + static_cast<int>(i)),
                    module->menuNames[i].c_str());
  POINT p{};
  if (at && at->placed) {
    // The preset button's lower corner, the window's frame taken off.
    p = POINT{(leftAligned ? at->rect.left : at->rect.right) - SkinBorder, at->rect.bottom - SkinBorder};
    ClientToScreen(hwnd, &p);
  } else {
    GetCursorPos(&p);
  }
  // A right-aligned menu at a button near the screen's left edge would
  // reach past it: it is moved right until it fits, as far as it is wide.
  if (!leftAligned) {
    UINT width = 0;
    for (size_t i = 0; i < module->menuNames.size(); ++i) {
      // The menu is not on screen yet, so each name is measured by hand through the routine that
      // serves the owner-draw message.
      MEASUREITEMSTRUCT item{ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(module->menuNames[i].c_str())};
      menu.MeasureItem(&item);
      width = std::max(width, item.itemWidth);
    }
    const int need = static_cast<int>(width) + 2 * GetSystemMetrics(SM_CXMENUCHECK) + 8;
    p.x = std::max<LONG>(p.x, need);
  }
  // Windows sends the measure and draw messages while TrackPopupMenu runs, so the pointer is set
  // just for that time and cleared before the local menu is destroyed.
  if (gDialog) gDialog->menu = &menu;
  // TPM_RETURNCMD makes the call return the chosen id instead of sending it; 0 means the menu was
  // dismissed.
  const UINT chosen = ::TrackPopupMenu(menu.m_hMenu,
                                       TPM_RIGHTBUTTON | TPM_RETURNCMD | (leftAligned ? TPM_LEFTALIGN : TPM_RIGHTALIGN),
                                       p.x, p.y, 0, hwnd, nullptr);
  if (gDialog) gDialog->menu = nullptr;
  menu.DestroyMenu();
  if (chosen) ::SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

namespace {

int RunRack(const CModuleList* list, CAudioEffChain** slot) {
  // A second request while the rack is open closes it, so the same command can be used to open and
  // to close.
  if (gRack) {
    CloseFXRack();
    return RACK_ALREADY_OPEN;
  }
  EnterModalState modal;
  CAudioFXRack rack(list, slot, GetBitmapFolder());
  gRack = &rack;
  if (!rack.BitmapsLoaded()) {
    MessageBox(GetMainFrameWindow(), "Unable to load FXRack bitmaps.", "", MB_OK);
    gRack = nullptr;
    return RACK_CLOSED;
  }
  rack.modal = true;
  RegisterRackTemplate();
  // Declared after the rack and therefore destroyed before it, which the dialog needs because its
  // entries refer to the rack's records.
  CRackDialog dialog(&rack);
  gDialog = &dialog;
  const INT_PTR r = dialog.DoModal();
  gDialog = nullptr;
  gRack = nullptr;
  // A rack ended through End supplies its own result; the dialog's return value counts only when
  // it closed in another way.
  if (rack.ended()) return rack.result();
  return r == RACK_OK ? RACK_OK : RACK_CLOSED;
}

int Run(const CModuleList* list, CAudioEffChain** slot, int modal) {
  // Both values are recorded before the preset result is looked at, so they are there even when no
  // rack opens. The modal value is only recorded; RunRack is modal in either case.
  gLastModules = list ? list->Count() : 0;
  gLastModal = modal;
  if (gTestResult >= 0) return gTestResult;
  return RunRack(list, slot);
}

}  // namespace

int RunFXRackModal(const CModuleList* list, CAudioEffChain** slot) { return Run(list, slot, 1); }

int OpenFXRackModule(CAudioEffChain** slot, TModuleID id, int run) {
  CModuleList list;
  list.Add(id);
  return Run(&list, slot, run);
}

int OpenDenoiserRack(CAudioEffChain** slot) { return OpenFXRackModule(slot, MODULE_DENOISER, 1); }
int OpenDehisserRack(CAudioEffChain** slot) { return OpenFXRackModule(slot, MODULE_DEHISSER, 1); }

int RunFXRackModal(const CModuleList* list, CAudioEffChain* chain) {
  // A local slot stands in for the caller's. It lives until the modal run returns, and a change to
  // it does not reach the caller.
  CAudioEffChain* slot = chain;
  return RunFXRackModal(list, &slot);
}

int OpenFXRackModule(CAudioEffChain* chain, TModuleID id, int run) {
  CAudioEffChain* slot = chain;
  return OpenFXRackModule(&slot, id, run);
}

void ShowFXRack(const CModuleList* list, CAudioEffChain* chain) { RunFXRackModal(list, chain); }

int NotifyFXRack(WPARAM playing, LPARAM value) {
  if (!gRack) return 0;
  // The list is empty until Build has run, hence the size check. The return value is the number of
  // modules notified, 0 without a rack.
  if (gRack->buttons.size() > 2) gRack->buttons[2].on = playing ? 1 : 0;
  for (auto& m : gRack->modules) m->OnNotify(static_cast<int>(playing), static_cast<int>(value));
  SyncFXRackWindow();
  return static_cast<int>(gRack->modules.size());
}

void UpdateFXRackMeters() {
  if (!gRack) return;
  for (auto& m : gRack->modules) m->UpdateMeters();
  SyncFXRackWindow();
}

void SetFXRackLevels(float left, float right, float leftPeak, float rightPeak, int, int) {
  if (!gRack) return;
  for (auto& m : gRack->modules) m->SetLevels(left, right, leftPeak, rightPeak);
  SyncFXRackWindow();
}

RackCtrl* GetStereoMeterDisplay() { return gRack && gRack->enhancer ? gRack->enhancer->display : nullptr; }

RackCtrl* GetDenoiserSpectrumDisplay() {
  return gRack && gRack->denoiser ? gRack->denoiser->Find("SpectrumDisplay") : nullptr;
}

TDenoiseEngine* GetDenoiserSpectrumData() {
  if (!gRack || !gRack->denoiser || !gRack->denoiser->effect) return nullptr;
  TDenoiseEngine* engine = nullptr;
  // The effect hands out its engine through a text property: the address of the local pointer
  // travels as the text argument. If the effect does not fill it in, the result stays null.
  gRack->denoiser->effect->SetTextProperty(3, reinterpret_cast<const char*>(&engine));
  return engine;
}

void RedrawDenoiserSpectrum() {
  if (RackCtrl* c = GetDenoiserSpectrumDisplay()) RedrawFXRackControl(c);
}

void RedrawFXRackControl(const RackCtrl* control) {
  if (gRack && gDialog && control) gDialog->Redraw(control);
}

int IsFXRackShown() { return gRack && gRack->shown ? 1 : 0; }

void CloseFXRack() {
  if (!gRack) return;
  if (gRack->hwnd)
    PostMessage(gRack->hwnd, WM_CLOSE, 0, 0);
  else
    gRack->Close();
}

void UpdateTransportButton() {
  if (!gRack || !gRack->shown || gRack->buttons.size() < 5) return;
  // Changes only the record; the window shows it at the next Sync.
  gRack->buttons[4].on = IsTransportOpen();
}

namespace trelvo::test {
void SetFxRackResult(int result) {
  // A negative value lets the real rack open again. The recorded values are reset too, so they
  // describe only calls made from now on.
  gTestResult = result;
  gLastModules = -1;
  gLastModal = 0;
}
LONG LastFxRackModules() { return gLastModules; }
int LastFxRackModal() { return gLastModal; }
}  // namespace trelvo::test
