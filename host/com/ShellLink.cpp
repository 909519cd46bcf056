#include "host/com/ShellLink.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kHasIdList = 0x01, kHasLinkInfo = 0x02, kHasName = 0x04, kHasRelativePath = 0x08,
                   kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80;
constexpr GUID kLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A NUL-ended byte string inside [from, end), or empty when it runs out.
std::string CString(const unsigned char* from, const unsigned char* end) {
  const unsigned char* p = from;
  while (p < end && *p) ++p;
  return p < end ? std::string(reinterpret_cast<const char*>(from), static_cast<size_t>(p - from)) : std::string();
}

// One string of the string data: a count and that many characters (UTF-16
// code units reduced to bytes where they fit, '?' otherwise).
bool StringData(const unsigned char*& p, const unsigned char* end, bool unicode, std::string* out) {
  if (end - p < 2) return false;
  size_t count = U16(p);
  p += 2;
  size_t bytes = count * (unicode ? 2 : 1);
  if (static_cast<size_t>(end - p) < bytes) return false;
  out->clear();
  for (size_t i = 0; i < count; ++i) {
    unsigned c = unicode ? U16(p + 2 * i) : p[i];
    out->push_back(c < 256 ? static_cast<char>(c) : '?');
  }
  p += bytes;
  return true;
}

class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
      *object = static_cast<IShellLinkA*>(this);
    } else if (iid == IID_IPersistFile) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  // IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = kLinkClass;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(LPCOLESTR fileName, DWORD) override {
    if (!fileName) return E_POINTER;
    std::string path;
    for (const WCHAR* w = fileName; *w; ++w) path.push_back(*w < 256 ? static_cast<char>(*w) : '?');
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    // Links are small; anything beyond 1 MB is not one.
    std::vector<unsigned char> bytes(1 << 20);
    DWORD read = 0;
    BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok) return HRESULT_FROM_WIN32(GetLastError());
    size_t cut = path.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    ShellLinkData data;
    if (!ParseShellLink(bytes.data(), read, folder, &data)) return E_FAIL;
    data_ = data;
    loaded_ = true;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

  // IShellLinkA
  HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATA* findData, DWORD) override {
    if (!file || size <= 0) return E_POINTER;
    std::strncpy(file, data_.target.c_str(), static_cast<size_t>(size) - 1);
    file[size - 1] = 0;
    if (findData) {
      std::memset(findData, 0, sizeof *findData);
      HANDLE find = data_.target.empty() ? INVALID_HANDLE_VALUE : FindFirstFile(data_.target.c_str(), findData);
      if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
    return data_.target.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetIDList(void**) override { return E_NOTIMPL; }
  HRESULT SetIDList(const void*) override { return E_NOTIMPL; }
  HRESULT GetDescription(LPSTR name, int size) override {
    if (!name || size <= 0) return E_POINTER;
    std::strncpy(name, data_.description.c_str(), static_cast<size_t>(size) - 1);
    name[size - 1] = 0;
    return S_OK;
  }
  HRESULT SetDescription(LPCSTR) override { return E_NOTIMPL; }
  HRESULT GetWorkingDirectory(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT SetWorkingDirectory(LPCSTR) override { return E_NOTIMPL; }
  HRESULT GetArguments(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT SetArguments(LPCSTR) override { return E_NOTIMPL; }
  HRESULT GetHotkey(WORD*) override { return E_NOTIMPL; }
  HRESULT SetHotkey(WORD) override { return E_NOTIMPL; }
  HRESULT GetShowCmd(int*) override { return E_NOTIMPL; }
  HRESULT SetShowCmd(int) override { return E_NOTIMPL; }
  HRESULT GetIconLocation(LPSTR, int, int*) override { return E_NOTIMPL; }
  HRESULT SetIconLocation(LPCSTR, int) override { return E_NOTIMPL; }
  HRESULT SetRelativePath(LPCSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT Resolve(HWND, DWORD) override {
    if (!loaded_) return E_FAIL;
    if (data_.target.empty() || GetFileAttributes(data_.target.c_str()) == INVALID_FILE_ATTRIBUTES)
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return S_OK;
  }
  HRESULT SetPath(LPCSTR) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{1};
  ShellLinkData data_;
  bool loaded_ = false;
};

class LinkFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ShellLink* link = new ShellLink;
    HRESULT hr = link->QueryInterface(iid, object);
    link->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

HRESULT GetLinkClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  static LinkFactory factory;
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != kLinkClass) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}

[[maybe_unused]] const bool registered = [] {
  RegisterComServer("shell32.dll", GetLinkClassObject, nullptr);
  RegisterSystemComClass(kLinkClass, "shell32.dll");
  return true;
}();

}  // namespace

bool ParseShellLink(const unsigned char* bytes, size_t size, const std::string& linkFolder, ShellLinkData* out) {
  if (!bytes || size < kHeaderSize || U32(bytes) != kHeaderSize) return false;
  GUID clsid;
  clsid.Data1 = U32(bytes + 4);
  clsid.Data2 = U16(bytes + 8);
  clsid.Data3 = U16(bytes + 10);
  std::memcpy(clsid.Data4, bytes + 12, 8);
  if (clsid != kLinkClass) return false;
  const uint32_t flags = U32(bytes + 0x14);
  const unsigned char* p = bytes + kHeaderSize;
  const unsigned char* end = bytes + size;
  if (flags & kHasIdList) {
    if (end - p < 2 || static_cast<size_t>(end - p - 2) < U16(p)) return false;
    p += 2 + U16(p);
  }
  std::string target;
  if (flags & kHasLinkInfo) {
    if (end - p < 28) return false;
    const uint32_t infoSize = U32(p), infoFlags = U32(p + 8);
    if (infoSize < 28 || infoSize > static_cast<size_t>(end - p)) return false;
    const unsigned char* infoEnd = p + infoSize;
    const uint32_t baseOffset = U32(p + 16), suffixOffset = U32(p + 24);
    if ((infoFlags & 1) && baseOffset < infoSize) {
      target = CString(p + baseOffset, infoEnd);
      if (suffixOffset < infoSize) target += CString(p + suffixOffset, infoEnd);
    }
    p = infoEnd;
  }
  const bool unicode = flags & kIsUnicode;
  std::string name, relative, text;
  if ((flags & kHasName) && !StringData(p, end, unicode, &name)) return false;
  if ((flags & kHasRelativePath) && !StringData(p, end, unicode, &relative)) return false;
  for (uint32_t f : {kHasWorkingDir, kHasArguments, kHasIconLocation})
    if ((flags & f) && !StringData(p, end, unicode, &text)) return false;
  if (target.empty() && !relative.empty()) target = linkFolder + relative;
  out->target = target;
  out->description = name;
  return true;
}

}  // namespace host
