// Small drawing routines of boxes and lists: a value field drawn at a size,
// framed (raised or sunken by the frame style), boxed or with a shadow; 3-D
// box frames; colour ramps from a record and as separators; bullets, rules
// and two-tone lines. Frames and fills happen in a full pass (bit 0 of the
// port's pass code) only, so an update pass redraws just the values.
#pragma once

#include <cstdint>

struct ParamDesc;

// 0 plain, 1 sunken, 2 raised.
int& BoxFrameStyle();
bool FullPass();

void DrawObjectSized(int x, int y, int w, int h, ParamDesc* field, void* data);
void DrawFramedObject(ParamDesc* field, int x, int y, void* data, int h);
void DrawObjectRaised(ParamDesc* field, int x, int y, void* data);
void DrawBoxedObject(ParamDesc* field, int x, int y, void* data);
void DrawObjectShadowed(ParamDesc* field, int x, int y, void* data);
void DrawBoxFrame(int x, int y, int w, int h);
// The list area below its header: the port's object height becomes the
// view's height less the header; the y of the area's first line.
int ListLineY(int listY, int headerHeight, int viewHeight);
void DrawColorRampRecord(int x, int y, int w);
void DrawColorRampV(int x, int y, int h);
void DrawRampSeparator(int x, int y, int w);
// A w x w bullet and a rule to the clip's right edge (the back colour, or a
// one-pixel box of style 8); the vertical rule: a 2-pixel bar of height h
// and a line down to the clip's bottom.
void DrawBulletRule(int x, int y, int w, bool back);
void DrawVRule(int x, int y, int h, bool back);
void DrawTwoToneLine(int x, int y, int h);
