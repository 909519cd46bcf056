#include "kestrom/audiofiles/LocateFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

namespace {

std::string Text(const uint8_t* p, int n) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
}

void SetText(uint8_t* p, int n, const char* s) {
  std::memset(p, 0, static_cast<size_t>(n));
  std::memcpy(p, s, strnlen(s, static_cast<size_t>(n)));
}

// Opens the record's name in another folder; on success the record takes it.
bool OpenIn(uint8_t* record, const char* folder) {
  const std::string saved = Text(record + AF::Folder, kAudioFolderChars);
  SetText(record + AF::Folder, kAudioFolderChars, folder);
  if (OpenAudioFileForRead(record) == 0) return true;
  SetText(record + AF::Folder, kAudioFolderChars, saved.c_str());
  return false;
}

void Remember(SearchContext* context, const uint8_t* record) {
  if (!context) return;
  context->found = 1;
  context->drive = AF16(record, AF::Drive);
  std::snprintf(context->folder, sizeof context->folder, "%s", Text(record + AF::Folder, kAudioFolderChars).c_str());
}

}  // namespace

int32_t OpenAudioFileSearched(uint8_t* record, SearchContext* context) {
  if (!record) return -1;
  const int32_t id = FindAudioFileNumber(record);
  if (Handle h = AudioFileOverview(record)) {
    SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(h);
  }
  record[AF::Found] = 0;
  if (static_cast<int8_t>(record[AF::State]) < 0) return -1;
  // The drive from the folder's letter (A: gives none).
  const char letter = static_cast<char>(std::toupper(record[AF::Folder]));
  SetAF16(record, AF::Drive, letter > 'A' && letter <= 'Z' && record[AF::Folder + 1] == ':' ? letter - 'A' : 0);
  const std::string name = Text(record + AF::Name, kAudioFileNameChars);
  int32_t e = OpenAudioFileForRead(record);
  if (e != 0 && context) {
    FileSpec song{};
    if (context->found && OpenIn(record, context->folder)) {
      e = 0;
    } else if (GetSongFileSpec(&song) && OpenIn(record, song.folder)) {
      e = 0;
      Remember(context, record);
    }
    while (e != 0 && !record[AF::Hidden] && (context->mode == 0 || context->mode == 2 || context->mode == 3 || context->mode == 4)) {
      const bool skipAll = context->mode == 2;
      const int answer = context->mode == 4 ? 2 : AlertFormat(1, skipAll ? "[1][Audio file|\"@\"|not found!| ][Skip All|Locate]"
                                                : "[1][Audio file|\"@\"|not found!| ][Skip|Locate]",
                                     {name.c_str()});
      if (answer != 2) {
        context->mode = skipAll ? -1 : 2;
        break;
      }
      FileSpec chosen{};
      if (AskOpenAudioFile(&chosen, Text(record + AF::Folder, kAudioFolderChars).c_str()) == 0) {
        context->mode = 3;
        break;
      }
      SetText(record + AF::Name, kAudioFileNameChars, chosen.name);
      if (OpenIn(record, chosen.folder)) {
        e = 0;
        context->mode = 3;
        Remember(context, record);
        break;
      }
      AlertFormat(1, "[1][Audio file|\"@\"|not found!| ][Continue]", {chosen.name});
      context->mode = 3;
      break;
    }
  } else if (e != 0) {
    ReportError(e);
  }
  if (e != 0) return -1;
  record = GetAudioFile(id) ? GetAudioFile(id) : record;
  int32_t result = -1;
  if (ReadAudioFileHeader(record, nullptr, kQuietHeaderRead) == 1) {
    const std::string shown = Text(record + AF::Name, kAudioFileNameChars);
    if (AF32(record, AF::Frames) <= 0) {
      AlertFormat(1, "[1][\"@\"|is empty! ][Cancel]", {shown.c_str()});
    } else if (AF16(record, AF::Channels) > 2) {
      AlertBox(1, "[1][Mono/Stereo Conflict!][Cancel]");
    } else {
      record[AF::Found] = 1;
      result = 1;
    }
  }
  CloseAudioFile(record);
  if (result == 1 && !record[AF::Hidden] && AF32(record, AF::FileSize) != 256) {
    FileSpec spec;
    AudioFileSpecOf(&spec, record);
    LoadOverview(record, &spec, nullptr);
  }
  return result;
}

int32_t LocateAudioFile(uint8_t* record) {
  SearchContext context;
  context.mode = 4;
  const int32_t result = OpenAudioFileSearched(record, &context);
  if (result == 1 && gMarkPlayListForRebuild) gMarkPlayListForRebuild();
  return result;
}

void CheckSongAudioFiles() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  song[AudioWindowByte::Audition] &= static_cast<uint8_t>(~0x04);
  RenameWithoutAsking() = false;
  SortFiles(song[AudioWindowByte::SortMode], false);
  PurgeAudioFiles();
  if (const int32_t agreed = AgreeStereoRegions())
    AlertFormat(1, "[1][% unequal stereo|regions corrected!][Ok]", {agreed});
  SearchContext context;
  int32_t changed = 0;
  std::vector<int32_t> ids;
  AudioWalk walk;
  walk.data = &ids;
  ForEachAudioFile(&walk, [](AudioWalk* w) { static_cast<std::vector<int32_t>*>(w->data)->push_back(w->id); });
  for (int32_t id : ids) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    OpenAudioFileSearched(r, &context);
    if ((r = GetAudioFile(id)) && r[AF::Found]) changed += ValidateRegions(r);
  }
  if (changed > 0) AlertFormat(1, "[1][% invalid region(s)|changed!][Ok]", {changed});
}
