#include "trelvo/settings/Colors.h"

#include <string>

#include "host/base/Config.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "trelvo/app/Profile.h"

DisplayColors g_Colors = {};

namespace {

struct ColorKey {
  const char* section;
  const char* key;
  COLORREF DisplayColors::*field;
};

const ColorKey kKeys[] = {
    {"Colors", "Envelopes", &DisplayColors::Envelopes},
    {"Colors", "ForeGround", &DisplayColors::ForeGround},
    {"Colors", "BackGround", &DisplayColors::BackGround},
    {"Colors", "BackGround2", &DisplayColors::BackGround2},
    {"Colors", "SelectedObjectColor", &DisplayColors::SelectedObjectColor},
    {"Colors", "SelectedObjectColor2", &DisplayColors::SelectedObjectColor2},
    {"Colors", "HighlightCrossFadeBackGround", &DisplayColors::HighlightCrossFadeBackGround},
    {"Colors", "DlgBackGround", &DisplayColors::DlgBackGround},
    {"Colors", "DlgBackGround2", &DisplayColors::DlgBackGround2},
    {"Colors", "VIP Background", &DisplayColors::VipBackground},
    {"Colors", "VIP Background2", &DisplayColors::VipBackground2},
    {"Colors", "VIP Background Transparent", &DisplayColors::VipBackgroundTransparent},
    {"Colors", "VIP Background CrossFade", &DisplayColors::VipBackgroundCrossFade},
    {"Colors", "Grid", &DisplayColors::Grid},
    {"Colors", "RubberBands", &DisplayColors::RubberBands},
    {"Colors", "PanoramaRubberBands", &DisplayColors::PanoramaRubberBands},
    {"Colors", "TimeWindowFont", &DisplayColors::TimeWindowFont},
    {"Colors", "TimeWindowBack", &DisplayColors::TimeWindowBack},
    {"Colors_P0", "OsciGridColor", &DisplayColors::OsciGridColor},
    {"Colors_P0", "OsciWaveColor", &DisplayColors::OsciWaveColor},
    {"Colors_P0", "OsciBackColor", &DisplayColors::OsciBackColor},
    {"Colors_P0", "OsciPeakColor0", &DisplayColors::OsciPeakColor0},
    {"Colors_P0", "OsciPeakColor1", &DisplayColors::OsciPeakColor1},
    {"Colors_P0", "OsciPeakColor2", &DisplayColors::OsciPeakColor2},
};

}  // namespace

const char* GetProfilePath() { return ProfilePath(); }

void LoadColorScheme(DisplayColors* colors, const char* file) {
  if (!colors) return;
  const char* source = file ? file : GetProfilePath();
  for (const ColorKey& k : kKeys) {
    COLORREF& c = colors->*k.field;
    c = static_cast<COLORREF>(GetPrivateProfileInt(k.section, k.key, static_cast<INT>(c), source));
  }
}
