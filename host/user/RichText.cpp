/*
 * Holds the editing operations of a rich text document and turns it into RTF and back. Editing
 * keeps three parallel stores in step: the text, one format per character and one alignment per
 * paragraph. Writing collects fonts and colours into tables, builds the body against their indexes
 * and then puts the header in front. Reading is a single pass over the bytes with a stack of group
 * states: control words change the current state, and characters go to the text, the font table,
 * the colour table or nowhere, depending on the state's destination. The caller's document is
 * replaced only once reading has succeeded.
 */
#include "host/user/RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "host/user/RichEdit.h"

namespace host::user::rich {

// Counts the '\r' before the index, so a separator belongs to the paragraph it ends: in "ab\rcd"
// index 2 gives 0 and index 3 gives 1. An index out of range is clamped.
int Document::ParagraphOf(int index) const {
  index = std::clamp(index, 0, Size());
  return static_cast<int>(std::count(text.begin(), text.begin() + index, '\r'));
}

// Steps over one '\r' per paragraph. A number past the last paragraph gives an empty span at the
// end of the text, and a negative one gives the first paragraph.
void Document::ParagraphSpan(int paragraph, int* start, int* end) const {
  int s = 0;
  for (int p = 0; p < paragraph; ++p) {
    size_t cr = text.find('\r', static_cast<size_t>(s));
    if (cr == std::string::npos) {
      s = Size();
      break;
    }
    s = static_cast<int>(cr) + 1;
  }
  size_t cr = text.find('\r', static_cast<size_t>(s));
  *start = s;
  *end = cr == std::string::npos ? Size() : static_cast<int>(cr);
}

void Document::Replace(int from, int to, const std::string& insert, const CharFmt& fmt) {
  from = std::clamp(from, 0, Size());
  to = std::clamp(to, from, Size());
  // The paragraph and the separator counts must be taken before the text changes. Replacing [1, 4)
  // of "a\rb\rc" by "X\rY" removes two separators and adds one: the two alignments after the first
  // go, one copy of the first comes in, and "aX\rYc" has two paragraphs and two alignments.
  const int first = ParagraphOf(from);
  const int removed = static_cast<int>(std::count(text.begin() + from, text.begin() + to, '\r'));
  const int added = static_cast<int>(std::count(insert.begin(), insert.end(), '\r'));
  const WORD align = aligns[static_cast<size_t>(first)];
  aligns.erase(aligns.begin() + first + 1, aligns.begin() + first + 1 + removed);
  aligns.insert(aligns.begin() + first + 1, static_cast<size_t>(added), align);
  text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
  // Formats are removed and inserted at the same offsets as the text, which keeps chars.size()
  // equal to text.size().
  chars.erase(chars.begin() + from, chars.begin() + to);
  chars.insert(chars.begin() + from, insert.size(), fmt);
}

// ---- Writing ------------------------------------------------------------------------

namespace {

// Returns the index of the string, appending it when new. Indexes stay valid because entries are
// never removed or reordered, so later calls for the same face give the same number.
int IndexOf(std::vector<std::string>* table, const std::string& s) {
  auto it = std::find(table->begin(), table->end(), s);
  if (it != table->end()) return static_cast<int>(it - table->begin());
  table->push_back(s);
  return static_cast<int>(table->size()) - 1;
}

int ColorIndex(std::vector<COLORREF>* table, COLORREF c) {
  auto it = std::find(table->begin(), table->end(), c);
  if (it != table->end()) return static_cast<int>(it - table->begin()) + 1;  // entry 0 is the automatic colour
  table->push_back(c);
  // After the push the size is already the index counted from 1: the first colour gets 1.
  return static_cast<int>(table->size());
}

void AppendEscaped(std::string* out, char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (c == '\\' || c == '{' || c == '}') {
    out->push_back('\\');
    out->push_back(c);
  } else if (c == '\t') {
    // The space ends the control word and is swallowed by the reader. Without it, following
    // letters would run into the word.
    out->append("\\tab ");
  } else if (u >= 0x80 || u < 0x20) {
    char hex[8];
    // The byte is written as two hex digits, so 0xE9 becomes \'e9. The cast to unsigned matters: a
    // negative char would print as more than two digits.
    std::snprintf(hex, sizeof hex, "\\'%02x", u);
    out->append(hex);
  } else {
    out->push_back(c);
  }
}

}  // namespace

std::string WriteRtf(const Document& doc) {
  std::vector<std::string> fonts;
  std::vector<COLORREF> colors;
  // Enters the fonts and colours in order of first use, so that writeFormat finds them at the same
  // indexes. Automatic colours get no entry.
  for (const CharFmt& f : doc.chars) {
    IndexOf(&fonts, f.face);
    if (!f.autoColor) ColorIndex(&colors, f.color);
    if (!f.autoBack) ColorIndex(&colors, f.back);
  }
  // An empty document still needs a font 0, because the header names it as the default with
  // \deff0.
  if (fonts.empty()) fonts.push_back(CharFmt().face);
  std::string body;
  const CharFmt* last = nullptr;
  int paragraph = 0;
  // Writes a complete format instead of the difference from the last one. \plain clears what was
  // set before, so effects only need switching on.
  auto writeFormat = [&](const CharFmt& f) {
    char buf[96];
    // \fs counts half-points while height counts twentieths of a point: 200 / 10 gives \fs20,
    // which is 10 points.
    std::snprintf(buf, sizeof buf, "\\plain\\f%d\\fs%ld", IndexOf(&fonts, f.face), static_cast<long>(f.height / 10));
    body += buf;
    if (f.effects & CFE_BOLD) body += "\\b";
    if (f.effects & CFE_ITALIC) body += "\\i";
    if (f.effects & CFE_UNDERLINE) body += "\\ul";
    if (f.effects & CFE_STRIKEOUT) body += "\\strike";
    // The two are exclusive in the output. If both bits are set, superscript wins.
    if (f.effects & CFE_SUPERSCRIPT) body += "\\super";
    else if (f.effects & CFE_SUBSCRIPT) body += "\\sub";
    if (!f.autoColor) body += "\\cf" + std::to_string(ColorIndex(&colors, f.color));
    if (!f.autoBack) body += "\\highlight" + std::to_string(ColorIndex(&colors, f.back));
    body += ' ';
  };
  // \pard drops the alignment carried over from the previous paragraph before the new one is set.
  // Clearing `last` makes the first character of the paragraph write its full format again.
  auto startParagraph = [&]() {
    WORD a = doc.aligns[static_cast<size_t>(paragraph)];
    body += a == PFA_CENTER ? "\\pard\\qc" : a == PFA_RIGHT ? "\\pard\\qr" : "\\pard\\ql";
    body += ' ';
    last = nullptr;
  };
  startParagraph();
  for (int i = 0; i < doc.Size(); ++i) {
    char c = doc.text[static_cast<size_t>(i)];
    // The separator becomes \par and its own format is not written. The alignment index moves on
    // before startParagraph reads it.
    if (c == '\r') {
      body += "\\par\n";
      ++paragraph;
      startParagraph();
      continue;
    }
    const CharFmt& f = doc.chars[static_cast<size_t>(i)];
    // A format is written only where it changes, so a run of equal characters shares one. The
    // pointer stays valid because the document is const here.
    if (!last || !(*last == f)) {
      writeFormat(f);
      last = &f;
    }
    AppendEscaped(&body, c);
  }
  // The last paragraph gets a \par too, which Read takes off again. The brace closes the group
  // that the header opens.
  body += "\\par\n}";
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
    for (char c : fonts[i]) AppendEscaped(&out, c);
    out += ";}";
  }
  // The lone semicolon is the empty entry 0, which makes the first listed colour number 1, as
  // ColorIndex counts.
  out += "}\n{\\colortbl ;";
  for (COLORREF c : colors) {
    char buf[64];
    // COLORREF keeps red in the low byte: 0x0000FF is written as \red255\green0\blue0.
    std::snprintf(buf, sizeof buf, "\\red%u\\green%u\\blue%u;", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
    out += buf;
  }
  out += "}\n";
  return out + body;
}

// ---- Reading ------------------------------------------------------------------------

namespace {

enum class Dest { Text, FontTable, ColorTable, Skip };

// What an opening brace saves and the closing brace restores. Anything that must outlive a group,
// such as the paragraph alignment, is kept in the reader instead.
struct GroupState {
  CharFmt fmt;
  Dest dest = Dest::Text;
  int font = 0;  // the font being named inside the font table
  int skipFallback = 1;  // \ucN
};

// Reads one RTF string, once: the font table, colour table and flags are not reset between reads.
// The data is held by reference and must outlive the reader, while the base format is copied.
class RtfReader {
 public:
  RtfReader(const std::string& data, const CharFmt& base) : s_(data), base_(base) {}

  // Fails only when the data, after leading blanks, does not start with {\rtf1. Input that breaks
  // off later still succeeds with what was read so far.
  bool Read(Document* doc) {
    size_t first = s_.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || s_.compare(first, 6, "{\\rtf1") != 0) return false;
    // Parsing starts at the opening brace itself, so the outer group is on the stack and its
    // closing brace ends the loop. Anything after that brace is ignored.
    pos_ = first;
    doc->text.clear();
    doc->chars.clear();
    doc->aligns.assign(1, PFA_LEFT);
    doc_ = doc;
    std::vector<GroupState> stack;
    GroupState state;
    state.fmt = base_;
    align_ = PFA_LEFT;
    int pendingSkip = 0;
    bool starred = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '{') {
        // The new group starts as a copy of the current state. Groups nested in a skipped one are
        // therefore skipped as well.
        stack.push_back(state);
        starred = false;
        continue;
      }
      if (c == '}') {
        if (stack.empty()) break;
        // Stores a name that was not ended by a semicolon, as in {\f0 Arial}. This must happen
        // before the state is restored, because the font number belongs to the inner group.
        if (state.dest == Dest::FontTable && !fontName_.empty()) FinishFontName(state.font);
        Dest inner = state.dest;
        state = stack.back();
        stack.pop_back();
        if (inner == Dest::FontTable && state.dest == Dest::FontTable) fontName_.clear();
        if (stack.empty()) break;
        continue;
      }
      // Raw line breaks only lay out the file; paragraphs come from \par.
      if (c == '\r' || c == '\n') continue;
      if (c == '\\') {
        if (pos_ >= s_.size()) break;
        char n = s_[pos_];
        if (std::isalpha(static_cast<unsigned char>(n))) {
          // A control word is letters, an optional signed number and at most one space that ends
          // it: "\fs24 Hi" gives the word "fs", the number 24 and the text "Hi".
          std::string word;
          while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) word += s_[pos_++];
          bool hasParam = false;
          long param = 0;
          size_t numStart = pos_;
          if (pos_ < s_.size() && (s_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(s_[pos_])))) {
            ++pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            param = std::strtol(s_.c_str() + numStart, nullptr, 10);
            hasParam = true;
          }
          if (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
          if (pendingSkip > 0) {  // a control word stands for one fallback character
            --pendingSkip;
            continue;
          }
          Word(word, hasParam, param, &state, starred, &pendingSkip);
          starred = false;
          continue;
        }
        ++pos_;
        if (n == '*') {
          starred = true;
          state.dest = Dest::Skip;
          continue;
        }
        // The byte is stored as it stands, with no code page conversion. The loop ends if the two
        // digits are cut off.
        if (n == '\'') {
          if (pos_ + 2 > s_.size()) break;
          char hex[3] = {s_[pos_], s_[pos_ + 1], 0};
          pos_ += 2;
          if (pendingSkip > 0) {
            --pendingSkip;
            continue;
          }
          Char(static_cast<char>(std::strtol(hex, nullptr, 16)), &state);
          continue;
        }
        if (n == '~') {
          Char(static_cast<char>(0xA0), &state);
          continue;
        }
        if (n == '\\' || n == '{' || n == '}') {
          if (pendingSkip > 0) {
            --pendingSkip;
            continue;
          }
          Char(n, &state);
        }
        continue;  // other control symbols (\- \_ \|) carry nothing here
      }
      if (pendingSkip > 0) {
        --pendingSkip;
        continue;
      }
      Char(c, &state);
    }
    // The last paragraph mark closes the last paragraph.
    if (!doc->text.empty() && doc->text.back() == '\r' && endedWithPar_) {
      // The text, formats and alignments shrink together. The dropped alignment is the one opened
      // for the paragraph after the last \par; the closed paragraph got its own in Char.
      doc->text.pop_back();
      doc->chars.pop_back();
      doc->aligns.pop_back();
    } else {
      // Text after the last \par, or a document without one, has an open paragraph that still
      // needs the current alignment.
      doc->aligns.back() = align_;
    }
    return true;
  }

 private:
  void FinishFontName(int font) {
    std::string name = fontName_;
    while (!name.empty() && (name.back() == ';' || name.back() == ' ')) name.pop_back();
    size_t first = name.find_first_not_of(' ');
    // A name of blanks only is stored as an empty string, which \f later treats like an unknown
    // font.
    fonts_[font] = first == std::string::npos ? std::string() : name.substr(first);
    fontName_.clear();
  }

  // Sends a character to wherever the current group points. Only the Text case reaches the
  // document, where it takes the group's format.
  void Char(char c, GroupState* state) {
    switch (state->dest) {
      case Dest::Skip: return;
      case Dest::FontTable:
        if (c == ';') FinishFontName(state->font);
        else fontName_ += c;
        return;
      case Dest::ColorTable:
        // Each semicolon closes an entry. For ";\red255;" the first has no component and becomes
        // automatic, the second becomes 0x0000FF. An explicit black also counts as a colour, which
        // is why haveColor_ exists beside color_.
        if (c == ';') {
          colors_.push_back(haveColor_ ? color_ : 0);
          autoColors_.push_back(!haveColor_);
          color_ = 0;
          haveColor_ = false;
        }
        return;
      case Dest::Text: break;
    }
    // Cleared for every character stored. Word sets it again after its own call here, so it is
    // true only while a \par or \line is the last thing in the text.
    endedWithPar_ = false;
    if (c == '\r') {
      // The alignment is fixed when the paragraph ends, so \qc may stand anywhere before its \par.
      // The next paragraph starts with the same value.
      doc_->aligns.back() = align_;
      doc_->aligns.push_back(align_);
    }
    doc_->text.push_back(c);
    doc_->chars.push_back(state->fmt);
  }

  // Colour table entries count from 0; an entry without colour (normally
  // the first) is the automatic colour.
  void SetColor(long index, bool back, CharFmt* f) {
    // An index outside the table is treated as automatic, and automatic takes the colour of the
    // base format.
    const bool isAuto =
        index < 0 || index >= static_cast<long>(colors_.size()) || autoColors_[static_cast<size_t>(index)];
    const COLORREF c = isAuto ? 0 : colors_[static_cast<size_t>(index)];
    if (back) {
      f->autoBack = isAuto;
      f->back = isAuto ? base_.back : c;
    } else {
      f->autoColor = isAuto;
      f->color = isAuto ? base_.color : c;
    }
  }

  // The tests run from the outside in: destinations to skip first, then table contents, then text
  // formatting. The order matters because \f names a table entry inside the font table but selects
  // a font in the text.
  void Word(const std::string& w, bool hasParam, long p, GroupState* st, bool starred, int* pendingSkip) {
    if (starred) {
      st->dest = Dest::Skip;
      return;
    }
    static const char* const kSkipped[] = {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
                                           "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
                                           "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
                                           "themedata", "colorschememapping", "latentstyles", "datastore",
                                           "fldinst", "bkmkstart", "bkmkend", "revtbl", "filetbl"};
    for (const char* k : kSkipped)
      if (w == k) {
        st->dest = Dest::Skip;
        return;
      }
    if (st->dest == Dest::Skip) return;
    CharFmt& f = st->fmt;
    // A bare \b switches on and \b0 switches off.
    const bool on = !hasParam || p != 0;
    auto effect = [&](DWORD bit) { f.effects = on ? (f.effects | bit) : (f.effects & ~bit); };
    if (w == "fonttbl") st->dest = Dest::FontTable;
    else if (w == "colortbl") {
      st->dest = Dest::ColorTable;
      colors_.clear();
      autoColors_.clear();
    } else if (st->dest == Dest::FontTable) {
      if (w == "f") st->font = static_cast<int>(p);
    } else if (st->dest == Dest::ColorTable) {
      unsigned v = static_cast<unsigned>(std::clamp<long>(p, 0, 255));
      // Each component replaces only its own byte, so they may come in any order.
      if (w == "red") color_ = (color_ & 0xFFFF00) | v;
      else if (w == "green") color_ = (color_ & 0xFF00FF) | (v << 8);
      else if (w == "blue") color_ = (color_ & 0x00FFFF) | (v << 16);
      else return;
      haveColor_ = true;
    } else if (w == "par" || w == "line") {
      Char('\r', st);
      endedWithPar_ = true;
    } else if (w == "tab") Char('\t', st);
    else if (w == "pard") align_ = PFA_LEFT;
    else if (w == "ql" || w == "qj") align_ = PFA_LEFT;
    else if (w == "qc") align_ = PFA_CENTER;
    else if (w == "qr") align_ = PFA_RIGHT;
    else if (w == "plain") f = base_;
    else if (w == "b") effect(CFE_BOLD);
    else if (w == "i") effect(CFE_ITALIC);
    else if (w == "ul") effect(CFE_UNDERLINE);
    else if (w == "ulnone") f.effects &= ~static_cast<DWORD>(CFE_UNDERLINE);
    else if (w == "strike") effect(CFE_STRIKEOUT);
    else if (w == "super") f.effects = (f.effects & ~static_cast<DWORD>(CFE_SUBSCRIPT)) | CFE_SUPERSCRIPT;
    else if (w == "sub") f.effects = (f.effects & ~static_cast<DWORD>(CFE_SUPERSCRIPT)) | CFE_SUBSCRIPT;
    else if (w == "nosupersub") f.effects &= ~static_cast<DWORD>(CFE_SUPERSCRIPT | CFE_SUBSCRIPT);
    else if (w == "fs") {
      // Half-points to twentieths: \fs24 gives 240. A missing or out-of-range size leaves the
      // height alone.
      if (hasParam && p > 0 && p < 3277) f.height = static_cast<LONG>(p * 10);
    } else if (w == "f") {
      auto it = fonts_.find(static_cast<int>(p));
      // A font number not in the table keeps the current face.
      if (it != fonts_.end() && !it->second.empty()) f.face = it->second;
    } else if (w == "cf") SetColor(p, false, &f);
    else if (w == "cb" || w == "highlight") SetColor(p, true, &f);
    else if (w == "uc") st->skipFallback = static_cast<int>(std::clamp<long>(p, 0, 8));
    else if (w == "u") {
      long code = p < 0 ? p + 65536 : p;
      Char(code >= 0 && code < 256 ? static_cast<char>(code) : '?', st);
      *pendingSkip = st->skipFallback;
    }
  }

  const std::string& s_;
  CharFmt base_;
  size_t pos_ = 0;
  Document* doc_ = nullptr;
  WORD align_ = PFA_LEFT;
  bool endedWithPar_ = false;
  std::map<int, std::string> fonts_;
  std::string fontName_;
  std::vector<COLORREF> colors_;
  std::vector<bool> autoColors_;
  COLORREF color_ = 0;
  bool haveColor_ = false;
};

}  // namespace

bool ReadRtf(const std::string& rtf, const CharFmt& base, Document* doc) {
  // Reading goes into a separate document so that a failure leaves the caller's untouched.
  Document read;
  RtfReader reader(rtf, base);
  if (!reader.Read(&read)) return false;
  *doc = std::move(read);
  return true;
}

}  // namespace host::user::rich
