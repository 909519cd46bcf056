// Editor window state: titles from the sequence path, the window's sequence
// after deletions, zooming with its tables and history, the window entries a
// saved song keeps, track rows and the launch under a position.
#include "kestrom/song/WindowState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

class WindowStateTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    ZoomHistory() = ZoomHistoryRec{};
    window_.SetKind(kArrangeKind);
    window_.SetSeq(kRootFolder);
    CurrentEditorWindow() = &window_;
  }
  void TearDown() override {
    CurrentEditorWindow() = nullptr;
    SongTest::TearDown();
  }
  int32_t NamedSeq(const char* name, int32_t parent) {
    const int32_t s = NewSequence();
    uint8_t* o = GetSeq(s);
    std::memset(o + SeqField::Name, 0, kSeqNameLength);
    std::memcpy(o + SeqField::Name, name, std::strlen(name));
    Put32(o + SeqField::Parent, static_cast<uint32_t>(parent));
    return s;
  }
  static uint8_t* EntryBytes(int32_t entry) {
    return EntryObject(CurrentSong(), TableEntryAddress(CurrentSong(), kWindowTable, entry));
  }
  EditorWindow window_;
};

TEST_F(WindowStateTest, TitlesFollowTheSequencePath) {
  const int32_t a = NamedSeq(" Song A", kRootFolder);
  const int32_t b = NamedSeq(" Verse block long name", a);
  const int32_t c = NamedSeq(" Part C   ", b);
  const int32_t d = NamedSeq(" Drums", c);
  struct Case {
    uint16_t kind, subKind;
    int32_t seq;
    const char* title;
  } cases[] = {
      {kArrangeKind, 0, kRootFolder, " Root Arrange"},
      {kArrangeKind, kMatrixSubKind, a, " Song A< Root (Matrix)"},
      {kArrangeKind, kHyperSubKind, b, " Verse block long name< Song A< Root (Hyper)"},
      // Three parents, then "...": the fourth (the root) is left out.
      {kScoreKind, 0, d, " Drums< Part C< Verse block< Song A... Score"},
      {kEventListKindA, 0, c, " Part C< Verse block< Song A< Root"},
      {kMixerKind, 0, -1, " Root Mixer"},
      {kTransformKind, 0, a, "Transform of  Song A< Root"},
      {kFactoryKind, 0, a, "Factory"},
  };
  for (const Case& k : cases) {
    window_.SetKind(k.kind);
    window_.SetSubKind(k.subKind);
    window_.SetSeq(k.seq);
    EXPECT_EQ(BuildWindowTitle(window_), k.title) << k.kind;
  }
  // A tempo list, a plug-in in its effect mode, a score without a sequence.
  window_.SetKind(kEventListKindB);
  window_.SetSeq(a);
  window_.state[WinField::Mode] = 0x01;
  EXPECT_EQ(BuildWindowTitle(window_), " Song A< Root Tempo");
  window_.SetKind(kPlugInKind);
  window_.name = "Chorus";
  window_.state[WinField::Mode] = 0x02;
  EXPECT_EQ(BuildWindowTitle(window_), "Chorus:Effect");
  window_.state[WinField::Mode] = 0;
  EXPECT_EQ(BuildWindowTitle(window_), "Chorus:Plug-In");

  // Never more than 62 characters.
  const int32_t longest = NamedSeq(" 0123456789012345678901234567890", d);
  window_.SetKind(kArrangeKind);
  window_.SetSeq(longest);
  const std::string t = BuildWindowTitle(window_);
  EXPECT_EQ(t.size(), 62u);
  EXPECT_EQ(t.substr(0, 42), " 0123456789012345678901234567890< Drums< P");
}

// The song's name is its root folder's name, as a load or save gives it:
// the score without a sequence, the style overview and the audio window
// show it.
TEST_F(WindowStateTest, SongWindowsTakeTheRootFoldersName) {
  struct Case {
    const char* root;
    uint16_t kind;
    const char* title;
  } cases[] = {
      {"Autoload", kScoreKind, "Autoload: (Score)"},
      {"  Demo Song  ", kScoreKind, "Demo Song: (Score)"},
      {"Autoload", kStyleOverviewKind, "Autoload: Style Overview"},
      {"A long song name", kStyleOverviewKind, "A long son: Style Overview"},
      {"Autoload", kAudioWindowKind, "Autoload"},
      {"", kAudioWindowKind, ""},
  };
  uint8_t* root = GetSeq(Get32(CurrentSong() + SongField::RootFolder));
  ASSERT_NE(root, nullptr);
  for (const Case& k : cases) {
    std::memset(root + SeqField::Name, 0, kSeqNameLength);
    std::memcpy(root + SeqField::Name, k.root, std::strlen(k.root));
    window_.SetKind(k.kind);
    window_.SetSeq(-1);
    EXPECT_EQ(BuildWindowTitle(window_), k.title) << k.root << " " << k.kind;
  }
}

TEST_F(WindowStateTest, ADeletedSequenceGivesTheRoot) {
  const int32_t a = NamedSeq(" Song A", kRootFolder);
  window_.SetSeq(a);
  EXPECT_EQ(ValidateWindowSeq(window_, true), 0);
  ASSERT_EQ(DeleteSeq(a), 0);
  EXPECT_EQ(ValidateWindowSeq(window_, true), 1);
  EXPECT_EQ(window_.Seq(), kRootFolder);
  EXPECT_EQ(window_.title, " Root Arrange");
  // Detached (no parent): the root as well.
  const int32_t b = NamedSeq(" Lost", 0);
  window_.SetSeq(b);
  EXPECT_EQ(ValidateWindowSeq(window_, false), 1);
  EXPECT_EQ(window_.Seq(), kRootFolder);
}

TEST_F(WindowStateTest, LinkedWindowsFollowTheRememberedSequence) {
  const int32_t a = NamedSeq(" A", kRootFolder);
  const int32_t b = NamedSeq(" B", kRootFolder);
  const int32_t folder = NamedSeq(" F", kRootFolder);
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  AddLaunch(kRootFolder, kBar1, 1, a);
  AddLaunch(kRootFolder, kBar1 + 2 * 0xF0000, 2, b);
  Put32(Song() + SongField::RememberedSeq1, static_cast<uint32_t>(a));
  Put32(Song() + SongField::RememberedSeq2, static_cast<uint32_t>(b));
  window_.SetKind(kEventListKindA);
  window_.SetSeq(folder);
  EXPECT_EQ(FollowRememberedSeq(window_), 0);  // not linked
  window_.state[WinField::Links] = 0x02;
  EXPECT_EQ(FollowRememberedSeq(window_), 1);
  EXPECT_EQ(window_.Seq(), a);
  EXPECT_EQ(window_.title, " A< Root");
  window_.state[WinField::Links] = 0x04;
  EXPECT_EQ(FollowRememberedSeq(window_), 1);
  EXPECT_EQ(window_.Seq(), b);
  EXPECT_EQ(FollowRememberedSeq(window_), 0);  // already there
  // A plain arrange window does not switch from a folder to a sequence.
  window_.SetKind(kArrangeKind);
  window_.SetSeq(folder);
  EXPECT_EQ(FollowRememberedSeq(window_), 0);
  window_.SetSubKind(kMatrixSubKind);
  EXPECT_EQ(FollowRememberedSeq(window_), 1);
  // An alias is replaced by the sequence it stands for.
  const int32_t alias = NamedSeq(" Alias", kRootFolder);
  Put32(GetSeq(alias) + SeqField::Alias, static_cast<uint32_t>(a));
  Put32(Song() + SongField::RememberedSeq2, static_cast<uint32_t>(alias));
  EXPECT_EQ(FollowRememberedSeq(window_), 1);
  EXPECT_EQ(window_.Seq(), a);

  // Switching keeps the view at the same song time: b starts two bars later.
  window_.SetSubKind(0);
  window_.SetHZoom(15);  // 240 ticks a pixel
  window_.SetHScroll(100);
  Put32(GetSeq(a) + SeqField::StartOffset, kBar1);  // the starts the song cache keeps
  Put32(GetSeq(b) + SeqField::StartOffset, kBar1 + 2 * 0xF0000);
  KeepViewOnSwitch(window_, b);
  EXPECT_EQ(window_.HScroll(), 100 - 2 * 3840 / 240);
}

TEST_F(WindowStateTest, TextHelpers) {
  char buffer[80] = " Name  ";
  TrimTrailingBlanks(80, buffer);
  EXPECT_STREQ(buffer, " Name");
  AppendSuffixOnce(buffer, "*merged");
  AppendSuffixOnce(buffer, "*merged");
  EXPECT_STREQ(buffer, " Name*merged");
  char full[40] = " 0123456789012345678901234567890";  // 32 characters
  AppendSuffixOnce(full, "*copy");
  EXPECT_STREQ(full, " 01234567890123456789012345*copy");  // still 32
  NoNameSuffixes() = true;
  char kept[40] = " A";
  AppendSuffixOnce(kept, "*copy");
  NoNameSuffixes() = false;
  EXPECT_STREQ(kept, " A");
  char tail[40] = "Seq*old";
  SetTextTail(20, 10, tail, "*new");
  EXPECT_STREQ(tail, "Seq*new");
  char head[20] = "Root";
  PrependText(19, 3, head, "Long");
  EXPECT_STREQ(head, "Lo_Root");
  char fits[20] = "Root";
  PrependText(6, 4, fits, "Tmp ");
  EXPECT_STREQ(fits, "Tmp Ro");
  char cleared[4] = "abc";
  ClearMemory(4, cleared);
  EXPECT_EQ(cleared[0] | cleared[1] | cleared[2], 0);
}

TEST_F(WindowStateTest, ZoomTablesAndLimits) {
  const int ticks[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 60, 80, 120, 160, 240, 320, 480, 640, 960, 1280, 1920};
  for (int i = 0; i < kHZoomCount; ++i) EXPECT_EQ(TicksPerPixel(i), ticks[i]);
  const int rows[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  14,  15,  16,  17,  18,  19,
                      20, 21, 27, 28, 32, 36, 42, 48, 56, 100, 130, 160, 190, 220, 255, 255};
  for (int i = 0; i < kVZoomCount; ++i) EXPECT_EQ(RowHeight(window_, i), rows[i]);
  window_.SetSubKind(kHyperSubKind);
  EXPECT_EQ(RowHeight(window_, 0), 6);

  struct Limit {
    uint16_t kind, subKind;
    int minV, maxV, maxH;
  } limits[] = {
      {kArrangeKind, 0, 0, 30, 21},  {kArrangeKind, kMatrixSubKind, 5, 12, 21}, {kEventListKindA, 0, 0, 9, 21},
      {kMixerKind, 0, 0, 3, 3},      {kScoreKind, 0, 0, 10, 21},               {kTextStylesKind, 0, 0, 2, 21},
  };
  for (const Limit& l : limits) {
    window_.SetKind(l.kind);
    window_.SetSubKind(l.subKind);
    EXPECT_EQ(MinVZoom(window_), l.minV) << l.kind;
    EXPECT_EQ(MaxVZoom(window_), l.maxV) << l.kind;
    EXPECT_EQ(MaxHZoom(window_), l.maxH) << l.kind;
  }
  // Zooming in at index 0 changes nothing; the mixer stops at 3.
  window_.SetKind(kArrangeKind);
  window_.SetSubKind(0);
  window_.SetHZoom(0);
  EXPECT_EQ(ZoomHorizontal(window_, -1, 10), 0);
  EXPECT_EQ(window_.HZoom(), 0);
  window_.SetKind(kMixerKind);
  window_.SetHZoom(2);
  EXPECT_EQ(ZoomHorizontal(window_, 1, 10), 1);
  EXPECT_EQ(ZoomHorizontal(window_, 1, 10), 0);
  EXPECT_EQ(window_.HZoom(), 3);
}

TEST_F(WindowStateTest, ZoomKeepsTheAnchorUnderItsPixel) {
  window_.SetHZoom(10);  // 48 ticks a pixel
  window_.SetHScroll(1000);
  const int64_t tick = (1000 + 200) * 48;
  ASSERT_EQ(ZoomHorizontal(window_, -3, 200), 1);  // 24 ticks a pixel
  EXPECT_EQ(window_.HZoom(), 7);
  EXPECT_EQ((window_.HScroll() + 200) * 16, tick);
  // Without an anchor: the song position when it is visible.
  window_.SetHZoom(13);  // 120
  window_.SetHScroll(1000);
  Put32(Song() + SongField::SongPosition, static_cast<uint32_t>((120 * 1300) << 8));
  ASSERT_EQ(ZoomHorizontal(window_, 1, -1), 1);  // 160
  EXPECT_EQ((window_.HScroll() + 300) * 160, 120 * 1300);

  // Vertically the row under the anchor stays; the scroll keeps inside the rows.
  window_.SetVZoom(12);  // 16 pixels a row
  window_.SetVScroll(32);
  ASSERT_EQ(ZoomVertical(window_, 4, 0, 100), 1);  // 20
  EXPECT_EQ(window_.VScroll(), 40);
  window_.viewHeight = 400;
  window_.SetVZoom(12);
  window_.SetVScroll(0);
  ASSERT_EQ(ZoomVertical(window_, 13, 390, 10), 1);  // 10 rows of 100: at most 600
  EXPECT_EQ(window_.VScroll(), 600);
}

TEST_F(WindowStateTest, TheZoomButtonRepeatsWhileHeld) {
  window_.SetHZoom(10);
  int polls = 0;
  std::vector<bool> drawn;
  // Held for two more polls: three steps out.
  EXPECT_EQ(ZoomButtonTrack(window_, 1, 1, 10, [&] { return ++polls < 3; }, [&](bool p) { drawn.push_back(p); }),
            3);
  EXPECT_EQ(window_.HZoom(), 13);
  EXPECT_EQ(drawn, (std::vector<bool>{true, false}));
  // Held at the end of the range: it stops there.
  window_.SetHZoom(20);
  EXPECT_EQ(ZoomButtonTrack(window_, 1, 1, 10, [] { return true; }), 1);
  EXPECT_EQ(window_.HZoom(), 21);
}

TEST_F(WindowStateTest, TheHistoryKeepsThirtySteps) {
  for (int i = 0; i < 31; ++i) {
    window_.SetHScroll(i);
    window_.SetHZoom(i % 22);
    ZoomHistoryPush(window_);
  }
  EXPECT_EQ(ZoomHistory().count, 30);
  EXPECT_EQ(ZoomHistory().entries[0].hScroll, 1);  // the first push was dropped
  window_.SetHScroll(99);
  ASSERT_EQ(ZoomHistoryStep(window_, true), 1);
  EXPECT_EQ(window_.HScroll(), 30);
  EXPECT_EQ(window_.HZoom(), 30 % 22);
  ASSERT_EQ(ZoomHistoryStep(window_, false), 1);
  EXPECT_EQ(window_.HScroll(), 99);  // forward returns to the view left
  EXPECT_EQ(ZoomHistoryStep(window_, false), 0);
  int back = 0;
  while (ZoomHistoryStep(window_, true)) ++back;
  EXPECT_EQ(back, 30);
  EXPECT_EQ(window_.HScroll(), 1);
  // A window of another kind starts a new history.
  EditorWindow other;
  other.SetKind(kScoreKind);
  ZoomHistoryPush(other);
  EXPECT_EQ(ZoomHistory().count, 1);
  EXPECT_EQ(ZoomHistoryStep(window_, true), 0);
  ZoomHistoryDrop();
  EXPECT_EQ(ZoomHistory().count, 0);
}

TEST_F(WindowStateTest, RubberBandZoomsOrStepsBack) {
  window_.viewWidth = 600;
  window_.viewHeight = 300;
  window_.SetHZoom(15);  // 240 ticks a pixel
  window_.SetVZoom(12);  // 16
  window_.SetHScroll(100);
  // 150 pixels of 240 ticks fit 600 pixels at 60 ticks a pixel (index 11);
  // 4 rows of 16 into 300 pixels: 56-pixel rows (index 24) hold 5.
  ASSERT_EQ(ZoomToRectangle(window_, ZoomRect{50, 32, 200, 96}, 40), 1);
  EXPECT_EQ(window_.HZoom(), 11);
  EXPECT_EQ(window_.VZoom(), 24);
  EXPECT_EQ(window_.HScroll(), 150 * 240 / 60);  // the band's left edge at the left
  EXPECT_EQ(window_.VScroll(), 2 * 56);
  // 10 x 10: back to the zoom before.
  ASSERT_EQ(ZoomToRectangle(window_, ZoomRect{5, 5, 15, 15}, 40), 1);
  EXPECT_EQ(window_.HZoom(), 15);
  EXPECT_EQ(window_.VZoom(), 12);
  EXPECT_EQ(window_.HScroll(), 100);
  // A band 16 pixels wide (or high) is no click: it zooms.
  ASSERT_EQ(ZoomToRectangle(window_, ZoomRect{0, 0, 16, 8}, 40), 1);
  EXPECT_EQ(window_.HZoom(), 5);  // 16 x 240 ticks in 600 pixels: 8 ticks a pixel is the first that fits
  ASSERT_EQ(ZoomToRectangle(window_, ZoomRect{0, 0, 15, 15}, 40), 1);
  EXPECT_EQ(window_.HZoom(), 15);
  ZoomHistoryDrop();
  ZoomHistoryDrop();
  EXPECT_EQ(ZoomHistory().count, 0);
  EXPECT_EQ(ZoomToRectangle(window_, ZoomRect{0, 0, 15, 15}, 40), 0);  // nothing to go back to
}

// Saves the song the way the document layer does and loads it into a new
// handle; the file's bytes.
class WindowEntryTest : public WindowStateTest {
 protected:
  void SetUp() override {
    WindowStateTest::SetUp();
    kestrom::test::SetSongWaits(false);
    folder_ = host::test::MakeTempFolder("windows");
    PrefsBlock()[kPrefsNoRefreshAfterSave] |= 0x08;
    SongLoad(Block(), kBlockSize, true, kBlockSize);
    Alerts();
  }
  void TearDown() override {
    if (loaded_ && CurrentSong() == reinterpret_cast<uint8_t*>(loaded_->data)) ClearCurrentSong();
    if (loaded_) DisposeHandle(loaded_);
    LoadState() = SongLoadState{};
    WindowStateTest::TearDown();
  }
  std::string SaveAndLoad() {
    const std::string path = folder_ + "/windows.MSP";
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    Handle doc = NewHandleClear(static_cast<int32_t>(sizeof(DocumentRec)));
    Doc(doc)->file = file;
    Doc(doc)->data = handle_;
    PrepareSongForWrite(0);
    EXPECT_EQ(SongSave(reinterpret_cast<intptr_t>(doc)), 0);
    CloseHandle(file);
    DisposeHandle(doc);
    const std::string bytes = host::test::ReadWholeFile(path);
    loaded_ = NewHandleClear(kBlockSize);
    std::memcpy(loaded_->data, bytes.data(), bytes.size());
    SongLoad(reinterpret_cast<uint8_t*>(loaded_->data), static_cast<int32_t>(bytes.size()), false, kBlockSize);
    return bytes;
  }
  std::string folder_;
  Handle loaded_ = nullptr;
};

TEST_F(WindowEntryTest, AWindowComesBackFromASavedSongByteForByte) {
  EditorWindow w;
  for (int i = 0; i < kWindowStateSize; ++i) w.state[i] = static_cast<uint8_t>(i * 7 + 3);
  w.SetKind(kArrangeKind);
  w.SetSeq(kRootFolder);
  const int16_t rect[4] = {10, 20, 610, 420};
  std::memcpy(w.rect, rect, sizeof rect);
  for (int i = 0; i < 5; ++i) w.scroll[i] = 1000 * (i + 1) + i;
  w.insets[0] = 40;
  w.insets[1] = -3;
  w.columnWidth = 120;
  w.word104 = 0x12345678;
  w.word108 = -2;
  w.word112 = 7;
  w.word122 = 0x7F000000;
  w.short126 = -300;
  const int32_t entry = WindowToEntry(&w, -1, 5);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(FindWindowEntry(Song(), kArrangeKind, kRootFolder, 10, 20, 5), entry);
  std::vector<uint8_t> stored(EntryBytes(entry), EntryBytes(entry) + kWindowEntrySize);

  SaveAndLoad();
  ASSERT_EQ(CurrentSong(), reinterpret_cast<uint8_t*>(loaded_->data));
  const int32_t found = FindWindowEntry(CurrentSong(), kArrangeKind, kRootFolder, 10, 20, 5);
  ASSERT_EQ(found, entry);
  EXPECT_EQ(std::vector<uint8_t>(EntryBytes(found), EntryBytes(found) + kWindowEntrySize), stored);
  EditorWindow back;
  EntryToWindow(found, back);
  EXPECT_EQ(std::memcmp(back.state, w.state, kWindowStateSize), 0);
  EXPECT_EQ(std::memcmp(back.rect, w.rect, sizeof w.rect), 0);
  EXPECT_EQ(std::memcmp(back.scroll, w.scroll, sizeof w.scroll), 0);
  EXPECT_EQ(std::memcmp(back.insets, w.insets, sizeof w.insets), 0);
  EXPECT_EQ(back.columnWidth, 120);
  EXPECT_EQ(back.word104, w.word104);
  EXPECT_EQ(back.word108, w.word108);
  EXPECT_EQ(back.word112, w.word112);
  EXPECT_EQ(back.word122, w.word122);
  EXPECT_EQ(back.short126, w.short126);
  // Stored again it gives the same bytes.
  ASSERT_EQ(WindowToEntry(&back, found, 5), found);
  EXPECT_EQ(std::vector<uint8_t>(EntryBytes(found), EntryBytes(found) + kWindowEntrySize), stored);
}

TEST_F(WindowEntryTest, EntriesAreFoundByKindSequenceAndValue) {
  EditorWindow a, b;
  a.SetKind(kArrangeKind);
  a.SetSeq(kRootFolder);
  b.SetKind(kScoreKind);
  b.SetSeq(kRootFolder);
  const int32_t ea = WindowToEntry(&a, -1, 3);
  const int32_t eb = WindowToEntry(&b, -1, -7);
  ASSERT_GE(ea, 0);
  ASSERT_GE(eb, 0);
  EXPECT_EQ(FindWindowEntry(Song(), kScoreKind, -1, 0, 0, -1), eb);
  EXPECT_EQ(FindWindowEntry(Song(), 0x8000, kRootFolder, 0, 0, -2), eb);
  EXPECT_EQ(FindWindowEntry(Song(), 0x8000, kRootFolder, 0, 0, 3), ea);
  EXPECT_EQ(FindWindowEntry(Song(), kArrangeKind, 8, 0, 0, -1), -1);
  EXPECT_EQ(FindWindowEntry(Song(), kArrangeKind, -1, 5, 0, -1), -1);
  EXPECT_EQ(WindowToEntry(nullptr, -1, 0), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][No Window!][CANCEL]"});
}

TEST_F(WindowEntryTest, OldColumnWidthsAreConverted) {
  EditorWindow w;
  w.SetKind(kEventListKindA);
  const int32_t e = WindowToEntry(&w, -1, 0);
  ASSERT_GE(e, 0);
  struct Case {
    int16_t stored;
    int width, inset;
  } cases[] = {{200, 200, 0}, {256 * 30, 30, 40}, {256 * 60, 60, 0}, {-1, 0, 50}};
  for (const Case& c : cases) {
    Put16(EntryBytes(e) + 102, static_cast<uint16_t>(c.stored));
    EditorWindow back;
    EntryToWindow(e, back);
    EXPECT_EQ(back.columnWidth, c.width) << c.stored;
    EXPECT_EQ(back.defaultInset, c.inset) << c.stored;
  }
}

TEST_F(WindowStateTest, TrackRowsAndLaunchesUnderAPosition) {
  window_.contentTop = 20;
  window_.SetVZoom(12);  // 16 pixels
  window_.SetVScroll(8);
  EXPECT_EQ(TrackAtY(window_, 12), 1);
  EXPECT_EQ(TrackAtY(window_, 28), 2);
  EXPECT_EQ(LastTrackRow().top, 28);
  EXPECT_EQ(LastTrackRow().height, 16);
  EXPECT_EQ(TrackAtY(window_, 5000), GetTrackCount(kRootFolder));
  EXPECT_EQ(TrackRowY(window_, 3), 20 - 8 + 32);

  // The rows from track 3 on, while they lie in the window.
  window_.viewHeight = 60;  // content from 20 to 80
  std::vector<std::vector<int>> rows;
  EXPECT_EQ(ForEachTrackRow(window_, TrackRowY(window_, 3), kRootFolder,
                            [&](int t, int top, int h) { rows.push_back({t, top, h}); }, 3),
            3);
  EXPECT_EQ(rows.front(), (std::vector<int>{3, 44, 16}));
  EXPECT_EQ(rows.back(), (std::vector<int>{5, 76, 16}));

  const int32_t a = NewSequence(), b = NewSequence();
  uint8_t* la = AddLaunch(kRootFolder, kBar1, 2, a);
  la[5] |= 0x02;  // looped up to two bars later
  Put32(la + 6, static_cast<uint32_t>(-2 * 0xF0000));
  AddLaunch(kRootFolder, kBar1 + 0x3C000, 3, b);
  uint8_t* list = ObjectEvents(GetSeq(kRootFolder));
  uint8_t* found = FindLaunchAtPos(list, kBar1 + 0xF0000, 2);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Get16(found + 12), a);
  EXPECT_EQ(FindLaunchAtPos(list, kBar1 + 2 * 0xF0000, 2), nullptr);  // past the loop
  EXPECT_EQ(FindLaunchAtPos(list, kBar1, 2), nullptr);                // starts before only
  EXPECT_EQ(FindLaunchAtPos(list, kBar1 + 0x78000, 3), nullptr);      // not looped
  uint8_t* under = LaunchAtPos(list, kBar1 + 0x3C000 + 256, 3);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(Get16(under + 12), b);
}


TEST_F(WindowStateTest, ArrangeClicksInsertSelectAndOpen) {
  NoUndoConfirmation() = true;
  window_.contentTop = 0;
  window_.SetVZoom(12);  // rows of 16 pixels
  window_.SetHZoom(15);  // 240 ticks a pixel
  window_.SetHScroll(XOfPosition(window_, kBar1) + window_.HScroll());  // bar 1 at the left edge
  EXPECT_EQ(PositionAtX(window_, 0), kBar1);
  EXPECT_EQ(XOfPosition(window_, kBar1 + 0xF0000), 3840 / 240);

  // The insert tool: a launch on the clicked track at the bar, selected, its
  // sequence named after the track's instrument, undoable.
  window_.state[WinField::Tool] = kInsertTool;
  ArrangeMouse m;
  m.x = XOfPosition(window_, kBar1 + 0xF0000 + 0x3C000);  // a beat into bar 2
  m.y = 16 + 5;                                            // track 2
  ASSERT_EQ(ArrangeClick(window_, m, nullptr), kClickInserted);
  uint8_t* launch = FindSelectedLaunch(ObjectEvents(GetSeq(kRootFolder)));
  ASSERT_NE(launch, nullptr);
  EXPECT_EQ(Get32(launch) & ~0xFF, kBar1 + 0xF0000);
  EXPECT_EQ(-Get16(launch + 14), 2);
  const int32_t seq = Get16(launch + 12);
  const std::string name = reinterpret_cast<const char*>(GetSeq(seq) + SeqField::Name);
  EXPECT_EQ(name.substr(name.size() - 8), "*created");
  EXPECT_EQ(UndoState().type, kUndoAudioAndLaunches);
  PerformUndo();
  EXPECT_EQ(FindSelectedLaunch(ObjectEvents(GetSeq(kRootFolder))), nullptr);

  // The pointer: a click on a launch selects it, a double click opens it.
  const int32_t a = NamedSeq(" Verse", kRootFolder);
  AddLaunch(kRootFolder, kBar1, 1, a);
  window_.state[WinField::Tool] = 1;
  std::vector<std::pair<uint16_t, int32_t>> opened;
  OpenEditorWindowHook() = [&](uint16_t kind, int32_t s) { opened.push_back({kind, s}); };
  m = ArrangeMouse{};
  m.x = 4;
  m.y = 5;
  EXPECT_EQ(ArrangeClick(window_, m, nullptr), kClickSelected);
  EXPECT_TRUE(IsSelected(FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), a)));
  m.clickCount = 2;
  EXPECT_EQ(ArrangeClick(window_, m, nullptr), kClickSelected);
  EXPECT_EQ(opened, (std::vector<std::pair<uint16_t, int32_t>>{{PreferredEditorKind(), a}}));
  // The resize zone at the bottom of the row is no hit: a marquee starts.
  m.clickCount = 1;
  m.y = 14;
  EXPECT_EQ(ArrangeClick(window_, m, nullptr), kClickMarquee);
  // A matrix window shows the sequence in place.
  window_.SetSubKind(kMatrixSubKind);
  m.y = 5;
  m.clickCount = 2;
  ArrangeClick(window_, m, nullptr);
  EXPECT_EQ(window_.Seq(), a);
  EXPECT_EQ(opened.size(), 1u);
  OpenEditorWindowHook() = nullptr;
  // Aliases are refused.
  const int32_t alias = NamedSeq(" Alias", kRootFolder);
  Put32(GetSeq(alias) + SeqField::Alias, static_cast<uint32_t>(a));
  uint8_t* al = AddLaunch(kRootFolder, kBar1 + 8 * 0xF0000, 3, alias);
  Alerts();
  EXPECT_EQ(OpenLaunch(window_, al, false, false), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][This version doesn't support Aliases!][Cancel]"});
  if (UndoHandle()) DisposeHandle(UndoHandle());
  UndoHandle() = nullptr;
  UndoState() = UndoStateRec{};
  NoUndoConfirmation() = false;
  SetUndoLabel(nullptr);
}

TEST_F(WindowStateTest, GoingUpALevel) {
  const int32_t a = NamedSeq(" A", kRootFolder);
  window_.SetKind(kScoreKind);
  window_.SetSeq(a);
  EXPECT_EQ(WindowGoUp(window_), 1);
  EXPECT_EQ(window_.Seq(), kRootFolder);
  EXPECT_EQ(window_.title, " Root Score");
  EXPECT_EQ(WindowGoUp(window_), 0);  // the root has no parent
  window_.SetKind(kDataBlockListKind);
  EXPECT_EQ(WindowGoUp(window_), 1);
  EXPECT_EQ(window_.title, "Marker List");
  WindowGoUp(window_);
  EXPECT_EQ(window_.state[WinField::Mode] & 0x04, 0);
  EXPECT_EQ(UpdateQueue().back().code, 1034);
}

}  // namespace

namespace {

TEST_F(WindowStateTest, TheAboutAlertNamesTheProductBuildsAndVersions) {
  GraphicsVersionText() = "Gfx 2.5";
  EXPECT_EQ(ShowAboutAlert(), 1);
  GraphicsVersionText() = "Graphics engine 1.0";
  const std::vector<std::string> shown = Alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::string("[0][") + kProductTitle +
                          "|by Quarn|Sequencer build 1, Score build 1, Audio build 1|Gfx 2.5|Effects library 1.0][OK]");
  // The parameter texts do not stay for the next alert.
  AlertBox(1, "[1][^0^1][OK]");
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][][OK]"});
}

}  // namespace
