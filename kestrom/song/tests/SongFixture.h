// A song in a handle for the song model's tests, with every alert recorded
// and answered from a queue (the default button when the queue is empty).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/SongCheck.h"

namespace kestrom::testing {

class SongTest : public ::testing::Test {
 protected:
  static constexpr int32_t kBlockSize = 200000;

  void SetUp() override {
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      if (answers_.empty()) return r.defaultButton;
      int a = answers_.front();
      answers_.pop_front();
      return a;
    });
    handle_ = NewHandleClear(kBlockSize);
    ASSERT_NE(handle_, nullptr);
    AttachSongBlock(Block(), kBlockSize);
    NewEmptySong();
    Alerts();  // a new song shows nothing, and the records start here
    CheckState() = SongCheckState{};
    UpdateQueue().clear();
    kestrom::ResetTaskQueue();
  }
  void TearDown() override {
    SetEngineSong(nullptr);
    SetTopSong(nullptr);
    ClearCurrentSong();
    DisposeHandle(handle_);
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
    PlayTrackList().next = &PlayTrackList();
    QuietWord() = 0;
    FailedOperationWord() = 0;
    for (int i = 0; i < 4; ++i) EditorPointer(i) = nullptr;
  }

  uint8_t* Block() { return reinterpret_cast<uint8_t*>(handle_->data); }
  uint8_t* Song() { return CurrentSong(); }
  // The texts of the alerts shown since the last call.
  std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
    return texts;
  }
  void Answer(int button) { answers_.push_back(button); }

  // A new sequence in the first free entry of table 23; its number.
  int32_t NewSequence() {
    StructLock();
    uint8_t* entry = NewSeqSlot();
    StructUnlock();
    EXPECT_NE(entry, nullptr);
    return entry ? static_cast<int32_t>(entry - TableStart(Song(), kSeqTable)) : -1;
  }
  // Adds an event of n cells at a position to a sequence; returns it.
  uint8_t* AddEvent(int32_t seq, int32_t position, uint8_t status, uint8_t data1, uint8_t data2, int cells = 1) {
    StructLock();
    uint8_t* e = InsertEventCells(GetSeq(seq), cells, position | status, 0);
    StructUnlock();
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    e[0] = status;
    e[5] = data1;
    e[4] = data2;
    return e;
  }
  uint8_t* AddNote(int32_t seq, int32_t position, uint8_t key, uint8_t velocity, int32_t length) {
    uint8_t* e = AddEvent(seq, position, 0x90, key, velocity, 2);
    if (e) Put32(e + 6, 0x80000000u | ((0u - static_cast<uint32_t>(length)) & 0x7FFFFF00u) | 0x80u);
    return e;
  }
  uint8_t* AddLaunch(int32_t folder, int32_t position, int track, int32_t seq) {
    StructLock();
    uint8_t* e = InsertEventCells(GetSeq(folder), 4, position | kStatusLaunch, 0);
    InitLaunchEvent(e, track, seq, 64);
    StructUnlock();
    return e;
  }
  std::string SeqName(int32_t seq) { return reinterpret_cast<const char*>(GetSeq(seq) + SeqField::Name); }

  Handle handle_ = nullptr;
  std::deque<int> answers_;
};

}  // namespace kestrom::testing
