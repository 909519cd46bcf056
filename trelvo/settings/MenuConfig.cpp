#include "trelvo/settings/MenuConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/base/Format.h"
#include "host/kernel/Profile.h"
#include "host/user/Menus.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/ShortcutStrings.h"
#include "trelvo/settings/Workspaces.h"
#include "trelvo/store/MessageBoxes.h"

namespace {

std::vector<DWORD> gHidden;

bool IsHidden(UINT command) {
  // Separators (0) and commands of 0 or below are never hidden.
  if (static_cast<int>(command) <= 0) return false;
  return std::find(gHidden.begin(), gHidden.end(), static_cast<DWORD>(command)) != gHidden.end();
}

bool IsSeparator(HMENU menu, int position) {
  if (::GetSubMenu(menu, position)) return false;
  return (::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
}

// The workspace's section; id 0 stands for the active workspace.
void SectionName(int id, char* out, size_t size) {
  if (id == 0) id = static_cast<int>(GetActiveWorkspaceId());
  if (id == 0)
    std::snprintf(out, size, "MenuConfig");
  else
    std::snprintf(out, size, "MenuConfig%d", id);
}

}  // namespace

const std::vector<DWORD>& GetMenuConfig() { return gHidden; }

void SetMenuConfig(const std::vector<DWORD>& hidden) { gHidden = hidden; }

bool RemoveHiddenItems(HMENU menu) {
  bool removed = false;
  for (int i = 0; i < ::GetMenuItemCount(menu);) {
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      if (RemoveHiddenItems(sub)) removed = true;
      if (::GetMenuItemCount(sub) == 0) {
        ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        removed = true;
        continue;
      }
    } else if (IsHidden(::GetMenuItemID(menu, i))) {
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      removed = true;
      continue;
    }
    ++i;
  }
  if (!removed) return false;
  // Separators that no longer separate anything go too.
  for (int i = 0; i < ::GetMenuItemCount(menu);) {
    const int count = ::GetMenuItemCount(menu);
    if (IsSeparator(menu, i) && (i == 0 || i == count - 1 || IsSeparator(menu, i + 1))) {
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      continue;
    }
    ++i;
  }
  return true;
}

void ApplyMenuConfig(HMENU menu) {
  if (gHidden.empty() || !menu) return;
  RemoveHiddenItems(menu);
}

namespace {

// A whole decimal number, as the configuration is written: 1, 0 when the
// key is missing, -1 when it holds something else.
int ReadNumber(const char* section, const char* key, const char* file, long* value) {
  char text[32] = "";
  GetPrivateProfileString(section, key, "", text, sizeof text, file);
  if (!text[0]) return 0;
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end && *end == '\0' ? 1 : -1;
}

}  // namespace

int LoadMenuConfig(const char* file, int id) {
  gHidden.clear();
  char section[32];
  SectionName(id, section, sizeof section);
  long count = 0;
  const int counted = ReadNumber(section, "MenuConfigEntries", file, &count);
  if (counted == 0 || (counted > 0 && count <= 0)) return 1;
  // Each entry is one line of the file; a count beyond what a profile
  // section can hold is not believed, nor an entry that is no number. A
  // damaged configuration hides nothing.
  bool damaged = counted < 0 || count > 0x10000;
  std::vector<DWORD> hidden;
  for (long i = 0; i < count && !damaged; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "L%ld", i);
    long command = 0;
    if (ReadNumber(section, key, file, &command) != 1) damaged = true;
    hidden.push_back(static_cast<DWORD>(command));
  }
  if (damaged) {
    EnsureShortcutStrings();
    MessageBoxText(host::Format(LoadResString(IDS_MENU_CONFIG_DAMAGED, nullptr), file ? file : "").c_str(),
                   MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  gHidden = std::move(hidden);
  return 1;
}

int SaveMenuConfig(const char* file, int id) {
  char section[32];
  SectionName(id, section, sizeof section);
  BOOL ok = WriteIniIntTo(section, "MenuConfigEntries", static_cast<LONG>(gHidden.size()), file);
  for (size_t i = 0; i < gHidden.size(); ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "L%zu", i);
    ok = WriteIniIntTo(section, key, static_cast<LONG>(gHidden[i]), file) && ok;
  }
  return ok ? 1 : 0;
}
