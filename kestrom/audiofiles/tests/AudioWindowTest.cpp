// The audio window's list and commands (rows, sorting, selection, removal
// and its undo, renaming pairs and their regions, the alerts) and the
// region arithmetic of splits, trims and edits of a file's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFileSwitch.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/Audition.h"
#include "kestrom/audiofiles/AudioCalibration.h"
#include "kestrom/audio/AudioTime.h"

#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/Files.h"
#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/audiofiles/RegionUndo.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

class AudioWindowTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    folder_ = host::test::MakeTempFolder("audiowindow");
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    SongTest::TearDown();
  }
  // A found mono record in the list after the ones made before.
  int32_t Make(const char* name, int32_t frames = 1000, const std::vector<const char*>& regions = {}) {
    const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    uint8_t* r = GetAudioFile(id);
    std::strcpy(reinterpret_cast<char*>(r + AF::Name), name);
    std::string folder = folder_ + "/";
    std::strcpy(reinterpret_cast<char*>(r + AF::Folder), folder.c_str());
    r[AF::Found] = 1;
    SetAF32(r, AF::Frames, frames);
    SetAF16(r, AF::Channels, 1);
    SetAF16(r, AF::Bits, 16);
    SetAF32(RegionOf(r, 0), RF::Length, frames);
    SetAF16(r, AF::Next, -1);
    if (last_ < 0) SetAF16(Song(), SongField::Word372, static_cast<int16_t>(id));
    else SetAF16(GetAudioFile(last_), AF::Next, static_cast<int16_t>(id));
    last_ = id;
    for (size_t i = 0; i < regions.size(); ++i) {
      const int32_t g = i == 0 ? 0 : AddRegion(id, 0, false);
      std::strcpy(reinterpret_cast<char*>(GetRegionAt(id, g) + RF::Name), regions[i]);
    }
    return id;
  }
  void Link(int32_t left, int32_t right) {
    SetAF32(GetAudioFile(left), AF::Partner, right + 4);
    SetAF32(GetAudioFile(right), AF::Partner, left + 4);
    GetAudioFile(left)[AF::Side] = 0;
    GetAudioFile(right)[AF::Side] = 1;
  }
  std::string Name(int32_t id) { return reinterpret_cast<char*>(GetAudioFile(id) + AF::Name); }
  std::string RegionName(int32_t id, int32_t i) { return reinterpret_cast<char*>(GetRegionAt(id, i) + RF::Name); }
  std::vector<std::string> Order() {
    std::vector<std::string> out;
    for (const AudioRow& r : AudioWindowRows(13, 11, 0))
      if (r.region < 0) out.push_back(Name(r.id));
    return out;
  }
  int8_t State(int32_t id, int32_t region = -1) {
    return static_cast<int8_t>(region < 0 ? GetAudioFile(id)[AF::State] : GetRegionAt(id, region)[RF::State]);
  }
  std::string folder_;
  int32_t last_ = -1;
};

TEST_F(AudioWindowTest, RowsFollowTheFontsZoomAndShownRegions) {
  const int32_t a = Make("a.wav", 1000, {"a", "a.1", "a.2"});
  Make("b.wav");
  GetAudioFile(a)[AF::Flags] |= 0x01;
  GetRegionAt(a, 1)[RF::State] = static_cast<uint8_t>(-2);  // marked: not shown
  struct Case {
    uint8_t columns;
    int vZoom;
    std::vector<std::pair<int, int>> rows;  // (top, height)
  };
  const Case cases[] = {
      {0x80, 0, {{0, 31}, {31, 13}, {44, 13}, {59, 31}}},
      {0x8A, 0, {{0, 41}, {41, 13}, {54, 13}, {69, 41}}},
      {0x80, 3, {{0, 37}, {37, 13}, {50, 13}, {65, 37}}},
  };
  for (const Case& c : cases) {
    Song()[AudioWindowByte::Columns] = c.columns;
    std::vector<std::pair<int, int>> got;
    for (const AudioRow& r : AudioWindowRows(13, 11, c.vZoom)) got.push_back({r.top, r.height});
    EXPECT_EQ(got, c.rows) << int(c.columns) << " zoom " << c.vZoom;
  }
}

TEST_F(AudioWindowTest, FilesSortByNameSizeAndDrive) {
  Make("b.wav", 500);
  const int32_t l = Make("Take.wal", 900);
  const int32_t r = Make("Take.war", 900);
  Link(l, r);
  Make("A.wav", 100);
  struct Case {
    int mode;
    std::vector<std::string> order;
  };
  // Size: the larger first, the left half of a pair before the right one.
  const Case cases[] = {{1, {"A.wav", "b.wav", "Take.wal", "Take.war"}},
                        {2, {"Take.wal", "Take.war", "b.wav", "A.wav"}},
                        {0, {"b.wav", "Take.wal", "Take.war", "A.wav"}}};
  for (const Case& c : cases) {
    SortFiles(c.mode, false);
    EXPECT_EQ(Order(), c.order) << c.mode;
    EXPECT_EQ(Song()[AudioWindowByte::SortMode], c.mode);
  }
  // Swapped halves still put the left one first.
  SortFiles(2, false);
  std::swap(GetAudioFile(l)[AF::Side], GetAudioFile(r)[AF::Side]);
  SortFiles(2, false);
  EXPECT_EQ(Order(), (std::vector<std::string>{"Take.war", "Take.wal", "b.wav", "A.wav"}));
}

TEST_F(AudioWindowTest, CommandsWithoutASelectionAlert) {
  Make("a.wav");
  for (int32_t (*command)(int) : {AudioRefreshOverviewsCommand, AudioCopyCommand, AudioSortRegionsCommand,
                                  AudioAddRegionCommand}) {
    command(0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][No audio file selected!][Ok]"});
  }
  // Asked whether they are enabled, they answer without alerts.
  EXPECT_EQ(AudioCopyCommand(0x100), 0);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioWindowTest, CutOfAPairsRegionMarksBothAndUndoBringsThemBack) {
  const int32_t l = Make("Take.wal", 1000, {"Take", "Take.1"});
  const int32_t r = Make("Take.war", 1000, {"Take", "Take.1"});
  Link(l, r);
  SelectOneAudio(l, 1);
  EXPECT_EQ(State(l, 1), 1);
  AudioCutCommand(0);
  EXPECT_EQ(State(l, 1), -2);
  EXPECT_EQ(State(r, 1), -2);
  EXPECT_EQ(State(l, 0), 0);
  EXPECT_EQ(State(l), 0);
  AudioUndoCommand(0);
  EXPECT_EQ(State(l, 1), 1);
  EXPECT_EQ(State(r, 1), 1);
  // A selected file goes with its partner and every region.
  SelectOneAudio(l, -1);
  AudioCutCommand(0);
  EXPECT_EQ(State(l), -2);
  EXPECT_EQ(State(r), -2);
  EXPECT_EQ(State(r, 0), -2);
  // Undo brings back the files with every region; nothing marked is left.
  EXPECT_EQ(AudioUndoCommand(0), 1);
  for (int32_t id : {l, r}) {
    EXPECT_EQ(State(id), 1);
    EXPECT_EQ(State(id, 0), 1);
    EXPECT_EQ(State(id, 1), 1);
  }
  EXPECT_FALSE(RestoreRemovedAudio());
  SelectOneAudio(l, -1);
  AudioCutCommand(0);
  // The next command purges what is marked.
  AudioClearCommand(0);
  EXPECT_EQ(GetAudioFile(l), nullptr);
  EXPECT_EQ(GetAudioFile(r), nullptr);
}

TEST_F(AudioWindowTest, SelectionModesAndRegionSortByName) {
  const int32_t a = Make("a.wav", 1000, {"B", "a", "C"});
  Put16(GetRegionAt(a, 0) + RF::Uses, 1);
  AudioSelectCommand(2);  // unused
  EXPECT_EQ(State(a, 0), 0);
  EXPECT_EQ(State(a, 1), 1);
  EXPECT_EQ(State(a, 2), 1);
  EXPECT_EQ(State(a), 0);
  // Used: the used region, and its file with it; Unused on a file whose
  // regions are all unused: the file too; All: every file and region.
  const int32_t b = Make("b.wav", 1000, {"b", "b.1"});
  struct Case {
    int mode;
    std::string states;  // a, a:0..2, b, b:0..1
  } cases[] = {{1, "1100000"}, {2, "0011111"}, {0, "1111111"}};
  for (const Case& c : cases) {
    AudioSelectCommand(c.mode);
    std::string got;
    for (int8_t s : {State(a), State(a, 0), State(a, 1), State(a, 2), State(b), State(b, 0), State(b, 1)})
      got += s == 1 ? '1' : '0';
    EXPECT_EQ(got, c.states) << c.mode;
  }
  SelectOneAudio(a, -1);
  SortRegions(2);
  EXPECT_EQ(RegionName(a, 0), "a");
  EXPECT_EQ(RegionName(a, 1), "B");
  EXPECT_EQ(RegionName(a, 2), "C");
}

TEST_F(AudioWindowTest, RenamingAPairRenamesBothFilesTheirOverviewsAndRegions) {
  for (const char* f : {"Take.wal", "Take.war", "Take.ovl", "Take.ovr"}) host::test::WriteWholeFile(folder_ + "/" + f, f);
  const int32_t l = Make("Take.wal", 1000, {"Take.1", "Take.2", "Other"});
  const int32_t r = Make("Take.war", 1000, {"Take.1", "Take.2", "Other"});
  Link(l, r);
  ASSERT_EQ(RenameAudioFile(l, "Vox"), 0);
  EXPECT_EQ(Name(l), "Vox.wal");
  EXPECT_EQ(Name(r), "Vox.war");
  for (int32_t id : {l, r}) {
    EXPECT_EQ(RegionName(id, 0), "Vox.1");
    EXPECT_EQ(RegionName(id, 1), "Vox.2");
    EXPECT_EQ(RegionName(id, 2), "Other");
  }
  for (const char* f : {"Vox.wal", "Vox.war", "Vox.ovl", "Vox.ovr"})
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + f)) << f;
  EXPECT_EQ(host::test::ReadWholeFile(folder_ + "/Vox.war"), "Take.war");
  // Undo gives the old names back.
  AudioUndoCommand(0);
  EXPECT_EQ(Name(l), "Take.wal");
  EXPECT_EQ(RegionName(r, 1), "Take.2");
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/Take.war"));
  // A single file keeps the part after its first dot; a failed rename
  // leaves the record as it was.
  host::test::WriteWholeFile(folder_ + "/Solo.wav");
  const int32_t s = Make("Solo.wav", 1000, {"Solo"});
  EXPECT_EQ(RenameAudioFile(s, "Lead"), 0);
  EXPECT_EQ(Name(s), "Lead.wav");
  EXPECT_EQ(RegionName(s, 0), "Lead");
  std::filesystem::remove(folder_ + "/Lead.wav");
  Alerts();
  EXPECT_NE(RenameAudioFile(s, "Gone"), 0);
  EXPECT_EQ(Name(s), "Lead.wav");
  EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(AudioWindowTest, MissingFilesAskSkipThenSkipAllThenNothing) {
  const int32_t a = Make("one.wav"), b = Make("two.wav"), c = Make("three.wav");
  SearchContext context;
  answers_ = {1, 1};  // Skip, then Skip All
  for (int32_t id : {a, b, c}) EXPECT_EQ(OpenAudioFileSearched(GetAudioFile(id), &context), -1);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Audio file|\"one.wav\"|not found!| ][Skip|Locate]",
                                                "[1][Audio file|\"two.wav\"|not found!| ][Skip All|Locate]"}));
  EXPECT_EQ(context.mode, -1);
  for (int32_t id : {a, b, c}) EXPECT_EQ(GetAudioFile(id)[AF::Found], 0);
  // A hidden record is not asked about.
  GetAudioFile(a)[AF::Hidden] = 1;
  SearchContext fresh;
  EXPECT_EQ(OpenAudioFileSearched(GetAudioFile(a), &fresh), -1);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioWindowTest, AFileFoundElsewhereLeadsTheNextSearchThere) {
  const std::string other = folder_ + "/moved/";
  std::filesystem::create_directories(other);
  // A small valid WAV of 300 frames in the other folder.
  std::string wav = "RIFF";
  auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + 600);
  wav += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
  wav += "data";
  u32(600);
  wav += std::string(600, '\0');
  host::test::WriteWholeFile(other + "b.wav", wav);
  host::test::WriteWholeFile(folder_ + "/empty.wav", wav.substr(0, 40) + std::string(4, '\0'));
  const int32_t b = Make("b.wav", 300);
  SearchContext context;
  context.found = 1;
  std::snprintf(context.folder, sizeof context.folder, "%s", other.c_str());
  EXPECT_EQ(OpenAudioFileSearched(GetAudioFile(b), &context), 1);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(GetAudioFile(b)[AF::Found], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(GetAudioFile(b) + AF::Folder)), other);
  EXPECT_EQ(AF32(GetAudioFile(b), AF::Frames), 300);
  // An empty file is refused with its message.
  const int32_t e = Make("empty.wav", 0);
  EXPECT_EQ(OpenAudioFileSearched(GetAudioFile(e), &context), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][\"empty.wav\"|is empty! ][Cancel]"});
}

// A mono 16-bit WAV of `frames` frames whose samples count up.
std::string Wav(int frames) {
  std::string wav = "RIFF";
  auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + 2 * frames);
  wav += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
  wav += "data";
  u32(2 * frames);
  for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(i * 37));
  return wav;
}

// The files let go while the engine is switched and taken back: only the
// files that were open are opened again; a file that shrank meanwhile gets
// its new size and frames and its region is brought inside it; every
// record's streams are marked for reopening.
TEST_F(AudioWindowTest, FilesClosedForASwitchOpenAgainWithTheSizeTheyHaveNow) {
  struct File {
    const char* name;
    int frames, framesAfter;  // on disk before the switch and after it
    bool open;
  };
  const File files[] = {{"Same.wav", 100, 100, true}, {"Cut.wav", 1000, 400, true}, {"Shut.wav", 100, 100, false}};
  std::vector<int32_t> ids;
  for (const File& f : files) {
    host::test::WriteWholeFile(folder_ + "/" + f.name, Wav(f.frames));
    ids.push_back(Make(f.name, f.frames));
    uint8_t* r = GetAudioFile(ids.back());
    SetAF32(r, AF::FileSize, 44 + 2 * f.frames);
    SetAF32(r, AF::DataOffset, 44);
    if (f.open) {
      ASSERT_EQ(OpenAudioFileForRead(r), 0) << f.name;
    }
  }
  EXPECT_EQ(CloseAllAudioFiles(), 2);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(AF16(GetAudioFile(ids[i]), AF::FileRef), 0) << files[i].name;
    EXPECT_EQ((GetAudioFile(ids[i])[AF::Flags] & kClosedForSwitch) != 0, files[i].open) << files[i].name;
    host::test::WriteWholeFile(folder_ + "/" + files[i].name, Wav(files[i].framesAfter));
  }
  StreamReopenPending() = false;
  EXPECT_EQ(ReopenAllAudioFiles(), 1);  // Cut.wav's region
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    uint8_t* r = GetAudioFile(ids[i]);
    EXPECT_EQ(AF16(r, AF::FileRef) != 0, files[i].open);
    EXPECT_EQ(r[AF::Flags] & kClosedForSwitch, 0);
    EXPECT_NE(r[AF::Flags] & kReopenStreams, 0);
    const int frames = files[i].open ? files[i].framesAfter : files[i].frames;
    EXPECT_EQ(AF32(r, AF::Frames), frames);
    EXPECT_EQ(AF32(r, AF::FileSize), 44 + 2 * frames);
    EXPECT_EQ(AF32(RegionOf(r, 0), RF::Length), frames);
    if (files[i].open) {
      // Opened for writing again (the sample editor writes through it).
      const char sample[2] = {1, 2};
      EXPECT_EQ(FSWriteAt(static_cast<FileRef>(AF16(r, AF::FileRef)), sample, 44, 2), 0);
    }
    CloseAudioFile(r);
  }
  EXPECT_TRUE(StreamReopenPending());
}

// A region's name edited in place: the region, and the same region of the
// other half of a pair, take it (at most 30 characters); the other regions
// keep theirs; 1032 with 256 tells the windows.
TEST_F(AudioWindowTest, ARenamedRegionNamesThePartnersRegionToo) {
  struct Case {
    const char* name;
    bool pair;
    const char* typed;
    const char* stored;
  };
  const std::string longName(40, 'x'), cut(30, 'x');
  const Case cases[] = {
      {"a single file", false, "Chorus", "Chorus"},
      {"a pair", true, "Chorus", "Chorus"},
      {"a long name is cut", false, longName.c_str(), cut.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    last_ = -1;
    for (int32_t id = AudioFileCount() - 4; id >= 0; id -= 4)
      if (GetAudioFile(id)) DeleteAudioFileRec(GetAudioFile(id), id);
    const int32_t left = Make("Vox.wal", 1000, {"Vox", "Vox.1"});
    const int32_t right = Make("Vox.war", 1000, {"Vox", "Vox.1"});
    if (c.pair) Link(left, right);
    int before = 0;
    updates::PostedMessages(&before);
    RenameRegion(left, 1, c.typed);
    EXPECT_EQ(RegionName(left, 1), std::string(c.stored));
    EXPECT_EQ(RegionName(left, 0), "Vox");
    EXPECT_EQ(RegionName(right, 1), c.pair ? std::string(c.stored) : std::string("Vox.1"));
    EXPECT_EQ(RegionName(right, 0), "Vox");
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    ASSERT_EQ(count - before, 1);
    EXPECT_EQ(m[count - 1].code, 1032);
    EXPECT_EQ(m[count - 1].extra, 256);
  }
}

TEST_F(AudioWindowTest, CopiesAndMovesLeaveTheOriginalWholeWhenTheyFail) {
  const std::string src = folder_ + "/take.wav";
  host::test::WriteWholeFile(src, Wav(400));
  host::test::WriteWholeFile(folder_ + "/take.ovm", "overview");
  host::test::WriteWholeFile(folder_ + "/kept.wav", "another file");
  std::filesystem::create_directories(folder_ + "/to");
  const int32_t id = Make("take.wav", 400);
  struct Case {
    const char* target;  // under the test folder
    bool move;
    int32_t result;      // 0 or nonzero
    const char* alert;   // the reason given, or "" when none
  };
  const Case cases[] = {
      {"/kept.wav", false, 1, "[1][\"take\"|could not be copied:|A file of that name exists there.|The file stays as it was.][Cancel]"},
      {"/nowhere/take.wav", false, 1, "[1][\"take\"|could not be copied:|The folder was not found.|The file stays as it was.][Cancel]"},
      {"/take.wav", false, 1, "[1][\"take\"|can not be copied onto itself.][Cancel]"},
      {"/to/copy.wav", false, 0, ""},
      {"/kept.wav", true, 1, "[1][\"take\"|could not be moved:|A file of that name exists there.|The file stays where it was.][Cancel]"},
      {"/to/moved.wav", true, 0, ""},
  };
  const std::string bytes = host::test::ReadWholeFile(src);
  std::string at = src;
  for (const Case& c : cases) {
    const std::string target = folder_ + c.target;
    const int32_t r = CopyAudioFileTo(id, target.c_str(), c.move);
    EXPECT_EQ(r != 0, c.result != 0) << c.target;
    const std::vector<std::string> alerts = Alerts();
    if (*c.alert) EXPECT_EQ(alerts, std::vector<std::string>{c.alert}) << c.target;
    else EXPECT_TRUE(alerts.empty()) << c.target;
    if (r == 0) {
      EXPECT_EQ(host::test::ReadWholeFile(target), bytes) << c.target;
      if (c.move) at = target;
    }
    // Whatever failed, the file the record names is whole, and the other file kept.
    EXPECT_EQ(host::test::ReadWholeFile(at), bytes) << c.target;
    EXPECT_EQ(host::test::ReadWholeFile(folder_ + "/kept.wav"), "another file") << c.target;
  }
  // The copy left the record where it was; the move took it and the overview along.
  EXPECT_FALSE(std::filesystem::exists(src));
  EXPECT_EQ(Name(id), "moved.wav");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(GetAudioFile(id) + AF::Folder)), folder_ + "/to/");
  EXPECT_EQ(host::test::ReadWholeFile(folder_ + "/to/moved.ovm"), "overview");
  EXPECT_EQ(host::test::ReadWholeFile(folder_ + "/to/copy.ovm"), "overview");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/nowhere"));
}

TEST_F(AudioWindowTest, DeletingFilesAsksForPartnersAndLeavesMissingFiles) {
  for (const char* f : {"Take.wal", "Take.war", "Take.ovl", "solo.wav"}) host::test::WriteWholeFile(folder_ + "/" + f, f);
  const int32_t l = Make("Take.wal"), r = Make("Take.war"), s = Make("solo.wav"), gone = Make("gone.wav");
  Link(l, r);
  GetAudioFile(gone)[AF::Found] = 0;
  struct Step {
    std::vector<int> answers;
    int32_t deleted;
    std::vector<std::string> alerts;
  };
  const std::string linked = "[1][Linked Audiofiles (L) and (R)|can not be deleted as|single files.|Do you want to process|all linked files?][Cancel|OK]";
  const auto ask = [](int n) {
    return "[1][" + std::to_string(n) + " selected audio file(s)|to delete from Disk.|Can't UNDO this operation!|Keep in mind other songs|may also use these file(s)!][Cancel|Delete]";
  };
  const Step steps[] = {
      {{1}, 0, {linked}},                 // Cancel: nothing goes
      {{2, 1}, 0, {linked, ask(2)}},      // OK, then Cancel at the delete question
      {{2, 2}, 2, {linked, ask(2)}},      // OK, Delete: both halves
  };
  for (const Step& step : steps) {
    SelectOneAudio(l, -1);
    answers_.assign(step.answers.begin(), step.answers.end());
    EXPECT_EQ(DeleteSelectedFiles(true), step.deleted);
    EXPECT_EQ(Alerts(), step.alerts);
  }
  EXPECT_EQ(GetAudioFile(l), nullptr);
  EXPECT_EQ(GetAudioFile(r), nullptr);
  for (const char* f : {"Take.wal", "Take.war", "Take.ovl"}) EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + f)) << f;
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/solo.wav"));
  // A missing file stays in the list; nothing to delete is said.
  SelectOneAudio(gone, -1);
  EXPECT_EQ(DeleteSelectedFiles(true), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][No audio file selected!][Ok]"});
  EXPECT_NE(GetAudioFile(gone), nullptr);
  EXPECT_NE(GetAudioFile(s), nullptr);
}

TEST_F(AudioWindowTest, TheItemsThatNeedTheDriversWaitForTheirLaunch) {
  using Handler = int32_t (*)(int);
  const Handler items[] = {AudioRecordPathCommand, AudioDeleteFilesCommand, AudioCopyFilesCommand,
                           AudioMoveFilesCommand};
  EnableAudioFileItems(false);
  for (Handler h : items) EXPECT_EQ(h(0x100), 0);
  EnableAudioFileItems();
  for (Handler h : items) EXPECT_EQ(h(0x100), 1);
  // The other items of the menu never waited.
  EXPECT_EQ(AudioAddRegionCommand(0x100), 1);
}

TEST_F(AudioWindowTest, AStereoFileADeviceCannotPlayIsOfferedAsASplitPair) {
  const char* kQuestion =
      "[1][\"Duo.wav\"|is a stereo audio file.|Has to be converted into|2 separate mono audio files.][Abort|Load|Convert]";
  struct Case {
    const char* name;
    bool interleavedDevice;  // the active device plays interleaved files
    bool halvesThere;        // Duo.wal and Duo.war exist already
    int answer;              // 1 Abort, 2 Load, 3 Convert
    bool asked;
    std::string records;     // the song's records afterwards: name/channels, the pair linked "+"
  };
  const Case cases[] = {
      {"a device that plays interleaved files", true, false, 0, false, "Duo.wav/2"},
      {"Load keeps the interleaved file", false, false, 2, true, "Duo.wav/2"},
      {"Convert makes and adds the pair", false, false, 3, true, "Duo.wal/1+Duo.war/1"},
      {"Abort adds nothing", false, false, 1, true, ""},
      {"both halves there already: no question", false, true, 0, false, "Duo.wal/1+Duo.war/1"},
  };
  AudioDevice* d = GetAudioDevice(kKindPcAv);
  ASSERT_NE(d, nullptr);
  const AudioDevice saved = *d;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sub = folder_ + "/" + std::to_string(n++);
    std::filesystem::create_directory(sub);
    ASSERT_EQ(std::system(("sox -D -n -r 44100 -b 16 -c 2 " + sub + "/Duo.wav synth 0.1 sine 440 sine 660 2>/dev/null").c_str()), 0);
    for (const char* half : {"Duo.wal", "Duo.war"}) {
      if (!c.halvesThere) continue;
      ASSERT_EQ(std::system(("sox -D -n -r 44100 -b 16 -c 1 -t wav " + sub + "/" + half + " synth 0.1 sine 440 2>/dev/null").c_str()), 0);
    }
    ResetAudioDevice(kKindPcAv);
    d->driver = reinterpret_cast<AudioEngine*>(d);  // marks it active
    d->featureFlags = c.interleavedDevice ? kFeatureInterleaved : 0;
    RebuildActiveList();
    FileSpec spec{};
    PathToFileSpec((sub + "/Duo.wav").c_str(), &spec);
    Alerts();
    if (c.answer) Answer(c.answer);
    const int32_t added = AddAudioFiles(&spec, false);
    const std::vector<std::string> alerts = Alerts();
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), kQuestion), c.asked ? 1 : 0);
    std::string records;
    for (int32_t id = 0; id < AudioFileCount(); id += 4) {
      const uint8_t* r = GetAudioFile(id);
      if (!r || static_cast<int8_t>(r[AF::State]) < 0) continue;
      if (!records.empty()) records += AF32(r, AF::Partner) ? "+" : " ";
      records += Name(id) + "/" + std::to_string(AF16(r, AF::Channels));
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(added >= 0, !c.records.empty());
    if (c.answer == 3) {
      // The halves hold as many frames as the stereo file.
      for (int32_t id = 0; id < AudioFileCount(); id += 4) {
        if (!GetAudioFile(id)) continue;
        EXPECT_EQ(AF32(GetAudioFile(id), AF::Frames), 4410) << Name(id);
      }
      EXPECT_TRUE(std::filesystem::exists(sub + "/Duo.wal"));
      EXPECT_TRUE(std::filesystem::exists(sub + "/Duo.war"));
    }
    for (int32_t id = AudioFileCount() - 4; id >= 0; id -= 4)
      if (GetAudioFile(id)) DeleteAudioFileRec(GetAudioFile(id), id);
  }
  *d = saved;
  RebuildActiveList();
}

TEST_F(AudioWindowTest, ClearAsksWhetherNewlyRecordedFilesLeaveTheDiskToo) {
  const auto question = [](int n) {
    return "[2][" + std::to_string(n) +
           " newly recorded audio file(s)|are selected.|Delete all or some specific files?][All|Some|Keep]";
  };
  const auto each = [](const std::string& shown, const std::string& named) {
    return "[2][Delete recorded audio file|\"" + shown + "\"|" + named +
           "from disk?|Can't UNDO this operation!][Delete|Keep]";
  };
  struct Case {
    const char* prefix;
    const char* select;  // "f" both files, "r" both of the first file's regions, "1" one of them
    std::vector<int> answers;
    std::vector<std::string> alerts;  // with X for the prefix
    std::string onDisk;               // the first file, the second, the plain file: 1 still there
    int32_t deleted;
  };
  const Case cases[] = {
      {"a", "f", {3}, {"q2"}, "111", 0},                          // Keep
      {"b", "f", {1}, {"q2"}, "001", 2},                          // All
      {"c", "f", {2, 1, 2}, {"q2", "each1", "each2"}, "011", 1},  // Some: Delete the first, Keep the second
      {"d", "r", {1}, {"q1"}, "011", 1},                          // all regions selected: the file counts
      {"e", "1", {}, {}, "111", 0},                               // one region: no question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const std::string p = c.prefix;
    const std::string n1 = p + "1.wav", n2 = p + "2.wav", n3 = p + "3.wav";
    for (const std::string& f : {n1, n2, n3}) host::test::WriteWholeFile(folder_ + "/" + f, Wav(100));
    last_ = -1;  // (the last case's records may have gone)
    // The first file's region 0 unnamed (as a take's is), the second's named otherwise.
    const int32_t f1 = Make(n1.c_str(), 100, {"", (p + "1.1").c_str()});
    const int32_t f2 = Make(n2.c_str(), 100, {"Vox"});
    const int32_t f3 = Make(n3.c_str(), 100);
    GetAudioFile(f1)[AF::Flags] |= 0x08;
    GetAudioFile(f2)[AF::Flags] |= 0x08;
    SelectOneAudio(-2, -1);
    if (c.select[0] == 'f') {
      for (int32_t id : {f1, f2, f3}) GetAudioFile(id)[AF::State] = 1;
    } else {
      GetRegionAt(f1, 0)[RF::State] = 1;
      if (c.select[0] == 'r') GetRegionAt(f1, 1)[RF::State] = 1;
    }
    answers_.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(ClearAudioSelection(), c.deleted);
    std::vector<std::string> want;
    for (const std::string& a : c.alerts)
      want.push_back(a == "q2" ? question(2) : a == "q1" ? question(1) : a == "each1" ? each(p + "1", "")
                                                                                    : each(p + "2", "(\"Vox\")|"));
    EXPECT_EQ(Alerts(), want);
    std::string disk;
    for (const std::string& f : {n1, n2, n3}) disk += std::filesystem::exists(folder_ + "/" + f) ? '1' : '0';
    EXPECT_EQ(disk, c.onDisk);
    // What was selected left the list either way (the plain file with it).
    int left = 0;
    for (int32_t id = 0; id < AudioFileCount(); id += 4)
      if (GetAudioFile(id) && Name(id) == n3 && static_cast<int8_t>(GetAudioFile(id)[AF::State]) >= 0) ++left;
    EXPECT_EQ(left, c.select[0] == 'f' ? 0 : 1);
  }
}

TEST_F(AudioWindowTest, AFileLocatedInAMissingFilesPlaceMustFitIt) {
  host::test::WriteWholeFile(folder_ + "/B.wav", Wav(1000));
  host::test::WriteWholeFile(folder_ + "/Short.wav", Wav(500));
  host::test::WriteWholeFile(folder_ + "/Long.wav", Wav(2000));
  ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 " + folder_ + "/St.wav synth 1000s sine 440 2>/dev/null").c_str()), 0);
  const int32_t a = Make("A.wav", 1000, {"A"});
  Make("B.wav", 1000);
  GetAudioFile(a)[AF::Found] = 0;
  struct Case {
    const char* chosen;
    std::vector<int> answers;
    std::vector<std::string> alerts;
    bool taken;
  };
  const Case cases[] = {
      {"B.wav", {}, {"[1][\"B.wav\"|is already included!| ][Cancel]"}, false},
      {"St.wav", {}, {"[1][Mono/Stereo Conflict!][Cancel]"}, false},
      {"Short.wav", {1}, {"[2][\"Short.wav\"|has smaller size!|Use anyway?| ][Cancel|Use]"}, false},
      {"Long.wav", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    host::test::FileDialogAnswer answer;
    answer.files = {folder_ + "/" + c.chosen};
    host::test::PushFileDialogAnswer(answer);
    answers_.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(LocateAudioFile(GetAudioFile(a)), c.taken ? 1 : -1);
    EXPECT_EQ(Alerts(), c.alerts);
    EXPECT_EQ(Name(a), c.taken ? c.chosen : "A.wav");
    EXPECT_EQ(GetAudioFile(a)[AF::Found], c.taken ? 1 : 0);
    if (!c.taken) {
      EXPECT_EQ(AF32(GetAudioFile(a), AF::Frames), 1000);
      EXPECT_EQ(AF16(GetAudioFile(a), AF::Channels), 1);
    }
  }
  EXPECT_EQ(AF32(GetAudioFile(a), AF::Frames), 2000);
  // A shorter file the user wants to use anyway is taken, its region cut to it.
  std::filesystem::remove(folder_ + "/Long.wav");
  GetAudioFile(a)[AF::Found] = 0;
  host::test::FileDialogAnswer answer;
  answer.files = {folder_ + "/Short.wav"};
  host::test::PushFileDialogAnswer(answer);
  answers_.assign({2});
  SetAF32(GetRegionAt(a, 0), RF::Length, 2000);
  EXPECT_EQ(LocateAudioFile(GetAudioFile(a)), 1);
  EXPECT_EQ(Name(a), "Short.wav");
  EXPECT_EQ(AF32(GetRegionAt(a, 0), RF::Length), 500);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[2][\"Short.wav\"|has smaller size!|Use anyway?| ][Cancel|Use]",
                                                "[1][1 invalid region(s)|changed!][Ok]"}));
  // A file of the same length is taken without a question.
  host::test::WriteWholeFile(folder_ + "/Same.wav", Wav(500));
  std::filesystem::remove(folder_ + "/Short.wav");
  GetAudioFile(a)[AF::Found] = 0;
  answer.files = {folder_ + "/Same.wav"};
  host::test::PushFileDialogAnswer(answer);
  EXPECT_EQ(LocateAudioFile(GetAudioFile(a)), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
  EXPECT_EQ(Name(a), "Same.wav");
  // Each locate asked with the file dialog once.
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 6u);
}

TEST_F(AudioWindowTest, UpdateFileInformationReadsTheFilesAgain) {
  host::test::WriteWholeFile(folder_ + "/grown.wav", Wav(300));
  const int32_t id = Make("grown.wav", 300);
  CheckSongAudioFiles();
  EXPECT_EQ(AF32(GetAudioFile(id), AF::Frames), 300);
  EXPECT_NE(AudioFileOverview(GetAudioFile(id)), nullptr);
  // The file grows on disk; the record learns its new length.
  host::test::WriteWholeFile(folder_ + "/grown.wav", Wav(700));
  GetAudioFile(id)[AF::Flags] |= 0x08;  // newly recorded: kept across the pass
  UpdateFileInformation();
  EXPECT_EQ(AF32(GetAudioFile(id), AF::Frames), 700);
  EXPECT_EQ(GetAudioFile(id)[AF::Found], 1);
  EXPECT_TRUE(GetAudioFile(id)[AF::Flags] & 0x08);
  EXPECT_NE(AudioFileOverview(GetAudioFile(id)), nullptr);
  // A file gone from disk shows as missing after the pass.
  std::filesystem::remove(folder_ + "/grown.wav");
  answers_ = {1};
  UpdateFileInformation();
  EXPECT_EQ(GetAudioFile(id)[AF::Found], 0);
}

TEST_F(AudioWindowTest, TheSongRateTakesTheThreeRatesOnly) {
  const int32_t before = AudioSampleRate();
  struct Case {
    int32_t rate;
    bool changed;
    int32_t after;
  };
  const Case cases[] = {{48000, true, 48000}, {48000, false, 48000}, {96000, false, 48000}, {44100, true, 44100}, {32000, true, 32000}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetSongSampleRate(c.rate), c.changed) << c.rate;
    EXPECT_EQ(AudioSampleRate(), c.after) << c.rate;
    // The song keeps it (as a code in its header).
    EXPECT_EQ(SongRate(), c.after) << c.rate;
    EXPECT_EQ(Get16(CurrentSong() + SongField::NominalRateCode), c.after - 49876) << c.rate;
  }
  // A song opened with another rate gives it to the engine.
  Put16(CurrentSong() + SongField::NominalRateCode, static_cast<uint16_t>(48000 - 49876));
  ApplySongRate();
  EXPECT_EQ(AudioSampleRate(), 48000);
  EXPECT_EQ(SetSongSampleRate(48000), false) << "the song has it already";
  Put16(CurrentSong() + SongField::NominalRateCode, 0);
  ApplySongRate();
  EXPECT_EQ(AudioSampleRate(), 44100) << "a song without a rate plays at 44100";
  // The menu's items check the current rate.
  SetSongSampleRate(48000);
  EXPECT_EQ(AudioSampleRateCommand(0x200 | 2), 1);
  EXPECT_EQ(AudioSampleRateCommand(0x200 | 1), 0);
  EXPECT_EQ(AudioSampleRateCommand(1), 1);
  EXPECT_EQ(AudioSampleRate(), 44100);
  SetSongSampleRate(before);
}

TEST(RegionArithmetic, SplitsKeepTheAnchorFrame) {
  struct Case {
    int32_t start, length, anchor, cut;
    bool split;
    RegionSplit parts;
  };
  const Case cases[] = {
      // Anchor in the second part: the first part's anchor at the cut.
      {1000, 2000, 500, 1200, true, {1000, 200, 200, 1200, 1800, 300, true}},
      // Anchor in the first part: the second part's anchor at its start.
      {1000, 2000, 100, 1200, true, {1000, 200, 100, 1200, 1800, 0, false}},
      {1000, 2000, 0, 2999, true, {1000, 1999, 0, 2999, 1, 0, false}},
      // An anchor on the cut frame goes with the second part.
      {1000, 2000, 200, 1200, true, {1000, 200, 200, 1200, 1800, 0, true}},
      // At the region's start or end: nothing.
      {1000, 2000, 500, 1000, false, {}},
      {1000, 2000, 500, 3000, false, {}},
  };
  for (const Case& c : cases) {
    RegionSplit s{};
    ASSERT_EQ(SplitRegionParts(c.start, c.length, c.anchor, c.cut, &s), c.split) << c.cut;
    if (!c.split) continue;
    EXPECT_EQ(std::vector<int32_t>({s.start1, s.length1, s.anchor1, s.start2, s.length2, s.anchor2}),
              std::vector<int32_t>({c.parts.start1, c.parts.length1, c.parts.anchor1, c.parts.start2, c.parts.length2,
                                    c.parts.anchor2}))
        << c.cut;
    EXPECT_EQ(s.anchorInSecond, c.parts.anchorInSecond);
  }
}

TEST(RegionArithmetic, TrimsStopAtTheFileStartAndKeepOneFrame) {
  struct Case {
    int32_t start, length, anchor, frames;
    int32_t moved;
    TrimmedRegion out;
  };
  const Case cases[] = {
      {1000, 500, 200, 100, 100, {1100, 400, 100, false}},
      {1000, 500, 200, 300, 300, {1300, 200, 0, true}},   // passes the anchor
      {100, 500, 0, -300, -100, {0, 600, 0, false}},      // not before the file
      {0, 500, 0, -50, 0, {0, 500, 0, false}},            // at 0 already
      {1000, 500, 0, 500, 0, {1000, 500, 0, false}},      // would leave nothing
      {1000, 500, 0, 499, 499, {1499, 1, 0, false}},
  };
  for (const Case& c : cases) {
    TrimmedRegion t{};
    EXPECT_EQ(TrimRegionFrames(c.start, c.length, c.anchor, c.frames, &t), c.moved) << c.frames;
    EXPECT_EQ(std::vector<int32_t>({t.start, t.length, t.anchor, t.anchorReset}),
              std::vector<int32_t>({c.out.start, c.out.length, c.out.anchor, c.out.anchorReset}))
        << c.start << " " << c.frames;
  }
}

// A quarter note at the song's 120 BPM: 960 ticks, 22050 frames at 44.1 kHz.
constexpr int32_t kQuarter = 0x3C000;
constexpr int32_t kQuarterFrames = 22050;

class RegionStartTest : public AudioWindowTest {
 protected:
  void SetUp() override {
    AudioWindowTest::SetUp();
    SetSongSampleRate(44100);
    origin_ = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
    // A file no event uses comes first, so that the files used have ids above 0.
    Make("Other.wav", 100);
  }
  // A region event standing at `quarters` after bar 1 on a track.
  void Place(int32_t file, int32_t quarters, int track, int32_t region = 0) {
    ASSERT_EQ(NewRegionEvent(kRootFolder, file, region, origin_ + quarters * kQuarter, track), file);
  }
  // (quarters from bar 1 of each region event, in list order), in ticks/256.
  std::vector<int32_t> Positions() {
    std::vector<int32_t> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch) out.push_back((static_cast<int32_t>(Get32(e) & ~0xFF) - origin_) >> 8);
    return out;
  }
  std::vector<int32_t> Borders(int32_t id, int32_t region = 0) {
    uint8_t* g = GetRegionAt(id, region);
    return {AF32(g, RF::Start), AF32(g, RF::Length), AF32(g, RF::Anchor), AF32(g, RF::Work)};
  }
  int32_t origin_ = 0;
};

TEST_F(RegionStartTest, TheArrangesClearOffersNewlyRecordedFilesWhoseEveryUseIsSelected) {
  struct Case {
    const char* name;
    bool pairBoth;             // both events of the pair selected
    std::vector<int> answers;  // per question: 1 Delete, 2 Keep, 3 Delete All
    size_t questions;
    std::string onDisk;        // Rec, Take.wal, Take.war, Half, Plain: 1 still there
    std::vector<std::string> eventsLeft;
  };
  const Case cases[] = {
      {"Delete both", true, {1, 1}, 2, "00011", {"Half.wav"}},
      {"Keep the first, Delete the pair", true, {2, 1}, 2, "10011", {"Half.wav"}},
      {"Delete All asks once", true, {3}, 1, "00011", {"Half.wav"}},
      {"a pair with one event selected is not offered", false, {1}, 1, "01111", {"Half.wav", "Take.war"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sub = folder_ + "/" + std::to_string(n++);
    std::filesystem::create_directory(sub);
    const std::vector<std::string> names = {"Rec.wav", "Take.wal", "Take.war", "Half.wav", "Plain.wav"};
    std::vector<int32_t> ids;
    for (const std::string& name : names) {
      host::test::WriteWholeFile(sub + "/" + name, Wav(100));
      // Rec's region 0 unnamed, as a take's is: the question names no region.
      const std::string region0 = name == "Rec.wav" ? "" : name.substr(0, name.find('.'));
      ids.push_back(Make(name.c_str(), 100, {region0.c_str()}));
      std::strcpy(reinterpret_cast<char*>(GetAudioFile(ids.back()) + AF::Folder), (sub + "/").c_str());
    }
    Link(ids[1], ids[2]);
    for (int i = 0; i < 4; ++i) GetAudioFile(ids[static_cast<size_t>(i)])[AF::Flags] |= 0x08;  // Plain: not recorded
    Place(ids[0], 0, 1);
    Place(ids[0], 4, 1);
    Place(ids[1], 2, 3);
    Place(ids[2], 2, 4);
    Place(ids[3], 8, 5);
    Place(ids[3], 12, 5);
    Place(ids[4], 16, 6);
    // Every event selected but Half's second and, in the last case, Take.war's.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e)) {
      const int32_t file = static_cast<int16_t>(Get16(e + 12));
      const int32_t at = (static_cast<int32_t>(Get32(e) & ~0xFF) - origin_) / kQuarter;
      const bool keep = (file == ids[3] && at == 12) || (!c.pairBoth && file == ids[2]);
      e[5] = static_cast<uint8_t>(keep ? e[5] & 0x7F : e[5] | 0x80);
    }
    Alerts();
    answers_.assign(c.answers.begin(), c.answers.end());
    ClearWindowSelection(kRootFolder, 0x7049, 0);
    const std::vector<std::string> alerts = Alerts();
    size_t questions = 0;
    for (const std::string& a : alerts) questions += a.find("Delete recorded audio file") != std::string::npos;
    EXPECT_EQ(questions, c.questions);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front(),
              "[2][Delete recorded audio file|\"Rec\"|from disk?|Can't UNDO this operation!][Delete|Keep|Delete All]");
    std::string disk;
    for (const std::string& name : names) disk += std::filesystem::exists(sub + "/" + name) ? '1' : '0';
    EXPECT_EQ(disk, c.onDisk);
    // Clear went on with the rest of the selection.
    std::vector<std::string> left;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch) left.push_back(Name(static_cast<int16_t>(Get16(e + 12))));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.eventsLeft);
    // The deleted files left the song.
    for (size_t i = 0; i < names.size(); ++i) {
      if (c.onDisk[i] == '0') {
        EXPECT_EQ(GetAudioFile(ids[i]), nullptr) << names[i];
      }
    }
    // The next case starts from an empty song.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e)) ClearEvent(e);
    CompactEvents(kSeqTable, kRootFolder, false);
    for (int32_t id = 4; id < AudioFileCount(); id += 4)
      if (GetAudioFile(id)) DeleteAudioFileRec(GetAudioFile(id), id);
    last_ = 0;
  }
}

TEST_F(RegionStartTest, AStartMoveTrimsTheRegionAndKeepsItsEndInSongTime) {
  // The file holds 8 quarters; the region plays quarters 2..5 of it.
  struct Case {
    const char* name;
    int32_t anchor;
    bool locked;
    int32_t amount;                // position units
    std::vector<int32_t> borders;  // start, length, anchor, work after the pass
    int32_t eventTicks;            // the event's move
  };
  const int32_t q = kQuarterFrames;
  const Case cases[] = {
      {"a quarter later", 0, false, kQuarter, {3 * q, 3 * q, 0, 0}, 960},
      {"a quarter earlier", 0, false, -kQuarter, {q, 5 * q, 0, 0}, -960},
      {"before the file's start", 0, false, -4 * kQuarter, {0, 6 * q, 0, 0}, -2 * 960},
      {"past its end: at least one frame stays", 0, false, 8 * kQuarter, {2 * q, 4 * q, 0, 0}, 0},
      {"the anchor keeps its frame", 3 * q / 2, false, kQuarter, {3 * q, 3 * q, q / 2, 0}, 0},
      {"the anchor passed", q / 2, false, kQuarter, {3 * q, 3 * q, 0, 0}, 480},
      {"a locked region", 0, true, kQuarter, {2 * q, 4 * q, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The region is the file's second one; the first stays as it is.
    const int32_t id = Make("Take.wav", 8 * q, {"Take", "Part"});
    uint8_t* g = GetRegionAt(id, 1);
    SetAF32(g, RF::Start, 2 * q);
    SetAF32(g, RF::Length, 4 * q);
    SetAF32(g, RF::Anchor, c.anchor);
    g[RF::Locked] = c.locked;
    Place(id, 8, 1, 1);
    const int32_t end = LaunchTime(kRootFolder, Get32(FirstHead(ObjectEvents(GetSeq(kRootFolder))))) +
                        GetEventLength(FirstHead(ObjectEvents(GetSeq(kRootFolder))));
    PlayListStale() = false;
    SeqValueChange(kRootFolder, c.amount, kVcMoveStart);
    EXPECT_EQ(Borders(id, 1), c.borders);
    EXPECT_EQ(Borders(id, 0), (std::vector<int32_t>{0, 8 * q, 0, 0}));
    // The engine's play list is rebuilt when the region changed.
    EXPECT_EQ(PlayListStale(), c.borders != std::vector<int32_t>({2 * q, 4 * q, 0, 0}));
    EXPECT_EQ(Positions(), std::vector<int32_t>{8 * 960 + c.eventTicks});
    if (c.anchor == 0) {
      // Without an anchor the event stands at the start: the end stays.
      uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder)));
      EXPECT_NEAR(LaunchTime(kRootFolder, Get32(e)) + GetEventLength(e), end, 256);
    }
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e)) ClearEvent(e);
    CompactEvents(kSeqTable, kRootFolder, false);
  }
}

TEST_F(RegionStartTest, ATrimSaysWhetherTheRegionChangedAndTwoUsesMoveAlike) {
  const int32_t q = kQuarterFrames;
  const int32_t id = Make("Take.wav", 8 * q);
  SetAF32(GetRegionAt(id, 0), RF::Start, 2 * q);
  SetAF32(GetRegionAt(id, 0), RF::Length, 4 * q);
  // The region used twice: at quarter 8 and at quarter 20.
  Place(id, 8, 1);
  Place(id, 20, 1);
  SeqValueChange(kRootFolder, kQuarter, kVcMoveStart);
  EXPECT_EQ(Borders(id), (std::vector<int32_t>{3 * q, 3 * q, 0, 0}));
  EXPECT_EQ(Positions(), (std::vector<int32_t>{9 * 960, 21 * 960}));
  // Called alone: 1 when the region changed; a second event of the same
  // pass only follows the first.
  uint8_t* first = FirstHead(ObjectEvents(GetSeq(kRootFolder)));
  EXPECT_EQ(TrimRegionStart(first, kQuarter, kRootFolder), 1);
  EXPECT_EQ(TrimRegionStart(NextEvent(first), kQuarter, kRootFolder), 0);
  EXPECT_EQ(Borders(id), (std::vector<int32_t>{4 * q, 2 * q, 0, kQuarter}));
  EXPECT_EQ(Positions(), (std::vector<int32_t>{10 * 960, 22 * 960}));
  ClearRegionWork();
  GetRegionAt(id, 0)[RF::Locked] = 1;
  EXPECT_EQ(TrimRegionStart(first, kQuarter, kRootFolder), 0);
  EXPECT_EQ(Borders(id), (std::vector<int32_t>{4 * q, 2 * q, 0, 0}));
}

TEST_F(RegionStartTest, UndoOfADivideTakesTheNewRegionsAwayAgain) {
  // A mono file, its one region used on track 1; the event divided at
  // quarter 10 adds two regions to the record, which Undo takes away.
  const int32_t q = kQuarterFrames;
  const int32_t id = Make("Take.wav", 8 * q);
  Place(id, 8, 1);
  const int32_t bytes = RecordSize(GetAudioFile(id));
  const int64_t used = UsedEnd(Song()) - Song();
  NoUndoConfirmation() = true;
  SetUndoLabel("Divide");
  ASSERT_EQ(MakeUndoOne(kUndoAudioAndLaunches, kRootFolder), 0);
  ASSERT_EQ(SplitRegionEvent(FirstHead(ObjectEvents(GetSeq(kRootFolder))), kRootFolder, origin_ + 10 * kQuarter), 1);
  EXPECT_EQ(AF32(GetAudioFile(id), AF::Count), 3);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{8 * 960, 10 * 960}));
  PlayListStale() = false;
  PerformUndo();
  NoUndoConfirmation() = false;
  EXPECT_EQ(AF32(GetAudioFile(id), AF::Count), 1);
  EXPECT_EQ(RecordSize(GetAudioFile(id)), bytes);
  // The record gave back the bytes of the two regions: the song is as long as before.
  EXPECT_EQ(UsedEnd(Song()) - Song(), used);
  EXPECT_EQ(Borders(id), (std::vector<int32_t>{0, 8 * q, 0, 0}));
  EXPECT_EQ(Name(id), "Take.wav");
  EXPECT_EQ(Positions(), std::vector<int32_t>{8 * 960});
  EXPECT_TRUE(PlayListStale());
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

TEST_F(RegionStartTest, APairsEventsMoveAlikeAndUndoBringsTheRegionsBack) {
  const int32_t q = kQuarterFrames;
  // The pair's second regions.
  const int32_t l = Make("Take.wal", 8 * q, {"Take", "Take.1"}), r = Make("Take.war", 8 * q, {"Take", "Take.1"});
  Link(l, r);
  for (int32_t id : {l, r}) {
    SetAF32(GetRegionAt(id, 1), RF::Start, 2 * q);
    SetAF32(GetRegionAt(id, 1), RF::Length, 4 * q);
  }
  Place(l, 8, 1, 1);
  Place(r, 8, 2, 1);
  NoUndoConfirmation() = true;
  SetUndoLabel("Left Corner Change");
  ASSERT_EQ(MakeUndoOne(kUndoAudioAndLaunches, kRootFolder), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{});  // the records went into the undo song quietly
  SeqValueChange(kRootFolder, kQuarter, kVcMoveStart);
  EXPECT_EQ(Borders(l, 1), (std::vector<int32_t>{3 * q, 3 * q, 0, 0}));
  EXPECT_EQ(Borders(r, 1), Borders(l, 1));
  EXPECT_EQ(Positions(), (std::vector<int32_t>{9 * 960, 9 * 960}));
  PerformUndo();
  NoUndoConfirmation() = false;
  for (int32_t id : {l, r}) EXPECT_EQ(Borders(id, 1), (std::vector<int32_t>{2 * q, 4 * q, 0, 0})) << id;
  EXPECT_EQ(Positions(), (std::vector<int32_t>{8 * 960, 8 * 960}));
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

// (file, region name) that each region event names, in list order.
std::vector<std::pair<int32_t, std::string>> EventRegions() {
  std::vector<std::pair<int32_t, std::string>> out;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e)) {
    if (e[0] != kStatusRegionLaunch) continue;
    uint8_t* g = GetRegionAt(Get16(e + 12), Get16(e + 22));
    out.push_back({Get16(e + 12), g ? reinterpret_cast<char*>(g + RF::Name) : "(none)"});
  }
  return out;
}

TEST_F(RegionStartTest, UndoOfARegionSortPutsTheOrderBackAndTheEventsKeepTheirRegions) {
  // A linked pair with regions C, A, B; events of C and B on tracks 1 and 2.
  const int32_t l = Make("Take.wal", 1000, {"C", "A", "B"}), r = Make("Take.war", 1000, {"C", "A", "B"});
  const int32_t other = Make("Mono.wav", 1000, {"Z", "Y"});
  Link(l, r);
  for (int32_t id : {l, r, other})
    for (int32_t i = 0; i < AF32(GetAudioFile(id), AF::Count); ++i) SetAF32(GetRegionAt(id, i), RF::Start, 100 * i);
  Place(l, 4, 1, 0);
  Place(r, 4, 2, 0);
  Place(l, 8, 1, 2);
  Place(r, 8, 2, 2);
  Place(other, 12, 3, 1);
  const auto named = EventRegions();
  auto names = [&](int32_t id) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < AF32(GetAudioFile(id), AF::Count); ++i) out.push_back(RegionName(id, i));
    return out;
  };
  // What an earlier pass left in oldIndex counts for nothing.
  for (int32_t id : {l, r})
    for (int32_t i = 0; i < 3; ++i) Put16(GetRegionAt(id, i) + RF::OldIndex, 2);
  NoUndoConfirmation() = true;
  ClearAudioUndoState();  // an earlier song's rename is not this window's to undo
  SelectOneAudio(l, -1);  // the partner is added by the sort
  SortRegions(2);
  EXPECT_EQ(names(l), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(names(r), names(l));
  EXPECT_EQ(names(other), (std::vector<std::string>{"Z", "Y"}));  // not selected
  EXPECT_EQ(EventRegions(), named);
  EXPECT_NE(std::string(CurrentUndoText()).find("Region Sort"), std::string::npos) << CurrentUndoText();
  // A purge (as Cut and Copy run) rewrites every oldIndex; a region added since stays.
  PurgeAudioFiles();
  const int32_t added = AddRegion(l, 0, false);
  std::strcpy(reinterpret_cast<char*>(GetRegionAt(l, added) + RF::Name), "D");
  Place(l, 16, 1, added);
  // A file the step did not take keeps what was done to it since.
  std::strcpy(reinterpret_cast<char*>(GetRegionAt(other, 0) + RF::Name), "X");
  const auto namedWithAdded = EventRegions();
  PlayListStale() = false;
  EXPECT_EQ(AudioUndoCommand(0), 1);
  EXPECT_EQ(names(l), (std::vector<std::string>{"C", "A", "B", "D"}));
  EXPECT_EQ(names(r), (std::vector<std::string>{"C", "A", "B"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(AF32(GetRegionAt(l, i), RF::Start), 100 * i) << i;
  EXPECT_EQ(EventRegions(), namedWithAdded);
  EXPECT_EQ(names(other), (std::vector<std::string>{"X", "Y"}));
  EXPECT_TRUE(PlayListStale());
  // Sorting again (the step is done with once undone) moves them as before.
  SelectOneAudio(l, -1);
  SortRegions(2);
  EXPECT_EQ(names(l), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(EventRegions(), namedWithAdded);
  EXPECT_EQ(AudioUndoCommand(0), 1);
  EXPECT_EQ(names(l), (std::vector<std::string>{"C", "A", "B", "D"}));
  EXPECT_EQ(EventRegions(), namedWithAdded);
  NoUndoConfirmation() = false;
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

TEST_F(RegionStartTest, TheAudioWindowsUndoStepTakesTheFilesWithSelectedRegionsAndTheirPartners) {
  const int32_t l = Make("Take.wal", 1000, {"B", "A"}), r = Make("Take.war", 1000, {"B", "A"});
  const int32_t alone = Make("Alone.wav", 1000, {"D", "C"}), other = Make("Other2.wav", 1000, {"F", "E"});
  Link(l, r);
  SelectOneAudio(l, 1);  // a region of the left file only
  GetRegionAt(alone, 0)[RF::State] = 1;
  ASSERT_EQ(MarkFilesForUndo("Region Sort"), 0);
  uint8_t* undo = reinterpret_cast<uint8_t*>(UndoHandle()->data);
  for (int32_t id : {l, r, alone}) EXPECT_NE(GetAudioFileInSong(undo, id), nullptr) << Name(id);
  EXPECT_EQ(GetAudioFileInSong(undo, other), nullptr);
  EXPECT_EQ(AF32(GetAudioFile(l), AF::Scratch), l + 1);
  EXPECT_EQ(AF32(GetAudioFile(other), AF::Scratch), 0);
  EXPECT_EQ(UndoState().type, kUndoAudioWindow);
}

TEST_F(RegionStartTest, ARegionSortUndoThatCannotMatchTheRegionsLeavesThemAndSaysSo) {
  const int32_t id = Make("Take.wav", 1000, {"B", "A"});
  Place(id, 4, 1, 0);
  NoUndoConfirmation() = true;
  ClearAudioUndoState();
  SelectOneAudio(id, -1);
  SortRegions(2);
  // The file lost a region behind the step's back (no purge makes a step here).
  SetAF32(GetAudioFile(id), AF::Count, 1);
  AudioUndoCommand(0);
  NoUndoConfirmation() = false;
  EXPECT_EQ(RegionName(id, 0), "A");
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Warning!|Couldn't complete Undo][Exit]"});
}

TEST_F(RegionStartTest, SelectedRegionEventsGoBackToWhereTheirRecordingStarted) {
  const int32_t q = kQuarterFrames;
  // Recorded at quarter 4 with region 0 at 0; region 1 starts a quarter in.
  const int32_t take = Make("Take.wav", 8 * q, {"Take", "Part"});
  SetAF32(GetRegionAt(take, 1), RF::Start, q);
  SetAF32(GetRegionAt(take, 1), RF::Length, q);
  uint8_t* t = GetAudioFile(take);
  SetAF32(t, AF::RecordPosition, LaunchTime(kRootFolder, origin_ + 4 * kQuarter));
  // Recorded at bar 1 while region 0 started 50 quarters in: region 0 now
  // starts at 0, so it would stand before the song's start.
  const int32_t early = Make("Early.wav", 8 * q);
  SetAF32(GetAudioFile(early), AF::RecordPosition, LaunchTime(kRootFolder, origin_));
  SetAF32(GetAudioFile(early), AF::RecordStart, 50 * q);
  const int32_t unknown = Make("Unknown.wav", 8 * q);
  Place(take, 10, 1, 0);    // -> quarter 4
  Place(take, 12, 2, 1);    // -> quarter 5 (the region starts a quarter later)
  Place(take, 14, 3, 1);    // not selected: stays
  Place(early, 16, 4, 0);   // refused
  Place(unknown, 18, 5, 0); // no record position: stays
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
    e[5] = static_cast<uint8_t>(-Get16(e + 14) == 3 ? e[5] & 0x7F : e[5] | 0x80);
  PlayListStale() = false;
  EXPECT_EQ(RegionEventsToRecordPosition(kRootFolder), 2);
  // In list order again: the moved events come first.
  EXPECT_EQ(Positions(), (std::vector<int32_t>{4 * 960, 5 * 960, 14 * 960, 16 * 960, 18 * 960}));
  EXPECT_TRUE(PlayListStale());
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][1 region(s)|original position exceeds|the current folder limit.][Ok]"});
  // Without a record position the early take is passed over quietly; the
  // others are set again where they already stand.
  SetAF32(GetAudioFile(early), AF::RecordPosition, 0);
  EXPECT_EQ(RegionEventsToRecordPosition(kRootFolder), 2);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{4 * 960, 5 * 960, 14 * 960, 16 * 960, 18 * 960}));
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

TEST_F(RegionStartTest, ALinkedPairsTwoEventsAreSelectedTogether) {
  const int32_t l = Make("Take.wal", 1000), r = Make("Take.war", 1000), mono = Make("Mono.wav", 1000);
  Link(l, r);
  Place(l, 4, 1);
  Place(r, 4, 2);
  Place(l, 8, 3);  // its partner event stands two tracks away: not a pair
  Place(r, 8, 5);
  Place(mono, 12, 6);
  std::vector<uint8_t*> ev;
  auto events = [&] {
    ev.clear();
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch) ev.push_back(e);
  };
  auto selected = [&] {
    std::string out;
    for (uint8_t* e : ev) out += IsSelected(e) ? '1' : '0';
    return out;
  };
  auto set = [&](const std::string& states) {
    events();
    for (size_t i = 0; i < ev.size(); ++i) ev[i][5] = static_cast<uint8_t>(states[i] == '1' ? ev[i][5] | 0x80 : ev[i][5] & 0x7F);
  };
  struct Case {
    const char* name;
    std::string before;
    int clicked;  // index into the events, -1 none
    std::string after;
    bool changed;
  };
  const Case cases[] = {
      {"left clicked and selected", "10000", 0, "11000", true},
      {"right clicked and selected", "01000", 1, "11000", true},
      {"left clicked and deselected", "01000", 0, "00000", true},
      {"no click: one half selects the other", "01000", -1, "11000", true},
      {"in step already", "11001", -1, "11001", false},
      {"too far apart and a mono file", "00101", -1, "00101", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.before);
    EXPECT_EQ(SyncPairEvents(kRootFolder, c.clicked < 0 ? nullptr : ev[static_cast<size_t>(c.clicked)]), c.changed);
    events();
    EXPECT_EQ(selected(), c.after);
  }
  // The partner of each half, and the same event found again.
  events();
  EXPECT_EQ(FindPartnerEvent(kRootFolder, ev[0], false), ev[1]);
  EXPECT_EQ(FindPartnerEvent(kRootFolder, ev[1], false), ev[0]);
  EXPECT_EQ(FindPartnerEvent(kRootFolder, ev[2], false), nullptr);
  EXPECT_EQ(FindPartnerEvent(kRootFolder, ev[4], false), nullptr);
  set("10000");
  EXPECT_EQ(FindPartnerEvent(kRootFolder, ev[0], true), nullptr);
  std::vector<uint8_t> copy(ev[3], ev[3] + FixedCellCount(kStatusRegionLaunch) * kCellSize);
  EXPECT_EQ(FindEvent(kRootFolder, copy.data()), ev[3]);
  copy[14] ^= 1;  // another track
  EXPECT_EQ(FindEvent(kRootFolder, copy.data()), nullptr);
  // The clicked region is handed to the audio window once: 1048 with it.
  set("00000");
  SyncPairEvents(kRootFolder, ev[1]);
  EXPECT_EQ(PendingFollowedRegion().file, r);
  int before = 0;
  updates::PostedMessages(&before);
  FollowArrangeSelection();
  FollowArrangeSelection();
  int count = 0;
  const updates::UpdateMessage* m = updates::PostedMessages(&count);
  ASSERT_EQ(count, before + 1);
  EXPECT_EQ(m[before].code, 1048);
  EXPECT_EQ(m[before].number, r);
  EXPECT_EQ(m[before].value, 0);
  EXPECT_EQ(PendingFollowedRegion().file, -1);
}

TEST_F(RegionStartTest, TheScissorsDivideBothEventsOfALinkedPairTogether) {
  // A pair on tracks 1 and 2 at quarter 8 (and a mono file on track 3 at
  // quarter 8), its region 2q..6q; the Scissors cut the selected events.
  const int32_t q = kQuarterFrames;
  struct Case {
    const char* name;
    int32_t anchor;
    int32_t cut;  // eighths of a quarter after the region's start sounds
    std::string selected;
    // Each event, in list order: file (0 left, 1 right, 2 mono), track,
    // position (ticks from bar 1), region start, length, anchor.
    std::vector<std::vector<int32_t>> events;
  };
  const Case cases[] = {
      {"without an anchor, both selected", 0, 8, "111",
       {{0, 1, 8 * 960, 2 * q, q, 0}, {1, 2, 8 * 960, 2 * q, q, 0}, {2, 3, 8 * 960, 2 * q, q, 0},
        {0, 1, 9 * 960, 3 * q, 3 * q, 0}, {1, 2, 9 * 960, 3 * q, 3 * q, 0}, {2, 3, 9 * 960, 3 * q, 3 * q, 0}}},
      // The anchor 1.5 quarters in: the region's start sounds at quarter 6.5;
      // cut a quarter later, the anchor lies in the second part.
      {"the anchor in the second part", 3 * q / 2, 8, "110",
       {{0, 1, 7 * 960 + 480, 2 * q, q, q}, {1, 2, 7 * 960 + 480, 2 * q, q, q}, {2, 3, 8 * 960, 2 * q, 4 * q, 3 * q / 2},
        {0, 1, 8 * 960, 3 * q, 3 * q, q / 2}, {1, 2, 8 * 960, 3 * q, 3 * q, q / 2}}},
      {"only the left half selected", 0, 4, "100",
       {{0, 1, 8 * 960, 2 * q, q / 2, 0}, {1, 2, 8 * 960, 2 * q, q / 2, 0}, {2, 3, 8 * 960, 2 * q, 4 * q, 0},
        {0, 1, 8 * 960 + 480, 2 * q + q / 2, 3 * q + q / 2, 0}, {1, 2, 8 * 960 + 480, 2 * q + q / 2, 3 * q + q / 2, 0}}},
      {"only the right half selected", 0, 4, "010",
       {{0, 1, 8 * 960, 2 * q, q / 2, 0}, {1, 2, 8 * 960, 2 * q, q / 2, 0}, {2, 3, 8 * 960, 2 * q, 4 * q, 0},
        {0, 1, 8 * 960 + 480, 2 * q + q / 2, 3 * q + q / 2, 0}, {1, 2, 8 * 960 + 480, 2 * q + q / 2, 3 * q + q / 2, 0}}},
      {"at the region's start nothing is cut", 0, 0, "111",
       {{0, 1, 8 * 960, 2 * q, 4 * q, 0}, {1, 2, 8 * 960, 2 * q, 4 * q, 0}, {2, 3, 8 * 960, 2 * q, 4 * q, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t l = Make("Take.wal", 8 * q), r = Make("Take.war", 8 * q), mono = Make("Mono.wav", 8 * q);
    Link(l, r);
    for (int32_t id : {l, r, mono}) {
      SetAF32(GetRegionAt(id, 0), RF::Start, 2 * q);
      SetAF32(GetRegionAt(id, 0), RF::Length, 4 * q);
      SetAF32(GetRegionAt(id, 0), RF::Anchor, c.anchor);
    }
    Place(l, 8, 1);
    Place(r, 8, 2);
    Place(mono, 8, 3);
    size_t i = 0;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e), ++i)
      e[5] = static_cast<uint8_t>(c.selected[i] == '1' ? e[5] | 0x80 : e[5] & 0x7F);
    // Where the region's start sounds, then the cut in eighths of a quarter.
    const int32_t startSounds = origin_ + 8 * kQuarter - (PosDeltaForSamplesSong(kBar1, c.anchor) & ~0xFF);
    const int32_t cut = startSounds + c.cut * kQuarter / 8;
    SplitObjects(kRootFolder, cut - static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) + kBar1, 0);
    std::vector<std::vector<int32_t>> got;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e)) {
      if (e[0] != kStatusRegionLaunch) continue;
      const int32_t file = Get16(e + 12);
      uint8_t* g = GetRegionAt(file, Get16(e + 22));
      ASSERT_NE(g, nullptr);
      got.push_back({file == l ? 0 : file == r ? 1 : 2, -Get16(e + 14), (static_cast<int32_t>(Get32(e) & ~0xFF) - origin_) >> 8,
                     AF32(g, RF::Start), AF32(g, RF::Length), AF32(g, RF::Anchor)});
    }
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) {
      return std::tie(a[2], a[1]) < std::tie(b[2], b[1]);
    });
    auto want = c.events;
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
      return std::tie(a[2], a[1]) < std::tie(b[2], b[1]);
    });
    EXPECT_EQ(got, want);
    // The pair's files keep their regions in step.
    ASSERT_EQ(AF32(GetAudioFile(l), AF::Count), AF32(GetAudioFile(r), AF::Count));
    for (int32_t k = 0; k < AF32(GetAudioFile(l), AF::Count); ++k)
      EXPECT_EQ(Borders(l, k), Borders(r, k)) << k;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e)) ClearEvent(e);
    CompactEvents(kSeqTable, kRootFolder, false);
  }
}

TEST_F(AudioWindowTest, InfoCountsFilesAndRegionsLeavingOutHiddenAndRemovedOnes) {
  const int32_t a = Make("A.wav", 1000, {"A", "A.1", "A.2"}), b = Make("B.wav", 1000, {"B", "B.1"});
  Make("C.wav");
  const int32_t hidden = Make("H.wav", 1000, {"H", "H.1"}), removed = Make("R.wav");
  Put16(GetRegionAt(a, 1) + RF::Uses, 2);
  Put16(GetRegionAt(a, 2) + RF::Uses, 1);
  Put16(GetRegionAt(b, 1) + RF::Uses, 1);
  GetRegionAt(b, 0)[RF::State] = static_cast<uint8_t>(-2);  // marked for removal
  GetAudioFile(hidden)[AF::Hidden] = 1;
  Put16(GetRegionAt(hidden, 1) + RF::Uses, 1);
  GetAudioFile(removed)[AF::State] = static_cast<uint8_t>(-2);
  const AudioCounts c = CountAudioFiles();
  EXPECT_EQ((std::vector<int32_t>{c.files, c.usedFiles, c.regions, c.usedRegions}), (std::vector<int32_t>{3, 2, 5, 3}));
  EXPECT_EQ(AudioInfoCommand(0x100), 1);
  EXPECT_EQ(AudioInfoCommand(0), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[0][3 audio files (2 used).|5 regions (3 used).][Ok]"});
}

TEST_F(AudioWindowTest, TheOverviewShadingIsStoredAndChoosesTheStipple) {
  struct Case {
    uint8_t before;
    int value;
    bool changed;
    uint8_t after;
    int keptOf128;  // pixels a 32 x 4 block of the stipple keeps
  };
  const Case cases[] = {
      {0x00, 2, true, 0x02, 128},   // None: nothing dimmed
      {0x82, 3, true, 0x83, 112},   // Bright; bit 7 kept
      {0x83, 0, true, 0x80, 96},    // Middle
      {0x7C, 1, true, 0x01, 64},    // Dark; the bits between are not kept
      {0x81, 1, false, 0x81, 64},   // the current one: nothing changes
      {0x81, 4, false, 0x81, 64},   // not a shading
  };
  for (const Case& c : cases) {
    Song()[AudioWindowByte::Shading] = c.before;
    int before = 0;
    updates::PostedMessages(&before);
    EXPECT_EQ(SetOverviewShading(c.value), c.changed) << c.value;
    EXPECT_EQ(Song()[AudioWindowByte::Shading], c.after) << c.value;
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    EXPECT_EQ(count - before, c.changed ? 1 : 0);
    if (c.changed) {
      EXPECT_EQ(m[count - 1].code, 1032);
    }
    const uint32_t* rows = ShadingStipple(OverviewShading());
    int kept = 0;
    for (int r = 0; r < 4; ++r) kept += __builtin_popcount(rows[r]);
    EXPECT_EQ(kept, c.keptOf128) << c.value;
  }
}

TEST_F(AudioWindowTest, AMarqueeTogglesEveryRowItCrosses) {
  // Rows of 31 (files) and 13 (regions) pixels with line heights 13 and 11:
  // A 0..30, its regions A 31..43 and A.1 44..56, then a gap of 2; the
  // pair's files L 59..89 (regions 90..102) and R 105..135 (regions 136..148).
  const int32_t a = Make("A.wav", 1000, {"A", "A.1"});
  const int32_t l = Make("L.wal", 1000, {"L"}), r = Make("L.war", 1000, {"L"});
  Link(l, r);
  for (int32_t id : {a, l, r}) GetAudioFile(id)[AF::Flags] |= 0x01;
  GetRegionAt(a, 1)[RF::State] = 1;  // selected before
  struct Case {
    const char* name;
    int from, to;
    std::string rows;  // the rows crossed, as file letter and region index
    std::string after;  // A, A:0, A:1, L, L:0, R, R:0 selected?
    int toggled;
  };
  const Case cases[] = {
      {"one file row", 5, 20, "A", "1010000", 1},
      {"a region row and the next, upwards", 50, 35, "A0A1", "1100000", 2},
      {"the gap crosses nothing", 57, 58, "", "1100000", 0},
      // L's region takes R's along; R's own row then does not toggle it back.
      {"both halves' regions toggle once", 95, 140, "L0RR0", "1100111", 2},
      {"the file row again, one pixel of it", 0, 0, "A", "0100111", 1},
      {"ending on a row's first pixel", 40, 44, "A0A1", "0010111", 2},
  };
  auto state = [&] {
    std::string s;
    s += State(a) == 1 ? '1' : '0';
    for (int i = 0; i < 2; ++i) s += State(a, i) == 1 ? '1' : '0';
    s += State(l) == 1 ? '1' : '0';
    s += State(l, 0) == 1 ? '1' : '0';
    s += State(r) == 1 ? '1' : '0';
    s += State(r, 0) == 1 ? '1' : '0';
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<AudioRow> rows = AudioWindowRows(13, 11, 0);
    std::string crossed;
    for (const AudioRow& row : RowsCrossed(rows, c.from, c.to))
      crossed += std::string(1, Name(row.id)[0] == 'A' ? 'A' : row.id == l ? 'L' : 'R') +
                 (row.region < 0 ? "" : std::to_string(row.region));
    EXPECT_EQ(crossed, c.rows);
    EXPECT_EQ(ToggleRowsCrossed(rows, c.from, c.to), c.toggled);
    EXPECT_EQ(state(), c.after);
  }
}

TEST_F(AudioWindowTest, AClickOnAFileNameTogglesItAndHiddenRegionsLoseTheirSelectionWithIt) {
  const int32_t a = Make("A.wav", 1000, {"A", "A.1"}), b = Make("B.wav", 1000, {"B"});
  struct Case {
    const char* name;
    bool shift, shown;
    std::string before;  // A, A:0, A:1, B, B:0 selected?
    std::string after;
  };
  const Case cases[] = {
      {"a click selects the file alone", false, true, "00111", "10000"},
      {"a click on a selected file keeps it", false, false, "11000", "10000"},
      {"Shift adds the file; shown regions keep theirs", true, true, "01010", "11010"},
      {"Shift adds the file; hidden regions are deselected", true, false, "01110", "10010"},
      {"Shift takes the file away; shown regions stay", true, true, "11100", "01100"},
      {"Shift takes the file away with its hidden regions", true, false, "11100", "00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetAudioFile(a)[AF::Flags] = static_cast<uint8_t>(c.shown ? 0x01 : 0x00);
    GetAudioFile(a)[AF::State] = c.before[0] == '1';
    GetRegionAt(a, 0)[RF::State] = c.before[1] == '1';
    GetRegionAt(a, 1)[RF::State] = c.before[2] == '1';
    GetAudioFile(b)[AF::State] = c.before[3] == '1';
    GetRegionAt(b, 0)[RF::State] = c.before[4] == '1';
    FileNameClick(a, c.shift);
    std::string after;
    for (int8_t s : {State(a), State(a, 0), State(a, 1), State(b), State(b, 0)}) after += s == 1 ? '1' : '0';
    EXPECT_EQ(after, c.after);
  }
  // A record marked for removal is not selected by a click.
  GetAudioFile(a)[AF::State] = static_cast<uint8_t>(-2);
  FileNameClick(a, true);
  EXPECT_EQ(State(a), -2);
}

TEST_F(AudioWindowTest, AddingAFileBringsItsOtherHalfAndNoFileTwice) {
  auto tone = [&](const std::string& name, double seconds) {
    const std::string cmd = "sox -n -r 44100 -b 16 -c 1 -t wav " + folder_ + "/" + name + " synth " +
                            std::to_string(seconds) + " sine 440 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  };
  for (auto [name, seconds] : std::vector<std::pair<const char*, double>>{
           {"Take.wal", 0.1}, {"Take.war", 0.1}, {"Odd.wal", 0.1}, {"Odd.war", 0.2}, {"Solo.wav", 0.1}, {"Half.wal", 0.1},
           {"Half.war", 0.1}, {"Lone.wal", 0.1}})
    ASSERT_TRUE(tone(name, seconds)) << name;
  auto spec = [&](const char* name) {
    FileSpec s{};
    PathToFileSpec((folder_ + "/" + name).c_str(), &s);
    return s;
  };
  auto records = [&] {
    std::vector<std::string> names;
    for (int32_t id = 0; id < AudioFileCount(); id += 4)
      if (GetAudioFile(id)) names.push_back(Name(id));
    return names;
  };
  using Names = std::vector<std::string>;
  // A right half chosen first: both come, the left file linked on side 0
  // with the lower order, both region 0 named without the split extension.
  FileSpec s = spec("Take.war");
  const int32_t right = AddAudioFiles(&s, false);
  ASSERT_GE(right, 0);
  EXPECT_EQ(records(), (Names{"Take.war", "Take.wal"}));
  uint8_t* r = GetAudioFile(right);
  const int32_t left = AF32(r, AF::Partner) - 4;
  ASSERT_GE(left, 0);
  EXPECT_EQ(Name(left), "Take.wal");
  EXPECT_EQ(AF32(GetAudioFile(left), AF::Partner) - 4, right);
  EXPECT_EQ(GetAudioFile(left)[AF::Side], 0);
  EXPECT_EQ(GetAudioFile(right)[AF::Side], 1);
  EXPECT_LT(Get16(GetAudioFile(left) + AF::Order), Get16(GetAudioFile(right) + AF::Order));
  EXPECT_EQ(RegionName(left, 0), "Take");
  EXPECT_EQ(RegionName(right, 0), "Take");
  EXPECT_EQ(State(left), 1);
  EXPECT_EQ(State(right), 1);
  // A half whose other half has another length comes alone; a mono file alone.
  s = spec("Odd.wal");
  const int32_t odd = AddAudioFiles(&s, false);
  ASSERT_GE(odd, 0);
  EXPECT_EQ(AF32(GetAudioFile(odd), AF::Partner), 0);
  s = spec("Solo.wav");
  ASSERT_GE(AddAudioFiles(&s, false), 0);
  // A half without its other half on the disk comes alone.
  s = spec("Lone.wal");
  const int32_t lone = AddAudioFiles(&s, false);
  ASSERT_GE(lone, 0);
  EXPECT_EQ(AF32(GetAudioFile(lone), AF::Partner), 0);
  EXPECT_EQ(records(), (Names{"Take.war", "Take.wal", "Odd.wal", "Solo.wav", "Lone.wal"}));
  EXPECT_EQ(State(odd), 0);  // the last one added is selected alone
  // A file the song has: nothing added, that file selected; asked for a
  // region (a drop in the arrange) it gets one over the whole file, its
  // partner too.
  s = spec("take.WAL");
  std::snprintf(s.name, sizeof s.name, "take.WAL");
  int32_t region = -7;
  EXPECT_EQ(AddAudioFiles(&s, false, &region), left);
  EXPECT_EQ(records(), (Names{"Take.war", "Take.wal", "Odd.wal", "Solo.wav", "Lone.wal"}));
  EXPECT_EQ(State(left), 1);
  EXPECT_EQ(State(left, 0), 0);
  EXPECT_EQ(State(odd), 0);
  ASSERT_EQ(region, 1);
  EXPECT_EQ(AF32(GetRegionAt(left, 1), RF::Length), AF32(GetAudioFile(left), AF::Frames));
  ASSERT_NE(GetRegionAt(right, 1), nullptr);
  // Only the other half in the song: neither is added.
  s = spec("Half.war");
  ASSERT_GE(AddAudioFileToSong(&s), 0);
  s = spec("Half.wal");
  EXPECT_EQ(AddAudioFiles(&s, false), -1);
  EXPECT_EQ(records(), (Names{"Take.war", "Take.wal", "Odd.wal", "Solo.wav", "Lone.wal", "Half.war"}));
  // While audio records nothing is added.
  SetSongByte(Song(), EngineSongField::AudioRecording, 1);
  s = spec("Solo.wav");
  EXPECT_EQ(AddAudioFiles(&s, false), -1);
  SetSongByte(Song(), EngineSongField::AudioRecording, 0);
}

TEST(AudioWindowScroll, ThePositionStaysWithinTheListsExtent) {
  struct Case {
    int position, height, visible, want;
  };
  const Case cases[] = {
      {100, 700, 300, 100},  // far from the end
      {349, 700, 300, 349},  // the visible part ends 51 pixels before the end
      {350, 700, 300, 400},  // 50 pixels before it: the end at the bottom
      {900, 700, 300, 400},  // beyond the end (rows hidden since)
      {-5, 700, 300, 0},
      {40, 300, 300, 0},     // a list that fits
      {40, 280, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampedListScroll(c.position, c.height, c.visible), c.want) << c.position << " " << c.height;
  // The extent: the rows, the gap after the last file's regions, 4 more.
  EXPECT_EQ(ListExtent({}), 20);
  EXPECT_EQ(ListExtent({{0, -1, 0, 31}, {0, 0, 31, 13}}), 31 + 13 + 2 + 4);
  EXPECT_EQ(ListExtent({{0, -1, 0, 31}, {4, -1, 31, 31}}), 62 + 4);
}

TEST_F(AudioWindowTest, TheDisclosureBoxShowsOrHidesOneFilesRegionsOrEveryFiles) {
  const int32_t a = Make("A.wav"), b = Make("B.wav"), c = Make("C.wav");
  struct Case {
    const char* name;
    std::string before;  // regions shown of A, B, C
    int32_t clicked;
    bool all;
    std::string after;
    bool shown;
  };
  const Case cases[] = {
      {"one file shown", "000", b, false, "010", true},
      {"one file hidden", "111", a, false, "011", false},
      {"all follow the clicked file: shown", "010", a, true, "111", true},
      {"all follow the clicked file: hidden", "011", c, true, "000", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t ids[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
      GetAudioFile(ids[i])[AF::Flags] = static_cast<uint8_t>(k.before[static_cast<size_t>(i)] == '1' ? 0x11 : 0x10);
    EXPECT_EQ(DisclosureClick(k.clicked, k.all), k.shown);
    std::string after;
    for (int32_t id : ids) {
      after += (GetAudioFile(id)[AF::Flags] & 0x01) ? '1' : '0';
      EXPECT_EQ(GetAudioFile(id)[AF::Flags] & 0x10, 0x10);  // the other flags stay
    }
    EXPECT_EQ(after, k.after);
  }
}

// View > Show All Regions and Hide All Regions: every file's regions follow,
// the other flags stay; 1032 with 8448 only when a file changed.
TEST_F(AudioWindowTest, ShowAndHideAllRegionsSetEveryFileAndTellOnlyOfAChange) {
  const int32_t ids[] = {Make("A.wav"), Make("B.wav"), Make("C.wav")};
  // Both items always enabled, never checked.
  for (int show : {0, 1}) {
    EXPECT_EQ(AudioShowRegionsCommand(0x100 | show), 1);
    EXPECT_EQ(AudioShowRegionsCommand(0x200 | show), 0);
  }
  struct Case {
    const char* name;
    std::string before;  // regions shown of A, B, C
    int show;            // the item's argument: 1 Show All, 0 Hide All
    std::string after;
    bool posted;
  };
  const Case cases[] = {
      {"show all", "010", 1, "111", true},
      {"hide all", "011", 0, "000", true},
      {"show all, all shown already", "111", 1, "111", false},
      {"hide all, none shown", "000", 0, "000", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (int i = 0; i < 3; ++i)
      GetAudioFile(ids[i])[AF::Flags] = static_cast<uint8_t>(k.before[static_cast<size_t>(i)] == '1' ? 0x11 : 0x10);
    int before = 0;
    updates::PostedMessages(&before);
    EXPECT_EQ(AudioShowRegionsCommand(k.show), 1);
    std::string after;
    for (int32_t id : ids) {
      after += (GetAudioFile(id)[AF::Flags] & 0x01) ? '1' : '0';
      EXPECT_EQ(GetAudioFile(id)[AF::Flags] & 0x10, 0x10);
    }
    EXPECT_EQ(after, k.after);
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    ASSERT_EQ(count - before, k.posted ? 1 : 0);
    if (k.posted) {
      EXPECT_EQ(m[count - 1].code, 1032);
      EXPECT_EQ(m[count - 1].extra, 8448);
    }
  }
}

TEST_F(AudioWindowTest, UsedRegionsOverlappingARangeAreCountedAndAskedFor) {
  const int32_t id = Make("Take.wav", 1000, {"a", "b", "c", "d"});
  const int32_t borders[4][3] = {{0, 1000, 1}, {100, 100, 1}, {300, 100, 0}, {500, 100, 2}};  // start, length, uses
  for (int i = 0; i < 4; ++i) {
    SetAF32(GetRegionAt(id, i), RF::Start, borders[i][0]);
    SetAF32(GetRegionAt(id, i), RF::Length, borders[i][1]);
    Put16(GetRegionAt(id, i) + RF::Uses, static_cast<uint16_t>(borders[i][2]));
  }
  const std::string one = "[1][Warning!|There is 1 used Region|to delete!][Cancel|Delete]";
  const std::string two = "[1][Warning!|There are 2 used Regions|to delete!][Cancel|Delete]";
  struct Case {
    int32_t first, last;
    int answer;
    int32_t result;
    std::vector<std::string> alerts;
  };
  const Case cases[] = {
      {150, 350, 1, 2, {two}},    // the whole file's region and b; c is not used
      {150, 350, 2, 0, {two}},    // Delete
      {1000, 1200, 0, 0, {}},     // behind every region
      {599, 600, 1, 2, {two}},    // the last frame of d
      {600, 700, 1, 1, {one}},    // only the whole file's region
  };
  for (const Case& c : cases) {
    if (!c.alerts.empty()) Answer(c.answer);
    EXPECT_EQ(CountUsedRegionsInRange(id, c.first, c.last), c.result) << c.first << ".." << c.last;
    EXPECT_EQ(Alerts(), c.alerts) << c.first << ".." << c.last;
  }
}

TEST_F(AudioWindowTest, TheAuditionBoxesKeepTheChannelWithinTheDevice) {
  // Two active devices (only their entries: nothing is started): 8 and 2 track channels.
  struct Saved {
    int kind;
    AudioDevice device;
  };
  std::vector<Saved> saved;
  const int kinds[2] = {kKindPcAv, kKindAsio};
  const int16_t channels[2] = {8, 2};
  for (int i = 0; i < 2; ++i) {
    AudioDevice* d = GetAudioDevice(kinds[i]);
    ASSERT_NE(d, nullptr);
    saved.push_back({kinds[i], *d});
    ResetAudioDevice(kinds[i]);
    d->driver = reinterpret_cast<AudioEngine*>(d);  // marks it active
    d->capacity[0] = channels[i];
  }
  RebuildActiveList();
  const int channel = AuditionChannel(), device = AuditionDevice();
  // The boxes: "Cha" always, "Dev" with more than one device; presses
  // above or below the boxes hit nothing.
  const struct {
    int x, y;
    HeaderBox box;
  } presses[] = {{122, 12, HeaderBox::Channel}, {151, 12, HeaderBox::Channel}, {121, 12, HeaderBox::None},
                 {152, 12, HeaderBox::None},    {190, 12, HeaderBox::Device},   {281, 12, HeaderBox::Device},
                 {189, 12, HeaderBox::None},    {282, 12, HeaderBox::None},     {130, 5, HeaderBox::Channel},
                 {130, 20, HeaderBox::Channel}, {130, 4, HeaderBox::None},      {130, 21, HeaderBox::None},
                 {60, 12, HeaderBox::None}};
  for (const auto& p : presses) EXPECT_EQ(AuditionBoxAt(p.x, p.y), p.box) << p.x << "," << p.y;
  EXPECT_TRUE(SetAuditionDevice(kinds[0]));
  const struct {
    int asked, kept;
  } channelCases[] = {{0, 0}, {5, 5}, {7, 7}, {8, 7}, {-3, 0}};
  for (const auto& c : channelCases) {
    SetAuditionChannel(c.asked);
    EXPECT_EQ(AuditionChannel(), c.kept) << c.asked;
  }
  // A device with fewer channels brings the channel within its own.
  SetAuditionChannel(5);
  EXPECT_TRUE(SetAuditionDevice(kinds[1]));
  EXPECT_EQ(AuditionDevice(), kinds[1]);
  EXPECT_EQ(AuditionChannelLimit(), 2);
  EXPECT_EQ(AuditionChannel(), 1);
  // A kind that is not active is refused.
  EXPECT_FALSE(SetAuditionDevice(4));
  EXPECT_EQ(AuditionDevice(), kinds[1]);
  // No audition device yet: the first active device's channels count.
  AuditionDevice() = -1;
  EXPECT_EQ(AuditionChannelLimit(), 8);
  // With one device there is no "Dev" box.
  GetAudioDevice(kinds[1])->driver = nullptr;
  RebuildActiveList();
  EXPECT_EQ(AuditionBoxAt(200, 12), HeaderBox::None);
  EXPECT_EQ(AuditionBoxAt(130, 12), HeaderBox::Channel);
  // Without any device: one channel, and no device can be chosen.
  GetAudioDevice(kinds[0])->driver = nullptr;
  RebuildActiveList();
  ASSERT_EQ(ActiveDeviceCount(), 0);
  EXPECT_EQ(AuditionChannelLimit(), 1);
  EXPECT_FALSE(SetAuditionDevice(FirstActiveDevice()->kind));
  EXPECT_EQ(AuditionDevice(), -1);
  for (const Saved& s : saved) *GetAudioDevice(s.kind) = s.device;
  RebuildActiveList();
  AuditionChannel() = channel;
  AuditionDevice() = device;
}

TEST_F(AudioWindowTest, RegionsFollowFramesRemovedFromTheirFile) {
  const int32_t id = Make("f.wav", 1000, {"whole", "behind", "inside", "after", "around", "before", "toE", "atG",
                                          "edit", "fromE", "end"});
  const std::vector<std::pair<int32_t, int32_t>> borders = {{0, 1000},  {150, 250}, {120, 60}, {300, 100},
                                                            {50, 300},  {0, 80},    {50, 50},  {200, 50},
                                                            {100, 100}, {100, 200}, {950, 50}};
  for (size_t i = 0; i < borders.size(); ++i) {
    SetAF32(GetRegionAt(id, static_cast<int32_t>(i)), RF::Start, borders[i].first);
    SetAF32(GetRegionAt(id, static_cast<int32_t>(i)), RF::Length, borders[i].second);
  }
  Put16(GetRegionAt(id, 5) + RF::Uses, 1);  // used: not stretched to the file
  SetAF32(GetAudioFile(id), AF::Frames, 900);  // frames 100..199 removed
  RegionEdit edit;
  edit.start = 100;
  edit.end = 200;
  edit.delta = -100;
  EXPECT_EQ(AdjustRegionsAfterEdit(id, &edit), 2);
  std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> got;
  for (int32_t i = 0; i < AF32(GetAudioFile(id), AF::Count); ++i)
    got.push_back({RegionName(id, i), {AF32(GetRegionAt(id, i), RF::Start), AF32(GetRegionAt(id, i), RF::Length)}});
  const std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> want = {
      {"whole", {0, 900}}, {"behind", {100, 200}}, {"after", {200, 100}}, {"around", {50, 200}}, {"before", {0, 80}},
      {"toE", {50, 50}},   {"atG", {100, 50}},     {"fromE", {100, 100}}, {"end", {850, 50}}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(edit.count, 9);  // seven changed, two removed
}

}  // namespace

TEST(RegionRowEditing, PressesFindTheirZones) {
  // Rows 13 high; (S, E, A) the region's columns.
  struct Case {
    int S, E, A, x, y;
    RowZone zone;
  };
  const Case cases[] = {
      // 100..200, anchor 150: handles 10 wide, reaching 10 outside.
      {100, 200, 150, 150, 8, RowZone::Anchor}, {100, 200, 150, 150, 7, RowZone::Body},
      {100, 200, 150, 145, 10, RowZone::Anchor}, {100, 200, 150, 144, 10, RowZone::Body},
      {100, 200, 150, 154, 10, RowZone::Anchor}, {100, 200, 150, 155, 10, RowZone::Body},
      {100, 200, 150, 90, 6, RowZone::Start},   {100, 200, 150, 89, 6, RowZone::Elsewhere},
      {100, 200, 150, 110, 0, RowZone::Start},  {100, 200, 150, 111, 0, RowZone::Body},
      {100, 200, 150, 190, 0, RowZone::End},    {100, 200, 150, 189, 0, RowZone::Body},
      {100, 200, 150, 210, 6, RowZone::End},    {100, 200, 150, 211, 6, RowZone::Elsewhere},
      // 30 wide: the handles take the whole height; 29 wide: not the top third.
      {100, 130, 300, 101, 0, RowZone::Start},  {100, 129, 300, 101, 0, RowZone::Elsewhere},
      {100, 129, 300, 101, 4, RowZone::Start},  {100, 129, 300, 101, 3, RowZone::Elsewhere},
      // 20 wide: handles 5, the body 10 in the middle.
      {100, 120, 300, 105, 6, RowZone::Start},  {100, 120, 300, 106, 2, RowZone::Body},
      {100, 120, 300, 114, 2, RowZone::Body},   {100, 120, 300, 115, 6, RowZone::End},
      // 4 wide: the body still 10 columns, centred; the handles outside it.
      {100, 104, 300, 98, 2, RowZone::Body},    {100, 104, 300, 106, 2, RowZone::Body},
      {100, 104, 300, 97, 6, RowZone::Start},   {100, 104, 300, 107, 6, RowZone::End},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegionRowZone(c.x, c.y, 13, c.S, c.E, c.A), c.zone) << c.S << ".." << c.E << " at " << c.x << "," << c.y;
}

TEST(RegionRowEditing, DragsKeepTheRegionInsideItsFileAndTheAnchorOnItsFrame) {
  // A region 1000..3000 with its anchor at 500 (frame 1500) of a file of 4000
  // frames, 10 frames a column.
  const RegionBorders r{1000, 2000, 500};
  struct Case {
    RowZone zone;
    int32_t columns;
    bool control;
    RegionBorders after;
  };
  const Case cases[] = {
      {RowZone::Start, 30, false, {1300, 1700, 200}},   // the anchor keeps its frame
      {RowZone::Start, 80, true, {1500, 1500, 0}},      // Control: stops at the anchor
      {RowZone::Start, -200, false, {0, 3000, 1500}},   // not before the file's start
      {RowZone::Start, 500, false, {2990, 10, 0}},      // one column left at least
      {RowZone::End, -160, false, {1000, 400, 0}},      // the anchor beyond the end is 0
      {RowZone::End, -140, false, {1000, 600, 500}},    // and back when the end passes it again
      {RowZone::End, -190, true, {1000, 500, 500}},     // Control: not before the anchor
      {RowZone::End, 500, false, {1000, 3000, 500}},    // not past the file's end
      {RowZone::Body, 150, false, {2000, 2000, 500}},   // kept inside the file
      {RowZone::Body, -150, false, {0, 2000, 500}},
      {RowZone::Body, 30, true, {1300, 2000, 200}},     // Control: the anchor stays on frame 1500
      {RowZone::Body, 100, true, {1500, 2000, 0}},      // and the region stops at it
      {RowZone::Anchor, 40, false, {1000, 2000, 900}},
      {RowZone::Anchor, 400, false, {1000, 2000, 2000}},
      {RowZone::Anchor, -100, false, {1000, 2000, 0}},
  };
  for (const Case& c : cases) {
    const RegionBorders got = DragRegionBorders(c.zone, r, c.columns, 10, 4000, c.control);
    EXPECT_EQ(got, c.after) << static_cast<int>(c.zone) << " by " << c.columns << (c.control ? " with Control" : "") << ": "
                            << got.start << " " << got.length << " " << got.anchor;
  }
  // An anchor on the region's last frame keeps it; one at 0: moved later it
  // stays 0, moved earlier the old start stays.
  EXPECT_EQ(DragRegionBorders(RowZone::Start, {1000, 2000, 2000}, 30, 10, 4000, false), (RegionBorders{1300, 1700, 1700}));
  EXPECT_EQ(DragRegionBorders(RowZone::Start, {1000, 2000, 0}, 20, 10, 4000, false), (RegionBorders{1200, 1800, 0}));
  EXPECT_EQ(DragRegionBorders(RowZone::Start, {1000, 2000, 0}, -20, 10, 4000, false), (RegionBorders{800, 2200, 200}));
}

TEST_F(AudioWindowTest, NewBordersReachThePartnersRegionToo) {
  const int32_t l = Make("Take.wal", 4000, {"Take", "Take.1"});
  const int32_t r = Make("Take.war", 4000, {"Take", "Take.1"});
  Link(l, r);
  SetRegionBorders(r, 1, {100, 200, 50});
  for (int32_t id : {l, r}) {
    uint8_t* g = GetRegionAt(id, 1);
    EXPECT_EQ((RegionBorders{AF32(g, RF::Start), AF32(g, RF::Length), AF32(g, RF::Anchor)}), (RegionBorders{100, 200, 50}));
  }
  EXPECT_EQ(AF32(GetRegionAt(l, 0), RF::Length), 4000);
}

TEST_F(AudioWindowTest, TheLengthColumnShowsTheChosenFormat) {
  SetSongSampleRate(44100);
  struct Case {
    int item;         // of " Show Length as"
    uint8_t format;   // song byte 378 after it
    const char* text; // 66150 frames (1.5 s) in that format
  };
  const Case cases[] = {
      {1, 1, " 0:00:01:500"},
      {2, 2, "          66150"},
      {4, 3, nullptr},  // bars and beats: the song's own length text
      {3, 0, nullptr},  // the song's time code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AudioShowLengthCommand(c.item), 1);
    EXPECT_EQ(Song()[AudioWindowByte::Columns] & 0x0F, 10) << c.item;
    EXPECT_EQ(Song()[AudioWindowByte::LengthFormat], c.format) << c.item;
    EXPECT_EQ(AudioShowLengthCommand(0x200 | c.item), 1) << c.item;
    EXPECT_EQ(AudioShowLengthCommand(0x200 | 0), 0) << c.item;
    char text[64];
    RegionLengthText(text, sizeof text, 66150);
    if (c.text) EXPECT_STREQ(text, c.text) << c.item;
    else EXPECT_GT(std::strlen(text), 0u) << c.item;
  }
  // 1.5 s at 120 are three beats (2880 ticks); the time code of 1.5 s differs from that of 2 s.
  char beats[64], expected[64], code[64], later[64];
  Song()[AudioWindowByte::LengthFormat] = 3;
  RegionLengthText(beats, sizeof beats, 66150);
  EXPECT_STREQ(beats, LengthText(expected, 2880));
  Song()[AudioWindowByte::LengthFormat] = 0;
  RegionLengthText(code, sizeof code, 66150);
  RegionLengthText(later, sizeof later, 88200);
  EXPECT_STRNE(code, later);
  EXPECT_STRNE(code, beats);
  // None hides the column and keeps the other bits.
  Song()[AudioWindowByte::Columns] |= 0x80;
  AudioShowLengthCommand(0);
  EXPECT_EQ(Song()[AudioWindowByte::Columns], 0x80);
  EXPECT_EQ(AudioShowLengthCommand(0x200 | 0), 1);
  // The rows grow by the length bits only while the column shows.
  Make("a.wav");
  EXPECT_EQ(AudioWindowRows(13, 11, 0).front().height, 31);
  AudioShowLengthCommand(2);
  EXPECT_EQ(AudioWindowRows(13, 11, 0).front().height, 41);
}

TEST_F(AudioWindowTest, AnOverviewJobOfADeletedFileHoldsUpNoOtherJob) {
  host::test::WriteWholeFile(folder_ + "/first.wav", Wav(20000));
  host::test::WriteWholeFile(folder_ + "/second.wav", Wav(20000));
  const int32_t first = Make("first.wav", 20000), second = Make("second.wav", 20000);
  CheckSongAudioFiles();
  ASSERT_GE(BackgroundJobCount(), 2);  // (jobs of songs gone before count too)
  // The first file leaves the song (and the disk) while its overview is built.
  SelectOneAudio(first, -1);
  answers_ = {2};
  ASSERT_EQ(DeleteSelectedFiles(true), 1);
  Alerts();
  int64_t now = 0;
  for (int i = 0; i < 10000 && BackgroundJobCount() > 0; ++i) {
    now += 16 * 8;
    host::test::SetTickOffset(now);
    RunBackgroundStep();
  }
  host::test::SetTickOffset(0);
  EXPECT_EQ(BackgroundJobCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/second.ovm"));
  EXPECT_NE(AudioFileOverview(GetAudioFile(second)), nullptr);
}

namespace {

TEST_F(AudioWindowTest, LettersPickTheFirstFileOfTheLetterOrTheNextOrTheLastBelow) {
  const int32_t a = Make("Alpha.wav"), c = Make("charlie.wav"), c2 = Make("Cello.wav"), z = Make("zulu.wav");
  const int32_t gone = Make("Bravo.wav");
  GetAudioFile(gone)[AF::State] = static_cast<uint8_t>(-2);  // marked for removal: skipped
  const struct {
    int letter;
    int32_t want;
  } cases[] = {{'a', a}, {'A', a}, {'B', c}, {'C', c}, {'D', z}, {'M', z}, {'Z', z}, {'1', -1}};
  for (const auto& k : cases) EXPECT_EQ(AudioFileForLetter(k.letter), k.want) << char(k.letter);
  // Nothing up to Z: the last file of the highest letter below.
  GetAudioFile(z)[AF::State] = static_cast<uint8_t>(-2);
  EXPECT_EQ(AudioFileForLetter('M'), c2);
  EXPECT_EQ(AudioFileForLetter('D'), c2);
  // Down to the A files.
  GetAudioFile(c)[AF::State] = GetAudioFile(c2)[AF::State] = static_cast<uint8_t>(-2);
  EXPECT_EQ(AudioFileForLetter('M'), a);
  GetAudioFile(a)[AF::State] = static_cast<uint8_t>(-2);
  EXPECT_EQ(AudioFileForLetter('M'), -1);
}

TEST_F(AudioWindowTest, LetterAndTabKeysSelectOneFileAndOthersAreNotTaken) {
  const int32_t a = Make("Alpha.wav", 1000, {"alpha", "alpha.1"}), c = Make("charlie.wav"), c2 = Make("Cello.wav");
  Make("zulu.wav");
  GetRegionAt(a, 1)[RF::State] = 1;
  EXPECT_TRUE(AudioWindowLetterKey('C', 0));
  EXPECT_EQ(State(c), 1);
  EXPECT_EQ(State(a), 0);
  EXPECT_EQ(State(a, 1), 0);  // selected alone
  // Tab: the next file of the same letter, then round to the first again.
  const int32_t tabs[] = {c2, c, c2};
  for (int32_t want : tabs) {
    EXPECT_TRUE(AudioWindowLetterKey(VK_TAB, 0));
    EXPECT_EQ(State(want), 1);
    EXPECT_EQ(State(want == c ? c2 : c), 0);
  }
  // Shift is allowed; Control, Alt and keys that are no letters are not taken.
  EXPECT_TRUE(AudioWindowLetterKey('A', kModShift));
  EXPECT_EQ(State(a), 1);
  EXPECT_FALSE(AudioWindowLetterKey('C', kModControl));
  EXPECT_FALSE(AudioWindowLetterKey('C', kModAlt));
  EXPECT_FALSE(AudioWindowLetterKey(VK_DOWN, 0));
  EXPECT_EQ(State(a), 1);
  EXPECT_EQ(State(c), 0);
}

TEST_F(AudioWindowTest, UpAndDownStepThroughFileAndRegionRows) {
  const int32_t l = Make("Take.wal", 1000, {"take", "take.1"}), r = Make("Take.war", 1000, {"take", "take.1"});
  Link(l, r);
  const int32_t b = Make("b.wav");
  GetAudioFile(l)[AF::Flags] |= 0x01;  // the left file's regions shown
  // Rows: l, l/0, l/1, r, b. (file, region) after each key from nothing selected.
  const struct {
    int cmd;  // 0 Up, 1 Down
    int32_t id, region;
  } steps[] = {{1, l, -1}, {1, l, 0}, {1, l, 1}, {1, r, -1}, {1, b, -1}, {1, b, -1}, {0, r, -1}, {0, l, 1}};
  for (const auto& s : steps) {
    EXPECT_EQ(SelectAdjacentAudioRow(s.cmd), 1);
    SCOPED_TRACE(testing::Message() << "key " << s.cmd << " to " << s.id << "/" << s.region);
    for (int32_t id : {l, r, b}) {
      EXPECT_EQ(State(id), id == s.id && s.region < 0 ? 1 : 0) << id;
      for (int32_t i = 0; i < static_cast<int32_t>(AF32(GetAudioFile(id), AF::Count)); ++i)
        // A region of a pair is selected in both files.
        EXPECT_EQ(State(id, i), s.region == i && (id == s.id || (s.id == l && id == r)) ? 1 : 0) << id << "/" << i;
    }
  }
  // Up from nothing selected takes the last row.
  SelectOneAudio(-2, -1);
  SelectAdjacentAudioRow(0);
  EXPECT_EQ(State(b), 1);
}

}  // namespace
