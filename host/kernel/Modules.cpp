#include "host/kernel/Modules.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Debug.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"
#include "host/kernel/Paths.h"

namespace host {
namespace {

struct Module {
  void* library;     // null for the program and for libraries the host provides
  std::string path;  // full path, UTF-8 (a provided library: its name)
  int count;
  bool provided = false;
};

// Libraries of the system that the host itself provides (their classes and
// functions are part of it): loading one only counts.
struct ProvidedModule {
  std::string stem;
  std::vector<HostExport> exports;
  bool absent = false;
  std::string hidden;  // an export that tests made missing
};
std::vector<ProvidedModule>& ProvidedModules() {
  static std::vector<ProvidedModule>* names = new std::vector<ProvidedModule>;
  return *names;
}
std::mutex& ProvidedLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

struct ModuleState {
  std::mutex lock;  // loading and freeing
  HandleTable<Module> table{HandleTag::Module};
  uintptr_t program = 0;
};

// Never destroyed: libraries may still be called while the process exits.
ModuleState& State() {
  static ModuleState* state = [] {
    auto* s = new ModuleState;
    s->program = s->table.Add(std::make_shared<Module>(Module{nullptr, ProgramPath(), 1, false}));
    return s;
  }();
  return *state;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && EqualNoCase(std::string_view(s).substr(s.size() - n), suffix);
}

// The file names a library name stands for.
std::vector<std::string> Candidates(const std::string& base) {
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0) return {base};
  std::string stem = EndsWithNoCase(base, ".dll") ? base.substr(0, base.size() - 4) : base;
  return {stem + ".so", "lib" + stem + ".so"};
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `name` in `folder`: the exact name, else one that differs only in case.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  const std::string exact = folder + "/" + name;
  if (IsFile(exact)) return exact;
  std::string found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (EqualNoCase(e->d_name, name) && IsFile(folder + "/" + e->d_name)) {
        found = folder + "/" + e->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}

void* Open(const std::string& path) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) DebugPrintf("host: cannot load %s: %s\n", path.c_str(), ::dlerror());
  return library;
}

std::string LoadedPath(void* library, const std::string& fallback) {
  link_map* map = nullptr;
  if (::dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
    char real[PATH_MAX];
    if (::realpath(map->l_name, real)) return real;
    return map->l_name;
  }
  return fallback;
}

// The module name without folder and without ".dll", ".exe" or ".so".
std::string ModuleStem(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (const char* ext : {".dll", ".exe", ".so"})
    if (EndsWithNoCase(name, ext)) {
      name.resize(name.size() - std::char_traits<char>::length(ext));
      break;
    }
  return name;
}

// With ProvidedLock held.
ProvidedModule* FindProvided(const std::string& stem) {
  for (ProvidedModule& m : ProvidedModules())
    if (EqualNoCase(m.stem, stem)) return &m;
  return nullptr;
}

enum class Provided { No, Yes, Absent };
Provided ProvidedState(const std::string& stem) {
  std::lock_guard<std::mutex> lock(ProvidedLock());
  const ProvidedModule* m = FindProvided(stem);
  return !m ? Provided::No : m->absent ? Provided::Absent : Provided::Yes;
}

FARPROC ProvidedExport(const std::string& stem, const char* name) {
  std::lock_guard<std::mutex> lock(ProvidedLock());
  const ProvidedModule* m = FindProvided(stem);
  if (!m || m->hidden == name) return nullptr;
  for (const HostExport& e : m->exports)
    if (std::strcmp(e.name, name) == 0) return e.proc;
  return nullptr;
}

std::shared_ptr<Module> Find(HMODULE module, uintptr_t* handle) {
  ModuleState& s = State();
  *handle = module ? reinterpret_cast<uintptr_t>(module) : s.program;
  return s.table.Get(*handle);
}

}  // namespace

bool RegisterHostModule(const char* stem) { return RegisterHostModule(stem, nullptr, 0); }

bool RegisterHostModule(const char* stem, const HostExport* exports, size_t count) {
  std::lock_guard<std::mutex> lock(ProvidedLock());
  ProvidedModule* m = FindProvided(stem);
  if (!m) {
    ProvidedModules().push_back(ProvidedModule{stem, {}, false, {}});
    m = &ProvidedModules().back();
  }
  m->exports.insert(m->exports.end(), exports, exports + count);
  return true;
}

void SetHostModuleAbsent(const char* stem, bool absent) {
  std::lock_guard<std::mutex> lock(ProvidedLock());
  if (ProvidedModule* m = FindProvided(stem)) m->absent = absent;
}

void SetHostModuleHiddenExport(const char* stem, const char* name) {
  std::lock_guard<std::mutex> lock(ProvidedLock());
  if (ProvidedModule* m = FindProvided(stem)) m->hidden = name ? name : "";
}

}  // namespace host

HMODULE LoadLibrary(LPCSTR fileName) {
  using namespace host;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string name = fileName;
  for (char& c : name)
    if (c == '\\') c = '/';
  const size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const Provided provided = slash == std::string::npos ? ProvidedState(ModuleStem(base)) : Provided::No;
  if (provided == Provided::Absent) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (provided == Provided::Yes) {
    ModuleState& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    const std::string stem = ModuleStem(base);
    uintptr_t existing = 0;
    s.table.ForEach([&](uintptr_t h, const std::shared_ptr<Module>& m) {
      if (m->provided && EqualNoCase(ModuleStem(m->path), stem)) existing = h;
    });
    if (existing) {
      ++s.table.Get(existing)->count;
      return reinterpret_cast<HMODULE>(existing);
    }
    uintptr_t h = s.table.Add(std::make_shared<Module>(Module{nullptr, base, 1, true}));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HMODULE>(h);
  }

  void* library = nullptr;
  std::string path;
  for (const std::string& candidate : Candidates(AnsiToUtf8(base))) {
    if (slash != std::string::npos) {
      const std::string folderName = name.substr(0, slash ? slash : 1);
      path = FindInFolder(ToHostPath(folderName.c_str(), PathUse::Read), candidate);
    } else {
      path = FindInFolder(ProgramFolder(), candidate);
    }
    if (!path.empty()) {
      library = Open(path);
    } else if (slash == std::string::npos) {
      library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);  // the system's search
      if (library) path = LoadedPath(library, candidate);
    }
    if (library) break;
  }
  if (!library) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  ModuleState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  uintptr_t existing = 0;
  s.table.ForEach([&](uintptr_t h, const std::shared_ptr<Module>& m) {
    if (m->library == library) existing = h;
  });
  if (existing) {
    ::dlclose(library);  // the module keeps its own reference
    ++s.table.Get(existing)->count;
    return reinterpret_cast<HMODULE>(existing);
  }
  uintptr_t h = s.table.Add(std::make_shared<Module>(Module{library, path, 1}));
  if (!h) {
    ::dlclose(library);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(h);
}

BOOL FreeLibrary(HMODULE module) {
  using namespace host;
  ModuleState& s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  uintptr_t h;
  std::shared_ptr<Module> m = module ? Find(module, &h) : nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!m->library && !m->provided) return TRUE;  // the program stays
  if (--m->count > 0) return TRUE;
  s.table.Remove(h);
  if (m->library) ::dlclose(m->library);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  using namespace host;
  uintptr_t h;
  std::shared_ptr<Module> m = module ? Find(module, &h) : nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!procName || IS_INTRESOURCE(procName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (m->provided) {
    FARPROC proc = ProvidedExport(ModuleStem(m->path), procName);
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
  }
  ::dlerror();
  void* symbol = ::dlsym(m->library ? m->library : RTLD_DEFAULT, procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandle(LPCSTR moduleName) {
  using namespace host;
  ModuleState& s = State();
  if (!moduleName) return reinterpret_cast<HMODULE>(s.program);
  const std::string wanted = ModuleStem(AnsiToUtf8(moduleName));
  if (EqualNoCase(wanted, ProgramName())) return reinterpret_cast<HMODULE>(s.program);
  uintptr_t found = 0;
  s.table.ForEach([&](uintptr_t h, const std::shared_ptr<Module>& m) {
    if (found || (!m->library && !m->provided)) return;
    std::string stem = ModuleStem(m->path);
    if (EqualNoCase(stem, wanted) || (stem.size() > 3 && stem.compare(0, 3, "lib") == 0 &&
                                      EqualNoCase(std::string_view(stem).substr(3), wanted)))
      found = h;
  });
  if (!found) SetLastError(ERROR_MOD_NOT_FOUND);
  return reinterpret_cast<HMODULE>(found);
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  using namespace host;
  uintptr_t h;
  std::shared_ptr<Module> m = Find(module, &h);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path = Utf8ToAnsi(m->path);
  // A test's own program folder holds the program's file.
  if (h == State().program) {
    const std::string folder = ProgramFolderOverride();
    if (!folder.empty()) path = Utf8ToAnsi(folder) + "/" + path.substr(path.find_last_of('/') + 1);
  }
  if (path.size() < size) {
    CopyBounded(fileName, size, path);
    return static_cast<DWORD>(path.size());
  }
  CopyBounded(fileName, size, path);
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
