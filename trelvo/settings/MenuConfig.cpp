#include "trelvo/settings/MenuConfig.h"

#include <algorithm>
#include <cstdio>

#include "host/user/Menus.h"
#include "trelvo/app/Profile.h"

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

// The active workspace's section: there is one workspace here, number 0.
void SectionName(int id, char* out, size_t size) {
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

int LoadMenuConfig(const char* file, int id) {
  gHidden.clear();
  char section[32];
  SectionName(id, section, sizeof section);
  const LONG count = GetIniIntFrom(section, "MenuConfigEntries", 0, file);
  // Each entry is one line of the file; a count beyond what a profile
  // section can hold is not believed.
  if (count <= 0 || count > 0x10000) return 1;
  gHidden.reserve(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "L%ld", static_cast<long>(i));
    gHidden.push_back(static_cast<DWORD>(GetIniIntFrom(section, key, 0, file)));
  }
  return 1;
}
