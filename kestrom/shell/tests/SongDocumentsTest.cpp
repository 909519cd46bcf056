// Songs as documents: the memory balance that gives each song block its
// used size plus an equal share of the (capped) free-memory figure, and the
// activate and close callbacks.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace {

class SongDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrom::test::ForgetDocuments();
    kestrom::test::SetSongWaits(false);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
  }
  void TearDown() override {
    kestrom::test::SetMemoryFigure(0);
    SetTopSong(nullptr);
    SetEngineSong(nullptr);
    ClearCurrentSong();
    for (Handle h = DocumentList(); h; h = Doc(h)->next)
      if (Doc(h)->data) DisposeHandle(Doc(h)->data);
    kestrom::test::ForgetDocuments();
    kestrom::test::SetAlertResponder(nullptr);
  }
  // A document holding a new song, with the song callbacks installed.
  Handle NewSongDoc() {
    Handle doc = nullptr;
    EXPECT_EQ(NewDocument(&doc), 0);
    InstallDocCommands(doc);
    Handle data = Doc(doc)->data;
    SetHandleSize(data, kNewSongBlockSize);
    SongLoad(reinterpret_cast<uint8_t*>(data->data), kNewSongBlockSize, true, kNewSongBlockSize);
    Doc(doc)->opened = 1;
    return doc;
  }
};

TEST_F(SongDocumentsTest, TheBalanceSharesTheFreeMemoryFigure) {
  struct Case {
    int documents;
    int32_t figure;
    int32_t share;
  };
  // share = figure / 2 / documents; at least 6000; above 300000 only half the excess.
  for (const Case& c : {Case{1, 1000000, 400000}, Case{2, 1000000, 250000},
                        Case{3, 20000, 6000}}) {
    SCOPED_TRACE(c.documents);
    std::vector<Handle> docs;
    for (int i = 0; i < c.documents; ++i) docs.push_back(NewSongDoc());
    kestrom::test::SetMemoryFigure(c.figure);
    EXPECT_EQ(FreeMem(nullptr), c.figure);
    SongMemoryBalance();
    for (Handle doc : docs) {
      uint8_t* song = reinterpret_cast<uint8_t*>(Doc(doc)->data->data);
      EXPECT_EQ(GetU32(song), kSongMagic);
      EXPECT_EQ(GetHandleSize(Doc(doc)->data), GetTrueSongSize(song) + kBalanceReserve + c.share);
      // The block knows its new size.
      EXPECT_EQ(SongBlockSize(song), static_cast<uint32_t>(GetHandleSize(Doc(doc)->data)));
    }
    EXPECT_EQ(CurrentDocument(), docs.back());
    EXPECT_EQ(CurrentSong(), reinterpret_cast<uint8_t*>(Doc(docs.back())->data->data));
    TearDown();
    SetUp();
  }
}

TEST_F(SongDocumentsTest, TheSystemFigureIsTheCappedOne) {
  const int32_t figure = FreeMem(nullptr);
  EXPECT_GT(figure, 0);
  EXPECT_LE(static_cast<int64_t>(figure), int64_t{0x7FFFFFFF});
}

TEST_F(SongDocumentsTest, ActivateTakesOnlyLiveSongsAndCloseUnbuilds) {
  Handle doc = NewSongDoc();
  uint8_t* song = reinterpret_cast<uint8_t*>(Doc(doc)->data->data);
  ClearCurrentSong();
  EXPECT_EQ(SongActivate(0), 0);
  EXPECT_EQ(CurrentSong(), song);
  EXPECT_EQ(SongModified(doc), 0);
  song[SongField::Modified] |= 1;
  EXPECT_EQ(SongModified(doc), 1);
  EXPECT_EQ(DocumentOfSong(song), doc);

  EXPECT_EQ(SongClose(0), 1);
  EXPECT_EQ(GetU32(song), kClosedSongMagic);
  EXPECT_EQ(CurrentSong(), nullptr);
  EXPECT_EQ(SongModified(doc), 0);
  // An unbuilt block is never made current again.
  EXPECT_EQ(SongActivate(0), -1);
  EXPECT_EQ(CurrentSong(), nullptr);
}

TEST_F(SongDocumentsTest, TheDispatchMarksTheSongOfAChangeButNotOfASelection) {
  Handle doc = NewSongDoc();
  uint8_t* song = reinterpret_cast<uint8_t*>(Doc(doc)->data->data);
  struct Case {
    int16_t code;
    bool marks;
  };
  // Bits 0x80 and 0x400 stand for changes; the event selection (1075) and
  // 1033 do not; 771, the final message of a tempo drag, does; transport
  // and position messages do not. A drag counts as its final message.
  for (const Case& c : {Case{129, true}, Case{130, true}, Case{1029, true}, Case{1038, true},
                        Case{129 | updates::kContinuous, true}, Case{771, true},
                        Case{259 | updates::kContinuous, true}, Case{281 | updates::kContinuous, false},
                        Case{1075, false},
                        Case{1033, false}, Case{281, false}, Case{260, false}, Case{259, false},
                        Case{updates::kVoided, false}}) {
    SCOPED_TRACE(c.code);
    song[SongField::Modified] = 0;
    updates::UpdateMessage m;
    m.code = c.code;
    m.song = song;
    SongDispatchPass(&m, 1);
    EXPECT_EQ(song[SongField::Modified] & 3, c.marks ? 3 : 0);
    EXPECT_EQ(SongModified(doc), c.marks ? 1 : 0);
  }
  // Saving clears bit 0 only.
  song[SongField::Modified] = 3;
  ClearSongModified(song);
  EXPECT_EQ(song[SongField::Modified] & 3, 2);
  EXPECT_EQ(SongModified(doc), 0);

  // A message whose song is no open document's block (a stale pointer, a
  // block an import worked in) writes nowhere; nor does an unbuilt song.
  uint8_t stray[kSongHeaderSize] = {};
  Put32(stray, kSongMagic);
  updates::UpdateMessage m;
  m.code = 129;
  m.song = stray;
  SongDispatchPass(&m, 1);
  EXPECT_EQ(stray[SongField::Modified], 0);
  song[SongField::Modified] = 0;
  Put32(song, kClosedSongMagic);
  m.song = song;
  SongDispatchPass(&m, 1);
  EXPECT_EQ(song[SongField::Modified], 0);
  Put32(song, kSongMagic);
}

TEST_F(SongDocumentsTest, TheDispatchMovesTheThruObjectWithTheRecordTrackAndRestoresTheSyncAfterAStop) {
  Handle doc = NewSongDoc();
  uint8_t* song = reinterpret_cast<uint8_t*>(Doc(doc)->data->data);
  Put16(song + SongField::RecordFolder, kRootFolder);
  Put16(song + SongField::RecordTrack, 2);
  const int16_t instrument = GetRecordTrackInstrument();
  ASSERT_GT(instrument, 0);
  struct Case {
    int16_t code;
    int32_t folder;
    int track;
    bool follows;
  };
  // The record track of the record folder (or any folder: -1) moves the thru
  // object to its instrument; another track or folder does not.
  for (const Case& c : {Case{1045, kRootFolder, 2, true}, Case{1045, -1, 2, true}, Case{1074, kRootFolder, 2, true},
                        Case{1045, kRootFolder, 3, false}, Case{1045, kRootFolder + 4, 2, false},
                        Case{135, kRootFolder, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.folder << " " << c.track);
    CurrentInstrumentNumber() = -99;
    updates::UpdateMessage m;
    m.code = c.code;
    m.song = song;
    m.number = c.folder;
    m.object = reinterpret_cast<const void*>(static_cast<intptr_t>(c.track));
    SongDispatchPass(&m, 1);
    EXPECT_EQ(CurrentInstrumentNumber(), c.follows ? instrument : -99);
  }

  struct Sync {
    uint8_t flags, playing;
    uint8_t flagsAfter, sourceAfter;
  };
  // Stopped with bit 6: it clears, and with bit 1 the remembered source (8)
  // comes back; while playing nothing changes.
  for (const Sync& c : {Sync{0x42, 0, 0x02, 8}, Sync{0x40, 0, 0x00, 1}, Sync{0x42, 1, 0x42, 1}, Sync{0x02, 0, 0x02, 1}}) {
    SCOPED_TRACE(testing::Message() << int(c.flags) << " " << int(c.playing));
    song[EngineSongField::SyncFlags] = c.flags;
    song[EngineSongField::PlayFlag] = c.playing;
    song[EngineSongField::SyncSource] = 1;
    song[EngineSongField::SyncBefore] = 8;
    updates::UpdateMessage m;
    m.code = 260;
    m.song = song;
    SongDispatchPass(&m, 1);
    EXPECT_EQ(song[EngineSongField::SyncFlags], c.flagsAfter);
    EXPECT_EQ(song[EngineSongField::SyncSource], c.sourceAfter);
  }
  song[EngineSongField::PlayFlag] = 0;
}

TEST_F(SongDocumentsTest, AScreensetThePlayedSongAsksForIsRecalledAfterTheDispatch) {
  NewSongDoc();
  const ScreensetOpenFunction saved = ScreensetOpener();
  int opened = 0;  // an empty screenset opens its default windows
  ScreensetOpener() = [&opened](uint16_t, int32_t) -> WindowRec* {
    ++opened;
    return nullptr;
  };
  SetCurrentScreenset(2);
  struct Case {
    int32_t asked, current;
    bool recalled;
  };
  // 1..99 other than the current one are recalled; the request is taken once.
  for (const Case& c : {Case{5, 5, true}, Case{5, 5, false}, Case{0, 5, false}, Case{100, 5, false},
                        Case{99, 99, false}, Case{3, 3, true}}) {
    SCOPED_TRACE(c.asked);
    opened = 0;
    RequestScreensetFromEngine(c.asked);
    AfterDispatchStep();
    EXPECT_EQ(CurrentScreenset(), c.current);
    EXPECT_EQ(opened > 0, c.recalled);
    EXPECT_EQ(PendingScreensetRequest(), 0);
  }
  ScreensetOpener() = saved;
}

// The rest of the song-level dispatch: the blink bits, a countdown, a
// located sequence, and an environment change that forgets the controllers
// of objects that are gone.
TEST_F(SongDocumentsTest, TheDispatchKeepsTheBlinkBitsCountsDownAndRemembersTheLocatedSequence) {
  Handle doc = NewSongDoc();
  uint8_t* song = reinterpret_cast<uint8_t*>(Doc(doc)->data->data);
  MakeDocumentCurrent(doc);
  auto pass = [song](int16_t code, int32_t number = 0, const void* object = nullptr) {
    updates::UpdateMessage m;
    m.code = code;
    m.song = song;
    m.number = number;
    m.object = object;
    SongDispatchPass(&m, 1);
  };
  // 262 toggles the bits of the mask; each pass ends by moving the mask on,
  // from bit 31 back to bit 0; 1047 clears the bits.
  SharedBlinkBits() = BlinkBitsRec{};
  pass(262);
  EXPECT_EQ(SharedBlinkBits().bits, 1u);
  EXPECT_EQ(SharedBlinkBits().mask, 2u);
  pass(262);
  EXPECT_EQ(SharedBlinkBits().bits, 3u);
  SharedBlinkBits().mask = 0x80000000u;
  pass(281);
  EXPECT_EQ(SharedBlinkBits().mask, 1u);
  pass(1047);
  EXPECT_EQ(SharedBlinkBits().bits, 0u);

  // 1025 is posted again with one less while the count is above 0 (what
  // the countdown posts is taken back afterwards).
  const int postedBytes = updates::PostedBytes();
  struct Count {
    int32_t count;
    bool reposted;
  };
  for (const Count& c : {Count{3, true}, Count{1, true}, Count{0, false}, Count{-2, false}}) {
    SCOPED_TRACE(c.count);
    int before = 0;
    updates::PostedMessages(&before);
    pass(1025, c.count);
    int after = 0;
    const updates::UpdateMessage* posted = updates::PostedMessages(&after);
    ASSERT_EQ(after, before + (c.reposted ? 1 : 0));
    if (c.reposted) {
      EXPECT_EQ(posted[after - 1].code, 1025);
      EXPECT_EQ(posted[after - 1].number, c.count - 1);
    }
  }
  updates::DropPostedAfter(postedBytes);

  // A located sequence is remembered; a number that is no sequence number
  // becomes 4.
  for (const auto& [number, kept] : {std::pair{8, 8}, std::pair{-4, 4}, std::pair{40000, 4}, std::pair{6, 4}}) {
    pass(1075, number);
    EXPECT_EQ(Get32(song + SongField::RememberedSeq1), kept) << number;
  }

  // Held controllers of an object that is gone are forgotten, those of a
  // live object kept.
  const int32_t live = 64, gone = 0x7F00;
  ASSERT_NE(NewEnvObject(0, -1, live, 0), nullptr);
  ControllerState(live).sustain = 1;
  ControllerState(gone).sustain = 1;
  pass(1038);
  EXPECT_EQ(ControllerState(live).sustain, 1);
  EXPECT_EQ(ControllerState(gone).sustain, 0);
  ControllerState(live) = ControllerMasks{};
}

}  // namespace
