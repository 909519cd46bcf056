// The dynamics effect's editor, answered by script as a user would: the
// mode list's values and the controls each type enables, the limits and
// roundings of the fields and faders, the preset files (keys, defaults, a
// type that leaves the mode), the preset list's entries, Cancel, and the
// meters the running kernel feeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/kernel/Paths.h"
#include "host/kernel/Profile.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/OldDynamicsEditor.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the dialog without a user: each test pushes its answers first, then opens the editor
// through Edit, which returns once the script has pressed the closing button. Values are checked
// on three levels: the controls while the dialog is open, the parameters through Get, and the
// running kernel's block through ctx_. SetUp has to bring the effect as far as a live engine,
// because the parameters, controls and kernel are reached through the engine's context. Parameters
// persist from one Edit to the next within a test.
class OldDynamicsEditorTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("old-dynamics-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "other");
    host::test::SetProgramFolder(dir_.string() + "/");
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 100;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
    std::strcpy(params.pp_Name, "dyn");
    g_CurrentProject = CreateProjekt(&params);
    // The number has to yield a CVexOldDynamics, since the casts below are static and check
    // nothing.
    effect_ = CreateAudioEffect(236);
    ASSERT_NE(effect_, nullptr);
    effect_->SwitchOn(1, 0, 0);
    // The effect makes its engine with its first buffer; a mono one passes untouched.
    effect_->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_MONO);
    // The zeroed 64 samples match the mono 16-bit format just set; the call matters for the engine
    // it creates, not for the sound.
    SHORT mono[64] = {};
    effect_->FillAudioBuffer(mono, sizeof mono);
    // Stops here when no engine came, because the next line reads its Context.
    ASSERT_NE(static_cast<CVexOldDynamics*>(effect_)->GetEngine(), nullptr);
    ctx_ = static_cast<CVexOldDynamics*>(effect_)->GetEngine()->Context;
    // This memory is shared between editors, so a preset chosen in an earlier test would otherwise
    // decide what the list shows here.
    SharedDynamicsPresets() = DynamicsPresetMemory{};
  }
  void TearDown() override {
    // The effect goes first, while its project is still current; ctx_ was taken from its engine
    // and must not be used after this.
    effect_->CloseEffect();
    g_CurrentProject = nullptr;
    host::test::SetProgramFolder("");
    fs::remove_all(dir_);
    ProjectFixture::TearDown();
  }
  float Get(const char* name) { return ctx_->Params->DspGetDynamicsParam(name); }
  // Writes the parameter past the editor, so none of the field limits or roundings apply.
  void Set(const char* name, float v) { ctx_->Params->DspSetDynamicsParam(name, v); }
  // Opens the editor; `script` runs in it and the dialog ends with `button`.
  int Edit(std::function<void(HWND)> script, int button = IDOK) {
    // The script is queued before ShowEditor because that call does not return until the dialog
    // has ended. Both script and button are copied into the queued function. The result is
    // ShowEditor's own: 2 after OK and 3 after Cancel in these tests.
    host::test::PushDialogScript(IDD_COMPRESSOR, [=](HWND d) {
      script(d);
      host::test::ClickButton(d, button);
    });
    return effect_->ShowEditor(nullptr);
  }
  static std::string Text(HWND d, int id) {
    char text[128] = "";
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  // Setting the text does not commit it; the focus-loss notification sent afterwards is what makes
  // the editor read the field. A test that wants text left unread calls SetDlgItemText directly.
  static void Type(HWND d, int id, const char* text) {
    SetDlgItemText(d, id, text);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a user's
  // click would cause is sent by hand.
  static void Choose(HWND d, int id, LRESULT item) {
    SendDlgItemMessage(d, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  // A fader moved to a position of its own scale (vertical ones count from the bottom).
  static void Move(HWND d, int id, LONG position, LONG top, bool vertical) {
    HWND bar = GetDlgItem(d, id);
    // A vertical trackbar has its minimum at the top, hence the reversal: position 540 of 600 is
    // set as 60.
    SendMessage(bar, TBM_SETPOS, TRUE, vertical ? top - position : position);
    // The message carries 0 as its thumb position, so the editor has to ask the bar itself where
    // it stands.
    SendMessage(d, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(bar));
  }
  static host::test::FileDialogAnswer Chosen(const std::string& file) {
    host::test::FileDialogAnswer a;
    a.files = {file};
    return a;
  }
  static bool On(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  // Only the listed keys are written, as plain text; a key left out stays absent from the file,
  // which is how the tests reach the reader's defaults.
  void WritePreset(const fs::path& path, std::initializer_list<std::pair<const char*, const char*>> keys) {
    for (const auto& k : keys) WritePrivateProfileString("Dynamics", k.first, k.second, path.c_str());
  }

  fs::path dir_;
  CAudioEffect* effect_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
};

TEST_F(OldDynamicsEditorTest, EachModeSetsItsValuesAndEnablesItsControls) {
  // The list order is not the order of the type numbers: item 1 is type 7 and item 5 is type 3.
  // The three flags tell which groups of edit and fader must be enabled.
  const struct {
    LONG item, typ;
    float center, ratio, threshold, thresgain, attack, release;
    bool centre, ratioControls, gain;
  } modes[] = {
      {0, 1, -6.0f, 2.0f, -100, 100, 20, 100, true, true, false},
      {1, 7, -20.0f, 2.0f, -100, 100, 20, 100, true, true, true},
      {2, 2, -10.0f, 4.0f, -100, 100, 20, 100, true, true, false},
      {3, 4, 0.0f, 1.0f, -40, 0, 50, 50, false, false, false},
      {4, 5, -12.0f, 10.0f, -100, 100, 20, 100, true, false, false},  // 100 held to the limit 10
      {5, 3, -0.2f, 10.0f, -100, 100, 2, 6, true, false, false},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.item);
    Set("typ", 7.0f);  // the output gain is kept only while the type is the compressor's
    Set("volband", 5.0f);
    // The 2 expected at the end is the editor's result for OK.
    EXPECT_EQ(Edit([&](HWND d) {
                Choose(d, IDC_COMP_MODE, m.item);
                EXPECT_EQ(On(d, IDC_COMP_THRESHOLD), m.centre);
                EXPECT_EQ(On(d, IDC_COMP_THRESHOLD_FADER), m.centre);
                EXPECT_EQ(On(d, IDC_COMP_RATIO), m.ratioControls);
                EXPECT_EQ(On(d, IDC_COMP_RATIO_FADER), m.ratioControls);
                EXPECT_EQ(On(d, IDC_COMP_GAIN), m.gain);
                EXPECT_EQ(On(d, IDC_COMP_GAIN_FADER), m.gain);
              }),
              2);
    EXPECT_EQ(Get("typ"), m.typ);
    EXPECT_FLOAT_EQ(Get("center"), m.center);
    EXPECT_FLOAT_EQ(Get("ratio"), m.ratio);
    EXPECT_EQ(Get("threshold"), m.threshold);
    EXPECT_EQ(Get("thresgain"), m.thresgain);
    EXPECT_FLOAT_EQ(Get("attack"), m.attack);
    EXPECT_FLOAT_EQ(Get("release"), m.release);
    EXPECT_EQ(Get("volband"), m.gain ? 5.0f : 0.0f) << "the output gain only for the compressor";
    // The reverse mapping must find the same item, or a reopened editor would show another mode
    // than the one stored.
    EXPECT_EQ(OldDynamicsModeItem(m.typ), m.item);
    // The processing block follows the editor.
    EXPECT_EQ(ctx_->DynamicsKernel->block.db_Mode, m.typ);
  }
  // Type 6 has no entry in the mode list; the preset test below relies on this.
  EXPECT_EQ(OldDynamicsModeItem(6), -1);
}

TEST_F(OldDynamicsEditorTest, FieldsAreHeldToTheirLimits) {
  const struct {
    LONG item;  // the mode chosen first
    int field;
    const char* typed;
    const char* name;
    float value;
  } cases[] = {
      {5, IDC_COMP_RATIO, "15", "ratio", 15.0f},   // the limiter's ratio goes up to 20
      {5, IDC_COMP_RATIO, "25", "ratio", 20.0f},
      {0, IDC_COMP_RATIO, "15", "ratio", 10.0f},
      {0, IDC_COMP_RATIO, "0.5", "ratio", 1.0f},
      {0, IDC_COMP_RATIO, "none", "ratio", 1.0f},  // no number reads 0
      {0, IDC_COMP_RATIO, "-3", "ratio", -3.0f},   // the magnitude is limited, the sign kept
      {1, IDC_COMP_GAIN, "-25", "volband", -20.0f},
      {1, IDC_COMP_GAIN, "7.25", "volband", 7.25f},
      {0, IDC_COMP_THRESHOLD, "-70", "center", -60.0f},
      {0, IDC_COMP_THRESHOLD, "3", "center", 0.0f},
      {0, IDC_COMP_ATTACK, "0", "attack", 0.1f},
      {0, IDC_COMP_RELEASE, "20000", "release", 10000.0f},
      {0, IDC_COMP_GATE, "-37.8", "threshold", -37.0f},  // whole dB
      {0, IDC_COMP_GATE, "-150", "threshold", -100.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.name);
    Edit([&](HWND d) {
      // The mode comes first because choosing it writes that mode's own values and sets the
      // ratio's upper limit; typed earlier, the value would be overwritten.
      Choose(d, IDC_COMP_MODE, c.item);
      Type(d, c.field, c.typed);
    });
    EXPECT_FLOAT_EQ(Get(c.name), c.value);
  }
  // An empty ratio ends the pass: the ratio, the gate level and the release stay.
  Edit([&](HWND d) {
    Choose(d, IDC_COMP_MODE, 0);
    // These four texts are set without a focus loss, so nothing is read until Linear makes its
    // pass over the fields. Linear fills the blank ratio with 1 first; were it still blank, the
    // pass would end there and the release would stay at the 100 of mode 0 instead of 300.
    SetDlgItemText(d, IDC_COMP_RATIO, "");
    SetDlgItemText(d, IDC_COMP_GATE, "-50");
    SetDlgItemText(d, IDC_COMP_RELEASE, "300");
    SetDlgItemText(d, IDC_COMP_ATTACK, "30");
    host::test::ClickButton(d, IDC_COMP_LINEAR);
  });
  EXPECT_FLOAT_EQ(Get("attack"), 30.0f);
  EXPECT_FLOAT_EQ(Get("ratio"), 1.0f) << "Linear";
  EXPECT_FLOAT_EQ(Get("release"), 300.0f) << "Linear writes the ratio before the pass";
}

TEST_F(OldDynamicsEditorTest, FadersMapTheirPositions) {
  // Linear scales, worked through: threshold (540 - 600) / 10 = -6 dB, gain (255 - 200) / 10 = 5.5
  // dB, gate 20 - 100 = -80 dB. The ratio is 1 + 30 / 10 = 4, but 1 + 30 / 5 = 7 for the limiter.
  // Times are logarithmic with 100 positions to a decade from 0.1, so 200 gives 0.1 x 10^2 = 10.
  const struct {
    LONG item;
    int fader, edit;
    LONG position, top;
    bool vertical;
    const char* name;
    float value;
    const char* text;
  } cases[] = {
      {0, IDC_COMP_THRESHOLD_FADER, IDC_COMP_THRESHOLD, 540, 600, true, "center", -6.0f, "-6.0"},
      {0, IDC_COMP_RATIO_FADER, IDC_COMP_RATIO, 30, 90, true, "ratio", 4.000001f, "4.00"},
      {5, IDC_COMP_RATIO_FADER, IDC_COMP_RATIO, 30, 90, true, "ratio", 7.000002f, "7.00"},  // the limiter's scale
      {0, IDC_COMP_ATTACK_FADER, IDC_COMP_ATTACK, 200, 500, true, "attack", 10.0f, "10.0"},
      {0, IDC_COMP_RELEASE_FADER, IDC_COMP_RELEASE, 0, 500, true, "release", 0.1f, "0.1"},
      {1, IDC_COMP_GAIN_FADER, IDC_COMP_GAIN, 255, 400, true, "volband", 5.5f, "5.50"},
      {0, IDC_COMP_GATE_FADER, IDC_COMP_GATE, 20, 100, false, "threshold", -80.0f, "-80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edit([&](HWND d) {
      Choose(d, IDC_COMP_MODE, c.item);
      Move(d, c.fader, c.position, c.top, c.vertical);
      // The edit follows while the thumb is still being dragged, with no release message sent.
      EXPECT_EQ(Text(d, c.edit), c.text);
    });
    EXPECT_NEAR(Get(c.name), c.value, 1e-4);
  }
  // Positions of values: whole dB steps of the output gain, the log time scale.
  EXPECT_EQ(OldDynamicsFaderPosition(IDC_COMP_GAIN_FADER, 5.9f, 7), 250);
  // 100 x log10(20 / 0.1) is 230.1, cut to 230.
  EXPECT_EQ(OldDynamicsFaderPosition(IDC_COMP_ATTACK_FADER, 20.0f, 1), 230);
  EXPECT_EQ(OldDynamicsFaderPosition(IDC_COMP_RELEASE_FADER, 100.0f, 1), 300);
  EXPECT_EQ(OldDynamicsFaderPosition(IDC_COMP_THRESHOLD_FADER, -6.0f, 1), 540);
  EXPECT_EQ(OldDynamicsFaderPosition(IDC_COMP_GATE_FADER, -40.0f, 4), 60);
  // Type 3 is the limiter, so five positions make one step of ratio: (15 - 1) x 5 = 70.
  EXPECT_EQ(OldDynamicsFaderPosition(IDC_COMP_RATIO_FADER, 15.0f, 3), 70);
}

TEST_F(OldDynamicsEditorTest, PresetKeysDefaultsAndTheTypeThatLeavesTheMode) {
  // Loaded values end at the precision shown.
  const fs::path full = dir_ / "other" / "full.dyn";
  // Each value but the type and gate has more digits than its field keeps: the ratio keeps two
  // decimals, so 3.456 becomes 3.46, and the others one, so 250.06 becomes 250.1.
  WritePreset(full, {{"Type", "7"}, {"Threshold", "-12.34"}, {"Ratio", "3.456"}, {"Attack", "12.345"},
                     {"Release", "250.06"}, {"Gate", "-37"}, {"Gain", "4.44"}});
  const fs::path six = dir_ / "other" / "six.dyn";
  WritePreset(six, {{"Type", "6"}, {"Attack", "40"}});
  const fs::path empty = dir_ / "other" / "empty.dyn";
  WritePreset(empty, {{"Type", "2"}});
  host::test::PushFileDialogAnswer(Chosen(full.string()));
  Edit([&](HWND d) {
    host::test::ClickButton(d, IDC_COMP_LOAD);
    // The file lies outside the preset folder, so the list shows the general entry instead of a
    // name, and there is nothing for Delete to act on.
    EXPECT_EQ(Text(d, IDC_COMP_PRESETS), kPresetOtherFolderEntry);
    EXPECT_FALSE(On(d, IDC_COMP_DELETE));
  });
  EXPECT_EQ(Get("typ"), 7.0f);
  EXPECT_FLOAT_EQ(Get("center"), -12.3f);
  EXPECT_FLOAT_EQ(Get("ratio"), 3.46f);
  EXPECT_FLOAT_EQ(Get("attack"), 12.3f);
  EXPECT_FLOAT_EQ(Get("release"), 250.1f);
  EXPECT_EQ(Get("threshold"), -37.0f);
  EXPECT_FLOAT_EQ(Get("volband"), 4.4f);
  // "Type" 6 leaves the compressor; the other keys are read, missing ones default.
  host::test::PushFileDialogAnswer(Chosen(six.string()));
  Edit([&](HWND d) { host::test::ClickButton(d, IDC_COMP_LOAD); });
  EXPECT_EQ(Get("typ"), 7.0f);
  EXPECT_FLOAT_EQ(Get("attack"), 40.0f);
  EXPECT_FLOAT_EQ(Get("center"), -6.0f);
  // The default for a missing ratio is 1, not the 2 that choosing the compressor mode would set.
  EXPECT_FLOAT_EQ(Get("ratio"), 1.0f);
  EXPECT_FLOAT_EQ(Get("release"), 100.0f);
  EXPECT_EQ(Get("threshold"), -100.0f);
  EXPECT_EQ(Get("volband"), 0.0f);
  host::test::PushFileDialogAnswer(Chosen(empty.string()));
  Edit([&](HWND d) { host::test::ClickButton(d, IDC_COMP_LOAD); });
  EXPECT_EQ(Get("typ"), 2.0f);
  EXPECT_FLOAT_EQ(Get("attack"), 20.0f);
  // A missing file gives the defaults too: "Type" 1.
  ReadOldDynamicsPreset((dir_ / "none.dyn").c_str(), ctx_->Params);
  EXPECT_EQ(Get("typ"), 1.0f);
  EXPECT_FLOAT_EQ(Get("center"), -6.0f);

  // Saving writes the seven keys in their formats.
  Set("typ", 3);
  Set("center", -6.5f);
  Set("threshold", -42);
  const fs::path saved = dir_ / "other" / "mine";
  host::test::PushFileDialogAnswer(Chosen(saved.string()));
  Edit([&](HWND d) {
    host::test::ClickButton(d, IDC_COMP_SAVE);
    EXPECT_EQ(Text(d, IDC_COMP_PRESETS), kPresetOtherFolderEntry);
  });
  const std::string file = saved.string() + ".dyn";
  ASSERT_TRUE(fs::exists(file)) << "the extension is added";
  // The "?" default tells a key that is absent from one that holds an empty or zero value.
  auto key = [&](const char* k) {
    char text[64] = "";
    GetPrivateProfileString("Dynamics", k, "?", text, sizeof text, file.c_str());
    return std::string(text);
  };
  EXPECT_EQ(key("Type"), "3");
  EXPECT_EQ(key("Threshold"), "-6.500000");
  // Ratio and gain were not set here; they are the defaults left by the missing file above. Type
  // and gate are written as whole numbers, the rest with six decimals.
  EXPECT_EQ(key("Ratio"), "1.000000");
  EXPECT_EQ(key("Gate"), "-42");
  EXPECT_EQ(key("Gain"), "0.000000");
  EXPECT_EQ(key("Distortion"), "?") << "the effect's presets have seven keys";
  // The "another directory" entry chosen later reads the same file again.
  Set("center", -20.0f);
  Edit([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_COMP_PRESETS);
    const LRESULT other = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(kPresetOtherFolderEntry));
    // The reopened list need not hold the entry, so the script adds it; the index is then looked
    // up afresh, since a sorted list may put it anywhere.
    if (other == CB_ERR) SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPresetOtherFolderEntry));
    Choose(d, IDC_COMP_PRESETS,
           SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kPresetOtherFolderEntry)));
  });
  // Getting -6.5 back instead of -20 shows that the path of the saved file outlives the dialog
  // that chose it.
  EXPECT_FLOAT_EQ(Get("center"), -6.5f);
}

TEST_F(OldDynamicsEditorTest, ThePresetListMixerEntryAndDelete) {
  const std::string folder = EffectPresetFolder();
  // Written before the editor opens, so that the list already holds it when the script counts the
  // entries.
  WritePreset(folder + "Soft.dyn", {{"Type", "2"}, {"Threshold", "-30"}});
  Set("typ", 1);
  Set("center", -9.0f);
  Edit([&](HWND d) {
    HWND list = GetDlgItem(d, IDC_COMP_PRESETS);
    // A failed ASSERT leaves only this script; Edit still presses the closing button, so the
    // dialog cannot hang.
    ASSERT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), 2) << "the mixer's entry once, then the file";
    EXPECT_EQ(Text(d, IDC_COMP_PRESETS), kPresetMixerEntry);
    EXPECT_FALSE(On(d, IDC_COMP_DELETE));
    Choose(d, IDC_COMP_PRESETS, 1);
    // The parameters change on selection, before OK is pressed.
    EXPECT_EQ(Get("typ"), 2.0f);
    EXPECT_FLOAT_EQ(Get("center"), -30.0f);
    EXPECT_TRUE(On(d, IDC_COMP_DELETE));
    // "Parameters from Mixer" puts back the values the editor opened with.
    Choose(d, IDC_COMP_PRESETS, 0);
    EXPECT_EQ(Get("typ"), 1.0f);
    EXPECT_FLOAT_EQ(Get("center"), -9.0f);
    EXPECT_FALSE(On(d, IDC_COMP_DELETE));
    // Deleting asks first; a refused question changes nothing.
    Choose(d, IDC_COMP_PRESETS, 1);
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND q) { host::test::ClickButton(q, 2); });
    host::test::ClickButton(d, IDC_COMP_DELETE);
    EXPECT_TRUE(fs::exists(folder + "Soft.dyn"));
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND q) { host::test::ClickButton(q, 1); });
    // No new choice is made between the two clicks, so a refusal must leave the preset selected as
    // well as its file in place.
    host::test::ClickButton(d, IDC_COMP_DELETE);
    EXPECT_FALSE(fs::exists(folder + "Soft.dyn"));
    EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Text(d, IDC_COMP_PRESETS), kPresetMixerEntry) << "the entry before the deleted one";
  });
}

TEST_F(OldDynamicsEditorTest, CancelPutsTheParametersBackOkKeepsThem) {
  Set("typ", 1);
  Set("ratio", 2.0f);
  Set("bypass", 0.0f);
  // Cancel has to undo edits already passed to the running effect, including the bypass and
  // preview switches, and reports 3.
  EXPECT_EQ(Edit(
                [&](HWND d) {
                  Type(d, IDC_COMP_RATIO, "6");
                  EXPECT_FLOAT_EQ(Get("ratio"), 6.0f) << "heard at once";
                  host::test::ClickButton(d, IDC_COMP_BYPASS);
                  EXPECT_EQ(Get("bypass"), 1.0f);
                  host::test::ClickButton(d, IDC_COMP_PREVIEW);
                  EXPECT_EQ(Get("DisPrevFlag"), 1.0f) << "Preview off: no look-ahead";
                },
                IDCANCEL),
            3);
  EXPECT_FLOAT_EQ(Get("ratio"), 2.0f);
  EXPECT_EQ(Get("bypass"), 0.0f);
  EXPECT_EQ(Get("DisPrevFlag"), 0.0f);
  // Restoring the parameters alone would not be enough: the kernel works from its own block, which
  // must get the old ratio too.
  EXPECT_FLOAT_EQ(ctx_->DynamicsKernel->block.db_Ratio, 2.0f);
  // Cleared first, so that a reset requested by the edit below would show.
  ctx_->Controls->DynamicsResetPending = 0;
  EXPECT_EQ(Edit([&](HWND d) { Type(d, IDC_COMP_RATIO, "6"); }), 2);
  EXPECT_FLOAT_EQ(Get("ratio"), 6.0f);
  EXPECT_EQ(ctx_->Controls->DynamicsResetPending, 0) << "the running stage keeps its envelope";
  EXPECT_FLOAT_EQ(ctx_->DynamicsKernel->block.db_Ratio, 6.0f) << "and has the new ratio";
  // The kernel keeps the meter window in an atomic pointer; left set, it would go on feeding a
  // window that no longer exists.
  EXPECT_EQ(ctx_->DynamicsKernel->meterWindow.load(), nullptr) << "the meters stop with the dialog";
}

}  // namespace
