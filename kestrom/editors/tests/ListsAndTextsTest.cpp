// The event list, the tempo list with its processing and the text window
// with the marker names, on a new song of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/user/Menus.h"
#include "host/user/Scripted.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/editors/TempoList.h"
#include "kestrom/editors/TextWindow.h"
#include "kestrom/editors/tests/ArrangeTestSupport.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/RichText.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/platform/TextEdit.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/ValueChange.h"

namespace {

using arrange_test::ArrangeTest;
using arrange_test::kBar;

// Drives the tempo list, the event list, the markers and the text windows on a song, then compares
// the raw event cells, the undo label and the recorded alerts with worked values. An event's first
// four bytes hold its position above its status byte, and bit 7 of byte 5 is its selection. Tempos
// are in units of 1/10000 BPM, 1200000 being 120 BPM, and a bar has 3840 ticks. Tempo tests write
// the events, set TempoPendingCode() and run ProcessTempoList(), which does its work while a code
// is pending. List tests click or call the edit functions on a view, and fetch the events again
// afterwards.
struct TempoEvent {
  int32_t ticks;  // from bar 1
  int32_t time;
  int32_t tempo;
  bool selected = false;
  uint8_t mode = kTempoMode;
};

class ListsTest : public ArrangeTest {
 protected:
  uint8_t* TempoListObject() { return SongTableEntryOrNullOf(CurrentSong(), kTempoTable, 0); }
  // The tempo list made of these events alone.
  void SetTempoList(const std::vector<TempoEvent>& events) {
    // A status byte of 0 marks an event as deleted; CompactEvents then drops the marked ones, so
    // the new events start from an empty list.
    for (uint8_t* e = FirstHead(ObjectEvents(TempoListObject())); e; e = NextEvent(e)) e[0] = 0;
    CompactEvents(kTempoTable, 0, false);
    for (const TempoEvent& t : events) {
      uint8_t* e = InsertTempoChange(0, kBar1 + (t.ticks << 8), t.time, t.tempo, t.mode, false);
      ASSERT_NE(e, nullptr);
      // InsertTempoChange hands back a selected event, so the bit is cleared unless the test wants
      // it. The time is stored as given, even a wrong one, for ProcessTempoList to correct.
      if (!t.selected) e[5] &= 0x7F;
    }
  }
  // Reads the list back in the units SetTempoList takes. The position loses its status byte and
  // bit 31 before bar 1 is subtracted: tick 3840 is stored as kBar1 + 0xF0000. Time and tempo come
  // from the cells at +6 and +12, with their top bit masked off.
  std::vector<TempoEvent> TempoList() {
    std::vector<TempoEvent> out;
    for (uint8_t* e = FirstHead(ObjectEvents(TempoListObject())); e; e = NextEvent(e))
      out.push_back(TempoEvent{((Get32(e) & 0x7FFFFF00) - kBar1) >> 8, static_cast<int32_t>(GetU32(e + 6) & 0x7FFFFFFF),
                               static_cast<int32_t>(GetU32(e + 12) & 0x7FFFFFFF), IsSelected(e), e[4]});
    return out;
  }
  // A sequence on track 1 at bar 1 with notes (pitch, velocity) a beat apart.
  int32_t NoteSequence(const std::vector<std::pair<int, int>>& notes) {
    int32_t number = -1;
    // -1 tells the caller that no sequence could be placed on the track.
    if (!Launch(0, kBar1, kBar, kRootFolder, &number)) return -1;
    // The lock spans both the insertion and the filling of the bytes, since a fresh cell is no
    // complete note until its pitch, velocity and length are in.
    StructLock();
    for (size_t i = 0; i < notes.size(); ++i) {
      // A note takes two cells, the second for the length at +6. The step 0x3C000 is 960 ticks,
      // one beat, shifted over the status byte.
      uint8_t* e = InsertEventCells(GetSeq(number), 2, (kBar1 + static_cast<int32_t>(i) * 0x3C000) | 0x90, 0);
      e[0] = 0x90;
      e[4] = static_cast<uint8_t>(notes[i].second);
      e[5] = static_cast<uint8_t>(notes[i].first);
      Put32(e + 6, kDefaultNoteLengthCell);
    }
    StructUnlock();
    return number;
  }
  // The pointers lead into the song's own memory. An insertion or a sort can change what lies
  // there, so tests call this again after an edit instead of keeping the result.
  std::vector<uint8_t*> Events(int32_t seq) {
    std::vector<uint8_t*> v;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) v.push_back(e);
    return v;
  }
  // Opens the event list on the sequence and lets the program run a step before the view is used.
  // A failed opening gives null, which the tests assert against.
  WindowClassRec* ListView(int32_t seq) {
    WindowRec* w = OpenWindowByClass(0x2081, seq);
    EXPECT_NE(w, nullptr);
    Step();
    return w ? WindowView(w) : nullptr;
  }
  void SelectOnly(int32_t seq, size_t index) {
    std::vector<uint8_t*> e = Events(seq);
    // Byte 5 shares the pitch with the selection bit, so the bit is set or cleared alone and the
    // pitch in the low seven bits stays.
    for (size_t i = 0; i < e.size(); ++i) e[i][5] = static_cast<uint8_t>(i == index ? e[i][5] | 0x80 : e[i][5] & 0x7F);
  }
};

// ---- Tempo arithmetic ----------------------------------------------------------------------

TEST_F(ListsTest, TheTimeConstantFollowsTheFrameRateFormat) {
  // The constant is time units per second times 625, with 80 units a frame: 25 fps gives 25 * 80 *
  // 625 = 1250000. The time between two events is then ticks * constant / tempo. Formats 2 and 3
  // share one value, as do 4 and 5, because dropping frame numbers does not change the rate.
  const struct {
    int format;
    int64_t k;
  } cases[] = {{0, 1200000}, {1, 1250000}, {2, 1500000}, {3, 1500000}, {4, 1498500}, {5, 1498500}};
  for (const auto& c : cases) {
    CurrentSong()[SongField::TimeCodeFormat] = static_cast<uint8_t>(c.format);
    EXPECT_EQ(TempoTimeConstant(CurrentSong()), c.k) << c.format;
  }
}

TEST_F(ListsTest, EachTimeFollowsFromTheEventBeforeIt) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;  // 25 fps: 2000 units a second
  // Wrong times everywhere after the first event.
  SetTempoList({{0, 7200000, 1200000}, {3840, 0, 600000}, {5760, 5, 2400000}, {7680, 99, 1200000}});
  // Code 1 asks for the times to be worked out again from the tempos. Bit 0 of the answer says
  // that something changed.
  TempoPendingCode() = 1;
  EXPECT_EQ(ProcessTempoList() & 1, 1);
  const std::vector<TempoEvent> t = TempoList();
  ASSERT_EQ(t.size(), 4u);
  // A bar at 120 BPM lasts 2 s; half a bar at 60 BPM 2 s; at 240 BPM 0.5 s.
  EXPECT_EQ(t[0].time, 7200000);
  // 3840 * 1250000 / 1200000 = 4000. The next gap is 1920 * 1250000 / 600000 = 4000, and the last
  // 1920 * 1250000 / 2400000 = 1000. Each gap uses the tempo of the event before it, never that of
  // the event it leads to.
  EXPECT_EQ(t[1].time, 7200000 + 4000);
  EXPECT_EQ(t[2].time, 7200000 + 4000 + 4000);
  EXPECT_EQ(t[3].time, 7200000 + 8000 + 1000);
  EXPECT_EQ(SongMinimumTempo(), 600000);
  // Processing also takes the code back, which is why the next call finds nothing to do and
  // answers -1, while a run that changes nothing answers 0.
  EXPECT_EQ(TempoPendingCode(), -1);
  // Nothing pending: nothing done; pending on a list that holds: nothing changes.
  EXPECT_EQ(ProcessTempoList(), -1);
  TempoPendingCode() = 1;
  EXPECT_EQ(ProcessTempoList(), 0);
  // Rounded: 1 tick at 120 BPM is 1250000 / 1200000 = 1.04 units; 13 ticks 13.54 -> 14.
  SetTempoList({{0, 0, 1200000}, {13, 0, 1200000}});
  TempoPendingCode() = 1;
  ProcessTempoList();
  EXPECT_EQ(TempoList()[1].time, 14);
}

TEST_F(ListsTest, AMovedTempoEventIsSortedAndTheLaterTimesFollow) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  SetTempoList({{0, 0, 1200000}, {3840, 4000, 600000}, {7680, 12000, 1200000}});
  // The second event moves behind the third (a position edit).
  uint8_t* second = NextEvent(FirstHead(ObjectEvents(TempoListObject())));
  // Only the position cell is rewritten, so the list is out of order until it is processed: tick
  // 11520 stands before tick 7680.
  Put32(second, static_cast<uint32_t>(kBar1 + (11520 << 8)) | kStatusTempo);
  TempoPendingCode() = 1;
  ProcessTempoList();
  const std::vector<TempoEvent> t = TempoList();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].ticks, 7680);
  // With the 60 BPM event gone from bar 2, 120 BPM holds from the start: 7680 ticks give 8000
  // units, and 3840 more give 12000.
  EXPECT_EQ(t[1].time, 8000);   // two bars at 120
  EXPECT_EQ(t[2].ticks, 11520);
  EXPECT_EQ(t[2].time, 12000);  // and one more at 120
  EXPECT_EQ(t[2].tempo, 600000);
}

TEST_F(ListsTest, ATypedTimeGivesThePreviousEventItsTempo) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  // The same formula turned round: tempo = ticks * constant / time. For 2000 units, 3840 * 1250000
  // / 2000 = 2400000. The floor of 60 units gives 3840 * 1250000 / 60 = 80000000, so a typed time
  // of 0 never becomes a divisor.
  const struct {
    int32_t typedTime;  // of the second event, a bar after the first
    int32_t firstTempo;
    int32_t secondTime;
  } cases[] = {
      {2000, 2400000, 2000},   // a bar in 1 s: 240 BPM
      {8000, 600000, 8000},    // in 4 s: 60 BPM
      {1, 80000000, 60},       // too early: raised to 3840 / 64 units, the fastest tempo that fits
      {0, 80000000, 60},
  };
  for (const auto& c : cases) {
    SetTempoList({{0, 0, 1200000}, {3840, c.typedTime, 1200000, true}});
    // Code 8 works the other way from code 1: the second event's time is taken as given, and the
    // tempo before it is changed to fit. Where the time is too early it is raised as well.
    TempoPendingCode() = 8;
    ProcessTempoList();
    const std::vector<TempoEvent> t = TempoList();
    EXPECT_EQ(t[0].tempo, c.firstTempo) << c.typedTime;
    EXPECT_EQ(t[1].time, c.secondTime) << c.typedTime;
  }
  // Two events at one position: no time between them, the highest tempo.
  SetTempoList({{0, 0, 1200000}, {0, 0, 1000000, true}});
  TempoPendingCode() = 8;
  ProcessTempoList();
  EXPECT_EQ(TempoList()[0].tempo, kHighestTempo);
}

TEST_F(ListsTest, RecordedTempoEventsAskForTheResolutionAndALastOneTakesTheTempoBefore) {
  // Two events carry the recorded mode, and that mode is what brings up the question about the
  // resolution.
  SetTempoList({{0, 0, 1200000}, {960, 0, 1500000, false, kRecordedTempoMode},
                {1920, 0, 1800000, false, kRecordedTempoMode}});
  answer_ = 3;  // High: a tempo a sixteenth, none thinned
  TempoPendingCode() = 1;
  ProcessTempoList();
  const std::vector<TempoEvent> t = TempoList();
  // Both become ordinary tempo events, so a later run finds no recorded ones to ask about.
  EXPECT_EQ(t[1].mode, kTempoMode);
  EXPECT_EQ(t[2].mode, kTempoMode);
  // The last recorded event had 180 BPM, but comes out with the 150 BPM of the one before it.
  EXPECT_EQ(t[2].tempo, 1500000);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Tempo Recording|Which tempo resolution?][Constant|Normal|High]"});
}

TEST_F(ListsTest, TheTempoResolutionAnswerThinsTheRecordedTempoAndKeepsTheTimes) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  // Two bars of recorded tempo, a sixteenth apart, each a little faster.
  std::vector<TempoEvent> recorded;
  // Ticks 0 to 7440 in steps of 240, at 100 to 162 BPM. As the tempo differs at each event,
  // dropping events without adjusting the kept tempos would move the later times.
  for (int i = 0; i < 32; ++i) recorded.push_back({i * 240, 0, 1000000 + i * 20000, false, kRecordedTempoMode});
  const struct {
    int answer;
    std::vector<int32_t> ticks;  // the tempo events left
  } cases[] = {
      {1, {0, 3840, 7440}},                                      // Constant: one a whole note, and the last
      {2, {0, 960, 1920, 2880, 3840, 4800, 5760, 6720, 7440}},   // Normal: one a quarter
      {3, {}},                                                   // High: one a sixteenth, all stay
  };
  for (const auto& c : cases) {
    SetTempoList(recorded);
    // The times as recorded, before the question.
    answer_ = 3;
    // A first run with High, which removes nothing, gives the times that the thinned list must
    // keep.
    TempoPendingCode() = 1;
    ProcessTempoList();
    std::vector<TempoEvent> before = TempoList();
    ASSERT_EQ(before.size(), 32u);
    SetTempoList(recorded);
    // Reading the alerts also empties their record, so the check below sees just the question of
    // the second run.
    Alerts();
    answer_ = c.answer;
    TempoPendingCode() = 1;
    // Bit 1: events were removed.
    EXPECT_EQ(ProcessTempoList() & 2, c.ticks.empty() ? 0 : 2) << c.answer;
    EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Tempo Recording|Which tempo resolution?][Constant|Normal|High]"})
        << c.answer;
    const std::vector<TempoEvent> after = TempoList();
    std::vector<int32_t> ticks;
    for (const TempoEvent& t : after) ticks.push_back(t.ticks);
    std::vector<int32_t> expected = c.ticks;
    // An empty tick list in the table stands for all 32 events staying.
    if (expected.empty())
      for (const TempoEvent& t : before) expected.push_back(t.ticks);
    EXPECT_EQ(ticks, expected) << c.answer;
    // Every kept event plays at the time it had.
    for (const TempoEvent& t : after) {
      // Thinning shifts the indexes, so a kept event is matched with its earlier self by position.
      const auto was = std::find_if(before.begin(), before.end(), [&](const TempoEvent& b) { return b.ticks == t.ticks; });
      ASSERT_NE(was, before.end());
      // One unit of play is left for rounding, because the kept tempos are whole numbers that have
      // to span several old steps.
      EXPECT_NEAR(t.time, was->time, 1) << c.answer << " at " << t.ticks;
      EXPECT_EQ(t.mode, kTempoMode);
    }
    // Three cells an event and nothing more: the removed events are gone from memory too, not
    // merely marked.
    EXPECT_EQ(GetEventListLength(ObjectEvents(TempoListObject())), static_cast<int32_t>(after.size()) * 3 * kCellSize);
  }
  answer_ = 0;
  // A range: only the events from bar 2 to the last one are thinned, those
  // before stay; fewer than three events in it are left alone.
  SetTempoList(recorded);
  answer_ = 3;
  TempoPendingCode() = 1;
  ProcessTempoList();
  uint8_t* list = ObjectEvents(TempoListObject());
  // Ticks 7200 and 7440 are just two events, so there is nothing between the ends to remove.
  EXPECT_EQ(ThinTempoList(list, 0, kBar1 + (7200 << 8), kBar1 + (7440 << 8)), 0);
  // Ticks 3840 to 7440 hold 16 events. The gap is under two whole notes, so the two ends stay and
  // 14 go, which leaves 18 of 32.
  EXPECT_EQ(ThinTempoList(list, 0, kBar1 + (3840 << 8), kBar1 + (7440 << 8)), 14);
  CompactEvents(kTempoTable, 0, false);
  const std::vector<TempoEvent> thinned = TempoList();
  ASSERT_EQ(thinned.size(), 18u);
  // Index 15 is the last event before the range, untouched; 16 and 17 are the two ends of the
  // range.
  EXPECT_EQ(thinned[15].ticks, 3600);
  EXPECT_EQ(thinned[16].ticks, 3840);
  EXPECT_EQ(thinned[17].ticks, 7440);
  answer_ = 0;
}

TEST_F(ListsTest, ANonTempoEventInTheListIsReportedAndTheTimesStillFollow) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  SetTempoList({{0, 0, 1200000}, {3840, 0, 1200000}});
  // A controller between the two tempo events, where a walk that trusted each entry would read a
  // time and a tempo from it.
  uint8_t* stray = InsertEventCells(TempoListObject(), 1, (kBar1 + (960 << 8)) | 0xB0, 0);
  ASSERT_NE(stray, nullptr);
  stray[0] = 0xB0;
  stray[5] = 7;
  // A tempo event without its time and tempo cells is none either.
  uint8_t* cut = InsertEventCells(TempoListObject(), 1, (kBar1 + (1920 << 8)) | kStatusTempo, 0);
  ASSERT_NE(cut, nullptr);
  // The status says tempo, but the event is one cell long, so its time and tempo would have to
  // come from the following event.
  cut[0] = kStatusTempo;
  cut[5] = 0x7F;
  TempoPendingCode() = 1;
  ProcessTempoList();
  // Two bad entries, yet one alert for the run. The last event still gets 4000, a bar at 120 BPM,
  // so both were passed over in the reckoning.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Non Tempo-Event found|in Sync Reference][Exit]"});
  EXPECT_EQ(TempoList().back().time, 4000);
}

TEST_F(ListsTest, ASingleTempoEventAndTheBaseTempoAgreeAtLoad) {
  // The song keeps its tempo twice, as base tempo and in the list. With one event in the list the
  // two are made equal; with more, neither is touched, so 100 and 120 BPM stay beside a base of
  // 90.
  const struct {
    std::vector<int32_t> tempos;
    int32_t base;
    std::vector<int32_t> tempoAfter;
    int32_t baseAfter;
  } cases[] = {
      {{1200000}, 900000, {900000}, 900000},     // 120 in the list: the base tempo wins
      {{1000000}, 1200000, {1000000}, 1000000},  // another tempo: the list wins
      {{1200000}, 1200000, {1200000}, 1200000},
      {{1000000, 1200000}, 900000, {1000000, 1200000}, 900000},  // a tempo map stays
  };
  for (const auto& c : cases) {
    std::vector<TempoEvent> list;
    for (size_t i = 0; i < c.tempos.size(); ++i) list.push_back({static_cast<int32_t>(i) * 3840, 0, c.tempos[i]});
    SetTempoList(list);
    Put32(CurrentSong() + SongField::BaseTempo, static_cast<uint32_t>(c.base));
    SyncTempoAtLoad(CurrentSong());
    std::vector<int32_t> got;
    for (const TempoEvent& t : TempoList()) got.push_back(t.tempo);
    EXPECT_EQ(got, c.tempoAfter) << c.base;
    EXPECT_EQ(Get32(CurrentSong() + SongField::BaseTempo), c.baseAfter) << c.base;
  }
}

TEST_F(ListsTest, RecordedTempoControllersBecomeTempoEvents) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  SetTempoList({{0, 7200000, 1200000}});
  int32_t seq = -1;
  ASSERT_NE(Launch(0, kBar1, kBar, kRootFolder, &seq), nullptr);
  // A controller event has its number in data1 and its value in the byte before. The rows mix in a
  // note of pitch 100 and a channel controller 100, so that matching the number without the status
  // 0x70 would take too much.
  const struct {
    int32_t ticks;
    uint8_t status, data1, value;
  } recorded[] = {{0, 0x70, 100, 70},   {960, 0x90, 60, 100},  {1920, 0x70, 100, 0},
                  {2880, 0x70, 100, 127}, {3000, 0x90, 100, 90}, {3100, 0xB0, 100, 5}};
  StructLock();
  for (const auto& r : recorded) {
    // Notes need a second cell for their length; the controllers fit into one.
    uint8_t* e = InsertEventCells(GetSeq(seq), r.status == 0x90 ? 2 : 1, (kBar1 + (r.ticks << 8)) | r.status, 0);
    e[0] = r.status;
    e[4] = r.value;
    e[5] = r.data1;
    if (r.status == 0x90) Put32(e + 6, kDefaultNoteLengthCell);
  }
  StructUnlock();
  EXPECT_TRUE(HoldsTempoControllers(seq));
  // The answer is the number of controllers converted, 3 of the 6 events.
  EXPECT_EQ(ConvertRecordedTempo(seq), 3);
  EXPECT_FALSE(HoldsTempoControllers(seq));
  const std::vector<TempoEvent> t = TempoList();
  // The list had an event at tick 0 already, and three conversions still give three events: the
  // one at tick 0 was replaced, not doubled. Its time of 7200000 is kept as the start for the
  // others.
  ASSERT_EQ(t.size(), 3u);
  // 70 -> 120 BPM, 0 -> 50, 127 -> 177; the times follow the tempos.
  EXPECT_EQ(t[0].ticks, 0);
  EXPECT_EQ(t[0].tempo, 1200000);
  EXPECT_EQ(t[0].time, 7200000);
  EXPECT_EQ(t[1].ticks, 1920);
  EXPECT_EQ(t[1].tempo, 500000);
  // 1920 ticks at 120 BPM are 1920 * 1250000 / 1200000 = 2000 units; the next 960 ticks at 50 BPM
  // are 960 * 1250000 / 500000 = 2400.
  EXPECT_EQ(t[1].time, 7200000 + 2000);
  EXPECT_EQ(t[2].ticks, 2880);
  EXPECT_EQ(t[2].tempo, 1770000);
  EXPECT_EQ(t[2].time, 7200000 + 2000 + 2400);  // a beat at 50 BPM: 1.2 s
  // The controllers left the sequence; the notes (one of pitch 100) and the
  // channel controller 100 stayed.
  const std::vector<uint8_t*> left = Events(seq);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0][0], 0x90);
  EXPECT_EQ(left[1][0], 0x90);
  EXPECT_EQ(EventData1(left[1]), 100);
  EXPECT_EQ(left[2][0], 0xB0);
  EXPECT_STREQ(UndoLabel(), "Tempo Edit");
  // Three cells each, nothing else in the list.
  EXPECT_EQ(GetEventListLength(ObjectEvents(TempoListObject())), 3 * 3 * kCellSize);
  // Undo gives the tempo list back as it was.
  PerformUndo();
  ASSERT_EQ(TempoList().size(), 1u);
  EXPECT_EQ(TempoList()[0].tempo, 1200000);
  // A single controller converts too.
  int32_t one = -1;
  // Undo has just put the list back to one event at 120 BPM. Value 10 means 60 BPM, as value plus
  // 50 is the tempo, and the list grows to two.
  ASSERT_NE(Launch(1, kBar1, kBar, kRootFolder, &one), nullptr);
  StructLock();
  uint8_t* e = InsertEventCells(GetSeq(one), 1, (kBar1 + (960 << 8)) | 0x70, 0);
  e[0] = 0x70;
  e[4] = 10;
  e[5] = kTempoController;
  StructUnlock();
  EXPECT_EQ(ConvertRecordedTempo(one), 1);
  EXPECT_EQ(TempoList().size(), 2u);
  EXPECT_EQ(TempoList()[1].tempo, 600000);
}

TEST_F(ListsTest, TheFrameRateAlertsOfferTheVideoRate) {
  // Answer 1 is the left button, 29.97, and answer 2 keeps 30. Format 3 then becomes 5 and the
  // drop-frame format 2 becomes 4, so the choice of drop or non-drop frame survives. Formats 1 and
  // 5 bring no alert, so their answer is never used.
  const struct {
    int format, answer, after;
    const char* alert;
  } cases[] = {
      {3, 1, 5, "[2][Are you sure about using EXACTLY 30 fps? When syncing to video 29.97 fps probably is the right "
                "choice!][29.97|30]"},
      {3, 2, 3, "[2][Are you sure about using EXACTLY 30 fps? When syncing to video 29.97 fps probably is the right "
                "choice!][29.97|30]"},
      {2, 1, 4, "[2][30.00 fps drop frame is a very unusual format! Most probably you should|use 29.97.][29.97|30]"},
      {2, 2, 2, "[2][30.00 fps drop frame is a very unusual format! Most probably you should|use 29.97.][29.97|30]"},
      {1, 1, 1, nullptr},
      {5, 1, 5, nullptr},
  };
  for (const auto& c : cases) {
    CurrentSong()[SongField::TimeCodeFormat] = static_cast<uint8_t>(c.format);
    answer_ = c.answer;
    FrameRateChanged();
    EXPECT_EQ(CurrentSong()[SongField::TimeCodeFormat], c.after) << c.format << " " << c.answer;
    const std::vector<std::string> a = Alerts();
    EXPECT_EQ(a, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{}) << c.format;
  }
}

TEST_F(ListsTest, TheCreateButtonInsertsTheBaseTempoAtTheSongPosition) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  SetTempoList({{0, 7200000, 1200000}});
  // The base tempo is 100 BPM and differs from the 120 BPM in the list, so the tempo read back
  // shows which of the two was inserted.
  Put32(CurrentSong() + SongField::BaseTempo, 1000000);
  Put32(CurrentSong() + SongField::SongPosition, static_cast<uint32_t>(kBar1 + 2 * kBar));
  ASSERT_NE(InsertTempoAtSongPosition(0), nullptr);
  // No pending code is set here, so the insertion itself has to leave either the right time or a
  // request for processing.
  ProcessTempoList();
  const std::vector<TempoEvent> t = TempoList();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].ticks, 7680);
  EXPECT_EQ(t[1].tempo, 1000000);
  // Two bars at the 120 BPM in force before the new event: 7680 * 1250000 / 1200000 = 8000.
  EXPECT_EQ(t[1].time, 7200000 + 8000);
  EXPECT_TRUE(t[1].selected);
  EXPECT_FALSE(t[0].selected);
}

// ---- The event list ------------------------------------------------------------------------

TEST_F(ListsTest, TypeFiltersHideStatusesByTheirBit) {
  // The bit is the status's high digit less 8: 0x90 is bit 1, 0xB0 bit 3, 0xF0 bit 7. The channel
  // digit plays no part, so 0xB5 is hidden by 0x0008. The value 3 covers bits 0 and 1, the
  // note-off and note-on statuses together.
  const struct {
    int16_t filter;
    uint8_t status;
    bool hidden;
  } cases[] = {
      {0x0003, 0x90, true},  {0x0003, 0x80, true},  {0x0003, 0xB0, false}, {0x0008, 0xB5, true},
      {0x0010, 0xC0, true},  {0x0040, 0xE0, true},  {0x0080, 0xF0, true},  {0x0020, 0xD0, true},
      {0x0004, 0xA0, true},  {0, 0x90, false},      {0, 0x70, false},
      {static_cast<int16_t>(0x8000), 0x70, true},  // statuses below 0x80 by bit 15
      {static_cast<int16_t>(0x8000), 0x90, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeFiltered(c.filter, c.status), c.hidden) << c.filter << " " << int(c.status);
}

TEST_F(ListsTest, RowsAreFramedByTheStartAndEndLines) {
  // An empty sequence still has two rows, the start and end lines. No event lies behind them, so
  // their cell is null and a caller has to check for it.
  const int32_t seq = NoteSequence({});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(EventListRowCount(v), 2);
  EXPECT_EQ(EventListRowCell(v, 0), nullptr);
  EXPECT_EQ(EventListRowCell(v, 1), nullptr);
  // A SysEx event of two continuation cells: its own rows with data rows shown.
  StructLock();
  // Three cells: the event itself and two continuation cells, whose top bytes carry data instead
  // of a position.
  uint8_t* sx = InsertEventCells(GetSeq(seq), 3, kBar1 | 0xF0, 0);
  sx[0] = 0xF0;
  sx[5] = 0x43;
  Put32(sx + 6, kContinuationCell | 0x01020304u);
  Put32(sx + 12, kContinuationCell | 0x0500F700u);
  StructUnlock();
  v->editor.hideDataRows = 1;
  // With data rows hidden there are the start line, the event and the end line. With them shown,
  // each continuation cell adds a row, 5 in all.
  EXPECT_EQ(EventListRowCount(v), 3);
  v->editor.hideDataRows = 0;
  EXPECT_EQ(EventListRowCount(v), 5);
  EXPECT_EQ(EventListRowOf(v, Events(seq)[0] + 12), 3);
  // Hiding SysEx hides its data rows with it.
  v->editor.typeFilter = 0x80;
  EXPECT_EQ(EventListRowCount(v), 2);
}

TEST_F(ListsTest, HidingNotesDeselectsThemAndTheButtonsCreateTheirTemplates) {
  const int32_t seq = NoteSequence({{60, 90}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  SelectOnly(seq, 0);
  v->editor.tool = 0;
  // A left click on the note button switches both note bits, 0x03. The hidden note loses its
  // selection, so a later edit of the selected events cannot change something that is not on view.
  EXPECT_EQ(TypeButtonClick(v, 0, 0), 1);
  EXPECT_EQ(v->editor.typeFilter, 0x03);
  EXPECT_FALSE(IsSelected(Events(seq)[0]));
  EXPECT_EQ(TypeButtonClick(v, 0, 0), 1);
  EXPECT_EQ(v->editor.typeFilter, 0);
  // With the right button: a controller 7 of 127 at the song position.
  Put32(CurrentSong() + SongField::SongPosition, static_cast<uint32_t>(kBar1 + (960 << 8)));
  // The flag 0x20 stands for the right button, which creates instead of filtering. Button 3 is the
  // controller type, and it is remembered in CreationType().
  EXPECT_EQ(TypeButtonClick(v, 3, 0x20), 1);
  bool found = false;
  for (uint8_t* e : Events(seq))
    if (e[0] == 0xB0) {
      found = true;
      // The note on the first beat is skipped by its status. The new event sits at the song
      // position, tick 960, and comes selected.
      EXPECT_EQ(Get32(e) & 0x7FFFFF00, kBar1 + (960 << 8));
      EXPECT_EQ(e[5] & 0x7F, 7);
      EXPECT_EQ(e[4], 127);
      EXPECT_TRUE(IsSelected(e));
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(CreationType(), 3);
}

TEST_F(ListsTest, EventsCannotBeCreatedAtSongLevel) {
  WindowClassRec* v = ListView(NoteSequence({}));
  ASSERT_NE(v, nullptr);
  // Pointing the view at the root folder turns it into the list of the song level, where sequences
  // and folders stand instead of MIDI events.
  v->sequence = kRootFolder;
  EXPECT_EQ(TypeButtonClick(v, 0, 0x20), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][Can't insert MIDI Events|at Song Level.|Please create new Sequence!][EXIT]"});
}

TEST_F(ListsTest, ARunOfEditsOfOneFieldIsOneUndoStep) {
  const int32_t seq = NoteSequence({{60, 90}, {62, 90}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  // The memory of the last edit outlives a test. Without this reset, the first edit here could be
  // joined to an undo step made by an earlier test.
  ResetEditMemory();
  SelectOnly(seq, 1);
  const int data2 = static_cast<int>(RowFieldKind::Data2);
  // The arguments after the field are the new value, the old value and the modifiers. The second
  // edit has the same field and event, so it joins the first, and one undo goes from 110 back to
  // 90, not to 100.
  EventListFieldEdited(v, Events(seq)[1], data2, 100, 90, 0);
  EventListFieldEdited(v, Events(seq)[1], data2, 110, 100, 0);
  EXPECT_EQ(Events(seq)[1][4], 110);
  PerformUndo();
  EXPECT_EQ(Events(seq)[1][4], 90);
  // A position edit in between: a step of its own.
  ResetEditMemory();
  SelectOnly(seq, 1);
  EventListFieldEdited(v, Events(seq)[1], data2, 100, 90, 0);
  // Another field ends the run. The velocity edit after it then starts a step of its own, so undo
  // takes back 120 to 100 and leaves the position at tick 1000.
  EventListFieldEdited(v, Events(seq)[1], static_cast<int>(RowFieldKind::Position), 1000, 960, 0);
  EventListFieldEdited(v, Events(seq)[1], data2, 120, 100, 0);
  PerformUndo();
  EXPECT_EQ(Events(seq)[1][4], 100);
  EXPECT_EQ((Get32(Events(seq)[1]) & 0x7FFFFF00) - kBar1, 1000 << 8);
}

TEST_F(ListsTest, AFieldDraggedUpOrDownStepsTheSelectedEventsInOneUndoStep) {
  const int32_t seq = NoteSequence({{60, 90}, {62, 90}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  WindowRec* w = WindowOfView(v);
  const EventListGeometry g = EventListLayout(v);
  TextFont(2);  // the list font: its character cells place the fields
  const int cw = Port().cellWidth;
  const int row = EventListRowOf(v, Events(seq)[1]);
  ASSERT_GT(row, 0);
  // The middle of the row in window coordinates: rows start at g.top and the scroll offset moves
  // them up.
  const int y = g.top + row * g.rowHeight - v->editor.vScroll + g.rowHeight / 2;
  // column of the field's first character: value, position, pitch
  const struct {
    int column;
    std::vector<int> dys;  // the mouse from the press, pixels down
    int velocity, ticks, pitch, channel = 0;
  } cases[] = {
      {32, {-3, -6, -9}, 93, 960, 62},   // one step every 3 pixels up
      {32, {4, 7}, 88, 960, 62},         // down: smaller
      {33, {-2}, 90, 960, 62},           // under 3 pixels: nothing
      {5, {-3, -6}, 90, 1440, 62},       // the position by sixteenths
      {28, {-3, -12}, 90, 960, 66},      // the pitch by semitones
      {20, {-3, -6}, 90, 960, 62, 2},    // the channel
  };
  for (const auto& c : cases) {
    ResetEditMemory();
    // Half a cell is added to aim at the middle of the character, away from the border to the
    // neighbouring field.
    const int x = g.rowsX + c.column * cw + cw / 2;
    std::vector<POINT> path{{x, y}};
    // The position field first waits for the press to be held (each
    // scripted step takes a millisecond at least).
    if (c.column < 15) path.insert(path.end(), 400, POINT{x, y});
    for (int dy : c.dys) path.push_back({x, y + dy});
    Drag(w, path);
    uint8_t* e = nullptr;
    // The press selects the clicked note, so it is found by its selection. Its index is not relied
    // on, since a position drag may sort it elsewhere.
    for (uint8_t* n : Events(seq))
      if (IsSelected(n)) e = n;
    ASSERT_NE(e, nullptr) << c.column;
    EXPECT_EQ(e[4], c.velocity) << c.column;
    EXPECT_EQ(((Get32(e) & 0x7FFFFF00) - kBar1) >> 8, c.ticks) << c.column;
    EXPECT_EQ(EventData1(e), c.pitch) << c.column;
    EXPECT_EQ(e[0] & 0x0F, c.channel) << c.column;
    // The whole drag is one step.
    if (c.velocity != 90 || c.ticks != 960 || c.pitch != 62 || c.channel != 0) {
      EXPECT_STREQ(UndoLabel(), "Value Change");
      PerformUndo();
    }
    // A single undo must bring back all the start values, however many steps the drag made. This
    // also resets the note for the next case.
    EXPECT_EQ(Events(seq)[1][4], 90) << c.column;
    EXPECT_EQ(Events(seq)[1][0] & 0x0F, 0) << c.column;
    EXPECT_EQ(EventData1(Events(seq)[1]), 62) << c.column;
    EXPECT_EQ(((Get32(Events(seq)[1]) & 0x7FFFFF00) - kBar1) >> 8, 960) << c.column;
  }
}

TEST_F(ListsTest, TheToolBoxChoosesTheToolAClickOnARowUses) {
  // Each case starts from a new sequence of three notes. Erasing leaves 2 and copying makes 4,
  // while the text and mute tools refuse a note with an alert and leave 3.
  const struct {
    int tool;  // its place in the tool box
    size_t events;
    const char* undo;
    std::vector<std::string> alerts;
  } cases[] = {
      {2, 2, nullptr, {}},      // the eraser deletes the clicked note
      {1, 4, "Duplicate", {}},  // the pencil copies it to the song position
      {3, 3, nullptr, {"[1][This Operation is|only possible for|Sequences or Folders][Exit]"}},  // text
      {4, 3, nullptr, {"[1][This Operation is|only possible for|Sequences or Folders][Exit]"}},  // mute
  };
  for (const auto& c : cases) {
    const int32_t seq = NoteSequence({{60, 90}, {62, 90}, {64, 90}});
    WindowClassRec* v = ListView(seq);
    ASSERT_NE(v, nullptr);
    WindowRec* w = WindowOfView(v);
    const EventListGeometry g = EventListLayout(v);
    int tx, ty;
    // The tool's place is asked from the layout, and the click lands 5 pixels inside it, so the
    // test does not depend on the box's measures.
    ListToolPlace(v, c.tool, &tx, &ty);
    Click(w, {g.headerX + tx + 5, ty + 5});
    EXPECT_EQ(v->editor.leftTool, ListToolAt(c.tool)) << c.tool;
    // Label and alerts are emptied after the tool is chosen, so what is checked next comes from
    // the click on the row.
    SetUndoLabel("");
    Alerts();
    const int row = EventListRowOf(v, Events(seq)[1]);
    Click(w, {g.rowsX + 40, g.top + row * g.rowHeight - v->editor.vScroll + g.rowHeight / 2});
    EXPECT_EQ(Events(seq).size(), c.events) << c.tool;
    if (c.undo) {
      EXPECT_STREQ(UndoLabel(), c.undo) << c.tool;
    }
    EXPECT_EQ(Alerts(), c.alerts) << c.tool;
    // The window is closed before the next case, which opens a list of its own for a new sequence.
    CloseProgramWindow(w);
    Step();
  }
  // On a folder's list the mute tool mutes the clicked object and the text
  // tool opens its name.
  const int32_t a = NoteSequence({});
  WindowClassRec* v = ListView(a);
  ASSERT_NE(v, nullptr);
  WindowRec* w = WindowOfView(v);
  // The open list is pointed at the root folder, so its rows are now launch events, which the text
  // and mute tools do accept.
  v->sequence = kRootFolder;
  Step();
  const EventListGeometry g = EventListLayout(v);
  uint8_t* launch = FirstHead(ObjectEvents(GetSeq(kRootFolder)));
  while (launch && !(launch[0] == kStatusLaunch && Get16(launch + 12) == a)) launch = NextEvent(launch);
  ASSERT_NE(launch, nullptr);
  // The offset into the song is kept rather than the pointer, and the byte is read from
  // CurrentSong() again after the click.
  const ptrdiff_t at = launch - CurrentSong();
  const int row = EventListRowOf(v, launch);
  ASSERT_GT(row, 0);
  const int y = g.top + row * g.rowHeight - v->editor.vScroll + g.rowHeight / 2;
  v->editor.leftTool = ListToolAt(4);
  Click(w, {g.rowsX + 40, y});
  // Bit 0 of byte 4 in a launch event is its mute flag.
  EXPECT_EQ(CurrentSong()[at + 4] & 1, 1);
  EXPECT_TRUE(Alerts().empty());
  v->editor.leftTool = ListToolAt(3);
  Click(w, {g.rowsX + 40, y});
  ASSERT_NE(InlineEdit().edit, nullptr);
  EXPECT_TRUE(Alerts().empty());
  // Closing the inline field is what stores the text. It goes into the sequence's name, not into
  // the launch event that was clicked.
  SetWindowText(InlineEdit().edit, "Verse");
  CloseInlineEdit();
  EXPECT_STREQ(reinterpret_cast<const char*>(GetSeq(a) + SeqField::Name), "Verse");
}

TEST_F(ListsTest, TheKeyNameOfADrumMappedNoteOpensThePopupOfTheInstrumentsKeys) {
  const int32_t seq = NoteSequence({{36, 90}});
  // The track's instrument: a new drum-mapped one, its keys named by the
  // reset every new mapped instrument gets, one key renamed since.
  uint8_t* entry = NewEnvObject(5, -1, -1, kMappedBodySize);
  ASSERT_NE(entry, nullptr);
  uint8_t* o = EnvObjectOf(entry);
  const int32_t mapped = FindTableEntry(kEnvTable, o);
  ASSERT_TRUE(SetMappedKeyName(mapped, 40, "Rim Shot Long"));
  // An octave number is key / 12 - 2: key 36 is C1, key 87 is D#5. Names are cut to 10 characters,
  // so "Rim Shot Long" ends at the L, and a key without a name shows its note name again.
  const std::tuple<int, const char*> items[] = {
      {36, "C1 = KICK 1"}, {38, "D1 = SD 1"}, {27, "D#0 = HIGH Q"}, {87, "D#5 = O SURDO"},
      {40, "E1 = Rim Shot L"}, {88, "E5 =   E5"}, {0, "C-2 =  C-2"},
  };
  for (auto [key, text] : items) EXPECT_EQ(KeyPopupItem(mapped, key), text) << key;
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq);
  ASSERT_NE(launch, nullptr);
  // The launch event refers to its instrument at +16. This link is what makes the list treat the
  // note as drum-mapped.
  Put16(launch + 16, mapped);
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  WindowRec* w = WindowOfView(v);
  const EventListGeometry g = EventListLayout(v);
  const int row = EventListRowOf(v, Events(seq)[0]);
  const int y = g.top + row * g.rowHeight - v->editor.vScroll + g.rowHeight / 2;
  TextFont(2);  // the list font: its character cells place the fields
  const int cw = Port().cellWidth;
  // Records of earlier menus are dropped first, and the answer is queued before the click, because
  // the menu runs and closes within it. An answer is 100 plus the key.
  host::test::TakeMenuRecords();
  host::test::PushMenuAnswer(100 + 38);
  Click(w, {g.rowsX + 17 * cw, y});
  const std::vector<host::test::MenuRecord> menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  // An octave a submenu; the note's own is checked.
  ASSERT_EQ(menus[0].items.size(), 11u);
  EXPECT_EQ(menus[0].items[3].text, "C1 ... B1");
  EXPECT_TRUE(menus[0].items[3].flags & MF_CHECKED);
  EXPECT_EQ(menus[0].chosen, 100u + 38);
  // The chosen key is the note's pitch, in one undo step.
  EXPECT_EQ(EventData1(Events(seq)[0]), 38);
  EXPECT_STREQ(UndoLabel(), "Value Change");
  PerformUndo();
  EXPECT_EQ(EventData1(Events(seq)[0]), 36);
  // Closed without a choice: nothing changes.
  host::test::PushMenuAnswer(0);
  Click(w, {g.rowsX + 17 * cw, y});
  EXPECT_EQ(EventData1(Events(seq)[0]), 36);
  EXPECT_EQ(host::test::TakeMenuRecords().size(), 1u);
}

TEST_F(ListsTest, AControllerNamedByItsFaderOpensThePopupOfTheNames) {
  ResetEditMemory();  // the edit of another test is not this one's undo step
  const int32_t seq = NoteSequence({{60, 90}});
  StructLock();
  // 0x78000 is 1920 ticks, the third beat, so the controller sorts behind the note and is event 1.
  uint8_t* cc = InsertEventCells(GetSeq(seq), 1, (kBar1 + 0x78000) | 0xB0, 0);
  cc[0] = 0xB0;
  cc[4] = 100;
  cc[5] = 7;
  StructUnlock();
  // The track's instrument is cabled to a fader.
  uint8_t* faderEntry = NewEnvObject(17, -1, -1, 0);
  ASSERT_NE(faderEntry, nullptr);
  const int32_t fader = FindTableEntry(kEnvTable, EnvObjectOf(faderEntry));
  // The second argument is the object to be cabled to. The assertion on FollowCable makes sure
  // that the cable is there before the popup is expected.
  uint8_t* instrumentEntry = NewEnvObject(0, fader, -1, 0);
  ASSERT_NE(instrumentEntry, nullptr);
  const int32_t instrument = FindTableEntry(kEnvTable, EnvObjectOf(instrumentEntry));
  ASSERT_EQ(FollowCable(instrument, 0), fader);
  // Names come from several sources: "Ctrl 3" shows a plain number where there is no name, and 33,
  // the low half of controller 1, is put in brackets.
  const std::tuple<int, const char*> items[] = {
      {7, "7 = Volume"}, {64, "64 = Sustain"}, {3, "3 = Ctrl 3"}, {123, "123 = All Notes Off"}, {33, "33 = (#01 LSB)"},
  };
  for (auto [n, text] : items) EXPECT_EQ(ControllerPopupItem(fader, n), text) << n;
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq);
  ASSERT_NE(launch, nullptr);
  // The instrument the object had is kept, to be put back for the last check without a cable.
  const int32_t own = Get16(launch + 16);
  Put16(launch + 16, instrument);
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  WindowRec* w = WindowOfView(v);
  const EventListGeometry g = EventListLayout(v);
  const int row = EventListRowOf(v, Events(seq)[1]);
  const int y = g.top + row * g.rowHeight - v->editor.vScroll + g.rowHeight / 2;
  TextFont(2);
  const int cw = Port().cellWidth;
  // On the Num field and on the name: the popup, 16 controllers a submenu.
  for (int column : {28, 40}) {
    host::test::TakeMenuRecords();
    host::test::PushMenuAnswer(100 + 10);
    Click(w, {g.rowsX + column * cw, y});
    const std::vector<host::test::MenuRecord> menus = host::test::TakeMenuRecords();
    ASSERT_EQ(menus.size(), 1u) << column;
    // 128 controllers in groups of 16 make 8 submenus. Controller 7 lies in the first, 0 ... 15,
    // which is checked.
    ASSERT_EQ(menus[0].items.size(), 8u);
    EXPECT_EQ(menus[0].items[0].text, "0 ... 15");
    EXPECT_TRUE(menus[0].items[0].flags & MF_CHECKED);
    EXPECT_FALSE(menus[0].items[1].flags & MF_CHECKED);
    // The controller chosen is the event's, in one undo step.
    EXPECT_EQ(EventData1(Events(seq)[1]), 10);
    EXPECT_STREQ(UndoLabel(), "Value Change");
    // The event must be 7 again before the second column is tried, since the same menu contents
    // are expected there.
    EXPECT_EQ(EditUndo(0), 1);  // the Edit menu's Undo
    EXPECT_EQ(EventData1(Events(seq)[1]), 7);
  }
  // Closed without a choice, or an answer outside the names: nothing changes.
  for (UINT answer : {0u, 99u, 100u + 128}) {
    host::test::PushMenuAnswer(answer);
    Click(w, {g.rowsX + 28 * cw, y});
    EXPECT_EQ(EventData1(Events(seq)[1]), 7) << answer;
    EXPECT_EQ(host::test::TakeMenuRecords().size(), 1u);
  }
  // Controller 16 lies in the second submenu; the last name is 127's.
  Events(seq)[1][5] = 16;
  host::test::PushMenuAnswer(100 + 127);
  Click(w, {g.rowsX + 28 * cw, y});
  {
    const std::vector<host::test::MenuRecord> menus = host::test::TakeMenuRecords();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus[0].items.size(), 8u);
    EXPECT_FALSE(menus[0].items[0].flags & MF_CHECKED);
    EXPECT_TRUE(menus[0].items[1].flags & MF_CHECKED);
    EXPECT_EQ(menus[0].items[7].text, "112 ... 127");
  }
  EXPECT_EQ(EventData1(Events(seq)[1]), 127);
  EXPECT_EQ(EditUndo(0), 1);
  // Without the cable the Num field is a plain field: no popup.
  Put16(FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq) + 16, own);
  // The object's own instrument must have no cable, otherwise the missing menu would prove
  // nothing.
  ASSERT_LT(FollowCable(own, 0), 0);
  Click(w, {g.rowsX + 28 * cw, y});
  EXPECT_TRUE(host::test::TakeMenuRecords().empty());
}

TEST_F(ListsTest, ShiftControlSetsTheTypedValueOnAllSelectedEvents) {
  const int32_t seq = NoteSequence({{60, 80}, {62, 90}, {64, 100}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  for (uint8_t* e : Events(seq)) e[5] |= 0x80;
  const int data2 = static_cast<int>(RowFieldKind::Data2);
  // Without modifiers the difference moves all of them.
  EventListFieldEdited(v, Events(seq)[1], data2, 95, 90, 0);
  EXPECT_EQ(Events(seq)[0][4], 85);
  EXPECT_EQ(Events(seq)[2][4], 105);
  // With both modifiers the new value counts, not the difference, so all three velocities become
  // 64 whatever they were.
  EventListFieldEdited(v, Events(seq)[1], data2, 64, 95, kModShift | kModControl);
  for (uint8_t* e : Events(seq)) EXPECT_EQ(e[4], 64);
}

TEST_F(ListsTest, AChangePastALimitMovesAllTogetherOrWithControlClampsEach) {
  const int32_t seq = NoteSequence({{60, 120}, {62, 100}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  for (uint8_t* e : Events(seq)) e[5] |= 0x80;
  const int data2 = static_cast<int>(RowFieldKind::Data2);
  // The edit asks for +20, but 120 has room for just 7. All move by 7, so the spacing between the
  // notes is kept and 100 becomes 107, not 120.
  EventListFieldEdited(v, Events(seq)[1], data2, 120, 100, 0);
  EXPECT_EQ(Events(seq)[0][4], 127);
  EXPECT_EQ(Events(seq)[1][4], 107);
  // With control each note takes the full +20 and stops at its own limit: 127 stays, 107 reaches
  // 127, and the spacing is lost.
  EventListFieldEdited(v, Events(seq)[1], data2, 127, 107, kModControl);
  EXPECT_EQ(Events(seq)[0][4], 127);
  EXPECT_EQ(Events(seq)[1][4], 127);
}

TEST_F(ListsTest, PlusWithShiftTransposesByAnOctaveAfterAPitchEdit) {
  const int32_t seq = NoteSequence({{60, 90}, {62, 90}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  for (uint8_t* e : Events(seq)) e[5] |= 0x80;
  ResetEditMemory();
  // The keys carry on from the last edited field, so a pitch edit has to come first. It moves the
  // notes up by 1, to 61 and 63.
  EventListFieldEdited(v, Events(seq)[0], static_cast<int>(RowFieldKind::Data1), 61, 60, 0);
  EXPECT_EQ(LastEditKind(), 62);
  // Shift makes the step 12, an octave: 61 to 73 and 63 to 75. Without it the step is 1, so minus
  // gives 72.
  EventListKeyPlusMinus(v, '+', kModShift);
  EXPECT_EQ(Events(seq)[0][5] & 0x7F, 73);
  EXPECT_EQ(Events(seq)[1][5] & 0x7F, 75);
  EventListKeyPlusMinus(v, '-', 0);
  EXPECT_EQ(Events(seq)[0][5] & 0x7F, 72);
}

TEST_F(ListsTest, TheViewSwitchesOfTheListMenuActOnTheFrontList) {
  const int32_t seq = NoteSequence({{60, 90}});
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  const int rowsWithBox = EventListLayout(v).rowsX;
  // Each command answers three requests: 0x100 whether it is available, 0x200 whether it is
  // switched on, and 0 carries it out. Asking for the state before and after shows that the switch
  // really turned.
  const struct {
    int (*command)(int);
    bool before;
  } cases[] = {{ToggleAbsoluteLength, false}, {ToggleSysExHex, false}, {ToggleListParameters, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.command(0x100), 1);
    EXPECT_EQ(c.command(0x200), c.before ? 1 : 0);
    EXPECT_EQ(c.command(0), 1);
    EXPECT_EQ(c.command(0x200), c.before ? 0 : 1);
  }
  EXPECT_EQ(v->editor.listMode & 0x40, 0x40);
  EXPECT_EQ(v->editor.sysexHexFlag & 1, 1);
  // Hiding the parameter box moves the rows left by exactly its width.
  EXPECT_EQ(EventListLayout(v).rowsX, rowsWithBox - kParamBoxWidth);
  // Without a list in front the commands are off.
  for (WindowRec* w = FirstProgramWindow(); w; w = FirstProgramWindow())
    if (!CloseProgramWindow(w)) DestroyWindow(w->window);
  EXPECT_EQ(ToggleAbsoluteLength(0x100), 0);
}

TEST_F(ListsTest, ScrollingToAnEventPutsItsRowOnTheFocusRow) {
  std::vector<std::pair<int, int>> notes;
  // Sixty notes make the list longer than the window, so there is something to scroll.
  for (int i = 0; i < 60; ++i) notes.push_back({40 + i, 90});
  const int32_t seq = NoteSequence(notes);
  WindowClassRec* v = ListView(seq);
  ASSERT_NE(v, nullptr);
  WindowRec* w = WindowOfView(v);
  RECT client;
  GetClientRect(w->window, &client);
  const EventListGeometry g = EventListLayout(v);
  ScrollListToEvent(v, Events(seq)[40]);
  // The start line is row 0, so event 40 is row 41. Its offset less the focus offset is the scroll
  // position; for event 0 that would fall below zero and is held at 0.
  EXPECT_EQ(v->editor.vScroll, 41 * g.rowHeight - ListFocusOffset(v, client.bottom - g.top));
  ScrollListToEvent(v, Events(seq)[0]);
  EXPECT_EQ(v->editor.vScroll, 0);
}

TEST_F(ListsTest, TypedEntriesAreReadByTheirField) {
  // Tempos keep four decimals, so 123.4567 is 1234567. At 25 fps "1:00:02:10" is 3602 seconds of
  // 2000 units plus 10 frames of 80, together 7204800; a time without all its parts is refused.
  // Channels are typed from 1 and stored from 0.
  const struct {
    RowFieldKind kind;
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {RowFieldKind::Tempo, "90", true, 900000},      {RowFieldKind::Tempo, "123.4567", true, 1234567},
      {RowFieldKind::Tempo, "0", false, 0},           {RowFieldKind::Tempo, "fast", false, 0},
      {RowFieldKind::Data2, "110", true, 110},        {RowFieldKind::Data2, "128", false, 0},
      {RowFieldKind::Data2, "-1", false, 0},          {RowFieldKind::Channel, "16", true, 15},
      {RowFieldKind::Channel, "17", false, 0},        {RowFieldKind::TempoTime, "1:00:02:10", true, 7204800},
      {RowFieldKind::TempoTime, "1:00", false, 0},    {RowFieldKind::PitchBend, "16383", true, 16383},
  };
  // The frame rate has to be set first, as a typed time is turned into units by it.
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(ParseFieldEntry(static_cast<int>(c.kind), c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(ListsTest, ATypedTempoInTheTempoListSetsTheEventAndItsFollowersTimes) {
  CurrentSong()[SongField::TimeCodeFormat] = 1;
  SetTempoList({{0, 7200000, 1200000}, {3840, 7204000, 1200000}});
  WindowRec* w = OpenWindowByClass(0x208B, -1);
  ASSERT_NE(w, nullptr);
  Step();
  WindowClassRec* v = WindowView(w);
  uint8_t* first = FirstHead(ObjectEvents(TempoListObject()));
  // An edit works on the selected events, and SetTempoList left this one unselected.
  first[5] |= 0x80;
  EventListFieldEdited(v, first, static_cast<int>(RowFieldKind::Tempo), 600000, 1200000, 0);
  const std::vector<TempoEvent> t = TempoList();
  EXPECT_EQ(t[0].tempo, 600000);
  // A bar at 60 BPM is 8000 units. ProcessTempoList is not called here, so the edit itself has to
  // bring the following times up to date.
  EXPECT_EQ(t[1].time, 7200000 + 8000);
}

// ---- Texts and markers -----------------------------------------------------------------------

class TextsTest : public ListsTest {};

TEST_F(TextsTest, ALongTextFromTheTextWindowIsStoredWhole) {
  const int32_t block = NewTextBlock("");
  ASSERT_GT(block, 0);
  WindowRec* w = OpenTextWindow(block);
  ASSERT_NE(w, nullptr);
  Step();
  HWND rich = NewRichTextWindow(w->window, 40, 2, 380, 300, 0);
  ASSERT_NE(rich, nullptr);
  // Text, terminator and padding together stay within 30000 bytes and are even. 29999 characters
  // need the terminator alone; an even count needs a padding byte too, so 30010 is cut to 29998
  // and 30011 to 29999. The short text comes last on purpose: the checks below the loop work on
  // its 12 characters.
  const struct {
    size_t length;
    size_t stored;
  } cases[] = {{29999, 29999}, {20000, 20000}, {10240, 10240}, {30011, 29999}, {30010, 29998}, {12, 12}};
  for (const auto& c : cases) {
    const std::string text(c.length, 'a');
    RichSetPlainText(rich, text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(StoreEditText(rich, block), 1) << c.length;
    EXPECT_EQ(TextBlockText(block).size(), c.stored) << c.length;
  }
  // A short text keeps its formats behind it, and they fill a new control.
  const uint8_t* b = SeqTableEntry(kTextBlockTable, block);
  // The header words: +0 the block's length, +4 where the text ends and +6 the kind of format
  // data. A length beyond the end of the text means that formats follow it.
  EXPECT_EQ(GetU16(b + 6), kTEStyleKindRich);
  EXPECT_GT(GetU16(b), GetU16(b + 4));
  // A second control starts empty, so the twelve characters can have come from the block alone.
  HWND again = NewRichTextWindow(w->window, 40, 2, 380, 300, 0);
  LoadTextIntoEdit(again, block);
  char text[64] = {};
  RichGetPlainText(again, text, sizeof text);
  EXPECT_STREQ(text, "aaaaaaaaaaaa");
  DisposeRichTextWindow(again);
  DisposeRichTextWindow(rich);
}

TEST_F(TextsTest, StoredTextsArePaddedToAnEvenLengthAndCutAt30000Bytes) {
  const int32_t block = NewTextBlock("");
  // The text area is always even: 4 characters take 4 + 1 + 1 = 6 bytes, 5 take 5 + 1 = 6, and an
  // empty text still takes 2. At 30000 characters the terminator and padding leave room for 29998.
  const struct {
    size_t length, kept;
    int textBytes;  // the text with its terminator and padding
  } cases[] = {{29999, 29999, 30000}, {30001, 29999, 30000}, {30000, 29998, 30000}, {4, 4, 6}, {5, 5, 6}, {0, 0, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(StoreTextBlock(block, std::string(c.length, 'x').c_str()), 1) << c.length;
    EXPECT_EQ(TextBlockText(block).size(), c.kept) << c.length;
    const uint8_t* b = SeqTableEntry(kTextBlockTable, block);
    // The words at +2 and +4 are the start and end of the text, so their difference counts the
    // terminator and padding as well.
    EXPECT_EQ(GetU16(b + 4) - GetU16(b + 2), c.textBytes) << c.length;
  }
}

TEST_F(TextsTest, ATextThatWouldGrowItsBlockPast32000BytesIsRefused) {
  // 11980 bytes of style runs behind an empty text: a block of 12000 bytes.
  const int32_t block = NewTextBlock("");
  uint8_t* b = SeqTableEntry(kTextBlockTable, block);
  // The bytes are put in at the end of the block. The block is then looked up again before its
  // length word is raised by the same amount, since the insertion shifts memory.
  ASSERT_EQ(InsertBytesChecked(b + GetU16(b), 11980), 0);
  b = SeqTableEntry(kTextBlockTable, block);
  Put16(b, static_cast<uint16_t>(GetU16(b) + 11980));
  Put16(b + 6, 21);
  // 20001 characters make exactly 32000 bytes; 20003 two more.
  EXPECT_EQ(StoreTextBlock(block, std::string(20003, 'y').c_str()), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Text too long!][Cancel]"});
  // A refused text leaves the stored one as it was, here empty.
  EXPECT_EQ(TextBlockText(block), "");
  EXPECT_EQ(StoreTextBlock(block, std::string(20001, 'y').c_str()), 1);
  EXPECT_EQ(GetU16(SeqTableEntry(kTextBlockTable, block)), 32000);
  EXPECT_EQ(TextBlockText(block).size(), 20001u);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(TextsTest, MarkerNamesTakeTheirNumberAndTheFirstLine) {
  // The number fills the width of the # signs from the right, so 4 in "##" has a blank before it.
  // Blank lines at the start are passed over, and the name stops at the end of the first line with
  // text.
  const struct {
    const char* text;
    int number;
    const char* name;
  } cases[] = {
      {"Marker ##", 4, "Marker  4"}, {"Marker ##", 12, "Marker 12"}, {"Take ###", 7, "Take   7"},
      {"  \r\nVerse\r\nsecond line", 1, "Verse"}, {"Chorus", 3, "Chorus"}, {"", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkerNameOf(c.text, c.number), c.name) << c.text;
  // A name is cut at 60 characters.
  EXPECT_EQ(MarkerNameOf(std::string(80, 'n'), 1).size(), 60u);
  // The markers store the same text with its # signs. The number is worked out from the marker's
  // place in the list, index 3 being marker 4.
  for (int i = 0; i < 12; ++i) ASSERT_NE(InsertMarker(kBar1 + i * kBar, -1, "Marker ##"), nullptr);
  EXPECT_EQ(MarkerName(MarkerAt(3)), "Marker  4");
  EXPECT_EQ(MarkerName(MarkerAt(11)), "Marker 12");
}

TEST_F(TextsTest, MarkerCommandsCreateDeleteAndOpenTheirTexts) {
  Put32(CurrentSong() + SongField::SongPosition, static_cast<uint32_t>(kBar1 + 2 * kBar));
  // Command 0 creates a marker at the song position. Calling it again there must not add a second
  // one.
  EXPECT_EQ(MarkerMenuCommand(0), 1);
  ASSERT_NE(MarkerAt(0), nullptr);
  EXPECT_EQ(Get32(MarkerAt(0)) & 0x7FFFFF00, kBar1 + 2 * kBar);
  EXPECT_EQ(MarkerName(MarkerAt(0)), "Marker  1");
  // Again at the same place: the marker is selected, none is added.
  EXPECT_EQ(MarkerMenuCommand(0), 1);
  EXPECT_EQ(MarkerAt(1), nullptr);
  // The text window on the marker's text.
  EXPECT_EQ(MarkerMenuCommand(4), 1);
  Step();
  WindowClassRec* text = nullptr;
  // The text window is looked for by its class word among all program windows, since the command
  // answers only 1 and hands back no window.
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (WindowView(w) && WindowView(w)->classWord == kTextWindowWord) text = WindowView(w);
  ASSERT_NE(text, nullptr);
  // For a text window the view's sequence field holds the number of the text block it shows.
  EXPECT_EQ(text->sequence, MarkerTextBlock(MarkerAt(0)));
  EXPECT_EQ(MarkerMenuCommand(3), 1);
  // Delete, then Undo brings it back.
  EXPECT_EQ(MarkerMenuCommand(2), 1);
  EXPECT_EQ(MarkerAt(0), nullptr);
  EXPECT_STREQ(UndoLabel(), "Delete Marker");
  PerformUndo();
  EXPECT_NE(MarkerAt(0), nullptr);
}

TEST_F(TextsTest, TheRulerShowsTheMarkersNamesAndTheMarkerListTheirRows) {
  // "Verse" is the first marker and "Marker ##" the second, so the second is drawn as "Marker  2".
  // The third lies 400 bars on, outside the visible part of the ruler.
  ASSERT_NE(InsertMarker(kBar1 + kBar, -1, "Verse"), nullptr);
  ASSERT_NE(InsertMarker(kBar1 + 3 * kBar, 2 * kBar, "Marker ##"), nullptr);
  ASSERT_NE(InsertMarker(kBar1 + 400 * kBar, -1, "Far away"), nullptr);
  std::vector<std::string> drawn;
  // The recorder notes each text drawn. It keeps a reference to the local vector, so it is taken
  // out again once the drawing checks are done.
  kestrom::test::SetTextRecorder([&](int, int, const char* t) { drawn.push_back(t); });
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  auto shown = [&](const std::string& t) { return std::find(drawn.begin(), drawn.end(), t) != drawn.end(); };
  EXPECT_TRUE(shown("Verse"));
  EXPECT_TRUE(shown("Marker  2"));
  EXPECT_FALSE(shown("Far away"));  // right of the ruler
  // The marker list: one row a marker, with its name.
  drawn.clear();
  ASSERT_NE(OpenTextWindow(-1), nullptr);
  Step();
  bool row = false;
  // A row of the marker list may hold more than the name, so a part of the drawn text is enough.
  for (const std::string& t : drawn) row |= t.find("Marker  2") != std::string::npos;
  EXPECT_TRUE(row);
  // A strip lower than 8 pixels shows nothing.
  HDC dc = GetDC(a->window);
  // DrawMarkerStrip is called outside a paint here, so the drawing port is set to the window's
  // context by hand and released again before the context is given back.
  SetPortDC(dc, a->window);
  for (const int height : {7, 8}) {
    drawn.clear();
    DrawMarkerStrip(WindowView(a), 0, 0, 900, height);
    EXPECT_EQ(shown("Verse"), height == 8) << height;
  }
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
  kestrom::test::SetTextRecorder(nullptr);
  // A stray event in the marker list ends the strip with an alert, 5 times a run at most.
  uint8_t* stray = InsertEventCells(MarkerList(), 1, kBar1 | 0x90, 0);
  ASSERT_NE(stray, nullptr);
  stray[0] = 0x90;
  // The count of alerts runs on across draws, so it starts from 0 here. Seven draws then give five
  // alerts.
  StrayMarkerAlerts() = 0;
  for (int i = 0; i < 7; ++i) DrawMarkerStrip(WindowView(a), 0, 0, 500, 12);
  EXPECT_EQ(Alerts(), std::vector<std::string>(5, "[1][No valid Marker][Exit]"));
}

TEST_F(TextsTest, LocatorCommandsStepThroughTheMarkersWithTheCycleOn) {
  ASSERT_NE(InsertMarker(kBar1, kBar, "A"), nullptr);
  ASSERT_NE(InsertMarker(kBar1 + 2 * kBar, 2 * kBar, "B"), nullptr);
  ASSERT_NE(InsertMarker(kBar1 + 5 * kBar, kBar, "C"), nullptr);
  uint8_t* song = CurrentSong();
  // Both locators in whole bars from bar 1, so that {2, 4} means from the start of bar 3 to the
  // start of bar 5.
  auto locators = [&] {
    return std::make_pair((Get32(song + SongField::LeftLocator) - kBar1) / kBar,
                          (Get32(song + SongField::RightLocator) - kBar1) / kBar);
  };
  // The left locator stands inside B, which runs from 2 to 4, so command 12 takes B.
  Put32(song + SongField::LeftLocator, static_cast<uint32_t>(kBar1 + 3 * kBar));
  song[EngineSongField::CycleSetting] = 0;
  // Command 13 goes to the next marker and 14 to the one before. Each step starts from the result
  // of the last, so the order of the rows counts. At either end the locators stay where they are
  // instead of wrapping round.
  const struct {
    int command;
    std::pair<int32_t, int32_t> after;
  } steps[] = {{12, {2, 4}}, {13, {5, 6}}, {13, {5, 6}}, {14, {2, 4}}, {14, {0, 1}}, {14, {0, 1}}};
  for (const auto& s : steps) {
    MarkerMenuCommand(s.command);
    EXPECT_EQ(locators(), s.after) << s.command;
    EXPECT_EQ(song[EngineSongField::CycleSetting], 1);
  }
  // Locators by the marker at the song position.
  Put32(song + SongField::SongPosition, static_cast<uint32_t>(kBar1 + 2 * kBar + 100 * 256));
  EXPECT_EQ(MarkerMenuCommand(16), 1);
  EXPECT_EQ(locators(), std::make_pair(2, 4));
}

TEST_F(TextsTest, MarkersAreMadeFromTheSelectedObjectsOnce) {
  int32_t verse = -1, chorus = -1;
  uint8_t* a = Launch(0, kBar1 + kBar, 2 * kBar, kRootFolder, &verse);
  uint8_t* b = Launch(1, kBar1 + 3 * kBar, kBar, kRootFolder, &chorus);
  ASSERT_TRUE(a && b);
  Name(verse, "Verse");
  Name(chorus, "Chorus");
  // All objects at the song level are selected, as the command works on the selection.
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) e[5] |= 0x80;
  EXPECT_EQ(MarkerMenuCommand(11), 1);
  std::vector<std::string> names;
  for (int i = 0; MarkerAt(i); ++i) names.push_back(MarkerName(MarkerAt(i)));
  EXPECT_EQ(names, (std::vector<std::string>{"Verse", "Chorus"}));
  EXPECT_EQ(Get32(MarkerAt(0)) & 0x7FFFFF00, kBar1 + kBar);
  // A marker's length stands negated in its second cell, so it is negated again here to give the
  // object's two bars.
  EXPECT_EQ(-Get32(MarkerAt(0) + kCellSize), 2 * kBar);
  // Again: each object has its marker already.
  EXPECT_EQ(MarkerMenuCommand(11), 0);
  EXPECT_EQ(MarkerAt(2), nullptr);
  // One undo step takes both back.
  PerformUndo();
  EXPECT_EQ(MarkerAt(0), nullptr);
}

TEST_F(TextsTest, GotoMarkerTakesTheMarkersNumber) {
  ASSERT_NE(InsertMarker(kBar1 + kBar, kBar, "A"), nullptr);
  ASSERT_NE(InsertMarker(kBar1 + 4 * kBar, 2 * kBar, "B"), nullptr);
  WindowRec* w = OpenGotoMarker();
  ASSERT_NE(w, nullptr);
  char title[64] = {};
  GetWindowText(w->window, title, sizeof title);
  EXPECT_STREQ(title, "Goto Marker");
  EXPECT_EQ(OpenGotoMarker(), w);  // brought to the front, not opened twice
  uint8_t* song = CurrentSong();
  // A marker number sets the song position to its start and the right locator to its end: B starts
  // at 4 and is 2 bars long, so 6. The three refused entries must leave the values of the "1"
  // before them, so the order of the rows counts.
  const struct {
    const char* text;
    int taken;
    int32_t position, right;
  } cases[] = {{"2", 1, kBar1 + 4 * kBar, kBar1 + 6 * kBar}, {"1", 1, kBar1 + kBar, kBar1 + 2 * kBar},
               {"3", 0, kBar1 + kBar, kBar1 + 2 * kBar},     {"0", 0, kBar1 + kBar, kBar1 + 2 * kBar},
               {"x", 0, kBar1 + kBar, kBar1 + 2 * kBar}};
  for (const auto& c : cases) {
    EXPECT_EQ(EnterMarkerNumber(c.text), c.taken) << c.text;
    EXPECT_EQ(Get32(song + SongField::SongPosition) & 0x7FFFFF00, c.position) << c.text;
    EXPECT_EQ(Get32(song + SongField::RightLocator), c.right) << c.text;
  }
}

TEST_F(TextsTest, AMarkerIsRenamedInPlaceInTheArrange) {
  ASSERT_NE(InsertMarker(kBar1 + 2 * kBar, kBar, "Marker ##"), nullptr);
  // Ten ticks behind the marker's start: the one to rename is found by the song position lying
  // within it.
  Put32(CurrentSong() + SongField::SongPosition, static_cast<uint32_t>(kBar1 + 2 * kBar + 10 * 256));
  // Without an arrange window there is nowhere to type.
  EXPECT_EQ(MarkerMenuCommand(15), 0);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(MarkerMenuCommand(15), 1);
  ASSERT_NE(InlineEdit().edit, nullptr);
  char shown[64] = {};
  GetWindowText(InlineEdit().edit, shown, sizeof shown);
  EXPECT_STREQ(shown, "Marker ##");  // the first line as typed
  // An empty name changes nothing; a name becomes the marker's text.
  SetWindowText(InlineEdit().edit, "   ");
  // Closing stores the entry, and blanks alone count as empty, so the text keeps its # signs.
  CloseInlineEdit();
  EXPECT_EQ(TextBlockText(MarkerTextBlock(MarkerAt(0))), "Marker ##");
  // The field was closed above, so the command has to open a new one for the real name.
  ASSERT_EQ(MarkerMenuCommand(15), 1);
  SetWindowText(InlineEdit().edit, "Bridge");
  CloseInlineEdit();
  EXPECT_EQ(MarkerName(MarkerAt(0)), "Bridge");
}

TEST_F(TextsTest, WithCatchTheTextWindowFollowsTheMarkerAtTheSongPosition) {
  uint8_t* a = InsertMarker(kBar1, kBar, "Intro");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(InsertMarker(kBar1 + 4 * kBar, kBar, "Verse"), nullptr);
  // The block numbers are taken before the window opens, to tell which of the two texts it shows
  // later.
  const int32_t intro = MarkerTextBlock(MarkerAt(0)), verse = MarkerTextBlock(MarkerAt(1));
  WindowRec* w = OpenTextWindow(intro);
  ASSERT_NE(w, nullptr);
  Step();
  WindowClassRec* v = WindowView(w);
  // The same position is set in both rounds. Without catch the window has to stay on the first
  // text, so the change in the second round comes from the flag alone.
  for (const bool catchOn : {false, true}) {
    // Just the catch bit changes; the view's other flags stay as they were.
    v->editor.viewFlags = static_cast<uint8_t>(catchOn ? v->editor.viewFlags | kCatch : v->editor.viewFlags & ~kCatch);
    Put32(CurrentSong() + SongField::SongPosition, static_cast<uint32_t>(kBar1 + 4 * kBar + 100 * 256));
    // The position was written straight into the song, so the message is posted by hand and the
    // program run on to handle it.
    updates::PostSongMessage(281);
    Step();
    Step();
    EXPECT_EQ(v->sequence, catchOn ? verse : intro) << catchOn;
  }
  char title[64] = {};
  GetWindowText(w->window, title, sizeof title);
  // Title and selection follow along with the text, so the window's name and the marker list agree
  // with what is shown.
  EXPECT_STREQ(title, "Verse");
  EXPECT_TRUE(IsSelected(MarkerAt(1)));
}

}  // namespace
