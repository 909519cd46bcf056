/*
 * Moves display colours between a DisplayColors record and an ini-style file, driven by two tables
 * that pair a section and key with a field. LoadColorScheme walks one table and SaveColorScheme
 * the other, so a new colour needs a row in both to survive being saved and loaded again. Neither
 * function touches g_Colors by itself: the caller passes the record to fill or to write.
 */
#include "trelvo/settings/Colors.h"

#include <cstdio>
#include <string>

#include "host/base/Config.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "trelvo/app/Profile.h"

// Starts with 0, which is black, in every field. Loading keeps the present value for an absent
// key, so default colours have to be in the record before a scheme is loaded over it.
DisplayColors g_Colors = {};

namespace {

// The member pointer lets one loop reach the field in whatever record the caller passes.
struct ColorKey {
  const char* section;
  const char* key;
  COLORREF DisplayColors::*field;
};

// Row order does not affect loading, as no field appears twice. DisplayColors::Further has no row
// in either table, so it is neither read nor written.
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
    {"Colors_P0", "OsciRmsColor", &DisplayColors::OsciRmsColor},
};

// The keys a scheme file is written with, in their order.
const ColorKey kSaveKeys[] = {
    {"Colors", "BackGround", &DisplayColors::BackGround},
    {"Colors", "BackGround2", &DisplayColors::BackGround2},
    {"Colors", "DlgBackGround", &DisplayColors::DlgBackGround},
    {"Colors", "DlgBackGround2", &DisplayColors::DlgBackGround2},
    {"Colors", "SelectedObjectColor", &DisplayColors::SelectedObjectColor},
    {"Colors", "SelectedObjectColor2", &DisplayColors::SelectedObjectColor2},
    {"Colors", "RubberBands", &DisplayColors::RubberBands},
    {"Colors", "PanoramaRubberBands", &DisplayColors::PanoramaRubberBands},
    {"Colors", "ForeGround", &DisplayColors::ForeGround},
    {"Colors", "Envelopes", &DisplayColors::Envelopes},
    {"Colors", "Grid", &DisplayColors::Grid},
    {"Colors", "VIP Background", &DisplayColors::VipBackground},
    {"Colors", "VIP Background2", &DisplayColors::VipBackground2},
    {"Colors", "VIP Background Transparent", &DisplayColors::VipBackgroundTransparent},
    {"Colors", "VIP Background CrossFade", &DisplayColors::VipBackgroundCrossFade},
    {"Colors", "HighlightCrossFadeBackGround", &DisplayColors::HighlightCrossFadeBackGround},
    {"Colors", "Window", &DisplayColors::Window},
    {"Colors", "TimeWindowBack", &DisplayColors::TimeWindowBack},
    {"Colors", "TimeWindowFont", &DisplayColors::TimeWindowFont},
    {"Colors_P0", "OsciGridColor", &DisplayColors::OsciGridColor},
    {"Colors_P0", "OsciWaveColor", &DisplayColors::OsciWaveColor},
    {"Colors_P0", "OsciPeakColor0", &DisplayColors::OsciPeakColor0},
    {"Colors_P0", "OsciPeakColor1", &DisplayColors::OsciPeakColor1},
    {"Colors_P0", "OsciPeakColor2", &DisplayColors::OsciPeakColor2},
    {"Colors_P0", "OsciBackColor", &DisplayColors::OsciBackColor},
};

}  // namespace

const char* GetProfilePath() { return ProfilePath(); }

void LoadColorScheme(DisplayColors* colors, const char* file) {
  if (!colors) return;
  const char* source = file ? file : GetProfilePath();
  for (const ColorKey& k : kKeys) {
    // The reference is both default and target: if Grid holds 0x808080 and the file has no "Grid"
    // key, 0x808080 is put back unchanged. A partial scheme thus changes just the colours it
    // names.
    COLORREF& c = colors->*k.field;
    c = static_cast<COLORREF>(GetPrivateProfileInt(k.section, k.key, static_cast<INT>(c), source));
  }
}

bool SaveColorScheme(const DisplayColors* colors, const DisplayColors* previous, const char* file) {
  if (!colors) return false;
  const char* target = file ? file : GetProfilePath();
  bool ok = true;
  for (const ColorKey& k : kSaveKeys) {
    const COLORREF c = colors->*k.field;
    // A named file gets all rows even when `previous` is given, since it has to stand without the
    // values it was compared with.
    if (!file && previous && previous->*k.field == c) continue;
    char text[24];
    // The cast to LONG gives the sign: 0x00FF0000 becomes "16711680" and 0xFFFFFFFF becomes "-1".
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<LONG>(c)));
    // A failure is remembered but the remaining keys are still tried, so false can mean a partly
    // updated target.
    if (!WritePrivateProfileString(k.section, k.key, text, target)) ok = false;
  }
  return ok;
}
