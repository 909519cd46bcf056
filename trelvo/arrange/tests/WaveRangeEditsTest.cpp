// Range edits of wave projects against sox doing the same edit on the same
// WAV (trim, concatenation), sample for sample, with their undo and redo;
// the refusals for spans that virtual projects play and for the length
// limit; the objects' sources following what moved; Escape during a move.
#include "trelvo/arrange/WaveRangeEdits.h"

#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/SampleMoves.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/arrange/tests/WaveEditFixture.h"
#include "trelvo/store/tests/AbortByEscape.h"

namespace {

// Runs each range edit on a wave project opened from a ramp WAV and compares the outcome with
// samples built another way, mostly by sox from the same WAV. A test marks a range or a cursor,
// calls the edit, then checks its return value, the samples, the length and the marked range, and
// often walks through undo and redo. The clip is shared state: a copy or cut fills it and later
// pastes, overwrites and mixes read it, so the order of calls within a test matters. Refused edits
// return 0, and most checks of them also look at the message shown. Without sox the tests are
// skipped.
class WaveRangeEditsTest : public WaveEditFixture {
 protected:
  void SetUp() override {
    WaveEditFixture::SetUp();
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
    // The left value is frame x 7 mod 30000, so the ramp repeats every 30000 frames. Offsets in
    // the tests should not be multiples of that, or data moved to a wrong place could compare
    // equal; the first deletion, of 120002 frames, shifts the ramp by 2.
    wav_ = RampWav("ramp.wav", 300000);
  }
  // The shell's "command -v" returns 0 when it finds the tool, so nothing has to be started to
  // learn whether it is there.
  static bool HaveTool(const char* tool) { return Run(std::string("command -v ") + tool) == 0; }
  std::string Frames(LONG n) const { return std::to_string(n) + "s"; }
  std::string wav_;
};

TEST_F(WaveRangeEditsTest, DeleteIsSoxTrimAndUndoRedoWalkBack) {
  // OpenWav works on a copy under the new name, so edits cannot reach wav_, which stays the
  // unchanged input for sox and for later comparisons.
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  const std::vector<int16_t> original = Samples(p);
  Mark(p, 70001, 190003);
  ASSERT_EQ(DeleteWaveRange(p, 0, WE_REDRAW | WE_UNDO_SNAPSHOT), 1);
  // The sox positions switch between keeping and dropping, and "=" counts from the start of the
  // file: keep from 0, drop from 70001, keep again from 190003. That leaves 179998 frames.
  const std::vector<int16_t> trimmed = Sox("'" + wav_ + "'", "trim 0 =70001s =190003s");
  EXPECT_EQ(p->pi_Length, 300000 - 120002);
  // The vectors are compared inside EXPECT_TRUE because EXPECT_EQ would print their contents on a
  // failure, and they hold hundreds of thousands of values.
  EXPECT_TRUE(Samples(p) == trimmed);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 70001);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 70001);
  const std::string step = FirstEntry<PlayListEntry>(&p->pi_UndoSteps)->ple_Name;
  // The step's name goes on after a tab; only the part before it names the edit.
  EXPECT_EQ(step.substr(0, step.find('\t')), "Delete");
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_EQ(p->pi_Length, 300000);
  EXPECT_TRUE(Samples(p) == original);
  ASSERT_EQ(RedoWaveProject(p), 1);
  EXPECT_TRUE(Samples(p) == trimmed);
  // A cursor deletes nothing.
  Mark(p, 10, 10);
  EXPECT_EQ(DeleteWaveRange(p, 0, 0), 0);
  EXPECT_EQ(MessageTexts().back(), "No range marked!");
}

TEST_F(WaveRangeEditsTest, CopyAndPasteIsSoxSplicingAndUndoTakesThePasteOut) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  const std::vector<int16_t> original = Samples(p);
  Mark(p, 1234, 51234);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  ProjektInfo* clip = FindClipProject(PROJECT_WAVE);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Length, 50000);
  Mark(p, 200000, 200000);
  ASSERT_EQ(PasteWaveClip(p, 1, 1, 1), 1);
  const std::string w = "'" + wav_ + "'";
  // Each "|sox ... -p" input is a command whose output sox reads, and several inputs are joined in
  // order: the head up to 200000, the copied 50000 frames, then the tail.
  const std::vector<int16_t> spliced = Sox("\"|sox " + w + " -p trim 0 =200000s\" \"|sox " + w +
                                           " -p trim =1234s =51234s\" \"|sox " + w + " -p trim =200000s\"");
  EXPECT_EQ(p->pi_Length, 350000);
  EXPECT_TRUE(Samples(p) == spliced);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 250000);  // the pasted span is marked
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_TRUE(Samples(p) == original);
  ASSERT_EQ(RedoWaveProject(p), 1);
  EXPECT_TRUE(Samples(p) == spliced);
  // Cut: the clip holds the span and the project loses it.
  Mark(p, 0, 1000);
  ASSERT_EQ(CutWaveRangeToClip(p, WE_UNDO_SNAPSHOT), 1);
  // The clip is looked up again after the cut, so the check does not lean on the pointer found
  // before it.
  clip = FindClipProject(PROJECT_WAVE);
  ASSERT_NE(clip, nullptr);
  // 1000 stereo frames are 2000 values, so the vector offsets are twice the marked positions.
  EXPECT_TRUE(Samples(clip) == std::vector<int16_t>(spliced.begin(), spliced.begin() + 2000));
  EXPECT_TRUE(Samples(p) == std::vector<int16_t>(spliced.begin() + 2000, spliced.end()));
}

TEST_F(WaveRangeEditsTest, ExtractAndInsertSilenceAreSoxTrimAndPadding) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  // A stored range inside the kept span must move with its data: its start at 150000 becomes 50000
  // once the 100000 frames before it are gone.
  EntryDesc inside{150000, 160000, 0, 0, "inside", 0};
  NewRangeEntry(p, &inside);
  Mark(p, 100000, 250000);
  ASSERT_EQ(ExtractWaveRange(p), 1);
  const std::vector<int16_t> kept = Sox("'" + wav_ + "'", "trim =100000s =250000s");
  EXPECT_TRUE(Samples(p) == kept);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 150000);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Ranges)->ple_StartZeit, 50000);
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_EQ(p->pi_Length, 300000);
  EXPECT_TRUE(Samples(p) == WavSamples(wav_));
  // 1000 frames of silence at 5000.
  Mark(p, 5000, 5000);
  ASSERT_EQ(InsertSilenceAt(p, 1000), 1);
  const std::string w = "'" + wav_ + "'";
  // The null input (-n) has no end of its own, so trim limits it to 1000 frames; the rate and
  // channel count are given because there is no file to take them from.
  EXPECT_TRUE(Samples(p) == Sox("\"|sox " + w + " -p trim 0 =5000s\" \"|sox -r 44100 -c 2 -n -p trim 0 1000s\" \"|sox " +
                                w + " -p trim =5000s\""));
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_TRUE(Samples(p) == WavSamples(wav_));
}

// The data moves of each edit name what they do on the progress line, the
// undo copy in its place (before a delete, after a paste).
TEST_F(WaveRangeEditsTest, TheDataMovesNameTheirEditOnTheProgressLine) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  auto texts = [] {
    std::vector<std::string> v;
    for (UINT id : trelvo::test::TakeMoveProgressTexts())
      if (id) v.push_back(LoadResString(id, ""));
    return v;
  };
  using Texts = std::vector<std::string>;
  // Takes out whatever opening the project left, so the first comparison sees only the texts of
  // the deletion.
  texts();
  // The edits build on each other: the length goes from 300000 to 298100, back to 300000 by the
  // paste, to 299500 by the cut, to 300200 by the silence and to 8000 by the extract. A changed
  // step shifts the data of those after it.
  Mark(p, 100, 2000);
  ASSERT_EQ(DeleteWaveRange(p, 21378, 0), 1);
  EXPECT_EQ(texts(), (Texts{"Creating undo file", "Deleting..."}));
  Mark(p, 100, 2000);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  EXPECT_EQ(texts(), Texts{"Copying data into Clip..."});
  Mark(p, 5000, 5000);
  ASSERT_EQ(PasteWaveClip(p, 1, 0, 1), 1);
  EXPECT_EQ(texts(), (Texts{"Pasting (moving data to the end)...", "Pasting (copying Clip into project)...",
                            "Creating undo file"}));
  Mark(p, 0, 500);
  ASSERT_EQ(CutWaveRangeToClip(p, 0), 1);
  EXPECT_EQ(texts(),
            (Texts{"Cutting (moving data into Clip)...", "Creating undo file", "Cutting (moving data from the end)..."}));
  Mark(p, 3000, 3000);
  ASSERT_EQ(InsertSilenceAt(p, 700), 1);
  EXPECT_EQ(texts(), (Texts{"Cutting", "Creating undo file"}));
  Mark(p, 1000, 9000);
  ASSERT_EQ(ExtractWaveRange(p), 1);
  EXPECT_EQ(texts(), (Texts{"Creating undo file", "Extracting..."}));
}

TEST_F(WaveRangeEditsTest, SpansThatVirtualProjectsPlayAreRefusedAndTheirSourcesFollow) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  ProjektInfo* vip = MakeVip(1, 1000000);
  PlayListEntry* o = PlaceObject(Track(vip, 0), p, FirstEntry<SampleInfo>(&p->pi_Channels), 0, 20000, 100000);
  ASSERT_NE(o, nullptr);
  // [100000, 120000) is played.
  struct Refused {
    const char* what;
    LONG a, b;
    int (*edit)(ProjektInfo*);
  } refused[] = {
      {"delete", 110000, 130000, [](ProjektInfo* x) { return DeleteWaveRange(x, 0, 0); }},
      {"cut", 90000, 100001, [](ProjektInfo* x) { return CutWaveRangeToClip(x, 0); }},
      {"insert inside", 110000, 110000, [](ProjektInfo* x) { return InsertSilenceAt(x, 10); }},
      {"extract after it", 0, 110000, [](ProjektInfo* x) { return ExtractWaveRange(x); }},
  };
  const std::vector<int16_t> before = Samples(p);
  for (const Refused& r : refused) {
    Mark(p, r.a, r.b);
    EXPECT_EQ(r.edit(p), 0) << r.what;
    // Reading the messages also takes them out, so every refusal has to bring its own.
    ASSERT_FALSE(MessageTexts().empty()) << r.what;
  }
  EXPECT_TRUE(Samples(p) == before);
  EXPECT_EQ(p->pi_UndoStepCount, 0);
  // A deletion behind the object leaves it; one before it moves its source.
  Mark(p, 120000, 130000);
  ASSERT_EQ(DeleteWaveRange(p, 0, 0), 1);
  EXPECT_EQ(o->ple_SourceStart, 100000);
  Mark(p, 1000, 5000);
  ASSERT_EQ(DeleteWaveRange(p, 0, 0), 1);
  // 4000 frames went out ahead of the object, so both ends of its source drop by 4000 and its
  // length stays 20000.
  EXPECT_EQ(o->ple_SourceStart, 96000);
  EXPECT_EQ(o->ple_SourceEnd, 116000);
  // A paste exactly at the object's source start moves it by the clip's length.
  Mark(p, 0, 300);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  Mark(p, 96000, 96000);
  ASSERT_EQ(PasteWaveClip(p, 1, 0, 1), 1);
  EXPECT_EQ(o->ple_SourceStart, 96300);
  EXPECT_EQ(o->ple_SourceEnd, 116300);
  // TearDown deletes the opened wave projects before the base fixture cleans up, so the object
  // playing this one has to go first.
  ClearTrack(Track(vip, 0));
}

TEST_F(WaveRangeEditsTest, AProjectMayNotGrowPastTheLengthLimit) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  Mark(p, 0, 1000);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  // The limit is checked before anything is resized: the project's length
  // alone says how long it is.
  const LONG length = p->pi_Length;
  // One frame too many: kMaxWaveProjectLength - 999 plus the 1000 frames of the clip or the
  // silence is one above the limit.
  p->pi_Length = kMaxWaveProjectLength - 999;
  Mark(p, 0, 0);
  EXPECT_EQ(PasteWaveClip(p, 1, 0, 1), 0);
  EXPECT_EQ(InsertSilenceAt(p, 1000), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Project length is too large!", "Project length is too large!"}));
  // Only pi_Length was changed, so it must agree with the channel record again before the project
  // is deleted. Samples goes by si_Length and is not affected by it.
  p->pi_Length = length;
  EXPECT_TRUE(Samples(p) == WavSamples(wav_));
}

TEST_F(WaveRangeEditsTest, EscapeDuringTheMoveOfAnExtractDoesNotStopIt) {
  // Without undo no copy is made first: Escape can only meet the moves,
  // which always run to their end.
  g_UndoFlags = 1;
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  Mark(p, 100000, 250000);
  {
    // The inner block ends the helper's life right after the edit, so the checks that follow run
    // without it.
    AbortByEscape escape;
    ASSERT_EQ(ExtractWaveRange(p), 1);
  }
  // No question came: its scripted answers are not left for later boxes.
  host::test::ResetScripts();
  EXPECT_EQ(p->pi_Length, 150000);
  EXPECT_TRUE(Samples(p) == Sox("'" + wav_ + "'", "trim =100000s =250000s"));
  // With undo, Escape during the undo copy stops the edit before it changed
  // anything.
  g_UndoFlags = 3;
  Mark(p, 0, 100000);
  const std::vector<int16_t> before = Samples(p);
  {
    AbortByEscape escape;
    EXPECT_EQ(DeleteWaveRange(p, 0, 0), 0);
  }
  EXPECT_EQ(p->pi_Length, 150000);
  EXPECT_TRUE(Samples(p) == before);
  EXPECT_EQ(p->pi_UndoStepCount, 0);
}

TEST_F(WaveRangeEditsTest, ClipEditsCheckTheClipFirst) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  Mark(p, 0, 0);
  // This needs a start without a clip, which holds because the fixture's TearDown deletes the
  // clips of both project kinds.
  EXPECT_EQ(PasteWaveClip(p, 1, 0, 1), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No Clip !\nPlease select a range and press 'c'."}));
  Mark(p, 0, 20000);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  ProjektInfo* clip = FindClipProject(PROJECT_WAVE);
  ASSERT_NE(clip, nullptr);
  // Crossfade: the clip must fit before the range start.
  Mark(p, 10000, 10000);
  // The clip has 20000 frames, but only 10000 lie before the cursor.
  EXPECT_EQ(CrossfadeWithClip(p, 10000, 10000), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Clip to big!"}));
  // A mono clip for a stereo project.
  const std::string mono = RampWav("mono.wav", 1000, 1);
  // The copy needs a name other than its source, since copying a file onto itself fails.
  ProjektInfo* m = OpenWav(mono, "mono2.wav");
  ASSERT_NE(m, nullptr);
  Mark(m, 0, 500);
  // This replaces the stereo clip by a mono one of 500 frames, which both edits below must refuse.
  ASSERT_EQ(CopyRangeToClip(m), 1);
  Mark(p, 100, 100);
  EXPECT_EQ(PasteWaveClip(p, 1, 0, 1), 0);
  EXPECT_EQ(OverwriteWithClip(p), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Mono<->Stereo Conflict between Project and Clip!",
                                                       "Mono<->Stereo Conflict between Project and Clip!"}));
  // Clip into itself.
  clip = FindClipProject(PROJECT_WAVE);
  Mark(clip, 0, 0);
  EXPECT_EQ(MixWithClip(clip), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Cannot mix Clip with Clip"}));
}

TEST_F(WaveRangeEditsTest, OverwriteAndSilenceChangeTheSpanInPlace) {
  ProjektInfo* p = OpenWav(wav_, "song.wav");
  ASSERT_NE(p, nullptr);
  Mark(p, 1000, 3000);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  Mark(p, 299000, 299000);  // only what fits before the end
  ASSERT_EQ(OverwriteWithClip(p), 1);
  std::vector<int16_t> expected = WavSamples(wav_);
  // The clip has 2000 frames, but only 1000 fit between 299000 and the end. In values, 2000 to
  // 4000 land at 598000, and the length stays as it was.
  std::copy(expected.begin() + 2000, expected.begin() + 4000, expected.begin() + 598000);
  EXPECT_EQ(p->pi_Length, 300000);
  EXPECT_TRUE(Samples(p) == expected);
  Mark(p, 10, 20);
  ASSERT_EQ(SetSilence(p), 1);
  std::fill(expected.begin() + 20, expected.begin() + 40, 0);
  EXPECT_TRUE(Samples(p) == expected);
  // Two undo steps are walked back, newest first: the silence, then the overwrite.
  ASSERT_EQ(UndoWaveProject(p), 1);
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_TRUE(Samples(p) == WavSamples(wav_));
}

TEST_F(WaveRangeEditsTest, AppendingAProjectIsSoxConcatenationAndStoresItsRange) {
  ProjektInfo* target = OpenWav(wav_, "song.wav");
  ProjektInfo* source = OpenWav(RampWav("tail-ramp.wav", 12345), "tail.wav");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(source, nullptr);
  const std::vector<int16_t> original = Samples(target);
  // Cancel asks first and changes nothing.
  host::test::TakeDialogRecords();
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  // The answer must be waiting before the call, because the dialog opens and closes inside
  // AppendProject.
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, cancel);
  EXPECT_EQ(AppendProject(target, source), 0);
  EXPECT_EQ(target->pi_Length, 300000);
  auto dialogs = host::test::TakeDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  std::string question;
  // The question is picked out by its control id, so the order of the dialog's controls does not
  // matter.
  for (const auto& c : dialogs[0].controls)
    if (c.id == IDC_REQUESTER_TEXT) question = c.text;
  EXPECT_EQ(question, std::string("Append Project '") + source->pi_Name + "' \nto the end of Project '" +
                          target->pi_Name + "'?");
  EXPECT_STREQ(source->pi_Name, "tail.HDP");
  // Append.
  host::test::DialogAnswer append;
  append.button = 1;
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, append);
  ASSERT_EQ(AppendProject(target, source), 1);
  EXPECT_EQ(target->pi_Length, 300000 + 12345);
  // With two input files and no effect sox joins them in order, giving 300000 + 12345 = 312345
  // frames.
  EXPECT_TRUE(Samples(target) == Sox("'" + wav_ + "' '" + dir_ + "/tail-ramp.wav'"));
  EXPECT_EQ(target->pi_RangeInfo.ri_Left, 300000);
  EXPECT_EQ(target->pi_RangeInfo.ri_Right, 300000 + 12345);
  // The appended span is stored as a range under the source project's name, so it can be found
  // again; its ends match the range marked above.
  PlayListEntry* range = FindRangeByName(target, source->pi_Name);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->ple_StartZeit, 300000);
  EXPECT_EQ(range->ple_EndZeit, 300000 + 12345);
  // Its undo takes the appended frames out again.
  ASSERT_EQ(UndoWaveProject(target), 1);
  EXPECT_EQ(target->pi_Length, 300000);
  EXPECT_TRUE(Samples(target) == original);
}

}  // namespace
