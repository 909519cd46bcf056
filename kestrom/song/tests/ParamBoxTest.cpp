// The sequence parameter box: the summary of the selected launches, edits
// that reach every selected launch (relative and absolute) and are undone in
// one step, the defaults when nothing is selected, and what the box draws.
#include "kestrom/song/ParamBox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/WindowState.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Row indices in the order of the box's rows; RowsAndTheirCodes checks that order, and the other
// tests depend on it.
enum { kQua, kLoop, kTranspose, kVelocity, kDynamics, kGate, kDelay };

// Sets up a root folder with three launched sequences, 0xF0000 (3840 ticks of 256) apart, shown in
// an arrange window. Defaults, box records, undo data and hooks are global, so TearDown has to put
// them back for the next test.
class ParamBoxTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    NoUndoConfirmation() = true;
    // Taken before a test can edit the defaults, which new launches copy their values from.
    saved_ = DefaultLaunchParams();
    window_.SetKind(kArrangeKind);
    window_.SetSeq(kRootFolder);
    CurrentEditorWindow() = &window_;
    for (int i = 0; i < 3; ++i) {
      seqs_[i] = NewSequence();
      AddLaunch(kRootFolder, kBar1 + i * 0xF0000, i + 1, seqs_[i]);
      // The parent link leads from a sequence back to the folder that holds its launch; a window
      // on the sequence itself needs it.
      Put32(GetSeq(seqs_[i]) + SeqField::Parent, kRootFolder);
    }
  }
  void TearDown() override {
    // The global points at a member of this fixture and must not outlive it.
    CurrentEditorWindow() = nullptr;
    DefaultLaunchParams() = saved_;
    DefaultBoxRecord() = BoxRecord{};
    ParamBox() = BoxRecord{};
    QuantizeSeqHook() = nullptr;
    // The handle is disposed of before its pointer is cleared, otherwise its memory would be lost.
    if (UndoHandle()) DisposeHandle(UndoHandle());
    UndoHandle() = nullptr;
    UndoState() = UndoStateRec{};
    NoUndoConfirmation() = false;
    SetUndoLabel(nullptr);
    SongTest::TearDown();
  }
  // The launch of sequence i in the root (it moves with every change).
  uint8_t* Launch(int i) { return FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seqs_[i]); }
  // Looks the launch up again on each call, since a pointer kept from before a change may be
  // stale.
  void Select(int i) { Launch(i)[5] |= 0x80; }
  // Stored as a signed byte: 0xF4 has to read as -12, not 244.
  int Transpose(int i) { return static_cast<int8_t>(Launch(i)[19]); }
  int Velocity(int i) { return static_cast<int8_t>(Launch(i)[18]); }

  EditorWindow window_;
  int32_t seqs_[3] = {};
  LaunchDefaults saved_{};
};

TEST_F(ParamBoxTest, RowsAndTheirCodes) {
  const struct {
    const char* label;
    int code;
  } rows[] = {{"Qua", 0x127}, {"Loop", 38}, {"Transpose", 34}, {"Velocity", 35},
              {"Dynamics", 32}, {"Gate Time", 33}, {"Delay", 40}};
  for (int i = 0; i < kParamRowCount; ++i) {
    EXPECT_STREQ(ParamRowAt(i).label, rows[i].label);
    EXPECT_EQ(ParamRowAt(i).code, rows[i].code);
  }
}

TEST_F(ParamBoxTest, ASummaryFlagsWhatTheLaunchesDifferOn) {
  Select(0);
  Select(1);
  Launch(0)[19] = 12;
  Launch(1)[19] = 0;
  Launch(0)[18] = 5;
  Launch(1)[18] = 5;
  Launch(0)[21] = 0x80 | 3;  // gate times differ: neutral 6
  Launch(1)[21] = 0x80 | 9;
  // Delay is a word of the sequence, not of the launch. The third sequence gets the same value, so
  // adding its launch later raises no delay flag.
  Put16(GetSeq(seqs_[0]) + 70, 20);  // the same delay
  Put16(GetSeq(seqs_[1]) + 70, 20);
  Put16(GetSeq(seqs_[2]) + 70, 20);
  BoxRecord* box = CollectLaunchParams(kRootFolder, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count, 2);
  // Transpose 12 against 0 and gate 3 against 9 differ; velocity 5 and delay 20 agree, so these
  // two show their real values.
  EXPECT_EQ(box->differs, kDiffTranspose | kDiffGate);
  EXPECT_EQ(ParamRowValue(*box, kTranspose), 0);
  EXPECT_EQ(ParamRowValue(*box, kGate), 6);
  EXPECT_EQ(ParamRowValue(*box, kVelocity), 5);
  EXPECT_EQ(ParamRowValue(*box, kDelay), 20);
  EXPECT_EQ(Get16(GetSeq(kRootFolder) + kBoxCountOffset), 2);  // kept in the folder
  // A third launch added to the summary.
  Select(2);
  Launch(2)[18] = 7;
  // Passing a launch adds it to the existing summary: the count goes from 2 to 3, and velocity 7
  // against 5 raises one more flag.
  box = CollectLaunchParams(kRootFolder, Launch(2));
  EXPECT_EQ(box->count, 3);
  EXPECT_EQ(box->differs, kDiffTranspose | kDiffGate | kDiffVelocity);
  EXPECT_EQ(ParamRowValue(*box, kVelocity), 0);
  EXPECT_EQ(BoxHeaderText(*box), " 3  selected");
}

TEST_F(ParamBoxTest, EachDifferenceSetsItsOwnFlagAndShowsNeutral) {
  // The setter receives both the launch and its sequence because quantize and delay are stored in
  // the sequence. Neutral is 6 for gate and dynamics and 0 for the other rows.
  struct Case {
    const char* what;
    void (*set)(uint8_t* launch, uint8_t* seq, int value);
    int row;
    uint16_t bit;
    int neutral;
  } cases[] = {
      {"gate", [](uint8_t* l, uint8_t*, int v) { l[21] = static_cast<uint8_t>(0x80 | v); }, kGate, kDiffGate, 6},
      {"dynamics", [](uint8_t* l, uint8_t*, int v) { l[20] = static_cast<uint8_t>(v); }, kDynamics, kDiffDynamics, 6},
      {"transpose", [](uint8_t* l, uint8_t*, int v) { l[19] = static_cast<uint8_t>(v); }, kTranspose, kDiffTranspose,
       0},
      {"velocity", [](uint8_t* l, uint8_t*, int v) { l[18] = static_cast<uint8_t>(v); }, kVelocity, kDiffVelocity, 0},
      {"loop", [](uint8_t* l, uint8_t*, int v) { l[5] = static_cast<uint8_t>((l[5] & 0x80) | (v & 1 ? 0x02 : 0)); },
       kLoop, kDiffLoop, 0},
      {"quantize", [](uint8_t*, uint8_t* s, int v) { Put16(s + SeqField::Quantize, static_cast<uint16_t>(v)); }, kQua,
       kDiffQuantize, 0},
      {"delay", [](uint8_t*, uint8_t* s, int v) { Put16(s + 70, static_cast<uint16_t>(v)); }, kDelay, kDiffDelay, 0},
  };
  Select(0);
  Select(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same values: nothing flagged, the value shown.
    c.set(Launch(0), GetSeq(seqs_[0]), 3);
    // For loop only the lowest bit of the value counts: 3 is on and 4 is off. Its setter keeps bit
    // 7, or the launch would drop out of the selection.
    c.set(Launch(1), GetSeq(seqs_[1]), 3);
    BoxRecord* box = CollectLaunchParams(kRootFolder, nullptr);
    EXPECT_EQ(box->differs, 0);
    EXPECT_EQ(ParamRowValue(*box, c.row), c.row == kLoop ? 1 : 3);
    c.set(Launch(1), GetSeq(seqs_[1]), 4);
    box = CollectLaunchParams(kRootFolder, nullptr);
    EXPECT_EQ(box->differs, c.bit);
    EXPECT_EQ(ParamRowValue(*box, c.row), c.neutral);
    // Back to the common value, so that the next case sees no flag but its own.
    c.set(Launch(1), GetSeq(seqs_[1]), 3);
  }
  // Audio regions compare their own delay and mark a region summary.
  Launch(0)[5] &= 0x7F;
  // The sequence launches are deselected so that the summary counts only the two regions added
  // below.
  Launch(1)[5] &= 0x7F;
  for (int i = 0; i < 2; ++i) {
    StructLock();
    // Eight steps of 0xF0000 after the first launch, hence behind all three; the second region
    // follows 0x10000 (256 ticks) later.
    uint8_t* r = InsertEventCells(GetSeq(kRootFolder), 6, (kBar1 + 8 * 0xF0000 + i * 0x10000) | kStatusRegionLaunch, 0);
    InitLaunchEvent(r, 5, kAudioRegionLaunch, 64);
    StructUnlock();
    // A region keeps its delay in its own event at offset 18, unlike a sequence launch. 30 against
    // 40 raises the delay flag.
    Put16(r + 18, static_cast<uint16_t>(i == 0 ? 30 : 40));
    r[5] |= 0x80;
  }
  BoxRecord* box = CollectLaunchParams(kRootFolder, nullptr);
  EXPECT_EQ(box->count, 2);
  EXPECT_EQ(box->sequence, 0);
  EXPECT_EQ(box->differs, kDiffRegion | kDiffDelay);
  EXPECT_EQ(ParamRowValue(*box, kDelay), 0);
}

TEST_F(ParamBoxTest, ARelativeChangeReachesEverySelectedLaunchAndIsUndoneInOneStep) {
  Select(0);
  Select(1);
  Launch(0)[19] = 12;
  Launch(1)[19] = 0;
  CollectLaunchParams(kRootFolder, nullptr);
  // The launches differ, so the field shows the neutral 0 and entering 2 means +2: 12 becomes 14
  // and 0 becomes 2.
  EXPECT_EQ(EditParamRow(2, kTranspose, 0), 2);
  EXPECT_EQ(Transpose(0), 14);
  EXPECT_EQ(Transpose(1), 2);
  EXPECT_EQ(Transpose(2), 0);  // not selected
  EXPECT_EQ(UndoState().type, kUndoAudioAndLaunches);
  EXPECT_NE(std::string(CurrentUndoText()).find("Parameter Change"), std::string::npos);
  // The field now holds 2, so entering 3 adds only 1 and 14 becomes 15.
  EXPECT_EQ(EditParamRow(3, kTranspose, 0), 3);  // the same row: the same undo step
  EXPECT_EQ(Transpose(0), 15);
  PerformUndo();
  // One undo goes back past both edits, to 12 instead of 14.
  EXPECT_EQ(Transpose(0), 12);
  EXPECT_EQ(Transpose(1), 0);
  // Update 1030 for the window's sequence with the row's code.
  bool posted = false;
  // The message carries the row's code in its object pointer, hence the cast back to an integer.
  for (const UpdateMessage& m : UpdateQueue())
    posted |= m.code == 1030 && m.sequence == kRootFolder && reinterpret_cast<intptr_t>(m.object1) == kVcTranspose;
  EXPECT_TRUE(posted);
}

TEST_F(ParamBoxTest, AnAbsoluteChangeSetsEveryLaunch) {
  for (int i = 0; i < 3; ++i) Select(i);
  Launch(0)[18] = 30;
  Launch(1)[18] = static_cast<uint8_t>(-4);
  Launch(2)[18] = 0;
  // Flag 4 makes the value absolute. A relative +10 would give 40, 6 and 10 instead of 10 three
  // times.
  EXPECT_EQ(EditParamRow(10, kVelocity, 4), 10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Velocity(i), 10) << i;
  // Clamped at the limit: every launch, the field shows what was applied.
  EXPECT_EQ(EditParamRow(200, kVelocity, 8), 96);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Velocity(i), 96) << i;
}

TEST_F(ParamBoxTest, QuantizeIsAbsoluteAndMayResetTheExtendedValues) {
  Select(0);
  Put16(GetSeq(seqs_[0]) + 90, 120);  // an extended quantize value
  std::vector<int32_t> quantized;
  // The hook captures a local by reference; TearDown clears it before another edit could call it.
  QuantizeSeqHook() = [&](int32_t s) { quantized.push_back(s); };
  // The reply has to be queued first, because the question comes up inside EditParamRow.
  Answer(1);  // Keep
  // Keep spares only the extended value: the new quantize value is still stored and the sequence
  // still requantized.
  EXPECT_EQ(EditParamRow(7, kQua, 4), 7);
  EXPECT_EQ(Get16(GetSeq(seqs_[0]) + SeqField::Quantize), 7);
  EXPECT_EQ(Get16(GetSeq(seqs_[0]) + 90), 120);
  EXPECT_EQ(quantized, std::vector<int32_t>{seqs_[0]});
  Answer(2);  // Reset
  EditParamRow(9, kQua, 4);
  EXPECT_EQ(Get16(GetSeq(seqs_[0]) + SeqField::Quantize), 9);
  EXPECT_EQ(Get16(GetSeq(seqs_[0]) + 90), 0);
  // Both edits asked. Reading the list also empties it, which the last check of this test relies
  // on.
  EXPECT_EQ(Alerts(), std::vector<std::string>(2, "[1][Reset Quantize Modifier|values? (In 'Extended|Sequence "
                                                  "Parameters')][Keep|Reset]"));
  // The choice of Reset does not carry over to later edits.
  EXPECT_FALSE(ResetQuantizeModifiers());
  // Without extended values nothing is asked.
  EditParamRow(3, kQua, 4);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(ParamBoxTest, NothingSelectedEditsTheDefaultsOfNewLaunches) {
  BoxRecord* box = CollectLaunchParams(kRootFolder, nullptr);
  EXPECT_EQ(box->count, 0);
  EXPECT_EQ(BoxHeaderText(*box), " MIDI THRU");
  // With no launch selected the edit goes to the defaults and the box, and it leaves no undo step.
  EXPECT_EQ(EditParamRow(-12, kTranspose, 0), -12);
  EXPECT_EQ(EditParamRow(4, kVelocity, 0), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Transpose(i), 0);  // no launch changed
  EXPECT_EQ(UndoState().type, 0);
  const int32_t s = NewSequence();
  // Created after the edits, so it takes over -12 and 4, while the three existing launches stay at
  // 0.
  uint8_t* fresh = AddLaunch(kRootFolder, kBar1 + 4 * 0xF0000, 4, s);
  EXPECT_EQ(static_cast<int8_t>(fresh[19]), -12);
  EXPECT_EQ(static_cast<int8_t>(fresh[18]), 4);
  EXPECT_EQ(ParamRowValue(ParamBox(), kTranspose), -12);
}

TEST_F(ParamBoxTest, APlainSequenceWindowWorksOnItsLaunch) {
  Launch(1)[19] = 5;
  window_.SetSeq(seqs_[1]);
  // With -1 the sequence comes from the current window. The value 5 is read from that sequence's
  // launch in the parent folder, although it was not selected.
  BoxRecord* box = CollectLaunchParams(-1, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count, 1);
  EXPECT_EQ(ParamRowValue(*box, kTranspose), 5);
  // Eleven bytes: the leading blank, nine characters of name and the terminator. With a single
  // launch the header shows this name instead of a count.
  std::memcpy(GetSeq(seqs_[1]) + SeqField::Name, " Bass line\0", 11);
  EXPECT_EQ(BoxHeaderText(*box), " Bass line");
  // Launch 0 must not be changed by the next edit, although it was selected by hand in the root.
  Select(0);  // the sequence's own launch is selected alone
  EXPECT_EQ(EditParamRow(7, kTranspose, 0), 7);
  EXPECT_EQ(Transpose(1), 7);
  EXPECT_EQ(Transpose(0), 0);
  // A sequence without a parent launch changes nothing.
  const int32_t lone = NewSequence();
  // This sequence has no launch to edit, so the 7 set before has to remain.
  window_.SetSeq(lone);
  EditParamRow(3, kTranspose, 0);
  EXPECT_EQ(Transpose(1), 7);
}

TEST_F(ParamBoxTest, RowHooksAndTheCurrentRow) {
  EXPECT_EQ(TransposeItemValue(2), -24);
  EXPECT_EQ(TransposeItemValue(0), 0);
  // The delay field shows tenths of what is kept: 25 edited is 250 kept.
  Select(0);
  EXPECT_EQ(EditParamRow(DelayFieldToStored(25), kDelay, 4), 250);
  EXPECT_EQ(Get16(GetSeq(seqs_[0]) + 70), 250);
  EXPECT_EQ(ParamRowText(ParamBox(), kDelay, false), "25");
  window_.state[WinField::RowByte] = 0x80;
  // The row number shares its byte with a flag in bit 7: row 3 over 0x80 gives 0x83, and reading
  // the row masks the flag off.
  SelectParamRow(window_, kVelocity);
  EXPECT_EQ(CurrentParamRow(window_), kVelocity);
  EXPECT_EQ(window_.state[WinField::RowByte], 0x80 | kVelocity);  // the high bit is kept
}

TEST_F(ParamBoxTest, TheBoxIsDrawnThroughThePort) {
  HWND window = kestrom::testing::MakeTestWindow("ParamBoxWindow", "box", 0, 0, 400, 300);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  TextFont(0);
  std::map<int, std::string> lines;
  // Rebuilds the screen as text: y picks the line and x divided by the cell width the column. Gaps
  // are filled with blanks, and later output overwrites earlier output at the same place.
  kestrom::test::SetTextRecorder([&](int x, int y, const char* text) {
    std::string& line = lines[y];
    const size_t at = static_cast<size_t>(x / Port().cellWidth);
    if (line.size() < at + std::strlen(text)) line.resize(at + std::strlen(text), ' ');
    line.replace(at, std::strlen(text), text);
  });
  Select(0);
  Select(1);
  Launch(0)[19] = 12;
  Launch(1)[19] = 12;
  Put16(GetSeq(seqs_[0]) + 70, 250);
  Put16(GetSeq(seqs_[1]) + 70, 250);
  CollectLaunchParams(kRootFolder, nullptr);
  // The 16 is the row height: the header is at y = 0 and row i at 16 * (i + 1), so Delay, row 6,
  // is at 112.
  ParamBoxPosition() = ParamBoxPlace{0, 0, 16};
  RedrawParamBox(0);
  // The recorder writes into a local map and must go before that map does. The port then lets go
  // of the device context before it is released and the window destroyed.
  kestrom::test::SetTextRecorder(nullptr);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  EXPECT_EQ(lines[0], " 2  selected");
  EXPECT_EQ(lines[16 * 1], "Qua       off (3840) ");  // the quantize template's title
  EXPECT_EQ(lines[16 * 2], "Loop      Off");
  EXPECT_EQ(lines[16 * 3], "Transpose +12");
  EXPECT_EQ(lines[16 * 7], "Delay     25");  // kept in tenths
}

}  // namespace
