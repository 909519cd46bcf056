/*
 * Ties audio file records to files on disk and brings new files into the song.
 * OpenAudioFileSearched tries the record's own folder, then the places in a SearchContext, then
 * the user; the context carries a found folder and the user's last answer from one record to the
 * next. LocateAudioFile wraps that search with checks on a replacement, and CheckSongAudioFiles
 * runs it over the whole song. AddAudioFiles takes each new file through adding, splitting,
 * linking with its other half and the duplicate check, in that order. Ids, not record pointers,
 * are carried across calls that may change the record table.
 */
#include "kestrom/audiofiles/LocateFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/Audition.h"
#include "kestrom/shell/UpdateMessages.h"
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

// A field filled to its last character has no terminating zero, so the length is bounded by `n`.
std::string Text(const uint8_t* p, int n) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
}

// Clearing the whole field first matters because LocateAudioFile compares these fields byte by
// byte; leftovers behind a shorter text would count as a change. A text of `n` or more characters
// is cut and has no terminator.
void SetText(uint8_t* p, int n, const char* s) {
  std::memset(p, 0, static_cast<size_t>(n));
  std::memcpy(p, s, strnlen(s, static_cast<size_t>(n)));
}

// Opens the record's name in another folder; on success the record takes it.
bool OpenIn(uint8_t* record, const char* folder) {
  // Kept so that a failed try leaves the record naming the folder it had.
  const std::string saved = Text(record + AF::Folder, kAudioFolderChars);
  SetText(record + AF::Folder, kAudioFolderChars, folder);
  if (OpenAudioFileForRead(record) == 0) return true;
  SetText(record + AF::Folder, kAudioFolderChars, saved.c_str());
  return false;
}

// The folder kept here is the first one tried for the next record that is not where it says, so
// one answer can serve many files.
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
    // The record lets go of the handle before it is disposed, so it never refers to freed memory.
    SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(h);
  }
  record[AF::Found] = 0;
  // A record with a negative state is refused, but only after its old overview and found mark are
  // gone.
  if (static_cast<int8_t>(record[AF::State]) < 0) return -1;
  // The drive from the folder's letter (A: gives none).
  const char letter = static_cast<char>(std::toupper(record[AF::Folder]));
  SetAF16(record, AF::Drive, letter > 'A' && letter <= 'Z' && record[AF::Folder + 1] == ':' ? letter - 'A' : 0);
  const std::string name = Text(record + AF::Name, kAudioFileNameChars);
  int32_t e = OpenAudioFileForRead(record);
  if (e != 0 && context) {
    FileSpec song{};
    // The remembered folder goes before the song's folder. A hit in the song's folder is
    // remembered in turn.
    if (context->found && OpenIn(record, context->folder)) {
      e = 0;
    } else if (GetSongFileSpec(&song) && OpenIn(record, song.folder)) {
      e = 0;
      Remember(context, record);
    }
    // Each path through the body leaves the loop, so a record raises at most one question. Hidden
    // records and mode -1 raise none; the record then simply counts as not found.
    while (e != 0 && !record[AF::Hidden] && (context->mode == 0 || context->mode == 2 || context->mode == 3 || context->mode == 4)) {
      const bool skipAll = context->mode == 2;
      const int answer = context->mode == 4 ? 2 : AlertFormat(1, skipAll ? "[1][Audio file|\"@\"|not found!| ][Skip All|Locate]"
                                                : "[1][Audio file|\"@\"|not found!| ][Skip|Locate]",
                                     {name.c_str()});
      // The first Skip sets mode 2, so the next missing file offers Skip All. Choosing that sets
      // -1 and ends the questions for this context. A Locate in between sets mode 3, which brings
      // back the plain Skip.
      if (answer != 2) {
        context->mode = skipAll ? -1 : 2;
        break;
      }
      FileSpec chosen{};
      if (AskOpenAudioFile(&chosen, Text(record + AF::Folder, kAudioFolderChars).c_str()) == 0) {
        context->mode = 3;
        break;
      }
      // OpenIn changes just the folder, so the chosen name has to be in the record before the
      // call.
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
  // Looked up again by id, since the search and its dialogs lie between; the old pointer serves
  // only when the id gives no record.
  record = GetAudioFile(id) ? GetAudioFile(id) : record;
  int32_t result = -1;
  // Opening is not enough: the record becomes usable only with a readable header, at least one
  // frame and no more than two channels. In all other cases `result` stays -1 and the file is
  // still closed below.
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
    // Runs after the header was read, because the overview is sized and checked by the frame count
    // found there.
    LoadOverview(record, &spec, nullptr);
  }
  return result;
}

namespace {
// Another record of the song with the record's name and folder (letter case
// ignored) that is not marked for removal; -1 when none.
int32_t OtherRecordOfSameFile(int32_t id);
}  // namespace

int32_t LocateAudioFile(uint8_t* record) {
  const int32_t id = FindAudioFileNumber(record);
  // What the record names before: a file chosen in its place must fit it.
  uint8_t before[AF::Overview - AF::Name];
  std::memcpy(before, record + AF::Name, sizeof before);
  const int16_t drive = AF16(record, AF::Drive);
  const int32_t frames = AF32(record, AF::Frames);
  const int16_t channels = AF16(record, AF::Channels);
  SearchContext context;
  // Mode 4 skips the question and goes straight to the file dialog, though only once the known
  // places have failed.
  context.mode = 4;
  int32_t result = OpenAudioFileSearched(record, &context);
  record = id >= 0 && GetAudioFile(id) ? GetAudioFile(id) : record;
  // Only the bytes before the type field are compared. If they are unchanged, the expected file
  // itself was found and the checks on a replacement do not apply.
  const bool replaced = std::memcmp(before, record + AF::Name, AF::Type - AF::Name) != 0;
  if (result == 1 && replaced && id >= 0) {
    const std::string chosen = Text(record + AF::Name, kAudioFileNameChars);
    bool refused = false;
    // A duplicate or a different channel count is refused outright; a shorter file is put to the
    // user. With 100000 frames before, a file of 90000 asks and one of 120000 passes silently. A
    // former count of 0 means nothing is known to compare with.
    if (OtherRecordOfSameFile(id) >= 0) {
      AlertFormat(1, "[1][\"@\"|is already included!| ][Cancel]", {chosen.c_str()});
      refused = true;
    } else if (channels > 0 && AF16(record, AF::Channels) != channels) {
      AlertBox(1, "[1][Mono/Stereo Conflict!][Cancel]");
      refused = true;
    } else if (frames > 0 && AF32(record, AF::Frames) < frames) {
      refused = AlertFormat(1, "[2][\"@\"|has smaller size!|Use anyway?| ][Cancel|Use]", {chosen.c_str()}) != 2;
    }
    if (refused) {
      // The record names its file as before, still missing.
      record = GetAudioFile(id);
      // This overview was loaded for the refused file, so it goes before the former fields come
      // back.
      if (Handle h = AudioFileOverview(record)) {
        SetAudioFileOverview(record, nullptr, 0);
        DisposeHandle(h);
      }
      std::memcpy(record + AF::Name, before, sizeof before);
      SetAF16(record, AF::Drive, drive);
      record[AF::Found] = 0;
      result = -1;
    } else {
      // The accepted file may differ in length, so the regions are checked against it.
      ValidateRegions(record);
    }
  }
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
  // One context for the whole song: a folder found for one file helps the next, and Skip All holds
  // to the end.
  SearchContext context;
  int32_t changed = 0;
  // Ids are collected first, so that the dialogs and record changes of the search do not happen
  // inside the walk.
  std::vector<int32_t> ids;
  AudioWalk walk;
  walk.data = &ids;
  ForEachAudioFile(&walk, [](AudioWalk* w) { static_cast<std::vector<int32_t>*>(w->data)->push_back(w->id); });
  for (int32_t id : ids) {
    uint8_t* r = GetAudioFile(id);
    if (!r) continue;
    OpenAudioFileSearched(r, &context);
    // Regions of a file that was not found stay as they are, since no length has been read to hold
    // them against.
    if ((r = GetAudioFile(id)) && r[AF::Found]) changed += ValidateRegions(r);
  }
  if (changed > 0) AlertFormat(1, "[1][% invalid region(s)|changed!][Ok]", {changed});
}

// ---- Adding files -----------------------------------------------------------------------

namespace {
int32_t OtherRecordOfSameFile(int32_t id) {
  const uint8_t* r = GetAudioFile(id);
  if (!r) return -1;
  const std::string name = Text(r + AF::Name, kAudioFileNameChars), folder = Text(r + AF::Folder, kAudioFolderChars);
  // Record ids advance in steps of 4.
  for (int32_t other = 0; other < AudioFileCount(); other += 4) {
    const uint8_t* o = GetAudioFile(other);
    // A state of -1 still counts as a record of the song; only lower values are passed over.
    if (!o || other == id || static_cast<int8_t>(o[AF::State]) < -1) continue;
    if (strcasecmp(Text(o + AF::Name, kAudioFileNameChars).c_str(), name.c_str()) != 0 ||
        strcasecmp(Text(o + AF::Folder, kAudioFolderChars).c_str(), folder.c_str()) != 0)
      continue;
    return other;
  }
  return -1;
}
}  // namespace

int32_t FindSameAudioFile(int32_t id) {
  const int32_t other = OtherRecordOfSameFile(id);
  // Showing the existing record by selecting it is part of the result, so callers that only want
  // to know use OtherRecordOfSameFile.
  if (other >= 0) SelectOneAudio(other, -1);
  return other;
}

namespace {

// The other half of a file named with a split extension, added and linked
// when it exists with as many frames; its id, or -1.
int32_t AddPartnerOf(int32_t id, const FileSpec& spec) {
  char name[kFileSpecField];
  // Worked on as a copy: the match cuts the split extension from it, and the bare name is used
  // below for the other file and for the regions.
  std::snprintf(name, sizeof name, "%s", spec.name);
  const int side = MatchSplitExtension(name, kSplitCut);
  if (side < 0) return -1;
  FileSpec other = spec;
  // Split extensions come in pairs of an even and an odd index, so flipping the lowest bit gives
  // the counterpart: 2 becomes 3, and 3 becomes 2.
  std::snprintf(other.name, sizeof other.name, "%s%s", name, SplitExtension(nullptr, side ^ 1, nullptr));
  FileRef ref = 0;
  // Tried by opening first, so a file without a counterpart adds no record and raises no error
  // here.
  if (FSpOpenRead(&other, &ref) != 0) return -1;
  FSClose(ref);
  const int32_t partner = AddAudioFileToSong(&other);
  if (partner < 0) return -1;
  // Both pointers are fetched after the add, so neither dates from before the table grew.
  uint8_t* r = GetAudioFile(id);
  uint8_t* p = GetAudioFile(partner);
  // Halves of different length are not linked; the record just added for the second one is removed
  // again.
  if (AF32(p, AF::Frames) != AF32(r, AF::Frames)) {
    DeleteAudioFileRec(p, partner);
    return -1;
  }
  // Linked: the left file on side 0 with the lower order; both region 0
  // names without the split extension.
  const int32_t left = side & 1 ? partner : id, right = side & 1 ? id : partner;
  // A partner is stored as its id plus 4, so file id 0 is stored as 4 and differs from an empty
  // field.
  SetAF32(GetAudioFile(left), AF::Partner, right + 4);
  SetAF32(GetAudioFile(right), AF::Partner, left + 4);
  GetAudioFile(left)[AF::Side] = 0;
  GetAudioFile(right)[AF::Side] = 1;
  const uint16_t lo = Get16(GetAudioFile(left) + AF::Order), ro = Get16(GetAudioFile(right) + AF::Order);
  // The two order values are exchanged, not renumbered: left 7 and right 5 become left 5 and right
  // 7, and other files keep their places.
  if (lo > ro) {
    Put16(GetAudioFile(left) + AF::Order, ro);
    Put16(GetAudioFile(right) + AF::Order, lo);
  }
  for (int32_t each : {left, right}) {
    uint8_t* g = RegionOf(GetAudioFile(each), 0);
    SetText(g + RegionField::Name, kRegionNameChars, name);
  }
  return partner;
}

bool FileExists(const FileSpec& spec) {
  FileRef ref = 0;
  if (FSpOpenRead(&spec, &ref) != 0) return false;
  FSClose(ref);
  return true;
}

// Whether some active device cannot stream interleaved stereo files.
bool SomeDeviceNeedsSplitFiles() {
  // Without an active device nothing calls for split files, and stereo files are taken as they
  // are.
  if (ActiveDeviceCount() == 0) return false;
  for (AudioDevice* d = FirstActiveDevice(); d; d = d->next)
    if (!(d->featureFlags & kFeatureInterleaved)) return true;
  return false;
}

// A newly added interleaved stereo file that an active device cannot play
// becomes its split pair: the existing halves when both are there, else the
// user converts it, loads it as it is or aborts. The record to go on with
// (`chosen` then names its file), or -1 when the file is not added.
int32_t SplitWhenNeeded(int32_t id, FileSpec* chosen) {
  uint8_t* r = GetAudioFile(id);
  if (!r || AF16(r, AF::Channels) != 2 || !SomeDeviceNeedsSplitFiles()) return id;
  FileSpec left = *chosen, right = *chosen;
  MakeSplitNames(&left, &right);
  // Halves already on disk are used without asking and without writing them anew.
  if (!FileExists(left) || !FileExists(right)) {
    const std::string shown = Text(r + AF::Name, kAudioFileNameChars);
    const int answer = AlertFormat(
        1, "[1][\"@\"|is a stereo audio file.|Has to be converted into|2 separate mono audio files.][Abort|Load&|Convert&]",
        {shown.c_str(), "", ""});
    // Load keeps the interleaved file and its record.
    if (answer == 2) return id;
    bool split = false;
    if (answer == 3 && OpenAudioFileForRead(GetAudioFile(id)) == 0) {
      split = SplitStereoFile(GetAudioFile(id), &left, &right) == 1;
      CloseAudioFile(GetAudioFile(id));
    }
    // Abort, a file that cannot be opened and a failed split all end here, and the record added a
    // moment ago is removed.
    if (!split) {
      DeleteAudioFileRec(GetAudioFile(id), id);
      return -1;
    }
  }
  // The stereo record gives way to the left half; AddAudioFiles then finds the right one through
  // AddPartnerOf.
  DeleteAudioFileRec(GetAudioFile(id), id);
  *chosen = left;
  return AddAudioFileToSong(&left);
}

}  // namespace

int32_t AddAudioFiles(const FileSpec* spec, bool post, int32_t* region) {
  if (region) *region = -1;
  if (!CurrentSong() || AudioRecordingRuns()) return -1;
  PurgeAudioFiles();
  int32_t last = -1;
  for (;;) {
    FileSpec chosen{};
    if (spec) chosen = *spec;
    else if (AskOpenAudioFile(&chosen, nullptr) == 0) break;
    int32_t id = AddAudioFileToSong(&chosen);
    // Splitting comes before the search for a partner, because it may exchange both the id and the
    // name in `chosen`.
    if (id >= 0) id = SplitWhenNeeded(id, &chosen);
    if (id >= 0) {
      const int32_t partner = AddPartnerOf(id, chosen);
      const int32_t same = FindSameAudioFile(id);
      // The second search is skipped when the first has a hit, as it would move the selection away
      // from the record found.
      const int32_t samePartner = partner >= 0 && same < 0 ? FindSameAudioFile(partner) : -1;
      if (same >= 0 || samePartner >= 0) {
        // The song has the file (or its other half) already: the new
        // records go again (the later one first, so that ids stay).
        if (partner >= 0) DeleteAudioFileRec(GetAudioFile(partner), partner);
        DeleteAudioFileRec(GetAudioFile(id), id);
        // When only the other half was known, `same` is -1 and nothing is reported or placed for
        // this file.
        id = same;
        if (id >= 0 && region) {
          *region = AddRegion(id, 0, true);
          if (uint8_t* g = *region >= 0 ? GetRegionAt(id, *region) : nullptr) {
            // The new region is stretched over the whole file, with its anchor at the start.
            SetAF32(g, RegionField::Start, 0);
            SetAF32(g, RegionField::Length, AF32(GetAudioFile(id), AF::Frames));
            SetAF32(g, RegionField::Anchor, 0);
          }
        }
      } else {
        if (region) *region = 0;
        // Sorting goes before selecting and scrolling, so the row shown is the final one.
        SortFiles(CurrentSong()[AudioWindowByte::SortMode], false);
        SelectOneAudio(id, -1);
        // Selecting one file alone clears the others, so the partner is marked afterwards.
        if (partner >= 0) GetAudioFile(partner)[AF::State] = 1;
      }
      if (id >= 0) {
        ScrollToRow(id, -1, false);
        if (post) updates::PostUpdateMessage(134, nullptr, id, 0, nullptr, nullptr, 0);
        updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, 0x2000);
        last = id;
      }
    }
    // A given file is handled once; without one the loop runs until the dialog is cancelled, and a
    // file that failed does not end it.
    if (spec) break;
  }
  return last;
}
