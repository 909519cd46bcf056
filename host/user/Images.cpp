/*
 * Turns bitmap resources and .bmp files into bitmap handles and passes icons and cursors on to
 * their own loaders. Both bitmap paths end in CreateBitmapFromPackedDib; a resource already is a
 * packed DIB, while a file first loses its file header. Failures found here return null with the
 * last error set.
 */
#include "host/user/Images.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "host/base/Errors.h"
#include "host/gdi/Bitmaps.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Resources.h"

namespace {

constexpr size_t kMaxBitmapFile = 256u * 1024u * 1024u;

HBITMAP BitmapFromFile(LPCSTR name) {
  // A numeric resource id is not a pointer to text, so it is refused before it can be read as a
  // path.
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::ifstream in(host::ToHostPath(name, host::PathUse::Read), std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  // The smallest possible file is the 14-byte file header and a 12-byte core header. The test also
  // catches a length of -1 from a failed tellg before it is cast to an unsigned size.
  if (length < 14 + 12 || static_cast<size_t>(length) > kMaxBitmapFile) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<BYTE> data(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(data.data()), length)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The file header ("BM") precedes the packed DIB.
  if (data[0] != 'B' || data[1] != 'M') {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The DIB starts at byte 14, right after the file header.
  HBITMAP bmp = host::gdi::CreateBitmapFromPackedDib(data.data() + 14, data.size() - 14);
  if (!bmp) SetLastError(ERROR_INVALID_DATA);
  return bmp;
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
  HRSRC res = FindResource(module, name, RT_BITMAP);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const void* data = LockResource(LoadResource(module, res));
  DWORD size = SizeofResource(module, res);
  HBITMAP bmp = data && size ? host::gdi::CreateBitmapFromPackedDib(data, size) : nullptr;
  if (!bmp) SetLastError(ERROR_INVALID_DATA);
  return bmp;
}

// The wanted size is ignored, and LR_LOADFROMFILE is the one flag looked at: images come back in
// the size their loader gives them.
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int, int, UINT flags) {
  switch (type) {
    case IMAGE_BITMAP:
      return (flags & LR_LOADFROMFILE) ? BitmapFromFile(name) : LoadBitmap(module, name);
    case IMAGE_ICON:
      if (flags & LR_LOADFROMFILE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
      }
      return LoadIcon(module, name);
    case IMAGE_CURSOR:
      if (flags & LR_LOADFROMFILE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
      }
      return LoadCursor(module, name);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}
