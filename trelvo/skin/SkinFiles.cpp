#include "trelvo/skin/SkinFiles.h"

#include <string>

#include "host/base/Config.h"
#include "host/kernel/Files.h"
#include "trelvo/settings/Colors.h"

const char* GetBitmapFolder() {
  static const std::string folder = host::ProgramFolder() + "/bitmaps/";
  return folder.c_str();
}

void LoadSkinColors() {
  std::string layout = std::string(GetBitmapFolder()) + "vip.ini";
  if (GetFileAttributes(layout.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  LoadColorScheme(&g_Colors, layout.c_str());
}
