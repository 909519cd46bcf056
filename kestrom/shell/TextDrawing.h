// Texts of the sequencer's windows drawn through the current port: a text
// fitted into a box (centred, right-aligned, clipped, or word-wrapped with an
// ellipsis), labels and shadowed texts in fixed colours, the first n
// characters of a string, and the choice of the field font from the height
// of a field. Every text may be a text id.
#pragma once

#include <cstdint>

// TextBoxFlags.
constexpr uint16_t kBoxFillRest = 0x01;
constexpr uint16_t kBoxCentreVertically = 0x02;
constexpr uint16_t kBoxHighlighted = 0x04;
constexpr uint16_t kBoxCentre = 0x08;
constexpr uint16_t kBoxMarquee = 0x10;
constexpr uint16_t kBoxRight = 0x20;
constexpr uint16_t kBoxUnderline = 0x3F00;

uint16_t& TextBoxFlags();
int16_t& TextBoxHeight();
int16_t& FieldFont();
// The three field-font thresholds t0 < t1 < t2 (heights in pixels).
uint8_t* FieldFontThresholds();
// The port's line height (SetFontAndLineHeight).
int16_t& LineHeight();
// The width DrawStringCenteredSmall measured last.
int16_t& CenteredTextWidth();
// How far marquee texts have scrolled.
int16_t& MarqueeOffset();
// The cell width FontCellSize left.
int16_t& FontCellWidth();

typedef void (*TextDrawCallback)(int x, int y, const char* text);
int DrawTextCentered(int x, int y, int width, const char* text, TextDrawCallback draw);
void DrawStringColor(int x, int y, const char* text);
void DrawLabel(int x, int y, int width, const char* text);
void DrawStringCenteredSmall(int x, int y, int width, const char* text);
void DrawStringShadow(int x, int y, const char* text);
// Draws into a box of width w; mode -2 centres vertically in the line height.
// Returns the text's pixel width (w when right-aligned on request).
int DrawStringFit(int x, int y, const char* text, int w, int mode);
void DrawStringN(int n, int x, int y, const char* text);
void DrawStringNFit(int n, int x, int y, const char* text);
void DrawTextInBox(int x, int y, int w, int h, int style, int flags, const char* text);
void DrawTextWrapped(int x, int y, int w, int h, int flags, const char* text, int n);
// n characters (0: the whole text); returns the text's pixel width.
int DrawTextBox(int n, int x, int y, int w, const char* text);
void DrawTextBoxColor(int x, int y, int w, int h, const char* text);
void DrawTextBoxFont(int font, int flags, int x, int y, int w, int h, const char* text);
void SetTextBoxStyle(int height, int flags);
void SetFieldFont(int size, int flags);
void SetFieldFontFit(int size, int flags, int maximum);
void SetFieldFontBySize(int size, int flags);
void SetFieldFontNumber(int font);
void SetFontAndLineHeight(int font);
void SelectSmallFieldFont();
int FontCellSize(int font);
void SetPortRect(int x, int y, int w, int h);
// Resolves a text id kept in *text to its first item and stores that back.
const char* ListTextFirstItem(const char** text);
