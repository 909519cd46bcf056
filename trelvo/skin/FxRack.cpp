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
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/store/Locks.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinFiles.h"

namespace {

constexpr int kRackTemplate = 900;
constexpr UINT_PTR kPlayStateTimer = 60210;
constexpr int kCloseId = 60203, kCancelId = 60204, kOkId = 60205, kPlayId = 60206, kStopId = 60207,
              kTransportId = 60208;

int gTestResult = -1;
LONG gLastModules = -1;
int gLastModal = 0;
CAudioFXRack* gRack = nullptr;

bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// ---- Module lists -----------------------------------------------------------------------------

struct CModuleList::Impl {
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
  if (!buffer[0]) return false;
  const char* p = buffer;
  for (int i = 0; i < count; ++i) {
    v[i] = static_cast<int>(std::strtol(p, nullptr, 10));
    const char* comma = std::strchr(p, ',');
    if (!comma) {
      for (int j = i + 1; j < count; ++j) v[j] = 0;
      break;
    }
    p = comma + 1;
  }
  // Rectangles move by the section's offset.
  if (count == 4 && v[3] > 0 && std::strcmp(key, "SectionOffset") != 0) {
    int o[4] = {};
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

bool RackImage::Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> file;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && file.size() < (64u << 20)) file.insert(file.end(), chunk, chunk + n);
  std::fclose(f);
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
  if (bits != 24 || w <= 0 || w > 8192 || h == 0 || h > 8192 || h < -8192 || u32(30) != 0) return false;
  const int rows = h < 0 ? -h : h;
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  if (offset > file.size() || file.size() - offset < stride * rows) return false;
  width = w, height = rows;
  pixels.assign(static_cast<size_t>(w) * 3 * rows, 0);
  for (int y = 0; y < rows; ++y) {
    const int src = h > 0 ? rows - 1 - y : y;
    std::memcpy(&pixels[static_cast<size_t>(y) * w * 3], &file[offset + stride * src], static_cast<size_t>(w) * 3);
  }
  return true;
}

RackImage RackImage::Cut(const RECT& r) const {
  RackImage out;
  const int l = std::clamp<int>(r.left, 0, width), t = std::clamp<int>(r.top, 0, height);
  const int rr = std::clamp<int>(r.right, l, width), b = std::clamp<int>(r.bottom, t, height);
  out.width = rr - l, out.height = b - t;
  out.pixels.resize(static_cast<size_t>(out.width) * 3 * out.height);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width * 3], &pixels[(static_cast<size_t>(t + y) * width + l) * 3],
                static_cast<size_t>(out.width) * 3);
  return out;
}

void RackImage::Append(const RackImage& below) {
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
  chain_ = slot ? *slot : nullptr;
  if (layout) {
    layout_ = layout;
  } else {
    ownLayout_ = std::make_unique<SurfaceLayout>(folder + "Surface.ini");
    layout_ = ownLayout_.get();
  }
  loaded_ = bg_.Load(folder + "FXRack_bg.bmp") && dn_.Load(folder + "FXRack_dn.bmp");
  if (!loaded_) return;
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
  rackBand = AppendBand("audiofxrack", &offX, &offY);
}

CAudioFXRack::~CAudioFXRack() {
  if (gRack == this) gRack = nullptr;
}

RECT CAudioFXRack::AppendBand(const char* section, int* dx, int* dy) {
  int v[4];
  if (!layout_ || !layout_->Values(section, "border", v, 4)) return RECT{};
  RECT r{v[0], v[1], v[2], v[3]};
  if (background.width && background.width != r.right - r.left) r.left = 0, r.right = background.width;
  const RackImage piece = bg_.Cut(r), piecePressed = dn_.Cut(r);
  const int b = background.height;
  *dx = 0 - r.left;
  *dy = b - r.top;
  background.Append(piece);
  pressed.Append(piecePressed);
  return RECT{0, b, piece.width, b + piece.height};
}

void CAudioFXRack::Build() {
  if (shown) return;
  shown = true;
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
  if (layout_ && layout_->Values("audiofxrack", "NumPoints", n, 1) && n[0] > 3) {
    for (int i = 0; i < n[0]; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "Point_%d", i);
      int p[4] = {};
      layout_->Values("audiofxrack", key, p, 2);
      shape.push_back(POINT{p[0], p[1]});
    }
  }
  RackIdCounters ids;
  for (auto& m : modules) m->Create(chain_, this, &ids);
}

void CAudioFXRack::Command(int id) {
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
      // Stopping from here moves the cursor to where playback was.
      if (IsPlaying())
        StopAtPlayPosition(GetActiveProject());
      else
        MySpace(GetMixerVip(), 0);
      break;
    case kStopId:
      if (IsPlaying()) StopPlayback(0);
      break;
    case kTransportId:
      // There is no transport console in this build to open.
      for (RackCtrl& b : buttons)
        if (b.id == kTransportId) b.on = 0;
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
      if (!denoiser) return 0;
      // Leaving the length field commits what was typed.
      FocusLength(false);
      denoiser->CommitEdit();
      return 1;
    default:
      return 0;
  }
}

void CAudioFXRack::FocusLength(bool focus) {
  if (!denoiser || !denoiser->lengthField) return;
  RackCtrl* f = denoiser->lengthField;
  const bool editable = focus && f->enabled && !f->on;
  if (lengthFocused && !editable) denoiser->CommitEdit();
  lengthFocused = editable;
}

int CAudioFXRack::Char(UINT ch) {
  if (!lengthFocused || !denoiser || !denoiser->lengthField) return 0;
  std::string& t = denoiser->lengthField->text;
  if (ch == VK_BACK) {
    if (!t.empty()) t.pop_back();
  } else if (ch >= 32 && ch < 127 && t.size() < 12) {
    t.push_back(static_cast<char>(ch));
  }
  return 1;
}

int CAudioFXRack::HelpAt(int x, int y) {
  for (auto& m : modules)
    if (m->ShowHelpAt(x, y, 0)) return 1;
  if (InRect(rackBand, x, y) && !modules.empty()) {
    modules.back()->ShowHelpAt(x, y, 1);
    return 1;
  }
  return 0;
}

void CAudioFXRack::End(int result) {
  result_ = result;
  ended_ = true;
  shown = false;
  if (hwnd) EndDialog(hwnd, result);
}

void CAudioFXRack::OnOK() {
  shown = false;
  {
    CEffectLock lock;
    if (denoiser && denoiser->effect) {
      CAudioEffect* e = denoiser->effect;
      RackCtrl* power = denoiser->Find("PowerBtn");
      const WORD s = e->GetUserState();
      if (power && power->on) {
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
  Close();
}

void CAudioFXRack::Close() { End(RACK_CLOSED); }

POINT CAudioFXRack::Placement(const RECT& work, int height) {
  const int y = (static_cast<int>(work.bottom - work.top) - height) / 2;
  return POINT{work.left, y < 0 ? 0 : y};
}

void CAudioFXRack::TrackPresetMenu(CAudioFXModule* module, int firstEntry) {
  if (!module || !hwnd || module->menuNames.empty()) return;
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < module->menuNames.size(); ++i)
    AppendMenu(menu, MF_STRING | (static_cast<int>(i) == module->menuChecked ? MF_CHECKED : 0),
               static_cast<UINT_PTR>(module->firstPreset() + firstEntry + static_cast<int>(i)),
               module->menuNames[i].c_str());
  POINT p{};
  GetCursorPos(&p);
  const UINT chosen = TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
  if (chosen) Command(static_cast<int>(chosen));
}

void CAudioFXRack::OpenHelp(DWORD context) {
  lastHelp = context;
  if (AfxGetApp()) AfxGetApp()->WinHelp(context, 1);
}

ProjektInfo* CAudioFXRack::ActiveProject() { return GetActiveProject(); }

CAudioFXRack* OpenFXRack() { return gRack; }

// ---- The window -------------------------------------------------------------------------------

namespace {

struct Drag {
  CAudioFXModule* module = nullptr;
  RackCtrl* ctrl = nullptr;
  int startY = 0, startPos = 0;
};
Drag gDrag;

void RegisterRackTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(kRackTemplate, "", WS_POPUP | DS_MODALFRAME | DS_SETFONT, 186, 94);
    host::RegisterDialog(nullptr, d);
  });
}

void Blit(HDC dc, const RackImage& img, int x, int y, const RECT& src) {
  if (!img.width || src.right <= src.left || src.bottom <= src.top) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = img.width;
  info.bmiHeader.biHeight = -img.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows padded to four bytes as the device expects.
  const size_t stride = (static_cast<size_t>(img.width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows(stride * img.height);
  for (int r = 0; r < img.height; ++r)
    std::memcpy(&rows[stride * r], &img.pixels[static_cast<size_t>(r) * img.width * 3], static_cast<size_t>(img.width) * 3);
  StretchDIBits(dc, x, y, src.right - src.left, src.bottom - src.top, src.left, src.top, src.right - src.left,
                src.bottom - src.top, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

int FaderPosAt(const RackCtrl& c, int x, int y) {
  const int range = c.maximum - c.minimum;
  double t;
  if (c.flags & 1)
    t = (x - c.rect.left) / static_cast<double>(std::max<LONG>(1, c.rect.right - c.rect.left - 1));
  else
    t = (c.rect.bottom - 1 - y) / static_cast<double>(std::max<LONG>(1, c.rect.bottom - c.rect.top - 1));
  return std::clamp(c.minimum + static_cast<int>(t * range + 0.5), c.minimum, c.maximum);
}

void PaintControl(HDC dc, CAudioFXRack* rack, const RackCtrl& c) {
  if (!c.placed || !c.visible) return;
  const RECT& r = c.rect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  switch (c.kind) {
    case RACK_TOGGLE:
    case RACK_BUTTON:
      if (c.on) Blit(dc, rack->pressed, r.left, r.top, r);
      break;
    case RACK_FADER: {
      const double t = (c.position - c.minimum) / static_cast<double>(std::max(1, c.maximum - c.minimum));
      HBRUSH thumb = CreateSolidBrush(RGB(230, 230, 230));
      RECT k;
      if (c.flags & 1) {
        const int x = r.left + static_cast<int>(t * (w - 1));
        k = RECT{x - 3, r.top, x + 4, r.bottom};
      } else {
        const int y = r.bottom - 1 - static_cast<int>(t * (h - 1));
        k = RECT{r.left, y - 3, r.right, y + 4};
      }
      FillRect(dc, &k, thumb);
      DeleteObject(thumb);
      break;
    }
    case RACK_KNOB: {
      const double t = (c.position - c.minimum) / static_cast<double>(std::max(1, c.maximum - c.minimum));
      const double a = (225.0 - t * 270.0) * 3.14159265358979 / 180.0;
      const int cx = r.left + w / 2, cy = r.top + h / 2, len = std::max(2, std::min(w, h) / 2 - 3);
      HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 0));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, cx, cy, nullptr);
      LineTo(dc, cx + static_cast<int>(len * std::cos(a)), cy - static_cast<int>(len * std::sin(a)));
      SelectObject(dc, old);
      DeleteObject(pen);
      break;
    }
    case RACK_METER: {
      const double t = std::clamp(c.position / static_cast<double>(std::max(1, c.maximum)), 0.0, 1.0);
      HBRUSH bar = CreateSolidBrush(RGB(0, 220, 0));
      RECT b = (c.flags & 3) ? RECT{r.left, r.top, r.left + static_cast<int>(t * w), r.bottom}
                             : RECT{r.left, r.bottom - static_cast<int>(t * h), r.right, r.bottom};
      FillRect(dc, &b, bar);
      DeleteObject(bar);
      break;
    }
    case RACK_TEXT:
    case RACK_EDIT: {
      if (c.kind == RACK_EDIT && rack->lengthFocused) {
        HBRUSH frame = CreateSolidBrush(RGB(255, 255, 0));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
      }
      if (c.text.empty()) break;
      SetBkMode(dc, TRANSPARENT);
      if (c.kind == RACK_EDIT && rack->denoiser)
        SetTextColor(dc, c.on ? rack->denoiser->lengthDisabled : rack->denoiser->lengthColour);
      else
        SetTextColor(dc, static_cast<COLORREF>(c.flags));
      RECT t = r;
      DrawText(dc, c.text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
    case RACK_DISPLAY: {
      if (c.points.empty()) {
        if (c.x >= 0 && c.y >= 0 && w > 0 && h > 0) {  // a sensor area's cross
          const int x = r.left + c.x * (w - 1) / 240, y = r.bottom - 1 - c.y * (h - 1) / 240;
          HPEN pen = CreatePen(PS_SOLID, 1, RGB(240, 240, 240));
          HGDIOBJ old = SelectObject(dc, pen);
          MoveToEx(dc, x - 4, y, nullptr), LineTo(dc, x + 5, y);
          MoveToEx(dc, x, y - 4, nullptr), LineTo(dc, x, y + 5);
          SelectObject(dc, old);
          DeleteObject(pen);
        }
        break;
      }
      HPEN pen = CreatePen(PS_SOLID, 1, c.enabled ? RGB(240, 240, 240) : RGB(110, 110, 110));
      HGDIOBJ old = SelectObject(dc, pen);
      for (size_t i = 0; i < c.points.size(); ++i) {
        const int x = r.left + (23 + 30 * static_cast<int>(i)) * w / 320;
        const int y = r.bottom - 1 - c.points[i] * (h - 1) / 240;
        if (i == 0)
          MoveToEx(dc, x, y, nullptr);
        else
          LineTo(dc, x, y);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
      break;
    }
  }
}

void Paint(HWND w, CAudioFXRack* rack) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  Blit(dc, rack->background, 0, 0, RECT{0, 0, rack->background.width, rack->background.height});
  for (auto& m : rack->modules)
    for (RackCtrl* c : m->Controls()) PaintControl(dc, rack, *c);
  for (const RackCtrl& b : rack->buttons) PaintControl(dc, rack, b);
  EndPaint(w, &ps);
}

bool HitControl(CAudioFXRack* rack, int x, int y, CAudioFXModule** module, RackCtrl** ctrl) {
  for (RackCtrl& b : rack->buttons)
    if (b.placed && InRect(b.rect, x, y)) {
      *module = nullptr, *ctrl = &b;
      return true;
    }
  for (auto& m : rack->modules)
    for (RackCtrl* c : m->Controls())
      if (c->placed && c->visible && InRect(c->rect, x, y) && c->kind != RACK_TEXT && c->kind != RACK_METER) {
        *module = m.get(), *ctrl = c;
        return true;
      }
  return false;
}

void PointerMoved(CAudioFXRack* rack, int x, int y, bool first) {
  RackCtrl* c = gDrag.ctrl;
  if (!c) return;
  if (c->kind == RACK_FADER) {
    c->position = FaderPosAt(*c, x, y);
    rack->Fader(c->id, c->position);
  } else if (c->kind == RACK_KNOB) {
    if (first) return;
    const int p = std::clamp(gDrag.startPos + (gDrag.startY - y) * 2, c->minimum, c->maximum);
    c->position = p;
    rack->Knob(c->id, p);
  } else if (c->kind == RACK_DISPLAY) {
    const int w = std::max<LONG>(1, c->rect.right - c->rect.left), h = std::max<LONG>(1, c->rect.bottom - c->rect.top);
    const int value = std::clamp(static_cast<int>((c->rect.bottom - 1 - y) * 240 / std::max(1, h - 1)), 0, 240);
    if (!c->points.empty()) {
      if (!c->enabled) return;
      int best = 0;
      for (int i = 1; i < static_cast<int>(c->points.size()); ++i)
        if (std::abs(c->rect.left + (23 + 30 * i) * w / 320 - x) < std::abs(c->rect.left + (23 + 30 * best) * w / 320 - x))
          best = i;
      c->points[best] = value;
      rack->Display(c, best);
    } else {
      c->x = std::clamp(static_cast<int>((x - c->rect.left) * 240 / std::max(1, w - 1)), 0, 240);
      c->y = value;
      rack->Display(c, 0);
    }
  }
  InvalidateRect(rack->hwnd, nullptr, FALSE);
}

INT_PTR CALLBACK RackProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  CAudioFXRack* rack = gRack;
  if (!rack) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      rack->hwnd = w;
      SetWindowText(w, "FX Rack");  // no caption shows it; the desktop's lists do
      rack->Build();
      RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
      // The client area is the composite picture.
      RECT outer{0, 0, rack->background.width, rack->background.height};
      AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLong(w, GWL_EXSTYLE)));
      const int width = outer.right - outer.left, height = outer.bottom - outer.top;
      const POINT at = CAudioFXRack::Placement(work, height);
      SetWindowPos(w, nullptr, at.x, at.y, width, height, SWP_NOZORDER);
      // No play-state notice reaches the rack in this build: it follows the
      // playback itself.
      SetTimer(w, kPlayStateTimer, 200, nullptr);
      // The host gives windows no region of their own: a skin's outline
      // (rack->shape) is read but the window stays rectangular.
      return TRUE;
    }
    case WM_PAINT:
      Paint(w, rack);
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_LBUTTONDOWN: {
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      CAudioFXModule* m = nullptr;
      RackCtrl* c = nullptr;
      const bool hit = HitControl(rack, x, y, &m, &c);
      rack->FocusLength(hit && c->kind == RACK_EDIT);
      if (!hit) {
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      if (c->kind == RACK_EDIT) {
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      if (c->kind == RACK_BUTTON || c->kind == RACK_TOGGLE) {
        if (!c->enabled) return TRUE;
        if (c->kind == RACK_TOGGLE) c->on = !c->on;
        rack->Command(c->id);
        if (rack->ended()) return TRUE;
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      gDrag = Drag{m, c, y, c->position};
      SetCapture(w);
      PointerMoved(rack, x, y, true);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (gDrag.ctrl) PointerMoved(rack, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), false);
      return TRUE;
    case WM_LBUTTONUP:
      if (gDrag.ctrl) {
        gDrag = Drag{};
        ReleaseCapture();
      }
      return TRUE;
    case WM_KEYDOWN:
      if (rack->lengthFocused && wParam == VK_BACK) {
        rack->Char(VK_BACK);
        InvalidateRect(w, nullptr, FALSE);
        return TRUE;
      }
      if (!rack->Key(static_cast<UINT>(wParam))) return FALSE;
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    case WM_CHAR:
      if (wParam == VK_BACK) return TRUE;  // taken at its key-down
      if (rack->Char(static_cast<UINT>(wParam))) InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDCANCEL) {
        rack->OnCancel();
      } else if (id == IDOK) {
        rack->Key(VK_RETURN);  // Enter commits a typed length, it does not close
      } else {
        rack->Command(id);
        if (!rack->ended()) InvalidateRect(w, nullptr, FALSE);
      }
      return TRUE;
    }
    case WM_HELP:
      rack->Key(VK_F1);
      return TRUE;
    case WM_TIMER:
      if (wParam == kPlayStateTimer && rack->buttons.size() > 2 && rack->buttons[2].on != (IsPlaying() ? 1 : 0))
        NotifyFXRack(IsPlaying() ? 1 : 0, 0);
      return TRUE;
    case WM_CLOSE:
      rack->Close();
      return TRUE;
    case WM_DESTROY:
      KillTimer(w, kPlayStateTimer);
      rack->shown = false;
      rack->hwnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

int RunRack(const CModuleList* list, CAudioEffChain** slot) {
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
  const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(kRackTemplate), GetMainFrameWindow(), RackProc, 0);
  gRack = nullptr;
  if (rack.ended()) return rack.result();
  return r == RACK_OK ? RACK_OK : RACK_CLOSED;
}

int Run(const CModuleList* list, CAudioEffChain** slot, int modal) {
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
  if (gRack->buttons.size() > 2) gRack->buttons[2].on = playing ? 1 : 0;
  for (auto& m : gRack->modules) m->OnNotify(static_cast<int>(playing), static_cast<int>(value));
  if (gRack->hwnd) InvalidateRect(gRack->hwnd, nullptr, FALSE);
  return static_cast<int>(gRack->modules.size());
}

void UpdateFXRackMeters() {
  if (!gRack) return;
  for (auto& m : gRack->modules) m->UpdateMeters();
  if (gRack->hwnd) InvalidateRect(gRack->hwnd, nullptr, FALSE);
}

void SetFXRackLevels(float left, float right, float leftPeak, float rightPeak, int, int) {
  if (!gRack) return;
  for (auto& m : gRack->modules) m->SetLevels(left, right, leftPeak, rightPeak);
}

RackCtrl* GetStereoMeterDisplay() { return gRack && gRack->enhancer ? gRack->enhancer->display : nullptr; }

RackCtrl* GetDenoiserSpectrumDisplay() {
  return gRack && gRack->denoiser ? gRack->denoiser->Find("SpectrumDisplay") : nullptr;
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
  gRack->buttons[4].on = 0;  // no transport console here
}

namespace trelvo::test {
void SetFxRackResult(int result) {
  gTestResult = result;
  gLastModules = -1;
  gLastModal = 0;
}
LONG LastFxRackModules() { return gLastModules; }
int LastFxRackModal() { return gLastModal; }
}  // namespace trelvo::test
