/*
 * Stores the resources of every module in memory and answers look-ups on them. Registration and
 * look-up turn a number or name into the same Key, and a module handle into the same table key, so
 * that each search meets what was stored. One mutex guards the tables, but only while they are
 * searched or filled; the pointers handed out are used after it is released and rely on map and
 * list nodes keeping their addresses. Custom resources go in steps: FindResource gives a handle,
 * which LoadResource and SizeofResource resolve again.
 */
#include "host/user/Resources.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <mutex>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"

namespace host {
namespace {

// A resource name: a number, or an upper-case name.
struct Key {
  int id = 0;
  std::string name;
  // Named keys have id 0 and so differ by name alone. Two keys count as equal when neither is
  // less, the test the raw list uses too.
  bool operator<(const Key& o) const { return id != o.id ? id < o.id : name < o.name; }
};

// A name wins over a number: 7 with "Main" gives {0, "MAIN"}.
Key KeyOf(int id, const std::string& name) {
  if (!name.empty()) return Key{0, UpperString(name)};
  return Key{id, {}};
}

bool KeyFromName(LPCSTR name, Key* key) {
  // Must come first: a null pointer would pass IS_INTRESOURCE as number 0.
  if (!name) return false;
  if (IS_INTRESOURCE(name)) {
    *key = Key{static_cast<int>(reinterpret_cast<ULONG_PTR>(name)), {}};
    return true;
  }
  // "#123" gives number 123. "#12x", "#0" and "#70000" fail the test below and are kept as names.
  if (name[0] == '#') {
    char* end = nullptr;
    long v = std::strtol(name + 1, &end, 10);
    if (end && !*end && v > 0 && v <= 0xFFFF) {
      *key = Key{static_cast<int>(v), {}};
      return true;
    }
  }
  *key = Key{0, UpperString(name)};
  return true;
}

struct RawResource {
  std::string type;  // upper-case name or "#n"
  Key key;
  std::vector<BYTE> bytes;
};

struct ModuleResources {
  std::map<UINT, std::string> strings;
  std::map<Key, DialogResource> dialogs;
  std::map<Key, MenuResource> menus;
  std::map<Key, AcceleratorResource> accelerators;
  std::map<Key, CursorResource> cursors;
  std::map<Key, IconResource> icons;
  std::list<RawResource> raw;  // nodes never move: their addresses are the handles
};

// Allocated on first use and never destroyed, so it serves static initialisers and code that runs
// at exit.
std::mutex& ResourceMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Keyed by module handle value; 0 stands for the program, whose handle is
// resolved lazily (registration may run before the module table exists).
std::map<uintptr_t, ModuleResources>& Modules() {
  static auto* modules = new std::map<uintptr_t, ModuleResources>;
  return *modules;
}

// Null and the program's own handle both give 0, so what is registered under one is found under
// the other. Null returns before the module table is asked.
uintptr_t ModuleKey(HINSTANCE module) {
  if (!module) return 0;
  if (module == GetModuleHandle(nullptr)) return 0;
  return reinterpret_cast<uintptr_t>(module);
}

// The member pointer picks the table to search. The result points into a map node: adding other
// resources leaves it valid, while registering the same key again overwrites the object it points
// to.
template <typename T>
const T* Find(HINSTANCE module, LPCSTR name, std::map<Key, T> ModuleResources::*table) {
  Key key;
  if (!KeyFromName(name, &key)) return nullptr;
  std::lock_guard<std::mutex> lock(ResourceMutex());
  auto mit = Modules().find(ModuleKey(module));
  if (mit == Modules().end()) return nullptr;
  auto& t = mit->second.*table;
  auto it = t.find(key);
  return it == t.end() ? nullptr : &it->second;
}

// Number 10 becomes "#10" and "text" becomes "TEXT", so the string "#10" matches the number as
// well. Callers rule out null first.
std::string TypeName(LPCSTR type) {
  if (IS_INTRESOURCE(type)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type));
  return UpperString(type);
}

}  // namespace

void RegisterStringTable(HINSTANCE module, const StringEntry* entries, size_t count) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  ModuleResources& m = Modules()[ModuleKey(module)];
  // Tables merge entry by entry; a null text is stored as an empty string, so it is found and not
  // reported as missing.
  for (size_t i = 0; i < count; ++i) m.strings[entries[i].id] = entries[i].text ? entries[i].text : "";
}

void RegisterDialog(HINSTANCE module, const DialogResource& dialog) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  // The items' className and text are copied as bare pointers, so those strings must outlive the
  // table.
  Modules()[ModuleKey(module)].dialogs[KeyOf(dialog.id, dialog.name)] = dialog;
}

void RegisterMenu(HINSTANCE module, const MenuResource& menu) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  Modules()[ModuleKey(module)].menus[KeyOf(menu.id, menu.name)] = menu;
}

void RegisterAccelerators(HINSTANCE module, const AcceleratorResource& table) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  Modules()[ModuleKey(module)].accelerators[KeyOf(table.id, table.name)] = table;
}

void RegisterCursor(HINSTANCE module, const CursorResource& cursor) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  Modules()[ModuleKey(module)].cursors[KeyOf(cursor.id, {})] = cursor;
}

void RegisterIcon(HINSTANCE module, const IconResource& icon) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  Modules()[ModuleKey(module)].icons[KeyOf(icon.id, icon.name)] = icon;
}

void RegisterRawResource(HINSTANCE module, LPCSTR type, LPCSTR name, std::vector<BYTE> bytes) {
  Key key;
  if (!type || !KeyFromName(name, &key)) return;
  std::string typeName = TypeName(type);
  std::lock_guard<std::mutex> lock(ResourceMutex());
  ModuleResources& m = Modules()[ModuleKey(module)];
  for (RawResource& r : m.raw)
    if (r.type == typeName && !(r.key < key) && !(key < r.key)) {
      r.bytes = std::move(bytes);  // the handle stays; its bytes are replaced
      return;
    }
  m.raw.push_back(RawResource{typeName, key, std::move(bytes)});
}

const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name) {
  return Find(module, name, &ModuleResources::dialogs);
}
const MenuResource* FindMenuResource(HINSTANCE module, LPCSTR name) {
  return Find(module, name, &ModuleResources::menus);
}
const AcceleratorResource* FindAcceleratorResource(HINSTANCE module, LPCSTR name) {
  return Find(module, name, &ModuleResources::accelerators);
}
const CursorResource* FindCursorResource(HINSTANCE module, LPCSTR name) {
  return Find(module, name, &ModuleResources::cursors);
}
const IconResource* FindIconResource(HINSTANCE module, LPCSTR name) {
  return Find(module, name, &ModuleResources::icons);
}

// The pointer leads into the stored string and holds until the same id is registered again.
const char* FindString(HINSTANCE module, UINT id) {
  std::lock_guard<std::mutex> lock(ResourceMutex());
  auto mit = Modules().find(ModuleKey(module));
  if (mit == Modules().end()) return nullptr;
  auto it = mit->second.strings.find(id);
  return it == mit->second.strings.end() ? nullptr : it->second.c_str();
}

DialogResource MakeDialogResource(int id, const char* caption, DWORD style, short cx, short cy) {
  DialogResource d;
  d.id = id;
  d.style = style;
  d.cx = cx;
  d.cy = cy;
  d.caption = caption ? caption : "";
  d.font = "MS Sans Serif";
  d.pointSize = 8;
  return d;
}

}  // namespace host

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = host::FindString(module, id);
  if (!text) {
    // With size 0 the buffer is really a pointer variable, which is left as it was.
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

HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type) {
  host::Key key;
  if (!type || !host::KeyFromName(name, &key)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string typeName = host::TypeName(type);
  std::lock_guard<std::mutex> lock(host::ResourceMutex());
  auto mit = host::Modules().find(host::ModuleKey(module));
  if (mit == host::Modules().end()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Tells a type the module lacks from a type that is there without this name, for the error code.
  bool typeSeen = false;
  for (host::RawResource& r : mit->second.raw) {
    if (r.type != typeName) continue;
    typeSeen = true;
    if (!(r.key < key) && !(key < r.key)) return reinterpret_cast<HRSRC>(&r);
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

namespace {
// The handle is compared with the addresses of the stored nodes before it is used, so an unknown
// one gives null. All modules are searched, which is why the callers ignore their module argument.
host::RawResource* Resolve(HRSRC resource) {
  if (!resource) return nullptr;
  std::lock_guard<std::mutex> lock(host::ResourceMutex());
  for (auto& [k, m] : host::Modules())
    for (host::RawResource& r : m.raw)
      if (reinterpret_cast<HRSRC>(&r) == resource) return &r;
  return nullptr;
}
}  // namespace

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
  host::RawResource* r = Resolve(resource);
  if (!r) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // An empty vector may have a null data(); reserving a byte gives a real address, so that null
  // still means failure.
  if (r->bytes.empty()) r->bytes.reserve(1);
  return r->bytes.data();
}

LPVOID LockResource(HGLOBAL data) { return data; }

// Gives 0 for an unknown handle and for an empty resource alike; LoadResource tells them apart.
DWORD SizeofResource(HINSTANCE, HRSRC resource) {
  host::RawResource* r = Resolve(resource);
  return r ? static_cast<DWORD>(r->bytes.size()) : 0;
}

// The table keeps the bytes, so there is nothing to release; FALSE is the platform's success value
// here.
BOOL FreeResource(HGLOBAL) { return FALSE; }
