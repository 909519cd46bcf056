/*
 * Builds the program's built-in texts, strings, alert dialog and icons in memory, and keeps custom
 * resources in one map keyed by type and number. Adding or finding a custom resource first makes
 * sure that the built-in set is registered, so those two calls work at any time. Strings, dialog
 * and icons go to the host library instead, whose loaders find them only after
 * RegisterProgramResources has run. The map owns the bytes and lends out pointers to them.
 */
#include "kestrom/platform/ProgramResources.h"

#include <map>
#include <utility>

#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "kestrom/platform/Sounds.h"

#ifndef SS_ICON
#define SS_ICON 0x00000003L
#endif

namespace kestrom {
namespace {

// A local static, so the map exists as soon as something asks for it, even while other static
// objects are still being constructed.
std::map<std::pair<uint32_t, int>, std::string>& Table() {
  static std::map<std::pair<uint32_t, int>, std::string> table;
  return table;
}

// One text group of one language: its entries as "kk:text".
struct TextGroup {
  int language;
  char group;
  std::initializer_list<const char*> entries;
};

// The texts that the code names by id. Groups hold the same keys in every
// language; a key a language lacks is shown as missing there.
const TextGroup kTextGroups[] = {
    {2, 'G',
     {"of:Untitled", "ob:[2][Save Changes to \"^0\" before closing?][Don't save||Cancel|Save]",
      "oc:[2][Save Changes to \"^0\" before quitting?][Don't save||Cancel|Save]",
      "od:[1][Revert to the last saved version of \"^0\"? ][Cancel|Revert]", ".c:Save Document as:",
      "H5:Cancel", "to:Help",
      "c0:Undo", "c2:Can't Undo", "i9:*merged",
      // The arrange window's drags, ruler limits, functions and alerts.
      "ht:Copy Objects", "hs:Move Objects", "h2:Copy and Drag", "h1:Drag", "h3:Left Corner Change",
      "hu:Left Corner", "hw:Length Change", "h4:Length Change", "h5:Renaming", "hv:Divide", "h6:Divide",
      "ij:Right Limit", "ik:Left Limit", "il:Song End", "im:Song Start", "a0:*Orphan Alias!",
      "a4:Split Objects", "a5:Merge Objects", "a6:Merge Objects per Tracks", "a7:Create Track", "a9:Delete Track",
      "cb:[1][Couldn't create track.|Maximum number of tracks exceeded!][Abort]",
      "cm:[1][You cannot delete|the 'No Output' and|the Waveplayer track.][Cancel]",
      "cd:[1][Use also Muted Objects?][No|Yes]",
      "ck:[1][Folders and Sequences|or Aliases cannot be merged][Continue|Abort]",
      "gq:Qua", "g0:Loop", "g1:Transpose", "g2:Velocity", "g3:Delay", "gy:Parameter Change"}},
    {2, 'H', {"!!:H-Resource English", "p2:Abort", "sf:Put into   ", "sg:CIRCULAR!   ", "q4:Start", "q5:Length",
              "q6: Drop", "q7:Cycle", "q8:   at", "q9:  Skip",
              "yt:[1][Do you want to delete all|existing automation data of|the right side?][Delete|Cancel]"}},
    {2, 'C', {"j2:[1][The resulting tempo|is %|Do want to use it?][Cancel|Set Tempo]",
              "j3:[1][Change tempo of song globally|or create Tempo Change?][Globally|Create]",
              // The wave player's messages by error code and their caption.
              "w0:No error", "w1:Cancelled", "w2:Not enough memory", "w3:Invalid format: %s",
              "w4:No sample data: %s", "w5:Invalid pointer", "w6:Can't transpose", "w7:No DirectSound device",
              "w8:Can't access DirectSound device", "w9:DirectSound not initialized", "wa:File %s not found",
              "wb:No file assigned", "wc:Invalid range", "wd:Failed to create buffer", "wg:WavePlayer Error"}},
    {3, 'G', {"of:Ohne Namen", "H5:Abbrechen"}},
};

// Entries end in CR LF and the group in one more CR, as the resources hold them.
std::string GroupBytes(const TextGroup& g) {
  // The group {3, 'G'} becomes "of:Ohne Namen", CR LF, "H5:Abbrechen", CR LF, CR. The lone CR
  // after the last CR LF tells the end of the group from the end of an entry.
  std::string bytes;
  for (const char* e : g.entries) {
    bytes += e;
    bytes += "\r\n";
  }
  bytes += '\r';
  return bytes;
}

const host::StringEntry kStrings[] = {
    {10000, "[1][Open a copy of the Document \"^0\"?][New Document||Cancel|Open]"},
    {10003, "[3][^0|Result Code = ^1][Proceed|Quit]"},
    {10005, "[1][^0|Result Code = ^1][Ok]"},
    {10006, "[1][This type of file cannot be opened:|\"^0\"][OK]"},
    {1400, "Opens this Document"},
    {1600, "Activates this Window"},
    {1800, "Activates this Document"},
    {61440, "Changes the size of the window"},
    {61456, "Moves the window"},
    {61472, "Minimizes the window"},
    {61488, "Maximizes the window"},
    {61536, "Closes the window"},
    {61728, "Restores the original size of the window"},
};

// The program's icons: 128 for the frame, 129 for program windows.
void RegisterIcons() {
  // Each icon is a 24 by 24 square inside a transparent margin of 4 pixels; its top four rows and
  // left four columns are white, the rest has the colour of the id.
  for (int id : {128, 129}) {
    host::IconResource icon;
    icon.id = id;
    icon.width = icon.height = 32;
    icon.pixels.assign(32 * 32, 0);
    const uint32_t body = id == 128 ? 0xFF2050A0u : 0xFF208060u;
    for (int y = 4; y < 28; ++y)
      for (int x = 4; x < 28; ++x) icon.pixels[static_cast<size_t>(y * 32 + x)] = (y < 8 || x < 8) ? 0xFFFFFFFFu : body;
    host::RegisterIcon(nullptr, icon);
  }
}

// The template only provides the controls: ten buttons (101 to 110), twenty text lines (11 to 30)
// and one icon (31), all at position 0,0. Whoever shows an alert has to place them.
void RegisterAlertDialog() {
  host::DialogResource d = host::MakeDialogResource(kAlertDialogId, "", host::kModalDialogStyle, 200, 80);
  for (int id = 101; id <= 110; ++id) d.items.push_back({"BUTTON", "", id, 0, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP});
  for (int id = 11; id <= 30; ++id) d.items.push_back({"STATIC", "", id, 0, 0, 40, 8, SS_LEFT | SS_NOPREFIX});
  d.items.push_back({"STATIC", "", 31, 0, 0, 20, 20, SS_ICON});
  host::RegisterDialog(nullptr, d);
}

}  // namespace

// The built-in set goes in first. Otherwise its later registration would overwrite a resource that
// the caller has put under the same key.
void RegisterCustomResource(uint32_t type, int number, std::string bytes) {
  RegisterProgramResources();
  Table()[{type, number}] = std::move(bytes);
}

void RemoveCustomResource(uint32_t type, int number) { Table().erase({type, number}); }

// The pointer leads into the map: it stays good while other entries come and go, but ends with the
// removal of this one, and replacing the entry changes the bytes behind it.
const std::string* FindCustomResource(uint32_t type, int number) {
  RegisterProgramResources();
  auto it = Table().find({type, number});
  return it == Table().end() ? nullptr : &it->second;
}

void RegisterProgramResources() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so that a call coming back here during registration returns at
  // once.
  done = true;
  // The number is the language times 100 plus the group's character code: {2, 'G'} gives 200 + 71
  // = 271, {3, 'G'} gives 371.
  for (const TextGroup& g : kTextGroups)
    Table()[{ResourceType("TEXT"), g.language * 100 + static_cast<uint8_t>(g.group)}] = GroupBytes(g);
  host::RegisterStringTable(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
  RegisterAlertDialog();
  RegisterIcons();
  RegisterWaveResources();
}

}  // namespace kestrom
