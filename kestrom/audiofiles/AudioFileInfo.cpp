#include "kestrom/audiofiles/AudioFileInfo.h"

#include <cstring>
#include <vector>

#include "host/com/ShellLink.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

int32_t GetFileStringResource(const FileSpec*, char* text, uint32_t, int) {
  if (text) text[0] = 0;
  return -1;
}

int32_t ResolveShortcut(HWND window, char* path, WIN32_FIND_DATA* findData) {
  HRESULT init = CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) {
    WCHAR wide[MAX_PATH];
    size_t n = 0;
    for (; path[n] && n < MAX_PATH - 1; ++n) wide[n] = static_cast<unsigned char>(path[n]);
    wide[n] = 0;
    hr = file->Load(wide, STGM_READWRITE);
    if (SUCCEEDED(hr)) hr = link->Resolve(window, SLR_NO_UI | SLR_UPDATE);
    if (SUCCEEDED(hr)) {
      char target[MAX_PATH];
      WIN32_FIND_DATA data;
      hr = link->GetPath(target, MAX_PATH, &data, SLGP_SHORTPATH);
      if (FAILED(hr)) {
        AlertFormat(1, "[1][Error % when trying to resolve shortcut @][OK]", {static_cast<int32_t>(hr), path});
      } else {
        hr = link->GetPath(path, MAX_PATH, findData ? findData : &data, SLGP_UNCPRIORITY);
        char description[MAX_PATH];
        HRESULT d = link->GetDescription(description, MAX_PATH);
        if (FAILED(d)) {
          AlertFormat(1, "[1][Error % when trying to resolve shortcut @][OK]", {static_cast<int32_t>(d), path});
          hr = d;
        }
      }
    }
  }
  if (file) file->Release();
  if (link) link->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return hr;
}

int ResolveShortcutSpec(FileSpec* spec, WIN32_FIND_DATA* findData, bool folderRequired) {
  const char* dot = std::strrchr(spec->name, '.');
  if (!dot || strcasecmp(dot, ".lnk") != 0) return 0;
  char path[2 * kFileSpecField];
  FileSpec copy = *spec;
  FSpGetPath(&copy, path);
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 0;
  WIN32_FIND_DATA data{};
  HRESULT hr = ResolveShortcut(FrameWindow(), path, &data);
  if (FAILED(hr) || hr == S_FALSE) return 0;
  if (folderRequired && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  if (findData) *findData = data;
  PathToFileSpec(path, spec);
  return 1;
}

int32_t ReadAudioFileInfo(const FileSpec* spec, uint8_t* info) {
  std::vector<uint8_t> record(kNewAudioFileRecSize, 0);
  uint8_t* r = record.data();
  Put32(r + AF::Type, kTypeSd2f);
  SetAF32(r, AF::Count, 1);
  std::memcpy(r + AF::Name, spec->name, std::min<size_t>(std::strlen(spec->name), kAudioFileNameChars));
  std::memset(info, 0, kAudioFileInfoSize);
  FileRef ref = 0;
  int32_t e = FSpOpenRead(spec, &ref);
  if (e != 0) {
    Put32(info + 4, 44100);
    Put16(info + 8, 16);
    info[10] = 1;
    return e;
  }
  SetAF16(r, AF::FileRef, ref);
  ReadAudioFileHeader(r, spec, kQuietHeaderRead);
  const uint32_t type = GetU32(r + AF::Type);
  Put32(info + 0, type);
  Put32(info + 4, static_cast<uint32_t>(AF32(r, AF::Rate)));
  Put16(info + 8, static_cast<uint16_t>(AF16(r, AF::Bits)));
  info[10] = static_cast<uint8_t>(AF16(r, AF::Channels));
  info[11] = type == kTypeAIFF || type == kTypeSFIL || type == kTypeSd2f;
  Put32(info + 12, static_cast<uint32_t>(AF32(r, AF::DataOffset)));
  Put32(info + 16, static_cast<uint32_t>(AF32(r, AF::Frames)));
  Put32(info + 20, static_cast<uint32_t>(AF32(r, AF::FileSize)));
  uint8_t* g = RegionOf(r, 0);
  Put32(info + 24, GetU32(g + RF::Start));
  Put32(info + 28, GetU32(g + RF::Length));
  Put32(info + 32, GetU32(g + RF::LoopStart));
  Put32(info + 36, GetU32(g + RF::LoopLength));
  info[40] = g[RF::BaseNote];
  info[41] = g[RF::Detune];
  info[42] = 0;
  info[43] = 127;
  info[44] = 1;
  info[45] = 127;
  FSClose(ref);
  return 0;
}
