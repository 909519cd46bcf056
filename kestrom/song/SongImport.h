// The song import driver: files of a foreign format, recognised by their
// first bytes, become a new song block built by the matching importer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrom/platform/Memory.h"

enum class ImportKind { kNone, kMidiFile, kKalvid, kSng4 };

// The kind of a file image by its first bytes.
ImportKind ClassifyImportFile(const uint8_t* data, int64_t size);
// The default tracks a new song of that kind gets.
int ImportDefaultTracks(ImportKind kind);

// The block size of the first attempt: twice the file, at least 92032.
constexpr int32_t kMinImportBlock = 92032;
// Doubling stops here: a larger block is not tried.
constexpr int64_t kMaxImportBlock = int64_t{1} << 30;
int64_t FirstImportBlockSize(int64_t fileSize);

// Builds a new song from the file held in `file`: 0 on success (the new
// handle, stored in *newHandle, is the current song), 1 after a reported
// failure (the previous current song is back, the new handle freed), -1
// when not even the first handle could be had.
int RunSongImport(Handle* newHandle, Handle file, bool midi, bool kalvid);

// Works on the current document: 0 when its file is no import file or was
// imported (the document's data handle then holds the new song and its
// name is "From <name>"), 1 when an import failed. `fileBytes`: what the
// file brought, when the handle holds more (the room an open gives a song);
// -1: the whole handle.
int ImportSongFile(int64_t fileBytes = -1);

// The environment object that plays a MIDI channel (0 .. 15), or -1.
int32_t FindChannelInstrument(int channel);

// An alert of the import ("[n][lines][buttons]") with the name of the file
// being imported as its first line; unchanged outside an import by name.
std::string ImportAlert(const char* alert);
// The name that import alerts show (empty: none).
std::string& ImportName();

// The block sizes of the attempts of the last RunSongImport.
const std::vector<int64_t>& LastImportAttempts();
