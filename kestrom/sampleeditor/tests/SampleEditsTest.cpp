// The clipboard, undo and temp files with their names and swap; Cut, Copy,
// Paste, Clear and Trim with one undo level; crossfades at paste borders; a
// failing move of file data leaves the file as it was; the question before a
// process without undo.
#include <cstdint>

#include "host/base/Errors.h"

#include "kestrom/sampleeditor/SampleEdits.h"
#include "kestrom/sampleeditor/tests/SampleEditorFixture.h"

using namespace sampletest;

namespace {

class SampleEditsTest : public SampleEditorTest {
 protected:
  void TearDown() override {
    gSampleWriteAt = SampleWriteAt;
    gChannelFileSetEOF = SetEOF;
    SampleEditorTest::TearDown();
  }
  bool Exists(const std::string& name) { return std::ifstream(Path(name)).good(); }
  int64_t Size(const std::string& name) {
    std::ifstream f(Path(name), std::ios::binary | std::ios::ate);
    return f ? static_cast<int64_t>(f.tellg()) : -1;
  }
  // A 44100 Hz mono file: `value` everywhere but `first` frames of `head`.
  void Steps(const std::string& name, int frames, int value, int first, int head) {
    Python("x = np.full(" + std::to_string(frames) + ", " + std::to_string(value) + ", dtype=np.int16); x[:" +
           std::to_string(first) + "] = " + std::to_string(head) + "\nsf.write(folder + '/" + name +
           "', x, 44100, subtype='PCM_16')\n");
  }
};

TEST_F(SampleEditsTest, ChannelFileNamesSwapAndSizes) {
  EXPECT_EQ(CreateUndoFile(1000), 0);
  EXPECT_TRUE(Exists("VrsUndo1"));
  EXPECT_EQ(Size("VrsUndo1"), 1000);
  SwapChannelFiles();
  EXPECT_STREQ(UndoFileName(), "VrsUndo2");
  EXPECT_STREQ(ClipboardFileName(), "VrsClip2");
  EXPECT_EQ(UndoSize(), 0);  // the second channel's slot
  EXPECT_EQ(CreateUndoFile(500), 0);
  EXPECT_EQ(Size("VrsUndo2"), 500);
  SwapChannelFiles();
  EXPECT_STREQ(UndoFileName(), "VrsUndo1");
  EXPECT_STREQ(ClipboardFileName(), "VrsClip1");
  EXPECT_EQ(UndoSize(), 1000);
  EXPECT_EQ(OtherUndoSize(), 500);
  DeleteOtherUndoFile();
  EXPECT_FALSE(Exists("VrsUndo2"));
  EXPECT_TRUE(Exists("VrsUndo1"));

  EXPECT_EQ(CreateClipboardFiles(800, true), 0);
  EXPECT_EQ(ClipboardSampleSize(), 16);
  EXPECT_EQ(Size("VrsClip1"), 800);
  EXPECT_EQ(Size("VrsClip2"), 800);
  // Sizes within the tolerance are evened out; beyond it refused.
  SwapChannelFiles();
  EXPECT_EQ(CreateClipboardFile(900), 0);
  SwapChannelFiles();
  EXPECT_EQ(EqualizeClipboardSizes(300), 0);
  EXPECT_EQ(Size("VrsClip2"), 800);
  SwapChannelFiles();
  EXPECT_EQ(CreateClipboardFile(1200), 0);
  SwapChannelFiles();
  EXPECT_EQ(EqualizeClipboardSizes(300), -1);
  EXPECT_EQ(TakeAlerts(), std::vector<std::string>{
                              "[1][Sample Clipboards|with different sizes not|allowed for stereo file.][Cancel]"});
  // A mono clipboard shared by both channels is given up by a paste.
  EXPECT_EQ(CreateClipboardFiles(100, false), 0);
  EXPECT_FALSE(Exists("VrsClip2"));
  ShareMonoClipboard();
  EXPECT_EQ(OtherClipboardRef(), CurrentClipboardRef());
  EXPECT_EQ(TakeClipboardRef(), CurrentClipboardRef());
  EXPECT_EQ(OtherClipboardRef(), 0);

  EXPECT_EQ(CreateTempFile(64), 0);
  EXPECT_TRUE(Exists("VrsTemp1"));
  DeleteTempFile();
  EXPECT_FALSE(Exists("VrsTemp1"));
  DeleteAllChannelFiles();
  EXPECT_FALSE(Exists("VrsUndo1") || Exists("VrsClip1"));

  // A full drive leaves no file behind and names the file not created.
  gChannelFileSetEOF = [](FileRef ref, int32_t n) -> int32_t { return n > 0 ? -34 : SetEOF(ref, n); };
  EXPECT_EQ(CreateClipboardFile(100), -34);
  EXPECT_FALSE(Exists("VrsClip1"));
  const auto alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("to create Clipboardfile."), std::string::npos) << alerts[0];
}

TEST_F(SampleEditsTest, CutCopyPasteClearWithOneUndoLevel) {
  Python("x = (np.arange(5000) % 2000 - 1000).astype(np.int16)\nsf.write(folder + '/a.wav', x, 44100, subtype='PCM_16')\n");
  const std::string original = ReadAll(Path("a.wav"));
  uint8_t* f = Open("a.wav");
  Show(f, nullptr, 1000, 1500);
  EXPECT_EQ(SampleCut(), 1);
  EXPECT_STREQ(UndoMenuText(), "Undo Cut\tCtrl+Z");
  EXPECT_EQ(FramesOf(f), 4500);
  EXPECT_EQ(Samples("a.wav", "len(x), int(x[999]), int(x[1000])"), "(4500, -1, 500)");
  EXPECT_EQ(state_.selStart, 1000);
  EXPECT_EQ(state_.selEnd, 1000);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);  // the clipboard goes back in
  EXPECT_EQ(ReadAll(Path("a.wav")), original);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);  // redo removes it again
  EXPECT_EQ(Samples("a.wav", "len(x)"), "4500");
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("a.wav")), original);

  // Paste at an insertion point opens a gap; Undo removes it.
  Show(f, nullptr, 4000, 4000);
  EXPECT_EQ(SamplePaste(), 1);
  EXPECT_EQ(Samples("a.wav", "len(x), int(x[4000]), int(x[4499]), int(x[4500])"), "(5500, 0, 499, -1000)");
  EXPECT_EQ(state_.selStart, 4500);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("a.wav")), original);

  // Copy after Cut: the Cut is no longer undoable.
  Show(f, nullptr, 0, 100);
  EXPECT_EQ(SampleCut(), 1);
  Show(f, nullptr, 0, 10);
  EXPECT_EQ(SampleCopy(), 1);
  EXPECT_EQ(SampleUndo().type, 4);
  EXPECT_STREQ(UndoMenuText(), "Undo\tCtrl+Z");
  const std::string afterCut = ReadAll(Path("a.wav"));
  EXPECT_EQ(SampleEditorUndoRedo(), 0);
  EXPECT_EQ(ReadAll(Path("a.wav")), afterCut);

  // Clear keeps its own undo copy.
  Show(f, nullptr, 10, 20);
  EXPECT_EQ(SampleClear(), 1);
  EXPECT_EQ(Samples("a.wav", "len(x)"), "4890");
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("a.wav")), afterCut);
  EXPECT_EQ(Output("soxi -s '" + Path("a.wav") + "'"), "4900");
}

TEST_F(SampleEditsTest, PasteOverSelectionCrossfadesInnerBorders) {
  // Frames 0..10000 hold 20000, the rest 4000: copy the first part, paste it
  // over 20000..30000.
  Steps("p.wav", 50000, 4000, 10000, 20000);
  const std::string original = ReadAll(Path("p.wav"));
  uint8_t* f = Open("p.wav");
  Show(f, nullptr, 0, 10000);
  ASSERT_EQ(SampleCopy(), 1);
  Show(f, nullptr, 20000, 30000);
  ASSERT_EQ(SamplePaste(), 1);
  EXPECT_EQ(Samples("p.wav", "len(x)"), "50000");
  // A 441-frame fade at each inner border: sample i of n is ((n-i-1) a + i b) / n.
  const std::string fades =
      "i = np.arange(441); a, b = 4000, 20000; y = x[:, 0]; "
      "int(np.max(np.abs(y[20000:20441] - ((440 - i) * a + i * b) / 441))), "
      "int(np.max(np.abs(y[29559:30000] - ((440 - i) * b + i * a) / 441))), "
      "bool(np.all(y[20441:29559] == b)), bool(np.all(y[:20000][10000:] == a)), bool(np.all(y[30000:] == a))";
  EXPECT_EQ(Samples("p.wav", fades), "(0, 0, True, True, True)");
  EXPECT_EQ(SampleUndo().type, 7);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("p.wav")), original);

  // At the file's start no fade-in; a 600-frame clipboard gives 300-frame fades.
  Show(f, nullptr, 0, 600);
  ASSERT_EQ(SampleCopy(), 1);
  Show(f, nullptr, 0, 20000);
  ASSERT_EQ(SamplePaste(), 1);
  // Frames 0..300 are the clipboard's, then 300 frames fade into the file's
  // frames from 19700 on.
  EXPECT_EQ(Samples("p.wav", "i = np.arange(300); y = x[:, 0]; len(y), bool(np.all(y[:300] == 20000)), "
                             "int(np.max(np.abs(y[300:600] - ((299 - i) * 20000 + i * 4000) / 300))), "
                             "bool(np.all(y[600:] == 4000))"),
            "(30600, True, 0, True)");
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("p.wav")), original);
  // At the file's end no fade-out: the file ends with the clipboard's frames.
  Show(f, nullptr, 40000, 50000);
  ASSERT_EQ(SamplePaste(), 1);
  EXPECT_EQ(Samples("p.wav", "i = np.arange(300); y = x[:, 0]; len(y), "
                             "int(np.max(np.abs(y[40000:40300] - ((299 - i) * 4000 + i * 20000) / 300))), "
                             "bool(np.all(y[40300:] == 20000)), bool(np.all(y[10000:40000] == 4000))"),
            "(40600, 0, True, True)");
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("p.wav")), original);
}

TEST_F(SampleEditsTest, UndoOfTrimRestoresTheWholeFile) {
  Python("x = (np.arange(5000) - 2500).astype(np.int16)\nsf.write(folder + '/t.wav', x, 44100, subtype='PCM_16')\n");
  const std::string original = ReadAll(Path("t.wav"));
  uint8_t* f = Open("t.wav");
  Show(f, nullptr, 1000, 3000);
  EXPECT_EQ(TrimSelection(), 1);
  EXPECT_EQ(Samples("t.wav", "len(x), int(x[0]), int(x[-1])"), "(2000, -1500, 499)");
  EXPECT_EQ(state_.selStart, 0);
  EXPECT_EQ(state_.selEnd, 2000);
  EXPECT_STREQ(UndoMenuText(), "Undo Trim\tCtrl+Z");
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("t.wav")), original);
  EXPECT_EQ(state_.selStart, 1000);
  EXPECT_EQ(state_.selEnd, 3000);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);  // trims again
  EXPECT_EQ(Samples("t.wav", "len(x), int(x[0])"), "(2000, -1500)");
}

TEST_F(SampleEditsTest, FailingMoveLeavesTheFileWholeAndReportsIt) {
  // 1.5 M frames: the move after the cleared range runs in two chunks, the
  // second write fails.
  Python("x = (np.arange(1500000) % 30000 - 15000).astype(np.int16)\nsf.write(folder + '/m.wav', x, 44100, subtype='PCM_16')\n");
  const std::string original = ReadAll(Path("m.wav"));
  uint8_t* f = Open("m.wav");
  Show(f, nullptr, 100, 200);
  static int writes;
  writes = 0;
  gSampleWriteAt = [](const uint8_t* rec, const void* b, int32_t at, int32_t n) -> int32_t {
    return ++writes == 2 ? static_cast<int32_t>(ERROR_WRITE_FAULT) : SampleWriteAt(rec, b, at, n);
  };
  EXPECT_EQ(SampleClear(), -1);
  EXPECT_GE(writes, 3);  // the failed write and the bytes put back
  EXPECT_EQ(ReadAll(Path("m.wav")), original);
  EXPECT_EQ(FramesOf(f), 1500000);
  EXPECT_FALSE(TakeAlerts().empty());
  EXPECT_EQ(state_.selEnd, 200);  // the selection stays as it was
}

// The first write to the right file of a linked pair fails: the edit moves
// neither file, says so, and works once the fault is gone.
TEST_F(SampleEditsTest, FailingMoveOnAPairLeavesBothFilesMatching) {
  Python("x = (np.arange(5000) % 2000 - 1000).astype(np.int16)\n"
         "sf.write(folder + '/l.wav', x, 44100, subtype='PCM_16')\n"
         "sf.write(folder + '/r.wav', -x, 44100, subtype='PCM_16')\n");
  const std::string left = ReadAll(Path("l.wav")), right = ReadAll(Path("r.wav"));
  uint8_t* l = Open("l.wav");
  uint8_t* r = Open("r.wav");
  // Copy a clipboard for the paste first.
  Show(l, r, 0, 300);
  ASSERT_EQ(SampleCopy(), 1);
  static const uint8_t* failing;
  static int rightWrites;
  failing = r;
  const struct {
    const char* edit;
    int32_t (*run)();
    int32_t start, end;
  } edits[] = {
      {"Clear", SampleClear, 100, 200},
      {"Cut", SampleCut, 1000, 1500},
      {"Paste at a point", SamplePaste, 4000, 4000},
      {"Paste over a longer range", SamplePaste, 2000, 3000},
      {"Trim at the start", TrimSelection, 3000, 5000},
      {"Trim at both ends", TrimSelection, 1000, 3000},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.edit);
    Show(l, r, e.start, e.end);
    rightWrites = 0;
    gSampleWriteAt = [](const uint8_t* rec, const void* b, int32_t at, int32_t n) -> int32_t {
      return rec == failing && rightWrites++ == 0 ? static_cast<int32_t>(ERROR_WRITE_FAULT)
                                                  : SampleWriteAt(rec, b, at, n);
    };
    EXPECT_LT(e.run(), 0);
    EXPECT_GE(rightWrites, 1);
    EXPECT_TRUE(ReadAll(Path("l.wav")) == left) << "the left file changed";
    EXPECT_TRUE(ReadAll(Path("r.wav")) == right) << "the right file changed";
    EXPECT_EQ(FramesOf(l), 5000);
    EXPECT_EQ(FramesOf(r), 5000);
    EXPECT_FALSE(TakeAlerts().empty());
    EXPECT_EQ(state_.selStart, e.start);
    EXPECT_EQ(state_.selEnd, e.end);
    // Without the fault the same edit changes both files alike, and Undo
    // gives both back.
    gSampleWriteAt = SampleWriteAt;
    Show(l, r, e.start, e.end);
    EXPECT_EQ(e.run(), 1);
    EXPECT_EQ(FramesOf(l), FramesOf(r));
    EXPECT_EQ(Samples("l.wav", "len(x)"), Samples("r.wav", "len(x)"));
    EXPECT_EQ(SampleEditorUndoRedo(), 1);
    EXPECT_TRUE(ReadAll(Path("l.wav")) == left) << "the left file changed";
    EXPECT_TRUE(ReadAll(Path("r.wav")) == right) << "the right file changed";
    TakeAlerts();
  }
}

TEST_F(SampleEditsTest, QuestionBeforeAProcessWithoutUndo) {
  Sox("q.wav", "-r 44100 -b 16 -c 1|synth 0.1 sine 440 gain -6");
  const std::string original = ReadAll(Path("q.wav"));
  uint8_t* f = Open("q.wav");
  Show(f, nullptr, 0, 4410);
  gChannelFileSetEOF = [](FileRef ref, int32_t n) -> int32_t { return n > 0 ? -34 : SetEOF(ref, n); };
  const std::string question = "[2][Should Quarn Kestrom 7 DEMO|continue the process|without aibility to Undo?][Cancel|Continue]";
  answers_ = {1, 1};  // the disk-full alert, then Cancel
  EXPECT_LT(InvertSelection(), 0);
  auto alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1], question);
  EXPECT_EQ(ReadAll(Path("q.wav")), original);
  answers_ = {1, 2};  // Continue: inverted, nothing to undo
  EXPECT_EQ(InvertSelection(), 1);
  alerts = TakeAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1], question);
  EXPECT_NE(ReadAll(Path("q.wav")), original);
  EXPECT_EQ(SampleUndo().type, 0);
  EXPECT_FALSE(Exists("VrsUndo1"));
}

}  // namespace
