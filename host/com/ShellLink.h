// The shell's link object: reads Windows shortcut files (".lnk", the shell
// link binary format) and gives their target path and description through
// IShellLinkA and IPersistFile. Created with CoCreateInstance(CLSID_ShellLink)
// without a registry entry, as a class of the system.
#pragma once

#include "host/com/Com.h"
#include "host/kernel/Files.h"

typedef char16_t WCHAR;
typedef const WCHAR* LPCOLESTR;
typedef WCHAR* LPOLESTR;

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// IShellLinkA::GetPath flags.
#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
// IShellLinkA::Resolve flags.
#define SLR_NO_UI 0x1
#define SLR_UPDATE 0x4

#define STGM_READ 0x0
#define STGM_READWRITE 0x2

struct IPersistFile : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  // Reads the link file; E_FAIL for a file that is not a shell link.
  virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR fileName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) = 0;
};

// Only the calls the programs use; the others answer E_NOTIMPL.
struct IShellLinkA : IUnknown {
  // The target path (empty and S_FALSE when the link has none); find data of
  // the target when it exists.
  virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATA* findData, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDList(void** list) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIDList(const void* list) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHotkey(WORD hotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* show) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int show) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR path, int size, int* icon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR path, int icon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR path, DWORD reserved) = 0;
  // Checks that the target exists: S_OK, or the file-not-found result.
  virtual HRESULT STDMETHODCALLTYPE Resolve(HWND window, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) = 0;
};

namespace host {
// What a shell link file names: the target (local base path and common
// suffix of its link information, else its relative path taken from the
// link's folder) and the description. False when the bytes are not a link.
struct ShellLinkData {
  std::string target;
  std::string description;
};
bool ParseShellLink(const unsigned char* bytes, size_t size, const std::string& linkFolder, ShellLinkData* out);
}  // namespace host
