// The sample editor's edits: Cut, Copy, Paste, Clear and Trim move the
// samples inside the audio file on disk, keep one undo step (undo or
// clipboard files) and undo or redo it.
#pragma once

#include <cstdint>

#include "kestrom/sampleeditor/SampleEngine.h"

int32_t SampleCut();
int32_t SampleCopy();
int32_t SamplePaste();
int32_t SampleClear();
int32_t TrimSelection();
int32_t SampleEditorUndoRedo();
// Pastes the clipboard over the selection recording a conversion type
// (24 .. 30); a negative length gives the frames to paste, a positive one a
// tolerance within which the selection's length is kept.
int32_t PasteClipboardAs(int type, int32_t length);

int32_t CopySelectionToClipboard(SampleEditorState* state, uint8_t* file);
int32_t CheckMonoClipboard(uint8_t* file);
// Moves everything from frame `from` to the end of the file so that it starts
// at frame `to`. The bytes it changes are kept in the temp file first: a
// failing move puts them back and gives -1, so the file is never half-moved.
int32_t MoveFileData(SampleEditorState* state, uint8_t* file, int32_t from, int32_t to, bool showStatus);
int32_t DeleteSelectionData(SampleEditorState* state, uint8_t* file, int type, bool adjustRegions);
int32_t InsertGap(SampleEditorState* state, uint8_t* file, int type, bool adjustRegions);
int32_t InsertClipboard(SampleEditorState* state, uint8_t* file, int32_t selectionLength, int32_t clipLength, int type,
                        bool adjustRegions, bool keepStart, int32_t length, int32_t fadeIn, int32_t fadeOut);
int32_t PasteIntoSelection(SampleEditorState* state, uint8_t* file, int type, int32_t length, int32_t fadeIn,
                           int32_t fadeOut);
// Frames of the clipboard at its own depth.
int32_t ClipboardFrames();
// The whole file removed from disk when it is cut or cleared entirely;
// installed by the window (null: the question is asked, nothing removed).
extern int32_t (*gRemoveWholeFile)(SampleEditorState* state, uint8_t* file);
int32_t CutWholeFile(SampleEditorState* state, uint8_t* file, bool keepOnClipboard);
