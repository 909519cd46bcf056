/*
 * Holds the text style and the face list as function statics, made on first use, and hands them to
 * the output fonts and the text font command as hooks. A font number is an index into the list;
 * faces are only appended, so a number keeps its meaning.
 */
#include "kestrom/score/ScoreTextStyle.h"

#include <strings.h>

#include <vector>

#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

std::vector<std::string>& Names() {
  static std::vector<std::string> names{"Times New Roman", "Arial", "Courier New"};
  return names;
}

const char* NameOf(int fontNumber) {
  const std::string* name = ScoreFontName(fontNumber);
  return name ? name->c_str() : nullptr;
}

}  // namespace

OutputFontKey& ScoreTextStyle() {
  static OutputFontKey style{0, 0, 16, 0};
  return style;
}

// The pointer goes into the vector itself, so it holds only until ScoreFontNumber adds a face.
const std::string* ScoreFontName(int fontNumber) {
  if (fontNumber < 0 || static_cast<size_t>(fontNumber) >= Names().size()) return nullptr;
  return &Names()[static_cast<size_t>(fontNumber)];
}

int ScoreFontNumber(const char* face) {
  if (!face || !*face) return -1;
  std::vector<std::string>& names = Names();
  // Case is ignored: "arial" gives 1. The first new face gets 3, and 63 is the last number before
  // the list is full.
  for (size_t i = 0; i < names.size(); ++i)
    if (strcasecmp(names[i].c_str(), face) == 0) return static_cast<int>(i);
  if (names.size() >= static_cast<size_t>(kScoreFontNames)) return -1;
  names.emplace_back(face);
  return static_cast<int>(names.size() - 1);
}

void InstallScoreTextStyle() {
  OutputFontNameHook = NameOf;
  ScoreTextFontHooks& h = ScoreTextFonts();
  h.currentStyle = [](OutputFontKey* key) {
    *key = ScoreTextStyle();
    return true;
  };
  h.fontNumberOfFace = ScoreFontNumber;
  // The style is no song data: the step only names what comes next.
  h.beginUndo = [](const char* label) {
    SetUndoLabel(label);
    return 0;
  };
  h.applyStyle = [](const OutputFontKey& key) { ScoreTextStyle() = key; };
  h.updateView = [](int message) { PostUpdateEx(static_cast<int16_t>(message), nullptr, -1, nullptr, nullptr); };
}
