/*
 * Adds the edit context to a dialog's caption and turns a dB level into the vertical edges of a
 * wave project's range. The two functions are independent.
 */
#include "trelvo/dsp/EditModeCaption.h"

#include <cmath>
#include <string>

#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

struct ContextText {
  UINT id;
  const char* fallback;
};
constexpr ContextText kContextTexts[5] = {
    {875, "destructive"}, {876, "Object Editor"}, {877, "Mixer Track"}, {878, "Mixer Master"}, {879, "Mixer Surround"}};

}  // namespace

void AppendEditModeToCaption(HWND dialog, LONG context, LONG track) {
  if (!dialog || context < EDIT_DESTRUCTIVE || context > EDIT_MIXER_SURROUND) return;
  // Contexts count from 1, the table from 0, so the range check above guards this index. Context 3
  // with track 4 appends " - Mixer Track 5".
  const ContextText& t = kContextTexts[context - 1];
  const char* text = LoadResString(t.id, t.fallback);
  if (!text || !*text) return;
  char caption[257] = {};
  GetWindowText(dialog, caption, 256);
  std::string s = caption;
  s += " - ";
  s += text;
  if (context == EDIT_MIXER_TRACK && track >= 0) s += " " + std::to_string(track + 1);
  SetWindowText(dialog, s.c_str());
}

void MarkLevelInRange(ProjektInfo* project, LONG db) {
  if (!project || project->pi_Type != PROJECT_WAVE) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return;
  // With -6 dB and a maximum of 32767 the edges become 16422 and -16422.
  const double level = std::trunc(std::pow(10.0, db / 20.0) * first->si_MaxValue);
  // Working on a copy leaves the range's other fields as they are.
  RangeInfo range = project->pi_RangeInfo;
  range.ri_Top = static_cast<LONG>(level);
  range.ri_Bottom = -static_cast<LONG>(level);
  SetRange(project, &project->pi_RangeInfo, range, 1);
  PushRangeHistory(project);
}
