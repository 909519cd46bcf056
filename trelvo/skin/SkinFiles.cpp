/*
 * Finds the skin folders on disk, keeps which skin is chosen for each of four kinds, and reloads
 * the windows that show them. Paths are built on GetBitmapFolder, and SkinNameOf hands out the
 * name buffers that the list, the paths and the layout check share. Choosing a skin stores its
 * name and posts a message to the main frame, so the reload happens later and not inside the call.
 * ResetSkinResources also empties the shared bitmap list, which is why its steps have a fixed
 * order.
 */
#include "trelvo/skin/SkinFiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/Controls.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"

// The second folder is returned unchecked, so the result is a path and no proof that the folder
// exists.
std::string FindBitmapFolder(const std::string& programFolder) {
  const std::string beside = programFolder + "/bitmaps/";
  const DWORD a = GetFileAttributes(beside.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return beside;
  return programFolder + "/../bitmaps/";
}

// Decided once, at the first call: a folder that appears later is not noticed, and the pointer
// stays valid until the program ends.
const char* GetBitmapFolder() {
  static const std::string folder = FindBitmapFolder(host::ProgramFolder());
  return folder.c_str();
}

void LoadSkinColors() {
  std::string layout = std::string(GetBitmapFolder()) + "vip.ini";
  if (GetFileAttributes(layout.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  LoadColorScheme(&g_Colors, layout.c_str());
}

namespace {

const char* const kSkinLayoutFiles[4] = {"vip.ini", "mixer.ini", "transport.ini", "crossfade.ini"};
// The crossfade editor's skin is not kept with the settings.
char gCrossfadeSkin[MAX_PATH];

// "Default" (the built-in layouts stand for the default skin's files when
// the bitmap folder lacks them), then the skin folders of the kind.
std::vector<std::string> SkinEntries(int kind) {
  // "Default" goes in first so that a failed search still gives a list of one; the sort below
  // starts behind it to keep it at position 0.
  std::vector<std::string> names = {"Default"};
  const std::string folder = GetBitmapFolder();
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile((folder + "*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // Plain files are passed over, and so are names starting with a dot, which covers the "." and
    // ".." entries.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.') continue;
    const std::string layout = folder + found.cFileName + "/" + kSkinLayoutFiles[kind];
    const DWORD a = GetFileAttributes(layout.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFile(find, &found));
  FindClose(find);
  // The folder's order is the file system's: the named skins by name.
  std::sort(names.begin() + 1, names.end());
  return names;
}

}  // namespace

char* SkinNameOf(int kind) {
  switch (kind) {
    case SKIN_ARRANGEMENT: return g_Settings.VIPSkin;
    case SKIN_MIXER: return g_Settings.MixerSkin;
    case SKIN_TRANSPORT: return g_Settings.TransportSkin;
    case SKIN_CROSSFADE: return gCrossfadeSkin;
    default: return nullptr;
  }
}

int FillSkinList(HWND dialog, int listId, int kind, int select) {
  char* chosen = SkinNameOf(kind);
  if (!chosen) return 0;
  const std::vector<std::string> names = SkinEntries(kind);
  if (!dialog) {
    if (select < 0 || static_cast<size_t>(select) >= names.size()) return 0;
    // Position 0 is stored as an empty name, which SkinFolderOf turns into the bitmap folder
    // itself. The list is read anew for this call, so the position counts in the sorted order.
    host::CopyBounded(chosen, MAX_PATH, select == 0 ? std::string() : names[static_cast<size_t>(select)]);
    if (HWND main = GetMainFrameWindow()) PostMessage(main, WM_USER + 119, static_cast<WPARAM>(kind), 0);
    return 1;
  }
  const HWND list = GetDlgItem(dialog, listId);
  if (!list) return 0;
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  LRESULT current = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].c_str()));
    // A stored name whose folder is gone matches nothing, and the selection falls to "Default".
    if (i > 0 && names[i] == chosen) current = static_cast<LRESULT>(i);
  }
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
  return names.empty() ? 0 : 1;
}

std::string SkinFolderOf(int kind) {
  std::string folder = GetBitmapFolder();
  const char* name = SkinNameOf(kind);
  if (name && name[0]) folder += std::string(name) + "/";
  return folder;
}

int SkinHasLayout(int kind) {
  // The kind indexes the four layout names, so it is checked before use.
  if (kind < 0 || kind > 3) return 0;
  const DWORD a = GetFileAttributes((SkinFolderOf(kind) + kSkinLayoutFiles[kind]).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

void ReloadSkin(int kind) {
  switch (kind) {
    case SKIN_ARRANGEMENT:
      // The views point into the skin's one record, whose elements stay
      // where they are; every project is redrawn from the new skin.
      LoadArrangementSkin(GetBitmapFolder());
      LoadSkinColors();
      if (g_GlobalInfo)
        for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
          for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
            if (GetProjectView(p)) UpdateProjectViews(p, PV_VIEW);
      break;
    case SKIN_MIXER:
      ReloadMixerSkin();
      break;
    case SKIN_TRANSPORT:
      FreeTransportConsole();
      InitTransportConsole();
      ToggleTransportConsole();
      break;
    default:
      break;
  }
}

// The open state is read before the console is freed, because it decides at the end whether the
// console is toggled open. The arrangement skin and the console are freed before the shared list
// is emptied, and loaded only after the list has its search path again.
void ResetSkinResources() {
  FreeArrangementSkin();
  const bool consoleOpen = IsTransportOpen() != 0;
  FreeTransportConsole();
  FreeSkinBitmapList(GlobalSkinBitmaps());
  InitSkinBitmapList(GlobalSkinBitmaps(), GetBitmapFolder());
  InitTransportConsole();
  if (consoleOpen) ToggleTransportConsole();
  LoadArrangementSkin(GetBitmapFolder());
}
