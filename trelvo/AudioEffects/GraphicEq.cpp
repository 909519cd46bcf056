/*
 * Builds a ten-band equaliser out of parametric filters run one after another, and provides the
 * curve window that edits such bands by mouse. The equaliser's own parameters hold the band gains;
 * UpdateCoefficients copies them into the filters under the same critical section that DoEffect
 * holds while processing. The curve window keeps a value and a screen point for each index and
 * converts between them in both directions. Mouse changes are posted to the parent window, which
 * can read the new values back through GetValue.
 */
#include "trelvo/AudioEffects/GraphicEq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "trelvo/AudioEffects/GraphicEqDialog.h"
#include "trelvo/AudioEffects/ParametricEq.h"

namespace {

// Parameter ids of a band filter. The equaliser's gain for a band is written to the second of
// them.
enum : LONG { kBandFrequency = 0, kBandDamping = 1, kBandQuality = 2 };

// One gain per band in the order of kFrequencies, within the -12.5 to 12.5 range the constructor
// defines.
struct Preset {
  const char* name;
  float gains[CGraphicEQ::kBands];
};
constexpr Preset kPresets[] = {
    {"None", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Loudness", {3.3f, 3.3f, 1.5f, 0, 0, 0, 1.5f, 1.5f, 3.3f, 5.2f}},
    {"Hifi", {4.3f, 3.3f, 0, 0, 0, 0, 0, 0, 3.3f, 5.2f}},
    {"Air", {0, 0, 0, 0, 0, 0, 0, 0, 5.2f, 7.3f}},
    {"Max Bass", {5.2f, 5.2f, 2.5f, 0, 0, 0, 0, 0, 0, 0}},
    {"Super Woofer", {9.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Phone", {-12.5f, -12.5f, -12.5f, 0, 7.3f, 8.8f, 7.3f, 0, -12.5f, -12.5f}},
    {"Heavy", {0, 0, 3.3f, 5.2f, 6.3f, 6.3f, 4.3f, 0, 0, 0}},
    {"Voice Only", {-12.5f, -12.5f, 0, 1.9f, 3.3f, 2.8f, 2.8f, 0, -2.9f, -12.5f}},
    {"Bass Only", {0, 0, -5.8f, -12.5f, -12.5f, -12.5f, -12.5f, -12.5f, -12.5f, -12.5f}},
    {"Bass Res", {0, 6.8f, 1.9f, 0, 0, 0, 0, 0, 0, 0}},
    {"Bass Smooth", {4.8f, -1.2f, -4.2f, 0, 0, 0, 0, 0, 0, 0}},
    {"Brillance", {0, 0, 0, 0, 0, 0, 1.0f, 3.0f, 5.2f, 0}},
    {"Mid Suppress", {0, 0, 0, -2.9f, -7.6f, -5.5f, -1.8f, 0, 0, 0}},
    {"Mid Boost", {0, 0, 1.3f, 3.3f, 3.0f, 1.3f, 0, 0, 0, 0}},
};

}  // namespace

const float CGraphicEQ::kFrequencies[kBands] = {60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000};

// Creates the filters and defines one gain parameter per band with the band's index as its id,
// which UpdateCoefficients relies on. A band whose filter cannot be allocated gets no parameter.
CGraphicEQ::CGraphicEQ() : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) {
  InitializeCriticalSection(&section_);
  for (int i = 0; i < kBands; ++i) {
    CParametricEQ* band = new (std::nothrow) CParametricEQ();
    if (!band) continue;
    // The frequency parameter is logarithmic: 60 Hz is passed as log10(60 * 0.05) = log10(3),
    // about 0.477, and 16000 Hz as log10(800), about 2.903.
    band->SetParameterValueById(kBandFrequency, static_cast<float>(std::log10(static_cast<double>(kFrequencies[i] * 0.05f))), 1, 0);
    band->SetParameterValueById(kBandQuality, 1.0f, CheckOn(0), 0);
    bands_[i] = band;
    char name[16];
    std::snprintf(name, sizeof name, "eq band %d", i);
    DefineParameter(i, name, -12.5f, 12.5f, 0.0f);
  }
  // Presets assign gains by position, so they are added only if the first parameter is band 0.
  if (GetParameterCount() > 0 && GetParameterId(0) == 0)
    for (const Preset& p : kPresets) AddPreset(p.name, p.gains, kBands);
  ResetEffect();
}

// The filters are closed before the critical section that guards their use is deleted.
CGraphicEQ::~CGraphicEQ() {
  for (CParametricEQ*& b : bands_) {
    if (b) b->CloseEffect();
    b = nullptr;
  }
  DeleteCriticalSection(&section_);
}

// The user's off and bypass bits override the bands; otherwise one active band is enough to make
// the equaliser active.
BOOL CGraphicEQ::CheckActive() {
  if (GetUserState() & (USER_OFF | USER_BYPASS)) return 0;
  for (CParametricEQ* b : bands_)
    if (b && b->CheckActive()) return 1;
  return 0;
}

// Runs a step on the bands in order and stops at the first nonzero result, which it returns. A
// missing band counts as EFFECT_NOT_POSSIBLE, so play does not start with an incomplete set.
template <typename Step>
int CGraphicEQ::ForEachBand(Step step) {
  for (CParametricEQ* b : bands_) {
    const int r = b ? step(b) : EFFECT_NOT_POSSIBLE;
    if (r != 0) return r;
  }
  return 0;
}

int CGraphicEQ::OnGlobalPlayStart() {
  return ForEachBand([](CParametricEQ* b) { return b->GlobalPlayStart(); });
}

int CGraphicEQ::OnGlobalPlayStop() {
  return ForEachBand([](CParametricEQ* b) { return b->GlobalPlayStop(); });
}

int CGraphicEQ::OnLocalPlayStart() {
  // Without an answer from the format properties, these values select 16-bit mono.
  LONG kind = 1, channels = 1;
  GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind);
  GetFormatProperty(PROPERTY_CHANNELS, &channels);
  // Adding 2 sets the stereo bit of the format code: float samples with two channels give 5 + 2 =
  // 7, FORMAT_FLOAT_STEREO.
  const LONG code = (kind == 2 ? FORMAT_FLOAT_MONO : FORMAT_INT16_MONO) + (channels == 2 ? 2 : 0);
  // Input and output get the same code because the bands work in place on one buffer. Both are set
  // before the band starts playing.
  return ForEachBand([code](CParametricEQ* b) {
    b->SetFormatProperty(PROPERTY_INPUT_FORMAT, code);
    b->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, code);
    return b->LocalPlayStart();
  });
}

int CGraphicEQ::OnLocalPlayStop() {
  return ForEachBand([](CParametricEQ* b) { return b->LocalPlayStop(); });
}

// Each active band filters the output of the band before it in the same buffer. The lock is held
// over the whole pass, so UpdateCoefficients cannot change a gain between two bands of one block.
void CGraphicEQ::DoEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4) return;
  EnterCriticalSection(&section_);
  for (CParametricEQ* b : bands_)
    if (b && b->CheckActive()) b->DoEffect(samples, bytes);
  LeaveCriticalSection(&section_);
}

int CGraphicEQ::ShowEditor(HWND parent) { return RunGraphicEqEditor(this, parent); }

// Copies the gains from the equaliser's parameters into the filters, for one band or, with a
// negative argument, for all of them. A value of 3 touches only band 3.
int CGraphicEQ::UpdateCoefficients(LONG band) {
  EnterCriticalSection(&section_);
  for (int i = 0; i < kBands; ++i)
    if (bands_[i] && (band < 0 || band == i))
      bands_[i]->SetParameterValueById(kBandDamping, CAudioEffect::GetParameterValueById(i), 1, 0);
  LeaveCriticalSection(&section_);
  return 1;
}

// ---- Skin bitmaps and the spline -------------------------------------------------------------

void CEqSkinBitmap::Assign(LONG width, LONG height, const DWORD* pixels) {
  // An empty size clears the bitmap without touching the pixel pointer, so the pointer may then be
  // null.
  if (width <= 0 || height <= 0) {
    width_ = height_ = 0;
    pixels_.clear();
    return;
  }
  width_ = width;
  height_ = height;
  // The pixels are copied row by row without padding, so the caller's buffer may go away
  // afterwards.
  pixels_.assign(pixels, pixels + static_cast<size_t>(width) * height);
}

void CEqSkinBitmap::Draw(HDC dc, int x, int y) const {
  if (IsEmpty() || !dc) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  // A negative height tells GDI that the first row is the top one, which matches the order of the
  // stored pixels.
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                    static_cast<UINT>(height_), pixels_.data(), &info, DIB_RGB_COLORS);
}

// Cuts out a rectangle whose right and bottom edges are exclusive: left 10 and right 30 give a
// width of 20. A rectangle that is empty or leaves the source is refused, and the destination then
// stays unchanged.
bool CopyBitmapRect(CEqSkinBitmap* destination, const CEqSkinBitmap* source, LONG left, LONG top, LONG right, LONG bottom) {
  if (!destination || !source || source->IsEmpty()) return false;
  if (left < 0 || top < 0 || right <= left || bottom <= top || right > source->width_ || bottom > source->height_)
    return false;
  const LONG w = right - left, h = bottom - top;
  // The rows are gathered in a separate buffer before Assign, so source and destination may be the
  // same bitmap.
  std::vector<DWORD> rows(static_cast<size_t>(w) * h);
  for (LONG y = 0; y < h; ++y)
    std::memcpy(&rows[static_cast<size_t>(y) * w], &source->pixels_[static_cast<size_t>(top + y) * source->width_ + left],
                static_cast<size_t>(w) * 4);
  destination->Assign(w, h, rows.data());
  return true;
}

// ---- The curve window ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGraphicEQCtrl, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CGraphicEQCtrl::CGraphicEQCtrl() = default;

CGraphicEQCtrl::~CGraphicEQCtrl() {
  // The pens belong to this window. OnPaint selects them out of the device context again, so they
  // can be deleted here.
  if (cross_) DeleteObject(cross_);
  if (curvePen_) DeleteObject(curvePen_);
}

// Resets the window for a new set of points, and may be called again because the old pens are
// deleted first. The points start at zero, so SetPoint has to follow for each index.
void CGraphicEQCtrl::Setup(const CEqSkinBitmap* source, void* owner, LONG left, LONG top, LONG right, LONG bottom, int count,
                           COLORREF curve) {
  if (cross_) DeleteObject(cross_);
  if (curvePen_) DeleteObject(curvePen_);
  cross_ = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  curvePen_ = CreatePen(PS_SOLID, 2, curve);
  area_ = RECT{left, top, right, bottom};
  source_ = source;
  owner_ = owner;
  count_ = std::max(count, 0);
  const size_t n = static_cast<size_t>(count_);
  x_.assign(n, 0);
  value_.assign(n, 0);
  minimum_.assign(n, 0);
  maximum_.assign(n, 0);
  default_.assign(n, 0);
  points_.assign(n, POINT{0, 0});
  CopyBitmapRect(&background_, source, left, top, right, bottom);
  // PointFromValue scales by this rectangle, so the size must be known before SetPoint computes
  // screen positions.
  if (m_hWnd) ::GetClientRect(m_hWnd, &client_);
  Enable();
}

void CGraphicEQCtrl::SetPoint(int index, int x, int minimum, int maximum, int value) {
  if (index < 0 || index >= count_) return;
  x_[index] = x;
  minimum_[index] = minimum;
  maximum_[index] = maximum;
  // The first value is also kept as the default, which a double click restores.
  value_[index] = default_[index] = value;
  PointFromValue(index);
}

void CGraphicEQCtrl::SetValue(int index, int value) {
  // Changes are ignored while the window is disabled. The parent is not notified from here, so a
  // parent that sets values does not get its own changes back as messages.
  if (!enabled_ || index < 0 || index >= count_ || value_[index] == value) return;
  // The limits are put in order first because a range may run downwards, and std::clamp requires
  // the lower bound first.
  value_[index] = std::clamp(value, std::min(minimum_[index], maximum_[index]), std::max(minimum_[index], maximum_[index]));
  PointFromValue(index);
}

int CGraphicEQCtrl::GetValue(int index) const { return index >= 0 && index < count_ ? value_[index] : 0; }

POINT CGraphicEQCtrl::GetScreenPoint(int index) const {
  return index >= 0 && index < count_ ? points_[index] : POINT{0, 0};
}

void CGraphicEQCtrl::Enable() {
  enabled_ = TRUE;
  if (m_hWnd) Invalidate(FALSE);
}

void CGraphicEQCtrl::Disable() {
  enabled_ = FALSE;
  if (m_hWnd) Invalidate(FALSE);
}

// Maps the value linearly onto the client height, with the minimum at the bottom. With a range of
// 0 to 100 and a client area from 0 to 50, the value 80 lies 40 pixels up, at y = 10. An empty
// range puts the point at the bottom instead of dividing by zero.
void CGraphicEQCtrl::PointFromValue(int i) {
  const int span = maximum_[i] - minimum_[i];
  const int height = client_.bottom - client_.top;
  points_[i].x = x_[i];
  points_[i].y = client_.bottom - (span ? static_cast<int>(static_cast<double>(value_[i] - minimum_[i]) / span * height) : 0);
  if (m_hWnd) Invalidate(FALSE);
}

void CGraphicEQCtrl::ValueFromPoint(int i) {
  const int height = client_.bottom - client_.top;
  // The reverse of PointFromValue: y = 10 in a client area from 0 to 50 gives 40 * 100 / 50 = 80
  // for a range of 0 to 100. Multiplying before dividing keeps the precision in integer
  // arithmetic. Without any height the value stays as it is.
  if (height > 0) value_[i] = minimum_[i] + (client_.bottom - points_[i].y) * (maximum_[i] - minimum_[i]) / height;
  if (m_hWnd) Invalidate(FALSE);
  Notify(i);
}

// Posts rather than sends, so the mouse handler does not wait for the parent. An index of -1 marks
// the press or release of the button rather than a changed point.
void CGraphicEQCtrl::Notify(LPARAM index) {
  if (m_hWnd)
    if (HWND parent = ::GetParent(m_hWnd))
      ::PostMessage(parent, WM_GRAPHIC_EQ_CHANGED, reinterpret_cast<WPARAM>(this), index);
}

int CGraphicEQCtrl::IndexAt(int x) const {
  if (count_ <= 0) return -1;
  if (count_ == 1) return 0;
  const int x0 = points_[0].x, x1 = points_[1].x;
  // Takes the spacing of the first two points as that of all the others. With points at 40 and 80,
  // x = 59 gives 39 / 40 = 0 and x = 60 gives 40 / 40 = 1. The clamp below sends positions past
  // either end to the outermost point.
  const int k = x1 != x0 ? (x - x0 / 2) / (x1 - x0) : 0;
  return std::clamp(k, 0, count_ - 1);
}

void CGraphicEQCtrl::OnSize(UINT, int, int) {
  if (m_hWnd) ::GetClientRect(m_hWnd, &client_);
}

void CGraphicEQCtrl::OnLButtonDown(UINT, CPoint point) {
  // With the mouse captured, moves and the release still arrive here when the pointer leaves the
  // window.
  SetCapture();
  Notify(-1);
  // A click switches a disabled curve back on, so it is drawn again and SetValue works.
  enabled_ = TRUE;
  dragging_ = TRUE;
  const int i = IndexAt(point.x);
  if (i < 0) return;
  points_[i].y = point.y;
  ValueFromPoint(i);
}

void CGraphicEQCtrl::OnMouseMove(UINT, CPoint point) {
  if (!dragging_) return;
  // Captured moves may lie outside the client area, so they are pulled back to its edge: y = 140
  // in a window 100 high becomes 99. The inner std::max keeps the upper bound from falling below
  // the lower one when the area is empty.
  const int x = std::clamp<int>(point.x, client_.left, std::max(client_.left, client_.right - 1));
  const int y = std::clamp<int>(point.y, client_.top, std::max(client_.top, client_.bottom - 1));
  const int i = IndexAt(x);
  // Skipping an unchanged height spares the parent a message for purely sideways moves within a
  // band. A move into another band's range changes that band's point, so one drag can draw the
  // whole curve.
  if (i < 0 || points_[i].y == y) return;
  points_[i].y = y;
  ValueFromPoint(i);
}

void CGraphicEQCtrl::OnLButtonUp(UINT, CPoint) {
  dragging_ = FALSE;
  ReleaseCapture();
  Notify(-1);
}

void CGraphicEQCtrl::OnLButtonDblClk(UINT, CPoint point) {
  const int i = IndexAt(point.x);
  if (i < 0) return;
  // The first click of the pair has already moved the point through OnLButtonDown; this puts the
  // default back.
  value_[i] = default_[i];
  PointFromValue(i);
  Notify(i);
}

void CGraphicEQCtrl::OnPaint() {
  CPaintDC paint(this);
  HDC dc = paint.GetSafeHdc();
  background_.Draw(dc, 0, 0);
  // A disabled window shows only its background.
  if (!enabled_ || count_ <= 0) return;
  CSpline spline;
  spline.SetPoints(count_, points_.data());
  HGDIOBJ old = SelectObject(dc, curvePen_);
  MoveToEx(dc, points_[0].x, points_[0].y, nullptr);
  // The curve is drawn one pixel column at a time from the first point to the last, so the points
  // must be in rising x order.
  for (int i = points_[0].x; i <= points_[count_ - 1].x; ++i)
    LineTo(dc, i, static_cast<int>(std::trunc(spline.Evaluate(i) + 0.5)));
  SelectObject(dc, cross_);
  for (const POINT& p : points_) {
    // Each arm reaches two pixels from the point and is cut off at the client edge. For x = 50 the
    // line covers 48 to 52 and is drawn to 53, because LineTo leaves out its end point.
    const int l = std::max<int>(p.x - 2, client_.left), r = std::min<int>(p.x + 2, client_.right - 1);
    const int t = std::max<int>(p.y - 2, client_.top), b = std::min<int>(p.y + 2, client_.bottom - 1);
    MoveToEx(dc, l, p.y, nullptr);
    LineTo(dc, r + 1, p.y);
    MoveToEx(dc, p.x, t, nullptr);
    LineTo(dc, p.x, b + 1);
  }
  // Puts the original pen back, so neither of the window's own pens stays selected in the device
  // context.
  SelectObject(dc, old);
}

// Shifts the window up and left by its frame and caption so that its contents, not its border,
// start at the given corner. With a frame of 3 and a caption of 19, a corner at (100, 50) moves
// the window to (97, 28). The width and height are passed on unchanged.
void PlaceChildWindow(CWnd* window, const RECT& rect, BOOL repaint, BOOL caption) {
  if (!window || !window->m_hWnd) return;
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  // Used when the system reports no metric; the caption height below has a fallback of the same
  // sort.
  if (frame == 0) frame = 3;
  int captionHeight = GetSystemMetrics(SM_CYCAPTION);
  if (captionHeight == 0) captionHeight = 19;
  const int dy = frame + (caption ? captionHeight : 0);
  window->MoveWindow(rect.left - frame, rect.top - dy, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
