// The sample editor window (class 22): one audio file shown as one
// waveform row per channel under a sample ruler, the selection made by a
// mouse drag, the Edit and Functions menus, opened by a double click on an
// audio region of the arrange.
#pragma once

#include <cstdint>

#include "kestrom/sampleeditor/SampleEngine.h"

struct WindowClassRec;
struct WindowRec;

constexpr uint16_t kSampleEditorClassWord = 0x1056;
constexpr int kSampleEditorClass = 22;

// Installs the class handler, the arrange's open hook and the menu commands.
void InstallSampleEditor();
int32_t SampleEditorClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
// Opens the editor on the file and region an audio region event refers to.
int OpenSampleEditorForRegion(const uint8_t* event);
// The commands of the window's menus by number (Edit 1..6, Functions 10..18).
int32_t SampleEditorCommand(int number);

// Samples per pixel (negative: pixels per sample) of a zoom index, and the
// zoom a file of `frames` opens with in a content area `width` wide.
int32_t SamplesPerPixel(int zoom);
int ZoomToFit(int32_t frames, int width);
int32_t ColumnOfSample(int32_t s, int32_t spp);
int32_t SampleOfColumn(int32_t c, int32_t spp);
