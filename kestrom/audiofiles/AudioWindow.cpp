#include "kestrom/audiofiles/AudioWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <strings.h>

#include "host/kernel/Files.h"
#include "host/user/Menus.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/Audition.h"
#include "host/user/Input.h"
#include "kestrom/audio/RecordPathWindow.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audiofiles/AudioCalibration.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/ConvertFiles.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/OverviewNames.h"
#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/audiofiles/RegionUndo.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/editors/ExternalSampleEditor.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongName.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;
namespace AWB = AudioWindowByte;

namespace {

constexpr const char* kNoFileSelected = "[1][No audio file selected!][Ok]";
constexpr int kNamePane = 153;
constexpr int kListFont = 0;

uint8_t* SongBytes() { return CurrentSong(); }
uint8_t SongByteAt(int at) { return SongBytes() ? SongBytes()[at] : 0; }

std::string Field(const uint8_t* p, int n) {
  std::string s(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
  return s;
}

// The ids of the list in its order (hidden records left out).
std::vector<int32_t> ListIds() {
  std::vector<int32_t> ids;
  if (!CurrentSong()) return ids;
  AudioWalk walk;
  walk.data = &ids;
  ForEachAudioFile(&walk, [](AudioWalk* w) { static_cast<std::vector<int32_t>*>(w->data)->push_back(w->id); });
  // Records that the chain does not reach yet (added by a drop or an
  // import) join it at its end.
  std::vector<int32_t> chained = ids;
  std::sort(chained.begin(), chained.end());
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r || r[AF::Hidden] || std::binary_search(chained.begin(), chained.end(), id)) continue;
    if (ids.empty()) SetAF16(CurrentSong(), SongField::Word372, static_cast<int16_t>(id));
    else SetAF16(GetAudioFile(ids.back()), AF::Next, static_cast<int16_t>(id));
    SetAF16(GetAudioFile(id), AF::Next, -1);
    ids.push_back(id);
  }
  return ids;
}

int32_t PartnerId(const uint8_t* r) { return r && GetLinkedPartner(r) ? AF32(r, AF::Partner) - 4 : -1; }
int32_t RegionCount(const uint8_t* r) { return r ? AF32(r, AF::Count) : 0; }
int8_t& FileState(uint8_t* r) { return reinterpret_cast<int8_t&>(r[AF::State]); }
int8_t& RegionState(uint8_t* g) { return reinterpret_cast<int8_t&>(g[RF::State]); }

// The region and the partner's region of the same index get the same state.
void SetRegionStateBoth(int32_t id, int32_t index, int8_t state) {
  if (uint8_t* g = GetRegionAt(id, index)) RegionState(g) = state;
  uint8_t* r = GetAudioFile(id);
  const int32_t p = PartnerId(r);
  if (p >= 0)
    if (uint8_t* g = GetRegionAt(p, index)) RegionState(g) = state;
}

int Selected(const uint8_t* r) { return r && r[AF::State] == 1; }

struct WindowState {
  HWND hwnd = nullptr;
  int vZoom = 0;
  int nameWidth = kNamePane;
  int vScroll = 0;
  // The marquee being dragged (client coordinates), shown while `marquee`.
  bool marquee = false;
  RECT band{};
};
std::map<const WindowClassRec*, WindowState>& States() {
  static std::map<const WindowClassRec*, WindowState> s;
  return s;
}
// The state of a view's window: a window opened later at a closed one's
// view address starts afresh.
WindowState& StateOf(const WindowClassRec* view, HWND hwnd) {
  WindowState& st = States()[view];
  if (st.hwnd != hwnd) {
    st = WindowState{};
    st.hwnd = hwnd;
  }
  return st;
}

void Frame(int x, int y, int w, int h, COLORREF c) {
  PaintRectInColor(x, y, w, 1, c);
  PaintRectInColor(x, y + h - 1, w, 1, c);
  PaintRectInColor(x, y, 1, h, c);
  PaintRectInColor(x + w - 1, y, 1, h, c);
}

void PostChanged(int32_t argument) { updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, argument); }

}  // namespace

int DividerPosition(int x) { return std::max(60, x); }

int ClampedListScroll(int position, int height, int visible) {
  if (position + visible >= height - 50) position = height - visible;
  return height <= visible || position < 0 ? 0 : position;
}

int ListExtent(const std::vector<AudioRow>& rows) {
  int end = 0;
  for (const AudioRow& r : rows) end = std::max(end, r.top + r.height);
  // The gap after the last file's shown regions.
  if (!rows.empty() && rows.back().region >= 0) end += 2;
  return std::max(20, end + 4);
}

int AudioWindowScrollTop(const WindowClassRec* view) {
  const auto found = States().find(view);
  return found == States().end() ? 0 : found->second.vScroll;
}

bool DisclosureClick(int32_t id, bool all) {
  uint8_t* r = GetAudioFile(id);
  if (!r) return false;
  const bool show = !(r[AF::Flags] & 0x01);
  bool changed = false;
  for (int32_t each : all ? ListIds() : std::vector<int32_t>{id}) {
    uint8_t* f = GetAudioFile(each);
    if (!f) continue;
    const uint8_t before = f[AF::Flags];
    f[AF::Flags] = static_cast<uint8_t>(show ? before | 0x01 : before & ~0x01);
    changed |= f[AF::Flags] != before;
  }
  if (changed) PostChanged(0x2000);
  return show;
}

bool AudioWindowLinked(const WindowClassRec* view) {
  return view && view->classWord == kAudioWindowClassWord && (view->editor.viewFlags & kLink);
}

bool AnyAudioWindowLinked() {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (AudioWindowLinked(WindowView(w))) return true;
  return false;
}

std::vector<AudioRow> AudioWindowRows(int lineHeight, int smallHeight, int vZoom) {
  std::vector<AudioRow> rows;
  const int fileH = lineHeight + 18 + 2 * vZoom + (SongByteAt(AWB::Columns) & 0x0F);
  const int regionH = smallHeight + 2;
  int y = 0;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    rows.push_back({id, -1, y, fileH});
    y += fileH;
    if (!(r[AF::Flags] & 0x01)) continue;
    for (int32_t i = 0; i < RegionCount(r); ++i) {
      uint8_t* g = RegionOf(r, i);
      if (static_cast<int8_t>(g[RF::State]) < 0) continue;
      rows.push_back({id, i, y, regionH});
      y += regionH;
    }
    y += 2;
  }
  return rows;
}

// ---- Selection and order ------------------------------------------------------------------

bool SelectOneAudio(int32_t id, int32_t region) {
  bool changed = false;
  for (int32_t other : ListIds()) {
    uint8_t* r = GetAudioFile(other);
    const int8_t want = other == id && region < 0 ? 1 : 0;
    if (FileState(r) >= 0 && FileState(r) != want) {
      FileState(r) = want;
      changed = true;
    }
    for (int32_t i = 0; i < RegionCount(r); ++i) {
      uint8_t* g = RegionOf(r, i);
      const int8_t w = other == id && i == region ? 1 : 0;
      if (RegionState(g) >= 0 && RegionState(g) != w) {
        RegionState(g) = w;
        changed = true;
      }
    }
  }
  return changed;
}

void FileNameClick(int32_t id, bool shift) {
  if (!shift) SelectOneAudio(-2, -1);
  uint8_t* r = GetAudioFile(id);
  if (!r || FileState(r) < 0) return;
  // Without Shift the file was deselected above: it is selected again.
  FileState(r) = shift && Selected(r) ? 0 : 1;
  // Regions nobody sees keep no selection of their own.
  if (!(r[AF::Flags] & 0x01))
    for (int32_t i = 0; i < RegionCount(r); ++i)
      if (RegionState(RegionOf(r, i)) > 0) RegionState(RegionOf(r, i)) = 0;
}

int32_t SelectPartners(bool select) {
  int32_t count = 0;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!Selected(r)) continue;
    uint8_t* p = GetLinkedPartner(r);
    if (!p || Selected(p)) continue;
    ++count;
    if (select) FileState(p) = 1;
  }
  return count;
}

std::vector<AudioRow> RowsCrossed(const std::vector<AudioRow>& rows, int from, int to) {
  std::vector<AudioRow> out;
  if (from > to) std::swap(from, to);
  for (const AudioRow& r : rows)
    if (r.top <= to && r.top + r.height > from) out.push_back(r);
  return out;
}

int ToggleRowsCrossed(const std::vector<AudioRow>& rows, int from, int to) {
  int toggled = 0;
  // A region row toggles the partner's region too, which then does not toggle again.
  std::vector<std::pair<int32_t, int32_t>> done;
  for (const AudioRow& row : RowsCrossed(rows, from, to)) {
    uint8_t* r = GetAudioFile(row.id);
    if (!r) continue;
    if (row.region >= 0 && std::find(done.begin(), done.end(), std::make_pair(row.id, row.region)) != done.end())
      continue;
    if (row.region >= 0) done.push_back({PartnerId(r), row.region});
    if (row.region < 0) {
      if (FileState(r) < 0) continue;
      FileState(r) = FileState(r) == 1 ? 0 : 1;
    } else {
      uint8_t* g = RegionOf(r, row.region);
      if (RegionState(g) < 0) continue;
      SetRegionStateBoth(row.id, row.region, RegionState(g) == 1 ? 0 : 1);
    }
    ++toggled;
  }
  return toggled;
}

namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Whether a comes first in a sort mode.
bool FirstInMode(int mode, int32_t ia, int32_t ib) {
  const uint8_t* a = GetAudioFile(ia);
  const uint8_t* b = GetAudioFile(ib);
  switch (mode) {
    case 0: return Get16(a + AF::Order) < Get16(b + AF::Order);
    case 1: return CompareNoCase(Field(a + AF::Name, kAudioFileNameChars), Field(b + AF::Name, kAudioFileNameChars)) < 0;
    case 2:
      if (AF32(a, AF::Frames) != AF32(b, AF::Frames)) return AF32(a, AF::Frames) > AF32(b, AF::Frames);
      // The two halves of a pair: the left one first.
      if (PartnerId(a) == ib) return a[AF::Side] == 0;
      return false;
    case 3: {
      const int c = CompareNoCase(Field(a + AF::Folder, kAudioFolderChars), Field(b + AF::Folder, kAudioFolderChars));
      if (c != 0) return c < 0;
      return CompareNoCase(Field(a + AF::Name, kAudioFileNameChars), Field(b + AF::Name, kAudioFileNameChars)) < 0;
    }
    case 4: return AF16(a, AF::Bits) < AF16(b, AF::Bits);
    default: return false;
  }
}

}  // namespace

void SortFiles(int mode, bool redraw) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  if (mode >= 0 && mode <= 7) song[AWB::SortMode] = static_cast<uint8_t>(mode);
  // Every record of the table, hidden ones too.
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (GetAudioFile(id)) ids.push_back(id);
  if (ids.empty()) return;
  std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) { return FirstInMode(mode, a, b); });
  for (size_t i = 0; i < ids.size(); ++i)
    SetAF16(GetAudioFile(ids[i]), AF::Next, static_cast<int16_t>(i + 1 < ids.size() ? ids[i + 1] : -1));
  SetAF16(CurrentSong(), SongField::Word372, static_cast<int16_t>(ids.front()));
  if (redraw) PostChanged(0);
}

void SortRegions(int type) {
  SelectPartners(true);
  bool any = false;
  for (int32_t id : ListIds()) any |= Selected(GetAudioFile(id));
  if (!any) {
    AlertBox(1, kNoFileSelected);
    return;
  }
  MarkFilesForUndo("Region Sort");
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!Selected(r)) continue;
    const int32_t n = RegionCount(r);
    for (int32_t i = 0; i < n; ++i) SetAF16(RegionOf(r, i), RF::OldIndex, static_cast<int16_t>(i));
    for (int32_t i = 0; i < n; ++i) {
      int32_t best = i;
      for (int32_t j = i + 1; j < n; ++j) {
        uint8_t* g = RegionOf(r, j);
        uint8_t* h = RegionOf(r, best);
        bool better = false;
        if (type == 1) better = AF32(g, RF::Length) > AF32(h, RF::Length);
        else if (type == 2) better = CompareNoCase(Field(g + RF::Name, kRegionNameChars), Field(h + RF::Name, kRegionNameChars)) < 0;
        else better = AF32(g, RF::Start) < AF32(h, RF::Start);
        if (better) best = j;
      }
      if (best != i) {
        uint8_t tmp[kAudioRegionSize];
        std::memcpy(tmp, RegionOf(r, i), kAudioRegionSize);
        std::memcpy(RegionOf(r, i), RegionOf(r, best), kAudioRegionSize);
        std::memcpy(RegionOf(r, best), tmp, kAudioRegionSize);
      }
    }
    // The song's region events follow their regions to the new places.
    std::vector<int32_t> newIndex(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) newIndex[static_cast<size_t>(AF16(RegionOf(r, i), RF::OldIndex))] = i;
    RenumberAudioRegionEvents(id, newIndex);
    NoteRegionPlacesForUndo(id, newIndex);
  }
  PostChanged(256);
}

// ---- Removal and undo -------------------------------------------------------------------

void RemoveAudioSelection() {
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    if (Selected(r)) {
      FileState(r) = -2;
      for (int32_t i = 0; i < RegionCount(r); ++i) RegionState(RegionOf(r, i)) = -2;
      continue;
    }
    for (int32_t i = 0; i < RegionCount(r); ++i)
      if (RegionState(RegionOf(r, i)) == 1) SetRegionStateBoth(id, i, -2);
  }
  // A file without regions left goes too.
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    bool left = false;
    for (int32_t i = 0; i < RegionCount(r); ++i) left |= RegionState(RegionOf(r, i)) >= 0;
    if (!left) FileState(r) = -2;
  }
  PlayListStale() = true;
  PostChanged(8448);
}

bool RestoreRemovedAudio() {
  bool any = false;
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    if (FileState(r) == -2) {
      FileState(r) = 1;
      any = true;
    }
    for (int32_t i = 0; i < RegionCount(r); ++i)
      if (RegionState(RegionOf(r, i)) == -2) {
        RegionState(RegionOf(r, i)) = 1;
        any = true;
      }
  }
  if (any) PostChanged(8448);
  return any;
}

// ---- Renaming ---------------------------------------------------------------------------

namespace {

// The rename memory of the window's undo: the last old and new names.
struct RenameMemory {
  int32_t id = -1;
  std::string oldName, newName;
  int state = 0;  // 2 after a rename
} gRenameMemory;

// The borders of the region last edited in its row, for the window's undo.
struct BorderMemory {
  int32_t id = -1, region = -1;
  RegionBorders before{};
  bool set = false;
} gBorderMemory;

int32_t RenameOnDisk(uint8_t* r, const std::string& to) {
  FileSpec spec;
  AudioFileSpecOf(&spec, r);
  CloseAudioFile(r);
  int32_t e = RenameFileOfSpec(&spec, to.c_str());
  if (e != 0) return e;
  // The overview companion follows its file.
  FileSpec companion = spec;
  SetOverviewExtension(companion.name);
  char newCompanion[kFileSpecField];
  std::snprintf(newCompanion, sizeof newCompanion, "%s", to.c_str());
  SetOverviewExtension(newCompanion);
  RenameFileOfSpec(&companion, newCompanion);
  std::memset(r + AF::Name, 0, kAudioFileNameChars);
  std::memcpy(r + AF::Name, to.c_str(), std::min<size_t>(to.size(), kAudioFileNameChars));
  return 0;
}

// Regions named after the old display name get the new one, their ".n" kept.
void RenameRegionsOf(uint8_t* r, const std::string& oldName, const std::string& newName) {
  for (int32_t i = 0; i < RegionCount(r); ++i) {
    uint8_t* g = RegionOf(r, i);
    std::string name = Field(g + RF::Name, kRegionNameChars);
    const size_t dot = name.find('.');
    if (name.substr(0, dot) != oldName) continue;
    const std::string renamed = (newName + (dot == std::string::npos ? "" : name.substr(dot))).substr(0, kRegionNameChars);
    std::memset(g + RF::Name, 0, kRegionNameChars);
    std::memcpy(g + RF::Name, renamed.c_str(), renamed.size());
  }
}

}  // namespace

int32_t RenameAudioFile(int32_t id, const char* newName) {
  uint8_t* r = GetAudioFile(id);
  if (!r || !newName || !*newName) return 0;
  // The name the file's regions carry: its name without the extension.
  std::string oldName = Field(r + AF::Name, kAudioFileNameChars);
  oldName = oldName.substr(0, oldName.rfind('.'));
  const std::string to = newName;
  if (to == oldName) return 0;
  if (to.find_first_of("\\/:*?\"<>|") != std::string::npos) return -37;
  const int32_t partner = PartnerId(r);
  if (partner >= 0) {
    for (int32_t each : {id, partner}) {
      uint8_t* f = GetAudioFile(each);
      char ext[8];
      SplitExtension(ext, -1, f);
      if (int32_t e = RenameOnDisk(f, to + ext)) {
        ReportError(e);
        return e;
      }
      RenameRegionsOf(GetAudioFile(each), oldName, to);
    }
  } else {
    const std::string name = Field(r + AF::Name, kAudioFileNameChars);
    const size_t dot = name.find('.');
    if (int32_t e = RenameOnDisk(r, to + (dot == std::string::npos ? "" : name.substr(dot)))) {
      ReportError(e);
      return e;
    }
    RenameRegionsOf(GetAudioFile(id), oldName, to);
  }
  gRenameMemory = {id, oldName, to, 2};
  gBorderMemory.set = false;
  PlayListStale() = true;
  PostChanged(256);
  return 0;
}

void RenameRegion(int32_t id, int32_t region, const char* name) {
  for (int32_t each : {id, PartnerId(GetAudioFile(id))}) {
    uint8_t* g = each >= 0 ? GetRegionAt(each, region) : nullptr;
    if (!g) continue;
    std::memset(g + RF::Name, 0, kRegionNameChars);
    std::memcpy(g + RF::Name, name, strnlen(name, kRegionNameChars));
  }
  PostChanged(256);
}

// ---- Commands -----------------------------------------------------------------------------

namespace {
constexpr int kAsk = 0x300;
bool AnyFileSelected() {
  for (int32_t id : ListIds())
    if (Selected(GetAudioFile(id))) return true;
  return false;
}
bool AnySelected() {
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (Selected(r)) return true;
    for (int32_t i = 0; i < RegionCount(r); ++i)
      if (RegionState(RegionOf(r, i)) == 1) return true;
  }
  return false;
}
// The remembered region of Copy (file id, region index).
int32_t gCopiedFile = -1, gCopiedRegion = -1;
}  // namespace

int32_t AudioAddFileCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() && !AudioRecordingRuns() ? 1 : 0);
  // Each file chosen until the dialog is cancelled.
  return AddAudioFiles(nullptr, true) >= 0 ? 1 : 0;
}

int32_t AudioAddRegionCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : 1;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    int32_t from = -1;
    for (int32_t i = 0; i < RegionCount(r) && from < 0; ++i)
      if (RegionState(RegionOf(r, i)) == 1) from = i;
    if (from < 0 && !Selected(r)) continue;
    const int32_t added = AddRegion(id, from < 0 ? 0 : from, true);
    if (added >= 0) {
      GetAudioFile(id)[AF::Flags] |= 0x01;
      SelectOneAudio(id, added);
    }
    PostChanged(8448);
    return 1;
  }
  AlertBox(1, kNoFileSelected);
  return 0;
}

int32_t AudioRefreshOverviewsCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : 1;
  int count = 0;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!Selected(r) || !r[AF::Found]) continue;
    ++count;
    CreateOverview(id, false);
  }
  if (count == 0) AlertBox(1, kNoFileSelected);
  return count > 0;
}

int32_t AudioCutCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : AnySelected();
  PurgeAudioFiles();
  if (AnyFileSelected()) {
    SelectPartners(true);
    CopyToClipboard(kClipAudio, 0);
  }
  RemoveAudioSelection();
  return 1;
}

int32_t AudioClearCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : AnySelected();
  ClearAudioSelection();
  return 1;
}

int32_t AudioCopyCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : AnySelected();
  gCopiedFile = gCopiedRegion = -1;
  if (AnyFileSelected()) {
    // Whole files go to the song clipboard, pairs with both halves.
    PurgeAudioFiles();
    SelectPartners(true);
    return CopyToClipboard(kClipAudio, 0) == 0 ? 1 : 0;
  }
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    for (int32_t i = 0; i < RegionCount(r) && gCopiedFile < 0; ++i)
      if (RegionState(RegionOf(r, i)) == 1) gCopiedFile = id, gCopiedRegion = i;
  }
  if (gCopiedFile < 0) {
    AlertBox(1, kNoFileSelected);
    return 0;
  }
  return 1;
}

int32_t AudioPasteCommand(int cmd) {
  const bool can = gCopiedFile >= 0 && GetRegionAt(gCopiedFile, gCopiedRegion) &&
                   RegionState(GetRegionAt(gCopiedFile, gCopiedRegion)) >= 0;
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (can || ScrapSongOfType(kClipAudio));
  if (!can) {
    // The files of the song clipboard, each opened.
    if (!ScrapSongOfType(kClipAudio)) return 0;
    const bool saved = PasteOpensAudioFiles();
    PasteOpensAudioFiles() = true;
    const int result = PasteFromClipboard(kClipAudio, 0, -1, 0);
    PasteOpensAudioFiles() = saved;
    return result == 0;
  }
  // The remembered region is duplicated in its file.
  SelectOneAudio(gCopiedFile, gCopiedRegion);
  const int32_t added = AddRegion(gCopiedFile, gCopiedRegion, true);
  if (added >= 0) SelectOneAudio(gCopiedFile, added);
  PostChanged(8448);
  return added >= 0;
}

int OverviewShading() { return SongByteAt(AWB::Shading) & 0x03; }

bool SetOverviewShading(int value) {
  uint8_t* song = CurrentSong();
  if (!song || value < 0 || value > 3 || value == OverviewShading()) return false;
  song[AWB::Shading] = static_cast<uint8_t>((song[AWB::Shading] & 0x80) | value);
  PostChanged(0);
  return true;
}

const uint32_t* ShadingStipple(int shading) {
  static const uint32_t kPatterns[4][4] = {
      {0xDDDDDDDD, 0x77777777, 0xDDDDDDDD, 0x77777777},  // Middle
      {0xAAAAAAAA, 0x55555555, 0xAAAAAAAA, 0x55555555},  // Dark
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // None
      {0xFFFFFFFF, 0xDDDDDDDD, 0xFFFFFFFF, 0x77777777},  // Bright
  };
  return kPatterns[shading & 3];
}

void ClearAudioUndoState() {
  gRenameMemory.state = 0;
  gBorderMemory.set = false;
}

bool SetRegionColour(int32_t colour) {
  const uint16_t bits = static_cast<uint16_t>(colour & 0x7F00);
  bool changed = false;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!r || !(r[AF::Flags] & 0x01)) continue;
    for (int32_t i = 0; i < RegionCount(r); ++i) {
      if (RegionState(RegionOf(r, i)) != 1) continue;
      for (int32_t each : {id, PartnerId(GetAudioFile(id))}) {
        uint8_t* g = each >= 0 ? GetRegionAt(each, i) : nullptr;
        if (!g) continue;
        const uint16_t before = Get16(g + RF::Colour), after = static_cast<uint16_t>((before & ~0x7F00) | bits);
        if (after == before) continue;
        Put16(g + RF::Colour, after);
        changed = true;
      }
    }
  }
  if (changed) PostChanged(0);
  return changed;
}

bool AudioUndoStateSet() { return gRenameMemory.state != 0 || gBorderMemory.set; }

CopiedRegion CopiedAudioRegion() { return {gCopiedFile, gCopiedRegion}; }

void AudioSongSwitched() {
  ClearAudioUndoState();
  gCopiedFile = gCopiedRegion = -1;
  ForgetFollowedRegion();
  ApplySongRate();
}

int32_t AudioUndoCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : 1;
  if (RestoreRemovedAudio()) return 1;
  if (gRenameMemory.state == 2) {
    const RenameMemory m = gRenameMemory;
    RenameAudioFile(m.id, m.oldName.c_str());
    gRenameMemory.state = 0;
    return 1;
  }
  if (gBorderMemory.set) {
    // The region gets its remembered borders back.
    gBorderMemory.set = false;
    if (!GetRegionAt(gBorderMemory.id, gBorderMemory.region)) return 0;
    SetRegionBorders(gBorderMemory.id, gBorderMemory.region, gBorderMemory.before);
    SelectOneAudio(gBorderMemory.id, gBorderMemory.region);
    PlayListStale() = true;
    PostChanged(0);
    return 1;
  }
  // Nothing of the window's own: the song's undo step (a region sort's).
  PerformUndo();
  return 1;
}

int32_t AudioSelectCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : 1;
  const int mode = cmd & 0xFF;
  bool changed = false;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    bool any = false, all = true;
    for (int32_t i = 0; i < RegionCount(r); ++i) {
      uint8_t* g = RegionOf(r, i);
      if (RegionState(g) < 0) continue;
      const bool used = static_cast<int16_t>(Get16(g + RF::Uses)) > 0;
      const bool take = mode == 0 || (mode == 1 && used) || (mode == 2 && !used);
      changed |= RegionState(g) != (take ? 1 : 0);
      RegionState(g) = take ? 1 : 0;
      any |= take;
      all &= take;
    }
    // A file stays selected when one of its regions is (Unused: all of them).
    if (FileState(r) < 0) continue;
    const int8_t want = any && (mode != 2 || all) ? 1 : 0;
    changed |= FileState(r) != want;
    FileState(r) = want;
  }
  if (changed) updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 1280);
  return 1;
}

AudioCounts CountAudioFiles() {
  AudioCounts c;
  for (int32_t id = 0; id < AudioFileCount(); id += 4) {
    uint8_t* r = GetAudioFile(id);
    if (!r || r[AF::Hidden] || FileState(r) < 0) continue;
    ++c.files;
    bool used = false;
    for (int32_t i = 0; i < RegionCount(r); ++i) {
      if (RegionState(RegionOf(r, i)) < 0) continue;
      ++c.regions;
      if (IsRegionUsed(r, i)) {
        ++c.usedRegions;
        used = true;
      }
    }
    if (used) ++c.usedFiles;
  }
  return c;
}

int32_t AudioInfoCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() ? 1 : 0);
  if (!CurrentSong()) return 0;
  const AudioCounts c = CountAudioFiles();
  AlertFormat(1, "[0][% audio files (% used).|% regions (% used).][Ok]",
              {c.files, c.usedFiles, c.regions, c.usedRegions});
  return 1;
}

int32_t AudioSortFilesCommand(int cmd) {
  const int mode = cmd & 0xFF;
  if (cmd & 0x200) return SongByteAt(AWB::SortMode) == mode;
  if (cmd & 0x100) return 1;
  SortFiles(mode, true);
  return 1;
}

int32_t AudioSortRegionsCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : AnyFileSelected();
  if (!AnyFileSelected()) {
    AlertBox(1, kNoFileSelected);
    return 0;
  }
  SortRegions(cmd & 0xFF);
  return 1;
}

int32_t AudioShowRegionsCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : 1;
  // A running audition stops first.
  StopAudition(nullptr);
  bool changed = false;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    const uint8_t before = r[AF::Flags];
    if (cmd & 1) r[AF::Flags] |= 0x01;
    else r[AF::Flags] &= static_cast<uint8_t>(~0x01);
    changed |= before != r[AF::Flags];
  }
  if (changed) PostChanged(8448);
  return 1;
}

int32_t AudioShowInfosCommand(int cmd) {
  if (cmd & 0x200) return (SongByteAt(AWB::Columns) & 0x80) != 0;
  if (cmd & 0x100) return 1;
  if (uint8_t* song = CurrentSong()) song[AWB::Columns] ^= 0x80;
  PostChanged(512);
  return 1;
}

namespace {
// The header's audition boxes: a label and its value box.
constexpr int kChannelLabel = 96, kChannelBox = 122, kChannelBoxWidth = 30;
constexpr int kDeviceLabel = 164, kDeviceBox = 190, kDeviceBoxWidth = 92;
}  // namespace

HeaderBox AuditionBoxAt(int x, int y) {
  if (y < 5 || y >= kAudioHeaderHeight - 5) return HeaderBox::None;
  if (x >= kChannelBox && x < kChannelBox + kChannelBoxWidth) return HeaderBox::Channel;
  if (ActiveDeviceCount() > 1 && x >= kDeviceBox && x < kDeviceBox + kDeviceBoxWidth) return HeaderBox::Device;
  return HeaderBox::None;
}

int AuditionChannelLimit() {
  const int kind = AuditionDevice() >= 0 ? AuditionDevice() : FirstActiveKind();
  const AudioDevice* d = kind >= 0 ? GetAudioDevice(kind) : nullptr;
  return std::max(1, d ? static_cast<int>(d->capacity[0]) : 1);
}

void SetAuditionChannel(int channel) { AuditionChannel() = std::clamp(channel, 0, AuditionChannelLimit() - 1); }

bool SetAuditionDevice(int kind) {
  if (ActiveDeviceCount() < 1) return false;
  for (AudioDevice* d = FirstActiveDevice(); d; d = d->next)
    if (d->kind == kind) {
      AuditionDevice() = kind;
      SetAuditionChannel(AuditionChannel());
      return true;
    }
  return false;
}

int32_t AudioPlayStopRegionKey(int cmd) {
  if (cmd & 0x200) return 0;
  if (cmd & 0x100) return CurrentSong() ? 1 : 0;
  return PlayStopRegion(false);
}

int (*gOpenSampleEditorFor)(int32_t id, int32_t region) = nullptr;
void (*gReleaseSampleEditorFiles)() = nullptr;

bool& RenameWithoutAsking() {
  static bool noMess = false;
  return noMess;
}

int32_t OpenAudioWindowCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() ? 1 : 0);
  if (!CurrentSong()) return 0;
  OpenOrRaiseWindow(kAudioWindowClass, -1, 0x54);
  return 1;
}

// ---- Drawing ------------------------------------------------------------------------------

namespace {

constexpr COLORREF kBack = RGB(0xD8, 0xD8, 0xD8), kBar = RGB(0xC0, 0xC8, 0xD8), kBarSelected = RGB(0x40, 0x60, 0xA0),
                   kRowBack = RGB(0xF0, 0xF0, 0xF0), kWave = RGB(0x20, 0x30, 0x60);

int LineHeight() { return Port().cellHeight > 0 ? Port().cellHeight : 13; }

int ListTop() { return kAudioHeaderHeight + LineHeight() + 4; }

// The region length column: its text left of the region's picture.
constexpr int kLengthColumn = 94;
bool LengthShown() { return (SongByteAt(AWB::Columns) & 0x0F) != 0; }
bool SongPlays() {
  const uint8_t* song = EngineSong();
  return song && SongByte(song, EngineSongField::PlayFlag);
}

// The audition's play cursor: the file and column it was last drawn at.
struct AuditionCursor {
  int32_t id = -1;
  int64_t frame = -1;
  int column = -1;
} gCursor;

void Text(int x, int y, const std::string& s, COLORREF ink, COLORREF back) { DrawStringInColors(x, y, s.c_str(), ink, back); }

// The region whose row a border or anchor drag is changing (its partner's
// row changes with it).
struct RowDrag {
  int32_t id = -1, partner = -1, region = -1;
} gRowDrag;

bool RowDragged(const uint8_t* r, int32_t index) {
  if (RegionDragMode() == 0 || index != gRowDrag.region) return false;
  const int32_t id = FindAudioFileNumber(r);
  return id == gRowDrag.id || id == gRowDrag.partner;
}

// The row's overview across the pane, the part outside the region dimmed,
// the region framed and its anchor marked; while its borders are dragged,
// brackets mark them and an anchor drag inverts the anchor's column.
void DrawRegionRowAt(int x, int y, int w, int h, uint8_t* r, int32_t index) {
  uint8_t* g = RegionOf(r, index);
  PaintRectInColor(x, y, w, h, kRowBack);
  const int32_t frames = std::max(1, AF32(r, AF::Frames));
  const int rowW = std::max(1, w - 16);
  const int left = x + 8;
  const int32_t F = r[AF::Found] ? RowFramesPerPixel(frames, rowW) : 1;
  const int64_t start = AF32(g, RF::Start);
  const int s = static_cast<int>(std::min<int64_t>(rowW, start / F));
  const int e = static_cast<int>(std::min<int64_t>(rowW, (start + AF32(g, RF::Length)) / F));
  const int a = static_cast<int>(std::min<int64_t>(rowW, (start + AF32(g, RF::Anchor)) / F));
  const int columns = static_cast<int>(std::min<int64_t>(rowW, (int64_t{frames} + F - 1) / F));
  const bool dragged = RowDragged(r, index);
  Handle ov = r[AF::Found] ? AudioFileOverview(r) : nullptr;
  if (!ov) {
    PaintRectInColor(left, y, rowW, h, RGB(0xA0, 0xA0, 0xA0));
  } else if (DrawOverviewBitmap(left, y, columns, h - 2, columns, 0, true, ov, AF32(r, AF::OverviewSize), 0, frames,
                                true) > 0) {
    const OverviewPicture& pic = KeptOverviewBitmap();
    if (dragged && RegionDragMode() == 2 && a < pic.columns)
      for (int row = 0; row < pic.rows; ++row) pic.bits[static_cast<size_t>(row) * pic.rowBytes + a / 8] ^= 0x80 >> (a & 7);
    // Dim the columns outside the region (a four-row stipple of the song's shading).
    const uint32_t* kStipple = ShadingStipple(OverviewShading());
    for (int row = 0; row < pic.rows; ++row)
      for (int col = 0; col < pic.columns; ++col) {
        if ((col >= s && col < e) || (dragged && RegionDragMode() == 2 && col == a)) continue;
        const uint32_t mask = kStipple[row & 3] >> (31 - (col & 31)) & 1;
        if (!mask) pic.bits[static_cast<size_t>(row) * pic.rowBytes + col / 8] &= static_cast<uint8_t>(~(0x80 >> (col & 7)));
      }
    PushPortForeColor();
    // The region's own colour, when it has one.
    const int32_t colour = Get16(g + RF::Colour) & 0x7F00;
    SetForeColor(colour ? ColorWordRgb(colour) : kWave);
    SetBackColor(kRowBack);
    DrawBitsInverse(left, y, pic.columns, h - 2, pic.rowBytes, pic.bits, 12);
    PopPortForeColor();
    ReleaseOverviewBitmap();
  }
  Frame(left + s, y, std::max(1, e - s), h - 1, RGB(0xC0, 0x20, 0x20));
  if (dragged) {
    // Brackets: a line the row's height with ticks into the region at its
    // top and bottom.
    const COLORREF ink = RGB(0, 0, 0);
    for (const auto& [column, inward] : {std::pair{s, 1}, std::pair{std::max(s, e - 1), -1}}) {
      PaintRectInColor(left + column, y, 1, h - 1, ink);
      const int tickX = inward > 0 ? left + column : left + column - 3;
      PaintRectInColor(tickX, y, 4, 1, ink);
      PaintRectInColor(tickX, y + h - 2, 4, 1, ink);
    }
  }
  PaintRectInColor(left + a - 2, y + h - 3, 5, 2, RGB(0xC0, 0x20, 0x20));
}


bool DeviceBoxShown() { return ActiveDeviceCount() > 1; }

// The header's tool box, left of the Link, Loop and Play buttons.
constexpr int kToolWidth = kAudioToolWidth, kToolStep = kAudioToolStep;
constexpr const char* kAudioToolNames[] = {"Ptr", "Drag"};
int ToolBoxLeft(int width) { return AudioToolBoxLeft(width); }

void DrawValueBox(int x, int width, const std::string& text) {
  PaintRectInColor(x, 5, width, kAudioHeaderHeight - 10, RGB(0xFF, 0xFF, 0xFF));
  Frame(x, 5, width, kAudioHeaderHeight - 10, RGB(0x60, 0x60, 0x60));
  Text(x + 4, 6, text, RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF));
}

void DrawHeader(HWND hwnd, const WindowClassRec* view, int width, const WindowState& st) {
  PaintRectInColor(0, 0, width, kAudioHeaderHeight, kBack);
  // The title area names the song, cut to end before the channel label.
  std::string title = AudioWindowTitle();
  while (!title.empty() && 6 + StringWidth(title.c_str()) > kChannelLabel - 4) title.pop_back();
  Text(6, 6, title, RGB(0, 0, 0), kBack);
  Text(kChannelLabel, 6, "Cha", RGB(0, 0, 0), kBack);
  DrawValueBox(kChannelBox, kChannelBoxWidth, std::to_string(AuditionChannel() + 1));
  if (DeviceBoxShown()) {
    Text(kDeviceLabel, 6, "Dev", RGB(0, 0, 0), kBack);
    const int kind = AuditionDevice() >= 0 ? AuditionDevice() : FirstActiveKind();
    DrawValueBox(kDeviceBox, kDeviceBoxWidth, kind >= 0 ? DeviceKindLabel(kind) : "");
  }
  const uint8_t audition = SongByteAt(AWB::Audition);
  struct Button {
    const char* text;
    bool on;
  };
  const Button buttons[] = {{"Link", AudioWindowLinked(view)}, {"Loop", (audition & 0x02) != 0}, {"Play", (audition & 0x04) != 0}};
  // The tool box: the left button's tool drawn pressed, the right button's underlined.
  for (int i = 0; i < 2; ++i) {
    const int tx = ToolBoxLeft(width) + i * kToolStep;
    const bool on = view && view->editor.leftTool == kAudioTools[i];
    const COLORREF fill = on ? RGB(0x90, 0xC0, 0x90) : RGB(0xE8, 0xE8, 0xE8);
    PaintRectInColor(tx, 4, kToolWidth, kAudioHeaderHeight - 8, fill);
    Frame(tx, 4, kToolWidth, kAudioHeaderHeight - 8, RGB(0x60, 0x60, 0x60));
    Text(tx + 4, 6, kAudioToolNames[i], RGB(0, 0, 0), fill);
    if (view && view->editor.rightTool == kAudioTools[i])
      PaintRectInColor(tx + 2, kAudioHeaderHeight - 7, kToolWidth - 4, 2, RGB(0xC0, 0, 0));
  }
  int x = width - 3 * 44 - 6;
  for (const Button& b : buttons) {
    const COLORREF fill = b.on ? RGB(0x90, 0xC0, 0x90) : RGB(0xE8, 0xE8, 0xE8);
    PaintRectInColor(x, 4, 40, kAudioHeaderHeight - 8, fill);
    Frame(x, 4, 40, kAudioHeaderHeight - 8, RGB(0x60, 0x60, 0x60));
    Text(x + 6, 6, b.text, RGB(0, 0, 0), fill);
    x += 44;
  }
  (void)hwnd;
  // The column header.
  const int y = kAudioHeaderHeight;
  PaintRectInColor(0, y, width, LineHeight() + 4, RGB(0xC8, 0xC8, 0xC8));
  Text(6, y + 2, "Name", RGB(0, 0, 0), RGB(0xC8, 0xC8, 0xC8));
  if (LengthShown()) Text(st.nameWidth + 8, y + 2, "Region Length", RGB(0, 0, 0), RGB(0xC8, 0xC8, 0xC8));
  if (SongByteAt(AWB::Columns) & 0x80) {
    const int base = st.nameWidth + 8 + ((SongByteAt(AWB::Columns) & 0x0F) ? 94 : 0);
    static const std::pair<int, const char*> kHeads[] = {{0, "SRate"}, {42, "Bit"}, {62, "Cha"}, {96, "Size"}, {143, "Location"}};
    for (auto [at, text] : kHeads) Text(base + at, y + 2, text, RGB(0, 0, 0), RGB(0xC8, 0xC8, 0xC8));
  }
  // The divider's handle: dragged, it moves the border between the panes.
  PaintRectInColor(st.nameWidth - 4, y + 1, 7, LineHeight() + 2, RGB(0x90, 0x90, 0x90));
  Frame(st.nameWidth - 4, y + 1, 7, LineHeight() + 2, RGB(0x50, 0x50, 0x50));
}

void DrawList(HWND hwnd, const WindowClassRec* view, WindowState& st) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.right, height = client.bottom;
  const int top = ListTop();
  // The list's extent keeps the scroll position within it.
  st.vScroll = ClampedListScroll(st.vScroll, ListExtent(AudioWindowRows(LineHeight(), LineHeight(), st.vZoom)),
                                 std::max(0, height - top));
  PaintRectInColor(0, top, width, height - top, RGB(0xFF, 0xFF, 0xFF));
  const int nameW = st.nameWidth;
  for (const AudioRow& row : AudioWindowRows(LineHeight(), LineHeight(), st.vZoom)) {
    const int y = top + row.top - st.vScroll;
    if (y + row.height < top || y > height) continue;
    uint8_t* r = GetAudioFile(row.id);
    if (!r) continue;
    if (row.region < 0) {
      const bool sel = Selected(r);
      PaintRectInColor(0, y, width, row.height, kBack);
      // The disclosure box.
      Frame(5, y + (row.height - 16) / 2, 16, 16, RGB(0x40, 0x40, 0x40));
      Text(9, y + (row.height - LineHeight()) / 2, (r[AF::Flags] & 0x01) ? "-" : "+", RGB(0, 0, 0), kBack);
      const COLORREF bar = sel ? kBarSelected : kBar;
      PaintRectInColor(20, y + 3, nameW - 24, row.height - 6, bar);
      char name[64];
      AudioFileDisplayName(name, r, false);
      std::string text = name;
      if (!r[AF::Found]) text += " (missing)";
      Text(24, y + (row.height - LineHeight()) / 2, text, sel ? RGB(255, 255, 255) : RGB(0, 0, 0), bar);
      if (SongByteAt(AWB::Columns) & 0x80) {
        const int base = nameW + 8 + ((SongByteAt(AWB::Columns) & 0x0F) ? 94 : 0);
        char t[64];
        std::snprintf(t, sizeof t, "%5d", AF32(r, AF::Rate));
        const int ty = y + (row.height - LineHeight()) / 2;
        Text(base, ty, t, RGB(0, 0, 0), kBack);
        std::snprintf(t, sizeof t, "%2d", AF16(r, AF::Bits));
        Text(base + 42, ty, t, RGB(0, 0, 0), kBack);
        Text(base + 64, ty, GetLinkedPartner(r) ? "L+R" : AF16(r, AF::Channels) == 2 ? "St" : "M", RGB(0, 0, 0), kBack);
        SizeText(t, int64_t{AF32(r, AF::OverviewSize)} + AF32(r, AF::FileSize), 0);
        Text(base + 131 - StringWidth(t), ty, t, RGB(0, 0, 0), kBack);
        Text(base + 143, ty, Field(r + AF::Folder, kAudioFolderChars), RGB(0, 0, 0), kBack);
      }
    } else {
      uint8_t* g = RegionOf(r, row.region);
      const bool sel = RegionState(g) == 1;
      // The padlock: closed when locked.
      PaintRectInColor(36, y + (row.height - 11) / 2 + 4, 7, 7, g[RF::Locked] ? RGB(0x80, 0x60, 0x20) : RGB(0xB0, 0xB0, 0xB0));
      Frame(37, y + (row.height - 11) / 2, 5, 5, RGB(0x40, 0x40, 0x40));
      const COLORREF bar = sel ? kBarSelected : RGB(0xE0, 0xE4, 0xEC);
      PaintRectInColor(47, y, nameW - 51, row.height, bar);
      Text(49, y + 1, Field(g + RF::Name, kRegionNameChars), sel ? RGB(255, 255, 255) : RGB(0, 0, 0), bar);
      if (LengthShown()) {
        char t[64];
        RegionLengthText(t, sizeof t, AF32(g, RF::Length));
        Text(nameW + 8, y + 1, t, RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF));
      }
      const int pictureX = nameW + (LengthShown() ? kLengthColumn : 0);
      DrawRegionRowAt(pictureX, y, width - pictureX, row.height, r, row.region);
      // The audition's play cursor across the rows of its file (and partner).
      if (gCursor.frame >= 0 && (row.id == gCursor.id || row.id == CurrentAuditionRequest().partner)) {
        const int rowW = std::max(1, width - pictureX - 16);
        const int cx = pictureX + 8 +
                       static_cast<int>(std::min<int64_t>(rowW, gCursor.frame / RowFramesPerPixel(AF32(r, AF::Frames), rowW)));
        InvertRect(cx, y, 1, row.height);
      }
    }
  }
  // The header last: a row scrolled partly above the list is cut there.
  DrawHeader(hwnd, view, width, st);
  // The divider between the panes.
  PaintRectInColor(nameW - 2, top, 2, height - top, RGB(0x80, 0x80, 0x80));
  if (st.marquee) {
    const RECT& b = st.band;
    Frame(std::min(b.left, b.right), std::min(b.top, b.bottom), std::abs(b.right - b.left) + 1,
          std::abs(b.bottom - b.top) + 1, RGB(0x20, 0x20, 0x20));
  }
}

const AudioRow* RowAt(const std::vector<AudioRow>& rows, int y) {
  for (const AudioRow& r : rows)
    if (y >= r.top && y < r.top + r.height) return &r;
  return nullptr;
}

// Region name edits in place.
struct RegionEdit {
  char text[40] = {};
  int32_t id = -1, region = -1;
} gRegionEdit;
struct FileEdit {
  char text[72] = {};
  int32_t id = -1;
} gFileEdit;

void RegionEditDone() { RenameRegion(gRegionEdit.id, gRegionEdit.region, gRegionEdit.text); }
void FileEditDone() { RenameAudioFile(gFileEdit.id, gFileEdit.text); }

// The audition's frame now; the window is drawn again when its column moved.
void FollowAuditionCursor(HWND hwnd) {
  const int32_t id = IsAuditionActive() ? CurrentAuditionRequest().file : -1;
  const int64_t frame = id >= 0 ? PlayingFrameOf(id) : -1;
  uint8_t* r = id >= 0 ? GetAudioFile(id) : nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  int column = -1;
  if (r && frame >= 0) {
    const int rowW = std::max(1, static_cast<int>(client.right) - kNamePane - 16);
    column = static_cast<int>(std::min<int64_t>(rowW, frame / RowFramesPerPixel(AF32(r, AF::Frames), rowW)));
  }
  if (column == gCursor.column && id == gCursor.id) return;
  gCursor = {id, frame, column};
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Follows the mouse until release with the region's outline (`width` x
// `height`, the mouse at its middle height) where it would land; a release
// over an arrange's audio track places the region there.
void DragOut(HWND hwnd, int32_t id, int32_t region, int width = 80, int height = 16) {
  const POINT p = Mouse().point;
  if (PlaceRegionOnTrack(hwnd, p.x, p.y, height / 2, width, height, id, region) >= 0) PostChanged(0);
}

// A press in a region row's picture: its start, end, body or anchor follows
// the mouse until release (a locked region refuses). False when the press
// lies elsewhere in the row.
// Where a region row's picture lies in the window and the columns of its
// region's start (S), end (E) and anchor (A) there.
struct RowPicture {
  int left = 0, width = 1;
  int32_t F = 1;
  int S = 0, E = 0, A = 0;
};
RowPicture PictureOfRow(HWND hwnd, const WindowState& st, const uint8_t* r, const uint8_t* g) {
  RECT client;
  GetClientRect(hwnd, &client);
  RowPicture p;
  const int pictureX = st.nameWidth + (LengthShown() ? kLengthColumn : 0);
  p.left = pictureX + 8;
  p.width = std::max(1, static_cast<int>(client.right) - pictureX - 16);
  p.F = r[AF::Found] ? RowFramesPerPixel(std::max(1, AF32(r, AF::Frames)), p.width) : 1;
  const int64_t start = AF32(g, RF::Start);
  p.S = static_cast<int>(std::min<int64_t>(p.width, start / p.F));
  p.E = static_cast<int>(std::min<int64_t>(p.width, (start + AF32(g, RF::Length)) / p.F));
  p.A = static_cast<int>(std::min<int64_t>(p.width, (start + AF32(g, RF::Anchor)) / p.F));
  return p;
}

bool EditRegionInRow(HWND hwnd, const WindowState& st, const AudioRow& row, int x, int y) {
  uint8_t* r = GetAudioFile(row.id);
  uint8_t* g = GetRegionAt(row.id, row.region);
  if (!r || !g) return false;
  const RowPicture pic = PictureOfRow(hwnd, st, r, g);
  const int left = pic.left, S = pic.S, E = pic.E, A = pic.A;
  const int32_t frames = std::max(1, AF32(r, AF::Frames));
  const RegionBorders before{AF32(g, RF::Start), AF32(g, RF::Length), AF32(g, RF::Anchor)};
  const int rowTop = ListTop() + row.top - st.vScroll;
  const RowZone zone = RegionRowZone(x - left, y - rowTop, row.height, S, E, A);
  if (zone == RowZone::Elsewhere) return false;
  if (g[RF::Locked]) {
    MessageBeep(0);
    while (StillDown()) {
    }
    return true;
  }
  const int32_t F = pic.F;
  RegionBorders last = before;
  auto follow = [&](bool step) {
    bool control = (ModifierFlags() & kModControl) != 0;
    const int column = step ? DragStep(hwnd, &control) : Mouse().point.x;
    const RegionBorders now = DragRegionBorders(zone, before, column - x, F, frames, control);
    if (now == last) return;
    last = now;
    SetRegionBorders(row.id, row.region, now);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  };
  // While the drag runs the row shows brackets at the region's borders.
  const uint8_t* partner = GetLinkedPartner(r);
  gRowDrag = {row.id, partner ? FindAudioFileNumber(partner) : -1, row.region};
  RegionDragMode() = zone == RowZone::Anchor ? 2 : 1;
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  while (StillDown()) follow(true);
  // The release's own place counts too: a last move queued with the release
  // (the program was busy) is not lost.
  follow(false);
  RegionDragMode() = 0;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (last == before) return true;
  gBorderMemory = {row.id, row.region, before, true};
  gRenameMemory.state = 0;
  PlayListStale() = true;
  // Bit 27: the start stayed; bit 26: the length stayed.
  const int32_t kept = (last.start == before.start ? 1 << 27 : 0) | (last.length == before.length ? 1 << 26 : 0);
  updates::PostUpdateMessage(1032, nullptr, row.id, 0, nullptr, nullptr, kept);
  return true;
}

// A pop-up menu of texts under a header box; the index chosen, or -1.
int ChooseFromPopup(HWND hwnd, int x, const std::vector<std::string>& texts, int current) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  for (size_t i = 0; i < texts.size(); ++i)
    AppendMenu(menu, MF_STRING | (static_cast<int>(i) == current ? MF_CHECKED : 0), i + 1, texts[i].c_str());
  POINT p{x, kAudioHeaderHeight - 4};
  ClientToScreen(hwnd, &p);
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, p.x, p.y, 0, hwnd, nullptr));
  DestroyMenu(menu);
  return chosen - 1;
}

// A press on the "Cha" or "Dev" box.
bool AuditionBoxClick(HWND hwnd, int x, int y) {
  const HeaderBox box = AuditionBoxAt(x, y);
  if (box == HeaderBox::Channel) {
    std::vector<std::string> texts;
    for (int c = 1; c <= AuditionChannelLimit(); ++c) texts.push_back(std::to_string(c));
    const int chosen = ChooseFromPopup(hwnd, kChannelBox, texts, AuditionChannel());
    if (chosen >= 0) SetAuditionChannel(chosen);
  } else if (box == HeaderBox::Device) {
    std::vector<std::string> texts;
    std::vector<int> kinds;
    const int current = AuditionDevice() >= 0 ? AuditionDevice() : FirstActiveKind();
    int at = -1;
    for (AudioDevice* d = FirstActiveDevice(); d; d = d->next) {
      if (d->kind == current) at = static_cast<int>(kinds.size());
      kinds.push_back(d->kind);
      texts.push_back(DeviceKindLabel(d->kind));
    }
    const int chosen = ChooseFromPopup(hwnd, kDeviceBox, texts, at);
    if (chosen >= 0) SetAuditionDevice(kinds[static_cast<size_t>(chosen)]);
  } else {
    return false;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

// Before a file is renamed in place: its overview is offered first (Create
// makes it and ends), then, unless the file is newly recorded or No Mess was
// answered, the user confirms. False when the rename does not start.
bool AskBeforeRename(int32_t id) {
  uint8_t* r = GetAudioFile(id);
  char name[kAudioFileNameChars + 1] = {};
  std::memcpy(name, r + AF::Name, kAudioFileNameChars);
  if (!AudioFileOverview(r) && AlertFormat(1, "[2][Create Overview for|\"@\"?|][Create|Continue]", {name}) == 1) {
    CreateOverview(id, false);
    return false;
  }
  r = GetAudioFile(id);
  if ((r[AF::Flags] & 0x08) || RenameWithoutAsking()) return true;
  char shown[64];
  AudioFileDisplayName(shown, r, false);
  const int answer = AlertFormat(
      1, "[2][Rename|\"@\" ?|Keep in mind other songs may|use this file!][Cancel|Rename|No Mess]", {shown});
  if (answer == 3) RenameWithoutAsking() = true;
  return answer == 2 || answer == 3;
}

// A missing file double-clicked: located when the user wants to.
void LocateFromWindow(int32_t id) {
  uint8_t* r = GetAudioFile(id);
  char name[kAudioFileNameChars + 1] = {};
  std::memcpy(name, r + AF::Name, kAudioFileNameChars);
  if (AlertFormat(1, "[2][Do you want to locate|the audio file|\"@\" ?| ][Cancel|Locate]", {name}) != 2) return;
  if (LocateAudioFile(r) == 1) updates::PostUpdateMessage(1070, nullptr, id, 0, nullptr, nullptr, 0);
}

int VisibleListHeight(HWND hwnd);
bool StepScrollToRow(WindowState& st, const AudioRow& row, int visible);

// The overview shading popup at the mouse: "None", "Bright", "Middle",
// "Dark", the current one checked; another choice is stored.
void ShadingPopup(HWND hwnd) {
  static const int kValues[] = {2, 3, 0, 1};
  static const char* const kTexts[] = {"None", "Bright", "Middle", "Dark"};
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (int i = 0; i < 4; ++i)
    AppendMenu(menu, MF_STRING | (kValues[i] == OverviewShading() ? MF_CHECKED : 0), static_cast<UINT_PTR>(i + 1),
               kTexts[i]);
  POINT p = Mouse().point;
  ClientToScreen(hwnd, &p);
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, p.x, p.y, 0, hwnd, nullptr));
  DestroyMenu(menu);
  if (chosen >= 1 && chosen <= 4) SetOverviewShading(kValues[chosen - 1]);
}

int Click(WindowClassRec* view, HWND hwnd, int x, int y) {
  WindowState& st = StateOf(view, hwnd);
  if (y < ListTop()) {
    if (y >= kAudioHeaderHeight && std::abs(x - st.nameWidth) <= 4) {
      // The divider's handle: a double click gives the name pane its usual
      // width, a drag moves the border.
      if (Mouse().clickKind == 2) st.nameWidth = kNamePane;
      const int offset = x - st.nameWidth;
      while (StillDown()) {
        const int to = DividerPosition(Mouse().point.x - offset);
        if (to == st.nameWidth) continue;
        st.nameWidth = to;
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    }
    if (AuditionBoxClick(hwnd, x, y)) return 1;
    RECT client;
    GetClientRect(hwnd, &client);
    // The tool box: the button used chooses which tool slot it sets.
    if (y >= 4 && y < kAudioHeaderHeight - 4 && x >= ToolBoxLeft(client.right) &&
        x < ToolBoxLeft(client.right) + 2 * kToolStep) {
      const int t = (x - ToolBoxLeft(client.right)) / kToolStep;
      if ((x - ToolBoxLeft(client.right)) % kToolStep < kToolWidth) PressedToolSlot(view) = kAudioTools[t];
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    }
    // The header's buttons: link, loop, play.
    const int first = client.right - 3 * 44 - 6;
    if (y >= 4 && y < kAudioHeaderHeight - 4 && x >= first) {
      const int which = (x - first) / 44;
      if (which == 0) view->editor.viewFlags ^= kLink;
      else if (which == 1 && CurrentSong()) {
        // A running audition loops (or stops looping) from now on.
        CurrentSong()[AWB::Audition] ^= 0x02;
        if (!EngineSong() || EngineSong() == CurrentSong()) SetAuditionLoop((CurrentSong()[AWB::Audition] & 0x02) != 0);
      }
      else if (which == 2 && CurrentSong()) PlayStopRegion((ModifierFlags() & (kModShift | kModControl | kModAlt)) != 0);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    }
    return 0;
  }
  const std::vector<AudioRow> rows = AudioWindowRows(LineHeight(), LineHeight(), st.vZoom);
  const AudioRow* row = RowAt(rows, y - ListTop() + st.vScroll);
  const bool shift = (ModifierFlags() & 4) != 0;
  const bool twice = Mouse().clickKind == 2;
  if (!row) {
    if (!shift && SelectOneAudio(-2, -1)) updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    // A drag from the empty part draws a marquee; the rows it crosses
    // toggle their selection when it is let go.
    st.band = RECT{x, y, x, y};
    st.marquee = true;
    auto follow = [&] {
      const POINT p = Mouse().point;
      if (p.x == st.band.right && p.y == st.band.bottom) return;
      st.band.right = p.x;
      st.band.bottom = std::max(p.y, ListTop());
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    };
    while (StillDown()) follow();
    follow();
    st.marquee = false;
    const int from = std::min(st.band.top, st.band.bottom) - ListTop() + st.vScroll;
    const int to = std::max(st.band.top, st.band.bottom) - ListTop() + st.vScroll;
    if (ToggleRowsCrossed(rows, from, to) > 0) updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
  }
  const int32_t id = row->id;
  uint8_t* r = GetAudioFile(id);
  if (row->region < 0) {
    if (x >= 5 && x < 21) {
      // With Alt or Control every file's regions follow the clicked file's.
      const bool shown = DisclosureClick(id, (ModifierFlags() & (kModAlt | kModControl)) != 0);
      if (shown) {
        // The file's regions come into view.
        int32_t last = -1;
        uint8_t* f = GetAudioFile(id);
        for (int32_t i = 0; i < RegionCount(f); ++i)
          if (RegionState(RegionOf(f, i)) >= 0) last = i;
        for (const AudioRow& each : AudioWindowRows(LineHeight(), LineHeight(), st.vZoom))
          if (each.id == id && each.region == last && last >= 0) StepScrollToRow(st, each, VisibleListHeight(hwnd));
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    }
    if (twice && !r[AF::Found] && x < st.nameWidth) {
      LocateFromWindow(id);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    }
    if (twice && r[AF::Found] && x < st.nameWidth) {
      if (!AskBeforeRename(id)) return 1;
      r = GetAudioFile(id);
      char name[64];
      AudioFileDisplayName(name, r, false);
      gFileEdit = FileEdit{};
      gFileEdit.id = id;
      std::snprintf(gFileEdit.text, sizeof gFileEdit.text, "%s", name);
      const int top = ListTop() + row->top - st.vScroll;
      RECT er{20, top + 2, st.nameWidth - 4, top + row->height - 2};
      if (OpenInlineEdit(gFileEdit.text, GetLinkedPartner(r) ? 26 : 28, &er)) InlineEdit().completion = FileEditDone;
      return 1;
    }
    FileNameClick(id, shift);
    updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    DragOut(hwnd, id, 0, 80, row->height);
    return 1;
  }
  uint8_t* g = RegionOf(r, row->region);
  if (x >= 34 && x < 45) {
    const uint8_t locked = g[RF::Locked] ? 0 : 1;
    for (int32_t each : {id, PartnerId(r)})
      if (uint8_t* h = each >= 0 ? GetRegionAt(each, row->region) : nullptr) h[RF::Locked] = locked;
    InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
  }
  if (twice && !shift && x < st.nameWidth) {
    gRegionEdit = RegionEdit{};
    gRegionEdit.id = id;
    gRegionEdit.region = row->region;
    std::snprintf(gRegionEdit.text, sizeof gRegionEdit.text, "%s", Field(g + RF::Name, kRegionNameChars).c_str());
    const int top = ListTop() + row->top - st.vScroll;
    RECT er{47, top, st.nameWidth - 4, top + row->height + 4};
    if (OpenInlineEdit(gRegionEdit.text, kRegionNameChars, &er)) InlineEdit().completion = RegionEditDone;
    return 1;
  }
  if (twice && !shift && x >= st.nameWidth) {
    // A double click in the picture opens the region in the sample editor
    // (with Alt in the external one).
    SelectOneAudio(-2, -1);
    SetRegionStateBoth(id, row->region, 1);
    updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    const int32_t region = row->region;
    if (ModifierFlags() & kModAlt) {
      if (r[AF::Found]) OpenExternalSampleEditor(r, region, false);
    } else if (gOpenSampleEditorFor) {
      gOpenSampleEditorFor(id, region);
    }
    return 1;
  }
  if (!shift) SelectOneAudio(-2, -1);
  SetRegionStateBoth(id, row->region, shift && RegionState(g) == 1 ? 0 : 1);
  updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  // While audio records the picture takes only the double click.
  if (x >= st.nameWidth && AudioRecordingRuns()) return 1;
  const uint8_t tool = PressedToolSlot(view);
  if (x >= st.nameWidth && tool == kRegionDragTool) {
    // The region-drag tool: a press near the region drags it into the
    // arrange (with Control: the shading popup).
    const RowPicture pic = PictureOfRow(hwnd, st, r, g);
    if (RegionDragToolTakes(x - pic.left, pic.S, pic.E)) {
      if (ModifierFlags() & kModControl) {
        ShadingPopup(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        DragOut(hwnd, id, row->region, std::max(2, pic.E - pic.S), row->height);
      }
      return 1;
    }
  }
  // Other tools, and a missing file's picture, do nothing.
  if (x >= st.nameWidth && (!IsAudioPointerTool(tool) || !r[AF::Found])) {
    while (StillDown()) {
    }
    return 1;
  }
  if (x >= st.nameWidth && EditRegionInRow(hwnd, st, *row, x, y)) return 1;
  if (x >= st.nameWidth && r[AF::Found] && (ModifierFlags() & kModControl)) {
    // Control elsewhere in the picture: how the part outside the region is dimmed.
    ShadingPopup(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
  }
  if (x >= st.nameWidth && r[AF::Found] && !(ModifierFlags() & kModControl)) {
    // Elsewhere in the picture: the file plays from the pressed frame while
    // the mouse is held; leaving the row drags the region out instead.
    RECT client;
    GetClientRect(hwnd, &client);
    const int pictureX = st.nameWidth + (LengthShown() ? kLengthColumn : 0);
    const int rowW = std::max(1, static_cast<int>(client.right) - pictureX - 16);
    struct Hold {
      HWND hwnd;
      int top, bottom;
      int32_t id, region;
    } hold{hwnd, ListTop() + row->top - st.vScroll, ListTop() + row->top - st.vScroll + row->height, id, row->region};
    HoldActions actions;
    actions.context = &hold;
    actions.leave = [](void* c) {
      const Hold& h = *static_cast<Hold*>(c);
      // The pointer in this window's coordinates (the polling may read
      // another window's).
      POINT p;
      if (!GetCursorPos(&p) || !ScreenToClient(h.hwnd, &p)) return false;
      return p.y < h.top || p.y >= h.bottom;
    };
    actions.dragOut = [](void* c) {
      const Hold& h = *static_cast<Hold*>(c);
      DragOut(h.hwnd, h.id, h.region);
    };
    actions.whilePlaying = [](void* c) { FollowAuditionCursor(static_cast<Hold*>(c)->hwnd); };
    // The file covers the picture's columns (fewer than the row's when short).
    const int32_t frames = std::max(1, AF32(r, AF::Frames));
    const int columns = static_cast<int>(
        std::min<int64_t>(rowW, (int64_t{frames} + RowFramesPerPixel(frames, rowW) - 1) / RowFramesPerPixel(frames, rowW)));
    AuditionOrDragRegion(columns, x - pictureX - 8, 0, AF32(r, AF::Frames), id, row->region, actions);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
  }
  DragOut(hwnd, id, row->region, 80, row->height);
  return 1;
}

}  // namespace

// ---- Keys -----------------------------------------------------------------------------------

namespace {

// The front audio window's view and its window, or null.
WindowClassRec* FrontAudioView(HWND* hwnd) {
  WindowRec* w = FrontProgramWindow(false);
  if (!w || w->classNumber != kAudioWindowClass) return nullptr;
  if (hwnd) *hwnd = w->window;
  return WindowView(w);
}

int VisibleListHeight(HWND hwnd) {
  RECT client{};
  if (!hwnd || !GetClientRect(hwnd, &client)) return 0;
  return std::max(0, static_cast<int>(client.bottom) - ListTop());
}

// Scrolls the view so that a row lies wholly within `visible` pixels,
// in steps of one and a half rows; true when the position changed.
bool StepScrollToRow(WindowState& st, const AudioRow& row, int visible) {
  const int before = st.vScroll;
  const int step = std::max(1, row.height * 3 / 2);
  for (int guard = 0; guard < 100000 && row.top < st.vScroll; ++guard) st.vScroll = std::max(0, st.vScroll - step);
  if (visible > 0)
    for (int guard = 0; guard < 100000 && row.top + row.height > st.vScroll + visible && row.top > st.vScroll; ++guard)
      st.vScroll += step;
  return st.vScroll != before;
}

// The first letter of a file's name in upper case, 0 when it has none.
int FirstLetter(const uint8_t* r) {
  const int c = std::toupper(r[AF::Name]);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

bool Valid(const uint8_t* r) { return r && static_cast<int8_t>(r[AF::State]) >= 0; }

}  // namespace

int32_t AudioFileForLetter(int letter) {
  letter = std::toupper(letter);
  if (letter < 'A' || letter > 'Z') return -1;
  const std::vector<int32_t> ids = ListIds();
  // The first file of this letter, else of the next letter up to Z.
  for (int l = letter; l <= 'Z'; ++l)
    for (int32_t id : ids) {
      const uint8_t* r = GetAudioFile(id);
      if (Valid(r) && FirstLetter(r) == l) return id;
    }
  // None up to Z: the last file of the highest letter below.
  for (int l = letter - 1; l >= 'A'; --l) {
    int32_t last = -1;
    for (int32_t id : ids) {
      const uint8_t* r = GetAudioFile(id);
      if (Valid(r) && FirstLetter(r) == l) last = id;
    }
    if (last >= 0) return last;
  }
  return -1;
}

int32_t NextAudioFileOfSameLetter() {
  const std::vector<int32_t> ids = ListIds();
  size_t at = ids.size();
  for (size_t i = 0; i < ids.size() && at == ids.size(); ++i)
    if (Valid(GetAudioFile(ids[i])) && Selected(GetAudioFile(ids[i]))) at = i;
  if (at == ids.size()) return -1;
  const int letter = FirstLetter(GetAudioFile(ids[at]));
  if (!letter) return -1;
  // After the selected file, round to the list's start.
  for (size_t k = 1; k <= ids.size(); ++k) {
    const int32_t id = ids[(at + k) % ids.size()];
    const uint8_t* r = GetAudioFile(id);
    if (Valid(r) && FirstLetter(r) == letter) return id;
  }
  return -1;
}

namespace {

// Makes a file row (index < 0) or a region row visible in an audio window,
// showing the file's regions first with `show`; true when it scrolled.
bool ScrollViewToRow(WindowClassRec* view, HWND hwnd, int32_t id, int32_t index, bool show) {
  uint8_t* r = GetAudioFile(id);
  if (!r) return false;
  if (show && index >= 0 && !(r[AF::Flags] & 0x01)) {
    r[AF::Flags] |= 0x01;
    PostChanged(0x2000);
  }
  if (!view) return false;
  TextFont(kListFont);
  WindowState& st = StateOf(view, hwnd);
  for (const AudioRow& row : AudioWindowRows(LineHeight(), LineHeight(), st.vZoom))
    if (row.id == id && row.region == (index < 0 ? -1 : index)) {
      if (!StepScrollToRow(st, row, VisibleListHeight(hwnd))) return false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return true;
    }
  return false;
}

// The audio region event `object` when it is one of the sequence's events
// and selected; null otherwise (the message may be older than the event).
const uint8_t* SelectedRegionEventOf(int32_t sequence, const void* object) {
  uint8_t* seq = object && sequence >= 0 ? GetSeq(sequence) : nullptr;
  for (uint8_t* e = seq ? FirstHead(ObjectEvents(seq)) : nullptr; e && !IsEndCell(e); e = NextEvent(e))
    if (e == object) return e[0] == kStatusRegionLaunch && IsSelected(e) ? e : nullptr;
  return nullptr;
}

}  // namespace

bool ScrollToRow(int32_t id, int32_t index, bool show) {
  HWND hwnd = nullptr;
  WindowClassRec* view = FrontAudioView(&hwnd);
  return ScrollViewToRow(view, hwnd, id, index, show);
}

bool FollowLinkedSelection(WindowClassRec* view, HWND hwnd, int code, int32_t number, int16_t value,
                           const void* object) {
  if (!AudioWindowLinked(view) || !CurrentSong()) return false;
  int32_t id = -1, region = -1;
  if (code == 1048) {
    id = number;
    region = value;
  } else if (code == 1075) {
    const uint8_t* event = SelectedRegionEventOf(number, object);
    if (!event) return false;
    id = static_cast<int16_t>(Get16(event + 12));
    region = static_cast<int16_t>(Get16(event + 22));
    if (!GetRegionAt(id, region)) return false;
    SelectOneAudio(id, region);
    SetRegionStateBoth(id, region, 1);
    InvalidateRect(hwnd, nullptr, FALSE);
  } else {
    return false;
  }
  uint8_t* r = GetAudioFile(id);
  if (!r) return false;
  // A region whose row is not shown: its file's row.
  if (region < 0 || region >= RegionCount(r) || !(r[AF::Flags] & 0x01) || RegionState(RegionOf(r, region)) < 0)
    region = -1;
  ScrollViewToRow(view, hwnd, id, region, false);
  return true;
}

bool AudioWindowLetterKey(int virtualKey, int16_t modifiers) {
  if (!CurrentSong() || (modifiers & (kModControl | kModAlt))) return false;
  int32_t id = -1;
  if (virtualKey == VK_TAB) id = NextAudioFileOfSameLetter();
  else if (virtualKey >= 'A' && virtualKey <= 'Z') id = AudioFileForLetter(virtualKey);
  else return false;
  if (id >= 0) {
    if (SelectOneAudio(id, -1)) updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
    ScrollToRow(id, -1, false);
  }
  return true;
}

int32_t SelectAdjacentAudioRow(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() ? 1 : 0);
  if (!CurrentSong()) return 0;
  const bool next = (cmd & 0x7F) != 0;
  HWND hwnd = nullptr;
  WindowClassRec* view = FrontAudioView(&hwnd);
  TextFont(kListFont);
  const int vZoom = view ? StateOf(view, hwnd).vZoom : 0;
  std::vector<AudioRow> rows;
  for (const AudioRow& row : AudioWindowRows(LineHeight(), LineHeight(), vZoom))
    if (Valid(GetAudioFile(row.id))) rows.push_back(row);
  if (rows.empty()) return 0;
  // The selected row (the first one when several are); none selected starts
  // from an end of the list.
  long at = -1;
  for (size_t i = 0; i < rows.size() && at < 0; ++i) {
    uint8_t* r = GetAudioFile(rows[i].id);
    if (rows[i].region < 0 ? Selected(r) : RegionState(RegionOf(r, rows[i].region)) == 1) at = static_cast<long>(i);
  }
  const long n = static_cast<long>(rows.size());
  const long to = at < 0 ? (next ? 0 : n - 1) : std::clamp(at + (next ? 1 : -1), 0L, n - 1);
  if (to == at) return 1;
  const AudioRow row = rows[static_cast<size_t>(to)];
  SelectOneAudio(-2, -1);
  if (row.region < 0) {
    SelectOneAudio(row.id, -1);
  } else {
    SetRegionStateBoth(row.id, row.region, 1);
    // A running audition moves to the newly selected region.
    if (IsAuditionActive())
      if (const uint8_t* g = GetRegionAt(row.id, row.region))
        SetAuditionRegion(row.id, row.region, AF32(g, RF::Start), AF32(g, RF::Length), true);
  }
  updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
  if (view) {
    if (StepScrollToRow(StateOf(view, hwnd), row, VisibleListHeight(hwnd))) InvalidateRect(hwnd, nullptr, FALSE);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return 1;
}

namespace {

// The mouse wheel scrolls the front audio window's list, `lines` rows of
// text a notch (a page when 0), within its extent.
int32_t AudioWheelSlot(intptr_t delta, intptr_t lines, intptr_t) {
  HWND hwnd = nullptr;
  WindowClassRec* view = FrontAudioView(&hwnd);
  if (!view) return 0;
  TextFont(kListFont);
  WindowState& st = StateOf(view, hwnd);
  const int visible = VisibleListHeight(hwnd);
  const int step = lines > 0 ? static_cast<int>(lines) * LineHeight() : visible;
  const int extent = ListExtent(AudioWindowRows(LineHeight(), LineHeight(), st.vZoom));
  const int64_t to = st.vScroll - static_cast<int64_t>(delta) * step / 120;
  st.vScroll = static_cast<int>(std::clamp<int64_t>(to, 0, std::max(0, extent - visible)));
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// The window's own keys: letters and Tab pick a file by its first letter.
int32_t AudioKeyHook(void*) {
  const KeyEvent& key = CurrentKeyEvent();
  return AudioWindowLetterKey(key.virtualKey, ModifierFlags()) ? 0 : 1;
}

}  // namespace

namespace {
// A file dropped on the window joins the song's list, selected alone.
int32_t AddDroppedAudioFile(const FileSpec* spec) {
  if (!CurrentSong()) return -1;
  return AddAudioFiles(spec, true) >= 0 ? 0 : -1;
}
}  // namespace

int32_t AudioWindowClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  HWND hwnd = window->window;
  AudioDrops().addWaveFile = AddDroppedAudioFile;
  window->objects.keyHook = AudioKeyHook;
  window->slots[kSlotWheel] = AudioWheelSlot;
  switch (reason) {
    case kReasonDraw: {
      TextFont(kListFont);
      DrawList(hwnd, view, StateOf(view, hwnd));
      return 0;
    }
    case kReasonClick:
      TextFont(kListFont);
      return Click(view, hwnd, static_cast<int16_t>(argument & 0xFFFF), static_cast<int16_t>((argument >> 16) & 0xFFFF));
    case kReasonIdle: {
      if (IsAuditionActive() || gCursor.column >= 0) FollowAuditionCursor(hwnd);
      int count = 0;
      const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
      bool redraw = false;
      for (int i = 0; i < count && messages; ++i) {
        const updates::UpdateMessage& m = messages[i];
        const int code = m.code & ~0x40;
        if (code == 134 || code == 1032 || code == 1048 || code == 1070 || code == 276 || code == 275) redraw = true;
        // The region length column follows tempo and position changes (a
        // song position moved while the song plays leaves it alone).
        if (LengthShown() && (code == 261 || code == 1040 || (code == 259 && !SongPlays()))) redraw = true;
        // With Link, what another window selected comes into view (the
        // current song's messages only).
        if (m.target != view && (!m.song || m.song == CurrentSong()))
          FollowLinkedSelection(view, hwnd, code, m.number, m.value, m.object);
      }
      if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case kReasonLostView:
      States().erase(view);
      PurgeAudioFiles();
      return 0;
    default: return 0;
  }
}

// ---- Files on disk: delete, copy, move --------------------------------------------------

namespace {

std::string PathOfRecord(const uint8_t* r) {
  FileSpec spec;
  AudioFileSpecOf(&spec, r);
  char path[2 * kFileSpecField] = {};
  return FSpGetPath(&spec, path);
}

std::string CompanionOf(const std::string& path) {
  char name[2 * kFileSpecField];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  SetOverviewExtension(name);
  return name;
}

// The reason of a failed file operation, as the alerts name it.
const char* FileErrorText(DWORD e) {
  switch (e) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "A file of that name exists there.";
    case ERROR_FILE_NOT_FOUND: return "The file was not found.";
    case ERROR_PATH_NOT_FOUND: return "The folder was not found.";
    case ERROR_ACCESS_DENIED: return "Access denied.";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    default: return "The file system refused it.";
  }
}

// The selected files (partners joined) that were found, in list order.
std::vector<int32_t> SelectedFoundFiles() {
  SelectPartners(true);
  std::vector<int32_t> ids;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (Selected(r) && r[AF::Found]) ids.push_back(id);
  }
  return ids;
}

std::string FolderOfPath(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace

int32_t CopyAudioFileTo(int32_t id, const char* targetPath, bool move) {
  uint8_t* r = GetAudioFile(id);
  if (!r || !targetPath || !*targetPath) return -1;
  const std::string from = PathOfRecord(r);
  const std::string to = targetPath;
  char name[64];
  AudioFileDisplayName(name, r, false);
  if (strcasecmp(from.c_str(), to.c_str()) == 0) {
    AlertFormat(1, "[1][\"@\"|can not be copied onto itself.][Cancel]", {name});
    return -1;
  }
  // The engine lets go of the file while it is copied or moved.
  CloseAudioFile(r);
  BOOL ok = FALSE;
  DWORD error = 0;
  if (move) {
    // Across disks the platform copies whole first and removes the original after.
    ok = MoveFile(from.c_str(), to.c_str());
    error = ok ? 0 : GetLastError();
  } else {
    // The copy appears whole or not at all, and never replaces a file.
    ok = CopyFile(from.c_str(), to.c_str(), TRUE);
    error = ok ? 0 : GetLastError();
  }
  if (!ok) {
    AlertFormat(1, move ? "[1][\"@\"|could not be moved:|@|The file stays where it was.][Cancel]"
                        : "[1][\"@\"|could not be copied:|@|The file stays as it was.][Cancel]",
                {name, FileErrorText(error)});
    return static_cast<int32_t>(error ? error : ERROR_INVALID_FUNCTION);
  }
  // The overview goes with its file (it is built again when it cannot).
  const std::string companion = CompanionOf(from), newCompanion = CompanionOf(to);
  if (GetFileAttributes(companion.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (move) MoveFile(companion.c_str(), newCompanion.c_str());
    else CopyFile(companion.c_str(), newCompanion.c_str(), TRUE);
  }
  if (move) {
    FileSpec spec{};
    PathToFileSpec(to.c_str(), &spec);
    r = GetAudioFile(id);
    std::memset(r + AF::Name, 0, kAudioFileNameChars);
    std::memcpy(r + AF::Name, spec.name, strnlen(spec.name, kAudioFileNameChars));
    std::memset(r + AF::Folder, 0, kAudioFolderChars);
    std::memcpy(r + AF::Folder, spec.folder, strnlen(spec.folder, kAudioFolderChars));
    SetAF16(r, AF::Drive, static_cast<int16_t>(spec.drive));
    PlayListStale() = true;
  }
  return 0;
}

namespace {

// A record's name in another file type: its extension (mono, left or
// right of a linked pair) replaced by the type's own.
std::string NameInType(const uint8_t* r, uint32_t type) {
  std::string name = Field(r + AF::Name, kAudioFileNameChars);
  const uint32_t own = GetU32(r + AF::Type);
  if (type == 0 || type == own) return name;
  const AudioFileType* from = FindTypeEntry(own);
  const AudioFileType* to = FindTypeEntry(type);
  if (!to) return name;
  const bool linked = GetLinkedPartner(r) != nullptr;
  const char* ext = linked ? (r[AF::Side] == 1 ? to->right : to->left) : to->mono;
  const size_t dot = name.rfind('.');
  const bool known = from && dot != std::string::npos &&
                     (strcasecmp(name.c_str() + dot, from->mono) == 0 || strcasecmp(name.c_str() + dot, from->left) == 0 ||
                      strcasecmp(name.c_str() + dot, from->right) == 0);
  return (known ? name.substr(0, dot) : name) + ext;
}

int32_t CopyOrMoveCommand(int cmd, bool move) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() && AudioFileItemsEnabled() ? 1 : 0);
  const std::vector<int32_t> ids = SelectedFoundFiles();
  if (ids.empty()) {
    AlertBox(1, kNoFileSelected);
    return 0;
  }
  // A copy may be converted: file type, rate and resolution are asked first.
  ConvertFormat format{};
  if (!move && !AskConvertFormat(&format)) return 0;
  uint8_t* first = GetAudioFile(ids.front());
  const uint32_t type = format.type ? format.type : GetU32(first + AF::Type);
  char name[kFileSpecField];
  std::snprintf(name, sizeof name, "%s", NameInType(first, format.type).c_str());
  FileSpec chosen{};
  char path[MAX_PATH] = {};
  int32_t typeIndex = 1;
  // The dialog offers the type the files keep (or get), so that a name
  // typed without an extension gets that type's.
  const uint32_t codes[1] = {FindTypeEntry(type)->type == type && type != 0 ? type : kTypeWAVE};
  if (!AskSaveAudioFileName(&chosen, name, &typeIndex, path, codes, 1,
                            move ? "Move Audio File(s) to" : "Copy Audio File(s) to"))
    return 0;
  // One file takes the name typed; several keep their names in the folder chosen.
  const std::string folder = FolderOfPath(path);
  int32_t failed = 0;
  for (int32_t id : ids) {
    const std::string target = ids.size() == 1 ? std::string(path) : folder + NameInType(GetAudioFile(id), format.type);
    const int32_t e = move ? CopyAudioFileTo(id, target.c_str(), true) : ConvertAudioFileTo(id, target.c_str(), format);
    if (e != 0) {
      ++failed;
      break;
    }
  }
  if (move) PostChanged(0x2000);
  return failed == 0;
}

}  // namespace

int32_t AudioCopyFilesCommand(int cmd) { return CopyOrMoveCommand(cmd, false); }
int32_t AudioMoveFilesCommand(int cmd) { return CopyOrMoveCommand(cmd, true); }

// Deletes the closed files at PATHS from disk with their companion files,
// after the song let go of their records; the windows are told. The count
// deleted.
static int32_t DeleteClosedFiles(const std::vector<std::string>& paths) {
  PurgeAudioFiles();
  // The engine lets go of the files first: with streaming paused and the
  // play list rebuilt without them, their stream files close.
  BuildAudioPlayList();
  const uint32_t streaming = SuspendAudioStreaming();
  int32_t deleted = 0;
  for (const std::string& path : paths) {
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    CloseStreamsOfFile(spec);
    if (const int32_t e = DeleteAudioFileChecked(&spec)) {
      // A file the song let go of but the disk kept is said so.
      if (e != fBsyErr) AlertFormat(1, "[1][Can't delete audio file|\"&\".|&][Ok]", {spec.name, FileErrorText(static_cast<DWORD>(e))});
      continue;
    }
    DeleteFile(CompanionOf(path).c_str());
    ++deleted;
  }
  RestoreAudioStreaming(streaming);
  PlayListStale() = true;
  PostChanged(0x2000 | 8448);
  return deleted;
}

int32_t DeleteSelectedFiles(bool ask) {
  // A linked file goes with its partner or not at all.
  if (SelectPartners(false) > 0) {
    if (!ask) return 0;
    if (AlertFormat(1, "[1][Linked Audiofiles (L) and (R)|can not be & as|single files.|Do you want to process|"
                       "all linked files?][Cancel|OK]",
                    {"deleted"}) != 2)
      return 0;
    SelectPartners(true);
  }
  int32_t files = 0, used = 0;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (Selected(r) && r[AF::Found]) {
      ++files;
      for (int32_t i = 0; i < RegionCount(r); ++i) used += IsRegionUsed(r, i) ? 1 : 0;
    } else {
      for (int32_t i = 0; i < RegionCount(r); ++i)
        if (RegionState(RegionOf(r, i)) == 1) RegionState(RegionOf(r, i)) = 0;
    }
  }
  if (files == 0) {
    if (ask) AlertBox(1, kNoFileSelected);
    updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
    return 0;
  }
  if (ask) {
    const int answer = AlertFormat(1, "[1][% selected audio file(s)|to delete from Disk.|Can't UNDO this operation!|"
                                      "Keep in mind other songs|may also use these file(s)!][Cancel|Delete]",
                                   {files});
    if (answer != 2 || (used > 0 && AlertFormat(1, "[1][% used region(s) to|remove from Arrange!][Abort|Delete]",
                                                {used}) != 2)) {
      updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
      return 0;
    }
  }
  // Missing files stay in the list; the others leave it and the disk.
  std::vector<std::string> paths;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!Selected(r)) continue;
    if (!r[AF::Found]) {
      FileState(r) = 0;
      continue;
    }
    CloseAudioFile(r);
    paths.push_back(PathOfRecord(r));
  }
  RemoveAudioSelection();
  return DeleteClosedFiles(paths);
}

int32_t ClearAudioSelection() {
  PurgeAudioFiles();
  // The newly recorded files among the selection (a file whose regions are
  // all selected counts as selected).
  std::vector<int32_t> recorded;
  for (int32_t id : ListIds()) {
    uint8_t* r = GetAudioFile(id);
    if (!r || !(r[AF::Flags] & 0x08) || !r[AF::Found] || FileState(r) < 0) continue;
    bool all = false;
    for (int32_t i = 0; i < RegionCount(r); ++i) {
      const int8_t state = RegionState(RegionOf(r, i));
      if (state < 0) continue;
      if (state != 1) {
        all = false;
        break;
      }
      all = true;
    }
    if (all) FileState(r) = 1;
    if (Selected(r)) recorded.push_back(id);
  }
  const int answer = recorded.empty() ? 3
                                      : AlertFormat(1,
                                                    "[2][% newly recorded audio file(s)|are selected.|Delete all or "
                                                    "some specific files?][All|Some|Keep]",
                                                    {static_cast<int32_t>(recorded.size())});
  if (answer == 3) {
    RemoveAudioSelection();
    return 0;
  }
  // All, or Some with a question for each file.
  std::vector<std::string> paths;
  for (int32_t id : recorded) {
    uint8_t* r = GetAudioFile(id);
    char shown[64];
    AudioFileDisplayName(shown, r, false);
    const std::string region0 = Field(RegionOf(r, 0) + RF::Name, kRegionNameChars);
    const std::string named = !region0.empty() && region0 != shown ? "(\"" + region0 + "\")|" : "";
    if (answer == 2 &&
        AlertFormat(1, "[2][Delete recorded audio file|\"@\"|&from disk?|Can't UNDO this operation!][Delete|Keep&]",
                    {shown, named.c_str(), ""}) != 1)
      continue;
    CloseAudioFile(r);
    paths.push_back(PathOfRecord(r));
  }
  StopAudition(nullptr);
  RemoveAudioSelection();
  return DeleteClosedFiles(paths);
}

int32_t AudioDeleteFilesCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() && AudioFileItemsEnabled() ? 1 : 0);
  return DeleteSelectedFiles(true) > 0;
}

namespace {
bool gAudioFileItems = false;
std::vector<int32_t> gMixdownFiles;
std::vector<std::string> gMixdownPaths;
// A new undo step forgets the mixdown's files; an undone one offers them
// for deletion.
const bool kMixdownUndoHooks = [] {
  UndoStepMadeHook() = [] {
    gMixdownFiles.clear();
    gMixdownPaths.clear();
  };
  UndoPerformedHook() = [] { DeleteMixdownFiles(); };
  return true;
}();
}  // namespace

void EnableAudioFileItems(bool enabled) { gAudioFileItems = enabled; }
bool AudioFileItemsEnabled() { return gAudioFileItems; }

int32_t AudioRecordPathCommand(int cmd) {
  if ((cmd & kAsk) == 0x100 && !AudioFileItemsEnabled()) return 0;
  return RecordPathWindowCommand(cmd);
}

void SetMixdownFiles(const std::vector<int32_t>& ids) {
  gMixdownFiles = ids;
  gMixdownPaths.clear();
  for (int32_t id : ids)
    if (const uint8_t* r = GetAudioFile(id)) gMixdownPaths.push_back(PathOfRecord(r));
}
const std::vector<int32_t>& MixdownFiles() { return gMixdownFiles; }

int32_t DeleteMixdownFiles() {
  if (gMixdownFiles.empty()) return 0;
  const std::vector<std::string> paths = gMixdownPaths;
  gMixdownFiles.clear();
  gMixdownPaths.clear();
  // Exactly the mixdown's files are selected: those the song still lists
  // (the undo may have taken their records back out of the song already).
  std::vector<std::string> unlisted;
  bool listed = false;
  for (const std::string& path : paths) {
    int32_t found = -1;
    for (int32_t id : ListIds())
      if (FileState(GetAudioFile(id)) >= 0 && strcasecmp(PathOfRecord(GetAudioFile(id)).c_str(), path.c_str()) == 0)
        found = id;
    if (found < 0) {
      FileSpec spec{};
      PathToFileSpec(path.c_str(), &spec);
      FileRef ref = 0;
      if (FSpOpenRead(&spec, &ref) == 0) {
        FSClose(ref);
        unlisted.push_back(path);
      }
      continue;
    }
    if (!listed) SelectOneAudio(found, -1);
    FileState(GetAudioFile(found)) = 1;
    listed = true;
  }
  int32_t deleted = 0;
  if ((listed || !unlisted.empty()) && AlertBox(1, "[2][Delete Mixdown-Audiofiles?][Delete|Keep]") == 1) {
    if (listed) deleted = DeleteSelectedFiles(false);
    if (!unlisted.empty()) deleted += DeleteClosedFiles(unlisted);
  }
  updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
  return deleted;
}

int32_t DeleteRecordedFiles(int32_t sequence) {
  if (AudioRecordingRuns() || !CurrentSong()) return 0;
  uint8_t* seq = GetSeq(sequence);
  if (!seq) return 0;
  auto events = [&] {
    std::vector<uint8_t*> list;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch && IsSelected(e)) list.push_back(e);
    return list;
  };
  auto fileOf = [](const uint8_t* e) { return static_cast<int32_t>(static_cast<int16_t>(Get16(e + 12))); };
  // A newly recorded file qualifies when the selected events account for
  // every use of each of its regions (both halves of a pair, or neither).
  std::map<int32_t, bool> qualifies;
  auto countsMatch = [&](int32_t id) {
    uint8_t* r = GetAudioFile(id);
    if (!r || !(r[AF::Flags] & 0x08) || FileState(r) < 0) return false;
    std::vector<int32_t> count(static_cast<size_t>(std::max(0, RegionCount(r))), 0);
    for (const uint8_t* e : events())
      if (fileOf(e) == id && static_cast<size_t>(Get16(e + 22)) < count.size()) ++count[Get16(e + 22)];
    bool anyUse = false;
    for (int32_t i = 0; i < RegionCount(GetAudioFile(id)); ++i) {
      const int32_t uses = Get16(RegionOf(GetAudioFile(id), i) + RF::Uses);
      if (count[static_cast<size_t>(i)] != uses) return false;
      anyUse |= uses > 0;
    }
    return anyUse;
  };
  CountRegionUses();
  bool all = false;
  for (const uint8_t* e : events()) {
    const int32_t id = fileOf(e);
    if (qualifies.count(id)) continue;
    uint8_t* r = GetAudioFile(id);
    const uint8_t* partner = r ? GetLinkedPartner(r) : nullptr;
    const int32_t partnerId = partner ? FindAudioFileNumber(partner) : -1;
    bool ok = countsMatch(id) && (partnerId < 0 || countsMatch(partnerId));
    if (ok && !all) {
      char shown[64];
      AudioFileDisplayName(shown, GetAudioFile(id), false);
      const std::string region0 = Field(RegionOf(GetAudioFile(id), 0) + RF::Name, kRegionNameChars);
      const std::string named = !region0.empty() && region0 != shown ? "(\"" + region0 + "\")|" : "";
      const int answer = AlertFormat(
          1, "[2][Delete recorded audio file|\"@\"|&from disk?|Can't UNDO this operation!][Delete|Keep&]",
          {shown, named.c_str(), "|Delete All"});
      if (answer == 2) ok = false;
      if (answer == 3) all = true;
    }
    qualifies[id] = ok;
    if (partnerId >= 0) qualifies[partnerId] = ok;
  }
  // The qualifying files alone are selected; their events leave the sequence.
  bool any = false;
  for (const auto& [id, ok] : qualifies) {
    if (!ok) continue;
    if (!any) SelectOneAudio(id, -1);
    FileState(GetAudioFile(id)) = 1;
    any = true;
  }
  if (!any) return 0;
  for (uint8_t* e : events())
    if (qualifies.count(fileOf(e)) && qualifies[fileOf(e)]) ClearEvent(e);
  CompactEvents(kSeqTable, sequence, false);
  const int32_t deleted = DeleteSelectedFiles(false);
  updates::PostUpdateMessage(1048, nullptr, -1, 0, nullptr, nullptr, 0);
  PlayListStale() = true;
  MarkAudioPlayList();
  return deleted;
}

// ---- File information and the song's rate ----------------------------------------------

void UpdateFileInformation() {
  if (!CurrentSong()) return;
  // An open file would be checked as it was opened, not as it is on disk.
  if (gReleaseSampleEditorFiles) gReleaseSampleEditorFiles();
  WriteAllOverviews();
  // Run-time flags that survive the check.
  std::map<int32_t, uint8_t> kept;
  for (int32_t id = 0; id < AudioFileCount(); id += 4)
    if (uint8_t* r = GetAudioFile(id)) kept[id] = r[AF::Flags] & 0x4E;
  CheckSongAudioFiles();
  for (auto [id, bits] : kept)
    if (uint8_t* r = GetAudioFile(id)) r[AF::Flags] = static_cast<uint8_t>((r[AF::Flags] & ~0x4E) | bits);
  updates::PostUpdateMessage(1070, nullptr, -1, 0, nullptr, nullptr, 0);
  PlayListStale() = true;
}

int32_t AudioUpdateFileInfoCommand(int cmd) {
  if (cmd & kAsk) return (cmd & 0x200) ? 0 : (CurrentSong() ? 1 : 0);
  UpdateFileInformation();
  return 1;
}

bool SetSongSampleRate(int32_t rate) {
  if (rate != 44100 && rate != 48000 && rate != 32000) return false;
  if (rate == SongRate()) return false;
  CalibrateForRate(false, false, rate);
  // The song keeps the rate the devices took.
  StoreSongRates();
  PlayListStale() = true;
  updates::PostUpdateMessage(261, nullptr, -1, 0, nullptr, nullptr, 0);
  PostChanged(0);
  return true;
}

int32_t AudioSampleRateCommand(int cmd) {
  static const int32_t kRates[] = {0, 44100, 48000, 32000};
  const int which = cmd & 0xFF;
  const int32_t rate = which >= 1 && which <= 3 ? kRates[which] : 0;
  if (cmd & 0x200) return SongRate() == rate;
  if (cmd & 0x100) return rate != 0 && !RecordingFilesActive();
  return SetSongSampleRate(rate) ? 1 : 0;
}

// ---- Region rows: editing the borders by mouse ----------------------------------------------

int32_t RowFramesPerPixel(int32_t frames, int rowWidth) {
  return std::max<int32_t>(kRowMinFramesPerPixel, frames / std::max(1, rowWidth));
}

int& RegionDragMode() {
  static int mode = 0;
  return mode;
}

int DragStep(HWND hwnd, bool* control) {
  (void)hwnd;
  // The mouse as the press loop read it in this window: the periodic step
  // may poll it for another window.
  const int column = Mouse().point.x;
  if (control) *control = (ModifierFlags() & kModControl) != 0;
  RunPeriodicStep();
  return column;
}

RowZone RegionRowZone(int x, int y, int rowHeight, int S, int E, int A) {
  // The anchor marker's box at the bottom of the row.
  if (y >= rowHeight - 5 && x >= A - 5 && x < A + 5) return RowZone::Anchor;
  const int w = E - S;
  // Handles of 10 columns; in a region narrower than 30 the body keeps the
  // 10 columns in its middle and the handles get what is left.
  const int h = std::min(10, w / 2);
  const int bodyLeft = std::min(S + h, (S + E) / 2 - 5), bodyRight = std::max(E - h, (S + E) / 2 + 5);
  const bool handles = w >= 30 || y >= rowHeight / 3;
  if (x > bodyLeft && x < bodyRight) return RowZone::Body;
  if (handles && x >= S - 10 && x <= bodyLeft) return RowZone::Start;
  if (handles && x >= bodyRight && x <= E + 10) return RowZone::End;
  return RowZone::Elsewhere;
}

RegionBorders DragRegionBorders(RowZone zone, const RegionBorders& before, int32_t columns, int32_t F, int32_t frames,
                                bool control) {
  RegionBorders b = before;
  const int64_t moved = int64_t{columns} * F;
  const int64_t end = int64_t{before.start} + before.length;
  const int64_t absolute = int64_t{before.start} + before.anchor;
  switch (zone) {
    case RowZone::Anchor: b.anchor = static_cast<int32_t>(std::clamp<int64_t>(before.anchor + moved, 0, before.length)); break;
    case RowZone::Start: {
      int64_t start = std::clamp<int64_t>(before.start + moved, 0, std::max<int64_t>(0, end - F));
      if (control) start = std::min(start, absolute);
      b.start = static_cast<int32_t>(start);
      b.length = static_cast<int32_t>(end - start);
      // The anchor keeps its frame while it lies inside the region, else it is the start.
      b.anchor = static_cast<int32_t>(std::max<int64_t>(0, absolute - start));
      break;
    }
    case RowZone::End: {
      int64_t length = std::max<int64_t>(before.length + moved, F);
      if (control) length = std::max<int64_t>(length, before.anchor);
      length = std::min<int64_t>(length, frames - before.start);
      b.length = static_cast<int32_t>(length);
      // An anchor beyond the end is 0 until the end passes it again.
      b.anchor = before.anchor <= b.length ? before.anchor : 0;
      break;
    }
    case RowZone::Body: {
      int64_t start = std::clamp<int64_t>(before.start + moved, 0, std::max<int64_t>(0, frames - before.length));
      if (control) {
        // The anchor stays on its frame, so the region stops where it would leave it.
        start = std::clamp<int64_t>(start, absolute - before.length, absolute);
        b.anchor = static_cast<int32_t>(absolute - start);
      }
      b.start = static_cast<int32_t>(start);
      break;
    }
    case RowZone::Elsewhere: break;
  }
  return b;
}

void SetRegionBorders(int32_t id, int32_t region, const RegionBorders& borders) {
  for (int32_t each : {id, PartnerId(GetAudioFile(id))}) {
    uint8_t* g = each >= 0 ? GetRegionAt(each, region) : nullptr;
    if (!g) continue;
    SetAF32(g, RF::Start, borders.start);
    SetAF32(g, RF::Length, borders.length);
    SetAF32(g, RF::Anchor, borders.anchor);
    RegionChanged(each, region);
    // A running audition of the region follows its new borders.
    if (IsAuditionActive()) SetAuditionRegion(each, region, borders.start, borders.length, false);
  }
}

// ---- The region length column --------------------------------------------------------------

void RegionLengthText(char* out, size_t size, int32_t frames) {
  char text[64] = {};
  switch (SongByteAt(AWB::LengthFormat)) {
    case 1: TimeTextHMS(text, frames, AudioSampleRate()); break;
    case 2: std::snprintf(text, sizeof text, "%15d", frames); break;
    case 3: LengthText(text, PosDeltaForSamplesSong(kBar1, frames) >> 8); break;
    default: SmpteText(text, SamplesToSubframes(frames, 0, AudioSampleRate(), SongRateCode()), 0); break;
  }
  std::snprintf(out, size, "%s", text);
}

int32_t AudioShowLengthCommand(int cmd) {
  // The items: None, Min:Sec:Ms, Samples, SMPTE Time, Bars/Beats.
  static const uint8_t kFormats[] = {0, 1, 2, 0, 3};
  const int item = std::clamp(cmd & 0xFF, 0, 4);
  const uint8_t columns = SongByteAt(AWB::Columns);
  if (cmd & 0x200)
    return item == 0 ? (columns & 0x0F) == 0 : (columns & 0x0F) != 0 && SongByteAt(AWB::LengthFormat) == kFormats[item];
  if (cmd & 0x100) return CurrentSong() ? 1 : 0;
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  if (item == 0) {
    song[AWB::Columns] &= 0xF0;
  } else {
    song[AWB::Columns] = static_cast<uint8_t>((song[AWB::Columns] & 0xF0) | 10);
    song[AWB::LengthFormat] = kFormats[item];
  }
  PostChanged(8960);
  return 1;
}
