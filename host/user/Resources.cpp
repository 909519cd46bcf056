#include "host/user/Resources.h"

#include <cstring>
#include <map>
#include <mutex>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"

namespace host {
namespace {

struct ModuleResources {
  std::map<UINT, std::string> strings;
  std::map<int, DialogResource> dialogs;
};

std::mutex& ResourceMutex() {
  static std::mutex m;
  return m;
}

// Keyed by module handle value; 0 stands for the program, whose handle is
// resolved lazily (registration may run before the module table exists).
std::map<uintptr_t, ModuleResources>& Modules() {
  static std::map<uintptr_t, ModuleResources> modules;
  return modules;
}

uintptr_t Key(HINSTANCE module) {
  if (!module) return 0;
  if (module == GetModuleHandle(nullptr)) return 0;
  return reinterpret_cast<uintptr_t>(module);
}

}  // namespace

void RegisterStringTable(HINSTANCE module, const StringEntry* entries, size_t count) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  ModuleResources& m = Modules()[Key(module)];
  for (size_t i = 0; i < count; ++i) m.strings[entries[i].id] = entries[i].text ? entries[i].text : "";
}

void RegisterDialog(HINSTANCE module, const DialogResource& dialog) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  Modules()[Key(module)].dialogs[dialog.id] = dialog;
}

const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  std::lock_guard<std::mutex> lock(ResourceMutex());
  auto mit = Modules().find(Key(module));
  if (mit == Modules().end()) return nullptr;
  auto it = mit->second.dialogs.find(id);
  return it == mit->second.dialogs.end() ? nullptr : &it->second;
}

const char* FindString(HINSTANCE module, UINT id) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  auto mit = Modules().find(Key(module));
  if (mit == Modules().end()) return nullptr;
  auto it = mit->second.strings.find(id);
  return it == mit->second.strings.end() ? nullptr : it->second.c_str();
}

}  // namespace host

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = host::FindString(module, id);
  if (!text) {
    if (size > 0) buffer[0] = '\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    // The caller asks for a read-only pointer to the resource itself.
    *reinterpret_cast<const char**>(buffer) = text;
    return static_cast<int>(std::strlen(text));
  }
  host::CopyBounded(buffer, static_cast<size_t>(size), text);
  return static_cast<int>(std::strlen(buffer));
}
