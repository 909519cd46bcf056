// Fuzzes the bitmap file reader of the skinned dialogs: any bytes as a
// bitmap file. A bitmap that reads is then drawn whole, transparently and
// in grey and cut into a part, so that pixel data the header promises but
// the file lacks is found where the drawing would read it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/afx/Afx.h"
#include "host/afx/File.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "trelvo/bmpdlg/Dib.h"
#include "trelvo/bmpdlg/SkinSurface.h"

namespace {

std::string gPath;

bool Setup() {
  static std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/fuzz-dibXXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  gPath = pattern + "/input.bmp";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  if (size > (1u << 20)) return 0;
  ::unlink(gPath.c_str());
  FILE* f = std::fopen(gPath.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CFile file;
  if (!file.Open(gPath.c_str(), CFile::modeRead)) return 0;
  CDIB dib;
  if (!dib.Read(&file)) return 0;
  file.Close();
  // Draw what was read into a small memory DC.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  CDC cdc;
  cdc.Attach(dc);
  if (dib.Width() <= 4096 && dib.Height() <= 4096 && dib.Height() >= -4096) {
    dib.Draw(&cdc, 0, 0);
    dib.DrawTransparent(&cdc, 0, 0);
    dib.DrawGrey(&cdc, 0, 0);
    CDIB part;
    CopyDibRect(&part, &dib, 0, 0, dib.Width() / 2, dib.Height() / 2);
    part.Draw(&cdc, 0, 0);
  }
  cdc.Detach();
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  return 0;
}
