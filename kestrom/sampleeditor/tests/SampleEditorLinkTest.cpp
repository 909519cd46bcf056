// The sample editor's window flags, tools and display options in its
// window: Link follows regions shown elsewhere, Alt or the move tool drags
// the selection as a whole, the tool box sets the pressed button's tool,
// the View menu's items switch the time format as radio items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/editors/tests/ArrangeTestSupport.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleEditorDisplay.h"
#include "kestrom/sampleeditor/SampleEditorWindow.h"
#include "kestrom/sampleeditor/SampleEdits.h"
#include "kestrom/sampleeditor/SampleEngine.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/UpdateMessages.h"
#include "host/gdi/Shapes.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

// (The audio time header and the song file's clash in one unit.)
int32_t SamplesBetweenSong(int32_t from, int32_t to);

namespace {

namespace AF = AudioFileField;
namespace RF = RegionField;

// The editor's layout: the amplitude column, the rows' top.
constexpr int kLeft = 53, kRowsTop = 122;

class SampleEditorLinkTest : public arrange_test::ArrangeTest {
 protected:
  void SetUp() override {
    ArrangeTest::SetUp();
    InstallSampleEditor();
  }
  // A 1 s sox tone added to the song, with a second region at 1000..3000.
  int32_t AddTone(const char* name) {
    const std::string path = folder_ + "/" + name;
    if (std::system(("sox -D -n -r 44100 -b 16 -c 1 " + path + " synth 1 sine 440 2>/dev/null").c_str()) != 0) return -1;
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    const int32_t id = AddAudioFileToSong(&spec);
    if (id < 0 || AddRegion(id, 0, false) != 1) return -1;
    SetAF32(GetRegionAt(id, 1), RF::Start, 1000);
    SetAF32(GetRegionAt(id, 1), RF::Length, 2000);
    return id;
  }
  WindowRec* Editor() {
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      if (WindowView(w) && WindowView(w)->classWord == kSampleEditorClassWord) return w;
    return nullptr;
  }
  // The editor window's title without the framework's marks after it.
  std::string Title() {
    char text[256] = {};
    if (WindowRec* w = Editor()) GetWindowText(w->window, text, sizeof text);
    std::string t = text;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, " *") == 0) t.resize(t.size() - 2);
    return t;
  }
  std::string TitleOf(int32_t id) {
    char title[256];
    AudioFileTitle(title, id);
    return title;
  }
  void Selection(int32_t start, int32_t end) {
    CurrentSampleEditor()->selStart = start;
    CurrentSampleEditor()->selEnd = end;
  }
  // The x of a frame at the opening zoom of region 1 (4 frames a pixel,
  // scrolled so that frame 1000 lies 20 pixels from the left).
  static int XOf(int32_t frame) { return kLeft + frame / 4 - 230; }
};

TEST_F(SampleEditorLinkTest, WithLinkTheEditorFollowsARegionAuditionedElsewhereIntoItsFile) {
  const int32_t a = AddTone("A.wav"), b = AddTone("B.wav");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 0), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  // Without Link another file's region leaves the editor where it is.
  updates::PostUpdateMessage(1048, nullptr, b, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(CurrentSampleEditor()->file, GetAudioFile(a));
  EXPECT_EQ(Title(), TitleOf(a));
  // The same file's region is shown only with Link too (1048 is Link's).
  updates::PostUpdateMessage(1048, nullptr, a, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(CurrentSampleEditor()->selStart, 0);
  WindowView(w)->editor.viewFlags |= kLink;
  updates::PostUpdateMessage(1048, nullptr, a, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(CurrentSampleEditor()->selStart, 1000);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 3000);
  // With Link the same window goes on with the other file and its region.
  updates::PostUpdateMessage(1048, nullptr, b, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(Editor(), w);
  EXPECT_EQ(CurrentSampleEditor()->file, GetAudioFile(b));
  EXPECT_EQ(CurrentSampleEditor()->region, 1);
  EXPECT_EQ(CurrentSampleEditor()->selStart, 1000);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 3000);
  EXPECT_EQ(Title(), TitleOf(b));
  EXPECT_NE(AF16(GetAudioFile(b), AF::FileRef), 0);
  EXPECT_EQ(AF16(GetAudioFile(a), AF::FileRef), 0);  // the old file closed
  // Region 0 is the whole file; an index the file does not have (its
  // region count, or more) is no region.
  struct RegionCase {
    int16_t region;
    int32_t shown, start, end;
  } regions[] = {{0, 0, 0, 44100}, {2, -1, 0, 0}, {1, 1, 1000, 3000}, {7, -1, 0, 0}};
  for (const RegionCase& c : regions) {
    updates::PostUpdateMessage(1048, nullptr, b, c.region, nullptr, nullptr, 0);
    Step();
    EXPECT_EQ(CurrentSampleEditor()->region, c.shown) << c.region;
    EXPECT_EQ(CurrentSampleEditor()->selStart, c.start) << c.region;
    EXPECT_EQ(CurrentSampleEditor()->selEnd, c.end) << c.region;
  }
  // The right file of a linked pair is shown from its left file.
  const int32_t left = AddTone("L.wav"), right = AddTone("R.wav");
  ASSERT_GE(right, 0);
  SetAF32(GetAudioFile(left), AF::Partner, right + 4);
  SetAF32(GetAudioFile(right), AF::Partner, left + 4);
  GetAudioFile(left)[AF::Side] = 0;
  GetAudioFile(right)[AF::Side] = 1;
  updates::PostUpdateMessage(1048, nullptr, right, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(CurrentSampleEditor()->file, GetAudioFile(left));
  EXPECT_EQ(CurrentSampleEditor()->partner, GetAudioFile(right));
  EXPECT_EQ(CurrentSampleEditor()->selStart, 1000);
  EXPECT_EQ(Title(), TitleOf(left));
  updates::PostUpdateMessage(1048, nullptr, b, 1, nullptr, nullptr, 0);
  Step();
  // The editor's own messages are not followed.
  updates::PostUpdateMessage(1048, WindowView(w), a, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(CurrentSampleEditor()->file, GetAudioFile(b));
}

TEST_F(SampleEditorLinkTest, AltOrTheMoveToolDragsTheSelectionAsAWholeInsideTheFile) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  const int y = kRowsTop + 30;
  struct Case {
    int32_t selStart, selEnd;  // before the drag
    int32_t from, to;          // frames under the press and the release
    int32_t start, end;
  } cases[] = {
      {1000, 3000, 2000, 2400, 1400, 3400},    // 100 pixels right: 400 frames on
      {1400, 3400, 1400, 1000, 1000, 3000},    // and back, pressed on the first frame
      {1000, 3000, 2000, -4000, 0, 2000},      // held at the start
      {0, 43000, 2000, 4000, 1100, 44100},     // and at the file's end
  };
  for (const Case& c : cases) {
    Selection(c.selStart, c.selEnd);
    Drag(w, {POINT{XOf(c.from), y}, POINT{XOf((c.from + c.to) / 2), y}, POINT{XOf(c.to), y}}, kModAlt);
    EXPECT_EQ(CurrentSampleEditor()->selStart, c.start) << c.from << " -> " << c.to;
    EXPECT_EQ(CurrentSampleEditor()->selEnd, c.end) << c.from << " -> " << c.to;
  }
  // Started outside the selection the drag changes nothing.
  Selection(1000, 3000);
  Drag(w, {POINT{XOf(3600), y}, POINT{XOf(4400), y}}, kModAlt);
  EXPECT_EQ(CurrentSampleEditor()->selStart, 1000);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 3000);
  // Without Alt the same drag selects.
  Drag(w, {POINT{XOf(3600), y}, POINT{XOf(4400), y}});
  EXPECT_EQ(CurrentSampleEditor()->selStart, 3600);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 4400);
  // The right button has the move tool from the start; given to the left
  // button (a left click on "Move" in the tool box) a plain drag moves.
  EXPECT_EQ(WindowView(w)->editor.rightTool, 18);
  EXPECT_EQ(WindowView(w)->editor.leftTool, 0);
  RECT client;
  GetClientRect(w->window, &client);
  const int moveButton = client.right - 3 * 44 - 6 + 44 + 10;
  Click(w, POINT{moveButton, 10});
  EXPECT_EQ(WindowView(w)->editor.leftTool, 18);
  Selection(1000, 3000);
  Drag(w, {POINT{XOf(2000), y}, POINT{XOf(1800), y}});
  EXPECT_EQ(CurrentSampleEditor()->selStart, 800);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 2800);
}

TEST_F(SampleEditorLinkTest, TheHeadersCatchAndLinkButtonsSetTheFlagsAndAClickWhilePlayingClearsCatch) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  RECT client;
  GetClientRect(w->window, &client);
  const int catchButton = client.right - 3 * 44 - 6 - 2 * 44 - 6 + 10, linkButton = catchButton + 44;
  uint8_t& flags = WindowView(w)->editor.viewFlags;
  Click(w, POINT{catchButton, 10});
  EXPECT_EQ(flags & (kCatch | kLink), kCatch);
  Click(w, POINT{linkButton, 10});
  EXPECT_EQ(flags & (kCatch | kLink), kCatch | kLink);
  // A click in the rows while nothing plays keeps Catch.
  Click(w, POINT{XOf(2000), kRowsTop + 30});
  EXPECT_EQ(flags & kCatch, kCatch);
  // While the song plays it takes Catch off (Link stays).
  SetSongByte(CurrentSong(), EngineSongField::PlayFlag, 1);
  Click(w, POINT{XOf(2000), kRowsTop + 30});
  SetSongByte(CurrentSong(), EngineSongField::PlayFlag, 0);
  EXPECT_EQ(flags & (kCatch | kLink), kLink);
  Click(w, POINT{linkButton, 10});
  EXPECT_EQ(flags & (kCatch | kLink), 0);
}

TEST_F(SampleEditorLinkTest, TheToolBoxSetsTheToolOfTheButtonThatClicksIt) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  RECT client;
  GetClientRect(w->window, &client);
  // The box's buttons are 40 pixels wide, 44 apart, on the header's row 4..21.
  const int box = client.right - 3 * 44 - 6;
  struct Case {
    int x, y;
    int16_t modifiers;
    uint8_t left, right;  // the slots after the click
  } cases[] = {
      {box + 2 * 44, 4, 0, 29, 18},                         // Zoom for the left button
      {box + 39, 21, kModRightButton, 29, 0},               // Ptr for the right
      {box + 44 + 20, 12, kModRightButton, 29, 18},         // Move for the right again
      {box + 20, 12, 0, 0, 18},                             // Ptr for the left
      {box + 44 + 40, 12, 0, 0, 18},                        // between two buttons: nothing
      {box + 44 + 20, 22, 0, 0, 18},                        // below the row: nothing
      {box + 44 + 20, 3, 0, 0, 18},                         // above it: nothing
      {box - 6 - 44 + 1, 12, 0, 0, 18},                     // Link, not a tool
  };
  for (const Case& c : cases) {
    Click(w, POINT{c.x, c.y}, c.modifiers);
    EXPECT_EQ(WindowView(w)->editor.leftTool, c.left) << c.x - box << "," << c.y;
    EXPECT_EQ(WindowView(w)->editor.rightTool, c.right) << c.x - box << "," << c.y;
  }
  WindowView(w)->editor.viewFlags &= ~kCatch;
  // The zoom tool drags a band that zooms: its 1000 frames fill the view at
  // 2 frames a pixel.
  Click(w, POINT{box + 2 * 44 + 10, 12});
  const int32_t before = CurrentSampleEditor()->selStart;
  Drag(w, {POINT{XOf(2000), kRowsTop + 10}, POINT{XOf(2500), kRowsTop + 60}, POINT{XOf(3000), kRowsTop + 100}});
  EXPECT_EQ(CurrentSampleEditor()->selStart, before);  // no selection made
  // Zoomed in: frame 2000 now lies 6 pixels from the left edge.
  WindowView(w)->editor.leftTool = 0;
  Click(w, POINT{kLeft + 6, kRowsTop + 30});
  EXPECT_EQ(CurrentSampleEditor()->selStart, 2000);
}

TEST_F(SampleEditorLinkTest, ARegionSelectedInTheArrangeIsShownInSongTime) {
  ASSERT_GE(AddTone("Other.wav"), 0);  // events refer to files above id 0
  const int32_t a = AddTone("A.wav");
  ASSERT_GT(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 0), 1);
  Step();
  const std::string nbsp4 = "\xA0\xA0\xA0\xA0";
  EXPECT_EQ(SampleEditorPositionLines(), std::make_pair(nbsp4 + "0", nbsp4 + "44100"));
  // Region 1 (1000..3000, its anchor 500 frames in) placed at bar 3: its
  // anchor lies at bar 3 of the song.
  SetAF32(GetRegionAt(a, 1), RF::Anchor, 500);
  const int32_t bar3 = kBar1 + 2 * 4 * 960 * 256;
  const int32_t origin = static_cast<int32_t>(Get32(CurrentSong() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  ASSERT_EQ(NewRegionEvent(kRootFolder, a, 1, origin + (bar3 - kBar1), 1), a);
  uint8_t* event = nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch) event = e;
  ASSERT_NE(event, nullptr);
  updates::PostUpdateMessage(1075, nullptr, kRootFolder, 0, event, nullptr, 0);
  Step();
  ASSERT_EQ(CurrentSampleEditor()->selStart, 1000);
  const int64_t atBar3 = SamplesBetweenSong(kBar1, bar3);
  EXPECT_GT(atBar3, 0);
  EXPECT_EQ(SampleEditorPositionLines(),
            std::make_pair(nbsp4 + std::to_string(atBar3 - 500), nbsp4 + "2000"));  // the length stays
  SampleEditorCommand(33);  // Bars/Beats: the anchor frame is bar 3's first beat
  CurrentSampleEditor()->selStart = 1500;
  std::string bars = SampleEditorPositionLines().first;
  for (char& c : bars)
    if (c == '\xA0') c = ' ';
  EXPECT_EQ(bars.substr(0, 7), "   3  1") << bars;
  // Opened from the audio window the editor counts file frames again.
  SampleEditorCommand(30);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  EXPECT_EQ(SampleEditorPositionLines().first, nbsp4 + "1000");
}

TEST_F(SampleEditorLinkTest, TheWaveIsDrawnInTheFilesWaveColourOnceTheViewHearsOfIt) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  // Pixels of a colour in the rows (nothing selected: nothing inverted).
  Selection(1000, 1000);
  InvalidateRect(w->window, nullptr, FALSE);
  Step();
  auto count = [&](COLORREF colour) {
    RECT client;
    GetClientRect(w->window, &client);
    HDC dc = GetDC(w->window);
    int n = 0;
    for (int x = kLeft; x < client.right; ++x)
      for (int y = kRowsTop; y < client.bottom; ++y) n += (GetPixel(dc, x, y) & 0xFFFFFF) == colour;
    ReleaseDC(w->window, dc);
    return n;
  };
  // Colour 5 of the preferences' table, given a colour of its own (and
  // given back after).
  uint16_t saved[3];
  ColorTableEntry(PrefsBlock(), 5, saved);
  const uint16_t magenta[3] = {0xC000, 0x2000, 0x8000};
  SetColorTableEntry(PrefsBlock(), 5, magenta);
  const COLORREF green = RGB(0, 0x60, 0), chosen = ColorWordRgb(5 << 8);
  ASSERT_EQ(chosen, RGB(0xC0, 0x20, 0x80));
  EXPECT_GT(count(green), 200);  // no colour chosen: the default
  SetWaveColourIndex(GetAudioFile(a), 5);
  updates::PostUpdateMessage(1061, WindowView(w), a, 0, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(count(green), 0);
  EXPECT_GT(count(chosen), 200);
  SetColorTableEntry(PrefsBlock(), 5, saved);
}

TEST_F(SampleEditorLinkTest, AltPressedDuringAHandleDragKeepsTheEndFromPassingTheAnchor) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  SetAF32(GetRegionAt(a, 1), RF::Anchor, 500);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  // The end handle of region 1 (frame 3000) in the ruler, 2 pixels below its top.
  const POINT end{XOf(3000), 88 + 8};
  struct Case {
    int16_t modifiers;  // of the drag's last step
    int32_t length, anchor;
  } cases[] = {
      {0, 200, 0},          // dragged 1800 frames left: the anchor goes
      {kModAlt, 500, 500},  // Alt taken during the drag: the end stops at the anchor
  };
  for (const Case& c : cases) {
    SetAF32(GetRegionAt(a, 1), RF::Length, 2000);
    SetAF32(GetRegionAt(a, 1), RF::Anchor, 500);
    InvalidateRect(w->window, nullptr, FALSE);
    Step();
    DragSteps(w, {{end, 0}, {POINT{end.x - 20, end.y}, 0}, {POINT{end.x - 450, end.y}, c.modifiers}});
    EXPECT_EQ(AF32(GetRegionAt(a, 1), RF::Length), c.length) << c.modifiers;
    EXPECT_EQ(AF32(GetRegionAt(a, 1), RF::Anchor), c.anchor) << c.modifiers;
  }
}

TEST_F(SampleEditorLinkTest, TheViewMenusTimeFormatsAndAmplitudeItemsAreRadioItems) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  // The items sit in a title of the editor's menus.
  MenuObject* bar = ProgramWindowMenus(kSampleEditorClass);
  ASSERT_NE(bar, nullptr);
  MenuObject* view = nullptr;
  for (MenuObject* t : bar->list)
    if (t->text == " &View ") view = t;
  ASSERT_NE(view, nullptr);
  std::vector<std::string> texts;
  // (their first character is the check slot)
  for (MenuObject* i : view->list) texts.push_back(i->text.substr(1, i->text.find('|') - 1));
  EXPECT_EQ(texts, (std::vector<std::string>{"Samples", "Min:Sec:Ms", "SMPTE Time", "Bars/Beats...", "",
                                             "Amplitude Percentage", "Amplitude Sample Value",
                                             "Show as Sample && Hold ", "", "Wave Color..."}));
  for (MenuObject* i : view->list) {
    if (i->text != "-") {
      EXPECT_NE(MenuItemHelpText(i), nullptr) << i->text;
    }
  }
  auto checked = [&](int n) { return SampleEditorCommand(0x200 | n); };
  EXPECT_EQ(checked(30), 1);
  for (int format = 30; format <= 33; ++format) {
    SampleEditorCommand(format);
    for (int n = 30; n <= 33; ++n) EXPECT_EQ(checked(n), n == format) << format << " " << n;
  }
  SampleEditorCommand(35);
  EXPECT_EQ(checked(34), 0);
  EXPECT_EQ(checked(35), 1);
  SampleEditorCommand(34);
  EXPECT_EQ(checked(34), 1);
  EXPECT_EQ(checked(35), 0);
  // Sample-and-hold only zoomed in beyond one sample per pixel (the opening
  // zoom is 4 samples a pixel).
  EXPECT_EQ(SampleEditorCommand(0x100 | 36), 0);
  EXPECT_EQ(SampleEditorCommand(0x100 | 30), 1);
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  CallWindowHandler(w, kSlotStep, 2, 0, 0);  // one sample a pixel: not yet
  EXPECT_EQ(SampleEditorCommand(0x100 | 36), 0);
  CallWindowHandler(w, kSlotStep, 1, 0, 0);  // two pixels a sample
  EXPECT_EQ(SampleEditorCommand(0x100 | 36), 1);
  EXPECT_EQ(checked(36), 0);
  SampleEditorCommand(36);
  EXPECT_EQ(checked(36), 1);
  EXPECT_EQ(checked(34), 1);  // the other flag stays
  SampleEditorCommand(36);
  EXPECT_EQ(checked(36), 0);
  EXPECT_EQ(checked(37), 0);  // Wave Color... is no check item
}

TEST_F(SampleEditorLinkTest, WhileTheFilePlaysTheSelectionsOfSelectAllUndoAndLinkBecomeTheAuditionsRange) {
  const int32_t a = AddTone("A.wav");
  ASSERT_GE(a, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 1), 1);
  Step();
  WindowRec* w = Editor();
  ASSERT_NE(w, nullptr);
  WindowView(w)->editor.viewFlags |= kLink;
  const uint8_t prefs = SampleFunctionPrefs();
  SampleFunctionPrefs() |= 0x4;  // no question before a function
  // An audition of frames 5000..5100 of the file, its segments handed to
  // the engine once (another region is taken only then).
  AuditionRequest request;
  request.kind = 1;
  request.channel = 4;
  request.file = a;
  request.start = 5000;
  request.length = 100;
  request.stream = 7;
  ASSERT_TRUE(SetAuditionRequest(request));
  RegionProvider(0, 100, 1, 4);
  auto range = [] {
    const AuditionRequest& r = CurrentAuditionRequest();
    return std::to_string(r.region) + ":" + std::to_string(r.start) + "+" + std::to_string(r.length);
  };
  // Edit > Select All: the whole file, not a region's range.
  SampleEditorCommand(6);
  EXPECT_EQ(range(), "-1:0+44100");
  // Region 1 shown through Link: its index and range.
  updates::PostUpdateMessage(1048, nullptr, a, 1, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(range(), "1:1000+2000");
  // Region 1's end handle dragged 20 pixels (80 frames) left.
  const POINT end{XOf(3000), 88 + 8};
  DragSteps(w, {{end, 0}, {POINT{end.x - 10, end.y}, 0}, {POINT{end.x - 20, end.y}, 0}});
  EXPECT_EQ(range(), "1:1000+1920");
  // The range an undo leaves selected: from the region's start, but not the
  // region's range.
  Selection(1000, 1500);
  ASSERT_EQ(SampleEditorCommand(15), 1);  // Invert
  Selection(0, 10);
  ASSERT_EQ(SampleEditorCommand(1), 1);   // Undo
  EXPECT_EQ(range(), "-1:1000+500");
  // A paste, over a selection or at an insertion point: the pasted frames.
  Selection(2000, 2100);
  ASSERT_EQ(SampleEditorCommand(3), 1);  // Copy: the audition stays
  EXPECT_EQ(range(), "-1:1000+500");
  Selection(6000, 6300);
  ASSERT_EQ(SampleEditorCommand(4), 1);  // Paste
  EXPECT_EQ(range(), "-1:6000+100");
  Selection(8000, 8000);
  ASSERT_EQ(SampleEditorCommand(4), 1);
  EXPECT_EQ(range(), "-1:8000+100");
  // A region index the file lacks selects nothing: the audition stays.
  updates::PostUpdateMessage(1048, nullptr, a, 7, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 0);
  EXPECT_EQ(range(), "-1:8000+100");
  // Region 0, the whole file, shown through Link.
  updates::PostUpdateMessage(1048, nullptr, a, 0, nullptr, nullptr, 0);
  Step();
  EXPECT_EQ(range(), "0:0+44000");
  // With no audition Select All only selects (the file, 200 frames shorter
  // by the first paste, 100 longer by the second).
  DropAuditionRequest();
  SampleEditorCommand(6);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 44000);
  EXPECT_FALSE(AuditionRequested());
  SampleFunctionPrefs() = prefs;
  // The clipboard and undo files go, as the tests after expect.
  ClearSampleUndo(0);
  DeleteAllChannelFiles();
}

}  // namespace
