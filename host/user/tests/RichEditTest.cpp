// The rich edit control: its library, formats, paragraphs, streams in both
// formats, undo and redo, the notifications it sends its parent, and what it
// paints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Modules.h"
#include "host/user/Input.h"
#include "host/user/RichEdit.h"
#include "host/user/RichText.h"
#include "host/user/tests/TestWindows.h"

namespace {

using host::user::rich::CharFmt;
using host::user::rich::Document;
using testwin::Pump;
using testwin::TheLog;

// Builds a document that strains the RTF writer: braces, a backslash, a tab and a byte above 0x7F
// need escaping, and three character formats follow one another.
Document MakeDoc() {
  Document doc;
  CharFmt plain;
  CharFmt bold = plain;
  bold.effects = CFE_BOLD | CFE_UNDERLINE;
  // Heights are in twips, twenty to a point, so 360 is 18 points.
  bold.height = 360;
  CharFmt red = plain;
  red.face = "Times New Roman";
  red.autoColor = false;
  // Colours are COLORREF values with red in the low byte: this is red, and the background below is
  // yellow.
  red.color = 0x0000FF;
  red.autoBack = false;
  red.back = 0x00FFFF;
  red.effects = CFE_ITALIC | CFE_SUPERSCRIPT | CFE_STRIKEOUT;
  doc.Replace(0, 0, "Title\r", bold);
  doc.Replace(doc.Size(), doc.Size(), "a {b} \\c\td \xE9", plain);
  doc.Replace(doc.Size(), doc.Size(), " red", red);
  doc.Replace(doc.Size(), doc.Size(), "\r\r", plain);
  // One alignment per paragraph: three '\r' make four paragraphs, the last two empty.
  doc.aligns = {PFA_CENTER, PFA_RIGHT, PFA_LEFT, PFA_CENTER};
  return doc;
}

TEST(RichText, RtfRoundTripKeepsTextFormatsAndParagraphs) {
  const Document doc = MakeDoc();
  const std::string rtf = host::user::rich::WriteRtf(doc);
  EXPECT_EQ(rtf.compare(0, 6, "{\\rtf1"), 0);
  Document back;
  ASSERT_TRUE(host::user::rich::ReadRtf(rtf, CharFmt(), &back));
  EXPECT_EQ(back.text, doc.text);
  EXPECT_EQ(back.aligns, doc.aligns);
  // Must hold before the loop, which indexes both vectors by the same position.
  ASSERT_EQ(back.chars.size(), doc.chars.size());
  for (size_t i = 0; i < doc.chars.size(); ++i) {
    // The format of a paragraph mark is not compared, only that of visible characters.
    if (doc.text[i] == '\r') continue;
    EXPECT_TRUE(back.chars[i] == doc.chars[i]) << "character " << i;
  }
}

TEST(RichText, ForeignRtfIsReadWithItsDestinationsAndEscapes) {
  struct Case {
    const char* rtf;
    const char* text;
  } cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator Some Writer;}{\\stylesheet{\\s0 Normal;}}"
       "\\pard caf\\'e9\\par}",
       "caf\xE9"},
      {"{\\rtf1 one\\line two\\par\\par}", "one\rtwo\r"},
      {"{\\rtf1\\uc1 euro \\u8364? and \\u233?}", "euro ? and \xE9"},
      {"{\\rtf1 {\\b bold} plain\\~x}", "bold plain\xA0x"},
      {"{\\rtf1 no end", "no end"},
  };
  for (const Case& c : cases) {
    Document doc;
    ASSERT_TRUE(host::user::rich::ReadRtf(c.rtf, CharFmt(), &doc)) << c.rtf;
    EXPECT_EQ(doc.text, c.text) << c.rtf;
    EXPECT_EQ(doc.chars.size(), doc.text.size());
    // There is one more paragraph than there are marks: "one\rtwo\r" needs three alignments.
    EXPECT_EQ(doc.aligns.size(), static_cast<size_t>(std::count(doc.text.begin(), doc.text.end(), '\r')) + 1);
  }
  // Group scope of character formats, the colour table's automatic entry.
  Document doc;
  // The entry before the first semicolon is empty and stands for the automatic colour, so \cf1 is
  // red and \cf0 automatic. Bold ends with its group.
  ASSERT_TRUE(host::user::rich::ReadRtf(
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\b\\cf1 B}\\cf0 n\\qc\\par}", CharFmt(), &doc));
  ASSERT_EQ(doc.text, "Bn");
  EXPECT_EQ(doc.chars[0].effects, static_cast<DWORD>(CFE_BOLD));
  EXPECT_FALSE(doc.chars[0].autoColor);
  EXPECT_EQ(doc.chars[0].color, 0x0000FFu);
  EXPECT_EQ(doc.chars[1].effects, 0u);
  EXPECT_TRUE(doc.chars[1].autoColor);
  // \qc comes after the text and still centres it: alignment belongs to the whole paragraph.
  EXPECT_EQ(doc.aligns, (std::vector<WORD>{PFA_CENTER}));
  EXPECT_FALSE(host::user::rich::ReadRtf("plain words", CharFmt(), &doc));
}

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog() = {};
    // The window class of the control comes with this library, so it has to be loaded before the
    // control is created.
    library = LoadLibrary("RICHED20.DLL");
    ASSERT_NE(library, nullptr);
    parent = testwin::Make(WS_OVERLAPPED | WS_VISIBLE, 0, 0, 500, 400);
    edit = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_SAVESEL,
                          10, 10, 300, 200, parent, reinterpret_cast<HMENU>(51000), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
  }
  void TearDown() override {
    // Reset before the windows go: a test's handler may refer to locals of its body, which has
    // ended by now, and destruction can still send messages to the parent.
    TheLog() = {};
    DestroyWindow(parent);
    Pump();
    EXPECT_TRUE(FreeLibrary(library));
  }
  std::string Text(HWND w) {
    char buf[512] = {};
    GetWindowText(w, buf, sizeof buf);
    return buf;
  }
  void Select(HWND w, LONG a, LONG b) {
    CHARRANGE cr{a, b};
    SendMessage(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  }
  // Receives one piece of the outgoing stream and appends it to the string behind the cookie. It
  // reports every byte as taken and returns 0 so that the control goes on.
  static DWORD CALLBACK Out(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
    *done = size;
    return 0;
  }
  // The data still to be read in and how far reading has got, kept between calls of In.
  struct Source {
    std::string data;
    size_t at = 0;
  };
  // Hands over at most the size asked for. Once the data is used up n is 0, and a count of zero
  // with a success result ends the stream.
  static DWORD CALLBACK In(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    Source* s = reinterpret_cast<Source*>(cookie);
    size_t n = std::min(static_cast<size_t>(size), s->data.size() - s->at);
    std::memcpy(buffer, s->data.data() + s->at, n);
    s->at += n;
    *done = static_cast<LONG>(n);
    return 0;
  }
  // The callback runs inside SendMessage, so a local string can serve as its target. The control's
  // own byte count is checked against what arrived.
  std::string Stream(HWND w, WPARAM format) {
    std::string out;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, Out};
    LRESULT n = SendMessage(w, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    EXPECT_EQ(static_cast<size_t>(n), out.size());
    return out;
  }
  LRESULT StreamIn(HWND w, WPARAM format, const std::string& data) {
    Source s{data};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, In};
    return SendMessage(w, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
  }
  // Sends characters straight to the control, whatever has the focus. The cast to BYTE keeps those
  // above 0x7F from being sign-extended.
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(edit, WM_CHAR, static_cast<BYTE>(*p), 1);
  }
  HMODULE library = nullptr;
  HWND parent = nullptr, edit = nullptr;
};

// A double click selects the word under it and takes the focus, also when
// the field lost it after the first click.
TEST_F(RichEditTest, DoubleClickSelectsTheWordAndTakesTheFocus) {
  SetWindowText(edit, "one two three");
  HWND other = CreateWindowEx(0, "BUTTON", "B", WS_CHILD | WS_VISIBLE, 10, 250, 80, 20, parent, nullptr, nullptr, nullptr);
  // Puts the focus elsewhere, so the double click alone has to bring it back; no single click is
  // sent before it.
  SetFocus(other);
  SendMessage(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 8));
  EXPECT_EQ(GetFocus(), edit);
  CHARRANGE cr{-1, -1};
  SendMessage(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
  // The end is exclusive: 0 to 3 is "one", without the space after it.
  EXPECT_EQ(cr.cpMin, 0);
  EXPECT_EQ(cr.cpMax, 3);
}

TEST_F(RichEditTest, TheLibraryIsProvidedAndCounted) {
  // Lower case and no extension still name the same module, and each load adds a use that needs
  // its own FreeLibrary.
  HMODULE again = LoadLibrary("riched20");
  EXPECT_EQ(again, library);
  EXPECT_EQ(GetModuleHandle("RICHED20.DLL"), library);
  EXPECT_EQ(GetProcAddress(library, "CreateTextServices"), nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(GetModuleHandle("riched20.dll"), library);  // one use is left
}

TEST_F(RichEditTest, FormatsApplyToTheSelectionAndReportWhatIsUniform) {
  SetWindowText(edit, "plain bold");
  // Positions 6 to 10 are the word "bold".
  Select(edit, 6, 10);
  CHARFORMAT2A cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_BOLD | CFM_SIZE | CFM_FACE | CFM_COLOR;
  cf.dwEffects = CFE_BOLD;
  cf.yHeight = 480;
  cf.crTextColor = 0x0000FF;
  std::strcpy(cf.szFaceName, "Courier New");
  EXPECT_EQ(SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 1);

  CHARFORMAT2A got{};
  got.cbSize = sizeof got;
  // The returned mask names the attributes that are the same throughout the selection; the others
  // hold no single value.
  DWORD mask = static_cast<DWORD>(SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  EXPECT_TRUE(mask & CFM_BOLD);
  EXPECT_TRUE(got.dwEffects & CFE_BOLD);
  EXPECT_EQ(got.yHeight, 480);
  EXPECT_STREQ(got.szFaceName, "Courier New");
  EXPECT_EQ(got.crTextColor, 0x0000FFu);
  // Setting an explicit colour has to switch the automatic one off.
  EXPECT_FALSE(got.dwEffects & CFE_AUTOCOLOR);
  // Across both words bold, size, face and colour differ.
  Select(edit, 3, 8);
  // Positions 3 to 8 are "in bo", part of each word. Italic is off in both, so it still counts as
  // uniform.
  mask = static_cast<DWORD>(SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  EXPECT_FALSE(mask & (CFM_BOLD | CFM_SIZE | CFM_FACE | CFM_COLOR));
  EXPECT_TRUE(mask & CFM_ITALIC);

  // A format set on an empty selection is what the next typing takes.
  Select(edit, 10, 10);
  // Bold is in the mask but not in the effects, so it is switched off while italic is switched on.
  cf.dwMask = CFM_ITALIC | CFM_BOLD;
  cf.dwEffects = CFE_ITALIC;
  SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  Type("!");
  Select(edit, 10, 11);
  SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.dwEffects & (CFE_BOLD | CFE_ITALIC), static_cast<DWORD>(CFE_ITALIC));
  EXPECT_EQ(got.yHeight, 480);  // the rest comes from the character before
  // "bold!": only bold and italic differ.
  Select(edit, 6, 11);
  mask = static_cast<DWORD>(SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(mask & (CFM_BOLD | CFM_ITALIC | CFM_SIZE | CFM_FACE | CFM_COLOR | CFM_BACKCOLOR),
            static_cast<DWORD>(CFM_SIZE | CFM_FACE | CFM_COLOR | CFM_BACKCOLOR));

  // A short record (the older format without background) is taken, a wrong size refused.
  CHARFORMATA small{};
  small.cbSize = sizeof small;
  // The shorter structure has no field for a background, so the mask must not claim one.
  EXPECT_EQ(SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&small)) & CFM_BACKCOLOR, 0);
  // The control tells the structures apart by cbSize, and 12 fits neither.
  small.cbSize = 12;
  EXPECT_EQ(SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&small)), 0);
}

TEST_F(RichEditTest, ParagraphAlignmentAndStreamsInBothFormats) {
  // Both kinds of line end start a new paragraph, and the text reads back with "\r\n" throughout.
  SetWindowText(edit, "left\r\ncentre\nright");
  EXPECT_EQ(Text(edit), "left\r\ncentre\r\nright");
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = PFA_CENTER;
  // A paragraph break counts as one position: "left" is 0 to 3, "centre" 5 to 10, "right" 12 to
  // 16. A partial selection or a bare caret formats its whole paragraph.
  Select(edit, 6, 8);
  SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  pf.wAlignment = PFA_RIGHT;
  Select(edit, 14, 14);
  SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  PARAFORMAT got{};
  got.cbSize = sizeof got;
  Select(edit, 0, 8);  // two paragraphs of different alignment
  // The two paragraphs disagree, so alignment is missing from the mask and nothing else is
  // reported.
  EXPECT_EQ(SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got)), 0);
  Select(edit, 7, 7);
  EXPECT_EQ(SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got)), PFM_ALIGNMENT);
  EXPECT_EQ(got.wAlignment, PFA_CENTER);

  const std::string rtf = Stream(edit, SF_RTF);
  EXPECT_NE(rtf.find("\\qc"), std::string::npos);
  EXPECT_NE(rtf.find("\\qr"), std::string::npos);
  EXPECT_EQ(Stream(edit, SF_TEXT), "left\r\ncentre\r\nright");
  // Into a second control: the same text and alignment.
  HWND other = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, parent, nullptr,
                              nullptr, nullptr);
  EXPECT_EQ(StreamIn(other, SF_RTF, rtf), static_cast<LRESULT>(rtf.size()));
  EXPECT_EQ(Text(other), "left\r\ncentre\r\nright");
  Select(other, 14, 14);
  SendMessage(other, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.wAlignment, PFA_RIGHT);
  // Writing what was read gives the same bytes again, so a round trip loses nothing.
  EXPECT_EQ(Stream(other, SF_RTF), rtf);
  // Plain text into the selection.
  Select(other, 0, 4);
  // SFF_SELECTION limits the replacement to "left"; the stream after this one comes without it and
  // replaces everything.
  StreamIn(other, SF_TEXT | SFF_SELECTION, "first");
  EXPECT_EQ(Text(other), "first\r\ncentre\r\nright");
  // Data that is no RTF is taken as text.
  StreamIn(other, SF_RTF, "just words");
  EXPECT_EQ(Text(other), "just words");
}

TEST_F(RichEditTest, TypingUndoesAsOneStepAndRedoes) {
  SetFocus(edit);
  // Five WM_CHAR messages make one undo step and the replacement below a second, so two undos lead
  // from "bye" through "hello" to empty.
  Type("hello");
  SendMessage(edit, EM_SETSEL, 0, 5);
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("bye"));
  EXPECT_EQ(Text(edit), "bye");
  EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessage(edit, EM_CANREDO, 0, 0));
  SendMessage(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), "hello");
  SendMessage(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), "");
  EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessage(edit, EM_CANREDO, 0, 0));
  SendMessage(edit, EM_REDO, 0, 0);
  EXPECT_EQ(Text(edit), "hello");
  // Backspace and Enter from the keyboard; a new edit forgets the redo.
  SendMessage(edit, EM_SETSEL, 5, 5);
  // Backspace turns "hello" into "hell", then Enter and x follow on a new line.
  SendMessage(edit, WM_KEYDOWN, VK_BACK, 0);
  SendMessage(edit, WM_CHAR, '\r', 0);
  Type("x");
  EXPECT_EQ(Text(edit), "hell\r\nx");
  // After two undos and one redo the step to "bye" could still be redone; the new typing dropped
  // it.
  EXPECT_FALSE(SendMessage(edit, EM_CANREDO, 0, 0));
}

TEST_F(RichEditTest, TheParentSeesSelectionChangesAndCanTakeKeys) {
  bool swallow = false;
  std::vector<CHARRANGE> selections;
  std::vector<UINT> filtered;
  // Stands in for the parent's procedure and collects the notifications. For EN_MSGFILTER a
  // nonzero result tells the control to drop the key.
  TheLog().handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
    if (msg != WM_NOTIFY) return false;
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->code == EN_SELCHANGE) {
      const SELCHANGE* sc = reinterpret_cast<const SELCHANGE*>(lParam);
      selections.push_back(sc->chrg);
      EXPECT_EQ(sc->seltyp, sc->chrg.cpMin == sc->chrg.cpMax ? SEL_EMPTY : SEL_TEXT);
    }
    if (h->code == EN_MSGFILTER) {
      filtered.push_back(reinterpret_cast<const MSGFILTER*>(lParam)->msg);
      *result = swallow ? 1 : 0;
      return true;
    }
    *result = 0;
    return true;
  };
  SetWindowText(edit, "abc");
  Select(edit, 1, 2);
  EXPECT_TRUE(selections.empty());  // nothing asked for yet
  // Returns the previous mask, zero, which is why the selection change above was not reported.
  EXPECT_EQ(SendMessage(edit, EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_KEYEVENTS), 0);
  Select(edit, 0, 3);
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].cpMin, 0);
  EXPECT_EQ(selections[0].cpMax, 3);
  Select(edit, 2, 2);
  ASSERT_EQ(selections.size(), 2u);
  EXPECT_EQ(selections[1].cpMin, 2);
  // Selects everything, so the 'z' typed next replaces "abc".
  Select(edit, 0, 3);
  SendMessage(edit, WM_CHAR, 'z', 0);
  EXPECT_EQ(Text(edit), "z");
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_CHAR}));
  swallow = true;
  SendMessage(edit, WM_CHAR, 'q', 0);
  // Both 'q' and Backspace are swallowed by the parent, so the text keeps its "z".
  SendMessage(edit, WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(Text(edit), "z");
}

TEST_F(RichEditTest, PaintsEachRunInItsColoursAndTheBackground) {
  SetWindowText(edit, "WWWW WWWW");
  // The call returns the colour it replaces, which is the system window colour until one is set.
  EXPECT_EQ(SendMessage(edit, EM_SETBKGNDCOLOR, 0, 0xE0E0E0), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)));
  Select(edit, 0, 4);
  CHARFORMAT2A cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_COLOR | CFM_SIZE;
  cf.crTextColor = 0x0000FF;
  cf.yHeight = 400;
  SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // Collapses the selection, so no highlight colours get into the pixel counts.
  Select(edit, 0, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a fresh memory context holds a monochrome bitmap and
  // would yield one without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Draws into the given context, so the result does not depend on what is visible on screen.
  SendMessage(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  // Pixels on smoothed glyph edges can match none of the three tests, so the checks below ask for
  // minimum counts, not exact ones.
  int red = 0, dark = 0, grey = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (c == 0xE0E0E0) ++grey;
      else if (r > 0xC0 && g < 0x60 && b < 0x60) ++red;
      else if (r < 0x60 && g < 0x60 && b < 0x60) ++dark;
    }
  EXPECT_GT(red, 50);    // the large red word
  EXPECT_GT(dark, 10);   // the plain word in the window text colour
  EXPECT_GT(grey, 5000);  // the background
  // The bitmap must be out of the context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
