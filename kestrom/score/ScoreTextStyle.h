// The score's text style: the font, size and face its next text takes, and
// the score's font name list, which the output fonts name their font
// numbers by. The "Text Font" command changes the style through the hooks
// installed here.
#pragma once

#include <string>

#include "kestrom/platform/OutputFonts.h"

// The style of the score's next text.
OutputFontKey& ScoreTextStyle();
// The faces of the font name list, by font number.
const std::string* ScoreFontName(int fontNumber);
// The number of a face in the list; a face not there yet is added (-1 when
// the list is full).
int ScoreFontNumber(const char* face);
constexpr int kScoreFontNames = 64;
// Gives the output fonts and the "Text Font" command the score's hooks.
void InstallScoreTextStyle();
