// The system options of the editor.
#include "trelvo/settings/SystemOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "host/afx/DataExchange.h"
#include "host/afx/Exceptions.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Edges.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectDialogs.h"
#include "trelvo/arrange/UndoDialogs.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/FolderBrowser.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/WindowPlacement.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VectorKernels.h"

// Shows one modal options dialog in one of three templates (folders and skins, devices and
// buffers, program options), chosen by the menu command that opened it. ShowSystemOptions copies
// the global settings into a Values record on its stack, the dialog procedure edits that record
// and copies of the device tables, and Apply writes them back after the dialog has closed with OK.
// The constant tables of folders, buffers and check boxes drive the templates, loading, display,
// checking and storing, so a row added there goes through these steps by itself. A button that
// leads to another page closes the dialog as OK and leaves a command, which is posted to the main
// frame afterwards. The SIMD switch takes effect as soon as it is clicked and is put back unless
// the dialog ends with OK.
void SetSimdOption(int on) { g_ProcessorRecord.sseUsable = (on && g_ProcessorRecord.ssePresent) ? 1 : 0; }

namespace {

constexpr const char* kPlacementName = "System";
constexpr UINT IDS_DIRECTORY_MISSING = 166;
constexpr UINT IDS_CREATE_DIRECTORY = 167;
constexpr UINT IDS_CANNOT_CREATE_DIRECTORY = 168;
constexpr UINT IDS_CANCEL = 21368;

// The browse titles the program's table lacks.
const host::StringEntry kStrings[] = {
    {1118, "Path for FTP Download..."},
    {1119, "Path for additional Project Files..."},
    {1120, "Path for new Virtual Projects..."},
    {21298, "Record Directory..."},
    {21372, "Path for temporary files..."},
};

// Registers the browse titles once per process, however often the dialog is opened.
void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureProgramResources();
    host::RegisterStringTable(nullptr, kStrings, std::size(kStrings));
  });
}

// A dialog has exactly one of these at a time; they are compared for equality, not combined as a
// mask. Playback and recording share a template, which is why the page can change between them
// while the dialog stays open.
enum : UINT { PAGE_FOLDERS = 1, PAGE_PLAYBACK = 2, PAGE_RECORDING = 4, PAGE_OPTIONS = 8 };

// --- the tables of the dialog's values -------------------------------------

struct PageButton {
  int id;
  const char* label;
  UINT command;
  bool hidden;
};
constexpr PageButton kPages[] = {
    {658, "Playback Devices", 33816, false}, {657, "Recording Devices", 33879, false},
    {663, "Options", 33880, false},          {660, "Directories\nSkins", 32808, false},
    {659, "MIDI", 33521, true},              {662, "Drawmode", 32948, false},
    {661, "Colors", 33815, false},
};

// Ties a folder setting to its edit, its browse button and the title of the browse dialog. The
// member pointer lets LoadValues and Apply reach the setting without a case for each folder. A
// hidden row still gets its controls, only invisible, so its value travels through the dialog like
// the others.
struct FolderRow {
  int edit, button;
  UINT title;
  char (ProgramSettings::*field)[MAX_PATH];
  const char* label;
  bool hidden;
};
// The position in this table is also the index into Values::folders. The four visible rows fill
// the space above the skin lists, so a fifth needs a new layout in RegisterTemplates.
constexpr FolderRow kFolders[] = {
    {IDC_SYS_NEW_VIP_FOLDER, IDC_SYS_BROWSE_NEW_VIP, 1120, &ProgramSettings::NewVIPBaseDirectory,
     "New Virtual Projects:", false},
    {IDC_SYS_PROJECT_FILES_FOLDER, IDC_SYS_BROWSE_PROJECT_FILES, 1119, &ProgramSettings::ProjectFilesDirectory,
     "Project Files:", false},
    {IDC_SYS_FTP_FOLDER, IDC_SYS_BROWSE_FTP, 1118, &ProgramSettings::FTPDirectory, "FTP Download:", false},
    {IDC_SYS_TEMP_FOLDER, IDC_SYS_BROWSE_TEMP, 21372, &ProgramSettings::TempFilePath, "Temporary files:", false},
    {IDC_SYS_IMPORT_FOLDER, IDC_SYS_BROWSE_IMPORT, 21298, &ProgramSettings::ImportDirectory, "Im/Export", true},
    {IDC_SYS_HD_FOLDER, IDC_SYS_BROWSE_HD, 21294, &ProgramSettings::HDDirectory, "HD-Projekte laden:", true},
    {IDC_SYS_VIP_FOLDER, IDC_SYS_BROWSE_VIP, 21297, &ProgramSettings::VipDirectory, "Virtuelle Projekte:", true},
};
constexpr size_t kFolderCount = std::size(kFolders);

// Ties a number setting to its edit and its step buttons. The limits are inclusive and are checked
// on OK just for rows with ranged set; less and more are 0 where a row has no step buttons.
struct BufferRow {
  int edit;
  LONG ProgramSettings::*field;
  const char* label;
  bool ranged;
  LONG min, max;
  int less, more;
};
// The last row must stay the track threshold: the template lays out the rows before it in a grid
// of two columns and places the last one by itself. The position also gives the label's control
// id, 1200 plus the index, which ShowBufferGroup relies on.
constexpr BufferRow kBuffers[] = {
    {IDC_SYS_VIP_BUFFER, &ProgramSettings::StudioBuffer, "VIP Buffer:", true, 16, 26214400, IDC_SYS_VIP_LESS,
     IDC_SYS_VIP_MORE},
    {IDC_SYS_RAM_BUFFER, &ProgramSettings::RamBuffer, "RAM Buffer:", true, 16, 65536, IDC_SYS_RAM_LESS,
     IDC_SYS_RAM_MORE},
    {IDC_SYS_HD_BUFFER, &ProgramSettings::TestBuffer, "HD/Scrub Buffer:", true, 16, 262144, IDC_SYS_HD_LESS,
     IDC_SYS_HD_MORE},
    {IDC_SYS_TEST_BUFFER, &ProgramSettings::RealTimeBufferSize, "Test Buffer:", false, 0, 0, IDC_SYS_TEST_LESS,
     IDC_SYS_TEST_MORE},
    {IDC_SYS_BUFFER_NUMBER, &ProgramSettings::BufferNumber, "Buffer Number:", true, 2, 9, IDC_SYS_NUMBER_LESS,
     IDC_SYS_NUMBER_MORE},
    {IDC_SYS_RECORD_BUFFER, &ProgramSettings::RecordBuffer, "Record Buffer:", true, 16, 262144, IDC_SYS_RECORD_LESS,
     IDC_SYS_RECORD_MORE},
    {IDC_SYS_RECORD_TRACKS, &ProgramSettings::VIPTracksForBufferUse,
     "Use Record Buffer Size for Record while Play above:", false, 0, 0, 0, 0},
};
constexpr size_t kBufferCount = std::size(kBuffers);

// One check box stored as one bit of a settings word. With inverted set, the bit means "off": for
// the tool tips, bit 0x400 set in Flags2 shows an empty box, and checking the box clears the bit.
struct CheckRow {
  int id;
  DWORD ProgramSettings::*word;
  DWORD bit;
  bool inverted;
  const char* label;
};
constexpr CheckRow kChecks[] = {
    {IDC_SYS_DISABLE_UNAVAILABLE, &ProgramSettings::Flags, 0x80, false,
     "Disable menus and buttons if function is not available"},
    {IDC_SYS_OPEN_RECORD_WINDOW, &ProgramSettings::Flags, 0x2000, false,
     "Opens VIP and Record Window on program start"},
    {IDC_SYS_SPACE_IN_BACKGROUND, &ProgramSettings::Flags, 0x20000000, true,
     "Check Space key for playback stop also in background"},
    {IDC_SYS_TOOL_TIPS, &ProgramSettings::Flags2, 0x400, true, "Show Project Tool Tips"},
    {IDC_SYS_EXTENDED_TIPS, &ProgramSettings::Flags3, 0x8000000, true, "Show extended Project Tool Tips"},
    {IDC_SYS_PERFORMANCE, &ProgramSettings::Flags, 0x4000000, false, "Performance display"},
    {IDC_SYS_DESTRUCTIVE_WAVES, &ProgramSettings::Flags3, 0x40000000, false,
     "Open Wave Projects in destructive editing mode"},
};
constexpr size_t kCheckCount = std::size(kChecks);

// The dialog's values: loaded from the settings before it opens, taken from
// the controls on OK and applied after it has closed.
struct Values {
  // Each array runs parallel to its table: entry i belongs to row i of kFolders, kBuffers or
  // kChecks.
  char folders[kFolderCount][MAX_PATH];
  LONG buffers[kBufferCount];
  double preview, preroll, reverb;  // seconds
  int checks[kCheckCount];
  // No control edits these two. They are loaded and written back as they are, so LoadValues and
  // Apply must stay exact inverses for them.
  int resolution;   // 0 16-bit integer, 1 32-bit float
  int deviceWidth;  // 0 16 bits, 1 24 bits, 2 32 bits
};

// A copy of a wave device table: the records and the list order, every
// installed device listed (switched-off ones with their box cleared).
struct DeviceCopy {
  // Records are indexed by device number. The order array maps a list position to a device number
  // and ends at the first negative entry, or at kMaxWaveDevices when it is full.
  WaveDeviceEntry entries[kMaxWaveDevices];
  LONG order[kMaxWaveDevices];
  LONG installed;
};

// The state of one open dialog. It lives on the stack of ShowSystemOptions for the whole modal
// call, and the window finds it through DWLP_USER.
struct PathDialog {
  UINT page;
  Values v;
  // Both copies are filled for either device page, since the user can switch between the two
  // without closing the dialog.
  DeviceCopy out, in;
  bool devices;
  // The command to post after closing; 0 means none.
  UINT request;
  BYTE simdBefore;
  LONG labelPosition;  // the device being renamed, -1 none
  WNDPROC listProc;
};

// --- step tables ------------------------------------------------------------

constexpr LONG kSizes[] = {256000, 128000, 64000, 32000, 16000, 8000, 4000, 2000,
                           1000,   500,    250,   128,   64,    32,    16};

// One step down in kSizes, which runs from large to small. A value between two entries goes to the
// next lower one: for 300 the smallest entry not below it is 500, so the result is 250. An exact
// 1000 gives 500.
LONG SizeLess(LONG value) {
  if (value <= 15) return value;
  // The entry after the smallest entry not below the value.
  int smallest = -1;
  // The sizes fall, so the last match of the loop is the smallest entry that is not below the
  // value.
  for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
    if (kSizes[i] >= value) smallest = i;
  // No entry reaches the value, so it lies above 256000 and drops to that largest size.
  if (smallest < 0) return kSizes[0];
  // At the last entry there is nothing smaller; 16 stays 16.
  return smallest + 1 < static_cast<int>(std::size(kSizes)) ? kSizes[smallest + 1] : kSizes[smallest];
}

// One step up in kSizes. 300 first reaches the entry 250 and gives the one before it, 500; an
// exact 1000 gives 2000. Above the cap the value stays as it is, but the result itself may exceed
// the cap: with a cap of 32768, 32000 becomes 64000.
LONG SizeMore(LONG value, LONG cap) {
  if (value > cap) return value;
  // The entry before the first entry the value reaches.
  for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
    if (value >= kSizes[i]) return i > 0 ? kSizes[i - 1] : kSizes[0];
  // The value is below 16, the smallest entry, and is raised to it.
  return kSizes[std::size(kSizes) - 1];
}

// --- templates --------------------------------------------------------------

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_TABSTOP | WS_VISIBLE;

// The frame common to the three templates: the column of page buttons, OK and Cancel. The content
// of a page starts at x 72, to the right of this column.
host::DialogResource PageTemplate(int id, const char* caption) {
  host::DialogResource d = host::MakeDialogResource(id, caption, host::kModalDialogStyle, 420, 250);
  short y = 6;
  for (const PageButton& p : kPages) {
    // The MIDI page is not offered: its button stays hidden and disabled.
    const DWORD shown = p.hidden ? WS_DISABLED : kTab;
    // A push-like automatic check box stays pressed to mark the current page. It also toggles
    // itself on each click, so the code that handles the click has to set the marks again through
    // CheckPageButtons.
    d.items.push_back({"BUTTON", p.label, p.id, 2, p.hidden ? short(224) : y, 64, 22,
                       static_cast<DWORD>(BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_MULTILINE | shown)});
    if (!p.hidden) y = static_cast<short>(y + 26);
  }
  d.items.push_back({"BUTTON", "&OK", IDOK, 4, 210, 56, 14, BS_DEFPUSHBUTTON | kTab});
  d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 4, 228, 56, 14, BS_PUSHBUTTON | kTab});
  return d;
}

// Builds the three templates once per process. They hold no settings; the values are put into the
// controls each time a dialog opens.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Folders and skins.
    host::DialogResource paths = PageTemplate(IDD_SYSTEM_PATHS, "Paths");
    paths.items.push_back({"STATIC", "Set pathes and buffers for different types of projects", 1133, 72, 6, 300, 10,
                           SS_LEFT | kVisible});
    short y = 22;
    for (const FolderRow& f : kFolders) {
      // Hidden rows share one spot at the bottom, which does no harm because they lack WS_VISIBLE.
      // They must exist all the same: ShowValues and TakeValues handle the controls that
      // GetDlgItem finds.
      if (f.hidden) {
        paths.items.push_back({"STATIC", f.label, -1, 72, 236, 60, 10, SS_LEFT});
        paths.items.push_back({"EDIT", "", f.edit, 72, 236, 200, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP});
        paths.items.push_back({"BUTTON", "...", f.button, 276, 236, 20, 12, BS_PUSHBUTTON | WS_TABSTOP});
        continue;
      }
      paths.items.push_back({"STATIC", f.label, -1, 72, y, 200, 10, SS_LEFT | kVisible});
      paths.items.push_back({"EDIT", "", f.edit, 72, static_cast<short>(y + 10), 310, 12,
                             ES_AUTOHSCROLL | WS_BORDER | kTab});
      paths.items.push_back({"BUTTON", "...", f.button, 386, static_cast<short>(y + 10), 24, 12,
                             BS_PUSHBUTTON | kTab});
      // The four visible rows start at 22, 50, 78 and 106 and leave y at 134, just above the fixed
      // "Skins" heading at 140.
      y = static_cast<short>(y + 28);
    }
    paths.items.push_back({"STATIC", "Skins", 1194, 72, 140, 100, 10, SS_LEFT | kVisible});
    const struct {
      int id;
      const char* label;
      bool hidden;
    } skins[] = {{IDC_SYS_SKIN_PROJECT, "Project", false},
                 {IDC_SYS_SKIN_MIXER, "Mixer", false},
                 {IDC_SYS_SKIN_TRANSPORT, "Transport", false},
                 {IDC_SYS_SKIN_CROSSFADE, "Crossfade Editor", true}};
    y = 154;
    for (const auto& s : skins) {
      const DWORD shown = s.hidden ? 0 : kVisible;
      paths.items.push_back({"STATIC", s.label, -1, 72, static_cast<short>(y + 2), 60, 10, static_cast<DWORD>(SS_LEFT | shown)});
      paths.items.push_back({"COMBOBOX", "", s.id, 136, y, 150, 80,
                             static_cast<DWORD>(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | shown)});
      // A hidden list takes no space, so y moves on for visible ones alone.
      if (!s.hidden) y = static_cast<short>(y + 18);
    }
    host::RegisterDialog(nullptr, paths);

    // Devices and buffers.
    host::DialogResource audio = PageTemplate(IDD_SYSTEM_AUDIO, "System/Global Audio Options");
    audio.items.push_back({"STATIC", "Devices", 1133, 72, 6, 200, 10, SS_LEFT | kVisible});
    audio.items.push_back({"LISTBOX", "", IDC_SYS_DEVICE_LIST, 72, 18, 220, 84,
                           LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab});
    audio.items.push_back({"BUTTON", "", IDC_SYS_DEVICE_UP, 296, 18, 20, 18, BS_OWNERDRAW | kTab});
    audio.items.push_back({"BUTTON", "", IDC_SYS_DEVICE_DOWN, 296, 40, 20, 18, BS_OWNERDRAW | kTab});
    audio.items.push_back({"BUTTON", "Rename", IDC_SYS_DEVICE_RENAME, 322, 18, 80, 14, BS_PUSHBUTTON | kTab});
    audio.items.push_back({"BUTTON", "Reset", IDC_SYS_DEVICE_RESET, 322, 36, 80, 14, BS_PUSHBUTTON | kTab});
    audio.items.push_back({"BUTTON", "Device Info", IDC_SYS_DEVICE_INFO, 322, 54, 80, 14, BS_PUSHBUTTON | kTab});
    audio.items.push_back({"BUTTON", "Davuzadeda Settings ...", IDC_SYS_CACHE, 322, 72, 80, 14, BS_PUSHBUTTON});
    audio.items.push_back({"STATIC", "Buffers", 1134, 72, 108, 200, 10, SS_LEFT | kVisible});
    y = 120;
    // Six rows in two columns: even indexes at x 72, odd ones at 246, with a new line every second
    // row. Index 3 (Test Buffer) lands at x 246, y 120 + 1 * 18 = 138.
    for (size_t i = 0; i + 1 < kBufferCount; ++i) {
      const BufferRow& b = kBuffers[i];
      const short col = static_cast<short>(i % 2 ? 246 : 72), row = static_cast<short>(y + (i / 2) * 18);
      // These labels get real ids, 1200 to 1205 here and 1206 and 1207 below, so that
      // ShowBufferGroup can hide them on the recording page. Labels that are never addressed use
      // -1.
      audio.items.push_back({"STATIC", b.label, 1200 + static_cast<int>(i), col, static_cast<short>(row + 2), 70, 10,
                             SS_LEFT | kVisible});
      audio.items.push_back({"EDIT", "", b.edit, static_cast<short>(col + 72), row, 56, 12,
                             ES_AUTOHSCROLL | WS_BORDER | kTab});
      audio.items.push_back({"BUTTON", "-", b.less, static_cast<short>(col + 130), row, 14, 12, BS_PUSHBUTTON | kTab});
      audio.items.push_back({"BUTTON", "+", b.more, static_cast<short>(col + 146), row, 14, 12, BS_PUSHBUTTON | kTab});
    }
    const BufferRow& tracks = kBuffers[kBufferCount - 1];
    audio.items.push_back({"STATIC", tracks.label, 1206, 72, 178, 200, 10, SS_LEFT | kVisible});
    audio.items.push_back({"EDIT", "", tracks.edit, 274, 176, 40, 12, ES_AUTOHSCROLL | WS_BORDER | kTab});
    audio.items.push_back({"STATIC", "Tracks", 1207, 318, 178, 40, 10, SS_LEFT | kVisible});
    host::RegisterDialog(nullptr, audio);

    // Program options.
    host::DialogResource program = PageTemplate(IDD_SYSTEM_PROGRAM, "Program Settings");
    program.items.push_back({"STATIC", "Options", 1135, 72, 6, 200, 10, SS_LEFT | kVisible});
    y = 20;
    for (const CheckRow& c : kChecks) {
      program.items.push_back({"BUTTON", c.label, c.id, 72, y, 330, 10, BS_AUTOCHECKBOX | kTab});
      // Seven boxes of 13 units bring y from 20 to 111, where the SIMD box follows; the rest of
      // the page is placed relative to it.
      y = static_cast<short>(y + 13);
    }
    // Not a row of kChecks, because it changes the processor record directly and not a bit of the
    // settings.
    program.items.push_back({"BUTTON", "Pentium III optimizations (Realtime-EQ...)", IDC_SYS_SIMD, 72, y, 330, 10,
                             BS_AUTOCHECKBOX | kTab});
    y = static_cast<short>(y + 18);
    program.items.push_back({"STATIC", "Preview Time (Seconds):", 1204, 72, static_cast<short>(y + 2), 200, 10,
                             SS_LEFT | kVisible});
    program.items.push_back({"EDIT", "", IDC_SYS_PREVIEW_TIME, 290, y, 40, 12, ES_AUTOHSCROLL | WS_BORDER | kTab});
    y = static_cast<short>(y + 16);
    program.items.push_back({"STATIC", "maximum Reverbtime for objects without Fadeout (Seconds)", 1205, 72,
                             static_cast<short>(y + 2), 214, 10, SS_LEFT | kVisible});
    program.items.push_back({"EDIT", "", IDC_SYS_REVERB_TIME, 290, y, 40, 12, ES_AUTOHSCROLL | WS_BORDER | kTab});
    program.items.push_back({"STATIC", "Prerolltime (Seconds):", -1, 72, 236, 100, 10, SS_LEFT});
    program.items.push_back({"EDIT", "", IDC_SYS_PREROLL_TIME, 180, 236, 40, 12, ES_AUTOHSCROLL | WS_BORDER});
    y = static_cast<short>(y + 22);
    program.items.push_back({"BUTTON", "Undo Definitions ...", IDC_SYS_UNDO, 72, y, 110, 14, BS_PUSHBUTTON | kTab});
    program.items.push_back({"BUTTON", "Object Lock &Definitions...", IDC_SYS_LOCK, 188, y, 110, 14,
                             BS_PUSHBUTTON | kTab});
    program.items.push_back({"BUTTON", "Dithering Options ...", IDC_SYS_DITHER, 304, y, 100, 14, BS_PUSHBUTTON});
    host::RegisterDialog(nullptr, program);
  });
}

// --- values -----------------------------------------------------------------

// The folder part of a path (up to and with its last separator).
std::string FolderPart(const char* path) {
  const std::string p = path;
  const size_t cut = p.find_last_of("\\/");
  // "C:\Audio\take.wav" gives "C:\Audio\"; a text without a separator is returned whole, and an
  // empty one stays empty.
  return cut == std::string::npos ? p : p.substr(0, cut + 1);
}

// Fills every value whatever page is opened, because Apply later writes every one back. A value
// without a control on the page thus returns to the settings as it was read.
void LoadValues(Values& v) {
  const ProgramSettings& s = g_Settings;
  for (size_t i = 0; i < kFolderCount; ++i) {
    const char* folder = s.*kFolders[i].field;
    host::CopyBounded(v.folders[i], MAX_PATH,
                      kFolders[i].edit == IDC_SYS_IMPORT_FOLDER ? FolderPart(folder) : std::string(folder));
  }
  for (size_t i = 0; i < kBufferCount; ++i) v.buffers[i] = s.*kBuffers[i].field;
  v.preview = s.PreViewTime;
  // The settings hold milliseconds, the dialog shows seconds: 1500 becomes 1.5. Apply multiplies
  // by 1000 again.
  v.preroll = s.PreRollMillis / 1000.0;
  v.reverb = g_EffectTailMillis / 1000.0;
  for (size_t i = 0; i < kCheckCount; ++i) {
    const bool set = (s.*kChecks[i].word & kChecks[i].bit) != 0;
    // Comparing the bit with inverted gives the state of the box: bit set and not inverted, or bit
    // clear and inverted, is checked.
    v.checks[i] = set != kChecks[i].inverted ? 1 : 0;
  }
  v.resolution = s.ProcessingResolution == 1 ? 0 : 1;
  const DWORD width = s.Flags2 & 0x300;
  // Two bits select the width: 0x100 gives index 2, 0x200 gives index 0, and neither or both give
  // index 1. Apply clears both bits first and sets none for index 1.
  v.deviceWidth = width == 0x100 ? 2 : width == 0x200 ? 0 : 1;
}

// The values into the controls the template has.
void ShowValues(HWND dialog, const Values& v) {
  for (size_t i = 0; i < kFolderCount; ++i)
    if (HWND edit = GetDlgItem(dialog, kFolders[i].edit)) SetWindowText(edit, host::DisplayPath(v.folders[i]).c_str());
  char text[64];
  for (size_t i = 0; i < kBufferCount; ++i)
    if (HWND edit = GetDlgItem(dialog, kBuffers[i].edit)) {
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(v.buffers[i]));
      SetWindowText(edit, text);
    }
  const struct {
    int id;
    double value;
  } numbers[] = {{IDC_SYS_PREVIEW_TIME, v.preview}, {IDC_SYS_PREROLL_TIME, v.preroll}, {IDC_SYS_REVERB_TIME, v.reverb}};
  for (const auto& n : numbers)
    if (HWND edit = GetDlgItem(dialog, n.id)) {
      std::snprintf(text, sizeof text, "%g", n.value);
      SetWindowText(edit, text);
    }
  for (size_t i = 0; i < kCheckCount; ++i)
    if (GetDlgItem(dialog, kChecks[i].id)) CheckDlgButton(dialog, kChecks[i].id, v.checks[i] ? BST_CHECKED : BST_UNCHECKED);
}

// The controls into a copy of the values, with the range checks of the
// framework; false (the message shown, the focus on the control) when one
// fails. Controls the template lacks keep their values.
bool TakeValues(HWND dialog, Values& v) {
  // Work goes into a copy, so a check that fails halfway leaves the caller's values as they were.
  Values taken = v;
  // TRUE selects the direction from the controls to the variables. DDX_Text and the DDV checks
  // report a bad entry by throwing CUserException.
  CDataExchange dx(CWnd::FromHandle(dialog), TRUE);
  try {
    for (size_t i = 0; i < kFolderCount; ++i) {
      if (!GetDlgItem(dialog, kFolders[i].edit)) continue;
      DDX_Text(&dx, kFolders[i].edit, taken.folders[i], MAX_PATH);
      // A folder left as it was shown keeps the form it is stored in.
      if (host::DisplayPath(v.folders[i]) == taken.folders[i]) host::CopyBounded(taken.folders[i], MAX_PATH, v.folders[i]);
    }
    for (size_t i = 0; i < kBufferCount; ++i) {
      const BufferRow& b = kBuffers[i];
      if (!GetDlgItem(dialog, b.edit)) continue;
      // DDX_Text binds to an int reference here and the field is a LONG, so the value passes
      // through a local variable.
      int value = taken.buffers[i];
      DDX_Text(&dx, b.edit, value);
      // The range check must follow directly after the transfer of its control, since the
      // framework puts the focus on the control handled last.
      if (b.ranged) DDV_MinMaxInt(&dx, value, b.min, b.max);
      taken.buffers[i] = value;
    }
    const struct {
      int id;
      double* value;
      double min, max;
    } numbers[] = {{IDC_SYS_PREVIEW_TIME, &taken.preview, 1, 60},
                   {IDC_SYS_PREROLL_TIME, &taken.preroll, 0.1, 30},
                   {IDC_SYS_REVERB_TIME, &taken.reverb, 0, 20}};
    for (const auto& n : numbers) {
      if (!GetDlgItem(dialog, n.id)) continue;
      DDX_Text(&dx, n.id, *n.value);
      DDV_MinMaxDouble(&dx, *n.value, n.min, n.max);
    }
  } catch (CUserException* e) {
    // Framework exceptions are thrown as pointers and are released with Delete by whoever catches
    // them.
    e->Delete();
    return false;
  }
  for (size_t i = 0; i < kCheckCount; ++i)
    if (GetDlgItem(dialog, kChecks[i].id)) taken.checks[i] = IsDlgButtonChecked(dialog, kChecks[i].id) == BST_CHECKED;
  v = taken;
  return true;
}

// A folder typed in (changed from what the dialog opened with) ends in a
// separator and must exist: the user is offered to create a missing one.
// False keeps the dialog open on that edit.
bool CheckFolders(HWND dialog, Values& v, const Values& opened) {
  for (size_t i = 0; i < kFolderCount; ++i) {
    // Folders that did not change are not checked, so a stored folder that is missing at the
    // moment, such as one on a removed drive, does not keep the user from closing the dialog.
    if (std::strcmp(v.folders[i], opened.folders[i]) == 0) continue;
    std::string folder = v.folders[i];
    // An emptied edit is accepted and stored as an empty folder.
    if (folder.empty()) continue;
    // "D:\Takes" becomes "D:\Takes\"; a text that already ends in either kind of separator stays
    // as typed.
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    host::CopyBounded(v.folders[i], MAX_PATH, folder);
    const DWORD a = GetFileAttributes(folder.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Stays false when the user declines, when creating fails and when a file is in the way. All
    // three lead back to the edit.
    bool made = false;
    if (a == INVALID_FILE_ATTRIBUTES) {
      char format[kResStringSize];
      LoadResString(IDS_DIRECTORY_MISSING, format, sizeof format);
      if (TwoReq(host::Format(format, folder.c_str()).c_str(), IDS_CREATE_DIRECTORY, IDS_CANCEL, nullptr)) {
        // A folder created here stays on disk even if a later row fails or the user then cancels.
        made = CreateDirectoryPath(folder.c_str()) != 0;
        if (!made) {
          LoadResString(IDS_CANNOT_CREATE_DIRECTORY, format, sizeof format);
          MessageBoxText(host::Format(format, folder.c_str()).c_str(), MB_OK | MB_ICONEXCLAMATION);
        }
      }
    } else {
      // A file of that name stands where the folder should be.
      char format[kResStringSize];
      LoadResString(IDS_CANNOT_CREATE_DIRECTORY, format, sizeof format);
      MessageBoxText(host::Format(format, folder.c_str()).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (!made) {
      if (HWND edit = GetDlgItem(dialog, kFolders[i].edit)) {
        SetFocus(edit);
        // Selects the whole text, so typing replaces the refused folder.
        SendMessage(edit, EM_SETSEL, 0, -1);
      }
      return false;
    }
  }
  return true;
}

// --- devices ----------------------------------------------------------------

int KindOf(UINT page) { return page == PAGE_RECORDING ? DEVICE_KIND_IN : DEVICE_KIND_OUT; }
// The device list and its buttons go through this choice, so changing the page is enough to make
// them work on the other table.
DeviceCopy& CopyOf(PathDialog& c) { return KindOf(c.page) == DEVICE_KIND_IN ? c.in : c.out; }

// Rebuilds the order from the records; needed after every change of wd_Order. The final 1 also
// lists switched-off devices, whereas StoreDevices passes 0 to leave them out.
void Reorder(DeviceCopy& d) { OrderDevices(d.order, d.entries, d.installed, 1); }

// An empty stored name stands for the driver's own name. It is filled in here so the list has a
// text to show, and StoreDevices empties it again if the user left it alone.
void DriverNames(int kind, DeviceCopy& d) {
  for (LONG i = 0; i < d.installed; ++i)
    if (!d.entries[i].wd_Name[0]) InstalledDeviceName(kind, i, d.entries[i].wd_Name, kDeviceNameLength);
}

void CopyDevicesIn(int kind, DeviceCopy& d) {
  if (kind == DEVICE_KIND_IN)
    GetWaveInDeviceCount();
  else
    GetWaveOutDeviceCount();
  // The table is read after the count call above, whose result is not needed here; keep this
  // order.
  const WaveDeviceTable& t = kind == DEVICE_KIND_IN ? g_WaveInTable : g_WaveOutTable;
  std::memcpy(static_cast<void*>(d.entries), t.wdt_Entries, sizeof d.entries);
  d.installed = InstalledDeviceCount(kind);
  // Needs d.installed, so the count has to be set first.
  DriverNames(kind, d);
  Reorder(d);
}

// Zeroed records mean no custom names and no device switched off. This changes the copy alone: the
// program's tables follow on OK, and Cancel drops the reset. The installed count is kept because
// DriverNames and Reorder use it.
void ResetDevices(int kind, DeviceCopy& d) {
  std::memset(static_cast<void*>(d.entries), 0, sizeof d.entries);
  for (LONG& o : d.order) o = -1;
  DriverNames(kind, d);
  Reorder(d);
}

// Moves an edited copy into the program's table. For input devices it empties names in the copy
// itself, so the copy is no longer fit for display afterwards; Apply calls this once the dialog is
// gone.
void StoreDevices(int kind, DeviceCopy& d) {
  LONG map[kMaxWaveDevices];
  if (kind == DEVICE_KIND_OUT) {
    // The map and the count are results the call wants to deliver; nothing here needs them.
    LONG count = 0;
    ApplyEditedDeviceTable(d.entries, map, &count);
    return;
  }
  // The wave-in table the same way: names equal to the driver's are kept
  // empty, the map leaves out switched-off devices.
  for (LONG i = 0; i < d.installed; ++i) {
    char driver[kDeviceNameLength];
    InstalledDeviceName(kind, i, driver, sizeof driver);
    // Keeping the driver's name as an empty one lets a later run tell it from a name the user
    // chose.
    if (std::strcmp(d.entries[i].wd_Name, driver) == 0) d.entries[i].wd_Name[0] = '\0';
  }
  // The map lists the device numbers in use, and its length becomes the table's count.
  const LONG count = OrderDevices(map, d.entries, d.installed, 0);
  WaveDeviceTable& t = g_WaveInTable;
  std::memcpy(static_cast<void*>(t.wdt_Entries), d.entries, sizeof t.wdt_Entries);
  std::memcpy(t.wdt_Map, map, sizeof t.wdt_Map);
  t.wdt_Count = count;
  t.wdt_Enumerated = 1;
}

// LB_GETCURSEL gives LB_ERR (-1) without a selection, so callers test for a negative position.
LONG ListSelection(HWND dialog) {
  return static_cast<LONG>(SendDlgItemMessage(dialog, IDC_SYS_DEVICE_LIST, LB_GETCURSEL, 0, 0));
}

// Fills the list again from the order array of the current page. List position p must equal order
// index p, because drawing, moving, toggling and renaming look the device up by it; the list box
// therefore must not get a sorting style. A negative selection leaves nothing selected.
void FillDeviceList(HWND dialog, PathDialog& c, LONG selection) {
  const HWND list = GetDlgItem(dialog, IDC_SYS_DEVICE_LIST);
  if (!list) return;
  DeviceCopy& d = CopyOf(c);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (LONG p = 0; p < kMaxWaveDevices && d.order[p] >= 0; ++p)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.entries[d.order[p]].wd_Name));
  if (selection >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

LONG ListedDevices(const DeviceCopy& d) {
  LONG n = 0;
  while (n < kMaxWaveDevices && d.order[n] >= 0) ++n;
  return n;
}

// Trades the order keys of two neighbours and sorts again. Moving position 2 up means p = 2, q =
// 1, and the selection follows the device to 1. Nothing happens without a selection or at either
// end of the list.
void MoveDevice(HWND dialog, PathDialog& c, int direction) {
  DeviceCopy& d = CopyOf(c);
  const LONG p = ListSelection(dialog), q = p + direction;
  if (p < 0 || q < 0 || q >= ListedDevices(d)) return;
  std::swap(d.entries[d.order[p]].wd_Order, d.entries[d.order[q]].wd_Order);
  Reorder(d);
  FillDeviceList(dialog, c, q);
}

void ToggleDevice(HWND dialog, PathDialog& c, LONG position) {
  DeviceCopy& d = CopyOf(c);
  if (position < 0 || position >= ListedDevices(d)) return;
  // The flag is flipped in the record, not the list, and the list is filled again to show it.
  // Switched-off devices keep their place.
  d.entries[d.order[position]].wd_Flags ^= DEVICE_SWITCHED_OFF;
  FillDeviceList(dialog, c, position);
}

// Null until WM_INITDIALOG has stored the pointer, which is why the message handlers check it.
PathDialog* DialogOf(HWND dialog) { return reinterpret_cast<PathDialog*>(GetWindowLongPtr(dialog, DWLP_USER)); }

// The device list: a press on an item's box (its first 20 pixels) switches
// the device on or off.
LRESULT CALLBACK DeviceListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND dialog = GetParent(list);
  PathDialog* c = DialogOf(dialog);
  if (!c) return DefWindowProc(list, msg, wParam, lParam);
  // The list box handles the press first, so the selection and focus are settled before the device
  // is toggled and the list filled again.
  const LRESULT r = CallWindowProc(c->listProc, list, msg, wParam, lParam);
  if (msg == WM_LBUTTONDOWN && static_cast<SHORT>(LOWORD(lParam)) < 20) {
    const LRESULT hit = SendMessage(list, LB_ITEMFROMPOINT, 0, lParam);
    // The high word is 0 when the point lies in the client area. Below the last item the low word
    // names the nearest item, so a press there in the first 20 pixels toggles that one.
    if (HIWORD(hit) == 0) ToggleDevice(dialog, *c, static_cast<LONG>(LOWORD(hit)));
  }
  return r;
}

// Renaming: an edit over the selected item; Return or leaving it keeps
// the text, Escape drops it.
void StartRename(HWND dialog, PathDialog& c) {
  const LONG p = ListSelection(dialog);
  const HWND list = GetDlgItem(dialog, IDC_SYS_DEVICE_LIST);
  // At most one rename runs at a time; a second click while the edit exists does nothing.
  if (!list || p < 0 || GetDlgItem(dialog, IDC_SYS_DEVICE_LABEL)) return;
  RECT item{};
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&item));
  // The item rectangle is in list coordinates, while the edit is a child of the dialog. Both
  // corners are converted as two points.
  MapWindowPoints(list, dialog, reinterpret_cast<POINT*>(&item), 2);
  DeviceCopy& d = CopyOf(c);
  // The dialog is the parent so that it receives EN_KILLFOCUS and finds the edit by its id. The
  // edit starts 20 pixels in and leaves the item's check box visible.
  const HWND edit = CreateWindowEx(0, "EDIT", d.entries[d.order[p]].wd_Name,
                                   WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, item.left + 20, item.top,
                                   item.right - item.left - 20, item.bottom - item.top + 2, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SYS_DEVICE_LABEL)), nullptr, nullptr);
  if (!edit) return;
  // Leaves room for the terminating null in wd_Name.
  SendMessage(edit, EM_LIMITTEXT, kDeviceNameLength - 1, 0);
  // From here until EndRename a position of 0 or more marks a running rename; Return, Escape and a
  // loss of focus are handled by it.
  c.labelPosition = p;
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
}

void EndRename(HWND dialog, PathDialog& c, bool keep) {
  const HWND edit = GetDlgItem(dialog, IDC_SYS_DEVICE_LABEL);
  const LONG p = c.labelPosition;
  // Cleared before the edit is destroyed: destroying it takes the focus away and sends
  // EN_KILLFOCUS, which would otherwise enter this function a second time.
  c.labelPosition = -1;
  if (!edit) return;
  char text[kDeviceNameLength] = "";
  GetWindowText(edit, text, sizeof text);
  DestroyWindow(edit);
  DeviceCopy& d = CopyOf(c);
  // An empty text is dropped and the old name stays.
  if (keep && text[0] && p >= 0 && p < d.installed && p < kMaxWaveDevices) {
    host::CopyBounded(d.entries[d.order[p]].wd_Name, kDeviceNameLength, text);
    FillDeviceList(dialog, c, p);
  }
  SetFocus(GetDlgItem(dialog, IDC_SYS_DEVICE_LIST));
}

void DeviceInfo(HWND dialog, PathDialog& c) {
  DeviceCopy& d = CopyOf(c);
  const LONG p = ListSelection(dialog);
  if (p < 0 || p >= ListedDevices(d)) return;
  if (KindOf(c.page) == DEVICE_KIND_IN)
    ShowWaveInCaps(d.order[p]);
  else
    ShowWaveOutCaps(d.order[p]);
}

// Draws one line of the device list: background, check box, then the name. The text starts at 20
// pixels, the same width DeviceListProc takes as the box and StartRename leaves free, so the three
// have to change together.
void DrawDeviceItem(const PathDialog& c, const DRAWITEMSTRUCT* dis) {
  const DeviceCopy& d = KindOf(c.page) == DEVICE_KIND_IN ? c.in : c.out;
  RECT r = dis->rcItem;
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  FillRect(dis->hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An empty list box asks for item -1 to show its focus, which is a huge number as UINT and ends
  // here after the background.
  if (dis->itemID >= static_cast<UINT>(kMaxWaveDevices)) return;
  const LONG record = d.order[dis->itemID];
  if (record < 0) return;
  // A box of 12 by 12 pixels, centred in the line: with a height of 16 it starts 2 pixels below
  // the top.
  RECT box = {r.left + 3, r.top + (r.bottom - r.top - 12) / 2, r.left + 15, 0};
  box.bottom = box.top + 12;
  const bool on = !(d.entries[record].wd_Flags & DEVICE_SWITCHED_OFF);
  DrawFrameControl(dis->hDC, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (on ? DFCS_CHECKED : 0));
  RECT text = {r.left + 20, r.top, r.right, r.bottom};
  // The list's own font (the dialog's), not the device context's default.
  const HGDIOBJ font = SelectObject(dis->hDC, reinterpret_cast<HGDIOBJ>(SendMessage(dis->hwndItem, WM_GETFONT, 0, 0)));
  SetBkMode(dis->hDC, TRANSPARENT);
  SetTextColor(dis->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawText(dis->hDC, d.entries[record].wd_Name, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The device context belongs to the list box, so its former font goes back before returning.
  if (font) SelectObject(dis->hDC, font);
}

void DrawOrderButton(const DRAWITEMSTRUCT* dis) {
  RECT r = dis->rcItem;
  UINT state = dis->CtlID == IDC_SYS_DEVICE_UP ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
  if (dis->itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  if (dis->itemState & ODS_DISABLED) state |= DFCS_INACTIVE;
  DrawFrameControl(dis->hDC, &r, DFC_SCROLL, state);
}

// The buffer group shows on the playback page only.
void ShowBufferGroup(HWND dialog, bool show) {
  // The track row has 0 for its step buttons, and these are passed over.
  for (const BufferRow& b : kBuffers)
    for (int id : {b.edit, b.less, b.more})
      if (HWND w = id ? GetDlgItem(dialog, id) : nullptr) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
  // The label ids given in the audio template; the other templates use 1204 and 1205 for different
  // texts, so this belongs to the device pages alone.
  for (int id = 1200; id <= 1207; ++id)
    if (HWND w = GetDlgItem(dialog, id)) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
  if (HWND w = GetDlgItem(dialog, 1134)) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

int OwnButton(UINT page) {
  switch (page) {
    case PAGE_PLAYBACK: return 658;
    case PAGE_RECORDING: return 657;
    case PAGE_OPTIONS: return 663;
    default: return 660;
  }
}

// Sets all marks anew from the page, which also undoes the toggle a push-like button made on the
// click.
void CheckPageButtons(HWND dialog, UINT page) {
  for (const PageButton& p : kPages)
    if (GetDlgItem(dialog, p.id)) CheckDlgButton(dialog, p.id, p.id == OwnButton(page) ? BST_CHECKED : BST_UNCHECKED);
}

// --- the dialog -------------------------------------------------------------

bool Confirm(HWND dialog, PathDialog& c) {
  // c.v as it stands before the controls are read, including folders chosen by browsing. Only what
  // was typed differs from it and is checked by CheckFolders.
  const Values opened = c.v;
  Values v = c.v;
  if (!TakeValues(dialog, v)) return false;
  if (!CheckFolders(dialog, v, opened)) return false;
  // Reached when both checks passed; until then c.v is untouched and the dialog can go on.
  c.v = v;
  return true;
}

// A page button: the other device page opens inside the dialog; any other
// page closes it as OK and is asked for afterwards.
void PageButtonPressed(HWND dialog, PathDialog& c, const PageButton& p) {
  SaveWindowPlacement(dialog, kPlacementName);
  const bool devicePage = c.page == PAGE_PLAYBACK || c.page == PAGE_RECORDING;
  // A click on the page already shown has released its button, so the mark is set again and
  // nothing else happens.
  if (p.id == OwnButton(c.page)) {
    CheckPageButtons(dialog, c.page);
    return;
  }
  if (devicePage && (p.id == 658 || p.id == 657)) {
    // A running rename must end before the page changes, because EndRename writes into the copy of
    // the current page.
    if (GetDlgItem(dialog, IDC_SYS_DEVICE_LABEL)) EndRename(dialog, c, true);
    c.page = p.id == 658 ? PAGE_PLAYBACK : PAGE_RECORDING;
    CheckPageButtons(dialog, c.page);
    ShowBufferGroup(dialog, c.page == PAGE_PLAYBACK);
    // No selection is carried over, since a position in one table says nothing about the other.
    FillDeviceList(dialog, c, -1);
    InvalidateRect(dialog, nullptr, TRUE);
    return;
  }
  // The entries were refused and the dialog stays, so the mark returns from the pressed button to
  // the current page.
  if (!Confirm(dialog, c)) {
    CheckPageButtons(dialog, c.page);
    return;
  }
  // Only noted here; ShowSystemOptions posts it after the dialog has closed and the values are
  // applied.
  c.request = p.command;
  EndDialog(dialog, IDOK);
}

// The step starts from the value held in c.v, which is updated together with the edit, so repeated
// clicks go on from the last step. Ids that belong to no row fall through without effect.
void StepBuffer(HWND dialog, PathDialog& c, int button) {
  for (size_t i = 0; i < kBufferCount; ++i) {
    const BufferRow& b = kBuffers[i];
    if (button != b.less && button != b.more) continue;
    c.v.buffers[i] = StepBufferValue(button, c.v.buffers[i]);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(c.v.buffers[i]));
    SetDlgItemText(dialog, b.edit, text);
    return;
  }
}

void Browse(HWND dialog, PathDialog& c, int button) {
  for (size_t i = 0; i < kFolderCount; ++i) {
    if (kFolders[i].button != button) continue;
    char folder[MAX_PATH];
    host::CopyBounded(folder, sizeof folder, c.v.folders[i]);
    if (BrowseForFolder(kFolders[i].title, folder, 0, dialog)) {
      // The choice goes into c.v and the edit together. TakeValues then sees the shown text as
      // unchanged and keeps the folder in the form the browser returned.
      host::CopyBounded(c.v.folders[i], MAX_PATH, folder);
      SetDlgItemText(dialog, kFolders[i].edit, host::DisplayPath(folder).c_str());
    }
    return;
  }
}

void InitDialog(HWND dialog, PathDialog& c) {
  LoadWindowPlacement(dialog, kPlacementName, 0);
  CheckPageButtons(dialog, c.page);
  ShowValues(dialog, c.v);
  if (HWND simd = GetDlgItem(dialog, IDC_SYS_SIMD)) {
    // Without SSE the box is greyed; SetSimdOption would not turn the option on there either.
    EnableWindow(simd, g_ProcessorRecord.ssePresent != 0);
    CheckDlgButton(dialog, IDC_SYS_SIMD, g_ProcessorRecord.sseUsable ? BST_CHECKED : BST_UNCHECKED);
  }
  if (HWND list = GetDlgItem(dialog, IDC_SYS_DEVICE_LIST)) {
    // The old procedure has to be kept, since DeviceListProc passes every message on to it,
    // including those FillDeviceList sends right below.
    c.listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DeviceListProc)));
    ShowBufferGroup(dialog, c.page == PAGE_PLAYBACK);
    FillDeviceList(dialog, c, -1);
  }
  const int skins[3] = {IDC_SYS_SKIN_PROJECT, IDC_SYS_SKIN_MIXER, IDC_SYS_SKIN_TRANSPORT};
  for (int kind = 0; kind < 3; ++kind) FillSkinList(dialog, skins[kind], kind, 0);
  FillSkinList(dialog, IDC_SYS_SKIN_CROSSFADE, SKIN_CROSSFADE, 0);
}

INT_PTR CALLBACK PathDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  PathDialog* c = DialogOf(dialog);
  switch (msg) {
    case WM_INITDIALOG:
      // Stored before InitDialog, whose messages to the list already need the state through
      // DialogOf.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      InitDialog(dialog, *reinterpret_cast<PathDialog*>(lParam));
      return TRUE;
    // A list box with fixed item height asks for it while it is being created, before
    // WM_INITDIALOG, so this case must work without c.
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (mis && mis->CtlID == IDC_SYS_DEVICE_LIST) {
        mis->itemHeight = 16;
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!c || !dis) return FALSE;
      if (dis->CtlID == IDC_SYS_DEVICE_LIST) DrawDeviceItem(*c, dis);
      else if (dis->CtlID == IDC_SYS_DEVICE_UP || dis->CtlID == IDC_SYS_DEVICE_DOWN) DrawOrderButton(dis);
      else return FALSE;
      return TRUE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_SYS_DEVICE_LABEL) {
        // The rename edit lost the focus, for example by a click elsewhere, and its text is kept.
        // The test skips the notice that comes from EndRename destroying the edit.
        if (code == EN_KILLFOCUS && c->labelPosition >= 0) EndRename(dialog, *c, true);
        return TRUE;
      }
      if (code == CBN_SELCHANGE) {
        // Works because the ids of the project, mixer and transport lists are taken to be
        // consecutive in this order, giving kinds 0, 1 and 2.
        const int kind = id - IDC_SYS_SKIN_PROJECT;
        // The crossfade editor's list changes nothing.
        if (kind >= 0 && kind < 3)
          FillSkinList(nullptr, id, kind, static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)));
        return TRUE;
      }
      // BN_CLICKED is 0, and so is the code the dialog manager sends for Return and Escape, so
      // these keys reach IDOK and IDCANCEL below.
      if (code != BN_CLICKED) return FALSE;
      for (const PageButton& p : kPages)
        if (p.id == id) {
          PageButtonPressed(dialog, *c, p);
          return TRUE;
        }
      switch (id) {
        case IDOK:
          // Return during a rename ends just the rename, and a second one closes the dialog. A
          // mouse click on OK takes the focus first, so the rename is already over and the dialog
          // closes at once.
          if (c->labelPosition >= 0) {
            EndRename(dialog, *c, true);
            return TRUE;
          }
          if (Confirm(dialog, *c)) {
            SaveWindowPlacement(dialog, kPlacementName);
            EndDialog(dialog, IDOK);
          }
          return TRUE;
        case IDCANCEL:
          // Escape during a rename drops the text and leaves the dialog open.
          if (c->labelPosition >= 0) {
            EndRename(dialog, *c, false);
            return TRUE;
          }
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_SYS_DEVICE_UP: MoveDevice(dialog, *c, -1); return TRUE;
        case IDC_SYS_DEVICE_DOWN: MoveDevice(dialog, *c, 1); return TRUE;
        case IDC_SYS_DEVICE_RENAME: StartRename(dialog, *c); return TRUE;
        case IDC_SYS_DEVICE_RESET:
          ResetDevices(KindOf(c->page), CopyOf(*c));
          FillDeviceList(dialog, *c, -1);
          return TRUE;
        case IDC_SYS_DEVICE_INFO: DeviceInfo(dialog, *c); return TRUE;
        case IDC_SYS_SIMD: SetSimdOption(IsDlgButtonChecked(dialog, id) == BST_CHECKED); return TRUE;
        case IDC_SYS_DITHER: CDither(dialog).DoModal(); return TRUE;
        case IDC_SYS_CACHE: ToggleCacheDialog(); return TRUE;
        case IDC_SYS_UNDO: EditUndoOptions(); return TRUE;
        case IDC_SYS_LOCK: EditLockOptions(); return TRUE;
        default:
          // Both look the id up in their own table and ignore one they do not know, so calling
          // them in a row does at most one thing.
          StepBuffer(dialog, *c, id);
          Browse(dialog, *c, id);
          return TRUE;
      }
    }
    default: return FALSE;
  }
}

// Writes back all values, not just those of the page shown; the others still hold what LoadValues
// read. Runs after the dialog has closed with OK.
void Apply(PathDialog& c) {
  ProgramSettings& s = g_Settings;
  const Values& v = c.v;
  for (size_t i = 0; i < kFolderCount; ++i) host::CopyBounded(s.*kFolders[i].field, MAX_PATH, v.folders[i]);
  for (size_t i = 0; i < kBufferCount; ++i) s.*kBuffers[i].field = v.buffers[i];
  s.PreViewTime = static_cast<float>(v.preview);
  s.PreRollMillis = static_cast<LONG>(v.preroll * 1000);
  g_EffectTailMillis = static_cast<LONG>(v.reverb * 1000);
  // Both width bits are cleared first, since index 1 is stored as neither of them.
  s.Flags2 &= ~0x300u;
  if (v.deviceWidth == 2) s.Flags2 |= 0x100;
  if (v.deviceWidth == 0) s.Flags2 |= 0x200;
  // The resolution is kept twice, as this number and as bit 0x40 of Flags; the two are written
  // together so they agree.
  s.ProcessingResolution = v.resolution == 0 ? 1 : 2;
  s.Flags = v.resolution == 0 ? (s.Flags | 0x40) : (s.Flags & ~0x40u);
  // The copies are filled on the device pages alone. On the others they are all zero, and storing
  // them would wipe the device tables.
  if (c.devices) {
    StoreDevices(DEVICE_KIND_OUT, c.out);
    StoreDevices(DEVICE_KIND_IN, c.in);
    SetWaveOutDevice(-1, nullptr, -1);
  }
  for (size_t i = 0; i < kCheckCount; ++i) {
    DWORD& word = s.*kChecks[i].word;
    // The reverse of LoadValues: a checked box sets a normal bit and clears an inverted one. Other
    // bits of the word are left as they are.
    const bool set = (v.checks[i] != 0) != kChecks[i].inverted;
    word = set ? (word | kChecks[i].bit) : (word & ~kChecks[i].bit);
  }
  // The new buffer sizes take effect: the engines' work buffers go and the
  // objects' resamplers start anew.
  FreeObjectRenderBuffers();
  if (g_GlobalInfo)
    for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p))
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
        for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) ResetObjectResamplerState(o);
}

}  // namespace

// Each button has its own rule, and an unknown one returns the value unchanged. The caps fit the
// limits in kBuffers: 128000 steps up to 256000 for the HD buffer, below its 262144, and 32000 to
// 64000 for the RAM buffer, below its 65536.
LONG StepBufferValue(int button, LONG value) {
  switch (button) {
    case IDC_SYS_VIP_LESS:
    case IDC_SYS_RAM_LESS:
    case IDC_SYS_HD_LESS: return SizeLess(value);
    case IDC_SYS_VIP_MORE:
    case IDC_SYS_HD_MORE: return SizeMore(value, 131072);
    case IDC_SYS_RAM_MORE: return SizeMore(value, 32768);
    case IDC_SYS_RECORD_LESS: return value > 15 ? value / 2 : value;
    // Doubling stops once the result would pass the upper limit: 131072 still becomes 262144.
    case IDC_SYS_RECORD_MORE: return value <= 131072 ? value * 2 : value;
    // This and the next case keep the number of buffers within 2 to 9.
    case IDC_SYS_NUMBER_LESS: return value > 2 ? value - 1 : value;
    case IDC_SYS_NUMBER_MORE: return value <= 8 ? value + 1 : value;
    case IDC_SYS_TEST_LESS: return value > 4095 ? value / 2 : value;
    case IDC_SYS_TEST_MORE: return value <= 16738 ? value * 2 : value;
    default: return value;
  }
}

// Runs the dialog for the page the command names; any command but the three tested opens the
// folder page. The strings and templates must be registered before the dialog is created.
int ShowSystemOptions(UINT command) {
  EnsureStrings();
  RegisterTemplates();
  // Playback ends first, because Apply frees the render buffers and resets the objects'
  // resamplers.
  if (IsPlaying()) StopPlayback(1);
  // Zeroed, so there is no request and the device copies are empty until they are filled below.
  PathDialog c{};
  c.page = command == 33816 ? PAGE_PLAYBACK : command == 33879 ? PAGE_RECORDING : command == 33880 ? PAGE_OPTIONS
                                                                                                   : PAGE_FOLDERS;
  const int templateId = c.page == PAGE_FOLDERS   ? IDD_SYSTEM_PATHS
                         : c.page == PAGE_OPTIONS ? IDD_SYSTEM_PROGRAM
                                                  : IDD_SYSTEM_AUDIO;
  c.labelPosition = -1;
  c.simdBefore = g_ProcessorRecord.sseUsable;
  LoadValues(c.v);
  c.devices = c.page == PAGE_PLAYBACK || c.page == PAGE_RECORDING;
  if (c.devices) {
    CopyDevicesIn(DEVICE_KIND_OUT, c.out);
    CopyDevicesIn(DEVICE_KIND_IN, c.in);
  }
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(templateId), GetMainFrameWindow(),
                                   PathDialogProc, reinterpret_cast<LPARAM>(&c));
  // A dialog that could not be created returns 0 or -1 and counts as cancelled: nothing is
  // applied.
  if (r == IDOK)
    Apply(c);
  else
    g_ProcessorRecord.sseUsable = c.simdBefore;
  // Posted, not sent: this call returns before the main frame handles the command and opens the
  // next dialog.
  if (c.request)
    if (HWND main = GetMainFrameWindow()) PostMessage(main, WM_COMMAND, c.request, 0);
  return r == IDOK ? IDOK : IDCANCEL;
}
