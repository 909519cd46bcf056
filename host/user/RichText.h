// The document model of the rich edit control: text with one character
// format per character, paragraph alignment, and its RTF form. Kept apart
// from the window so that the stream formats can be tested on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"

namespace host::user::rich {

struct CharFmt {
  DWORD effects = 0;  // CFE_BOLD, _ITALIC, _UNDERLINE, _STRIKEOUT, _SUBSCRIPT, _SUPERSCRIPT
  LONG height = 200;  // twentieths of a point
  COLORREF color = 0;
  bool autoColor = true;
  COLORREF back = 0xFFFFFF;
  bool autoBack = true;
  std::string face = "Arial";
  bool operator==(const CharFmt& o) const {
    return effects == o.effects && height == o.height && color == o.color && autoColor == o.autoColor &&
           back == o.back && autoBack == o.autoBack && face == o.face;
  }
};

// Paragraphs are separated by '\r'; every character has a format, every
// paragraph an alignment (PFA_LEFT, PFA_RIGHT, PFA_CENTER).
struct Document {
  std::string text;
  std::vector<CharFmt> chars;  // one per character of text
  std::vector<WORD> aligns{1};  // one per paragraph (count of '\r' + 1)

  int Size() const { return static_cast<int>(text.size()); }
  int ParagraphOf(int index) const;
  // [start, end) of a paragraph without its '\r'.
  void ParagraphSpan(int paragraph, int* start, int* end) const;
  // Replaces [from, to) by `insert` in format `fmt`; paragraphs split or
  // joined keep the alignment of the paragraph they start in.
  void Replace(int from, int to, const std::string& insert, const CharFmt& fmt);
};

// The RTF of a whole document (every paragraph ends with \par).
std::string WriteRtf(const Document& doc);
// Reads RTF into `doc` (its text and formats replaced), starting from the
// default format `base`. A final paragraph mark ends the last paragraph
// instead of opening an empty one. False when the data is no RTF group.
bool ReadRtf(const std::string& rtf, const CharFmt& base, Document* doc);

}  // namespace host::user::rich
