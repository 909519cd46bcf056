// A region dragged out of a window onto an arrange track: its outline drawn
// with exclusive-or where it would land and the status line while the
// button is held, the placement at the release.
#include <algorithm>
#include <cstring>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Scrolling.h"
#include "kestrom/platform/Views.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

RegionDragState gDrag;

// The arrange's object font: the name is drawn as the arrange draws it.
constexpr int kOutlineFont = 2;
// Not (source xor destination): white leaves the picture, black inverts
// it, and twice over any source gives the picture back.
constexpr DWORD kInvertBySource = 0x990066;

void InvertFrame(HDC dc, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  PatBlt(dc, r.left, r.top, w, 1, DSTINVERT);
  if (h > 1) PatBlt(dc, r.left, r.bottom - 1, w, 1, DSTINVERT);
  if (h > 2) {
    PatBlt(dc, r.left, r.top + 1, 1, h - 2, DSTINVERT);
    if (w > 1) PatBlt(dc, r.right - 1, r.top + 1, 1, h - 2, DSTINVERT);
  }
}

// The name inverted inside the frame: drawn black on white off-screen in the
// port's font, then laid over the window by the source.
void InvertName(HDC dc, const RECT& r, const std::string& name) {
  const int w = r.right - r.left - 4, h = r.bottom - r.top - 2;
  if (name.empty() || w <= 0 || h <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (!bitmap) {
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  const DevicePort saved = Port();
  PushPortForeColor();
  PushPortBackColor();
  SetPortDC(memory, nullptr);
  TextFont(kOutlineFont);
  SetForeColor(RGB(0, 0, 0));
  SetBackColor(RGB(255, 255, 255));
  EraseRect(0, 0, w, h);
  const int textY = std::max(0, std::min(2, h - Port().cellHeight));
  DrawString(1, textY, name.c_str());
  PopPortBackColor();
  PopPortForeColor();
  SetPortDC(saved.dc, saved.window);
  if (saved.fontNumber >= 0) TextFont(saved.fontNumber);
  BitBlt(dc, r.left + 2, r.top + 1, w, h, memory, 0, 0, kInvertBySource);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

std::string RegionNameOf(int32_t file, int32_t region) {
  const uint8_t* g = GetRegionAt(file, region);
  if (!g) return {};
  return std::string(reinterpret_cast<const char*>(g + RF::Name), strnlen(reinterpret_cast<const char*>(g + RF::Name),
                                                                            kRegionNameChars));
}

// Where the outline goes for a mouse at a screen point: the arrange's row
// under it, or over the source window at the mouse. False elsewhere.
bool OutlineAt(POINT screen, int32_t frames, RegionDropSpot* spot, HWND* window, RECT* outline, RECT* clip) {
  if (RegionDropSpotAt(screen, frames, spot)) {
    *window = spot->window;
    *outline = spot->outline;
    *clip = spot->area;
    return true;
  }
  *spot = RegionDropSpot{};
  HWND under = WindowFromPoint(screen);
  if (!gDrag.source || (under != gDrag.source && !IsChild(gDrag.source, under))) return false;
  POINT at = screen;
  ScreenToClient(gDrag.source, &at);
  *window = gDrag.source;
  const int left = at.x - gDrag.offsetX, top = at.y - gDrag.offsetY;
  *outline = {left, top, left + std::max(2, gDrag.width), top + std::max(2, gDrag.height)};
  GetClientRect(gDrag.source, clip);
  return true;
}

}  // namespace

RegionDragState& RegionDrag() { return gDrag; }

void DrawDragOutline(int flags) {
  if (gDrag.window && IsWindow(gDrag.window)) {
    if (HDC dc = GetDC(gDrag.window)) {
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, gDrag.clip.left, gDrag.clip.top, gDrag.clip.right, gDrag.clip.bottom);
      InvertFrame(dc, gDrag.outline);
      InvertName(dc, gDrag.outline, gDrag.name);
      RestoreDC(dc, saved);
      ReleaseDC(gDrag.window, dc);
    }
  }
  gDrag.drawn = (flags & 1) != 0;
}

void ToggleDragOutline() { DrawDragOutline(gDrag.drawn ? 0 : 1); }

int FolderListDropTrack(int32_t folder) {
  uint8_t* song = CurrentSong();
  if (!song || Get16(song + SongField::RecordFolder) != folder) return 1;
  return std::max<int>(1, Get16(song + SongField::RecordTrack));
}

int32_t PlaceRegionOnTrack(HWND source, int originX, int originY, int offsetY, int width, int height, int32_t file,
                           int32_t region) {
  const uint8_t* g = GetRegionAt(file, region);
  if (!source || !g) return -50;
  const int32_t frames = AF32(g, RF::Length);
  gDrag = RegionDragState{};
  gDrag.source = source;
  gDrag.width = width;
  gDrag.height = height;
  gDrag.offsetX = std::clamp(width / 2, 0, std::max(0, width));
  gDrag.offsetY = offsetY;
  gDrag.name = RegionNameOf(file, region);
  // The press (originX, originY) is where the mouse is first looked at.
  (void)originX;
  (void)originY;
  CaptureMouse(source);
  BeginStatusLine();
  // A new drag: the automatic scrolling starts slow again.
  ResetAutoScroll();
  RegionDropSpot spot;
  // A folder's event list under the mouse (its window, its folder).
  HWND list = nullptr;
  int32_t listFolder = -1;
  // One look at the mouse: the arrange under it scrolled at its edges, the
  // outline moved where it now lands and the status line showing the event
  // the drop would make there.
  POINT screen{0, 0};
  auto follow = [&] {
    // The pointer on the screen: the periodic step may poll the mouse for
    // another window.
    if (!GetCursorPos(&screen)) {
      screen = Mouse().point;
      ClientToScreen(source, &screen);
    }
    // The arrange the mouse is over, or was last over while it stays off the
    // source window, scrolls when the mouse nears or passes its edges.
    const HWND under = WindowFromPoint(screen);
    if (HWND arrange = ArrangeWindowAt(screen)) gDrag.scrollWindow = arrange;
    else if (under == source || IsChild(source, under)) gDrag.scrollWindow = nullptr;
    if (gDrag.scrollWindow && !IsWindow(gDrag.scrollWindow)) gDrag.scrollWindow = nullptr;
    if (gDrag.scrollWindow)
      ArrangeEdgeScroll(gDrag.scrollWindow, screen, [] {
        // The content moves under the outline: erased first, drawn again below.
        if (RegionDrag().drawn) ToggleDragOutline();
      });
    HWND window = nullptr;
    RECT outline{}, clip{};
    const bool over = OutlineAt(screen, frames, &spot, &window, &outline, &clip);
    list = nullptr;
    listFolder = -1;
    if (!spot.window) FolderListAt(screen, &list, &listFolder);
    const bool moved = !over || window != gDrag.window || !EqualRect(&outline, &gDrag.outline);
    if (gDrag.drawn && moved) ToggleDragOutline();
    if (over && !gDrag.drawn) {
      gDrag.window = window;
      gDrag.outline = outline;
      gDrag.clip = clip;
      ToggleDragOutline();
    }
    // The event the drop would make (its position, track and length): over
    // an arrange where the outline stands, over a folder's list at the song
    // position on the folder's track.
    int32_t folder = -1, position = 0;
    int track = 0;
    if (spot.window) {
      folder = spot.folder;
      track = spot.track;
      position = LaunchPosition(spot.folder, spot.position);
    } else if (list) {
      folder = listFolder;
      track = FolderListDropTrack(listFolder);
      position = LaunchPosition(listFolder, Get32(CurrentSong() + EngineSongField::Position));
    }
    if (folder >= 0) {
      uint8_t cell[6 * kCellSize] = {};
      Put32(cell, static_cast<uint32_t>(position & ~0xFF));
      InitLaunchEvent(cell, track, kAudioRegionLaunch, 0);
      Put16(cell + 12, static_cast<uint16_t>(file));
      Put16(cell + 22, static_cast<uint16_t>(region));
      DrawStatusText("Insert Region", cell);
    } else {
      DrawStatusText("Insert Region", nullptr);
    }
  };
  while (StillDown()) {
    follow();
    RunPeriodicStep();
    // A short rest between looks, as the arrange's own drags take.
    Sleep(2);
  }
  // The release's own place counts: a last move queued with it is not lost.
  follow();
  if (gDrag.drawn) ToggleDragOutline();
  gDrag.window = nullptr;
  gDrag.scrollWindow = nullptr;
  ReleaseMouse(source);
  EndStatusLine();
  if (spot.window) return PlaceRegionAtScreenPoint(screen, file, region);
  if (list) return PlaceRegionInFolderList(listFolder, file, region);
  return -1;
}

int32_t PlaceRegionInFolderList(int32_t folder, int32_t file, int32_t region) {
  uint8_t* song = CurrentSong();
  if (!song || !GetRegionAt(file, region)) return -50;
  const int track = FolderListDropTrack(folder);
  if (!IsAudioTrack(folder, track)) {
    AlertBox(1, "[1][The current selected track is not an audio track.][Cancel]");
    return -1;
  }
  const int32_t placed = PlaceRegionOnTrack(folder, track, LaunchPosition(folder, Get32(song + EngineSongField::Position)),
                                            file, region, false);
  if (placed < 0) return placed;
  PostUpdateEx(1076, nullptr, folder, nullptr, nullptr);
  PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
  return placed;
}
