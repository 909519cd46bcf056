// The sample editor's clipboard, undo and temp files: raw samples (or raw
// bytes) in files named "VrsClip1", "VrsUndo1" and "VrsTemp1" in the record
// folder (or the Windows folder), a second clipboard and undo file ending in
// "2" for the right channel, and the channel swap that makes the same calls
// reach the second channel's files.
#pragma once

#include <cstdint>

#include "kestrom/platform/Files.h"

// Pre-sizing of a new channel file (the file layer's SetEOF; tests install their own).
extern int32_t (*gChannelFileSetEOF)(FileRef ref, int32_t length);

int32_t CreateUndoFile(int32_t size);
int32_t CreateClipboardFile(int32_t size);
int32_t CreateClipboardFiles(int32_t size, bool stereo);
int32_t CreateTempFile(int32_t size);
void DeleteTempFile();
void DeleteClipboardFile();
void DeleteOtherClipboardFile();
void DeleteUndoFile();
void DeleteOtherUndoFile();
void DeleteAllChannelFiles();

// Clipboard frames read at a sample depth (converted from the clipboard's).
int32_t ReadClipboard(void* buffer, int32_t frame, int32_t frames, int depth);
int32_t WriteClipboard(const void* buffer, int32_t offset, int32_t bytes);
int32_t WriteUndo(const void* buffer, int32_t offset, int32_t bytes);
int32_t ReadUndo(void* buffer, int32_t offset, int32_t bytes);
int32_t ReadTemp(void* buffer, int32_t offset, int32_t bytes);
int32_t WriteTemp(const void* buffer, int32_t offset, int32_t bytes);
int32_t SetTempSize(int32_t bytes);

int32_t ClipboardSize();
int32_t OtherClipboardSize();
int32_t UndoSize();
int32_t OtherUndoSize();
FileRef CurrentClipboardRef();
FileRef OtherClipboardRef();
bool TempFileOpen();
void ShareMonoClipboard();
FileRef TakeClipboardRef();
int32_t EqualizeClipboardSizes(int32_t tolerance);
void SwapChannelFiles();

// The depth of the samples held by the clipboard (16 when created).
int& ClipboardSampleSize();
// The names the current channel's clipboard and undo files have now.
const char* ClipboardFileName();
const char* UndoFileName();
const char* TempFileName();
// The folder the files were last created in (empty before).
const char* ChannelFileFolder();
