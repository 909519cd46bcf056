// Skin layout files: the text format that places, sizes and reskins the
// controls of a skinned window, its reader and writer.
#pragma once

#include <cstdio>

#include "trelvo/skin/Sctrl.h"

struct ArrangementSkin;

// The mixer's geometry keys, read from the "dialog" section in a pass of
// their own (defaults in the initialiser).
struct MixerGeometry {
  int headWidth = 40, trackWidth = 120, masterWidth = 120, tailWidth = 85, mixerHeight = 580, trackHeight = 557,
      auxHeight = 95, fxHeight = 230, eqHeight = 0, tailTop = 0;
};
extern MixerGeometry g_MixerGeometry;

constexpr long kLayoutMaxBytes = 65534;

// Reads a layout file from the skin folder of the root's window (else the
// default bitmap folder), or the built-in text `resource` when the file
// cannot be read, and applies it; nonzero when a text was applied.
int ReadLayoutFile(SctrlControl* root, const char* fileName, const char* resource, const SctrlCtrlInfo* table,
                   ArrangementSkin* skin);
// Parses a text in memory: tree mode (root and table), arrangement mode (a
// skin record) or geometry mode (neither).
int ApplyLayoutText(SctrlControl* root, const SctrlCtrlInfo* table, const char* text, long length,
                    ArrangementSkin* skin);
int LayoutFileExists(const char* fileName, SctrlControl* c);
FILE* OpenLayoutForWriting(const char* fileName);
// Writes the sections of the control and (unless flags bit 0) its subtree;
// flags bit 1 skips a group with its subtree, bit 2 only its own section.
void WriteLayout(SctrlControl* c, FILE* out, const SctrlCtrlInfo* table, int flags);
