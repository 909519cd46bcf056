/*
 * Builds the application's menu, toolbars, bitmaps, icons and wait box in memory and registers
 * them with the host layer, so that later loads by number can find them. EnsureShellResources is
 * the way in; it runs Register once per process, and everything is filed under the null module.
 * The plain pictures are computed as packed DIBs from small colour functions, while the toolbar
 * strips and the editing menus come from other modules. Code that loads one of these numbers has
 * to call EnsureShellResources first.
 */
#include "trelvo/app/ShellResources.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/afx/Resources.h"
#include "host/user/Dialog.h"
#include "host/user/Menus.h"
#include "host/user/Resources.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ToolbarImages.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/engine/MixCommands.h"
#include "trelvo/engine/MixerChannels.h"

// Register derives each tile's red from its number, so neighbouring numbers get slightly different
// tints: 334 % 97 + 100 gives 143.
const UINT kRequiredFrameDibs[20] = {334, 295, 335, 296, 343, 342, 299, 337, 336, 338,
                                     341, 344, 345, 339, 346, 347, 348, 380, 349, 350};
// 485 and 486 are also drawn as ruler marks later in Register, and 478 is the number under which
// CSmpteEdit looks for its unit icons.
const UINT kOptionalFrameDibs[5] = {478, 485, 486, 571, 648};
// Register does not loop over this array: it names the first four itself and draws 254 apart, in
// another size.
const UINT kSharedFrameBitmaps[5] = {227, 228, 229, 237, 254};

namespace {

// Writes v in little-endian order, lowest byte first, as DIB headers need it: 40 becomes 28 00 00
// 00 in hex. The caller must leave at least four bytes from at onwards.
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// A packed 24-bit DIB of w x h pixels from a colour function.
template <typename Colour>
std::vector<BYTE> Dib(int w, int h, Colour colour) {
  // Rows of a DIB are padded to a multiple of four bytes: 9 pixels take 27 bytes and become 28,
  // while 16 pixels take 48 and stay 48.
  const int stride = (w * 3 + 3) & ~3;
  // The 40 bytes in front are the BITMAPINFOHEADER. Zero filling also sets the header fields not
  // written below, which for the compression field means plain uncompressed pixels, and it clears
  // the row padding.
  std::vector<BYTE> bytes(40 + static_cast<size_t>(stride) * h, 0);
  Put32(bytes, 0, 40);
  Put32(bytes, 4, static_cast<DWORD>(w));
  // A positive height declares the rows bottom-up, so the pixel loop has to store them in that
  // order.
  Put32(bytes, 8, static_cast<DWORD>(h));
  // Planes and bit count are 16-bit fields; both values fit the low byte and the high byte stays
  // zero.
  bytes[12] = 1;
  bytes[14] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colour(x, y);
      // Turns the picture over: y = 0 is the top row for the colour function but the last row in
      // memory. With h = 7, row 0 is stored at row 6.
      const size_t at = 40 + static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3;
      // 24-bit DIB pixels are stored blue, green, red, the reverse of the order in RGB().
      bytes[at] = GetBValue(c);
      bytes[at + 1] = GetGValue(c);
      bytes[at + 2] = GetRValue(c);
    }
  return bytes;
}

host::MenuItemResource Item(const char* text, UINT id) { return {text, id, 0, {}}; }
host::MenuItemResource Separator() { return {"", 0, MF_SEPARATOR, {}}; }
// A popup has no command number of its own, so its id is 0; the nested items travel in the last
// member.
host::MenuItemResource Popup(const char* text, std::vector<host::MenuItemResource> items) {
  return {text, 0, MF_POPUP, std::move(items)};
}

// A toolbar resource with its bitmap of the buttons' pictures.
void RegisterToolbar(const ToolbarResourcePlan& plan) {
  // Button list and picture strip share one number under different resource types, which is how
  // MFC's toolbar loading finds the pair.
  host::afx::RegisterToolBarResource(nullptr, plan.resource, kToolbarImageWidth, kToolbarImageHeight, plan.entries);
  host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(plan.resource), ToolbarStripDib(plan));
}

// Runs through EnsureShellResources only. The null module in each call has to match the one used
// for loading.
void Register() {
  // The main menu: every command the program carries, with the keys of its
  // accelerator table shown after the tab; the editing menus follow "&File". Entries of project commands are
  // disabled while no project window is active (they have no handler then).
  host::MenuResource menu;
  // This number is also used by IDR_TOOLS. Resources are told apart by type as well as by number,
  // so a menu and a toolbar can share it.
  menu.id = IDR_MAINFRAME_MENU;
  // An ampersand marks the access key, and the text after a tab is only display: changing it does
  // not change the key that triggers the command. "&File" has to stay first, because the editing
  // menus are inserted at index 1.
  menu.items = {
      Popup("&File",
            {Item("&New Virtual Project (VIP)...\te", ID_NEW_VIRTUAL_PROJECT), Item("&Open...", ID_FILE_OPEN), Item("&Wave (*.WAV)...\tw", ID_OPEN_WAVE_FILE),
             Item("&RAM Wave (*.RAP)...", ID_LOAD_RAM_PROJECT), Item("&HD Wave (*.HDP)...", ID_LOAD_HD_PROJECT),
             Item("&Virtual Project (*.VIP)...\to", ID_LOAD_VIRTUAL_PROJECT), Item("Session (*.VEX)...", ID_LOAD_SESSION),
             Item("Object (*.OBJ)...", ID_LOAD_OBJECT_FILE), Item("Edit Decision List (*.EDL)...", 33504), Item("&Import Audio...\tCtrl+i", ID_IMPORT_AUDIO),
             Item("Import Raw &Data...", ID_IMPORT_RAW_AUDIO),
             Separator(), Item("&Save Project\tS", ID_SAVE_PROJECT), Item("Save Project &as...\tShift+S", ID_SAVE_PROJECT_AS),
             Item("Save Project as Template..", ID_SAVE_AS_TEMPLATE), Item("Save complete &VIP in...", ID_SAVE_VIP_IN_FOLDER),
             Item("Save Object...", ID_SAVE_OBJECT_FILE), Item("R&ename Project...", ID_RENAME_PROJECT),
             Item("Close Project", ID_CLOSE_PROJECT), Item("Save Session...\tAlt+Ctrl+s", ID_SAVE_SESSION), Item("Delete Virtual Project (VIP)...", ID_DELETE_VIP), Separator(),
             Popup("E&xport Audio", {Item("&Wave...\tShift+E", ID_EXPORT_WAVE),
                                     Item("Float as 16 Bit Wave...", ID_EXPORT_FLOAT_16),
                                     Item("Float as 20 Bit Wave...", ID_EXPORT_FLOAT_20),
                                     Item("Float as 24 Bit Wave...", ID_EXPORT_FLOAT_24),
                                     Item("Edit Decision List (*.EDL)...", ID_EXPORT_EDL)}),
             Separator(), Item("Recent File", ID_FILE_MRU_FILE1), Separator(), Item("E&xit", ID_APP_EXIT)}),
      Popup("&Playback",
            {Item("Play with &Preload\tShift+Space", ID_PLAY_WITH_PRELOAD), Item("Restart Pla&y\tBackspace", ID_RESTART_PLAY),
             Item("Change Play &Direction", ID_CHANGE_PLAY_DIRECTION), Item("Stop after every Object", ID_STOP_AFTER_OBJECT),
             Separator(), Item("Play over Cut\tF4", ID_PLAY_OVER_CUT), Item("Play to Cut start\tF5", ID_PLAY_TO_CUT_START),
             Item("Play from Cut start\tF6", ID_PLAY_FROM_CUT_START), Item("Play to Cut end\tF7", ID_PLAY_TO_CUT_END),
             Item("Play from Cut end\tF8", ID_PLAY_FROM_CUT_END), Separator(), Item("&Record\tShift+R", ID_RECORD_TAKE),
             Item("Record Options...\tR", ID_RECORD_OPTIONS), Item("Punch In Mode", ID_PUNCH_IN_MODE),
             Item("Punch In Record", ID_PUNCH_IN_RECORD), Item("Set Start Marker", ID_SET_START_MARKER),
             Item("Set End Marker", ID_SET_END_MARKER), Item("Remove Punch In/Punch Out Markers", ID_REMOVE_PUNCH_MARKERS),
             Item("Live Input Mode", ID_LIVE_INPUT_MODE), Item("Multi IO M&onitor", ID_MULTI_IO_MONITOR), Separator(),
             Popup("New VipType", {Item("Single Card", ID_PLAY_DEVICE_SINGLE), Item("Multi IO", ID_PLAY_DEVICE_MULTI)}),
             Item("Multiple Soundcards for VIP-Playback", ID_PLAY_DEVICE_TOGGLE),
             Item("Close Audio Devices", ID_CLOSE_AUDIO_DEVICES), Item("&Synchronization...\tG", ID_SYNCHRONIZATION)}),
      Popup("&Options",
            {Item("General/Directories...", 32808), Item("System/Audio...", 33816),
             Item("Draw Setup...", 32948), Item("Color Setup...", 33815), Separator(),
             Item("16 Bit Integer Processing", ID_MIX_RESOLUTION_16BIT),
             Item("32 Bit Float Processing", ID_MIX_RESOLUTION_FLOAT), Item("Dither Options...", ID_DITHER_OPTIONS),
             Item("Disk Cache Settings...", ID_CACHE_SETTINGS), Separator(),
             Item("&Project &Information...", ID_PROJECT_INFORMATION),
             Item("Edit Keyboard Shortcuts and Menu...", 33311),
             Popup("&Workspaces", {Item("New Workspace", 33812), Item("Rename Workspace", 33824),
                                   Item("Delete Workspace", 33813), Popup("Edit Workspace", {Item("Edit Main Toolbar...", 33512), Item("Edit Positionsbar...", 33513), Item("Edit Mouse Mode...", 33515), Item("Edit Rangebar...", 33516)}), Separator(), Item("VIP Workspace", 33891),
                                   Item("Wave Project Workspace", 33892), Separator(), Item("Load Accel", 33312)}),
             Popup("&Project Properties", {Item("Destructive Wave Edit Mode", ID_DESTRUCTIVE_WAVE_EDIT_MODE),
                                           Item("&Text Comments...", ID_TEXT_COMMENTS)})}),
      Popup("&Tools", {Item("Start External Program &1...", ID_EXTERNAL_PROGRAM_1),
                       Item("Start External Program &2...", ID_EXTERNAL_PROGRAM_2)}),
      Popup("&Window", {Item("&New Window", ID_WINDOW_NEW), Item("&Tile", ID_WINDOW_TILE_HORZ), Item("&Untile", 33021), Item("&Half Height", 33060), Item("Time Displa&y", 33140), Item("&Visualization", 33275),
                        Item("&Cascade", ID_WINDOW_CASCADE)}),
      Popup("&Help", {Item("&Help\tF1", 57670), Item("Help Inde&x...", 57666), Item("&Using Help", 57671),
                      Item("Co&ntext Help...\tShft+F1", 57669), Item("A&bout Help...", 57668), Separator(),
                      Item("Start Wizard/ &Tip of the day", 33232), Item("&Tutorial", 33572),
                      Item("Introduction Video", 33783), Item("Tutorial Video", 33784), Separator(),
                      Item("System &Information...", 33057), Item("&About", ID_APP_ABOUT)})};
  {
    // Inserting at index 1 puts the editing menus between "&File" and "&Playback" and moves the
    // rest to the right. It has to happen before RegisterMenu, which is given the finished menu.
    std::vector<host::MenuItemResource> editing = MainMenuEditingPopups();
    menu.items.insert(menu.items.begin() + 1, editing.begin(), editing.end());
  }
  host::RegisterMenu(nullptr, menu);

  // The default buttons of the four toolbars: files, editing and playback;
  // sections and zoom; the range; the mouse modes.
  for (const ToolbarResourcePlan& plan : ToolbarResourcePlans()) RegisterToolbar(plan);

  // The shared bitmaps and images: small gradients, each its own tint;
  // 254 is the tile of the MDI background.
  auto tile = [](UINT id, int w, int h, int r, int g, int b) {
    // Red grows to the right and green downwards, by one per pixel, and the mask keeps both within
    // a byte. Tile 334 starts at RGB(143, 80, 160) and ends at RGB(158, 95, 160) in its far
    // corner.
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id), Dib(w, h, [=](int x, int y) {
                                return RGB((r + x) & 255, (g + y) & 255, b);
                              }));
  };
  for (UINT id : kRequiredFrameDibs) tile(id, 16, 16, static_cast<int>(id % 97) + 100, 80, 160);
  // Here the number sets the green part: 478 % 89 + 100 gives 133.
  for (UINT id : kOptionalFrameDibs) tile(id, 16, 16, 60, static_cast<int>(id % 89) + 100, 120);
  // The ruler's position marks: a triangle pointing down at the position,
  // the play position's green, the start's red, on the ruler's grey.
  auto mark = [](UINT id, COLORREF fill) {
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(id), Dib(9, 7, [fill](int x, int y) {
                                // Integer division gives half widths 4, 3, 2, 2, 1, 0, 0 from top
                                // to bottom, so the rows are 9, 7, 5, 5, 3, 1 and 1 pixels wide
                                // around column 4.
                                const int half = (6 - y) * 4 / 6;  // 4 at the top row, 0 at the tip
                                return std::abs(x - 4) <= half ? fill : RGB(192, 192, 192);
                              }));
  };
  // Both numbers were also in the loop over kOptionalFrameDibs, so these calls come second for
  // them.
  mark(485, RGB(0, 128, 0));
  mark(486, RGB(192, 0, 0));
  // The blue part varies here: 227 % 64 + 150 gives 185, and 237 gives 195.
  for (UINT id : {227u, 228u, 229u, 237u}) tile(id, 16, 16, 90, 90, static_cast<int>(id % 64) + 150);
  host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_MDI_BACKGROUND), Dib(32, 32, [](int x, int y) {
                              // Dots stand 16 pixels apart. As 32 is a multiple of 16, the grid
                              // runs on without a seam when the tile is repeated.
                              const bool dot = (x % 16 == 0) && (y % 16 == 0);
                              return dot ? RGB(96, 104, 128) : RGB(128, 136, 160);
                            }));

  for (UINT id : {static_cast<UINT>(IDI_MAIN), static_cast<UINT>(IDI_SECOND)}) {
    host::IconResource icon;
    icon.id = static_cast<int>(id);
    // Each icon is one flat colour over 32 x 32 pixels, so the two differ by colour alone.
    icon.pixels.assign(32 * 32, id == IDI_MAIN ? 0xFF3050A0u : 0xFFA05030u);
    host::RegisterIcon(nullptr, icon);
  }
  // The icons of project windows: the template's and the one of virtual
  // projects.
  for (UINT id : {static_cast<UINT>(IDR_PROJECT_TEMPLATE), static_cast<UINT>(IDI_VIP_WINDOW)}) {
    host::IconResource icon;
    icon.id = static_cast<int>(id);
    icon.pixels.assign(32 * 32, id == IDI_VIP_WINDOW ? 0xFF30A050u : 0xFF5080C0u);
    host::RegisterIcon(nullptr, icon);
  }

  host::DialogResource wait;
  wait.id = IDD_PLEASE_WAIT;
  // There is no system menu and no button, so the box offers the user nothing to close it with;
  // whoever shows it has to take it down. DS_SETFONT makes the font named below part of the
  // template, and the sizes are dialog units measured in that font.
  wait.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE;
  wait.cx = 120;
  wait.cy = 40;
  wait.font = "MS Sans Serif";
  // The text is 100 units wide at x = 10 in a box of 120, which leaves 10 on either side. The id
  // -1 is the usual one for a static text that is never addressed.
  wait.items.push_back({"STATIC", "Please wait...", -1, 10, 14, 100, 10, SS_CENTER | WS_VISIBLE});
  host::RegisterDialog(nullptr, wait);
}

}  // namespace

// Can be called as often as needed and from several threads: later callers return at once, and
// callers arriving during the first run wait for its end. If Register throws, the flag stays unset
// and the next call tries again. Register must not call back into this function, as it would wait
// for itself.
void EnsureShellResources() {
  static std::once_flag once;
  std::call_once(once, Register);
}
