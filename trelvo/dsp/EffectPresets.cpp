/*
 * Keeps effect presets as plain files: the file's name is the list entry and its extension tells
 * the effect. One walk over the preset folder serves both the combo box and the menu, and it stops
 * early once a wanted index is reached. Paths run both ways: an entry's text plus the extension
 * gives the file to load or delete, and a chosen file's stem gives the entry to select. The fixed
 * entries have no file behind them, so deleting compares against their texts before it builds a
 * path.
 */
#include "trelvo/dsp/EffectPresets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "host/kernel/Files.h"
#include "host/user/Controls.h"
#include "host/user/FileDialogs.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/store/MessageBoxes.h"

const char* const kPresetMixerEntry = "Parameters from Mixer";
const char* const kPresetUnsavedEntry = "Unsaved Parameters  (Offline Editing) ";
const char* const kPresetOtherFolderEntry = "Preset from another directory  (not from \"eff\" directory)";

std::string EffectPresetFolder() {
  std::string folder = ProgramFolder() + "fx-preset/";
  // The result is not needed: the call also fails when the folder already exists, which is the
  // usual case.
  CreateDirectory(folder.c_str(), nullptr);
  return folder;
}

namespace {

// The names (without extension) of the folder's files with `ext`, in the
// order the folder lists them; `each` returns false to stop.
template <typename F>
int ForEachPreset(const char* ext, F each) {
  WIN32_FIND_DATA found{};
  const std::string pattern = EffectPresetFolder() + "*." + ext;
  HANDLE find = FindFirstFile(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  // The dot counts too: for "ste" the cut is 4, so "Hall.ste" becomes "Hall", while a file named
  // just ".ste" is passed over.
  const size_t cut = std::strlen(ext) + 1;
  int count = 0;
  do {
    std::string name = found.cFileName;
    if (name.size() <= cut) continue;
    name.resize(name.size() - cut);
    ++count;
    if (!each(name)) break;
  } while (FindNextFile(find, &found));
  FindClose(find);
  return count;
}

}  // namespace

int AddPresetNames(HWND combo, const char* ext) {
  return ForEachPreset(ext, [&](const std::string& name) {
           if (SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(name.c_str())) == CB_ERR)
             SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
           return true;
         }) > 0
             ? 1
             : 0;
}

int EnumFxPresets(HMENU menu, const char* ext, char* name, size_t size, int index) {
  int k = 0, appended = 0;
  bool found = false;
  ForEachPreset(ext, [&](const std::string& preset) {
    if (menu && AppendMenu(menu, MF_STRING, kPresetMenuFirstId + static_cast<UINT>(k), preset.c_str())) ++appended;
    // The item at `index` has already been appended when the walk stops here. An index of -1
    // matches nothing, so the whole folder is walked.
    if (k == index && name && size > 0) {
      const size_t n = std::min(preset.size(), size - 1);
      std::memcpy(name, preset.data(), n);
      name[n] = '\0';
      found = true;
      return false;
    }
    ++k;
    return true;
  });
  if (found) return 1;
  return menu && appended > 0 ? 1 : 0;
}

std::string SelectedPresetText(HWND combo) {
  const LRESULT i = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return "";
  char text[300] = "";
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

std::string PresetPath(const std::string& name, const char* ext) { return EffectPresetFolder() + name + "." + ext; }

std::string AskPresetFile(HWND owner, bool save, const char* filter, const char* ext, std::string* folder) {
  std::string f = filter;
  // The file dialog wants NUL-separated pairs closed by an empty string. c_str() supplies one of
  // the two final NULs, so the filter has to end in '|'.
  std::replace(f.begin(), f.end(), '|', '\0');
  char file[MAX_PATH] = "";
  std::snprintf(file, sizeof file, "Setup.%s", ext);
  const std::string start = folder && !folder->empty() ? *folder : EffectPresetFolder();
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = f.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = start.c_str();
  ofn.lpstrTitle = "Name for Effect Setup File...";
  ofn.lpstrDefExt = ext;
  ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))) return "";
  std::string path = file;
  if (save && std::filesystem::path(path).extension().empty()) path += std::string(".") + ext;
  if (folder) *folder = std::filesystem::path(path).parent_path().string() + "/";
  return path;
}

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

bool InPresetFolder(const std::string& path) {
  std::error_code ec;
  const auto a = std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path(), ec);
  const auto b = std::filesystem::weakly_canonical(std::filesystem::path(EffectPresetFolder()), ec);
  // Just the file's immediate parent is compared, so "fx-preset/old/A.ste" is outside. Trailing
  // slashes are cut because the folder's path is built with one and parent_path() gives none.
  std::string x = Lower(a.string()), y = Lower(b.string());
  while (!x.empty() && x.back() == '/') x.pop_back();
  while (!y.empty() && y.back() == '/') y.pop_back();
  return x == y;
}

std::string PresetNameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

bool DeleteSelectedPreset(HWND combo, const char* ext) {
  const LRESULT i = SendMessage(combo, CB_GETCURSEL, 0, 0);
  const std::string name = SelectedPresetText(combo);
  if (i == CB_ERR || name.empty() || name == " " || name == kPresetMixerEntry || name == kPresetUnsavedEntry ||
      name == kPresetOtherFolderEntry)
    return false;
  int flag = 0;
  if (TwoReqId(21437, 1067, 21368, &flag) != 1) return false;
  DeleteFile(PresetPath(name, ext).c_str());
  // Neither message sends CBN_SELCHANGE, so the caller has to apply the newly selected entry
  // itself. Deleting entry 3 selects entry 2, deleting entry 1 selects entry 0.
  SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i > 0 ? i - 1 : 0), 0);
  return true;
}

void ForwardHelpToMainWindow() {
  if (HWND frame = GetMainFrameWindow()) SendMessage(frame, WM_COMMAND, MAKEWPARAM(57670, 0), 0);
}
